// The text overlay: the core library's font laid out as a mesh and drawn
// over the frame with a small pipeline of its own, inside the render pass
// the command list has begun ("rp1"). Text mode when a font file is given
// (a 512 x 512 glyph texture uploaded at initialisation), triangle mode
// otherwise (a three-vertex test mesh with red, green and blue corners).
// Vulkan is called through the overlay's own table, looked up by name in
// the loader library.

#include "VulkanOverlays.h"

#include <algorithm>
#include <cstring>

#include <vorc/font.h>

#include "text_frag.h"
#include "text_vert.h"
#include "triangle_frag.h"
#include "triangle_vert.h"

static VulkanTextOverlay gText;

static const int kGlyphTextureSize = 512;

const VulkanTextOverlay& vk_text_overlay() { return gText; }

// ---------------------------------------------------------------------------
// Functions and memory

static bool text_functions_load() {
  if (!gText.loader) gText.loader = LoadLibraryA("vulkan-1.dll");
  gText.vk = VulkanTextOverlayFunctions();
  if (!gText.loader) return false;
  bool all = true;
#define VK_TEXT_OVERLAY_LOOKUP(fn)                                                      \
  gText.vk.fn = reinterpret_cast<PFN_##fn>(                                             \
      reinterpret_cast<void*>(GetProcAddress(gText.loader, #fn)));                      \
  all = all && gText.vk.fn != nullptr;
  VK_TEXT_OVERLAY_FUNCTIONS(VK_TEXT_OVERLAY_LOOKUP)
#undef VK_TEXT_OVERLAY_LOOKUP
  return all;
}

// First memory type of the overlay's physical device with every flag among
// the allowed bits; false when none has them (nothing is allocated then).
static bool text_memory_type(VkMemoryPropertyFlags flags, uint32_t typeBits, uint32_t* index) {
  if (!gText.physical_device) return false;
  VkPhysicalDeviceMemoryProperties props = {};
  gText.vk.vkGetPhysicalDeviceMemoryProperties(gText.physical_device, &props);
  for (uint32_t i = 0; i < props.memoryTypeCount; ++i)
    if ((typeBits & (1u << i)) && (props.memoryTypes[i].propertyFlags & flags) == flags) {
      *index = i;
      return true;
    }
  return false;
}

static void text_buffer_destroy(VulkanTextVertexBuffer* b) {
  if (b->buffer) gText.vk.vkDestroyBuffer(gText.device, b->buffer, nullptr);
  if (b->memory) gText.vk.vkFreeMemory(gText.device, b->memory, nullptr);
  b->buffer = VK_NULL_HANDLE;
  b->memory = VK_NULL_HANDLE;
  b->size = 0;
}

// Grow-only: made anew, of the need rounded up to the alignment, only when
// the need exceeds the buffer's size.
static bool text_buffer_reserve(VulkanTextVertexBuffer* b, VkDeviceSize needed,
                                VkBufferUsageFlags usage) {
  if (b->buffer && b->size >= needed) return true;
  text_buffer_destroy(b);
  const VkDeviceSize rounded = vk_overlay_grown_size(0, needed, gText.buffer_memory_alignment);
  VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = rounded;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (gText.vk.vkCreateBuffer(gText.device, &info, nullptr, &b->buffer) != VK_SUCCESS) {
    b->buffer = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements req = {};
  gText.vk.vkGetBufferMemoryRequirements(gText.device, b->buffer, &req);
  gText.buffer_memory_alignment = std::max(gText.buffer_memory_alignment, req.alignment);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  if (!text_memory_type(VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, req.memoryTypeBits,
                        &alloc.memoryTypeIndex) ||
      gText.vk.vkAllocateMemory(gText.device, &alloc, nullptr, &b->memory) != VK_SUCCESS) {
    b->memory = VK_NULL_HANDLE;
    text_buffer_destroy(b);
    return false;
  }
  gText.vk.vkBindBufferMemory(gText.device, b->buffer, b->memory, 0);
  b->size = rounded;
  return true;
}

static bool text_buffer_write(VulkanTextVertexBuffer* b, const void* data, VkDeviceSize size) {
  void* mapped = nullptr;
  if (gText.vk.vkMapMemory(gText.device, b->memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS)
    return false;
  std::memcpy(mapped, data, size_t(size));
  VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
  range.memory = b->memory;
  range.size = VK_WHOLE_SIZE;
  gText.vk.vkFlushMappedMemoryRanges(gText.device, 1, &range);
  gText.vk.vkUnmapMemory(gText.device, b->memory);
  return true;
}

static VulkanTextVertexBuffer* text_buffer_of(int listId) {
  for (VulkanTextVertexBuffer& b : gText.text_buffers)
    if (b.list_id == listId) return &b;
  gText.text_buffers.emplace_back();
  gText.text_buffers.back().list_id = listId;
  return &gText.text_buffers.back();
}

const VulkanTextVertexBuffer* vk_text_overlay_reserve(int listId, VkDeviceSize needed) {
  if (!gText.device) return nullptr;
  VulkanTextVertexBuffer* b = text_buffer_of(listId);
  return text_buffer_reserve(b, needed, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) ? b : nullptr;
}

// ---------------------------------------------------------------------------
// Creation

static VkShaderModule text_shader_module(const uint32_t* code, size_t size) {
  VkShaderModuleCreateInfo info = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = size;
  info.pCode = code;
  VkShaderModule module = VK_NULL_HANDLE;
  if (gText.vk.vkCreateShaderModule(gText.device, &info, nullptr, &module) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  return module;
}

static bool text_pipeline_create(bool textMode) {
  const VkShaderModule vert = textMode ? text_shader_module(kText_vert, sizeof(kText_vert))
                                       : text_shader_module(kTriangle_vert, sizeof(kTriangle_vert));
  const VkShaderModule frag = textMode ? text_shader_module(kText_frag, sizeof(kText_frag))
                                       : text_shader_module(kTriangle_frag, sizeof(kTriangle_frag));
  VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                               {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vert;
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = frag;
  stages[1].pName = "main";

  const VkVertexInputBindingDescription binding = {0, sizeof(vorc::FontVertex),
                                                   VK_VERTEX_INPUT_RATE_VERTEX};
  VkVertexInputAttributeDescription attributes[4];
  for (uint32_t i = 0; i < 4; ++i) attributes[i] = {i, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i};
  VkPipelineVertexInputStateCreateInfo vi = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = 1;
  vi.pVertexBindingDescriptions = &binding;
  vi.vertexAttributeDescriptionCount = 4;
  vi.pVertexAttributeDescriptions = attributes;
  VkPipelineInputAssemblyStateCreateInfo ia = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo vp = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  rs.cullMode = VK_CULL_MODE_NONE;
  rs.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  // The pass drawn in has a depth attachment: tests off, but the state given.
  VkPipelineDepthStencilStateCreateInfo ds = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkPipelineColorBlendAttachmentState att = {};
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
  info.pVertexInputState = &vi;
  info.pInputAssemblyState = &ia;
  info.pViewportState = &vp;
  info.pRasterizationState = &rs;
  info.pMultisampleState = &ms;
  info.pDepthStencilState = &ds;
  info.pColorBlendState = &cb;
  info.pDynamicState = &dy;
  info.layout = gText.pipeline_layout;
  info.renderPass = gText.render_pass;
  info.subpass = 0;
  const bool ok = vert && frag &&
                  gText.vk.vkCreateGraphicsPipelines(gText.device, VK_NULL_HANDLE, 1, &info,
                                                     nullptr, &gText.pipeline) == VK_SUCCESS;
  if (!ok) gText.pipeline = VK_NULL_HANDLE;
  if (vert) gText.vk.vkDestroyShaderModule(gText.device, vert, nullptr);
  if (frag) gText.vk.vkDestroyShaderModule(gText.device, frag, nullptr);
  return ok;
}

static bool text_sampler_and_layouts_create(bool textMode) {
  VulkanTextOverlayFunctions& vk = gText.vk;
  VkDescriptorPoolSize sizes[11];
  for (int i = 0; i < 11; ++i) sizes[i] = {static_cast<VkDescriptorType>(i), 1000};
  VkDescriptorPoolCreateInfo pool = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  pool.maxSets = 11000;
  pool.poolSizeCount = 11;
  pool.pPoolSizes = sizes;
  if (vk.vkCreateDescriptorPool(gText.device, &pool, nullptr, &gText.pool) != VK_SUCCESS) {
    gText.pool = VK_NULL_HANDLE;
    return false;
  }
  VkSamplerCreateInfo s = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  s.magFilter = s.minFilter = VK_FILTER_LINEAR;
  s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  s.addressModeU = s.addressModeV = s.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  s.maxAnisotropy = 1.0f;
  s.compareOp = VK_COMPARE_OP_NEVER;
  s.minLod = -1000.0f;
  s.maxLod = 1000.0f;
  if (vk.vkCreateSampler(gText.device, &s, nullptr, &gText.sampler) != VK_SUCCESS) {
    gText.sampler = VK_NULL_HANDLE;
    return false;
  }
  if (textMode) {
    VkDescriptorSetLayoutBinding binding = {};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    binding.pImmutableSamplers = &gText.sampler;
    VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = 1;
    info.pBindings = &binding;
    if (vk.vkCreateDescriptorSetLayout(gText.device, &info, nullptr, &gText.set_layout) !=
        VK_SUCCESS) {
      gText.set_layout = VK_NULL_HANDLE;
      return false;
    }
    VkDescriptorSetAllocateInfo alloc = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorPool = gText.pool;
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &gText.set_layout;
    if (vk.vkAllocateDescriptorSets(gText.device, &alloc, &gText.set) != VK_SUCCESS) {
      gText.set = VK_NULL_HANDLE;
      return false;
    }
  }
  VkPushConstantRange range = {VK_SHADER_STAGE_VERTEX_BIT, 0, 16};
  VkPipelineLayoutCreateInfo layout = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  layout.setLayoutCount = gText.set_layout ? 1 : 0;
  layout.pSetLayouts = gText.set_layout ? &gText.set_layout : nullptr;
  layout.pushConstantRangeCount = 1;
  layout.pPushConstantRanges = &range;
  if (vk.vkCreatePipelineLayout(gText.device, &layout, nullptr, &gText.pipeline_layout) !=
      VK_SUCCESS) {
    gText.pipeline_layout = VK_NULL_HANDLE;
    return false;
  }
  return true;
}

// The test mesh: OpenGL-style clip-space corners, red, green and blue.
static bool text_triangle_create() {
  gText.mesh = new vorc::Mesh();
  vorc::MeshDataVertexAttribsAllocParams params;
  gText.mesh->get_vertex_alloc_params(&params);
  params.separate_arrays = 0; // the interleaved array is all the overlay reads
  gText.mesh->set_vertex_alloc_params(&params);
  gText.mesh->set_vertex_alloc_params_num_vertices(3);
  if (!gText.mesh->alloc_vertex_data()) return false;
  const float positions[3][2] = {{-1.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, -1.0f}};
  for (unsigned int i = 0; i < 3; ++i) {
    gText.mesh->set_vertex_position(i, positions[i][0], positions[i][1], 0.0f, 1.0f);
    gText.mesh->set_vertex_color(i, i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f,
                                 i == 2 ? 1.0f : 0.0f, 1.0f);
  }
  // The mesh never changes: its vertices are written once, here.
  vorc::GeometryCore* g = gText.mesh->get_mesh_data();
  const VkDeviceSize bytes = g->get_interleaved_vertex_array_size();
  return text_buffer_reserve(&gText.triangle_buffer, bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) &&
         text_buffer_write(&gText.triangle_buffer, g->get_interleaved_vertex_array(), bytes);
}

// The glyph texture: made, filled through a staging buffer in a one-time
// command buffer (outside any render pass), and left for the fragment
// shader to read.
static bool text_font_texture_create(VulkanGpuContext* ctx) {
  VulkanTextOverlayFunctions& vk = gText.vk;
  const VkDevice device = gText.device;
  const vorc::Font* font = gText.font;
  const uint32_t width = uint32_t(font->texture_width), height = uint32_t(font->texture_height);
  const VkDeviceSize uploadSize = VkDeviceSize(width) * height;

  VkImageCreateInfo image = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  image.imageType = VK_IMAGE_TYPE_2D;
  image.format = VK_FORMAT_R8_UNORM;
  image.extent = {width, height, 1};
  image.mipLevels = 1;
  image.arrayLayers = 1;
  image.samples = VK_SAMPLE_COUNT_1_BIT;
  image.tiling = VK_IMAGE_TILING_OPTIMAL;
  image.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (vk.vkCreateImage(device, &image, nullptr, &gText.font_image) != VK_SUCCESS) {
    gText.font_image = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements req = {};
  vk.vkGetImageMemoryRequirements(device, gText.font_image, &req);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  if (!text_memory_type(VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, req.memoryTypeBits,
                        &alloc.memoryTypeIndex) ||
      vk.vkAllocateMemory(device, &alloc, nullptr, &gText.font_memory) != VK_SUCCESS) {
    gText.font_memory = VK_NULL_HANDLE;
    return false;
  }
  vk.vkBindImageMemory(device, gText.font_image, gText.font_memory, 0);
  VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = gText.font_image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = VK_FORMAT_R8_UNORM;
  view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (vk.vkCreateImageView(device, &view, nullptr, &gText.font_view) != VK_SUCCESS) {
    gText.font_view = VK_NULL_HANDLE;
    return false;
  }
  VkDescriptorImageInfo imageInfo = {gText.sampler, gText.font_view,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet write = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  write.dstSet = gText.set;
  write.dstBinding = 0;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  write.pImageInfo = &imageInfo;
  vk.vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);

  VulkanTextVertexBuffer upload;
  if (!text_buffer_reserve(&upload, uploadSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT) ||
      !text_buffer_write(&upload, font->texture_pixels.data(), uploadSize)) {
    text_buffer_destroy(&upload);
    return false;
  }

  VkCommandBufferAllocateInfo cbAlloc = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cbAlloc.commandPool = ctx->command_pool;
  cbAlloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cbAlloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  bool ok = ctx->command_pool && ctx->graphics_queue &&
            vk.vkAllocateCommandBuffers(device, &cbAlloc, &cmd) == VK_SUCCESS;
  if (ok) {
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    ok = vk.vkBeginCommandBuffer(cmd, &begin) == VK_SUCCESS;
  }
  if (ok) {
    VkImageMemoryBarrier toCopy = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    toCopy.srcAccessMask = 0;
    toCopy.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toCopy.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    toCopy.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toCopy.srcQueueFamilyIndex = toCopy.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toCopy.image = gText.font_image;
    toCopy.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                            0, nullptr, 0, nullptr, 1, &toCopy);
    VkBufferImageCopy region = {};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vk.vkCmdCopyBufferToImage(cmd, upload.buffer, gText.font_image,
                              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    VkImageMemoryBarrier toRead = toCopy;
    toRead.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toRead.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    toRead.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toRead.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT,
                            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                            &toRead);
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    ok = vk.vkEndCommandBuffer(cmd) == VK_SUCCESS &&
         vk.vkQueueSubmit(ctx->graphics_queue, 1, &submit, VK_NULL_HANDLE) == VK_SUCCESS &&
         vk.vkQueueWaitIdle(ctx->graphics_queue) == VK_SUCCESS;
  }
  if (cmd) vk.vkFreeCommandBuffers(device, ctx->command_pool, 1, &cmd);
  // The staging copy is needed no longer once the queue has run it.
  text_buffer_destroy(&upload);
  return ok;
}

// Everything the overlay made, released. The device stays known after a
// cleanup, and is forgotten with `forgetDevice` (its context is going away).
static bool text_overlay_destroy(bool forgetDevice) {
  if (!gText.device) return false;
  VulkanTextOverlayFunctions& vk = gText.vk;
  const VkDevice device = gText.device;
  // Frames submitted with the overlay's draws may still read its objects.
  if (gText.pipeline || gText.font_image || !gText.text_buffers.empty())
    vk.vkDeviceWaitIdle(device);
  if (gText.mesh) gText.mesh->release(nullptr, nullptr);
  gText.mesh = nullptr;
  if (gText.font) {
    gText.font->_cleanup(nullptr);
    gText.font->release(nullptr, nullptr);
  }
  gText.font = nullptr;
  if (gText.font_view) vk.vkDestroyImageView(device, gText.font_view, nullptr);
  if (gText.font_memory) vk.vkFreeMemory(device, gText.font_memory, nullptr);
  if (gText.font_image) vk.vkDestroyImage(device, gText.font_image, nullptr);
  gText.font_view = VK_NULL_HANDLE;
  gText.font_memory = VK_NULL_HANDLE;
  gText.font_image = VK_NULL_HANDLE;
  if (gText.sampler) vk.vkDestroySampler(device, gText.sampler, nullptr);
  gText.sampler = VK_NULL_HANDLE;
  for (VulkanTextVertexBuffer& b : gText.text_buffers) text_buffer_destroy(&b);
  gText.text_buffers.clear();
  text_buffer_destroy(&gText.triangle_buffer);
  if (gText.set_layout) vk.vkDestroyDescriptorSetLayout(device, gText.set_layout, nullptr);
  if (gText.pipeline_layout) vk.vkDestroyPipelineLayout(device, gText.pipeline_layout, nullptr);
  if (gText.pipeline) vk.vkDestroyPipeline(device, gText.pipeline, nullptr);
  gText.set_layout = VK_NULL_HANDLE;
  gText.pipeline_layout = VK_NULL_HANDLE;
  gText.pipeline = VK_NULL_HANDLE;
  if (gText.pool) {
    if (gText.set) vk.vkFreeDescriptorSets(device, gText.pool, 1, &gText.set);
    vk.vkDestroyDescriptorPool(device, gText.pool, nullptr);
  }
  gText.set = VK_NULL_HANDLE;
  gText.pool = VK_NULL_HANDLE;
  if (forgetDevice) {
    gText.ctx = nullptr;
    gText.device = VK_NULL_HANDLE;
    gText.physical_device = VK_NULL_HANDLE;
    gText.render_pass = VK_NULL_HANDLE;
  }
  return true;
}

static bool text_overlay_create(VulkanGpuContext* ctx, float fontSize, const char* fontFile) {
  // An overlay made before is taken down first: a second initialisation
  // replaces it rather than leaking it.
  text_overlay_destroy(true);
  if (!text_functions_load()) {
    vorc::LogMgr::get()->tracef_error("text overlay: vulkan-1.dll lacks a function it needs");
    return false;
  }
  // Device, physical device and pass all come from the list's context.
  gText.ctx = ctx;
  gText.device = ctx->device;
  gText.physical_device = ctx->physical_device;
  gText.render_pass = ctx->rp1->render_pass;

  if (fontFile) {
    gText.font = new vorc::Font();
    if (!gText.font->stbttf_load_font_texture(nullptr, fontFile, fontSize, kGlyphTextureSize,
                                              kGlyphTextureSize)) {
      text_overlay_destroy(false);
      return false;
    }
  }
  const bool textMode = gText.font != nullptr;
  bool ok = text_sampler_and_layouts_create(textMode) && text_pipeline_create(textMode);
  if (ok) ok = textMode ? text_font_texture_create(ctx) : text_triangle_create();
  if (!ok) {
    vorc::LogMgr::get()->tracef_error("text overlay: its Vulkan objects could not be made");
    text_overlay_destroy(false);
    return false;
  }
  gText.initialized = true;
  return true;
}

// ---------------------------------------------------------------------------
// Drawing

// The list's command buffer when the overlay can record into it: made on
// the overlay's device, and recording.
static VkCommandBuffer text_command_buffer(VulkanPLugin* plugin, vorc::GpuCommandList* list) {
  if (!list || !gText.device) return VK_NULL_HANDLE;
  VulkanGpuContext* ctx = plugin->gpu_context_by_id_get(list->get_id());
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!ctx || ctx->device != gText.device || !rec || !rec->open) return VK_NULL_HANDLE;
  // Draws recorded after the overlay's bind pipelines of their own.
  rec->last_pipeline = VK_NULL_HANDLE;
  return rec->command_buffer;
}

static bool text_overlay_draw_text(int listId, VkCommandBuffer cmd, int width, int height) {
  if (!gText.initialized || !gText.device || !cmd || !gText.font || !gText.pipeline) return false;
  if (width <= 0 || height <= 0) return false;
  if (!gText.font->stbtt_update_vb(nullptr, false)) return false;
  vorc::GeometryCore* g = gText.font->get_mesh()->get_mesh_data();
  if (!g->get_interleaved_vertex_array()) return false;
  const VkDeviceSize bytes = g->get_interleaved_vertex_array_size();
  VulkanTextVertexBuffer* b = text_buffer_of(listId);
  if (!text_buffer_reserve(b, bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) ||
      !text_buffer_write(b, g->get_interleaved_vertex_array(), bytes))
    return false;

  VulkanTextOverlayFunctions& vk = gText.vk;
  const VkViewport viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
  vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
  // The pipeline's scissor is dynamic: the whole target, as nothing else
  // may have set it on this list.
  const VkRect2D scissor = {{0, 0}, {uint32_t(width), uint32_t(height)}};
  vk.vkCmdSetScissor(cmd, 0, 1, &scissor);
  vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gText.pipeline);
  if (gText.set)
    vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gText.pipeline_layout, 0, 1,
                               &gText.set, 0, nullptr);
  const VkDeviceSize zero = 0;
  vk.vkCmdBindVertexBuffers(cmd, 0, 1, &b->buffer, &zero);
  const float scale[2] = {2.0f / float(width), 2.0f / float(height)};
  const float translate[2] = {-1.0f, 1.0f};
  vk.vkCmdPushConstants(cmd, gText.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(scale),
                        scale);
  vk.vkCmdPushConstants(cmd, gText.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, sizeof(scale),
                        sizeof(translate), translate);
  if (g->get_num_vertices_to_draw() > 0)
    vk.vkCmdDraw(cmd, g->get_num_vertices_to_draw(), 1, uint32_t(g->get_base_vertex()), 0);
  return true;
}

static bool text_overlay_draw_mesh(VkCommandBuffer cmd) {
  if (!gText.initialized || !gText.device || !cmd || !gText.mesh || !gText.pipeline) return false;
  vorc::GeometryCore* g = gText.mesh->get_mesh_data();
  if (!g->get_interleaved_vertex_array() || !gText.triangle_buffer.buffer) return false;
  VulkanTextOverlayFunctions& vk = gText.vk;
  vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gText.pipeline);
  const VkDeviceSize zero = 0;
  vk.vkCmdBindVertexBuffers(cmd, 0, 1, &gText.triangle_buffer.buffer, &zero);
  vk.vkCmdDraw(cmd, g->get_num_vertices_to_draw(), 1, uint32_t(g->get_base_vertex()), 0);
  return true;
}

// ---------------------------------------------------------------------------
// Renderer operations

bool VulkanPLugin::text_overlay_init(vorc::GpuCommandList* list, const char* fontFile,
                                     float fontSize) {
  VulkanGpuContext* ctx = list ? gpu_context_by_id_get(list->get_id()) : nullptr;
  if (!ctx || !ctx->device) return false;
  // The overlay draws inside the frame's pass, so its pipeline is built for
  // it; without one there is nothing to draw in.
  if (!ctx->rp1 || !ctx->rp1->render_pass) {
    tracef_error("text_overlay_init - the GPU context has no render pass to draw in");
    return false;
  }
  return text_overlay_create(ctx, fontSize, fontFile);
}

bool VulkanPLugin::text_overlay_cleanup() { return text_overlay_destroy(false); }

void VulkanPLugin::text_overlay_reset() {
  if (gText.font) gText.font->bm_draw_reset();
}

void VulkanPLugin::text_overlay_draw_text_2d(int x, int y, float r, float g, float b, float a,
                                             const char* text) {
  if (gText.font) gText.font->bm_draw_text_2d(x, y, r, g, b, a, text);
}

bool VulkanPLugin::text_overlay_render(vorc::GpuCommandList* list, int width, int height) {
  const VkCommandBuffer cmd = text_command_buffer(this, list);
  return text_overlay_draw_text(list ? list->get_id() : 0, cmd, width, height);
}

bool VulkanPLugin::text_overlay_draw_test_triangle(vorc::GpuCommandList* list) {
  return text_overlay_draw_mesh(text_command_buffer(this, list));
}

void vk_text_overlay_release(VulkanGpuContext* ctx) {
  if (gText.ctx == ctx && gText.device) text_overlay_destroy(true);
}
