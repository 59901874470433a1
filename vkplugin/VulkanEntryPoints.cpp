/*
 * Fills a table of Vulkan function pointers in three levels, each driven by a macro list that is
 * expanded again for clearing, loading, counting and reporting. Global functions come straight
 * from the library, instance functions through vkGetInstanceProcAddr and device functions through
 * vkGetDeviceProcAddr, so the levels must be loaded in that order. A failed lookup just leaves a
 * null pointer.
 */
#include "VulkanEntryPoints.h"

// Each list entry expands to +1, so three entries give 0 +1 +1 +1. Changing a list without its
// constant stops the build.
#define VK_EP_COUNT(...) +1
static_assert(0 VK_GLOBAL_ENTRY_POINTS(VK_EP_COUNT) == VulkanEntryPoints::kGlobalCount, "global level");
static_assert(0 VK_INSTANCE_ENTRY_POINTS(VK_EP_COUNT) == VulkanEntryPoints::kInstanceCount,
              "instance level");
static_assert(0 VK_DEVICE_ENTRY_POINTS(VK_EP_COUNT) == VulkanEntryPoints::kDeviceCount, "device level");
#undef VK_EP_COUNT

void VulkanEntryPoints::clear() {
#define VK_EP_CLEAR(fn) fn = nullptr;
// Instance entries carry a separate lookup string, which may differ from the member's name.
#define VK_EP_CLEAR2(fn, lookup) fn = nullptr;
  VK_GLOBAL_ENTRY_POINTS(VK_EP_CLEAR)
  VK_INSTANCE_ENTRY_POINTS(VK_EP_CLEAR2)
  VK_DEVICE_ENTRY_POINTS(VK_EP_CLEAR)
#undef VK_EP_CLEAR
#undef VK_EP_CLEAR2
}

PFN_vkVoidFunction VulkanEntryPoints::get_global_proc(const char* name) const {
  if (!name || !library) return nullptr;
  return reinterpret_cast<PFN_vkVoidFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Falls back to the library's own exports when the loader returns null, but not when the instance
// itself is null.
PFN_vkVoidFunction VulkanEntryPoints::get_instance_proc(VkInstance instance,
                                                        const char* name) const {
  if (!vkGetInstanceProcAddr || !instance || !name) return nullptr;
  PFN_vkVoidFunction fn = vkGetInstanceProcAddr(instance, name);
  return fn ? fn : get_global_proc(name);
}

// True does not mean that everything was found; loaded_count and missing_name tell.
bool VulkanEntryPoints::load_global() {
#define VK_EP_LOAD(fn) fn = reinterpret_cast<PFN_##fn>(get_global_proc(#fn));
  VK_GLOBAL_ENTRY_POINTS(VK_EP_LOAD)
#undef VK_EP_LOAD
  return true;
}

bool VulkanEntryPoints::load_instance(VkInstance instance) {
  // Without vkGetInstanceProcAddr or an instance every lookup gives null.
#define VK_EP_LOAD(fn, lookup) fn = reinterpret_cast<PFN_##fn>(get_instance_proc(instance, lookup));
  VK_INSTANCE_ENTRY_POINTS(VK_EP_LOAD)
#undef VK_EP_LOAD
  return true;
}

// Without a device every pointer of this level is cleared, so none from an earlier device
// survives.
bool VulkanEntryPoints::load_device(VkInstance instance, VkDevice device) {
  const bool canLookUp = vkGetDeviceProcAddr && device;
#define VK_EP_LOAD(fn)                                                          \
  fn = nullptr;                                                                 \
  if (canLookUp) {                                                              \
    PFN_vkVoidFunction p = vkGetDeviceProcAddr(device, #fn);                    \
    fn = reinterpret_cast<PFN_##fn>(p ? p : get_instance_proc(instance, #fn));  \
  }
  VK_DEVICE_ENTRY_POINTS(VK_EP_LOAD)
#undef VK_EP_LOAD
  return true;
}

int VulkanEntryPoints::loaded_count(Level level) const {
  int n = 0;
#define VK_EP_COUNT(fn) n += fn ? 1 : 0;
#define VK_EP_COUNT2(fn, lookup) n += fn ? 1 : 0;
  switch (level) {
    case LEVEL_GLOBAL: VK_GLOBAL_ENTRY_POINTS(VK_EP_COUNT) break;
    case LEVEL_INSTANCE: VK_INSTANCE_ENTRY_POINTS(VK_EP_COUNT2) break;
    case LEVEL_DEVICE: VK_DEVICE_ENTRY_POINTS(VK_EP_COUNT) break;
  }
#undef VK_EP_COUNT
#undef VK_EP_COUNT2
  return n;
}

// Gives the index-th missing name, counting from 0, or null past the last. The index drops only at
// null entries: with A loaded and B and C missing, index 1 passes B and returns C.
const char* VulkanEntryPoints::missing_name(Level level, int index) const {
#define VK_EP_MISSING(fn) \
  if (!fn && index-- == 0) return #fn;
#define VK_EP_MISSING2(fn, lookup) \
  if (!fn && index-- == 0) return lookup;
  switch (level) {
    case LEVEL_GLOBAL: VK_GLOBAL_ENTRY_POINTS(VK_EP_MISSING) break;
    case LEVEL_INSTANCE: VK_INSTANCE_ENTRY_POINTS(VK_EP_MISSING2) break;
    case LEVEL_DEVICE: VK_DEVICE_ENTRY_POINTS(VK_EP_MISSING) break;
  }
#undef VK_EP_MISSING
#undef VK_EP_MISSING2
  return nullptr;
}
