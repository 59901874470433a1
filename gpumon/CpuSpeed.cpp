// The CPU-speed measurement on a thread of its own, and its process-wide
// result.
#include "CpuSpeed.h"

#include <x86intrin.h>

#include <windows.h>

namespace {

// Plain data with static initialisers: a measuring thread that is still
// running while the process exits finds it whole.
struct CpuSpeedState {
  SRWLOCK lock;
  CONDITION_VARIABLE done;
  CpuSpeedProbe probe;
  bool running;
  bool haveResult;
  bool zeroHandedOut;  // the last result was 0 and a request has returned it
  int32_t resultMHz;
  HWND notifyWindow;  // told when the measurement ends
  UINT notifyMessage;
};

CpuSpeedState gCpuSpeed = {SRWLOCK_INIT, CONDITION_VARIABLE_INIT, nullptr, false, false, false, 0,
                           nullptr, 0};

// With the lock held: tells the window waiting for a result, once.
void notifyWaitingWindow() {
  if (!gCpuSpeed.notifyWindow)
    return;
  PostMessageA(gCpuSpeed.notifyWindow, gCpuSpeed.notifyMessage, 0, 0);
  gCpuSpeed.notifyWindow = nullptr;
}

// With the lock held: the measurement that was running gives its result to
// everyone waiting for it.
void keepResult(int32_t mhz) {
  gCpuSpeed.resultMHz = mhz;
  gCpuSpeed.haveResult = true;
  gCpuSpeed.zeroHandedOut = false;
  gCpuSpeed.running = false;
  WakeAllConditionVariable(&gCpuSpeed.done);
  notifyWaitingWindow();
}

// The probe a test set, else the real measurement; run without the lock.
int32_t runProbe(CpuSpeedProbe probe) {
  return (probe ? probe : measureCpuSpeedOnThisThread)();
}

DWORD WINAPI cpuSpeedThread(void*) {
  const int32_t mhz = runProbe(gCpuSpeed.probe);
  AcquireSRWLockExclusive(&gCpuSpeed.lock);
  keepResult(mhz);
  ReleaseSRWLockExclusive(&gCpuSpeed.lock);
  return 0;
}

// With the lock held: a measurement is wanted when none runs and there is no
// result that may still be handed out.
bool needsMeasurement() {
  if (gCpuSpeed.running)
    return false;
  return !gCpuSpeed.haveResult || (gCpuSpeed.resultMHz == 0 && gCpuSpeed.zeroHandedOut);
}

// With the lock held. False when no thread could be made.
bool startThread() {
  HANDLE thread = CreateThread(nullptr, 0, cpuSpeedThread, nullptr, 0, nullptr);
  if (!thread)
    return false;
  gCpuSpeed.running = true;
  CloseHandle(thread);
  return true;
}

}  // namespace

int32_t __cdecl measureCpuSpeedOnThisThread() {
  HANDLE thread = GetCurrentThread();
  const DWORD_PTR previous = SetThreadAffinityMask(thread, 1);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  const unsigned long long t0 = __rdtsc();
  QueryPerformanceCounter(&start);
  const unsigned long long end = static_cast<unsigned long long>(start.QuadPart) +
                                 static_cast<unsigned long long>(frequency.QuadPart);
  do {
    QueryPerformanceCounter(&now);
  } while (static_cast<unsigned long long>(now.QuadPart) < end);
  const unsigned long long t1 = __rdtsc();
  if (previous)
    SetThreadAffinityMask(thread, previous);
  return static_cast<int32_t>((t1 - t0) / 1000000ULL);
}

void beginCpuSpeedMeasurement() {
  AcquireSRWLockExclusive(&gCpuSpeed.lock);
  if (needsMeasurement())
    startThread();
  ReleaseSRWLockExclusive(&gCpuSpeed.lock);
}

namespace {

// What the three requests below share. copy as for getMeasuredCpuSpeed(copy),
// or null; measureHandedOutZero: a 0 already handed out is measured again
// (true) or taken as it is (false).
int32_t waitForResult(int32_t* copy, bool measureHandedOutZero) {
  AcquireSRWLockExclusive(&gCpuSpeed.lock);
  if (copy && *copy != 0) {
    const int32_t kept = *copy;
    ReleaseSRWLockExclusive(&gCpuSpeed.lock);
    return kept;
  }
  const bool due = measureHandedOutZero ? needsMeasurement()
                                        : !gCpuSpeed.running && !gCpuSpeed.haveResult;
  if (due && !startThread()) {
    // No thread to be had: measure here, as the only way to an answer.
    const CpuSpeedProbe probe = gCpuSpeed.probe;
    gCpuSpeed.running = true;
    ReleaseSRWLockExclusive(&gCpuSpeed.lock);
    const int32_t mhz = runProbe(probe);
    AcquireSRWLockExclusive(&gCpuSpeed.lock);
    keepResult(mhz);
  }
  while (gCpuSpeed.running)
    SleepConditionVariableSRW(&gCpuSpeed.done, &gCpuSpeed.lock, INFINITE, 0);
  const int32_t mhz = gCpuSpeed.resultMHz;
  if (mhz == 0)
    gCpuSpeed.zeroHandedOut = true;
  if (copy)
    *copy = mhz;
  ReleaseSRWLockExclusive(&gCpuSpeed.lock);
  return mhz;
}

}  // namespace

int32_t getMeasuredCpuSpeed() { return waitForResult(nullptr, true); }
int32_t getMeasuredCpuSpeed(int32_t* copy) { return waitForResult(copy, true); }
int32_t getKeptCpuSpeed() { return waitForResult(nullptr, false); }

bool isCpuSpeedMeasured() {
  AcquireSRWLockExclusive(&gCpuSpeed.lock);
  const bool measured = !gCpuSpeed.running && !needsMeasurement();
  ReleaseSRWLockExclusive(&gCpuSpeed.lock);
  return measured;
}

void postWhenCpuSpeedMeasured(void* window, unsigned message) {
  AcquireSRWLockExclusive(&gCpuSpeed.lock);
  gCpuSpeed.notifyWindow = static_cast<HWND>(window);
  gCpuSpeed.notifyMessage = message;
  if (window) {
    if (!gCpuSpeed.running && !needsMeasurement())
      notifyWaitingWindow();
    else if (!gCpuSpeed.running && !startThread())
      notifyWaitingWindow();  // no thread: the receiver's request measures
  }
  ReleaseSRWLockExclusive(&gCpuSpeed.lock);
}

void setCpuSpeedProbe(CpuSpeedProbe probe) {
  AcquireSRWLockExclusive(&gCpuSpeed.lock);
  gCpuSpeed.probe = probe;
  gCpuSpeed.haveResult = false;
  gCpuSpeed.zeroHandedOut = false;
  gCpuSpeed.resultMHz = 0;
  ReleaseSRWLockExclusive(&gCpuSpeed.lock);
}
