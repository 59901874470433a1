#pragma once
// The millisecond clock of the built-in demos and of the application timer.

#include <windows.h>

#include <cstdint>
#include <ctime>

class DemoTimer {
public:
  // Construction performs exactly the steps of reset().
  DemoTimer();

  // Restarts the timer on the calling thread.
  void reset();
  // Milliseconds since the last reset, from the high-resolution counter. The
  // calling thread reads the counter on processor 0 and is afterwards left on
  // the process affinity mask recorded at the last reset.
  int32_t getElapsedMs();
  // Milliseconds of the coarse tick count since this timer's tick start (its
  // last reset or restart); restart first moves that start to now.
  int32_t getTickElapsedMs(bool restart);

  clock_t startClock;       // processor clock at the last reset; kept, not read
  uint32_t startTick;       // GetTickCount at the last reset or tick restart
  int64_t lastDelta;        // counter ticks from the last reset to the last reading
  int64_t startCounter;     // QueryPerformanceCounter at the last reset
  int64_t frequency;        // counter ticks per second, re-read every 200th reading
  DWORD_PTR processMask;    // affinity masks at the last reset
  DWORD_PTR systemMask;
  HANDLE threadHandle;      // GetCurrentThread(): always the calling thread
  int32_t readCount;        // readings since the last reset, modulo 200
  int32_t resetElapsedMs;   // 0 after every reset; kept, not read
  int32_t tickElapsedMs;    // last result of getTickElapsedMs

  static constexpr int32_t kFrequencyRereadInterval = 200;
};

// The frame statistics of one demo run, updated once per frame by the demo
// thread. The main thread and the result writer read them without a lock
// (single aligned 32-bit words).
struct DemoFrameStats {
  uint32_t elapsedMs;        // total milliseconds since the frame loop started
  uint32_t frames;           // frames presented
  int32_t lastFrameMs;       // timer reading at the previous frame
  int32_t framesThisSecond;  // frames in the current statistics second
  uint32_t msThisSecond;     // milliseconds gathered in the current second
  uint32_t currentFps;       // frames of the last completed second
  uint32_t minFps;           // smallest currentFps (10000 at launch)
  uint32_t maxFps;           // largest currentFps
  uint32_t fpsSum;           // sum of all currentFps values
  uint32_t avgFps;           // fpsSum / fpsSeconds
  uint32_t fpsSeconds;       // completed statistics seconds
  int32_t fpsValid;          // set when a statistics second completes
  int32_t firstSecondDone;   // set at the first completed second

  // Launch values: everything 0 but minFps = 10000.
  void resetForLaunch();
  // Before the first frame: the first timer reading.
  void begin(int32_t nowMs);
  // Top of every frame: accounts the time since the previous frame. False when
  // benchDurationMs is not 0 and the run has reached it: the loop ends before
  // this frame is drawn.
  bool beginFrame(int32_t nowMs, uint32_t benchDurationMs);
  // After the frame is presented. True when a statistics second completed, so
  // the demo shows the new figures.
  bool endFrame();
};
static_assert(sizeof(DemoFrameStats) == 13 * 4, "thirteen 32-bit statistics fields");
