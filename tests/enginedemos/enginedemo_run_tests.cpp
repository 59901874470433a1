// Each engine demo run unattended by the real spectrine.exe under Wine on
// llvmpipe: its host window caption, the overlay and the logo mid-run, the
// exit code and the one row it adds to "bench_result.csv"; and a demo whose
// media file is missing.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <set>

#include "DemoRun.h"

namespace {

using testdrv::Image;

const int kWindowSize = 480;
const int kDurationMs = 4000;

struct EngineDemoCase {
  const char* flag;
  const char* name;        // catalogue name, in the caption
  const char* resultName;
  bool greenText;
  // How long it runs: longer for a demo whose frames take llvmpipe most of a
  // second (the instancing demo's eight million triangles).
  int durationMs = kDurationMs;
};

const EngineDemoCase kDemos[] = {
    {"gl2_furry_cube", "GL 2.1 - Furry Cube", "GL_Furry_Cube", false},
    {"gl2_hdr_dof", "GL 2.1 - HDR, DoF and RadialBlur", "GL_HDR_DoF", false},
    {"gl2_vtf", "GL 2.1 - Vertex Displacement Mapping", "GL_VertexTextureFetch", true},
    {"gl2_toon", "GL 2.1 - CEL-SHADING", "GL_ToonShading", false},
    {"gl2_simple_torus", "GL 1.2 - Simple Mesh", "GL_SimpleTorus", false},
    {"gl2_soft_shadows", "GL 2.1 - Soft Shadows", "GL_SoftShadows", false},
    {"gl2_gi", "GL 2.1 - HW Geometry Instancing", "GL_GeometryInstancing", false, 10000},
    {"gl2_point_sprite", "GL 2.1 - GLSL Point Sprite Particles", "GL_PointSprite", false},
};

// Media files the demos open, under "media\textures" of the program folder
// (and the HDR demo's model under "media\models").
const char* const kMedia[] = {
    "fur_color.jpg", "ps_color1.jpg", "ps_color2.jpg", "rock019.jpg", "rock029.jpg", "pwave.jpg",
    "space_skybox\\right.jpg", "space_skybox\\left.jpg", "space_skybox\\top.jpg", "space_skybox\\bottom.jpg",
    "space_skybox\\front.jpg", "space_skybox\\back.jpg", "galileo_cross.hdr", "hdr_dof_tex.jpg", "ss_color1.jpg",
    "ss_color2.jpg", "ss_color3.jpg",
};

// The program staged with the media the engine demos open.
struct EngineProgram : kitdemo::StagedProgram {
  explicit EngineProgram(bool withMedia = true) {
    if (!withMedia) return;
    CreateDirectoryA(dir.file("media").c_str(), nullptr);
    CreateDirectoryA(dir.file("media\\textures").c_str(), nullptr);
    for (const char* name : kMedia) {
      const std::string path = std::string("media\\textures\\") + name;
      const std::string folder = path.substr(0, path.rfind('\\'));
      CreateDirectoryA(dir.file(folder).c_str(), nullptr);
      EXPECT_TRUE(testdrv::copyFileTo(testdrv::installed(path), dir.file(folder))) << path;
    }
    // The HDR demo's knot.
    CreateDirectoryA(dir.file("media\\models").c_str(), nullptr);
    EXPECT_TRUE(testdrv::copyFileTo(testdrv::installed("media\\models\\knot.3DS"), dir.file("media\\models")));
  }
};

// Pixels of the overlay's first lines (top left) in the text colour.
int textPixels(const Image& img, bool green) {
  int n = 0;
  for (int y = 0; y < 32 && y < img.height; ++y)
    for (int x = 0; x < 200 && x < img.width; ++x) {
      const uint32_t c = img.at(x, y);
      const int r = testdrv::red(c), g = testdrv::green(c), b = testdrv::blue(c);
      if (green ? (g > 160 && r < g - 50 && b < g - 80) : (r > 225 && g > 225 && b > 225)) ++n;
    }
  return n;
}

// The logo's ring of saturated colours, added over the scene in the
// bottom-right 128 x 128 corner, lights most points of a circle around the
// corner's centre with at least one full channel.
int brightRingPoints(const Image& img) {
  const int cx = img.width - 64, cy = img.height - 64;
  int bright = 0;
  for (int i = 0; i < 16; ++i) {
    const double a = i * 3.14159265 / 8;
    const int x = cx + static_cast<int>(std::lround(50 * std::cos(a)));
    const int y = cy + static_cast<int>(std::lround(50 * std::sin(a)));
    const uint32_t c = img.at(x, y);
    if (std::max({testdrv::red(c), testdrv::green(c), testdrv::blue(c)}) >= 215) ++bright;
  }
  return bright;
}

// Distinct colours (to 4 bits a channel) in the window's middle, away from
// the overlay and the logo: a blank frame has one; even the cel-shaded torus
// shows its background and a few bands.
int sceneColours(const Image& img) {
  std::set<int> seen;
  for (int y = img.height / 4; y < img.height * 3 / 4; y += 2)
    for (int x = img.width / 4; x < img.width * 3 / 4; x += 2) {
      const uint32_t c = img.at(x, y);
      seen.insert((testdrv::red(c) >> 4) << 8 | (testdrv::green(c) >> 4) << 4 | testdrv::blue(c) >> 4);
    }
  return static_cast<int>(seen.size());
}

// Runs the demo to its end: its caption, the overlay, the logo and the scene
// on screen mid-run, the exit code and the one row it adds.
void expectRunWithPictureAndRow(const EngineDemoCase& demo) {
  EngineProgram program;
  testdrv::Process p;
  const std::string size =
      "/demo_win_width=" + std::to_string(kWindowSize) + " /demo_win_height=" + std::to_string(kWindowSize);
  ASSERT_TRUE(program.start(p, demo.flag, demo.durationMs, size));

  const std::string title = std::string("Spectrine - ") + demo.name + " - [ThreadID=";
  HWND host = testdrv::waitForWindow(p.pid(), "#32770", title.c_str(), 60000);
  ASSERT_NE(host, nullptr) << "no host window captioned " << title;
  EXPECT_TRUE(std::regex_match(testdrv::windowText(host), std::regex(std::regex_replace(
                                                              title, std::regex("[\\[\\].]"), "\\$&") + "\\d+\\]")))
      << testdrv::windowText(host);
  RECT client = {};
  GetClientRect(host, &client);
  // The first frames may take a while on llvmpipe: captures until one shows
  // the overlay, the logo and the scene, or the demo ends. (A window not yet
  // drawn is plain white, which the overlay and logo counts alone would take.)
  Image shot;
  int text = 0, ring = 0, colours = 0;
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(demo.durationMs) && IsWindow(host);) {
    testdrv::pause(250);
    const Image now = testdrv::captureWindow(host, true);
    if (now.empty()) continue;
    shot = now;
    text = textPixels(shot, demo.greenText);
    ring = brightRingPoints(shot);
    colours = sceneColours(shot);
    if (text >= 20 && ring >= 10 && colours >= 4) break;
  }
  {
    SCOPED_TRACE(demo.flag);
    ASSERT_FALSE(shot.empty()) << "the demo ended before its capture";
    EXPECT_GE(text, 20) << "overlay text at the top left";
    EXPECT_GE(ring, 10) << "the logo in the bottom-right corner";
    EXPECT_GE(colours, 4) << "the scene drawn in the middle";
    if (::testing::Test::HasFailure()) testdrv::savePng(shot, testdrv::exeDir() + "\\" + demo.flag + ".png");
  }

  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the program must end with its demo";
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(lines[0], kitdemo::kHeader);
  const auto f = kitdemo::fields(lines[1]);
  ASSERT_EQ(f.size(), 19u) << lines[1];
  EXPECT_EQ(f[kitdemo::kTestName], demo.resultName);
  EXPECT_EQ(f[kitdemo::kWidth], std::to_string(client.right));
  EXPECT_EQ(f[kitdemo::kHeight], std::to_string(client.bottom));
  const int avg = std::stoi(f[kitdemo::kAvgFps]), low = std::stoi(f[kitdemo::kMinFps]),
            high = std::stoi(f[kitdemo::kMaxFps]);
  EXPECT_GE(avg, 1);
  EXPECT_LE(low, avg);
  EXPECT_LE(avg, high);
}

class EngineDemoRun : public ::testing::TestWithParam<EngineDemoCase> {};

TEST_P(EngineDemoRun, RunsUnattendedShowsOverlayAndLogoAndWritesOneRow) { expectRunWithPictureAndRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Demos, EngineDemoRun, ::testing::ValuesIn(kDemos),
                         [](const ::testing::TestParamInfo<EngineDemoCase>& info) {
                           return std::string(info.param.flag);
                         });

// The demo's start fails with its message in an error box: once the box is
// closed the host window goes, the program stays until it is closed, and no
// row is written.
void expectToldWithoutRow(EngineProgram& program, const char* flag, const char* name, const char* message) {
  testdrv::Process p;
  ASSERT_TRUE(program.start(p, flag, kDurationMs));
  HWND box = nullptr;
  for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 60000;) {
    box = testdrv::findMessageBox(p.pid(), "Spectrine Error");
    if (!box) testdrv::pause(100);
  }
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(testdrv::controlText(box, 0xFFFF), message);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  // The host window goes; the main dialog stays.
  HWND main = testdrv::waitForWindow(p.pid(), "#32770", "Brennick Spectrine", 10000);
  ASSERT_NE(main, nullptr);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
    if (!testdrv::waitForWindow(p.pid(), "#32770", name, 100)) break;
    testdrv::pause(100);
  }
  EXPECT_EQ(testdrv::waitForWindow(p.pid(), "#32770", name, 100), nullptr);
  PostMessageA(main, WM_CLOSE, 0, 0);
  if (!p.wait(30000)) p.kill();
  EXPECT_FALSE(testdrv::fileExists(program.resultPath())) << testdrv::readFile(program.resultPath());
}

// Without "media/textures/fur_color.jpg" the fur demo tells so, closes its
// host window and writes no row; the program goes on until it is closed.
TEST(EngineDemoMedia, AMissingFurTextureIsToldAndWritesNoRow) {
  EngineProgram program(false);
  expectToldWithoutRow(program, "gl2_furry_cube", "GL 2.1 - Furry Cube",
                       "Could not load fur color texture. Fur Benchmark startup failed.");
}

// On a driver of an old OpenGL version (Mesa told so through
// MESA_GL_VERSION_OVERRIDE, which it reads from the environment Wine starts
// with: one ctest entry per version) the demos that need no more run as
// usual, and the others tell what is missing before the engine makes a
// window.
TEST(OldDriverDemoRun, DemosRunOrTellWhatTheDriverLacks) {
  char version[16] = {};
  if (!GetEnvironmentVariableA("MESA_GL_VERSION_OVERRIDE", version, sizeof(version)))
    GTEST_SKIP() << "needs Mesa told to offer an old version (enginedemo_run_tests_gl13, _gl11)";
  const struct {
    const char* version;
    EngineDemoCase demo;
    const char* message;  // null: the demo runs
  } cases[] = {
      {"1.3", {"gl2_simple_torus", "GL 1.2 - Simple Mesh", "GL_SimpleTorus", false}, nullptr},
      {"1.3", {"gl2_toon", "GL 2.1 - CEL-SHADING", "GL_ToonShading", false}, nullptr},
      {"1.3", {"gl2_furry_cube", "GL 2.1 - Furry Cube", nullptr, false}, "Fur demo requires the support of OpenGL 2.0."},
      {"1.1", {"gl2_simple_torus", "GL 1.2 - Simple Mesh", nullptr, false}, "This demo requires the support OpenGL 1.2."},
  };
  int ran = 0;
  for (const auto& c : cases) {
    if (strcmp(c.version, version) != 0) continue;
    SCOPED_TRACE(std::string(c.demo.flag) + " on OpenGL " + version);
    ++ran;
    if (!c.message) {
      expectRunWithPictureAndRow(c.demo);
    } else {
      EngineProgram program;
      expectToldWithoutRow(program, c.demo.flag, c.demo.name, c.message);
    }
  }
  EXPECT_GT(ran, 0) << "no case for OpenGL " << version;
}

}  // namespace
