// The on-screen information over the OpenGL scenes: spectrine runs one
// scene alone, its window is captured at its first size and after a resize,
// and the four lines show in the top-left corner on every kind of context
// the scenes use (fixed-function 1.1, 2.1 compatibility, 3.2 core, the 4.5
// core SPIR-V scene, with MSAA), keep their place, follow the new size, and
// leave the scene drawn around them; a scene that switches them off shows
// none.

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "SceneChecks.h"
#include "VorlRun.h"

using vorl::StagedSpectrine;

namespace {

struct InfoCase {
  const char* id;
  const char* options;  // more of the command line
  bool lines;           // the scene has its information on
};

const InfoCase kCases[] = {
    {"gl32_triangle", "", true},             // 3.2 core: the shader path
    {"gl11_triangle", "", true},             // 1.1: fixed function
    {"gl21_cellshading", "", true},          // 2.1 compatibility, a GLSL program bound
    {"gl46_spirv", "", true},                // 4.5 core with SPIR-V shaders
    {"gl32_triangle", " /demo_msaa=4", true},
    {"gl32_phong_lighting", "", false},      // its scene file switches them off
};

// The pixels of the corner's rows from top to bottom, as a text of 0 and 1
// for text pixels: two captures whose lines say the same match.
std::string bandPattern(const testdrv::Image& img, int top, int bottom) {
  std::string pattern;
  for (int y = top; y < bottom && y < img.height; ++y)
    for (int x = 0; x < vorl::kInfoStripWidth && x < img.width; ++x)
      pattern += vorl::infoTextPixel(img.at(x, y)) ? '1' : '0';
  return pattern;
}

} // namespace

TEST(VorlGlScenes, OnScreenInformationFollowsTheSceneSwitch) {
  for (const InfoCase& c : kCases) {
    SCOPED_TRACE(std::string(c.id) + c.options);
    StagedSpectrine app;
    testdrv::Process p;
    ASSERT_TRUE(p.start(app.exe(), std::string("/run_vorl_demo=") + c.id + " /benchmark_duration=600000" + c.options,
                        app.dir()));
    HWND wnd = testdrv::waitForWindow(p.pid(), "VORL_WinClass", "FPS", 60000);
    if (!wnd) p.kill();
    ASSERT_NE(wnd, nullptr) << app.logText();

    // At the first size, then wider and lower: the lines stay where they
    // are, the same size, over the resized frame, and the size line says
    // the new size.
    const SIZE kSizes[] = {{600, 600}, {820, 500}};
    std::vector<int> firstTops;
    std::string firstSizeLine;
    for (const SIZE& size : kSizes) {
      vorl::resizeClient(wnd, size.cx, size.cy);
      const testdrv::Image shot = vorl::captureAtSize(wnd, size.cx, size.cy);
      ASSERT_EQ(shot.width, size.cx);
      ASSERT_EQ(shot.height, size.cy);
      vorl::expectInfoLines(shot, c.lines);
      const vorl::InfoBands bands = vorl::infoBands(shot);
      if (c.lines && bands.tops.size() == 4u) {
        const std::string sizeLine = bandPattern(shot, bands.tops[3], bands.tops[3] + 16);
        if (firstTops.empty()) {
          firstTops = bands.tops;
          firstSizeLine = sizeLine;
        } else {
          EXPECT_EQ(bands.tops, firstTops) << "the lines keep their place after a resize";
          EXPECT_NE(sizeLine, firstSizeLine) << "the size line follows the resize";
        }
      }
      // The scene still draws around the lines: the lower half is not one
      // colour.
      std::set<uint32_t> lowerColours;
      for (int y = shot.height / 2; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) lowerColours.insert(shot.at(x, y));
      EXPECT_GE(lowerColours.size(), 3u) << "the scene under the lines";
      if (::testing::Test::HasFailure())
        testdrv::savePng(shot, testdrv::exeDir() + "\\vorl-gl-osi-" + c.id + "-" + std::to_string(size.cx) + ".png");
    }

    PostMessageA(wnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(p.wait(30000)) << "closing the window must end the demo";
    EXPECT_EQ(p.exitCode(), 0u);
    EXPECT_FALSE(app.logHasPart("demo_init refused")) << app.logText();
    EXPECT_EQ(app.logHasPart("[VORS] - on-screen information in "), c.lines) << app.logText();
    EXPECT_FALSE(app.logHasPart("no on-screen information")) << app.logText();
    EXPECT_FALSE(app.logHasPart("on-screen information's first frame gave OpenGL error")) << app.logText();
    if (std::string(c.options).find("/demo_msaa=") != std::string::npos) {
      EXPECT_FALSE(app.logHasPart("no pixel format with")) << "the frame has samples under the lines";
    }
    EXPECT_TRUE(app.logHas("[VORS] - demo terminated"));
  }
}
