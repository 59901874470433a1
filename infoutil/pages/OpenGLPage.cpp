// The "OpenGL" tab page (dialog IDD_OPENGL_PAGE) and its two dialogs.
//
// Index:
//   rules of the page     extension lookup, list lines, caps tree texts, memory line
//   controls              bounded texts into controls and out of list boxes
//   summary and lists     showOpenGLSummary, fillOpenGLExtensionList
//   memory line           updateOpenGLMemoryLine (main timer)
//   extension dialog      glExtensionDialogProc
//   caps dialog           glCapsDialogProc, fillGLCapsTree, addGLCapsTreeItem
//   page procedure        caps button, double-click on an extension
//
// Every text goes through a bounded formatter into a buffer of the page's
// own; texts from the driver are never copied unbounded.

#include "OpenGLPage.h"

#include <commctrl.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AppState.h"
#include "AppUtils.h"
#include "Pages.h"
#include "Probelux.h"
#include "spectrine_res.h"

namespace {

// Lookups compare this many characters at most, so two names that agree in their first 127
// characters count as the same extension. A selection name kept in a fixed buffer can still match
// its row if it was cut at 127 or later.
const size_t kExtensionNameCompare = 127;

bool hasText(const char* text) { return text && text[0]; }
const char* orEmpty(const char* text) { return text ? text : ""; }

// Appends to a zero-terminated text, never past its buffer.
void appendText(char* text, size_t size, const char* more) {
  // strnlen stops at size, so a buffer without a terminator counts as full and is left alone. With
  // size 0 the test below is 0 + 1 >= 0, which also returns before anything is written.
  const size_t used = strnlen(text, size);
  if (used + 1 >= size) return;
  // The space left includes the terminator: with a buffer of 10 holding 7 characters, 3 bytes
  // remain and at most 2 characters of the new text are added.
  snprintf(text + used, size - used, "%s", more);
}

} // namespace

// ============================================================================
// Rules of the page
// ============================================================================

int findExtensionRow(const char* name) {
  // Linear search that ends at the table row whose name is null, so that row has to stay last. If
  // a name occurs twice, the first row wins. A null or unknown name gives -1, which callers must
  // test before they index the table.
  if (!name) return -1;
  for (int i = 0; kGLExtensionTable[i].name; ++i)
    if (strncmp(kGLExtensionTable[i].name, name, kExtensionNameCompare) == 0) return i;
  return -1;
}

// Returns the table's own string, not a copy. Null covers both an extension the table does not
// know and a row with no core text, so callers need only one test to leave out the parentheses.
const char* findExtensionSpec(const char* name) {
  const int row = findExtensionRow(name);
  if (row < 0 || !hasText(kGLExtensionTable[row].coreVersion)) return nullptr;
  return kGLExtensionTable[row].coreVersion;
}

namespace {

// One summary line: formatted in a line buffer of its own, then appended. A
// driver text too long for the line is cut, and the line keeps its end.
void appendLine(char* text, size_t size, const char* format, ...) SPECTRINE_PRINTF(3, 4);
void appendLine(char* text, size_t size, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so 256 or more means the line was
  // cut. The last three bytes, 253 to 255, are then overwritten with CR, LF and the terminator:
  // 253 characters of text survive. At exactly 255 the line fitted and is left as it is.
  if (length >= static_cast<int>(sizeof(line))) memcpy(line + sizeof(line) - 3, "\r\n", 3);
  appendText(text, size, line);
}

} // namespace

// Builds the text by repeated appending, each line going after what is already there. When the
// buffer fills up, the line being added is cut and the later ones add nothing, so the order below
// also decides what survives in a small buffer.
void formatOpenGLSummary(char* text, size_t size, const OpenGLSummary& s) {
  if (size == 0) return;
  // appendText measures the text already present, so the buffer must start as an empty string;
  // otherwise the first line would land behind leftover bytes.
  text[0] = '\0';
  appendLine(text, size, "GL_VENDOR: %s\r\n", orEmpty(s.vendor));
  appendLine(text, size, "GL_RENDERER: %s\r\n", orEmpty(s.renderer));
  appendLine(text, size, "GL_VERSION: %s\r\n", orEmpty(s.version));
  appendLine(text, size, "GL_MAX_TEXTURE_SIZE: %d\r\n", s.maxTextureSize);
  appendLine(text, size, "GL_MAX_COLOR_ATTACHMENTS: %d\r\n", s.maxColorAttachments);
  appendLine(text, size, "GL_MAX_TEXTURE_IMAGE_UNITS: %d\r\n", s.maxTextureImageUnits);
  // The level is a float in the API but a whole number in practice, so it is printed without
  // decimals: 64.0f becomes "64".
  appendLine(text, size, "GL_MAX_TESS_GEN_LEVEL: %.0f\r\n", static_cast<double>(s.maxTessGenLevel));
  // These three figures keep their initial 0 when the library supplies nothing, and a 0 drops the
  // line altogether instead of showing a misleading zero.
  if (s.warpSize > 0) appendLine(text, size, "GL_WARP_SIZE_NV: %d\r\n", s.warpSize);
  if (s.warpsPerSm > 0) appendLine(text, size, "GL_WARPS_PER_SM_NV: %d\r\n", s.warpsPerSm);
  if (s.smCount > 0) appendLine(text, size, "GL_SM_COUNT_NV: %d\r\n", s.smCount);
}

// The blank before the parenthesis is part of a contract with extensionNameOfLine, which cuts the
// line there to get the name back. A row for GL_ARB_sync with the core text "3.2" would read
// "GL_ARB_sync (3.2)". Change both functions together.
void formatExtensionLine(char* text, size_t size, const char* name) {
  const char* core = findExtensionSpec(name);
  if (core)
    snprintf(text, size, "%s (%s)", orEmpty(name), core);
  else
    snprintf(text, size, "%s", orEmpty(name));
}

// Reverses formatExtensionLine: "GL_ARB_sync (3.2)" gives "GL_ARB_sync". A line without a blank is
// taken whole, because strcspn then returns its full length, and a null line gives an empty name.
void extensionNameOfLine(const char* line, char* name, size_t size) {
  // Needed before the clamp below: with size 0, size - 1 would wrap around to a huge value and the
  // copy would run past the buffer.
  if (size == 0) return;
  line = orEmpty(line);
  size_t n = strcspn(line, " ");
  // Leaves room for the terminator, which memcpy does not add: a name of 200 characters with a
  // size of 128 is copied as 127.
  if (n >= size) n = size - 1;
  memcpy(name, line, n);
  name[n] = '\0';
}

void formatGLCapsRoot(char* text, size_t size, const char* group, const char* note) {
  if (hasText(note))
    snprintf(text, size, "%s (%s)", orEmpty(group), note);
  else
    snprintf(text, size, "%s", orEmpty(group));
}

// The kind decides which of the value arguments is read; the others are ignored. values3 is read
// for kind 5 only, so it must point to three ints in that case.
void formatGLCapsLimit(char* text, size_t size, const char* name, int kind, int value,
                       const int values3[3], int64_t value64, float valueFloat) {
  name = orEmpty(name);
  switch (kind) {
  case 1: snprintf(text, size, "%s: %d", name, value); break;
  // Prints six decimals, so a limit of 16 appears as "16.000000". The cast only makes explicit the
  // promotion to double that a variadic call does anyway.
  case 2: snprintf(text, size, "%s: %f", name, static_cast<double>(valueFloat)); break;
  // PRId64 supplies the right length modifier for int64_t; a plain %d would read the wrong number
  // of bytes from the argument list.
  case 4: snprintf(text, size, "%s: %" PRId64, name, value64); break;
  case 5: snprintf(text, size, "%s: %d/%d/%d", name, values3[0], values3[1], values3[2]); break;
  default:
    // Writes directly rather than through snprintf, so it has to check for a zero size itself.
    if (size) text[0] = '\0';
    break;
  }
}

// The total decides first: without one, usedMB is ignored and the vendor picks the wording. A
// known total with a used figure of 0 or less shows "N/A", since 0 stands for a missing figure
// here. For example, 8192 and 0 give "Total GPU memory: 8192MB - GPU memory load: N/A".
void formatOpenGLMemoryLine(char* text, size_t size, GLVendorClass vendor, int totalMB, int usedMB) {
  if (totalMB > 0) {
    if (usedMB > 0)
      snprintf(text, size, "Total GPU memory: %dMB - GPU memory load: %dMB", totalMB, usedMB);
    else
      snprintf(text, size, "Total GPU memory: %dMB - GPU memory load: N/A", totalMB);
  } else {
    snprintf(text, size, "%s", vendor == GL_VENDOR_INTEL ? "not available on Intel GPUs" : "not available");
  }
}

// Turns one vendor's figures into a total and a used amount, then leaves the wording to
// formatOpenGLMemoryLine. A vendor that is neither NVIDIA nor AMD keeps 0 for both and so ends in
// a "not available" text.
void openGLMemoryLine(char* text, size_t size, GLVendorClass vendor, const OpenGLMemoryKB& kb) {
  int totalMB = 0, usedMB = 0;
  if (vendor == GL_VENDOR_NVIDIA) {
    totalMB = kb.nvxTotal / 1024;
    // Both figures are truncated to MB before the subtraction. With 8388608 KB in total and
    // 7000000 KB available, that is 8192 - 6835 = 1357 MB used. An available figure of 0 makes the
    // whole total count as used.
    usedMB = totalMB - kb.nvxAvailable / 1024;
  } else if (vendor == GL_VENDOR_AMD) {
    totalMB = kb.amdTotal / 1024;
    usedMB = kb.amdUsed / 1024;
  }
  formatOpenGLMemoryLine(text, size, vendor, totalMB, usedMB);
}

// Version groups first, then the extensions, each a group of the library's
// limit table.
const char* const kGLCapsTreeNodes[] = {
    "GL_VERSION_1_1", "GL_VERSION_1_2", "GL_VERSION_1_3", "GL_VERSION_1_4", "GL_VERSION_2_0",
    "GL_VERSION_3_0", "GL_VERSION_3_1", "GL_VERSION_3_2", "GL_VERSION_3_3", "GL_VERSION_4_0",
    "GL_VERSION_4_1", "GL_VERSION_4_2", "GL_VERSION_4_3", "GL_VERSION_4_4", "GL_VERSION_4_5",
    "GL_AMD_debug_output", "GL_APPLE_vertex_array_range", "GL_ARB_blend_func_extended",
    "GL_ARB_compute_shader", "GL_ARB_debug_output", "GL_ARB_draw_buffers", "GL_ARB_ES2_compatibility",
    "GL_ARB_explicit_uniform_location", "GL_ARB_fragment_program", "GL_ARB_fragment_shader",
    "GL_ARB_framebuffer_no_attachments", "GL_ARB_framebuffer_object", "GL_ARB_geometry_shader4",
    "GL_ARB_gpu_shader5", "GL_ARB_imaging", "GL_ARB_map_buffer_alignment", "GL_ARB_matrix_palette",
    "GL_ARB_multitexture", "GL_ARB_point_parameters", "GL_ARB_sample_shading",
    "GL_ARB_shader_atomic_counters", "GL_ARB_shader_image_load_store", "GL_ARB_shader_subroutine",
    "GL_ARB_shading_language_100", "GL_ARB_sync", "GL_ARB_tessellation_shader",
    "GL_ARB_texture_buffer_object", "GL_ARB_texture_cube_map", "GL_ARB_texture_compression",
    "GL_ARB_texture_gather", "GL_ARB_texture_multisample", "GL_ARB_texture_rectangle",
    "GL_ARB_transform_feedback3", "GL_ARB_uniform_buffer_object", "GL_ARB_vertex_attrib_binding",
    "GL_ARB_vertex_blend", "GL_ARB_vertex_program", "GL_ARB_vertex_shader", "GL_ARB_viewport_array",
    "GL_EXT_bindable_uniform", "GL_EXT_geometry_shader4", "GL_EXT_texture_array",
    "GL_EXT_texture_buffer_object", "GL_EXT_texture_filter_anisotropic", "GL_NV_explicit_multisample",
    "GL_NV_framebuffer_multisample_coverage", "GL_NV_fragment_program", "GL_NV_fragment_program2",
    "GL_NV_geometry_program4", "GL_NV_gpu_program4", "GL_NV_gpu_program5", "GL_NV_light_max_exponent",
    "GL_NV_parameter_buffer_object", "GL_NV_register_combiners", "GL_NV_shader_buffer_load",
    "GL_NV_shader_thread_group", "GL_NV_tessellation_program5", "GL_NV_texture_rectangle",
    "GL_NV_transform_feedback", "GL_NV_vertex_array_range", "GL_NV_vertex_program",
    "GL_NV_vertex_program2_option", "GL_NVX_gpu_memory_info", "GL_PGI_vertex_hints",
    "GL_SGI_color_matrix", "GL_SGIS_color_range", "GL_SGIX_async_histogram", "GL_SGIX_async_pixel",
    "GL_SGIX_texture_range",
};

// ============================================================================
// Controls
// ============================================================================

void readListBoxLine(HWND list, int index, char* text, size_t size) {
  // Used to take the selected extension's line out of the list. The target is emptied first, so
  // every failure below leaves an empty string rather than the text of an earlier selection.
  if (size == 0) return;
  text[0] = '\0';
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // LB_ERR is the answer to an index the list does not have. Returning here also keeps a negative
  // length out of the size computation below.
  if (length == LB_ERR || length < 0) return;
  // The line can be longer than the caller's buffer (a driver may name an
  // extension at any length): read it whole, keep what fits.
  std::vector<char> line(static_cast<size_t>(length) + 1, '\0');
  // LB_GETTEXT takes no buffer size and writes the whole string with its terminator, which is why
  // the buffer is sized from LB_GETTEXTLEN plus 1.
  if (SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.data())) ==
      LB_ERR)
    return;
  snprintf(text, size, "%s", line.data());
}

namespace {

// Sets the text only when it changed, so that the once-a-second memory line
// does not flicker.
void setText(HWND wnd, const char* text) {
  // The comparison sees at most 511 characters of the control's text. A longer text would always
  // look different and be set again on each call; the memory line comes from a 256-byte buffer and
  // stays below that.
  char current[512] = "";
  GetWindowTextA(wnd, current, sizeof(current));
  if (strcmp(current, text) != 0) SetWindowTextA(wnd, text);
}

void setItemTextf(HWND dlg, int id, const char* format, ...) SPECTRINE_PRINTF(3, 4);
// Formats into a fixed buffer, so a control filled this way shows at most 511 characters;
// vsnprintf cuts the rest and still terminates the text.
void setItemTextf(HWND dlg, int id, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  SetDlgItemTextA(dlg, id, text);
}

// GL_MAX_COLOR_ATTACHMENTS from the limit table (the EXT name on contexts
// that only have the extension); 0 when the context has neither.
int maxColorAttachments() {
  // Tries the core name first and goes on to the EXT name if the limit is not found, cannot be
  // read, or is not of kind 1. The kind matters because only kind 1 delivers its figure in value.
  Probelux* plx = Probelux::getInstance();
  for (const char* name : {"GL_MAX_COLOR_ATTACHMENTS", "GL_MAX_COLOR_ATTACHMENTS_EXT"}) {
    int index = -1;
    int kind = 0, value = 0;
    if (plx->findGLCap(name, &index) &&
        plx->getGLCap(index, nullptr, &kind, &value, nullptr, nullptr, nullptr, nullptr) && kind == 1)
      return value;
  }
  return 0;
}

} // namespace

// ============================================================================
// Summary and lists
// ============================================================================

void showOpenGLSummary(HWND page) {
  // The flag makes this a one-time fill: later calls return before the library is asked or a
  // control is touched. It is set at the very end, after the summary, lists and titles are in
  // place.
  if (gAppState.openglPageReady) return;
  Probelux* plx = Probelux::getInstance();
  OpenGLSummary summary;
  summary.vendor = plx->getOpenGLVendor();
  summary.renderer = plx->getOpenGLRenderer();
  summary.version = plx->getOpenGLVersionString();
  summary.maxTextureSize = plx->getMaxTextureSize();
  summary.maxColorAttachments = maxColorAttachments();
  summary.maxTextureImageUnits = plx->getMaxTextureImageUnits();
  summary.maxTessGenLevel = plx->getMaxTessGenLevel();
  // The three fields start at 0 in OpenGLSummary, so figures that this call does not write stay 0
  // and formatOpenGLSummary leaves their lines out.
  plx->getNvShaderThreadGroupInfo(&summary.warpSize, &summary.warpsPerSm, &summary.smCount);
  char text[2048];
  formatOpenGLSummary(text, sizeof(text), summary);
  SetDlgItemTextA(page, IDC_GL_SUMMARY, text);

  fillOpenGLExtensionList(page);
  // The first number is the same library count that drives the loop in fillOpenGLExtensionList, so
  // the title agrees with the lines requested for the list. The cast matches the unsigned count to
  // %d.
  setItemTextf(page, IDC_GL_EXTENSIONS_GROUP, "  OpenGL extensions: %d (GL=%d, WGL=%d)  ",
               static_cast<int>(plx->getNumOpenGLExtensions()), plx->getNumGLExtensions(),
               plx->getNumWGLExtensions());
  gAppState.openglPageReady = 1;
}

// Has no run-once guard of its own; it empties both list boxes before filling them, so calling it
// again replaces the lines instead of doubling them.
void fillOpenGLExtensionList(HWND page) {
  Probelux* plx = Probelux::getInstance();
  char line[256];

  HWND list = GetDlgItem(page, IDC_GL_EXTENSIONS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 100, 0);
  // Reserves memory for about 200 lines of 64 bytes, so that the list box does not have to grow at
  // each insertion. It is a hint and no limit: further or longer lines are still accepted.
  SendMessageA(list, LB_INITSTORAGE, 200, 200 * 64);
  const unsigned int count = plx->getNumOpenGLExtensions();
  for (unsigned int i = 0; i < count; ++i) {
    // The core version is added for display here. The same line buffer serves each extension in
    // turn, which works because a list box with strings keeps its own copy.
    formatExtensionLine(line, sizeof(line), plx->getOpenGLExtensionName(i));
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  // An index of -1 clears the selection. LB_GETCURSEL then answers LB_ERR until the user picks a
  // line, and openExtensionDialog relies on that.
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);

  HWND spirv = GetDlgItem(page, IDC_GL_SPIRV);
  SendMessageA(spirv, LB_RESETCONTENT, 0, 0);
  SendMessageA(spirv, LB_SETHORIZONTALEXTENT, 100, 0);
  SendMessageA(spirv, LB_INITSTORAGE, 50, 50 * 64);
  const unsigned int spirvCount = plx->getNumOpenGLSpirvExtensions();
  for (unsigned int i = 0; i < spirvCount; ++i) {
    // SPIR-V names go in without a core version, since they are not looked up in the extension
    // table.
    snprintf(line, sizeof(line), "%s", orEmpty(plx->getOpenGLSpirvExtensionName(i)));
    SendMessageA(spirv, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  SendMessageA(spirv, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  setItemTextf(page, IDC_GL_SPIRV_TITLE, "SPIR-V extensions (OpenGL 4.6+): %u", spirvCount);
}

// ============================================================================
// Memory line
// ============================================================================

void updateOpenGLMemoryLine() {
  // The timer can fire while there is no page window; nothing is read from the driver in that
  // case.
  HWND page = gAppState.openglPage;
  if (!page) return;
  Probelux* plx = Probelux::getInstance();
  const GLVendorClass vendor = classifyOpenGLVendor(plx->getOpenGLVendor());
  OpenGLMemoryKB kb;
  // Only the figures of the detected vendor are queried. The rest keep the struct's zeros, which
  // openGLMemoryLine does not look at for that vendor.
  if (vendor == GL_VENDOR_NVIDIA) {
    kb.nvxTotal = plx->getNvxTotalAvailableVideoMemory();
    kb.nvxAvailable = plx->getNvxCurrentAvailableVideoMemory();
  } else if (vendor == GL_VENDOR_AMD) {
    kb.amdTotal = plx->getAmdTotalVideoMemory();
    kb.amdUsed = plx->getAmdUsedVideoMemory();
  }
  char text[256];
  openGLMemoryLine(text, sizeof(text), vendor, kb);
  setText(GetDlgItem(page, IDC_GL_MEMORY_GROUP), "OpenGL memory");
  setText(GetDlgItem(page, IDC_GL_MEMORY), text);
}

// ============================================================================
// Extension dialog
// ============================================================================

INT_PTR CALLBACK glExtensionDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG: {
    char caption[128];
    snprintf(caption, sizeof(caption), "%s OpenGL Extension", "Spectrine");
    SetWindowTextA(dlg, caption);
    setItemTextf(dlg, IDC_GL_DIALOG_RENDERER, "GL_RENDERER: %s",
                 orEmpty(Probelux::getInstance()->getOpenGLRenderer()));
    char name[sizeof(gAppState.glExtensionSelectionName)];
    // The stored line may carry the core version in parentheses, which would never match a table
    // name, so it is reduced to the bare name for the lookup. The dialog itself shows the full
    // line.
    extensionNameOfLine(gAppState.glExtensionSelectionName, name, sizeof(name));
    gAppState.glExtensionSelection = findExtensionRow(name);
    SetDlgItemTextA(dlg, IDC_GL_EXTENSION_LINE, gAppState.glExtensionSelectionName);
    const int row = gAppState.glExtensionSelection;
    // An extension missing from the table has row -1, and the row test must come first to keep
    // that out of the array index. Such an extension, or one without a link, gets a disabled
    // button.
    EnableWindow(GetDlgItem(dlg, IDC_GL_EXTENSION_LINK), row >= 0 && hasText(kGLExtensionTable[row].link));
    return TRUE;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      // Ends the modal loop started by DialogBoxParamA, which returns this id; openExtensionDialog
      // does not use it.
      EndDialog(dlg, LOWORD(wParam));
      return TRUE;
    case IDC_GL_EXTENSION_LINK: {
      const int row = gAppState.glExtensionSelection;
      if (row >= 0 && row < kGLExtensionRowCount && hasText(kGLExtensionTable[row].link))
        shellOpen(kGLExtensionTable[row].link);
      return TRUE;
    }
    }
    break;
  }
  return FALSE;
}

// ============================================================================
// Caps dialog
// ============================================================================

void addGLCapsTreeItem(HWND tree, const char* group, const char* text) {
  Probelux* plx = Probelux::getInstance();
  int first = 0;
  // The limits of one group lie next to each other in the library's table, so a start index and a
  // count describe them: first = 40 and count = 3 mean indices 40, 41 and 42.
  const int count = plx->countGLCapsByGroup(group, &first);
  if (count <= 0) return;

  // One buffer and one insert structure serve the root and all its children. The tree view copies
  // the text during TVM_INSERTITEMA, so the buffer can be overwritten straight afterwards.
  char line[256];
  formatGLCapsRoot(line, sizeof(line), group, text);
  TVINSERTSTRUCTA insert = {};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = line;
  const HTREEITEM root = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  // Without a root handle the children would be inserted with a null parent, which the tree view
  // treats as the top level.
  if (!root) return;

  for (int k = 0; k < count; ++k) {
    char name[128] = "";
    int kind = 0, value = 0, values3[3] = {0, 0, 0};
    int64_t value64 = 0;
    float valueFloat = 0.0f;
    // A limit that cannot be read still gets a child with empty text, so the number of children
    // inserted follows the group's count.
    if (plx->getGLCap(first + k, name, &kind, &value, values3, &value64, &valueFloat, nullptr))
      formatGLCapsLimit(line, sizeof(line), name, kind, value, values3, value64, valueFloat);
    else
      line[0] = '\0';
    insert.hParent = root;
    insert.item.pszText = line;
    SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
  }
}

// Only adds items and does not clear the tree, so it is meant to run once per window, from
// WM_INITDIALOG. A second call on the same window would append every group again.
void fillGLCapsTree(HWND capsDialog) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HWND tree = GetDlgItem(capsDialog, IDC_GL_CAPS_TREE);
  // The array's length is fixed at 84 in the header. Adding or removing a group means changing
  // that count too: with fewer names than the count, the remaining entries would be null pointers
  // and reach strncmp.
  for (const char* group : kGLCapsTreeNodes) {
    // The extension's version text comes from the extension table, so that
    // the tree and the extension list never disagree.
    const bool versionGroup = strncmp(group, "GL_VERSION_", 11) == 0;
    addGLCapsTreeItem(tree, group, versionGroup ? nullptr : findExtensionSpec(group));
  }
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, 0);
}

INT_PTR CALLBACK glCapsDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG: {
    char caption[128];
    snprintf(caption, sizeof(caption), "%s OpenGL Caps List", "Spectrine");
    SetWindowTextA(dlg, caption);
    setItemTextf(dlg, IDC_GL_DIALOG_RENDERER, "GL_RENDERER: %s",
                 orEmpty(Probelux::getInstance()->getOpenGLRenderer()));
    // Works on dlg because gAppState.glCapsDialog is not set yet: CreateDialogParamA sends
    // WM_INITDIALOG before it returns the handle.
    fillGLCapsTree(dlg);
    return TRUE;
  }
  // This dialog is modeless, so EndDialog does not apply. Hiding keeps the filled tree, and the
  // next press of the button need not read the limits again.
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      // Kept for the next press of the page's button; destroyed at shutdown.
      ShowWindow(dlg, SW_HIDE);
      return TRUE;
    }
    break;
  // Clearing the stored handle lets showGLCapsDialog create a new window instead of using a
  // destroyed one. The comparison leaves the handle alone if it belongs to another window.
  case WM_DESTROY:
    // Also destroyed with the main dialog, which owns it.
    if (gAppState.glCapsDialog == dlg) gAppState.glCapsDialog = nullptr;
    break;
  }
  return FALSE;
}

// ============================================================================
// Page procedure
// ============================================================================

namespace {

// One caps window for the whole run: a second press brings it forward.
void showGLCapsDialog(HWND page) {
  if (!gAppState.glCapsDialog) {
    // The tree view class has to be registered before the dialog is created, because dialog
    // creation normally fails when a control in the template has an unknown class.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    gAppState.glCapsDialog =
        CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_GL_CAPS), page, glCapsDialogProc, 0);
    // A failed creation leaves the handle null, so the next press of the button tries again.
    if (!gAppState.glCapsDialog) return;
  }
  HWND caps = gAppState.glCapsDialog;
  // SW_SHOW would leave a minimized window minimized, so that case needs SW_RESTORE. Both also
  // bring back a window that was hidden by its OK or Cancel button.
  ShowWindow(caps, IsIconic(caps) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(caps);
}

// Passes the selection on as text rather than as an index, so the dialog does not depend on list
// positions matching the library's or the table's order.
void openExtensionDialog(HWND page) {
  HWND list = GetDlgItem(page, IDC_GL_EXTENSIONS);
  const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return;
  // Must come before DialogBoxParamA, whose WM_INITDIALOG reads this name. The dialog is modal to
  // the page, so the page's list cannot be used to change the selection while it is open.
  readListBoxLine(list, static_cast<int>(selected), gAppState.glExtensionSelectionName,
                  sizeof(gAppState.glExtensionSelectionName));
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_GL_EXTENSION), page, glExtensionDialogProc, 0);
}

} // namespace

// Returns TRUE for the messages it handles and FALSE otherwise, which leaves the rest to the
// dialog manager. The notification code is checked along with the control id, because a list box
// also reports events such as selection changes through WM_COMMAND.
INT_PTR CALLBACK openglPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    showOpenGLSummary(page);
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDC_GL_CAPS_BUTTON && HIWORD(wParam) == BN_CLICKED) {
      showGLCapsDialog(page);
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_GL_EXTENSIONS && HIWORD(wParam) == LBN_DBLCLK) {
      openExtensionDialog(page);
      return TRUE;
    }
    break;
  }
  return FALSE;
}
