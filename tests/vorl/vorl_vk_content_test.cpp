// The Vulkan scene-engine demos each draw their own scene through the
// plug-in: spectrine runs one alone under the validation layer, its window's
// frames are captured twice, apart, and checked for what that scene shows
// (a lit torus's highlight and dark side, a sea under a sky, turning gears,
// studs of a normal map, an old photograph's look over an off-screen
// frame) and for movement; and the on-screen information lines appear over
// a scene that has them on, through a resize, and not over one that has
// them off.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "SceneChecks.h"
#include "VorlRun.h"

using vorl::StagedSpectrine;

namespace {

// Runs one scene in its own window until it is closed; its window once the
// first FPS caption is up, else null with the program ended.
HWND startScene(StagedSpectrine& app, testdrv::Process& p, const char* id) {
  if (!p.start(app.exe(), std::string("/run_vorl_demo=") + id + " /benchmark_duration=600000", app.dir(), true))
    return nullptr;
  HWND wnd = testdrv::waitForWindow(p.pid(), "VORL_WinClass", "FPS", 60000);
  if (!wnd) p.kill();
  return wnd;
}

// Closes the scene's window: the demo ends cleanly, with nothing said by the
// validation layer or the core library.
void closeScene(HWND wnd, testdrv::Process& p, const StagedSpectrine& app) {
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.wait(30000)) << "closing the window must end the demo";
  EXPECT_EQ(p.exitCode(), 0u);
  EXPECT_EQ(p.output().find("Validation Error"), std::string::npos) << p.output();
  EXPECT_FALSE(app.logHasPart("vorc: error")) << app.logText();
}

// What a frame of one Vulkan scene must show: two captures taken apart let
// a check see that the scene moves.
using vorl::SceneShots;
using vorl::changedPixels;
using vorl::countPixels;
using vorl::luminance;

// The lit torus: orange over a grey-blue background, with a white specular
// highlight and a side turned away from the light that is darker than the
// background; turning, it changes.
void checkPhongTorus(const SceneShots& s) {
  const testdrv::Image& img = s.first;
  const int frame = img.width * img.height;
  const int orange = countPixels(img, [](uint32_t c) { return testdrv::red(c) > testdrv::blue(c) + 40; });
  EXPECT_GT(orange, frame / 8) << "the torus covers a good part of the frame";
  EXPECT_GT(countPixels(img, [](uint32_t c) {
              return testdrv::red(c) > 230 && testdrv::green(c) > 200 && testdrv::blue(c) > 180;
            }),
            0)
      << "a specular highlight";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return luminance(c) < 30; }), frame / 200) << "a dark side";
  EXPECT_GT(changedPixels(s.first, s.later), frame / 100) << "the torus turns";
}

// The sea: a blue sky in the top rows, darker water below the horizon,
// moving swells.
void checkSeascape(const SceneShots& s) {
  const testdrv::Image& img = s.first;
  const uint32_t sky = img.at(img.width / 2, 4), sea = img.at(img.width / 2, img.height - 4);
  EXPECT_GT(testdrv::blue(sky), testdrv::red(sky)) << std::hex << sky;
  EXPECT_LT(luminance(sea), luminance(sky)) << std::hex << sea << " " << sky;
  int changedBelow = 0;
  for (int y = img.height / 2 + 20; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) changedBelow += img.at(x, y) != s.later.at(x, y) ? 1 : 0;
  EXPECT_GT(changedBelow, img.width * img.height / 20) << "the swells move";
}

// The gears: golden metal where the large gear's body is, the dark plate
// in its hub, and teeth that turn.
void checkGears(const SceneShots& s) {
  const testdrv::Image& img = s.first;
  // The large gear is centred at 29% across, 45% down, with a radius of a
  // quarter of the frame; its hub hole is a fifth of that.
  const uint32_t body = img.at(img.width * 44 / 100, img.height * 45 / 100);
  const uint32_t hub = img.at(img.width * 29 / 100, img.height * 45 / 100);
  EXPECT_GT(testdrv::red(body), testdrv::blue(body) + 30) << std::hex << body;
  EXPECT_GT(luminance(body), luminance(hub) + 40) << std::hex << body << " " << hub;
  EXPECT_LT(luminance(img.at(2, img.height - 3)), 60) << "the plate";
  EXPECT_GT(changedPixels(s.first, s.later), img.width * img.height / 100) << "the gears turn";
}

// Turns of a row's luminance (up then down, or the reverse) by more than a
// small step, within the middle 60% of the row.
int luminanceTurns(const testdrv::Image& img, int y) {
  const int kStep = 12;
  int turns = 0, direction = 0;
  int extreme = luminance(img.at(img.width / 5, y));
  for (int x = img.width / 5; x < img.width * 4 / 5; ++x) {
    const int l = luminance(img.at(x, y));
    if (direction == 0) {
      if (std::abs(l - extreme) > kStep) {
        direction = l > extreme ? 1 : -1;
        extreme = l;
      }
    } else if ((direction > 0) == (l > extreme)) {
      extreme = l;  // further the same way
    } else if (std::abs(l - extreme) > kStep) {
      ++turns;
      direction = -direction;
      extreme = l;
    }
  }
  return turns;
}

// The normal-mapped square: its studs, lit from one side, make the
// brightness rise and fall many times across a row, where a flat square
// under a point light has one bright spot.
void checkNormalMapping(const SceneShots& s) {
  int most = 0;
  for (int percent : {35, 40, 45, 50, 55, 60, 65}) most = std::max(most, luminanceTurns(s.first, s.first.height * percent / 100));
  EXPECT_GE(most, 6) << "studs across the square";
  EXPECT_GT(changedPixels(s.first, s.later), s.first.width * s.first.height / 100) << "the light moves";
}

// The post effect over the lit torus drawn off screen: every pixel in sepia
// tones (red over green over blue), the corners darkened by the vignette
// below the middle, and the torus still turning underneath.
void checkPostFx(const SceneShots& s) {
  const testdrv::Image& img = s.first;
  const int frame = img.width * img.height;
  EXPECT_GT(countPixels(img, [](uint32_t c) {
              return testdrv::red(c) + 2 >= testdrv::green(c) && testdrv::green(c) + 2 >= testdrv::blue(c);
            }),
            frame * 99 / 100)
      << "sepia everywhere";
  EXPECT_GT(countPixels(img, [](uint32_t c) { return testdrv::red(c) > testdrv::blue(c) + 30; }), frame / 4)
      << "warm tones, not grey";
  int corners = 0;
  for (int x : {2, img.width - 3})
    for (int y : {2, img.height - 3}) corners = std::max(corners, luminance(img.at(x, y)));
  int middle = 0;
  for (int y = img.height * 2 / 5; y < img.height * 3 / 5; y += 4)
    for (int x = img.width * 2 / 5; x < img.width * 3 / 5; x += 4) middle = std::max(middle, luminance(img.at(x, y)));
  EXPECT_LT(corners + 40, middle) << "the vignette darkens the corners";
  EXPECT_GT(changedPixels(s.first, s.later), frame / 100) << "the scene underneath moves";
}

struct ContentCase {
  const char* id;
  void (*check)(const SceneShots&);
};

const ContentCase kContentCases[] = {
    {"vk_phong_lighting", checkPhongTorus},
    {"vk_phong_lighting2", checkPhongTorus},
    {"vk_shadertoy_seascape", checkSeascape},
    {"vk_shadertoy_geomechanical", checkGears},
    {"vk_normal_mapping", checkNormalMapping},
    {"vk_postfx01", checkPostFx},
};

} // namespace

TEST(VorlVulkanScenes, DrawTheirOwnContent) {
  for (const ContentCase& c : kContentCases) {
    SCOPED_TRACE(c.id);
    StagedSpectrine app;
    testdrv::Process p;
    HWND wnd = startScene(app, p, c.id);
    ASSERT_NE(wnd, nullptr) << app.logText();
    SceneShots shots;
    shots.first = testdrv::captureWindow(wnd, true);
    Sleep(700);
    shots.later = testdrv::captureWindow(wnd, true);
    ASSERT_EQ(shots.first.width, 600);
    ASSERT_EQ(shots.first.height, 600);
    c.check(shots);
    if (::testing::Test::HasFailure())
      testdrv::savePng(shots.first, testdrv::exeDir() + "\\vorl-content-" + c.id + ".png");

    closeScene(wnd, p, app);
    EXPECT_FALSE(app.logHasPart("demo_init refused")) << app.logText();
    EXPECT_FALSE(app.logHasPart("could not be recorded or submitted")) << app.logText();
  }
}

TEST(VorlVulkanScenes, OnScreenInformationFollowsTheSceneSwitch) {
  const struct {
    const char* id;
    bool lines;
  } cases[] = {{"vk_phong_lighting", true}, {"vk_phong_lighting2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StagedSpectrine app;
    testdrv::Process p;
    HWND wnd = startScene(app, p, c.id);
    ASSERT_NE(wnd, nullptr) << app.logText();

    // At the first size, then larger and wider: the lines stay where they
    // are, the same size, over the resized frame.
    const SIZE kSizes[] = {{600, 600}, {820, 500}};
    std::vector<int> firstTops;
    for (const SIZE& size : kSizes) {
      vorl::resizeClient(wnd, size.cx, size.cy);
      const testdrv::Image shot = vorl::captureAtSize(wnd, size.cx, size.cy);
      ASSERT_EQ(shot.width, size.cx);
      ASSERT_EQ(shot.height, size.cy);
      // The whole corner: the lit torus does not reach it.
      const vorl::InfoBands bands = vorl::infoBands(shot, vorl::kInfoCornerWidth);
      if (c.lines) {
        EXPECT_EQ(bands.tops.size(), 4u) << "four lines of information at " << size.cx << "x" << size.cy;
        EXPECT_GT(bands.pixels, 300) << "text pixels at " << size.cx << "x" << size.cy;
        if (firstTops.empty())
          firstTops = bands.tops;
        else
          EXPECT_EQ(bands.tops, firstTops) << "the lines keep their place after a resize";
      } else {
        EXPECT_EQ(bands.pixels, 0) << "no information lines at " << size.cx << "x" << size.cy;
      }
      // The scene still draws around them.
      EXPECT_GT(testdrv::red(shot.at(shot.width / 2, shot.height / 2)), 0);
      if (::testing::Test::HasFailure())
        testdrv::savePng(shot, testdrv::exeDir() + "\\vorl-osi-" + c.id + "-" + std::to_string(size.cx) + ".png");
    }

    closeScene(wnd, p, app);
    EXPECT_FALSE(app.logHasPart("demo_init refused")) << app.logText();
    EXPECT_FALSE(app.logHasPart("could not follow a resize")) << app.logText();
    EXPECT_EQ(app.logHasPart("[VORS] - on-screen information in "), c.lines) << app.logText();
    EXPECT_FALSE(app.logHasPart("no on-screen information")) << app.logText();
    EXPECT_TRUE(app.logHas("[VORS] - demo terminated"));
  }
}

namespace {

// The control panel of the lit torus sits at the frame's top-right corner,
// 230 pixels wide. Its "Turn" checkbox, ticked, shows ImGui's blue check
// mark; the slider grabs are a darker blue.
const int kPanelWidth = 230, kPanelMargin = 8, kPanelHeight = 110;

bool checkMarkPixel(uint32_t c) {
  return std::abs(testdrv::red(c) - 66) <= 6 && std::abs(testdrv::green(c) - 150) <= 6 &&
         std::abs(testdrv::blue(c) - 250) <= 6;
}

// The panel's background: ImGui's near-black window colour over the scene.
bool panelPixel(uint32_t c) { return testdrv::red(c) < 30 && testdrv::green(c) < 30 && testdrv::blue(c) < 30; }

struct PanelView {
  int background = 0;        // panel-coloured pixels in the corner
  int marks = 0;             // check-mark pixels in the corner
  int markX = -1, markY = -1;  // the marks' centre
};

PanelView panelView(const testdrv::Image& img) {
  PanelView v;
  int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
  for (int y = kPanelMargin; y < kPanelMargin + kPanelHeight && y < img.height; ++y)
    for (int x = std::max(0, img.width - kPanelMargin - kPanelWidth); x < img.width - kPanelMargin; ++x) {
      const uint32_t c = img.at(x, y);
      v.background += panelPixel(c) ? 1 : 0;
      if (checkMarkPixel(c)) {
        ++v.marks;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  if (v.marks > 0) {
    v.markX = (x0 + x1) / 2;
    v.markY = (y0 + y1) / 2;
  }
  return v;
}

// Pixels of the frame's middle (clear of the panel and the information
// lines) that differ between two captures.
int changedInTheMiddle(const testdrv::Image& a, const testdrv::Image& b) {
  int n = 0;
  for (int y = a.height / 4; y < a.height * 3 / 4; ++y)
    for (int x = a.width / 4; x < a.width * 3 / 4; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
  return n;
}

void click(HWND wnd, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageA(wnd, WM_MOUSEMOVE, 0, at);
  PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(wnd, WM_LBUTTONUP, 0, at);
}

} // namespace

// The lit torus's controls are drawn through the plug-in's ImGui overlay
// and work with the mouse: unticking "Turn" stops the torus. The panel
// follows the window's right edge through a resize, and the scene without
// on-screen information has none.
TEST(VorlVulkanScenes, ControlPanelFollowsTheSceneSwitchAndWorks) {
  for (const char* id : {"vk_phong_lighting", "vk_phong_lighting2"}) {
    SCOPED_TRACE(id);
    const bool panel = std::string(id) == "vk_phong_lighting";
    StagedSpectrine app;
    testdrv::Process p;
    HWND wnd = startScene(app, p, id);
    ASSERT_NE(wnd, nullptr) << app.logText();

    const testdrv::Image first = vorl::captureAtSize(wnd, 600, 600);
    const PanelView before = panelView(first);
    if (!panel) {
      EXPECT_EQ(before.marks, 0);
      EXPECT_LT(before.background, 200) << "no panel in the corner";
    } else {
      EXPECT_GT(before.background, kPanelWidth * 40) << "the panel's background";
      EXPECT_GT(before.marks, 10) << "the ticked \"Turn\" box";
      const testdrv::Image later = vorl::captureAtSize(wnd, 600, 600);
      EXPECT_GT(changedInTheMiddle(first, later), 1000) << "the torus turns";

      // Wider: the panel keeps to the right edge.
      vorl::resizeClient(wnd, 820, 600);
      const testdrv::Image wide = vorl::captureAtSize(wnd, 820, 600);
      ASSERT_EQ(wide.width, 820);
      const PanelView resized = panelView(wide);
      ASSERT_GT(resized.marks, 10) << "the box after the resize";
      EXPECT_NEAR(resized.markX, before.markX + 220, 2);
      EXPECT_NEAR(resized.markY, before.markY, 2);

      click(wnd, resized.markX, resized.markY);
      Sleep(500);
      const testdrv::Image stopped = vorl::captureAtSize(wnd, 820, 600);
      Sleep(400);
      const testdrv::Image stillStopped = vorl::captureAtSize(wnd, 820, 600);
      EXPECT_EQ(panelView(stopped).marks, 0) << "the box is unticked";
      EXPECT_EQ(changedInTheMiddle(stopped, stillStopped), 0) << "the torus stands still";
      if (::testing::Test::HasFailure()) {
        testdrv::savePng(first, testdrv::exeDir() + "\\vorl-panel-first.png");
        testdrv::savePng(stopped, testdrv::exeDir() + "\\vorl-panel-stopped.png");
      }
    }

    closeScene(wnd, p, app);
    EXPECT_EQ(app.logHas("[VORS] - control panel \"Phong lighting\" on"), panel) << app.logText();
    EXPECT_FALSE(app.logHasPart("no control panel")) << app.logText();
  }
}
