/*
 * Turns performance-counter and tick-count readings into milliseconds since a start point, and
 * folds such readings into per-second frame figures. DemoFrameStats reads no clock itself: the
 * caller passes a timer value to begin once and to beginFrame at the top of each frame, then calls
 * endFrame. begin has to come after resetForLaunch, which clears lastFrameMs.
 */
#include "DemoTimer.h"

namespace {

int64_t queryCounter() {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

int64_t queryFrequency() {
  LARGE_INTEGER v;
  if (!QueryPerformanceFrequency(&v) || v.QuadPart <= 0) return 1000; // never 0
  return v.QuadPart;
}

} // namespace

DemoTimer::DemoTimer() { reset(); }

void DemoTimer::reset() {
  startClock = clock();
  resetElapsedMs = 0;
  frequency = queryFrequency();
  startCounter = queryCounter();
  startTick = GetTickCount();
  lastDelta = 0;
  readCount = 0;
  processMask = 0;
  systemMask = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
  threadHandle = GetCurrentThread();
  tickElapsedMs = 0;
}

int32_t DemoTimer::getElapsedMs() {
  SetThreadAffinityMask(threadHandle, 1);
  int64_t now = queryCounter();
  if (++readCount >= kFrequencyRereadInterval) {
    readCount = 0;
    frequency = queryFrequency();
  }
  // A mask of 0 is not a valid affinity, so nothing is restored when reset recorded none.
  if (processMask) SetThreadAffinityMask(threadHandle, processMask);
  lastDelta = now - startCounter;
  // Multiplying first keeps short times: 25000 ticks at 10000000 per second give 2 ms, where
  // dividing first would give 0.
  return static_cast<int32_t>(lastDelta * 1000 / frequency);
}

// Each timer keeps its own tick start: a demo that restarts its clock must
// not move the clock of another demo running at the same time.
int32_t DemoTimer::getTickElapsedMs(bool restart) {
  if (restart) {
    startTick = GetTickCount();
    tickElapsedMs = 0;
  }
  // The subtraction is unsigned, so it stays right when the 32-bit tick count wraps past zero
  // after the start.
  tickElapsedMs = static_cast<int32_t>(GetTickCount() - startTick);
  return tickElapsedMs;
}

void DemoFrameStats::resetForLaunch() {
  *this = DemoFrameStats{};
  minFps = 10000;
  maxFps = 0;
}

void DemoFrameStats::begin(int32_t nowMs) { lastFrameMs = nowMs; }

bool DemoFrameStats::beginFrame(int32_t nowMs, uint32_t benchDurationMs) {
  uint32_t delta = static_cast<uint32_t>(nowMs - lastFrameMs);
  msThisSecond += delta;
  elapsedMs += delta;
  lastFrameMs = nowMs;
  return !(benchDurationMs != 0 && elapsedMs >= benchDurationMs);
}

bool DemoFrameStats::endFrame() {
  ++frames;
  ++framesThisSecond;
  // Frames 17 ms apart reach 1003 at the 59th, so that second closes with currentFps 59.
  if (msThisSecond <= 999) return false;
  currentFps = static_cast<uint32_t>(framesThisSecond);
  framesThisSecond = 0;
  msThisSecond = 0; // the milliseconds beyond 1000 are dropped
  if (!firstSecondDone) {
    minFps = maxFps = fpsSum = avgFps = currentFps;
    fpsSeconds = 1;
    firstSecondDone = 1;
  } else {
    if (currentFps < minFps) minFps = currentFps;
    if (currentFps > maxFps) maxFps = currentFps;
    fpsSum += currentFps;
    ++fpsSeconds;
    avgFps = fpsSum / fpsSeconds;
  }
  fpsValid = 1;
  return true;
}
