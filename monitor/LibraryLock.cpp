/*
 * Implements the library lock as one critical section; initLibraryLock must run before any plx()
 * call.
 */
#include "LibraryLock.h"

namespace {
CRITICAL_SECTION gLibraryLock;
}

void initLibraryLock() { InitializeCriticalSection(&gLibraryLock); }

LibraryCall::LibraryCall() { EnterCriticalSection(&gLibraryLock); }
LibraryCall::~LibraryCall() { LeaveCriticalSection(&gLibraryLock); }
