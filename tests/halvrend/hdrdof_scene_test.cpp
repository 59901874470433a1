// The HDR, depth-of-field and radial-blur scene on llvmpipe, without the demo
// frame: its eight render targets, what the scene pass leaves in them, the
// picture on the window, and the set-up's messages.

#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoWindow.h"
#include "HostileImages.h"
#include "TestDriver.h"
#include "demos/DemoContext.h"
#include "demos/engine/HdrDofScene.h"
#include "halvrend/Halvio.h"
#include "halvrend/hvMath.h"
#include "halvrend/hvRenderTarget.h"
#include "halvrend/hvScene.h"

using namespace Halvio_nsp;

namespace {

constexpr int kSize = 200;

// The demo window; the scene's own record is released with it.
struct Demo : DemoWindow {
  Demo() : DemoWindow("hdrdof_scene_host", "hdr", kSize) {}
  ~Demo() {
    if (!window) return;
    Halvio::getInstance()->setCurrentRenderWindow(window);
    hdrDofSceneRelease(*ctx);
  }
};

// The scene opens its media relative to the current directory.
struct CurrentDirectory {
  char saved[MAX_PATH] = {};
  explicit CurrentDirectory(const std::string& dir) {
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(dir.c_str());
  }
  ~CurrentDirectory() { SetCurrentDirectoryA(saved); }
};

std::vector<float> colorBuffer(hvRenderTarget* t, int buffer) {
  std::vector<float> texels(static_cast<size_t>(t->getWidth()) * t->getHeight() * 4);
  glBindTexture(GL_TEXTURE_2D, t->getColorTextureGLId(buffer));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

// Copies files of the installed media/ folder into dir's own media/.
bool copyMedia(const testdrv::TempDir& dir, std::initializer_list<const char*> files) {
  for (const char* f : files) {
    std::string target = dir.file("media");
    CreateDirectoryA(target.c_str(), nullptr);
    const std::string file(f);
    target += "\\" + file.substr(0, file.find('\\'));
    CreateDirectoryA(target.c_str(), nullptr);
    if (!testdrv::copyFileTo(testdrv::installed("media\\" + file), target)) return false;
  }
  return true;
}

} // namespace

// The set-up's targets on llvmpipe: all made, complete, of the sizes and
// buffer counts of the chain; one frame leaves depth and blur in the scene
// target's second buffer and a picture (not a flat colour) on the window.
TEST(HdrDofScene, RenderTargetsAreCompleteAndTheFrameFillsThem) {
  CurrentDirectory cd(testdrv::installDir());
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  char error[1024] = {};
  EngineDemoEnv env{"", true};
  ASSERT_TRUE(hdrDofSceneSetup(*demo.ctx, env, error, sizeof(error))) << error;
  EXPECT_STREQ(error, "");

  const struct {
    int which, size, colorBuffers;
    bool depth;
  } expected[] = {
      {HDR_TARGET_SCENE, 1024, 2, true}, {HDR_TARGET_DOF, 1024, 1, false},  {HDR_TARGET_BRIGHT, 1024, 1, false},
      {HDR_TARGET_FINAL, 1024, 1, false}, {HDR_TARGET_BLUR1, 512, 1, false}, {HDR_TARGET_BLUR2, 256, 1, false},
      {HDR_TARGET_BLUR3, 128, 1, false},  {HDR_TARGET_BLUR4, 64, 1, false},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.which);
    hvRenderTarget* t = hdrDofSceneTarget(*demo.ctx, e.which);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isComplete());
    EXPECT_EQ(t->getWidth(), e.size);
    EXPECT_EQ(t->getHeight(), e.size);
    EXPECT_EQ(t->getNumColorBuffers(), e.colorBuffers);
    EXPECT_EQ(t->hasDepth(), e.depth);
  }

  hvScene* scene = static_cast<hvScene*>(demo.ctx->scene);
  hdrDofSceneAnimate(*demo.ctx, 0.5f);
  scene->update(0.5f);
  hdrDofSceneDraw(*demo.ctx, 0.5f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Buffer 1: clip depth and blur. The sky far behind is fully blurred; the
  // knot, about the focal distance (360) from the camera, much less.
  const std::vector<float> depthBlur = colorBuffer(hdrDofSceneTarget(*demo.ctx, HDR_TARGET_SCENE), 1);
  const float* corner = &depthBlur[0];
  EXPECT_GT(corner[0], 1000.0f) << "sky depth";
  EXPECT_FLOAT_EQ(corner[1], 1.0f) << "sky blur";
  float nearest = 1e9f, sharpest = 1.0f;
  for (size_t i = 0; i < depthBlur.size(); i += 4) {
    nearest = std::min(nearest, depthBlur[i]);
    sharpest = std::min(sharpest, depthBlur[i + 1]);
  }
  EXPECT_GT(nearest, 360.0f - 190.0f - 5.0f) << "nothing nearer than the torus' outer edge";
  EXPECT_LT(nearest, 360.0f) << "the knot";
  EXPECT_LT(sharpest, 0.6f) << "the knot's parts near the focal distance";

  std::vector<unsigned char> window(static_cast<size_t>(kSize) * kSize * 4);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
  std::set<int> colours;
  for (size_t i = 0; i < window.size(); i += 4)
    colours.insert((window[i] >> 4) << 8 | (window[i + 1] >> 4) << 4 | window[i + 2] >> 4);
  EXPECT_GE(colours.size(), 20u) << "the tone-mapped picture on the window";
}

// The knot comes from its model file; the torus stands in only without it.
// Seen face-on (camera angle 90 degrees, eye on +z, nothing spun) the two
// differ where the knot's inner loop crosses the torus's hole, straight above
// the centre, and where the torus's ring lies in a gap between the knot's
// loops. The scene target's second buffer holds each pixel's depth: the sky
// is far behind (beyond 1000), either shape about 300 from the eye.
TEST(HdrDofScene, DrawsTheModelsKnotAndTheTorusOnlyWithoutIt) {
  testdrv::TempDir noModel("hdrnomodel");
  ASSERT_TRUE(copyMedia(noModel, {"textures\\galileo_cross.hdr", "textures\\hdr_dof_tex.jpg"}));
  const std::string installDir = testdrv::installDir();
  // Texel of the 1024 x 1024 scene target where a point of the plane z = 0
  // shows (60 degrees field of view, eye 360 away).
  const auto texel = [](float x, float y) {
    const float scale = 512.0f / 360.0f / std::tan(hvDegToRad(30.0f));
    return static_cast<size_t>(std::lround(512 + y * scale)) * 1024 + static_cast<size_t>(std::lround(512 + x * scale));
  };
  const size_t innerLoop = texel(0, 55);                              // in the torus's hole (radius 70)
  const size_t ringGap = texel(165 * std::cos(hvDegToRad(255.0f)), 165 * std::sin(hvDegToRad(255.0f)));
  const struct {
    const char* name;
    const std::string* dir;
    bool knot;
    int faces;
  } cases[] = {
      {"model", &installDir, true, 2 * 96 * 12},
      {"no model", &noModel.path(), false, 2 * 30 * 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentDirectory cd(*c.dir);
    Demo demo;
    ASSERT_NE(demo.window, nullptr);
    char error[1024] = {};
    EngineDemoEnv env{"", true};
    ASSERT_TRUE(hdrDofSceneSetup(*demo.ctx, env, error, sizeof(error))) << error;
    EXPECT_STREQ(error, "");
    hvScene* scene = static_cast<hvScene*>(demo.ctx->scene);
    EXPECT_EQ(scene->getTriangleCount(), c.faces + 12) << "the knot or torus, and the sky box";
    hdrDofSceneAnimate(*demo.ctx, 9.0f);
    hdrDofSceneDraw(*demo.ctx, 0.0f);
    const std::vector<float> depthBlur = colorBuffer(hdrDofSceneTarget(*demo.ctx, HDR_TARGET_SCENE), 1);
    const float loopDepth = depthBlur[innerLoop * 4], gapDepth = depthBlur[ringGap * 4];
    if (c.knot) {
      EXPECT_LT(loopDepth, 400.0f) << "the knot's inner loop";
      EXPECT_GT(gapDepth, 1000.0f) << "the sky between the knot's loops";
    } else {
      EXPECT_GT(loopDepth, 1000.0f) << "the sky through the torus's hole";
      EXPECT_LT(gapDepth, 400.0f) << "the torus's ring";
    }
  }
}

// Targets the engine refuses leave their slots empty and fail the set; the
// chain's smallest level is the first to go.
TEST(HdrDofScene, TargetsOfASizeTheEngineRefusesFailTheSet) {
  Demo demo;
  ASSERT_NE(demo.window, nullptr);
  const struct {
    int size;
    bool all;
    int made;
  } cases[] = {{64, true, 8}, {8, false, 7}, {0, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    hvRenderTarget* targets[HDR_TARGET_COUNT] = {};
    EXPECT_EQ(createHdrRenderTargets(c.size, targets), c.all);
    const int made = static_cast<int>(std::count_if(targets, targets + HDR_TARGET_COUNT, [](hvRenderTarget* t) {
      return t != nullptr;
    }));
    EXPECT_EQ(made, c.made);
    if (c.size == 8) {
      EXPECT_EQ(targets[HDR_TARGET_BLUR4], nullptr) << "8 / 16 is no size";
    }
    hvRenderTargetMgr::killAllRenderTargets();
  }
}

// Each missing requirement with its message; a missing knot texture is only
// told while the torus stands in, the model's knot cannot go without it.
TEST(HdrDofScene, SetUpMessages) {
  testdrv::TempDir media("hdrmedia");
  CreateDirectoryA(media.file("media").c_str(), nullptr);
  CreateDirectoryA(media.file("media\\textures").c_str(), nullptr);
  testdrv::TempDir modelMedia("hdrmodel");
  ASSERT_TRUE(copyMedia(modelMedia, {"textures\\galileo_cross.hdr", "models\\knot.3DS"}));
  testdrv::TempDir empty("hdrnone");
  // A cross whose header claims faces of 20000 texels, and a knot texture
  // one pixel past the texture limit.
  testdrv::TempDir hostileCube("hdrhostile");
  CreateDirectoryA(hostileCube.file("media").c_str(), nullptr);
  CreateDirectoryA(hostileCube.file("media\\textures").c_str(), nullptr);
  ASSERT_TRUE(testdrv::writeFile(hostileCube.file("media\\textures\\galileo_cross.hdr"),
                                 hostile::hdrHeaderAndTwoPixels(3 * 20000, 4 * 20000)));
  testdrv::TempDir hostileKnot("hdrwideknot");
  CreateDirectoryA(hostileKnot.file("media").c_str(), nullptr);
  CreateDirectoryA(hostileKnot.file("media\\textures").c_str(), nullptr);
  ASSERT_TRUE(testdrv::copyFileTo(testdrv::installed("media\\textures\\galileo_cross.hdr"),
                                  hostileKnot.file("media\\textures")));
  int limit = 0;
  {
    Demo probe;
    ASSERT_NE(probe.window, nullptr);
    limit = hostile::maxTextureSide();
  }
  ASSERT_GT(limit, 0);
  ASSERT_TRUE(testdrv::writeFile(hostileKnot.file("media\\textures\\hdr_dof_tex.jpg"), hostile::bmp(limit + 1, 1)));
  const struct {
    const char* name;
    const std::string* dir;
    bool openGL20, ready;
    const char* message;
  } cases[] = {
      {"OpenGL 1", &empty.path(), false, false, "HDR DoF demo requires the support of OpenGL 2.0."},
      {"no cube map", &empty.path(), true, false, "Could not load HRD cubemap."},
      {"no knot texture", &media.path(), true, true,
       "Could not load the knot texture media/textures/hdr_dof_tex.jpg. The knot shows the environment only."},
      {"model, no knot texture", &modelMedia.path(), true, false, "Could not load the mesh."},
      {"cube map claiming 60000 x 80000", &hostileCube.path(), true, false, "Could not load HRD cubemap."},
      {"knot texture past the limit", &hostileKnot.path(), true, true,
       "Could not load the knot texture media/textures/hdr_dof_tex.jpg. The knot shows the environment only."},
  };
  ASSERT_TRUE(testdrv::copyFileTo(testdrv::installed("media\\textures\\galileo_cross.hdr"),
                                  media.file("media\\textures")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentDirectory cd(*c.dir);
    Demo demo;
    ASSERT_NE(demo.window, nullptr);
    char error[1024] = {};
    EngineDemoEnv env{"", c.openGL20};
    EXPECT_EQ(hdrDofSceneSetup(*demo.ctx, env, error, sizeof(error)), c.ready);
    EXPECT_STREQ(error, c.message);
  }
}
