// The demo loop's frame clock: time steps from the high-resolution counter,
// frames per second over the last whole second and over the whole run.

#include "vors/vors.h"

#include <windows.h>

namespace vors {

namespace {

// Used by the one demo thread that runs at a time.
struct FrameClock {
  LONGLONG frequency = 1;
  LONGLONG start = 0, last = 0, secondStart = 0;
  float dt = 0.0f;
  int framesThisSecond = 0, fps = 0;
  long long frames = 0;
};

FrameClock gClock;

LONGLONG now() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}

} // namespace

void timer_reset() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  gClock = FrameClock();
  gClock.frequency = f.QuadPart > 0 ? f.QuadPart : 1;
  gClock.start = gClock.last = gClock.secondStart = now();
}

void timer_update() {
  LONGLONG t = now();
  gClock.dt = static_cast<float>(double(t - gClock.last) / double(gClock.frequency));
  gClock.last = t;
  ++gClock.frames;
  ++gClock.framesThisSecond;
  if (t - gClock.secondStart >= gClock.frequency) {
    gClock.fps = static_cast<int>(double(gClock.framesThisSecond) * double(gClock.frequency) /
                                  double(t - gClock.secondStart));
    gClock.framesThisSecond = 0;
    gClock.secondStart = t;
  }
}

float timer_get_dt() { return gClock.dt; }

int timer_get_fps() { return gClock.fps; }

int timer_get_avg_fps() {
  double seconds = double(gClock.last - gClock.start) / double(gClock.frequency);
  return seconds > 0.0 ? static_cast<int>(double(gClock.frames) / seconds + 0.5) : 0;
}

} // namespace vors
