// Starting the built-in demos from the "3D Demos" page of the real
// spectrine.exe under Wine: the lists hold the catalogues, an OpenGL demo
// runs through the options dialog the test fills and confirms, Esc stops it
// and its row lands in "bench_result.csv"; an OpenCL GPU row on a machine
// without an OpenCL GPU is refused with its message; a demo whose OpenGL
// features are missing is refused with its message and nothing starts.
#include "DemoRun.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Control identifiers (resources/spectrine_page_demos_res.h, dialog 161).
enum {
  kDemosPage = 193,
  kGLList = 1135, kGLStart = 1111, kCLList = 1136, kCLStart = 1112,
  kOptionsWidth = 1108, kOptionsHeight = 1109,
  kMessageBoxText = 0xFFFF,
};
const int kDemosTab = 5;
const DWORD kWindowTimeoutMs = 60000;

// spectrine.exe alone in a folder, logging demo results there, opened on its
// "3D Demos" page.
class DemosPageProgram {
public:
  DemosPageProgram() {
    const bool started = process.start(staged.exe, "/no_online_check /bench_log_results", staged.dir.path());
    EXPECT_TRUE(started);
    if (!started) return;
    main = testdrv::waitForWindow(process.pid(), "#32770", "Brennick Spectrine", kWindowTimeoutMs);
    HWND tab = main ? testdrv::findDescendant(main, "SysTabControl32") : nullptr;
    if (!tab || !testdrv::selectTab(tab, kDemosTab)) return;
    testdrv::pause(300);
    page = GetDlgItem(tab, kDemosPage);
  }
  ~DemosPageProgram() {
    if (main) PostMessageA(main, WM_CLOSE, 0, 0);
    if (!process.wait(30000)) process.kill();
  }

  // Chooses a row of a list as the user would, then presses its start button.
  bool start(int listId, int row, int startId) {
    return testdrv::selectComboItem(GetDlgItem(page, listId), row) && testdrv::postCommand(page, startId);
  }

  // Any top-level window of the program whose title contains part.
  bool hasWindow(const char* part) {
    for (HWND w : testdrv::topLevelWindows(process.pid()))
      if (IsWindowVisible(w) && testdrv::windowText(w).find(part) != std::string::npos) return true;
    return false;
  }

  std::string windowTitles() {
    std::string out;
    for (HWND w : testdrv::topLevelWindows(process.pid()))
      if (IsWindowVisible(w)) out += "[" + testdrv::windowText(w) + "] ";
    return out;
  }

  kitdemo::StagedProgram staged;
  testdrv::Process process;
  HWND main = nullptr;
  HWND page = nullptr;
};

// Closes a message box of the program and waits until it is gone.
void closeBox(HWND box) {
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 50 && IsWindow(box); ++i) testdrv::pause(100);
  EXPECT_FALSE(IsWindow(box));
}

TEST(DemosPageStart, ListsShowTheCatalogues) {
  DemosPageProgram program;
  ASSERT_NE(program.page, nullptr) << "no 3D Demos page";
  const struct {
    int list, start;
    std::vector<std::string> names;
  } lists[] = {
      {kGLList, kGLStart,
       {"GL 4.x - Tessellation", "GL 3.x - Illuminated Torus", "GL 3.x - Triangle of Death", "GL 2.1 - Furry Cube",
        "GL 2.1 - HDR, DoF and RadialBlur", "GL 2.1 - HW Geometry Instancing", "GL 2.1 - Soft Shadows",
        "GL 2.1 - GLSL Point Sprite Particles", "GL 2.1 - Vertex Displacement Mapping", "GL 2.1 - CEL-SHADING",
        "GL 1.2 - Simple Mesh"}},
      {kCLList, kCLStart,
       {"CL GPU - 4D Quaternion Julia Set", "CL CPU - 4D Quaternion Julia Set", "CL GPU - 1M Particles",
        "CL CPU - 1M Particles", "CL GPU - Mesh Deformer", "CL CPU - Mesh Deformer", "CL GPU - Post FX",
        "CL CPU - Post FX"}},
  };
  for (const auto& l : lists) {
    HWND combo = GetDlgItem(program.page, l.list);
    ASSERT_EQ(testdrv::comboCount(combo), static_cast<int>(l.names.size())) << l.list;
    for (size_t i = 0; i < l.names.size(); ++i)
      EXPECT_EQ(testdrv::comboText(combo, static_cast<int>(i)), l.names[i]) << l.list << " row " << i;
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0) << l.list;
    EXPECT_TRUE(testdrv::controlEnabled(program.page, l.start)) << l.start;
  }
}

// The triangle demo started from the page: the options dialog carries its
// name, the size typed there is the host window's size, the demo runs until
// Esc and then writes its row.
TEST(DemosPageStart, OpenGLDemoRunsThroughTheOptionsDialogAndStopsWithEsc) {
  DemosPageProgram program;
  ASSERT_NE(program.page, nullptr) << "no 3D Demos page";
  ASSERT_TRUE(program.start(kGLList, 2, kGLStart));

  HWND options = testdrv::waitForWindow(program.process.pid(), "#32770", "GL 3.x - Triangle of Death", 20000);
  ASSERT_NE(options, nullptr) << "no options dialog";
  SendDlgItemMessageA(options, kOptionsWidth, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("360"));
  SendDlgItemMessageA(options, kOptionsHeight, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("300"));
  PostMessageA(options, WM_COMMAND, IDOK, 0);

  HWND host = kitdemo::waitForFpsCaption(program.process.pid(), "Triangle", kWindowTimeoutMs);
  ASSERT_NE(host, nullptr) << "no host window with the frames-per-second caption";
  EXPECT_FALSE(IsWindow(options));
  RECT outer = {}, client = {};
  GetWindowRect(host, &outer);
  GetClientRect(host, &client);
  EXPECT_EQ(outer.right - outer.left, 360);
  EXPECT_EQ(outer.bottom - outer.top, 300);

  PostMessageA(host, WM_CHAR, 27, 0);
  for (int i = 0; i < 300 && IsWindow(host); ++i) testdrv::pause(100);
  ASSERT_FALSE(IsWindow(host)) << "Esc closes the host window";
  EXPECT_TRUE(program.process.running()) << "the program stays open after its demo";

  std::vector<std::string> lines;
  for (int i = 0; i < 50 && (lines = program.staged.resultLines()).size() < 2; ++i) testdrv::pause(100);
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.staged.resultPath());
  EXPECT_EQ(lines[0], kitdemo::kHeader);
  const auto f = kitdemo::fields(lines[1]);
  ASSERT_EQ(f.size(), 19u) << lines[1];
  EXPECT_EQ(f[kitdemo::kTestName], "GL3_TriangleOfDeath");
  EXPECT_EQ(f[kitdemo::kWidth], std::to_string(client.right));
  EXPECT_EQ(f[kitdemo::kHeight], std::to_string(client.bottom));
  EXPECT_GE(std::stoi(f[kitdemo::kAvgFps]), 1);
}

// The post-processing row on the machine's OpenCL CPU device, started from
// the page: the options dialog carries its name, the demo runs in its host
// window until Esc and writes its row, and the program stays open.
TEST(DemosPageStart, OpenCLCpuDemoRunsThroughTheOptionsDialogAndStopsWithEsc) {
  DemosPageProgram program;
  ASSERT_NE(program.page, nullptr) << "no 3D Demos page";
  ASSERT_TRUE(program.start(kCLList, 7, kCLStart));

  HWND options = testdrv::waitForWindow(program.process.pid(), "#32770", "CL CPU - Post FX", 20000);
  ASSERT_NE(options, nullptr) << "no options dialog; windows: " << program.windowTitles();
  SendDlgItemMessageA(options, kOptionsWidth, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("320"));
  SendDlgItemMessageA(options, kOptionsHeight, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("240"));
  PostMessageA(options, WM_COMMAND, IDOK, 0);

  HWND host = nullptr;
  for (int i = 0; i < 600 && !host; ++i) {
    testdrv::pause(100);
    for (HWND w : testdrv::topLevelWindows(program.process.pid()))
      if (IsWindowVisible(w) && testdrv::windowText(w).find("FPS, OpenCL CPU PostFX") != std::string::npos) host = w;
  }
  ASSERT_NE(host, nullptr) << "no host window with the frames-per-second caption; windows: " << program.windowTitles();

  PostMessageA(host, WM_CHAR, 27, 0);
  for (int i = 0; i < 300 && IsWindow(host); ++i) testdrv::pause(100);
  ASSERT_FALSE(IsWindow(host)) << "Esc closes the host window";
  EXPECT_TRUE(program.process.running()) << "the program stays open after its demo";

  std::vector<std::string> lines;
  for (int i = 0; i < 50 && (lines = program.staged.resultLines()).size() < 2; ++i) testdrv::pause(100);
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.staged.resultPath());
  const auto f = kitdemo::fields(lines[1]);
  ASSERT_EQ(f.size(), 19u) << lines[1];
  EXPECT_EQ(f[kitdemo::kTestName], "CL_PostFX");
  EXPECT_EQ(f[3], "CPU");
}

// A refused start from the page: its message, which the test closes, and no
// options dialog or host window after it.
void expectRefused(int list, int row, int start, const char* demo, const char* message) {
  DemosPageProgram program;
  ASSERT_NE(program.page, nullptr) << "no 3D Demos page";
  ASSERT_TRUE(program.start(list, row, start));
  HWND box = testdrv::waitForWindow(program.process.pid(), "#32770", "Spectrine Error", 20000);
  ASSERT_NE(box, nullptr) << "no error box; windows: " << program.windowTitles();
  EXPECT_EQ(testdrv::controlText(box, kMessageBoxText), message);
  closeBox(box);
  testdrv::pause(1000);
  EXPECT_FALSE(program.hasWindow(demo)) << "an options dialog or host window opened";
  for (const char* title : {"Spectrine Error", "Spectrine Warning", "Spectrine Info"})
    EXPECT_EQ(testdrv::findMessageBox(program.process.pid(), title), nullptr) << "a box left open: " << title;
}

// This machine's only OpenCL device is a CPU.
TEST(DemosPageStart, OpenCLGpuRowWithoutAGpuIsRefused) {
  expectRefused(kCLList, 0, kCLStart, "CL GPU - 4D Quaternion Julia Set",
                "OpenCL GPU not supported on the selected platform.\n\rBye...");
}

// Without framebuffer objects (feature flag 20) the soft shadows cannot run.
// The driver hides the extension only when the whole run is started so
// (its own test entry); other runs skip this case.
TEST(DemosPageStart, SoftShadowsWithoutFramebufferObjectsAreRefused) {
  const char* hidden = std::getenv("MESA_EXTENSION_OVERRIDE");
  if (!hidden || !strstr(hidden, "-GL_EXT_framebuffer_object")) GTEST_SKIP() << "framebuffer objects not hidden";
  expectRefused(kGLList, 6, kGLStart, "GL 2.1 - Soft Shadows", "This demo requires the support of OpenGL 2.0 and FBO.");
}

}  // namespace
