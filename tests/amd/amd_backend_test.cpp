// The AMD back-end against the fake atiadlxx.dll beside this program: static
// data of the records, every live reader for each Overdrive generation, the
// registry fall-back for the driver key, bounded driver texts and counts, and
// balanced create/destroy calls.

#include "AdlLibrary.h"
#include "FakeAdlControl.h"
#include "GpuDatabase.h"
#include "GpuInfo.h"
#include "HardwareCaps.h"
#include "Probelux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Drives the HardwareCaps start-up, live readers and release against the fake driver library and
// checks the GPU records they fill. Scenarios are environment variables that must be set before
// start(), which reads the display devices and then runs the AMD initialisation; tests then pass
// records from gpu() to the readers. The record list and the entry-point table are global, so the
// fixture requires an empty list at the beginning and releases library and records at the end. The
// last test reaches the same data through the Probelux facade, with its own start-up and shutdown.
extern AdlOd8InitSetting g_OV8_odInitSetting;

namespace {

// Class key that the driver path of GPU A leads to; GPU B's ends in 0002. The record checks and
// RegistryFixture share this constant, so the values are written where the back-end looks.
const char* const kClassKey =
    "SYSTEM\\ControlSet001\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0001";

// Runs the AMD start-up on a fresh HardwareCaps with the scenario that the
// environment holds, and undoes everything afterwards.
class AmdBackend : public ::testing::Test {
protected:
  FakeAdlControl fake;
  // Null before start() and after release(), which lets release() run twice without harm.
  std::unique_ptr<HardwareCaps> caps;
  // Kept instead of asserted in start(), because some tests expect the initialisation to fail.
  bool initResult = false;

  void SetUp() override {
    ASSERT_TRUE(fake.loaded());
    fake.reset();
    // gpu(i) indexes the global list, so a leftover record would put another test's data at index
    // 0.
    ASSERT_EQ(gGlobals.mGpuInfoList.getCount(), 0u);
  }
  // GoogleTest calls TearDown even after a fatal assertion in the body, so a test that stops early
  // still gives its library and records back.
  void TearDown() override { release(); }

  void start() {
    caps.reset(new HardwareCaps());
    // The display devices have to be known before ATI_Init, which matches the GPU records against
    // them.
    caps->_readDisplayDeviceData();
    initResult = caps->ATI_Init();
  }
  // start() for tests that need the three AGS records.
  void startWithGpus() {
    // A fatal assertion in a helper returns from the helper alone. Callers therefore wrap this in
    // ASSERT_NO_FATAL_FAILURE, so that the test stops before it uses records that are not there.
    start();
    ASSERT_EQ(gGlobals.mGpuInfoList.getCount(), 3u);
  }
  void release() {
    if (!caps)
      return;
    // The library goes first, then the records. Both calls need the HardwareCaps object, so it is
    // destroyed last.
    caps->AMD_Display_Library_Release();
    caps->releaseGpuRecords();
    caps.reset();
  }
  GpuInfo* gpu(uint32_t i) { return getGpuRecord(i); }
};

// ---------------------------------------------------------------------------
// Start-up and static data

TEST_F(AmdBackend, CreatesOneRecordPerAgsDeviceAndCompletesThePresentOnes) {
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  ASSERT_TRUE(initResult);
  EXPECT_EQ(caps->ATI_GetNumGpus(), 3);
  EXPECT_EQ(caps->ATI_GetNumCrossFireGpus(), 0);
  // Four adapters but three GPUs: GPU A has two outputs, so the GPUs use adapter indexes 0, 2 and
  // 3.
  EXPECT_EQ(caps->mAmd.mAtiAdlTotalNumberOfAdapters, 4);
  ASSERT_EQ(gGlobals.mGpuInfoList.getCount(), 3u);

  GpuInfo* a = gpu(0);
  EXPECT_EQ(a->kind, GpuBackendAmd);
  EXPECT_EQ(a->listIndex, 0);
  EXPECT_EQ(a->ati_adapter_index, 0);
  EXPECT_EQ(a->busId, 3);
  EXPECT_TRUE(a->temperatureAvailable);
  EXPECT_EQ(a->adl_OverdriveVersion, 7);
  EXPECT_EQ(a->pciVendorId, 0x1002);
  EXPECT_EQ(a->pciDeviceId, 0x67DF);
  // SUBSYS_E3871682 in the device id holds both values: the low half 0x1682 is the vendor, the
  // high half 0xE387 the device.
  EXPECT_EQ(a->pciSubsystemVendorId, 0x1682);
  EXPECT_EQ(a->pciSubsystemDeviceId, 0xE387);
  EXPECT_EQ(a->pciRevisionId, 0xE7);
  EXPECT_EQ(a->agsRopCount, 32);
  EXPECT_EQ(a->agsCoreClockMHz, 1366);
  EXPECT_EQ(a->agsMemoryClockMHz, 2000);
  EXPECT_EQ(a->memorySizeMB, 8192);
  EXPECT_STREQ(a->memoryType, "GDDR5");
  // The text joins three driver strings as version/part number (date). GPU B below shows the form
  // when the last two have nothing to offer.
  EXPECT_STREQ(a->biosText, "015.050.002.001/113-1E3871U-O4E (2017/03/21)");
  EXPECT_FLOAT_EQ(a->temperatures[GpuTempGpu].value, 65.0f);
  EXPECT_FLOAT_EQ(a->fanRpm, 2000.0f);
  EXPECT_EQ(a->pstateCount, 4);

  // The display device of Wine does not match: the ADL texts stand in.
  EXPECT_EQ(a->displayDeviceIndex, GpuNoDisplayDevice);
  EXPECT_STREQ(a->displayDeviceName, "Radeon RX 580 Series");
  EXPECT_STREQ(a->displayDeviceId, "PCI\\VEN_1002&DEV_67DF&SUBSYS_E3871682&REV_E7\\4&3A1B3&0&0008");
  EXPECT_STREQ(a->displayDeviceRegistryKey, kClassKey);
  // A row found in the GPU database supplies the full name, so the driver's name is expected only
  // when there is no match.
  if (a->databaseRow < 0) {
    EXPECT_STREQ(a->fullName, "Radeon RX 580 Series");
  }

  // GPU B: part number "xxx-xxx-xxx" and an empty date add nothing.
  GpuInfo* b = gpu(1);
  EXPECT_EQ(b->ati_adapter_index, 2);
  EXPECT_EQ(b->busId, 5);
  EXPECT_STREQ(b->biosText, "012.020.000.034");
  EXPECT_EQ(b->memorySizeMB, 1024);
  EXPECT_STREQ(b->memoryType, "DDR3");
  // The two sources give different names for this board, so the check tells which one was used.
  if (b->databaseRow >= 0) {
    EXPECT_STREQ(b->fullName, "ATI Radeon HD 6350");
  } else {
    EXPECT_STREQ(b->fullName, "AMD Radeon HD 5450");
  }

  // GPU C's adapter does not exist: only the AGS values.
  GpuInfo* c = gpu(2);
  EXPECT_EQ(c->kind, GpuBackendAmd);
  EXPECT_EQ(c->ati_adapter_index, 3);
  // From here on the record shows its unfilled state: version 0, bus -1, no memory size and a null
  // level table. Code that walks the list has to cope with such a record.
  EXPECT_EQ(c->adl_OverdriveVersion, 0);
  EXPECT_EQ(c->pciDeviceId, 0x6798);
  EXPECT_EQ(c->busId, -1);
  EXPECT_FALSE(c->temperatureAvailable);
  EXPECT_EQ(c->memorySizeMB, 0);
  EXPECT_EQ(c->pstates, nullptr);
  EXPECT_FALSE(caps->ADL_ReadTemperatures(c));
}

// Stands in for EnumDisplayDevicesA: it fills one entry per index and returns FALSE from index 2
// on, which ends the enumeration. Only entry 0 carries GPU A's ids; entry 1 matches none of the
// GPUs.
BOOL WINAPI twoDisplayDevices(LPCSTR, DWORD index, PDISPLAY_DEVICEA info, DWORD) {
  struct Device {
    const char* name;
    const char* description;
    const char* id;
    const char* key;
  };
  static const Device devices[] = {
      {"\\\\.\\DISPLAY1", "Radeon RX 580 Series", "PCI\\VEN_1002&DEV_67DF&SUBSYS_E3871682&REV_E7",
       "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{AB12}\\0000"},
      {"\\\\.\\DISPLAY2", "Wine Adapter", "PCI\\VEN_0000&DEV_0000&SUBSYS_00000000&REV_00",
       "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{CD34}\\0000"},
  };
  if (index >= 2)
    return FALSE;
  const Device& d = devices[index];
  copyText(info->DeviceName, sizeof(info->DeviceName), d.name);
  copyText(info->DeviceString, sizeof(info->DeviceString), d.description);
  copyText(info->DeviceID, sizeof(info->DeviceID), d.id);
  copyText(info->DeviceKey, sizeof(info->DeviceKey), d.key);
  info->StateFlags = index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0;
  return TRUE;
}

TEST_F(AmdBackend, MatchingDisplayDeviceGivesItsTexts) {
  setDisplayDeviceSource(twoDisplayDevices);
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  setDisplayDeviceSource(nullptr);
  ASSERT_TRUE(initResult);
  GpuInfo* a = gpu(0);
  EXPECT_EQ(a->displayDeviceIndex, 0);
  // The id is the entry's own text, without the instance part "\4&3A1B3&0&0008" that the ADL text
  // has when no display device matches.
  EXPECT_STREQ(a->displayDeviceId, "PCI\\VEN_1002&DEV_67DF&SUBSYS_E3871682&REV_E7");
  EXPECT_STREQ(a->displayDeviceName, "\\\\.\\DISPLAY1");
  EXPECT_STREQ(a->displayDeviceString, "Radeon RX 580 Series");
  EXPECT_STREQ(a->displayDeviceRegistryKey,
               "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{AB12}\\0000");
  // GPU B has no entry of its own.
  EXPECT_EQ(gpu(1)->displayDeviceIndex, GpuNoDisplayDevice);
}

// Display devices: identical boards of GPU A's ids with an Intel adapter
// between them, each adapter with its own registry key.
BOOL WINAPI identicalBoardDevices(LPCSTR, DWORD index, PDISPLAY_DEVICEA info, DWORD) {
  // One letter per enumeration index: A is a board like GPU A, X the Intel adapter. Indexes 0 and
  // 2 therefore match and 1 does not.
  const char* const kinds = "AXA";
  if (index >= 3)
    return FALSE;
  const bool intel = kinds[index] == 'X';
  // The device name counts from 1 and the description from 0, so index 2 gives DISPLAY3 and
  // "Display 2".
  snprintf(info->DeviceName, sizeof(info->DeviceName), "\\\\.\\DISPLAY%lu",
           static_cast<unsigned long>(index + 1));
  snprintf(info->DeviceString, sizeof(info->DeviceString), "Display %lu",
           static_cast<unsigned long>(index));
  copyText(info->DeviceID, sizeof(info->DeviceID),
           intel ? "PCI\\VEN_8086&DEV_3E9B&SUBSYS_00000000&REV_02"
                 : "PCI\\VEN_1002&DEV_67DF&SUBSYS_E3871682&REV_E7");
  snprintf(info->DeviceKey, sizeof(info->DeviceKey),
           "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{B%lu}\\0000",
           static_cast<unsigned long>(index));
  info->StateFlags = index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0;
  return TRUE;
}

TEST_F(AmdBackend, IdenticalBoardsNeverShareADisplayDeviceEntry) {
  // Three identical boards, two display-device entries of their kind: the
  // first two boards take one each, the third has none (it never gets the
  // first board's entry again).
  SetEnvironmentVariableA("FAKE_ADL_IDENTICAL", "1");
  setDisplayDeviceSource(identicalBoardDevices);
  start();
  setDisplayDeviceSource(nullptr);
  SetEnvironmentVariableA("FAKE_ADL_IDENTICAL", nullptr);
  ASSERT_TRUE(initResult);
  ASSERT_EQ(gGlobals.mGpuInfoList.getCount(), 3u);
  // Board 0 takes entry 0. Board 1 passes over the taken entry 0 and the Intel entry 1 and gets 2.
  // Board 2 finds both matching entries taken and gets none.
  const int expected[3] = {0, 2, GpuNoDisplayDevice};
  const int buses[3] = {3, 5, 7};
  for (uint32_t b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(gpu(b)->pciDeviceId, 0x67DF);
    EXPECT_EQ(gpu(b)->busId, buses[b]);
    EXPECT_EQ(gpu(b)->displayDeviceIndex, expected[b]);
  }
  // Checks that the texts were copied from entry 2 as well, not just its index.
  EXPECT_STREQ(gpu(1)->displayDeviceString, "Display 2");
}

// Registry values of the display class key that the ADL driver path names.
class RegistryFixture {
public:
  // Creating a key under HKEY_LOCAL_MACHINE needs write access and can fail, so the outcome is
  // kept for ok() and the test can stop with a clear message.
  RegistryFixture() {
    HKEY key;
    m_ok = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr) == ERROR_SUCCESS;
    if (!m_ok)
      return;
    setText(key, "DriverVersion", "27.20.1034.6");
    setText(key, "DriverDate", "3-21-2023");
    setText(key, "Catalyst_Version", "23.3.2");
    setText(key, "ReleaseVersion", "22.40.03.24-230321a");
    // 8 shifted left by 30 is 8589934592 bytes, which the test expects as 8192 MB. The constant
    // has to be 64-bit, since the result does not fit in 32 bits.
    const unsigned long long memory = 8ULL << 30;
    RegSetValueExA(key, "HardwareInformation.MemorySize", 0, REG_QWORD,
                   reinterpret_cast<const BYTE*>(&memory), sizeof(memory));
    // The BIOS text is stored as raw wide characters, and sizeof counts bytes including the
    // terminator. The back-end has to convert it, as the test expects a narrow string.
    const wchar_t bios[] = L"113-RX580-BIOS";
    RegSetValueExA(key, "HardwareInformation.BiosString", 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(bios), sizeof(bios));
    RegCloseKey(key);
  }
  ~RegistryFixture() {
    // Deleting the key removes its values with it, so later tests find no driver texts there.
    // Nothing is deleted when the key could not be created.
    if (m_ok)
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, kClassKey);
  }
  bool ok() const { return m_ok; }

private:
  static void setText(HKEY key, const char* name, const char* value) {
    // The length includes the terminating zero, which belongs to the stored data of a REG_SZ
    // value.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(strlen(value) + 1));
  }
  bool m_ok = false;
};

TEST_F(AmdBackend, DriverKeyFallsBackToTheClassKeyOfTheAdlDriverPath) {
  // The key must exist before start-up, because the driver texts are read into the records then.
  RegistryFixture registry;
  ASSERT_TRUE(registry.ok());
  {
    ScopedEnv noAdl2("FAKE_ADL_NO_ADL2", "1");  // no ADL BIOS text over the registry's
    ASSERT_NO_FATAL_FAILURE(startWithGpus());
  }
  ASSERT_TRUE(initResult);
  GpuInfo* a = gpu(0);
  EXPECT_STREQ(a->displayDeviceRegistryKey, kClassKey);
  EXPECT_STREQ(a->driverVersion, "27.20.1034.6");
  EXPECT_STREQ(a->driverDate, "3-21-2023");
  EXPECT_STREQ(a->catalystVersion, "23.3.2");
  EXPECT_STREQ(a->releaseVersion, "22.40.03.24-230321a");
  EXPECT_EQ(a->registryMemorySizeMB, 8192);
  EXPECT_STREQ(a->biosText, "113-RX580-BIOS");
  // GPU B's key (\0002) is not there.
  EXPECT_STREQ(gpu(1)->driverVersion, "");
}

TEST_F(AmdBackend, LongDriverTextsAreCutToTheRecordFields) {
  {
    // The variable is needed only during start-up, which copies the texts; the checks afterwards
    // read the record alone.
    ScopedEnv longTexts("FAKE_ADL_LONG_TEXTS", "1");
    ASSERT_NO_FATAL_FAILURE(startWithGpus());
  }
  ASSERT_TRUE(initResult);
  GpuInfo* a = gpu(0);
  // The 128-byte fields keep 127 characters and the terminator; the 256-byte BIOS text keeps 255.
  EXPECT_EQ(strlen(a->displayDeviceName), 127u);
  EXPECT_EQ(strlen(a->displayDeviceId), 127u);
  EXPECT_EQ(strlen(a->displayDeviceRegistryKey), 127u);
  EXPECT_EQ(strlen(a->memoryType), 127u);
  EXPECT_EQ(strlen(a->biosText), 255u);
  if (a->databaseRow < 0) {
    EXPECT_EQ(strlen(a->fullName), 127u);
  }
  // Neighbouring fields are intact.
  EXPECT_STREQ(a->displayDeviceString, "");
  EXPECT_EQ(a->memoryBusWidth, 0);
  EXPECT_EQ(a->radeonSoftwareEdition, 0);
  EXPECT_EQ(a->pciDeviceId, 0x67DF);
}

TEST_F(AmdBackend, DriverCountsAreBounded) {
  {
    ScopedEnv adapters("FAKE_ADL_ADAPTERS", "1000000");
    ScopedEnv levels("FAKE_ADL_ODN_LEVELS", "1000000");
    ASSERT_NO_FATAL_FAILURE(startWithGpus());
  }
  ASSERT_TRUE(initResult);
  EXPECT_EQ(caps->mAmd.mAtiAdlTotalNumberOfAdapters, kAdlMaxAdapters);
  // The byte size passed to the driver must follow the capped count, not the reported one, so that
  // it describes the buffer really allocated.
  EXPECT_EQ(fake.lastInfoBytes(), kAdlMaxAdapters * static_cast<int>(sizeof(AdlAdapterInfo)));
  EXPECT_EQ(gpu(0)->pstateCount, kAdlMaxPerformanceLevels);
}

TEST_F(AmdBackend, Overdrive5LevelCountIsBounded) {
  {
    ScopedEnv od("FAKE_ADL_OD", "5");
    ScopedEnv levels("FAKE_ADL_OD5_LEVELS", "1000000");
    ASSERT_NO_FATAL_FAILURE(startWithGpus());
  }
  ASSERT_TRUE(initResult);
  EXPECT_EQ(gpu(0)->pstateCount, kAdlMaxPerformanceLevels);
  // Reads the last element that the capped table can hold, to show that it was filled to the end.
  EXPECT_FLOAT_EQ(gpu(0)->pstates[kAdlMaxPerformanceLevels - 1].gpuClockMHz, 1350.0f);
}

// Both variables stay set for the whole test, because the current settings are queried again after
// start-up and that answer must be limited as well.
TEST_F(AmdBackend, Overdrive8ItemCountIsLimitedTo29) {
  ScopedEnv od("FAKE_ADL_OD", "8");
  ScopedEnv count("FAKE_ADL_OD8_COUNT", "100");
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  ASSERT_TRUE(initResult);
  EXPECT_EQ(g_OV8_odInitSetting.count, ADL_OD8_MAX_ITEMS);
  // The fake reports 100 items; with 29 kept, index 28 is the last valid one.
  EXPECT_EQ(g_OV8_odInitSetting.items[28].maxValue, 2800);
  AdlOd8CurrentSetting current;
  EXPECT_EQ(caps->ADL_ReadOverdrive8CurrentSettings(0, &current), 0);
  EXPECT_EQ(current.count, ADL_OD8_MAX_ITEMS);
  // The fake's value at index 28 is 28 * 50 = 1400, so the last kept item is read and not left
  // out.
  EXPECT_EQ(current.values[28], 28 * 50);
}

// ---------------------------------------------------------------------------
// Failures of the start-up, balance of create and destroy

TEST_F(AmdBackend, ReleaseBalancesEveryCreateAndClearsTheEntryPoints) {
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  ASSERT_TRUE(initResult);
  EXPECT_NE(gAdl2Context, nullptr);
  EXPECT_TRUE(caps->AMD_Display_Library_Init_v2());  // already loaded: no second create
  FakeAdlCounters during = fake.counters();
  EXPECT_EQ(during.mainCreate, 1);
  EXPECT_EQ(during.adl2Live, 1);  // the back-end's; AGS destroyed its own

  // Only the library is released here. The records stay until release(), so gpu(0) can still be
  // handed to the readers below.
  EXPECT_TRUE(caps->AMD_Display_Library_Release());
  FakeAdlCounters after = fake.counters();
  EXPECT_EQ(after.mainCreate, after.mainDestroy);
  EXPECT_EQ(after.adl2Create, after.adl2Destroy);
  EXPECT_EQ(after.adl2Live, 0);
  EXPECT_EQ(adlCountBoundEntryPoints(), 0);
  EXPECT_EQ(gAdl2Context, nullptr);
  EXPECT_EQ(caps->mAmd.adlModule, nullptr);
  EXPECT_EQ(caps->mAmd.adapterInfo, nullptr);
  // With no library loaded a second release reports false. The fixture's own release at the end
  // takes this path too.
  EXPECT_FALSE(caps->AMD_Display_Library_Release());

  // Readers after the release fail instead of calling into a freed library.
  EXPECT_FALSE(caps->ADL_ReadTemperatures(gpu(0)));
  EXPECT_FALSE(caps->ADL_ReadGpuUsage(gpu(0)));
  EXPECT_FALSE(caps->ADL_ReadPowerTune(gpu(0)));
}

TEST_F(AmdBackend, FailedStartUpsReleaseWhatTheyMade) {
  struct Case {
    const char* name;
    const char* value;
  };
  // The rows stop start-up at different depths: the create call fails, the driver reports no
  // adapters, or the count query fails once the library is running.
  const Case cases[] = {
      {"FAKE_ADL_FAIL", "ADL_Main_Control_Create"},
      {"FAKE_ADL_ADAPTERS", "0"},
      {"FAKE_ADL_FAIL", "ADL_Adapter_NumberOfAdapters_Get"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Counters are reset in each pass so that the balance below covers one case only.
    fake.reset();
    {
      ScopedEnv env(c.name, c.value);
      // Plain start() is used because a failed initialisation does not promise three records.
      start();
    }
    EXPECT_FALSE(initResult);
    EXPECT_EQ(caps->mAmd.adlModule, nullptr);
    EXPECT_EQ(adlCountBoundEntryPoints(), 0);
    EXPECT_EQ(gAdl2Context, nullptr);
    FakeAdlCounters counters = fake.counters();
    // Comparing the two counters instead of fixed numbers fits the row whose create fails as well
    // as the rows that get further.
    EXPECT_EQ(counters.mainCreate, counters.mainDestroy);
    EXPECT_EQ(counters.adl2Live, 0);
    release();
  }
}

// ---------------------------------------------------------------------------
// Live readers: Overdrive version x reader, with the values the fake serves
// for GPU A (adapter 0).

struct ReaderExpectations {
  // Serves twice: as the scenario given to the fake and as the version that the record must
  // report.
  int version;
  float gpuTemp, memoryTemp, hotspotTemp;   // 0 = not written
  float fanPercent, fanRpm;
  float gpuUsage, memoryUsage;              // -1 = not written
  int level;                                // -99 = not written
  float levelGpuMHz, levelMemoryMHz, levelVoltage;  // -99 = not written
  bool powerTuneOk;
  // -1000 is what a PowerTune field holds until it is read, so it marks values that a generation
  // does not supply. The two power fields below use -1 for the same purpose.
  int ptMin, ptMax, ptCurrent, ptDefault, ptTdpLimit;
  int socPower, asicPower;
  std::vector<PstateReading> pstates;
};

// Columns are id, GPU clock, memory clock, processor clock and core voltage in volts. The AMD
// readers leave id and processor clock at 0.
const std::vector<PstateReading> kOd5Levels = {
    {0, 300.0f, 150.0f, 0.0f, 0.9f},
    {0, 800.0f, 1000.0f, 0.0f, 1.0f},
    {0, 1350.0f, 2000.0f, 0.0f, 1.15f},
};
// Four levels against three in the Overdrive 5 list, so the count alone tells which source filled
// a table.
const std::vector<PstateReading> kOdnLevels = {
    {0, 300.0f, 300.0f, 0.0f, 0.8f},
    {0, 900.0f, 300.0f, 0.0f, 0.9f},
    {0, 1200.0f, 875.0f, 0.0f, 1.0f},
    {0, 1400.0f, 875.0f, 0.0f, 1.125f},
};

// The level lists must stay above this table: its rows copy them during dynamic initialisation,
// which runs in order of definition within one source file. Versions 5 and 6 share one list, 7 and
// 8 the other.
const ReaderExpectations kReaderTable[] = {
    {5, 61.0f, 0.0f, 0.0f, 42.0f, 1850.0f, 37.0f, -1.0f, 2, 1350.0f, 2000.0f, 1.15f,
     true, -20, 20, -1000, -1000, -1000, -1, -1, kOd5Levels},
    {6, 63.0f, 0.0f, 0.0f, 44.0f, 1900.0f, 55.0f, -1.0f, 1, 1150.0f, 1750.0f, -99.0f,
     true, -50, 50, 10, 0, -1000, -1, -1, kOd5Levels},
    {7, 65.0f, 0.0f, 0.0f, 50.0f, 2000.0f, 71.0f, -1.0f, 7, 1400.0f, 875.0f, 1.125f,
     true, -50, 50, -1000, 0, 15, -1, -1, kOdnLevels},
    {8, 68.0f, 70.0f, 82.0f, 47.0f, 2100.0f, 88.0f, 30.0f, -99, 1800.0f, 1000.0f, 1.05f,
     true, -1000, -1000, 45, -1000, -1000, 45, 180, kOdnLevels},
};

class AmdReaders : public AmdBackend,
                   public ::testing::WithParamInterface<ReaderExpectations> {};

TEST_P(AmdReaders, ReadTheFakeValues) {
  const ReaderExpectations& e = GetParam();
  // The temporary string lives until the end of this statement, long enough for the constructor to
  // read its characters.
  ScopedEnv od("FAKE_ADL_OD", std::to_string(e.version).c_str());
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  ASSERT_TRUE(initResult);
  GpuInfo* a = gpu(0);
  // Confirms that the intended generation is active; otherwise the checks below would run against
  // another reader path.
  ASSERT_EQ(a->adl_OverdriveVersion, e.version);

  // Start-up already read temperatures, fan and levels; read again on
  // cleared fields to see this call's values.
  for (GpuTemperatureSlot& slot : a->temperatures)
    slot.value = 0.0f;
  ASSERT_TRUE(caps->ADL_ReadTemperatures(a));
  EXPECT_FLOAT_EQ(a->temperatures[GpuTempGpu].value, e.gpuTemp);
  EXPECT_FLOAT_EQ(a->temperatures[GpuTempMemory].value, e.memoryTemp);
  EXPECT_FLOAT_EQ(a->temperatures[GpuTempHotspot].value, e.hotspotTemp);
  // For Overdrive 8 the same two readings are also kept in slots of their own, beside the general
  // ones.
  if (e.version == 8) {
    EXPECT_FLOAT_EQ(a->temperatures[GpuTempOd8Gpu].value, e.gpuTemp);
    EXPECT_FLOAT_EQ(a->temperatures[GpuTempOd8Memory].value, e.memoryTemp);
  }

  // -5 is no expected result, so a value left over from start-up cannot pass for a fresh reading.
  a->fanLevelPercent = a->fanRpm = -5.0f;
  ASSERT_TRUE(caps->ADL_ReadFanSpeed(a));
  EXPECT_FLOAT_EQ(a->fanLevelPercent, e.fanPercent);
  EXPECT_FLOAT_EQ(a->fanRpm, e.fanRpm);

  ASSERT_TRUE(caps->ADL_ReadGpuUsage(a));
  EXPECT_FLOAT_EQ(a->gpuUsagePercent, e.gpuUsage);
  // Versions 5 to 7 supply no second percentage, so the record's -1 must still stand after a
  // successful read.
  EXPECT_FLOAT_EQ(a->secondUsagePercent, e.memoryUsage);

  // The -99 start values reveal outputs the reader leaves alone: the level number for version 8
  // and the voltage for version 6. Callers must set such variables beforehand, since success does
  // not mean that each one was written.
  int level = -99;
  float gpuMHz = -99.0f, memoryMHz = -99.0f, voltage = -99.0f;
  ASSERT_TRUE(caps->ADL_GetCurrentPerformanceLevel(a, &level, &gpuMHz, &memoryMHz, &voltage));
  EXPECT_EQ(level, e.level);
  EXPECT_FLOAT_EQ(gpuMHz, e.levelGpuMHz);
  EXPECT_FLOAT_EQ(memoryMHz, e.levelMemoryMHz);
  EXPECT_FLOAT_EQ(voltage, e.levelVoltage);
  // Every output pointer is optional; with none given the call still reports success.
  EXPECT_TRUE(caps->ADL_GetCurrentPerformanceLevel(a, nullptr, nullptr, nullptr, nullptr));

  EXPECT_EQ(caps->ADL_ReadPowerTune(a), e.powerTuneOk);
  EXPECT_EQ(a->powerTuneMin, e.ptMin);
  EXPECT_EQ(a->powerTuneMax, e.ptMax);
  EXPECT_EQ(a->powerTuneCurrent, e.ptCurrent);
  EXPECT_EQ(a->powerTuneDefault, e.ptDefault);
  EXPECT_EQ(a->powerTuneTdpLimit, e.ptTdpLimit);
  EXPECT_EQ(a->socPowerW, e.socPower);
  EXPECT_EQ(a->asicPowerW, e.asicPower);

  ASSERT_TRUE(caps->AMD_Display_Library_ReadPerfLevels(a, 1));
  // The size is asserted fatally because the loop indexes the record's table by the expected
  // length.
  ASSERT_EQ(a->pstateCount, static_cast<int32_t>(e.pstates.size()));
  for (size_t k = 0; k < e.pstates.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(a->pstates[k].id, 0);
    EXPECT_FLOAT_EQ(a->pstates[k].gpuClockMHz, e.pstates[k].gpuClockMHz);
    EXPECT_FLOAT_EQ(a->pstates[k].memoryClockMHz, e.pstates[k].memoryClockMHz);
    EXPECT_FLOAT_EQ(a->pstates[k].processorClockMHz, 0.0f);
    EXPECT_FLOAT_EQ(a->pstates[k].coreVoltageV, e.pstates[k].coreVoltageV);
  }
}

INSTANTIATE_TEST_SUITE_P(OverdriveVersions, AmdReaders, ::testing::ValuesIn(kReaderTable),
                         [](const ::testing::TestParamInfo<ReaderExpectations>& info) {
                           // GoogleTest accepts only letters, digits and underscores in this
                           // suffix, and it must be unique. The version number meets both, giving
                           // for example Overdrive7.
                           return "Overdrive" + std::to_string(info.param.version);
                         });

// A reader whose ADL call fails reports the failure and leaves the record.
TEST_F(AmdBackend, ReadersReturnWhatTheCallReturned) {
  struct Case {
    const char* version;
    const char* failing;
  };
  // Each row names a generation and one driver call that it uses. The words in the call's name
  // later decide which readers are checked.
  const Case cases[] = {
      {"5", "ADL_Overdrive5_Temperature_Get"},
      {"6", "ADL_Overdrive6_Temperature_Get"},
      {"7", "ADL2_OverdriveN_Temperature_Get"},
      {"5", "ADL_Overdrive5_CurrentActivity_Get"},
      {"6", "ADL_Overdrive6_CurrentStatus_Get"},
      {"7", "ADL2_OverdriveN_PerformanceStatus_Get"},
      {"7", "ADL2_OverdriveN_FanControl_Get"},
      {"5", "ADL_Overdrive5_PowerControlInfo_Get"},
      {"7", "ADL2_OverdriveN_PowerLimit_Get"},
      {"8", "ADL2_New_QueryPMLogData_Get"},
      {"8", "ADL2_Overdrive8_Current_SettingX2_Get"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.failing);
    {
      // The generation is needed only at start-up, where it is stored in the record. The failure
      // is set afterwards, so the record is complete and just the live call fails.
      ScopedEnv od("FAKE_ADL_OD", c.version);
      ASSERT_NO_FATAL_FAILURE(startWithGpus());
    }
    ASSERT_TRUE(initResult);
    GpuInfo* a = gpu(0);
    ScopedEnv fail("FAKE_ADL_FAIL", c.failing);
    const std::string failing = c.failing;
    // For example, "ADL_Overdrive5_PowerControlInfo_Get" contains "Power" and selects the
    // PowerTune check alone. A new row must contain one of these words or use version 8, otherwise
    // hardly anything is checked for it.
    const bool temperature = failing.find("Temperature") != std::string::npos;
    const bool usage = failing.find("Status") != std::string::npos ||
                       failing.find("Activity") != std::string::npos;
    const bool power = failing.find("Power") != std::string::npos;
    const bool fan = failing.find("Fan") != std::string::npos;
    // Overdrive 8 readers depend on both listed calls, so the failure of either one must fail all
    // five readers.
    const bool all = c.version[0] == '8';

    // Marker values that the fake does not serve: if they survive, the failed reader wrote
    // nothing.
    a->temperatures[GpuTempGpu].value = 12.5f;
    a->gpuUsagePercent = 12.5f;
    a->powerTuneMin = a->powerTuneTdpLimit = 1234;
    if (temperature || all) {
      EXPECT_FALSE(caps->ADL_ReadTemperatures(a));
      EXPECT_FLOAT_EQ(a->temperatures[GpuTempGpu].value, 12.5f);
    }
    if (usage || all) {
      EXPECT_FALSE(caps->ADL_ReadGpuUsage(a));
      EXPECT_FLOAT_EQ(a->gpuUsagePercent, 12.5f);
    }
    if (power || all) {
      EXPECT_FALSE(caps->ADL_ReadPowerTune(a));
      EXPECT_EQ(a->powerTuneMin, 1234);
      EXPECT_EQ(a->powerTuneTdpLimit, 1234);
    }
    if (fan || all) {
      EXPECT_FALSE(caps->ADL_ReadFanSpeed(a));
    }
    if (all || failing == "ADL2_OverdriveN_PerformanceStatus_Get") {
      EXPECT_FALSE(caps->ADL_GetCurrentPerformanceLevel(a, nullptr, nullptr, nullptr, nullptr));
    }
    // The next pass needs an empty list, because startWithGpus() insists on exactly three records.
    release();
  }
}

TEST_F(AmdBackend, Overdrive8WithoutAdl2ContextFailsEveryReader) {
  {
    ScopedEnv od("FAKE_ADL_OD", "8");
    ScopedEnv noAdl2("FAKE_ADL_NO_ADL2", "1");
    ASSERT_NO_FATAL_FAILURE(startWithGpus());
  }
  ASSERT_TRUE(initResult);
  // The variables are already restored here, but the context is made during start-up and so stays
  // null for the readers.
  EXPECT_EQ(gAdl2Context, nullptr);
  GpuInfo* a = gpu(0);
  EXPECT_FALSE(caps->ADL_ReadTemperatures(a));
  EXPECT_FALSE(caps->ADL_ReadFanSpeed(a));
  EXPECT_FALSE(caps->ADL_ReadGpuUsage(a));
  EXPECT_FALSE(caps->ADL_GetCurrentPerformanceLevel(a, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(caps->ADL_ReadPowerTune(a));
  EXPECT_EQ(a->powerTuneCurrent, -1000);
  // Without ADL2 there is no OverdriveN table: the Overdrive 5 levels serve.
  EXPECT_EQ(a->pstateCount, 3);
}

TEST_F(AmdBackend, Overdrive8FanWithoutRpmSensor) {
  ScopedEnv od("FAKE_ADL_OD", "8");
  ScopedEnv noRpm("FAKE_ADL_PMLOG_NO_RPM", "1");
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  ASSERT_TRUE(caps->ADL_ReadFanSpeed(gpu(0)));
  // A missing rpm sensor is no failure: the reader succeeds, reports -1 for the speed and still
  // delivers the percentage.
  EXPECT_FLOAT_EQ(gpu(0)->fanRpm, -1.0f);
  EXPECT_FLOAT_EQ(gpu(0)->fanLevelPercent, 47.0f);
}

TEST_F(AmdBackend, OverdriveNFanWithoutTargetGivesZeroPercent) {
  ScopedEnv target("FAKE_ADL_ODN_FAN_TARGET", "0");
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  ASSERT_TRUE(caps->ADL_ReadFanSpeed(gpu(0)));
  EXPECT_FLOAT_EQ(gpu(0)->fanRpm, 2000.0f);
  // The percentage is measured against the target speed. With a target of 0 there is no ratio, so
  // 0 is reported while the rpm value stays usable.
  EXPECT_FLOAT_EQ(gpu(0)->fanLevelPercent, 0.0f);
}

TEST_F(AmdBackend, PowerTuneAbsentKeepsTheRecordUnread) {
  for (const char* version : {"5", "6"}) {
    SCOPED_TRACE(version);
    {
      ScopedEnv od("FAKE_ADL_OD", version);
      ScopedEnv noPowerTune("FAKE_ADL_POWERTUNE", "0");
      ASSERT_NO_FATAL_FAILURE(startWithGpus());
      // The reader runs while the variables are still set, so the fake still presents PowerTune as
      // absent.
      EXPECT_FALSE(caps->ADL_ReadPowerTune(gpu(0)));
    }
    EXPECT_EQ(gpu(0)->powerTuneMin, -1000);
    EXPECT_EQ(gpu(0)->powerTuneMax, -1000);
    EXPECT_EQ(gpu(0)->powerTuneCurrent, -1000);
    release();
  }
}

TEST_F(AmdBackend, OverdriveN7WithoutContextHasNoPowerTune) {
  {
    ScopedEnv noAdl2("FAKE_ADL_NO_ADL2", "1");
    ASSERT_NO_FATAL_FAILURE(startWithGpus());
  }
  // The default scenario is Overdrive 7, whose power limit comes from an ADL2 call, so there is
  // nothing to read without a context.
  EXPECT_FALSE(caps->ADL_ReadPowerTune(gpu(0)));
  EXPECT_EQ(gpu(0)->powerTuneTdpLimit, -1000);
}

TEST_F(AmdBackend, PerformanceTableIsReadOnce) {
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  GpuInfo* a = gpu(0);
  ASSERT_EQ(a->pstateCount, 4);
  // The count is taken after start-up, which has already read the table. Two more requests must
  // succeed from the stored table without another driver call.
  const int before = fake.calls("ADL2_OverdriveN_SystemClocks_Get");
  EXPECT_TRUE(caps->AMD_Display_Library_ReadPerfLevels(a, 1));
  EXPECT_TRUE(caps->AMD_Display_Library_ReadPerfLevels(a, 1));
  EXPECT_EQ(fake.calls("ADL2_OverdriveN_SystemClocks_Get"), before);
}

TEST_F(AmdBackend, EmptyOverdriveNTableFallsBackToOverdrive5Levels) {
  ScopedEnv levels("FAKE_ADL_ODN_LEVELS", "0");
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  GpuInfo* a = gpu(0);
  // Three levels instead of four show that the Overdrive 5 list was used, although the record's
  // generation is 7.
  ASSERT_EQ(a->pstateCount, 3);
  EXPECT_FLOAT_EQ(a->pstates[2].gpuClockMHz, 1350.0f);
  EXPECT_FLOAT_EQ(a->pstates[2].memoryClockMHz, 2000.0f);
  EXPECT_FLOAT_EQ(a->pstates[2].coreVoltageV, 1.15f);
}

TEST_F(AmdBackend, FailedLevelQueryLeavesNoTableBehind) {
  {
    ScopedEnv od("FAKE_ADL_OD", "5");
    ScopedEnv fail("FAKE_ADL_FAIL", "ADL_Overdrive5_ODPerformanceLevels_Get");
    ASSERT_NO_FATAL_FAILURE(startWithGpus());
    // Pointer and count are both empty after a failure. A half-made table would count as already
    // read and block the later attempt.
    EXPECT_EQ(gpu(0)->pstates, nullptr);
    EXPECT_EQ(gpu(0)->pstateCount, 0);
    EXPECT_FALSE(caps->AMD_Display_Library_ReadPerfLevels(gpu(0), 1));
  }
  // Once the driver answers, the table is read.
  EXPECT_TRUE(caps->AMD_Display_Library_ReadPerfLevels(gpu(0), 1));
  EXPECT_EQ(gpu(0)->pstateCount, 3);
}

TEST_F(AmdBackend, ReadersRefuseOtherRecords) {
  ASSERT_NO_FATAL_FAILURE(startWithGpus());
  GpuInfo other;
  // Version 7 and adapter 0 would be valid for an AMD record, so the kind is the only reason left
  // to refuse this one.
  other.kind = GpuBackendNvidia;
  other.adl_OverdriveVersion = 7;
  other.ati_adapter_index = 0;
  EXPECT_FALSE(caps->ADL_ReadTemperatures(&other));
  EXPECT_FALSE(caps->ADL_ReadFanSpeed(&other));
  EXPECT_FALSE(caps->ADL_ReadGpuUsage(&other));
  EXPECT_FALSE(caps->ADL_GetCurrentPerformanceLevel(&other, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(caps->ADL_ReadPowerTune(&other));
  EXPECT_FALSE(caps->AMD_Display_Library_ReadPerfLevels(&other, 1));
  EXPECT_FALSE(caps->ADL_ReadTemperatures(nullptr));
  EXPECT_FALSE(caps->AMD_Display_Library_ReadPerfLevels(nullptr, 1));
}

// ---------------------------------------------------------------------------
// The facade's AMD rows, through the library's real start-up and shutdown.

TEST(AmdFacade, AnswersFromTheAmdRecordsAndBalancesAtShutdown) {
  // This test does not use the fixture, so it loads and resets the fake itself, before start-up,
  // to have the counters cover the whole run.
  FakeAdlControl fake;
  ASSERT_TRUE(fake.loaded());
  fake.reset();
  Probelux* plx = Probelux::getInstance();
  ASSERT_TRUE(plx->startupEx(1, 0, 0, 32, 32, 4, 6, true));

  EXPECT_EQ(plx->getNumAmdGpus(), 3);
  EXPECT_EQ(plx->getNumCrossFireGpus(), 0);
  // Facade indexes can include GPUs of other vendors, so GPU A is looked up by its device id. -1
  // means not found and stops the test below.
  int amd = -1;
  for (unsigned i = 0; i < plx->getNumGpus(); ++i) {
    int vendor = 0, device = 0;
    plx->getGpuPciIds(static_cast<int>(i), &vendor, &device, nullptr, nullptr, nullptr);
    if (device == 0x67DF) {
      amd = static_cast<int>(i);
      break;
    }
  }
  ASSERT_GE(amd, 0);
  EXPECT_EQ(plx->getGpuOverdriveVersion(amd), 7);
  EXPECT_EQ(plx->getGpuBusId(amd), 3);
  EXPECT_STREQ(plx->getGpuMemoryType(amd), "GDDR5");
  EXPECT_STREQ(plx->getGpuBiosVersion(amd), "015.050.002.001/113-1E3871U-O4E (2017/03/21)");

  float t0 = 0, t1 = 0, t2 = 0, t3 = 0;
  EXPECT_TRUE(plx->getGpuTemperatures(amd, &t0, &t1, &t2, &t3));
  EXPECT_FLOAT_EQ(t0, 65.0f);
  float percent = 0, rpm = 0;
  EXPECT_TRUE(plx->getGpuFanSpeed(amd, &percent, &rpm));
  EXPECT_FLOAT_EQ(percent, 50.0f);
  EXPECT_FLOAT_EQ(rpm, 2000.0f);
  float usage = 0;
  EXPECT_TRUE(plx->getGpuUsage(amd, &usage, nullptr));
  EXPECT_FLOAT_EQ(usage, 71.0f);
  int pstate = -1;
  float gpuMHz = 0, memoryMHz = 0, cpuMHz = -1, voltage = 0;
  EXPECT_TRUE(plx->getGpuCurrentPerformanceState(amd, &pstate, &gpuMHz, &memoryMHz, &cpuMHz,
                                                 &voltage));
  EXPECT_EQ(pstate, 7);
  EXPECT_FLOAT_EQ(gpuMHz, 1400.0f);
  EXPECT_FLOAT_EQ(cpuMHz, 0.0f);
  EXPECT_EQ(plx->getGpuNumPerformanceStates(amd), 4);
  EXPECT_TRUE(plx->getGpuPerformanceState(amd, 3, &pstate, &gpuMHz, &memoryMHz, &cpuMHz,
                                          &voltage));
  EXPECT_FLOAT_EQ(gpuMHz, 1400.0f);
  EXPECT_FLOAT_EQ(memoryMHz, 875.0f);
  // Four states give valid indexes 0 to 3, so 4 is the first one refused.
  EXPECT_FALSE(plx->getGpuPerformanceState(amd, 4, nullptr, nullptr, nullptr, nullptr, nullptr));
  int current = 0, tdp = 0, minimum = 0, maximum = 0;
  EXPECT_TRUE(plx->getGpuPowerTuneInfo(amd, &current, &tdp, &minimum, &maximum));
  EXPECT_EQ(tdp, 15);
  EXPECT_EQ(minimum, -50);
  EXPECT_EQ(maximum, 50);
  float soc = 0, asic = 0;
  // The call succeeds although Overdrive 7 supplies no power reading. A caller has to look for -1
  // and not rely on the return value.
  EXPECT_TRUE(plx->getGpuAsicPower(amd, &soc, &asic));
  EXPECT_FLOAT_EQ(soc, -1.0f);
  int core = 0, memory = 0;
  EXPECT_TRUE(plx->getGpuAgsClocks(amd, &core, &memory));
  EXPECT_EQ(core, 1366);
  EXPECT_EQ(memory, 2000);
  // The AGS clocks have a call of their own; the general clock query does not answer for an AMD
  // record.
  EXPECT_FALSE(plx->getGpuClocks(amd, 0, &gpuMHz, &memoryMHz));

  EXPECT_TRUE(plx->shutdown());
  FakeAdlCounters counters = fake.counters();
  EXPECT_EQ(counters.mainCreate, 1);
  EXPECT_EQ(counters.mainDestroy, 1);
  // ADL2 creates are compared with destroys instead of a fixed number, since the AGS kit and the
  // back-end each make a context.
  EXPECT_EQ(counters.adl2Create, counters.adl2Destroy);
  EXPECT_EQ(counters.adl2Live, 0);
  EXPECT_EQ(adlCountBoundEntryPoints(), 0);
}

}  // namespace
