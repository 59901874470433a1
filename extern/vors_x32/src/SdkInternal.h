#pragma once
// What the SDK's modules share: the log and the folders.

#include <windows.h>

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

// A function of a library loaded at run time, typed by the caller's pointer;
// false when the library lacks it.
template <class Fn>
bool lookUp(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return fn != nullptr;
}

// Copy of the plug-in folder, for the demo thread.
std::string pluginsDirCopy();

// The mouse over the running demo's window for its next frame (demo thread).
PointerState nextPointerState();

// Ends a demo still set up when the SDK terminates (a host that never called
// demo_terminate); defined with the demo operations.
void endDemoAtTerminate();

} // namespace vors
