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

// Builds, feeds and tears down the single overlay that shows ImGui's windows. Initialisation
// stores the current context's handles here, makes the pipeline, uploads the font and, as its last
// step, hands the draw function to the core library. That function then copies a frame's geometry
// into the buffers of the current command list and records the draws. All functions here share
// this one object, so the overlay serves one context at a time and its fields must be filled
// before the helpers run. Shutdown waits for submitted frames, releases the objects and puts the
// default state back, so that a later initialisation starts afresh.
static VulkanImGuiOverlay gImGui;

const VulkanImGuiOverlay& vk_imgui_overlay() { return gImGui; }

// The overlay's device, called through its context's entry points.
static VulkanOverlayDevice<VulkanEntryPoints> imgui_device() {
  // Built anew from gImGui on each call, so ctx, physical_device and device must already be set;
  // imgui_init stores them before it calls a helper that comes through here.
  return {&gImGui.ctx->vk, gImGui.physical_device, gImGui.device};
}

static bool imgui_buffer_reserve(VkDeviceSize needed, VkBufferUsageFlags usage, VkBuffer* buffer,
                                 VkDeviceMemory* memory, VkDeviceSize* size) {
  // The vertex, index and font upload buffers all pass the same buffer_memory_alignment field,
  // while handle, memory and size belong to the caller's stream.
  return imgui_device().buffer_reserve(needed, usage, &gImGui.buffer_memory_alignment, buffer,
                                       memory, size);
}

static void imgui_font_release() {
  const VulkanOverlayDevice<VulkanEntryPoints> d = imgui_device();
  // The caller makes sure that no submitted frame still samples the image: imgui_font_upload and
  // imgui_shutdown both wait for frames first.
  d.font_image_destroy(&gImGui.font_image, &gImGui.font_memory, &gImGui.font_view);
  // The upload buffer is kept after a successful upload and goes away here, at the next upload or
  // at shutdown. Its size is not stored in the overlay, hence the null.
  d.buffer_destroy(&gImGui.upload_buffer, &gImGui.upload_memory, nullptr);
}

// ImGui's texture ids are pointers; the font's is the image handle, cut to
// a pointer's width where handles are wider.
static ImTextureID texture_id_of(VkImage image) {
  // Starting from zero keeps the unused bytes defined if the handle is narrower than a pointer;
  // the smaller of the two sizes bounds the copy, so neither variable is overrun.
  uintptr_t id = 0;
  std::memcpy(&id, &image, std::min(sizeof(id), sizeof(image)));
  return reinterpret_cast<ImTextureID>(id);
}

// ---------------------------------------------------------------------------
// Pipeline

static bool imgui_pipeline_create() {
  const VulkanOverlayDevice<VulkanEntryPoints> d = imgui_device();
  // Each object is made only if it is missing, and the later ones need the earlier: the set and
  // the pipeline layout both depend on the set layout. A failed step therefore makes its
  // dependents skip themselves, and one check after the chain is enough.
  if (!gImGui.sampler) d.sampler_create(&gImGui.sampler);
  if (!gImGui.set_layout) d.set_layout_create(&gImGui.sampler, &gImGui.set_layout);
  if (!gImGui.set && gImGui.set_layout && gImGui.ctx->descriptor_pool)
    d.set_allocate(gImGui.ctx->descriptor_pool, &gImGui.set_layout, &gImGui.set);
  if (!gImGui.pipeline_layout && gImGui.set_layout)
    d.pipeline_layout_create(&gImGui.set_layout, &gImGui.pipeline_layout);
  // The set layout needs no test of its own, since neither the set nor the pipeline layout can
  // exist without it.
  if (!gImGui.sampler || !gImGui.set || !gImGui.pipeline_layout) return false;

  // One interleaved stream at binding 0, with a stride of one ImDrawVert. With ImGui's default
  // layout that is 20 bytes: position at 0, texture coordinates at 8, packed colour at 16.
  VkVertexInputBindingDescription binding = {0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
  // Locations 0, 1 and 2 have to match the vertex shader's inputs. The UNORM format turns each
  // colour byte from 0..255 into 0..1. Taking the offsets from the struct keeps this right if
  // ImDrawVert is configured differently.
  VkVertexInputAttributeDescription attributes[3] = {
      {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, pos))},
      {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, uv))},
      {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<uint32_t>(IM_OFFSETOF(ImDrawVert, col))}};
  VkPipelineVertexInputStateCreateInfo vi = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = 1;
  vi.pVertexBindingDescriptions = &binding;
  vi.vertexAttributeDescriptionCount = 3;
  vi.pVertexAttributeDescriptions = attributes;
  // vi points at the local arrays above, so they must stay alive until this call returns. The
  // pipeline is made against the stored render pass and can be used only inside a compatible one.
  return d.pipeline_create(kImgui_vert, sizeof(kImgui_vert), kImgui_frag, sizeof(kImgui_frag), vi,
                           gImGui.pipeline_layout, gImGui.render_pass, &gImGui.pipeline);
}

// ---------------------------------------------------------------------------
// Font atlas

static bool imgui_font_upload() {
  VulkanGpuContext* ctx = gImGui.ctx;
  // GetIO needs a current ImGui context, so this is tested before the atlas is asked for.
  if (!ctx || !gImGui.device || !ImGui::GetCurrentContext()) return false;
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // ImGui owns the returned pixels, so they are not freed here; the call builds the atlas if that
  // has not happened yet.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels || width <= 0 || height <= 0) return false;
  // Four bytes per texel, widened before multiplying so that the product is not computed in int: a
  // 512 x 64 atlas needs 131072 bytes.
  const VkDeviceSize uploadSize = VkDeviceSize(width) * VkDeviceSize(height) * 4;

  // Frames already submitted may still sample the old font image through
  // the descriptor set: both are replaced only once they are done.
  if (gImGui.font_image && gImGui.plugin) gImGui.plugin->wait_for_frames(ctx);
  imgui_font_release();

  const VulkanOverlayDevice<VulkanEntryPoints> d = imgui_device();
  if (!d.font_image_create(VK_FORMAT_R8G8B8A8_UNORM, uint32_t(width), uint32_t(height),
                           &gImGui.font_image, &gImGui.font_memory, &gImGui.font_view))
    return false;
  // The set refers to the image's view, so a new image means writing the set again, even though
  // the pixels arrive only with the fill below.
  d.font_set_write(gImGui);

  VkDeviceSize uploadBytes = 0;
  if (!d.buffer_create(uploadSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                       &gImGui.buffer_memory_alignment, &gImGui.upload_buffer,
                       &gImGui.upload_memory, &uploadBytes) ||
      !d.memory_write(gImGui.upload_memory, pixels, uploadSize)) {
    imgui_font_release();
    return false;
  }
  const bool ok = d.font_image_fill(ctx->command_pool, ctx->graphics_queue, gImGui.upload_buffer,
                                    gImGui.font_image, uint32_t(width), uint32_t(height));
  // ImGui stores this id in the draw commands it generates. The draw loop here does not read it,
  // as one descriptor set with the font serves all draws.
  io.Fonts->SetTexID(texture_id_of(gImGui.font_image));
  return ok;
}

// ---------------------------------------------------------------------------
// Drawing

// Pipeline, set, buffers, viewport and the display's projection: recorded
// before the first command and again where ImGui asks for a reset.
static void imgui_setup_render_state(const ImDrawData* dd, const VulkanImGuiBufferSlot& slot,
                                     int fbWidth, int fbHeight) {
  VulkanEntryPoints& vk = gImGui.ctx->vk;
  const VkCommandBuffer cmd = gImGui.command_buffer;
  // Everything is bound again, because a user callback that ran before a reset may have changed
  // any part of the command buffer's state.
  vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gImGui.pipeline);
  vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gImGui.pipeline_layout, 0, 1,
                             &gImGui.set, 0, nullptr);
  const VkDeviceSize zero = 0;
  vk.vkCmdBindVertexBuffers(cmd, 0, 1, &slot.vertex_buffer, &zero);
  // ImDrawIdx is 16 bits wide unless ImGui is configured otherwise, so the index type follows its
  // size.
  vk.vkCmdBindIndexBuffer(cmd, slot.index_buffer, 0,
                          sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  // The viewport is in framebuffer pixels while the projection below works in display units;
  // together they apply FramebufferScale to the positions.
  VkViewport viewport = {0.0f, 0.0f, float(fbWidth), float(fbHeight), 0.0f, 1.0f};
  vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
  // Position * scale + translate takes the display rectangle to -1..1. With a width of 1280 and
  // DisplayPos.x of 100, scale is 0.0015625 and translate -1.15625, so x = 100 gives -1 and x =
  // 1380 gives 1.
  float scale[2] = {2.0f / dd->DisplaySize.x, 2.0f / dd->DisplaySize.y};
  float translate[2] = {-1.0f - dd->DisplayPos.x * scale[0], -1.0f - dd->DisplayPos.y * scale[1]};
  // The vertex stage's push constants hold scale in bytes 0 to 7 and translate in bytes 8 to 15;
  // the shader's block must keep this order.
  vk.vkCmdPushConstants(cmd, gImGui.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0,
                        sizeof(scale), scale);
  vk.vkCmdPushConstants(cmd, gImGui.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, sizeof(scale),
                        sizeof(translate), translate);
}

void __cdecl vk_imgui_render_draw_data(ImDrawData* dd) {
  VulkanGpuContext* ctx = gImGui.ctx;
  if (!gImGui.initialized || !ctx || !dd || !gImGui.pipeline) return;
  // Display units become pixels here, for example 1280 at a scale of 1.5 gives 1920. A zero-sized
  // display, as with a minimised window, ends the call before the projection could divide by zero.
  const int fbWidth = int(dd->DisplaySize.x * dd->FramebufferScale.x);
  const int fbHeight = int(dd->DisplaySize.y * dd->FramebufferScale.y);
  if (fbWidth <= 0 || fbHeight <= 0 || dd->TotalVtxCount <= 0) return;
  // Outside a recording command list there is nothing to record into (a
  // submitted list stays current until the next one opens).
  vorc::GpuCommandList* list = ctx->current_list;
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer || !rec->open) return;
  // Kept in gImGui because imgui_setup_render_state takes the command buffer from there, also when
  // it runs again in the middle of the loop.
  gImGui.command_buffer = rec->command_buffer;
  VulkanEntryPoints& vk = ctx->vk;
  const VkDevice device = gImGui.device;

  // The slot is found by the command list's id, so recording a new list does not overwrite the
  // data that another submitted list may still be reading.
  VulkanImGuiBufferSlot& slot = *vk_overlay_slot_of(gImGui.slots, list->get_id());
  const VkDeviceSize vertexBytes = VkDeviceSize(dd->TotalVtxCount) * sizeof(ImDrawVert);
  const VkDeviceSize indexBytes = VkDeviceSize(dd->TotalIdxCount) * sizeof(ImDrawIdx);
  // Both buffers must be large enough before either is mapped; a failure leaves this frame without
  // the overlay and records nothing.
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
  // All lists are packed one after another into the two buffers. The draw loop below walks them in
  // the same order, which is what makes its running offsets right.
  for (int n = 0; n < dd->CmdListsCount; ++n) {
    const ImDrawList* cl = dd->CmdLists[n];
    std::memcpy(vtxDst, cl->VtxBuffer.Data, size_t(cl->VtxBuffer.Size) * sizeof(ImDrawVert));
    std::memcpy(idxDst, cl->IdxBuffer.Data, size_t(cl->IdxBuffer.Size) * sizeof(ImDrawIdx));
    vtxDst += cl->VtxBuffer.Size;
    idxDst += cl->IdxBuffer.Size;
  }
  // Memory that is not host-coherent needs this flush for the GPU to see the writes, and it has to
  // happen while the memory is still mapped. Taking the whole size avoids rounding to the device's
  // flush granularity.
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
  // Indices count from the start of their own list, so vertexOffset moves them to that list's
  // vertices. If list 0 has 4 vertices and 6 indices, list 1 draws from index 6 with vertex offset
  // 4.
  uint32_t indexOffset = 0;
  int32_t vertexOffset = 0;
  for (int n = 0; n < dd->CmdListsCount; ++n) {
    const ImDrawList* cl = dd->CmdLists[n];
    for (int i = 0; i < cl->CmdBuffer.Size; ++i) {
      const ImDrawCmd* pcmd = &cl->CmdBuffer[i];
      // This value is a marker and not a callable function, so it must be recognised before the
      // general callback case.
      if (pcmd->UserCallback == ImDrawCallback_ResetRenderState) {
        imgui_setup_render_state(dd, slot, fbWidth, fbHeight);
      } else if (pcmd->UserCallback) {
        pcmd->UserCallback(cl, pcmd);
      } else {
        // Clip rectangles come in display coordinates as left, top, right, bottom and are turned
        // into framebuffer pixels relative to DisplayPos.
        const float left = (pcmd->ClipRect.x - clipOff.x) * clipScale.x;
        const float top = (pcmd->ClipRect.y - clipOff.y) * clipScale.y;
        const float right = (pcmd->ClipRect.z - clipOff.x) * clipScale.x;
        const float bottom = (pcmd->ClipRect.w - clipOff.y) * clipScale.y;
        if (left < float(fbWidth) && top < float(fbHeight) && right >= 0.0f && bottom >= 0.0f) {
          // Vulkan does not allow a negative scissor offset, so left and top are cut at 0 and the
          // extent is measured from the cut edge. A rectangle of -20, 40, 220, 140 pixels becomes
          // offset 0, 40 and extent 220 x 100.
          const float x0 = std::max(left, 0.0f), y0 = std::max(top, 0.0f);
          VkRect2D scissor;
          scissor.offset = {int32_t(x0), int32_t(y0)};
          scissor.extent = {uint32_t(right - x0), uint32_t(bottom - y0)};
          vk.vkCmdSetScissor(gImGui.command_buffer, 0, 1, &scissor);
          vk.vkCmdDrawIndexed(gImGui.command_buffer, pcmd->ElemCount, 1, indexOffset,
                              vertexOffset, 0);
        }
      }
      // Advanced for skipped commands too, because their indices still take up room in the buffer.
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
  // Null asks for the current context. Its rp1 must exist already, since the pipeline is built
  // against that render pass.
  VulkanGpuContext* ctx = context_of(nullptr);
  if (!ctx || !ctx->device || !ctx->rp1 || !ctx->rp1->render_pass || !ImGui::GetCurrentContext())
    return false;
  // All handles are stored before the first helper runs: the pipeline step goes through ctx and
  // device, and the font step may wait for frames through plugin.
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
  // Installed last, so the core library cannot call the draw function before pipeline and font are
  // ready.
  vorc::imgui_set_render_draw_lists_fn(&vk_imgui_render_draw_data);
  return true;
}

void VulkanPLugin::imgui_fonts_upload() {
  // The device is set only between imgui_init and imgui_shutdown, so without an overlay this does
  // nothing.
  if (gImGui.device) imgui_font_upload();
}

void VulkanPLugin::imgui_shutdown() {
  if (!gImGui.initialized) return;
  VulkanGpuContext* ctx = gImGui.ctx;
  // Submitted frames may still read the buffers, the font and the set.
  wait_for_frames(ctx);
  const VulkanOverlayDevice<VulkanEntryPoints> d = imgui_device();
  for (VulkanImGuiBufferSlot& slot : gImGui.slots) {
    d.buffer_destroy(&slot.vertex_buffer, &slot.vertex_memory, &slot.vertex_size);
    d.buffer_destroy(&slot.index_buffer, &slot.index_memory, &slot.index_size);
  }
  gImGui.slots.clear();
  imgui_font_release();
  // Freed only while the context still has its pool, since destroying a descriptor pool frees the
  // sets in it.
  if (gImGui.set && ctx->descriptor_pool)
    ctx->vk.vkFreeDescriptorSets(gImGui.device, ctx->descriptor_pool, 1, &gImGui.set);
  d.pipeline_destroy(&gImGui);
  // The hook is removed only if it is still this one, so a draw function installed by someone else
  // stays.
  if (vorc::imgui_get_render_draw_lists_fn() == &vk_imgui_render_draw_data)
    vorc::imgui_set_render_draw_lists_fn(nullptr);
  if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
  // Clears the handles and the initialized flag together, so a second shutdown returns at once and
  // a new init builds everything again.
  gImGui = VulkanImGuiOverlay();
}

void VulkanPLugin::vk_overlays_release(VulkanGpuContext* ctx) {
  // The overlay belongs to one context, and releasing a different one must leave it alone. The
  // device has to be alive still, because shutdown destroys objects on it.
  if (gImGui.initialized && gImGui.ctx == ctx) imgui_shutdown();
  vk_text_overlay_release(ctx);
}
