// Mesh buffers: each geometry's vertices and indices in device-local buffers,
// filled by copies from host-visible staging buffers that stay mapped, and
// the binds and draws that use them.
//
// An upload is one copy recorded into the stream's own command buffer and
// waited for on its fence before returning, so the staging memory is free
// again at once. Frames on the same queue may still be reading the device
// buffer when the copy is submitted: barriers on both sides of the copy order
// it after their vertex input and before that of every later frame.

#include "VulkanChoosers.h"
#include "VulkanPLugin.h"

#include <algorithm>
#include <cstring>

static VulkanMeshBuffers* record_of(vorc::GeometryCore* geometry) {
  return geometry ? static_cast<VulkanMeshBuffers*>(geometry->renderer_data) : nullptr;
}

bool vk_choose_staging_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                                   uint32_t typeBits, uint32_t* index, bool* coherent) {
  const VkMemoryPropertyFlags visible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
  const VkMemoryPropertyFlags visibleCoherent = visible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  const VkMemoryPropertyFlags preferred[] = {
      visibleCoherent | VK_MEMORY_PROPERTY_HOST_CACHED_BIT, visibleCoherent, visible};
  for (VkMemoryPropertyFlags flags : preferred) {
    if (vk_choose_memory_type(props, typeBits, flags, index)) {
      *coherent = (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Messages, per step, for the vertex and the index stream

enum MeshStep {
  STEP_STAGING_BUFFER, STEP_MEMORY_TYPE, STEP_STAGING_MEMORY, STEP_STAGING_BIND,
  STEP_DEVICE_BUFFER, STEP_DEVICE_MEMORY, STEP_DEVICE_BIND, STEP_MAP, STEP_TOO_LARGE,
  STEP_UPLOAD, STEP_COUNT
};

enum MeshStreamKind { STREAM_VERTEX = 0, STREAM_INDEX = 1 };

// Arguments: mesh id, then a size in bytes, then (where there is one) the
// result text; STEP_TOO_LARGE takes the mesh id and two sizes.
static const char* const kMeshMessages[STEP_COUNT][2] = {
    {"mesh %d - unable to create a mappable vertex buffer object (required size: %u bytes) - err: %s.",
     "mesh %d - unable to create a mappable index buffer object (required size: %u bytes) - err: %s"},
    {"mesh %d - unable to find a memory type for vertex buffer object (required size: %u bytes)",
     "mesh %d - unable to find a memory type for index buffer object (required size: %u bytes)"},
    {"mesh %d - unable to allocate mappable memory for vertex buffer object (alloc size: %u bytes) - err: %s.",
     "mesh %d - unable to allocate mappable memory for index buffer object (alloc size: %u bytes) - err: %s."},
    {"mesh %d - unable to bind the mappable buffer memory for the vertex buffer object (alloc size: %u bytes) - err: %s.",
     "mesh %d - unable to bind the mappable buffer memory for index buffer object (alloc size: %u bytes) - err: %s."},
    {"mesh %d - unable to create a device vertex buffer object (required size: %u bytes) - err: %s.",
     "mesh %d - unable to create a device index buffer object (required size: %u bytes) - err: %s"},
    {"mesh %d - unable to allocate device memory for vertex buffer object (alloc size: %u bytes) - err: %s.",
     "mesh %d - unable to allocate device memory for index buffer object (alloc size: %u bytes) - err: %s."},
    {"mesh %d - unable to bind the device buffer memory for the vertex buffer object (alloc size: %u bytes) - err: %s.",
     "mesh %d - unable to bind the device buffer memory for index buffer object (alloc size: %u bytes) - err: %s."},
    {"mesh %d - unable to map the mappable memory of the vertex buffer object (alloc size: %u bytes) - err: %s.",
     "mesh %d - unable to map the mappable memory of the index buffer object (alloc size: %u bytes) - err: %s."},
    {"mesh %d - the vertex data (%u bytes) is larger than its vertex buffer object (%u bytes): free and create the mesh buffers again.",
     "mesh %d - the index data (%u bytes) is larger than its index buffer object (%u bytes): free and create the mesh buffers again."},
    {"mesh %d - unable to upload the vertex buffer object (size: %u bytes) - err: %s.",
     "mesh %d - unable to upload the index buffer object (size: %u bytes) - err: %s."},
};

static unsigned int u32(VkDeviceSize size) { return static_cast<unsigned int>(size); }

// ---------------------------------------------------------------------------
// Creation

// Destroys whatever a stream holds on the context's device, leaving it empty.
static void release_stream(VulkanGpuContext* ctx, VulkanMeshStream& s) {
  VulkanEntryPoints& vk = ctx->vk;
  VkDevice dev = ctx->device;
  if (s.mapped) vk.vkUnmapMemory(dev, s.staging_memory);
  if (s.upload_fence) vk.vkDestroyFence(dev, s.upload_fence, nullptr);
  if (s.upload_cmd) vk.vkFreeCommandBuffers(dev, ctx->command_pool, 1, &s.upload_cmd);
  if (s.staging_memory) vk.vkFreeMemory(dev, s.staging_memory, nullptr);
  if (s.staging_buffer) vk.vkDestroyBuffer(dev, s.staging_buffer, nullptr);
  if (s.device_memory) vk.vkFreeMemory(dev, s.device_memory, nullptr);
  if (s.device_buffer) vk.vkDestroyBuffer(dev, s.device_buffer, nullptr);
  s = VulkanMeshStream();
}

// The geometry's record, made on first use and entered in the id map; null
// when the geometry already has buffers on another device.
static VulkanMeshBuffers* mesh_record_make(VulkanPLugin& r, VulkanGpuContext* ctx,
                                           vorc::GeometryCore* geometry) {
  VulkanMeshBuffers* rec = record_of(geometry);
  if (rec && r.gpu_context_by_id_get(rec->id) && r.gpu_context_by_id_get(rec->id) != ctx)
    return nullptr;
  if (!rec) {
    rec = new VulkanMeshBuffers;
    rec->id = vorc::utils::gen_id();
    geometry->renderer_data = rec;
    geometry->renderer = &r;
    ctx->meshes.push_back(geometry);
  }
  if (!r.gpu_context_by_id_get(rec->id)) r.register_gpu_resource_id(rec->id, ctx);
  return rec;
}

// Makes one stream's staging and device buffers of size bytes. Each failure
// is logged and leaves what was made in the stream for mesh_buffers_free.
static bool create_stream(VulkanPLugin& r, VulkanGpuContext* ctx, const VulkanGpuDesc* desc,
                          int meshId, MeshStreamKind kind, VulkanMeshStream& s,
                          VkDeviceSize size) {
  VulkanEntryPoints& vk = ctx->vk;
  VkDevice dev = ctx->device;
  // A stream left half made by an earlier failure starts again from nothing.
  release_stream(ctx, s);

  VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkResult res = vk.vkCreateBuffer(dev, &info, nullptr, &s.staging_buffer);
  if (res != VK_SUCCESS) {
    s.staging_buffer = VK_NULL_HANDLE;
    r.tracef_error(kMeshMessages[STEP_STAGING_BUFFER][kind], meshId, u32(size),
                   vk_result_to_string(res));
    return false;
  }
  VkMemoryRequirements req = {};
  vk.vkGetBufferMemoryRequirements(dev, s.staging_buffer, &req);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  // Staging memory is written through a mapping: only host-visible types do.
  if (!desc || !vk_choose_staging_memory_type(desc->memory_properties, req.memoryTypeBits,
                                              &alloc.memoryTypeIndex, &s.staging_coherent)) {
    r.tracef_error(kMeshMessages[STEP_MEMORY_TYPE][kind], meshId, u32(size));
    return false;
  }
  res = vk.vkAllocateMemory(dev, &alloc, nullptr, &s.staging_memory);
  if (res != VK_SUCCESS) {
    s.staging_memory = VK_NULL_HANDLE;
    r.tracef_error(kMeshMessages[STEP_STAGING_MEMORY][kind], meshId, u32(req.size),
                   vk_result_to_string(res));
    return false;
  }
  res = vk.vkBindBufferMemory(dev, s.staging_buffer, s.staging_memory, 0);
  if (res != VK_SUCCESS) {
    r.tracef_error(kMeshMessages[STEP_STAGING_BIND][kind], meshId, u32(req.size),
                   vk_result_to_string(res));
    return false;
  }
  s.data_size = size;
  s.staging_size = req.size;

  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT | (kind == STREAM_VERTEX
                                                      ? VK_BUFFER_USAGE_VERTEX_BUFFER_BIT
                                                      : VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
  res = vk.vkCreateBuffer(dev, &info, nullptr, &s.device_buffer);
  if (res != VK_SUCCESS) {
    s.device_buffer = VK_NULL_HANDLE;
    r.tracef_error(kMeshMessages[STEP_DEVICE_BUFFER][kind], meshId, u32(size),
                   vk_result_to_string(res));
    return false;
  }
  vk.vkGetBufferMemoryRequirements(dev, s.device_buffer, &req);
  alloc.allocationSize = req.size;
  if (!vk_find_memory_type(desc, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                           &alloc.memoryTypeIndex)) {
    r.tracef_error(kMeshMessages[STEP_MEMORY_TYPE][kind], meshId, u32(size));
    return false;
  }
  res = vk.vkAllocateMemory(dev, &alloc, nullptr, &s.device_memory);
  if (res != VK_SUCCESS) {
    s.device_memory = VK_NULL_HANDLE;
    r.tracef_error(kMeshMessages[STEP_DEVICE_MEMORY][kind], meshId, u32(req.size),
                   vk_result_to_string(res));
    return false;
  }
  res = vk.vkBindBufferMemory(dev, s.device_buffer, s.device_memory, 0);
  if (res != VK_SUCCESS) {
    r.tracef_error(kMeshMessages[STEP_DEVICE_BIND][kind], meshId, u32(req.size),
                   vk_result_to_string(res));
    // An unbound buffer must never be bound for drawing.
    vk.vkDestroyBuffer(dev, s.device_buffer, nullptr);
    s.device_buffer = VK_NULL_HANDLE;
    return false;
  }
  return true;
}

bool VulkanPLugin::mesh_vb_create(vorc::RendererGpu* gpu, vorc::GeometryCore* geometry) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!geometry || !ctx || !ctx->device) return false;
  VulkanMeshBuffers* rec = mesh_record_make(*this, ctx, geometry);
  if (!rec) return false;
  if (rec->vertex.device_buffer) return true;
  // A geometry without vertices has nothing to hold (and a buffer of 0
  // bytes is not a buffer).
  const VkDeviceSize size = geometry->get_total_vertex_buffer_size();
  if (size == 0) return false;
  return create_stream(*this, ctx, desc_or_current(gpu), geometry->get_mesh_id(), STREAM_VERTEX,
                       rec->vertex, size);
}

bool VulkanPLugin::mesh_ib_create(vorc::RendererGpu* gpu, vorc::GeometryCore* geometry) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!geometry || !ctx || !ctx->device) return false;
  VulkanMeshBuffers* rec = mesh_record_make(*this, ctx, geometry);
  if (!rec) return false;
  if (rec->index.device_buffer) return true;
  const VkDeviceSize size = geometry->get_total_index_buffer_size();
  if (size == 0) return false;
  const bool ok = create_stream(*this, ctx, desc_or_current(gpu), geometry->get_mesh_id(),
                                STREAM_INDEX, rec->index, size);
  // The first index update copies the indices whatever the flag said.
  if (rec->index.staging_size) geometry->ib_update_faces_list_set_state(true);
  return ok;
}

bool VulkanPLugin::mesh_buffers_create(vorc::RendererGpu* gpu, vorc::GeometryCore* geometry) {
  const bool vertices = mesh_vb_create(gpu, geometry);
  const bool indices = mesh_ib_create(gpu, geometry);
  return vertices && indices;
}

// ---------------------------------------------------------------------------
// Uploads

// The stream's staging memory mapped (once; it stays mapped), or null after
// logging why.
static uint8_t* staging_map(VulkanPLugin& r, VulkanGpuContext* ctx, int meshId,
                            MeshStreamKind kind, VulkanMeshStream& s) {
  if (s.mapped) return static_cast<uint8_t*>(s.mapped);
  void* p = nullptr;
  const VkResult res = ctx->vk.vkMapMemory(ctx->device, s.staging_memory, 0, s.staging_size, 0, &p);
  if (res != VK_SUCCESS || !p) {
    r.tracef_error(kMeshMessages[STEP_MAP][kind], meshId, u32(s.staging_size),
                   vk_result_to_string(res));
    return nullptr;
  }
  s.mapped = p;
  return static_cast<uint8_t*>(p);
}

// Copies the staging buffer into the device buffer and waits for it. The
// barriers keep the copy after the vertex input of frames submitted before
// and ahead of that of every frame submitted after.
static bool upload_stream(VulkanPLugin& r, VulkanGpuContext* ctx, int meshId,
                          MeshStreamKind kind, VulkanMeshStream& s) {
  VulkanEntryPoints& vk = ctx->vk;
  VkDevice dev = ctx->device;
  if (!s.staging_coherent) {
    VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
    range.memory = s.staging_memory;
    range.size = VK_WHOLE_SIZE;
    vk.vkFlushMappedMemoryRanges(dev, 1, &range);
  }
  VkResult res = VK_SUCCESS;
  if (!s.upload_cmd) {
    s.upload_cmd = vk_single_use_command_buffer_begin(ctx, false);
    if (!s.upload_cmd) res = VK_ERROR_OUT_OF_HOST_MEMORY;
  } else {
    res = vk.vkResetCommandBuffer(s.upload_cmd, 0);
  }
  if (res == VK_SUCCESS && !s.upload_fence) {
    VkFenceCreateInfo fenceInfo = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    res = vk.vkCreateFence(dev, &fenceInfo, nullptr, &s.upload_fence);
    if (res != VK_SUCCESS) s.upload_fence = VK_NULL_HANDLE;
  } else if (res == VK_SUCCESS) {
    res = vk.vkResetFences(dev, 1, &s.upload_fence);
  }
  VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  if (res == VK_SUCCESS) res = vk.vkBeginCommandBuffer(s.upload_cmd, &begin);
  if (res != VK_SUCCESS) {
    r.tracef_error(kMeshMessages[STEP_UPLOAD][kind], meshId, u32(s.data_size),
                   vk_result_to_string(res));
    return false;
  }

  const VkAccessFlags readAccess =
      kind == STREAM_VERTEX ? VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT : VK_ACCESS_INDEX_READ_BIT;
  VkBufferMemoryBarrier barrier = {VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.buffer = s.device_buffer;
  barrier.size = VK_WHOLE_SIZE;
  // Earlier frames' reads before the copy's writes.
  barrier.srcAccessMask = 0;
  barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  vk.vkCmdPipelineBarrier(s.upload_cmd, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT,
                          VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 1, &barrier, 0, nullptr);
  const VkBufferCopy region = {0, 0, s.data_size};
  vk.vkCmdCopyBuffer(s.upload_cmd, s.staging_buffer, s.device_buffer, 1, &region);
  // The copy's writes visible to every later frame's vertex input.
  barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrier.dstAccessMask = readAccess;
  vk.vkCmdPipelineBarrier(s.upload_cmd, VK_PIPELINE_STAGE_TRANSFER_BIT,
                          VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, 0, 0, nullptr, 1, &barrier, 0,
                          nullptr);
  if (!vk_command_buffer_submit_wait(ctx, s.upload_cmd, s.upload_fence)) {
    r.tracef_error(kMeshMessages[STEP_UPLOAD][kind], meshId, u32(s.data_size),
                   "the copy was not submitted or did not finish");
    return false;
  }
  s.upload_pending = false;
  return true;
}

// The staging memory for bytes of new data, or null (logged) when the data
// outgrew the buffers or the memory cannot be mapped.
static uint8_t* staging_for(VulkanPLugin& r, VulkanGpuContext* ctx, int meshId,
                            MeshStreamKind kind, VulkanMeshStream& s, VkDeviceSize bytes) {
  if (bytes > s.data_size) {
    r.tracef_error(kMeshMessages[STEP_TOO_LARGE][kind], meshId, u32(bytes), u32(s.data_size));
    return nullptr;
  }
  return staging_map(r, ctx, meshId, kind, s);
}

bool VulkanPLugin::mesh_vb_update(vorc::GeometryCore* g) {
  VulkanMeshBuffers* rec = record_of(g);
  if (!rec) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(rec->id);
  VulkanMeshStream& s = rec->vertex;
  bool ok = true;
  if (ctx && s.device_buffer) {
    const int meshId = g->get_mesh_id();
    if (const float* interleaved = g->get_interleaved_vertex_array()) {
      if (g->is_update_interleaved_vertex_array_needed()) {
        const VkDeviceSize bytes = g->get_interleaved_vertex_array_size();
        uint8_t* dst = staging_for(*this, ctx, meshId, STREAM_VERTEX, s, bytes);
        if (dst) {
          std::memcpy(dst, interleaved, size_t(bytes));
          g->update_interleaved_vertex_array_set_state(false);
          // Separate arrays kept beside it hold the same vertices.
          for (int a = 0; a < vorc::VERTEX_ATTRIB_COUNT; ++a)
            if (vorc::VertexAttribArray* arr = g->get_vertex_attrib_array(a))
              arr->update_needed(false);
          s.upload_pending = true;
        }
        ok = dst != nullptr;
      }
    } else if (g->is_update_separate_vertex_arrays_needed()) {
      const unsigned int count = g->get_num_vertices();
      uint8_t* dst = staging_for(*this, ctx, meshId, STREAM_VERTEX, s,
                                 VkDeviceSize(count) * vorc::kVertexStride);
      if (dst) {
        vorc::VertexAttribArray* arrays[vorc::VERTEX_ATTRIB_COUNT];
        for (int a = 0; a < vorc::VERTEX_ATTRIB_COUNT; ++a) arrays[a] = g->get_vertex_attrib_array(a);
        for (unsigned int i = 0; i < count; ++i) {
          for (int a = 0; a < vorc::VERTEX_ATTRIB_COUNT; ++a) {
            const vorc::vec4 v = arrays[a]->get_element_vec4(i);
            const float f[4] = {v.x, v.y, v.z, v.w};
            std::memcpy(dst + size_t(i) * vorc::kVertexStride + size_t(a) * sizeof f, f, sizeof f);
          }
        }
        for (vorc::VertexAttribArray* arr : arrays) arr->update_needed(false);
        s.upload_pending = true;
      }
      ok = dst != nullptr;
    }
    if (ok && s.upload_pending) ok = upload_stream(*this, ctx, meshId, STREAM_VERTEX, s);
  }
  const bool indices = mesh_ib_update(g);
  return ok && indices;
}

bool VulkanPLugin::mesh_ib_update(vorc::GeometryCore* g) {
  VulkanMeshBuffers* rec = record_of(g);
  if (!rec) return false;
  VulkanMeshStream& s = rec->index;
  VulkanGpuContext* ctx = gpu_context_by_id_get(rec->id);
  if (!ctx || !s.device_buffer || !g->is_ib_update_faces_list_needed()) return true;
  const int meshId = g->get_mesh_id();
  const VkDeviceSize bytes = g->get_total_index_buffer_size();
  uint8_t* dst = staging_for(*this, ctx, meshId, STREAM_INDEX, s, bytes);
  if (!dst) return false;
  if (bytes) std::memcpy(dst, g->get_index_buffer_data_ptr(), size_t(bytes));
  s.upload_pending = true;
  if (!upload_stream(*this, ctx, meshId, STREAM_INDEX, s)) return false;
  g->ib_update_faces_list_set_state(false);
  return true;
}

// ---------------------------------------------------------------------------
// Binding and drawing, on the current command list of the mesh's context

// The command buffer being recorded on the mesh's context, or null.
static VkCommandBuffer recording_buffer(VulkanPLugin& r, const VulkanMeshBuffers* rec,
                                        VulkanGpuContext** ctxOut) {
  VulkanGpuContext* ctx = rec ? r.gpu_context_by_id_get(rec->id) : nullptr;
  VulkanCommandList* list = ctx ? vk_command_list_record(ctx->current_list) : nullptr;
  *ctxOut = ctx;
  return list ? list->command_buffer : VK_NULL_HANDLE;
}

static void bind_indices(VulkanGpuContext* ctx, VkCommandBuffer cmd, const VulkanMeshStream& s,
                         const vorc::GeometryCore* g) {
  if (!s.staging_size || !s.device_buffer) return;
  ctx->vk.vkCmdBindIndexBuffer(cmd, s.device_buffer, 0,
                               g->get_index_size() == 16 ? VK_INDEX_TYPE_UINT16
                                                         : VK_INDEX_TYPE_UINT32);
}

bool VulkanPLugin::mesh_buffers_bind(vorc::GeometryCore* g) {
  VulkanMeshBuffers* rec = record_of(g);
  if (!rec || !rec->vertex.device_buffer) return false;
  VulkanGpuContext* ctx = nullptr;
  VkCommandBuffer cmd = recording_buffer(*this, rec, &ctx);
  if (!cmd) return false;
  if (rec->vertex.staging_size) {
    const VkDeviceSize offset = 0;
    ctx->vk.vkCmdBindVertexBuffers(cmd, 0, 1, &rec->vertex.device_buffer, &offset);
  }
  bind_indices(ctx, cmd, rec->index, g);
  return true;
}

bool VulkanPLugin::mesh_ib_bind(vorc::GeometryCore* g) {
  VulkanMeshBuffers* rec = record_of(g);
  if (!rec) return false;
  VulkanGpuContext* ctx = nullptr;
  VkCommandBuffer cmd = recording_buffer(*this, rec, &ctx);
  if (!cmd) return false;
  bind_indices(ctx, cmd, rec->index, g);
  return true;
}

// Faces the index buffer holds at the geometry's index size.
static uint32_t faces_in_buffer(const VulkanMeshStream& s, const vorc::GeometryCore* g) {
  const VkDeviceSize faceBytes = g->get_index_size() == 16 ? 6 : 12;
  return static_cast<uint32_t>(std::min<VkDeviceSize>(s.data_size / faceBytes, g->get_num_faces()));
}

// Vertices the vertex buffer holds from the given first vertex on.
static uint32_t vertices_from(const VulkanMeshStream& s, int64_t first) {
  const int64_t held = int64_t(s.data_size / vorc::kVertexStride);
  return first < 0 || first >= held ? 0u : static_cast<uint32_t>(held - first);
}

// Records one draw of count faces from firstFace (indexed) or count
// vertices from the first (not indexed); a count of 0 takes all that remain.
static void draw_part(VulkanPLugin& r, vorc::GeometryCore* g, uint32_t vertexStart,
                      uint32_t firstFace, uint32_t faces, uint32_t vertices) {
  VulkanMeshBuffers* rec = record_of(g);
  if (!rec || !rec->vertex.device_buffer) return;
  VulkanGpuContext* ctx = nullptr;
  VkCommandBuffer cmd = recording_buffer(r, rec, &ctx);
  if (!cmd) return;
  const int64_t vertexOffset = int64_t(g->get_base_vertex()) + vertexStart;
  if (rec->index.device_buffer) {
    const uint32_t held = faces_in_buffer(rec->index, g);
    if (firstFace >= held) return;
    uint32_t count = held - firstFace;
    if (faces && faces < count) count = faces;
    ctx->vk.vkCmdDrawIndexed(cmd, count * 3, 1, firstFace * 3, static_cast<int32_t>(vertexOffset),
                             0);
    return;
  }
  uint32_t count = vertices_from(rec->vertex, vertexOffset);
  if (vertices && vertices < count) count = vertices;
  if (count) ctx->vk.vkCmdDraw(cmd, count, 1, static_cast<uint32_t>(vertexOffset), 0);
}

void VulkanPLugin::mesh_draw(vorc::GeometryCore* g) {
  if (!g) return;
  // A whole-mesh draw without indices draws the vertex count to draw.
  const uint32_t toDraw = g->get_num_vertices_to_draw();
  if (!toDraw && !(record_of(g) && record_of(g)->index.device_buffer)) return;
  draw_part(*this, g, 0, 0, 0, toDraw);
}

void VulkanPLugin::mesh_draw_range(const vorc::MeshRange* range) {
  if (!range || !range->geometry) return;
  draw_part(*this, range->geometry, range->vertex_start, range->first_face, range->num_faces,
            range->num_vertices);
}

// ---------------------------------------------------------------------------
// Freeing

// Destroys the geometry's buffers on ctx (when it still has them), deletes
// its record and takes its id out of the map.
static void release_mesh(VulkanPLugin& r, VulkanGpuContext* ctx, vorc::GeometryCore* g) {
  VulkanMeshBuffers* rec = record_of(g);
  if (!rec) return;
  if (ctx && ctx->device) {
    release_stream(ctx, rec->vertex);
    release_stream(ctx, rec->index);
  }
  if (ctx) ctx->meshes.erase(std::remove(ctx->meshes.begin(), ctx->meshes.end(), g),
                             ctx->meshes.end());
  r.unregister_gpu_resource_id(rec->id);
  delete rec;
  g->renderer_data = nullptr;
  g->renderer = nullptr;
}

bool VulkanPLugin::mesh_buffers_free(vorc::GeometryCore* g) {
  VulkanMeshBuffers* rec = record_of(g);
  if (!rec) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(rec->id);
  // Frames in flight may still read the buffers.
  if (ctx && ctx->device) wait_for_frames(ctx);
  release_mesh(*this, ctx, g);
  return true;
}

void VulkanPLugin::vk_meshes_release(VulkanGpuContext* ctx) {
  while (!ctx->meshes.empty()) release_mesh(*this, ctx, ctx->meshes.back());
}
