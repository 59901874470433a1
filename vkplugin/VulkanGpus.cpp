// GPU enumeration: one vorc::RendererGpu and one VulkanGpuDesc per physical
// device, with its properties, memory heaps, extensions, layers, and the
// named feature and limit lists.

#include "VulkanCapsTables.h"
#include "VulkanPLugin.h"

#include <cstdio>
#include <cstring>

// static_assert is a keyword, not a macro, so preprocessor lines may stand between its
// parentheses. The list expands to 0 +1 +1 and so on, one term per member.
static_assert(0
#define VK_COUNT_FEATURE(name) +1
              VK_FEATURE_LIST(VK_COUNT_FEATURE) == kVkFeatureCount,
#undef VK_COUNT_FEATURE
              "VkPhysicalDeviceFeatures has 55 members");
// The struct holds nothing but VkBool32 fields, so its size gives the true member count: 55
// members take 220 bytes. This catches a Vulkan header whose struct has grown while the list has
// not.
static_assert(sizeof(VkPhysicalDeviceFeatures) == kVkFeatureCount * sizeof(VkBool32),
              "every member of VkPhysicalDeviceFeatures is listed");
static_assert(0
#define VK_COUNT_LIMIT(kind, name) +1
              VK_LIMIT_LIST(VK_COUNT_LIMIT) == kVkLimitCount,
#undef VK_COUNT_LIMIT
              "VkPhysicalDeviceLimits has 106 members");

// The record owns the entries behind its raw list pointers, so it must not be copied member by
// member: both copies would delete the same entries.
VulkanGpuDesc::~VulkanGpuDesc() { clear_feature_and_limit_lists(); }

// Clearing the vectors after the deletes makes a second call harmless, as when the destructor runs
// after the lists were already emptied. The features and limits records are untouched, so by-name
// queries keep working.
void VulkanGpuDesc::clear_feature_and_limit_lists() {
  for (VulkanCapEntry* e : limit_list) delete e;
  limit_list.clear();
  for (VulkanFeatureEntry* e : feature_list) delete e;
  feature_list.clear();
}

// The array position is the driver id itself, so the entries must stay in numeric order without
// gaps: id 4 gives the NVIDIA name, and 10 or more gives the unknown text. The results are
// literals and need no freeing.
const char* vk_driver_id_name(uint32_t driverId) {
  static const char* const kNames[] = {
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
  // Drivers newer than this table report higher ids (lavapipe: 13).
  if (driverId >= sizeof(kNames) / sizeof(kNames[0])) return "VK_DRIVER_ID_UNKNOWN";
  return kNames[driverId];
}

// ---------------------------------------------------------------------------
// Feature and limit lists

static void build_feature_list(VulkanGpuDesc* desc) {
  // Entries are appended without clearing first, so the list must be empty on entry, or every name
  // would appear twice.
  const VkPhysicalDeviceFeatures& f = desc->features;
// The braces give each expansion its own scope, so e can be declared again for the next member.
// The entry copies the value and does not follow later changes to the features record.
#define VK_ADD_FEATURE(member)                        \
  {                                                   \
    VulkanFeatureEntry* e = new VulkanFeatureEntry(); \
    e->name = #member;                                \
    e->value = f.member;                              \
    desc->feature_list.push_back(e);                  \
  }
  VK_FEATURE_LIST(VK_ADD_FEATURE)
#undef VK_ADD_FEATURE
}

// One setter per kind of limit.
#define VK_SET_U32(e, v) (e)->kind = VK_CAP_U32, (e)->u32[0] = (v)
#define VK_SET_LIMIT_U32(e, v) VK_SET_U32(e, v)
// Sample-count masks and booleans are 32-bit unsigned values in Vulkan, so both are stored as
// VK_CAP_U32 and the host cannot tell them from plain counts by kind.
#define VK_SET_LIMIT_SAMPLES(e, v) VK_SET_U32(e, v)
#define VK_SET_LIMIT_BOOL(e, v) VK_SET_U32(e, v)
#define VK_SET_LIMIT_I32(e, v) (e)->kind = VK_CAP_I32, (e)->i32[0] = (v)
#define VK_SET_LIMIT_U64(e, v) (e)->kind = VK_CAP_U64, (e)->u64[0] = (v)
// size_t depends on the platform, so the value is widened to 64 bits and has one form in 32-bit
// and 64-bit builds.
#define VK_SET_LIMIT_SIZE(e, v) (e)->kind = VK_CAP_U64, (e)->u64[0] = static_cast<uint64_t>(v)
#define VK_SET_LIMIT_F32(e, v) (e)->kind = VK_CAP_F32, (e)->f32[0] = (v)
// Everything is joined by commas into a single expression, so the macro stays one statement where
// it is used.
#define VK_SET_LIMIT_U32x3(e, v) \
  (e)->kind = VK_CAP_U32x3, (e)->u32[0] = (v)[0], (e)->u32[1] = (v)[1], (e)->u32[2] = (v)[2]
#define VK_SET_LIMIT_U32x2(e, v) (e)->kind = VK_CAP_U32x2, (e)->u32[0] = (v)[0], (e)->u32[1] = (v)[1]
#define VK_SET_LIMIT_F32x2(e, v) (e)->kind = VK_CAP_F32x2, (e)->f32[0] = (v)[0], (e)->f32[1] = (v)[1]

// Reads desc->limits, so the caller must have copied the device limits there first. The order of
// VK_LIMIT_LIST becomes the positions used by the by-index queries.
static void build_limit_list(VulkanGpuDesc* desc) {
  const VkPhysicalDeviceLimits& l = desc->limits;
#define VK_ADD_LIMIT(kind, member)            \
  {                                           \
    VulkanCapEntry* e = new VulkanCapEntry(); \
    e->name = #member;                        \
    VK_SET_LIMIT_##kind(e, l.member);         \
    desc->limit_list.push_back(e);            \
  }
  VK_LIMIT_LIST(VK_ADD_LIMIT)
#undef VK_ADD_LIMIT
}

// ---------------------------------------------------------------------------
// Memory heaps, device extensions and layers

bool VulkanPLugin::vk_memory_heaps_list(VulkanGpuDesc* desc) {
  // The call goes through the record's own entry points, so load_instance must have run on that
  // table first.
  if (!desc || !desc->vk.vkGetPhysicalDeviceMemoryProperties) return false;
  desc->vk.vkGetPhysicalDeviceMemoryProperties(desc->physical_device, &desc->memory_properties);
  const VkPhysicalDeviceMemoryProperties& mp = desc->memory_properties;
  if (is_verbose()) tracef("- Memory heap count: %u", mp.memoryHeapCount);
  // Starting from an empty vector lets the heaps be read again without duplicates; the extension
  // and layer lists below only append.
  desc->memory_heap_sizes_mb.clear();
  // The second bound keeps the index inside the fixed memoryHeaps array whatever count is
  // reported.
  for (uint32_t i = 0; i < mp.memoryHeapCount && i < VK_MAX_MEMORY_HEAPS; ++i) {
    // Shifting by 20 divides by 1048576 and drops the remainder: a heap of 8589934592 bytes is
    // stored as 8192.
    const uint32_t mb = static_cast<uint32_t>(mp.memoryHeaps[i].size >> 20);
    desc->memory_heap_sizes_mb.push_back(mb);
    if (is_verbose()) tracef("\t\theap %u - size: %u MB", i, mb);
  }
  return true;
}

bool VulkanPLugin::vk_device_extensions_list(VulkanGpuDesc* desc) {
  if (!desc || !desc->vk.vkEnumerateDeviceExtensionProperties) return false;
  uint32_t count = 0;
  // The first call, with no array, asks just for the count; the second fills storage of that size.
  if (desc->vk.vkEnumerateDeviceExtensionProperties(desc->physical_device, nullptr, &count,
                                                    nullptr) != VK_SUCCESS) {
    tracef_error("unable to list the device extensions.");
    return false;
  }
  if (count == 0) {
    if (is_verbose()) tracef("- Device extensions: 0");
    return true;
  }
  // Limits how much is allocated for the list. With fewer slots than extensions the second call
  // returns VK_INCOMPLETE, which is accepted below, so the list is shortened rather than lost.
  if (count > kVkMaxEnumerated) count = kVkMaxEnumerated;
  std::vector<VkExtensionProperties> props(count);
  VkResult r = desc->vk.vkEnumerateDeviceExtensionProperties(desc->physical_device, nullptr,
                                                             &count, props.data());
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) {
    tracef_error("unable to read the device extensions.");
    return false;
  }
  // The second call rewrites count with the number of elements it filled. Trimming the vector to
  // it keeps unfilled elements out of the names.
  if (count > props.size()) count = static_cast<uint32_t>(props.size());
  props.resize(count);
  if (is_verbose()) tracef("- Device extensions: %u", count);
  for (uint32_t i = 0; i < count; ++i) {
    if (is_verbose())
      tracef("\t\t%u/ %s (spec version: %d)", i + 1, props[i].extensionName,
             static_cast<int>(props[i].specVersion));
    // The length is bounded by the array size, so the name is copied correctly even without a
    // terminator.
    desc->extension_names.emplace_back(
        props[i].extensionName, strnlen(props[i].extensionName, VK_MAX_EXTENSION_NAME_SIZE));
  }
  return true;
}

bool VulkanPLugin::vk_device_layers_list(VulkanGpuDesc* desc) {
  if (!desc || !desc->vk.vkEnumerateDeviceLayerProperties) return false;
  uint32_t count = 0;
  // Follows the same two-step pattern as the extensions, with the same cap and the same acceptance
  // of a partial list.
  if (desc->vk.vkEnumerateDeviceLayerProperties(desc->physical_device, &count, nullptr) !=
      VK_SUCCESS) {
    tracef_error("unable to list the device layers.");
    return false;
  }
  if (count == 0) {
    if (is_verbose()) tracef("- Device layers: 0");
    return true;
  }
  if (count > kVkMaxEnumerated) count = kVkMaxEnumerated;
  std::vector<VkLayerProperties> props(count);
  VkResult r =
      desc->vk.vkEnumerateDeviceLayerProperties(desc->physical_device, &count, props.data());
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) {
    tracef_error("unable to read the device layers.");
    return false;
  }
  if (count > props.size()) count = static_cast<uint32_t>(props.size());
  props.resize(count);
  if (is_verbose()) tracef("- Device layers: %u", count);
  for (uint32_t i = 0; i < count; ++i) {
    // A layer's specVersion is a packed Vulkan version, with major from bit 22, minor in 10 bits
    // from bit 12 and patch in the low 12. An extension's specVersion is a plain revision number
    // and is logged undivided.
    const uint32_t v = props[i].specVersion;
    if (is_verbose())
      tracef("\t\t%u/ %s (spec version: %d.%d.%d)", i + 1, props[i].layerName,
             static_cast<int>(v >> 22), static_cast<int>((v >> 12) & 0x3FF),
             static_cast<int>(v & 0xFFF));
    desc->layer_names.emplace_back(props[i].layerName,
                                   strnlen(props[i].layerName, VK_MAX_EXTENSION_NAME_SIZE));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Enumeration

bool VulkanPLugin::vk_gpus_enumerate(VulkanInstanceContext* ctx) {
  if (!ctx || !ctx->vk.vkEnumeratePhysicalDevices || !ctx->vk.vkGetPhysicalDeviceProperties)
    return false;
  uint32_t count = 0;
  // An instance without devices counts as failure, and it returns before any GPU object is created
  // or the current GPU is changed.
  if (ctx->vk.vkEnumeratePhysicalDevices(ctx->instance, &count, nullptr) != VK_SUCCESS ||
      count == 0)
    return false;
  if (count > kVkMaxPhysicalDevices) count = kVkMaxPhysicalDevices;
  std::vector<VkPhysicalDevice> devices(count);
  VkResult r = ctx->vk.vkEnumeratePhysicalDevices(ctx->instance, &count, devices.data());
  // VK_INCOMPLETE is expected when the count was capped above; the devices that were returned are
  // still used.
  if ((r != VK_SUCCESS && r != VK_INCOMPLETE) || count == 0) return false;
  if (count > devices.size()) count = static_cast<uint32_t>(devices.size());
  devices.resize(count);
  tracef("# Vulkan devices: %u", count);

  vorc::RendererGpu* first = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    vorc::RendererGpu* gpu = gpu_create();
    if (!first) first = gpu;
    gpu->set_gpu_index(static_cast<int>(i));

    VulkanGpuDesc* desc = new VulkanGpuDesc();
    desc->vk.clear();
    // The GPU object and the context's list point to the same record. Attaching it before the
    // queries means that desc_of already finds it while the rest is being filled.
    gpu->set_renderer_data(desc);
    ctx->gpus.push_back(desc);

    ctx->vk.vkGetPhysicalDeviceProperties(devices[i], &desc->properties);
    const VkPhysicalDeviceProperties& p = desc->properties;
    // The measured length serves both the log, through the %.*s precision, and the stored name, so
    // neither depends on a terminator.
    const size_t nameLen = strnlen(p.deviceName, VK_MAX_PHYSICAL_DEVICE_NAME_SIZE);
    tracef("[ GPU %d ]--------------------------------------", static_cast<int>(i));
    tracef("- GPU name: %.*s", static_cast<int>(nameLen), p.deviceName);
    tracef("- DeviceID: %4X-%4X", p.vendorID, p.deviceID);

    desc->instance = ctx->instance;
    desc->physical_device = devices[i];
    desc->gpu_index = static_cast<int>(i);
    desc->name.assign(p.deviceName, nameLen);
    desc->vendor_id = p.vendorID;
    desc->device_id = p.deviceID;
    desc->device_type = static_cast<uint32_t>(p.deviceType);
    // The table needs the library before load_global, and the global level supplies the
    // vkGetInstanceProcAddr that load_instance looks functions up with. The heap, extension, layer
    // and feature steps further down all call through this table.
    desc->vk.library = ctx->vk.library;
    desc->vk.load_global();
    desc->vk.load_instance(ctx->instance);

    if (is_verbose()) tracef("- Raw driver version: %u", p.driverVersion);
    // NVIDIA packs its driver version as 10, 8, 8 and 6 bits instead of the Vulkan layout, so the
    // split applies to this vendor alone. For example, 1979908096 gives 472, 12, 0 and 0.
    if (p.vendorID == 0x10DE) {
      const uint32_t v = p.driverVersion;
      desc->nvidia_driver_version[0] = static_cast<int>(v >> 22);
      desc->nvidia_driver_version[1] = static_cast<int>((v >> 14) & 0xFF);
      desc->nvidia_driver_version[2] = static_cast<int>((v >> 6) & 0xFF);
      desc->nvidia_driver_version[3] = static_cast<int>(v & 0x3F);
      tracef("- NVIDIA driver version: %d.%d_%d.%d", desc->nvidia_driver_version[0],
             desc->nvidia_driver_version[1], desc->nvidia_driver_version[2],
             desc->nvidia_driver_version[3]);
    }

    const uint32_t api = p.apiVersion;
    // Element 0 keeps the packed value and the others its parts: 4206842 splits into 1, 3 and 250.
    desc->api_version[0] = static_cast<int>(api);
    desc->api_version[1] = static_cast<int>(api >> 22);
    desc->api_version[2] = static_cast<int>((api >> 12) & 0x3FF);
    desc->api_version[3] = static_cast<int>(api & 0xFFF);
    tracef("- Vulkan API version: %d.%d.%d", desc->api_version[1], desc->api_version[2],
           desc->api_version[3]);
    char text[48];
    snprintf(text, sizeof(text), "%d.%d.%d", desc->api_version[1], desc->api_version[2],
             desc->api_version[3]);
    desc->api_version_text = text;

    static const char* const kTypes[] = {
        "VK_PHYSICAL_DEVICE_TYPE_OTHER", "VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU",
        "VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU", "VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU",
        "VK_PHYSICAL_DEVICE_TYPE_CPU"};
    // The names are ordered by the enum's values 0 to 4. A type beyond them is still stored in the
    // record but gets no log line, since it would index past the table.
    if (desc->device_type < 5) tracef("- Device type: %s", kTypes[desc->device_type]);

    // The results are ignored on purpose of flow: a failed query leaves its list empty and the GPU
    // is still registered.
    vk_memory_heaps_list(desc);
    vk_device_extensions_list(desc);
    vk_device_layers_list(desc);

    // Without this entry point the features record keeps its initial state, and the list is built
    // all the same, so every feature name has a position.
    if (desc->vk.vkGetPhysicalDeviceFeatures)
      desc->vk.vkGetPhysicalDeviceFeatures(devices[i], &desc->features);
    build_feature_list(desc);
    // The copy must come before build_limit_list, which reads desc->limits. The by-name limit
    // queries keep using this copy after the list is cleared.
    desc->limits = p.limits;
    build_limit_list(desc);
  }
  // The first device reported becomes the current GPU; count is at least 1 here, so the loop has
  // run and assigned it.
  gpu_set_current(first);
  return true;
}
