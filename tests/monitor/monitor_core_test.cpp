// The monitor's parts in this process, with the fake NVIDIA driver beside
// the test program: the min/max reset and the monitoring thread's table.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "CommandLineOptions.h"
#include "LibraryLock.h"
#include "MonitorThread.h"

namespace {

// Checks the monitor's shared record table from two sides: one test publishes a hand-made table
// and resets it, the other lets the monitoring thread build and remove its own. Both use the
// library started once for the suite and the same globals, so each leaves the record pointer null
// at its end. A separate test, which needs no library, runs the command-line parser over a list of
// lines.
class MonitorCore : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", "one");
    initMonitor();
    ASSERT_TRUE(plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  }
  static void TearDownTestSuite() { plx()->shutdown(); }
};

} // namespace

TEST_F(MonitorCore, ResetMakesMinimumAndMaximumTheReading) {
  ASSERT_GE(plx()->getNumGpus(), 1u);
  // These readings become the expected minimum and maximum. The later comparisons are exact, so
  // the driver scenario must keep returning the same values.
  float gpu = 0, pcb = 0, memory = 0, vrm = 0;
  ASSERT_TRUE(plx()->getGpuTemperatures(0, &gpu, &pcb, &memory, &vrm));
  ASSERT_GT(gpu, 0.0f);

  const int n = static_cast<int>(plx()->getNumGpus());
  GpuMonitorRecord* table = static_cast<GpuMonitorRecord*>(calloc(n, sizeof(GpuMonitorRecord)));
  for (int i = 0; i < n; ++i) {
    for (MinMaxReading* t : {&table[i].gpuTemp, &table[i].pcbTemp, &table[i].memoryTemp,
                             &table[i].vrmTemp, &table[i].hotspotTemp})
      *t = {50.0f, 10.0f, 90.0f};
    table[i].gpuUsage = 20.0f;
    table[i].maxGpuUsage = 99.0f;
  }
  {
    // Pointer and count change under one lock, so no reader holding it sees a new table with an
    // old count.
    RecordsLock lock;
    gGpuRecords = table;
    gGpuRecordCount = n;
  }
  resetMinMaxValues();

  float usage = 0;
  ASSERT_TRUE(plx()->getGpuUsage(0, &usage, nullptr));
  const GpuMonitorRecord& r = table[0];
  EXPECT_EQ(r.gpuTemp.minimum, gpu);
  EXPECT_EQ(r.gpuTemp.maximum, gpu);
  EXPECT_EQ(r.pcbTemp.minimum, pcb);
  EXPECT_EQ(r.pcbTemp.maximum, pcb);
  EXPECT_EQ(r.memoryTemp.minimum, memory);
  EXPECT_EQ(r.memoryTemp.maximum, memory);
  EXPECT_EQ(r.gpuTemp.current, 50.0f); // current values stay
  EXPECT_EQ(r.maxGpuUsage, usage);
  // No hotspot on NVIDIA: untouched.
  EXPECT_EQ(r.hotspotTemp.minimum, 10.0f);

  {
    // The globals let go of the table before it is freed, so they never point at released memory.
    RecordsLock lock;
    gGpuRecords = nullptr;
    gGpuRecordCount = 0;
  }
  free(table);
}

TEST_F(MonitorCore, ThreadFillsTheTableAndEndsOnStop) {
  gMonitorStop = false;
  HANDLE thread = CreateThread(nullptr, 0, monitorThread, nullptr, 0, nullptr);
  // Waits at most 100 x 50 ms, five seconds, for the first complete pass.
  for (int i = 0; i < 100 && !gMonitorReady.load(); ++i) Sleep(50);
  ASSERT_TRUE(gMonitorReady.load());
  {
    RecordsLock lock;
    ASSERT_NE(gGpuRecords, nullptr);
    const GpuMonitorRecord& r = gGpuRecords[0];
    EXPECT_EQ(r.vendorId, 0x10DE);
    EXPECT_GT(r.gpuTemp.current, 0.0f);
    EXPECT_EQ(r.gpuTemp.minimum, r.gpuTemp.current); // one value seen so far
    EXPECT_LE(r.activeAppCount, kMaxMonitorApps);
    EXPECT_EQ(r.glMemoryTotalMB, -1);
  }
  // Ends promptly on the stop event, not after its one-second wait.
  DWORD t0 = GetTickCount();
  requestMonitorStop();
  EXPECT_EQ(WaitForSingleObject(thread, 2000), WAIT_OBJECT_0);
  // Unsigned subtraction stays correct if the tick count wraps in between.
  EXPECT_LT(GetTickCount() - t0, 900u);
  CloseHandle(thread);
  // Read without the lock, since the thread has ended by now.
  EXPECT_EQ(gGpuRecords, nullptr);
  EXPECT_FALSE(gMonitorReady.load());
}

// Options are substrings found anywhere in the line, case-sensitive; the two
// update-check options clear the same flag.
TEST(OrvantaOptionsTest, SubstringsOfTheWholeLine) {
  struct Case {
    const char* line;
    unsigned char detailed, check;
  };
  const Case cases[] = {
      {nullptr, 0, 1},
      {"", 0, 1},
      {"/detailed_view", 1, 1},
      {"/no_check_for_update", 0, 0},
      {"/no_version_check", 0, 0},
      {"x/detailed_viewx-/no_version_check2", 1, 0},
      {"/DETAILED_VIEW /No_Version_Check", 0, 1},
      {"detailed_view no_version_check", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    // A fresh object per case keeps a flag set by one line from reaching the next.
    OrvantaOptions o;
    parseOrvantaOptions(o, c.line);
    EXPECT_EQ(o.detailedView, c.detailed);
    EXPECT_EQ(o.checkForUpdate, c.check);
  }
  ASSERT_EQ(orvantaOptionCount(), 3u);
  EXPECT_STREQ(orvantaOptionText(0), "/detailed_view");
  // Index 3 is one past the last option and gives null.
  EXPECT_EQ(orvantaOptionText(3), nullptr);
}
