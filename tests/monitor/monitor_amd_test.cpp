// What the monitoring thread keeps of an AMD GPU's PowerTune values, in this
// process, with the fake AMD display library (atiadlxx.dll) beside the
// program; tests/fakes/adl/FakeAdl.h lists its switches. GPU 0 is the fake's
// "Radeon RX 580 Series": Overdrive 5 PowerTune -20..20, Overdrive 6 and
// OverdriveN -50..50, OverdriveN TDP limit 15.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
  // The NVIDIA driver memory figures stay 0 for AMD; the third value is the
  // memory activity, which only Overdrive 8 reads (30 % on the fake's GPU 0);
  // before, it stays "not read".
  const struct {
    const char* overdrive;
    float activity;
  } cases[] = {{"7", -1.0f}, {"8", 30.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overdrive);
    setEnv("FAKE_ADL_OD", c.overdrive);
    ASSERT_TRUE(plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true));
    int dedicated = -7, available = -7;
    float activity = -7.0f;
    ASSERT_TRUE(plx()->getGpuUsageDetails(0, &dedicated, &available, &activity));
    EXPECT_EQ(dedicated, 0);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(activity, c.activity);
    // NVIDIA-only readers answer false for an AMD GPU.
    float offset = -7.0f;
    EXPECT_FALSE(plx()->getGpuClockOffsets(0, &offset, nullptr, nullptr));
    EXPECT_EQ(offset, -7.0f);
    EXPECT_FALSE(plx()->updateGpuLimitingPolicies(0));
    plx()->shutdown();
  }
  setEnv("FAKE_ADL_OD", nullptr);
}

TEST_F(MonitorAmd, FailedOverdrive8ReadsAreNotTaken) {
  // While the driver's sensor query fails, the temperature readers answer
  // false and nothing is tracked; the first real reading then sets minimum
  // and maximum (the fake's GPU 0: edge 68, hotspot 82, memory 70 degrees).
  setEnv("FAKE_ADL_OD", "8");
  ASSERT_TRUE(plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  setEnv("FAKE_ADL_FAIL", "ADL2_New_QueryPMLogData_Get");
  float t = -7.0f;
  EXPECT_FALSE(plx()->getGpuAmdTemperatures(0, &t, nullptr, nullptr));
  EXPECT_FALSE(plx()->getGpuTemperatures(0, &t, nullptr, nullptr, nullptr));
  EXPECT_EQ(t, -7.0f);
  float soc = -7.0f;
  EXPECT_FALSE(plx()->getGpuAsicPower(0, &soc, nullptr));

  clearMonitorStop();
  HANDLE thread = CreateThread(nullptr, 0, monitorThread, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < 200 && !gMonitorReady.load(); ++i) Sleep(50);
  EXPECT_TRUE(gMonitorReady.load());
  // Current, minimum and maximum of the GPU, hotspot and memory temperature.
  using Triples = float[3][3];
  auto check = [](const Triples& expected) {
    RecordsLock lock;
    ASSERT_NE(gGpuRecords, nullptr);
    const GpuMonitorRecord& r = gGpuRecords[0];
    const MinMaxReading* readings[3] = {&r.gpuTemp, &r.hotspotTemp, &r.memoryTemp};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(readings[k]->current, expected[k][0]);
      EXPECT_EQ(readings[k]->minimum, expected[k][1]);
      EXPECT_EQ(readings[k]->maximum, expected[k][2]);
    }
  };
  const Triples none = {{0, 1000, 0}, {0, 1000, 0}, {0, 1000, 0}};
  check(none);
  setEnv("FAKE_ADL_FAIL", nullptr);
  Sleep(2200);
  const Triples read = {{68, 68, 68}, {82, 82, 82}, {70, 70, 70}};
  check(read);
  requestMonitorStop();
  EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
  CloseHandle(thread);
  clearMonitorStop();
  plx()->shutdown();
  setEnv("FAKE_ADL_OD", nullptr);
}

TEST_F(MonitorAmd, EachGpuKeepsItsOwnReadings) {
  // With FAKE_ADL_SPREAD every reading of GPU B differs from GPU A's; a table
  // filled from GPU 0 fails here.
  struct Value {
    const char* what;
    float gpu0, gpu1;
    float GpuMonitorRecord::*field;
  };
  struct Case {
    const char* overdrive;
    std::vector<Value> values;
  };
  const Case cases[] = {
      {"8",
       {{"GPU usage", 88, 78, &GpuMonitorRecord::gpuUsage},
        {"memory activity", 30, 33, &GpuMonitorRecord::memoryUsage},
        {"fan percent", 47, 52, &GpuMonitorRecord::fan1Percent},
        {"fan RPM", 2100, 2200, &GpuMonitorRecord::fan1Rpm},
        {"GPU clock", 1800, 1801, &GpuMonitorRecord::currentPstateGpuMHz},
        {"memory clock", 1000, 1010, &GpuMonitorRecord::currentPstateMemoryMHz},
        {"voltage", 1.05f, 1.06f, &GpuMonitorRecord::currentPstateVoltageV}}},
      {"7",
       {{"GPU usage", 71, 72, &GpuMonitorRecord::gpuUsage},
        {"fan percent", 50, 52, &GpuMonitorRecord::fan1Percent},
        {"fan RPM", 2000, 2100, &GpuMonitorRecord::fan1Rpm},
        {"GPU clock", 1400, 1410, &GpuMonitorRecord::currentPstateGpuMHz},
        {"memory clock", 875, 895, &GpuMonitorRecord::currentPstateMemoryMHz},
        {"voltage", 1.125f, 1.135f, &GpuMonitorRecord::currentPstateVoltageV}}},
  };
  setEnv("FAKE_ADL_SPREAD", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Overdrive ") + c.overdrive);
    setEnv("FAKE_ADL_OD", c.overdrive);
    ASSERT_TRUE(plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true));
    clearMonitorStop();
    HANDLE thread = CreateThread(nullptr, 0, monitorThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 200 && !gMonitorReady.load(); ++i) Sleep(50);
    EXPECT_TRUE(gMonitorReady.load());
    {
      RecordsLock lock;
      ASSERT_NE(gGpuRecords, nullptr);
      ASSERT_GE(gGpuRecordCount, 2);
      const GpuMonitorRecord* t = gGpuRecords;
      for (const Value& v : c.values) {
        SCOPED_TRACE(v.what);
        EXPECT_NEAR(t[0].*v.field, v.gpu0, 1e-4);
        EXPECT_NEAR(t[1].*v.field, v.gpu1, 1e-4);
      }
      EXPECT_EQ(t[0].busId, 3);
      EXPECT_EQ(t[1].busId, 5);
      EXPECT_EQ(t[0].memorySizeMB, 8192);
      EXPECT_EQ(t[1].memorySizeMB, 1024);
      if (atoi(c.overdrive) == 8) {
        EXPECT_EQ(t[0].gpuTemp.current, 68.0f);
        EXPECT_EQ(t[1].gpuTemp.current, 69.0f);
        EXPECT_EQ(t[1].hotspotTemp.maximum, 83.0f);
        EXPECT_EQ(t[1].memoryTemp.minimum, 71.0f);
        EXPECT_EQ(t[0].socPowerW, 45);
        EXPECT_EQ(t[1].socPowerW, 46);
        EXPECT_EQ(t[1].asicPowerW, 190);
      } else {
        EXPECT_EQ(t[0].gpuTemp.current, 65.0f);
        EXPECT_EQ(t[1].gpuTemp.current, 66.0f);
        EXPECT_EQ(t[0].powerTuneLimit, 115);
        EXPECT_EQ(t[1].powerTuneLimit, 116);
      }
    }
    requestMonitorStop();
    EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
    CloseHandle(thread);
    clearMonitorStop();
    plx()->shutdown();
  }
  setEnv("FAKE_ADL_SPREAD", nullptr);
  setEnv("FAKE_ADL_OD", nullptr);
}
