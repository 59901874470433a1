// A fake "vulkan-1.dll" for what lavapipe cannot show: two GPUs of known
// vendors (an NVIDIA driver version to split, an API version 1.1.109, an
// 8 GiB heap), instance creation that fails, a loader that refuses to load,
// and a loader without an instance-level lookup.
//
// FAKE_VULKAN_MODE (read on every call):
//   (unset)          two GPUs
//   incompatible     vkCreateInstance answers VK_ERROR_INCOMPATIBLE_DRIVER
//   init_failed      vkCreateInstance answers VK_ERROR_INITIALIZATION_FAILED
//   noload           the library refuses to load (DllMain answers FALSE)
//   no_instance_gipa vkGetInstanceProcAddr finds nothing for an instance, so
//                    callers fall back to this library's exports
//
// fakeVulkanLiveInstances() tells a test how many instances are alive.

#include <windows.h>
#include <vulkan/vulkan.h>

#include <cstring>
#include <string>

static std::string mode() {
  char buf[64] = {};
  DWORD n = GetEnvironmentVariableA("FAKE_VULKAN_MODE", buf, sizeof(buf));
  return (n > 0 && n < sizeof(buf)) ? std::string(buf) : std::string();
}

static LONG gLiveInstances = 0;
static int gInstanceTag = 0;
static int gDeviceTags[2] = {0, 1};

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && mode() == "noload") return FALSE;
  return TRUE;
}

__declspec(dllexport) LONG __cdecl fakeVulkanLiveInstances() { return gLiveInstances; }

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

VKAPI_ATTR void VKAPI_CALL vkDestroyInstance(VkInstance instance, const VkAllocationCallbacks*) {
  if (instance) InterlockedDecrement(&gLiveInstances);
}

static const char* const kInstanceExtensions[] = {"VK_KHR_surface", "VK_KHR_win32_surface",
                                                  "VK_KHR_get_physical_device_properties2"};

VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateInstanceExtensionProperties(const char*, uint32_t* count,
                                                                      VkExtensionProperties* props) {
  const uint32_t n = 3;
  if (!props) {
    *count = n;
    return VK_SUCCESS;
  }
  const uint32_t k = *count < n ? *count : n;
  for (uint32_t i = 0; i < k; ++i) {
    memset(&props[i], 0, sizeof(props[i]));
    strcpy(props[i].extensionName, kInstanceExtensions[i]);
    props[i].specVersion = 1;
  }
  *count = k;
  return k < n ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateInstanceLayerProperties(uint32_t* count,
                                                                  VkLayerProperties*) {
  *count = 0;
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL vkEnumeratePhysicalDevices(VkInstance, uint32_t* count,
                                                          VkPhysicalDevice* devices) {
  if (!devices) {
    *count = 2;
    return VK_SUCCESS;
  }
  const uint32_t k = *count < 2 ? *count : 2;
  for (uint32_t i = 0; i < k; ++i) devices[i] = reinterpret_cast<VkPhysicalDevice>(&gDeviceTags[i]);
  *count = k;
  return k < 2 ? VK_INCOMPLETE : VK_SUCCESS;
}

static int index_of(VkPhysicalDevice d) { return *reinterpret_cast<int*>(d); }

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceProperties(VkPhysicalDevice d,
                                                         VkPhysicalDeviceProperties* p) {
  memset(p, 0, sizeof(*p));
  if (index_of(d) == 0) {
    p->vendorID = 0x10DE;
    p->deviceID = 0x1E87;
    p->driverVersion = (424u << 22) | (62u << 14);
    p->apiVersion = VK_MAKE_VERSION(1, 1, 109);
    p->deviceType = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    strcpy(p->deviceName, "Fake GeForce RTX 2080");
  } else {
    p->vendorID = 0x1002;
    p->deviceID = 0x731F;
    p->driverVersion = 0x00800000;
    p->apiVersion = VK_MAKE_VERSION(1, 0, 0);
    p->deviceType = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    strcpy(p->deviceName, "Fake Radeon RX 5700");
  }
  p->limits.maxImageDimension2D = 16384;
  p->limits.maxViewportDimensions[0] = 16384;
  p->limits.maxViewportDimensions[1] = 8192;
  p->limits.minMemoryMapAlignment = 64;
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceFeatures(VkPhysicalDevice d,
                                                       VkPhysicalDeviceFeatures* f) {
  memset(f, 0, sizeof(*f));
  f->geometryShader = index_of(d) == 0 ? VK_TRUE : VK_FALSE;
}

VKAPI_ATTR void VKAPI_CALL vkGetPhysicalDeviceMemoryProperties(
    VkPhysicalDevice d, VkPhysicalDeviceMemoryProperties* m) {
  memset(m, 0, sizeof(*m));
  m->memoryHeapCount = 2;
  m->memoryHeaps[0].size = index_of(d) == 0 ? (8ull << 30) : (4ull << 30);
  m->memoryHeaps[1].size = 256ull << 20;
}

VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateDeviceExtensionProperties(VkPhysicalDevice d, const char*,
                                                                    uint32_t* count,
                                                                    VkExtensionProperties* props) {
  const char* names[] = {"VK_KHR_swapchain",
                         index_of(d) == 0 ? "VK_NV_ray_tracing" : "VK_AMD_shader_core_properties"};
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

VKAPI_ATTR VkResult VKAPI_CALL vkEnumerateDeviceLayerProperties(VkPhysicalDevice, uint32_t* count,
                                                                VkLayerProperties*) {
  *count = 0;
  return VK_SUCCESS;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance,
                                                               const char* name) {
  if (!name) return nullptr;
  if (instance && mode() == "no_instance_gipa") return nullptr;
#define FAKE_PROC(fn) \
  if (strcmp(name, #fn) == 0) return reinterpret_cast<PFN_vkVoidFunction>(&fn);
  FAKE_PROC(vkCreateInstance)
  FAKE_PROC(vkEnumerateInstanceExtensionProperties)
  FAKE_PROC(vkEnumerateInstanceLayerProperties)
  FAKE_PROC(vkGetInstanceProcAddr)
  if (!instance) return nullptr;
  FAKE_PROC(vkDestroyInstance)
  FAKE_PROC(vkEnumeratePhysicalDevices)
  FAKE_PROC(vkGetPhysicalDeviceProperties)
  FAKE_PROC(vkGetPhysicalDeviceFeatures)
  FAKE_PROC(vkGetPhysicalDeviceMemoryProperties)
  FAKE_PROC(vkEnumerateDeviceExtensionProperties)
  FAKE_PROC(vkEnumerateDeviceLayerProperties)
#undef FAKE_PROC
  return nullptr;
}

} // extern "C"
