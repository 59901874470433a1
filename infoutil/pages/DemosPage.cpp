// The "3D Demos" tab page (dialog IDD_DEMOS_PAGE).
//
// Index:
//   rules of the page     version text, OpenGL demo requirements, OpenCL rows
//   demo lists            fillDemoList, starting a demo from the page
//   update check          checkForUpdateFromPage
//   page procedure        initDemosPage, buttons, links, list choices

#include "DemosPage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppState.h"
#include "AppUtils.h"
#include "DemoStart.h"
#include "GLCaps.h"
#include "Pages.h"
#include "Probelux.h"
#include "SpectrineUpdate.h"
#include "VersionCheck.h"
#include "demos/DemoLaunch.h"
#include "demos/vorl/VorlDemos.h"
#include "spectrine_page_opencl_res.h"
#include "spectrine_res.h"
#include "version.h"

// Fills three demo lists, remembers the row chosen in each, and starts the chosen demo when its
// button is pressed. A choice travels from the page procedure into gSelection; a start button
// reads it back and hands the row to the launcher of that kind. OpenGL demos first pass a table of
// requirements, OpenCL demos take their devices from the lists of the OpenCL page, and a
// scene-engine demo is refused while another runs. Rows double as indexes into the catalogues, so
// lists and tables must keep the same order.
const char kLatestVersionText[] = "You  have the latest version of Spectrine.";

// ============================================================================
// Rules of the page
// ============================================================================

void formatDemosVersionText(char* text, size_t size, const char* buildDate, const char* buildTime) {
  // A null date or time is printed as empty text, so two nulls give "(build: @)". Text beyond size
  // is cut.
  snprintf(text, size,
           "%s %d.%d.%d (build: %s@%s)\n\n"
           "GPU information utility with OpenGL, OpenCL and Vulkan demos.\n"
           "Brennick - %s",
           "Spectrine", SPECTRINE_VERSION_MAJOR, SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD,
           buildDate ? buildDate : "", buildTime ? buildTime : "", updatecheck::updateHost());
}

namespace {

// Shared by two table rows and by glDemoMissingRequirement's answer for a row outside the table.
const char kNeedsGL20[] = "This demo requires the support of OpenGL 2.0.";

// Plain functions, so that their addresses fit GLDemoFeatureSource. They ask the library at each
// call and cache nothing; WinMain starts the library before it opens the dialog.
bool libraryFeature(int flag) { return Probelux::getInstance()->isOpenGLFeatureSupported(flag); }
bool libraryExtension(const char* name) { return Probelux::getInstance()->isOpenGLExtensionSupported(name); }
int libraryDrawBuffers() { return Probelux::getInstance()->getMaxDrawBuffers(); }
int libraryVertexTextureUnits() { return Probelux::getInstance()->getMaxVertexTextureUnits(); }

} // namespace

const GLDemoFeatureSource& libraryGLDemoFeatures() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const GLDemoFeatureSource source = {libraryFeature, libraryExtension, libraryDrawBuffers,
                                             libraryVertexTextureUnits};
  return source;
}

// A row holds the demo's name, up to two feature flags (0 for an unused slot), an extension, the
// least number of draw buffers and of vertex texture units, and the refusal text. A null text
// means no check at all. The page uses one row number for this table and for glDemoTable, so
// reorder both together.
const GLDemoRequirement kGLDemoRequirements[kGLDemoCount] = {
    {"GL 4.x - Tessellation", {0, 0}, nullptr, 0, 0, nullptr},
    {"GL 3.x - Illuminated Torus", {0, 0}, nullptr, 0, 0, nullptr},
    {"GL 3.x - Triangle of Death", {0, 0}, nullptr, 0, 0, nullptr},
    {"GL 2.1 - Furry Cube", {GLFeatureVersion20, 0}, nullptr, 0, 0, kNeedsGL20},
    {"GL 2.1 - HDR, DoF and RadialBlur", {GLFeatureVersion20, 0}, nullptr, 2, 0,
     "This demo requires the support of OpenGL 2.0 and two render targets."},
    {"GL 2.1 - HW Geometry Instancing", {GLFeatureDrawInstanced, 0}, "GL_EXT_gpu_shader4", 0, 0,
     "This demo requires the support of GL_EXT_gpu_shader4 / GL_ARB_draw_instanced / GL_EXT_draw_instanced."},
    {"GL 2.1 - Soft Shadows", {GLFeatureVersion20, GLFeatureFramebufferObject}, nullptr, 0, 0,
     "This demo requires the support of OpenGL 2.0 and FBO."},
    {"GL 2.1 - GLSL Point Sprite Particles", {GLFeatureVersion20, GLFeaturePointSprite}, nullptr, 0, 0,
     "This demo requires the support of OpenGL 2.0 and Point Sprite."},
    {"GL 2.1 - Vertex Displacement Mapping", {GLFeatureVersion20, 0}, nullptr, 0, 1,
     "This demo requires the support of OpenGL 2.0 and one vertex texture unit."},
    {"GL 2.1 - CEL-SHADING", {GLFeatureVersion20, 0}, nullptr, 0, 0, kNeedsGL20},
    {"GL 1.2 - Simple Mesh", {0, 0}, nullptr, 0, 0, nullptr},
};

// The match is exact and case-sensitive. Null or an unknown name gives -1, which
// glDemoMissingRequirement answers with a refusal.
int findGLDemoRow(const char* demo) {
  if (!demo) return -1;
  for (int row = 0; row < kGLDemoCount; ++row)
    if (strcmp(kGLDemoRequirements[row].demo, demo) == 0) return row;
  return -1;
}

// Null means the demo may start; otherwise the result is the text to show. The answers come from
// source, so the rules can be run without the library.
const char* glDemoMissingRequirement(int row, const GLDemoFeatureSource& source) {
  if (row < 0 || row >= kGLDemoCount) return kNeedsGL20;
  const GLDemoRequirement& r = kGLDemoRequirements[row];
  // Rows without a refusal text pass before source is asked anything.
  if (!r.message) return nullptr;
  bool met = true;
  // Both slots must hold: "Soft Shadows" needs its two flags, while "Furry Cube" has one flag and
  // a 0 that is skipped.
  for (int flag : r.features)
    if (flag != 0 && !source.isFeatureSupported(flag)) met = false;
  if (met && r.extension && !source.isExtensionSupported(r.extension)) met = false;
  // Once a condition has failed, the remaining queries are skipped. The HDR row asks for 2 draw
  // buffers, so a reported 1 refuses it and 2 passes.
  if (met && r.minDrawBuffers > 0 && source.maxDrawBuffers() < r.minDrawBuffers) met = false;
  if (met && r.minVertexTextureUnits > 0 && source.maxVertexTextureUnits() < r.minVertexTextureUnits)
    met = false;
  return met ? nullptr : r.message;
}

ClDemoRow clDemoKindOfRow(int row) {
  if (row < 0 || row >= kCLDemoCount) row = 0;
  // Rows come in pairs, one pair per demo: row 5 gives 5 - 1 = 4, as row 4 does. The ClDemoRow
  // values must therefore be the even row numbers.
  return static_cast<ClDemoRow>(row - row % 2);
}

// The first row of a pair runs on the GPU, the second on the CPU: row 4 is GPU, row 5 is CPU.
int clDemoDeviceTypeOfRow(int row) { return row % 2 == 0 ? kClDeviceTypeGpu : kClDeviceTypeCpu; }

// ============================================================================
// Demo lists
// ============================================================================

namespace {

// The row chosen in each list; 0 after filling.
struct DemoSelection {
  int vorl = 0;
  int gl = 0;
  int cl = 0;
};
// Updated on CBN_SELCHANGE and read by the start buttons. Selecting a row by message sends no such
// notification, so initDemosPage resets it along with the lists.
DemoSelection gSelection;

// For the combo boxes just a storage hint, but for CatalogueNames a hard limit: catalogue rows
// from the 21st on would not be listed.
const int kDemoListRoom = 20;

} // namespace

// Null names give an empty list with its start button disabled. A null entry is added as an empty
// item instead of being skipped, so later items keep their row numbers.
void fillDemoList(HWND page, int listId, int startId, const char* const* names, int count) {
  HWND list = GetDlgItem(page, listId);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  SendMessageA(list, CB_INITSTORAGE, kDemoListRoom, kDemoListRoom * 64);
  for (int i = 0; names && i < count; ++i) {
    const LRESULT item = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i] ? names[i] : ""));
    if (item >= 0) SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(item), i);
  }
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  EnableWindow(GetDlgItem(page, startId), count > 0 && names);
}

namespace {

// The names of a catalogue's first count rows, for fillDemoList.
struct CatalogueNames {
  // Points at the catalogue's own strings without copying them; entries from count on are not set.
  const char* names[kDemoListRoom];
  int count = 0;
  CatalogueNames(const DemoInfo* table, int rows) {
    for (int i = 0; i < rows && i < kDemoListRoom; ++i) names[count++] = table[i].name;
  }
};

void startGLDemoFromPage(HWND page, int row) {
  // Set before the requirement check, so a refused start changes the current catalogue too.
  gAppState.currentDemoCatalogue = glDemoTable;
  const char* missing = glDemoMissingRequirement(row, libraryGLDemoFeatures());
  if (missing) {
    showErrorBox("%s", missing);
    return;
  }
  startGLDemoOfRow(page, row, true);
}

// A null page, or a list with nothing selected, counts as the first entry.
int comboSelectionOr0(HWND page, int id) {
  const LRESULT item = page ? SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0) : CB_ERR;
  return item < 0 ? 0 : static_cast<int>(item);
}

void startCLDemoFromPage(HWND page, int row) {
  gAppState.currentDemoCatalogue = clDemoTable;
  // The devices chosen for the demos on the OpenCL page.
  gAppState.clDemoGpuDeviceIndex = comboSelectionOr0(gAppState.openclPage, IDC_CL_DEMO_GPU_DEVICE);
  gAppState.clDemoCpuDeviceIndex = comboSelectionOr0(gAppState.openclPage, IDC_CL_DEMO_CPU_DEVICE);
  // The launch calls below pass a device type but no index, which is why the two indexes went into
  // gAppState first. Row 5, for example, starts the demo of row 4 with the CPU type.
  const int type = clDemoDeviceTypeOfRow(row);
  switch (clDemoKindOfRow(row)) {
  case CL_DEMO_JULIA: startCLJuliaDemo(page, type, true); break;
  case CL_DEMO_PARTICLES: startCLParticlesDemo(page, type, true); break;
  case CL_DEMO_DEFORMER: startCLSurfaceDeformerDemo(page, type, true); break;
  case CL_DEMO_POSTFX: startCLPostFXDemo(page, type, true); break;
  }
}

// The scene engine's demos, in the runner's order (the item data is the
// runner's index).
struct VorlNames {
  // Points into the titles of the runner's records, so it must not outlive them;
  // terminateVorlDemos frees that list.
  std::vector<const char*> names;
  VorlNames() {
    for (int i = 0; i < getVorlDemoCount(); ++i)
      if (const VorlDemo* demo = getVorlDemo(i)) names.push_back(demo->title.c_str());
  }
  int count() const { return static_cast<int>(names.size()); }
};

void startVorlDemoFromPage(int row) {
  if (isVorlDemoRunning()) {
    showWarningBox("A Vorlune demo is already running...");
    return;
  }
  // A negative index has to become 0 before the cast: -1 would turn into 4294967295.
  const uint32_t gpu = gAppState.vkGpuIndex < 0 ? 0u : static_cast<uint32_t>(gAppState.vkGpuIndex);
  startVorlDemo(row, 800, 600, "Off", 0, gpu);
}

} // namespace

// ============================================================================
// Update check
// ============================================================================

void checkForUpdateFromPage(HWND page) {
  // The check runs on the calling thread, so the page does not respond until checkOnlineVersion
  // returns.
  HWND button = GetDlgItem(page, IDC_DEMOS_UPDATE);
  SetWindowTextA(button, "Checking...");
  // Paints the new caption at once; a normal repaint would have to wait for the message loop,
  // which is blocked during the check.
  UpdateWindow(button);
  const int result = checkOnlineVersion();
  SetWindowTextA(button, "Check for update");
  // Results above kNewerOnline count as a newer version too. Whatever is neither that nor
  // kNotNewer is reported as a failure.
  if (result >= updatecheck::kNewerOnline)
    showUpdateDialog(page);
  else if (result == updatecheck::kNotNewer)
    showInfoBox("%s", kLatestVersionText);
  else
    // A failed check is not an up-to-date version: say so.
    showErrorBox("%s", updateFailureText().c_str());
}

// ============================================================================
// Page procedure
// ============================================================================

namespace {

// A page of the maker's web site ("/vorlune/", ...).
void openSitePath(const char* path) {
  // path must begin with a slash, since none is added after the host. The temporary string lives
  // until shellOpen returns.
  shellOpen((std::string("http://") + updatecheck::updateHost() + path).c_str());
}

void openMakerPage(int page) { shellOpen(updatecheck::webPageAddress(page).c_str()); }

// Returns the position in the list, not the item data, so the lists must stay in the order they
// were filled, unsorted.
int selectionOf(HWND list) {
  const LRESULT item = SendMessageA(list, CB_GETCURSEL, 0, 0);
  return item < 0 ? 0 : static_cast<int>(item);
}

} // namespace

void initDemosPage(HWND page) {
  if (gAppState.demosPageReady) return;
  // The runner's list is read once, here, so initVorlDemos must have run before; WinMain calls it
  // ahead of the main dialog.
  const VorlNames vorl;
  fillDemoList(page, IDC_DEMOS_VORL_LIST, IDC_DEMOS_VORL_START, vorl.names.data(), vorl.count());
  const CatalogueNames gl(glDemoTable, kGLDemoCount), cl(clDemoTable, kCLDemoCount);
  fillDemoList(page, IDC_DEMOS_GL_LIST, IDC_DEMOS_GL_START, gl.names, gl.count);
  fillDemoList(page, IDC_DEMOS_CL_LIST, IDC_DEMOS_CL_START, cl.names, cl.count);
  gSelection = DemoSelection();

  char text[512];
  // The compiler sets both macros when it compiles this source file, so the shown build time moves
  // only when this file is compiled again.
  formatDemosVersionText(text, sizeof(text), __DATE__, __TIME__);
  SetDlgItemTextA(page, IDC_DEMOS_VERSION, text);
  SetDlgItemTextA(page, IDC_DEMOS_UPDATE, "Check for update");
  for (int id : {IDC_DEMOS_HOMEPAGE, IDC_DEMOS_LATEST, IDC_DEMOS_VORL_HOMEPAGE, IDC_DEMOS_VORL_SDK})
    convertStaticToHyperlink(page, id);
  gAppState.demosPageReady = 1;
}

INT_PTR CALLBACK demosPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG:
    initDemosPage(page);
    return TRUE;
  case WM_COMMAND: {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Handled before the test for code 0, which would otherwise drop it. For a control's
    // notification lParam carries the control's window handle.
    if (code == CBN_SELCHANGE) {
      HWND list = reinterpret_cast<HWND>(lParam);
      if (id == IDC_DEMOS_VORL_LIST) gSelection.vorl = selectionOf(list);
      if (id == IDC_DEMOS_GL_LIST) gSelection.gl = selectionOf(list);
      if (id == IDC_DEMOS_CL_LIST) gSelection.cl = selectionOf(list);
      return TRUE;
    }
    // Buttons and hyperlinks both notify with code 0 (BN_CLICKED, STN_CLICKED).
    if (code != 0) return TRUE;
    // An id without a case does nothing, yet the message still counts as handled.
    switch (id) {
    case IDC_DEMOS_VORL_START: startVorlDemoFromPage(gSelection.vorl); break;
    case IDC_DEMOS_GL_START: startGLDemoFromPage(page, gSelection.gl); break;
    case IDC_DEMOS_CL_START: startCLDemoFromPage(page, gSelection.cl); break;
    case IDC_DEMOS_UPDATE: checkForUpdateFromPage(page); break;
    case IDC_DEMOS_HOMEPAGE: openMakerPage(400); break;
    case IDC_DEMOS_LATEST: openMakerPage(401); break;
    case IDC_DEMOS_VORL_HOMEPAGE: openSitePath("/vorlune/"); break;
    case IDC_DEMOS_VORL_SDK: openSitePath("/vorlune/sdk/"); break;
    }
    return TRUE;
  }
  }
  return FALSE;
}
