#pragma once
// VulkanEntryPoints: the Vulkan functions the plug-in calls, at three levels.
// The global level comes straight from "vulkan-1.dll", the instance level
// through vkGetInstanceProcAddr and the device level through
// vkGetDeviceProcAddr; each level falls back to the one above when a lookup
// gives nothing. A function that cannot be found stays null: callers test the
// entries they use. No lookup writes to the log.

#include <windows.h>
#include <vulkan/vulkan.h>

// X(function)
#define VK_GLOBAL_ENTRY_POINTS(X) \
  X(vkCreateInstance) \
  X(vkGetInstanceProcAddr) \
  X(vkEnumerateInstanceExtensionProperties) \
  X(vkEnumerateInstanceLayerProperties)

// X(function, name looked up). The instance is always created for Vulkan 1.0,
// where the version-2 property and feature queries exist only as the entry
// points of VK_KHR_get_physical_device_properties2: those two slots are filled
// from the extension's names.
#define VK_INSTANCE_ENTRY_POINTS(X) \
  X(vkCreateDebugReportCallbackEXT, "vkCreateDebugReportCallbackEXT") \
  X(vkDestroyDebugReportCallbackEXT, "vkDestroyDebugReportCallbackEXT") \
  X(vkDestroyInstance, "vkDestroyInstance") \
  X(vkGetDeviceProcAddr, "vkGetDeviceProcAddr") \
  X(vkEnumeratePhysicalDevices, "vkEnumeratePhysicalDevices") \
  X(vkEnumerateDeviceExtensionProperties, "vkEnumerateDeviceExtensionProperties") \
  X(vkEnumerateDeviceLayerProperties, "vkEnumerateDeviceLayerProperties") \
  X(vkGetPhysicalDeviceProperties, "vkGetPhysicalDeviceProperties") \
  X(vkGetPhysicalDeviceFeatures, "vkGetPhysicalDeviceFeatures") \
  X(vkGetPhysicalDeviceMemoryProperties, "vkGetPhysicalDeviceMemoryProperties") \
  X(vkGetPhysicalDeviceQueueFamilyProperties, "vkGetPhysicalDeviceQueueFamilyProperties") \
  X(vkGetPhysicalDeviceProperties2, "vkGetPhysicalDeviceProperties2KHR") \
  X(vkGetPhysicalDeviceFeatures2, "vkGetPhysicalDeviceFeatures2KHR") \
  X(vkCreateWin32SurfaceKHR, "vkCreateWin32SurfaceKHR") \
  X(vkDestroySurfaceKHR, "vkDestroySurfaceKHR") \
  X(vkGetPhysicalDeviceSurfaceSupportKHR, "vkGetPhysicalDeviceSurfaceSupportKHR") \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR") \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR, "vkGetPhysicalDeviceSurfaceFormatsKHR") \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR, "vkGetPhysicalDeviceSurfacePresentModesKHR") \
  X(vkGetPhysicalDeviceFormatProperties, "vkGetPhysicalDeviceFormatProperties") \
  X(vkCreateDevice, "vkCreateDevice") \
  X(vkGetPhysicalDeviceWin32PresentationSupportKHR, "vkGetPhysicalDeviceWin32PresentationSupportKHR")

// X(function)
#define VK_DEVICE_ENTRY_POINTS(X) \
  X(vkDestroyDevice) X(vkCreateSwapchainKHR) X(vkDestroySwapchainKHR) \
  X(vkGetSwapchainImagesKHR) X(vkAcquireNextImageKHR) X(vkQueuePresentKHR) \
  X(vkQueueSubmit) X(vkQueueWaitIdle) X(vkCreateImageView) X(vkCreateImage) \
  X(vkDestroyImageView) X(vkDestroyImage) X(vkGetImageMemoryRequirements) \
  X(vkBindImageMemory) X(vkAllocateCommandBuffers) X(vkFreeCommandBuffers) \
  X(vkBeginCommandBuffer) X(vkEndCommandBuffer) X(vkCmdPipelineBarrier) \
  X(vkResetCommandBuffer) X(vkCreateCommandPool) X(vkDestroyCommandPool) \
  X(vkCreateSemaphore) X(vkDestroySemaphore) X(vkCreateRenderPass) \
  X(vkDestroyRenderPass) X(vkCmdBeginRenderPass) X(vkCmdEndRenderPass) \
  X(vkCmdNextSubpass) X(vkCmdExecuteCommands) X(vkCreateFramebuffer) \
  X(vkDestroyFramebuffer) X(vkGetDeviceQueue) X(vkDeviceWaitIdle) \
  X(vkCmdSetViewport) X(vkCmdSetScissor) X(vkCreateShaderModule) \
  X(vkDestroyShaderModule) X(vkCreateDescriptorSetLayout) \
  X(vkDestroyDescriptorSetLayout) X(vkCreatePipelineLayout) \
  X(vkDestroyPipelineLayout) X(vkCreatePipelineCache) X(vkDestroyPipelineCache) \
  X(vkCreateGraphicsPipelines) X(vkDestroyPipeline) X(vkCmdBindPipeline) \
  X(vkCmdBindDescriptorSets) X(vkAllocateDescriptorSets) X(vkFreeDescriptorSets) \
  X(vkUpdateDescriptorSets) X(vkCreateDescriptorPool) X(vkDestroyDescriptorPool) \
  X(vkCreateBuffer) X(vkDestroyBuffer) X(vkGetBufferMemoryRequirements) \
  X(vkAllocateMemory) X(vkFreeMemory) X(vkMapMemory) X(vkUnmapMemory) \
  X(vkFlushMappedMemoryRanges) X(vkBindBufferMemory) X(vkCmdBindVertexBuffers) \
  X(vkCmdBindIndexBuffer) X(vkCmdDraw) X(vkCmdDrawIndexed) X(vkCreateFence) \
  X(vkDestroyFence) X(vkResetFences) X(vkGetFenceStatus) X(vkWaitForFences) \
  X(vkCmdPushConstants) X(vkGetImageSubresourceLayout) X(vkCreateSampler) \
  X(vkDestroySampler) X(vkCmdCopyImage) X(vkCmdCopyBuffer) \
  X(vkCmdCopyBufferToImage) X(vkCmdCopyImageToBuffer) X(vkCmdBlitImage) \
  X(vkCmdSetLineWidth) X(vkCmdSetBlendConstants) X(vkInvalidateMappedMemoryRanges)

class VulkanEntryPoints {
public:
  enum Level { LEVEL_GLOBAL = 0, LEVEL_INSTANCE = 1, LEVEL_DEVICE = 2 };
  static constexpr int kGlobalCount = 4;
  static constexpr int kInstanceCount = 22;
  static constexpr int kDeviceCount = 83;

  VulkanEntryPoints() { clear(); }

  // Every entry of the three levels back to null; the library stays.
  void clear();

  PFN_vkVoidFunction get_global_proc(const char* name) const;
  PFN_vkVoidFunction get_instance_proc(VkInstance instance, const char* name) const;

  bool load_global();
  bool load_instance(VkInstance instance);
  bool load_device(VkInstance instance, VkDevice device);

  // How many entries of a level are filled, and the names of the missing ones
  // (for diagnostics), one per call: index 0 is the first missing name.
  int loaded_count(Level level) const;
  const char* missing_name(Level level, int index) const;

  HMODULE library = nullptr;

#define VK_EP_MEMBER(fn) PFN_##fn fn;
#define VK_EP_MEMBER2(fn, lookup) PFN_##fn fn;
  VK_GLOBAL_ENTRY_POINTS(VK_EP_MEMBER)
  VK_INSTANCE_ENTRY_POINTS(VK_EP_MEMBER2)
  VK_DEVICE_ENTRY_POINTS(VK_EP_MEMBER)
#undef VK_EP_MEMBER
#undef VK_EP_MEMBER2
};
