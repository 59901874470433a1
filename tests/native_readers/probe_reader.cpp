// A stand-in reader for the check of the readers' time bound itself
// (check_bound.sh), in the plain build's driver: what it does is named by
// its input.

#include "reader_bound.h"

#include <cstdint>
#include <cstring>
#include <ctime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  native_readers::Bound bound("probe");
  const auto is = [&](const char* what) { return size == std::strlen(what) && !std::memcmp(data, what, size); };
  if (is("waits")) {
    // 2.5 s off the CPU, as a reader waits for its core on a loaded machine.
    timespec pause = {2, 500000000};
    while (nanosleep(&pause, &pause) != 0) {
    }
  } else if (is("hangs")) {
    volatile bool spinning = true;
    while (spinning) {
    }
  }
  return 0;
}
