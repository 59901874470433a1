#pragma once
// orvanta's program-wide state, owned by the GUI thread.

#include <windows.h>

#include <atomic>

extern unsigned char gDetailedView;    // 1 detailed, 0 simplified view
extern unsigned char gCheckForUpdate;  // start the update check
extern int gElapsedSeconds;            // counted by timer 1
extern int gScrollOffset;              // pixels added to every drawn line
extern std::atomic<bool> gCopyRequested; // the next paint copies its text
extern HWND gMainWindow;
extern HWND gGlMemoryDialog;
extern HBRUSH gBackgroundBrush;
extern int gLineHeight;

// Clipboard header line naming the maker.
extern const char kMakerLine[];

// Outer size of the main window for a GPU count and view; toggled gives the
// sizes of the view switch (the detailed view is taller then). These are the
// least sizes: the painter widens the window to its longest line.
SIZE mainWindowSize(int gpus, bool detailed, bool toggled);
