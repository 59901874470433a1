#pragma once
// The "OpenGL" page: the library's OpenGL implementation (summary, memory
// line, extension and SPIR-V lists), the extension detail dialog and the
// modeless "OpenGL Caps" tree of every limit.
//
// Below the page's operations are the small rules the page applies, kept
// free of windows and of the library so that tests can run them as tables.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "GLExtensionTable.h"
#include "GpuPage.h"

// ---- the page (main thread only) ------------------------------------------------

// Summary, lists and the extension count; once (the page's WM_INITDIALOG).
void showOpenGLSummary(HWND page);
void fillOpenGLExtensionList(HWND page);
INT_PTR CALLBACK glExtensionDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK glCapsDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
void fillGLCapsTree(HWND capsDialog);
// One root for the limit group with the limits as children; nothing when
// the library has no limit of the group. text (may be null) is shown in
// parentheses after the group.
void addGLCapsTreeItem(HWND tree, const char* group, const char* text);

// The groups of the caps tree, in order.
enum { kGLCapsTreeNodeCount = 84 };
extern const char* const kGLCapsTreeNodes[kGLCapsTreeNodeCount];

// ---- rules of the page ------------------------------------------------------------

// What the summary shows; texts may be null.
struct OpenGLSummary {
  const char* vendor = nullptr;
  const char* renderer = nullptr;
  const char* version = nullptr;
  int maxTextureSize = 0;
  int maxColorAttachments = 0;
  int maxTextureImageUnits = 0;
  float maxTessGenLevel = 0.0f;
  int warpSize = 0, warpsPerSm = 0, smCount = 0;  // NVIDIA only; 0: not shown
};
// The summary text, one line each with CR LF; a line longer than 255
// characters is cut and keeps its line end.
void formatOpenGLSummary(char* text, size_t size, const OpenGLSummary& summary);

// The list line of an extension: "name (core version)" when the table has a
// text for it, else the name.
void formatExtensionLine(char* text, size_t size, const char* name);

// The extension name of a list line: its text up to the first blank.
void extensionNameOfLine(const char* line, char* name, size_t size);

// Text of the caps tree's root for a group: the group, and the text in
// parentheses when there is one.
void formatGLCapsRoot(char* text, size_t size, const char* group, const char* note);

// Text of a caps tree child (kinds of GLCaps.h: 1 int, 2 float, 4 64-bit,
// 5 three ints); empty for any other kind.
void formatGLCapsLimit(char* text, size_t size, const char* name, int kind, int value,
                       const int values3[3], int64_t value64, float valueFloat);

// The memory line from the totals in MB (0 or less: not known).
void formatOpenGLMemoryLine(char* text, size_t size, GLVendorClass vendor, int totalMB, int usedMB);

// The driver's video-memory figures in KB, as the library reads them; only
// those of the vendor's own extension are read.
struct OpenGLMemoryKB {
  int nvxTotal = 0, nvxAvailable = 0; // GL_NVX_gpu_memory_info
  int amdTotal = 0, amdUsed = 0;      // AMD WGL total, ATI free texture memory
};

// The memory line from the driver's figures: KB to MB by truncating
// division, for NVIDIA used = total - available (each in MB).
void openGLMemoryLine(char* text, size_t size, GLVendorClass vendor, const OpenGLMemoryKB& kb);

// Copies a list box line into text (at most size - 1 characters, cut when
// longer); empty when the line does not exist.
void readListBoxLine(HWND list, int index, char* text, size_t size);
