// Vulkan collector against the loader Wine offers (lavapipe), run under the
// Khronos validation layer: the records must say what Vulkan itself answers,
// and the loader must be gone once the collection has completed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CollectorTestLog.h"
#include "VulkanCollector.h"

namespace {

// A Vulkan 1.0 instance of the test's own, reached without the collector.
class DirectVulkan {
public:
  // On a missing library or a failed vkCreateInstance the constructor returns early and leaves
  // instance null. The tests therefore assert instance before they use anything else.
  DirectVulkan() {
    // This takes a reference on the loader for the life of the object, so tests that expect the
    // module to be gone must not hold a DirectVulkan.
    m_library = LoadLibraryA("vulkan-1.dll");
    if (!m_library)
      return;
    getProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
        reinterpret_cast<void *>(GetProcAddress(m_library, "vkGetInstanceProcAddr")));
    auto enumerateExtensions = global<PFN_vkEnumerateInstanceExtensionProperties>(
        "vkEnumerateInstanceExtensionProperties");
    // Vulkan lists are read with two calls: with a null array the call stores the count in n, and
    // the second call fills at most n entries.
    uint32_t n = 0;
    enumerateExtensions(nullptr, &n, nullptr);
    instanceExtensions.resize(n);
    enumerateExtensions(nullptr, &n, instanceExtensions.data());
    auto enumerateLayers =
        global<PFN_vkEnumerateInstanceLayerProperties>("vkEnumerateInstanceLayerProperties");
    n = 0;
    enumerateLayers(&n, nullptr);
    instanceLayers.resize(n);
    enumerateLayers(&n, instanceLayers.data());

    // An extension is enabled only if the loader lists it, because vkCreateInstance fails for one
    // it does not know. The pointers refer to the names inside instanceExtensions, which must stay
    // unchanged until the instance exists.
    std::vector<const char *> enabled;
    for (const VkExtensionProperties &e : instanceExtensions)
      if (std::strcmp(e.extensionName, "VK_KHR_get_physical_device_properties2") == 0)
        enabled.push_back(e.extensionName);
    VkApplicationInfo app = {};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    // With version 1.0 the core form of vkGetPhysicalDeviceProperties2 cannot be relied on, so its
    // KHR name is looked up below. Both have the same signature, hence the core function type.
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
    info.ppEnabledExtensionNames = enabled.data();
    if (global<PFN_vkCreateInstance>("vkCreateInstance")(&info, nullptr, &instance) != VK_SUCCESS)
      return;
    auto enumerateDevices = call<PFN_vkEnumeratePhysicalDevices>("vkEnumeratePhysicalDevices");
    n = 0;
    enumerateDevices(instance, &n, nullptr);
    gpus.resize(n);
    enumerateDevices(instance, &n, gpus.data());
    // Without the extension getProperties2 stays null, and callers have to test it.
    if (!enabled.empty())
      getProperties2 = call<PFN_vkGetPhysicalDeviceProperties2>("vkGetPhysicalDeviceProperties2KHR");
  }
  // The instance goes first, because vkDestroyInstance is reached through the library that is then
  // freed.
  ~DirectVulkan() {
    if (instance)
      call<PFN_vkDestroyInstance>("vkDestroyInstance")(instance, nullptr);
    if (m_library)
      FreeLibrary(m_library);
  }

  // With a null instance vkGetInstanceProcAddr resolves only global commands, such as those that
  // list extensions and layers or create the instance.
  template <typename Fn> Fn global(const char *name) {
    return reinterpret_cast<Fn>(getProcAddr(VK_NULL_HANDLE, name));
  }
  // For commands that take an instance or a physical device. The instance must have been created
  // before.
  template <typename Fn> Fn call(const char *name) {
    return reinterpret_cast<Fn>(getProcAddr(instance, name));
  }

  PFN_vkGetInstanceProcAddr getProcAddr = nullptr;
  PFN_vkGetPhysicalDeviceProperties2 getProperties2 = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  std::vector<VkPhysicalDevice> gpus;
  // Both lists keep the order the loader gives, and the tests compare them with the records index
  // by index.
  std::vector<VkExtensionProperties> instanceExtensions;
  std::vector<VkLayerProperties> instanceLayers;

private:
  HMODULE m_library = nullptr;
};

// Turns on the optional reads, so that the scan may fill the blocks that default options leave at
// zero.
VulkanScanOptions allReads() {
  VulkanScanOptions options;
  options.readExtPciBusInfo = true;
  options.readKhrDriverProps = true;
  options.readAmdShaderCoreProps = true;
  return options;
}

// ---- collection and loader lifetime (runs first: nothing else holds the loader) --

TEST(VulkanCollector, CollectsOnceAndFreesTheLoader) {
  // If something else held the loader, it would stay mapped after the collector freed its own
  // reference, and the check below would fail for the wrong reason.
  ASSERT_EQ(nullptr, GetModuleHandleA("vulkan-1.dll"));
  // The log is shared by the tests, so old lines must go before testLogHas can speak for this
  // scan.
  testLogLines().clear();
  // The following tests, up to the one that releases the block, read the records and log lines of
  // this scan and start none of their own.
  ASSERT_TRUE(initVulkanInfo(allReads(), testLogSink));
  EXPECT_TRUE(isVulkanInfoReady());
  const VulkanInfo *info = getVulkanInfo();
  // The records outlive the handles they were read with, so library and instance are null while
  // the block is ready.
  EXPECT_EQ(nullptr, info->library);
  EXPECT_TRUE(info->instance == VK_NULL_HANDLE);
  EXPECT_EQ(nullptr, GetModuleHandleA("vulkan-1.dll")) << "the loader must be freed";
  ASSERT_GE(getVulkanDeviceCount(), 1);
  EXPECT_TRUE(testLogHas("Vulkan - # devices: " + std::to_string(getVulkanDeviceCount())));
  EXPECT_TRUE(testLogHas("Vulkan - [ Device 1 ]--------------------------------------"));

  // A second call is answered from the block.
  const size_t lines = testLogLines().size();
  EXPECT_TRUE(initVulkanInfo(allReads(), testLogSink));
  // A second scan would have added lines to the log.
  EXPECT_EQ(lines, testLogLines().size());
  EXPECT_EQ(nullptr, GetModuleHandleA("vulkan-1.dll"));
}

TEST(VulkanCollector, InstanceExtensionsAndLayersMatchTheLoader) {
  DirectVulkan vk;
  ASSERT_TRUE(vk.instance != VK_NULL_HANDLE);
  const VulkanInfo *info = getVulkanInfo();
  // The sizes are asserted, not just expected, because the loop indexes both lists with the same
  // i.
  ASSERT_EQ(vk.instanceExtensions.size(), info->instanceExtensions.size());
  for (size_t i = 0; i < vk.instanceExtensions.size(); ++i) {
    EXPECT_EQ(vk.instanceExtensions[i].extensionName, info->instanceExtensions[i].name);
    EXPECT_EQ(vk.instanceExtensions[i].specVersion, info->instanceExtensions[i].specVersion);
  }
  ASSERT_EQ(vk.instanceLayers.size(), info->instanceLayers.size());
  for (size_t i = 0; i < vk.instanceLayers.size(); ++i) {
    const VulkanLayerInfo &l = info->instanceLayers[i];
    EXPECT_EQ(vk.instanceLayers[i].layerName, l.name);
    EXPECT_EQ(vk.instanceLayers[i].specVersion, l.specVersion);
    // Only specVersion is a packed version with major, minor and patch. The implementationVersion
    // below is compared as a plain number.
    EXPECT_EQ(VK_API_VERSION_MAJOR(l.specVersion), l.specMajor);
    EXPECT_EQ(VK_API_VERSION_MINOR(l.specVersion), l.specMinor);
    EXPECT_EQ(VK_API_VERSION_PATCH(l.specVersion), l.specPatch);
    EXPECT_EQ(vk.instanceLayers[i].implementationVersion, l.implementationVersion);
  }
}

// Devices are paired by index, which relies on both enumerations giving the same order.
TEST(VulkanCollector, DevicesMatchWhatVulkanAnswers) {
  DirectVulkan vk;
  ASSERT_TRUE(vk.instance != VK_NULL_HANDLE);
  const VulkanInfo *info = getVulkanInfo();
  ASSERT_EQ(vk.gpus.size(), info->devices.size());
  auto getProperties = vk.call<PFN_vkGetPhysicalDeviceProperties>("vkGetPhysicalDeviceProperties");
  auto getFeatures = vk.call<PFN_vkGetPhysicalDeviceFeatures>("vkGetPhysicalDeviceFeatures");
  auto getMemory =
      vk.call<PFN_vkGetPhysicalDeviceMemoryProperties>("vkGetPhysicalDeviceMemoryProperties");
  auto enumerateExtensions =
      vk.call<PFN_vkEnumerateDeviceExtensionProperties>("vkEnumerateDeviceExtensionProperties");

  for (size_t i = 0; i < vk.gpus.size(); ++i) {
    const VulkanDeviceInfo &d = info->devices[i];
    // Adds the device name to every failure in this round of the loop.
    SCOPED_TRACE(d.name);
    VkPhysicalDeviceProperties props = {};
    getProperties(vk.gpus[i], &props);
    EXPECT_EQ(std::string(props.deviceName), d.name);
    EXPECT_EQ(props.vendorID, d.vendorId);
    EXPECT_EQ(props.deviceID, d.deviceId);
    EXPECT_EQ(props.driverVersion, d.driverVersion);
    EXPECT_EQ(VK_API_VERSION_MAJOR(props.apiVersion), d.apiMajor);
    EXPECT_EQ(VK_API_VERSION_MINOR(props.apiVersion), d.apiMinor);
    EXPECT_EQ(VK_API_VERSION_PATCH(props.apiVersion), d.apiPatch);
    // The expected text comes from the collector's own table, so this only shows that the record
    // used it. The next line rules out the empty text given for a type outside the table, and
    // NamesAreBoundedByTheirTables checks the names themselves.
    EXPECT_EQ(std::string(vulkanDeviceTypeName(props.deviceType)), d.deviceTypeName);
    EXPECT_FALSE(d.deviceTypeName.empty());
    // The byte comparison covers all limits but tells only that something differs. The two checks
    // after it print real values.
    EXPECT_EQ(0, std::memcmp(&props.limits, &d.limits, sizeof(d.limits))) << "limits differ";
    EXPECT_EQ(props.limits.maxImageDimension2D, d.limits.maxImageDimension2D);
    EXPECT_EQ(props.limits.maxComputeWorkGroupSize[0], d.limits.maxComputeWorkGroupSize[0]);

    VkPhysicalDeviceFeatures features = {};
    getFeatures(vk.gpus[i], &features);
    // The structure consists of VkBool32 members only, so there is no padding and equal bytes mean
    // equal features.
    EXPECT_EQ(0, std::memcmp(&features, &d.features, sizeof(features))) << "features differ";

    VkPhysicalDeviceMemoryProperties mem = {};
    getMemory(vk.gpus[i], &mem);
    ASSERT_EQ(mem.memoryHeapCount, d.memoryHeaps.size());
    for (uint32_t h = 0; h < mem.memoryHeapCount; ++h) {
      EXPECT_EQ(h, d.memoryHeaps[h].index);
      // Shifting by 20 turns bytes into whole megabytes, rounded down: 8589934592 bytes give 8192.
      EXPECT_EQ(mem.memoryHeaps[h].size >> 20, d.memoryHeaps[h].sizeMB);
    }
    // t counts the records and m counts Vulkan's types. They part at a type with no flags, which
    // has no record: with flags 1, 0, 6 the type m = 2 is compared with record t = 1, whose index
    // must be 2.
    size_t t = 0;
    for (uint32_t m = 0; m < mem.memoryTypeCount; ++m) {
      if (mem.memoryTypes[m].propertyFlags == 0)
        continue;
      // Stops the test before a missing record would be read past the end of the vector.
      ASSERT_LT(t, d.memoryTypes.size());
      const VulkanMemoryTypeInfo &type = d.memoryTypes[t++];
      EXPECT_EQ(m, type.index);
      EXPECT_EQ(mem.memoryTypes[m].heapIndex, type.heapIndex);
      EXPECT_EQ(mem.memoryTypes[m].propertyFlags, type.propertyFlags);
      const bool named = std::find(type.propertyNames.begin(), type.propertyNames.end(),
                                   "VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT") !=
                         type.propertyNames.end();
      // The name has to be listed exactly when the bit is set, so a missing name and a surplus
      // name both fail.
      EXPECT_EQ((type.propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0, named);
    }
    // Every record has been used up, so there are none beyond the types that have flags.
    EXPECT_EQ(t, d.memoryTypes.size());

    uint32_t n = 0;
    enumerateExtensions(vk.gpus[i], nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> extensions(n);
    enumerateExtensions(vk.gpus[i], nullptr, &n, extensions.data());
    ASSERT_EQ(extensions.size(), d.extensions.size());
    for (size_t e = 0; e < extensions.size(); ++e) {
      EXPECT_EQ(std::string(extensions[e].extensionName), d.extensions[e].name);
      EXPECT_EQ(extensions[e].specVersion, d.extensions[e].specVersion);
      // The lookup by name must find each extension the device lists.
      EXPECT_TRUE(d.hasExtension(extensions[e].extensionName));
    }

    // With the read allowed, the driver block is exactly what Vulkan gives
    // (lavapipe offers it, with an id beyond the name table).
    if (i == 0) {
      EXPECT_TRUE(d.hasExtension("VK_KHR_driver_properties"));
      // Without the extension or this function the comparison below would be skipped, and the test
      // would pass having checked nothing of the driver block.
      EXPECT_NE(nullptr, vk.getProperties2);
    }
    if (d.hasExtension("VK_KHR_driver_properties") && vk.getProperties2) {
      // The driver structure is filled because it hangs on the pNext chain of props2. Vulkan
      // recognises a chained structure by its sType, so both must be set before the call.
      VkPhysicalDeviceDriverPropertiesKHR driver = {};
      driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES_KHR;
      VkPhysicalDeviceProperties2 props2 = {};
      props2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
      props2.pNext = &driver;
      vk.getProperties2(vk.gpus[i], &props2);
      EXPECT_EQ(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES_KHR, d.driverProperties.sType);
      // The record is kept after the query, so it must not point into a chain that existed only
      // for the call.
      EXPECT_EQ(nullptr, d.driverProperties.pNext);
      EXPECT_EQ(driver.driverID, d.driverProperties.driverID);
      EXPECT_STREQ(driver.driverName, d.driverProperties.driverName);
      EXPECT_STREQ(driver.driverInfo, d.driverProperties.driverInfo);
      // The conformance version is four single bytes, so there is no padding to upset the
      // comparison.
      EXPECT_EQ(0, std::memcmp(&driver.conformanceVersion, &d.driverProperties.conformanceVersion,
                               sizeof(driver.conformanceVersion)));
      // lavapipe's id lies beyond the name table: the line shows no name.
      const std::string idLine = std::string("       - driver ID: ") +
                                 vulkanDriverIdName(driver.driverID) + " (" +
                                 std::to_string(static_cast<int>(driver.driverID)) + ")";
      // The log line was written by the scan in the first test. This test must therefore run after
      // it, with no clearing of the log in between.
      EXPECT_TRUE(testLogHas(idLine)) << idLine;
      EXPECT_TRUE(testLogHas(std::string("       - driver name: ") + driver.driverName));
    }
  }
}

TEST(VulkanCollector, QueriesAnswerFromTheRecords) {
  // at() throws when there is no device, which GoogleTest reports as a failure instead of reading
  // past the end.
  const VulkanDeviceInfo &d = getVulkanInfo()->devices.at(0);
  EXPECT_STREQ(d.name.c_str(), getVulkanDeviceName(0));
  EXPECT_EQ(d.vendorId, getVulkanVendorId(0));
  EXPECT_EQ(d.deviceId, getVulkanDeviceId(0));
  uint32_t major = 0, minor = 0, patch = 0;
  EXPECT_TRUE(getVulkanDeviceApiVersion(0, &major, &minor, &patch));
  // Null pointers are allowed for parts the caller does not want. major and patch keep the values
  // from the call above and are compared next.
  EXPECT_TRUE(getVulkanDeviceApiVersion(0, nullptr, &minor, nullptr));
  EXPECT_EQ(d.apiMajor, major);
  EXPECT_EQ(d.apiPatch, patch);
  const std::string text = std::to_string(major) + "." + std::to_string(minor) + "." +
                           std::to_string(patch);
  EXPECT_EQ(text, getVulkanDeviceApiVersionText(0));

  // The count is the first index out of range, so together with -1 both edges are tried.
  const int beyond = getVulkanDeviceCount();
  EXPECT_EQ(nullptr, getVulkanDeviceName(beyond));
  EXPECT_EQ(nullptr, getVulkanDeviceName(-1));
  EXPECT_EQ(0u, getVulkanVendorId(beyond));
  EXPECT_EQ(0u, getVulkanDeviceId(beyond));
  EXPECT_FALSE(getVulkanDeviceApiVersion(beyond, &major, &minor, &patch));
  EXPECT_EQ(nullptr, getVulkanDeviceApiVersionText(beyond));
}

// Without the read options a vendor other than NVIDIA or Intel gets the two
// hint lines and a zero driver block.
TEST(VulkanCollector, OptionalBlocksStayZeroWhenNotAllowed) {
  // Without the release initVulkanInfo would answer from the ready block and ignore the new
  // options.
  EXPECT_TRUE(releaseVulkanInfo());
  EXPECT_FALSE(isVulkanInfoReady());
  EXPECT_EQ(0, getVulkanDeviceCount());
  EXPECT_TRUE(getVulkanInfo()->instanceExtensions.empty());
  // Releasing a block that is already empty succeeds too.
  EXPECT_TRUE(releaseVulkanInfo());

  testLogLines().clear();
  ASSERT_TRUE(initVulkanInfo(VulkanScanOptions(), testLogSink));
  EXPECT_EQ(nullptr, GetModuleHandleA("vulkan-1.dll"));
  // The reference is taken after the new scan, because the release discarded the earlier records.
  const VulkanDeviceInfo &d = getVulkanInfo()->devices.at(0);
  // The expectations below hold only for other vendors, so a machine with an NVIDIA or Intel
  // device stops here with a clear reason.
  ASSERT_NE(0x10DEu, d.vendorId);
  ASSERT_NE(0x8086u, d.vendorId);
  const VkPhysicalDeviceDriverPropertiesKHR zero = {};
  // Even sType must be 0, which shows that the block was not prepared for a query.
  EXPECT_EQ(0, std::memcmp(&zero, &d.driverProperties, sizeof(zero)));
  if (d.hasExtension("VK_KHR_driver_properties")) {
    EXPECT_TRUE(testLogHas("Vulkan - VK_KHR_driver_properties supported but but not enabled on "
                           "Radeon GPUs (crash)."));
    EXPECT_TRUE(testLogHas("Vulkan - try Spectrine.exe /read_vk_khr_driver_properties"));
  }
  const VkPhysicalDeviceShaderCorePropertiesAMD zeroCore = {};
  EXPECT_EQ(0, std::memcmp(&zeroCore, &d.shaderCoreProperties, sizeof(zeroCore)));
}

// ---- pure functions -------------------------------------------------------------

TEST(VulkanCollectorText, VersionSplits) {
  // The starting 9s differ from every expected part, so an output that was not written would show.
  uint32_t major = 9, minor = 9, patch = 9;
  // The packing is major from bit 22, minor from bit 12 and patch in the low 12 bits: 4194304 +
  // 4096 + 116 = 4198516, which is 1.1.116.
  splitVulkanVersion(4198516, &major, &minor, &patch);
  EXPECT_EQ(1u, major);
  EXPECT_EQ(1u, minor);
  EXPECT_EQ(116u, patch);
  // 4095 sets all 12 patch bits, so a wrong shift or mask would disturb the minor number. The null
  // outputs are skipped.
  splitVulkanVersion(VK_MAKE_VERSION(1, 3, 4095), nullptr, &minor, nullptr);
  EXPECT_EQ(3u, minor);
  // NVIDIA packs its driver version differently: major from bit 22 and eight bits of minor from
  // bit 14. The low 14 bits are all set here and must not reach the minor number.
  splitNvidiaDriverVersion((441u << 22) | (41u << 14) | 0x3FFF, &major, &minor);
  EXPECT_EQ(441u, major);
  EXPECT_EQ(41u, minor);
  splitNvidiaDriverVersion(0, nullptr, nullptr);
}

TEST(VulkanCollectorText, NamesAreBoundedByTheirTables) {
  EXPECT_STREQ("VK_DRIVER_ID_NULL", vulkanDriverIdName(0));
  EXPECT_STREQ("VK_DRIVER_ID_NVIDIA_PROPRIETARY_KHR", vulkanDriverIdName(4));
  EXPECT_STREQ("VK_DRIVER_ID_ARM_PROPRIETARY_KHR", vulkanDriverIdName(9));
  // The table ends at 9, so 10 is the first id beyond it and gives an empty text, not null.
  EXPECT_STREQ("", vulkanDriverIdName(10));
  EXPECT_STREQ("", vulkanDriverIdName(VK_DRIVER_ID_MESA_LLVMPIPE));
  // Read as a signed number this would be -1 and slip below an upper bound check, so it must count
  // as too large.
  EXPECT_STREQ("", vulkanDriverIdName(0xFFFFFFFFu));
  EXPECT_STREQ("VK_PHYSICAL_DEVICE_TYPE_OTHER", vulkanDeviceTypeName(0));
  EXPECT_STREQ("VK_PHYSICAL_DEVICE_TYPE_CPU", vulkanDeviceTypeName(4));
  EXPECT_STREQ("", vulkanDeviceTypeName(7));
}

TEST(VulkanCollectorText, MemoryTypeNamesAndExtensions) {
  VulkanMemoryTypeInfo type;
  type.heapIndex = 1;
  // A name is added only if the given heap index equals the type's own, here 1, and the name is
  // neither null, empty nor already listed. Of the five calls just this one adds something.
  EXPECT_TRUE(type.addPropertyName(1, "VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT"));
  EXPECT_FALSE(type.addPropertyName(1, "VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT"));
  EXPECT_FALSE(type.addPropertyName(0, "VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT"));
  EXPECT_FALSE(type.addPropertyName(1, ""));
  EXPECT_FALSE(type.addPropertyName(1, nullptr));
  EXPECT_EQ(1u, type.propertyNames.size());

  VulkanDeviceInfo d;
  d.extensions.push_back({"VK_KHR_swapchain", 70});
  EXPECT_TRUE(d.hasExtension("VK_KHR_swapchain"));
  // One name is a letter shorter and the next one longer, so a comparison by prefix would be
  // caught.
  EXPECT_FALSE(d.hasExtension("VK_KHR_swapchai"));
  EXPECT_FALSE(d.hasExtension("VK_KHR_swapchain_more"));
  EXPECT_FALSE(d.hasExtension(nullptr));
  EXPECT_FALSE(vulkanDeviceHasExtension(nullptr, "VK_KHR_swapchain"));
}

TEST(VulkanCollectorText, LimitLines) {
  char line[64];
  // The result counts the characters without the terminator: a blank, the name, a colon, a blank
  // and five digits make 9.
  EXPECT_EQ(9, formatLimitUint(line, sizeof(line), "a", 12345));
  EXPECT_STREQ(" a: 12345", line);
  formatLimitFloat(line, sizeof(line), "f", 0.5f);
  EXPECT_STREQ(" f: 0.500000", line);
  // The value needs more than 32 bits; cut to 32 it would print 0.
  formatLimitUint64(line, sizeof(line), "m", 1ull << 40);
  EXPECT_STREQ(" m: 1099511627776", line);
  const float range[2] = {1.0f, 64.0f};
  formatLimitFloat2(line, sizeof(line), "r", range);
  EXPECT_STREQ(" r: <1.000000 ; 64.000000>", line);
  const uint32_t two[2] = {4, 5};
  formatLimitUint2(line, sizeof(line), "v", two);
  EXPECT_STREQ(" v: <4; 5>", line);
  const uint32_t three[3] = {1024, 1024, 64};
  formatLimitUint3(line, sizeof(line), "w", three);
  EXPECT_STREQ(" w: <1024; 1024; 64>", line);
  // A short buffer gets a cut, terminated line and the count written.
  char small[6];
  // The full line \" name: 7\" has 8 characters, but six bytes hold only 5 and the terminator. The
  // result is 5, what was written, and not the 8 that snprintf would report.
  EXPECT_EQ(5, formatLimitUint(small, sizeof(small), "name", 7));
  EXPECT_STREQ(" name", small);
}

} // namespace
