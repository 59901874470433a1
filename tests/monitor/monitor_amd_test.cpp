// What the monitoring thread keeps of an AMD GPU's PowerTune values, in this
// process, with the fake AMD display library (atiadlxx.dll) beside the
// program; tests/fakes/adl/FakeAdl.h lists its switches. GPU 0 is the fake's
// "Radeon RX 580 Series": Overdrive 5 PowerTune -20..20, Overdrive 6 and
// OverdriveN -50..50, OverdriveN TDP limit 15.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LibraryLock.h"
#include "MonitorThread.h"
#include "Probelux.h"

namespace {

void setEnv(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

class MonitorAmd : public ::testing::Test {
protected:
  static void SetUpTestSuite() { initMonitor(); }
};

} // namespace

TEST_F(MonitorAmd, PowerTuneKeepsMinus1000AndStoresTheRestPlus100) {
  struct Case {
    const char* overdrive;
    const char* failing;    // FAKE_ADL_FAIL, or null
    const char* powerTune;  // FAKE_ADL_POWERTUNE, or null
    int limit, maximum, minimum;
  };
  const Case cases[] = {
      // Overdrive 5 and 6 have no TDP limit: it stays -1000.
      {"5", nullptr, nullptr, -1000, 120, 80},
      {"6", nullptr, nullptr, -1000, 150, 50},
      {"7", nullptr, nullptr, 115, 150, 50},
      // A failing PowerTune query stores nothing.
      {"7", "ADL2_OverdriveN_PowerLimit_Get", nullptr, -1000, -1000, -1000},
      {"5", nullptr, "0", -1000, -1000, -1000},
      // Overdrive 8 reports ASIC power instead: PowerTune unknown.
      {"8", nullptr, nullptr, -1000, -1000, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Overdrive ") + c.overdrive + " " + (c.failing ? c.failing : "") +
                 (c.powerTune ? " no PowerTune" : ""));
    setEnv("FAKE_ADL_OD", c.overdrive);
    setEnv("FAKE_ADL_FAIL", c.failing);
    setEnv("FAKE_ADL_POWERTUNE", c.powerTune);
    ASSERT_TRUE(plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true));
    ASSERT_GE(plx()->getNumGpus(), 1u);
    ASSERT_EQ(plx()->getGpuOverdriveVersion(0), atoi(c.overdrive));

    clearMonitorStop();
    HANDLE thread = CreateThread(nullptr, 0, monitorThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 200 && !gMonitorReady.load(); ++i) Sleep(50);
    EXPECT_TRUE(gMonitorReady.load());
    {
      RecordsLock lock;
      ASSERT_NE(gGpuRecords, nullptr);
      const GpuMonitorRecord& r = gGpuRecords[0];
      EXPECT_EQ(r.vendorId, 0x1002);
      EXPECT_EQ(r.powerTuneLimit, c.limit);
      EXPECT_EQ(r.powerTuneMax, c.maximum);
      EXPECT_EQ(r.powerTuneMin, c.minimum);
    }
    requestMonitorStop();
    EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
    CloseHandle(thread);
    clearMonitorStop();
    plx()->shutdown();
  }
  setEnv("FAKE_ADL_OD", nullptr);
  setEnv("FAKE_ADL_FAIL", nullptr);
  setEnv("FAKE_ADL_POWERTUNE", nullptr);
}

TEST_F(MonitorAmd, NvidiaReadersAnswerFalseForAmd) {
  setEnv("FAKE_ADL_OD", "7");
  ASSERT_TRUE(plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  // The NVIDIA driver memory figures stay 0 for AMD; the third value is the
  // memory activity.
  int dedicated = -7, available = -7;
  float activity = -7.0f;
  ASSERT_TRUE(plx()->getGpuUsageDetails(0, &dedicated, &available, &activity));
  EXPECT_EQ(dedicated, 0);
  EXPECT_EQ(available, 0);
  EXPECT_NE(activity, -7.0f);
  // NVIDIA-only readers answer false for an AMD GPU.
  float offset = -7.0f;
  EXPECT_FALSE(plx()->getGpuClockOffsets(0, &offset, nullptr, nullptr));
  EXPECT_EQ(offset, -7.0f);
  EXPECT_FALSE(plx()->updateGpuLimitingPolicies(0));
  plx()->shutdown();
  setEnv("FAKE_ADL_OD", nullptr);
}
