// The CUDA, OpenCL and Vulkan pages' rules as tables, and the pages in this
// process on records the test makes (two OpenCL platforms, no CUDA, no
// Vulkan, two Vulkan devices), created on a hidden parent as the main
// dialog creates them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AppState.h"
#include "Pages.h"
#include "VulkanCapsTable.h"
#include "pages/CudaPage.h"
#include "pages/OpenCLPage.h"
#include "pages/VulkanPage.h"
#include "spectrine_page_cuda_res.h"
#include "spectrine_page_opencl_res.h"
#include "spectrine_page_vulkan_res.h"
#include "spectrine_res.h"

namespace {

// Splits at each CR LF pair and drops the pair, so "a\r\n\r\n" gives "a" and an empty line. A lone
// CR or LF stays in its line as an ordinary character. At the last character p[1] reads the
// terminating zero, so a final CR is kept as text too.
std::vector<std::string> lines(const char* text) {
  std::vector<std::string> out;
  std::string line;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r' && p[1] == '\n') {
      out.push_back(line);
      line.clear();
      ++p;
    } else {
      line += *p;
    }
  }
  // Text after the last CR LF is not returned but reported as a failure, and the lines found so
  // far still go back to the caller. An empty text passes and gives an empty vector, on which a
  // caller must not use back().
  EXPECT_TRUE(line.empty()) << "text not ended by CR LF: " << line;
  return out;
}

// Compares whole lines, so the leading spaces that indent a line are part of what is checked.
bool hasLine(const std::vector<std::string>& all, const std::string& line) {
  for (const std::string& l : all)
    if (l == line) return true;
  return false;
}

// ---- CUDA ---------------------------------------------------------------------------

CudaDeviceInfo cudaDevice() {
  CudaDeviceInfo d = {};
  std::snprintf(d.name, sizeof(d.name), "GeForce Test");
  // This is 2^31, one more than a signed 32-bit number holds: read as signed it would turn
  // negative, read as unsigned and divided by 1048576 it gives 2048.
  d.totalMem = 2147483648u;
  d.clockRate = 1733000;
  // Divided by 1000 this leaves 999, the largest remainder there is, so rounding would show 5006
  // where the row expects 5005.
  d.memoryClockRate = 5005999;
  d.memoryBandwidth = 320;
  d.multiprocessorCount = 20;
  d.totalCores = 2560;
  d.computeCapabilityMajor = 6;
  d.computeCapabilityMinor = 1;
  d.warpSize = 32;
  d.maxThreadsPerBlock = 1024;
  d.maxThreadsDim[0] = 1024, d.maxThreadsDim[1] = 1024, d.maxThreadsDim[2] = 64;
  d.maxGridDim[0] = 2147483647, d.maxGridDim[1] = 65535, d.maxGridDim[2] = 65535;
  d.sharedMemPerBlock = 49152;
  d.regsPerBlock = 65536;
  d.textureAlign = 512;
  d.totalConstantMemory = 65536;
  d.memoryBusWidth = 256;
  d.pciBusId = 1;
  // One byte short of 2 MiB: 2097151 / 1024 is 2047 with 1023 left over, so this field too tells
  // truncation from rounding.
  d.l2CacheSize = 2097151;
  return d;
}

TEST(CudaPageRules, EveryFieldFromTheRecord) {
  const CudaDeviceInfo d = cudaDevice();
  const struct {
    int id;
    const char* text;
  } rows[] = {
      {IDC_CUDA_NAME, "GeForce Test"},
      {IDC_CUDA_COMPUTE_CAPABILITY, "6.1"},
      {IDC_CUDA_TOTAL_MEMORY, "2048 MB"},  // 2 GiB of unsigned bytes
      {IDC_CUDA_CORE_CLOCK, "1733 MHz"},   // 1,733,000 kHz
      {IDC_CUDA_MEMORY_CLOCK, "5005 MHz"}, // truncated, not rounded
      {IDC_CUDA_BANDWIDTH, "320 GB/s"},
      {IDC_CUDA_MULTIPROCESSORS, "20 (2560 cores)"},
      {IDC_CUDA_WARP_SIZE, "32"},
      {IDC_CUDA_THREADS_PER_BLOCK, "1024"},
      {IDC_CUDA_BLOCK_DIM, "1024 x 1024 x 64"},
      {IDC_CUDA_GRID_SIZE, "2147483647 x 65535 x 65535"},
      {IDC_CUDA_SHARED_MEMORY, "48 KB"},
      {IDC_CUDA_REGISTERS, "65536"},
      {IDC_CUDA_TEXTURE_ALIGNMENT, "512 bytes"},
      {IDC_CUDA_TOTAL_CONSTANT, "64 KB"},
      {IDC_CUDA_BUS_WIDTH, "256-bit"},
      {IDC_CUDA_PCI_BUS_ID, "1"},
      {IDC_CUDA_L2_CACHE, "2047 KB"},
  };
  // Compares counts only: a field added to kCudaPageFields without a row here stops the test
  // before the loop. A row repeated in place of another would not be noticed.
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), sizeof(kCudaPageFields) / sizeof(kCudaPageFields[0]));
  for (const auto& r : rows) {
    // The buffer starts with other text, so a call that returns true without writing anything
    // fails the comparison below.
    char text[128] = "junk";
    EXPECT_TRUE(formatCudaField(r.id, d, text, sizeof(text))) << r.id;
    EXPECT_STREQ(text, r.text) << r.id;
  }
  char text[16] = "junk";
  // The device count is not a field of a device record. Such an id must give false and also empty
  // the buffer, so that old text cannot reach a control.
  EXPECT_FALSE(formatCudaField(IDC_CUDA_DEVICE_COUNT, d, text, sizeof(text)));
  EXPECT_STREQ(text, "");
  // A name filling its whole field (no terminating zero) stays within it.
  CudaDeviceInfo full = d;
  // The equality below also needs the 512-byte output to be larger than the name field, as
  // otherwise the output buffer would cut the name and not the field's own length.
  std::memset(full.name, 'N', sizeof(full.name));
  char name[512];
  formatCudaField(IDC_CUDA_NAME, full, name, sizeof(name));
  EXPECT_EQ(std::strlen(name), sizeof(full.name));
}

// ---- OpenCL -------------------------------------------------------------------------

TEST(OpenCLPageRules, TypeAndFields) {
  // The type is a set of bits, 2 for a CPU and 4 for a GPU. With both set (6) the CPU wins, a
  // further bit (1 | 4) does not hide the GPU, and a type with neither bit gives an empty text,
  // not a null pointer.
  const struct {
    uint64_t type;
    const char* text;
  } types[] = {{2, "CPU"}, {4, "GPU"}, {6, "CPU"}, {8, ""}, {0, ""}, {1 | 4, "GPU"}};
  for (const auto& t : types) EXPECT_STREQ(openCLPageDeviceType(t.type), t.text) << t.type;

  OpenCLDeviceInfo d;
  d.type = 2;
  std::snprintf(d.version, sizeof(d.version), "OpenCL 3.0 PoCL");
  std::snprintf(d.driverVersion, sizeof(d.driverVersion), "3.1");
  d.maxComputeUnits = 8;
  d.maxClockFrequency = 2400;
  // 6442450944 bytes, shown as 6144MB. Kept in 32 bits it would wrap to 2147483648 and show
  // 2048MB.
  d.globalMemBytes = 6ull << 30;  // beyond 32 bits
  d.globalMemCacheSize = 32768;
  d.localMemBytes = 524288;
  // One byte short of 1 MiB: 1048575 / 1024 truncates to the 1023KB expected below.
  d.maxConstantBufferSize = 1048575;
  d.maxSamplers = 16;
  d.image2dMaxWidth = 16384, d.image2dMaxHeight = 8192;
  d.image3dMaxWidth = 2048, d.image3dMaxHeight = 1024, d.image3dMaxDepth = 512;
  d.extensions = {"cl_khr_fp64", "cl_khr_icd", "cl_khr_byte_addressable_store"};
  d.workItemMaxSizes[0] = 4096, d.workItemMaxSizes[1] = 2048, d.workItemMaxSizes[2] = 1024;
  d.maxWorkGroupSize = 4096;
  const struct {
    int id;
    const char* text;
  } rows[] = {
      {IDC_CL_TYPE, "CPU"},
      {IDC_CL_VERSION, "OpenCL 3.0 PoCL"},
      {IDC_CL_DRIVER, "3.1"},
      {IDC_CL_COMPUTE_UNITS, "8"},
      {IDC_CL_CLOCK, "2400MHz"},
      {IDC_CL_GLOBAL_MEMORY, "6144MB (Cache: 32KB)"},
      {IDC_CL_LOCAL_MEMORY, "512KB"},
      {IDC_CL_CONSTANT_BUFFER, "1023KB"},
      {IDC_CL_MAX_SAMPLERS, "16"},
      {IDC_CL_IMAGE_2D, "16384 x 8192"},
      {IDC_CL_IMAGE_3D, "2048 x 1024 x 512"},
      {IDC_CL_EXTENSION_COUNT, "3"},
      {IDC_CL_WORK_ITEM_SIZES, "4096 x 2048 x 1024"},
      {IDC_CL_WORK_GROUP_SIZE, "4096"},
  };
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]),
            sizeof(kOpenCLDeviceFields) / sizeof(kOpenCLDeviceFields[0]));
  for (const auto& r : rows) {
    char text[128] = "junk";
    EXPECT_TRUE(formatOpenCLField(r.id, d, text, sizeof(text))) << r.id;
    EXPECT_STREQ(text, r.text) << r.id;
  }
}

// ---- Vulkan ---------------------------------------------------------------------------

VulkanDeviceInfo vulkanDevice() {
  // The tests count on the members left unset here being zero or empty: DeviceTextLines expects
  // maxImageDimension1D to show as 0 and the layer count to be 0.
  VulkanDeviceInfo d;
  d.name = "Test GPU";
  d.vendorId = 0x1002;
  d.deviceId = 0x67DF;
  d.driverVersion = 8388708;
  d.apiMajor = 1, d.apiMinor = 3, d.apiPatch = 230;
  d.deviceTypeName = "VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU";
  // Heaps are shown counting from 1 and memory types from 0: the second entry here becomes "
  // heap2: 16384MB", while the type with index 0 becomes " mem type 0".
  d.memoryHeaps = {{0, 8192}, {1, 16384}};
  VulkanMemoryTypeInfo type;
  type.index = 0;
  type.heapIndex = 0;
  type.propertyFlags = 1;
  type.propertyNames = {"VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT"};
  d.memoryTypes = {type};
  d.extensions = {{"VK_KHR_swapchain", 70}};
  // The first and the last feature of the structure are true and those between stay false, so a
  // table shifted by one member would show at either end.
  d.features.robustBufferAccess = VK_TRUE;
  d.features.inheritedQueries = VK_TRUE;
  d.limits.maxImageDimension2D = 16384;
  // Negative values show whether the limit is read as signed; as unsigned, the -8 below would
  // print as 4294967288.
  d.limits.minTexelOffset = -32;
  d.limits.minTexelGatherOffset = -8;
  d.limits.maxPerStageDescriptorStorageBuffers = 1048576;
  d.limits.maxComputeWorkGroupSize[0] = 1024;
  d.limits.maxComputeWorkGroupSize[1] = 512;
  d.limits.maxComputeWorkGroupSize[2] = 64;
  d.limits.pointSizeRange[0] = 1.0f;
  // 255.875 has an exact binary form, so the six decimals printed are exactly 255.875000.
  d.limits.pointSizeRange[1] = 255.875f;
  d.limits.maxViewportDimensions[0] = 16384;
  d.limits.maxViewportDimensions[1] = 8192;
  d.limits.minMemoryMapAlignment = 64;
  // This is the last member of the limits structure. Its line ends the whole device text, and
  // tests look for it at the end to prove that nothing was cut off.
  d.limits.nonCoherentAtomSize = 128;
  d.limits.timestampPeriod = 1.5f;
  return d;
}

// Takes the id as a plain number and casts it, so that a test can also pass ids beyond the name
// table, such as 10 and 99. The texts are the same for every id.
VkPhysicalDeviceDriverPropertiesKHR driverProperties(uint32_t id) {
  VkPhysicalDeviceDriverPropertiesKHR p = {};
  p.driverID = static_cast<VkDriverId>(id);
  std::snprintf(p.driverName, sizeof(p.driverName), "radv");
  std::snprintf(p.driverInfo, sizeof(p.driverInfo), "Mesa 22.3.6");
  p.conformanceVersion.major = 1;
  p.conformanceVersion.minor = 2;
  p.conformanceVersion.subminor = 3;
  p.conformanceVersion.patch = 4;
  return p;
}

TEST(VulkanPageText, DeviceTextLines) {
  VulkanDeviceInfo d = vulkanDevice();
  d.driverProperties = driverProperties(3);
  VulkanPageText t;
  buildVulkanDeviceText(t, d);
  const std::vector<std::string> all = lines(t.text());
  const char* expected[] = {
      "- name: Test GPU",
      "- device id: 1002 - 67DF",
      "- device type: VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU",
      "- driver version (raw): 8388708",
      "- API version: 1.3.230",
      "- driver properties (VK_KHR_driver_properties):",
      "  -> driver name: radv",
      "  -> driver ID: VK_DRIVER_ID_MESA_RADV_KHR (3)",
      "  -> driver conformance version: 1.2.4.3:",
      "  -> driver info: Mesa 22.3.6",
      "- memory heap count: 2",
      " heap2: 16384MB",
      " mem type 0 - heap index : 0 - property flag : 1",
      " > mem property: VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT",
      "- extensions: 1",
      "  1/ VK_KHR_swapchain (ver:70)",
      "- layers: 0",
      "  robustBufferAccess: true",
      "  fullDrawIndexUint32: false",
      "  inheritedQueries: true",
      " maxImageDimension2D: 16384",
      " maxPerStageDescriptorStorageBuffers: 1048576",
      " maxComputeWorkGroupSize: <1024; 512; 64>",
      " maxViewportDimensions: <16384; 8192>",
      " pointSizeRange: <1.000000 ; 255.875000>",
      " minMemoryMapAlignment: 64",
      " timestampPeriod: 1.500000",
      " minTexelOffset: -32",
      " minTexelGatherOffset: -8",
  };
  for (const char* line : expected) EXPECT_TRUE(hasLine(all, line)) << line << "\n" << t.text();
  EXPECT_EQ(all.back(), " nonCoherentAtomSize: 128");
  // 2.0 is what the raw version would give in NVIDIA's layout, as 8388708 is (2 << 22) + 100. The
  // vendor id here is 0x1002, so the line must not appear.
  EXPECT_FALSE(hasLine(all, "- driver version (NVIDIA): 2.0"));

  // The features, then the limits, each in the structure's order and complete.
  size_t features = 0, limits = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == "- features:") features = i;
    if (all[i] == "- limits:") limits = i;
  }
  // Zero stands for "heading not found". No heading can really be at index 0, since the name line
  // comes first.
  ASSERT_GT(features, 0u);
  // Between the two headings lie one line per feature and one separating line. With 55 features
  // and the first heading at index 20, the second is at 20 + 1 + 55 + 1 = 77.
  ASSERT_EQ(limits, features + 1 + kVulkanFeatureCount + 1);
  // Nothing may follow the limits, so an extra or a missing line anywhere in that block changes
  // the total.
  EXPECT_EQ(all.size(), limits + 1 + kVulkanLimitCount);
  EXPECT_EQ(all[features + 1], "  robustBufferAccess: true");
  EXPECT_EQ(all[limits + 1], " maxImageDimension1D: 0");
}

TEST(VulkanPageText, DriverBlockVendorLineAndDriverIds) {
  const struct {
    uint32_t vendor;
    uint32_t driverId;
    bool nvidiaLine;
    const char* idLine;  // null: no driver block
  } rows[] = {
      {0x10DE, 4, true, "  -> driver ID: VK_DRIVER_ID_NVIDIA_PROPRIETARY_KHR (4)"},
      {0x1002, 0, false, nullptr},
      {0x10005, 9, false, "  -> driver ID: VK_DRIVER_ID_ARM_PROPRIETARY_KHR (9)"},
      // Beyond the table: the number without a name.
      {0x10005, 10, false, "  -> driver ID:  (10)"},
      {0x10005, 99, false, "  -> driver ID:  (99)"},
  };
  for (const auto& r : rows) {
    VulkanDeviceInfo d = vulkanDevice();
    d.vendorId = r.vendor;
    // NVIDIA's packing puts the major number from bit 22 up and the minor number from bit 14 up.
    // Each row gets this same version and the same decoded fields, so the rows differ only in
    // vendor id and driver properties.
    d.driverVersion = (471u << 22) | (11u << 14);
    d.nvDriverMajor = 471, d.nvDriverMinor = 11;
    d.driverProperties = driverProperties(r.driverId);
    // driverProperties(0) would still fill in the driver's name and info, so the whole structure
    // is cleared for the row that expects no driver block.
    if (r.driverId == 0) d.driverProperties = {};
    VulkanPageText t;
    buildVulkanDeviceText(t, d);
    const std::vector<std::string> all = lines(t.text());
    EXPECT_EQ(hasLine(all, "- driver version (NVIDIA): 471.11"), r.nvidiaLine) << r.vendor;
    // Checks both ways: the heading must be there when the row names an id line, and must be
    // absent when it does not.
    EXPECT_EQ(hasLine(all, "- driver properties (VK_KHR_driver_properties):"), r.idLine != nullptr);
    if (r.idLine) {
      EXPECT_TRUE(hasLine(all, r.idLine)) << t.text();
    }
  }
  // An unknown id gives an empty text, never null, since the result goes into a formatted line.
  // The table ends at 9, so 10 is the first id past it, and the largest 32-bit value tries the
  // bound at its far end.
  EXPECT_STREQ(vulkanDriverIdName(10), "");
  EXPECT_STREQ(vulkanDriverIdName(0xFFFFFFFFu), "");
  EXPECT_STREQ(vulkanDriverIdName(1), "VK_DRIVER_ID_AMD_PROPRIETARY_KHR");
}

TEST(VulkanPageText, DriverTextsStayBounded) {
  VulkanDeviceInfo d = vulkanDevice();
  d.name = std::string(300, 'n');
  d.driverProperties = driverProperties(1);
  // Driver texts that fill their arrays without a terminating zero.
  std::memset(d.driverProperties.driverName, 'd', sizeof(d.driverProperties.driverName));
  // The two arrays are neighbours in the structure, so an unbounded read of the name would run on
  // into the info text.
  std::memset(d.driverProperties.driverInfo, 'i', sizeof(d.driverProperties.driverInfo));
  d.extensions = {{std::string(400, 'e'), 1}};
  VulkanPageText t;
  buildVulkanDeviceText(t, d);
  const std::vector<std::string> all = lines(t.text());
  ASSERT_GT(all.size(), 3u);
  // The prefix "- name: " takes 8 characters of the line's limit and the rest goes to the name.
  // The limit does not count the CR LF, which lines() has already removed.
  EXPECT_EQ(all[0], "- name: " + std::string(kVulkanPageLineChars - 8, 'n'));
  size_t checked = 0;
  for (const std::string& l : all) {
    EXPECT_LE(l.size(), kVulkanPageLineChars);
    // rfind with start position 0 tests whether the line begins with the prefix. These three lines
    // have too much text, so each must be cut at exactly the limit, neither earlier nor later.
    if (l.rfind("  -> driver name: ", 0) == 0 || l.rfind("  -> driver info: ", 0) == 0 ||
        l.rfind("  1/ eee", 0) == 0) {
      EXPECT_EQ(l.size(), kVulkanPageLineChars) << l;
      ++checked;
    }
  }
  // Without this count the loop would also pass if none of the three lines had been written.
  EXPECT_EQ(checked, 3u);
  EXPECT_EQ(all.back(), " nonCoherentAtomSize: 128");
}

TEST(VulkanPageText, FullTextDropsWhatNoLongerFits) {
  VulkanPageText t;
  const std::string line(98, 'x');  // 100 characters with CR LF
  // The loop ends at the first line that is refused, so appendLine has to return false once a line
  // no longer fits, or the test would not end.
  size_t kept = 0;
  while (t.appendLine("%s", line.c_str())) ++kept;
  // With a limit of 16383 characters, for example, 163 lines fit and 83 characters are left over.
  EXPECT_EQ(kept, kVulkanPageTextChars / 100);
  // A refused line must leave the length as it was: a line goes in whole or not at all, with no
  // partial text behind the last CR LF.
  EXPECT_EQ(t.length(), kept * 100);
  EXPECT_EQ(std::strlen(t.text()), t.length());
  // A shorter line still fits where a long one did not.
  EXPECT_TRUE(t.appendLine("short"));
  EXPECT_LE(t.length(), kVulkanPageTextChars);
  t.clear();
  EXPECT_EQ(t.length(), 0u);
  EXPECT_STREQ(t.text(), "");
}

TEST(VulkanPageText, InstanceText) {
  VulkanInfo info;
  info.instanceExtensions = {{"VK_KHR_surface", 25}, {"VK_KHR_win32_surface", 6}};
  VulkanLayerInfo layer;
  layer.name = "VK_LAYER_KHRONOS_validation";
  layer.specMajor = 1, layer.specMinor = 3, layer.specPatch = 239, layer.implementationVersion = 1;
  info.instanceLayers = {layer};
  VulkanPageText t;
  buildVulkanInstanceText(t, info);
  // Compares the complete list, so an extra line fails as well. The entries are numbered from 1
  // and the empty line between the two blocks belongs to the text.
  EXPECT_EQ(lines(t.text()),
            (std::vector<std::string>{"Instance extensions: 2", " 1/ VK_KHR_surface (ver:25)",
                                      " 2/ VK_KHR_win32_surface (ver:6)", "", "Instance layers: 1",
                                      " 1/ VK_LAYER_KHRONOS_validation (spec:1.3.239, impl:1)"}));
}

TEST(VulkanCapsTable, OneRowPerMemberInOrder) {
  std::set<std::string> names;
  for (size_t i = 0; i < kVulkanLimitCount; ++i) {
    names.insert(kVulkanLimits[i].name);
    if (i > 0) {
      // Strictly rising offsets prove two things at once: the rows follow the structure's order
      // and no member is listed twice.
      EXPECT_GT(kVulkanLimits[i].offset, kVulkanLimits[i - 1].offset) << kVulkanLimits[i].name;
    }
  }
  // A set keeps equal names once, so the sizes match only if no name is repeated.
  EXPECT_EQ(names.size(), kVulkanLimitCount);
  EXPECT_EQ(names.count("maxPerStageDescriptorStorageBuffers"), 1u);
  // Features are all VkBool32, so row i must lie at exactly i * 4 bytes. That is stricter than the
  // rising offsets asked of the limits, as it allows no gap.
  for (size_t i = 0; i < kVulkanFeatureCount; ++i)
    EXPECT_EQ(kVulkanFeatures[i].offset, i * sizeof(VkBool32)) << kVulkanFeatures[i].name;
  // The kind decides how many bytes are read at the offset and whether they are signed. Size
  // matters most: minMemoryMapAlignment is a size_t, 4 bytes wide in a 32-bit program and 8 in a
  // 64-bit one.
  const struct {
    const char* name;
    VulkanLimitKind kind;
  } kinds[] = {{"minTexelOffset", VulkanLimitKind::I32},
               {"minTexelGatherOffset", VulkanLimitKind::I32},
               {"maxTexelOffset", VulkanLimitKind::U32},
               {"minMemoryMapAlignment", VulkanLimitKind::Size},
               {"nonCoherentAtomSize", VulkanLimitKind::U64},
               {"lineWidthRange", VulkanLimitKind::F32x2}};
  // The comparison is made only where a row's name matches, so the names above have to be spelled
  // as in kVulkanLimits for their kinds to be checked.
  for (const auto& k : kinds)
    for (const VulkanLimitRow& row : kVulkanLimits)
      if (std::strcmp(row.name, k.name) == 0) {
        EXPECT_EQ(row.kind, k.kind) << k.name;
      }
}

// ---- the pages in this process ----------------------------------------------------

// A page dialog on a hidden parent, as the main dialog creates it.
class PageInProcess {
public:
  // CreateDialogParamA sends WM_INITDIALOG before it returns, so the page has filled its controls
  // when the constructor ends. Whatever the page shows, and gAppState.hInstance, must therefore be
  // set before an object is made.
  PageInProcess(int dialogId, DLGPROC proc) {
    m_parent = CreateWindowA("STATIC", "parent", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
    page = CreateDialogParamA(gAppState.hInstance, MAKEINTRESOURCEA(dialogId), m_parent, proc, 0);
  }
  // The page goes first, while its handle is still valid, because destroying the parent would also
  // destroy its children. The page is null when its creation failed.
  ~PageInProcess() {
    if (page) DestroyWindow(page);
    DestroyWindow(m_parent);
  }
  // A copy would hold the same two handles and destroy the windows a second time.
  PageInProcess(const PageInProcess&) = delete;
  PageInProcess& operator=(const PageInProcess&) = delete;

  // Reads at most 32767 characters; a longer text would be cut. The buffer starts as zeros, so a
  // control without text gives an empty string.
  std::string text(int id) const {
    std::vector<char> buffer(32768);
    GetDlgItemTextA(page, id, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
  }
  // Looks at the control's own enabled state, which the hidden parent does not change. An id that
  // is not on the page also counts as disabled.
  bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
  int count(int id) const {
    return static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0));
  }
  // CB_GETLBTEXT takes no buffer size, so 512 bytes must hold the longest entry. For an index past
  // the end the buffer stays empty.
  std::string item(int id, int i) const {
    char buffer[512] = "";
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // A user's choice: the selection, then the notification.
  void choose(int id, int i) {
    // CB_SETCURSEL does not make the combo box notify its parent, so the page would not learn of
    // the choice without the message sent next. The selection must come first, so that the page's
    // handler finds the new entry.
    SendDlgItemMessageA(page, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  }

  HWND page = nullptr;

private:
  HWND m_parent = nullptr;
};

class ApiPageInProcess : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(initAppDefaults());
    // Set after the defaults, so that they cannot overwrite it. The page dialogs are loaded from
    // this program's own resources.
    gAppState.hInstance = GetModuleHandleA(nullptr);
  }
  void TearDown() override {
    // The inventory is global and some tests fill it. It is emptied here so that a later test that
    // expects no platforms does not find these.
    gAppState.openclInventory = OpenCLInventory();
    releaseAppBuffers();
  }
};

TEST_F(ApiPageInProcess, CudaPageWithoutDevices) {
  PageInProcess p(IDD_CUDA_PAGE, cudaPageProc);
  ASSERT_NE(p.page, nullptr);
  EXPECT_EQ(p.text(IDC_CUDA_DEVICE_COUNT), "Number of CUDA devices: 0");
  EXPECT_FALSE(p.enabled(IDC_CUDA_DEVICE_LIST));
  // Each value control has its label at the id just below, and the loop relies on that spacing in
  // the resource ids.
  for (int field : kCudaPageFields) {
    EXPECT_EQ(p.text(field), "") << field;
    EXPECT_FALSE(p.enabled(field)) << field;
    EXPECT_FALSE(p.enabled(field - 1)) << "label of " << field;
  }
  EXPECT_EQ(gAppState.cudaPageReady, 1);
}

OpenCLDeviceInfo clDevice(const char* name, uint64_t type, uint32_t units) {
  OpenCLDeviceInfo d;
  std::snprintf(d.name, sizeof(d.name), "%s", name);
  d.type = type;
  d.maxComputeUnits = units;
  return d;
}

OpenCLPlatformInfo clPlatform(const char* name, const char* version,
                              std::vector<OpenCLDeviceInfo> devices) {
  OpenCLPlatformInfo p;
  std::snprintf(p.name, sizeof(p.name), "%s", name);
  std::snprintf(p.version, sizeof(p.version), "%s", version);
  std::snprintf(p.profile, sizeof(p.profile), "FULL_PROFILE");
  p.devices = std::move(devices);
  // Counted from p.devices, because the parameter has been moved from by now and its size can no
  // longer be relied on.
  p.deviceCount = static_cast<uint32_t>(p.devices.size());
  return p;
}

TEST_F(ApiPageInProcess, OpenCLPagePlatformChangeRefillsEverything) {
  OpenCLInventory& inv = gAppState.openclInventory;
  // A CPU stands before the two GPUs so that the two ways of counting differ: gpu1 is entry 3 in
  // the device list but "dev 1" among the demo GPUs.
  inv.platforms.push_back(clPlatform("First", "OpenCL 3.0",
                                     {clDevice("cpu0", 2, 8), clDevice("gpu0", 4, 40),
                                      clDevice("gpu1", 4, 20)}));
  inv.platforms.push_back(clPlatform("Second", "OpenCL 1.2", {clDevice("accel", 8, 2)}));
  inv.platformCount = 2;
  // Stands for a device index given as an option. It has to outlast a change of platform and is
  // cleared only when a demo device is picked.
  gAppState.clDeviceIndexGiven = 1;

  PageInProcess p(IDD_OPENCL_PAGE, openclPageProc);
  ASSERT_NE(p.page, nullptr);
  EXPECT_EQ(p.text(IDC_CL_PLATFORM_COUNT), "Number of CL platforms: 2");
  EXPECT_EQ(p.text(IDC_CL_DETAILS_BUTTON), "More OpenCL information...");
  ASSERT_EQ(p.count(IDC_CL_PLATFORM_LIST), 2);
  EXPECT_EQ(p.item(IDC_CL_PLATFORM_LIST, 1), "2: Second");
  EXPECT_EQ(p.text(IDC_CL_PLATFORM_VERSION), "OpenCL 3.0 FULL_PROFILE");
  EXPECT_EQ(p.text(IDC_CL_DEVICE_COUNT), "Number of CL devices: 3");
  ASSERT_EQ(p.count(IDC_CL_DEVICE_LIST), 3);
  EXPECT_EQ(p.item(IDC_CL_DEVICE_LIST, 2), "3: gpu1");
  EXPECT_EQ(p.text(IDC_CL_TYPE), "CPU");
  EXPECT_EQ(p.text(IDC_CL_COMPUTE_UNITS), "8");
  EXPECT_EQ(p.count(IDC_CL_DEMO_GPU_DEVICE), 2);
  EXPECT_EQ(p.item(IDC_CL_DEMO_GPU_DEVICE, 1), "dev 1");
  EXPECT_EQ(p.count(IDC_CL_DEMO_CPU_DEVICE), 1);
  EXPECT_TRUE(p.enabled(IDC_CL_DEMO_CPU_DEVICE));

  p.choose(IDC_CL_DEVICE_LIST, 1);
  EXPECT_EQ(p.text(IDC_CL_TYPE), "GPU");
  EXPECT_EQ(p.text(IDC_CL_COMPUTE_UNITS), "40");
  EXPECT_EQ(gAppState.openclDetailsDevice, 1);

  // The second platform: its lists, its first device, no demo devices at all.
  p.choose(IDC_CL_PLATFORM_LIST, 1);
  EXPECT_EQ(gAppState.clDemoPlatformIndex, 1);
  EXPECT_EQ(p.text(IDC_CL_PLATFORM_VERSION), "OpenCL 1.2 FULL_PROFILE");
  EXPECT_EQ(p.text(IDC_CL_DEVICE_COUNT), "Number of CL devices: 1");
  ASSERT_EQ(p.count(IDC_CL_DEVICE_LIST), 1);
  EXPECT_EQ(p.item(IDC_CL_DEVICE_LIST, 0), "1: accel");
  EXPECT_EQ(p.text(IDC_CL_COMPUTE_UNITS), "2");
  EXPECT_EQ(p.text(IDC_CL_TYPE), "");  // neither CPU nor GPU
  EXPECT_EQ(gAppState.openclDetailsPlatform, 1);
  // The first platform was left on device 1. The new platform has a single device, so an index
  // carried over would point past its end.
  EXPECT_EQ(gAppState.openclDetailsDevice, 0);
  EXPECT_FALSE(p.enabled(IDC_CL_DEMO_GPU_DEVICE));
  EXPECT_FALSE(p.enabled(IDC_CL_DEMO_CPU_DEVICE));
  EXPECT_EQ(gAppState.clDeviceIndexGiven, 1);

  // Back to the first: a device chosen for the demos replaces the option's.
  p.choose(IDC_CL_PLATFORM_LIST, 0);
  EXPECT_TRUE(p.enabled(IDC_CL_DEMO_CPU_DEVICE));
  p.choose(IDC_CL_DEMO_CPU_DEVICE, 0);
  EXPECT_EQ(gAppState.clDeviceIndexGiven, 0);
  // Set again, because the CPU pick has just cleared it and the GPU list must be seen to clear it
  // by itself.
  gAppState.clDeviceIndexGiven = 1;
  p.choose(IDC_CL_DEMO_GPU_DEVICE, 1);
  EXPECT_EQ(gAppState.clDeviceIndexGiven, 0);
}

TEST_F(ApiPageInProcess, OpenCLPageWithoutPlatforms) {
  PageInProcess p(IDD_OPENCL_PAGE, openclPageProc);
  ASSERT_NE(p.page, nullptr);
  EXPECT_EQ(p.text(IDC_CL_PLATFORM_COUNT), "Number of CL platforms: 0");
  const int controls[] = {IDC_CL_PLATFORM_LIST, IDC_CL_PLATFORM_VERSION, IDC_CL_DEVICE_LIST,
                          IDC_CL_DETAILS_BUTTON, IDC_CL_DEMO_GPU_DEVICE, IDC_CL_DEMO_CPU_DEVICE,
                          IDC_CL_TYPE, IDC_CL_TYPE - 1, IDC_CL_WORK_GROUP_SIZE};
  for (int id : controls) EXPECT_FALSE(p.enabled(id)) << id;
}

TEST_F(ApiPageInProcess, VulkanPageWithoutVulkan) {
  // Holds only while no other test has left Vulkan data loaded, which is why the next test
  // releases it at its end.
  ASSERT_FALSE(isVulkanInfoReady());
  PageInProcess p(IDD_VULKAN_PAGE, vulkanPageProc);
  ASSERT_NE(p.page, nullptr);
  EXPECT_EQ(p.text(IDC_VK_INSTANCE_TEXT), "Instance extensions: 0\r\n\r\nInstance layers: 0\r\n");
  EXPECT_EQ(p.count(IDC_VK_DEVICE_LIST), 0);
  EXPECT_EQ(p.text(IDC_VK_DEVICE_TEXT), "");
  EXPECT_EQ(gAppState.vulkanPageReady, 1);
}

TEST_F(ApiPageInProcess, VulkanDeviceChoiceSetsTheDemoGpu) {
  ASSERT_TRUE(initVulkanInfo(VulkanScanOptions(), nullptr));
  // A second device, so that a choice can be seen.
  VulkanInfo* info = const_cast<VulkanInfo*>(getVulkanInfo());
  ASSERT_FALSE(info->devices.empty());
  // A vector may be given one of its own elements here: push_back copies it correctly even when
  // the storage has to grow.
  info->devices.push_back(info->devices[0]);
  info->devices.back().name = "Second device";
  // -1 means that no GPU is chosen yet; opening the page must turn it into 0, the first device.
  gAppState.vkGpuIndex = -1;

  PageInProcess p(IDD_VULKAN_PAGE, vulkanPageProc);
  ASSERT_NE(p.page, nullptr);
  // Two entries need a runtime that lists exactly one device, plus the copy added above.
  ASSERT_EQ(p.count(IDC_VK_DEVICE_LIST), 2);
  EXPECT_EQ(p.item(IDC_VK_DEVICE_LIST, 1), "2: Second device");
  EXPECT_EQ(gAppState.vkGpuIndex, 0);
  EXPECT_EQ(p.text(IDC_VK_DEVICE_TEXT).rfind("- name: " + info->devices[0].name + "\r\n", 0), 0u);
  p.choose(IDC_VK_DEVICE_LIST, 1);
  EXPECT_EQ(gAppState.vkGpuIndex, 1);
  EXPECT_EQ(p.text(IDC_VK_DEVICE_TEXT).rfind("- name: Second device\r\n", 0), 0u);

  // One output window, however often its button is pressed.
  for (int i = 0; i < 3; ++i)
    SendMessageA(p.page, WM_COMMAND, MAKEWPARAM(IDC_VK_OUTPUT_BUTTON, BN_CLICKED), 0);
  HWND output = gAppState.vulkanOutputDialog;
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(IsWindowVisible(output));
  // OK only hides the window. Its handle stays in gAppState, and the next press must show that
  // same window again and not make another.
  SendMessageA(output, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindowVisible(output));
  SendMessageA(p.page, WM_COMMAND, MAKEWPARAM(IDC_VK_OUTPUT_BUTTON, BN_CLICKED), 0);
  EXPECT_EQ(gAppState.vulkanOutputDialog, output);
  EXPECT_TRUE(IsWindowVisible(output));
  EXPECT_TRUE(releaseVulkanInfo());
}

} // namespace
