#pragma once
// Launching the built-in demos: the host window each one draws into, the
// options dialog, and the end of a demo thread.

#include <windows.h>

#include "DemoCatalogue.h"

class DemoContext;

// Starts an OpenGL demo: row of glDemoTable, its thread routine and its
// host-window slot; with askOptions the options dialog comes first. True when
// the thread runs. Refused (false, nothing changed) while the context's
// previous thread has not ended.
bool startGLDemo(HWND parent, DemoContext* ctx, int row, LPTHREAD_START_ROUTINE routine, HWND* slot,
                 bool askOptions);

// The OpenCL demos (device type 4 GPU, 2 CPU): refused with a message when
// the platform chosen on the OpenCL page has no device of the type, and
// (false, nothing changed) while the demo's previous thread has not ended.
bool startCLParticlesDemo(HWND parent, int deviceType, bool askOptions);
bool startCLPostFXDemo(HWND parent, int deviceType, bool askOptions);
bool startCLJuliaDemo(HWND parent, int deviceType, bool askOptions);
bool startCLSurfaceDeformerDemo(HWND parent, int deviceType, bool askOptions);

INT_PTR CALLBACK demoStartupOptionsDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK demoWindowDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// A window size typed into the options dialog: the number, at most
// maxViewport (a negative entry, read as unsigned, is above it too); 0 when
// the entry is empty, not a number or 0, which the dialog refuses. A
// maxViewport below 1 (unknown) counts as 16384.
int demoSizeFromText(const char* text, int maxViewport);

// The catalogue row the context was last launched with (null before).
const DemoInfo* launchedDemoInfo(const DemoContext* ctx);

// Last steps of every demo thread once it has released what it used: marks
// the context as closing (stopDemo then no longer waits for it), closes the
// host window and closes the program ("/close_app_end_of_demo") when
// closeApp is set. The thread routine then returns 0.
void finishDemoThread(DemoContext* ctx, bool closeApp);
