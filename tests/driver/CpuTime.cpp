// The CPU time of a thread, in an object of its own: test programs that need
// nothing else of the driver link only this.
#include "TestDriver.h"

namespace testdrv {

int64_t threadCpuMs(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  if (!thread || !GetThreadTimes(thread, &created, &exited, &kernel, &user)) return -1;
  const auto ticks = [](const FILETIME& t) { return int64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  return (ticks(kernel) + ticks(user)) / 10000;
}

} // namespace testdrv
