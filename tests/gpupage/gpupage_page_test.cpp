// The GPU page's rules as tables, and the page itself in this process for the
// machines Wine cannot show: no display device at all, and two NVIDIA GPUs
// with no other adapter (the display devices come from the test, the GPUs
// from the fake nvapi.dll beside this program).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppState.h"
#include "HardwareCaps.h"
#include "Pages.h"
#include "Probelux.h"
#include "VulkanCollector.h"
#include "pages/GpuPage.h"
#include "spectrine_res.h"

namespace {

// ---- rules ------------------------------------------------------------------------

TEST(GpuPageRules, BoardNamesNeedAllFourIds) {
  EXPECT_STREQ(findBoardName(0x10DE, 0x1199, 0x1458, 0xD001), "GIGABYTE BRIX GTX 760");
  EXPECT_STREQ(findBoardName(0x10DE, 0x1080, 0x1043, 0x83BB), "ASUS ROG MATRIX GTX 580");
  EXPECT_STREQ(findBoardName(0x1002, 0x6758, 0x1043, 0x03EA), "ASUS EAH6670/DIS/1GD5");
  EXPECT_EQ(findBoardName(0x10DE, 0x1199, 0x1458, 0xD002), nullptr);
  EXPECT_EQ(findBoardName(0x10DE, 0x1199, 0x1043, 0xD001), nullptr);
  EXPECT_EQ(findBoardName(0x1002, 0x1199, 0x1458, 0xD001), nullptr);
  EXPECT_EQ(findBoardName(0, 0, 0, 0), nullptr);
}

TEST(GpuPageRules, LogoByVendorAndPlaceByDpi) {
  EXPECT_EQ(gpuLogoBitmapId(0x10DE), IDB_LOGO_NVIDIA);
  EXPECT_EQ(gpuLogoBitmapId(0x1002), IDB_LOGO_AMD);
  EXPECT_EQ(gpuLogoBitmapId(0x8086), IDB_LOGO_INTEL);
  EXPECT_EQ(gpuLogoBitmapId(0x5333), IDB_LOGO_S3);
  EXPECT_EQ(gpuLogoBitmapId(0), IDB_LOGO_OTHER);
  EXPECT_EQ(gpuLogoBitmapId(0x1AF4), IDB_LOGO_OTHER);
  const struct {
    int dpi, offset;
  } rows[] = {{96, 94}, {120, 270}, {144, 400}, {192, 94}, {72, 94}, {0, 94}};
  for (const auto& r : rows) EXPECT_EQ(gpuLogoRightOffset(r.dpi), r.offset) << r.dpi;
}

TEST(GpuPageRules, FanText) {
  const struct {
    float percent, rpm;
    bool known;
    const char* text;
  } rows[] = {
      {40.0f, 1650.0f, true, "40% / 1650 RPM"},
      {47.0f, -1.0f, true, "47%"},
      {-1.0f, 1900.0f, true, "1900 RPM"},
      {0.0f, 0.0f, true, "0% / 0 RPM"},
      {-1.0f, -1.0f, false, ""},
  };
  for (const auto& r : rows) {
    char text[64] = "junk";
    EXPECT_EQ(formatFanText(text, sizeof(text), r.percent, r.rpm), r.known);
    EXPECT_STREQ(text, r.text);
  }
}

TEST(GpuPageRules, PowerTuneText) {
  const struct {
    int limit, minimum, maximum;
    const char* text;
  } rows[] = {
      {-20, -50, 50, "limit: 80% TDP - min: 50% TDP - max: 150% TDP"},
      {-1000, -50, 50, "min: 50% TDP - max: 150% TDP"},
      {15, -1000, -1000, "limit: 115% TDP"},
      {-1000, -1000, 20, "max: 120% TDP"},
      {-1000, -1000, -1000, ""},
  };
  for (const auto& r : rows) {
    char text[128] = "junk";
    EXPECT_EQ(formatPowerTuneText(text, sizeof(text), r.limit, r.minimum, r.maximum), r.text[0] != 0);
    EXPECT_STREQ(text, r.text);
  }
  // A short buffer cuts the text and stays terminated.
  char small[12];
  formatPowerTuneText(small, sizeof(small), -20, -50, 50);
  EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
}

TEST(GpuPageRules, MultiGpuLine) {
  struct Row {
    MultiGpuFacts facts;
    bool active;
    const char* text;
  };
  auto facts = [](bool nv, bool amd, int gpus, int nvCount, int logical, int amdGpus, int crossFire) {
    MultiGpuFacts f;
    f.nvidia = nv;
    f.amd = amd;
    f.gpuCount = gpus;
    f.nvidiaCount = nvCount;
    f.logicalGpus = logical;
    f.amdGpus = amdGpus;
    f.crossFireGpus = crossFire;
    return f;
  };
  const Row rows[] = {
      {facts(true, false, 2, 2, 1, 0, 0), true, "SLI enabled (2 physical GPUs)"},
      {facts(true, false, 3, 2, 1, 0, 0), true, "SLI enabled (2 NV GPUs, 3 total GPUs)"},
      // Two NVIDIA GPUs each on its own: no SLI.
      {facts(true, false, 2, 2, 2, 0, 0), false, "no multi-GPU support (2 physical GPUs)"},
      {facts(true, false, 1, 1, 1, 0, 0), false, "no multi-GPU support (1 physical GPUs)"},
      // The line is about the shown GPU: Wine's adapter next to an SLI pair.
      {facts(false, false, 3, 2, 1, 0, 0), false, "no multi-GPU support (3 physical GPUs)"},
      {facts(false, true, 3, 0, 1, 2, 2), true, "CrossFire ON (2 GPUs)"},
      {facts(false, true, 3, 0, 1, 2, 0), false, "no multi-GPU support (3 physical GPUs)"},
      {facts(false, true, 1, 0, 1, 1, 2), false, "no multi-GPU support (1 physical GPUs)"},
  };
  for (const Row& r : rows) {
    char text[128];
    EXPECT_EQ(formatMultiGpuLine(text, sizeof(text), r.facts), r.active) << r.text;
    EXPECT_STREQ(text, r.text);
  }
}

TEST(GpuPageRules, WhichGpuOpenGLRendersOn) {
  const struct {
    int gpus;
    const char* vendor;
    const char* renderer;
    int pciVendor;
    const char* name;
    bool expected;
  } rows[] = {
      {1, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", 0, "Wine Adapter", true},
      {2, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", 0, "Wine Adapter", false},
      {2, "NVIDIA Corporation", "GeForce GTX 1080/PCIe/SSE2", 0x10DE, "NVIDIA GeForce GTX 1080", true},
      {2, "NVIDIA Corporation", "GeForce GTX 1080/PCIe/SSE2", 0x10DE, "GeForce GTX 1080", true},
      {2, "NVIDIA Corporation", "GeForce GTX 1080/PCIe/SSE2", 0x10DE, "NVIDIA GeForce GTX 760", false},
      {2, "NVIDIA Corporation", "GeForce GTX 1080/PCIe/SSE2", 0x1002, "GeForce GTX 1080", false},
      {2, "NVIDIA Corporation", nullptr, 0x10DE, "NVIDIA GeForce GTX 1080", false},
      {2, "ATI Technologies Inc.", "Radeon RX 580 Series", 0x1002, "AMD Radeon RX 580", true},
      {2, "ATI Technologies Inc.", "Radeon RX 580 Series", 0x1002, "AMD Radeon HD 5450", false},
      {2, "Intel", "Intel(R) UHD Graphics 630", 0x8086, "anything", true},
      {2, "Intel", "Intel(R) UHD Graphics 630", 0x10DE, "GeForce GTX 1080", false},
      // The maker's word alone names no GPU.
      {3, "NVIDIA Corporation", "GeForce GTX 1080/PCIe/SSE2", 0x10DE, "NVIDIA", false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(isOpenGLGpu(r.gpus, r.vendor, r.renderer, r.pciVendor, r.name), r.expected)
        << r.vendor << " / " << (r.renderer ? r.renderer : "(null)") << " / " << r.name;
  EXPECT_EQ(classifyOpenGLVendor("Intel Open Source Technology Center"), GL_VENDOR_INTEL);
  EXPECT_EQ(classifyOpenGLVendor("ATI Technologies Inc."), GL_VENDOR_AMD);
  EXPECT_EQ(classifyOpenGLVendor("Advanced Micro Devices, Inc. (AMD)"), GL_VENDOR_AMD);
  EXPECT_EQ(classifyOpenGLVendor("Mesa"), GL_VENDOR_OTHER);
  EXPECT_EQ(classifyOpenGLVendor(nullptr), GL_VENDOR_OTHER);
}

// ---- the page in this process -----------------------------------------------------

// One letter per display device: 'N' an NVIDIA board, 'I' an Intel adapter.
// Device k has the registry key kAdapterKeys + "\\k" (only the keys a test
// creates exist).
const char* gAdapters = "";
const char* const kAdapterKeys = "System\\ProbeluxPageTest";

BOOL WINAPI testAdapters(LPCSTR, DWORD index, PDISPLAY_DEVICEA info, DWORD) {
  if (index >= std::strlen(gAdapters)) return FALSE;
  const bool intel = gAdapters[index] == 'I';
  snprintf(info->DeviceName, sizeof(info->DeviceName), "\\\\.\\DISPLAY%lu",
           static_cast<unsigned long>(index + 1));
  snprintf(info->DeviceString, sizeof(info->DeviceString), "%s",
           intel ? "Intel(R) UHD Graphics 630" : "NVIDIA GeForce GTX 1080");
  snprintf(info->DeviceID, sizeof(info->DeviceID), "%s",
           intel ? "PCI\\VEN_8086&DEV_3E9B&SUBSYS_00000000&REV_02"
                 : "PCI\\VEN_10DE&DEV_1B80&SUBSYS_37021462&REV_A1");
  snprintf(info->DeviceKey, sizeof(info->DeviceKey), "\\Registry\\Machine\\%s\\%lu", kAdapterKeys,
           static_cast<unsigned long>(index));
  info->StateFlags = index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0;
  return TRUE;
}

// Driver version and date in the registry key of display device k, removed
// with the fixture.
class AdapterDriverKeys {
public:
  AdapterDriverKeys() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAdapterKeys); }
  ~AdapterDriverKeys() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAdapterKeys); }
  AdapterDriverKeys(const AdapterDriverKeys&) = delete;
  AdapterDriverKeys& operator=(const AdapterDriverKeys&) = delete;
  bool set(int k, const char* version, const char* date) {
    char path[128];
    snprintf(path, sizeof(path), "%s\\%d", kAdapterKeys, k);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    RegSetValueExA(key, "DriverVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>(std::strlen(version) + 1));
    RegSetValueExA(key, "DriverDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(date),
                   static_cast<DWORD>(std::strlen(date) + 1));
    RegCloseKey(key);
    return true;
  }
};

// The library started on the test's display devices and an nvapi scenario,
// and the GPU page created on a hidden parent as the main dialog does.
class PageInProcess {
public:
  // prepare runs after the library's start, before the page fills itself.
  PageInProcess(const char* adapters, const char* scenario, void (*prepare)() = nullptr) {
    EXPECT_TRUE(initAppDefaults());
    gAppState.hInstance = GetModuleHandleA(nullptr);
    gAdapters = adapters;
    setDisplayDeviceSource(testAdapters);
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", scenario);
    Probelux* plx = Probelux::getInstance();
    started = plx->startupEx(1, 0, 0, 32, 32, 4, 6, true);
    gAppState.gpuCount = static_cast<int>(plx->getNumGpus());
    gAppState.physXVersion = plx->getPhysXVersion();
    if (prepare) prepare();
    m_parent = CreateWindowA("STATIC", "parent", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    page = CreateDialogParamA(gAppState.hInstance, MAKEINTRESOURCEA(IDD_GPU_PAGE), m_parent, gpuPageProc, 0);
    gAppState.gpuPage = page;
  }
  ~PageInProcess() {
    gAppState.gpuPage = nullptr;
    if (page) DestroyWindow(page);
    DestroyWindow(m_parent);
    Probelux::getInstance()->shutdown();
    Probelux::releaseInstance();
    setDisplayDeviceSource(nullptr);
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
  }
  PageInProcess(const PageInProcess&) = delete;
  PageInProcess& operator=(const PageInProcess&) = delete;

  std::string text(int id) const {
    char buffer[512] = "";
    GetDlgItemTextA(page, id, buffer, sizeof(buffer));
    return buffer;
  }
  bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
  int listCount() const { return static_cast<int>(SendDlgItemMessageA(page, IDC_GPU_LIST, CB_GETCOUNT, 0, 0)); }
  std::string listItem(int i) const {
    char buffer[256] = "";
    if (SendDlgItemMessageA(page, IDC_GPU_LIST, CB_GETLBTEXTLEN, i, 0) < 255)
      SendDlgItemMessageA(page, IDC_GPU_LIST, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }

  bool started = false;
  HWND page = nullptr;

private:
  HWND m_parent = nullptr;
};

TEST(GpuPageInProcess, NoGraphicsHardware) {
  PageInProcess p("", "none");
  ASSERT_NE(p.page, nullptr);
  EXPECT_FALSE(Probelux::getInstance()->hasGraphicsHardware());
  EXPECT_EQ(p.text(IDC_GPU_DRIVER), "No graphics driver detected!");
  EXPECT_STREQ(gAppState.gpuDriverText, "No graphics driver detected!");
  EXPECT_STREQ(gAppState.primaryAdapterName, "");
  EXPECT_EQ(p.text(IDC_GPU_OPENGL).rfind("Core: ", 0), 0u) << p.text(IDC_GPU_OPENGL);
  for (int id : {IDC_GPU_MEMORY, IDC_GPU_CODENAME, IDC_GPU_BIOS, IDC_GPU_DEVICE_ID, IDC_GPU_OPENCL,
                 IDC_GPU_VULKAN, IDC_GPU_CUDA, IDC_GPU_TEMPERATURE, IDC_GPU_FAN, IDC_GPU_LOAD}) {
    EXPECT_EQ(p.text(id), "") << id;
    EXPECT_FALSE(p.enabled(id)) << id;
  }
  EXPECT_EQ(p.listCount(), 0);
  EXPECT_EQ(gAppState.temperatureRefresh, 0) << "the timer no longer reads the temperature";
  EXPECT_EQ(gAppState.gpuPageReady, 1);

  // What the main dialog's timer does leaves the page as it is.
  updateGpuTemperature();
  updateGpuLiveValues(p.page, gAppState.selectedGpuIndex);
  EXPECT_EQ(p.text(IDC_GPU_DRIVER), "No graphics driver detected!");
  EXPECT_FALSE(p.enabled(IDC_GPU_TEMPERATURE));
  EXPECT_FALSE(selectGpu(p.page, 0));
}

TEST(GpuPageInProcess, TwoNvidiaGpusInSliAndNoOtherAdapter) {
  // Two display devices of identical boards; the driver reports two physical
  // GPUs and one logical GPU.
  PageInProcess p("NN", "two");
  ASSERT_TRUE(p.started);
  ASSERT_NE(p.page, nullptr);
  ASSERT_EQ(gAppState.gpuCount, 2);
  ASSERT_EQ(p.listCount(), 2);
  EXPECT_EQ(p.listItem(0), "GPU 1: NVIDIA GeForce GTX 1080");
  EXPECT_EQ(p.text(IDC_GPU_MULTI_GPU), "SLI enabled (2 physical GPUs)");
  EXPECT_TRUE(p.enabled(IDC_GPU_MULTI_GPU));
  EXPECT_TRUE(p.enabled(IDC_GPU_MULTI_GPU_LABEL));
  EXPECT_EQ(p.text(IDC_GPU_TEMPERATURE), "54.0\xB0" "C / 129.2\xB0" "F");

  // The second board: its own temperature through the timer's reader.
  SendDlgItemMessageA(p.page, IDC_GPU_LIST, CB_SETCURSEL, 1, 0);
  SendMessageA(p.page, WM_COMMAND, MAKEWPARAM(IDC_GPU_LIST, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(p.page, IDC_GPU_LIST)));
  EXPECT_EQ(gAppState.selectedGpuIndex, 1);
  EXPECT_EQ(p.text(IDC_GPU_MULTI_GPU), "SLI enabled (2 physical GPUs)");
  updateGpuTemperature();
  EXPECT_EQ(p.text(IDC_GPU_TEMPERATURE), "57.0\xB0" "C / 134.6\xB0" "F");
  EXPECT_FLOAT_EQ(readGpuTemperature(1), 57.0f);
  EXPECT_FLOAT_EQ(readGpuTemperature(2), 0.0f) << "no such GPU";
}

// ---- status lines matched by vendor and PCI bus --------------------------------------

// PhysX as its installer records it, removed again when the case ends (also
// when a previous run left it behind).
class PhysXInstalled {
public:
  PhysXInstalled(DWORD version, const char* selection) {
    remove();
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key) != ERROR_SUCCESS) return;
    RegSetValueExA(key, "PhysX Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof(version));
    RegSetValueExA(key, "HwSelection", 0, REG_SZ, reinterpret_cast<const BYTE*>(selection),
                   static_cast<DWORD>(std::strlen(selection) + 1));
    RegCloseKey(key);
    written = true;
  }
  ~PhysXInstalled() { remove(); }
  PhysXInstalled(const PhysXInstalled&) = delete;
  PhysXInstalled& operator=(const PhysXInstalled&) = delete;
  bool written = false;

private:
  static void remove() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey); }
  static constexpr const char* kKey = "SOFTWARE\\AGEIA Technologies";
};

// OpenCL GPU devices of two makers on buses 1 and 2, and one CUDA device on
// bus 2, as the collectors would have found them.
CudaDeviceInfo gCudaDevices[1];

void addOpenCLGpu(OpenCLPlatformInfo& platform, const char* name, uint32_t vendor, int32_t bus, uint64_t type) {
  OpenCLDeviceInfo d;
  snprintf(d.name, sizeof(d.name), "%s", name);
  snprintf(d.version, sizeof(d.version), "OpenCL 3.0 CUDA");
  d.type = type;
  d.vendorId = vendor;
  d.pciBusId = bus;
  d.maxComputeUnits = 20;
  d.maxClockFrequency = 1733;
  platform.devices.push_back(d);
  platform.deviceCount = static_cast<uint32_t>(platform.devices.size());
}

void prepareDevices() {
  OpenCLPlatformInfo platform;
  snprintf(platform.name, sizeof(platform.name), "Test platform");
  addOpenCLGpu(platform, "CPU first", 0x10DE, 1, 2);             // not a GPU
  addOpenCLGpu(platform, "Other maker on bus 1", 0x1002, 1, 4);  // another vendor
  addOpenCLGpu(platform, "Board on bus 2", 0x10DE, 2, 4);
  addOpenCLGpu(platform, "Board on bus 1", 0x10DE, 1, 4);
  gAppState.openclInventory.platforms.push_back(platform);
  gAppState.openclInventory.platformCount = 1;

  gCudaDevices[0] = CudaDeviceInfo{};
  snprintf(gCudaDevices[0].name, sizeof(gCudaDevices[0].name), "Board on bus 2");
  gCudaDevices[0].pciBusId = 2;
  gCudaDevices[0].computeCapabilityMajor = 6;
  gCudaDevices[0].computeCapabilityMinor = 1;
  gCudaDevices[0].multiprocessorCount = 20;
  gCudaDevices[0].clockRate = 1733500;
  gAppState.cudaDevices = gCudaDevices;
  gAppState.cudaDeviceCount = 1;
}

void forgetDevices() {
  gAppState.openclInventory.platforms.clear();
  gAppState.openclInventory.platformCount = 0;
  gAppState.cudaDevices = nullptr;
  gAppState.cudaDeviceCount = 0;
}

void choose(HWND page, int i) {
  SendDlgItemMessageA(page, IDC_GPU_LIST, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_GPU_LIST, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_GPU_LIST)));
}

TEST(GpuPageInProcess, OpenCLAndCudaLinesFollowTheGpusBus) {
  PhysXInstalled physX(0x0209, "GPU");
  ASSERT_TRUE(physX.written);
  {
    PageInProcess p("NN", "two", prepareDevices);
    ASSERT_TRUE(p.started);
    ASSERT_EQ(gAppState.gpuCount, 2);
    EXPECT_EQ(p.text(IDC_GPU_OPENCL), "OpenCL 3.0 CUDA - Board on bus 1 - CUs:20@1733MHz");
    EXPECT_TRUE(p.enabled(IDC_GPU_OPENCL_LABEL));
    EXPECT_EQ(p.text(IDC_GPU_CUDA), "No CUDA support");
    EXPECT_FALSE(p.enabled(IDC_GPU_CUDA_LABEL));
    // Two NVIDIA GPUs: PhysX runs on "the" GPU only with one of them.
    EXPECT_EQ(p.text(IDC_GPU_PHYSX), "PhysX 521, GPU PhysX supported");
    EXPECT_TRUE(p.enabled(IDC_GPU_PHYSX_LABEL));

    choose(p.page, 1);
    EXPECT_EQ(p.text(IDC_GPU_OPENCL), "OpenCL 3.0 CUDA - Board on bus 2 - CUs:20@1733MHz");
    EXPECT_EQ(p.text(IDC_GPU_CUDA), "Board on bus 2 - CC:6.1 - SMs:20@1733MHz");
    EXPECT_TRUE(p.enabled(IDC_GPU_CUDA_LABEL));
    forgetDevices();
  }
  {
    // One NVIDIA GPU with PhysX on the CPU, then on the GPU.
    PhysXInstalled cpu(0x0209, "CPU");
    PageInProcess p("N", "one");
    ASSERT_TRUE(p.started);
    EXPECT_EQ(p.text(IDC_GPU_PHYSX), "PhysX 521, CPU PhysX");
    EXPECT_EQ(p.text(IDC_GPU_OPENCL), "No GPU support (see the OpenCL panel for more details)");
    EXPECT_FALSE(p.enabled(IDC_GPU_OPENCL));
  }
  {
    PhysXInstalled gpu(0x0209, "GPU");
    PageInProcess p("N", "one");
    ASSERT_TRUE(p.started);
    EXPECT_EQ(p.text(IDC_GPU_PHYSX), "PhysX 521, GPU PhysX: NVIDIA GeForce GTX 1080");
  }
}

// ---- two identical boards behind an Intel primary ---------------------------------------

TEST(GpuPageInProcess, IntelPrimaryWithTwoNvidiaBoardsShowsEachBoardsOwnValues) {
  // The Intel adapter is the primary one and has its own driver; the first
  // board's adapter has another; the second board's has none in the
  // registry. The fake's "pair" boards are two independent GPUs (no SLI)
  // with the same PCI ids and different readings.
  AdapterDriverKeys keys;
  ASSERT_TRUE(keys.set(0, "27.20.100.8681", "9-1-2020"));
  ASSERT_TRUE(keys.set(1, "31.0.15.1694", "6-23-2022"));
  PageInProcess p("INN", "pair");
  ASSERT_TRUE(p.started);
  ASSERT_EQ(gAppState.gpuCount, 3);
  EXPECT_STREQ(Probelux::getInstance()->getDisplayDriverVersion(), "27.20.100.8681");

  struct Field {
    int id;
    const char* values[2];  // GPU 1, GPU 2 of the list
  };
  const Field fields[] = {
      {IDC_GPU_DRIVER, {"R441.61 (r440_00) / 31.0.15.1694 (6-23-2022)", "R441.61 (r440_00)"}},
      {IDC_GPU_MULTI_GPU,
       {"no multi-GPU support (3 physical GPUs)", "no multi-GPU support (3 physical GPUs)"}},
      {IDC_GPU_MEMORY,
       {"8192MB GDDR5X (MICRON), bus width: 256-bit", "9216MB GDDR5 (Hynix), bus width: 384-bit"}},
      {IDC_GPU_BIOS, {"86.04.17.00.80", "86.04.17.00.81"}},
      {IDC_GPU_TEMPERATURE, {"54.0\xB0" "C / 129.2\xB0" "F", "57.0\xB0" "C / 134.6\xB0" "F"}},
      {IDC_GPU_FAN, {"40% / 1650 RPM", "47% / 1750 RPM"}},
      {IDC_GPU_LOAD, {"37.0%", "47.0%"}},
      {IDC_GPU_CURRENT_CLOCK, {"core: 1500 MHz, mem: 5005 MHz", "core: 1511 MHz, mem: 5027 MHz"}},
      {IDC_GPU_MAX_CLOCK,
       {"base: 1607 MHz, boost: 1733 MHz, mem: 5005 MHz",
        "base: 1618 MHz, boost: 1744 MHz, mem: 5027 MHz"}},
      {IDC_GPU_VDDC, {"1.043V", "1.063V"}},
      {IDC_GPU_POWER,
       {"current: 45.0 % TDP, target: 100.0 % TDP", "current: 50.0 % TDP, target: 90.0 % TDP"}},
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    choose(p.page, i);
    ASSERT_EQ(gAppState.selectedGpuIndex, i);
    for (const Field& f : fields) EXPECT_EQ(p.text(f.id), f.values[i]) << f.id;
    EXPECT_FALSE(p.enabled(IDC_GPU_MULTI_GPU));
  }
}

// ---- the Vulkan device of a GPU ------------------------------------------------------------

TEST(GpuPageRules, VulkanDeviceFollowsTheBusWhereTheDriverGivesIt) {
  auto device = [](uint32_t vendor, uint32_t id, int bus) {
    VulkanDeviceInfo d;
    d.vendorId = vendor;
    d.deviceId = id;
    d.pciBus = bus;
    return d;
  };
  // Two identical boards (the driver lists bus 2 first), another maker's
  // GPU, and a board whose driver gives no bus.
  const std::vector<VulkanDeviceInfo> devices = {
      device(0x10DE, 0x1B80, 2), device(0x10DE, 0x1B80, 1), device(0x1002, 0x67DF, 1),
      device(0x10DE, 0x1C03, -1)};
  const struct {
    uint32_t vendor, id;
    int bus;
    int expected;
  } rows[] = {
      {0x10DE, 0x1B80, 1, 1},  {0x10DE, 0x1B80, 2, 0},  {0x10DE, 0x1B80, 3, -1},
      {0x10DE, 0x1B80, -1, 0},  // a GPU without a bus id: the first of its kind
      {0x1002, 0x67DF, 1, 2},  {0x10DE, 0x1C03, 5, 3},  // no bus from the driver: ids only
      {0x8086, 0x3E9B, 0, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.bus);
    EXPECT_EQ(findVulkanDeviceOfGpu(devices, r.vendor, r.id, r.bus), r.expected) << std::hex << r.vendor << ":" << r.id;
  }
}

} // namespace
