// The monitor build's NVIDIA readers and what the monitoring thread makes of
// them, in this process, with the fake nvapi.dll and nvcpl.dll beside the
// program. The fake's values are listed at the top of
// tests/fakes/nvapi/FakeNvapi.cpp.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GpuInfo.h"
#include "LibraryLock.h"
#include "MonitorThread.h"
#include "Probelux.h"
#include "ProbeluxLog.h"
#include "ShMem.h"
#include "nvidia/NvBackend.h"

namespace {

// The library started under one fake-driver scenario, shut down at the end.
class Started {
public:
  explicit Started(const char* scenario) {
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", scenario);
    ok = plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true);
  }
  ~Started() {
    plx()->shutdown();
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  bool ok = false;
};

class MonitorReaders : public ::testing::Test {
protected:
  static void SetUpTestSuite() { initMonitor(); }
};

// Index of the first record that is no NVIDIA GPU (the Wine adapter).
int firstOtherGpu() {
  for (int i = 0; static_cast<unsigned>(i) < plx()->getNumGpus(); ++i)
    if (!plx()->getGpuClocks(i, 0, nullptr, nullptr)) return i;
  return -1;
}

// Runs the monitoring thread until its first complete pass plus `passes`
// more, calls check with the table under its lock, then stops the thread.
template <typename Check>
void withMonitorTable(int passes, Check check) {
  clearMonitorStop();
  HANDLE thread = CreateThread(nullptr, 0, monitorThread, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < 200 && !gMonitorReady.load(); ++i) Sleep(50);
  EXPECT_TRUE(gMonitorReady.load());
  Sleep(static_cast<DWORD>(passes) * 1100);
  {
    RecordsLock lock;
    if (gGpuRecords) check(gGpuRecords, gGpuRecordCount);
    else ADD_FAILURE() << "no table";
  }
  requestMonitorStop();
  EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
  CloseHandle(thread);
  clearMonitorStop();
}

} // namespace

// ---- the readers through the facade ----------------------------------------------------

TEST_F(MonitorReaders, KnownValuesPerScenario) {
  struct Case {
    const char* scenario;
    int gpu;
    bool offsets;            // the clock offsets answer
    float gpuOffset, memOffset, voltOffset;
    bool memory;             // the driver memory figures answer
    int dedicatedKB, availableKB;
    float usagePercent;      // -1.0: never computed
    int limits[4];           // limit slots 0 to 3
  };
  const Case cases[] = {
      {"one", 0, true, 100.0f, 200.0f, 0.025f, true, 8388608, 6291456, 25.0f, {1, 0, 1, 0}},
      {"two", 1, true, 100.0f, 200.0f, 0.025f, true, 8388608, 6291456, 25.0f, {1, 0, 1, 0}},
      // The version-3 P-state table is refused: the version-1 one gives the deltas.
      {"oldpstate", 0, true, 100.0f, 200.0f, 0.025f, true, 8388608, 6291456, 25.0f, {1, 0, 1, 0}},
      // 44 GB x 100 passes 32 bits: 100 - 4,613,734,400 / 50,331,648 = 8.33.
      {"bigmemory", 0, true, 100.0f, 200.0f, 0.025f, true, 50331648, 46137344, 8.333333f,
       {1, 0, 1, 0}},
      // No P-state table, no policies, 0 KB dedicated (the percent stays as it was).
      {"unknown", 0, false, -7.0f, -7.0f, -7.0f, true, 0, 0, -1.0f, {0, 0, 0, 0}},
      // Identical boards, each with its own readings and its own display.
      {"pair", 0, true, 100.0f, 200.0f, 0.025f, true, 8388608, 6291456, 25.0f, {1, 0, 1, 0}},
      {"pair", 1, true, 110.0f, 220.0f, 0.025f, true, 9437184, 5242880, 44.444443f,
       {0, 1, 0, 0}},
      // The second board drives no display: the driver would answer the null
      // handle with the first board's display, so it has no memory figures.
      {"headless", 0, true, 100.0f, 200.0f, 0.025f, true, 8388608, 6291456, 25.0f, {1, 0, 1, 0}},
      {"headless", 1, true, 110.0f, 220.0f, 0.025f, false, -7, -7, -7.0f, {0, 1, 0, 0}},
      // Both boards of an SLI group drive one display: neither has figures of
      // its own.
      {"sli", 0, true, 100.0f, 200.0f, 0.025f, false, -7, -7, -7.0f, {1, 0, 1, 0}},
      {"sli", 1, true, 110.0f, 220.0f, 0.025f, false, -7, -7, -7.0f, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Started lib(c.scenario);
    ASSERT_TRUE(lib.ok);

    float go = -7.0f, mo = -7.0f, vo = -7.0f;
    EXPECT_EQ(plx()->getGpuClockOffsets(c.gpu, &go, &mo, &vo), c.offsets);
    EXPECT_FLOAT_EQ(go, c.gpuOffset);
    EXPECT_FLOAT_EQ(mo, c.memOffset);
    EXPECT_FLOAT_EQ(vo, c.voltOffset);
    EXPECT_TRUE(plx()->getGpuClockOffsets(c.gpu, nullptr, nullptr, nullptr) == c.offsets);

    int dedicated = -7, available = -7;
    float percent = -7.0f;
    ASSERT_EQ(plx()->getGpuUsageDetails(c.gpu, &dedicated, &available, &percent), c.memory);
    EXPECT_EQ(dedicated, c.dedicatedKB);
    EXPECT_EQ(available, c.availableKB);
    EXPECT_NEAR(percent, c.usagePercent, 1e-4);

    EXPECT_EQ(plx()->updateGpuLimitingPolicies(c.gpu), c.scenario != std::string("unknown"));
    const char* labels[4] = {"power", "temperature", "voltage", "overvoltage"};
    for (int k = 0; k < 4; ++k) {
      int value = -7;
      char label[128];
      memset(label, 'Z', sizeof(label));
      ASSERT_TRUE(plx()->getGpuPerfLimitReason(c.gpu, k, &value, label)) << k;
      EXPECT_EQ(value, c.limits[k]) << k;
      EXPECT_STREQ(label, labels[k]);
    }
    int value = -7;
    EXPECT_FALSE(plx()->getGpuPerfLimitReason(c.gpu, 4, &value, nullptr));
    EXPECT_EQ(value, -7);
  }
}

TEST_F(MonitorReaders, OtherGpusAndIndicesWithoutRecord) {
  Started lib("one");
  ASSERT_TRUE(lib.ok);
  const int other = firstOtherGpu();
  ASSERT_GT(other, 0);
  const int none = static_cast<int>(plx()->getNumGpus());
  for (int i : {other, none, -1}) {
    SCOPED_TRACE(i);
    float go = -7.0f;
    EXPECT_FALSE(plx()->getGpuClockOffsets(i, &go, nullptr, nullptr));
    EXPECT_EQ(go, -7.0f);
    int dedicated = -7;
    EXPECT_FALSE(plx()->getGpuUsageDetails(i, &dedicated, nullptr, nullptr));
    EXPECT_EQ(dedicated, -7);
    EXPECT_FALSE(plx()->updateGpuLimitingPolicies(i));
    float g = -7.0f, m = -7.0f, p = -7.0f;
    EXPECT_FALSE(plx()->getGpuPerformanceStateClocks(i, 0, &g, &m, &p));
    EXPECT_EQ(g, -7.0f);
  }
  // The AMD temperatures answer false for an NVIDIA GPU.
  float t = -7.0f;
  EXPECT_FALSE(plx()->getGpuAmdTemperatures(0, &t, &t, &t));
  EXPECT_EQ(t, -7.0f);
  // The limit reasons answer for a GPU of any kind: all clear.
  int value = -7;
  EXPECT_TRUE(plx()->getGpuPerfLimitReason(other, 0, &value, nullptr));
  EXPECT_EQ(value, 0);
}

TEST_F(MonitorReaders, EveryLimitSlotIsClearedBeforeEachRead) {
  {
    // The mask alternates between 0x8002 (temperature and bit 15) and 0x1.
    Started lib("changing");
    ASSERT_TRUE(lib.ok);
    GpuInfo* gpu = getGpuRecord(0);
    ASSERT_NE(gpu, nullptr);
    bool sawHigh = false, sawLow = false;
    for (int n = 0; n < 4; ++n) {
      ASSERT_TRUE(plx()->updateGpuLimitingPolicies(0));
      const bool high = gpu->perfLimitValues[1] == 1;
      (high ? sawHigh : sawLow) = true;
      EXPECT_EQ(gpu->perfLimitValues[15], high ? 1 : 0) << "call " << n;
      EXPECT_EQ(gpu->perfLimitValues[0], high ? 0 : 1) << "call " << n;
      for (int k = 2; k < 15; ++k) EXPECT_EQ(gpu->perfLimitValues[k], 0) << k;
    }
    EXPECT_TRUE(sawHigh && sawLow);
  }
  {
    // Every bit set: the 16 slots are set, and only they; the labels stay.
    Started lib("hostile");
    ASSERT_TRUE(lib.ok);
    GpuInfo* gpu = getGpuRecord(0);
    ASSERT_TRUE(plx()->updateGpuLimitingPolicies(0));
    for (int k = 0; k < GpuPerfLimitSlots; ++k) EXPECT_EQ(gpu->perfLimitValues[k], 1) << k;
    EXPECT_STREQ(gpu->perfLimitLabels[5], "boost_sync");
    EXPECT_STREQ(gpu->perfLimitLabels[6], "");
    EXPECT_STREQ(gpu->perfLimitLabels[15], "");
  }
  {
    // A failing read, and a GPU that is no NVIDIA one, leave no slot set.
    Started lib("unknown");
    ASSERT_TRUE(lib.ok);
    for (int i : {0, firstOtherGpu()}) {
      SCOPED_TRACE(i);
      GpuInfo* gpu = getGpuRecord(static_cast<uint32_t>(i));
      ASSERT_NE(gpu, nullptr);
      for (int32_t& v : gpu->perfLimitValues) v = 1;
      EXPECT_FALSE(plx()->updateGpuLimitingPolicies(i));
      for (int k = 0; k < GpuPerfLimitSlots; ++k) EXPECT_EQ(gpu->perfLimitValues[k], 0) << k;
    }
  }
}

TEST_F(MonitorReaders, LimitingPoliciesAreLoggedByName) {
  struct Case {
    int id;
    const char* name;
  };
  const Case names[] = {{0, "power"},       {1, "temperature"}, {2, "voltage"},
                        {3, "overvoltage"}, {4, "utilization"}, {5, "boost_sync"},
                        {6, "INVALID PERF POLICY"}, {-1, "INVALID PERF POLICY"}};
  for (const Case& c : names) EXPECT_STREQ(getPerfPolicyName(c.id), c.name) << c.id;

  char dir[MAX_PATH];
  GetTempPathA(sizeof(dir), dir);
  const std::string path = std::string(dir) + "monitor_readers_plx.log";
  struct LogCase {
    const char* scenario;
    std::vector<std::string> present, absent;
  };
  const LogCase cases[] = {
      // Mask binary 101.
      {"one",
       {"NVAPI - Limiting policies:", "- policy Id 0: power", "- policy Id 2: voltage"},
       {"- policy Id 1:"}},
      // Every bit: ids above the 16 slots are logged, not stored.
      {"hostile", {"- policy Id 15: INVALID PERF POLICY", "- policy Id 31: INVALID PERF POLICY"}, {}},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    Started lib(c.scenario);
    ASSERT_TRUE(lib.ok);
    gPlxLog.open(path.c_str(), false, true);
    EXPECT_TRUE(plx()->updateGpuLimitingPolicies(0));
    gPlxLog.open(path.c_str(), true, false);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    for (const std::string& line : c.present)
      EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
    for (const std::string& line : c.absent)
      EXPECT_EQ(text.str().find(line), std::string::npos) << line;
  }
  DeleteFileA(path.c_str());
}

TEST_F(MonitorReaders, MonitorableGpuCount) {
  struct Case {
    const char* scenario;
    int monitorable;
  };
  // Boards whose GPU sensor read above 0 at start-up; never the Wine adapter.
  const Case cases[] = {{"one", 1}, {"two", 2}, {"six", 5}, {"unknown", 0}, {"none", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Started lib(c.scenario);
    ASSERT_TRUE(lib.ok);
    EXPECT_EQ(plx()->getNumMonitorableGpus(), c.monitorable);
  }
}

TEST_F(MonitorReaders, PerformanceStateClocks) {
  Started lib("one");
  ASSERT_TRUE(lib.ok);
  struct Case {
    int pstate;
    bool ok;
    float gpu, memory, processor;  // raw driver values; -7 = left alone
  };
  const Case cases[] = {
      {0, true, 1607000.0f, 5005000.0f, 3214000.0f}, // stops before the later graphics entry
      {8, true, 139000.0f, 405000.0f, -7.0f},        // no processor clock
      {3, false, -7.0f, -7.0f, -7.0f},               // the driver knows no P3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pstate);
    float g = -7.0f, m = -7.0f, p = -7.0f;
    EXPECT_EQ(plx()->getGpuPerformanceStateClocks(0, c.pstate, &g, &m, &p), c.ok);
    EXPECT_EQ(g, c.gpu);
    EXPECT_EQ(m, c.memory);
    EXPECT_EQ(p, c.processor);
  }
  float g = 0, m = 0;
  EXPECT_FALSE(plx()->getGpuPerformanceStateClocks(0, 0, &g, &m, nullptr)) << "outputs required";
}

// ---- the monitoring thread's table -----------------------------------------------------

TEST_F(MonitorReaders, SixGpusInTheTable) {
  Started lib("six");
  ASSERT_TRUE(lib.ok);
  ASSERT_EQ(plx()->getNumGpus(), 7u); // six boards and the Wine adapter
  // Two passes after the first: the fifth board has read both 0 and 48.
  withMonitorTable(2, [](GpuMonitorRecord* t, int n) {
    ASSERT_EQ(n, 7);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const GpuMonitorRecord& r = t[i];
      EXPECT_EQ(r.vendorId, 0x10DE);
      EXPECT_EQ(r.busId, i + 1);
      // Only the first NVIDIA GPU of a pass lists the running applications.
      EXPECT_EQ(r.activeAppCount, i == 0 ? 2 : 0);
      EXPECT_FLOAT_EQ(r.gpuClockOffsetMHz, 100.0f);
      EXPECT_FLOAT_EQ(r.memoryClockOffsetMHz, 200.0f);
      EXPECT_FLOAT_EQ(r.voltageOffsetV, 0.025f);
      EXPECT_FLOAT_EQ(r.memoryUsage, 25.0f);
      // The board and memory sensors read on every board.
      EXPECT_EQ(r.pcbTemp.current, 41.0f);
      EXPECT_EQ(r.pcbTemp.minimum, 41.0f);
      EXPECT_EQ(r.memoryTemp.maximum, 62.0f);
    }
    EXPECT_EQ(t[0].activeApps[0].pid, 4242);
    EXPECT_STREQ(t[0].activeApps[1].name, "spectrine.exe");
    EXPECT_EQ(t[3].gpuTemp.current, 63.0f);
    EXPECT_EQ(t[3].gpuTemp.minimum, 63.0f);
    EXPECT_EQ(t[3].gpuTemp.maximum, 63.0f);
    // The fifth board's GPU sensor reads 48 and 0 in turn: a 0 changes
    // neither the current value nor the minimum and maximum.
    EXPECT_EQ(t[4].gpuTemp.current, 48.0f);
    EXPECT_EQ(t[4].gpuTemp.minimum, 48.0f);
    EXPECT_EQ(t[4].gpuTemp.maximum, 48.0f);
    EXPECT_TRUE(t[4].temperatureAvailable);
    // The sixth board's always reads 0: its triple keeps its start values.
    EXPECT_EQ(t[5].gpuTemp.current, 0.0f);
    EXPECT_EQ(t[5].gpuTemp.minimum, 1000.0f);
    EXPECT_EQ(t[5].gpuTemp.maximum, 0.0f);
    EXPECT_FALSE(t[5].temperatureAvailable);
    // The Wine adapter: no readings at all.
    EXPECT_EQ(t[6].vendorId, 0);
    EXPECT_EQ(t[6].memoryUsage, -1.0f) << "never read";
    EXPECT_EQ(t[6].gpuTemp.minimum, 1000.0f);
  });
}

TEST_F(MonitorReaders, IdenticalBoardsEachKeepTheirOwnRecordAndSlot) {
  // The "pair" boards have the same PCI ids and differ in every reading; a
  // table filled from GPU 0 fails here.
  Started lib("pair");
  ASSERT_TRUE(lib.ok);
  createShMem();
  withMonitorTable(0, [](GpuMonitorRecord* t, int n) {
    ASSERT_EQ(n, 3); // two boards and the Wine adapter
    struct Value {
      const char* what;
      float gpu0, gpu1;
      float GpuMonitorRecord::*field;
    };
    const Value values[] = {
        {"current GPU clock", 1500.0f, 1511.0f, &GpuMonitorRecord::currentGpuClockMHz},
        {"current memory clock", 5005.0f, 5027.0f, &GpuMonitorRecord::currentMemoryClockMHz},
        {"base GPU clock", 1607.0f, 1618.0f, &GpuMonitorRecord::baseGpuClockMHz},
        {"boost GPU clock", 1733.0f, 1744.0f, &GpuMonitorRecord::boostGpuClockMHz},
        {"GPU offset", 100.0f, 110.0f, &GpuMonitorRecord::gpuClockOffsetMHz},
        {"memory offset", 200.0f, 220.0f, &GpuMonitorRecord::memoryClockOffsetMHz},
        {"core voltage", 1.043f, 1.063f, &GpuMonitorRecord::coreVoltageV},
        {"current P-state GPU clock", 1607.0f, 150.0f, &GpuMonitorRecord::currentPstateGpuMHz},
        {"fan 1 percent", 40.0f, 47.0f, &GpuMonitorRecord::fan1Percent},
        {"fan 1 RPM", 1650.0f, 1750.0f, &GpuMonitorRecord::fan1Rpm},
        {"fan 2 percent", 45.0f, 52.0f, &GpuMonitorRecord::fan2Percent},
        {"GPU usage", 37.0f, 47.0f, &GpuMonitorRecord::gpuUsage},
        {"memory controller usage", 12.0f, 15.0f, &GpuMonitorRecord::memoryControllerUsage},
        {"memory usage", 25.0f, 44.444443f, &GpuMonitorRecord::memoryUsage},
    };
    for (const Value& v : values) {
      SCOPED_TRACE(v.what);
      EXPECT_NEAR(t[0].*v.field, v.gpu0, 1e-3);
      EXPECT_NEAR(t[1].*v.field, v.gpu1, 1e-3);
    }
    const float power[2][10] = {{45, 81000, 50, 90000, 120, 216000, 100, 180000, 100, 180000},
                                {50, 90000, 51, 91000, 121, 217000, 101, 181000, 90, 162000}};
    for (int b = 0; b < 2; ++b) {
      SCOPED_TRACE(b);
      for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(t[b].power[k], power[b][k]) << k;
      EXPECT_EQ(t[b].busId, b + 1);
      EXPECT_EQ(t[b].currentPstateId, b == 0 ? 0 : 8);
      EXPECT_EQ(t[b].gpuTemp.current, b == 0 ? 54.0f : 57.0f);
      EXPECT_EQ(t[b].pcbTemp.maximum, b == 0 ? 41.0f : 44.0f);
      EXPECT_EQ(t[b].memoryTemp.minimum, b == 0 ? 62.0f : 65.0f);
      EXPECT_EQ(t[b].memorySizeMB, b == 0 ? 8192 : 9216);
      EXPECT_EQ(t[b].memoryBusWidth, b == 0 ? 256 : 384);
      EXPECT_STREQ(t[b].memoryType, b == 0 ? "GDDR5X" : "GDDR5");
      EXPECT_STREQ(t[b].memoryVendor, b == 0 ? "MICRON" : "Hynix");
      EXPECT_STREQ(t[b].biosVersion, b == 0 ? "86.04.17.00.80" : "86.04.17.00.81");
      EXPECT_EQ(t[b].rops, b == 0 ? 64 : 56);
      EXPECT_EQ(t[b].tpcCount, b == 0 ? 20 : 19);
      ASSERT_EQ(t[b].pstateCount, 2u);
      EXPECT_EQ(t[b].pstates[1].memoryClockMHz, b == 0 ? 405.0f : 427.0f);
    }
  });
  // The shared block's slots carry each board's own live values.
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kShMemName);
  ASSERT_NE(mapping, nullptr);
  const ShMemBlock* b = static_cast<const ShMemBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->gpuCount, 3);
  const float slot[2][7] = {{54, 1500, 5005, 40, 37, 12, 45}, {57, 1511, 5027, 47, 47, 15, 50}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const ShMemGpuSlot& s = b->slots[k];
    const float got[7] = {s.gpuTemperature,  s.coreClockMHz,    s.memoryClockMHz,
                          s.fanPercent,      s.gpuUsagePercent, s.memoryControllerUsagePercent,
                          s.powerPercentOfTdp};
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(got[j], slot[k][j], 1e-3) << j;
  }
  UnmapViewOfFile(b);
  CloseHandle(mapping);
  closeShMem();
}

TEST_F(MonitorReaders, FailedCoolerStatusFallsBackToTheFanSpeed) {
  // The cooler status answers once at start-up (999 RPM, level 99) and then
  // fails: the record takes the tachometer and the cooler settings, never
  // the old status.
  Started lib("stalecooler");
  ASSERT_TRUE(lib.ok);
  withMonitorTable(0, [](GpuMonitorRecord* t, int n) {
    ASSERT_GE(n, 1);
    EXPECT_EQ(t[0].fanCount, 1);
    EXPECT_EQ(t[0].fan1Rpm, 1650.0f);
    EXPECT_EQ(t[0].fan1Percent, 45.0f);
    EXPECT_EQ(t[0].fan2Rpm, -1.0f);
  });
}

TEST_F(MonitorReaders, ResetTakesOnlyReadingsThatExist) {
  // The "cold" board's GPU sensor reads 0 (no reading); board and memory
  // sensors read 41 and 62.
  Started lib("cold");
  ASSERT_TRUE(lib.ok);
  clearMonitorStop();
  HANDLE thread = CreateThread(nullptr, 0, monitorThread, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < 200 && !gMonitorReady.load(); ++i) Sleep(50);
  ASSERT_TRUE(gMonitorReady.load());
  resetMinMaxValues();
  {
    RecordsLock lock;
    ASSERT_NE(gGpuRecords, nullptr);
    const GpuMonitorRecord& r = gGpuRecords[0];
    EXPECT_EQ(r.gpuTemp.minimum, 1000.0f) << "no reading: back to none";
    EXPECT_EQ(r.gpuTemp.maximum, 0.0f);
    EXPECT_EQ(r.pcbTemp.minimum, 41.0f);
    EXPECT_EQ(r.pcbTemp.maximum, 41.0f);
    EXPECT_EQ(r.memoryTemp.minimum, 62.0f);
    EXPECT_EQ(r.vrmTemp.minimum, 1000.0f);
    EXPECT_EQ(r.maxGpuUsage, 37.0f);
  }
  requestMonitorStop();
  EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
  CloseHandle(thread);
  clearMonitorStop();
}

TEST_F(MonitorReaders, LargeMemoryPercentInTheTable) {
  Started lib("bigmemory");
  ASSERT_TRUE(lib.ok);
  withMonitorTable(0, [](GpuMonitorRecord* t, int n) {
    ASSERT_GE(n, 1);
    EXPECT_NEAR(t[0].memoryUsage, 8.3333f, 1e-3);
  });
}

// ---- the shared block's bounds ----------------------------------------------------------

TEST_F(MonitorReaders, SharedBlockNameBoundAndSlotRange) {
  createShMem();
  ASSERT_NE(gShMemHandle, nullptr);
  const std::string longName(200, 'N');
  shMemWriteName(0, longName.c_str());
  shMemWriteName(3, "fourth");
  shMemWriteName(4, longName.c_str()); // GPU 5 has no slot
  shMemWriteIds(5, 0x10DE, 0x1B80);
  shMemWriteGpuCount(6);

  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kShMemName);
  ASSERT_NE(mapping, nullptr);
  const unsigned char* view =
      static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  MEMORY_BASIC_INFORMATION info = {};
  VirtualQuery(view, &info, sizeof(info));
  const ShMemBlock& b = *reinterpret_cast<const ShMemBlock*>(view);
  EXPECT_EQ(b.gpuCount, 6);
  EXPECT_EQ(strnlen(b.slots[0].name, 128), 127u);
  EXPECT_EQ(std::string(b.slots[0].name), longName.substr(0, 127));
  EXPECT_EQ(b.slots[0].name[127], '\0');
  EXPECT_EQ(b.slots[0].codename[0], '\0'); // the next field is untouched
  EXPECT_STREQ(b.slots[3].name, "fourth");
  // Nothing lands past the block for the GPUs without a slot.
  for (size_t j = sizeof(ShMemBlock); j < info.RegionSize; ++j) ASSERT_EQ(view[j], 0) << j;
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  closeShMem();
  EXPECT_EQ(gShMemHandle, nullptr);
}
