// Frame capture: the swapchain image last acquired, copied into a linear
// R8G8B8A8 image the host can read, then into the caller's memory.

#include "VulkanPLugin.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

void VulkanPLugin::framebuffer_capture_get_size(int* size, int* width, int* height) {
  VulkanGpuContext* ctx = context_of(nullptr);
  if (!ctx || !ctx->swapchain) return;
  const int w = static_cast<int>(ctx->swapchain->width);
  const int h = static_cast<int>(ctx->swapchain->height);
  // Counted in 64 bits: a frame whose bytes do not fit an int reports 0.
  const int64_t bytes = int64_t(w) * int64_t(h) * 4;
  if (size) *size = bytes <= INT_MAX ? static_cast<int>(bytes) : 0;
  if (width) *width = w;
  if (height) *height = h;
}

void VulkanPLugin::framebuffer_capture(void* dst) {
  VulkanGpuContext* ctx = context_of(nullptr);
  if (!ctx || !ctx->swapchain) return;
  framebuffer_capture_region(dst, 0, 0, static_cast<int>(ctx->swapchain->width),
                             static_cast<int>(ctx->swapchain->height));
}

// The caller's buffer holds width x height pixels, rows tightly packed. The
// part of the region that lies inside the frame is copied there; the rest of
// the buffer is zeroed.
void VulkanPLugin::framebuffer_capture_region(void* dst, int x, int y, int width, int height) {
  VulkanGpuDesc* desc = desc_of(gpu_get_current());
  VulkanGpuContext* ctx = desc ? desc->current_context : nullptr;
  if (!dst || !ctx || !ctx->swapchain || width <= 0 || height <= 0) return;
  // The caller's size is multiplied in 64 bits: a buffer this process
  // cannot address is no buffer at all (the product would wrap size_t).
  if (uint64_t(width) * uint64_t(height) * 4 > SIZE_MAX) return;
  VulkanSwapchain* sc = ctx->swapchain;
  memset(dst, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // Swapchain images that cannot be a transfer source cannot be read back.
  if (!(sc->usage & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) || x < 0 || y < 0) return;
  if (static_cast<uint32_t>(x) >= sc->width || static_cast<uint32_t>(y) >= sc->height) return;
  const uint32_t cw = std::min(static_cast<uint32_t>(width), sc->width - static_cast<uint32_t>(x));
  const uint32_t ch = std::min(static_cast<uint32_t>(height), sc->height - static_cast<uint32_t>(y));
  VulkanEntryPoints& vk = ctx->vk;
  const VkImage src = sc->images[sc->current_image].image;

  VkFormatProperties srcProps = {}, dstProps = {};
  vk.vkGetPhysicalDeviceFormatProperties(ctx->physical_device, sc->format, &srcProps);
  vk.vkGetPhysicalDeviceFormatProperties(ctx->physical_device, VK_FORMAT_R8G8B8A8_UNORM, &dstProps);
  const bool blit = (srcProps.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_SRC_BIT) &&
                    (dstProps.linearTilingFeatures & VK_FORMAT_FEATURE_BLIT_DST_BIT);

  const VkImageCreateInfo info = vk_image_2d_info(VK_FORMAT_R8G8B8A8_UNORM, cw, ch,
                                                  VK_IMAGE_TILING_LINEAR,
                                                  VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  if (vk.vkCreateImage(ctx->device, &info, nullptr, &image) != VK_SUCCESS) return;
  VkMemoryRequirements req = {};
  vk.vkGetImageMemoryRequirements(ctx->device, image, &req);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  bool ok = vk_find_memory_type(desc, req.memoryTypeBits,
                                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                    VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                &alloc.memoryTypeIndex) &&
            vk.vkAllocateMemory(ctx->device, &alloc, nullptr, &memory) == VK_SUCCESS &&
            vk.vkBindImageMemory(ctx->device, image, memory, 0) == VK_SUCCESS;

  VkCommandBuffer cmd = ok ? vk_single_use_command_buffer_begin(ctx, true) : VK_NULL_HANDLE;
  if (cmd) {
    const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk_image_barrier(ctx, cmd, image, 0, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, range);
    // The frame's colour writes (submitted before) finish before the copy
    // reads the image.
    const VkImageMemoryBarrier toSrc = vk_image_memory_barrier(
        src, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
        VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, range);
    vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &toSrc);
    const VkImageSubresourceLayers layers = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    if (blit) {
      VkImageBlit region = {};
      region.srcSubresource = layers;
      region.srcOffsets[0] = {x, y, 0};
      region.srcOffsets[1] = {x + static_cast<int32_t>(cw), y + static_cast<int32_t>(ch), 1};
      region.dstSubresource = layers;
      region.dstOffsets[1] = {static_cast<int32_t>(cw), static_cast<int32_t>(ch), 1};
      vk.vkCmdBlitImage(cmd, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image,
                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_NEAREST);
    } else {
      VkImageCopy region = {};
      region.srcSubresource = layers;
      region.srcOffset = {x, y, 0};
      region.dstSubresource = layers;
      region.extent = {cw, ch, 1};
      vk.vkCmdCopyImage(cmd, src, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image,
                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    }
    vk_image_barrier(ctx, cmd, image, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_MEMORY_READ_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, range);
    vk_image_barrier(ctx, cmd, src, VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_MEMORY_READ_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, range);
    ok = vk_single_use_command_buffer_end(ctx, cmd);
  } else {
    ok = false;
  }

  void* mapped = nullptr;
  if (ok && vk.vkMapMemory(ctx->device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) == VK_SUCCESS) {
    VkImageSubresource sub = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    VkSubresourceLayout layout = {};
    vk.vkGetImageSubresourceLayout(ctx->device, image, &sub, &layout);
    // A plain copy keeps the swapchain's byte order; BGRA frames are turned
    // into RGBA here so every capture reads the same way.
    const bool swapRB = !blit && (sc->format == VK_FORMAT_B8G8R8A8_UNORM ||
                                  sc->format == VK_FORMAT_B8G8R8A8_SRGB);
    const uint8_t* base = static_cast<const uint8_t*>(mapped) + layout.offset;
    uint8_t* out = static_cast<uint8_t*>(dst);
    for (uint32_t row = 0; row < ch; ++row) {
      uint8_t* d = out + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
      memcpy(d, base + row * layout.rowPitch, static_cast<size_t>(cw) * 4);
      if (swapRB)
        for (uint32_t px = 0; px < cw; ++px) std::swap(d[px * 4], d[px * 4 + 2]);
    }
    vk.vkUnmapMemory(ctx->device, memory);
  }
  if (memory) vk.vkFreeMemory(ctx->device, memory, nullptr);
  vk.vkDestroyImage(ctx->device, image, nullptr);
}
