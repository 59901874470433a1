// Descriptor sets: the core library names a set by an int id, adds buffer
// bindings and push-constant ranges, builds it once (set layout, set,
// pipeline layout), writes it whenever a binding changed, and binds it on the
// current command list.

#include "VulkanPLugin.h"

#include <algorithm>

// Looks in the m_descriptorSets cache first, then walks the owning context's list and stores the
// hit, so the next lookup of that id skips the walk. Gives null for an unknown id. The context
// owns the returned pointer, which dies with descriptorset_kill or the context's teardown.
VulkanDescriptorSet* VulkanPLugin::descriptorset_get(int id) {
  auto hit = m_descriptorSets.find(id);
  if (hit != m_descriptorSets.end()) return static_cast<VulkanDescriptorSet*>(hit->second);
  auto owner = gpu_context_by_id.find(id);
  if (owner == gpu_context_by_id.end() || !owner->second) return nullptr;
  for (VulkanDescriptorSet* set : owner->second->descriptor_sets)
    if (set->id == id) {
      m_descriptorSets[id] = set;
      return set;
    }
  return nullptr;
}

// A new set is entered in three places: the context's list, which owns it, the id-to-context map
// and the id cache. Whatever destroys a set must take it out of all three, or a later lookup
// returns a freed pointer. Without a device nothing is allocated and the result is -1.
int VulkanPLugin::descriptorset_create(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx || !ctx->device) return -1;
  VulkanDescriptorSet* set = new VulkanDescriptorSet;
  set->id = vorc::utils::gen_id();
  ctx->descriptor_sets.push_back(set);
  register_gpu_resource_id(set->id, ctx);
  m_descriptorSets.emplace(set->id, set);
  return set->id;
}

// Takes no entry out of any list and does not wait: the caller has already made sure that the GPU
// is done with the set. Each handle is tested because a set may be destroyed unbuilt or half
// built. Giving a single set back to the pool is allowed only because vk_device_create makes the
// pool with the free-descriptor-set flag.
static void release_set(VulkanGpuContext* ctx, VulkanDescriptorSet* set) {
  VulkanEntryPoints& vk = ctx->vk;
  if (set->pipeline_layout) vk.vkDestroyPipelineLayout(ctx->device, set->pipeline_layout, nullptr);
  if (set->set && ctx->descriptor_pool)
    vk.vkFreeDescriptorSets(ctx->device, ctx->descriptor_pool, 1, &set->set);
  if (set->set_layout) vk.vkDestroyDescriptorSetLayout(ctx->device, set->set_layout, nullptr);
  delete set;
}

bool VulkanPLugin::descriptorset_kill(int id) {
  auto owner = gpu_context_by_id.find(id);
  if (owner == gpu_context_by_id.end() || !owner->second) return false;
  VulkanGpuContext* ctx = owner->second;
  auto it = std::find_if(ctx->descriptor_sets.begin(), ctx->descriptor_sets.end(),
                         [id](const VulkanDescriptorSet* s) { return s->id == id; });
  // An id registered for another kind of resource also has an owner context, so finding the
  // context does not prove that the id names a descriptor set.
  if (it == ctx->descriptor_sets.end()) return false;
  VulkanDescriptorSet* set = *it;
  ctx->descriptor_sets.erase(it);
  // A frame still in flight may read the set.
  wait_for_frames(ctx);
  release_set(ctx, set);
  unregister_gpu_resource_id(id);
  m_descriptorSets.erase(id);
  return true;
}

// Unlike descriptorset_kill this does not wait for frames; vk_gpu_context_destroy has idled the
// device before calling it. The list is cleared after the loop, since erasing entries inside it
// would invalidate the iteration.
void VulkanPLugin::vk_descriptor_sets_killall(VulkanGpuContext* ctx) {
  for (VulkanDescriptorSet* set : ctx->descriptor_sets) {
    unregister_gpu_resource_id(set->id);
    m_descriptorSets.erase(set->id);
    release_set(ctx, set);
  }
  ctx->descriptor_sets.clear();
}

// The buffer binding a GPU buffer gives, or false when it has no Vulkan buffer.
static bool buffer_binding(vorc::GpuBuffer* buffer, int binding, unsigned int stages,
                           VulkanDescriptorBinding* out) {
  const VulkanBuffer* rec = buffer ? static_cast<VulkanBuffer*>(buffer->renderer_data) : nullptr;
  if (!rec || !rec->buffer) return false;
  out->binding = static_cast<uint32_t>(binding);
  out->stages = stages;
  out->type = buffer->kind == vorc::GPU_BUFFER_STORAGE ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                                       : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  // The binding covers the buffer from offset 0 through its full size, so a shader sees the whole
  // buffer and never a part of it.
  out->buffer_info = {rec->buffer, 0, buffer->size};
  return true;
}

// Returns the position in the bindings list, not the shader's binding number: the first buffer
// added at binding 5 gives 0, and that 0 is what descriptorset_update_gpu_buffer takes as its
// index.
int VulkanPLugin::descriptorset_add_gpu_buffer(int id, vorc::GpuBuffer* buffer, int binding,
                                               unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  // The layout is fixed by the build: a binding added later could never be
  // written, so it is refused.
  if (!set || set->set_layout) return -1;
  VulkanDescriptorBinding b;
  if (!buffer_binding(buffer, binding, stages, &b)) return -1;
  set->bindings.push_back(b);
  set->dirty = true;
  return static_cast<int>(set->bindings.size()) - 1;
}

// Swaps the buffer behind an existing entry and marks the set dirty; the GPU sees the change after
// the next descriptorset_update. On any refusal the old entry stays as it was. Before the build
// the number, type and stages may change too. Afterwards, a uniform buffer at binding 0 can be
// replaced only by another uniform buffer at binding 0 with the same stages.
bool VulkanPLugin::descriptorset_update_gpu_buffer(int id, int index, vorc::GpuBuffer* buffer,
                                                   int binding, unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  if (!set || index < 0 || index >= static_cast<int>(set->bindings.size())) return false;
  VulkanDescriptorBinding& old = set->bindings[size_t(index)];
  // An entry of any other type describes images, so a buffer may not take its place.
  if (old.type != VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER && old.type != VK_DESCRIPTOR_TYPE_STORAGE_BUFFER)
    return false;
  VulkanDescriptorBinding b;
  if (!buffer_binding(buffer, binding, stages, &b)) return false;
  // A built layout holds the binding's number, type and stages.
  if (set->set_layout && (b.binding != old.binding || b.type != old.type || b.stages != old.stages))
    return false;
  old = b;
  set->dirty = true;
  return true;
}

// Creates the handles in order of dependence: the set layout from the bindings, the set from that
// layout, then the pipeline layout from the set layout and the push ranges. It writes no buffer
// into the set; descriptorset_update does that. If the allocation fails the set layout is kept and
// a later call reuses it.
bool VulkanPLugin::descriptorset_build(int id) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  VulkanGpuContext* ctx = set ? gpu_context_by_id_get(id) : nullptr;
  if (!set || !ctx) return false;
  if (set->set) return true;
  VulkanEntryPoints& vk = ctx->vk;
  VkResult res = VK_SUCCESS;
  if (!set->set_layout) {
    std::vector<VkDescriptorSetLayoutBinding> layout;
    for (const VulkanDescriptorBinding& b : set->bindings)
      layout.push_back({b.binding, b.type, b.descriptor_count(), b.stages, nullptr});
    VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<uint32_t>(layout.size());
    info.pBindings = layout.data();
    res = vk.vkCreateDescriptorSetLayout(ctx->device, &info, nullptr, &set->set_layout);
    if (res != VK_SUCCESS) {
      set->set_layout = VK_NULL_HANDLE;
      tracef_error("descriptorset - unable to create a descriptor set layout - err: %s.",
                   vk_result_to_string(res));
      return false;
    }
  }
  VkDescriptorSetAllocateInfo alloc = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = ctx->descriptor_pool;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &set->set_layout;
  res = vk.vkAllocateDescriptorSets(ctx->device, &alloc, &set->set);
  if (res != VK_SUCCESS) {
    set->set = VK_NULL_HANDLE;
    tracef_error("descriptorset (id => %d) - unable to allocate memory - err: %s.", id,
                 vk_result_to_string(res));
    return false;
  }
  // The push ranges are read here once, so they must all have been added before the build.
  if (!set->pipeline_layout) {
    VkPipelineLayoutCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = 1;
    info.pSetLayouts = &set->set_layout;
    info.pushConstantRangeCount = static_cast<uint32_t>(set->push_ranges.size());
    info.pPushConstantRanges = set->push_ranges.data();
    res = vk.vkCreatePipelineLayout(ctx->device, &info, nullptr, &set->pipeline_layout);
    if (res != VK_SUCCESS) {
      set->pipeline_layout = VK_NULL_HANDLE;
      tracef_error("descriptorset (id => %d) - unable to create a pipeline layout - err: %s.", id,
                   vk_result_to_string(res));
      return false;
    }
  }
  tracef_debug("descriptorset (id => %d) successfully built", id);
  return true;
}

// Blocks without a timeout on each fence that has a submission pending, and skips the others. It
// neither resets the fences nor clears the pending flags, so calling it again is harmless and
// simply returns at once.
void VulkanPLugin::wait_for_frames(VulkanGpuContext* ctx) {
  for (int i = 0; i < kVkFrameFences; ++i)
    if (ctx->frame_pending[i] && ctx->frame_fences[i])
      ctx->vk.vkWaitForFences(ctx->device, 1, &ctx->frame_fences[i], VK_TRUE, UINT64_MAX);
}

// A clean set costs nothing here. A dirty one has all its bindings rewritten, not just the changed
// one. An unbuilt set gives false and stays dirty, so its bindings are written once it has been
// built and this is called again.
bool VulkanPLugin::descriptorset_update(int id) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  if (!set) return false;
  if (!set->dirty) return true;
  VulkanGpuContext* ctx = gpu_context_by_id_get(id);
  if (!set->set || !ctx) return false;
  std::vector<VkWriteDescriptorSet> writes;
  for (const VulkanDescriptorBinding& b : set->bindings) {
    VkWriteDescriptorSet w = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set->set;
    w.dstBinding = b.binding;
    w.descriptorCount = b.descriptor_count();
    w.descriptorType = b.type;
    // These pointers lead into the set's own bindings, so the loop must go by reference and the
    // list must not change before vkUpdateDescriptorSets has read them. For an image array,
    // descriptorCount entries are read starting at the first element.
    if (b.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || b.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER)
      w.pBufferInfo = &b.buffer_info;
    else
      w.pImageInfo = b.image_infos.empty() ? &b.image_info : b.image_infos.data();
    writes.push_back(w);
  }
  // A set is written in place: frames submitted with it must be done first.
  wait_for_frames(ctx);
  ctx->vk.vkUpdateDescriptorSets(ctx->device, static_cast<uint32_t>(writes.size()), writes.data(),
                                 0, nullptr);
  set->dirty = false;
  return true;
}

// Records into the current command list and does not write pending changes: descriptorset_update
// has to run before this, because it changes the set in place. The set is bound as set number 0
// with no dynamic offsets, for graphics pipelines only.
bool VulkanPLugin::descriptorset_bind(int id) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  VulkanGpuContext* ctx = set ? gpu_context_by_id_get(id) : nullptr;
  if (!set || !ctx || !set->pipeline_layout || !set->set) return false;
  VulkanCommandList* list = vk_command_list_record(ctx->current_list);
  if (!list || !list->command_buffer) return false;
  ctx->vk.vkCmdBindDescriptorSets(list->command_buffer, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                  set->pipeline_layout, 0, 1, &set->set, 0, nullptr);
  return true;
}

bool VulkanPLugin::descriptorset_add_push_constant_range(int id, unsigned int size,
                                                         unsigned int offset,
                                                         unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  // The pipeline layout is fixed by the build.
  if (!set || set->pipeline_layout) return false;
  // Vulkan's range structure takes the offset before the size, the reverse of this method's
  // parameters.
  set->push_ranges.push_back({stages, offset, size});
  return true;
}

// Does nothing when the data, the pipeline layout or a current command buffer is missing, and
// reports none of it. Vulkan wants offset and size in multiples of 4 and inside a range declared
// for the same stages: with 64 bytes declared at offset 0, pushing 16 bytes at offset 48 ends
// exactly at 64 and fits, while at offset 52 it would end at 68.
void VulkanPLugin::descriptorset_push_constants(int id, const void* data, unsigned int size,
                                                unsigned int offset, unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  if (!set || !data || size == 0 || !set->pipeline_layout) return;
  VulkanGpuContext* ctx = gpu_context_by_id_get(id);
  VulkanCommandList* list = ctx ? vk_command_list_record(ctx->current_list) : nullptr;
  if (!list || !list->command_buffer) return;
  ctx->vk.vkCmdPushConstants(list->command_buffer, set->pipeline_layout, stages, offset, size,
                             data);
}
