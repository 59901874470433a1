// The OpenGL page of the real spectrine.exe under Wine: its texts against
// what the OpenGL driver answers this test through the same API, a capture
// of the page, the extension detail dialog, and the one "OpenGL Caps"
// window with its limit tree.
#include "SpectrineRun.h"

#include <GL/gl.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gpupage;

// Control identifiers (resources/spectrine_page_opengl_res.h).
enum {
  kOpenGLPage = 131,
  kSummary = 1305,
  kMemoryGroup = 1281,
  kMemory = 1032,
  kExtensionsGroup = 1043,
  kExtensions = 1047,
  kSpirvTitle = 1304,
  kSpirv = 1048,
  kCapsButton = 1041,
  // Read in two places: the extension detail dialog and the caps window both carry their renderer
  // line under this number.
  kDialogRenderer = 1283,
  // Same number as kSpirv without a clash, because an identifier has to be unique only within its
  // parent window. kSpirv is looked up in the page, this one in the detail dialog.
  kExtensionLine = 1048,
  kExtensionLink = 1050,
  kCapsTree = 1270,
};

// Both titles are compared as whole strings when the tests look for the windows, so a changed
// title shows up as a window that was not found.
const char kCapsTitle[] = "Spectrine OpenGL Caps List";
const char kExtensionTitle[] = "Spectrine OpenGL Extension";

// ---- what the driver answers this test -------------------------------------------

#define GL_NUM_EXTENSIONS_ 0x821D
// The Windows gl.h stops at OpenGL 1.1 and lacks these names. The trailing underscore keeps them
// apart from a header that does define them.
#define GL_MAX_COLOR_ATTACHMENTS_ 0x8CDF
#define GL_MAX_TEXTURE_IMAGE_UNITS_ 0x8872
#define GL_MAX_TESS_GEN_LEVEL_ 0x8E7E
#define GL_NUM_SPIR_V_EXTENSIONS_ 0x9554

// Every field has a neutral start value, so a run without a context gives empty strings and zeros.
// GLPage::SetUp takes the empty renderer as the sign of that.
struct GLFacts {
  std::string vendor, renderer, version;
  int maxTextureSize = 0, maxColorAttachments = 0, maxTextureImageUnits = 0, maxTessGenLevel = 0;
  int spirvCount = 0;
  std::vector<std::string> glNames;    // glGetStringi, in order
  std::set<std::string> wglNames;      // both WGL extension strings
};

// Splits at white space and merges into the set, so a name that stands in both WGL strings counts
// once. A null text adds nothing.
void addWords(const char* text, std::set<std::string>& out) {
  if (!text) return;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.insert(word);
}

// Makes its own window and context, and all queries run while gl is in scope, since both the GL
// calls and wglGetProcAddress need a current context. The strings are copied into the result,
// which therefore outlives the context.
GLFacts queryGL() {
  GLFacts f;
  testdrv::GLWindow gl;
  if (!gl.current()) return f;
  f.vendor = testdrv::glText(GL_VENDOR);
  f.renderer = testdrv::glText(GL_RENDERER);
  f.version = testdrv::glText(GL_VERSION);
  // A name the driver does not know raises a GL error and leaves the target as it was, so that
  // limit stays at the 0 it started with.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &f.maxTextureSize);
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_, &f.maxColorAttachments);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_, &f.maxTextureImageUnits);
  glGetIntegerv(GL_MAX_TESS_GEN_LEVEL_, &f.maxTessGenLevel);
  glGetIntegerv(GL_NUM_SPIR_V_EXTENSIONS_, &f.spirvCount);
  // Each call hands back and clears one recorded error, so the loop runs until those left by
  // unknown limits above are gone.
  while (glGetError() != GL_NO_ERROR) {
  }
  using GetStringi = const GLubyte*(APIENTRY*)(GLenum, GLuint);
  // The function is newer than OpenGL 1.1 and so not exported by opengl32.dll; the driver's
  // pointer has to be asked for at run time. It may be null, which the loop condition below checks
  // before the first call.
  auto getStringi = reinterpret_cast<GetStringi>(reinterpret_cast<void*>(wglGetProcAddress("glGetStringi")));
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS_, &n);
  for (GLint i = 0; getStringi && i < n; ++i)
    if (const GLubyte* s = getStringi(GL_EXTENSIONS, i)) f.glNames.push_back(reinterpret_cast<const char*>(s));
  using WglExtensionsArb = const char*(WINAPI*)(HDC);
  using WglExtensionsExt = const char*(WINAPI*)();
  // The two entry points differ in their parameters: the ARB one takes a device context, the EXT
  // one none. Each needs its own pointer type, and either may be missing.
  auto arb = reinterpret_cast<WglExtensionsArb>(
      reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
  auto ext = reinterpret_cast<WglExtensionsExt>(
      reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringEXT")));
  if (arb) addWords(arb(gl.dc), f.wglNames);
  if (ext) addWords(ext(), f.wglNames);
  return f;
}

// ---- the program ----------------------------------------------------------------

std::vector<std::string> listLines(HWND list) {
  std::vector<std::string> out;
  for (int i = 0; i < testdrv::listBoxCount(list); ++i) out.push_back(testdrv::listBoxText(list, i));
  return out;
}

// Cuts at the first blank: "GL_ARB_framebuffer_object (OpenGL 3.0)" gives
// "GL_ARB_framebuffer_object". Without a blank, find returns npos and substr keeps the whole line.
std::string nameOfLine(const std::string& line) { return line.substr(0, line.find(' ')); }

// Visible top-level windows of the process with the title.
std::vector<HWND> windowsTitled(DWORD pid, const std::string& title) {
  // Hidden windows are left out on purpose: the caps test counts a window that was closed but kept
  // for later as gone.
  std::vector<HWND> out;
  for (HWND w : testdrv::topLevelWindows(pid))
    if (IsWindowVisible(w) && testdrv::windowText(w) == title) out.push_back(w);
  return out;
}

// Reads tree items of another process through memory lent in that process.
class RemoteTree {
public:
  // Windows does not carry tree-view structures across processes, so the pointer in TVM_GETITEMA
  // must be valid in the program that owns the tree. The process handle is borrowed and has to
  // stay open until the destructor has freed the block.
  RemoteTree(HWND tree, HANDLE process) : m_tree(tree), m_process(process) {
    // One block serves all reads: the TVITEMA lies at offset 0, the text buffer at offset 1024
    // with 1024 bytes. Allocation can fail, so callers check ready() before reading.
    m_remote = VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteTree() {
    if (m_remote) VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
  }
  bool ready() const { return m_remote != nullptr; }

  // Needs no lent memory, because item handles travel as plain numbers. On a timeout r is still 0,
  // which the loops in read() take as the end of the items.
  HTREEITEM next(HTREEITEM item, UINT how) const {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(m_tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item), SMTO_NORMAL, 5000, &r);
    return reinterpret_cast<HTREEITEM>(r);
  }

  // Writes the request into the other process, lets the control fill the text there and copies it
  // back. The structure is written with this test's own layout, so test and program must have the
  // same pointer size. Each failing step gives an empty text.
  std::string text(HTREEITEM item) const {
    char* remoteText = static_cast<char*>(m_remote) + 1024;
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = remoteText;
    tv.cchTextMax = 1024;
    SIZE_T done = 0;
    if (!WriteProcessMemory(m_process, m_remote, &tv, sizeof(tv), &done)) return "";
    DWORD_PTR r = 0;
    // Two different failures: the send itself returns 0 when the program does not answer in five
    // seconds, and r is 0 when the control refuses the item.
    if (!SendMessageTimeoutA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(m_remote), SMTO_NORMAL, 5000,
                             &r) ||
        !r)
      return "";
    // The initializer zeroes the whole array and at most 1023 bytes are read into it, so the last
    // byte stays 0 and the text is terminated.
    char buffer[1024] = "";
    if (!ReadProcessMemory(m_process, remoteText, buffer, sizeof(buffer) - 1, &done)) return "";
    return buffer;
  }

  // Root text -> child texts.
  std::vector<std::pair<std::string, std::vector<std::string>>> read() const {
    // Goes two levels deep, roots and their direct children. A vector of pairs keeps the tree's
    // order, which the caps test relies on when it picks roots by index.
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (HTREEITEM root = next(nullptr, TVGN_ROOT); root; root = next(root, TVGN_NEXT)) {
      std::vector<std::string> children;
      for (HTREEITEM c = next(root, TVGN_CHILD); c; c = next(c, TVGN_NEXT)) children.push_back(text(c));
      out.push_back({text(root), children});
    }
    return out;
  }

private:
  HWND m_tree;
  HANDLE m_process;
  void* m_remote = nullptr;
};

// The OpenGL page of a started program: its tab chosen, its page found.
HWND openOpenGLPage(SpectrineRun& run) {
  run.stage({});
  run.open({});
  // A fatal assertion in a helper leaves just that helper, so a failed start has to be asked for
  // here. The null result then stops the caller's own assertion.
  if (::testing::Test::HasFatalFailure()) return nullptr;
  HWND tab = testdrv::findDescendant(run.dialog(), "SysTabControl32");
  if (!tab || !testdrv::selectTab(tab, 1)) return nullptr;
  testdrv::pause(300);
  // GetDlgItem looks among direct children, so the page is expected as a child of the tab control,
  // not of the main dialog.
  return GetDlgItem(tab, kOpenGLPage);
}

// One program for the suite: the tests read it and close only the dialogs
// they open.
class GLPage : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The page handle may come out null here; SetUp
  // reports that for each test before any of them uses it.
  static void SetUpTestSuite() {
    facts_ = new GLFacts(queryGL());
    run_ = new SpectrineRun();
    page_ = openOpenGLPage(*run_);
  }
  static void TearDownTestSuite() {
    delete run_;
    delete facts_;
    run_ = nullptr;
    facts_ = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(facts().renderer.empty()) << "no OpenGL in the test";
    ASSERT_NE(page_, nullptr) << "no OpenGL page";
  }

  static const GLFacts& facts() { return *facts_; }
  static std::string text(int id) { return testdrv::controlText(page_, id); }

  static GLFacts* facts_;
  static SpectrineRun* run_;
  static HWND page_;
};

GLFacts* GLPage::facts_ = nullptr;
SpectrineRun* GLPage::run_ = nullptr;
HWND GLPage::page_ = nullptr;

TEST_F(GLPage, SummaryIsWhatTheDriverAnswers) {
  const GLFacts& f = facts();
  // The comparison is exact, including the order of the lines and the line break after the last
  // one. A limit of 16384 must appear as "GL_MAX_TEXTURE_SIZE: 16384" followed by CR LF.
  std::string expected = "GL_VENDOR: " + f.vendor + "\r\n" + "GL_RENDERER: " + f.renderer + "\r\n" +
                         "GL_VERSION: " + f.version + "\r\n" +
                         "GL_MAX_TEXTURE_SIZE: " + std::to_string(f.maxTextureSize) + "\r\n" +
                         "GL_MAX_COLOR_ATTACHMENTS: " + std::to_string(f.maxColorAttachments) + "\r\n" +
                         "GL_MAX_TEXTURE_IMAGE_UNITS: " + std::to_string(f.maxTextureImageUnits) + "\r\n" +
                         "GL_MAX_TESS_GEN_LEVEL: " + std::to_string(f.maxTessGenLevel) + "\r\n";
  EXPECT_EQ(text(kSummary), expected);
  EXPECT_TRUE(testdrv::controlVisible(page_, kSummary));

  // No NVIDIA or AMD memory figures from this driver.
  EXPECT_EQ(text(kMemoryGroup), "OpenGL memory");
  EXPECT_EQ(text(kMemory), f.vendor.find("Intel") != std::string::npos ? "not available on Intel GPUs"
                                                                        : "not available");
}

TEST_F(GLPage, ExtensionListsAreWhatTheDriverAnswers) {
  const GLFacts& f = facts();
  // The set joins both sources, because a driver may list WGL names among its GL extensions too.
  // Take GL_A, GL_B and WGL_X from glGetStringi and WGL_X, WGL_Y from WGL: four names remain,
  // glCount is 2, and the caption shows GL=2, WGL=2.
  std::set<std::string> expected(f.glNames.begin(), f.glNames.end());
  int glCount = 0;
  for (const std::string& n : f.glNames)
    if (n.compare(0, 3, "WGL") != 0) ++glCount;
  expected.insert(f.wglNames.begin(), f.wglNames.end());
  // Guards against a comparison of nearly empty lists, which would pass without showing much.
  ASSERT_GT(glCount, 100);
  ASSERT_FALSE(f.wglNames.empty());

  const std::vector<std::string> lines = listLines(GetDlgItem(page_, kExtensions));
  std::set<std::string> shown;
  std::map<std::string, std::string> lineOf;
  for (const std::string& line : lines) {
    shown.insert(nameOfLine(line));
    lineOf[nameOfLine(line)] = line;
  }
  // The set comparison below cannot see a repeated line; the equal number of lines rules that out.
  EXPECT_EQ(lines.size(), expected.size());
  EXPECT_EQ(shown, expected);
  const int total = static_cast<int>(expected.size());
  char caption[128];
  snprintf(caption, sizeof(caption), "  OpenGL extensions: %d (GL=%d, WGL=%d)  ", total, glCount, total - glCount);
  EXPECT_EQ(text(kExtensionsGroup), caption);

  // The GL extensions come first, in the driver's order.
  for (size_t i = 0; i < f.glNames.size() && i < lines.size(); ++i) EXPECT_EQ(nameOfLine(lines[i]), f.glNames[i]);

  // Core versions from the extension table; names the table does not know
  // stand alone.
  EXPECT_EQ(lineOf["GL_ARB_framebuffer_object"], "GL_ARB_framebuffer_object (OpenGL 3.0)");
  EXPECT_EQ(lineOf["GL_ARB_texture_cube_map_array"], "GL_ARB_texture_cube_map_array (OpenGL 4.0)");
  EXPECT_EQ(lineOf["WGL_ARB_pixel_format"], "WGL_ARB_pixel_format");
  EXPECT_EQ(lineOf["WGL_ARB_create_context"], "WGL_ARB_create_context (OpenGL 3.0)");

  const std::vector<std::string> spirv = listLines(GetDlgItem(page_, kSpirv));
  // Without SPIR-V support the count stays 0, so an empty list and a title ending in 0 are
  // expected.
  EXPECT_EQ(static_cast<int>(spirv.size()), f.spirvCount);
  EXPECT_EQ(text(kSpirvTitle), "SPIR-V extensions (OpenGL 4.6+): " + std::to_string(f.spirvCount));
}

TEST_F(GLPage, Capture) {
  testdrv::Image shot = testdrv::captureWindow(page_, true);
  ASSERT_FALSE(shot.empty());
  // Saved before the check of the drawing, so the picture is there to look at when that check
  // fails.
  const std::string path = testdrv::exeDir() + "\\glpage_plain_wine.png";
  EXPECT_TRUE(testdrv::savePng(shot, path));
  std::printf("capture: %s\n", path.c_str());
  // The summary's fields and every line of the extension list on screen
  // drew, whatever the fonts.
  EXPECT_EQ(testdrv::dialogDrawnFaults(shot, page_), "");
}

// Double-click on a line, read the detail dialog, close it.
struct ExtensionDialog {
  // Stays empty when the line or the dialog is not found, which makes the callers' text
  // comparisons fail.
  std::string caption, renderer, line;
  bool linkEnabled = false;
};

ExtensionDialog openDetail(SpectrineRun& run, HWND page, const std::string& name) {
  ExtensionDialog d;
  HWND list = GetDlgItem(page, kExtensions);
  const std::vector<std::string> lines = listLines(list);
  int index = -1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (nameOfLine(lines[i]) == name) index = static_cast<int>(i);
  if (index < 0) return d;
  // LB_SETCURSEL sends no notification to the parent, so the double-click message follows by hand.
  SendMessageA(list, LB_SETCURSEL, index, 0);
  // Posted, not sent: a sent message returns only after its handler does, and a handler that runs
  // a modal dialog would hold the test until that dialog closes.
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(kExtensions, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
  HWND dlg = testdrv::waitForWindow(run.process().pid(), "#32770", kExtensionTitle, 10000);
  if (!dlg) return d;
  d.caption = testdrv::windowText(dlg);
  d.renderer = testdrv::controlText(dlg, kDialogRenderer);
  d.line = testdrv::controlText(dlg, kExtensionLine);
  d.linkEnabled = testdrv::controlEnabled(dlg, kExtensionLink);
  PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  // The unsigned difference stays right even when the tick count wraps to 0 during the wait.
  const DWORD start = GetTickCount();
  while (IsWindow(dlg) && GetTickCount() - start < 5000) testdrv::pause(50);
  EXPECT_FALSE(IsWindow(dlg)) << "the detail dialog stays open";
  return d;
}

TEST_F(GLPage, ExtensionDetailDialog) {
  const ExtensionDialog known = openDetail(*run_, page_, "GL_ARB_texture_cube_map_array");
  EXPECT_EQ(known.caption, kExtensionTitle);
  EXPECT_EQ(known.renderer, "GL_RENDERER: " + facts().renderer);
  EXPECT_EQ(known.line, "GL_ARB_texture_cube_map_array (OpenGL 4.0)");
  EXPECT_TRUE(known.linkEnabled);

  // A driver extension the table does not know: nothing to link to.
  const std::vector<std::string> lines = listLines(GetDlgItem(page_, kExtensions));
  // Ends up as the last matching line. openDetail compares with the name alone, so it finds this
  // one only if no version follows the name, as is expected of an extension the table lacks.
  std::string unknown;
  for (const std::string& line : lines)
    if (line.compare(0, 8, "GL_MESA_") == 0 && line != "GL_MESA_window_pos" && line != "GL_MESA_resize_buffers")
      unknown = line;
  ASSERT_FALSE(unknown.empty());
  const ExtensionDialog other = openDetail(*run_, page_, unknown);
  EXPECT_EQ(other.line, unknown);
  // False is also the default of a dialog that did not open; the comparison of the line above
  // tells the two apart.
  EXPECT_FALSE(other.linkEnabled);
  EXPECT_TRUE(IsWindow(run_->dialog()));
}

// Starts a program of its own, because the case ends it and the suite's shared one must stay alive
// for the other tests.
TEST(GLPageCaps, OneWindowThatClosesWithTheProgram) {
  SpectrineRun run;
  HWND page = openOpenGLPage(run);
  ASSERT_NE(page, nullptr);
  const DWORD pid = run.process().pid();
  for (int press = 0; press < 3; ++press) ASSERT_TRUE(testdrv::sendCommand(page, kCapsButton));
  testdrv::pause(300);
  std::vector<HWND> caps = windowsTitled(pid, kCapsTitle);
  ASSERT_EQ(caps.size(), 1u);
  HWND window = caps[0];
  EXPECT_EQ(testdrv::controlText(window, kDialogRenderer), "GL_RENDERER: " + queryGL().renderer);

  // Closed, then asked for again: the same window comes back.
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  testdrv::pause(300);
  EXPECT_TRUE(windowsTitled(pid, kCapsTitle).empty());
  ASSERT_TRUE(testdrv::sendCommand(page, kCapsButton));
  testdrv::pause(300);
  caps = windowsTitled(pid, kCapsTitle);
  ASSERT_EQ(caps.size(), 1u);
  // The equal handle shows that closing hid the window and the button showed it again, rather than
  // making a new one.
  EXPECT_EQ(caps[0], window);

  // Ending the program ends the window with it.
  run.close();
  EXPECT_FALSE(run.process().running());
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(GLPage, CapsTreeHoldsTheLimitsAndAgreesWithTheList) {
  ASSERT_TRUE(testdrv::sendCommand(page_, kCapsButton));
  testdrv::pause(300);
  std::vector<HWND> caps = windowsTitled(run_->process().pid(), kCapsTitle);
  ASSERT_EQ(caps.size(), 1u);
  RemoteTree tree(GetDlgItem(caps[0], kCapsTree), run_->process().handle());
  ASSERT_TRUE(tree.ready());
  const auto roots = tree.read();

  std::map<std::string, std::string> lineOf;
  for (const std::string& line : listLines(GetDlgItem(page_, kExtensions))) lineOf[nameOfLine(line)] = line;

  // Fatal, because the loop below indexes the first 15 roots directly.
  ASSERT_GE(roots.size(), 15u);
  EXPECT_LE(roots.size(), 84u);
  // The version groups come first and in this order: index 0 is GL_VERSION_1_1, index 5 is
  // GL_VERSION_3_0. The value checks at the end use those two positions.
  for (int v = 0; v < 15; ++v) {
    static const char* const kVersions[] = {"1_1", "1_2", "1_3", "1_4", "2_0", "3_0", "3_1", "3_2",
                                            "3_3", "4_0", "4_1", "4_2", "4_3", "4_4", "4_5"};
    EXPECT_EQ(roots[v].first, std::string("GL_VERSION_") + kVersions[v]);
    EXPECT_FALSE(roots[v].second.empty()) << roots[v].first;
  }
  bool framebufferObject = false;
  for (size_t i = 15; i < roots.size(); ++i) {
    const std::string& root = roots[i].first;
    const std::string name = nameOfLine(root);
    EXPECT_FALSE(roots[i].second.empty()) << root;
    // The context lists the extension, and the tree names the same core
    // version as the extension list.
    ASSERT_TRUE(lineOf.count(name)) << root;
    EXPECT_EQ(root, lineOf[name]);
    if (name == "GL_ARB_framebuffer_object") framebufferObject = true;
  }
  EXPECT_TRUE(framebufferObject);

  // Values as the driver gives them to the test.
  const auto& v11 = roots[0].second;
  const std::string textureSize = "GL_MAX_TEXTURE_SIZE: " + std::to_string(facts().maxTextureSize);
  EXPECT_NE(std::find(v11.begin(), v11.end(), textureSize), v11.end()) << textureSize;
  // Index 5 is the 3.0 group, the version that brought framebuffer objects, and with them this
  // limit, into the core.
  const auto& v30 = roots[5].second;
  const std::string attachments = "GL_MAX_COLOR_ATTACHMENTS: " + std::to_string(facts().maxColorAttachments);
  EXPECT_NE(std::find(v30.begin(), v30.end(), attachments), v30.end()) << attachments;
}

} // namespace
