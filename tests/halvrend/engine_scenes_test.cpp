// Four engine demos' scenes on llvmpipe, and the fur textures.

#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoWindow.h"
#include "HostileImages.h"
#include "TestDriver.h"
#include "demos/DemoContext.h"
#include "demos/engine/EngineDemoCommon.h"
#include "demos/engine/EngineDemoScenes.h"
#include "demos/engine/FurTextures.h"
#include "demos/engine/GeometryInstancingScene.h"
#include "demos/engine/InstancingBatches.h"
#include "demos/engine/PointSpriteScene.h"
#include "demos/engine/SoftShadowScene.h"
#include "halvrend/Halvio.h"
#include "halvrend/hvRenderTarget.h"
#include "halvrend/hvMesh.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

namespace {

constexpr int kSize = 160;

// The demo window, with the scene to be prepared on the first frame.
struct Demo : DemoWindow {
  Demo() : DemoWindow("engine_scenes_host", "scene", kSize) { ctx->scenePrepare = 1; }
};

struct Rgb {
  int r, g, b;
};

Rgb pixelAt(int x, int y) {
  unsigned char p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

bool closeTo(const Rgb& a, int r, int g, int b, int tolerance = 6) {
  return std::abs(a.r - r) <= tolerance && std::abs(a.g - g) <= tolerance && std::abs(a.b - b) <= tolerance;
}

std::string moduleFolder() { return testdrv::installDir() + "\\"; }

} // namespace

TEST(FurTextures, ShellsShareTexturesTenByTen) {
  struct Case {
    int shell, texture;
  };
  const Case cases[] = {{1, 0}, {10, 0}, {11, 1}, {50, 4}, {51, 5}, {90, 8}, {91, 9}, {100, 9}};
  for (const Case& c : cases) EXPECT_EQ(furTextureForShell(c.shell, 100, 10), c.texture) << "shell " << c.shell;
}

// The hair pattern is the same at every run, and slots left by a render
// window that is gone are cleared, not bound.
TEST(FurTextures, MadeAgainInANewWindowAfterTheOldOneIsGone) {
  void* slots[10] = {};
  int liveBefore = hvResource::getLiveCount(HV_RES_TEXTURE);
  {
    Demo first;
    ASSERT_NE(first.window, nullptr);
    ASSERT_EQ(createFurTextures(slots, 10, 512, 350000), 10);
  }
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_TEXTURE), liveBefore) << "the window took its fur textures along";
  for (void* s : slots) EXPECT_FALSE(hvResource::isLive(s));

  Demo second;
  ASSERT_NE(second.window, nullptr);
  ASSERT_EQ(createFurTextures(slots, 10, 512, 350000), 10);
  for (void* s : slots) EXPECT_TRUE(hvResource::isLive(s));

  // Texture 0: grey 0.3 (clamped), and black opaque hairs where the generator
  // seeded with 350,000 puts its first hit.
  srand(350000);
  int x = rand() * 512 / 32768, y = rand() * 512 / 32768;
  hvTexture* t0 = static_cast<hvTexture*>(slots[0]);
  const float* hit = t0->getTexels() + (static_cast<size_t>(y) * 512 + x) * 4;
  EXPECT_FLOAT_EQ(hit[0], 0.0f);
  EXPECT_FLOAT_EQ(hit[3], 1.0f);
  // Texture 9: grey 0.9 with hits of alpha 0.1; count the hits.
  hvTexture* t9 = static_cast<hvTexture*>(slots[9]);
  int hairs = 0, bare = 0;
  for (int i = 0; i < 512 * 512; ++i) {
    const float* p = t9->getTexels() + static_cast<size_t>(i) * 4;
    if (p[3] > 0.05f) ++hairs;
    else if (std::abs(p[0] - 0.9f) < 1e-6f) ++bare;
  }
  EXPECT_EQ(hairs + bare, 512 * 512);
  EXPECT_GT(hairs, 30000); // 35,000 hits, a few on the same texel
  EXPECT_LE(hairs, 35000);

  releaseFurTextures(slots, 10);
  for (void* s : slots) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_TEXTURE), liveBefore);
}

// Each scene set up and one frame drawn: the middle of the window shows the
// demo's object, not its background.
TEST(EngineScenes, EachSceneDrawsItsObjectOverItsBackground) {
  struct Case {
    const char* name;
    std::function<bool(DemoContext&, const EngineDemoEnv&, char*, size_t)> setup;
    std::function<void(DemoContext&)> draw;
    Rgb background;
    int x, y; // a pixel of the object
  };
  const Case cases[] = {
      {"furry cube", furryCubeSceneSetup, [](DemoContext& c) { furryCubeSceneDraw(c, 0.02f); }, {0, 0, 0}, kSize / 2,
       kSize / 2},
      {"vertex displacement", vertexTextureFetchSceneSetup,
       [](DemoContext& c) { vertexTextureFetchSceneDraw(c, 0.02f, 1.0f); }, {0, 0, 0}, kSize / 2, kSize / 2},
      {"cel shading", toonShadingSceneSetup, [](DemoContext& c) { toonShadingSceneDraw(c, 0.02f, 0.0f); },
       {51, 102, 153}, kSize / 2 + 60, kSize / 2},
      {"simple mesh", simpleTorusSceneSetup,
       [](DemoContext& c) {
         simpleTorusSceneAnimate(c, 0.02f);
         simpleTorusSceneDraw(c, 0.02f);
       },
       {0, 0, 0}, kSize / 2 + 40, kSize / 2},
  };
  std::string folder = moduleFolder();
  EngineDemoEnv env{folder.c_str(), true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Demo demo;
    ASSERT_NE(demo.window, nullptr);
    char error[512] = {};
    ASSERT_TRUE(c.setup(*demo.ctx, env, error, sizeof(error))) << error;
    EXPECT_STREQ(error, "");
    static_cast<hvScene*>(demo.ctx->scene)->update(0.02f);
    c.draw(*demo.ctx);
    Rgb mid = pixelAt(c.x, c.y);
    EXPECT_FALSE(closeTo(mid, c.background.r, c.background.g, c.background.b))
        << "pixel (" << mid.r << ", " << mid.g << ", " << mid.b << ")";
    EXPECT_STREQ(static_cast<hvScene*>(demo.ctx->scene)->getName(), ("Scene_" + std::to_string(demo.ctx->engineId)).c_str());
    EXPECT_STREQ(static_cast<hvCamera*>(demo.ctx->camera)->getName(),
                 ("Camera_" + std::to_string(demo.ctx->engineId)).c_str());
    Halvio::getInstance()->displayCurrentRenderWindow();
  }
}

// The fur shells stand out of the cube by up to the fur length, so only the
// fur puts the cube's warm colours outside the bare inner box's outline
// (the background is blue-grey everywhere); the centre shows the cube.
TEST(EngineScenes, FurReachesBeyondTheBareBoxOutline) {
  std::string folder = moduleFolder();
  EngineDemoEnv env{folder.c_str(), true};
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[512] = {};
  ASSERT_TRUE(furryCubeSceneSetup(*demo.ctx, env, error, sizeof(error))) << error;
  static_cast<hvScene*>(demo.ctx->scene)->update(0.02f);
  furryCubeSceneDraw(*demo.ctx, 0.02f);

  // The bare box's outline on screen: its corners through the box's own
  // transform and the camera.
  hvCamera* camera = static_cast<hvCamera*>(demo.ctx->camera);
  hvScene* scene = static_cast<hvScene*>(demo.ctx->scene);
  const std::string innerName = "FurMeshInner_" + std::to_string(demo.ctx->engineId);
  hvObject* inner = nullptr;
  for (int i = 0; i < scene->getObjectCount(); ++i)
    if (innerName == scene->getObject(i)->getName()) inner = scene->getObject(i);
  ASSERT_NE(inner, nullptr);
  const hvMatrix4 toClip = camera->getProjectionMatrix() * camera->getViewMatrix() * inner->getAbsoluteTransform();
  float left = kSize, right = 0, top = kSize, bottom = 0;
  const float h = 79.0f / 2;
  for (int corner = 0; corner < 8; ++corner) {
    const hvVector4 c = toClip.transform(hvVector4(corner & 1 ? h : -h, corner & 2 ? h : -h, corner & 4 ? h : -h, 1));
    const float x = (c.x / c.w + 1) * 0.5f * kSize, y = (1 - c.y / c.w) * 0.5f * kSize;
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  }
  ASSERT_GT(right - left, kSize / 4) << "the box fills a good part of the window";

  std::vector<unsigned char> frame(kSize * kSize * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  auto warm = [&](int x, int y) {
    const unsigned char* p = &frame[((kSize - 1 - y) * kSize + x) * 4];
    return p[0] > p[2]; // the background's blue is above its red everywhere
  };
  int beyond = 0, centre = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool outside = x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1;
      if (outside && warm(x, y)) ++beyond;
      if (std::abs(x - kSize / 2) < 10 && std::abs(y - kSize / 2) < 10 && warm(x, y)) ++centre;
    }
  EXPECT_EQ(centre, 19 * 19) << "the cube covers the middle of the window";
  EXPECT_GT(beyond, 1000) << "warm pixels outside the bare box's outline (" << left << ", " << top << ") - (" << right
                         << ", " << bottom << ")";
}

TEST(EngineScenes, CelShadingColourAtTimeZeroAndTheExtraLines) {
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[256] = {};
  EngineDemoEnv env{"", true};
  ASSERT_TRUE(toonShadingSceneSetup(*demo.ctx, env, error, sizeof(error))) << error;
  toonShadingSceneDraw(*demo.ctx, 0.0f, 0.0f);
  hvMaterial* mat = hvMaterialMgr::findMaterial(("ToonMat_" + std::to_string(demo.ctx->engineId)).c_str());
  ASSERT_NE(mat, nullptr);
  EXPECT_FLOAT_EQ(mat->getDiffuse().x, 1.0f);
  EXPECT_FLOAT_EQ(mat->getDiffuse().y, 0.5f);
  EXPECT_FLOAT_EQ(mat->getDiffuse().z, 1.0f);
  EXPECT_FLOAT_EQ(mat->getSpecular().x, 1.1f);
  EXPECT_FLOAT_EQ(mat->getSpecular().y, 0.6f);

  char line[64];
  EXPECT_FALSE(engineDemoExtraLine(*demo.ctx, kRowToonShading, line, sizeof(line)));
  DemoContext vtf;
  vtf.perDemo.values[0] = 500000;
  ASSERT_TRUE(engineDemoExtraLine(vtf, kRowVertexTextureFetch, line, sizeof(line)));
  EXPECT_STREQ(line, "Triangles=500000");
}

TEST(EngineScenes, MissingFurColourTextureFailsTheSetUpWithItsMessage) {
  testdrv::TempDir empty("nofur");
  std::string folder = empty.path() + "\\";
  EngineDemoEnv env{folder.c_str(), true};
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[256] = {};
  EXPECT_FALSE(furryCubeSceneSetup(*demo.ctx, env, error, sizeof(error)));
  EXPECT_STREQ(error, "Could not load fur color texture. Fur Benchmark startup failed.");
  // No OpenGL 2.0: refused before any engine object is made.
  Demo old;
  char error2[256] = {};
  EngineDemoEnv gl1{moduleFolder().c_str(), false};
  EXPECT_FALSE(furryCubeSceneSetup(*old.ctx, gl1, error2, sizeof(error2)));
  EXPECT_STREQ(error2, "Fur demo requires the support of OpenGL 2.0.");
  EXPECT_EQ(old.window->getResourceCount(HV_RES_SCENE), 0);
}

// A colour texture past the texture limit, or one whose header claims
// gigabytes, is refused like a missing one: the set-up fails with the demo's
// message and nothing is left drawing with an unusable texture.
TEST(EngineScenes, HostileFurColourTextureFailsTheSetUpWithItsMessage) {
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  const int limit = hostile::maxTextureSide();
  ASSERT_GT(limit, 0);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"one pixel past the limit", hostile::bmp(limit + 1, 1)},
      {"a header claiming 60000 x 60000", hostile::jpegHeader(60000, 60000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testdrv::TempDir dir("hostilefur");
    CreateDirectoryA(dir.file("media").c_str(), nullptr);
    CreateDirectoryA(dir.file("media\\textures").c_str(), nullptr);
    ASSERT_TRUE(testdrv::writeFile(dir.file("media\\textures\\fur_color.jpg"), c.bytes));
    const std::string folder = dir.path() + "\\";
    EngineDemoEnv env{folder.c_str(), true};
    Demo run;
    ASSERT_NE(run.window, nullptr);
    char error[256] = {};
    EXPECT_FALSE(furryCubeSceneSetup(*run.ctx, env, error, sizeof(error)));
    EXPECT_STREQ(error, "Could not load fur color texture. Fur Benchmark startup failed.");
  }
}

// The frame's common parts on the simple mesh scene: overlay text in white
// (green for the displacement demo) at the top left, the logo in the
// bottom-right corner, and a teardown that leaves nothing behind.
TEST(EngineDemoFrameParts, OverlayLogoAndTeardown) {
  struct Case {
    bool green;
    Rgb text;
  };
  const Case cases[] = {{false, {255, 255, 255}}, {true, {102, 204, 51}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.green ? "green" : "white");
    int live[HV_RES_KIND_COUNT];
    for (int k = 0; k < HV_RES_KIND_COUNT; ++k) live[k] = hvResource::getLiveCount(static_cast<hvResourceKind>(k));
    Demo demo;
    ASSERT_NE(demo.window, nullptr);
    DemoContext& ctx = *demo.ctx;
    char error[256] = {};
    EngineDemoEnv env{"", true};
    ASSERT_TRUE(simpleTorusSceneSetup(ctx, env, error, sizeof(error))) << error;
    ASSERT_TRUE(createEngineLogoHud(ctx));
    ASSERT_TRUE(createEngineOverlayFont(ctx));
    ctx.stats.currentFps = 60;
    simpleTorusSceneDraw(ctx, 0.02f);
    drawEngineLogoHud(ctx, 0.02f);
    drawEngineOverlay(ctx, "Wine Adapter", c.green, "Polygons=20000");
    // "Current FPS": the C's top row is .###., its left column starts a row
    // lower.
    EXPECT_TRUE(closeTo(pixelAt(6, 10), c.text.r, c.text.g, c.text.b, 2));
    EXPECT_TRUE(closeTo(pixelAt(5, 11), c.text.r, c.text.g, c.text.b, 2));
    EXPECT_TRUE(closeTo(pixelAt(5, 10), 0, 0, 0, 2));
    // "Polygons=..." at y 70: the P's top-left pixel.
    EXPECT_TRUE(closeTo(pixelAt(5, 70), c.text.r, c.text.g, c.text.b, 2));
    // The logo's ring crosses the HUD's middle row; the corner is not blank.
    int lit = 0;
    for (int x = kSize - 128; x < kSize; ++x) {
      Rgb p = pixelAt(x, kSize - 64);
      if (p.r + p.g + p.b > 300) ++lit;
    }
    EXPECT_GT(lit, 4);
    EXPECT_LT(lit, 128);

    releaseEngineDemo(ctx);
    demo.window = nullptr;
    EXPECT_EQ(ctx.renderWindow, nullptr);
    EXPECT_EQ(ctx.scene, nullptr);
    EXPECT_EQ(ctx.font.id, 0);
    for (int k = 0; k < HV_RES_KIND_COUNT; ++k)
      EXPECT_EQ(hvResource::getLiveCount(static_cast<hvResourceKind>(k)), live[k]) << "kind " << k;
    releaseEngineDemo(ctx); // nothing left: does nothing
  }
}

TEST(EngineDemoFrameParts, GpuShaderErrorsNameTheShaderAndTheStage) {
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[512] = {};
  const char* vs = "void main() { gl_Position = gl_Vertex; }";
  hvGPUShader* ok = createEngineGpuShader("Good", vs, "void main() { gl_FragColor = vec4(1.0); }", error, sizeof(error));
  EXPECT_NE(ok, nullptr);
  EXPECT_STREQ(error, "");
  int shaders = hvResource::getLiveCount(HV_RES_SHADER);
  EXPECT_EQ(createEngineGpuShader("Bad", vs, "void main() { gl_FragColor = nope; }", error, sizeof(error)), nullptr);
  EXPECT_EQ(std::string(error).rfind("[Bad] Pixel Shader Error: ", 0), 0u) << error;
  EXPECT_EQ(createEngineGpuShader("BadV", "void main() { oops }", "void main() {}", error, sizeof(error)), nullptr);
  EXPECT_EQ(std::string(error).rfind("[BadV] Vertex Shader Error: ", 0), 0u) << error;
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_SHADER), shaders);
}

// The fountain over one second: particles leave the ground, reach the black
// sky above the far edge of the plane, and the overlay line counts them.
TEST(EngineScenes, PointSpriteFountainRisesIntoTheSky) {
  std::string folder = moduleFolder();
  EngineDemoEnv env{folder.c_str(), true};
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[512] = {};
  ASSERT_TRUE(pointSpriteSceneSetup(*demo.ctx, env, error, sizeof(error))) << error;
  auto skyPixelsLit = [] {
    int lit = 0;
    for (int y = 2; y < kSize / 4; y += 2)
      for (int x = 0; x < kSize; x += 2) {
        Rgb p = pixelAt(x, y);
        if (p.r + p.g + p.b > 60) ++lit;
      }
    return lit;
  };
  pointSpriteSceneAnimate(*demo.ctx, 0.0f);
  static_cast<hvScene*>(demo.ctx->scene)->update(0.0f);
  pointSpriteSceneDraw(*demo.ctx, 0.0f);
  EXPECT_EQ(skyPixelsLit(), 0) << "the sky is black before any particle";
  for (int frame = 0; frame < 20; ++frame) {
    pointSpriteSceneAnimate(*demo.ctx, 0.05f);
    static_cast<hvScene*>(demo.ctx->scene)->update(0.05f);
    pointSpriteSceneDraw(*demo.ctx, 0.05f);
  }
  EXPECT_GT(skyPixelsLit(), 0);
  char line[64];
  pointSpriteSceneExtraLine(*demo.ctx, line, sizeof(line));
  EXPECT_STREQ(line, "Particles=10000"); // 20 frames of 500, none expired yet
  pointSpriteSceneRelease(*demo.ctx);
  EXPECT_EQ(demo.ctx->perDemo.objects[5], nullptr);
}

TEST(EngineScenes, PointSpriteSetUpMessages) {
  testdrv::TempDir empty("nosprites");
  std::string folder = empty.path() + "\\";
  EngineDemoEnv env{folder.c_str(), true};
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[256] = {};
  EXPECT_FALSE(pointSpriteSceneSetup(*demo.ctx, env, error, sizeof(error)));
  EXPECT_STREQ(error, "Could not load particle system textures!");
  pointSpriteSceneRelease(*demo.ctx);
  Demo old;
  EngineDemoEnv gl1{moduleFolder().c_str(), false};
  EXPECT_FALSE(pointSpriteSceneSetup(*old.ctx, gl1, error, sizeof(error)));
  EXPECT_STREQ(error, "ParticleSystem demo requires the support of OpenGL 2.0.");
  EXPECT_EQ(old.window->getResourceCount(HV_RES_SCENE), 0);
}

// ---- soft shadows ----------------------------------------------------------------

namespace {

// The back buffer, rows from the top.
testdrv::Image readBackBuffer() {
  testdrv::Image img;
  img.width = img.height = kSize;
  std::vector<unsigned char> rgba(static_cast<size_t>(kSize) * kSize * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  img.pixels.resize(static_cast<size_t>(kSize) * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const unsigned char* p = &rgba[(static_cast<size_t>(kSize - 1 - y) * kSize + x) * 4];
      img.pixels[static_cast<size_t>(y) * kSize + x] = (p[0] << 16) | (p[1] << 8) | p[2];
    }
  return img;
}

// The set-up makes the program folder current; the test's own comes back.
struct KeepCurrentDirectory {
  char saved[MAX_PATH] = {};
  KeepCurrentDirectory() { GetCurrentDirectoryA(sizeof(saved), saved); }
  ~KeepCurrentDirectory() { restore(); }
  void restore() { SetCurrentDirectoryA(saved); }
};

// Mean of r + g + b over the 3 x 3 pixels around a world point's place on
// screen.
double brightnessAround(const testdrv::Image& img, const hvMatrix4& viewProj, const hvVector4& world) {
  hvVector4 clip = viewProj.transform(world);
  const int cx = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kSize);
  const int cy = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * kSize);
  double sum = 0;
  int n = 0;
  for (int y = cy - 1; y <= cy + 1; ++y)
    for (int x = cx - 1; x <= cx + 1; ++x) {
      if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
      const uint32_t c = img.at(x, y);
      sum += testdrv::red(c) + testdrv::green(c) + testdrv::blue(c);
      ++n;
    }
  return n ? sum / n : -1;
}

} // namespace

namespace {

// The window's pixels, bottom row first.
std::vector<unsigned char> readFrame() {
  std::vector<unsigned char> p(static_cast<size_t>(kSize) * kSize * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24) ++n;
  return n;
}

std::string beltLine(const DemoContext& ctx) {
  char line[128];
  geometryInstancingSceneExtraLine(ctx, line, sizeof(line));
  return line;
}

} // namespace

// The second light is the first mirrored across the plane x = z.
TEST(SoftShadows, TheLightsMirrorEachOtherAcrossXEqualsZ) {
  const struct {
    float angle;
    float x1, z1;
  } cases[] = {{0, 400, 0}, {90, 0, 400}, {45, 282.8427f, 282.8427f}, {180, -400, 0}, {300, 200, -346.4102f}};
  for (const auto& c : cases) {
    float l1[3], l2[3];
    softShadowsLightPositions(c.angle, l1, l2);
    EXPECT_NEAR(l1[0], c.x1, 0.01f) << c.angle;
    EXPECT_NEAR(l1[2], c.z1, 0.01f) << c.angle;
    EXPECT_FLOAT_EQ(l1[1], 200);
    EXPECT_FLOAT_EQ(l2[1], 200);
    EXPECT_NEAR(l2[0], l1[2], 0.01f) << c.angle;
    EXPECT_NEAR(l2[2], l1[0], 0.01f) << c.angle;
  }
}

// A frame 4.5 s in: the camera at 45 degrees, the lights at 90 (one over +z,
// the other over +x). The floor where each light's ray through the sphere
// at (200, 55, 200) meets it is darker than the floor 120 units beside it,
// which both lights reach; the overlay counts every triangle.
TEST(SoftShadows, EachLightsShadowIsDarkerThanTheLitFloor) {
  std::string folder = moduleFolder();
  EngineDemoEnv env{folder.c_str(), true};
  int targets = hvResource::getLiveCount(HV_RES_RENDER_TARGET);
  KeepCurrentDirectory cwd;
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[1024] = {};
  ASSERT_TRUE(softShadowsSceneSetup(*demo.ctx, env, error, sizeof(error))) << error;
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_RENDER_TARGET), targets + 1);

  const float dt = 4.5f;
  softShadowsSceneAnimate(*demo.ctx, dt);
  static_cast<hvScene*>(demo.ctx->scene)->update(dt);
  softShadowsSceneDraw(*demo.ctx, dt);
  const testdrv::Image img = readBackBuffer();
  hvCamera* camera = static_cast<hvCamera*>(demo.ctx->camera);
  const hvMatrix4 viewProj = camera->getProjectionMatrix() * camera->getViewMatrix();

  float lights[2][3];
  softShadowsLightPositions(20 * dt, lights[0], lights[1]);
  const hvVector4 sphere(200, 55, 200, 1);
  const float floorY = 5; // the slab's top
  for (const auto& l : lights) {
    SCOPED_TRACE(testing::Message() << "light at (" << l[0] << ", " << l[2] << ")");
    const float t = (floorY - l[1]) / (sphere.y - l[1]);
    const hvVector4 shadow(l[0] + t * (sphere.x - l[0]), floorY, l[2] + t * (sphere.z - l[2]), 1);
    // Beside it, across the light's direction, toward the middle of the slab.
    hvVector4 across = hvNormalize3(hvVector4(-(sphere.z - l[2]), 0, sphere.x - l[0], 0));
    if (hvDot3(across, shadow) > 0) across = hvVector4(-across.x, 0, -across.z, 0);
    const hvVector4 lit(shadow.x + 120 * across.x, floorY, shadow.z + 120 * across.z, 1);
    const double dark = brightnessAround(img, viewProj, shadow), bright = brightnessAround(img, viewProj, lit);
    EXPECT_GT(bright, 60) << "the lit floor is lit";
    EXPECT_LT(dark, bright * 0.75) << "shadow " << dark << ", lit floor " << bright;
    if (HasFailure()) testdrv::savePng(img, testdrv::exeDir() + "\\soft_shadows.png");
  }

  char line[64];
  ASSERT_TRUE(engineDemoExtraLine(*demo.ctx, kRowSoftShadows, line, sizeof(line)));
  // Slab 2 (4 x 10 + 10 x 4 + 10 x 10) x 2, spheres 4 x 2 x 40 x 40, tori
  // 2 x 2 x 80 x 80.
  EXPECT_STREQ(line, "Triangles=39120");

  releaseSoftShadowsDemo(*demo.ctx);
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_RENDER_TARGET), targets);
  EXPECT_EQ(demo.ctx->perDemo.list.getCount(), 0u);
}

TEST(SoftShadows, SetUpMessages) {
  testdrv::TempDir empty("noshadows");
  KeepCurrentDirectory cwd;
  std::string folder = empty.path() + "\\";
  EngineDemoEnv env{folder.c_str(), true};
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[256] = {};
  EXPECT_FALSE(softShadowsSceneSetup(*demo.ctx, env, error, sizeof(error)));
  EXPECT_STREQ(error, "Could not load soft shadows textures!");
  releaseSoftShadowsDemo(*demo.ctx);
  cwd.restore();
  Demo old;
  EngineDemoEnv gl1{moduleFolder().c_str(), false};
  EXPECT_FALSE(softShadowsSceneSetup(*old.ctx, gl1, error, sizeof(error)));
  EXPECT_STREQ(error, "Soft Shadows demo requires the support of OpenGL 2.0.");
  EXPECT_EQ(old.window->getResourceCount(HV_RES_SCENE), 0);
}

// The belt at a standstill (dt 0) drawn in batches of the set-up's size and
// of 64: the same picture with 25 and 157 draws; without instancing the
// asteroids are gone and no draw is counted. The sky covers the grey
// background; the asteroids only turn, they never move.
TEST(EngineScenes, InstancedBeltDrawsTheSamePictureInAnyBatchSize) {
  std::string folder = moduleFolder();
  EngineDemoEnv env{folder.c_str(), true};
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[512] = {};
  ASSERT_TRUE(geometryInstancingDemoSetup(*demo.ctx, env, error, sizeof(error))) << error;
  EXPECT_STREQ(error, "");
  DemoContext& ctx = *demo.ctx;
  ASSERT_EQ(geometryInstancingPerBatch(ctx), 400) << "llvmpipe has room for 400 per draw";
  EXPECT_EQ(beltLine(ctx), "Asteroid Belt: Num Triangles=8000000 - num Instances=10000 - Render Calls=0");

  auto frame = [&ctx](float dt) {
    geometryInstancingSceneAnimate(ctx, dt);
    static_cast<hvScene*>(ctx.scene)->update(dt);
    geometryInstancingSceneDraw(ctx, dt);
    return readFrame();
  };
  while (glGetError() != GL_NO_ERROR) {
  }
  frame(0.5f); // angles move on once
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const hvVector4 base = ctx.perDemo.arrays[ASTEROID_BASE_POSITIONS][1234];
  const hvVector4 angles = ctx.perDemo.arrays[ASTEROID_EULER_ANGLES][1234];
  const std::vector<unsigned char> in400 = frame(0.0f);
  EXPECT_EQ(beltLine(ctx), "Asteroid Belt: Num Triangles=8000000 - num Instances=10000 - Render Calls=25");
  const hvVector4 placed = ctx.perDemo.arrays[ASTEROID_POSITIONS][1234];
  EXPECT_EQ(placed.x, base.x);
  EXPECT_EQ(placed.y, base.y);
  EXPECT_EQ(placed.z, base.z);
  EXPECT_EQ(ctx.perDemo.arrays[ASTEROID_EULER_ANGLES][1234].x, angles.x) << "dt 0 turns nothing";

  ctx.perDemo.instanceBatchSize = 64;
  const std::vector<unsigned char> in64 = frame(0.0f);
  EXPECT_EQ(beltLine(ctx), "Asteroid Belt: Num Triangles=8000000 - num Instances=10000 - Render Calls=157");
  EXPECT_LE(differingPixels(in400, in64), 4);

  ctx.perDemo.instanceBatchSize = 0;
  const std::vector<unsigned char> none = frame(0.0f);
  EXPECT_EQ(beltLine(ctx), "Asteroid Belt: Num Triangles=8000000 - num Instances=10000 - Render Calls=0");
  EXPECT_GT(differingPixels(in400, none), 100) << "the asteroids are seen";

  int grey = 0;
  for (size_t i = 0; i + 3 < none.size(); i += 4)
    if (std::abs(none[i] - 102) + std::abs(none[i + 1] - 102) + std::abs(none[i + 2] - 102) <= 3) ++grey;
  EXPECT_LT(grey, kSize * kSize / 100) << "the skybox hides the background colour";
}

TEST(EngineScenes, InstancingSetUpMessages) {
  Demo noSky;
  ASSERT_NE(noSky.window, nullptr);
  testdrv::TempDir empty("nomedia");
  std::string emptyFolder = empty.path() + "\\";
  char error[512] = {};
  EXPECT_FALSE(geometryInstancingDemoSetup(*noSky.ctx, EngineDemoEnv{emptyFolder.c_str(), true}, error, sizeof(error)));
  EXPECT_STREQ(error, "Could not load skybox.");

  // The sky without the rocks.
  testdrv::TempDir skyOnly("skyonly");
  const std::string sky = skyOnly.file("media\\textures\\space_skybox");
  CreateDirectoryA(skyOnly.file("media").c_str(), nullptr);
  CreateDirectoryA(skyOnly.file("media\\textures").c_str(), nullptr);
  CreateDirectoryA(sky.c_str(), nullptr);
  for (const char* face : {"right", "left", "top", "bottom", "front", "back"})
    ASSERT_TRUE(testdrv::copyFileTo(moduleFolder() + "media\\textures\\space_skybox\\" + face + ".jpg", sky)) << face;
  Demo noRocks;
  ASSERT_NE(noRocks.window, nullptr);
  std::string skyFolder = skyOnly.path() + "\\";
  EXPECT_FALSE(geometryInstancingDemoSetup(*noRocks.ctx, EngineDemoEnv{skyFolder.c_str(), true}, error, sizeof(error)));
  EXPECT_STREQ(error, "Could not load textures.");
}

