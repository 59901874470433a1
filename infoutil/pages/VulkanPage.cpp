// The "Vulkan" tab page (dialog IDD_VULKAN_PAGE) and its output window
// (dialog IDD_VULKAN_OUTPUT).
//
// Every line goes through one bounded line buffer: driver texts (device and
// driver names, driver info) are cut, never copied past it.

#include "VulkanPage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AppState.h"
#include "Pages.h"
#include "VulkanCapsTable.h"
#include "spectrine_page_vulkan_res.h"

namespace {

// PCI vendor ID that decides whether the device text gets the extra line with the driver version
// split into major and minor.
const uint32_t kVendorNvidia = 0x10DE;

// Both texts stay at file scope, so the append functions below can add lines to what a build left
// there. A new build clears its text first.
VulkanPageText gInstanceText;
VulkanPageText gDeviceText;

// A fixed driver text that need not be zero-terminated.
int fixedLength(const char* text, std::size_t size) {
  // The result feeds the precision of "%.*s", which must be an int. strnlen stops at the array's
  // size, so a name that fills the whole array with no zero is still read within its bounds.
  return static_cast<int>(strnlen(text, size));
}

void appendExtension(VulkanPageText& t, const char* prefix, int number,
                     const VulkanExtensionInfo& e) {
  // With prefix " ", number 3, name "VK_KHR_surface" and version 25 the line reads " 3/
  // VK_KHR_surface (ver:25)".
  t.appendLine("%s%d/ %s (ver:%u)", prefix, number, e.name.c_str(), e.specVersion);
}

void appendLayer(VulkanPageText& t, const char* prefix, int number, const VulkanLayerInfo& l) {
  t.appendLine("%s%d/ %s (spec:%u.%u.%u, impl:%u)", prefix, number, l.name.c_str(), l.specMajor,
               l.specMinor, l.specPatch, l.implementationVersion);
}

void appendDriverProperties(VulkanPageText& t, const VkPhysicalDeviceDriverPropertiesKHR& p) {
  const uint32_t id = static_cast<uint32_t>(p.driverID);
  const VkConformanceVersion& cv = p.conformanceVersion;
  t.appendLine("%s", "");
  t.appendLine("- driver properties (VK_KHR_driver_properties):");
  t.appendLine("  -> driver name: %.*s", fixedLength(p.driverName, sizeof(p.driverName)),
               p.driverName);
  t.appendLine("  -> driver ID: %s (%d)", vulkanDriverIdName(id), static_cast<int>(p.driverID));
  // Shown as major.minor.patch.subminor.
  t.appendLine("  -> driver conformance version: %d.%d.%d.%d:", cv.major, cv.minor, cv.patch,
               cv.subminor);
  t.appendLine("  -> driver info: %.*s", fixedLength(p.driverInfo, sizeof(p.driverInfo)),
               p.driverInfo);
}

void setEditText(HWND page, int id, const VulkanPageText& t) {
  // A multi-line edit control breaks lines at CR LF, which is why appendLine ends its lines that
  // way instead of with a bare LF.
  SetDlgItemTextA(page, id, t.text());
}

} // namespace

// ============================================================================
// Page texts
// ============================================================================

void VulkanPageText::clear() {
  // Resetting the first character and the length is enough: appendLine writes a new terminator
  // after every line it keeps, so old characters further on are not seen through text().
  m_text[0] = '\0';
  m_length = 0;
}

bool VulkanPageText::appendLine(const char* format, ...) {
  char line[kVulkanPageLineChars + 1];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n < 0) return false;
  // vsnprintf returns the length the full text would have had, not what was stored: a text of 300
  // characters returns 300 while line holds 255. The length is therefore measured in the buffer
  // itself.
  const std::size_t lineLength = strnlen(line, sizeof(line));
  // The 2 is for CR LF; the terminator has its own extra element in m_text. With 16200 characters
  // stored, a line of 181 still fits exactly (16383) and one of 182 is dropped whole. A shorter
  // line may still fit after a dropped one.
  if (m_length + lineLength + 2 > kVulkanPageTextChars) return false;
  std::memcpy(m_text + m_length, line, lineLength);
  m_length += lineLength;
  m_text[m_length++] = '\r';
  m_text[m_length++] = '\n';
  m_text[m_length] = '\0';
  return true;
}

void buildVulkanInstanceText(VulkanPageText& t, const VulkanInfo& info) {
  t.clear();
  // size_t and unsigned long differ in width on 64-bit Windows, so counts are cast to match "%lu".
  t.appendLine("Instance extensions: %lu", static_cast<unsigned long>(info.instanceExtensions.size()));
  int number = 0;
  for (const VulkanExtensionInfo& e : info.instanceExtensions) appendExtension(t, " ", ++number, e);
  t.appendLine("%s", "");
  t.appendLine("Instance layers: %lu", static_cast<unsigned long>(info.instanceLayers.size()));
  number = 0;
  for (const VulkanLayerInfo& l : info.instanceLayers) appendLayer(t, " ", ++number, l);
}

void buildVulkanDeviceText(VulkanPageText& t, const VulkanDeviceInfo& d) {
  t.clear();
  t.appendLine("- name: %s", d.name.c_str());
  // "%4X" pads with blanks, not zeros: 0x10DE prints "10DE" and 0x2 prints "   2".
  t.appendLine("- device id: %4X - %4X", d.vendorId, d.deviceId);
  t.appendLine("- device type: %s", d.deviceTypeName.c_str());
  t.appendLine("- driver version (raw): %u", d.driverVersion);
  if (d.vendorId == kVendorNvidia)
    t.appendLine("- driver version (NVIDIA): %u.%u", d.nvDriverMajor, d.nvDriverMinor);
  t.appendLine("- API version: %d.%d.%d", static_cast<int>(d.apiMajor),
               static_cast<int>(d.apiMinor), static_cast<int>(d.apiPatch));

  // Vulkan's driver IDs start at 1, so 0 means the properties were not filled in and the whole
  // block is left out.
  if (static_cast<int>(d.driverProperties.driverID) > 0) appendDriverProperties(t, d.driverProperties);

  t.appendLine("%s", "");
  t.appendLine("- memory heap count: %lu", static_cast<unsigned long>(d.memoryHeaps.size()));
  int number = 0;
  for (const VulkanMemoryHeapInfo& h : d.memoryHeaps)
    t.appendLine(" heap%d: %lluMB", ++number, static_cast<unsigned long long>(h.sizeMB));

  t.appendLine("%s", "");
  t.appendLine("- memory type count: %lu", static_cast<unsigned long>(d.memoryTypes.size()));
  for (const VulkanMemoryTypeInfo& m : d.memoryTypes) {
    t.appendLine(" mem type %u - heap index : %u - property flag : %u", m.index, m.heapIndex,
                 m.propertyFlags);
    for (const std::string& name : m.propertyNames) t.appendLine(" > mem property: %s", name.c_str());
  }

  t.appendLine("%s", "");
  t.appendLine("- extensions: %lu", static_cast<unsigned long>(d.extensions.size()));
  number = 0;
  for (const VulkanExtensionInfo& e : d.extensions) appendExtension(t, "  ", ++number, e);

  t.appendLine("%s", "");
  t.appendLine("- layers: %lu", static_cast<unsigned long>(d.layers.size()));
  number = 0;
  for (const VulkanLayerInfo& l : d.layers) appendLayer(t, "  ", ++number, l);

  t.appendLine("%s", "");
  t.appendLine("- features:");
  for (const VulkanFeatureRow& row : kVulkanFeatures)
    t.appendLine("  %s: %s", row.name, vulkanFeatureEnabled(d.features, row) ? "true" : "false");

  t.appendLine("%s", "");
  t.appendLine("- limits:");
  for (const VulkanLimitRow& row : kVulkanLimits) {
    // The limit is formatted into a buffer of the page's line size and then passed through "%s",
    // so no character of it is taken as a conversion.
    char line[kVulkanPageLineChars + 1];
    formatVulkanLimitLine(line, sizeof(line), d.limits, row);
    t.appendLine("%s", line);
  }
}

// ============================================================================
// The page
// ============================================================================

void appendVulkanInstanceLine(const char* line) { gInstanceText.appendLine("%s", line ? line : ""); }
// A null line counts as an empty one. The text goes through "%s", so percent signs in it are
// printed as they are.
void appendVulkanDeviceLine(const char* line) { gDeviceText.appendLine("%s", line ? line : ""); }

void showVulkanDeviceText(HWND page, int i) {
  const VulkanInfo* info = getVulkanInfo();
  // This test also covers an empty device list: index 0 is then out of range, and neither
  // vkGpuIndex nor the shown text changes.
  if (!info || i < 0 || static_cast<std::size_t>(i) >= info->devices.size()) return;
  gAppState.vkGpuIndex = i;
  buildVulkanDeviceText(gDeviceText, info->devices[static_cast<std::size_t>(i)]);
  setEditText(page, IDC_VK_DEVICE_TEXT, gDeviceText);
}

void fillVulkanInstanceText(HWND page) {
  // The page is filled by the first call alone; once the flag is set, later calls return here and
  // leave the lists and the selection as they are.
  if (gAppState.vulkanPageReady) return;
  static const VulkanInfo kNothing;
  const VulkanInfo* found = getVulkanInfo();
  // With nothing collected the loops below run over an empty record: the lists stay empty and the
  // counts read 0, with no separate branch needed.
  const VulkanInfo& info = found && isVulkanInfoReady() ? *found : kNothing;

  buildVulkanInstanceText(gInstanceText, info);
  setEditText(page, IDC_VK_INSTANCE_TEXT, gInstanceText);

  HWND list = GetDlgItem(page, IDC_VK_INSTANCE_EXTENSIONS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 200, 0);
  // Reserves memory for 20 items at 64 bytes each. This is a hint for speed, not a limit on the
  // list.
  SendMessageA(list, LB_INITSTORAGE, 20, 20 * 64);
  int number = 0;
  for (const VulkanExtensionInfo& e : info.instanceExtensions) {
    char item[kVulkanPageLineChars + 1];
    snprintf(item, sizeof(item), "%d/ %s (ver:%u)", ++number, e.name.c_str(), e.specVersion);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }

  HWND combo = GetDlgItem(page, IDC_VK_DEVICE_LIST);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_INITSTORAGE, 20, 20 * 64);
  for (std::size_t i = 0; i < info.devices.size(); ++i) {
    char item[kVulkanPageLineChars + 1];
    snprintf(item, sizeof(item), "%d: %s", static_cast<int>(i) + 1, info.devices[i].name.c_str());
    // CB_ADDSTRING returns the position the item really got, or a negative value on failure. The
    // device index is stored as item data, so the selection handler does not depend on position
    // and index being equal.
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  // Selecting an item by message sends no CBN_SELCHANGE, so the first device has to be shown by
  // the direct call below.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);

  showVulkanDeviceText(page, 0);
  gAppState.vulkanPageReady = 1;
}

INT_PTR CALLBACK vulkanOutputDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  // Forgets the handle when the window goes away, so the next click on the output button creates a
  // new window instead of using a dead handle. The comparison leaves the handle of another window
  // alone.
  if (msg == WM_DESTROY && gAppState.vulkanOutputDialog == dialog) {
    gAppState.vulkanOutputDialog = nullptr;
    return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK vulkanPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    fillVulkanInstanceText(page);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDC_VK_OUTPUT_BUTTON && HIWORD(wParam) == BN_CLICKED) {
    // At most one output window is kept: the first click creates it, later clicks show the same
    // one again. If creation fails the handle stays null and the next click tries again.
    if (!gAppState.vulkanOutputDialog)
      gAppState.vulkanOutputDialog = CreateDialogParamA(
          gAppState.hInstance, MAKEINTRESOURCEA(IDD_VULKAN_OUTPUT), page, vulkanOutputDialogProc, 0);
    if (gAppState.vulkanOutputDialog) ShowWindow(gAppState.vulkanOutputDialog, SW_SHOW);
    return TRUE;
  }
  if (LOWORD(wParam) == IDC_VK_DEVICE_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
    HWND combo = GetDlgItem(page, IDC_VK_DEVICE_LIST);
    const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when nothing is selected. Otherwise the item data holds
    // the device index that fillVulkanInstanceText stored.
    if (sel >= 0) showVulkanDeviceText(page, static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, sel, 0)));
    return TRUE;
  }
  return FALSE;
}
