// Discovery with adapters of the test's own (the display-device source is
// replaced), the registry data behind them, and the pure logic: OS naming,
// PnP parsing, the context fallback order, the multisample choice, the list
// and the log.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OsNaming.h"
#include "Probelux.h"
#include "RenderWindow.h"

namespace {

// ---- adapters of the test's own ----

struct FakeDevice {
  // The pointers are not owned. The tables below fill them from string literals and constants,
  // which outlive each run.
  const char* id;
  const char* description;
  const char* key;
  DWORD flags;
};

// Global because the callback has the fixed signature of EnumDisplayDevicesA and no room for a
// context pointer. Each case fills it before start().
std::vector<FakeDevice> gFakeDevices;

// Stands in for EnumDisplayDevicesA. FALSE past the last entry is how the enumeration ends, so an
// empty vector means a system without any display device. The device name and the flags of the
// request are ignored.
BOOL WINAPI fakeDisplayDevices(LPCSTR, DWORD index, PDISPLAY_DEVICEA info, DWORD) {
  if (index >= gFakeDevices.size())
    return FALSE;
  const FakeDevice& d = gFakeDevices[index];
  // Numbers start at 1 as in Windows: index 0 becomes \\.\DISPLAY1. The name thus tells which
  // enumerated entry a table row came from.
  snprintf(info->DeviceName, sizeof(info->DeviceName), "\\\\.\\DISPLAY%lu",
           static_cast<unsigned long>(index + 1));
  snprintf(info->DeviceString, sizeof(info->DeviceString), "%s", d.description);
  snprintf(info->DeviceID, sizeof(info->DeviceID), "%s", d.id);
  snprintf(info->DeviceKey, sizeof(info->DeviceKey), "%s", d.key);
  info->StateFlags = d.flags;
  return TRUE;
}

// The adapter keys of the tests lie below this one root, so a single tree delete in TearDown
// removes them even after a failed case.
const char* const kTestRoot = "System\\ProbeluxTest";

void setString(HKEY key, const char* name, const std::string& value) {
  // The size of a REG_SZ value includes the terminating zero, hence the extra byte.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

// Widens each character to two bytes, low byte first, and ends with a 16-bit zero: "In" becomes 49
// 00 6E 00 00 00. This holds for ASCII text only. The value is stored as REG_BINARY, so the reader
// has to recognise the wide text itself.
void setUtf16(HKEY key, const char* name, const char* ascii) {
  std::vector<BYTE> data;
  for (const char* p = ascii; *p; ++p) {
    data.push_back(static_cast<BYTE>(*p));
    data.push_back(0);
  }
  data.push_back(0);
  data.push_back(0);
  RegSetValueExA(key, name, 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

// Creates missing parent keys as well. The result is null on failure, for instance without write
// access to HKEY_LOCAL_MACHINE, and the caller closes it.
HKEY createKey(const std::string& path) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  return key;
}

// A discovery run over the test's adapters; shut down at the end.
class FakeAdapters : public ::testing::Test {
protected:
  void SetUp() override { setDisplayDeviceSource(fakeDisplayDevices); }
  // The library is shut down first, while the fake source and its devices are still in place; then
  // the source goes back to its default and the test data goes.
  void TearDown() override {
    Probelux::getInstance()->shutdown();
    setDisplayDeviceSource(nullptr);
    gFakeDevices.clear();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestRoot);
  }
  // Dereferences the current object without a check, so the cases call it after start().
  HardwareCaps& caps() { return *getCurrentHardwareCaps(); }
  // Without an argument the requested OpenGL version is 0.0; start(4) requests 4.6. The cases that
  // check controller data or the OpenGL summary use the latter.
  bool start(int glMajor = 0) {
    return Probelux::getInstance()->startupEx(1, 0, 0, 32, 32, glMajor, glMajor ? 6 : 0, true);
  }
};

// In the SUBSYS part the first four digits are the subsystem's device and the last four its
// vendor: 85AA1043 means device 0x85AA of vendor 0x1043.
const char* const kNvidiaId = "PCI\\VEN_10DE&DEV_1B80&SUBSYS_85AA1043&REV_A1";
const char* const kAmdId = "PCI\\VEN_1002&DEV_731F&SUBSYS_19031028&REV_C1";
const char* const kIntelId = "PCI\\VEN_8086&DEV_3E9B&SUBSYS_12345678&REV_02";

}  // namespace

TEST_F(FakeAdapters, TableMergesOutputsOfOneAdapterAndKeepsTheOrder) {
  // Five enumerated devices become four table entries. The second merges with its equal neighbour,
  // while the fifth has the same id but follows other adapters and so counts as a board of its
  // own.
  gFakeDevices = {
      {kNvidiaId, "NVIDIA GeForce GTX 1080", "", DISPLAY_DEVICE_PRIMARY_DEVICE},
      {kNvidiaId, "NVIDIA GeForce GTX 1080", "", 0},  // second output, same adapter
      {kAmdId, "AMD Radeon RX 5700 XT", "", 0},
      {kIntelId, "Intel(R) UHD Graphics 630", "", 0},
      {kNvidiaId, "NVIDIA GeForce GTX 1080", "", 0},  // an identical board after another
  };
  ASSERT_TRUE(start());
  HardwareCaps& c = caps();
  EXPECT_STREQ(c.mDisplayDevices[0].deviceId, kNvidiaId);
  EXPECT_STREQ(c.mDisplayDevices[1].deviceId, kAmdId);
  EXPECT_STREQ(c.mDisplayDevices[2].deviceId, kIntelId);
  EXPECT_STREQ(c.mDisplayDevices[3].deviceId, kNvidiaId);
  EXPECT_STREQ(c.mDisplayDevices[4].deviceId, "");
  // Entry 3 came from the fifth enumerated device, so its name keeps the 5: table positions and
  // display numbers drift apart once outputs merge.
  EXPECT_STREQ(c.mDisplayDevices[3].deviceName, "\\\\.\\DISPLAY5");

  // Primary: entry 0, fixed character positions of its PnP id.
  EXPECT_EQ(c.mPrimaryVendorId, 0x10DE);
  EXPECT_EQ(c.mPrimaryDeviceIdValue, 0x1B80);
  EXPECT_EQ(c.mPrimarySubsystemDeviceId, 0x85AA);
  EXPECT_EQ(c.mPrimarySubsystemVendorId, 0x1043);
  EXPECT_EQ(c.mPrimaryVendor, PrimaryVendorNvidia);
  EXPECT_TRUE(Probelux::getInstance()->isStarted());
  EXPECT_TRUE(Probelux::getInstance()->hasGraphicsHardware());

  // Two identical boards map to two entries.
  EXPECT_EQ(c.findDisplayDeviceEntry(0x10DE, 0x1B80, 0x1043, 0x85AA, GpuNoDisplayDevice), 0);
  // The last argument names an entry already given out. With none the search answers 0; with 0 it
  // moves on to the identical board at entry 3.
  EXPECT_EQ(c.findDisplayDeviceEntry(0x10DE, 0x1B80, 0x1043, 0x85AA, 0), 3);
  EXPECT_EQ(c.findDisplayDeviceEntry(0x10DE, 0x1B80, 0, 0, 0), 3);  // 0 matches any subsystem
  // A subsystem vendor other than 0 must match. No board here has 0x1458, so the equal vendor and
  // device ids are not enough.
  EXPECT_EQ(c.findDisplayDeviceEntry(0x10DE, 0x1B80, 0x1458, 0, 0), GpuNoDisplayDevice);
  EXPECT_EQ(c.findDisplayDeviceEntry(0x1002, 0x731F, 0, 0, GpuNoDisplayDevice), 1);

  // NVIDIA and AMD adapters are left to their back-ends; Intel gets a record.
  Probelux* plx = Probelux::getInstance();
  unsigned int others = 0;
  // Walks every record instead of expecting a fixed total, because the NVIDIA and AMD back-ends
  // may add records of their own. Just those of kind GpuBackendOther are checked in detail and
  // counted.
  for (unsigned int i = 0; i < plx->getNumGpus(); ++i) {
    GpuInfo* gpu = getGpuRecord(i);
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->listIndex, static_cast<int>(i));
    if (gpu->kind != GpuBackendOther)
      continue;
    ++others;
    EXPECT_STREQ(plx->getGpuName(static_cast<int>(i)), "Intel(R) UHD Graphics 630");
    int ven = 0, dev = 0, sv = 0, sd = 0, rev = 0;
    ASSERT_TRUE(plx->getGpuPciIds(static_cast<int>(i), &ven, &dev, &sv, &sd, &rev));
    EXPECT_EQ(ven, 0x8086);
    EXPECT_EQ(dev, 0x3E9B);
    // From SUBSYS_12345678: the vendor is the second half, 0x5678, and the device the first half,
    // 0x1234.
    EXPECT_EQ(sv, 0x5678);
    EXPECT_EQ(sd, 0x1234);
    // The position in the merged table, not the enumeration index, which is 3 for this adapter.
    EXPECT_EQ(gpu->displayDeviceIndex, 2);
    EXPECT_STREQ(gpu->displayDeviceId, kIntelId);
  }
  EXPECT_EQ(others, 1u);
}

TEST_F(FakeAdapters, AnIntelAdapterTakesItsRegistryData) {
  HKEY key = createKey(std::string(kTestRoot) + "\\Intel0");
  ASSERT_NE(key, nullptr);
  setUtf16(key, "HardwareInformation.BiosString", "Intel Video BIOS 1028");
  // 12 x 2^30 bytes do not fit in 32 bits, so the value has to be read as a full QWORD. Divided by
  // 2^20 it gives the 12288 MB expected below.
  ULONGLONG twelveGiB = 12ULL << 30;
  RegSetValueExA(key, "HardwareInformation.MemorySize", 0, REG_QWORD,
                 reinterpret_cast<const BYTE*>(&twelveGiB), sizeof(twelveGiB));
  setString(key, "DriverVersion", std::string(600, '7'));  // longer than the field
  setString(key, "DriverDate", "10-27-2022");
  setString(key, "Catalyst_Version", "none");
  setString(key, "ReleaseVersion", "R1");
  RegCloseKey(key);

  // The device key is written in the kernel's form, where \Registry\Machine stands for
  // HKEY_LOCAL_MACHINE. It leads to the key created above, so the reader has to translate the
  // prefix.
  gFakeDevices = {{kIntelId, "Intel(R) UHD Graphics 630",
                   "\\Registry\\Machine\\System\\ProbeluxTest\\Intel0",
                   DISPLAY_DEVICE_PRIMARY_DEVICE}};
  ASSERT_TRUE(start());
  Probelux* plx = Probelux::getInstance();
  ASSERT_EQ(plx->getNumGpus(), 1u);
  GpuInfo* gpu = getGpuRecord(0);
  EXPECT_STREQ(gpu->biosText, "Intel Video BIOS 1028");
  EXPECT_EQ(gpu->registryMemorySizeMB, 12288);
  EXPECT_EQ(plx->getGpuMemorySize(0), 12288);
  // Of the 600 characters, 127 remain and leave room for the terminating zero.
  EXPECT_EQ(std::string(plx->getGpuDriverVersion(0)), std::string(127, '7'));
  EXPECT_STREQ(gpu->driverDate, "10-27-2022");
  EXPECT_STREQ(plx->getGpuCatalystVersion(0), "none");
  EXPECT_STREQ(gpu->releaseVersion, "R1");
  EXPECT_FALSE(plx->hasGpuRadeonSoftwareEdition(0));
}

TEST_F(FakeAdapters, RadeonSoftwareEditionSwitchesTheVersionValue) {
  HKEY key = createKey(std::string(kTestRoot) + "\\Amd0");
  ASSERT_NE(key, nullptr);
  setString(key, "RadeonSoftwareEdition", "Adrenalin");
  setString(key, "RadeonSoftwareVersion", "22.5.1");
  setString(key, "Catalyst_Version", "old");
  // 0xC0000000 is 3 x 2^30 bytes, so 3072 MB. The top bit is set: read as a signed 32-bit number
  // the size would turn negative.
  ULONG fourGiBless = 0xC0000000u;  // 3 GB stored in 4 bytes
  RegSetValueExA(key, "HardwareInformation.MemorySize", 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&fourGiBless), sizeof(fourGiBless));
  RegCloseKey(key);

  gFakeDevices = {{kIntelId, "Intel", "", 0}};
  ASSERT_TRUE(start());
  // The record is built by hand, since discovery leaves AMD adapters to their back-end. The start
  // above serves to provide the caps object whose reader is called directly.
  GpuInfo gpu;
  copyText(gpu.displayDeviceRegistryKey, "\\Registry\\Machine\\System\\ProbeluxTest\\Amd0");
  ASSERT_TRUE(caps().readAdapterRegistryData(&gpu));
  EXPECT_EQ(gpu.radeonSoftwareEdition, 1);
  EXPECT_STREQ(gpu.radeonSoftwareEditionText, "Adrenalin");
  // With an edition present the version comes from RadeonSoftwareVersion; the "old" in
  // Catalyst_Version must not win.
  EXPECT_STREQ(gpu.catalystVersion, "22.5.1");
  EXPECT_EQ(gpu.registryMemorySizeMB, 3072);
  EXPECT_EQ(gpu.memorySizeMB, 3072);

  // Two ways to miss: first a path that does not exist at all, then an absent key under the
  // existing test root. Both return false and leave the fields empty.
  GpuInfo missing;
  copyText(missing.displayDeviceRegistryKey, "\\Registry\\Machine\\Nowhere\\0000");
  EXPECT_FALSE(caps().readAdapterRegistryData(&missing));
  copyText(missing.displayDeviceRegistryKey, "\\Registry\\Machine\\System\\ProbeluxTest\\None");
  EXPECT_FALSE(caps().readAdapterRegistryData(&missing));
  EXPECT_STREQ(missing.driverVersion, "");
}

TEST_F(FakeAdapters, PrimaryControllerDataFillsTheSummary) {
  HKEY key = createKey(std::string(kTestRoot) + "\\Nv0");
  ASSERT_NE(key, nullptr);
  setString(key, "OpenGLDriverName", "nvoglv32.dll");
  setString(key, "DriverVersion", "27.21.14.6109");
  setString(key, "DriverDate", "12-10-2020");
  setUtf16(key, "HardwareInformation.BiosString", "Version 86.04.50.00.70");
  // The low half comes first: 0 + 2 x 2^32 bytes is 8 GiB, or 8192 MB. A reader that took just the
  // first four bytes would see 0.
  ULONG eightGiB[2] = {0, 2};  // 8 GB as a 64-bit value
  RegSetValueExA(key, "HardwareInformation.MemorySize", 0, REG_BINARY,
                 reinterpret_cast<const BYTE*>(eightGiB), sizeof(eightGiB));
  RegCloseKey(key);

  gFakeDevices = {{kNvidiaId, "NVIDIA GeForce GTX 1080",
                   "\\Registry\\Machine\\System\\ProbeluxTest\\Nv0", DISPLAY_DEVICE_PRIMARY_DEVICE}};
  ASSERT_TRUE(start(4));  // the controller data is read with the OpenGL context
  Probelux* plx = Probelux::getInstance();
  EXPECT_STREQ(plx->getDisplayDriverVersion(), "27.21.14.6109");
  EXPECT_STREQ(plx->getDisplayDriverDate(), "12-10-2020");
  EXPECT_STREQ(plx->getDisplayBiosString(), "Version 86.04.50.00.70");
  // The leading blank is expected: the text after the word "Version" is taken over as it stands.
  EXPECT_STREQ(plx->getPrimaryBiosVersion(), " 86.04.50.00.70");
  // No NVIDIA driver answered: the registry's size is used.
  EXPECT_EQ(plx->getPrimaryMemorySize(), 8192);
  EXPECT_STREQ(plx->getPrimaryDriverDescription(), "27.21.14.6109 (12-10-2020)");
  EXPECT_EQ(plx->getPrimaryVendorId(), 0x10DE);
  EXPECT_EQ(plx->getPrimaryDeviceId(), 0x1B80);
  EXPECT_EQ(plx->getPrimaryAdapterVendor(), PrimaryVendorNvidia);
}

// A device without a description counts as no graphics hardware: the library
// does not count as started, yet what start-up made is released by shutdown
// and a second start-up adds nothing twice.
TEST_F(FakeAdapters, NoDescribedDeviceLeavesNothingBehind) {
  gFakeDevices = {{kIntelId, "", "", 0}};
  Probelux* plx = Probelux::getInstance();
  // The return value and isStarted() say different things: start-up ran through, yet without a
  // described device the library does not count as started.
  ASSERT_TRUE(start(4));
  EXPECT_FALSE(plx->isStarted());
  EXPECT_FALSE(plx->hasGraphicsHardware());
  EXPECT_EQ(plx->getNumGpus(), 1u);  // the record that discovery made
  // The summary keeps its defaults.
  EXPECT_EQ(plx->getOpenGLMajorVersion(), 1);
  EXPECT_EQ(plx->getOpenGLMinorVersion(), 1);
  EXPECT_EQ(plx->getMaxTextureSize(), 1024);
  EXPECT_STREQ(plx->getPrimaryAdapterName(), "");
  EXPECT_EQ(plx->getPrimaryVendorId(), -1);
  EXPECT_EQ(plx->getNumOpenGLExtensions(), 0u);

  // The first run's record is still there, so the count of 1 shows that the second run did not
  // append another one.
  ASSERT_TRUE(start(4));  // again, without shutdown
  EXPECT_EQ(plx->getNumGpus(), 1u);
  // Searched by window class. The helper window must exist here, so that its absence after
  // shutdown means something.
  EXPECT_NE(FindWindowA("Probelux_DummyW", nullptr), nullptr);

  // Returns false because the library did not count as started, but it must clean up all the same:
  // the window, the records and the current render window are checked next.
  EXPECT_FALSE(Probelux::getInstance()->shutdown());  // was never started
  EXPECT_EQ(FindWindowA("Probelux_DummyW", nullptr), nullptr);
  EXPECT_EQ(gGlobals.mGpuInfoList.getCount(), 0u);
  EXPECT_EQ(gGlobals.mCurrentRenderWindow, nullptr);

  ASSERT_TRUE(start(4));
  EXPECT_EQ(Probelux::getInstance()->getNumGpus(), 1u);
}

TEST_F(FakeAdapters, NoDisplayDeviceAtAll) {
  gFakeDevices.clear();
  Probelux* plx = Probelux::getInstance();
  ASSERT_TRUE(start());
  EXPECT_FALSE(plx->isStarted());
  EXPECT_EQ(plx->getNumGpus(), 0u);
  // -1 stands for unknown, which keeps a missing adapter apart from an id that was read as 0.
  EXPECT_EQ(caps().mPrimaryVendorId, -1);
  EXPECT_EQ(caps().mPrimaryVendor, PrimaryVendorNone);
  EXPECT_EQ(plx->getPrimarySubsystemVendorId(), -1);
}

TEST_F(FakeAdapters, ShortOrOddPnpIdsParseWhatIsThere) {
  // The text ends within the device id: three of its four digits are there and the subsystem part
  // is missing altogether.
  gFakeDevices = {{"PCI\\VEN_10de&DEV_1b8", "Odd adapter", "", 0}};
  ASSERT_TRUE(start());
  HardwareCaps& c = caps();
  EXPECT_EQ(c.mPrimaryVendorId, 0x10DE);      // lower case hex digits read
  EXPECT_EQ(c.mPrimaryDeviceIdValue, 0x1B8);  // three characters present
  EXPECT_EQ(c.mPrimarySubsystemVendorId, -1); // nothing there
  EXPECT_EQ(c.mPrimarySubsystemDeviceId, -1);
  char raw[4];
  // A start value that no parse would give, so the 0 below shows that the call did write a result.
  int value = -5;
  // True says that the table index is valid, not that digits were found: the missing text parses
  // to 0. The summary above reports -1 for the same gap.
  EXPECT_TRUE(c.pnpSubsystemVendorId(0, raw, &value));
  EXPECT_EQ(value, 0);
  // The first index past the table and a negative one are both refused.
  EXPECT_FALSE(c.pnpVendorId(DisplayDeviceTableSize, raw, &value));
  EXPECT_FALSE(c.pnpVendorId(-1, raw, &value));
}

// ---- PhysX ----

struct PhysXCase {
  bool keyPresent;
  const char* selection;  // null: no value
  // 0 means that the value is not written at all, and the library then reports version 0 too.
  DWORD version;
  bool onGpu;
};

class PhysXKey : public FakeAdapters, public ::testing::WithParamInterface<PhysXCase> {};

TEST_P(PhysXKey, OnlyTheExactTextGpuCounts) {
  const PhysXCase& c = GetParam();
  const char* path = "SOFTWARE\\AGEIA Technologies";
  // This key lies outside kTestRoot, so TearDown does not remove it. Deleting it before and after
  // each case keeps one case's values out of the next, even when an assertion ends a case early.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, path);
  if (c.keyPresent) {
    HKEY key = createKey(path);
    ASSERT_NE(key, nullptr);
    if (c.selection)
      setString(key, "HwSelection", c.selection);
    if (c.version)
      RegSetValueExA(key, "PhysX Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.version),
                     sizeof(c.version));
    RegCloseKey(key);
  }
  gFakeDevices = {{kIntelId, "Intel", "", 0}};
  ASSERT_TRUE(start());
  EXPECT_EQ(Probelux::getInstance()->isPhysXOnGpu(), c.onGpu);
  EXPECT_EQ(Probelux::getInstance()->getPhysXVersion(), static_cast<int>(c.version));
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, path);
}

INSTANTIATE_TEST_SUITE_P(Registry, PhysXKey,
                         ::testing::Values(PhysXCase{true, "GPU", 0x02080100, true},
                                           PhysXCase{true, "GPU2", 0x02080100, false},
                                           PhysXCase{true, "gpu", 0, false},
                                           PhysXCase{true, "CPU", 7, false},
                                           PhysXCase{true, nullptr, 0, false},
                                           PhysXCase{false, nullptr, 0, false}));

// ---- operating-system naming ----

struct OsCase {
  // Two versions per row: the one reported by GetVersionExA and the real one. The rows where they
  // differ show which of the two decides the name.
  DWORD platform, major, minor, build, realMajor, realMinor, realBuild;
  // Windows' own codes: 1 is a workstation and 3 a server. The rows for the systems before NT
  // leave it at 0.
  BYTE productType;
  int bits;
  bool serverR2;
  const char* servicePack;
  const char* description;
};

class OsNaming : public ::testing::TestWithParam<OsCase> {};

TEST_P(OsNaming, NamesTheSystem) {
  const OsCase& c = GetParam();
  OsVersionFacts f = {};
  f.platformId = c.platform;
  f.major = c.major;
  f.minor = c.minor;
  f.build = c.build;
  f.realMajor = c.realMajor;
  f.realMinor = c.realMinor;
  f.realBuild = c.realBuild;
  f.productType = c.productType;
  f.bits = c.bits;
  f.serverR2 = c.serverR2;
  copyText(f.servicePack, c.servicePack);
  char description[128], servicePack[128];
  nameOperatingSystem(f, description, sizeof(description), servicePack, sizeof(servicePack));
  EXPECT_STREQ(description, c.description);
}

// In the NT rows the real version picks the name: reported 6.2 with real 10.0 and build 19045
// gives Windows 10. Real 6.4 and 10.1 fall to the open-ended names that print the version, while
// majors 7 and 11 match nothing and give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, OsNaming,
    ::testing::Values(
        OsCase{0, 3, 10, 0, 3, 10, 0, 0, 32, false, "", "Windows 3.1x"},
        OsCase{1, 4, 0, 950, 4, 0, 950, 0, 32, false, "", "Windows 95"},
        OsCase{1, 4, 0, 1111, 4, 0, 1111, 0, 32, false, "", "Windows 95 OSR2"},
        OsCase{1, 4, 0, 1212, 4, 0, 1212, 0, 32, false, "", "Windows 95 OSR2.1"},
        OsCase{1, 4, 0, 1214, 4, 0, 1214, 0, 32, false, "", "Windows 95 OSR2.5"},
        OsCase{1, 4, 10, 1998, 4, 10, 1998, 0, 32, false, "", "Windows 98"},
        OsCase{1, 4, 10, 2222, 4, 10, 2222, 0, 32, false, "", "Windows 98 SE"},
        OsCase{1, 4, 10, 2000, 4, 10, 2000, 0, 32, false, "", "Windows 98 SP1"},
        OsCase{1, 4, 90, 3000, 4, 90, 3000, 0, 32, false, "", "Windows Me"},
        OsCase{2, 4, 0, 1381, 4, 0, 1381, 1, 32, false, "Service Pack 6",
               "Windows NT4.0 build 1381 [Service Pack 6]"},
        OsCase{2, 5, 1, 2600, 5, 1, 2600, 1, 32, false, "Service Pack 3",
               "Windows XP 32-bit build 2600 [Service Pack 3]"},
        OsCase{2, 5, 2, 3790, 5, 2, 3790, 3, 32, true, "",
               "Windows Server 2003 R2 32-bit build 3790 [No Service Pack]"},
        OsCase{2, 6, 0, 6002, 6, 0, 6002, 1, 32, false, "Service Pack 2",
               "Windows Vista 32-bit build 6002 [Service Pack 2]"},
        OsCase{2, 6, 1, 7601, 6, 1, 7601, 3, 64, false, "Service Pack 1",
               "Windows Server 2008 R2 64-bit build 7601 [Service Pack 1]"},
        OsCase{2, 6, 3, 9600, 6, 3, 9600, 3, 64, false, "", "Windows 8.1 Server 64-bit build 9600"},
        // GetVersionExA says 6.2 without a manifest; RtlGetVersion tells the truth.
        OsCase{2, 6, 2, 9200, 10, 0, 19045, 1, 64, false, "", "Windows 10 64-bit build 19045"},
        OsCase{2, 6, 2, 9200, 10, 0, 20348, 3, 64, false, "", "Windows Server 10 64-bit build 20348"},
        OsCase{2, 6, 2, 9200, 6, 4, 9841, 1, 32, false, "",
               "Windows post-Win8 32-bit ver.6.4 build 9841"},
        OsCase{2, 6, 2, 9200, 10, 1, 30000, 1, 64, false, "",
               "Windows 10 or greater 64-bit ver.10.1 build 30000"},
        OsCase{2, 6, 2, 9200, 11, 0, 30000, 1, 64, false, "", ""},
        OsCase{2, 6, 2, 9200, 7, 0, 30000, 1, 64, false, "", ""}));

TEST(OsNamingText, ServicePackTextIsBounded) {
  OsVersionFacts f = {};
  f.platformId = VER_PLATFORM_WIN32_NT;
  f.major = f.realMajor = 6;
  f.minor = f.realMinor = 1;
  f.productType = 1;
  f.bits = 32;
  // Fills all but the last byte, which the initializer above set to 0, so the input is as long as
  // the field allows and still terminated.
  memset(f.servicePack, 'S', sizeof(f.servicePack) - 1);
  char description[128], servicePack[128];
  nameOperatingSystem(f, description, sizeof(description), servicePack, sizeof(servicePack));
  EXPECT_EQ(strlen(servicePack), 127u);
  // The name alone already takes some of the 128 bytes, so the full service pack text cannot fit
  // behind it and the end is dropped.
  EXPECT_EQ(strlen(description), 127u);  // cut, never past the field
}

// ---- small parsers and helpers ----

TEST(Hex, DigitsInEitherCase) {
  EXPECT_EQ(hexToInt4("10DE"), 0x10DE);
  EXPECT_EQ(hexToInt4("10de"), 0x10DE);
  EXPECT_EQ(hexToInt4("FFFF"), 0xFFFF);
  // Parsing stops at the first character that is no hex digit: '1' and '2' give 0x12, and the
  // missing places are not filled with zeros on the right.
  EXPECT_EQ(hexToInt4("12&X"), 0x12);
  EXPECT_EQ(hexToInt4(""), 0);
  EXPECT_EQ(hexToInt2("A1"), 0xA1);
  // At most two characters are read, so the 'x' does not matter.
  EXPECT_EQ(hexToInt2("c4x"), 0xC4);
}

TEST(CopyText, BoundsEveryCopy) {
  char field[8];
  copyText(field, "short");
  EXPECT_STREQ(field, "short");
  copyText(field, "much longer than the field");
  // Seven characters and the terminating zero fill the eight bytes.
  EXPECT_STREQ(field, "much lo");
  copyText(field, nullptr);
  EXPECT_STREQ(field, "");
}

// ---- context fallback order and multisample choice ----

TEST(ContextAttempts, FourSixDebugWalksDownThroughFourAndThree) {
  GLContextAttempt a[32];
  int n = buildContextAttempts(4, 6, true, a, 32);
  // Seven tries from 4.6 down to 4.0, four from 3.3 down to 3.0, then seven more from 4.6 down
  // with the version-only list.
  ASSERT_EQ(n, 7 + 4 + 7);
  // The attributes are name and value pairs: index 1 holds the major and index 3 the minor
  // version, so 4 and 6 give 46.
  auto version = [&](int k) { return a[k].attribs[1] * 10 + a[k].attribs[3]; };
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(version(k), 46 - k);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(version(7 + k), 33 - k);
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(version(11 + k), 46 - k);
  // List A: debug flag and compatibility profile.
  const int listA[9] = {0x2091, 4, 0x2092, 6, 0x2094, 1, 0x9126, 2, 0};
  // Compares all nine numbers, so the order of the pairs and the closing 0 count as well.
  EXPECT_EQ(memcmp(a[0].attribs, listA, sizeof(listA)), 0);
  // List C: version only.
  const int listC[9] = {0x2091, 4, 0x2092, 6, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(a[11].attribs, listC, sizeof(listC)), 0);
}

TEST(ContextAttempts, ThreeThreeWithoutDebugUsesListB) {
  GLContextAttempt a[32];
  int n = buildContextAttempts(3, 3, false, a, 32);
  // Four tries from 3.3 down to 3.0, one further 3.0, then four with the version-only list.
  ASSERT_EQ(n, 4 + 1 + 4);
  const int listB[9] = {0x2091, 3, 0x2092, 3, 0x9126, 2, 0, 0, 0};
  EXPECT_EQ(memcmp(a[0].attribs, listB, sizeof(listB)), 0);
  EXPECT_EQ(a[4].attribs[3], 0);  // the one further 3.0 try
  // A 0 right after the two version pairs ends the list, which tells list C from list B, where the
  // profile follows.
  EXPECT_EQ(a[5].attribs[4], 0);  // then list C
  // With room for three, the nine attempts are cut and the count returned is what was stored.
  EXPECT_EQ(buildContextAttempts(3, 3, false, a, 3), 3);  // never past the array
}

TEST(Msaa, ChoosesByWantedSamples) {
  ItemList formats;
  EXPECT_EQ(chooseMsaaRecord(formats, -1), -1);  // no records: nothing read
  EXPECT_EQ(chooseMsaaRecord(formats, 4), -1);
  // The second number is the sample count. The records go in by rising count, and the results
  // below are positions in the list, not format numbers.
  MsaaFormat f2{11, 2}, f4{12, 4}, f8{13, 8};
  formats.pushBack(&f2);
  formats.pushBack(&f4);
  formats.pushBack(&f8);
  // -1 asks for the best and gets the last record, 8 samples. Otherwise the first record with
  // enough samples wins: 3 gives the one with 4, at index 1. Wanting 16, more than there is, or 0
  // gives -1.
  EXPECT_EQ(chooseMsaaRecord(formats, -1), 2);
  EXPECT_EQ(chooseMsaaRecord(formats, 3), 1);
  EXPECT_EQ(chooseMsaaRecord(formats, 8), 2);
  EXPECT_EQ(chooseMsaaRecord(formats, 16), -1);
  EXPECT_EQ(chooseMsaaRecord(formats, 0), -1);
  formats.clear();
}

// ---- list and log ----

TEST(ItemListTest, IndexAndCursor) {
  ItemList list;
  EXPECT_EQ(list.getAt(0), nullptr);
  EXPECT_EQ(list.moveCursor(0), nullptr);
  int a = 1, b = 2, c = 3;
  list.pushBack(&a);
  list.pushBack(&b);
  list.pushBack(&c);
  EXPECT_EQ(list.getCount(), 3u);
  EXPECT_EQ(list.getAt(2), &c);
  EXPECT_EQ(list.getAt(3), nullptr);
  EXPECT_EQ(list.moveCursor(0)->item, &a);
  EXPECT_EQ(list.moveCursor(1)->item, &b);
  // The cursor was on b. Asking for 5 returns the tail but leaves the cursor there, so the next
  // single step gives c once more and the one after it null.
  EXPECT_EQ(list.moveCursor(5)->item, &c);  // the tail, cursor stays
  EXPECT_EQ(list.moveCursor(1)->item, &c);
  EXPECT_EQ(list.moveCursor(1), nullptr);    // ran off the end
  // The items are local variables, so clear() may drop the list's own nodes but must not free what
  // they point to.
  list.clear();
  EXPECT_EQ(list.getCount(), 0u);
  EXPECT_EQ(list.getAt(0), nullptr);
}

TEST(Log, DisabledWritesNothingAndEnabledCutsLongLines) {
  const char* path = "plx_test.log";
  DeleteFileA(path);
  {
    // The inner block ends the log's life before the file is looked at. A disabled log must not
    // even create the file.
    ProbeluxLog log(path, false, false);
    log.print("nothing %d", 1);
  }
  EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
  {
    ProbeluxLog log(path, false, true);
    std::string longLine(5000, 'x');
    log.print("%s", longLine.c_str());
    log.print("second");
  }
  FILE* f = fopen(path, "r");
  ASSERT_NE(f, nullptr);
  // Larger than the longest possible log line, so one fgets call takes a whole line and the length
  // check below is meaningful.
  char line[8192];
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  std::string first(line);
  EXPECT_NE(first.find(" >> "), std::string::npos);
  // The subtraction removes everything up to the end of the four-character separator. Of the 5000
  // characters 4095 are left, and the line break still follows them.
  EXPECT_EQ(first.size() - first.find(" >> ") - 4, 4095u + 1u);  // 4,095 characters and '\n'
  // The second entry starts on a line of its own, so cutting the long one did not swallow its line
  // break.
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  EXPECT_NE(strstr(line, ">> second"), nullptr);
  fclose(f);
  DeleteFileA(path);
}

TEST(GlobalState, BothLogsAreDisabled) {
  EXPECT_FALSE(gGlobals.mLog.isEnabled());
  EXPECT_FALSE(gPlxLog.isEnabled());
  // The name is relative, so this looks in the working directory of the test run.
  EXPECT_EQ(GetFileAttributesA("_plx.log"), INVALID_FILE_ATTRIBUTES);
}
