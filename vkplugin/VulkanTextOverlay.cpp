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

// The overlay's device, called through its own table.
static VulkanOverlayDevice<VulkanTextOverlayFunctions> text_device() {
  return {&gText.vk, gText.physical_device, gText.device};
}

static void text_buffer_destroy(VulkanTextVertexBuffer* b) {
  text_device().buffer_destroy(&b->buffer, &b->memory, &b->size);
}

static bool text_buffer_reserve(VulkanTextVertexBuffer* b, VkDeviceSize needed,
                                VkBufferUsageFlags usage) {
  return text_device().buffer_reserve(needed, usage, &gText.buffer_memory_alignment, &b->buffer,
                                      &b->memory, &b->size, &b->made);
}

static bool text_buffer_write(VulkanTextVertexBuffer* b, const void* data, VkDeviceSize size) {
  return text_device().memory_write(b->memory, data, size);
}

const VulkanTextVertexBuffer* vk_text_overlay_reserve(int listId, VkDeviceSize needed) {
  if (!gText.device) return nullptr;
  VulkanTextVertexBuffer* b = vk_overlay_slot_of(gText.text_buffers, listId);
  return text_buffer_reserve(b, needed, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) ? b : nullptr;
}

// ---------------------------------------------------------------------------
// Creation

static bool text_pipeline_create(bool textMode) {
  const VkVertexInputBindingDescription binding = {0, sizeof(vorc::FontVertex),
                                                   VK_VERTEX_INPUT_RATE_VERTEX};
  VkVertexInputAttributeDescription attributes[4];
  for (uint32_t i = 0; i < 4; ++i) attributes[i] = {i, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i};
  VkPipelineVertexInputStateCreateInfo vi = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = 1;
  vi.pVertexBindingDescriptions = &binding;
  vi.vertexAttributeDescriptionCount = 4;
  vi.pVertexAttributeDescriptions = attributes;
  const VulkanOverlayDevice<VulkanTextOverlayFunctions> d = text_device();
  if (textMode)
    return d.pipeline_create(kText_vert, sizeof(kText_vert), kText_frag, sizeof(kText_frag), vi,
                             gText.pipeline_layout, gText.render_pass, &gText.pipeline);
  return d.pipeline_create(kTriangle_vert, sizeof(kTriangle_vert), kTriangle_frag,
                           sizeof(kTriangle_frag), vi, gText.pipeline_layout, gText.render_pass,
                           &gText.pipeline);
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
  const VulkanOverlayDevice<VulkanTextOverlayFunctions> d = text_device();
  if (!d.sampler_create(&gText.sampler)) return false;
  if (textMode && (!d.set_layout_create(&gText.sampler, &gText.set_layout) ||
                   !d.set_allocate(gText.pool, &gText.set_layout, &gText.set)))
    return false;
  return d.pipeline_layout_create(gText.set_layout ? &gText.set_layout : nullptr,
                                  &gText.pipeline_layout);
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
  const vorc::Font* font = gText.font;
  const uint32_t width = uint32_t(font->texture_width), height = uint32_t(font->texture_height);
  const VkDeviceSize uploadSize = VkDeviceSize(width) * height;

  const VulkanOverlayDevice<VulkanTextOverlayFunctions> d = text_device();
  if (!d.font_image_create(VK_FORMAT_R8_UNORM, width, height, &gText.font_image,
                           &gText.font_memory, &gText.font_view))
    return false;
  d.font_set_write(gText);

  VulkanTextVertexBuffer upload;
  bool ok = text_buffer_reserve(&upload, uploadSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT) &&
            text_buffer_write(&upload, font->texture_pixels.data(), uploadSize) &&
            d.font_image_fill(ctx->command_pool, ctx->graphics_queue, upload.buffer,
                              gText.font_image, width, height);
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
  const VulkanOverlayDevice<VulkanTextOverlayFunctions> d = text_device();
  d.font_image_destroy(&gText.font_image, &gText.font_memory, &gText.font_view);
  for (VulkanTextVertexBuffer& b : gText.text_buffers) text_buffer_destroy(&b);
  gText.text_buffers.clear();
  text_buffer_destroy(&gText.triangle_buffer);
  d.pipeline_destroy(&gText);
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
  VulkanTextVertexBuffer* b = vk_overlay_slot_of(gText.text_buffers, listId);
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
