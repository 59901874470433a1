// A fake "vulkan-1.dll" for what lavapipe cannot show: two GPUs of known
// vendors (an NVIDIA driver version to split, an API version 1.1.109, an
// 8 GiB heap), instance creation that fails, a loader that refuses to load,
// and a loader without an instance-level lookup.
//
// FAKE_VULKAN_MODE (read on every call):
//   (unset)          two GPUs, each able to make a device that presents to a
//                    window: every object is a counted token, no pixels
//   hostile          every count query answers 0xFFFFFFFF and every list is
//                    filled as far as the caller's array reaches
//   acquire_out_of_date  the third image acquire of a device answers
//                    VK_ERROR_OUT_OF_DATE_KHR (and signals nothing)
//   present_out_of_date  the second present of a device answers
//                    VK_ERROR_OUT_OF_DATE_KHR
//   present_lost     the second present of a device answers
//                    VK_ERROR_DEVICE_LOST
//   submit_lost      every queue submission answers VK_ERROR_DEVICE_LOST
//   device_fails     vkCreateDevice answers VK_ERROR_INITIALIZATION_FAILED
//   no_graphics      the only queue family computes and copies, no graphics
//   incompatible     vkCreateInstance answers VK_ERROR_INCOMPATIBLE_DRIVER
//   init_failed      vkCreateInstance answers VK_ERROR_INITIALIZATION_FAILED
//   noload           the library refuses to load (DllMain answers FALSE)
//   no_instance_gipa vkGetInstanceProcAddr finds nothing for an instance, so
//                    callers fall back to this library's exports
//
// fakeVulkanLiveInstances() tells a test how many instances are alive,
// fakeVulkanLiveObjects() how many device-level objects and surfaces, and
// fakeVulkanLastSwapchain() what the last swapchain was asked for with.

#include <windows.h>
#include <vulkan/vulkan.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Reads the environment afresh each time, so a test can switch modes between two calls without
// reloading the library. An unset or empty variable gives an empty string, which matches none of
// the mode names compared below and so selects the normal two-GPU behaviour.
static std::string mode() {
  char buf[64] = {};
  DWORD n = GetEnvironmentVariableA("FAKE_VULKAN_MODE", buf, sizeof(buf));
  // If the buffer is too small, GetEnvironmentVariableA returns the size it needs, terminator
  // included. A 64-character value therefore gives 65 and counts as unset, while 63 characters
  // still fit.
  return (n > 0 && n < sizeof(buf)) ? std::string(buf) : std::string();
}

// Changed with interlocked operations, so instances created and destroyed on several threads still
// add up.
static LONG gLiveInstances = 0;
// Only the address matters: it is the handle of every instance. Two live instances cannot be told
// apart by handle, only by the counter.
static int gInstanceTag = 0;
// The address of an element is the physical device handle and its value is the GPU's index, which
// index_of() reads back.
static int gDeviceTags[2] = {0, 1};

extern "C" {

// Returning FALSE on process attach makes LoadLibrary fail. The mode has to be in the environment
// before the library is loaded; setting "noload" afterwards changes nothing for a library already
// in the process.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && mode() == "noload") return FALSE;
  return TRUE;
}

__declspec(dllexport) LONG __cdecl fakeVulkanLiveInstances() { return gLiveInstances; }

// The failure modes are tested before the pointers, so they give their own error code whatever the
// arguments are. The live count rises only on the success path, so a failed creation needs no
// matching destroy.
VKAPI_ATTR VkResult VKAPI_CALL vkCreateInstance(const VkInstanceCreateInfo* info,
                                                const VkAllocationCallbacks*, VkInstance* out) {
  const std::string m = mode();
  if (m == "incompatible") return VK_ERROR_INCOMPATIBLE_DRIVER;
  if (m == "init_failed") return VK_ERROR_INITIALIZATION_FAILED;
  if (!info || !out) return VK_ERROR_INITIALIZATION_FAILED;
  *out = reinterpret_cast<VkInstance>(&gInstanceTag);
  InterlockedIncrement(&gLiveInstances);
  return VK_SUCCESS;
}

// A null instance is ignored, as Vulkan allows. The handle is not checked further, so each call
// with a non-null one lowers the count by one.
VKAPI_ATTR void VKAPI_CALL vkDestroyInstance(VkInstance instance, const VkAllocationCallbacks*) {
  if (instance) InterlockedDecrement(&gLiveInstances);
}

// Consulted by the list queries on each call. In this mode the caller's count is taken as the
// array's real capacity, so it must not be the 0xFFFFFFFF from the first call unless the array is
// that large.
static bool hostile() { return mode() == "hostile"; }

// Fills as much of the caller's array as it has room for and says there is
// more: what a driver with absurd counts does.
#define FAKE_HOSTILE_LIST(count, array, fill)            \
  if (hostile()) {                                        \
    if (!(array)) {                                       \
      *(count) = 0xFFFFFFFFu;                             \
      return VK_SUCCESS;                                  \
    }                                                     \
    for (uint32_t i = 0; i < *(count); ++i) fill;         \
    return VK_INCOMPLETE;                                 \
  }

// Handles for the hostile device list. Indices wrap at 64, so entry 64 repeats the handle of entry
// 0, and a list of any length stays within this array.
static int gHostileDeviceTags[64];

static const char* const kInstanceExtensions[] = {"VK_KHR_surface", "VK_KHR_win32_surface",
                                                  "VK_KHR_get_physical_device_properties2"};

// Follows Vulkan's two-call pattern: without an array it reports the number of entries, with one
// it copies what fits and writes back how many it copied. The layer name is ignored.
VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateInstanceExtensionProperties(const char*, uint32_t* count,
                                                                      VkExtensionProperties* props) {
  // In hostile mode the macro returns from this function, so the code below it serves the other
  // modes only. The outer parentheses keep the memset and strcpy together as one macro argument,
  // and i % 3 cycles through the three names.
  FAKE_HOSTILE_LIST(count, props, (memset(&props[i], 0, sizeof(props[i])),
                                   strcpy(props[i].extensionName, kInstanceExtensions[i % 3])))
  const uint32_t n = 3;
  if (!props) {
    *count = n;
    return VK_SUCCESS;
  }
  // With room for 2 the caller gets two entries, a count of 2 and VK_INCOMPLETE. With room for 5
  // it gets three entries, a count of 3 and VK_SUCCESS.
  const uint32_t k = *count < n ? *count : n;
  for (uint32_t i = 0; i < k; ++i) {
    // strcpy writes only the name and its terminator; clearing first makes the rest of the
    // fixed-size field predictable.
    memset(&props[i], 0, sizeof(props[i]));
    strcpy(props[i].extensionName, kInstanceExtensions[i]);
    props[i].specVersion = 1;
  }
  *count = k;
  return k < n ? VK_INCOMPLETE : VK_SUCCESS;
}

// With a count of zero there is nothing to copy, so one answer serves both the counting call and
// the filling call.
VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateInstanceLayerProperties(uint32_t* count,
                                                                  VkLayerProperties*) {
  *count = 0;
  return VK_SUCCESS;
}


// The order is fixed: the first handle is the GPU with index 0, the second the one with index 1.
// The instance is not looked at.
VKAPI_ATTR VkResult VKAPI_CALL vkEnumeratePhysicalDevices(VkInstance, uint32_t* count,
                                                          VkPhysicalDevice* devices) {
  FAKE_HOSTILE_LIST(count, devices,
                    devices[i] = reinterpret_cast<VkPhysicalDevice>(&gHostileDeviceTags[i % 64]))
  if (!devices) {
    *count = 2;
    return VK_SUCCESS;
  }
  // Room for one device returns GPU 0 alone with VK_INCOMPLETE, which lets a test check how a
  // caller treats a partial list.
  const uint32_t k = *count < 2 ? *count : 2;
  for (uint32_t i = 0; i < k; ++i) devices[i] = reinterpret_cast<VkPhysicalDevice>(&gDeviceTags[i]);
  *count = k;
  return k < 2 ? VK_INCOMPLETE : VK_SUCCESS;
}

// Turns a device handle back into a GPU index by treating it as a pointer to its tag. Handles from
// the hostile list all count as GPU 0. Any other value is dereferenced, so only handles given out
// by vkEnumeratePhysicalDevices may be passed in.
static int index_of(VkPhysicalDevice d) {
  const int* tag = reinterpret_cast<int*>(d);
  if (tag >= gHostileDeviceTags && tag < gHostileDeviceTags + 64) return 0;
  return *tag;
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceProperties(VkPhysicalDevice d,
                                                         VkPhysicalDeviceProperties* p) {
  // Everything not set below, including most limits, reads as zero.
  memset(p, 0, sizeof(*p));
  if (index_of(d) == 0) {
    p->vendorID = 0x10DE;
    p->deviceID = 0x1E87;
    // NVIDIA's own packing: major from bit 22, minor in the eight bits from bit 14, so this is
    // 424.62. Read with Vulkan's standard version macros, the same number would come out as
    // 424.248.0, which shows up a caller that does not split by vendor.
    p->driverVersion = (424u << 22) | (62u << 14);
    p->apiVersion = VK_MAKE_VERSION(1, 1, 109);
    p->deviceType = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    strcpy(p->deviceName, "Fake GeForce RTX 2080");
  } else {
    p->vendorID = 0x1002;
    p->deviceID = 0x731F;
    // In the standard Vulkan packing this is 2.0.0, since 2 << 22 is 0x00800000.
    p->driverVersion = 0x00800000;
    p->apiVersion = VK_MAKE_VERSION(1, 0, 0);
    p->deviceType = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    strcpy(p->deviceName, "Fake Radeon RX 5700");
  }
  // These limits are shared by both GPUs. The viewport limit differs between width and height, so
  // a caller that mixes up the two gets a visibly different number.
  p->limits.maxImageDimension2D = 16384;
  p->limits.maxViewportDimensions[0] = 16384;
  p->limits.maxViewportDimensions[1] = 8192;
  p->limits.minMemoryMapAlignment = 64;
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceFeatures(VkPhysicalDevice d,
                                                       VkPhysicalDeviceFeatures* f) {
  memset(f, 0, sizeof(*f));
  // The only feature that is ever reported, and only for GPU 0; the rest stay VK_FALSE from the
  // memset.
  f->geometryShader = index_of(d) == 0 ? VK_TRUE : VK_FALSE;
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceMemoryProperties(
    VkPhysicalDevice d, VkPhysicalDeviceMemoryProperties* m) {
  // Memory types and heap flags stay zero, so neither heap is marked as device-local and
  // memoryTypeCount is 0.
  memset(m, 0, sizeof(*m));
  m->memoryHeapCount = 2;
  // The ull suffix is needed because 8 << 30 is 8589934592, which does not fit in 32 bits.
  m->memoryHeaps[0].size = index_of(d) == 0 ? (8ull << 30) : (4ull << 30);
  m->memoryHeaps[1].size = 256ull << 20;
}

VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateDeviceExtensionProperties(VkPhysicalDevice d, const char*,
                                                                    uint32_t* count,
                                                                    VkExtensionProperties* props) {
  // The second name depends on the GPU, so a test can tell whose list it received. index_of() also
  // accepts the hostile handles, so this line works before the hostile check.
  const char* names[] = {"VK_KHR_swapchain",
                         index_of(d) == 0 ? "VK_NV_ray_tracing" : "VK_AMD_shader_core_properties"};
  // Every entry gets a name of its own, VK_FAKE_extension_0, VK_FAKE_extension_1 and so on, so a
  // caller cannot shrink the list by removing duplicates.
  FAKE_HOSTILE_LIST(count, props, (memset(&props[i], 0, sizeof(props[i])),
                                   snprintf(props[i].extensionName, VK_MAX_EXTENSION_NAME_SIZE,
                                            "VK_FAKE_extension_%u", i)))
  if (!props) {
    *count = 2;
    return VK_SUCCESS;
  }
  const uint32_t k = *count < 2 ? *count : 2;
  for (uint32_t i = 0; i < k; ++i) {
    memset(&props[i], 0, sizeof(props[i]));
    strcpy(props[i].extensionName, names[i]);
  }
  *count = k;
  return k < 2 ? VK_INCOMPLETE : VK_SUCCESS;
}

// As for instance layers: both calls of the two-call pattern are answered with an empty list.
VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateDeviceLayerProperties(VkPhysicalDevice, uint32_t* count,
                                                                VkLayerProperties*) {
  *count = 0;
  return VK_SUCCESS;
}


// ---------------------------------------------------------------------------
// Surfaces and devices: every object is a token from one counter, and the
// count of live ones tells a test what was left behind.

static LONG gLiveObjects = 0;
// Incremented before use, so the first handle is 0x1001 and no object starts out looking like
// VK_NULL_HANDLE. Values are not reused after a destroy.
static uint64_t gNextHandle = 0x1000;

} // extern "C"

// Stands outside the extern "C" blocks because a template cannot have C linkage. Handles without
// dispatch are pointers on 64-bit builds and 64-bit integers on 32-bit ones, so the number is
// copied in with memcpy, which suits both. Each call must be paired with one drop_handle().
template <typename H>
static H new_handle() {
  InterlockedIncrement(&gLiveObjects);
  uint64_t v = ++gNextHandle;
  H h;
  static_assert(sizeof(H) <= sizeof(v), "handles fit 64 bits");
  memcpy(&h, &v, sizeof(h));
  return h;
}

template <typename H>
static void drop_handle(H h) {
  // Zeroed first, so a handle type narrower than 64 bits leaves no stray upper bytes. A null
  // handle then gives 0 and leaves the count alone, as Vulkan's destroy calls require.
  uint64_t v = 0;
  memcpy(&v, &h, sizeof(h));
  if (v) InterlockedDecrement(&gLiveObjects);
}

extern "C" {

// All zero until the first vkCreateSwapchainKHR. Destroying the swapchain does not clear it, so a
// test can still read it after teardown.
static VkSwapchainCreateInfoKHR gLastSwapchain = {};
// The window of the most recently created surface. The capability query uses it whatever surface
// it is given.
static HWND gSurfaceWindow = nullptr;
// Per device: calls of acquire and present, for the *_out_of_date modes.
static int gAcquires = 0, gPresents = 0;
// State of the most recently created swapchain, shared by all: how many images it has and which
// one the next acquire hands out.
static uint32_t gImageCount = 0, gNextImage = 0;

// Devices, memory allocations, command buffers, surfaces and swapchains share this one count, so a
// leak shows up as a number without its type. Instances are counted separately.
__declspec(dllexport) LONG __cdecl fakeVulkanLiveObjects() { return gLiveObjects; }
__declspec(dllexport) void __cdecl fakeVulkanLastSwapchain(VkSwapchainCreateInfoKHR* out) {
  if (out) *out = gLastSwapchain;
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceQueueFamilyProperties(VkPhysicalDevice,
                                                                    uint32_t* count,
                                                                    VkQueueFamilyProperties* props) {
  // Written out instead of using the list macro because this function returns void and cannot
  // answer VK_INCOMPLETE.
  if (hostile()) {
    if (!props) {
      *count = 0xFFFFFFFFu;
      return;
    }
    for (uint32_t i = 0; i < *count; ++i) {
      memset(&props[i], 0, sizeof(props[i]));
      props[i].queueFlags = VK_QUEUE_GRAPHICS_BIT;
      props[i].queueCount = 1;
    }
    return;
  }
  if (!props) {
    *count = 1;
    return;
  }
  // An array with room for no entries is left untouched, along with the count.
  if (*count < 1) return;
  memset(props, 0, sizeof(*props));
  props->queueFlags = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
  // Replaces the flags set just above, so compute and transfer remain and a caller looking for a
  // graphics family finds none.
  if (mode() == "no_graphics") props->queueFlags = VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
  props->queueCount = 1;
  *count = 1;
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceFormatProperties(VkPhysicalDevice, VkFormat format,
                                                               VkFormatProperties* props) {
  // Formats that match neither branch below keep no features at all. D32_SFLOAT lies inside the
  // depth range, so it has to be tested before that range is excluded;
  // VK_FORMAT_D24_UNORM_S8_UINT, for example, ends up unsupported. Formats outside the range get
  // the full colour set for both tilings.
  memset(props, 0, sizeof(*props));
  const VkFormatFeatureFlags all = VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT |
                                   VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT |
                                   VK_FORMAT_FEATURE_TRANSFER_SRC_BIT |
                                   VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  // Depth: only D32_SFLOAT.
  if (format == VK_FORMAT_D32_SFLOAT)
    props->optimalTilingFeatures = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
  else if (format < VK_FORMAT_D16_UNORM || format > VK_FORMAT_D32_SFLOAT_S8_UINT)
    props->optimalTilingFeatures = props->linearTilingFeatures = all;
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateWin32SurfaceKHR(VkInstance,
                                                       const VkWin32SurfaceCreateInfoKHR* info,
                                                       const VkAllocationCallbacks*,
                                                       VkSurfaceKHR* out) {
  // Remembered so that the capability query can measure the real window. A second surface replaces
  // the first one's window here.
  gSurfaceWindow = info->hwnd;
  *out = new_handle<VkSurfaceKHR>();
  return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL vkDestroySurfaceKHR(VkInstance, VkSurfaceKHR s,
                                               const VkAllocationCallbacks*) {
  // Only the count changes; the remembered window stays, so a later capability query still
  // measures it.
  drop_handle(s);
}

// Every queue family of either GPU can present, so device selection is never rejected on this
// ground.
VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfaceSupportKHR(VkPhysicalDevice, uint32_t,
                                                                    VkSurfaceKHR, VkBool32* out) {
  *out = VK_TRUE;
  return VK_SUCCESS;
}

// The window's client size as current extent; images can be colour
// attachments only (no transfers), although the formats could be copied.
VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfaceCapabilitiesKHR(
    VkPhysicalDevice, VkSurfaceKHR, VkSurfaceCapabilitiesKHR* caps) {
  memset(caps, 0, sizeof(*caps));
  RECT rc = {0, 0, 0, 0};
  // A client rectangle starts at 0,0, so right and bottom are its width and height. With no
  // surface yet, or if the call fails, the extent stays 0 x 0, which is also what a minimised
  // window gives.
  if (gSurfaceWindow) GetClientRect(gSurfaceWindow, &rc);
  // A caller that asks for one image more than the minimum gets 3, just within the maximum; asking
  // for two more would have to be clamped.
  caps->minImageCount = 2;
  caps->maxImageCount = 3;
  caps->currentExtent = {static_cast<uint32_t>(rc.right), static_cast<uint32_t>(rc.bottom)};
  caps->minImageExtent = {1, 1};
  caps->maxImageExtent = {16384, 16384};
  caps->maxImageArrayLayers = 1;
  caps->supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
  caps->currentTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
  caps->supportedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  caps->supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfaceFormatsKHR(VkPhysicalDevice, VkSurfaceKHR,
                                                                    uint32_t* count,
                                                                    VkSurfaceFormatKHR* formats) {
  // The extra parentheses are required: without them the comma inside the braces would split the
  // assignment into two macro arguments.
  FAKE_HOSTILE_LIST(count, formats,
                    (formats[i] = {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}))
  const VkSurfaceFormatKHR offered[] = {
      {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
      {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
  if (!formats) {
    *count = 2;
    return VK_SUCCESS;
  }
  // Room for one format returns only R8G8B8A8_UNORM, with VK_INCOMPLETE.
  const uint32_t k = *count < 2 ? *count : 2;
  for (uint32_t i = 0; i < k; ++i) formats[i] = offered[i];
  *count = k;
  return k < 2 ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceSurfacePresentModesKHR(VkPhysicalDevice,
                                                                         VkSurfaceKHR,
                                                                         uint32_t* count,
                                                                         VkPresentModeKHR* modes) {
  // A hostile list holds FIFO alone, the one mode Vulkan requires, so a caller that prefers
  // another mode searches the whole list in vain.
  FAKE_HOSTILE_LIST(count, modes, (modes[i] = VK_PRESENT_MODE_FIFO_KHR))
  const VkPresentModeKHR offered[] = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR,
                                      VK_PRESENT_MODE_IMMEDIATE_KHR};
  if (!modes) {
    *count = 3;
    return VK_SUCCESS;
  }
  // With room for 2 the caller sees FIFO and MAILBOX but not IMMEDIATE, and gets VK_INCOMPLETE.
  const uint32_t k = *count < 3 ? *count : 3;
  for (uint32_t i = 0; i < k; ++i) modes[i] = offered[i];
  *count = k;
  return k < 3 ? VK_INCOMPLETE : VK_SUCCESS;
}

// Only the addresses are used, as handles of the dispatchable objects. All devices share one
// handle and so do all queues.
static int gDeviceTag = 0, gQueueTag = 0, gCommandBufferTags[64];
// Runs on across devices and pools and is reduced modulo 64 on use, so the 65th command buffer
// gets the same handle as the first.
static int gNextCommandBuffer = 0;

VKAPI_ATTR VkResult VKAPI_CALL vkCreateDevice(VkPhysicalDevice, const VkDeviceCreateInfo*,
                                              const VkAllocationCallbacks*, VkDevice* out) {
  // Answered before anything is counted, so a failed creation leaves no live object behind.
  if (mode() == "device_fails") return VK_ERROR_INITIALIZATION_FAILED;
  InterlockedIncrement(&gLiveObjects);
  // Restarts the counting for the modes that fail on a given acquire or present. The counters are
  // global, so creating a second device restarts them for the first one too.
  gAcquires = gPresents = 0;
  *out = reinterpret_cast<VkDevice>(&gDeviceTag);
  return VK_SUCCESS;
}

// The device itself counts as one live object. Objects created from it are not released here; each
// needs its own destroy call.
VKAPI_ATTR void VKAPI_CALL vkDestroyDevice(VkDevice d, const VkAllocationCallbacks*) {
  if (d) InterlockedDecrement(&gLiveObjects);
}

// Any family and index yields the same queue. Queues belong to the device and are not counted.
VKAPI_ATTR void VKAPI_CALL vkGetDeviceQueue(VkDevice, uint32_t, uint32_t, VkQueue* q) {
  *q = reinterpret_cast<VkQueue>(&gQueueTag);
}

// vkCreateX / vkDestroyX pairs of non-dispatchable objects.
#define FAKE_OBJECT(Type, Info)                                                              \
  VKAPI_ATTR VkResult VKAPI_CALL vkCreate##Type(VkDevice, const Info*,                       \
                                                const VkAllocationCallbacks*, Vk##Type* out) { \
    *out = new_handle<Vk##Type>();                                                           \
    return VK_SUCCESS;                                                                       \
  }                                                                                          \
  VKAPI_ATTR void VKAPI_CALL vkDestroy##Type(VkDevice, Vk##Type h,                           \
                                             const VkAllocationCallbacks*) {                 \
    drop_handle(h);                                                                          \
  }
// Each line defines a create and a destroy function that only make and drop a counted handle; the
// create info is ignored. A type added here also needs its two entries in device_proc(), or
// callers that look functions up by name will not find it.
FAKE_OBJECT(CommandPool, VkCommandPoolCreateInfo)
FAKE_OBJECT(DescriptorPool, VkDescriptorPoolCreateInfo)
FAKE_OBJECT(ImageView, VkImageViewCreateInfo)
FAKE_OBJECT(Image, VkImageCreateInfo)
FAKE_OBJECT(RenderPass, VkRenderPassCreateInfo)
FAKE_OBJECT(Framebuffer, VkFramebufferCreateInfo)
FAKE_OBJECT(Semaphore, VkSemaphoreCreateInfo)
FAKE_OBJECT(Fence, VkFenceCreateInfo)
#undef FAKE_OBJECT

VKAPI_ATTR VkResult VKAPI_CALL vkAllocateMemory(VkDevice, const VkMemoryAllocateInfo*,
                                                const VkAllocationCallbacks*, VkDeviceMemory* out) {
  *out = new_handle<VkDeviceMemory>();
  return VK_SUCCESS;
}
VKAPI_ATTR void VKAPI_CALL vkFreeMemory(VkDevice, VkDeviceMemory m, const VkAllocationCallbacks*) {
  drop_handle(m);
}
VKAPI_ATTR void VKAPI_CALL vkGetImageMemoryRequirements(VkDevice, VkImage,
                                                        VkMemoryRequirements* req) {
  // The same answer for every image, whatever its size. The single bit set in memoryTypeBits
  // allows memory type 0 only.
  req->size = 4096;
  req->alignment = 256;
  req->memoryTypeBits = 1;
}
VKAPI_ATTR VkResult VKAPI_CALL vkBindImageMemory(VkDevice, VkImage, VkDeviceMemory, VkDeviceSize) {
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkCreateSwapchainKHR(VkDevice, const VkSwapchainCreateInfoKHR* info,
                                                    const VkAllocationCallbacks*,
                                                    VkSwapchainKHR* out) {
  // A shallow copy: pointers inside the structure still refer to the caller's memory. pNext is
  // cleared next, because that chain need not outlive this call.
  gLastSwapchain = *info;
  gLastSwapchain.pNext = nullptr;
  // The caller gets exactly the minimum it asked for, so a request for 2 images yields indices 0
  // and 1. An old swapchain named in the info is not released; it stays in the live count until it
  // is destroyed.
  gImageCount = info->minImageCount;
  gNextImage = 0;
  *out = new_handle<VkSwapchainKHR>();
  return VK_SUCCESS;
}
VKAPI_ATTR void VKAPI_CALL vkDestroySwapchainKHR(VkDevice, VkSwapchainKHR s,
                                                 const VkAllocationCallbacks*) {
  drop_handle(s);
}
VKAPI_ATTR VkResult VKAPI_CALL vkGetSwapchainImagesKHR(VkDevice, VkSwapchainKHR, uint32_t* count,
                                                       VkImage* images) {
  if (!images) {
    *count = gImageCount;
    return VK_SUCCESS;
  }
  // Stops at the smaller of the caller's room and the image count, so neither the array nor the
  // swapchain's range is overrun.
  for (uint32_t i = 0; i < *count && i < gImageCount; ++i) {
    // Computed from the index, so asking again returns the same handles: image 1 is always
    // 0x900001. They bypass new_handle() because the swapchain owns its images and the caller
    // never destroys them.
    uint64_t v = 0x900000 + i;
    memcpy(&images[i], &v, sizeof(images[i]));
  }
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkAcquireNextImageKHR(VkDevice, VkSwapchainKHR, uint64_t,
                                                     VkSemaphore, VkFence, uint32_t* index) {
  // The count comes first in the condition, so it advances in every mode. Equality with 3 makes
  // the failure happen once per count. It returns before the index moves on: with two images the
  // calls give 0, 1, the error, then 0, unless a new swapchain restarts the order.
  if (++gAcquires == 3 && mode() == "acquire_out_of_date") return VK_ERROR_OUT_OF_DATE_KHR;
  *index = gNextImage;
  // Hands the images out in turn; the test for zero avoids a division by zero when no image was
  // requested.
  gNextImage = gImageCount ? (gNextImage + 1) % gImageCount : 0;
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkQueuePresentKHR(VkQueue, const VkPresentInfoKHR*) {
  // Only the second present after device creation can fail; the third and later ones succeed
  // again. A new swapchain does not restart the count, so a caller that recovers by rebuilding it
  // can carry on.
  if (++gPresents == 2) {
    if (mode() == "present_out_of_date") return VK_ERROR_OUT_OF_DATE_KHR;
    if (mode() == "present_lost") return VK_ERROR_DEVICE_LOST;
  }
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkAllocateCommandBuffers(VkDevice,
                                                        const VkCommandBufferAllocateInfo* info,
                                                        VkCommandBuffer* out) {
  // Each buffer counts as a live object of its own. Destroying the pool takes off only the pool,
  // so the count returns to its old value only after vkFreeCommandBuffers.
  for (uint32_t i = 0; i < info->commandBufferCount; ++i) {
    InterlockedIncrement(&gLiveObjects);
    out[i] = reinterpret_cast<VkCommandBuffer>(&gCommandBufferTags[gNextCommandBuffer++ % 64]);
  }
  return VK_SUCCESS;
}
VKAPI_ATTR void VKAPI_CALL vkFreeCommandBuffers(VkDevice, VkCommandPool, uint32_t n,
                                                const VkCommandBuffer* buffers) {
  // Null entries are skipped, since Vulkan allows them in this array.
  for (uint32_t i = 0; i < n; ++i)
    if (buffers[i]) InterlockedDecrement(&gLiveObjects);
}

// Calls that only have to answer.
VKAPI_ATTR VkResult VKAPI_CALL vkBeginCommandBuffer(VkCommandBuffer,
                                                    const VkCommandBufferBeginInfo*) {
  return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL vkEndCommandBuffer(VkCommandBuffer) { return VK_SUCCESS; }
VKAPI_ATTR VkResult VKAPI_CALL vkResetCommandBuffer(VkCommandBuffer, VkCommandBufferResetFlags) {
  return VK_SUCCESS;
}
VKAPI_ATTR void VKAPI_CALL vkCmdBeginRenderPass(VkCommandBuffer, const VkRenderPassBeginInfo*,
                                                VkSubpassContents) {}
VKAPI_ATTR void VKAPI_CALL vkCmdEndRenderPass(VkCommandBuffer) {}
VKAPI_ATTR void VKAPI_CALL vkCmdPipelineBarrier(VkCommandBuffer, VkPipelineStageFlags,
                                                VkPipelineStageFlags, VkDependencyFlags, uint32_t,
                                                const VkMemoryBarrier*, uint32_t,
                                                const VkBufferMemoryBarrier*, uint32_t,
                                                const VkImageMemoryBarrier*) {}
// Nothing is executed and neither fences nor semaphores are touched. That works because the wait
// functions below answer at once without looking at any state.
VKAPI_ATTR VkResult VKAPI_CALL vkQueueSubmit(VkQueue, uint32_t, const VkSubmitInfo*, VkFence) {
  return mode() == "submit_lost" ? VK_ERROR_DEVICE_LOST : VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL vkQueueWaitIdle(VkQueue) { return VK_SUCCESS; }
VKAPI_ATTR VkResult VKAPI_CALL vkDeviceWaitIdle(VkDevice) { return VK_SUCCESS; }
// Succeeds immediately for any fence, even one that was never submitted, so neither a frame loop
// nor a teardown can hang here.
VKAPI_ATTR VkResult VKAPI_CALL vkWaitForFences(VkDevice, uint32_t, const VkFence*, VkBool32,
                                               uint64_t) {
  return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL vkResetFences(VkDevice, uint32_t, const VkFence*) {
  return VK_SUCCESS;
}

// Compares the name with each listed function in turn and returns null for an unknown one. Both
// callers check for a null name first, because strcmp needs a real string.
static PFN_vkVoidFunction device_proc(const char* name) {
#define FAKE_PROC(fn) \
  if (strcmp(name, #fn) == 0) return reinterpret_cast<PFN_vkVoidFunction>(&fn);
  // The macro builds both the text and the address from the same identifier, so they cannot drift
  // apart. A new device-level function has to be added here to be found by name.
  FAKE_PROC(vkDestroyDevice) FAKE_PROC(vkGetDeviceQueue)
  FAKE_PROC(vkCreateCommandPool) FAKE_PROC(vkDestroyCommandPool)
  FAKE_PROC(vkCreateDescriptorPool) FAKE_PROC(vkDestroyDescriptorPool)
  FAKE_PROC(vkCreateImageView) FAKE_PROC(vkDestroyImageView)
  FAKE_PROC(vkCreateImage) FAKE_PROC(vkDestroyImage)
  FAKE_PROC(vkCreateRenderPass) FAKE_PROC(vkDestroyRenderPass)
  FAKE_PROC(vkCreateFramebuffer) FAKE_PROC(vkDestroyFramebuffer)
  FAKE_PROC(vkCreateSemaphore) FAKE_PROC(vkDestroySemaphore)
  FAKE_PROC(vkCreateFence) FAKE_PROC(vkDestroyFence)
  FAKE_PROC(vkAllocateMemory) FAKE_PROC(vkFreeMemory)
  FAKE_PROC(vkGetImageMemoryRequirements) FAKE_PROC(vkBindImageMemory)
  FAKE_PROC(vkCreateSwapchainKHR) FAKE_PROC(vkDestroySwapchainKHR)
  FAKE_PROC(vkGetSwapchainImagesKHR) FAKE_PROC(vkAcquireNextImageKHR)
  FAKE_PROC(vkQueuePresentKHR) FAKE_PROC(vkAllocateCommandBuffers)
  FAKE_PROC(vkFreeCommandBuffers) FAKE_PROC(vkBeginCommandBuffer)
  FAKE_PROC(vkEndCommandBuffer) FAKE_PROC(vkResetCommandBuffer)
  FAKE_PROC(vkCmdBeginRenderPass) FAKE_PROC(vkCmdEndRenderPass)
  FAKE_PROC(vkCmdPipelineBarrier) FAKE_PROC(vkQueueSubmit)
  FAKE_PROC(vkQueueWaitIdle) FAKE_PROC(vkDeviceWaitIdle)
  FAKE_PROC(vkWaitForFences) FAKE_PROC(vkResetFences)
#undef FAKE_PROC
  return nullptr;
}

// Covers device-level functions only: asking for vkCreateInstance or a surface query returns null.
// The device argument is ignored.
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetDeviceProcAddr(VkDevice, const char* name) {
  return name ? device_proc(name) : nullptr;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance,
                                                               const char* name) {
  if (!name) return nullptr;
  // Lookups with a null instance still work in this mode, so a caller can create an instance and
  // only then finds that its next lookup returns nothing.
  if (instance && mode() == "no_instance_gipa") return nullptr;
#define FAKE_PROC(fn) \
  if (strcmp(name, #fn) == 0) return reinterpret_cast<PFN_vkVoidFunction>(&fn);
  // These four are found without an instance, since a caller needs them before it has one. Any
  // other name with a null instance gets null.
  FAKE_PROC(vkCreateInstance)
  FAKE_PROC(vkEnumerateInstanceExtensionProperties)
  FAKE_PROC(vkEnumerateInstanceLayerProperties)
  FAKE_PROC(vkGetInstanceProcAddr)
  if (!instance) return nullptr;
  // Instance-level functions come first; a name not among them goes on to device_proc(), so device
  // functions can be looked up through the instance as well.
  FAKE_PROC(vkDestroyInstance)
  FAKE_PROC(vkEnumeratePhysicalDevices)
  FAKE_PROC(vkGetPhysicalDeviceProperties)
  FAKE_PROC(vkGetPhysicalDeviceFeatures)
  FAKE_PROC(vkGetPhysicalDeviceMemoryProperties)
  FAKE_PROC(vkEnumerateDeviceExtensionProperties)
  FAKE_PROC(vkEnumerateDeviceLayerProperties)
  FAKE_PROC(vkGetPhysicalDeviceQueueFamilyProperties)
  FAKE_PROC(vkGetPhysicalDeviceFormatProperties)
  FAKE_PROC(vkCreateWin32SurfaceKHR)
  FAKE_PROC(vkDestroySurfaceKHR)
  FAKE_PROC(vkGetPhysicalDeviceSurfaceSupportKHR)
  FAKE_PROC(vkGetPhysicalDeviceSurfaceCapabilitiesKHR)
  FAKE_PROC(vkGetPhysicalDeviceSurfaceFormatsKHR)
  FAKE_PROC(vkGetPhysicalDeviceSurfacePresentModesKHR)
  FAKE_PROC(vkCreateDevice)
  FAKE_PROC(vkGetDeviceProcAddr)
#undef FAKE_PROC
  return device_proc(name);
}

} // extern "C"
