#pragma once
// What every reader promises for any file up to its size cap: an answer (the
// file taken, or refused with a reason) within 2 s.
//
// The check counts the reader's own CPU time for the one call (the thread's
// CPU clock), never a clock on the wall: other programs take the core away
// from the reader without adding to its CPU time, so how long the reader
// waits for a core, which is what varies most between an idle machine and a
// loaded one, does not count. What load still changes (caches, memory
// bandwidth, page faults, a virtual machine's stolen time) stretches CPU
// time too: the slowest fixtures (a 2048 x 2048 image, 64 MiB of texels)
// take 0.4 s on a quiet core and up to 1.2 s were seen on a loaded 2-core
// machine. So the plain build (optimised as the deliverables are) holds each
// file to the promised 2 s of CPU time, which legitimate files stay well
// under on any machine, and the sanitizer builds, several times slower, to
// 10 s, which only a hang reaches. A file over its limit is stopped where it
// runs (a timer on the thread's CPU clock), so a hang ends like any other
// fault: a report naming the reader, then abort().

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace native_readers {

#ifdef NATIVE_READERS_TIMED
constexpr int kCpuLimitSeconds = 2;
#else
constexpr int kCpuLimitSeconds = 10;
#endif

// Where a check stores what it reads of a reader's output, so that the
// reads stay.
inline volatile float gSink = 0.0f;

[[noreturn]] inline void fault(const char* reader, const char* what) {
  std::fprintf(stderr, "%s reader: %s\n", reader, what);
  std::abort();
}

namespace detail {

// Written before the timer is armed: the signal handler may only write it.
inline char gOverLimit[128];
inline size_t gOverLimitSize = 0;

inline void overLimit(int) {
  ssize_t ignored = write(STDERR_FILENO, gOverLimit, gOverLimitSize);
  (void)ignored;
  std::abort();
}

// One timer on the CPU clock of the thread that runs the readers, made on
// first use; it signals that thread alone.
inline timer_t cpuTimer() {
  static const timer_t timer = [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = overLimit;
    sigaction(SIGXCPU, &action, nullptr);
    sigevent event;
    std::memset(&event, 0, sizeof(event));
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGXCPU;
    event._sigev_un._tid = gettid();
    timer_t made;
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &made) != 0) {
      std::perror("timer_create on the thread's CPU clock");
      std::abort();
    }
    return made;
  }();
  return timer;
}

inline void arm(int seconds) {
  itimerspec due;
  std::memset(&due, 0, sizeof(due));
  due.it_value.tv_sec = seconds;
  if (timer_settime(cpuTimer(), 0, &due, nullptr) != 0) {
    std::perror("timer_settime");
    std::abort();
  }
}

} // namespace detail

// Holds one call of a reader to kCpuLimitSeconds of its thread's CPU time.
class Bound {
public:
  explicit Bound(const char* reader) {
    if (detail::gOverLimitSize == 0) {
      const int n = std::snprintf(detail::gOverLimit, sizeof(detail::gOverLimit),
                                  "%s reader: over %d s of CPU time for one file\n", reader, kCpuLimitSeconds);
      detail::gOverLimitSize = n > 0 ? size_t(n) : 0;
    }
    detail::arm(kCpuLimitSeconds);
  }
  ~Bound() { detail::arm(0); }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
};

} // namespace native_readers
