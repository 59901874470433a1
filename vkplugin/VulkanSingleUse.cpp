// Work outside the frame's command lists: one-time command buffers from the
// context's pool, image descriptions, layout transitions and barriers, and
// the map from the core library's pixel formats to Vulkan formats. Nothing
// here logs; callers report.

#include "VulkanPLugin.h"

// Runs short GPU jobs on the graphics queue and blocks until they finish, and supplies the image
// descriptions and barriers such jobs record. A job begins with a primary command buffer from the
// context's pool, records its commands, and ends either in the call that submits, waits and frees
// the buffer, or in the one that submits and waits but leaves the buffer to the caller. Layout
// transitions derive their access masks from the old and new layouts, while the plain barrier
// takes its masks from the caller. With begin false the buffer comes back allocated but not
// recording, so the caller must begin it before recording.
VkCommandBuffer vk_single_use_command_buffer_begin(VulkanGpuContext* ctx, bool begin) {
  if (!ctx || !ctx->device || !ctx->command_pool) return VK_NULL_HANDLE;
  VulkanEntryPoints& vk = ctx->vk;
  VkCommandBufferAllocateInfo alloc = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = ctx->command_pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  if (vk.vkAllocateCommandBuffers(ctx->device, &alloc, &cmd) != VK_SUCCESS) return VK_NULL_HANDLE;
  if (!begin) return cmd;
  VkCommandBufferBeginInfo info = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  if (vk.vkBeginCommandBuffer(cmd, &info) != VK_SUCCESS) {
    // The buffer never reaches the caller on this path, so it has to go back to the pool here.
    vk.vkFreeCommandBuffers(ctx->device, ctx->command_pool, 1, &cmd);
    return VK_NULL_HANDLE;
  }
  return cmd;
}

// Each step's result counts: a lost device fails the job that met it, not a
// later, unrelated call.
bool vk_single_use_command_buffer_end(VulkanGpuContext* ctx, VkCommandBuffer cmd) {
  if (!ctx || !cmd) return false;
  VulkanEntryPoints& vk = ctx->vk;
  bool ok = vk.vkEndCommandBuffer(cmd) == VK_SUCCESS;
  if (ok) {
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    ok = vk.vkQueueSubmit(ctx->graphics_queue, 1, &submit, VK_NULL_HANDLE) == VK_SUCCESS &&
         vk.vkQueueWaitIdle(ctx->graphics_queue) == VK_SUCCESS;
  }
  // The buffer is freed whether or not the job ran, so the caller must not touch cmd after this
  // call, even when it returns false. On success the queue wait above has already ended its use by
  // the GPU.
  vk.vkFreeCommandBuffers(ctx->device, ctx->command_pool, 1, &cmd);
  return ok;
}

// Unlike vk_single_use_command_buffer_end, this keeps the buffer allocated on success and failure
// alike, so the caller can reset and reuse it or must free it. A given fence must be unsignalled
// on entry and is left signalled after a successful wait; the caller resets it before using it
// again.
bool vk_command_buffer_submit_wait(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkFence fence) {
  if (!ctx || !cmd) return false;
  VulkanEntryPoints& vk = ctx->vk;
  if (vk.vkEndCommandBuffer(cmd) != VK_SUCCESS) return false;
  VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  if (vk.vkQueueSubmit(ctx->graphics_queue, 1, &submit, fence) != VK_SUCCESS) return false;
  // With a fence the wait covers this submission alone; without one it waits for everything on the
  // graphics queue.
  if (fence) return vk.vkWaitForFences(ctx->device, 1, &fence, VK_TRUE, UINT64_MAX) == VK_SUCCESS;
  return vk.vkQueueWaitIdle(ctx->graphics_queue) == VK_SUCCESS;
}

// Describes a plain 2D image with one mip level, one layer and one sample. A caller that needs
// more levels or layers must change the returned struct before creating the image. The contents
// start undefined, so the first use needs a layout transition.
VkImageCreateInfo vk_image_2d_info(VkFormat format, uint32_t width, uint32_t height,
                                   VkImageTiling tiling, VkImageUsageFlags usage) {
  VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {width, height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = tiling;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  return info;
}

// Names the access that earlier work made while the image was in this layout, which the barrier
// must make available. An undefined layout has no contents to keep and so gives 0.
static VkAccessFlags source_access(VkImageLayout layout) {
  switch (layout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL: return VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
      return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL: return VK_ACCESS_SHADER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: return VK_ACCESS_TRANSFER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL: return VK_ACCESS_TRANSFER_WRITE_BIT;
    case VK_IMAGE_LAYOUT_PREINITIALIZED: return VK_ACCESS_HOST_WRITE_BIT;
    default: return 0;
  }
}

// A host write cannot follow a transition: the same accesses, less that one.
static VkAccessFlags destination_access(VkImageLayout layout) {
  return layout == VK_IMAGE_LAYOUT_PREINITIALIZED ? 0 : source_access(layout);
}

// Either output pointer may be null. For example, TRANSFER_DST to SHADER_READ_ONLY gives a
// transfer write as source and a shader read as destination, while UNDEFINED to SHADER_READ_ONLY
// starts with source 0 and gets the host and transfer writes instead.
void vk_transition_access_masks(VkImageLayout oldLayout, VkImageLayout newLayout,
                                VkAccessFlags* srcAccess, VkAccessFlags* dstAccess) {
  VkAccessFlags src = source_access(oldLayout);
  const VkAccessFlags dst = destination_access(newLayout);
  // An image about to be sampled was filled by the host or by a copy.
  if (newLayout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL && src == 0)
    src = VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
  if (srcAccess) *srcAccess = src;
  if (dstAccess) *dstAccess = dst;
}

// Covers the color aspect of a single array layer, from mip 0 up to mipLevels; an image with
// several layers needs one call per layer. It only records the barrier, so the layout changes when
// cmd executes, and oldLayout must match the layout the image will have then.
bool vk_image_layout_transition(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkImage image,
                                VkImageLayout oldLayout, VkImageLayout newLayout,
                                uint32_t firstLayer, uint32_t mipLevels) {
  if (!ctx || !cmd) return false;
  VkAccessFlags srcAccess = 0, dstAccess = 0;
  vk_transition_access_masks(oldLayout, newLayout, &srcAccess, &dstAccess);
  const VkImageMemoryBarrier b =
      vk_image_memory_barrier(image, srcAccess, dstAccess, oldLayout, newLayout,
                              {VK_IMAGE_ASPECT_COLOR_BIT, 0, mipLevels, firstLayer, 1});
  ctx->vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                               VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                               &b);
  return true;
}

// The last argument here is the mip count, not a layer: a call with six arguments works on layer
// 0.
bool vk_image_layout_transition(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkImage image,
                                VkImageLayout oldLayout, VkImageLayout newLayout,
                                uint32_t mipLevels) {
  return vk_image_layout_transition(ctx, cmd, image, oldLayout, newLayout, 0, mipLevels);
}

VkImageMemoryBarrier vk_image_memory_barrier(VkImage image, VkAccessFlags srcAccess,
                                             VkAccessFlags dstAccess, VkImageLayout oldLayout,
                                             VkImageLayout newLayout,
                                             const VkImageSubresourceRange& range) {
  VkImageMemoryBarrier b = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = srcAccess;
  b.dstAccessMask = dstAccess;
  b.oldLayout = oldLayout;
  b.newLayout = newLayout;
  // Ignored family indices mean that the barrier transfers no queue family ownership.
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = range;
  return b;
}

// Meant for copies: both sides of the barrier are the transfer stage, so the access masks must be
// ones that stage can perform, and later work in other stages is not held back by it. It returns
// nothing, so a null context or command buffer is skipped silently.
void vk_image_barrier(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkImage image,
                      VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkImageLayout oldLayout,
                      VkImageLayout newLayout, const VkImageSubresourceRange& range) {
  if (!ctx || !cmd) return;
  const VkImageMemoryBarrier b =
      vk_image_memory_barrier(image, srcAccess, dstAccess, oldLayout, newLayout, range);
  ctx->vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                               0, 0, nullptr, 0, nullptr, 1, &b);
}

VkFormat vk_format_from_pixel_format(int pixelFormat) {
  struct Row {
    int pixelFormat;
    VkFormat format;
  };
  static const Row kRows[] = {
      {1, VK_FORMAT_R8G8B8_UNORM},        {2, VK_FORMAT_B8G8R8_UNORM},
      {3, VK_FORMAT_R8G8B8A8_UNORM},      {4, VK_FORMAT_B8G8R8A8_UNORM},
      {5, VK_FORMAT_R32G32B32_SFLOAT},    {6, VK_FORMAT_R32G32B32A32_SFLOAT},
      {7, VK_FORMAT_R32_SFLOAT},          {11, VK_FORMAT_R8_UNORM},
      {12, VK_FORMAT_R8G8_UNORM},
  };
  for (const Row& row : kRows)
    if (row.pixelFormat == pixelFormat) return row.format;
  // A value missing from the table, such as 0 or 8, gives the same format as 3, so a caller cannot
  // tell an unknown pixel format from RGBA8.
  return VK_FORMAT_R8G8B8A8_UNORM;
}
