// What the ImGui overlay and the text overlay make alike: host-visible
// buffers, the font image and its upload, the sampler, layouts and the
// blended pipeline they draw with inside "rp1". Built once for each of the
// two function tables they call Vulkan through.

#include "VulkanOverlays.h"

#include <algorithm>
#include <cstring>

// Creates, fills and releases the Vulkan objects for drawing textured, alpha-blended triangles,
// with the caller holding the handles. The create methods report failure by returning false and
// hand over a handle only on success, so a failed call leaves the caller's old handle value in
// place. Objects build on one another: sampler, set layout, pipeline layout, then pipeline. Font
// pixels go through a host-visible buffer filled by memory_write, then font_image_fill copies them
// into the image made by font_image_create, and font_set_write points the descriptor set at its
// view. The destroy methods skip null handles and null what they release, so they also work on
// half-built or already released objects.
VkDeviceSize vk_overlay_grown_size(VkDeviceSize current, VkDeviceSize needed,
                                   VkDeviceSize alignment) {
  // A size that is already large enough comes back unchanged and unrounded, so it never shrinks.
  if (current >= needed) return current;
  if (alignment == 0) return needed;
  // Rounds up to a whole multiple: needed 1000 with alignment 256 gives 1255 / 256 = 4, times 256
  // = 1024. An exact multiple such as 1024 stays 1024. The division matters, as it also works for
  // alignments that are not powers of two.
  return (needed + alignment - 1) / alignment * alignment;
}

// ---------------------------------------------------------------------------
// Memory and buffers

template <class Vk>
bool VulkanOverlayDevice<Vk>::memory_type(VkMemoryPropertyFlags flags, uint32_t typeBits,
                                          uint32_t* index) const {
  // Without a physical device or this entry point no memory type can be chosen, so callers treat
  // it like a failed allocation.
  if (!physical_device || !vk->vkGetPhysicalDeviceMemoryProperties) return false;
  VkPhysicalDeviceMemoryProperties props = {};
  vk->vkGetPhysicalDeviceMemoryProperties(physical_device, &props);
  // Takes the lowest index that the resource allows and that has all the wanted flags; extra flags
  // do no harm. With typeBits 6 (binary 110), type 0 is skipped, and type 2 is chosen if type 1
  // lacks a flag. On failure index is left untouched.
  for (uint32_t i = 0; i < props.memoryTypeCount; ++i)
    if ((typeBits & (1u << i)) && (props.memoryTypes[i].propertyFlags & flags) == flags) {
      *index = i;
      return true;
    }
  return false;
}

// Makes a buffer with its own memory, bound at offset 0. The size handed back is the rounded size,
// not the possibly larger allocation, so later capacity checks compare against what the buffer
// itself can hold. needed must be above zero, since zero stays zero after rounding and Vulkan
// allows no empty buffer.
template <class Vk>
bool VulkanOverlayDevice<Vk>::buffer_create(VkDeviceSize needed, VkBufferUsageFlags usage,
                                            VkDeviceSize* alignment, VkBuffer* buffer,
                                            VkDeviceMemory* memory, VkDeviceSize* size) const {
  // A current size of 0 forces the rounding path. The alignment used is the one known before this
  // call; the driver's requirement is only learned below, and is kept through the pointer for the
  // next buffer.
  const VkDeviceSize rounded = vk_overlay_grown_size(0, needed, *alignment);
  VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = rounded;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkBuffer b = VK_NULL_HANDLE;
  if (vk->vkCreateBuffer(device, &info, nullptr, &b) != VK_SUCCESS) return false;
  VkMemoryRequirements req = {};
  vk->vkGetBufferMemoryRequirements(device, b, &req);
  *alignment = std::max(*alignment, req.alignment);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  VkDeviceMemory m = VK_NULL_HANDLE;
  // Only host-visible memory is asked for, not coherent memory, which is why memory_write flushes
  // after copying. If no type fits, the allocation is not tried, and in both cases the new buffer
  // is destroyed so that nothing leaks.
  if (!memory_type(VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, req.memoryTypeBits,
                   &alloc.memoryTypeIndex) ||
      vk->vkAllocateMemory(device, &alloc, nullptr, &m) != VK_SUCCESS) {
    vk->vkDestroyBuffer(device, b, nullptr);
    return false;
  }
  vk->vkBindBufferMemory(device, b, m, 0);
  *buffer = b;
  *memory = m;
  *size = rounded;
  return true;
}

// Keeps the buffer when it is large enough, otherwise replaces it. Old contents are not carried
// over, so the caller must write everything again after growth. The GPU must have finished with
// the old buffer, because it is destroyed at once.
template <class Vk>
bool VulkanOverlayDevice<Vk>::buffer_reserve(VkDeviceSize needed, VkBufferUsageFlags usage,
                                             VkDeviceSize* alignment, VkBuffer* buffer,
                                             VkDeviceMemory* memory, VkDeviceSize* size,
                                             unsigned* made) const {
  if (*buffer && *size >= needed) return true;
  // Released before the new one is made, so if creation fails the caller is left with null handles
  // and size 0, and the next call tries again.
  buffer_destroy(buffer, memory, size);
  if (!buffer_create(needed, usage, alignment, buffer, memory, size)) return false;
  // Counts only buffers really created, so a reused buffer leaves the counter alone; callers that
  // don't count pass null.
  if (made) ++*made;
  return true;
}

template <class Vk>
void VulkanOverlayDevice<Vk>::buffer_destroy(VkBuffer* buffer, VkDeviceMemory* memory,
                                             VkDeviceSize* size) const {
  if (*buffer) vk->vkDestroyBuffer(device, *buffer, nullptr);
  if (*memory) vk->vkFreeMemory(device, *memory, nullptr);
  *buffer = VK_NULL_HANDLE;
  *memory = VK_NULL_HANDLE;
  // size may be null for a buffer whose capacity is not tracked, though buffer_reserve needs it.
  if (size) *size = 0;
}

// Copies size bytes to the start of the memory. The memory must be host-visible, not already
// mapped, and at least size bytes long, as no bounds are checked here.
template <class Vk>
bool VulkanOverlayDevice<Vk>::memory_write(VkDeviceMemory memory, const void* data,
                                           VkDeviceSize size) const {
  void* mapped = nullptr;
  if (vk->vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) return false;
  std::memcpy(mapped, data, size_t(size));
  VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
  range.memory = memory;
  // A flush range must be a multiple of the device's non-coherent atom size or reach the end of
  // the mapping. Mapping and flushing the whole allocation meets this for any size, and the flush
  // must come before the unmap.
  range.size = VK_WHOLE_SIZE;
  vk->vkFlushMappedMemoryRanges(device, 1, &range);
  vk->vkUnmapMemory(device, memory);
  return true;
}

// ---------------------------------------------------------------------------
// Sampler, layouts and pipeline

template <class Vk>
bool VulkanOverlayDevice<Vk>::sampler_create(VkSampler* sampler) const {
  VkSamplerCreateInfo s = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  s.magFilter = s.minFilter = VK_FILTER_LINEAR;
  s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  s.addressModeU = s.addressModeV = s.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  s.maxAnisotropy = 1.0f;
  s.compareOp = VK_COMPARE_OP_NEVER;
  // The wide range leaves the level of detail practically unclamped; the font image view has a
  // single mip level, so that one is always read.
  s.minLod = -1000.0f;
  s.maxLod = 1000.0f;
  VkSampler made = VK_NULL_HANDLE;
  if (vk->vkCreateSampler(device, &s, nullptr, &made) != VK_SUCCESS) return false;
  *sampler = made;
  return true;
}

// Describes one combined image and sampler at binding 0 for the fragment shader, the same binding
// that font_set_write fills. A non-null sampler is built into the layout as immutable and must
// outlive the use of the layout and its sets; with null, the sampler comes from the descriptor
// write instead.
template <class Vk>
bool VulkanOverlayDevice<Vk>::set_layout_create(const VkSampler* sampler,
                                                VkDescriptorSetLayout* layout) const {
  VkDescriptorSetLayoutBinding binding = {};
  binding.binding = 0;
  binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  binding.descriptorCount = 1;
  binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
  binding.pImmutableSamplers = sampler;
  VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = 1;
  info.pBindings = &binding;
  VkDescriptorSetLayout made = VK_NULL_HANDLE;
  if (vk->vkCreateDescriptorSetLayout(device, &info, nullptr, &made) != VK_SUCCESS) return false;
  *layout = made;
  return true;
}

// The set belongs to the pool and has no release here: it goes away when the pool is reset or
// destroyed. Allocation fails if the pool has no room left.
template <class Vk>
bool VulkanOverlayDevice<Vk>::set_allocate(VkDescriptorPool pool,
                                           const VkDescriptorSetLayout* layout,
                                           VkDescriptorSet* set) const {
  VkDescriptorSetAllocateInfo alloc = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = pool;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = layout;
  VkDescriptorSet made = VK_NULL_HANDLE;
  if (vk->vkAllocateDescriptorSets(device, &alloc, &made) != VK_SUCCESS) return false;
  *set = made;
  return true;
}

template <class Vk>
bool VulkanOverlayDevice<Vk>::pipeline_layout_create(const VkDescriptorSetLayout* setLayout,
                                                     VkPipelineLayout* layout) const {
  // Sixteen bytes from offset 0, enough for four 32-bit floats, visible to the vertex stage only.
  // Push calls made with this layout must use the same stage and stay inside that range.
  VkPushConstantRange range = {VK_SHADER_STAGE_VERTEX_BIT, 0, 16};
  VkPipelineLayoutCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  // A null setLayout gives a pipeline layout without descriptor sets, for drawing that samples no
  // texture.
  info.setLayoutCount = setLayout ? 1 : 0;
  info.pSetLayouts = setLayout;
  info.pushConstantRangeCount = 1;
  info.pPushConstantRanges = &range;
  VkPipelineLayout made = VK_NULL_HANDLE;
  if (vk->vkCreatePipelineLayout(device, &info, nullptr, &made) != VK_SUCCESS) return false;
  *layout = made;
  return true;
}

// Returns a null handle on failure, which pipeline_create tests later. size is in bytes, not
// words, and must be a multiple of 4.
template <class Vk>
static VkShaderModule overlay_shader_module(const Vk& vk, VkDevice device, const uint32_t* code,
                                            size_t size) {
  VkShaderModuleCreateInfo info = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = size;
  info.pCode = code;
  VkShaderModule module = VK_NULL_HANDLE;
  if (vk.vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  return module;
}

// Builds a pipeline for subpass 0 of renderPass. The vertex input comes from the caller, so
// different vertex formats can share the remaining state. Both shaders must have an entry point
// named "main".
template <class Vk>
bool VulkanOverlayDevice<Vk>::pipeline_create(
    const uint32_t* vertCode, size_t vertSize, const uint32_t* fragCode, size_t fragSize,
    const VkPipelineVertexInputStateCreateInfo& vertexInput, VkPipelineLayout layout,
    VkRenderPass renderPass, VkPipeline* pipeline) const {
  const VkShaderModule vert = overlay_shader_module(*vk, device, vertCode, vertSize);
  const VkShaderModule frag = overlay_shader_module(*vk, device, fragCode, fragSize);
  VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                               {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vert;
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = frag;
  stages[1].pName = "main";

  VkPipelineInputAssemblyStateCreateInfo ia = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo vp = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // The counts are fixed here but the rectangles are not given, because both are dynamic state.
  // Each command buffer has to set viewport and scissor before it draws with this pipeline.
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  // With culling off, triangles show whichever way they wind, so the front face setting hides
  // nothing.
  rs.cullMode = VK_CULL_MODE_NONE;
  rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  // "rp1" has a depth attachment: its state must be given, with tests off.
  VkPipelineDepthStencilStateCreateInfo ds = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkPipelineColorBlendAttachmentState att = {};
  // Colour is mixed by source alpha: at alpha 0.25 a pixel becomes 25% overlay colour and 75% of
  // what was there. Overlay triangles therefore have to be drawn after whatever they cover, and in
  // back-to-front order among themselves.
  att.blendEnable = VK_TRUE;
  att.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
  att.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  att.colorBlendOp = VK_BLEND_OP_ADD;
  att.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  att.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
  att.alphaBlendOp = VK_BLEND_OP_ADD;
  att.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                       VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo cb = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = 1;
  cb.pAttachments = &att;
  const VkDynamicState dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dy = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dy.dynamicStateCount = 2;
  dy.pDynamicStates = dynamic;

  VkGraphicsPipelineCreateInfo info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &vertexInput;
  info.pInputAssemblyState = &ia;
  info.pViewportState = &vp;
  info.pRasterizationState = &rs;
  info.pMultisampleState = &ms;
  info.pDepthStencilState = &ds;
  info.pColorBlendState = &cb;
  info.pDynamicState = &dy;
  info.layout = layout;
  info.renderPass = renderPass;
  info.subpass = 0;
  VkPipeline made = VK_NULL_HANDLE;
  // The null tests come first, so the driver is never given a missing shader module.
  const bool ok = vert && frag &&
                  vk->vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr,
                                                &made) == VK_SUCCESS;
  if (ok) *pipeline = made;
  // Modules are needed only while the pipeline is being created, so they are released on success
  // and failure alike. If just one was made, only that one is destroyed.
  if (vert) vk->vkDestroyShaderModule(device, vert, nullptr);
  if (frag) vk->vkDestroyShaderModule(device, frag, nullptr);
  return ok;
}

// Leaves the descriptor set and the font image fields of o alone; those are released separately.
// The GPU must no longer be using any of these objects.
template <class Vk>
void VulkanOverlayDevice<Vk>::pipeline_destroy(VulkanOverlayObjects* o) const {
  if (o->sampler) vk->vkDestroySampler(device, o->sampler, nullptr);
  if (o->set_layout) vk->vkDestroyDescriptorSetLayout(device, o->set_layout, nullptr);
  if (o->pipeline_layout) vk->vkDestroyPipelineLayout(device, o->pipeline_layout, nullptr);
  if (o->pipeline) vk->vkDestroyPipeline(device, o->pipeline, nullptr);
  o->sampler = VK_NULL_HANDLE;
  o->set_layout = VK_NULL_HANDLE;
  o->pipeline_layout = VK_NULL_HANDLE;
  o->pipeline = VK_NULL_HANDLE;
}

// ---------------------------------------------------------------------------
// Font image

template <class Vk>
bool VulkanOverlayDevice<Vk>::font_image_create(VkFormat format, uint32_t width, uint32_t height,
                                                VkImage* image, VkDeviceMemory* memory,
                                                VkImageView* view) const {
  // The image is a copy target for font_image_fill and is then sampled by the fragment shader,
  // hence the two usage flags.
  const VkImageCreateInfo info =
      vk_image_2d_info(format, width, height, VK_IMAGE_TILING_OPTIMAL,
                       VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  VkImage i = VK_NULL_HANDLE;
  VkDeviceMemory m = VK_NULL_HANDLE;
  VkImageView v = VK_NULL_HANDLE;
  if (vk->vkCreateImage(device, &info, nullptr, &i) != VK_SUCCESS) return false;
  VkMemoryRequirements req = {};
  vk->vkGetImageMemoryRequirements(device, i, &req);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  if (!memory_type(VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, req.memoryTypeBits,
                   &alloc.memoryTypeIndex) ||
      vk->vkAllocateMemory(device, &alloc, nullptr, &m) != VK_SUCCESS) {
    // m and v are still null here unless set above, so the shared cleanup releases just the image.
    font_image_destroy(&i, &m, &v);
    return false;
  }
  // Memory must be bound before a view can be made of the image.
  vk->vkBindImageMemory(device, i, m, 0);
  VkImageViewCreateInfo viewInfo = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  viewInfo.image = i;
  viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
  viewInfo.format = format;
  viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (vk->vkCreateImageView(device, &viewInfo, nullptr, &v) != VK_SUCCESS) {
    // Cleared so that font_image_destroy skips the view and releases only the image and its
    // memory.
    v = VK_NULL_HANDLE;
    font_image_destroy(&i, &m, &v);
    return false;
  }
  *image = i;
  *memory = m;
  *view = v;
  return true;
}

// Goes from dependent to dependency: the view refers to the image, and the image is bound to the
// memory. No submitted work may still use them.
template <class Vk>
void VulkanOverlayDevice<Vk>::font_image_destroy(VkImage* image, VkDeviceMemory* memory,
                                                 VkImageView* view) const {
  if (*view) vk->vkDestroyImageView(device, *view, nullptr);
  if (*image) vk->vkDestroyImage(device, *image, nullptr);
  if (*memory) vk->vkFreeMemory(device, *memory, nullptr);
  *view = VK_NULL_HANDLE;
  *image = VK_NULL_HANDLE;
  *memory = VK_NULL_HANDLE;
}

// Has to be called again whenever font_view is replaced, since the set keeps referring to the view
// it was given. Without a set it does nothing. The set must not be in use by pending commands
// during the update.
template <class Vk>
void VulkanOverlayDevice<Vk>::font_set_write(const VulkanOverlayObjects& o) const {
  if (!o.set) return;
  // The layout named here must match the one in which font_image_fill leaves the image.
  VkDescriptorImageInfo imageInfo = {o.sampler, o.font_view,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet write = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  write.dstSet = o.set;
  write.dstBinding = 0;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  write.pImageInfo = &imageInfo;
  vk->vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

// Records a one-time copy, submits it and blocks until the queue is idle. The upload buffer must
// already hold the pixels and allow use as a transfer source. Neither pool nor queue may be used
// by another thread meanwhile, and the queue needs graphics support for the fragment stage
// barrier.
template <class Vk>
bool VulkanOverlayDevice<Vk>::font_image_fill(VkCommandPool pool, VkQueue queue, VkBuffer upload,
                                              VkImage image, uint32_t width,
                                              uint32_t height) const {
  if (!pool || !queue) return false;
  VkCommandBufferAllocateInfo cbAlloc = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cbAlloc.commandPool = pool;
  cbAlloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cbAlloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  if (vk->vkAllocateCommandBuffers(device, &cbAlloc, &cmd) != VK_SUCCESS) return false;
  VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  bool ok = vk->vkBeginCommandBuffer(cmd, &begin) == VK_SUCCESS;
  if (ok) {
    const VkImageSubresourceRange whole = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    // Starting from the undefined layout discards the old pixels, which is fine because the copy
    // overwrites the full width and height.
    const VkImageMemoryBarrier toCopy =
        vk_image_memory_barrier(image, 0, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, whole);
    vk->vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                             0, nullptr, 0, nullptr, 1, &toCopy);
    // Zero row length and image height mean the pixels are tightly packed. At 4 bytes per pixel, a
    // 512 by 64 image reads 512 * 4 * 64 = 131072 bytes from offset 0.
    VkBufferImageCopy region = {};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vk->vkCmdCopyBufferToImage(cmd, upload, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                               &region);
    // Makes the copied pixels visible to fragment shader reads and moves the image to the layout
    // used for sampling; drawing before this would read it in the wrong layout.
    const VkImageMemoryBarrier toRead = vk_image_memory_barrier(
        image, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, whole);
    vk->vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT,
                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                             &toRead);
    // Each step's result counts: a lost device fails the upload.
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    // The chain stops at the first failure, so a command buffer that didn't end properly is never
    // submitted. Waiting for idle takes the place of a fence: after success the command buffer can
    // be freed and the caller may reuse or destroy the upload buffer.
    ok = vk->vkEndCommandBuffer(cmd) == VK_SUCCESS &&
         vk->vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE) == VK_SUCCESS &&
         vk->vkQueueWaitIdle(queue) == VK_SUCCESS;
  }
  // Reached whether or not recording began, so the command buffer goes back to the pool on failure
  // too.
  vk->vkFreeCommandBuffers(device, pool, 1, &cmd);
  return ok;
}

// The template bodies live in this source file, so other files can link only against the tables
// instantiated here. Each instantiation compiles every member, so both tables must offer all the
// functions called above under the same names. A third table would need its own line.
template struct VulkanOverlayDevice<VulkanEntryPoints>;
template struct VulkanOverlayDevice<VulkanTextOverlayFunctions>;
