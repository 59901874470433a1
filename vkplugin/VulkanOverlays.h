#pragma once
// The plug-in's two overlays, one of each per plug-in: the ImGui overlay
// (VulkanImGuiOverlay.cpp) and the text overlay (VulkanTextOverlay.cpp).
// Their records are readable here for the tests.

#include <cstdint>
#include <vector>

#include "VulkanPLugin.h"

struct ImDrawData;

// Host-visible vertex and index buffers that one command list draws from.
// Each list has its own, so the data a submitted frame reads is rewritten
// only after that list was opened again (which waits for its submission).
struct VulkanImGuiBufferSlot {
  int list_id = 0;
  VkBuffer vertex_buffer = VK_NULL_HANDLE;
  VkDeviceMemory vertex_memory = VK_NULL_HANDLE;
  VkDeviceSize vertex_size = 0; // bytes
  VkBuffer index_buffer = VK_NULL_HANDLE;
  VkDeviceMemory index_memory = VK_NULL_HANDLE;
  VkDeviceSize index_size = 0; // bytes
};

// The objects both overlays draw with: a pipeline reading a font image
// through one descriptor set.
struct VulkanOverlayObjects {
  VkSampler sampler = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;

  VkImage font_image = VK_NULL_HANDLE;
  VkDeviceMemory font_memory = VK_NULL_HANDLE;
  VkImageView font_view = VK_NULL_HANDLE;
};

// The buffer a list draws from, made on first use. `Slot` has a `list_id`.
template <class Slot>
Slot* vk_overlay_slot_of(std::vector<Slot>& slots, int listId) {
  for (Slot& slot : slots)
    if (slot.list_id == listId) return &slot;
  slots.emplace_back();
  slots.back().list_id = listId;
  return &slots.back();
}

struct VulkanImGuiOverlay : VulkanOverlayObjects {
  bool initialized = false;
  VulkanPLugin* plugin = nullptr;
  VulkanGpuContext* ctx = nullptr;
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkRenderPass render_pass = VK_NULL_HANDLE; // "rp1" when the overlay was made
  VkCommandBuffer command_buffer = VK_NULL_HANDLE; // of the draw in progress

  VkBuffer upload_buffer = VK_NULL_HANDLE;
  VkDeviceMemory upload_memory = VK_NULL_HANDLE;

  std::vector<VulkanImGuiBufferSlot> slots;
  VkDeviceSize buffer_memory_alignment = 256; // raised to what buffers require
};

const VulkanImGuiOverlay& vk_imgui_overlay();
// The draw function the overlay registers as the core library's
// render-draw-lists hook.
void __cdecl vk_imgui_render_draw_data(ImDrawData* drawData);

// A grow-only buffer's size for a need: the current size when it is enough,
// else the need rounded up to the alignment (a power of two or any
// positive value).
VkDeviceSize vk_overlay_grown_size(VkDeviceSize current, VkDeviceSize needed,
                                   VkDeviceSize alignment);

// ---------------------------------------------------------------------------
// Text overlay

namespace vorc {
class Font;
class Mesh;
} // namespace vorc

// The Vulkan functions the text overlay calls, looked up by name in the
// loader library rather than through the renderer's entry-point tables.
#define VK_TEXT_OVERLAY_FUNCTIONS(X) \
  X(vkGetPhysicalDeviceMemoryProperties) X(vkDeviceWaitIdle) \
  X(vkCreateDescriptorPool) X(vkDestroyDescriptorPool) X(vkCreateShaderModule) \
  X(vkDestroyShaderModule) X(vkCreateSampler) X(vkDestroySampler) \
  X(vkCreateDescriptorSetLayout) X(vkDestroyDescriptorSetLayout) \
  X(vkAllocateDescriptorSets) X(vkFreeDescriptorSets) X(vkUpdateDescriptorSets) \
  X(vkCreatePipelineLayout) X(vkDestroyPipelineLayout) X(vkCreateGraphicsPipelines) \
  X(vkDestroyPipeline) X(vkCreateBuffer) X(vkDestroyBuffer) \
  X(vkGetBufferMemoryRequirements) X(vkAllocateMemory) X(vkFreeMemory) \
  X(vkBindBufferMemory) X(vkMapMemory) X(vkUnmapMemory) X(vkFlushMappedMemoryRanges) \
  X(vkCreateImage) X(vkDestroyImage) X(vkGetImageMemoryRequirements) \
  X(vkBindImageMemory) X(vkCreateImageView) X(vkDestroyImageView) \
  X(vkAllocateCommandBuffers) X(vkFreeCommandBuffers) X(vkBeginCommandBuffer) \
  X(vkEndCommandBuffer) X(vkQueueSubmit) X(vkQueueWaitIdle) X(vkCmdPipelineBarrier) \
  X(vkCmdCopyBufferToImage) X(vkCmdSetViewport) X(vkCmdSetScissor) \
  X(vkCmdBindPipeline) X(vkCmdBindDescriptorSets) X(vkCmdBindVertexBuffers) \
  X(vkCmdPushConstants) X(vkCmdDraw)

struct VulkanTextOverlayFunctions {
#define VK_TEXT_OVERLAY_MEMBER(fn) PFN_##fn fn = nullptr;
  VK_TEXT_OVERLAY_FUNCTIONS(VK_TEXT_OVERLAY_MEMBER)
#undef VK_TEXT_OVERLAY_MEMBER
};

// A host-visible vertex buffer; the text has one per command list, like the
// ImGui overlay's buffers.
struct VulkanTextVertexBuffer {
  int list_id = 0;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize size = 0; // bytes
  // Vulkan buffers made for it so far: a replaced buffer may come back with
  // the handle value of the one destroyed before it.
  unsigned made = 0;
};

struct VulkanTextOverlay : VulkanOverlayObjects {
  bool initialized = false; // set by an initialisation; cleanup keeps it
  HMODULE loader = nullptr; // "vulkan-1.dll", loaded once, kept
  VulkanTextOverlayFunctions vk;
  VulkanGpuContext* ctx = nullptr; // the context of the list it was made with
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkRenderPass render_pass = VK_NULL_HANDLE; // the pass the pipeline is built for ("rp1")

  vorc::Font* font = nullptr; // text mode
  vorc::Mesh* mesh = nullptr; // triangle mode

  VkDescriptorPool pool = VK_NULL_HANDLE;

  std::vector<VulkanTextVertexBuffer> text_buffers;
  VulkanTextVertexBuffer triangle_buffer;
  VkDeviceSize buffer_memory_alignment = 256; // raised to what buffers require
};

const VulkanTextOverlay& vk_text_overlay();
// The text vertex buffer of a list, grown to hold `needed` bytes; null when
// it cannot be made.
const VulkanTextVertexBuffer* vk_text_overlay_reserve(int listId, VkDeviceSize needed);
// Takes the text overlay down when it lives on a context that goes away.
void vk_text_overlay_release(VulkanGpuContext* ctx);

// ---------------------------------------------------------------------------
// Shared by both overlays (VulkanOverlayCommon.cpp)

// The device an overlay makes its objects on, and the table it calls Vulkan
// through: the context's entry points for the ImGui overlay, its own table
// for the text overlay. Creators write their out handles only on success and
// release what they made on failure; destroyers set the handles to null.
template <class Vk>
struct VulkanOverlayDevice {
  const Vk* vk;
  VkPhysicalDevice physical_device;
  VkDevice device;

  // First memory type with every flag among the allowed bits; false when
  // there is none (no allocation is tried then).
  bool memory_type(VkMemoryPropertyFlags flags, uint32_t typeBits, uint32_t* index) const;

  // A host-visible buffer of `needed` bytes rounded up to `*alignment`,
  // which is raised to what the buffer requires. The size made is written
  // to `*size`.
  bool buffer_create(VkDeviceSize needed, VkBufferUsageFlags usage, VkDeviceSize* alignment,
                     VkBuffer* buffer, VkDeviceMemory* memory, VkDeviceSize* size) const;
  // Grow-only: made anew only when the need exceeds the buffer's size;
  // `*made` (when given) counts the buffers made.
  bool buffer_reserve(VkDeviceSize needed, VkBufferUsageFlags usage, VkDeviceSize* alignment,
                      VkBuffer* buffer, VkDeviceMemory* memory, VkDeviceSize* size,
                      unsigned* made = nullptr) const;
  void buffer_destroy(VkBuffer* buffer, VkDeviceMemory* memory, VkDeviceSize* size) const;
  // Copies `size` bytes to the start of host-visible memory and flushes it.
  bool memory_write(VkDeviceMemory memory, const void* data, VkDeviceSize size) const;

  // The linear, repeating sampler both overlays read their font with.
  bool sampler_create(VkSampler* sampler) const;
  // One combined image sampler for the fragment stage, with the sampler
  // built in.
  bool set_layout_create(const VkSampler* sampler, VkDescriptorSetLayout* layout) const;
  bool set_allocate(VkDescriptorPool pool, const VkDescriptorSetLayout* layout,
                    VkDescriptorSet* set) const;
  // 16 bytes of vertex-stage push constants (scale and translation), after
  // the set layout when one is given.
  bool pipeline_layout_create(const VkDescriptorSetLayout* setLayout,
                              VkPipelineLayout* layout) const;
  // A triangle-list pipeline for subpass 0 of `renderPass` with alpha
  // blending, no culling, depth tests off, and dynamic viewport and scissor.
  bool pipeline_create(const uint32_t* vertCode, size_t vertSize, const uint32_t* fragCode,
                       size_t fragSize, const VkPipelineVertexInputStateCreateInfo& vertexInput,
                       VkPipelineLayout layout, VkRenderPass renderPass,
                       VkPipeline* pipeline) const;
  // Destroys whichever of the sampler, layouts and pipeline exist.
  void pipeline_destroy(VulkanOverlayObjects* o) const;

  // A device-local 2D font image that copies fill and shaders sample, with
  // its memory and view.
  bool font_image_create(VkFormat format, uint32_t width, uint32_t height, VkImage* image,
                         VkDeviceMemory* memory, VkImageView* view) const;
  void font_image_destroy(VkImage* image, VkDeviceMemory* memory, VkImageView* view) const;
  // Points the set's combined image sampler at the font; nothing without a set.
  void font_set_write(const VulkanOverlayObjects& o) const;
  // Fills the whole font image from `upload` in a one-time command buffer
  // (outside any render pass), waits for the queue, and leaves the image
  // ready for fragment shaders.
  bool font_image_fill(VkCommandPool pool, VkQueue queue, VkBuffer upload, VkImage image,
                       uint32_t width, uint32_t height) const;
};

extern template struct VulkanOverlayDevice<VulkanEntryPoints>;
extern template struct VulkanOverlayDevice<VulkanTextOverlayFunctions>;
