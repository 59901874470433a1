// The CPU-speed measurement on its own thread: one measurement serves every
// caller, an early caller waits for it, a result of 0 is measured again
// (except for who takes the kept result), and the caller's thread keeps its
// processor affinity.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "CpuSpeed.h"
#include "Probelux.h"

namespace {

// What the probes below do, set by each case.
struct ProbeScript {
  std::vector<int32_t> results;  // one per measurement; the last one repeats
  HANDLE release = nullptr;      // when set, a measurement waits for it
  volatile LONG calls = 0;
  volatile DWORD lastThread = 0;
};
ProbeScript gScript;

int32_t __cdecl scriptedProbe() {
  const LONG n = InterlockedIncrement(&gScript.calls) - 1;
  gScript.lastThread = GetCurrentThreadId();
  if (gScript.release)
    WaitForSingleObject(gScript.release, 30000);
  const size_t i = static_cast<size_t>(n) < gScript.results.size()
                       ? static_cast<size_t>(n)
                       : gScript.results.size() - 1;
  return gScript.results[i];
}

class CpuSpeed : public ::testing::Test {
protected:
  void SetUp() override {
    gScript.results = {2400};
    gScript.release = nullptr;
    gScript.calls = 0;
    gScript.lastThread = 0;
    setCpuSpeedProbe(scriptedProbe);
  }
  void TearDown() override {
    if (gScript.release) {
      SetEvent(gScript.release);
      // Lets a measurement that a failed case left behind end first.
      getMeasuredCpuSpeed();
      CloseHandle(gScript.release);
      gScript.release = nullptr;
    }
    setCpuSpeedProbe(nullptr);
  }
};

DWORD WINAPI askForSpeed(void* out) {
  *static_cast<int32_t*>(out) = getMeasuredCpuSpeed();
  return 0;
}

}  // namespace

TEST_F(CpuSpeed, OneMeasurementServesEveryCallerOnEveryThread) {
  beginCpuSpeedMeasurement();
  beginCpuSpeedMeasurement();  // a second start while it runs adds nothing
  int32_t answers[4] = {};
  HANDLE threads[4];
  for (int i = 0; i < 4; ++i)
    threads[i] = CreateThread(nullptr, 0, askForSpeed, &answers[i], 0, nullptr);
  ASSERT_EQ(WaitForMultipleObjects(4, threads, TRUE, 30000), WAIT_OBJECT_0);
  for (HANDLE t : threads)
    CloseHandle(t);
  for (int32_t a : answers)
    EXPECT_EQ(a, 2400);
  EXPECT_EQ(getMeasuredCpuSpeed(), 2400);
  beginCpuSpeedMeasurement();  // a kept result is not measured again
  EXPECT_EQ(getMeasuredCpuSpeed(), 2400);
  EXPECT_EQ(gScript.calls, 1);
}

TEST_F(CpuSpeed, AnEarlyCallerWaitsForTheRunningMeasurement) {
  gScript.results = {3150};
  gScript.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  beginCpuSpeedMeasurement();

  int32_t answer = -1;
  HANDLE asker = CreateThread(nullptr, 0, askForSpeed, &answer, 0, nullptr);
  ASSERT_NE(asker, nullptr);
  // The measurement is held: the caller must not come back with a result.
  EXPECT_EQ(WaitForSingleObject(asker, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(answer, -1);
  // It runs on a thread of its own, not on the starter's nor the caller's.
  EXPECT_NE(gScript.lastThread, 0u);
  EXPECT_NE(gScript.lastThread, GetCurrentThreadId());
  EXPECT_NE(gScript.lastThread, GetThreadId(asker));

  SetEvent(gScript.release);
  ASSERT_EQ(WaitForSingleObject(asker, 30000), WAIT_OBJECT_0);
  CloseHandle(asker);
  EXPECT_EQ(answer, 3150);
  EXPECT_EQ(gScript.calls, 1);
}

TEST_F(CpuSpeed, AZeroResultIsMeasuredAgainOnTheNextCall) {
  // Each row: the probe's results, then the answers of successive calls and
  // how many measurements they took; started early or by the first call.
  struct Case {
    const char* name;
    bool startEarly;
    std::vector<int32_t> results;
    std::vector<int32_t> answers;
    LONG measurements;
  } cases[] = {
      {"first call measures", false, {0, 2800}, {0, 2800, 2800}, 2},
      {"early start, zero handed out once", true, {0, 2800}, {0, 2800, 2800}, 2},
      {"zero twice", false, {0, 0, 1999}, {0, 0, 1999, 1999}, 3},
      {"good result kept", true, {2100, 0}, {2100, 2100, 2100}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCpuSpeedProbe(scriptedProbe);
    gScript.results = c.results;
    gScript.calls = 0;
    if (c.startEarly)
      beginCpuSpeedMeasurement();
    for (int32_t expected : c.answers)
      EXPECT_EQ(getMeasuredCpuSpeed(), expected);
    EXPECT_EQ(gScript.calls, c.measurements);
  }
}

TEST_F(CpuSpeed, AKeptResultIsTakenAsItIsWithoutMeasuringAgain) {
  // Each row: the probe's results, then requests (kept: getKeptCpuSpeed,
  // else getMeasuredCpuSpeed) with their answers and the measurements taken
  // by then.
  struct Step {
    bool kept;
    int32_t answer;
    LONG measurements;
  };
  struct Case {
    const char* name;
    std::vector<int32_t> results;
    std::vector<Step> steps;
  } cases[] = {
      {"zero handed out, then taken", {0, 2800}, {{false, 0, 1}, {true, 0, 1}, {false, 2800, 2}, {true, 2800, 2}}},
      {"zero taken twice", {0, 2800}, {{true, 0, 1}, {true, 0, 1}, {false, 2800, 2}}},
      {"nothing kept: measures once", {1900}, {{true, 1900, 1}, {true, 1900, 1}, {false, 1900, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCpuSpeedProbe(scriptedProbe);
    gScript.results = c.results;
    gScript.calls = 0;
    for (const Step& step : c.steps) {
      EXPECT_EQ(step.kept ? getKeptCpuSpeed() : getMeasuredCpuSpeed(), step.answer);
      EXPECT_EQ(gScript.calls, step.measurements);
    }
  }
}

// Through the facade, after the library's start-up, as the programs ask.
class CpuSpeedFacade : public CpuSpeed {
protected:
  void SetUp() override {
    CpuSpeed::SetUp();
    plx = Probelux::getInstance();
    ASSERT_TRUE(plx->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  }
  void TearDown() override {
    plx->shutdown();
    CpuSpeed::TearDown();
  }
  Probelux* plx = nullptr;
};

TEST_F(CpuSpeedFacade, AnswersFromTheMeasurementStartedBeforeStartUp) {
  plx->shutdown();
  gScript.results = {2675};
  gScript.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Probelux::startCpuSpeedMeasurement();
  plx = Probelux::getInstance();
  ASSERT_TRUE(plx->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  SetEvent(gScript.release);
  EXPECT_EQ(plx->getCpuSpeed(), 2675);
  EXPECT_EQ(plx->getCpuSpeed(), 2675);
  EXPECT_EQ(gScript.calls, 1);
}

TEST_F(CpuSpeedFacade, TheRealMeasurementLeavesTheCallersAffinityAlone) {
  setCpuSpeedProbe(nullptr);
  DWORD_PTR processMask = 0, systemMask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
  // The caller runs on the highest processor it may use: a measurement that
  // pinned or reset the caller's thread would change that.
  DWORD_PTR highest = 1;
  for (DWORD_PTR bit = 1; bit; bit <<= 1)
    if (processMask & bit)
      highest = bit;
  if (highest == 1)
    GTEST_SKIP() << "one processor: nothing to tell apart";
  HANDLE self = GetCurrentThread();
  const DWORD_PTR before = SetThreadAffinityMask(self, highest);
  ASSERT_NE(before, 0u);

  const DWORD start = GetTickCount();
  Probelux::startCpuSpeedMeasurement();
  Sleep(200);  // the measurement runs now
  EXPECT_EQ(SetThreadAffinityMask(self, highest), highest) << "changed while measuring";
  const int mhz = plx->getCpuSpeed();
  const DWORD took = GetTickCount() - start;
  EXPECT_EQ(SetThreadAffinityMask(self, before), highest) << "changed by the measurement";
  EXPECT_GT(mhz, 100);
  EXPECT_LT(mhz, 20000);
  EXPECT_GE(took, 900u) << "one second of counting";
  EXPECT_EQ(plx->getCpuSpeed(), mhz);
}

namespace {

const UINT kMeasuredMessage = WM_APP + 7;

// A message-only window that counts the library's notifications.
struct NotifiedWindow {
  HWND wnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ~NotifiedWindow() { DestroyWindow(wnd); }
  // Notifications that arrive within ms milliseconds.
  int collect(DWORD ms) {
    int count = 0;
    const DWORD start = GetTickCount();
    do {
      MSG msg;
      while (PeekMessageA(&msg, wnd, kMeasuredMessage, kMeasuredMessage, PM_REMOVE))
        ++count;
      Sleep(10);
    } while (GetTickCount() - start < ms);
    return count;
  }
};

}  // namespace

TEST_F(CpuSpeed, AWindowIsToldOnceWhenTheSpeedCanBeAskedWithoutWaiting) {
  NotifiedWindow w;
  ASSERT_NE(w.wnd, nullptr);
  gScript.results = {3150};
  gScript.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  // Nothing measured or running: asking starts the measurement.
  EXPECT_FALSE(isCpuSpeedMeasured());
  postWhenCpuSpeedMeasured(w.wnd, kMeasuredMessage);
  EXPECT_EQ(w.collect(300), 0) << "told before the measurement ended";
  EXPECT_FALSE(isCpuSpeedMeasured());
  EXPECT_EQ(gScript.calls, 1);
  SetEvent(gScript.release);
  EXPECT_EQ(w.collect(500), 1);
  EXPECT_TRUE(isCpuSpeedMeasured());
  EXPECT_EQ(getMeasuredCpuSpeed(), 3150);

  // A kept result: told at once, nothing measured again.
  postWhenCpuSpeedMeasured(w.wnd, kMeasuredMessage);
  EXPECT_EQ(w.collect(100), 1);
  EXPECT_EQ(gScript.calls, 1);

  // A null window cancels: the end of the next measurement tells nobody.
  setCpuSpeedProbe(scriptedProbe);
  ResetEvent(gScript.release);
  beginCpuSpeedMeasurement();
  postWhenCpuSpeedMeasured(w.wnd, kMeasuredMessage);
  postWhenCpuSpeedMeasured(nullptr, 0);
  SetEvent(gScript.release);
  EXPECT_EQ(getMeasuredCpuSpeed(), 3150);
  EXPECT_EQ(w.collect(200), 0);
}

TEST_F(CpuSpeed, AZeroResultHandedOutIsNoLongerMeasured) {
  gScript.results = {0, 2800};
  EXPECT_EQ(getMeasuredCpuSpeed(), 0);
  // The next request measures again, so it would wait.
  EXPECT_FALSE(isCpuSpeedMeasured());
  EXPECT_EQ(getMeasuredCpuSpeed(), 2800);
  EXPECT_TRUE(isCpuSpeedMeasured());
}
