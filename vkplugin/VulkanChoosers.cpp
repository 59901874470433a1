// Choices from the driver's answers; see VulkanChoosers.h.

#include "VulkanChoosers.h"

// Turns what the driver reports into single choices for device and swapchain creation. Each
// function depends on its arguments alone and keeps no state, so they can be called in any order
// and tested with made-up capability data. The list searches take the first acceptable entry in a
// preference or driver order, then fall back to a default or report failure. The surface functions
// read one capabilities struct, so their results fit together only when they are given the same
// query.
bool vk_choose_depth_format(const VkFormatFeatureFlags* optimalFeatures, VkFormat* format) {
  if (!optimalFeatures || !format) return false;
  // The array must hold one entry per candidate, in the order of kVkDepthCandidates; its length
  // cannot be checked here. If entry 0 lacks the bit and entry 1 has it, the result is
  // D32_SFLOAT_S8_UINT.
  for (int i = 0; i < kVkDepthCandidateCount; ++i) {
    if (optimalFeatures[i] & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) {
      *format = kVkDepthCandidates[i];
      return true;
    }
  }
  return false;
}

VkImageAspectFlags vk_depth_aspect(VkFormat format) {
  switch (format) {
    case VK_FORMAT_D16_UNORM_S8_UINT:
    case VK_FORMAT_D24_UNORM_S8_UINT:
    case VK_FORMAT_D32_SFLOAT_S8_UINT:
      return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    // Any other value lands here too, even a colour format, so callers must pass a depth format.
    default:
      return VK_IMAGE_ASPECT_DEPTH_BIT;
  }
}

void vk_choose_queue_families(const VkQueueFamilyProperties* families, uint32_t count,
                              const VkBool32* presentSupport, int* graphics, int* present) {
  int g = -1, p = -1;
  for (uint32_t i = 0; families && i < count; ++i) {
    const bool hasGraphics = (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0;
    const bool presents = presentSupport && presentSupport[i];
    if (hasGraphics && presents) {
      // Overwrites both earlier finds. With family 0 graphics only, 1 present only and 2 both, the
      // result goes from 0 and 1 to 2 and 2, which spares sharing images between queues.
      g = p = static_cast<int>(i);
      break;
    }
    if (hasGraphics && g < 0) g = static_cast<int>(i);
    if (presents && p < 0) p = static_cast<int>(i);
  }
  if (graphics) *graphics = g;
  if (present) *present = p;
}

bool vk_choose_memory_type(const VkPhysicalDeviceMemoryProperties& props, uint32_t typeBits,
                           VkMemoryPropertyFlags flags, uint32_t* index) {
  // The cap keeps i below 32, so the shift of 1u below stays defined.
  const uint32_t count =
      props.memoryTypeCount < VK_MAX_MEMORY_TYPES ? props.memoryTypeCount : VK_MAX_MEMORY_TYPES;
  for (uint32_t i = 0; i < count; ++i) {
    // Extra properties are accepted: only the requested flags must all be there. With typeBits 6,
    // type 0 is skipped and types 1 and 2 are tested.
    if ((typeBits & (1u << i)) && (props.memoryTypes[i].propertyFlags & flags) == flags) {
      if (index) *index = i;
      return true;
    }
  }
  if (index) *index = 0;
  return false;
}

bool vk_choose_surface_format(const VkSurfaceFormatKHR* formats, uint32_t count,
                              VkSurfaceFormatKHR* chosen) {
  if (!formats || count == 0 || !chosen) return false;
  if (count == 1 && formats[0].format == VK_FORMAT_UNDEFINED) {
    chosen->format = VK_FORMAT_R8G8B8A8_UNORM;
    chosen->colorSpace = formats[0].colorSpace;
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (formats[i].format == VK_FORMAT_B8G8R8A8_UNORM) {
      *chosen = formats[i];
      return true;
    }
  }
  *chosen = formats[0];
  return true;
}

static bool offers(const VkPresentModeKHR* modes, uint32_t count, VkPresentModeKHR mode) {
  for (uint32_t i = 0; modes && i < count; ++i)
    if (modes[i] == mode) return true;
  return false;
}

VkPresentModeKHR vk_choose_present_mode(const VkPresentModeKHR* modes, uint32_t count, bool vsync,
                                        unsigned int noImmediate) {
  if (vsync) return VK_PRESENT_MODE_FIFO_KHR;
  if (noImmediate == 0 && offers(modes, count, VK_PRESENT_MODE_IMMEDIATE_KHR))
    return VK_PRESENT_MODE_IMMEDIATE_KHR;
  if (offers(modes, count, VK_PRESENT_MODE_MAILBOX_KHR)) return VK_PRESENT_MODE_MAILBOX_KHR;
  return VK_PRESENT_MODE_FIFO_KHR;
}

uint32_t vk_choose_image_count(const VkSurfaceCapabilitiesKHR& caps) {
  uint32_t n = caps.minImageCount + 1;
  // A maximum of 0 means no limit. Minimum 2 gives 3 with maximum 0 or 8, but 2 with maximum 2.
  if (caps.maxImageCount != 0 && n > caps.maxImageCount) n = caps.maxImageCount;
  return n;
}

static uint32_t clamp_u32(uint32_t v, uint32_t lo, uint32_t hi) {
  if (hi < lo) hi = lo;
  return v < lo ? lo : (v > hi ? hi : v);
}

VkExtent2D vk_choose_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t windowWidth,
                            uint32_t windowHeight) {
  // Vulkan sets both fields to all ones together, so testing the width is enough.
  if (caps.currentExtent.width != 0xFFFFFFFFu) return caps.currentExtent;
  VkExtent2D e;
  // A window 5000 wide on a surface limited to 4096 gives 4096.
  e.width = clamp_u32(windowWidth, caps.minImageExtent.width, caps.maxImageExtent.width);
  e.height = clamp_u32(windowHeight, caps.minImageExtent.height, caps.maxImageExtent.height);
  return e;
}

VkImageUsageFlags vk_choose_swapchain_usage(const VkSurfaceCapabilitiesKHR& caps) {
  VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)
    usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  return usage;
}

VkSurfaceTransformFlagBitsKHR vk_choose_transform(const VkSurfaceCapabilitiesKHR& caps) {
  if (caps.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
    return VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
  return caps.currentTransform;
}

VkCompositeAlphaFlagBitsKHR vk_choose_composite_alpha(const VkSurfaceCapabilitiesKHR& caps) {
  static const VkCompositeAlphaFlagBitsKHR kOrder[] = {
      VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
      VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR};
  for (VkCompositeAlphaFlagBitsKHR a : kOrder)
    if (caps.supportedCompositeAlpha & a) return a;
  // Reached only when none of the four bits is set.
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}
