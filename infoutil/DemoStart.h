#pragma once
// Starting the built-in demo named on the command line.

#include <windows.h>

#include "AppState.h"

// The first "/start_demo_" flag that is set, in the order of StartDemoFlag;
// START_DEMO_FLAG_COUNT when none is.
StartDemoFlag firstStartDemoFlag(const AppState& state);

// Starts the demo of flag from the main dialog, without the options dialog.
// True when its thread runs.
bool startCommandLineDemo(HWND mainDialog, StartDemoFlag flag);
