// GPU buffers: uniform data in host-visible memory, written and read by
// mapping it. Every range is checked in 64 bits against the memory's size,
// so that no offset or size from a caller can wrap past the check.

#include "VulkanPLugin.h"

#include <algorithm>
#include <cstring>

static VulkanBuffer* record_of(vorc::GpuBuffer* buffer) {
  return buffer ? static_cast<VulkanBuffer*>(buffer->renderer_data) : nullptr;
}

// A range [offset, offset + size) lies inside memory of the given size.
static bool range_fits(VkDeviceSize memorySize, uint64_t offset, uint64_t size) {
  return offset <= memorySize && size <= memorySize - offset;
}

bool VulkanPLugin::gpu_buffer_create(vorc::RendererGpu* gpu, vorc::GpuBuffer* buffer, int kind,
                                     unsigned int usage, unsigned int size, int) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!buffer || !ctx || !ctx->device) return false;
  if (!gpu_context_by_id_get(buffer->get_id())) register_gpu_resource_id(buffer->get_id(), ctx);
  if (kind != vorc::GPU_BUFFER_UNIFORM) return false;
  // A buffer created twice gives up its earlier objects first.
  if (record_of(buffer)) {
    gpu_buffer_kill(buffer);
    register_gpu_resource_id(buffer->get_id(), ctx);
  }
  VulkanEntryPoints& vk = ctx->vk;

  VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkBuffer vkBuffer = VK_NULL_HANDLE;
  VkResult res = vk.vkCreateBuffer(ctx->device, &info, nullptr, &vkBuffer);
  if (res != VK_SUCCESS) {
    tracef_error("GPU buffer - unable to create a buffer objet (required size: %u bytes) - err: %s.",
                 size, vk_result_to_string(res));
    return false;
  }
  VkMemoryRequirements req = {};
  vk.vkGetBufferMemoryRequirements(ctx->device, vkBuffer, &req);
  // Coherent memory first: writes and reads then need no flush or invalidate.
  VulkanGpuDesc* desc = desc_or_current(gpu);
  uint32_t type = 0;
  if (!vk_find_memory_type(desc, req.memoryTypeBits,
                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                               VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                           &type) &&
      !vk_find_memory_type(desc, req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, &type)) {
    vk.vkDestroyBuffer(ctx->device, vkBuffer, nullptr);
    tracef_error("GPU buffer - unable to find a memory type (required size: %u bytes)",
                 static_cast<unsigned int>(req.size));
    return false;
  }
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  res = vk.vkAllocateMemory(ctx->device, &alloc, nullptr, &memory);
  if (res != VK_SUCCESS) {
    vk.vkDestroyBuffer(ctx->device, vkBuffer, nullptr);
    tracef_error("GPU buffer - unable to allocate memory (alloc size: %u bytes) - err: %s.",
                 static_cast<unsigned int>(req.size), vk_result_to_string(res));
    return false;
  }
  vk.vkBindBufferMemory(ctx->device, vkBuffer, memory, 0);

  buffer->size = size;
  buffer->memory_bound = 1;
  buffer->usage = usage;
  buffer->kind = vorc::GPU_BUFFER_UNIFORM;
  buffer->mapped = nullptr;
  VulkanBuffer* rec = new VulkanBuffer;
  buffer->renderer_data = rec;
  rec->id = vorc::utils::gen_id();
  rec->buffer = vkBuffer;
  rec->memory = memory;
  rec->memory_size = req.size;
  ctx->gpu_buffers.push_back(buffer);
  buffer->renderer = this;
  return true;
}

// Destroys the buffer's objects on its context and deletes the record with
// them: the host keeps the buffer, and deletes it later without the renderer
// (which may be gone by then).
static void release_buffer(VulkanGpuContext* ctx, vorc::GpuBuffer* buffer) {
  VulkanBuffer* rec = record_of(buffer);
  if (!rec) return;
  if (ctx && ctx->device) {
    if (rec->memory) {
      if (buffer->mapped) ctx->vk.vkUnmapMemory(ctx->device, rec->memory);
      ctx->vk.vkFreeMemory(ctx->device, rec->memory, nullptr);
    }
    if (rec->buffer) ctx->vk.vkDestroyBuffer(ctx->device, rec->buffer, nullptr);
  }
  buffer->mapped = nullptr;
  buffer->renderer = nullptr;
  buffer->renderer_data = nullptr;
  delete rec;
  if (ctx)
    ctx->gpu_buffers.erase(std::remove(ctx->gpu_buffers.begin(), ctx->gpu_buffers.end(), buffer),
                           ctx->gpu_buffers.end());
}

bool VulkanPLugin::gpu_buffer_kill(vorc::GpuBuffer* buffer) {
  if (!buffer) return false;
  release_buffer(gpu_context_by_id_get(buffer->get_id()), buffer);
  unregister_gpu_resource_id(buffer->get_id());
  return true;
}

void VulkanPLugin::vk_gpu_buffers_release(VulkanGpuContext* ctx) {
  // Off the list before the release: the loop ends whatever the release
  // finds on the buffer.
  while (!ctx->gpu_buffers.empty()) {
    vorc::GpuBuffer* buffer = ctx->gpu_buffers.back();
    ctx->gpu_buffers.pop_back();
    release_buffer(ctx, buffer);
    unregister_gpu_resource_id(buffer->get_id());
  }
}

// The buffer's memory mapped whole for one copy, or null. A buffer the host
// holds mapped is refused: its memory cannot be mapped a second time.
static uint8_t* map_whole(VulkanGpuContext* ctx, vorc::GpuBuffer* buffer) {
  VulkanBuffer* rec = record_of(buffer);
  if (!ctx || !rec || !rec->memory || buffer->mapped) return nullptr;
  void* p = nullptr;
  if (ctx->vk.vkMapMemory(ctx->device, rec->memory, 0, rec->memory_size, 0, &p) != VK_SUCCESS)
    return nullptr;
  return static_cast<uint8_t*>(p);
}

bool VulkanPLugin::gpu_buffer_write(vorc::GpuBuffer* buffer, unsigned int offset,
                                    unsigned int size, const void* src) {
  VulkanBuffer* rec = record_of(buffer);
  if (!rec || !src || !range_fits(rec->memory_size, offset, size)) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(buffer->get_id());
  uint8_t* p = map_whole(ctx, buffer);
  if (!p) return false;
  std::memcpy(p + offset, src, size);
  ctx->vk.vkUnmapMemory(ctx->device, rec->memory);
  return true;
}

bool VulkanPLugin::gpu_buffer_read(vorc::GpuBuffer* buffer, unsigned int offset,
                                   unsigned int size, void* dst) {
  VulkanBuffer* rec = record_of(buffer);
  if (!rec || !dst || !range_fits(rec->memory_size, offset, size)) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(buffer->get_id());
  uint8_t* p = map_whole(ctx, buffer);
  if (!p) return false;
  std::memcpy(dst, p + offset, size);
  ctx->vk.vkUnmapMemory(ctx->device, rec->memory);
  return true;
}

// Copies size bytes from the source at srcOffset to the destination at
// dstOffset; a size of 0 copies as much as both ranges hold. Both buffers
// live in host-visible memory, so the copy goes through their mappings.
bool VulkanPLugin::gpu_buffer_copy(vorc::GpuBuffer* src, vorc::GpuBuffer* dst,
                                   unsigned int srcOffset, unsigned int dstOffset,
                                   unsigned int size) {
  VulkanBuffer* from = record_of(src);
  VulkanBuffer* to = record_of(dst);
  if (!from || !to) return false;
  uint64_t count = size;
  if (count == 0) {
    if (srcOffset > from->memory_size || dstOffset > to->memory_size) return false;
    count = std::min<uint64_t>(from->memory_size - srcOffset, to->memory_size - dstOffset);
  }
  if (!range_fits(from->memory_size, srcOffset, count) ||
      !range_fits(to->memory_size, dstOffset, count))
    return false;
  VulkanGpuContext* srcCtx = gpu_context_by_id_get(src->get_id());
  VulkanGpuContext* dstCtx = gpu_context_by_id_get(dst->get_id());
  uint8_t* s = map_whole(srcCtx, src);
  if (!s) return false;
  if (src == dst) {
    std::memmove(s + dstOffset, s + srcOffset, size_t(count));
    srcCtx->vk.vkUnmapMemory(srcCtx->device, from->memory);
    return true;
  }
  uint8_t* d = map_whole(dstCtx, dst);
  if (d) {
    std::memcpy(d + dstOffset, s + srcOffset, size_t(count));
    dstCtx->vk.vkUnmapMemory(dstCtx->device, to->memory);
  }
  srcCtx->vk.vkUnmapMemory(srcCtx->device, from->memory);
  return d != nullptr;
}

void VulkanPLugin::gpu_buffer_bind_memory(vorc::GpuBuffer* buffer) {
  VulkanBuffer* rec = record_of(buffer);
  if (!rec || buffer->memory_bound || !rec->buffer) return;
  VulkanGpuContext* ctx = gpu_context_by_id_get(buffer->get_id());
  if (!ctx) return;
  if (ctx->vk.vkBindBufferMemory(ctx->device, rec->buffer, rec->memory, 0) == VK_SUCCESS)
    buffer->memory_bound = 1;
}

void VulkanPLugin::gpu_buffer_reset_flag(vorc::GpuBuffer* buffer) {
  if (buffer) buffer->memory_bound = 0;
}

void* VulkanPLugin::gpu_buffer_map(vorc::GpuBuffer* buffer, int flags) {
  return gpu_buffer_map_range(buffer, 0, 0xFFFFFFFFu, flags);
}

void* VulkanPLugin::gpu_buffer_map_range(vorc::GpuBuffer* buffer, unsigned int offset,
                                         unsigned int size, int) {
  VulkanBuffer* rec = record_of(buffer);
  // An offset at or past the end maps nothing; a mapped buffer keeps its
  // one mapping until unmapped.
  if (!rec || !rec->memory || buffer->mapped || offset >= rec->memory_size) return nullptr;
  VulkanGpuContext* ctx = gpu_context_by_id_get(buffer->get_id());
  if (!ctx) return nullptr;
  const VkDeviceSize length = std::min<VkDeviceSize>(size, rec->memory_size - offset);
  void* p = nullptr;
  if (ctx->vk.vkMapMemory(ctx->device, rec->memory, offset, length, 0, &p) != VK_SUCCESS)
    return nullptr;
  buffer->mapped = p;
  return p;
}

void VulkanPLugin::gpu_buffer_unmap(vorc::GpuBuffer* buffer) {
  VulkanBuffer* rec = record_of(buffer);
  if (!rec || !buffer->mapped) return;
  VulkanGpuContext* ctx = gpu_context_by_id_get(buffer->get_id());
  if (ctx && rec->memory) ctx->vk.vkUnmapMemory(ctx->device, rec->memory);
  buffer->mapped = nullptr;
}
