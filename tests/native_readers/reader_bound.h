#pragma once
// What every reader promises for any file up to its size cap: an answer (the
// file taken, or refused with a reason) within 2 s. The plain build of the
// readers (optimised as the deliverables are, no sanitizers) times each input
// against it; a breach stops the run as a sanitizer report would. The
// sanitizer builds run several times slower and leave the time to
// libFuzzer's own timeout, which only catches hangs.

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace native_readers {

constexpr double kBoundSeconds = 2.0;

// Where a check stores what it reads of a reader's output, so that the
// reads stay.
inline volatile float gSink = 0.0f;

[[noreturn]] inline void fault(const char* reader, const char* what) {
  std::fprintf(stderr, "%s reader: %s\n", reader, what);
  std::abort();
}

class Bound {
public:
  explicit Bound(const char* reader) : m_reader(reader), m_start(std::chrono::steady_clock::now()) {}
  ~Bound() {
#ifdef NATIVE_READERS_TIMED
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    if (seconds > kBoundSeconds) {
      std::fprintf(stderr, "%s reader: %.2f s for one file, more than %.0f s\n", m_reader, seconds, kBoundSeconds);
      std::abort();
    }
#endif
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

private:
  [[maybe_unused]] const char* m_reader;
  [[maybe_unused]] std::chrono::steady_clock::time_point m_start;
};

} // namespace native_readers
