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
