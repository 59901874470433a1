// A demo window larger than the demo's OpenGL context can draw, run by the
// real spectrine.exe: the demo refuses it with a message before its first
// frame, instead of the driver ending the whole program at the first swap.

#include "DemoRun.h"

#include <regex>

namespace {

const DWORD kBoxTimeoutMs = 60000;

struct OversizedCase {
  const char* flag;
  const char* frame;  // which demo frame runs it
};

const OversizedCase kOversized[] = {
    {"gl3_triangle", "renderer kit"},
    {"gl2_toon", "engine"},
};

class OversizedDemoWindow : public ::testing::TestWithParam<OversizedCase> {};

TEST_P(OversizedDemoWindow, IsRefusedWithAMessageAndTheProgramEndsCleanly) {
  const OversizedCase& c = GetParam();
  kitdemo::StagedProgram program;
  testdrv::Process p;
  ASSERT_TRUE(program.start(p, c.flag, 3000, "/demo_win_width=100000 /demo_win_height=100000"));

  HWND box = nullptr;
  const DWORD start = GetTickCount();
  while (!box && p.running() && GetTickCount() - start < kBoxTimeoutMs) {
    box = testdrv::findMessageBox(p.pid(), "Spectrine Error");
    if (!box) testdrv::pause(100);
  }
  if (!box) {
    const bool ended = p.wait(0);
    FAIL() << "no error box; the program " << (ended ? "ended with exit code " + std::to_string(p.exitCode())
                                                     : std::string("still runs"));
  }
  const std::string text = testdrv::controlText(box, 0xFFFF);
  PostMessageA(box, WM_COMMAND, IDOK, 0);

  std::smatch m;
  const std::regex form("^The demo window \\((\\d+) x (\\d+)\\) is larger than this OpenGL context can draw "
                        "\\(at most (\\d+) x (\\d+)\\)\\.\n\rBye\\.\\.\\.$");
  ASSERT_TRUE(std::regex_match(text, m, form)) << text;
  const int width = std::stoi(m[1]), height = std::stoi(m[2]), maxWidth = std::stoi(m[3]), maxHeight = std::stoi(m[4]);
  EXPECT_GT(maxWidth, 0);
  EXPECT_GT(maxHeight, 0);
  EXPECT_TRUE(width > maxWidth || height > maxHeight) << text;

  // The engine frame leaves the program open after a failed set-up, as for
  // its other set-up failures; the kit frame ends an unattended run.
  if (!p.wait(5000))
    for (int attempt = 0; attempt < 30 && p.running(); ++attempt) {
      for (HWND w : testdrv::topLevelWindows(p.pid()))
        if (IsWindowVisible(w)) PostMessageA(w, WM_CLOSE, 0, 0);
      p.wait(1000);
    }
  ASSERT_FALSE(p.running());
  EXPECT_EQ(p.exitCode(), 0u) << c.frame;
  EXPECT_FALSE(testdrv::fileExists(program.resultPath())) << "a refused demo writes no row";
}

INSTANTIATE_TEST_SUITE_P(Demos, OversizedDemoWindow, ::testing::ValuesIn(kOversized),
                         [](const ::testing::TestParamInfo<OversizedCase>& info) {
                           return std::string(info.param.flag);
                         });

}  // namespace
