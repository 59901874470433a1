#pragma once
// The GPU monitoring library has no lock of its own, and in the monitor two
// threads call it (the monitoring thread and the GUI thread). Every call goes
// through plx(), which holds one process-wide lock for that call only, so a
// polling pass never keeps the GUI waiting for more than one query:
//
//   plx()->getGpuName(i)
//
// The lock is held until the end of the full expression.

#include <windows.h>

#include "Probelux.h"

void initLibraryLock();

class LibraryCall {
public:
  LibraryCall();
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;
  Probelux* operator->() const { return Probelux::getInstance(); }
};

inline LibraryCall plx() { return LibraryCall(); }
