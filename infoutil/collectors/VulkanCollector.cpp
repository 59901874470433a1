/*
 * Collects the Vulkan instance extensions, layers and physical devices of the machine through a
 * vulkan-1.dll loaded at run time, and keeps them for the query functions. initVulkanInfo loads
 * the library, fills the entry table gVk, lists the instance level, creates a 1.0 instance and
 * walks the devices, creating a temporary logical device on each where it can. It then destroys
 * the instance and frees the library, so the queries work on copied data in gVulkanInfo. Run it
 * before the queries; releaseVulkanInfo empties the record again. Both globals are used without a
 * lock, so collection and release must not overlap with queries.
 */
#include "VulkanCollector.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// ============================================================================
// Index
//   - entry points of "vulkan-1.dll"
//   - small helpers (version split, names, limit lines)
//   - instance extensions and layers
//   - physical devices and the probe device
//   - initVulkanInfo / releaseVulkanInfo and the query functions
// ============================================================================

namespace {

// ---- entry points ----------------------------------------------------------

#define VULKAN_COLLECTOR_ENTRY_POINTS(X)                                                   \
  X(vkGetInstanceProcAddr)                                                                 \
  X(vkCreateInstance)                                                                      \
  X(vkEnumerateInstanceExtensionProperties)                                                \
  X(vkDestroyInstance)                                                                     \
  X(vkEnumeratePhysicalDevices)                                                            \
  X(vkGetPhysicalDeviceProperties)                                                         \
  X(vkEnumerateDeviceExtensionProperties)                                                  \
  X(vkGetPhysicalDeviceMemoryProperties)                                                   \
  X(vkEnumerateInstanceLayerProperties)                                                    \
  X(vkEnumerateDeviceLayerProperties)                                                      \
  X(vkGetPhysicalDeviceFeatures)                                                           \
  X(vkGetPhysicalDeviceProperties2)                                                        \
  X(vkCreateDevice)                                                                        \
  X(vkDestroyDevice)                                                                       \
  X(vkCreateCommandPool)                                                                   \
  X(vkDestroyCommandPool)                                                                  \
  X(vkCreateDescriptorPool)                                                                \
  X(vkDestroyDescriptorPool)

// Expanding the list here and again in loadEntries gives each entry point a typed member and a
// lookup under the same name, so adding one to the list is enough. A null member means the
// function is not available.
struct VulkanEntries {
#define DECLARE_ENTRY(name) PFN_##name name = nullptr;
  VULKAN_COLLECTOR_ENTRY_POINTS(DECLARE_ENTRY)
#undef DECLARE_ENTRY
};

// These addresses point into vulkan-1.dll, so the table is reset wherever the library is freed.
VulkanEntries gVk;
// The single record behind the query functions. Pointers handed out by them lead into it and end
// with the data they point to.
VulkanInfo gVulkanInfo;

// An export that the installed library lacks leaves its member null, without an error. Code that
// calls through gVk must test the member first or rely on a caller that did.
void loadEntries(HMODULE library) {
#define LOAD_ENTRY(name)                                                                   \
  gVk.name = reinterpret_cast<PFN_##name>(reinterpret_cast<void *>(GetProcAddress(library, #name)));
  VULKAN_COLLECTOR_ENTRY_POINTS(LOAD_ENTRY)
#undef LOAD_ENTRY
}

const char kProductName[] = "Spectrine";
// Limits how many device records one scan creates, whatever count the driver reports.
const uint32_t kMaxPhysicalDevices = 64;
// Applied to the reported count before memory is allocated, so an absurd count cannot lead to a
// huge allocation.
const uint32_t kMaxEnumerated = 4096; // extensions or layers of one list

// Needed on the instance before the extended property blocks of a device can be queried; see
// instanceOffers and InstanceCaps.
const char kProperties2Extension[] = "VK_KHR_get_physical_device_properties2";

// A fixed-size text from the driver, read up to its first zero or its size.
std::string boundedText(const char *text, size_t size) {
  // The size test comes before the character test, so an array without a terminator is read to its
  // end and no further.
  size_t n = 0;
  while (n < size && text[n] != '\0')
    ++n;
  return std::string(text, n);
}

// Enumerates a list with the count-then-fill pattern. A failed count query
// means zero entries; the count that comes back with the array is the one
// used. Returns false only when a query failed.
template <typename T, typename Call>
bool enumerate(Call call, std::vector<T> &out, bool &countFailed) {
  // Clearing first means a failed query leaves an empty list, not the entries of an earlier call.
  out.clear();
  countFailed = false;
  uint32_t count = 0;
  // With a null array, Vulkan writes just the number of available entries to count. The cast gives
  // the null the pointer type that the callable expects.
  if (call(&count, static_cast<T *>(nullptr)) != VK_SUCCESS) {
    countFailed = true;
    return false;
  }
  // An empty list counts as success, and the second call is not needed.
  if (count == 0)
    return true;
  // The second call takes count as the capacity of the array, so lowering it here also bounds what
  // the driver may write. With 5000 entries reported, 4096 are requested and the rest are dropped.
  if (count > kMaxEnumerated)
    count = kMaxEnumerated;
  out.resize(count);
  VkResult result = call(&count, out.data());
  // VK_INCOMPLETE says that more entries exist than fit in the array. Those written are still
  // valid, so the shortened list is kept, as happens when the cap applies.
  if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
    out.clear();
    return false;
  }
  // The list may shrink between the two calls. If 12 entries were counted and 10 written, the two
  // untouched ones at the end are removed here.
  if (count < out.size())
    out.resize(count);
  return true;
}

// Keeps the packed specification version beside its split parts, because the log prints the packed
// number. The name is copied out, so the record does not depend on the enumeration buffer.
VulkanLayerInfo makeLayer(const VkLayerProperties &p) {
  VulkanLayerInfo layer;
  layer.name = boundedText(p.layerName, sizeof(p.layerName));
  layer.specVersion = p.specVersion;
  splitVulkanVersion(p.specVersion, &layer.specMajor, &layer.specMinor, &layer.specPatch);
  layer.implementationVersion = p.implementationVersion;
  return layer;
}

// ---- instance extensions and layers ----------------------------------------

// An instance-level enumeration and its log line: why it gave nothing, or how
// many entries it gave. True when there is at least one entry.
template <typename T, typename Call>
bool enumerateLogged(Call call, std::vector<T> &list, const char *what, CollectorLogSink log) {
  // Three outcomes without entries get different log lines: the count query failed, the fill query
  // failed, or the list is empty. The caller sees false for all three.
  bool countFailed = false;
  const bool ok = enumerate<T>(call, list, countFailed);
  if (countFailed)
    collectorLog(log, "Vulkan - unable to list the %s", what);
  else if (!ok)
    collectorLog(log, "Vulkan - unable to read the %s", what);
  else if (list.empty())
    collectorLog(log, "Vulkan - # %s : 0", what);
  else {
    collectorLog(log, "Vulkan - %s: %u", what, static_cast<unsigned>(list.size()));
    return true;
  }
  return false;
}

// Has to run before initVulkanInfo chooses the instance extensions, because instanceOffers
// searches the list filled here. If it fails, the list stays empty and the instance is created
// without the properties2 extension.
void readInstanceExtensions(CollectorLogSink log) {
  if (!gVk.vkEnumerateInstanceExtensionProperties)
    return;
  std::vector<VkExtensionProperties> list;
  if (!enumerateLogged<VkExtensionProperties>(
          [](uint32_t *count, VkExtensionProperties *props) {
            // A null layer name asks for the extensions of the Vulkan implementation and of
            // implicitly enabled layers, not for those of one named layer.
            return gVk.vkEnumerateInstanceExtensionProperties(nullptr, count, props);
          },
          list, "instance extensions", log))
    return;
  for (size_t i = 0; i < list.size(); ++i) {
    VulkanExtensionInfo ext;
    ext.name = boundedText(list[i].extensionName, sizeof(list[i].extensionName));
    ext.specVersion = list[i].specVersion;
    collectorLog(log, "Vulkan - %u/ %s (spec version: %u)", static_cast<unsigned>(i + 1),
                 ext.name.c_str(), ext.specVersion);
    // Entries are appended, so the list must have been cleared before the scan; initVulkanInfo
    // does that.
    gVulkanInfo.instanceExtensions.push_back(ext);
  }
}

// Unlike extensions, instance layers are logged as a count alone; their names and versions are
// found just in the record.
void readInstanceLayers(CollectorLogSink log) {
  if (!gVk.vkEnumerateInstanceLayerProperties)
    return;
  std::vector<VkLayerProperties> list;
  if (!enumerateLogged<VkLayerProperties>(
          [](uint32_t *count, VkLayerProperties *props) {
            return gVk.vkEnumerateInstanceLayerProperties(count, props);
          },
          list, "instance layers", log))
    return;
  for (const VkLayerProperties &p : list)
    gVulkanInfo.instanceLayers.push_back(makeLayer(p));
}

// Exact, case-sensitive comparison against the names already collected; no Vulkan call is made.
bool instanceOffers(const char *name) {
  for (const VulkanExtensionInfo &ext : gVulkanInfo.instanceExtensions)
    if (ext.name == name)
      return true;
  return false;
}

// ---- physical devices -------------------------------------------------------

// What the instance allows for the extended property reads: the entry point
// of the properties2 extension when the instance enabled it (a 1.0 instance
// must not reach the core 1.1 function).
struct InstanceCaps {
  // Stays null when the extension was not enabled or its address was not found. probeDevice tests
  // it before calling any of the three readers that use it.
  PFN_vkGetPhysicalDeviceProperties2 getProperties2 = nullptr;
};

// Works from the physical device alone, so heaps and types are recorded even when no logical
// device can be created later.
void readMemory(VkPhysicalDevice gpu, VulkanDeviceInfo &d) {
  if (!gVk.vkGetPhysicalDeviceMemoryProperties)
    return;
  VkPhysicalDeviceMemoryProperties mem = {};
  gVk.vkGetPhysicalDeviceMemoryProperties(gpu, &mem);
  // The counts come from the driver while the arrays have a fixed size, so both counts are limited
  // to the array lengths before they are used as loop bounds.
  const uint32_t heapCount =
      mem.memoryHeapCount < VK_MAX_MEMORY_HEAPS ? mem.memoryHeapCount : VK_MAX_MEMORY_HEAPS;
  const uint32_t typeCount =
      mem.memoryTypeCount < VK_MAX_MEMORY_TYPES ? mem.memoryTypeCount : VK_MAX_MEMORY_TYPES;
  for (uint32_t i = 0; i < heapCount; ++i) {
    VulkanMemoryHeapInfo heap;
    heap.index = i;
    // Shifting by 20 divides the byte size by 1048576 and drops the remainder: 8589934592 bytes
    // become 8192, and a heap smaller than that unit becomes 0.
    heap.sizeMB = mem.memoryHeaps[i].size >> 20;
    d.memoryHeaps.push_back(heap);
  }
  // Flags outside this table add no name, but they remain visible in propertyFlags.
  static const struct {
    VkMemoryPropertyFlags bit;
    const char *name;
  } kFlagNames[] = {
      {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, "VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT"},
      {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, "VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT"},
      {VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, "VK_MEMORY_PROPERTY_HOST_COHERENT_BIT"},
      {VK_MEMORY_PROPERTY_HOST_CACHED_BIT, "VK_MEMORY_PROPERTY_HOST_CACHED_BIT"},
      {VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT, "VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT"},
  };
  for (uint32_t i = 0; i < typeCount; ++i) {
    const VkMemoryType &t = mem.memoryTypes[i];
    // Types without any property flag are left out, so a position in memoryTypes need not equal
    // the Vulkan type index. If type 0 has no flags, the first record has index 1; use the index
    // field to identify a type.
    if (t.propertyFlags == 0)
      continue;
    VulkanMemoryTypeInfo type;
    type.index = i;
    // Must be set before the names are added, because addPropertyName rejects a name whose heap
    // differs from the record's heapIndex.
    type.heapIndex = t.heapIndex;
    type.propertyFlags = t.propertyFlags;
    for (const auto &flag : kFlagNames)
      if (t.propertyFlags & flag.bit)
        type.addPropertyName(t.heapIndex, flag.name);
    d.memoryTypes.push_back(type);
  }
}

// Fills the list that hasExtension searches, so it has to run before probeDevice; otherwise no
// optional extension would be enabled or read.
void readDeviceExtensions(VkPhysicalDevice gpu, VulkanDeviceInfo &d, CollectorLogSink log) {
  if (!gVk.vkEnumerateDeviceExtensionProperties)
    return;
  std::vector<VkExtensionProperties> list;
  bool countFailed = false;
  // A failed query and an empty list are treated alike: nothing is logged and the device's list
  // stays empty. countFailed is required by enumerate but makes no difference here.
  if (!enumerate<VkExtensionProperties>(
          [gpu](uint32_t *count, VkExtensionProperties *props) {
            return gVk.vkEnumerateDeviceExtensionProperties(gpu, nullptr, count, props);
          },
          list, countFailed) ||
      list.empty())
    return;
  collectorLog(log, "Vulkan - device extensions: %u", static_cast<unsigned>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    VulkanExtensionInfo ext;
    ext.name = boundedText(list[i].extensionName, sizeof(list[i].extensionName));
    ext.specVersion = list[i].specVersion;
    collectorLog(log, "Vulkan - %u/ %s (spec version: %u)", static_cast<unsigned>(i + 1),
                 ext.name.c_str(), ext.specVersion);
    d.extensions.push_back(ext);
  }
}

// Logs every layer with its name, unlike the instance-level counterpart, and stays silent when the
// query fails or returns nothing.
void readDeviceLayers(VkPhysicalDevice gpu, VulkanDeviceInfo &d, CollectorLogSink log) {
  if (!gVk.vkEnumerateDeviceLayerProperties)
    return;
  std::vector<VkLayerProperties> list;
  bool countFailed = false;
  if (!enumerate<VkLayerProperties>(
          [gpu](uint32_t *count, VkLayerProperties *props) {
            return gVk.vkEnumerateDeviceLayerProperties(gpu, count, props);
          },
          list, countFailed) ||
      list.empty())
    return;
  collectorLog(log, "Vulkan - device layers: %u", static_cast<unsigned>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    VulkanLayerInfo layer = makeLayer(list[i]);
    collectorLog(log, "Vulkan - %u/ %s (spec version: %u)", static_cast<unsigned>(i + 1),
                 layer.name.c_str(), layer.specVersion);
    d.layers.push_back(layer);
  }
}

// The caller must have checked that the device offers the extension and that caps.getProperties2
// is not null. The driver finds the block through the pNext chain and recognises it by its sType,
// so both must be set before the call.
void readPciBusInfo(VkPhysicalDevice gpu, const InstanceCaps &caps, VulkanDeviceInfo &d,
                    CollectorLogSink log) {
  VkPhysicalDevicePCIBusInfoPropertiesEXT pci = {};
  pci.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT;
  VkPhysicalDeviceProperties2 props2 = {};
  props2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  props2.pNext = &pci;
  caps.getProperties2(gpu, &props2);
  collectorLog(log, "Vulkan - VK_EXT_pci_bus_info:");
  collectorLog(log, "       - pciDomain => %d", static_cast<int>(pci.pciDomain));
  collectorLog(log, "       - pciBus => %d", static_cast<int>(pci.pciBus));
  collectorLog(log, "       - pciDevice => %d", static_cast<int>(pci.pciDevice));
  collectorLog(log, "       - pciFunction => %d", static_cast<int>(pci.pciFunction));
  // A PCI bus number has 8 bits. A value above 255 is logged but not stored, so pciBus keeps its
  // earlier value and device matching is not misled.
  if (pci.pciBus <= 255) d.pciBus = static_cast<int32_t>(pci.pciBus);
}

// Has the same preconditions as readPciBusInfo. The whole block is stored in the device record
// once its texts are terminated and its chain pointer is cleared.
void readDriverProperties(VkPhysicalDevice gpu, const InstanceCaps &caps, VulkanDeviceInfo &d,
                          CollectorLogSink log) {
  VkPhysicalDeviceDriverPropertiesKHR driver = {};
  driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES_KHR;
  VkPhysicalDeviceProperties2 props2 = {};
  props2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  props2.pNext = &driver;
  caps.getProperties2(gpu, &props2);
  // The texts are fixed arrays filled by the driver: keep them terminated.
  driver.driverName[VK_MAX_DRIVER_NAME_SIZE - 1] = '\0';
  // The last byte is overwritten even when the driver terminated the text itself, because the log
  // prints both arrays with %s, which reads up to a zero.
  driver.driverInfo[VK_MAX_DRIVER_INFO_SIZE - 1] = '\0';
  driver.pNext = nullptr; // pointed into this function's frame
  collectorLog(log, "Vulkan - VK_KHR_driver_properties:");
  collectorLog(log, "       - driver name: %s", driver.driverName);
  // The number is printed beside the name because vulkanDriverIdName returns an empty string for
  // an ID beyond its table.
  collectorLog(log, "       - driver ID: %s (%d)",
               vulkanDriverIdName(static_cast<uint32_t>(driver.driverID)),
               static_cast<int>(driver.driverID));
  collectorLog(log, "       - driver conformance version: %d.%d.%d.%d:",
               driver.conformanceVersion.major, driver.conformanceVersion.minor,
               driver.conformanceVersion.patch, driver.conformanceVersion.subminor);
  collectorLog(log, "       - driver info: %s", driver.driverInfo);
  d.driverProperties = driver;
}

// Has the same preconditions as readPciBusInfo. The heading is logged before the driver is called,
// so the log shows which block was being read should the call not return.
void readShaderCoreProperties(VkPhysicalDevice gpu, const InstanceCaps &caps, VulkanDeviceInfo &d,
                              CollectorLogSink log) {
  collectorLog(log, "Vulkan - VK_AMD_shader_core_properties:");
  VkPhysicalDeviceShaderCorePropertiesAMD core = {};
  core.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_CORE_PROPERTIES_AMD;
  VkPhysicalDeviceProperties2 props2 = {};
  props2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  props2.pNext = &core;
  caps.getProperties2(gpu, &props2);
  // The block is copied into a record that outlives this call, so the chain pointer is cleared
  // before the copy.
  core.pNext = nullptr;
  // Each text is used as a format string and must contain exactly one %d. The compiler cannot
  // check formats taken from a table, which is why the warning is switched off around the loop.
  const struct {
    const char *text;
    uint32_t value;
  } lines[] = {
      {"Vulkan - # of shader engines: %d", core.shaderEngineCount},
      {"Vulkan - # of shader arrays per engine: %d", core.shaderArraysPerEngineCount},
      {"Vulkan - # of compute units per shader array: %d", core.computeUnitsPerShaderArray},
      {"Vulkan - # of SIMDs per compute unit: %d", core.simdPerComputeUnit},
      {"Vulkan - # of wavefront slots in each SIMD: %d", core.wavefrontsPerSimd},
      {"Vulkan - # of threads per wavefront: %d", core.wavefrontSize},
      {"Vulkan - # of physical SGPRs per SIMD: %d", core.sgprsPerSimd},
      {"Vulkan - minimum number of SGPRs that can be allocated by a wave: %d",
       core.minSgprAllocation},
      {"Vulkan - # of available SGPRs: %d", core.maxSgprAllocation},
      {"Vulkan - SGPRs are allocated in groups of this size: %d", core.sgprAllocationGranularity},
      {"Vulkan - # of physical VGPRs per SIMD: %d", core.vgprsPerSimd},
      {"Vulkan - minimum number of VGPRs that can be allocated by a wave: %d",
       core.minVgprAllocation},
      {"Vulkan - # of available VGPRs: %d", core.maxVgprAllocation},
      {"Vulkan - VGPRs are allocated in groups of this size: %d", core.vgprAllocationGranularity},
  };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  for (const auto &line : lines)
    collectorLog(log, line.text, static_cast<int>(line.value));
#pragma GCC diagnostic pop
  d.shaderCoreProperties = core;
}

// A short-lived device on queue family 0 with the optional extensions the
// device offers; the extended property blocks are read while it exists.
void probeDevice(VkPhysicalDevice gpu, const InstanceCaps &caps, VulkanDeviceInfo &d,
                 const VulkanScanOptions &options, CollectorLogSink log) {
  // Without vkCreateDevice the whole probe is skipped, including the extended property blocks;
  // what readDevice recorded earlier is kept.
  if (!gVk.vkCreateDevice)
    return;

  // Extensions that build on the properties2 instance extension are only
  // enabled when the instance has it.
  static const struct {
    const char *name;
    bool needsProperties2;
  } kOptional[] = {
      {"VK_NV_ray_tracing", true},
      {"VK_KHR_get_memory_requirements2", false},
      {"VK_EXT_pci_bus_info", true},
      {"VK_KHR_driver_properties", true},
      {"VK_AMD_shader_core_properties", true},
  };
  // Holds pointers to the string literals in the static table, so the names are still valid when
  // the device is created.
  std::vector<const char *> enabled;
  // Asking for an extension the device lacks would make vkCreateDevice fail, so the offer is
  // checked first. Entries marked true also need caps.getProperties2: without it
  // VK_EXT_pci_bus_info is not enabled even when offered, while VK_KHR_get_memory_requirements2
  // still is.
  for (const auto &ext : kOptional)
    if (d.hasExtension(ext.name) && (!ext.needsProperties2 || caps.getProperties2))
      enabled.push_back(ext.name);

  // Priorities range from 0.0 to 1.0. The queue description points at this variable, so it must
  // live until vkCreateDevice returns.
  const float priority = 0.0f;
  VkDeviceQueueCreateInfo queue = {};
  queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queue.queueFamilyIndex = 0;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkDeviceCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
  // data() of an empty vector need not be null, so an explicit null goes with a count of 0.
  info.ppEnabledExtensionNames = enabled.empty() ? nullptr : enabled.data();
  VkDevice device = VK_NULL_HANDLE;
  // Failure is not logged and does not end the scan: the device keeps its basic data, and its
  // extended blocks stay unset.
  if (gVk.vkCreateDevice(gpu, &info, nullptr, &device) != VK_SUCCESS)
    return;

  VkCommandPool commandPool = VK_NULL_HANDLE;
  if (gVk.vkCreateCommandPool) {
    VkCommandPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = 0;
    // A failed creation is tolerated. The handle is set back to null so that the cleanup at the
    // end skips it.
    if (gVk.vkCreateCommandPool(device, &poolInfo, nullptr, &commandPool) != VK_SUCCESS)
      commandPool = VK_NULL_HANDLE;
  }
  VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
  if (gVk.vkCreateDescriptorPool) {
    // The core descriptor types are numbered 0 to 10, so the loop index doubles as the type value,
    // with 100 descriptors for each.
    VkDescriptorPoolSize sizes[11];
    for (uint32_t t = 0; t < 11; ++t)
      sizes[t] = VkDescriptorPoolSize{static_cast<VkDescriptorType>(t), 100};
    VkDescriptorPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    // Matches the sizes above: 11 types with 100 descriptors each make 1100, enough for as many
    // sets holding one descriptor apiece.
    poolInfo.maxSets = 1100;
    poolInfo.poolSizeCount = 11;
    poolInfo.pPoolSizes = sizes;
    if (gVk.vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool) != VK_SUCCESS)
      descriptorPool = VK_NULL_HANDLE;
  }

  // Devices of these two vendors get the PCI and driver blocks read by default; for any other
  // vendor the matching scan option must be set. With vendor 0x1002 and no options, both reads are
  // skipped and hints are logged instead.
  const bool nvidiaOrIntel = d.vendorId == 0x10DE || d.vendorId == 0x8086;
  const bool readPci = options.readExtPciBusInfo || nvidiaOrIntel;
  const bool readDriver = options.readKhrDriverProps || nvidiaOrIntel;
  // No vendor is exempt here: this block is read only when the option asks for it.
  const bool readShaderCore = options.readAmdShaderCoreProps;

  // There are three outcomes for an offered extension: not permitted, which logs the switch to
  // try; permitted with the query function present, which reads the block; and permitted without
  // that function, which does nothing. The two checks below follow the same pattern.
  if (d.hasExtension("VK_EXT_pci_bus_info")) {
    if (!readPci) {
      collectorLog(log, "Vulkan - VK_EXT_pci_bus_info supported but but not enabled on Radeon GPUs.");
      collectorLog(log, "Vulkan - try %s.exe /read_vk_ext_pci_bus_info", kProductName);
    } else if (caps.getProperties2) {
      readPciBusInfo(gpu, caps, d, log);
    }
  }
  if (d.hasExtension("VK_KHR_driver_properties")) {
    if (!readDriver) {
      collectorLog(log, "Vulkan - VK_KHR_driver_properties supported but but not enabled on "
                        "Radeon GPUs (crash).");
      collectorLog(log, "Vulkan - try %s.exe /read_vk_khr_driver_properties", kProductName);
    } else if (caps.getProperties2) {
      readDriverProperties(gpu, caps, d, log);
    }
  }
  if (d.hasExtension("VK_AMD_shader_core_properties")) {
    if (!readShaderCore) {
      collectorLog(log, "Vulkan - VK_AMD_shader_core_properties supported but but not enabled "
                        "on Radeon GPUs (crash).");
      collectorLog(log, "Vulkan - try %s.exe /read_vk_amd_shader_core_properties", kProductName);
    } else if (caps.getProperties2) {
      readShaderCoreProperties(gpu, caps, d, log);
    }
  }

  // Pools belong to the device, so they are destroyed before it. A null handle or a missing
  // destroy function skips the step.
  if (descriptorPool && gVk.vkDestroyDescriptorPool)
    gVk.vkDestroyDescriptorPool(device, descriptorPool, nullptr);
  if (commandPool && gVk.vkDestroyCommandPool)
    gVk.vkDestroyCommandPool(device, commandPool, nullptr);
  if (gVk.vkDestroyDevice)
    gVk.vkDestroyDevice(device, nullptr);
}

void readDevice(VkPhysicalDevice gpu, uint32_t position, const InstanceCaps &caps,
                const VulkanScanOptions &options, CollectorLogSink log) {
  // The reference taken next stays valid because no other record is added until this device is
  // finished; a growing vector may move its elements.
  gVulkanInfo.devices.emplace_back();
  VulkanDeviceInfo &d = gVulkanInfo.devices.back();
  // The handle belongs to the instance, which initVulkanInfo destroys when the scan ends. After
  // that it must not be passed to Vulkan.
  d.physicalDevice = gpu;

  VkPhysicalDeviceProperties props = {};
  // Called without a null test because readPhysicalDevices has already refused to start when this
  // entry point is missing.
  gVk.vkGetPhysicalDeviceProperties(gpu, &props);
  d.name = boundedText(props.deviceName, sizeof(props.deviceName));
  d.vendorId = props.vendorID;
  d.deviceId = props.deviceID;
  d.driverVersion = props.driverVersion;
  collectorLog(log, "Vulkan - [ Device %d ]--------------------------------------",
               static_cast<int>(position + 1));
  collectorLog(log, "Vulkan -   device name: %s", d.name.c_str());
  collectorLog(log, "Vulkan -   deviceID: %4X-%4X", d.vendorId, d.deviceId);
  collectorLog(log, "Vulkan -   driver version: %u", d.driverVersion);

  splitVulkanVersion(props.apiVersion, &d.apiMajor, &d.apiMinor, &d.apiPatch);
  collectorLog(log, "Vulkan -   API version: %d.%d.%d", static_cast<int>(d.apiMajor),
               static_cast<int>(d.apiMinor), static_cast<int>(d.apiPatch));
  // Driver versions are packed in a vendor-specific way, so the split below is applied to this
  // vendor alone; for others just the raw number is logged.
  if (d.vendorId == 0x10DE) {
    splitNvidiaDriverVersion(d.driverVersion, &d.nvDriverMajor, &d.nvDriverMinor);
    collectorLog(log, "Vulkan -   NVIDIA driver version: %d.%d", static_cast<int>(d.nvDriverMajor),
                 static_cast<int>(d.nvDriverMinor));
  }

  d.deviceTypeName = vulkanDeviceTypeName(static_cast<uint32_t>(props.deviceType));
  collectorLog(log, "Vulkan -   device type: %s", d.deviceTypeName.c_str());

  readMemory(gpu, d);
  readDeviceExtensions(gpu, d, log);
  readDeviceLayers(gpu, d, log);
  // When the entry point is missing, the features in the record keep their initial values.
  if (gVk.vkGetPhysicalDeviceFeatures)
    gVk.vkGetPhysicalDeviceFeatures(gpu, &d.features);
  probeDevice(gpu, caps, d, options, log);
  d.limits = props.limits;
}

// Returns false when the instance or a required entry point is missing or the enumeration fails,
// and true for a machine without devices. Records are appended to gVulkanInfo.devices in the
// driver's order.
bool readPhysicalDevices(const InstanceCaps &caps, const VulkanScanOptions &options,
                         CollectorLogSink log) {
  VkInstance instance = gVulkanInfo.instance;
  if (!instance || !gVk.vkEnumeratePhysicalDevices || !gVk.vkGetPhysicalDeviceProperties)
    return false;
  std::vector<VkPhysicalDevice> gpus;
  bool countFailed = false;
  if (!enumerate<VkPhysicalDevice>(
          [instance](uint32_t *count, VkPhysicalDevice *list) {
            return gVk.vkEnumeratePhysicalDevices(instance, count, list);
          },
          gpus, countFailed))
    return false;
  // enumerate allows up to 4096 entries, so this lower limit for devices is applied separately.
  if (gpus.size() > kMaxPhysicalDevices)
    gpus.resize(kMaxPhysicalDevices);
  if (gpus.empty())
    return true;
  collectorLog(log, "Vulkan - # devices: %u", static_cast<unsigned>(gpus.size()));
  for (uint32_t i = 0; i < gpus.size(); ++i) {
    // A null handle gets no record, so log numbers and record indexes can part ways. With handles
    // A, null, B, the last is logged as Device 3 but is found at index 1.
    if (gpus[i] == VK_NULL_HANDLE) {
      collectorLog(log, "Vulkan - null physical device for GPU %u", i);
      continue;
    }
    readDevice(gpus[i], i, caps, options, log);
  }
  return true;
}

// Bounds check shared by the query functions that take a device index. The negative test comes
// first, since a negative int cast to size_t would become a huge number.
VulkanDeviceInfo *deviceAt(int device) {
  if (device < 0 || static_cast<size_t>(device) >= gVulkanInfo.devices.size())
    return nullptr;
  return &gVulkanInfo.devices[static_cast<size_t>(device)];
}

// The attribute makes the compiler check the arguments against the format, which is parameter 3,
// with the values starting at parameter 4.
int formatLine(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Returns the number of characters actually in the buffer, without the terminator, so a caller can
// advance by that amount. A null buffer, a zero size or a formatting error gives 0.
int formatLine(char *buffer, size_t size, const char *format, ...) {
  if (!buffer || size == 0)
    return 0;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (n < 0)
    return 0;
  // vsnprintf reports the length the full text would have had. For a 20-character line in a
  // 16-byte buffer it returns 20, while 15 characters were stored, so 15 is returned.
  return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

} // namespace

// ---- records ----------------------------------------------------------------

bool VulkanMemoryTypeInfo::addPropertyName(uint32_t heap, const char *name) {
  // Returns true only when a name was added. A name for another heap, a null or empty name and a
  // duplicate are refused and leave the list unchanged.
  if (heap != heapIndex || !name || name[0] == '\0')
    return false;
  for (const std::string &existing : propertyNames)
    if (existing == name)
      return false;
  propertyNames.emplace_back(name);
  return true;
}

// Compares whole names against the list from readDeviceExtensions. It tells what the device
// offers, not what was enabled on the probe device.
bool VulkanDeviceInfo::hasExtension(const char *extensionName) const {
  if (!extensionName)
    return false;
  for (const VulkanExtensionInfo &ext : extensions)
    if (ext.name == extensionName)
      return true;
  return false;
}

// Accepts a null device, so the result of a failed lookup can be passed on without a test.
bool vulkanDeviceHasExtension(const VulkanDeviceInfo *device, const char *extensionName) {
  return device && device->hasExtension(extensionName);
}

// ---- helpers ------------------------------------------------------------------

void splitVulkanVersion(uint32_t version, uint32_t *major, uint32_t *minor, uint32_t *patch) {
  // Vulkan packs the minor version in 10 bits above a 12-bit patch number. For 4206842 the parts
  // are 1, 3 and 250. An output that is null is skipped, so callers may ask for just the parts
  // they need.
  if (major)
    *major = version >> 22;
  if (minor)
    *minor = (version >> 12) & 0x3FF;
  if (patch)
    *patch = version & 0xFFF;
}

// Uses a different layout from Vulkan's: the minor number has 8 bits starting at bit 14. A raw
// value of 1979908096 gives 472 and 12; the lower 14 bits are ignored.
void splitNvidiaDriverVersion(uint32_t version, uint32_t *major, uint32_t *minor) {
  if (major)
    *major = version >> 22;
  if (minor)
    *minor = (version >> 14) & 0xFF;
}

const char *vulkanDriverIdName(uint32_t driverId) {
  // The driver ID is the index, so the order must follow the numeric IDs and a new name may only
  // be added at the end.
  static const char *const kNames[] = {
      "VK_DRIVER_ID_NULL",
      "VK_DRIVER_ID_AMD_PROPRIETARY_KHR",
      "VK_DRIVER_ID_AMD_OPEN_SOURCE_KHR",
      "VK_DRIVER_ID_MESA_RADV_KHR",
      "VK_DRIVER_ID_NVIDIA_PROPRIETARY_KHR",
      "VK_DRIVER_ID_INTEL_PROPRIETARY_WINDOWS_KHR",
      "VK_DRIVER_ID_INTEL_OPEN_SOURCE_MESA_KHR",
      "VK_DRIVER_ID_IMAGINATION_PROPRIETARY_KHR",
      "VK_DRIVER_ID_QUALCOMM_PROPRIETARY_KHR",
      "VK_DRIVER_ID_ARM_PROPRIETARY_KHR",
  };
  // The ten names cover IDs 0 to 9. Anything higher gives an empty string rather than null, so the
  // result can be printed directly.
  if (driverId >= sizeof(kNames) / sizeof(kNames[0]))
    return "";
  return kNames[driverId];
}

// Indexed by the numeric device type like the table above; values from 5 upwards give an empty
// string, which readDevice stores as the type name.
const char *vulkanDeviceTypeName(uint32_t deviceType) {
  static const char *const kNames[] = {
      "VK_PHYSICAL_DEVICE_TYPE_OTHER",       "VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU",
      "VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU", "VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU",
      "VK_PHYSICAL_DEVICE_TYPE_CPU",
  };
  if (deviceType >= sizeof(kNames) / sizeof(kNames[0]))
    return "";
  return kNames[deviceType];
}

// %f prints six decimals, so 16 appears as 16.000000. The leading space belongs to the line format
// that the limit formatters share.
int formatLimitFloat(char *buffer, size_t size, const char *name, float value) {
  return formatLine(buffer, size, " %s: %f", name, static_cast<double>(value));
}

int formatLimitUint(char *buffer, size_t size, const char *name, uint32_t value) {
  return formatLine(buffer, size, " %s: %u", name, value);
}

int formatLimitInt(char *buffer, size_t size, const char *name, int32_t value) {
  return formatLine(buffer, size, " %s: %d", name, static_cast<int>(value));
}

// The cast fits the argument to %llu whatever type uint64_t stands for on the platform.
int formatLimitUint64(char *buffer, size_t size, const char *name, uint64_t value) {
  return formatLine(buffer, size, " %s: %llu", name, static_cast<unsigned long long>(value));
}

// The float pair has a space on both sides of the semicolon, while the integer forms have one just
// after it: <1.000000 ; 64.000000> against <16384; 16384>. Anything that compares or parses these
// lines depends on that.
int formatLimitFloat2(char *buffer, size_t size, const char *name, const float value[2]) {
  return formatLine(buffer, size, " %s: <%f ; %f>", name, static_cast<double>(value[0]),
                    static_cast<double>(value[1]));
}

int formatLimitUint2(char *buffer, size_t size, const char *name, const uint32_t value[2]) {
  return formatLine(buffer, size, " %s: <%u; %u>", name, value[0], value[1]);
}

int formatLimitUint3(char *buffer, size_t size, const char *name, const uint32_t value[3]) {
  return formatLine(buffer, size, " %s: <%u; %u; %u>", name, value[0], value[1], value[2]);
}

// ---- collection -----------------------------------------------------------------

bool initVulkanInfo(const VulkanScanOptions &options, CollectorLogSink log) {
  // A finished collection is not repeated. To scan again, call releaseVulkanInfo first, which
  // resets the flag.
  if (gVulkanInfo.initialized == 1)
    return true;

  // A collection that stopped early keeps its library; a new attempt reuses
  // it instead of taking a second reference, and starts its lists afresh.
  if (!gVulkanInfo.library) {
    // Null means the Vulkan loader library could not be loaded; the function then returns false
    // without a log line.
    gVulkanInfo.library = LoadLibraryA("vulkan-1.dll");
    if (!gVulkanInfo.library)
      return false;
  }
  loadEntries(gVulkanInfo.library);
  // An attempt that stopped early may have filled these two lists, and the readers append. The
  // device list needs no clearing, because it is filled only after the last early return.
  gVulkanInfo.instanceExtensions.clear();
  gVulkanInfo.instanceLayers.clear();

  readInstanceExtensions(log);
  readInstanceLayers(log);

  // Returning here leaves initialized unset and the library loaded, so a later call can try again.
  if (!gVk.vkCreateInstance)
    return false;

  // The extended device properties of a 1.0 instance are reached only
  // through the properties2 instance extension, so it is enabled when offered.
  std::vector<const char *> extensions;
  // Enabling an extension that is not offered would make vkCreateInstance fail, hence the check
  // against the collected list.
  if (instanceOffers(kProperties2Extension))
    extensions.push_back(kProperties2Extension);

  VkApplicationInfo app = {};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = kProductName;
  app.applicationVersion = 1;
  app.pEngineName = kProductName;
  app.engineVersion = 1;
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.empty() ? nullptr : extensions.data();
  VkInstance instance = VK_NULL_HANDLE;
  VkResult result = gVk.vkCreateInstance(&info, nullptr, &instance);
  // On failure the extension and layer lists stay filled, but isVulkanInfoReady remains false,
  // because initialized is set only at the end.
  if (result != VK_SUCCESS) {
    if (result == VK_ERROR_INCOMPATIBLE_DRIVER)
      collectorLog(log, "Vulkan - instance creation failed (code: VK_ERROR_INCOMPATIBLE_DRIVER)");
    else if (result == VK_ERROR_INITIALIZATION_FAILED)
      collectorLog(log, "Vulkan - instance creation failed (code: VK_ERROR_INITIALIZATION_FAILED)");
    else
      collectorLog(log, "Vulkan - instance creation failed: unknown error (code: %d)",
                   static_cast<int>(result));
    return false;
  }
  // readPhysicalDevices takes the instance from the record, so it must be stored before that call.
  gVulkanInfo.instance = instance;

  InstanceCaps caps;
  // The address is requested from the instance under its KHR name, because an extension function
  // is tied to an instance that enabled it. A non-empty list proves the extension was enabled,
  // since nothing else is ever put in it.
  if (!extensions.empty() && gVk.vkGetInstanceProcAddr)
    caps.getProperties2 = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2>(
        gVk.vkGetInstanceProcAddr(instance, "vkGetPhysicalDeviceProperties2KHR"));

  // The result is not tested: if no device can be read, the collection still completes, with an
  // empty device list.
  readPhysicalDevices(caps, options, log);

  // The order matters: the instance must be destroyed while the library that contains the function
  // is still loaded.
  if (gVk.vkDestroyInstance)
    gVk.vkDestroyInstance(instance, nullptr);
  gVulkanInfo.instance = VK_NULL_HANDLE;
  FreeLibrary(gVulkanInfo.library);
  gVulkanInfo.library = nullptr;
  gVk = VulkanEntries(); // every pointer went with the library
  gVulkanInfo.initialized = 1;
  return true;
}

// Drops the records of the devices alone; extensions and layers stay. Pointers to device names and
// version texts obtained earlier become invalid.
bool freeVulkanDevices(VulkanInfo *info) {
  if (!info)
    return false;
  info->devices.clear();
  return true;
}

bool releaseVulkanInfo() {
  if (gVulkanInfo.initialized == 0)
    return true;
  freeVulkanDevices(&gVulkanInfo);
  gVulkanInfo.instanceExtensions.clear();
  gVulkanInfo.instanceLayers.clear();
  // After a completed collection both the instance and the library are already null, so this step
  // and the FreeLibrary below normally do nothing.
  if (gVulkanInfo.instance && gVk.vkDestroyInstance)
    gVk.vkDestroyInstance(gVulkanInfo.instance, nullptr);
  gVulkanInfo.instance = VK_NULL_HANDLE;
  if (gVulkanInfo.library)
    FreeLibrary(gVulkanInfo.library);
  gVulkanInfo.library = nullptr;
  gVk = VulkanEntries();
  // With the flag back at 0 the next initVulkanInfo performs a full scan.
  gVulkanInfo.initialized = 0;
  return true;
}

bool isVulkanInfoReady() { return gVulkanInfo.initialized == 1; }

// The pointer is not null even before a collection, so use isVulkanInfoReady to tell an unfilled
// record from a machine without devices.
const VulkanInfo *getVulkanInfo() { return &gVulkanInfo; }

int getVulkanDeviceCount() { return static_cast<int>(gVulkanInfo.devices.size()); }

// Null for an index out of range. The text belongs to the record and is valid until the devices
// are cleared.
const char *getVulkanDeviceName(int device) {
  const VulkanDeviceInfo *d = deviceAt(device);
  return d ? d->name.c_str() : nullptr;
}

// An index out of range gives 0, so the caller needs no separate check before comparing vendors.
uint32_t getVulkanVendorId(int device) {
  const VulkanDeviceInfo *d = deviceAt(device);
  return d ? d->vendorId : 0;
}

uint32_t getVulkanDeviceId(int device) {
  const VulkanDeviceInfo *d = deviceAt(device);
  return d ? d->deviceId : 0;
}

// Gives -1 for an index out of range; findVulkanDeviceOfGpu treats a negative bus as unknown.
int getVulkanDevicePciBus(int device) {
  const VulkanDeviceInfo *d = deviceAt(device);
  return d ? d->pciBus : -1;
}

// Finds the record for a GPU known from another source and returns its index, or -1 when none
// fits. The bus number serves to tell apart cards with the same vendor and device ID.
int findVulkanDeviceOfGpu(const std::vector<VulkanDeviceInfo> &devices, uint32_t vendorId,
                          uint32_t deviceId, int pciBus) {
  for (size_t k = 0; k < devices.size(); ++k) {
    const VulkanDeviceInfo &d = devices[k];
    if (d.vendorId != vendorId || d.deviceId != deviceId) continue;
    // The bus rules a device out only when both sides know it. With two equal cards on buses 1 and
    // 3, asking for bus 3 skips the first and returns the second; asking with -1 returns the
    // first.
    if (pciBus >= 0 && d.pciBus >= 0 && d.pciBus != pciBus) continue;
    return static_cast<int>(k);
  }
  return -1;
}

// On a bad index the outputs are left as they were, so check the result before using them. Null
// outputs are skipped.
bool getVulkanDeviceApiVersion(int device, uint32_t *major, uint32_t *minor, uint32_t *patch) {
  const VulkanDeviceInfo *d = deviceAt(device);
  if (!d)
    return false;
  if (major)
    *major = d->apiMajor;
  if (minor)
    *minor = d->apiMinor;
  if (patch)
    *patch = d->apiPatch;
  return true;
}

const char *getVulkanDeviceApiVersionText(int device) {
  VulkanDeviceInfo *d = deviceAt(device);
  if (!d)
    return nullptr;
  // Three numbers of at most 11 characters, two dots and the terminator need 36 bytes, so the text
  // is not cut.
  char text[48];
  std::snprintf(text, sizeof(text), "%d.%d.%d", static_cast<int>(d->apiMajor),
                static_cast<int>(d->apiMinor), static_cast<int>(d->apiPatch));
  // The text is stored in the device record so that the returned pointer outlives this call. Each
  // call rewrites it, so this query modifies shared data, and a pointer from an earlier call for
  // the same device should not be kept.
  d->apiVersionText = text;
  return d->apiVersionText.c_str();
}
