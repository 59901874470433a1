// The ImGui overlay: turns the core library's ImGui draw data into draws on
// the current command list of the GPU context that was current when the
// overlay was made. One pipeline for ImGui's vertex format, drawn inside
// "rp1"; the font atlas as a sampled texture; vertex and index data in
// host-visible buffers, one pair per command list.

#include "VulkanOverlays.h"

#include <algorithm>
#include <cstring>

#include "imgui.h"
#include "imgui_frag.h"
#include "imgui_vert.h"

static VulkanImGuiOverlay gImGui;

const VulkanImGuiOverlay& vk_imgui_overlay() { return gImGui; }

VkDeviceSize vk_overlay_grown_size(VkDeviceSize current, VkDeviceSize needed,
                                   VkDeviceSize alignment) {
  if (current >= needed) return current;
  if (alignment == 0) return needed;
  return (needed + alignment - 1) / alignment * alignment;
}

// First memory type of the overlay's physical device with every flag among
// the allowed bits; false when there is none (no allocation is tried then).
static bool imgui_memory_type(VkMemoryPropertyFlags flags, uint32_t typeBits, uint32_t* index) {
  VulkanGpuContext* ctx = gImGui.ctx;
  if (!ctx || !ctx->vk.vkGetPhysicalDeviceMemoryProperties) return false;
  VkPhysicalDeviceMemoryProperties props = {};
  ctx->vk.vkGetPhysicalDeviceMemoryProperties(gImGui.physical_device, &props);
  for (uint32_t i = 0; i < props.memoryTypeCount; ++i)
    if ((typeBits & (1u << i)) && (props.memoryTypes[i].propertyFlags & flags) == flags) {
      *index = i;
      return true;
    }
  return false;
}

// A buffer of at least `needed` bytes in host-visible memory; the size made
// is written back. Both handles stay null when it cannot be made.
static bool imgui_buffer_create(VkDeviceSize needed, VkBufferUsageFlags usage, VkBuffer* buffer,
                                VkDeviceMemory* memory, VkDeviceSize* size) {
  VulkanEntryPoints& vk = gImGui.ctx->vk;
  const VkDevice device = gImGui.device;
  const VkDeviceSize rounded = vk_overlay_grown_size(0, needed, gImGui.buffer_memory_alignment);
  VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = rounded;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkBuffer b = VK_NULL_HANDLE;
  if (vk.vkCreateBuffer(device, &info, nullptr, &b) != VK_SUCCESS) return false;
  VkMemoryRequirements req = {};
  vk.vkGetBufferMemoryRequirements(device, b, &req);
  gImGui.buffer_memory_alignment = std::max(gImGui.buffer_memory_alignment, req.alignment);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  VkDeviceMemory m = VK_NULL_HANDLE;
  if (!imgui_memory_type(VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, req.memoryTypeBits,
                         &alloc.memoryTypeIndex) ||
      vk.vkAllocateMemory(device, &alloc, nullptr, &m) != VK_SUCCESS) {
    vk.vkDestroyBuffer(device, b, nullptr);
    return false;
  }
  vk.vkBindBufferMemory(device, b, m, 0);
  *buffer = b;
  *memory = m;
  *size = rounded;
  return true;
}

static void imgui_buffer_destroy(VkBuffer* buffer, VkDeviceMemory* memory, VkDeviceSize* size) {
  VulkanEntryPoints& vk = gImGui.ctx->vk;
  if (*buffer) vk.vkDestroyBuffer(gImGui.device, *buffer, nullptr);
  if (*memory) vk.vkFreeMemory(gImGui.device, *memory, nullptr);
  *buffer = VK_NULL_HANDLE;
  *memory = VK_NULL_HANDLE;
  if (size) *size = 0;
}

// Grow-only: the buffer is made anew only when the need exceeds its size.
static bool imgui_buffer_reserve(VkDeviceSize needed, VkBufferUsageFlags usage, VkBuffer* buffer,
                                 VkDeviceMemory* memory, VkDeviceSize* size) {
  if (*buffer && *size >= needed) return true;
  imgui_buffer_destroy(buffer, memory, size);
  return imgui_buffer_create(needed, usage, buffer, memory, size);
}

static void imgui_font_release() {
  VulkanEntryPoints& vk = gImGui.ctx->vk;
  const VkDevice device = gImGui.device;
  if (gImGui.font_view) vk.vkDestroyImageView(device, gImGui.font_view, nullptr);
  if (gImGui.font_image) vk.vkDestroyImage(device, gImGui.font_image, nullptr);
  if (gImGui.font_memory) vk.vkFreeMemory(device, gImGui.font_memory, nullptr);
  gImGui.font_view = VK_NULL_HANDLE;
  gImGui.font_image = VK_NULL_HANDLE;
  gImGui.font_memory = VK_NULL_HANDLE;
  imgui_buffer_destroy(&gImGui.upload_buffer, &gImGui.upload_memory, nullptr);
}

// ImGui's texture ids are pointers; the font's is the image handle, cut to
// a pointer's width where handles are wider.
static ImTextureID texture_id_of(VkImage image) {
  uintptr_t id = 0;
  std::memcpy(&id, &image, std::min(sizeof(id), sizeof(image)));
  return reinterpret_cast<ImTextureID>(id);
}

// ---------------------------------------------------------------------------
// Pipeline

static VkShaderModule shader_module(const uint32_t* code, size_t size) {
  VkShaderModuleCreateInfo info = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = size;
  info.pCode = code;
  VkShaderModule module = VK_NULL_HANDLE;
  if (gImGui.ctx->vk.vkCreateShaderModule(gImGui.device, &info, nullptr, &module) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  return module;
}

static bool imgui_pipeline_create() {
  VulkanEntryPoints& vk = gImGui.ctx->vk;
  const VkDevice device = gImGui.device;

  if (!gImGui.sampler) {
    VkSamplerCreateInfo s = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    s.magFilter = s.minFilter = VK_FILTER_LINEAR;
    s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    s.addressModeU = s.addressModeV = s.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    s.minLod = -1000.0f;
    s.maxLod = 1000.0f;
    s.maxAnisotropy = 1.0f;
    if (vk.vkCreateSampler(device, &s, nullptr, &gImGui.sampler) != VK_SUCCESS)
      gImGui.sampler = VK_NULL_HANDLE;
  }
  if (!gImGui.set_layout) {
    VkDescriptorSetLayoutBinding binding = {};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    binding.pImmutableSamplers = &gImGui.sampler;
    VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = 1;
    info.pBindings = &binding;
    if (vk.vkCreateDescriptorSetLayout(device, &info, nullptr, &gImGui.set_layout) != VK_SUCCESS)
      gImGui.set_layout = VK_NULL_HANDLE;
  }
  if (!gImGui.set && gImGui.set_layout && gImGui.ctx->descriptor_pool) {
    VkDescriptorSetAllocateInfo alloc = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorPool = gImGui.ctx->descriptor_pool;
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &gImGui.set_layout;
    if (vk.vkAllocateDescriptorSets(device, &alloc, &gImGui.set) != VK_SUCCESS)
      gImGui.set = VK_NULL_HANDLE;
  }
  if (!gImGui.pipeline_layout && gImGui.set_layout) {
    VkPushConstantRange range = {VK_SHADER_STAGE_VERTEX_BIT, 0, 16};
    VkPipelineLayoutCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = 1;
    info.pSetLayouts = &gImGui.set_layout;
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &range;
    if (vk.vkCreatePipelineLayout(device, &info, nullptr, &gImGui.pipeline_layout) != VK_SUCCESS)
      gImGui.pipeline_layout = VK_NULL_HANDLE;
  }
  if (!gImGui.sampler || !gImGui.set || !gImGui.pipeline_layout) return false;

  const VkShaderModule vert = shader_module(kImgui_vert, sizeof(kImgui_vert));
  const VkShaderModule frag = shader_module(kImgui_frag, sizeof(kImgui_frag));
  VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                               {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vert;
  stages[0].pName = "main";
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = frag;
  stages[1].pName = "main";

  VkVertexInputBindingDescription binding = {0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
  VkVertexInputAttributeDescription attributes[3] = {
      {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, pos))},
      {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, uv))},
      {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, col))}};
  VkPipelineVertexInputStateCreateInfo vi = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = 1;
  vi.pVertexBindingDescriptions = &binding;
  vi.vertexAttributeDescriptionCount = 3;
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
  // "rp1" has a depth attachment: its state must be given, with tests off.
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
  info.layout = gImGui.pipeline_layout;
  info.renderPass = gImGui.render_pass;
  info.subpass = 0;
  bool ok = vert && frag &&
            vk.vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr,
                                         &gImGui.pipeline) == VK_SUCCESS;
  if (!ok) gImGui.pipeline = VK_NULL_HANDLE;
  if (vert) vk.vkDestroyShaderModule(device, vert, nullptr);
  if (frag) vk.vkDestroyShaderModule(device, frag, nullptr);
  return ok;
}

// ---------------------------------------------------------------------------
// Font atlas

static bool imgui_font_upload() {
  VulkanGpuContext* ctx = gImGui.ctx;
  if (!ctx || !gImGui.device || !ImGui::GetCurrentContext()) return false;
  VulkanEntryPoints& vk = ctx->vk;
  const VkDevice device = gImGui.device;
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels || width <= 0 || height <= 0) return false;
  const VkDeviceSize uploadSize = VkDeviceSize(width) * VkDeviceSize(height) * 4;

  // Frames already submitted may still sample the old font image through
  // the descriptor set: both are replaced only once they are done.
  if (gImGui.font_image && gImGui.plugin) gImGui.plugin->wait_for_frames(ctx);
  imgui_font_release();

  VkImageCreateInfo image = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  image.imageType = VK_IMAGE_TYPE_2D;
  image.format = VK_FORMAT_R8G8B8A8_UNORM;
  image.extent = {uint32_t(width), uint32_t(height), 1};
  image.mipLevels = 1;
  image.arrayLayers = 1;
  image.samples = VK_SAMPLE_COUNT_1_BIT;
  image.tiling = VK_IMAGE_TILING_OPTIMAL;
  image.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (vk.vkCreateImage(device, &image, nullptr, &gImGui.font_image) != VK_SUCCESS) {
    gImGui.font_image = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements req = {};
  vk.vkGetImageMemoryRequirements(device, gImGui.font_image, &req);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  if (!imgui_memory_type(VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, req.memoryTypeBits,
                         &alloc.memoryTypeIndex) ||
      vk.vkAllocateMemory(device, &alloc, nullptr, &gImGui.font_memory) != VK_SUCCESS) {
    gImGui.font_memory = VK_NULL_HANDLE;
    imgui_font_release();
    return false;
  }
  vk.vkBindImageMemory(device, gImGui.font_image, gImGui.font_memory, 0);
  VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = gImGui.font_image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = VK_FORMAT_R8G8B8A8_UNORM;
  view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (vk.vkCreateImageView(device, &view, nullptr, &gImGui.font_view) != VK_SUCCESS) {
    gImGui.font_view = VK_NULL_HANDLE;
    imgui_font_release();
    return false;
  }

  VkDescriptorImageInfo imageInfo = {gImGui.sampler, gImGui.font_view,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet write = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  write.dstSet = gImGui.set;
  write.dstBinding = 0;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  write.pImageInfo = &imageInfo;
  if (gImGui.set) vk.vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);

  VkDeviceSize uploadBytes = 0;
  if (!imgui_buffer_create(uploadSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &gImGui.upload_buffer,
                           &gImGui.upload_memory, &uploadBytes)) {
    imgui_font_release();
    return false;
  }
  void* mapped = nullptr;
  if (vk.vkMapMemory(device, gImGui.upload_memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) {
    imgui_font_release();
    return false;
  }
  std::memcpy(mapped, pixels, size_t(uploadSize));
  VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
  range.memory = gImGui.upload_memory;
  range.size = VK_WHOLE_SIZE;
  vk.vkFlushMappedMemoryRanges(device, 1, &range);
  vk.vkUnmapMemory(device, gImGui.upload_memory);

  VkCommandBuffer cmd = vk_single_use_command_buffer_begin(ctx, true);
  if (!cmd) {
    imgui_font_release();
    return false;
  }
  const VkImageSubresourceRange whole = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkImageMemoryBarrier toCopy = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  toCopy.srcAccessMask = 0;
  toCopy.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  toCopy.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  toCopy.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  toCopy.srcQueueFamilyIndex = toCopy.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  toCopy.image = gImGui.font_image;
  toCopy.subresourceRange = whole;
  vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                          nullptr, 0, nullptr, 1, &toCopy);
  VkBufferImageCopy region = {};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {uint32_t(width), uint32_t(height), 1};
  vk.vkCmdCopyBufferToImage(cmd, gImGui.upload_buffer, gImGui.font_image,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  VkImageMemoryBarrier toRead = toCopy;
  toRead.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  toRead.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
  toRead.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  toRead.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT,
                          VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                          &toRead);
  const bool ok = vk_single_use_command_buffer_end(ctx, cmd);
  io.Fonts->SetTexID(texture_id_of(gImGui.font_image));
  return ok;
}

// ---------------------------------------------------------------------------
// Drawing

static VulkanImGuiBufferSlot* imgui_slot_for(int listId) {
  for (VulkanImGuiBufferSlot& slot : gImGui.slots)
    if (slot.list_id == listId) return &slot;
  gImGui.slots.emplace_back();
  gImGui.slots.back().list_id = listId;
  return &gImGui.slots.back();
}

// Pipeline, set, buffers, viewport and the display's projection: recorded
// before the first command and again where ImGui asks for a reset.
static void imgui_setup_render_state(const ImDrawData* dd, const VulkanImGuiBufferSlot& slot,
                                     int fbWidth, int fbHeight) {
  VulkanEntryPoints& vk = gImGui.ctx->vk;
  const VkCommandBuffer cmd = gImGui.command_buffer;
  vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gImGui.pipeline);
  vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gImGui.pipeline_layout, 0, 1,
                             &gImGui.set, 0, nullptr);
  const VkDeviceSize zero = 0;
  vk.vkCmdBindVertexBuffers(cmd, 0, 1, &slot.vertex_buffer, &zero);
  vk.vkCmdBindIndexBuffer(cmd, slot.index_buffer, 0,
                          sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  VkViewport viewport = {0.0f, 0.0f, float(fbWidth), float(fbHeight), 0.0f, 1.0f};
  vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
  float scale[2] = {2.0f / dd->DisplaySize.x, 2.0f / dd->DisplaySize.y};
  float translate[2] = {-1.0f - dd->DisplayPos.x * scale[0], -1.0f - dd->DisplayPos.y * scale[1]};
  vk.vkCmdPushConstants(cmd, gImGui.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0,
                        sizeof(scale), scale);
  vk.vkCmdPushConstants(cmd, gImGui.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, sizeof(scale),
                        sizeof(translate), translate);
}

void __cdecl vk_imgui_render_draw_data(ImDrawData* dd) {
  VulkanGpuContext* ctx = gImGui.ctx;
  if (!gImGui.initialized || !ctx || !dd || !gImGui.pipeline) return;
  const int fbWidth = int(dd->DisplaySize.x * dd->FramebufferScale.x);
  const int fbHeight = int(dd->DisplaySize.y * dd->FramebufferScale.y);
  if (fbWidth <= 0 || fbHeight <= 0 || dd->TotalVtxCount <= 0) return;
  // Outside a recording command list there is nothing to record into (a
  // submitted list stays current until the next one opens).
  vorc::GpuCommandList* list = ctx->current_list;
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer || !rec->open) return;
  gImGui.command_buffer = rec->command_buffer;
  VulkanEntryPoints& vk = ctx->vk;
  const VkDevice device = gImGui.device;

  VulkanImGuiBufferSlot& slot = *imgui_slot_for(list->get_id());
  const VkDeviceSize vertexBytes = VkDeviceSize(dd->TotalVtxCount) * sizeof(ImDrawVert);
  const VkDeviceSize indexBytes = VkDeviceSize(dd->TotalIdxCount) * sizeof(ImDrawIdx);
  if (!imgui_buffer_reserve(vertexBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, &slot.vertex_buffer,
                            &slot.vertex_memory, &slot.vertex_size) ||
      !imgui_buffer_reserve(indexBytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT, &slot.index_buffer,
                            &slot.index_memory, &slot.index_size))
    return;
  void* vtx = nullptr;
  void* idx = nullptr;
  if (vk.vkMapMemory(device, slot.vertex_memory, 0, VK_WHOLE_SIZE, 0, &vtx) != VK_SUCCESS) return;
  if (vk.vkMapMemory(device, slot.index_memory, 0, VK_WHOLE_SIZE, 0, &idx) != VK_SUCCESS) {
    vk.vkUnmapMemory(device, slot.vertex_memory);
    return;
  }
  ImDrawVert* vtxDst = static_cast<ImDrawVert*>(vtx);
  ImDrawIdx* idxDst = static_cast<ImDrawIdx*>(idx);
  for (int n = 0; n < dd->CmdListsCount; ++n) {
    const ImDrawList* cl = dd->CmdLists[n];
    std::memcpy(vtxDst, cl->VtxBuffer.Data, size_t(cl->VtxBuffer.Size) * sizeof(ImDrawVert));
    std::memcpy(idxDst, cl->IdxBuffer.Data, size_t(cl->IdxBuffer.Size) * sizeof(ImDrawIdx));
    vtxDst += cl->VtxBuffer.Size;
    idxDst += cl->IdxBuffer.Size;
  }
  VkMappedMemoryRange ranges[2] = {{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE},
                                   {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE}};
  ranges[0].memory = slot.vertex_memory;
  ranges[0].size = VK_WHOLE_SIZE;
  ranges[1].memory = slot.index_memory;
  ranges[1].size = VK_WHOLE_SIZE;
  vk.vkFlushMappedMemoryRanges(device, 2, ranges);
  vk.vkUnmapMemory(device, slot.vertex_memory);
  vk.vkUnmapMemory(device, slot.index_memory);

  imgui_setup_render_state(dd, slot, fbWidth, fbHeight);
  const ImVec2 clipOff = dd->DisplayPos;
  const ImVec2 clipScale = dd->FramebufferScale;
  uint32_t indexOffset = 0;
  int32_t vertexOffset = 0;
  for (int n = 0; n < dd->CmdListsCount; ++n) {
    const ImDrawList* cl = dd->CmdLists[n];
    for (int i = 0; i < cl->CmdBuffer.Size; ++i) {
      const ImDrawCmd* pcmd = &cl->CmdBuffer[i];
      if (pcmd->UserCallback == ImDrawCallback_ResetRenderState) {
        imgui_setup_render_state(dd, slot, fbWidth, fbHeight);
      } else if (pcmd->UserCallback) {
        pcmd->UserCallback(cl, pcmd);
      } else {
        const float left = (pcmd->ClipRect.x - clipOff.x) * clipScale.x;
        const float top = (pcmd->ClipRect.y - clipOff.y) * clipScale.y;
        const float right = (pcmd->ClipRect.z - clipOff.x) * clipScale.x;
        const float bottom = (pcmd->ClipRect.w - clipOff.y) * clipScale.y;
        if (left < float(fbWidth) && top < float(fbHeight) && right >= 0.0f && bottom >= 0.0f) {
          const float x0 = std::max(left, 0.0f), y0 = std::max(top, 0.0f);
          VkRect2D scissor;
          scissor.offset = {int32_t(x0), int32_t(y0)};
          scissor.extent = {uint32_t(right - x0), uint32_t(bottom - y0)};
          vk.vkCmdSetScissor(gImGui.command_buffer, 0, 1, &scissor);
          vk.vkCmdDrawIndexed(gImGui.command_buffer, pcmd->ElemCount, 1, indexOffset,
                              vertexOffset, 0);
        }
      }
      indexOffset += pcmd->ElemCount;
    }
    vertexOffset += cl->VtxBuffer.Size;
  }
  // Draws recorded after the overlay bind pipelines of their own.
  rec->last_pipeline = VK_NULL_HANDLE;
}

// ---------------------------------------------------------------------------
// Renderer operations

bool VulkanPLugin::imgui_init(void*) {
  if (gImGui.initialized) return true;
  VulkanGpuContext* ctx = context_of(nullptr);
  if (!ctx || !ctx->device || !ctx->rp1 || !ctx->rp1->render_pass || !ImGui::GetCurrentContext())
    return false;
  gImGui.plugin = this;
  gImGui.ctx = ctx;
  gImGui.physical_device = ctx->physical_device;
  gImGui.device = ctx->device;
  gImGui.render_pass = ctx->rp1->render_pass;
  if (!imgui_pipeline_create() || !imgui_font_upload()) {
    gImGui.initialized = true; // lets shutdown release what was made
    imgui_shutdown();
    return false;
  }
  gImGui.initialized = true;
  vorc::imgui_set_render_draw_lists_fn(&vk_imgui_render_draw_data);
  return true;
}

void VulkanPLugin::imgui_fonts_upload() {
  if (gImGui.device) imgui_font_upload();
}

void VulkanPLugin::imgui_shutdown() {
  if (!gImGui.initialized) return;
  VulkanGpuContext* ctx = gImGui.ctx;
  VulkanEntryPoints& vk = ctx->vk;
  const VkDevice device = gImGui.device;
  // Submitted frames may still read the buffers, the font and the set.
  wait_for_frames(ctx);
  for (VulkanImGuiBufferSlot& slot : gImGui.slots) {
    imgui_buffer_destroy(&slot.vertex_buffer, &slot.vertex_memory, &slot.vertex_size);
    imgui_buffer_destroy(&slot.index_buffer, &slot.index_memory, &slot.index_size);
  }
  gImGui.slots.clear();
  imgui_font_release();
  if (gImGui.sampler) vk.vkDestroySampler(device, gImGui.sampler, nullptr);
  if (gImGui.set_layout) vk.vkDestroyDescriptorSetLayout(device, gImGui.set_layout, nullptr);
  if (gImGui.set && ctx->descriptor_pool)
    vk.vkFreeDescriptorSets(device, ctx->descriptor_pool, 1, &gImGui.set);
  if (gImGui.pipeline_layout) vk.vkDestroyPipelineLayout(device, gImGui.pipeline_layout, nullptr);
  if (gImGui.pipeline) vk.vkDestroyPipeline(device, gImGui.pipeline, nullptr);
  if (vorc::imgui_get_render_draw_lists_fn() == &vk_imgui_render_draw_data)
    vorc::imgui_set_render_draw_lists_fn(nullptr);
  if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
  gImGui = VulkanImGuiOverlay();
}

void VulkanPLugin::vk_overlays_release(VulkanGpuContext* ctx) {
  if (gImGui.initialized && gImGui.ctx == ctx) imgui_shutdown();
  vk_text_overlay_release(ctx);
}
