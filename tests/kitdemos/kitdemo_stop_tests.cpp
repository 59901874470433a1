// Ending a demo other than by its duration, and demos that end together.

#include "DemoRun.h"

#include <thread>

namespace {

// Esc in the host window stops the demo; it still writes its row, and with
// "/close_app_end_of_demo" the program then ends with 0.
TEST(KitDemoStop, EscStopsARunningDemoAndItsRowIsWritten) {
  kitdemo::StagedProgram program;
  testdrv::Process p;
  ASSERT_TRUE(program.start(p, "gl3_triangle", 120000, "/demo_win_width=320 /demo_win_height=320"));
  HWND host = kitdemo::waitForFpsCaption(p.pid(), "Triangle", 60000);
  ASSERT_NE(host, nullptr);
  const DWORD pressed = GetTickCount();
  PostMessageA(host, WM_CHAR, 27, 0);
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs));
  EXPECT_LT(GetTickCount() - pressed, 60000u) << "ended by Esc, not by its duration";
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u);
  const auto f = kitdemo::fields(lines[1]);
  ASSERT_EQ(f.size(), 19u);
  EXPECT_EQ(f[kitdemo::kTestName], "GL3_TriangleOfDeath");
  EXPECT_GE(std::stoi(f[kitdemo::kAvgFps]), 1) << "a second had completed before Esc";
}

// Two programs whose demos end at once append to one file: one header, both
// rows whole.
TEST(KitDemoStop, TwoDemosEndingAtOnceLeaveOneHeaderAndBothRows) {
  kitdemo::StagedProgram program;
  testdrv::Process a, b;
  ASSERT_TRUE(program.start(a, "gl3_triangle", 1500, "/demo_win_width=240 /demo_win_height=240"));
  ASSERT_TRUE(program.start(b, "gl4_tessellation", 1500, "/demo_win_width=240 /demo_win_height=240"));
  ASSERT_TRUE(a.wait(kitdemo::kRunTimeoutMs));
  ASSERT_TRUE(b.wait(kitdemo::kRunTimeoutMs));
  EXPECT_EQ(a.exitCode(), 0u);
  EXPECT_EQ(b.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 3u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(lines[0], kitdemo::kHeader);
  std::vector<std::string> names;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto f = kitdemo::fields(lines[i]);
    ASSERT_EQ(f.size(), 19u) << lines[i];
    names.push_back(f[kitdemo::kTestName]);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"GL3_TriangleOfDeath", "GL4_Tessellation"}));
}

}  // namespace
