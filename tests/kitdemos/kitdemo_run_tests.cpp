// Each OpenGL 3/4 demo run unattended by the real spectrine.exe under Wine on
// llvmpipe: its host window caption once a second has completed, what the
// window shows mid-run, the exit code, and the one row it adds to
// "bench_result.csv".

#include "DemoRun.h"

#include <cmath>
#include <functional>

namespace {

using kitdemo::brightness;
using testdrv::Image;

const int kWindowSize = 480;  // outer size of the host window
const int kDurationMs = 2500;

// Where an object-space point of the z = 0 plane lands in the client area:
// perspective of 60 degrees seen from (0, 0, 2), as the triangle demos draw.
POINT project(const Image& img, float x, float y) {
  const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
  const float aspect = static_cast<float>(img.width) / static_cast<float>(img.height);
  const float nx = f / aspect * x / 2.0f, ny = f * y / 2.0f;
  return POINT{static_cast<LONG>((nx + 1.0f) / 2.0f * img.width), static_cast<LONG>((1.0f - ny) / 2.0f * img.height)};
}

// The strongest channel of c is channel (0 red, 1 green, 2 blue), well above
// the other two.
::testing::AssertionResult dominated(uint32_t c, int channel) {
  const int v[3] = {testdrv::red(c), testdrv::green(c), testdrv::blue(c)};
  for (int i = 0; i < 3; ++i)
    if (i != channel && v[channel] < v[i] + 60)
      return ::testing::AssertionFailure() << "colour " << v[0] << "," << v[1] << "," << v[2];
  return ::testing::AssertionSuccess();
}

// Red, green and blue near their corners (points weighted 0.6 towards the
// corner, clear of the logo), black outside the triangle.
void checkTriangle(const Image& img) {
  const struct {
    float x, y;
    int channel;
  } samples[] = {{-0.5f, -0.4f, 0}, {0.5f, -0.4f, 1}, {0.0f, 0.2f, 2}};
  for (const auto& s : samples) {
    const POINT p = project(img, s.x, s.y);
    EXPECT_TRUE(dominated(img.at(p.x, p.y), s.channel)) << "at " << p.x << "," << p.y;
  }
  EXPECT_LT(brightness(img.at(5, 5)), 30);
}

// A wireframe: a scanline across the lower half of the triangle crosses many
// lines (lit) with dark gaps between them.
void checkTessellation(const Image& img) {
  const POINT left = project(img, -0.7f, -0.6f), right = project(img, 0.7f, -0.6f);
  int transitions = 0;
  bool lit = false;
  for (LONG x = left.x; x <= right.x; ++x) {
    const bool now = brightness(img.at(x, left.y)) > 90;
    if (x > left.x && now != lit) ++transitions;
    lit = now;
  }
  EXPECT_GE(transitions, 6) << "a wireframe crosses the scanline several times";
  EXPECT_LT(brightness(img.at(5, 5)), 30);
}

// The lit torus covers a good part of the window; the rest is the clear
// colour (0, 0, 0.1).
void checkTorus(const Image& img) {
  int lit = 0, total = 0;
  for (int y = 0; y < img.height; y += 2)
    for (int x = 0; x < img.width - 130; x += 2) {
      const uint32_t c = img.at(x, y);
      ++total;
      if (testdrv::red(c) > 20 || testdrv::green(c) > 20 || testdrv::blue(c) > 45) ++lit;
    }
  EXPECT_GT(lit * 100, total * 3) << lit << " of " << total << " sampled pixels lit";
  const uint32_t corner = img.at(5, 5);
  EXPECT_LT(testdrv::red(corner) + testdrv::green(corner), 16);
  EXPECT_NEAR(testdrv::blue(corner), 25, 6);
}

// The logo, 128 by 128 at the bottom-right corner, the right way up: its
// colour ring is blue at the top and orange at the bottom, and nothing of it
// lies left of the corner square.
void checkLogo(const Image& img) {
  const int x = img.width - 64;
  const uint32_t top = img.at(x, img.height - 114), bottom = img.at(x, img.height - 14);
  EXPECT_GT(testdrv::blue(top), testdrv::red(top) + 100) << "ring top " << std::hex << top;
  EXPECT_GT(testdrv::red(bottom), testdrv::blue(bottom) + 100) << "ring bottom " << std::hex << bottom;
  const uint32_t outside = img.at(img.width - 140, img.height - 14);
  EXPECT_LT(testdrv::red(outside) + testdrv::green(outside), 40) << "left of the logo " << std::hex << outside;
}

struct DemoCase {
  const char* flag;
  const char* title;
  const char* resultName;
  std::function<void(const Image&)> check;
  const char* variant = "";  // a second run of a demo: its name and options
  const char* extra = "";
};

const DemoCase kDemos[] = {
    {"gl3_triangle", "Triangle", "GL3_TriangleOfDeath", checkTriangle},
    {"gl4_tessellation", "Tessellation", "GL4_Tessellation", checkTessellation},
    // Levels that are not a number cannot be read: the defaults (16, 8)
    // draw the wireframe, where NaN would have the driver drop the patch.
    {"gl4_tessellation", "Tessellation", "GL4_Tessellation", checkTessellation, "nan_levels",
     "/gl4_no_tess_level_anim /gl4_tess_level_outer=nan /gl4_tess_level_inner=-nan"},
    {"gl3_torus", "Torus", "GL3_IlluminatedTorus", checkTorus},
};

class KitDemoRun : public ::testing::TestWithParam<DemoCase> {};

TEST_P(KitDemoRun, RunsUnattendedShowsItsContentAndWritesOneRow) {
  const DemoCase& demo = GetParam();
  kitdemo::StagedProgram program;
  testdrv::Process p;
  const std::string size = "/demo_win_width=" + std::to_string(kWindowSize) +
                           " /demo_win_height=" + std::to_string(kWindowSize);
  ASSERT_TRUE(program.start(p, demo.flag, kDurationMs, size + " " + demo.extra));

  HWND host = kitdemo::waitForFpsCaption(p.pid(), demo.title, 60000);
  ASSERT_NE(host, nullptr) << "no host window with the frames-per-second caption";
  const Image shot = testdrv::captureWindow(host, true);
  RECT client = {};
  GetClientRect(host, &client);
  ASSERT_FALSE(shot.empty());
  {
    SCOPED_TRACE(demo.flag);
    demo.check(shot);
    checkLogo(shot);
  }
  if (HasFailure()) testdrv::savePng(shot, testdrv::exeDir() + "\\" + demo.flag + demo.variant + ".png");

  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the program must end with its demo";
  EXPECT_EQ(p.exitCode(), 0u);

  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(lines[0], kitdemo::kHeader);
  const auto f = kitdemo::fields(lines[1]);
  ASSERT_EQ(f.size(), 19u) << lines[1];
  EXPECT_FALSE(f[0].empty()) << "renderer";
  EXPECT_EQ(f[kitdemo::kTestName], demo.resultName);
  EXPECT_EQ(f[kitdemo::kMsaa], "0");
  EXPECT_EQ(f[kitdemo::kWidth], std::to_string(client.right));
  EXPECT_EQ(f[kitdemo::kHeight], std::to_string(client.bottom));
  EXPECT_LT(client.right, kWindowSize) << "the window's frame lies inside its size";
  const int avg = std::stoi(f[kitdemo::kAvgFps]), low = std::stoi(f[kitdemo::kMinFps]),
            high = std::stoi(f[kitdemo::kMaxFps]);
  EXPECT_GE(avg, 1);
  EXPECT_LE(low, avg);
  EXPECT_LE(avg, high);
  EXPECT_TRUE(f[kitdemo::kMisc] == "NULL" || f[kitdemo::kMisc] == " NULL") << f[kitdemo::kMisc];
}

INSTANTIATE_TEST_SUITE_P(Demos, KitDemoRun, ::testing::ValuesIn(kDemos),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                           const std::string variant = info.param.variant;
                           return std::string(info.param.flag) + (variant.empty() ? "" : "_" + variant);
                         });

}  // namespace
