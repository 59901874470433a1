#pragma once
// What the SDK's modules share: the log and the folders.

#include <string>

#include "PointerInput.h"

namespace vors {

// One line to the host's log callback (nothing before initialize_v2 or after
// terminate). Must not be called while the SDK lock is held.
void sdkLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Copy of the plug-in folder, for the demo thread.
std::string pluginsDirCopy();

// The mouse over the running demo's window for its next frame (demo thread).
PointerState nextPointerState();

// Ends a demo still set up when the SDK terminates (a host that never called
// demo_terminate); defined with the demo operations.
void endDemoAtTerminate();

} // namespace vors
