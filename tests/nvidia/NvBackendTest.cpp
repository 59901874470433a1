// The NVIDIA back-end through the library's real start-up and facade, with the
// project's fake nvapi.dll and nvcpl.dll beside this program. The fake's
// scenarios and values are listed at the top of tests/fakes/nvapi/FakeNvapi.cpp.

#include "GpuDatabase.h"
#include "HardwareCaps.h"
#include "Probelux.h"
#include "RenderWindow.h"
#include "nvidia/NvApi.h"
#include "nvidia/NvBackend.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The library started once with a fake-driver scenario, shut down at the end.
class StartedLibrary {
public:
  // The scenario has to be in the environment before start-up, because the records the tests look
  // at are built while the library starts. The result is kept in started for the test to assert,
  // since a constructor cannot return it.
  explicit StartedLibrary(const char* scenario) {
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", scenario);
    started = Probelux::getInstance()->startupEx(1, 0, 0, 32, 32, 4, 6, true);
  }
  // Shuts down while the scenario is still set, then removes the variable. As a destructor this
  // also runs when a failed ASSERT leaves the test early, so the next test can start the library
  // afresh.
  ~StartedLibrary() {
    Probelux::getInstance()->shutdown();
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
  }
  // A copy would shut the one shared library down a second time when it was destroyed.
  StartedLibrary(const StartedLibrary&) = delete;
  StartedLibrary& operator=(const StartedLibrary&) = delete;

  Probelux* operator->() const { return Probelux::getInstance(); }
  // Dereferences the current capabilities without a check, so a test asserts started before it
  // comes here.
  HardwareCaps& caps() const { return *getCurrentHardwareCaps(); }
  bool started = false;
};

// Text past 511 characters is cut by vsnprintf, which still ends it with a zero; expected strings
// have to stay below that length.
std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buffer, sizeof(buffer), fmt, args);
  va_end(args);
  return buffer;
}

// Keeps a null pointer apart from an empty string in the compared text: a null name prints as
// "(null)", an empty one as nothing.
std::string text(const char* s) { return s ? s : "(null)"; }

// The clock query with null outputs serves as a probe for an NVIDIA record: it succeeds for the
// fake's boards and fails for the Wine adapter, so the number of successes is the number of NVIDIA
// records.
int countNvidiaRecords(Probelux* plx) {
  int n = 0;
  for (unsigned i = 0; i < plx->getNumGpus(); ++i)
    if (plx->getGpuClocks(static_cast<int>(i), 0, nullptr, nullptr)) ++n;
  return n;
}

// ---- enumeration and static data -------------------------------------------------------

TEST(NvBackendStart, ListsNvidiaGpusFirstInHandleOrder) {
  StartedLibrary plx("two");
  ASSERT_TRUE(plx.started);
  // Two boards, then the display adapter Wine reports.
  ASSERT_EQ(plx->getNumGpus(), 3u);
  EXPECT_EQ(plx->getGpuBusId(0), 1);
  EXPECT_EQ(plx->getGpuBusId(1), 2);
  // The Wine adapter has no bus number to report and answers -1, which also shows that it stands
  // after both boards in the list.
  EXPECT_EQ(plx->getGpuBusId(2), -1);
  EXPECT_STREQ(plx->getGpuBrand(0), "GeForce");
  EXPECT_STREQ(plx->getGpuBrand(1), "GeForce");
  EXPECT_TRUE(plx->getGpuClocks(1, 0, nullptr, nullptr));
  EXPECT_FALSE(plx->getGpuClocks(2, 0, nullptr, nullptr)) << "the Wine adapter is no NVIDIA GPU";
  EXPECT_EQ(plx.caps().NVAPI_GetNumPhysicalGpus(), 2);
  EXPECT_EQ(plx.caps().NVAPI_GetNumLogicalGpus(), 1);
  float t0 = 0, t1 = 0;
  ASSERT_TRUE(plx->getGpuTemperatures(0, &t0, nullptr, nullptr, nullptr));
  ASSERT_TRUE(plx->getGpuTemperatures(1, &t1, nullptr, nullptr, nullptr));
  // The two boards report different temperatures, so equal readings here would mean that both
  // records were tied to the same handle.
  EXPECT_EQ(t0, 54.0f);
  EXPECT_EQ(t1, 57.0f);
}

TEST(NvBackendStart, StaticDataOfAKnownBoard) {
  StartedLibrary plx("one");
  ASSERT_TRUE(plx.started);
  ASSERT_EQ(plx->getNumGpus(), 2u);
  int ven = 0, dev = 0, subVen = 0, subDev = 0, rev = 0;
  ASSERT_TRUE(plx->getGpuPciIds(0, &ven, &dev, &subVen, &subDev, &rev));
  EXPECT_EQ(ven, 0x10DE);
  EXPECT_EQ(dev, 0x1B80);
  EXPECT_EQ(subVen, 0x1462);
  EXPECT_EQ(subDev, 0x3702);

  // The database names the board when it knows the device; else the driver does.
  int row = GpuDatabase::findRow(0x10DE, 0x1B80);
  if (row >= 0) {
    EXPECT_STREQ(plx->getGpuName(0), "NVIDIA GeForce GTX 1080");
    EXPECT_STREQ(plx->getGpuCodename(0), "GP104");
  } else {
    EXPECT_STREQ(plx->getGpuName(0), "GeForce GTX 1080");
  }

  EXPECT_STREQ(plx->getGpuDriverVersion(0), "R441.61");
  // The number is the version times one hundred: 44161 stands for 441.61, as in the text "R441.61"
  // above.
  EXPECT_EQ(plx->getNvidiaDriverVersion(), 44161u);
  EXPECT_STREQ(plx->getNvidiaDriverBranch(), "r440_00");
  EXPECT_STREQ(plx->getGpuBiosVersion(0), "86.04.17.00.80");
  EXPECT_STREQ(plx.caps().mNv.interfaceVersion, "NVAPI fake 441.61");
  EXPECT_EQ(plx->getGpuMemorySize(0), 8192);
  // The driver counts in KB and the facade in MB: 8388608 / 1024 gives the 8192 checked above.
  EXPECT_EQ(plx.caps().NVAPI_GetPhysicalFrameBufferSize(0), 8388608u);
  // Position 1 exists in the GPU list as the Wine adapter, yet it is no physical GPU of the
  // driver, so the driver-side query answers 0 just as it does for -1.
  EXPECT_EQ(plx.caps().NVAPI_GetPhysicalFrameBufferSize(1), 0u);
  EXPECT_EQ(plx.caps().NVAPI_GetPhysicalFrameBufferSize(-1), 0u);
  EXPECT_STREQ(plx->getGpuMemoryType(0), "GDDR5X");
  int width = 0;
  char location[64] = {};
  ASSERT_TRUE(plx->getGpuMemoryBusWidth(0, &width, location));
  EXPECT_EQ(width, 256);
  EXPECT_STREQ(location, "GPU dedicated");
  char vendor[64] = {};
  ASSERT_TRUE(plx->getGpuMemoryVendor(0, vendor));
  EXPECT_STREQ(vendor, "MICRON");
  EXPECT_EQ(plx->getGpuRopUnits(0), 64);
  EXPECT_EQ(plx.caps().NVAPI_GetGpuCoreCount(0), 2560);
  EXPECT_EQ(plx.caps().NVAPI_GetGpuCoreCount(1), 0);
  EXPECT_TRUE(plx->isGpuTemperatureAvailable(0));

  const GpuInfo* gpu = getGpuRecord(0);
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(gpu->nvGpuCores, 2560);
  EXPECT_EQ(gpu->nvTpcCount, 20);
  // Twenty set bits, one for each of the 20 units counted in nvTpcCount; mask and count have to
  // agree.
  EXPECT_EQ(gpu->nvTpcMask, 0xFFFFF);
  EXPECT_EQ(gpu->nvSpCount, 20);
  EXPECT_EQ(gpu->nvSmCount, 20);
  // One word holds both ids, the device 0x1B80 in the high half and the vendor 0x10DE in the low
  // half.
  EXPECT_EQ(gpu->nvPciWords[0], 0x1B8010DEu);
  EXPECT_EQ(gpu->listIndex, 0);

  EXPECT_EQ(plx->getGpuNumFanCoolers(0), 2);
  int id = 0, minimum = 0, maximum = 0;
  bool tach = false;
  // The second argument is a position counted from 0, while id is the driver's own number:
  // position 1 holds cooler 2. With two coolers, position 2 is already past the end and is refused
  // below.
  ASSERT_TRUE(plx->getGpuFanCoolerInfo(0, 1, &id, &minimum, &maximum, &tach));
  EXPECT_EQ(id, 2);
  EXPECT_EQ(minimum, 30);
  EXPECT_EQ(maximum, 100);
  EXPECT_TRUE(tach);
  EXPECT_FALSE(plx->getGpuFanCoolerInfo(0, 2, &id, &minimum, &maximum, &tach));
}

TEST(NvBackendStart, UnknownBoardIsNamedByTheDriver) {
  StartedLibrary plx("unknown");
  ASSERT_TRUE(plx.started);
  // Counts NVIDIA records rather than all GPUs, because the Wine adapter is in the list as well.
  ASSERT_EQ(countNvidiaRecords(Probelux::getInstance()), 1);
  EXPECT_STREQ(plx->getGpuName(0), "NVIDIA Fakeforce 9000");
  // -1 marks a record without a database row, so the name above can have come from the driver
  // alone.
  EXPECT_EQ(getGpuRecord(0)->databaseRow, -1);
  EXPECT_STREQ(plx->getGpuBrand(0), "") << "brand code 0";
  EXPECT_STREQ(plx->getGpuMemoryType(0), "") << "memory type code 15";
  char vendor[64] = {};
  ASSERT_TRUE(plx->getGpuMemoryVendor(0, vendor));
  // An unrecognised memory maker still counts as an answer: the call succeeds and gives the word
  // "unknown", whereas brand and memory type fall back to an empty string.
  EXPECT_STREQ(vendor, "unknown");
  EXPECT_EQ(plx->getGpuMemorySize(0), 4096);
  EXPECT_FALSE(plx->isGpuTemperatureAvailable(0)) << "no sensor reports a GPU temperature";
  EXPECT_EQ(plx->getGpuNumPerformanceStates(0), 0) << "the driver has no P-state table";
  EXPECT_STREQ(plx->getGpuDriverVersion(0), "R0.00") << "no driver-and-branch number";
  EXPECT_EQ(plx->getNvidiaDriverVersion(), 0u);
  EXPECT_STREQ(plx->getNvidiaDriverBranch(), "r440_00") << "from the display-driver version";
}

TEST(NvBackendStart, DriverWithoutGpusOrFailingStartGivesNoNvidiaRecord) {
  for (const char* scenario : {"none", "initfail"}) {
    SCOPED_TRACE(scenario);
    StartedLibrary plx(scenario);
    ASSERT_TRUE(plx.started);
    EXPECT_EQ(countNvidiaRecords(Probelux::getInstance()), 0);
    EXPECT_EQ(plx->getNumGpus(), 1u) << "the Wine adapter is still listed";
    EXPECT_EQ(plx.caps().NVAPI_GetNumPhysicalGpus(), 0);
    EXPECT_EQ(plx.caps().NVAPI_GetNumLogicalGpus(), 0);
    // One line covers both scenarios by comparing two truth values: with "none" the driver starts
    // and has no boards, with "initfail" it does not start, and neither case may be mistaken for
    // the other.
    EXPECT_EQ(plx.caps().mNv.initStatus == nvapi::kOk, strcmp(scenario, "none") == 0);
    // With no physical GPU, even index 0 is out of range.
    EXPECT_FALSE(plx.caps().NVAPI_GetClockFrequencies(0, 0, nullptr, nullptr));
  }
}

// Puts the same number through three separate tables, so a row can be known to one and unknown to
// another: code 10 has no brand but is GDDR5X and MICRON. Code 15 and the largest 32-bit value
// check numbers without an entry, which must give the fallback texts.
TEST(NvBackendStart, CodeTables) {
  struct Row {
    uint32_t code;
    const char* brand;
    const char* memoryType;
    const char* memoryVendor;
  };
  const Row rows[] = {
      {0, "", "", "unknown"},          {1, "GeForce", "SDRAM", "Samsung"},
      {4, "Quadro NVS", "GDDR2", "Etron"}, {8, "Titan GeForce", "GDDR5", "Winbond"},
      {9, "Titan Quadro", "LPDDR2", "ESMT"}, {10, "", "GDDR5X", "MICRON"},
      {14, "", "GDDR6", "unknown"},     {15, "", "", "unknown"},
      {0xFFFFFFFFu, "", "", "unknown"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_STREQ(nvBrandName(r.code), r.brand);
    EXPECT_STREQ(nvMemoryTypeName(r.code), r.memoryType);
    EXPECT_STREQ(nvMemoryVendorName(r.code), r.memoryVendor);
  }
}

// ---- display-device entries of identical boards -----------------------------------------

// Display devices of a test, one letter each: 'A' an adapter of the fake's
// board, 'X' an Intel adapter, 'a' a further output of the adapter before it.
// Every adapter has a registry key of its own, as on Windows.
const char* gAdapters = "";

// Stands in for the Windows enumeration of display devices: one letter of gAdapters answers one
// index, and FALSE past the last letter ends the caller's loop.
BOOL WINAPI testAdapters(LPCSTR, DWORD index, PDISPLAY_DEVICEA info, DWORD) {
  if (index >= strlen(gAdapters)) return FALSE;
  const char letter = gAdapters[index];
  // All NVIDIA letters get the same hardware id, so the id cannot tell identical boards apart and
  // the registry key built below has to. SUBSYS_37021462 holds subsystem device 3702 and vendor
  // 1462, the ids the fake board reports.
  const char* id = letter == 'X' ? "PCI\\VEN_8086&DEV_3E9B&SUBSYS_00000000&REV_02"
                                 : "PCI\\VEN_10DE&DEV_1B80&SUBSYS_37021462&REV_A1";
  DWORD adapter = 0, output = 0;
  // Counts adapters and their outputs up to this index; index 0 skips the loop and is adapter 0,
  // output 0. With "AaA", index 1 is an 'a' and becomes adapter 0, output 1, while index 2 is a
  // new letter and becomes adapter 1, output 0.
  for (DWORD k = 1; k <= index; ++k) {
    if (gAdapters[k] == 'a') ++output;
    else ++adapter, output = 0;
  }
  // Device names count from 1 and the descriptive strings below from 0: index 2 is DISPLAY3 and
  // "Adapter 2". The tests recognise a device by the latter.
  snprintf(info->DeviceName, sizeof(info->DeviceName), "\\\\.\\DISPLAY%lu",
           static_cast<unsigned long>(index + 1));
  snprintf(info->DeviceString, sizeof(info->DeviceString), "Adapter %lu",
           static_cast<unsigned long>(index));
  snprintf(info->DeviceID, sizeof(info->DeviceID), "%s", id);
  snprintf(info->DeviceKey, sizeof(info->DeviceKey),
           "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{ADAPTER-%lu}\\%04lu",
           static_cast<unsigned long>(adapter), static_cast<unsigned long>(output));
  // The first device is the primary one, and as each case's string starts with 'A' the primary
  // adapter is an NVIDIA board. The control-panel checks depend on this.
  info->StateFlags = index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0;
  return TRUE;
}

TEST(NvBackendStart, IdenticalBoardsNeverShareADisplayDeviceEntry) {
  struct Case {
    const char* adapters;
    const char* scenario;
    // The displayDeviceIndex expected for each board in turn. A -1 ends the list for cases with
    // two boards; 1000 is the value held by a board for which no entry was left.
    int expected[3];
  };
  const Case cases[] = {
      // Identical boards one after the other: each has its own adapter key,
      // so each its own entry.
      {"AA", "two", {0, 1, -1}},
      // Two outputs of the first board make one entry.
      {"AaA", "two", {0, 1, -1}},
      // Another adapter between them: two entries, and the third board finds
      // both taken.
      {"AXA", "three", {0, 2, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapters);
    // The letters and the source must both be in place before the library starts, because start-up
    // is what matches boards to display devices.
    gAdapters = c.adapters;
    setDisplayDeviceSource(testAdapters);
    {
      // Lives in a block of its own so that the library is shut down before the display-device
      // source is put back.
      StartedLibrary plx(c.scenario);
      ASSERT_TRUE(plx.started);
      // Stops at the first negative expectation, so a case with two boards never asks for a third
      // NVIDIA record.
      for (int b = 0; b < 3 && c.expected[b] >= 0; ++b) {
        SCOPED_TRACE(b);
        ASSERT_NE(getGpuRecord(static_cast<uint32_t>(b)), nullptr);
        EXPECT_EQ(getGpuRecord(static_cast<uint32_t>(b))->kind, GpuBackendNvidia);
        EXPECT_EQ(getGpuRecord(static_cast<uint32_t>(b))->displayDeviceIndex, c.expected[b]);
      }
      if (strcmp(c.adapters, "AXA") == 0) {
        EXPECT_STREQ(plx->getGpuDisplayDeviceString(1), "Adapter 2");
        // The third board has index 1000 and no entry behind it; its description must come back
        // empty rather than repeat that of another board.
        EXPECT_STREQ(plx->getGpuDisplayDeviceString(2), "");
      }
      if (strcmp(c.adapters, "AaA") == 0) {
        // The entry index and the device index differ here: devices 0 and 1 were merged into entry
        // 0, so entry 1 of the second board describes device 2.
        EXPECT_STREQ(plx->getGpuDisplayDeviceString(1), "Adapter 2") << "not the first board's output";
      }

      // An NVIDIA primary adapter: the control-panel library was read too.
      EXPECT_TRUE(plx.caps().mNv.controlPanelRead);
      EXPECT_STREQ(plx.caps().mNv.controlPanelDriverText, "441.61");
      EXPECT_EQ(plx.caps().mNv.controlPanelVideoMemoryMB, 8192);
      // Compares the first 18 characters, up to and including the opening bracket; what stands
      // inside the brackets is left open.
      EXPECT_EQ(strncmp(plx->getPrimaryDriverDescription(), "Forceware 441.61 (", 18), 0)
          << plx->getPrimaryDriverDescription();
      EXPECT_EQ(plx->getPrimaryMemorySize(), 8192) << "the NVAPI frame buffer of GPU 0";
    }
    setDisplayDeviceSource(nullptr);
  }
}

TEST(NvBackendStart, ControlPanelIsReadOnlyForAnNvidiaPrimary) {
  // Works on a capabilities object of its own without starting the library, so the primary vendor
  // can be set by hand and the reader seen on its own.
  HardwareCaps caps;
  caps.mPrimaryVendor = PrimaryVendorIntel;
  EXPECT_FALSE(caps.NVIDIA_ControlPanelData_Read());
  // For another maker's adapter the reader has to return before it loads the control-panel
  // library, hence the null module.
  EXPECT_EQ(caps.mNv.controlPanelModule, nullptr);
  caps.mPrimaryVendor = PrimaryVendorNvidia;
  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", "two");
  EXPECT_TRUE(caps.NVIDIA_ControlPanelData_Read());
  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
  EXPECT_NE(caps.mNv.controlPanelModule, nullptr);
  EXPECT_EQ(caps.mNv.controlPanelGpuCount, 2);
  // Releasing has to clear the module handle too, so that nothing later takes the unloaded library
  // for a loaded one.
  caps.NVIDIA_Release();
  EXPECT_EQ(caps.mNv.controlPanelModule, nullptr);
}

// ---- live readers, one table per scenario ------------------------------------------------

struct ReaderCase {
  const char* scenario;
  const char* what;
  // Turns everything the facade returned into one line of text, so that values, failures and
  // untouched outputs are compared in a single string and one table serves readers with quite
  // different parameters.
  std::function<std::string(Probelux*)> read;
  const char* expected;
};

// The GPU the readers below ask (0 unless a case says otherwise).
int gReaderGpu = 0;

// Both clocks start at -1, a value no working clock has, so a board without a memory domain shows
// up as "1500 -1" and is not confused with a clock of 0.
std::string clocks(Probelux* plx, int type) {
  float gpu = -1, mem = -1;
  if (!plx->getGpuClocks(gReaderGpu, type, &gpu, &mem)) return "fail";
  return format("%g %g", static_cast<double>(gpu), static_cast<double>(mem));
}

// A failure still prints the id, since it tells two refusals apart: 99 is the caller's starting
// value left alone, -1 was written by the reader.
std::string pstateText(bool ok, int id, float g, float m, float p, float v) {
  if (!ok) return format("fail id %d", id);
  return format("%d %g %g %g %.3f", id, static_cast<double>(g), static_cast<double>(m),
                static_cast<double>(p), static_cast<double>(v));
}

std::string currentPstate(Probelux* plx) {
  int id = 99;
  float g = 0, m = 0, p = 0, v = 0;
  bool ok = plx->getGpuCurrentPerformanceState(gReaderGpu, &id, &g, &m, &p, &v);
  return pstateText(ok, id, g, m, p, v);
}

// Here n is a position in the table and not the P-state's number: position 1 of the fake board is
// P-state 8. A position outside the table, such as 2 or -1 there, leaves id at 99.
std::string pstateAt(Probelux* plx, int n) {
  int id = 99;
  float g = 0, m = 0, p = 0, v = 0;
  bool ok = plx->getGpuPerformanceState(gReaderGpu, n, &id, &g, &m, &p, &v);
  return pstateText(ok, id, g, m, p, v);
}

// Prints what start-up stored in the record instead of asking the driver again. At most three
// states are written out, while the count in front is the full one.
std::string recordPstates(Probelux*) {
  const GpuInfo* gpu = getGpuRecord(static_cast<uint32_t>(gReaderGpu));
  std::string out = format("%d:", gpu->pstateCount);
  for (int k = 0; k < gpu->pstateCount && k < 3; ++k) {
    const PstateReading& r = gpu->pstates[k];
    out += format(" [%d %g %g %g %.3f]", r.id, static_cast<double>(r.gpuClockMHz),
                  static_cast<double>(r.memoryClockMHz), static_cast<double>(r.processorClockMHz),
                  static_cast<double>(r.coreVoltageV));
  }
  return out;
}

std::string voltage(bool ok, float v) {
  return ok ? format("%.3f", static_cast<double>(v)) : std::string("fail");
}

// Prints both figures even on failure: "fail -7 -7" proves that a failed call left the caller's
// variables alone.
std::string fan(Probelux* plx) {
  float level = -7, rpm = -7;
  bool ok = plx->getGpuFanSpeed(gReaderGpu, &level, &rpm);
  return format("%s %g %g", ok ? "ok" : "fail", static_cast<double>(level),
                static_cast<double>(rpm));
}

// The facade call has no output for the video engine, so the third figure is taken from the
// record, after the call has succeeded.
std::string usage(Probelux* plx) {
  float u = -7, fb = -7;
  if (!plx->getGpuUsage(gReaderGpu, &u, &fb)) return "fail";
  return format("%g %g video %g", static_cast<double>(u), static_cast<double>(fb),
                static_cast<double>(getGpuRecord(static_cast<uint32_t>(gReaderGpu))->videoEngineUsagePercent));
}

// The figures are GPU, board, memory and power supply in that order. A missing sensor reads 0 and
// is no failure: the board without sensors gives "0 0 0 0".
std::string temperatures(Probelux* plx) {
  float a = -7, b = -7, c = -7, d = -7;
  if (!plx->getGpuTemperatures(gReaderGpu, &a, &b, &c, &d)) return "fail";
  return format("%g %g %g %g", static_cast<double>(a), static_cast<double>(b),
                static_cast<double>(c), static_cast<double>(d));
}

// Percent and milliwatts describe the same reading: for the first board, 45 percent of its default
// 180000 mW is 81000.
std::string powerUsage(Probelux* plx) {
  float pct = -7;
  int mw = -7;
  if (!plx->getGpuPowerUsage(gReaderGpu, &pct, &mw)) return "fail";
  return format("%g %d", static_cast<double>(pct), mw);
}

// Prints minimum, maximum and default as pairs of percent and milliwatts. For the first board the
// default of 100 percent is 180000 mW, so 50 gives 90000 and 120 gives 216000.
std::string powerLimits(Probelux* plx) {
  float minP = -7, maxP = -7, defP = -7;
  int minW = -7, maxW = -7, defW = -7;
  if (!plx->getGpuPowerLimits(gReaderGpu, &minP, &minW, &maxP, &maxW, &defP, &defW)) return "fail";
  return format("%g %d %g %d %g %d", static_cast<double>(minP), minW, static_cast<double>(maxP),
                maxW, static_cast<double>(defP), defW);
}

std::string powerTarget(Probelux* plx) {
  float pct = -7;
  int mw = -7;
  if (!plx->getGpuPowerTarget(gReaderGpu, &pct, &mw)) return "fail";
  return format("%g %d", static_cast<double>(pct), mw);
}

// Asks for GPU 0 whatever gReaderGpu says. Positions 127 and 128 sit on either side of the table's
// end: inside it an unused place gives pid 0 and an empty name, outside it, as for -1, the name is
// null.
std::string apps(Probelux* plx) {
  int n = plx->getGpuNumActiveApplications(0);
  std::string out = format("%d:", n);
  for (int j : {0, 1, 127, 128, -1})
    out += format(" %d=%d/%s", j, plx->getGpuActiveApplicationPid(0, j),
                  text(plx->getGpuActiveApplicationName(0, j)).c_str());
  return out;
}

// The update comes first because the second call reads the status that the update fetched. It asks
// for position 1, the second cooler, and prints id, speed in rpm, minimum, maximum and level, such
// as "2 1660 30 100 45".
std::string coolerStatus(Probelux* plx) {
  if (!plx->updateGpuFanCoolerStatus(gReaderGpu)) return "fail";
  int w[5] = {};
  if (!plx->getGpuFanCoolerStatus(gReaderGpu, 1, &w[0], &w[1], &w[2], &w[3], &w[4])) return "fail";
  return format("%d %d %d %d %d", w[0], w[1], w[2], w[3], w[4]);
}

// This and domainVoltage go by different routes to the driver, and the fake answers them
// differently, 1.043 against 1.031, so a mix-up of the two shows.
std::string coreVoltage(Probelux* plx) {
  float v = 0;
  bool ok = plx->getGpuCurrentVoltage(gReaderGpu, &v);
  return voltage(ok, v);
}

std::string domainVoltage(Probelux* plx) {
  float v = 0;
  bool ok = plx->getGpuCoreVoltageFromDomains(gReaderGpu, &v);
  return voltage(ok, v);
}

const ReaderCase kReaderCases[] = {
    {"one", "current clocks", [](Probelux* p) { return clocks(p, 0); }, "1500 5005"},
    {"one", "base clocks", [](Probelux* p) { return clocks(p, 1); }, "1607 5005"},
    {"one", "boost clocks", [](Probelux* p) { return clocks(p, 2); }, "1733 5005"},
    {"one", "clock type 3 passed on", [](Probelux* p) { return clocks(p, 3); }, "1822 5505"},
    {"one", "clock type 5 asks for current", [](Probelux* p) { return clocks(p, 5); },
     "1500 5005"},
    {"one", "current P-state (2.0 table)", currentPstate, "0 1607 5005 3214 1.050"},
    {"one", "P-states read at start-up", recordPstates,
     "2: [0 1607 5005 3214 1.050] [8 139 405 0 0.650]"},
    {"one", "P-state count", [](Probelux* p) { return format("%d", p->getGpuNumPerformanceStates(0)); },
     "2"},
    {"one", "legacy P-state 0", [](Probelux* p) { return pstateAt(p, 0); }, "0 1607 5005 3214 1.062"},
    {"one", "legacy P-state 1, no processor clock", [](Probelux* p) { return pstateAt(p, 1); },
     "8 139 405 0 0.650"},
    {"one", "P-state past the table", [](Probelux* p) { return pstateAt(p, 2); }, "fail id 99"},
    {"one", "negative P-state position", [](Probelux* p) { return pstateAt(p, -1); },
     "fail id 99"},
    {"one", "core voltage", coreVoltage, "1.043"},
    {"one", "voltage of domain 0", domainVoltage, "1.031"},
    {"one", "fan: the second fan cooler's level", fan, "ok 45 1650"},
    {"one", "fan-cooler status", coolerStatus, "2 1660 30 100 45"},
    {"one", "usages", usage, "37 12 video 5"},
    {"one", "temperatures GPU, board, memory, power supply", temperatures, "54 41 62 0"},
    {"one", "power usage", powerUsage, "45 81000"},
    {"one", "power limits", powerLimits, "50 90000 120 216000 100 180000"},
    {"one", "power target", powerTarget, "100 180000"},
    {"one", "active applications", apps,
     "2: 0=4242/C:\\Games\\demo.exe 1=777/spectrine.exe 127=0/ 128=0/(null) -1=0/(null)"},

    // A driver that takes only version 1 of the P-states 2.0 record.
    {"oldpstate", "P-states read at start-up (version 1)", recordPstates,
     "2: [0 1607 5005 3214 1.050] [8 139 405 0 0.650]"},
    {"oldpstate", "current P-state from the legacy table", currentPstate,
     "0 1607 5005 3214 1.062"},

    // The board the database does not know, with its missing readings.
    {"unknown", "clocks without a memory domain", [](Probelux* p) { return clocks(p, 0); },
     "1500 -1"},
    {"unknown", "current P-state without tables", currentPstate, "fail id -1"},
    {"unknown", "voltage without a domain-0 entry", domainVoltage, "fail"},
    {"unknown", "fan with failing readings", fan, "fail -7 -7"},
    {"unknown", "first policy not the total power", powerLimits, "fail"},
    {"unknown", "temperatures without sensors", temperatures, "0 0 0 0"},
    {"unknown", "applications through the older query", apps,
     "1: 0=4242/C:\\Games\\demo.exe 1=0/ 127=0/ 128=0/(null) -1=0/(null)"},

    // Counts larger than every array of the records.
    {"hostile", "P-states limited to the table", [](Probelux* p) {
       // The table ends at 16 states whatever count the driver claims. The cases below check both
       // sides of that end: position 15 is a valid, empty row of zeros and position 16 is refused.
       return format("%d", p->getGpuNumPerformanceStates(0));
     }, "16"},
    {"hostile", "current P-state", currentPstate, "0 1607 5005 3214 1.050"},
    {"hostile", "legacy P-state 1", [](Probelux* p) { return pstateAt(p, 1); },
     "8 139 405 0 0.650"},
    {"hostile", "legacy P-state 15", [](Probelux* p) { return pstateAt(p, 15); },
     "0 0 0 0 0.000"},
    {"hostile", "legacy P-state 16", [](Probelux* p) { return pstateAt(p, 16); }, "fail id 99"},
    {"hostile", "fan coolers limited to 32",
     [](Probelux* p) { return format("%d", p->getGpuNumFanCoolers(0)); }, "32"},
    {"hostile", "fan", fan, "ok 45 1650"},
    {"hostile", "temperatures", temperatures, "54 41 62 0"},
    {"hostile", "power usage", powerUsage, "45 81000"},
    {"hostile", "power limits", powerLimits, "50 90000 120 216000 100 180000"},
    {"hostile", "power target", powerTarget, "100 180000"},
    {"hostile", "applications limited to 128",
     [](Probelux* p) { return format("%d", p->getGpuNumActiveApplications(0)); }, "128"},
    {"hostile", "display handles limited to 128",
     [](Probelux*) { return format("%d", getCurrentHardwareCaps()->mNv.displayCount); }, "128"},
};

// Starts the library once for each scenario and runs that scenario's rows against it in table
// order. A failed row does not stop the others, and the trace names the scenario and the row.
TEST(NvBackendReaders, TableOfCases) {
  std::vector<std::string> scenarios;
  // Compares with the last name alone, so the rows of one scenario have to stand together in the
  // table. A row added further down under an earlier scenario would start that scenario again and
  // repeat all its rows.
  for (const ReaderCase& c : kReaderCases)
    if (scenarios.empty() || scenarios.back() != c.scenario) scenarios.push_back(c.scenario);
  for (const std::string& scenario : scenarios) {
    StartedLibrary plx(scenario.c_str());
    ASSERT_TRUE(plx.started);
    for (const ReaderCase& c : kReaderCases) {
      if (scenario != c.scenario) continue;
      SCOPED_TRACE(scenario + ": " + c.what);
      EXPECT_EQ(c.read(Probelux::getInstance()), c.expected);
    }
  }
}

TEST(NvBackendReaders, IndexesOutsideThePhysicalGpusAreRefused) {
  StartedLibrary plx("one");
  ASSERT_TRUE(plx.started);
  HardwareCaps& c = plx.caps();
  float f = -7;
  int n = -7;
  // Negative numbers, the first position past the single board, and one far outside. Position 1
  // matters most, as the facade's list does have a GPU there, the Wine adapter.
  for (int i : {-1, -1000, 1, 64}) {
    SCOPED_TRACE(i);
    int id = 99;
    EXPECT_FALSE(c.NVAPI_GetClockFrequencies(i, 0, &f, &f));
    EXPECT_FALSE(c.NVAPI_GetCurPerformanceState20(i, &id, &f, &f, &f, &f));
    EXPECT_EQ(id, -1);
    // Set back to 99 so that the -1 expected below must come from the second reader and is not
    // left over from the first.
    id = 99;
    EXPECT_FALSE(c.NVAPI_GetCurPerformanceState(i, &id, &f, &f, &f, &f));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(c.NVAPI_GetPerformanceState(i, 0, &id, &f, &f, &f, &f));
    EXPECT_FALSE(c.NVAPI_GetCurrentVoltage(i, &f));
    EXPECT_FALSE(c.NVAPI_GetVoltageFromDomains(i, &f));
    EXPECT_FALSE(c.NVAPI_GetPowerChannels(i, &f, &n));
    EXPECT_FALSE(c.NVAPI_GetPowerPolicyLimits(i, &f, &n, &f, &n, &f, &n));
    EXPECT_FALSE(c.NVAPI_GetPowerPolicyStatus(i, &f, &n));
    // A text the reader would have to overwrite: it must refuse the index before it touches the
    // buffer.
    char vendor[64] = "untouched";
    EXPECT_FALSE(c.NVAPI_GetMemoryVendor(i, vendor));
    EXPECT_STREQ(vendor, "untouched");
    EXPECT_EQ(c.NVAPI_GetGpuCoreCount(i), 0);
  }
  // The same f and n were passed through all the calls of the loop, so one check at the end covers
  // every index and reader that took them.
  EXPECT_EQ(f, -7.0f) << "no out parameter is written";
  EXPECT_EQ(n, -7);

  // Record-taking readers refuse a null record and one that is not NVIDIA.
  GpuInfo other;
  for (GpuInfo* gpu : {static_cast<GpuInfo*>(nullptr), &other}) {
    EXPECT_FALSE(c.NVAPI_GpuInfo_ReadFanSpeed(gpu));
    EXPECT_FALSE(c.NVAPI_GpuInfo_ReadUsages(gpu));
    EXPECT_FALSE(c.NVAPI_GpuInfo_ReadThermalSettings(gpu));
    EXPECT_FALSE(c.NVAPI_GpuInfo_ReadFanCoolerStatus(gpu));
    EXPECT_FALSE(c.NVAPI_GpuInfo_GetAllPerformanceStates(gpu));
    // The application queries have no success flag; a count of 0, a pid of 0 and a null name are
    // their refusals.
    EXPECT_EQ(c.NVAPI_QueryActiveApps(gpu), 0);
    EXPECT_EQ(c.NVAPI_GetActiveAppPid(gpu, 0), 0);
    EXPECT_EQ(c.NVAPI_GetActiveAppName(gpu, 0), nullptr);
  }
}

// Width and vendor start as 0 and empty and the calls' results are not looked at, so a failed call
// appears in the text as "0-bit" or a missing name and the comparison fails.
std::string staticFacts(Probelux* plx) {
  const int i = gReaderGpu;
  int width = 0;
  plx->getGpuMemoryBusWidth(i, &width, nullptr);
  char vendor[64] = {};
  plx->getGpuMemoryVendor(i, vendor);
  return format("bus %d, %dMB %s %d-bit %s, ROPs %d, BIOS %s", plx->getGpuBusId(i),
                plx->getGpuMemorySize(i), text(plx->getGpuMemoryType(i)).c_str(), width, vendor,
                plx->getGpuRopUnits(i), text(plx->getGpuBiosVersion(i)).c_str());
}

TEST(NvBackendReaders, IdenticalBoardsEachReadTheirOwnValues) {
  // The "pair" boards have the same PCI ids and differ in every reading: a
  // reader that answered GPU 0's values for GPU 1 fails here.
  struct Row {
    const char* what;
    std::function<std::string(Probelux*)> read;
    // The second board's values are shifted from the first's so that no row has the same text
    // twice: the current clocks of 1500 and 5005 become 1511 and 5027, and the GPU temperature of
    // 54 becomes 57.
    const char* values[2];  // GPU 0, GPU 1
  };
  const Row rows[] = {
      {"static facts", staticFacts,
       {"bus 1, 8192MB GDDR5X 256-bit MICRON, ROPs 64, BIOS 86.04.17.00.80",
        "bus 2, 9216MB GDDR5 384-bit Hynix, ROPs 56, BIOS 86.04.17.00.81"}},
      {"current clocks", [](Probelux* p) { return clocks(p, 0); }, {"1500 5005", "1511 5027"}},
      {"base clocks", [](Probelux* p) { return clocks(p, 1); }, {"1607 5005", "1618 5027"}},
      {"boost clocks", [](Probelux* p) { return clocks(p, 2); }, {"1733 5005", "1744 5027"}},
      {"current P-state", currentPstate, {"0 1607 5005 3214 1.050", "8 150 427 0 0.660"}},
      {"P-states read at start-up", recordPstates,
       {"2: [0 1607 5005 3214 1.050] [8 139 405 0 0.650]",
        "2: [0 1618 5027 3225 1.060] [8 150 427 0 0.660]"}},
      {"core voltage", coreVoltage, {"1.043", "1.063"}},
      {"voltage of domain 0", domainVoltage, {"1.031", "1.051"}},
      {"fan", fan, {"ok 45 1650", "ok 52 1750"}},
      {"fan-cooler status", coolerStatus, {"2 1660 30 100 45", "2 1760 30 100 52"}},
      {"usages", usage, {"37 12 video 5", "47 15 video 6"}},
      {"temperatures", temperatures, {"54 41 62 0", "57 44 65 0"}},
      {"power usage", powerUsage, {"45 81000", "50 90000"}},
      {"power limits", powerLimits,
       {"50 90000 120 216000 100 180000", "51 91000 121 217000 101 181000"}},
      {"power target", powerTarget, {"100 180000", "90 162000"}},
  };
  StartedLibrary plx("pair");
  ASSERT_TRUE(plx.started);
  for (int i = 0; i < 2; ++i) {
    // The shared readers take the GPU from this variable, so it has to be set before a row's
    // reader is called.
    gReaderGpu = i;
    for (const Row& r : rows) {
      SCOPED_TRACE(format("GPU %d: %s", i, r.what));
      EXPECT_EQ(r.read(Probelux::getInstance()), r.values[i]);
    }
  }
  // The variable outlives the test, and the other tests' readers expect GPU 0.
  gReaderGpu = 0;
}

TEST(NvBackendStart, LogicalGpusAndDisplaysOfTwoBoards) {
  // Wine's adapter is the primary one here, as another maker's adapter would
  // be: the logical-GPU count is still the NVIDIA driver's.
  struct Case {
    const char* scenario;
    int logicalGpus;
    // True when the record holds a display handle at all; the "headless" scenario leaves the
    // second board without one.
    bool ownDisplay[2];   // a display handle of its own
    bool sharedDisplay;   // both boards drive the same display
  };
  const Case cases[] = {
      {"pair", 2, {true, true}, false},
      {"headless", 2, {true, false}, false},
      {"sli", 1, {true, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    StartedLibrary plx(c.scenario);
    ASSERT_TRUE(plx.started);
    // Secures the condition this test rests on: if an NVIDIA adapter were the primary one, the
    // logical-GPU count would no longer be tested under another maker's adapter.
    EXPECT_EQ(plx.caps().mPrimaryVendor, PrimaryVendorOther);
    EXPECT_EQ(plx->getNumLogicalGpus(), c.logicalGpus);
    const GpuInfo* gpus[2] = {getGpuRecord(0), getGpuRecord(1)};
    ASSERT_NE(gpus[1], nullptr);
    for (int b = 0; b < 2; ++b) EXPECT_EQ(gpus[b]->nvDisplayHandle != nullptr, c.ownDisplay[b]) << b;
    // Two null handles would compare as equal too, so this tells of a shared display because the
    // first board has a handle in all three cases.
    EXPECT_EQ(gpus[0]->nvDisplayHandle == gpus[1]->nvDisplayHandle, c.sharedDisplay);
  }
}

// Guards against a reader that answers from a value kept since start-up: the "changing" driver
// gives new figures, so two reads in a row must differ.
TEST(NvBackendReaders, LiveValuesChangeBetweenReads) {
  StartedLibrary plx("changing");
  ASSERT_TRUE(plx.started);
  const std::function<std::string(Probelux*)> readers[] = {
      [](Probelux* p) { return clocks(p, 0); }, temperatures, usage, fan, powerUsage,
      coreVoltage, coolerStatus, currentPstate};
  for (const auto& read : readers) {
    std::string first = read(Probelux::getInstance());
    std::string second = read(Probelux::getInstance());
    EXPECT_NE(first, "fail");
    // Whole texts are compared, so one changed figure is enough, for instance the GPU temperature
    // while the other sensors stay as they were.
    EXPECT_NE(first, second);
  }
}

}  // namespace
