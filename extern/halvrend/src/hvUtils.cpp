/*
 * Formats trace lines for the debugger and an optional sink, and hands out positive identifiers.
 * Text is built on the caller's stack; one lock then covers the count, the output and the sink, so
 * lines from several threads come out one at a time.
 */
#include "halvrend/hvUtils.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace Halvio_nsp {

namespace {

// Plain, statically initialised state: usable from any thread at any time,
// also while the process runs its exit code (nothing here is destroyed).
SRWLOCK gTraceLock = SRWLOCK_INIT;
volatile LONG gTraceEnabled = 1;
unsigned gTraceLines = 0;
hvTraceSink gTraceSink = nullptr;
void* gTraceUser = nullptr;
volatile LONG gNextId = 0;

const char* levelName(int level) {
  switch (level) {
  case HV_TRACE_ERROR: return "ERROR";
  case HV_TRACE_WARNING: return "WARNING";
  case HV_TRACE_INFO: return "INFO";
  default: return "TRACE";
  }
}

} // namespace

hvTraceMgr* hvTraceMgr::getInstance() {
  static hvTraceMgr instance;
  return &instance;
}

void hvTraceMgr::logTrace(int level, const char* format, ...) {
  if (!gTraceEnabled || !format) return;
  char text[4096];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // After a failure the buffer's content is not reliable.
  if (n < 0) text[0] = '\0';

  // Room for 4095 characters of text plus at most 20 of prefix and newline.
  char line[4200];
  snprintf(line, sizeof(line), "[halvrend %s] %s\n", levelName(level), text);
  AcquireSRWLockExclusive(&gTraceLock);
  // Asked again because disable() may have run while this thread waited.
  if (gTraceEnabled) {
    ++gTraceLines;
    OutputDebugStringA(line);
    // Runs under the lock, which is not recursive: a sink must not call logTrace(), setSink() or
    // getLineCount().
    if (gTraceSink) gTraceSink(level, text, gTraceUser);
  }
  ReleaseSRWLockExclusive(&gTraceLock);
}

void hvTraceMgr::disable() { InterlockedExchange(&gTraceEnabled, 0); }
void hvTraceMgr::enable() { InterlockedExchange(&gTraceEnabled, 1); }
bool hvTraceMgr::isEnabled() const { return gTraceEnabled != 0; }

unsigned hvTraceMgr::getLineCount() const {
  AcquireSRWLockShared(&gTraceLock);
  unsigned n = gTraceLines;
  ReleaseSRWLockShared(&gTraceLock);
  return n;
}

void hvTraceMgr::setSink(hvTraceSink sink, void* user) {
  AcquireSRWLockExclusive(&gTraceLock);
  gTraceSink = sink;
  gTraceUser = user;
  ReleaseSRWLockExclusive(&gTraceLock);
}

int hvKma::genId() {
  LONG id = InterlockedIncrement(&gNextId);
  if (id <= 0) { // wrapped after 2^31 identifiers: start again at 1
    // Resets only if no other thread has counted on since.
    InterlockedCompareExchange(&gNextId, 1, id);
    id = 1;
  }
  return static_cast<int>(id);
}

} // namespace Halvio_nsp
