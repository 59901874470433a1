// spectrine running a scene-engine demo alone ("/run_vorl_demo="): the timed
// benchmark that ends by itself and appends its row (an OpenGL scene, and a
// Vulkan scene through the plug-in under the validation layer, the SPIR-V
// scene on the driver's GL_ARB_gl_spirv and without it), an unknown id,
// exact id matching, and scene files looked up beside the program.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "VorlRun.h"

using vorl::StagedSpectrine;

namespace {

const DWORD kRunTimeoutMs = 90000;
const char kHeader[] = "renderer,api_version,demo_name,width,height,msaa,fullscreen,avg_fps,score,duration_ms\n";

testdrv::RunResult runIn(const StagedSpectrine& app, const std::string& args, const std::string& cwd = "") {
  return testdrv::run(app.exe(), args, cwd.empty() ? app.dir() : cwd, kRunTimeoutMs);
}

// Checks one result row and returns its fields.
std::vector<std::string> checkRow(const std::string& line, const char* id, int durationMs) {
  std::vector<std::string> f = vorl::csvFields(line);
  EXPECT_EQ(f.size(), 10u) << line;
  if (f.size() != 10) return f;
  EXPECT_NE(f[0], "") << "renderer model";
  EXPECT_NE(f[1], "") << "API version";
  EXPECT_EQ(f[2], id);
  EXPECT_EQ(f[3], "600");
  EXPECT_EQ(f[4], "600");
  EXPECT_EQ(f[5], "Off");
  EXPECT_EQ(f[6], "no");
  int avgFps = std::stoi(f[7]), frames = std::stoi(f[8]);
  EXPECT_GT(avgFps, 0);
  EXPECT_GT(frames, 0);
  // The score is the frame count of the whole run, not a rate.
  double expected = avgFps * (durationMs / 1000.0);
  EXPECT_NEAR(frames, expected, expected / 4 + 2) << line;
  EXPECT_EQ(f[9], std::to_string(durationMs));
  return f;
}

} // namespace

TEST(VorlDemoRun, TimedBenchmarkEndsByItselfAndAppendsOneRowPerRun) {
  StagedSpectrine app;
  testdrv::RunResult r = runIn(app, "/run_vorl_demo=gl11_triangle /benchmark_duration=2000 /benchmark_log_results");
  ASSERT_TRUE(r.finished) << "the timed run must end by itself";
  EXPECT_EQ(r.exitCode, 0u);

  std::string csv = testdrv::readFile(app.resultFile());
  ASSERT_EQ(csv.compare(0, 86, kHeader), 0) << csv;
  std::vector<std::string> lines = testdrv::splitLines(csv);
  ASSERT_EQ(lines.size(), 2u) << csv;
  std::vector<std::string> f = checkRow(lines[1], "gl11_triangle", 2000);
  // The renderer model holds commas on this driver: it is quoted whole.
  if (f.size() == 10) {
    EXPECT_NE(f[0].find("llvmpipe"), std::string::npos) << lines[1];
  }

  std::vector<std::string> log = app.log();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(app.logHasPart("[VORS] - "));
  EXPECT_TRUE(app.logHas("starting gl11_triangle demo..."));
  EXPECT_TRUE(app.logHas("VORL DEMO - benchmark completed"));
  EXPECT_TRUE(app.logHas("gl11_triangle demo stopped."));
  EXPECT_EQ(log.back(), "Spectrine 1.44.0.0 shutdown ok.");
  EXPECT_FALSE(app.logHasPart("- DEV 0 -")) << "the normal start-up must not run after the demo";

  // A second run finds the file and appends a row, no second header.
  r = runIn(app, "/run_vorl_demo=gl11_triangle /benchmark_duration=500 /benchmark_log_results");
  ASSERT_TRUE(r.finished);
  csv = testdrv::readFile(app.resultFile());
  lines = testdrv::splitLines(csv);
  ASSERT_EQ(lines.size(), 3u) << csv;
  EXPECT_EQ(lines[0] + "\n", kHeader);
  checkRow(lines[2], "gl11_triangle", 500);
}

TEST(VorlDemoRun, VulkanScenesRunThroughThePluginAndAppendTheirRows) {
  // A triangle program, and a tessellation program drawn as lines.
  for (const char* id : {"vk_triangle", "vk_tessellation_v2"}) {
    SCOPED_TRACE(id);
    StagedSpectrine app;
    testdrv::RunResult r =
        runIn(app, std::string("/run_vorl_demo=") + id + " /benchmark_duration=2000 /benchmark_log_results");
    ASSERT_TRUE(r.finished) << "the timed run must end by itself\n" << app.logText();
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.output.find("Validation Error"), std::string::npos) << r.output;

    std::string csv = testdrv::readFile(app.resultFile());
    std::vector<std::string> lines = testdrv::splitLines(csv);
    ASSERT_EQ(lines.size(), 2u) << csv << app.logText();
    EXPECT_EQ(lines[0] + "\n", kHeader);
    std::vector<std::string> f = checkRow(lines[1], id, 2000);
    if (f.size() == 10) {
      EXPECT_NE(f[0].find("llvmpipe"), std::string::npos) << "the plug-in's GPU: " << lines[1];
      EXPECT_EQ(f[1].rfind("Vulkan 1.", 0), 0u) << lines[1];
    }

    EXPECT_FALSE(app.logHasPart("demo_init refused")) << app.logText();
    EXPECT_TRUE(app.logHasPart("[VORS] - Vulkan renderer plug-in")) << app.logText();
    EXPECT_TRUE(app.logHasPart("drawing on GPU 0"));
    EXPECT_FALSE(app.logHasPart("could not be recorded or submitted")) << app.logText();
    EXPECT_FALSE(app.logHasPart("vorc: error")) << app.logText();
    EXPECT_TRUE(app.logHas("VORL DEMO - benchmark completed"));
    EXPECT_TRUE(app.logHas("[VORS] - demo terminated"));
    EXPECT_TRUE(app.logHas(std::string(id) + " demo stopped."));
  }
}

TEST(VorlDemoRun, VulkanSceneFollowsItsWindowsSize) {
  StagedSpectrine app;
  testdrv::Process p;
  ASSERT_TRUE(p.start(app.exe(), "/run_vorl_demo=vk_triangle /benchmark_duration=600000", app.dir(), true));
  HWND wnd = testdrv::waitForWindow(p.pid(), "VORL_WinClass", "FPS", 60000);
  if (!wnd) p.kill();
  ASSERT_NE(wnd, nullptr) << app.logText();

  // Larger, then smaller than the first 600 x 600: the swapchain and the
  // viewport follow. The clear colour fills the corners, and the triangle
  // (from 0.8 above to 0.4 below the centre) spans 60% of the height down
  // the middle column.
  const SIZE kSizes[] = {{820, 700}, {360, 240}};
  for (const SIZE& size : kSizes) {
    vorl::resizeClient(wnd, size.cx, size.cy);
    testdrv::Image shot;
    int covered = 0;
    for (int i = 0; i < 30; ++i) {  // the frames after the resize reach the screen
      Sleep(100);
      shot = testdrv::captureWindow(wnd, true);
      if (shot.width != size.cx || shot.height != size.cy) continue;
      covered = 0;
      for (int y = 0; y < shot.height; ++y) covered += shot.at(shot.width / 2, y) != shot.at(0, 0) ? 1 : 0;
      if (std::abs(covered - shot.height * 6 / 10) <= shot.height / 50 + 2) break;
    }
    EXPECT_EQ(shot.width, size.cx);
    EXPECT_EQ(shot.height, size.cy);
    if (shot.pixels.empty()) continue;
    EXPECT_GE(shot.distinctColours(), 3u) << "a triangle over the clear colour at " << size.cx << "x" << size.cy;
    EXPECT_NEAR(covered, shot.height * 6 / 10, shot.height / 50 + 2) << "the triangle's height at " << size.cx << "x"
                                                                      << size.cy;
    for (uint32_t corner : {shot.at(0, 0), shot.at(shot.width - 1, shot.height - 1)}) {
      EXPECT_NE(corner, 0x000000u);
      EXPECT_NE(corner, 0xFFFFFFu);
    }
  }

  PostMessageA(wnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.wait(30000)) << "closing the window must end the demo";
  EXPECT_EQ(p.exitCode(), 0u);
  EXPECT_EQ(p.output().find("Validation Error"), std::string::npos) << p.output();
  EXPECT_FALSE(app.logHasPart("could not follow a resize")) << app.logText();
  EXPECT_TRUE(app.logHas("[VORS] - demo terminated"));
}

TEST(VorlDemoRun, UnknownIdIsLoggedAndStartUpGoesOn) {
  StagedSpectrine app;
  testdrv::RunResult r = runIn(app, "/run_vorl_demo=nope /exp_txt_report /benchmark_log_results");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(app.logHas("starting nope demo..."));
  EXPECT_TRUE(app.logHas("unable to start demo: nope"));
  EXPECT_FALSE(app.logHas("nope demo stopped."));
  // The rest of start-up, the export and the shutdown ran.
  EXPECT_TRUE(app.logHasPart("- DEV 0 - DeviceString"));
  EXPECT_TRUE(app.logHas("Spectrine shutdown ok."));
  EXPECT_TRUE(app.logHasPart("[VORS] - Vorlune SDK terminated"));
  EXPECT_FALSE(testdrv::fileExists(app.resultFile()));
}

TEST(VorlDemoRun, IdsMatchExactly) {
  // "vk_triangle" is a prefix of "vk_triangle_v2", listed first.
  StagedSpectrine app;
  testdrv::RunResult r = runIn(app, "/run_vorl_demo=vk_triangle /benchmark_duration=300");
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(app.logHasPart("vorldemos/vk-triangle/main.xml")) << app.logText();
  EXPECT_FALSE(app.logHasPart("vk-triangle-v2"));
}

TEST(VorlDemoRun, SceneFilesAreFoundBesideTheProgramNotInTheCurrentFolder) {
  StagedSpectrine app;
  testdrv::TempDir elsewhere("vorl-cwd");
  ASSERT_TRUE(DeleteFileA((app.dir() + "\\vorldemos\\gl32-triangle\\main.xml").c_str()));

  // Started from another folder, the demo is listed and runs; its result
  // goes to the current folder.
  testdrv::RunResult r =
      runIn(app, "/run_vorl_demo=gl11_triangle /benchmark_duration=500 /benchmark_log_results", elsewhere.path());
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(app.logHas("VORL DEMO - benchmark completed")) << app.logText();
  EXPECT_TRUE(testdrv::fileExists(elsewhere.file("_vorl_benchmark_results.csv")));
  EXPECT_FALSE(testdrv::fileExists(app.resultFile()));

  // A demo whose scene file is missing is not listed.
  r = runIn(app, "/run_vorl_demo=gl32_triangle /exp_txt_report", elsewhere.path());
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(app.logHas("unable to start demo: gl32_triangle")) << app.logText();
}

namespace {

// A frame of a demo started alone, once its caption shows the FPS.
testdrv::Image demoFrame(const StagedSpectrine& app, const char* id) {
  testdrv::Process p;
  testdrv::Image shot;
  if (!p.start(app.exe(), std::string("/run_vorl_demo=") + id + " /benchmark_duration=600000", app.dir())) return shot;
  HWND wnd = testdrv::waitForWindow(p.pid(), "VORL_WinClass", "FPS", 60000);
  if (wnd) {
    shot = testdrv::captureWindow(wnd, true);
    PostMessageA(wnd, WM_CLOSE, 0, 0);
  }
  if (!p.wait(30000)) p.kill();
  return shot;
}

} // namespace

TEST(VorlDemoRun, SpirvSceneRunsOnTheDriversSpirvAndAppendsItsRow) {
  StagedSpectrine app;
  testdrv::RunResult r = runIn(app, "/run_vorl_demo=gl46_spirv /benchmark_duration=1500 /benchmark_log_results");
  ASSERT_TRUE(r.finished) << "the timed run must end by itself\n" << app.logText();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_FALSE(app.logHasPart("demo_init refused")) << app.logText();
  EXPECT_TRUE(app.logHasPart("effect spirv_star")) << app.logText();
  std::vector<std::string> lines = testdrv::splitLines(testdrv::readFile(app.resultFile()));
  ASSERT_EQ(lines.size(), 2u) << app.logText();
  std::vector<std::string> f = checkRow(lines[1], "gl46_spirv", 1500);
  if (f.size() == 10) {
    EXPECT_NE(f[0].find("llvmpipe"), std::string::npos) << lines[1];
    EXPECT_EQ(f[1].rfind("4.5", 0), 0u) << "llvmpipe's 4.5 context with GL_ARB_gl_spirv: " << lines[1];
  }

  // Its own picture, not the 3.2 triangle's: another ground, and a star
  // whose pale centre is where the triangle mixes its three colours.
  const testdrv::Image star = demoFrame(app, "gl46_spirv"), triangle = demoFrame(app, "gl32_triangle");
  ASSERT_EQ(star.width, 600);
  ASSERT_EQ(triangle.width, 600);
  EXPECT_NE(star.at(2, 2), triangle.at(2, 2));
  const uint32_t starCentre = star.at(300, 300), triangleCentre = triangle.at(300, 300);
  EXPECT_GT(testdrv::red(starCentre) + testdrv::green(starCentre) + testdrv::blue(starCentre),
            testdrv::red(triangleCentre) + testdrv::green(triangleCentre) + testdrv::blue(triangleCentre) + 200)
      << std::hex << starCentre << " " << triangleCentre;
}

// Run by its own CTest entry, with Mesa told to hide GL_ARB_gl_spirv from
// the programs of the run (MESA_EXTENSION_OVERRIDE in the host environment).
TEST(VorlDemoRunWithoutSpirv, SpirvSceneIsRefusedWithItsReason) {
  const char* hidden = std::getenv("MESA_EXTENSION_OVERRIDE");
  if (!hidden || std::string(hidden).find("-GL_ARB_gl_spirv") == std::string::npos)
    GTEST_SKIP() << "needs MESA_EXTENSION_OVERRIDE=-GL_ARB_gl_spirv";
  StagedSpectrine app;
  testdrv::RunResult r = runIn(app, "/run_vorl_demo=gl46_spirv /benchmark_duration=1500 /benchmark_log_results");
  ASSERT_TRUE(r.finished) << "a refused demo closes its window and the program ends";
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(app.logHasPart("[VORS] - demo_init refused ")) << app.logText();
  EXPECT_TRUE(app.logHasPart("requires OpenGL 4.6, or OpenGL 4.5 with GL_ARB_gl_spirv")) << app.logText();
  EXPECT_FALSE(testdrv::fileExists(app.resultFile())) << "no frames, no row";
}
