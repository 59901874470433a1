#pragma once
// The "Vulkan" page: the instance's extensions and layers, the physical
// devices, and the chosen device's long text. Choosing a device also makes
// it the Vulkan GPU of the scene-engine demos (vkGpuIndex).
//
// The texts are built by plain functions into bounded page texts, so tests
// can build them from records of their own.

#include <windows.h>

#include <cstddef>

#include "AppUtils.h"
#include "VulkanCollector.h"

// Longest page text and longest line, in characters.
constexpr std::size_t kVulkanPageTextChars = 16383;
constexpr std::size_t kVulkanPageLineChars = 255;

// A page text built line by line: each line is cut to kVulkanPageLineChars
// and ends in CR LF; a line that would not fit any more is dropped.
class VulkanPageText {
public:
  void clear();
  // False when the line was dropped.
  bool appendLine(const char* format, ...) SPECTRINE_PRINTF(2, 3);
  const char* text() const { return m_text; }
  std::size_t length() const { return m_length; }

private:
  char m_text[kVulkanPageTextChars + 1] = {};
  std::size_t m_length = 0;
};

void buildVulkanInstanceText(VulkanPageText& text, const VulkanInfo& info);
void buildVulkanDeviceText(VulkanPageText& text, const VulkanDeviceInfo& device);

// ---- the page (main thread only) ------------------------------------------------

// Fills the instance text, the extension list and the device list once, and
// shows the first device.
void fillVulkanInstanceText(HWND page);
// Shows device i and makes it vkGpuIndex; nothing for i out of range.
void showVulkanDeviceText(HWND page, int i);
// Append one line to the page's instance or device text.
void appendVulkanInstanceLine(const char* line);
void appendVulkanDeviceLine(const char* line);

INT_PTR CALLBACK vulkanOutputDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
