// The CUDA, OpenCL and Vulkan tabs of the real spectrine.exe under Wine: what
// each shows equals what the runtime answers the test through the same API
// (pocl, lavapipe; the fake nvcuda.dll for CUDA), and a capture of each tab.
#include "SpectrineRun.h"

#include <CL/cl.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

using namespace gpupage;

// Tab positions and page dialogs.
enum { kCudaTab = 2, kOpenCLTab = 3, kVulkanTab = 4 };
// These are looked up with GetDlgItem on the tab control, so they serve as the pages' child window
// ids there.
enum { kCudaPage = 175, kOpenCLPage = 179, kVulkanPage = 194 };

// CUDA page controls.
enum {
  // The ids are written out as numbers, so a change in the program's resources has to be repeated
  // here. They are unique only within a page: 1186 is the bus width here and the platform count on
  // the OpenCL page.
  kCudaCount = 1178, kCudaList = 1153, kCudaName = 1157, kCudaCapability = 1155,
  kCudaMemory = 1159, kCudaClock = 1161, kCudaMemClock = 1184, kCudaBusWidth = 1186,
  kCudaPciBus = 1188, kCudaMultiprocessors = 1163,
};
// One id for each value on the page. The label of a value has the id one lower, which the test
// without CUDA relies on.
const int kCudaFields[] = {1157, 1155, 1159, 1161, 1184, 1192, 1163, 1165, 1167,
                           1169, 1171, 1173, 1175, 1177, 1180, 1186, 1188, 1190};

// OpenCL page controls.
enum {
  kClPlatformCount = 1186, kClPlatformList = 1183, kClVersion = 1188, kClDeviceCount = 1195,
  kClDeviceList = 1194, kClType = 1199, kClDeviceVersion = 1205, kClDriver = 1207,
  kClUnits = 1209, kClClock = 1211, kClGlobalMem = 1215, kClExtensions = 1192,
  kClWorkGroup = 1190, kClDemoGpu = 1237, kClDemoCpu = 1238, kClDetails = 1144,
};

// Vulkan page controls.
enum { kVkInstanceText = 1301, kVkExtensionList = 1286, kVkDeviceList = 1285, kVkDeviceText = 1300 };

// Declared apart from the definition because GCC does not accept the attribute after the parameter
// list of a definition. With it the compiler checks the arguments against the format text.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  // A longer result is cut at 511 characters, so an expected line has to fit within that.
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  return text;
}

// The text of a control of another process, however long.
std::string longText(HWND dlg, int id) {
  HWND control = GetDlgItem(dlg, id);
  DWORD_PTR length = 0;
  // The control belongs to another process, so each message gets a limit of 5000 ms: a program
  // that hangs makes the test fail and not hang with it. A failed message gives an empty text.
  if (!SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length)) return "";
  std::vector<char> buffer(length + 1);
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                      SMTO_NORMAL, 5000, &copied);
  // The length comes from the second message, as the first may report more than is really there.
  // It does not count the terminating zero, and it stays 0 if that message fails.
  return std::string(buffer.data(), copied);
}

// A line of another process's list box, through the wide message with room
// to spare (Wine may answer the ANSI one with a wide text).
std::string listLine(HWND list, int index) {
  std::vector<wchar_t> wide(4096, L'\0');
  DWORD_PTR length = 0;
  // LB_GETTEXT takes no buffer size, so the length has to be checked before the text is fetched:
  // up to 4094 characters are accepted. An index that does not exist answers -1, which the signed
  // comparison catches.
  if (!SendMessageTimeoutW(list, LB_GETTEXTLEN, index, 0, SMTO_NORMAL, 5000, &length) ||
      static_cast<LRESULT>(length) < 0 || length >= wide.size() - 1)
    return "";
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(wide.data()), SMTO_NORMAL,
                      5000, &ignored);
  char text[4096] = "";
  // One byte is held back and the array starts as zeros, so the text stays terminated even when
  // the conversion runs out of room.
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text, sizeof(text) - 1, nullptr, nullptr);
  return text;
}

// A rest without CR LF at the end also counts as a line: "a\r\nb" gives two lines and "a\r\n"
// gives one. An empty text gives none.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    out.push_back(text.substr(start, at - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

bool hasLine(const std::vector<std::string>& all, const std::string& line) {
  for (const std::string& l : all)
    if (l == line) return true;
  return false;
}

// The main dialog on one of the API tabs.
class ApiRun : public SpectrineRun {
public:
  // The pages are children of the tab control, so the page is looked up there and not in the main
  // dialog. The result is null when there is no such page, which callers check before they use it.
  HWND showTab(int tabIndex, int pageId) {
    HWND tab = testdrv::findDescendant(dialog(), "SysTabControl32");
    EXPECT_TRUE(testdrv::selectTab(tab, tabIndex));
    HWND page = GetDlgItem(tab, pageId);
    // The program runs in a process of its own, so it gets time to show and draw the page before a
    // test reads from it.
    testdrv::pause(300);
    return page;
  }
};

// What a capture of a page must show: the page's size, its background where
// no control lies, and every text, frame and field drawn, whatever the fonts.
void capturePage(HWND page, const char* file) {
  // ASSERT macros only leave the function they stand in, and only a void one. Callers therefore
  // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(IsWindowVisible(page));
  testdrv::Image shot = testdrv::captureWindow(page, true);
  RECT client = {};
  GetClientRect(page, &client);
  // A client rectangle starts at 0,0, so its right and bottom edges are the width and height the
  // picture must have.
  ASSERT_EQ(shot.width, client.right);
  ASSERT_EQ(shot.height, client.bottom);
  // The result describes what is not drawn and is empty when all is there. As an EXPECT it does
  // not stop the function, so the picture is saved in that case too.
  EXPECT_EQ(testdrv::dialogDrawnFaults(shot, page), "") << file;
  testdrv::savePng(shot, testdrv::exeDir() + "\\" + file);
}

// ---- CUDA ---------------------------------------------------------------------------

TEST(CudaTab, WithoutCudaEverythingIsEmptyAndDisabled) {
  ApiRun run;
  // The program's directory is prepared before the program is opened. The empty list adds no
  // library, so no fake CUDA driver is there to be found.
  ASSERT_NO_FATAL_FAILURE(run.stage({}));
  ASSERT_NO_FATAL_FAILURE(run.open({}));
  HWND page = run.showTab(kCudaTab, kCudaPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(testdrv::controlText(page, kCudaCount), "Number of CUDA devices: 0");
  EXPECT_FALSE(testdrv::controlEnabled(page, kCudaList));
  for (int field : kCudaFields) {
    EXPECT_EQ(testdrv::controlText(page, field), "") << field;
    EXPECT_FALSE(testdrv::controlEnabled(page, field)) << field;
    EXPECT_FALSE(testdrv::controlEnabled(page, field - 1)) << "label of " << field;
  }
}

TEST(CudaTab, FakeDriverDevices) {
  ApiRun run;
  // The fake driver must be in place before open() starts the program. Its devices are then
  // described by an environment value.
  ASSERT_NO_FATAL_FAILURE(run.stage({"nvcuda.dll"}));
  // Device 0 has 2 GiB and a core clock of 1,733,000 kHz; device 1 the
  // fake's defaults (2 GiB + 1 MiB, 1,500,001 kHz).
  ASSERT_NO_FATAL_FAILURE(
      run.open({{"FAKE_NVCUDA_DEVICES", "6.1,28,5505000,352,1733000;7.5,40,7000000,256"}}));
  HWND page = run.showTab(kCudaTab, kCudaPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(testdrv::controlText(page, kCudaCount), "Number of CUDA devices: 2");
  HWND list = GetDlgItem(page, kCudaList);
  ASSERT_EQ(comboItems(list), 2);
  EXPECT_EQ(comboItem(list, 0), "1: Fake CUDA Device 0");
  EXPECT_EQ(comboItem(list, 1), "2: Fake CUDA Device 1");
  // The first entry, 6.1,28,5505000,352,1733000, gives capability, multiprocessors, memory clock
  // in kHz, bus width and core clock. The second stops after the bus width and takes the default
  // clock: 1500001 / 1000 truncates to 1500. Cores depend on the capability: 28 x 128 = 3584 for
  // 6.1, 40 x 64 = 2560 for 7.5.
  const struct {
    int id;
    const char* first;
    const char* second;
  } rows[] = {
      {kCudaName, "Fake CUDA Device 0", "Fake CUDA Device 1"},
      {kCudaCapability, "6.1", "7.5"},
      {kCudaMemory, "2048 MB", "2049 MB"},
      {kCudaClock, "1733 MHz", "1500 MHz"},
      {kCudaMemClock, "5505 MHz", "7000 MHz"},
      {kCudaBusWidth, "352-bit", "256-bit"},
      {kCudaPciBus, "1", "2"},
      {kCudaMultiprocessors, "28 (3584 cores)", "40 (2560 cores)"},
  };
  // No device has been chosen yet, so this also checks that the page starts on the first one.
  for (const auto& r : rows) {
    EXPECT_EQ(testdrv::controlText(page, r.id), r.first) << r.id;
    EXPECT_TRUE(testdrv::controlEnabled(page, r.id)) << r.id;
  }
  ASSERT_NO_FATAL_FAILURE(capturePage(page, "apipages_cuda.png"));
  // The choice comes after the capture, so the picture shows device 0. The same rows are then read
  // again, and each must have changed to the second device's value.
  ASSERT_TRUE(testdrv::selectComboItem(list, 1));
  testdrv::pause(200);
  for (const auto& r : rows) EXPECT_EQ(testdrv::controlText(page, r.id), r.second) << r.id;
}

// ---- OpenCL -------------------------------------------------------------------------

struct CLDevice {
  std::string name, version, driver;
  // Each number has the type that clGetDeviceInfo writes for its query, because sizeof of the
  // member is passed as the size. The zeros stay where a query fails.
  cl_device_type type = 0;
  cl_uint units = 0, clock = 0;
  cl_ulong globalMem = 0, globalCache = 0;
  size_t workGroup = 0;
};

struct CLPlatform {
  std::string name, version, profile;
  std::vector<CLDevice> devices;
};

// Every platform and device as OpenCL.dll answers this process.
std::vector<CLPlatform> queryOpenCL() {
  std::vector<CLPlatform> out;
  // Loaded by name at run time, so this test program starts without OpenCL too. The list is then
  // empty and the caller's first check fails.
  HMODULE lib = LoadLibraryA("OpenCL.dll");
  if (!lib) return out;
  // CL_API_CALL has to be part of each pointer type: in a 32-bit Windows program it selects
  // stdcall, and a call by another convention would upset the stack.
  typedef cl_int(CL_API_CALL * GetPlatforms)(cl_uint, cl_platform_id*, cl_uint*);
  typedef cl_int(CL_API_CALL * GetPlatformInfo)(cl_platform_id, cl_platform_info, size_t, void*, size_t*);
  typedef cl_int(CL_API_CALL * GetDevices)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
  typedef cl_int(CL_API_CALL * GetDeviceInfo)(cl_device_id, cl_device_info, size_t, void*, size_t*);
  auto getPlatforms = reinterpret_cast<GetPlatforms>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetPlatformIDs")));
  auto platformInfo = reinterpret_cast<GetPlatformInfo>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetPlatformInfo")));
  auto getDevices = reinterpret_cast<GetDevices>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetDeviceIDs")));
  auto deviceInfo = reinterpret_cast<GetDeviceInfo>(reinterpret_cast<void*>(GetProcAddress(lib, "clGetDeviceInfo")));
  cl_uint count = 0;
  // The usual two steps: a call without a buffer gives the count, then a second one fills a vector
  // of that size.
  if (getPlatforms && getPlatforms(0, nullptr, &count) == CL_SUCCESS && count > 0) {
    std::vector<cl_platform_id> ids(count);
    getPlatforms(count, ids.data(), nullptr);
    for (cl_platform_id id : ids) {
      CLPlatform p;
      char text[1024] = {};
      // One byte less than the buffer is offered, so the zero at its end always stays.
      platformInfo(id, CL_PLATFORM_NAME, sizeof(text) - 1, text, nullptr);
      p.name = text;
      // The buffer is used again for each text. Clearing it makes a failed query give an empty
      // string and not the previous answer.
      std::memset(text, 0, sizeof(text));
      platformInfo(id, CL_PLATFORM_VERSION, sizeof(text) - 1, text, nullptr);
      p.version = text;
      std::memset(text, 0, sizeof(text));
      platformInfo(id, CL_PLATFORM_PROFILE, sizeof(text) - 1, text, nullptr);
      p.profile = text;
      cl_uint n = 0;
      // A platform without devices answers with an error code here. It is still added to the
      // result, with an empty device list.
      if (getDevices(id, CL_DEVICE_TYPE_ALL, 0, nullptr, &n) == CL_SUCCESS && n > 0) {
        std::vector<cl_device_id> devices(n);
        getDevices(id, CL_DEVICE_TYPE_ALL, n, devices.data(), nullptr);
        for (cl_device_id dev : devices) {
          CLDevice d;
          std::memset(text, 0, sizeof(text));
          deviceInfo(dev, CL_DEVICE_NAME, sizeof(text) - 1, text, nullptr);
          d.name = text;
          std::memset(text, 0, sizeof(text));
          deviceInfo(dev, CL_DEVICE_VERSION, sizeof(text) - 1, text, nullptr);
          d.version = text;
          std::memset(text, 0, sizeof(text));
          deviceInfo(dev, CL_DRIVER_VERSION, sizeof(text) - 1, text, nullptr);
          d.driver = text;
          deviceInfo(dev, CL_DEVICE_TYPE, sizeof(d.type), &d.type, nullptr);
          deviceInfo(dev, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(d.units), &d.units, nullptr);
          deviceInfo(dev, CL_DEVICE_MAX_CLOCK_FREQUENCY, sizeof(d.clock), &d.clock, nullptr);
          deviceInfo(dev, CL_DEVICE_GLOBAL_MEM_SIZE, sizeof(d.globalMem), &d.globalMem, nullptr);
          deviceInfo(dev, CL_DEVICE_GLOBAL_MEM_CACHE_SIZE, sizeof(d.globalCache), &d.globalCache, nullptr);
          deviceInfo(dev, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(d.workGroup), &d.workGroup, nullptr);
          p.devices.push_back(d);
        }
      }
      out.push_back(p);
    }
  }
  // By now all answers are copied into strings and numbers. No OpenCL handle leaves the function,
  // so nothing depends on the library afterwards.
  FreeLibrary(lib);
  return out;
}

TEST(OpenCLTab, ShowsWhatTheRuntimeAnswers) {
  const std::vector<CLPlatform> platforms = queryOpenCL();
  ASSERT_FALSE(platforms.empty());
  // The first platform's first device is what the page shows at the start, and p.devices[0] is
  // read below without another check.
  ASSERT_FALSE(platforms[0].devices.empty());
  ApiRun run;
  ASSERT_NO_FATAL_FAILURE(run.stage({}));
  ASSERT_NO_FATAL_FAILURE(run.open({}));
  HWND page = run.showTab(kOpenCLTab, kOpenCLPage);
  ASSERT_NE(page, nullptr);

  EXPECT_EQ(testdrv::controlText(page, kClPlatformCount),
            format("Number of CL platforms: %d", static_cast<int>(platforms.size())));
  HWND list = GetDlgItem(page, kClPlatformList);
  ASSERT_EQ(comboItems(list), static_cast<int>(platforms.size()));
  for (size_t i = 0; i < platforms.size(); ++i)
    EXPECT_EQ(comboItem(list, static_cast<int>(i)), format("%d: %s", static_cast<int>(i) + 1, platforms[i].name.c_str()));

  const CLPlatform& p = platforms[0];
  EXPECT_EQ(testdrv::controlText(page, kClVersion), p.version + " " + p.profile);
  EXPECT_EQ(testdrv::controlText(page, kClDeviceCount),
            format("Number of CL devices: %d", static_cast<int>(p.devices.size())));
  HWND devices = GetDlgItem(page, kClDeviceList);
  ASSERT_EQ(comboItems(devices), static_cast<int>(p.devices.size()));
  for (size_t i = 0; i < p.devices.size(); ++i)
    EXPECT_EQ(comboItem(devices, static_cast<int>(i)), format("%d: %s", static_cast<int>(i) + 1, p.devices[i].name.c_str()));

  const CLDevice& d = p.devices[0];
  // The CPU bit is tested before the GPU bit, the same order the page's rule follows for a type
  // with both.
  EXPECT_EQ(testdrv::controlText(page, kClType),
            (d.type & CL_DEVICE_TYPE_CPU) ? "CPU" : (d.type & CL_DEVICE_TYPE_GPU) ? "GPU" : "");
  EXPECT_EQ(testdrv::controlText(page, kClDeviceVersion), d.version);
  EXPECT_EQ(testdrv::controlText(page, kClDriver), d.driver);
  EXPECT_EQ(testdrv::controlText(page, kClUnits), std::to_string(d.units));
  EXPECT_EQ(testdrv::controlText(page, kClClock), std::to_string(d.clock) + "MHz");
  // Shifting right by 20 and by 10 turns bytes into MB and KB and drops the remainder: 6442450944
  // >> 20 is 6144.
  EXPECT_EQ(testdrv::controlText(page, kClGlobalMem),
            format("%lluMB (Cache: %lluKB)", static_cast<unsigned long long>(d.globalMem >> 20),
                   static_cast<unsigned long long>(d.globalCache >> 10)));
  EXPECT_EQ(testdrv::controlText(page, kClWorkGroup), std::to_string(d.workGroup));
  // The extension count is not queried above, so this asks only that it is not zero.
  EXPECT_NE(testdrv::controlText(page, kClExtensions), "0");
  EXPECT_TRUE(testdrv::controlEnabled(page, kClDetails));

  // The demo device lists: one entry per device of each kind, or disabled.
  int cpus = 0, gpus = 0;
  for (const CLDevice& dev : p.devices) {
    if (dev.type == CL_DEVICE_TYPE_CPU) ++cpus;
    if (dev.type == CL_DEVICE_TYPE_GPU) ++gpus;
  }
  const struct {
    int id, count;
  } demo[] = {{kClDemoCpu, cpus}, {kClDemoGpu, gpus}};
  for (const auto& c : demo) {
    // A kind without devices must leave its list disabled, so entries are counted only where there
    // are some. The demo lists number their devices from 0, unlike the device list above, which
    // starts at 1.
    EXPECT_EQ(testdrv::controlEnabled(page, c.id), c.count > 0) << c.id;
    if (c.count > 0) {
      EXPECT_EQ(comboItems(GetDlgItem(page, c.id)), c.count) << c.id;
      EXPECT_EQ(comboItem(GetDlgItem(page, c.id), 0), "dev 0") << c.id;
    }
  }
  ASSERT_NO_FATAL_FAILURE(capturePage(page, "apipages_opencl.png"));

  // "More OpenCL information..." opens the detail dialog on the shown device.
  ASSERT_TRUE(testdrv::postCommand(page, kClDetails));
  // #32770 is the window class Windows gives to dialogs, so the process id and the title have to
  // tell this one from others.
  HWND details = testdrv::waitForWindow(run.process().pid(), "#32770", "- OpenCL Information",
                                        kWindowTimeoutMs);
  ASSERT_NE(details, nullptr);
  HWND detailLines = GetDlgItem(details, 1225);
  bool named = false;
  // A line that cannot be read comes back empty and simply does not match; one matching line is
  // enough.
  for (int i = 0; i < testdrv::listBoxCount(detailLines); ++i)
    named = named || listLine(detailLines, i) == "- CL_DEVICE_NAME: " + d.name;
  EXPECT_TRUE(named);
  PostMessageA(details, WM_COMMAND, IDOK, 0);
  // Closing happens in the other process, so this waits up to 50 x 100 ms, 5 seconds, and goes on
  // as soon as the window is gone.
  for (int i = 0; i < 50 && IsWindow(details); ++i) testdrv::pause(100);
  EXPECT_FALSE(IsWindow(details));
}

// ---- Vulkan ---------------------------------------------------------------------------

struct VkFacts {
  // Becomes true only when an instance was made and at least one device was listed, so a caller
  // that has checked it may use devices[0].
  bool found = false;
  uint32_t instanceExtensions = 0;
  std::vector<VkPhysicalDeviceProperties> devices;
  VkPhysicalDeviceFeatures features = {};
};

VkFacts queryVulkan() {
  VkFacts facts;
  HMODULE lib = LoadLibraryA("vulkan-1.dll");
  if (!lib) return facts;
  auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
      reinterpret_cast<void*>(GetProcAddress(lib, "vkGetInstanceProcAddr")));
  // Without an instance, vkGetInstanceProcAddr answers only for the global functions, such as
  // these two. The others are asked for below with the instance that has been created.
  auto create = reinterpret_cast<PFN_vkCreateInstance>(
      reinterpret_cast<void*>(getProc(nullptr, "vkCreateInstance")));
  auto instanceExtensions = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
      reinterpret_cast<void*>(getProc(nullptr, "vkEnumerateInstanceExtensionProperties")));
  // With no array to fill, the call only writes the number of extensions.
  instanceExtensions(nullptr, &facts.instanceExtensions, nullptr);
  VkApplicationInfo app = {};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo ci = {};
  ci.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  ci.pApplicationInfo = &app;
  VkInstance instance = VK_NULL_HANDLE;
  if (create && create(&ci, nullptr, &instance) == VK_SUCCESS) {
    auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
        reinterpret_cast<void*>(getProc(instance, "vkEnumeratePhysicalDevices")));
    auto props = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        reinterpret_cast<void*>(getProc(instance, "vkGetPhysicalDeviceProperties")));
    auto features = reinterpret_cast<PFN_vkGetPhysicalDeviceFeatures>(
        reinterpret_cast<void*>(getProc(instance, "vkGetPhysicalDeviceFeatures")));
    auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(
        reinterpret_cast<void*>(getProc(instance, "vkDestroyInstance")));
    uint32_t count = 0;
    enumerate(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> gpus(count);
    if (count > 0 && enumerate(instance, &count, gpus.data()) == VK_SUCCESS) {
      for (VkPhysicalDevice gpu : gpus) {
        VkPhysicalDeviceProperties p;
        props(gpu, &p);
        facts.devices.push_back(p);
      }
      // Features are read for the first device only, as that is the one the page shows when it
      // opens.
      features(gpus[0], &facts.features);
      facts.found = true;
    }
    // The instance must go before the library is unloaded, as its destroy function lives there.
    // The facts are plain copies and remain valid.
    destroy(instance, nullptr);
  }
  FreeLibrary(lib);
  return facts;
}

// The lines between a heading and the next empty line (or the end).
std::vector<std::string> block(const std::vector<std::string>& all, const std::string& heading) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < all.size() && all[i] != heading) ++i;
  // The first step skips the heading. If the heading was not found, i is then past the end, the
  // loop does not run and the result is empty, which the callers' size checks turn into a failure.
  for (++i; i < all.size() && !all[i].empty(); ++i) out.push_back(all[i]);
  return out;
}

TEST(VulkanTab, ShowsWhatTheRuntimeAnswersAndTheReportAgrees) {
  const VkFacts vk = queryVulkan();
  ASSERT_TRUE(vk.found);
  const VkPhysicalDeviceProperties& p = vk.devices[0];
  const VkPhysicalDeviceLimits& l = p.limits;

  ApiRun run;
  ASSERT_NO_FATAL_FAILURE(run.stage({}));
  ASSERT_NO_FATAL_FAILURE(run.open({}));
  HWND page = run.showTab(kVulkanTab, kVulkanPage);
  ASSERT_NE(page, nullptr);

  const std::vector<std::string> instance = crlfLines(longText(page, kVkInstanceText));
  ASSERT_FALSE(instance.empty());
  // The same number is checked in two places, in the heading of the text and as the number of
  // entries in the list box.
  EXPECT_EQ(instance[0], format("Instance extensions: %u", vk.instanceExtensions));
  EXPECT_EQ(testdrv::listBoxCount(GetDlgItem(page, kVkExtensionList)),
            static_cast<int>(vk.instanceExtensions));

  HWND list = GetDlgItem(page, kVkDeviceList);
  ASSERT_EQ(comboItems(list), static_cast<int>(vk.devices.size()));
  for (size_t i = 0; i < vk.devices.size(); ++i)
    EXPECT_EQ(comboItem(list, static_cast<int>(i)), format("%d: %s", static_cast<int>(i) + 1, vk.devices[i].deviceName));

  const std::string deviceText = longText(page, kVkDeviceText);
  std::printf("Vulkan device text: %u of at most 16383 characters\n",
              static_cast<unsigned>(deviceText.size()));
  const std::vector<std::string> text = crlfLines(deviceText);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], std::string("- name: ") + p.deviceName);
  // The values come from this process's own query and are formatted here independently of the
  // page's code. %4X pads a short id with spaces, not zeros.
  const std::string expected[] = {
      format("- device id: %4X - %4X", p.vendorID, p.deviceID),
      format("- API version: %u.%u.%u", VK_VERSION_MAJOR(p.apiVersion), VK_VERSION_MINOR(p.apiVersion),
             VK_VERSION_PATCH(p.apiVersion)),
      format("- driver version (raw): %u", p.driverVersion),
      format(" maxImageDimension2D: %u", l.maxImageDimension2D),
      format(" maxPerStageDescriptorStorageBuffers: %u", l.maxPerStageDescriptorStorageBuffers),
      format(" maxComputeWorkGroupSize: <%u; %u; %u>", l.maxComputeWorkGroupSize[0],
             l.maxComputeWorkGroupSize[1], l.maxComputeWorkGroupSize[2]),
      format(" maxViewportDimensions: <%u; %u>", l.maxViewportDimensions[0], l.maxViewportDimensions[1]),
      format(" pointSizeRange: <%f ; %f>", static_cast<double>(l.pointSizeRange[0]),
             static_cast<double>(l.pointSizeRange[1])),
      format(" timestampPeriod: %f", static_cast<double>(l.timestampPeriod)),
      format(" bufferImageGranularity: %llu", static_cast<unsigned long long>(l.bufferImageGranularity)),
      // Signed limits keep their sign (-32 style values, not 4294967264).
      format(" minTexelOffset: %d", l.minTexelOffset),
      format(" minTexelGatherOffset: %d", l.minTexelGatherOffset),
      format(" nonCoherentAtomSize: %llu", static_cast<unsigned long long>(l.nonCoherentAtomSize)),
      format("  geometryShader: %s", vk.features.geometryShader ? "true" : "false"),
      format("  tessellationShader: %s", vk.features.tessellationShader ? "true" : "false"),
      format("  shaderFloat64: %s", vk.features.shaderFloat64 ? "true" : "false"),
      format("  sparseBinding: %s", vk.features.sparseBinding ? "true" : "false"),
  };
  for (const std::string& line : expected) EXPECT_TRUE(hasLine(text, line)) << line;
  // Makes sure the runtime really reports a negative value, as otherwise the sign check above
  // would prove nothing.
  EXPECT_LT(l.minTexelOffset, 0);
  // Entry 12 is the nonCoherentAtomSize line, which has to end the text. Adding or removing an
  // entry before it in the list means changing this index.
  EXPECT_EQ(text.back(), expected[12]);

  // All 55 features in the structure's order, each with the runtime's value.
  const std::vector<std::string> features = block(text, "- features:");
  ASSERT_EQ(features.size(), 55u);
  EXPECT_EQ(features.front().rfind("  robustBufferAccess: ", 0), 0u);
  EXPECT_EQ(features.back().rfind("  inheritedQueries: ", 0), 0u);
  VkBool32 bits[55];
  // Holds only if the structure is exactly 55 values of 4 bytes, 220 in all, with nothing between
  // them. The copy below depends on it to read feature i as bits[i].
  static_assert(sizeof(bits) == sizeof(vk.features), "55 features");
  std::memcpy(bits, &vk.features, sizeof(bits));
  for (size_t i = 0; i < 55; ++i) {
    const std::string value = bits[i] ? ": true" : ": false";
    // Compares the end of the line only. "  geometryShader: true" has 22 characters and ": true"
    // has 6, so the comparison starts at 16. The min makes a line shorter than the value start at
    // 0, where the subtraction would otherwise wrap and substr would throw.
    EXPECT_EQ(features[i].substr(features[i].size() - std::min(features[i].size(), value.size())), value)
        << features[i];
  }

  const std::vector<std::string> limits = block(text, "- limits:");
  // One line for each member: a limit with several values, such as maxComputeWorkGroupSize, takes
  // a single line. The block runs to the end of the text.
  ASSERT_EQ(limits.size(), 106u);
  ASSERT_NO_FATAL_FAILURE(capturePage(page, "apipages_vulkan.png"));
  // The dialog is closed before the same program is started again from the same directory for the
  // report.
  run.close();

  // The report lists the very same limits and features with the same values
  // (its pairs in square brackets).
  testdrv::RunResult exported =
      testdrv::run(run.dir().file("spectrine.exe"),
                   "/exp_txt_report /append_timestamp_to_report /no_online_check", run.dir().path(), 120000);
  // The run has 120000 ms, two minutes, to end. The report is read only after that, when the
  // program has finished writing it.
  ASSERT_TRUE(exported.finished);
  const std::vector<std::string> report =
      crlfLines(testdrv::readFile(run.dir().file("_report.txt")));
  ASSERT_FALSE(report.empty());
  // Takes a copy of each line, since the brackets are changed in place: " maxViewportDimensions:
  // <16384; 8192>" becomes " maxViewportDimensions: [16384; 8192]". The line keeps its own leading
  // space, which is why the prefix below ends at the dash.
  for (std::string line : limits) {
    for (char& c : line) {
      if (c == '<') c = '[';
      if (c == '>') c = ']';
    }
    EXPECT_TRUE(hasLine(report, "    -" + line)) << line;
  }
  // Feature lines begin with two spaces. These are dropped and the report's own indent is put in
  // front: "  sparseBinding: true" is looked for as "    - sparseBinding: true".
  for (const std::string& line : features)
    EXPECT_TRUE(hasLine(report, "    - " + line.substr(2))) << line;
}

} // namespace
