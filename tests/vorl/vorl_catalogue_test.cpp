// Every demo of the catalogue started alone under Wine: it draws its own
// scene into a 600 x 600 client area with its FPS in the caption (a Vulkan
// scene through the plug-in's programs and pipelines), two frames apart are
// checked for what that scene shows and for movement, an OpenGL scene's
// frame for its on-screen information lines (none where it has them off),
// and closing the window ends it without a result row; or, where this
// machine lacks what it needs, demo_init refuses it with the reason in the
// log and the program ends by itself.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "SceneChecks.h"
#include "VorlRun.h"

namespace {

using namespace vorl;

// The on-screen information a scene shows top-left.
enum class Info {
  lines,     // the four lines
  none,      // its scene file switches them off
  elsewhere  // a Vulkan scene: vorl_vk_content_test looks at its lines
};

struct CatalogueCase {
  const char* id;
  const char* title;
  SceneCheck check;     // what its frames show; null: refused here
  const char* refusal;  // when refused: a part of the logged reason
  Info info;
};

const CatalogueCase kCases[] = {
    {"vk_shadertoy_geomechanical", "Vulkan - Shadertoy > Geomechanical", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_shadertoy_seascape", "Vulkan - Shadertoy > Seascape", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_tessellation_v2", "Vulkan - Tessellation v2", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_normal_mapping", "Vulkan - Normal Mapping", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_phong_lighting", "Vulkan - Phong Lighting", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_phong_lighting2", "Vulkan - Phong Lighting (no OSI)", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_postfx01", "Vulkan - PostFX v1", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_triangle_v2", "Vulkan - RGB Triangle v2", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"vk_triangle", "Vulkan - RGB Triangle", checkVkDrawsAndMoves, nullptr, Info::elsewhere},
    {"gl46_spirv", "OpenGL 4.6 - GL_ARB_gl_spirv", checkGlSpirvStar, nullptr, Info::lines},
    {"gl43_compte_shaders", "OpenGL 4.3 - Compute Shaders", checkGlParticles, nullptr, Info::lines},
    {"gl43_nv_shader_thread_group", "OpenGL 4.3 - GL_NV_shader_thread_group", nullptr, "requires GL_NV_shader_thread_group", Info::lines},
    {"gl40_tessellation_v3", "OpenGL 4.0 - Tessellation v3", checkGlTessellationFilled, nullptr, Info::lines},
    {"gl40_tessellation_v2", "OpenGL 4.0 - Tessellation v2", checkGlTessellationOutlines, nullptr, Info::lines},
    {"gl40_tessellation_v1", "OpenGL 4.0 - Tessellation v1", checkGlTessellationFilled, nullptr, Info::lines},
    {"gl32_shadertoy_seascape", "OpenGL 3.2 - Shadertoy > Seascape", checkGlSeascape, nullptr, Info::lines},
    {"gl32_phong_lighting", "OpenGL 3.2 - Phong Lighting (no OSI)", checkGlPhongTorus, nullptr, Info::none},
    {"gl32_triangle", "OpenGL 3.2 - RGB Triangle", checkGlRgbTriangle, nullptr, Info::lines},
    {"gl32_geometry_instancing", "OpenGL 3.2 - Geometry Instancing", checkGlInstancedCubes, nullptr, Info::lines},
    {"gl32_gs_mesh_exploder", "OpenGL 3.2 - GS Mesh Exploder", checkGlExplodedTorus, nullptr, Info::lines},
    {"gl32_env_sphere_mapping", "OpenGL 3.2 - Env Sphere Mapping ", checkGlSphereMap, nullptr, Info::lines},
    {"gl21_cellshading", "OpenGL 2.1 - Cell Shading", checkGlCellShading, nullptr, Info::lines},
    {"gl21_shadertoy_mp_alien_corridor", "OpenGL 2.1 - Shadertoy > Multipass > Alien Corridor", checkGlAlienCorridor, nullptr, Info::lines},
    {"gl21_shadertoy_mp_rainforest", "OpenGL 2.1 - Shadertoy > Multipass > Rain Forest", checkGlRainForest, nullptr, Info::lines},
    {"gl21_shadertoy_mp_radialblur", "OpenGL 2.1 - Shadertoy > Multipass > Radial Blur", checkGlRadialBlur, nullptr, Info::lines},
    {"gl21_shadertoy_mp_rhodium", "OpenGL 2.1 - Shadertoy > Multipass > Rhodium", checkGlRhodium, nullptr, Info::lines},
    {"gl11_triangle", "OpenGL 1.1 - RGB Triangle", checkGlRgbTriangle, nullptr, Info::lines},
};
static_assert(sizeof(kCases) / sizeof(kCases[0]) == 27, "one case per catalogue entry");

class Catalogue : public ::testing::TestWithParam<CatalogueCase> {};

void checkRefused(const vorl::StagedSpectrine& app, const CatalogueCase& c) {
  testdrv::RunResult r = testdrv::run(app.exe(), std::string("/run_vorl_demo=") + c.id, app.dir(), 60000);
  ASSERT_TRUE(r.finished) << "a refused demo closes its window and the program ends";
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(app.logHasPart("[VORS] - demo_init refused")) << app.logText();
  EXPECT_TRUE(app.logHasPart(c.refusal)) << app.logText();
  EXPECT_TRUE(app.logHas(std::string(c.id) + " demo stopped."));
}

void checkDraws(const vorl::StagedSpectrine& app, const CatalogueCase& c) {
  testdrv::Process p;
  // A long timed run with results on: closing the window must end it early,
  // without a row.
  ASSERT_TRUE(p.start(app.exe(), std::string("/run_vorl_demo=") + c.id + " /benchmark_duration=600000 /benchmark_log_results",
                      app.dir()));
  HWND wnd = testdrv::waitForWindow(p.pid(), "VORL_WinClass", "FPS", 60000);
  if (!wnd) p.kill();
  ASSERT_NE(wnd, nullptr) << "no demo window with FPS in its caption\n" << app.logText();
  std::string caption = testdrv::windowText(wnd);
  EXPECT_EQ(caption.rfind(std::string(c.title) + " | ", 0), 0u) << caption;
  EXPECT_NE(caption.find("FPS ("), std::string::npos) << caption;
  EXPECT_NE(caption.find("ms/frame) | Spectrine 1.44.0.0 (Vorlune SDK)"), std::string::npos) << caption;

  SceneShots shots;
  shots.first = testdrv::captureWindow(wnd, true);
  Sleep(700);
  shots.later = testdrv::captureWindow(wnd, true);
  EXPECT_EQ(shots.first.width, 600);
  EXPECT_EQ(shots.first.height, 600);
  if (shots.first.width == 600 && shots.first.height == 600 && shots.later.pixels.size() == shots.first.pixels.size()) {
    c.check(shots);
    if (c.info != Info::elsewhere) expectInfoLines(shots.first, c.info == Info::lines);
  }
  if (::testing::Test::HasFailure()) {
    testdrv::savePng(shots.first, testdrv::exeDir() + "\\vorl-" + c.id + ".png");
    testdrv::savePng(shots.later, testdrv::exeDir() + "\\vorl-" + c.id + "-later.png");
  }

  PostMessageA(wnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.wait(30000)) << "closing the window must end the demo";
  EXPECT_EQ(p.exitCode(), 0u);
  EXPECT_TRUE(app.logHas(std::string(c.id) + " demo stopped."));
  EXPECT_TRUE(app.logHas("[VORS] - demo terminated"));
  EXPECT_FALSE(app.logHas("VORL DEMO - benchmark completed"));
  EXPECT_FALSE(testdrv::fileExists(app.resultFile())) << "a closed demo writes no result";
}

TEST_P(Catalogue, DrawsOrIsRefusedWithItsReason) {
  const CatalogueCase& c = GetParam();
  vorl::StagedSpectrine app;
  if (!c.check)
    checkRefused(app, c);
  else
    checkDraws(app, c);
}

INSTANTIATE_TEST_SUITE_P(Vorl, Catalogue, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CatalogueCase>& info) { return std::string(info.param.id); });

} // namespace
