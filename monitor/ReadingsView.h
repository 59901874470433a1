#pragma once
// The readings view: every reading as lines of text, drawn into an
// off-screen bitmap and copied to the window in one operation. Every drawn
// line is also collected as text, so that a copy puts exactly what is on
// screen on the clipboard.

#include <windows.h>

#include <string>

extern std::string gClipboardText;

// Draws one frame of the main window.
void repaintView(HWND wnd);
// Formats one line (cut at 4,095 characters), draws it at (x, y) and adds it
// and "\n" to gClipboardText.
void drawTextLine(HDC dc, int x, int y, const char* format, ...);
void drawGpuReadings(HDC dc);
void clearClipboardText();

// Replaces the back buffer by one of the window's client size (size and view
// changes); nothing before the first repaint.
void resizeBackBuffer(HWND wnd);
// Releases the window's device context and the back buffer (Exit command).
void releaseViewResources(HWND wnd);

// Window size from the content: the scroll range covers the lines of the last
// paint (no bar when they fit), and once after requestWidthFit (start-up and
// each change of view) the window widens to the longest line of the first
// complete paint. repaintView calls it after every paint.
void fitWindowToContent(HWND wnd);
void requestWidthFit();
// The scroll range and page for the window's current height (size changes).
void updateScrollRange(HWND wnd);
