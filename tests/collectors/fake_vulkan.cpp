// Fake "vulkan-1.dll" for the Vulkan collector's failure and bounding paths.
// FAKE_VULKAN_SCENARIO (read on every call, words separated by ','):
//   no_properties2      the instance offers no VK_KHR_get_physical_device_properties2
//   instance_fails      vkCreateInstance answers VK_ERROR_INCOMPATIBLE_DRIVER
//   device_count_fails  vkEnumeratePhysicalDevices fails and leaves junk behind
//   pci_bus             the device offers VK_EXT_pci_bus_info: domain 0, bus 131,
//                       device 2, function 0
// What the collector did is left in the environment for the test:
//   FAKE_VULKAN_PROPERTIES2         "core" or "khr" once either entry point ran
//   FAKE_VULKAN_DEVICE_EXTENSIONS   the extensions the probe device enabled
#include <windows.h>

#include <vulkan/vulkan.h>

#include <cstring>
#include <string>

namespace {

// Plays a Vulkan loader with one device whose answers are awkward on purpose: strings without a
// terminator, counts beyond their arrays, an unknown device type. List queries share one helper
// for the count-then-fetch protocol, and both forms of the extended property query share another
// that fills the caller's chain. Creating an instance records whether the properties2 extension
// was enabled, and the later entry point lookup depends on that. What the collector chose to call
// or enable goes back to the test through the process environment.
int gInstance;
int gPhysicalDevice;
int gDevice;
// Written by vkCreateInstance and read by vkGetInstanceProcAddr, so it reflects the latest
// instance created successfully.
bool gProperties2Enabled = false;

// Matches whole comma-separated words only. An unset, empty or overlong variable selects no
// scenario.
bool scenario(const char *word) {
  char text[256];
  DWORD n = GetEnvironmentVariableA("FAKE_VULKAN_SCENARIO", text, sizeof(text));
  if (n == 0 || n >= sizeof(text))
    return false;
  const size_t len = std::strlen(word);
  for (const char *p = text; (p = std::strstr(p, word)) != nullptr; p += len)
    if ((p == text || p[-1] == ',') && (p[len] == ',' || p[len] == '\0'))
      return true;
  return false;
}

// With no output array it only reports n. Otherwise *count is the capacity on entry and the number
// written on return: with room for 2 of 3 items it writes 2, sets *count to 2 and answers
// VK_INCOMPLETE.
template <typename T> VkResult fill(uint32_t *count, T *out, const T *items, uint32_t n) {
  if (!out) {
    *count = n;
    return VK_SUCCESS;
  }
  uint32_t written = *count < n ? *count : n;
  for (uint32_t i = 0; i < written; ++i)
    out[i] = items[i];
  *count = written;
  return written < n ? VK_INCOMPLETE : VK_SUCCESS;
}

// The zeroed struct and the copy limit of one less than the array keep the name terminated, which
// strncpy alone does not promise.
VkExtensionProperties extension(const char *name) {
  VkExtensionProperties e = {};
  std::strncpy(e.extensionName, name, sizeof(e.extensionName) - 1);
  e.specVersion = 1;
  return e;
}

// Walks the structures the caller chained to pNext and fills those it knows by their sType, in
// whatever order they come. Others are skipped, and the base properties in props itself are not
// written.
void fillDriverProperties(VkPhysicalDeviceProperties2 *props) {
  for (VkBaseOutStructure *s = reinterpret_cast<VkBaseOutStructure *>(props->pNext); s;
       s = s->pNext) {
    if (s->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES) {
      auto *driver = reinterpret_cast<VkPhysicalDeviceDriverProperties *>(s);
      driver->driverID = VK_DRIVER_ID_MESA_LLVMPIPE;
      std::memset(driver->driverName, 'D', sizeof(driver->driverName)); // no terminator
      std::memset(driver->driverInfo, 'I', sizeof(driver->driverInfo));
      driver->conformanceVersion = VkConformanceVersion{1, 3, 1, 1};
    }
    // Without the pci_bus scenario the structure keeps whatever the caller put in it.
    if (s->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT &&
        scenario("pci_bus")) {
      auto *pci = reinterpret_cast<VkPhysicalDevicePCIBusInfoPropertiesEXT *>(s);
      pci->pciDomain = 0;
      pci->pciBus = 131;
      pci->pciDevice = 2;
      pci->pciFunction = 0;
    }
  }
}

// Leaves "core" in the environment so the test can tell which of the two entry points was used. If
// both run, the later one's mark remains.
void VKAPI_PTR getProperties2Core(VkPhysicalDevice, VkPhysicalDeviceProperties2 *props) {
  SetEnvironmentVariableA("FAKE_VULKAN_PROPERTIES2", "core");
  fillDriverProperties(props);
}

// Gives the same answers as the core form; only the mark differs.
void VKAPI_PTR getProperties2Khr(VkPhysicalDevice, VkPhysicalDeviceProperties2 *props) {
  SetEnvironmentVariableA("FAKE_VULKAN_PROPERTIES2", "khr");
  fillDriverProperties(props);
}

} // namespace

extern "C" {

VkResult VKAPI_CALL vkEnumerateInstanceExtensionProperties(const char *, uint32_t *count,
                                                           VkExtensionProperties *out) {
  VkExtensionProperties items[] = {extension("VK_KHR_get_physical_device_properties2")};
  // The array always holds one item, since C++ has no empty arrays; a length of 0 is what hides
  // it.
  return fill(count, out, items, scenario("no_properties2") ? 0 : 1);
}

VkResult VKAPI_CALL vkEnumerateInstanceLayerProperties(uint32_t *count, VkLayerProperties *) {
  *count = 0;
  return VK_SUCCESS;
}

VkResult VKAPI_CALL vkCreateInstance(const VkInstanceCreateInfo *info, const VkAllocationCallbacks *,
                                     VkInstance *instance) {
  // Fails before anything is written, so the caller's handle and the recorded extension flag keep
  // their earlier values.
  if (scenario("instance_fails"))
    return VK_ERROR_INCOMPATIBLE_DRIVER;
  // Reset first, because the library may stay loaded between instances and an earlier one's
  // extension would otherwise still count.
  gProperties2Enabled = false;
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i)
    if (std::strcmp(info->ppEnabledExtensionNames[i], "VK_KHR_get_physical_device_properties2") == 0)
      gProperties2Enabled = true;
  *instance = reinterpret_cast<VkInstance>(&gInstance);
  return VK_SUCCESS;
}

// Handles are addresses of static variables, so there is nothing to release.
void VKAPI_CALL vkDestroyInstance(VkInstance, const VkAllocationCallbacks *) {}

VkResult VKAPI_CALL vkEnumeratePhysicalDevices(VkInstance, uint32_t *count, VkPhysicalDevice *out) {
  // The count is overwritten although the call fails, so a caller has to check the result before
  // using it.
  if (scenario("device_count_fails")) {
    *count = 999;
    return VK_ERROR_INITIALIZATION_FAILED;
  }
  VkPhysicalDevice items[] = {reinterpret_cast<VkPhysicalDevice>(&gPhysicalDevice)};
  return fill(count, out, items, 1);
}

void VKAPI_CALL vkGetPhysicalDeviceProperties(VkPhysicalDevice, VkPhysicalDeviceProperties *p) {
  *p = VkPhysicalDeviceProperties{};
  // Packed as major << 22, minor << 12, patch: 4194304 + 4096 + 116.
  p->apiVersion = 4198516; // 1.1.116
  p->driverVersion = 7;
  p->vendorID = 0x1002;
  p->deviceID = 0x687F;
  // Lies outside the types Vulkan defines, which run from 0 to 4, so a table of type names must
  // not be indexed with it unchecked.
  p->deviceType = static_cast<VkPhysicalDeviceType>(7);
  std::memset(p->deviceName, 'N', sizeof(p->deviceName)); // no terminator
  p->limits.maxImageDimension2D = 16384;
}

void VKAPI_CALL vkGetPhysicalDeviceMemoryProperties(VkPhysicalDevice,
                                                    VkPhysicalDeviceMemoryProperties *m) {
  *m = VkPhysicalDeviceMemoryProperties{};
  // Counts beyond the arrays: a careless reader walks off their end.
  m->memoryHeapCount = 40;
  m->memoryTypeCount = 40;
  // Fills only the 16 heaps that exist. Heap i holds i + 1 MiB, so heap 0 is 1 MiB and heap 15 is
  // 16 MiB, and a mixed-up index shows.
  for (uint32_t i = 0; i < VK_MAX_MEMORY_HEAPS; ++i)
    m->memoryHeaps[i].size = (uint64_t(i) + 1) << 20;
  for (uint32_t i = 0; i < VK_MAX_MEMORY_TYPES; ++i) {
    // Even types are device-local and host-visible (0x3), odd ones have no flags. The heap index
    // wraps at 16, so type 18 has flags 0x3 and heap 2.
    m->memoryTypes[i].propertyFlags = i % 2 ? 0 : 0x3;
    m->memoryTypes[i].heapIndex = i % VK_MAX_MEMORY_HEAPS;
  }
}

VkResult VKAPI_CALL vkEnumerateDeviceExtensionProperties(VkPhysicalDevice, const char *,
                                                         uint32_t *count,
                                                         VkExtensionProperties *out) {
  // The PCI bus extension has to stay last: outside the pci_bus scenario the list is cut to its
  // first two items.
  VkExtensionProperties items[] = {extension("VK_KHR_driver_properties"),
                                   extension("VK_KHR_get_memory_requirements2"),
                                   extension("VK_EXT_pci_bus_info")};
  return fill(count, out, items, scenario("pci_bus") ? 3 : 2);
}

// Exactly one feature is on, so a reader that mixes up fields shows a wrong result.
void VKAPI_CALL vkGetPhysicalDeviceFeatures(VkPhysicalDevice, VkPhysicalDeviceFeatures *f) {
  *f = VkPhysicalDeviceFeatures{};
  f->robustBufferAccess = VK_TRUE;
}

VkResult VKAPI_CALL vkCreateDevice(VkPhysicalDevice, const VkDeviceCreateInfo *info,
                                   const VkAllocationCallbacks *, VkDevice *device) {
  // Joins the enabled names with commas in the order given, for example
  // "VK_KHR_driver_properties,VK_EXT_pci_bus_info". The device itself is just a fixed address.
  std::string names;
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i)
    names += std::string(names.empty() ? "" : ",") + info->ppEnabledExtensionNames[i];
  SetEnvironmentVariableA("FAKE_VULKAN_DEVICE_EXTENSIONS", names.c_str());
  *device = reinterpret_cast<VkDevice>(&gDevice);
  return VK_SUCCESS;
}

void VKAPI_CALL vkDestroyDevice(VkDevice, const VkAllocationCallbacks *) {}

// The exported symbol and the pointer from vkGetInstanceProcAddr lead to the same function, so
// either route leaves the "core" mark.
void VKAPI_CALL vkGetPhysicalDeviceProperties2(VkPhysicalDevice gpu,
                                               VkPhysicalDeviceProperties2 *props) {
  getProperties2Core(gpu, props);
}

// Knows two names and answers null for others. The KHR form is handed out only if the instance
// enabled its extension, so a collector that forgot to enable it gets null, while the core form is
// available regardless.
PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance, const char *name) {
  if (std::strcmp(name, "vkGetPhysicalDeviceProperties2KHR") == 0)
    return gProperties2Enabled ? reinterpret_cast<PFN_vkVoidFunction>(getProperties2Khr) : nullptr;
  if (std::strcmp(name, "vkGetPhysicalDeviceProperties2") == 0)
    return reinterpret_cast<PFN_vkVoidFunction>(getProperties2Core);
  return nullptr;
}

} // extern "C"
