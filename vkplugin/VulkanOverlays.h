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

struct VulkanImGuiOverlay {
  bool initialized = false;
  VulkanPLugin* plugin = nullptr;
  VulkanGpuContext* ctx = nullptr;
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkRenderPass render_pass = VK_NULL_HANDLE; // "rp1" when the overlay was made
  VkCommandBuffer command_buffer = VK_NULL_HANDLE; // of the draw in progress

  VkSampler sampler = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;

  VkImage font_image = VK_NULL_HANDLE;
  VkDeviceMemory font_memory = VK_NULL_HANDLE;
  VkImageView font_view = VK_NULL_HANDLE;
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
};

struct VulkanTextOverlay {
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
  VkSampler sampler = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;

  VkImage font_image = VK_NULL_HANDLE;
  VkDeviceMemory font_memory = VK_NULL_HANDLE;
  VkImageView font_view = VK_NULL_HANDLE;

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
