// OpenCL collector against the real runtime under Wine (pocl): the records
// must say what the OpenCL API itself answers to the same queries. The
// direct answers come from the entry points of the same "OpenCL.dll",
// called without the loader.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CollectorTestLog.h"
#include "OpenCLCollector.h"
#include "OpenCLLoader.h"
#include "collectors_res.h"

namespace {

// The four signatures follow the OpenCL C API, with CL_API_CALL as part of each pointer type. In a
// 32-bit Windows build that macro selects stdcall, and a pointer declared without it would leave
// the stack unbalanced after a call.
typedef cl_int(CL_API_CALL *PFN_GetPlatformIDs)(cl_uint, cl_platform_id *, cl_uint *);
typedef cl_int(CL_API_CALL *PFN_GetPlatformInfo)(cl_platform_id, cl_platform_info, size_t, void *,
                                                 size_t *);
typedef cl_int(CL_API_CALL *PFN_GetDeviceIDs)(cl_platform_id, cl_device_type, cl_uint,
                                              cl_device_id *, cl_uint *);
typedef cl_int(CL_API_CALL *PFN_GetDeviceInfo)(cl_device_id, cl_device_info, size_t, void *,
                                               size_t *);

// The OpenCL API reached directly.
struct DirectCL {
  PFN_GetPlatformIDs getPlatformIDs = nullptr;
  PFN_GetPlatformInfo getPlatformInfo = nullptr;
  PFN_GetDeviceIDs getDeviceIDs = nullptr;
  PFN_GetDeviceInfo getDeviceInfo = nullptr;

  // Borrows the module without taking a reference, so the pointers are good only while somebody
  // else keeps the library loaded. The tests build a DirectCL after detectOpenCL and use it before
  // releaseOpenCL.
  explicit DirectCL(HMODULE m) {
    // The step through void * keeps the compiler from warning about a cast between unrelated
    // function types.
    getPlatformIDs = reinterpret_cast<PFN_GetPlatformIDs>(
        reinterpret_cast<void *>(GetProcAddress(m, "clGetPlatformIDs")));
    getPlatformInfo = reinterpret_cast<PFN_GetPlatformInfo>(
        reinterpret_cast<void *>(GetProcAddress(m, "clGetPlatformInfo")));
    getDeviceIDs = reinterpret_cast<PFN_GetDeviceIDs>(
        reinterpret_cast<void *>(GetProcAddress(m, "clGetDeviceIDs")));
    getDeviceInfo = reinterpret_cast<PFN_GetDeviceInfo>(
        reinterpret_cast<void *>(GetProcAddress(m, "clGetDeviceInfo")));
  }

  // Asks for the count first, then for that many handles. The count starts at 0, so a failed first
  // call gives an empty list. The order is the runtime's own, and the tests pair it by index with
  // inventory.platforms.
  std::vector<cl_platform_id> platforms() const {
    cl_uint n = 0;
    getPlatformIDs(0, nullptr, &n);
    std::vector<cl_platform_id> ids(n);
    // With no platform there is nothing to fetch, and an empty vector may hand out a null data
    // pointer.
    if (n)
      getPlatformIDs(n, ids.data(), nullptr);
    return ids;
  }
  // The size the runtime reports includes the terminating NUL. For "abc" it is 4, so the buffer
  // holds four characters, and the return through c_str() drops the NUL. If it stayed, the string
  // would have length 4 and differ from the record's "abc".
  std::string platformText(cl_platform_id p, cl_platform_info param) const {
    size_t size = 0;
    getPlatformInfo(p, param, 0, nullptr, &size);
    std::string text(size, '\0');
    getPlatformInfo(p, param, size, &text[0], nullptr);
    return std::string(text.c_str());
  }
  // OpenCL answers CL_DEVICE_NOT_FOUND for a platform without devices, and that becomes an empty
  // list here rather than a test failure. Handles keep the runtime's order, which
  // DevicesMatchTheRuntime relies on when it compares by index.
  std::vector<cl_device_id> devices(cl_platform_id p) const {
    cl_uint n = 0;
    if (getDeviceIDs(p, CL_DEVICE_TYPE_ALL, 0, nullptr, &n) != CL_SUCCESS)
      return {};
    std::vector<cl_device_id> ids(n);
    getDeviceIDs(p, CL_DEVICE_TYPE_ALL, n, ids.data(), nullptr);
    return ids;
  }
  std::string deviceText(cl_device_id d, cl_device_info param) const {
    size_t size = 0;
    getDeviceInfo(d, param, 0, nullptr, &size);
    std::string text(size, '\0');
    getDeviceInfo(d, param, size, &text[0], nullptr);
    return std::string(text.c_str());
  }
  // Reads an integer answer of at most 8 bytes. The variable starts at zero and the runtime fills
  // its first bytes, so on little-endian Windows a 4-byte answer reads back as the same number. A
  // refused query fails the test with the parameter's number, yet the function still returns 0 and
  // the caller goes on.
  uint64_t deviceValue(cl_device_id d, cl_device_info param, size_t size) const {
    uint64_t value = 0;
    EXPECT_EQ(CL_SUCCESS, getDeviceInfo(d, param, size, &value, nullptr)) << param;
    return value;
  }
};

// What the collector should keep of an extension string.
std::vector<std::string> expectedExtensions(const std::string &text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string name;
  // Extraction skips runs of whitespace, so double or trailing blanks give no empty names. "ab
  // cl_khr_icd" leaves only "cl_khr_icd", as "ab" is shorter than three characters. The splitting
  // is done here independently of splitOpenCLExtensions, so that a mistake there cannot hide
  // itself.
  while (in >> name)
    if (name.size() >= 3)
      names.push_back(name.substr(0, 127));
  return names;
}

// The text fields of the records keep at most 127 characters; the runtime's answer has to be cut
// the same way before comparing. Shorter text passes unchanged.
std::string cut127(const std::string &s) { return s.substr(0, 127); }

// ---- load and release --------------------------------------------------------

TEST(OpenCLCollectorLifetime, LibraryHeldFromScanUntilRelease) {
  // If something else had already loaded the library, the check after the release could not tell
  // whether the collector let go of it.
  ASSERT_EQ(nullptr, GetModuleHandleA("OpenCL.dll"));
  OpenCLInventory inventory;
  // The log is shared between tests; a line left by an earlier scan could satisfy the check below.
  testLogLines().clear();
  detectOpenCL(inventory, OpenCLScanOptions(), testLogSink);
  ASSERT_GE(inventory.platformCount, 1);
  EXPECT_TRUE(testLogHas("Found " + std::to_string(inventory.platformCount) +
                         " OpenCL-capable platform."));
  EXPECT_NE(nullptr, oclGetLibrary());
  // GetModuleHandleA adds no reference, so looking the module up does not keep it loaded past the
  // release.
  EXPECT_EQ(oclGetLibrary(), GetModuleHandleA("OpenCL.dll"));

  // True means there was something to release. The second call at the end of the test finds an
  // empty inventory and returns false.
  EXPECT_TRUE(releaseOpenCL(inventory));
  EXPECT_EQ(0, inventory.platformCount);
  EXPECT_TRUE(inventory.platforms.empty());
  EXPECT_EQ(nullptr, oclGetLibrary());
  EXPECT_EQ(nullptr, GetModuleHandleA("OpenCL.dll"));
  // The cache went with the library.
  cl_uint count = 5;
  // The 5 is a marker: a runtime that was really called would overwrite it with its platform
  // count. Getting -1 with the marker intact shows that the wrapper neither used a stale pointer
  // nor loaded the library again.
  EXPECT_EQ(-1, oclGetPlatformIDs(0, nullptr, &count));
  EXPECT_EQ(5u, count);
  EXPECT_FALSE(releaseOpenCL(inventory));
}

TEST(OpenCLCollectorLifetime, PlatformExtensionsCanBeLeftOut) {
  OpenCLInventory inventory;
  OpenCLScanOptions options;
  // The option covers the platform's list alone; the device's extensions are still read, as the
  // checks below require. This scan also passes a null log sink.
  options.readPlatformExtensions = false;
  detectOpenCL(inventory, options, nullptr);
  ASSERT_GE(inventory.platformCount, 1);
  EXPECT_TRUE(inventory.platforms[0].extensions.empty());
  ASSERT_GE(inventory.platforms[0].deviceCount, 1u);
  EXPECT_FALSE(inventory.platforms[0].devices[0].extensions.empty());
  EXPECT_TRUE(releaseOpenCL(inventory));
}

// ---- the records against the runtime -------------------------------------------

class OpenCLCollectorRuntime : public ::testing::Test {
protected:
  // One scan serves every test of this fixture. It runs before the first of them, and the library
  // then stays loaded until TearDownTestSuite, so handles and entry points remain usable in
  // between. The tests only read the records.
  static void SetUpTestSuite() {
    testLogLines().clear();
    detectOpenCL(inventory, OpenCLScanOptions(), testLogSink);
    // A copy, because testLogLines() is shared and other tests clear it.
    log = testLogLines();
  }
  static void TearDownTestSuite() { releaseOpenCL(inventory); }

  // Static, since googletest builds a new fixture object for each test and ordinary members would
  // lose the scan.
  static OpenCLInventory inventory;
  static std::vector<std::string> log;
};
OpenCLInventory OpenCLCollectorRuntime::inventory;
std::vector<std::string> OpenCLCollectorRuntime::log;

// Compares whole lines, so leading blanks, dashes and tabs count. It takes the list as an argument
// and thus serves both the saved log and the lines read from the dialog.
bool logged(const std::vector<std::string> &log, const std::string &line) {
  for (const std::string &l : log)
    if (l == line)
      return true;
  return false;
}

TEST_F(OpenCLCollectorRuntime, PlatformsMatchTheRuntime) {
  ASSERT_NE(nullptr, oclGetLibrary());
  DirectCL cl(oclGetLibrary());
  std::vector<cl_platform_id> ids = cl.platforms();
  // Must stop the test on a mismatch, because the loop indexes inventory.platforms by the
  // runtime's count.
  ASSERT_EQ(ids.size(), static_cast<size_t>(inventory.platformCount));
  for (size_t i = 0; i < ids.size(); ++i) {
    const OpenCLPlatformInfo &p = inventory.platforms[i];
    EXPECT_EQ(ids[i], p.platformId);
    EXPECT_EQ(ids[i], getOpenCLPlatformId(inventory, static_cast<int>(i)));
    EXPECT_EQ(cut127(cl.platformText(ids[i], CL_PLATFORM_NAME)), p.name);
    EXPECT_EQ(cut127(cl.platformText(ids[i], CL_PLATFORM_VENDOR)), p.vendor);
    EXPECT_EQ(cut127(cl.platformText(ids[i], CL_PLATFORM_VERSION)), p.version);
    EXPECT_EQ(cut127(cl.platformText(ids[i], CL_PLATFORM_PROFILE)), p.profile);
    EXPECT_EQ(expectedExtensions(cl.platformText(ids[i], CL_PLATFORM_EXTENSIONS)), p.extensions);
    EXPECT_TRUE(logged(log, std::string("CL_PLATFORM_VERSION => ") + p.version));
    EXPECT_EQ(cl.devices(ids[i]).size(), p.deviceCount);
    EXPECT_EQ(p.devices.size(), p.deviceCount);
  }
  // The first index past the end and a negative one must both give null instead of reading outside
  // the vector.
  EXPECT_EQ(nullptr, getOpenCLPlatformId(inventory, inventory.platformCount));
  EXPECT_EQ(nullptr, getOpenCLPlatformId(inventory, -1));
}

TEST_F(OpenCLCollectorRuntime, DevicesMatchTheRuntime) {
  DirectCL cl(oclGetLibrary());
  std::vector<cl_platform_id> platforms = cl.platforms();
  // One row per numeric query: the parameter, the size in bytes of the answer, and a reader that
  // widens the record's field to 64 bits. Sizes are 4 for cl_uint and cl_bool, 8 for cl_ulong and
  // bit fields, and sizeof(size_t) where the answer depends on a 32-bit or 64-bit build. Too small
  // a size makes the runtime refuse the query, which deviceValue reports.
  struct Value {
    cl_device_info param;
    size_t size;
    std::function<uint64_t(const OpenCLDeviceInfo &)> field;
  } values[] = {
      {CL_DEVICE_TYPE, sizeof(cl_device_type), [](const OpenCLDeviceInfo &d) { return d.type; }},
      {CL_DEVICE_VENDOR_ID, 4, [](const OpenCLDeviceInfo &d) { return d.vendorId; }},
      {CL_DEVICE_MAX_COMPUTE_UNITS, 4, [](const OpenCLDeviceInfo &d) { return d.maxComputeUnits; }},
      {CL_DEVICE_MAX_CLOCK_FREQUENCY, 4, [](const OpenCLDeviceInfo &d) { return d.maxClockFrequency; }},
      {CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, 4,
       [](const OpenCLDeviceInfo &d) { return d.maxWorkItemDimensions; }},
      {CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(size_t),
       [](const OpenCLDeviceInfo &d) { return d.maxWorkGroupSize; }},
      {CL_DEVICE_ADDRESS_BITS, 4, [](const OpenCLDeviceInfo &d) { return d.addressBits; }},
      {CL_DEVICE_MAX_MEM_ALLOC_SIZE, 8, [](const OpenCLDeviceInfo &d) { return d.maxMemAllocSize; }},
      {CL_DEVICE_GLOBAL_MEM_SIZE, 8, [](const OpenCLDeviceInfo &d) { return d.globalMemBytes; }},
      {CL_DEVICE_MAX_PARAMETER_SIZE, sizeof(size_t),
       [](const OpenCLDeviceInfo &d) { return d.maxParameterSize; }},
      {CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE, 4,
       [](const OpenCLDeviceInfo &d) { return d.globalMemCachelineSize; }},
      {CL_DEVICE_GLOBAL_MEM_CACHE_SIZE, 8,
       [](const OpenCLDeviceInfo &d) { return d.globalMemCacheSize; }},
      {CL_DEVICE_ERROR_CORRECTION_SUPPORT, 4,
       [](const OpenCLDeviceInfo &d) { return d.errorCorrectionSupport; }},
      {CL_DEVICE_LOCAL_MEM_SIZE, 8, [](const OpenCLDeviceInfo &d) { return d.localMemBytes; }},
      {CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE, 8,
       [](const OpenCLDeviceInfo &d) { return d.maxConstantBufferSize; }},
      {CL_DEVICE_QUEUE_PROPERTIES, 8, [](const OpenCLDeviceInfo &d) { return d.queueProperties; }},
      {CL_DEVICE_IMAGE_SUPPORT, 4, [](const OpenCLDeviceInfo &d) { return d.imageSupport; }},
      {CL_DEVICE_MAX_READ_IMAGE_ARGS, 4, [](const OpenCLDeviceInfo &d) { return d.maxReadImageArgs; }},
      {CL_DEVICE_MAX_WRITE_IMAGE_ARGS, 4,
       [](const OpenCLDeviceInfo &d) { return d.maxWriteImageArgs; }},
      {CL_DEVICE_IMAGE2D_MAX_WIDTH, sizeof(size_t),
       [](const OpenCLDeviceInfo &d) { return d.image2dMaxWidth; }},
      {CL_DEVICE_IMAGE2D_MAX_HEIGHT, sizeof(size_t),
       [](const OpenCLDeviceInfo &d) { return d.image2dMaxHeight; }},
      {CL_DEVICE_IMAGE3D_MAX_WIDTH, sizeof(size_t),
       [](const OpenCLDeviceInfo &d) { return d.image3dMaxWidth; }},
      {CL_DEVICE_IMAGE3D_MAX_HEIGHT, sizeof(size_t),
       [](const OpenCLDeviceInfo &d) { return d.image3dMaxHeight; }},
      {CL_DEVICE_IMAGE3D_MAX_DEPTH, sizeof(size_t),
       [](const OpenCLDeviceInfo &d) { return d.image3dMaxDepth; }},
      {CL_DEVICE_MAX_SAMPLERS, 4, [](const OpenCLDeviceInfo &d) { return d.maxSamplers; }},
      {CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR, 4,
       [](const OpenCLDeviceInfo &d) { return d.preferredVectorWidthChar; }},
      {CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT, 4,
       [](const OpenCLDeviceInfo &d) { return d.preferredVectorWidthShort; }},
      {CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT, 4,
       [](const OpenCLDeviceInfo &d) { return d.preferredVectorWidthInt; }},
      {CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG, 4,
       [](const OpenCLDeviceInfo &d) { return d.preferredVectorWidthLong; }},
      {CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT, 4,
       [](const OpenCLDeviceInfo &d) { return d.preferredVectorWidthFloat; }},
      {CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE, 4,
       [](const OpenCLDeviceInfo &d) { return d.preferredVectorWidthDouble; }},
  };

  // Counts devices over all platforms. Without the check at the end, a runtime with no devices
  // would pass with nothing compared.
  size_t checked = 0;
  for (size_t pi = 0; pi < platforms.size(); ++pi) {
    std::vector<cl_device_id> ids = cl.devices(platforms[pi]);
    const OpenCLPlatformInfo &p = inventory.platforms[pi];
    ASSERT_EQ(ids.size(), p.devices.size());
    for (size_t di = 0; di < ids.size(); ++di, ++checked) {
      const OpenCLDeviceInfo &d = p.devices[di];
      cl_device_id id = ids[di];
      // Adds the device's name to each failure message from this pass of the loop.
      SCOPED_TRACE(d.name);
      EXPECT_EQ(id, d.deviceId);
      EXPECT_EQ(cut127(cl.deviceText(id, CL_DEVICE_NAME)), d.name);
      EXPECT_EQ(cut127(cl.deviceText(id, CL_DEVICE_VENDOR)), d.vendor);
      EXPECT_EQ(cut127(cl.deviceText(id, CL_DEVICE_VERSION)), d.version);
      EXPECT_EQ(cut127(cl.deviceText(id, CL_DRIVER_VERSION)), d.driverVersion);
      EXPECT_EQ(cut127(cl.deviceText(id, CL_DEVICE_PROFILE)), d.profile);
      EXPECT_EQ(expectedExtensions(cl.deviceText(id, CL_DEVICE_EXTENSIONS)), d.extensions);
      for (const Value &v : values)
        EXPECT_EQ(cl.deviceValue(id, v.param, v.size), v.field(d)) << "query 0x" << std::hex
                                                                   << v.param;

      // Room for three dimensions. A device with more would have the runtime refuse the query, and
      // the test would stop here.
      size_t sizes[3] = {};
      ASSERT_EQ(CL_SUCCESS,
                cl.getDeviceInfo(id, CL_DEVICE_MAX_WORK_ITEM_SIZES, sizeof(sizes), sizes, nullptr));
      // A byte comparison, so it also needs workItemMaxSizes to hold elements as wide as size_t.
      EXPECT_EQ(0, std::memcmp(sizes, d.workItemMaxSizes, sizeof(sizes)));
      uint64_t localType = cl.deviceValue(id, CL_DEVICE_LOCAL_MEM_TYPE, 4);
      // Whatever is not CL_LOCAL is expected to read "Global".
      EXPECT_STREQ(localType == CL_LOCAL ? "Local (scratchpad)" : "Global", d.localMemType);
      uint64_t exec = cl.deviceValue(id, CL_DEVICE_EXECUTION_CAPABILITIES, 8);
      // The record holds 1 or 0, not the masked bit, whose own value is 2.
      EXPECT_EQ((exec & CL_EXEC_NATIVE_KERNEL) ? 1u : 0u, d.executeNative);
      // Neither vendor attribute extension: the start values stay.
      if (!openCLDeviceHasExtension(&d, "cl_amd_device_attribute_query")) {
        EXPECT_EQ(-1, d.amdPcieId);
      }
      // Either vendor extension can supply the bus number, so -1 is certain only when both are
      // absent. The AMD id above depends on the AMD extension alone.
      if (!openCLDeviceHasExtension(&d, "cl_amd_device_attribute_query") &&
          !openCLDeviceHasExtension(&d, "cl_nv_device_attribute_query")) {
        EXPECT_EQ(-1, d.pciBusId);
      }
      EXPECT_TRUE(logged(log, std::string("- CL_DEVICE_NAME => ") + d.name));
      EXPECT_TRUE(logged(log, std::string("    CL_DEVICE_VERSION => ") + d.version));
    }
  }
  EXPECT_GE(checked, 1u);
}

TEST_F(OpenCLCollectorRuntime, DeviceQueriesAgreeWithTheRecords) {
  const OpenCLPlatformInfo &p = inventory.platforms[0];
  int cpus = 0, gpus = 0;
  for (const OpenCLDeviceInfo &d : p.devices) {
    // Tests for equality, not for a set bit, as the collector's queries do: a device typed GPU
    // together with DEFAULT counts in neither sum.
    cpus += d.type == CL_DEVICE_TYPE_CPU;
    gpus += d.type == CL_DEVICE_TYPE_GPU;
  }
  EXPECT_EQ(cpus, countOpenCLCpuDevices(inventory, 0));
  EXPECT_EQ(gpus, countOpenCLGpuDevices(inventory, 0));
  EXPECT_EQ(cpus > 0, hasOpenCLCpuDevice(inventory, 0));
  EXPECT_EQ(gpus > 0, hasOpenCLGpuDevice(inventory, 0));
  if (cpus > 0) {
    ASSERT_NE(nullptr, findOpenCLCpuDevice(inventory, 0));
    EXPECT_EQ(static_cast<uint64_t>(CL_DEVICE_TYPE_CPU), findOpenCLCpuDevice(inventory, 0)->type);
  }
  EXPECT_TRUE(isOpenCLAvailable(inventory));
  // at() throws if the device lists no extension, which fails the test instead of reading past the
  // vector.
  const std::string firstExtension = p.devices[0].extensions.at(0);
  EXPECT_TRUE(openCLDeviceHasExtensionAt(inventory, 0, 0, firstExtension.c_str()));
  EXPECT_FALSE(openCLDeviceHasExtensionAt(inventory, 0, 0, "cl_no_such_extension"));
  // deviceCount is the first index past the last device.
  EXPECT_FALSE(openCLDeviceHasExtensionAt(inventory, 0, static_cast<int>(p.deviceCount),
                                          firstExtension.c_str()));
  EXPECT_FALSE(openCLDeviceHasExtensionAt(inventory, 0, 0, nullptr));
}

TEST_F(OpenCLCollectorRuntime, DetailDialogListsTheDevice) {
  // The dialog receives only this object's address through the LPARAM, so the request has to
  // outlive the window. Both live until the end of this test.
  OpenCLDetailsRequest request = {&inventory, 0, 0};
  // A modeless dialog: the call returns once WM_INITDIALOG has been handled, so the list can be
  // read straight away without a message loop. The template comes from the test program's own
  // resources.
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_OPENCL_DETAILS),
                                   nullptr, openclDetailsDialogProc,
                                   reinterpret_cast<LPARAM>(&request));
  ASSERT_NE(nullptr, dialog);
  char caption[128] = {};
  GetWindowTextA(dialog, caption, sizeof(caption));
  EXPECT_STREQ("Spectrine - OpenCL Information", caption);

  HWND list = GetDlgItem(dialog, IDC_OPENCL_DETAILS_LIST);
  ASSERT_NE(nullptr, list);
  std::vector<std::string> shown;
  LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXT takes no buffer length, so the buffer must be larger than the longest line in the
    // list.
    char line[600] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
    shown.push_back(line);
  }
  const OpenCLDeviceInfo &d = inventory.platforms[0].devices[0];
  // The dialog must show exactly what openCLDetailsLines returns. The checks that follow pin some
  // lines to fixed positions, so inserting a line near the top shifts the indexes 1, 6 and 11.
  EXPECT_EQ(openCLDetailsLines(inventory, 0, 0), shown);
  ASSERT_GE(shown.size(), 12u);
  EXPECT_EQ("--------------------------------------", shown[0]);
  EXPECT_EQ(std::string("- CL_PLATFORM_NAME: ") + inventory.platforms[0].name, shown[1]);
  EXPECT_EQ(std::string("- CL_DEVICE_NAME: ") + d.name, shown[6]);
  EXPECT_EQ("- CL_DEVICE_TYPE: " + openCLDeviceTypeText(d.type), shown[11]);
  EXPECT_TRUE(logged(shown, "\t- Number: " + std::to_string(d.extensions.size())));
  // The shift by 20 turns bytes into whole megabytes, rounding down: 8589934592 bytes show as
  // "8192MB".
  EXPECT_TRUE(logged(shown, "- CL_DEVICE_GLOBAL_MEM_SIZE: " +
                                std::to_string(static_cast<int>(d.globalMemBytes >> 20)) + "MB"));

  // Sends the OK command through the dialog procedure first; DestroyWindow then ends the modeless
  // window.
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  DestroyWindow(dialog);
}

// The template is part of the program itself, beside the main dialog's.
TEST(OpenCLDetailDialog, TemplateIsInSpectrine) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path);
  // Keeps the folder with its final separator, then climbs two levels:
  // "C:\b\tests\collectors\t.exe" leads to "C:\b\bin\spectrine.exe". The test therefore depends on
  // this layout of the build folders.
  program = program.substr(0, program.find_last_of("\\/") + 1) + "..\\..\\bin\\spectrine.exe";
  // Loaded as data only: resources can be looked up, but none of the program's code runs.
  HMODULE spectrine = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, spectrine) << program;
  EXPECT_NE(nullptr, FindResourceA(spectrine, MAKEINTRESOURCEA(IDD_OPENCL_DETAILS), RT_DIALOG));
  FreeLibrary(spectrine);
}

// ---- pure functions ---------------------------------------------------------------

TEST(OpenCLCollectorText, ExtensionSplit) {
  // 203 characters long, so the last case has to come back cut to 127.
  const std::string longName = "cl_" + std::string(200, 'x');
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"cl_khr_fp64 cl_khr_icd ", {"cl_khr_fp64", "cl_khr_icd"}},
      {"cl_khr_fp64 cl_khr_icd", {"cl_khr_fp64", "cl_khr_icd"}},
      {"ab cl_khr_icd", {"cl_khr_icd"}},
      {"cl_a  cl_b", {"cl_a", "cl_b"}},
      {"", {}},
      {"   ", {}},
      {longName, {longName.substr(0, 127)}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.names, splitOpenCLExtensions(c.text.c_str())) << '"' << c.text << '"';
  // Kept apart from the table, because c_str() cannot produce a null pointer.
  EXPECT_TRUE(splitOpenCLExtensions(nullptr).empty());
}

TEST(OpenCLCollectorText, DeviceTypeQueriesMatchExactTypes) {
  // Filled by hand, with no runtime behind it: the queries below work from the records alone.
  OpenCLInventory inv;
  inv.platformCount = 1;
  inv.platforms.resize(1);
  OpenCLPlatformInfo &p = inv.platforms[0];
  p.devices.resize(3);
  p.deviceCount = 3;
  // The value is 4 | 1 = 5, which is not equal to CL_DEVICE_TYPE_GPU (4), so the GPU queries pass
  // this device over while the type text still names both bits.
  p.devices[0].type = CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT;
  p.devices[1].type = CL_DEVICE_TYPE_CPU;
  p.devices[2].type = CL_DEVICE_TYPE_CPU;
  copyBoundedText(p.devices[0].name, 127, "gpu+default");

  EXPECT_EQ(nullptr, findOpenCLGpuDevice(inv, 0));
  EXPECT_EQ(0, countOpenCLGpuDevices(inv, 0));
  EXPECT_FALSE(hasOpenCLGpuDevice(inv, 0));
  // The first CPU device wins, here index 1, though the count covers both.
  EXPECT_EQ(&p.devices[1], findOpenCLCpuDevice(inv, 0));
  EXPECT_EQ(2, countOpenCLCpuDevices(inv, 0));
  EXPECT_EQ(nullptr, findOpenCLCpuDevice(inv, 1));
  EXPECT_EQ(0, countOpenCLCpuDevices(inv, -1));
  EXPECT_EQ("GPU / DEFAULT", openCLDeviceTypeText(p.devices[0].type));
  // All four low bits are set. The names come in the order CPU, GPU, ACCELERATOR, DEFAULT,
  // although DEFAULT is the lowest bit.
  EXPECT_EQ("CPU / GPU / ACCELERATOR / DEFAULT", openCLDeviceTypeText(0xF));
  EXPECT_EQ("", openCLDeviceTypeText(0));

  std::vector<std::string> lines = openCLDetailsLines(inv, 0, 0);
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "- CL_DEVICE_TYPE: GPU / DEFAULT") !=
              lines.end());
  // Index 3 is one past the three devices, and platform 1 does not exist; both give an empty list.
  EXPECT_TRUE(openCLDetailsLines(inv, 0, 3).empty());
  EXPECT_TRUE(openCLDetailsLines(inv, 1, 0).empty());
  // A platform whose vendor query failed has no id.
  EXPECT_EQ(nullptr, getOpenCLPlatformId(inv, 0));
  // No platform: nothing to release, nothing available.
  OpenCLInventory none;
  EXPECT_FALSE(isOpenCLAvailable(none));
  EXPECT_FALSE(releaseOpenCL(none));
}

TEST(OpenCLCollectorText, ExtensionTestComparesAtMost127Characters) {
  OpenCLDeviceInfo d;
  // 3 + 124 = 127 characters, the longest name a record keeps. A longer name asked for therefore
  // matches on its first 127, while the short "cl_y" does not, so this is no prefix test.
  const std::string name = "cl_" + std::string(124, 'y');
  d.extensions.push_back(name);
  EXPECT_TRUE(openCLDeviceHasExtension(&d, name.c_str()));
  EXPECT_TRUE(openCLDeviceHasExtension(&d, (name + "_and_more").c_str()));
  EXPECT_FALSE(openCLDeviceHasExtension(&d, "cl_y"));
  EXPECT_FALSE(openCLDeviceHasExtension(nullptr, name.c_str()));
  EXPECT_FALSE(openCLDeviceHasExtension(&d, nullptr));
}

} // namespace
