#pragma once
// Starting a built-in demo: the one named on the command line, or an OpenGL
// demo chosen on the "3D Demos" page.

#include <windows.h>

#include "AppState.h"

// The first "/start_demo_" flag that is set, in the order of StartDemoFlag;
// START_DEMO_FLAG_COUNT when none is.
StartDemoFlag firstStartDemoFlag(const AppState& state);

// Starts the demo of flag from the main dialog, without the options dialog.
// True when its thread runs.
bool startCommandLineDemo(HWND mainDialog, StartDemoFlag flag);

// Starts the OpenGL demo of glDemoTable row from parent (the options dialog
// first when askOptions), in the same context, thread routine and host-window
// slot as its command-line start. True when its thread runs.
bool startGLDemoOfRow(HWND parent, int row, bool askOptions);
