// The HDR, depth-of-field and radial-blur demo run by the real spectrine.exe
// under Wine when something it needs is missing: render targets the driver
// cannot make, and the knot's base texture.

#include <cstring>
#include <set>

#include "DemoRun.h"

namespace {

const int kDurationMs = 3000;

// The program staged with the HDR demo's media, but for the files left out.
struct HdrProgram : kitdemo::StagedProgram {
  explicit HdrProgram(std::set<std::string> leftOut = {}) {
    CreateDirectoryA(dir.file("media").c_str(), nullptr);
    CreateDirectoryA(dir.file("media\\textures").c_str(), nullptr);
    for (const char* f : {"galileo_cross.hdr", "hdr_dof_tex.jpg"}) {
      if (leftOut.count(f)) continue;
      EXPECT_TRUE(testdrv::copyFileTo(testdrv::installed(std::string("media\\textures\\") + f),
                                      dir.file("media\\textures")))
          << f;
    }
  }
};

HWND waitForErrorBox(DWORD pid, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; testdrv::pause(100))
    if (HWND box = testdrv::findMessageBox(pid, "Spectrine Error")) return box;
  return nullptr;
}

// Closes the program whose demo has ended without closing it.
void closeMainDialog(testdrv::Process& p) {
  HWND main = testdrv::waitForWindow(p.pid(), "#32770", "Brennick Spectrine", 10000);
  EXPECT_NE(main, nullptr);
  if (main) PostMessageA(main, WM_CLOSE, 0, 0);
  if (!p.wait(30000)) p.kill();
}

// A driver of OpenGL 2.1 without GL_ARB_framebuffer_object passes the
// demo's own checks but gives the engine no framebuffers: the user is told,
// and as for every set-up that fails nothing is written to the result file
// (nothing was measured). Mesa reads its overrides from the environment Wine
// was started with, so this case runs in a ctest entry of its own that sets
// them.
TEST(HdrDofDemoRun, RenderTargetsTheDriverCannotMakeAreToldAndWriteNoRow) {
  char value[128] = {};
  if (!GetEnvironmentVariableA("MESA_EXTENSION_OVERRIDE", value, sizeof(value)) ||
      !strstr(value, "-GL_ARB_framebuffer_object"))
    GTEST_SKIP() << "needs the driver without framebuffer objects (hdrdof_run_tests_no_framebuffers)";
  HdrProgram program;
  testdrv::Process p;
  ASSERT_TRUE(program.start(p, "gl2_hdr_dof", kDurationMs));
  HWND box = waitForErrorBox(p.pid(), 60000);
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(testdrv::controlText(box, 0xFFFF), "Could not create render targets.");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  closeMainDialog(p);
  EXPECT_FALSE(testdrv::fileExists(program.resultPath())) << testdrv::readFile(program.resultPath());
}

// Without "hdr_dof_tex.jpg" the demo names that file, goes on once the box is
// closed, and ends with its normal row.
TEST(HdrDofDemoRun, AMissingKnotTextureIsToldAndTheDemoGoesOn) {
  HdrProgram program({"hdr_dof_tex.jpg"});
  testdrv::Process p;
  ASSERT_TRUE(program.start(p, "gl2_hdr_dof", kDurationMs));
  HWND box = waitForErrorBox(p.pid(), 60000);
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(testdrv::controlText(box, 0xFFFF),
            "Could not load the knot texture media/textures/hdr_dof_tex.jpg. The knot shows the environment only.");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the demo runs to its end and closes the program";
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  const auto f = kitdemo::fields(lines[1]);
  ASSERT_EQ(f.size(), 19u) << lines[1];
  EXPECT_EQ(f[kitdemo::kTestName], "GL_HDR_DoF");
  EXPECT_GE(std::stoi(f[kitdemo::kAvgFps]), 1);
}

}  // namespace
