#pragma once
// The choices device and swapchain creation make from what the driver
// offers, as plain functions of the driver's answers: queue families, memory
// type, depth format, surface format, present mode, image count, extent,
// usage, transform and composite alpha.

#include <vulkan/vulkan.h>

#include <cstdint>

// Depth formats in the order they are tried.
static const VkFormat kVkDepthCandidates[] = {
    VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D32_SFLOAT,
    VK_FORMAT_D16_UNORM_S8_UINT, VK_FORMAT_D16_UNORM};
static const int kVkDepthCandidateCount = 5;
static_assert(sizeof(kVkDepthCandidates) / sizeof(kVkDepthCandidates[0]) == kVkDepthCandidateCount,
              "one entry per depth candidate");

// The first candidate whose optimal-tiling features (one entry per candidate)
// allow a depth-stencil attachment; false when none does.
bool vk_choose_depth_format(const VkFormatFeatureFlags* optimalFeatures, VkFormat* format);
// The view aspect of a depth format: DEPTH, plus STENCIL for the formats
// that carry one.
VkImageAspectFlags vk_depth_aspect(VkFormat format);

// Graphics family: the first with the graphics bit, unless a later one with
// the graphics bit can also present, which then serves both. Present family
// otherwise: the first that can present. -1 where none is found.
// presentSupport may be null (no surface: no family presents).
void vk_choose_queue_families(const VkQueueFamilyProperties* families, uint32_t count,
                              const VkBool32* presentSupport, int* graphics, int* present);

// First memory type (below memoryTypeCount) among the type bits with every
// required flag; index 0 and false when none has them.
bool vk_choose_memory_type(const VkPhysicalDeviceMemoryProperties& props, uint32_t typeBits,
                           VkMemoryPropertyFlags flags, uint32_t* index);

// A single UNDEFINED entry means "any": R8G8B8A8_UNORM in its colour space.
// Otherwise B8G8R8A8_UNORM when offered, else the first entry. False for an
// empty list.
bool vk_choose_surface_format(const VkSurfaceFormatKHR* formats, uint32_t count,
                              VkSurfaceFormatKHR* chosen);

// FIFO with vertical sync; otherwise IMMEDIATE when permitted (noImmediate
// 0) and offered, else MAILBOX when offered, else FIFO (always offered).
VkPresentModeKHR vk_choose_present_mode(const VkPresentModeKHR* modes, uint32_t count, bool vsync,
                                        unsigned int noImmediate);

// One more than the minimum, lowered to the maximum when there is one.
uint32_t vk_choose_image_count(const VkSurfaceCapabilitiesKHR& caps);

// The surface's current extent; when the surface leaves it to the swapchain
// (width all ones) the window's size, kept within the surface's bounds.
VkExtent2D vk_choose_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t windowWidth,
                            uint32_t windowHeight);

// COLOR_ATTACHMENT, plus TRANSFER_SRC (for frame capture) when the surface
// supports it for swapchain images.
VkImageUsageFlags vk_choose_swapchain_usage(const VkSurfaceCapabilitiesKHR& caps);

VkSurfaceTransformFlagBitsKHR vk_choose_transform(const VkSurfaceCapabilitiesKHR& caps);
VkCompositeAlphaFlagBitsKHR vk_choose_composite_alpha(const VkSurfaceCapabilitiesKHR& caps);
