// The engine under Wine on llvmpipe.

#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "HostileImages.h"
#include "TestDriver.h"
#include "halvrend/Halvio.h"
#include "halvrend/hvCubeMap.h"
#include "halvrend/hvGLSupport.h"
#include "halvrend/hvGpuShader.h"
#include "halvrend/hvQuaternion.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvRenderTarget.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvSkybox.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

namespace {

// Sends the engine's error lines into lines until the sink is reset.
void traceErrorsInto(std::vector<std::string>* lines) {
  hvTraceMgr::getInstance()->setSink(
      [](int level, const char* text, void* user) {
        if (level == HV_TRACE_ERROR) static_cast<std::vector<std::string>*>(user)->push_back(text);
      },
      lines);
}

constexpr int kSize = 128;

// A top-level window shown on the display, as a demo's host window is.
struct HostWindow : TestHostWindow {
  HostWindow() : TestHostWindow("halvrend_test_host", "halvrend test", 10, 10, kSize) {}
};

class Engine : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(host.hwnd, nullptr);
    ASSERT_TRUE(Halvio::getInstance()->startup(4, 5, nullptr));
    window = Halvio::getInstance()->createRenderWindow(host.hwnd, kSize, kSize, 32, 24, 8, 0, 2, 0, 1);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (window) {
      EXPECT_TRUE(Halvio::getInstance()->destroyRenderWindow(window));
    }
  }
  HostWindow host;
  hvRenderWindow* window = nullptr;
};

struct Rgb {
  int r, g, b;
};

// Pixel of the back buffer, x from the left, y from the top.
Rgb pixelAt(int x, int y) {
  unsigned char p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

::testing::AssertionResult isColor(const Rgb& got, int r, int g, int b) {
  if (std::abs(got.r - r) <= 2 && std::abs(got.g - g) <= 2 && std::abs(got.b - b) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel is (" << got.r << ", " << got.g << ", " << got.b << "), want (" << r
                                       << ", " << g << ", " << b << ")";
}

hvVector4 vertexPos(const hvMesh* m, uint32_t i) {
  const float* v = m->getVertexData() + static_cast<size_t>(i) * kHvVertexFloats;
  return hvVector4(v[0], v[1], v[2], 1.0f);
}

} // namespace

// ---- mesh builders ---------------------------------------------------------------

TEST_F(Engine, MeshBuildersGiveTheirCountsAndOutwardFacingTriangles) {
  struct Case {
    const char* name;
    std::function<void(hvMesh*)> build;
    int vertices, faces, indices;
    hvVector4 halfExtent;
    // Point the outside of a triangle around p looks away from.
    std::function<hvVector4(const hvVector4&)> inside;
  };
  auto centre = [](const hvVector4&) { return hvVector4(0, 0, 0, 1); };
  auto ringPoint = [](const hvVector4& p) {  // nearest point of a ring of radius 30 in y = 0
    hvVector4 d = hvNormalize3(hvVector4(p.x, 0, p.z, 0));
    return hvVector4(d.x * 30, 0, d.z * 30, 1);
  };
  auto below = [](const hvVector4& p) { return hvVector4(p.x, -1, p.z, 1); };
  const Case cases[] = {
      {"fur box", [](hvMesh* m) { m->buildBox(80, 80, 80, 8, 8, 8); }, 6 * 81, 6 * 128, 6 * 128 * 3, {40, 40, 40, 0}, centre},
      {"inner box", [](hvMesh* m) { m->buildBox(79, 79, 79, 4, 4, 4); }, 6 * 25, 6 * 32, 6 * 32 * 3, {39.5f, 39.5f, 39.5f, 0}, centre},
      {"flat box", [](hvMesh* m) { m->buildBox(10, 2, 6, 1, 2, 3); }, 2 * 12 + 2 * 8 + 2 * 6, 2 * 12 + 2 * 6 + 2 * 4, 3 * 2 * (12 + 6 + 4), {5, 1, 3, 0}, centre},
      {"plane", [](hvMesh* m) { m->buildPlane(1000, 1000, 4, 4); }, 25, 32, 96, {500, 0, 500, 0}, below},
      {"vtf plane", [](hvMesh* m) { m->buildPlane(400, 400, 500, 500); }, 501 * 501, 500000, 1500000, {200, 0, 200, 0}, below},
      {"sphere", [](hvMesh* m) { m->buildSphere(50, 30, 30); }, 31 * 31, 1800, 5400, {50, 50, 50, 0}, centre},
      {"torus", [](hvMesh* m) { m->buildTorus(30, 10, 80); }, 81 * 81, 12800, 38400, {40, 10, 40, 0}, ringPoint},
      {"grid", [](hvMesh* m) { m->buildGrid(400, 400, 20); }, 84, 0, 84, {200, 0, 200, 0}, nullptr},
      {"segments below one", [](hvMesh* m) { m->buildPlane(2, 2, 0, -3); }, 4, 2, 6, {1, 0, 1, 0}, below},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hvMesh* m = hvObjectMgr::createMesh(c.name);
    ASSERT_NE(m, nullptr);
    c.build(m);
    EXPECT_EQ(m->getNumVertices(), c.vertices);
    EXPECT_EQ(m->getNumFaces(), c.faces);
    ASSERT_EQ(m->getNumIndices(), c.indices);
    hvVector4 lo, hi;
    m->getBounds(lo, hi);
    // Round shapes reach their radius only where a segment falls: 1 %.
    const double tol[3] = {c.halfExtent.x * 0.01 + 1e-3, c.halfExtent.y * 0.01 + 1e-3, c.halfExtent.z * 0.01 + 1e-3};
    EXPECT_NEAR(hi.x, c.halfExtent.x, tol[0]);
    EXPECT_NEAR(hi.y, c.halfExtent.y, tol[1]);
    EXPECT_NEAR(hi.z, c.halfExtent.z, tol[2]);
    EXPECT_NEAR(lo.x, -c.halfExtent.x, tol[0]);
    EXPECT_NEAR(lo.y, -c.halfExtent.y, tol[1]);
    EXPECT_NEAR(lo.z, -c.halfExtent.z, tol[2]);
    const uint32_t* idx = m->getIndexData();
    int outOfRange = 0, inward = 0, badNormals = 0;
    for (int i = 0; i < m->getNumIndices(); ++i)
      if (idx[i] >= static_cast<uint32_t>(m->getNumVertices())) ++outOfRange;
    for (int v = 0; v < m->getNumVertices(); ++v) {
      const float* n = m->getVertexData() + static_cast<size_t>(v) * kHvVertexFloats + 3;
      if (std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1.0f) > 1e-3f) ++badNormals;
    }
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(badNormals, 0);
    if (!c.inside || outOfRange) continue;
    // Counter-clockwise seen from outside: the face normal points away from
    // the inside. Triangles without area (sphere poles) have none.
    for (int f = 0; f < m->getNumFaces(); ++f) {
      hvVector4 a = vertexPos(m, idx[f * 3]), b = vertexPos(m, idx[f * 3 + 1]), cc = vertexPos(m, idx[f * 3 + 2]);
      hvVector4 n = hvCross3(hvSub3(b, a), hvSub3(cc, a));
      if (hvLength3(n) < 1e-6f) continue;
      hvVector4 mid((a.x + b.x + cc.x) / 3, (a.y + b.y + cc.y) / 3, (a.z + b.z + cc.z) / 3, 1);
      if (hvDot3(n, hvSub3(mid, c.inside(mid))) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0);
  }
}

// ---- matrices --------------------------------------------------------------------

TEST(EngineMath, PerspectiveAndLookAtMapKnownPoints) {
  struct Case {
    const char* name;
    hvMatrix4 m;
    hvVector4 in, out; // out after the divide by w
  };
  hvMatrix4 p = hvMatrix4::perspective(90, 2, 1, 3);
  hvMatrix4 look = hvMatrix4::lookAt(hvVector4(0, 0, 5, 1), hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 0));
  hvMatrix4 side = hvMatrix4::lookAt(hvVector4(10, 0, 0, 1), hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 0));
  const Case cases[] = {
      {"near plane centre", p, {0, 0, -1, 1}, {0, 0, -1, 1}},
      {"far plane centre", p, {0, 0, -3, 1}, {0, 0, 1, 1}},
      {"right edge at 45 degrees, aspect 2", p, {2, 0, -1, 1}, {1, 0, -1, 1}},
      {"top edge at 45 degrees", p, {0, 1, -1, 1}, {0, 1, -1, 1}},
      {"eye goes to the origin", look, {0, 0, 5, 1}, {0, 0, 0, 1}},
      {"target ahead on -z", look, {0, 0, 0, 1}, {0, 0, -5, 1}},
      {"side view: target ahead", side, {0, 0, 0, 1}, {0, 0, -10, 1}},
      {"side view: up stays up", side, {10, 1, 0, 1}, {0, 1, 0, 1}},
      {"side view: -z of the world is to the right", side, {10, 0, -1, 1}, {1, 0, 0, 1}},
      {"rotation about y by 90", hvMatrix4::rotation(1, 90), {1, 0, 0, 1}, {0, 0, -1, 1}},
      {"translation", hvMatrix4::translation(1, 2, 3), {1, 1, 1, 1}, {2, 3, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hvVector4 r = c.m.transform(c.in);
    ASSERT_NE(r.w, 0.0f);
    EXPECT_NEAR(r.x / r.w, c.out.x, 1e-4);
    EXPECT_NEAR(r.y / r.w, c.out.y, 1e-4);
    EXPECT_NEAR(r.z / r.w, c.out.z, 1e-4);
  }
  hvMatrix4 chain = p * side * hvMatrix4::rotation(0, 30) * hvMatrix4::translation(4, -2, 7);
  hvMatrix4 id = chain * chain.inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-4) << "element " << i;
}

// ---- pixels ----------------------------------------------------------------------

// A red box on blue, a green HUD in the bottom-right corner, white overlay
// text at (5, 10): read back and compared pixel by pixel.
TEST_F(Engine, SceneHudAndOverlayTextLandWhereTheyShould) {
  hvScene* scene = hvSceneMgr::createScene("Scene_test");
  ASSERT_NE(scene, nullptr);
  scene->setBkgColor(0, 0, 1, 1);
  hvCamera* camera = hvCameraMgr::createCameraPerspective("Camera_test", 60, 1, 1, 1000);
  ASSERT_NE(camera, nullptr);
  camera->setViewport(0, 0, kSize, kSize);
  camera->setViewParams(hvVector4(0, 0, 100, 1), hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 0));
  scene->addObject(camera);

  hvMaterial* boxMat = hvMaterialMgr::createMaterial("box_mat");
  boxMat->setRenderState(HV_STATE_LIGHTING, false);
  boxMat->setRenderState(HV_STATE_CULL_FACE, true);
  hvMesh* box = hvObjectMgr::createMesh("box");
  box->buildBox(40, 40, 40, 2, 2, 2);
  box->assignMaterialToFaces(boxMat);
  box->setVertexColor(1, 0, 0, 1);
  box->setRotation(0, 30, 0);
  scene->addObject(box);

  hvTexture* green = hvTextureMgr::createTexture2D("green", 4, 4);
  green->fillWithColor(0, 1, 0, 1);
  ASSERT_TRUE(green->upload());
  hvHud* hud = hvObjectMgr::createHud("", 32, 32);
  hud->setPosition2D(kSize / 2 - 16, -kSize / 2 + 16);
  hud->getMaterial()->setRenderState(HV_STATE_TEXTURE_2D, true);
  hud->getMaterial()->addTexture(green);
  scene->addObject(hud);

  hvFont font;
  ASSERT_TRUE(hvRenderer::getInstance()->createFont(font, "Verdana", 10));
  font.setColor(1, 1, 1);
  font.setText("H");
  font.setPosition2D(5, 10);

  hvRenderer* r = hvRenderer::getInstance();
  hvMaterialMgr::classifyMaterials();
  scene->prepare(camera);
  scene->update(0.016f);
  scene->beginFrame();
  scene->draw(0.016f);
  hud->updateAndDraw(0.016f);
  r->beginOverlay();
  r->drawFont(font);
  r->endOverlay();
  scene->endFrame();

  EXPECT_TRUE(isColor(pixelAt(kSize / 2, kSize / 2), 255, 0, 0)) << "box in the middle";
  EXPECT_TRUE(isColor(pixelAt(kSize - 4, 4), 0, 0, 255)) << "background top-right";
  EXPECT_TRUE(isColor(pixelAt(kSize - 8, kSize - 8), 0, 255, 0)) << "HUD bottom-right";
  EXPECT_TRUE(isColor(pixelAt(kSize - 40, kSize - 8), 0, 0, 255)) << "left of the HUD";
  // "H": rows from the top are #...# / #...# / #...# / ##### ...
  EXPECT_TRUE(isColor(pixelAt(5, 10), 255, 255, 255)) << "H, top-left";
  EXPECT_TRUE(isColor(pixelAt(9, 10), 255, 255, 255)) << "H, top-right";
  EXPECT_TRUE(isColor(pixelAt(6, 10), 0, 0, 255)) << "inside the H, top";
  EXPECT_TRUE(isColor(pixelAt(7, 13), 255, 255, 255)) << "H, bar";
  EXPECT_TRUE(isColor(pixelAt(5, 9), 0, 0, 255)) << "above the H";
  EXPECT_TRUE(isColor(pixelAt(5, 17), 0, 0, 255)) << "below the H";
  Halvio::getInstance()->displayCurrentRenderWindow();

  int w = 0, h = 0;
  hvRenderer::measureText(font, "Current FPS: 60", w, h);
  EXPECT_EQ(w, 15 * 6 - 1);
  EXPECT_EQ(h, 7);
  r->releaseFont(font);
  EXPECT_EQ(font.id, 0);
}

// A shader's uniform reaches its pixels; a broken stage reports its text.
TEST_F(Engine, ShaderUniformsColourTheQuadAndErrorsAreReported) {
  static const char kVs[] = "void main() { gl_Position = gl_Vertex; }";
  static const char kPs[] = "uniform vec4 tint; void main() { gl_FragColor = tint; }";
  hvGPUShader* s = hvShaderMgr::createGPUShader("tint");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->loadVertexShaderFromMemory(kVs, sizeof(kVs)), 0) << s->getVertexShaderErrorText();
  ASSERT_EQ(s->loadPixelShaderFromMemory(kPs, sizeof(kPs)), 0) << s->getPixelShaderErrorText();
  ASSERT_TRUE(s->bind()) << s->getProgramErrorText();
  EXPECT_FALSE(s->hasProgramError());
  s->setUniform4f("tint", 1, 1, 0, 1);
  s->setUniform1f("absent", 2); // ignored
  hvRenderer* r = hvRenderer::getInstance();
  r->setClearColor(0, 0, 0, 1);
  r->clear();
  r->disable(HV_STATE_DEPTH_TEST);
  r->drawScreenQuad(kSize, kSize);
  s->unbind();
  EXPECT_TRUE(isColor(pixelAt(3, 3), 255, 255, 0));
  EXPECT_TRUE(isColor(pixelAt(kSize / 2, kSize - 2), 255, 255, 0));

  std::vector<std::string> traced;
  hvTraceMgr::getInstance()->setSink(
      [](int, const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
      &traced);
  static const char kBroken[] = "void main() { gl_FragColor = undefinedThing; }";
  hvGPUShader* bad = hvShaderMgr::createGPUShader("broken");
  EXPECT_NE(bad->loadPixelShaderFromMemory(kBroken, sizeof(kBroken)), 0);
  EXPECT_NE(std::string(bad->getPixelShaderErrorText()), "");
  EXPECT_FALSE(bad->bind());
  // Only the text before the terminating zero counts.
  static const char kWithTail[] = "void main() { gl_Position = gl_Vertex; }\0garbage";
  EXPECT_EQ(bad->loadVertexShaderFromMemory(kWithTail, sizeof(kWithTail)), 0) << bad->getVertexShaderErrorText();
  hvTraceMgr::getInstance()->setSink(nullptr, nullptr);
  ASSERT_FALSE(traced.empty());
  EXPECT_NE(traced[0].find("broken"), std::string::npos) << traced[0];
  EXPECT_TRUE(hvShaderMgr::killGpuShader(bad));
  EXPECT_FALSE(hvShaderMgr::killGpuShader(bad));
}

// ---- textures --------------------------------------------------------------------

TEST_F(Engine, TexturesFromFileMemoryAndEmptyWithFloatTexels) {
  std::string path = testdrv::installed("media\\textures\\fur_color.jpg");
  hvTexture* file = hvTextureMgr::createTexture2D(path.c_str());
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(file->getWidth(), 512);
  EXPECT_EQ(file->getHeight(), 512);
  EXPECT_TRUE(file->isUploaded());
  EXPECT_EQ(hvTextureMgr::findTexture(path.c_str()), file);

  std::string bytes = testdrv::readFile(path);
  hvTexture* mem = hvTextureMgr::createTexture2D("from_memory", bytes.data(), bytes.size());
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(mem->getWidth(), 512);
  EXPECT_FLOAT_EQ(mem->getTexels()[0], file->getTexels()[0]);

  std::vector<std::string> traced;
  traceErrorsInto(&traced);
  EXPECT_EQ(hvTextureMgr::createTexture2D("media\\textures\\no_such_file.jpg"), nullptr);
  const char junk[] = "not an image";
  EXPECT_EQ(hvTextureMgr::createTexture2D("junk", junk, sizeof(junk)), nullptr);
  hvTraceMgr::getInstance()->setSink(nullptr, nullptr);
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_NE(traced[0].find("no_such_file.jpg"), std::string::npos) << traced[0];
  EXPECT_NE(traced[1].find("junk"), std::string::npos) << traced[1];

  // A float texture keeps values outside 0..1 on the GPU.
  hvTexture* f = hvTextureMgr::createTexture2D("float", 8, 8);
  f->setFormat(HV_TEXFMT_RGBA32F);
  f->fillWithColor(0.3f, 0.3f, 0.3f, 0.0f);
  f->setTexel(2, 3, 4.0f, -1.0f, 0.5f, 1.0f);
  ASSERT_TRUE(f->upload());
  f->bind(0);
  GLint internalFormat = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
  EXPECT_EQ(internalFormat, 0x8814) << "GL_RGBA32F";
  std::vector<float> back(8 * 8 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back.data());
  // Rows go to the GPU bottom first: texel row 3 from the top is GL row 4.
  const float* t = &back[(4 * 8 + 2) * 4];
  EXPECT_FLOAT_EQ(t[0], 4.0f);
  EXPECT_FLOAT_EQ(t[1], -1.0f);
  EXPECT_FLOAT_EQ(back[3], 0.0f);
  hvTexture::unbind(0);
}

// Images whose headers claim more than the context can hold as a texture are
// refused from their header, before anything is decoded or expanded to
// float texels: from memory, from a file, and as a cube-map cross. A whole
// image at the limit still loads.
TEST_F(Engine, ImagesBeyondTheTextureLimitAreRefusedFromTheirHeader) {
  const int limit = hostile::maxTextureSide();
  ASSERT_GT(limit, 0);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"JPEG header claiming 60000 x 60000", hostile::jpegHeader(60000, 60000)},
      {"JPEG header one pixel past the limit", hostile::jpegHeader(limit + 1, 2)},
      {"PNG header one pixel past the limit", hostile::pngHeader(2, limit + 1)},
      {"Radiance header claiming 60000 x 60000", hostile::hdrHeaderAndTwoPixels(60000, 60000)},
      {"whole BMP one pixel past the limit", hostile::bmp(limit + 1, 1)},
  };
  testdrv::TempDir dir("hostile");
  std::vector<std::string> traced;
  traceErrorsInto(&traced);
  const int texturesBefore = window->getResourceCount(HV_RES_TEXTURE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    traced.clear();
    EXPECT_EQ(hvTextureMgr::createTexture2D(c.name, c.bytes.data(), c.bytes.size()), nullptr);
    const std::string path = dir.file("image.bin");
    ASSERT_TRUE(testdrv::writeFile(path, c.bytes));
    EXPECT_EQ(hvTextureMgr::createTexture2D(path.c_str()), nullptr);
    ASSERT_EQ(traced.size(), 2u);
    for (const std::string& line : traced)
      EXPECT_NE(line.find("larger than the texture limit"), std::string::npos) << line;
  }
  EXPECT_EQ(window->getResourceCount(HV_RES_TEXTURE), texturesBefore);

  // A cross of faces beyond the cube-map limit, and far beyond it.
  GLint cubeLimit = 0;
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &cubeLimit);
  ASSERT_GT(cubeLimit, 0);
  for (int face : {cubeLimit + 1, 20000}) {
    SCOPED_TRACE(face);
    traced.clear();
    const std::string path = dir.file("cross.hdr");
    ASSERT_TRUE(testdrv::writeFile(path, hostile::hdrHeaderAndTwoPixels(3 * face, 4 * face)));
    EXPECT_EQ(hvTextureMgr::loadRGBECubeMap(path.c_str()), nullptr);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find("larger than the texture limit"), std::string::npos) << traced[0];
  }
  hvTraceMgr::getInstance()->setSink(nullptr, nullptr);

  // Empty textures too: 100000 x 100000 float texels fit no process, and
  // their size must not wrap to a small array in a 32-bit one.
  traced.clear();
  traceErrorsInto(&traced);
  EXPECT_EQ(hvTextureMgr::createTexture2D("huge", 100000, 100000), nullptr);
  EXPECT_EQ(hvTextureMgr::createTexture2D("one past the limit", 1, limit + 1), nullptr);
  hvTraceMgr::getInstance()->setSink(nullptr, nullptr);
  ASSERT_EQ(traced.size(), 2u);
  for (const std::string& line : traced)
    EXPECT_NE(line.find("larger than the texture limit"), std::string::npos) << line;
  EXPECT_EQ(window->getResourceCount(HV_RES_TEXTURE), texturesBefore);

  const std::string atLimit = hostile::bmp(limit, 1);
  hvTexture* wide = hvTextureMgr::createTexture2D("at the limit", atLimit.data(), atLimit.size());
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->getWidth(), limit);
  EXPECT_TRUE(wide->upload()) << "the driver takes it";
  EXPECT_NEAR(wide->getTexels()[4 * (limit - 1)], 128 / 255.0f, 1e-6f);
  EXPECT_TRUE(hvTextureMgr::killTexture(wide));
}

// Broken images are refused before the decoder meets their fault, each with
// its own reason: JPEG segments are walked first (the decoder would build
// Huffman tables past their arrays, decode with tables no segment defined,
// or decode the whole image again for every scan), PNG chunks are walked and
// the data inflated once into what the image needs (the decoder would grow
// its buffers to a chunk's length or to whatever the data inflates to), a
// Radiance file's scanlines are walked (the decoder never returns from one
// that ends early), a header claiming more pixels than an engine texture may
// have is refused before anything is decoded (the decoder would invent them
// from nothing), a refusal the decoder gives no reason for says which
// format was broken, not what an earlier test of another format left behind,
// and one it does give is that of the data's own format (not of a later
// format's probe), raw bytes in it escaped for the log.
// JPEG scans are held to what they cost the decoder (blocks, bands, codes
// off its fast tables past the data). Formats the decoder is not built for,
// and JPEG codings it lacks, are named.
// What the decoder takes from files in the wild still loads: padding between
// a JPEG's header segments, a PNG's empty first data chunk or a CgBI chunk
// before its header, zeros after its rows up to a quarter of them, table
// slots a scan names but does not use, top-down BMPs, OS/2 BMPs with a
// palette (in their own colours); and so do files whose sums overflow inside
// the decoder (defined there as wrapping). Blocks of a JPEG that no scan
// wrote come out as zeros, whatever the heap held.
TEST_F(Engine, BrokenImagesAreRefusedWithTheirReason) {
  const float grey = 128 / 255.0f;
  const std::string noPixels;
  std::string quarterRows;
  for (int y = 0; y < 200; ++y) quarterRows += '\0' + std::string(512 * 3, '\x80');
  const std::string os2Bmp8 = hostile::bmpOf(
      {4, 2, 8, 12, hostile::bmpPalette(4), false, {std::string("\0\1\2\3", 4), std::string("\3\2\1\0", 4)}});
  const std::string os2Bmp1 = hostile::bmpOf({8, 2, 1, 12, hostile::bmpPalette(2), false, {"\xA5", "\x0F"}});
  const struct {
    const char* name;
    std::string bytes;
    const char* reason; // null: it loads
    int width = 0, height = 0;
    float texel = -1; // the first texel, where it is known
  } cases[] = {
      {"JPEG whose Huffman counts add up to 4080", hostile::jpegHuffmanOverflow(),
       "a JPEG Huffman table of 4080 codes, more than 256"},
      {"JPEG with a table of 257 codes after its scan", hostile::jpegOnePixel(hostile::jpegHuffmanSegment(257)),
       "a JPEG Huffman table of 257 codes, more than 256"},
      {"JPEG with a table of 256 codes after its scan", hostile::jpegOnePixel(hostile::jpegHuffmanSegment(256)),
       nullptr, 1, 1, grey},
      {"one-pixel JPEG", hostile::jpegOnePixel(), nullptr, 1, 1, grey},
      {"JPEG segment past the end", hostile::jpegOnePixel().substr(0, 30),
       "a JPEG segment runs past the end of the file"},
      {"JPEG Huffman table shorter than its segment",
       hostile::jpegOnePixel().replace(2 + 69 + 13 + 2, 2, std::string("\x00\x15", 2)),
       "a JPEG Huffman table runs past its segment"},
      {"JPEG quantisation table longer than its segment",
       hostile::jpegOnePixel().replace(4, 2, std::string("\x00\x40", 2)),
       "a JPEG quantisation table runs past its segment"},
      {"JPEG header of one row more than the pixels a texture may have", hostile::jpegHeader(2048, 2049),
       "2048 x 2049 is more than the 4194304 pixels an engine texture may have"},
      {"JPEG scan naming a DC table no segment defined", hostile::jpegGrey(8, 8, noPixels, noPixels, {1, 0}),
       "a JPEG scan uses DC Huffman table 1, which no table segment before it defined"},
      {"JPEG scan naming an AC table no segment defined", hostile::jpegGrey(8, 8, noPixels, noPixels, {0, 2}),
       "a JPEG scan uses AC Huffman table 2, which no table segment before it defined"},
      {"progressive first DC scan naming a DC table no segment defined", hostile::jpegProgressive(8, 8, {3, 0}),
       "a JPEG scan uses DC Huffman table 3, which no table segment before it defined"},
      {"progressive AC scan naming an AC table no segment defined", hostile::jpegProgressive(8, 8, {0, 0}, {0, 1}),
       "a JPEG scan uses AC Huffman table 1, which no table segment before it defined"},
      {"progressive scans naming undefined tables they do not use", hostile::jpegProgressive(16, 8, {0, 1}, {0, 0}, 1),
       nullptr, 16, 8, grey},
      {"JPEG of 1000 scans at the pixel cap", hostile::jpegScans(2048, 2048, 3, 1000),
       "a JPEG of more than 32 scans"},
      {"JPEG of 32 scans", hostile::jpegScans(1, 1, 1, 32), nullptr, 1, 1, grey},
      {"JPEG of 32 scans at the pixel cap without data, codes 16 bits long", hostile::jpegScans(2048, 2048, 4, 32, 16),
       "JPEG scans that cost the decoder 2281 million steps, more than the 200 million it may take"},
      {"JPEG of 12 scans at the pixel cap without data, codes of a bit", hostile::jpegScans(2048, 2048, 4, 12, 1),
       "JPEG scans that cost the decoder 251 million steps, more than the 200 million it may take"},
      {"JPEG of 32 scans at the pixel cap without data, every block ending at once",
       hostile::jpegScans(2048, 2048, 4, 32), nullptr, 2048, 2048},
      {"arithmetic-coded JPEG",
       hostile::jpegGrey(8, 8).replace(hostile::jpegGrey(8, 8).find("\xFF\xC0"), 2, "\xFF\xC9"),
       "an arithmetic-coded JPEG: not read (only Huffman-coded ones are)"},
      {"JPEG whose DC sum times a 16-bit quantisation value passes int", hostile::jpegDcOverflow(), nullptr, 16, 8},
      {"progressive JPEG whose DC sum times its point transform passes int",
       hostile::jpegProgressive(72, 8, {0, 1}, {0, 0}, 13, 15), nullptr, 72, 8},
      {"JPEG with padding after its JFIF segment", hostile::jpegGrey(64, 48, std::string(4, '\0')), nullptr, 64, 48,
       grey},
      {"JPEG with padding after its start of image",
       hostile::jpegGrey(64, 48).insert(2, std::string(2, '\0')), "JPEG data between segments"},
      {"JPEG with padding after its frame header", hostile::jpegGrey(64, 48, noPixels, std::string(4, '\0')),
       "JPEG data between segments"},
      {"PNG whose compressed data is of a reserved kind", hostile::pngWithData(std::string("\x78\x01\x07", 3)),
       "corrupt PNG data"},
      {"one-pixel PNG whose data inflates to 1 MiB", hostile::png(1, 1, 2, {hostile::zlibZeros(1 << 20)}),
       "PNG data inflates past the 4 bytes its image needs"},
      {"PNG data chunk whose length runs past the file",
       hostile::png(1, 1, 2, {}).substr(0, 33) + std::string("\x7F\xFF\xFF\xF0IDAT\x78\x01", 10),
       "a PNG chunk runs past the end of the file"},
      {"interlaced PNG", hostile::png(9, 5, 2, {hostile::zlibStored(hostile::adam7Rows(9, 5, 3))}, 1), nullptr, 9, 5,
       grey},
      {"interlaced PNG with zeros after its passes, as some writers leave them",
       hostile::png(9, 5, 2, {hostile::zlibStored(hostile::adam7Rows(9, 5, 3) + std::string(4096, '\0'))}, 1),
       nullptr, 9, 5, grey},
      {"interlaced PNG with 64 KiB and a byte more than its passes",
       hostile::png(9, 5, 2, {hostile::zlibStored(hostile::adam7Rows(9, 5, 3) + std::string(65537, '\0'))}, 1),
       "PNG data inflates past the 146 bytes its image needs"},
      {"PNG of rows of 300 KiB with a quarter of them after, as some writers leave them",
       hostile::png(512, 200, 2, {hostile::zlibStored(quarterRows + std::string(307400 / 4, '\0'))}), nullptr, 512, 200,
       grey},
      {"PNG of rows of 300 KiB with a quarter of them and a byte after",
       hostile::png(512, 200, 2, {hostile::zlibStored(quarterRows + std::string(307400 / 4 + 1, '\0'))}),
       "PNG data inflates past the 307400 bytes its image needs"},
      {"PNG whose CgBI chunk comes before its header, with just its rows",
       hostile::pngCgbiFirst(2, 2, 0, hostile::zlibStored(std::string("\0\x80\x80\0\x80\x80", 6))), nullptr, 2, 2,
       grey},
      {"PNG whose CgBI chunk comes before its header, data inflating to 1 MiB",
       hostile::pngCgbiFirst(1, 1, 0, hostile::zlibZeros(1 << 20)),
       "PNG data inflates past the 2 bytes its image needs"},
      {"PNG whose first data chunk is empty",
       hostile::png(2, 2, 0, {"", hostile::zlibStored(std::string("\0\x80\x80\0\x80\x80", 6))}), nullptr, 2, 2, grey},
      {"PNG with an unknown critical chunk named in raw bytes",
       hostile::png(1, 1, 2, {hostile::zlibStored(std::string(4, '\0'))}, 0, hostile::pngChunk("\x19Zz\x7F", "")),
       "\\x19Zz\\x7F PNG chunk not known"},
      {"8-bit run-length BMP", hostile::bmpRle8(4, 2), "BMP RLE"},
      {"top-down 24-bit BMP",
       hostile::bmpOf(
           {3, 2, 24, 40, {}, true, {std::string("\x40\x50\x60", 3) + std::string(6, 'a'), std::string(9, 'b')}}),
       nullptr, 3, 2, 0x60 / 255.0f},
      {"OS/2 BMP of 8 bits with a palette of 4", os2Bmp8, nullptr, 4, 2, 60 / 255.0f},
      {"OS/2 BMP of a bit with a palette of 2", os2Bmp1, nullptr, 8, 2, 72 / 255.0f},
      {"GIF", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13),
       "GIF images are not read (JPEG, PNG, BMP, TGA and Radiance HDR are)"},
      {"PGM", std::string("P5\n2 2\n255\n\x10\x20\x30\x40", 15), "PGM images are not read"},
      {"PPM", std::string("P6\n1 1\n255\n\x10\x20\x30", 14), "PPM images are not read"},
      {"PBM", std::string("P4\n8 1\n\xA5", 8), "PBM images are not read"},
      {"PSD",
       std::string("8BPS\x00\x01", 6) + std::string(6, '\0') +
           std::string("\x00\x03\x00\x00\x00\x01\x00\x00\x00\x01\x00\x08\x00\x03", 14),
       "PSD images are not read"},
      {"run-length Radiance file ending inside its first scanline",
       hostile::hdrHeaderLines(16, 2) + hostile::hdrRleLine(16).substr(0, 9),
       "Radiance HDR pixel data ends before the image does"},
      {"64 x 64 run-length Radiance file cut in its 11th scanline",
       hostile::hdrHeaderLines(64, 64) + [] {
         std::string lines;
         for (int i = 0; i < 10; ++i) lines += hostile::hdrRleLine(64);
         return lines + hostile::hdrRleLine(64).substr(0, 6);
       }(),
       "Radiance HDR pixel data ends before the image does"},
      {"flat Radiance file a pixel short", hostile::hdrHeaderLines(3, 2) + std::string(5 * 4, '\x80'),
       "Radiance HDR pixel data ends before the image does"},
      {"run-length Radiance file with counts of 0 between its runs",
       hostile::hdrHeaderLines(16, 1) + hostile::hdrRleLine(16).insert(4, std::string(2, '\0')), nullptr, 16, 1, 1.0f},
  };
  std::vector<std::string> traced;
  traceErrorsInto(&traced);
  const int texturesBefore = window->getResourceCount(HV_RES_TEXTURE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    traced.clear();
    hvTexture* t = hvTextureMgr::createTexture2D(c.name, c.bytes.data(), c.bytes.size());
    if (!c.reason) {
      EXPECT_NE(t, nullptr) << (traced.empty() ? "" : traced[0]);
      if (!t) continue;
      EXPECT_EQ(t->getWidth(), c.width);
      EXPECT_EQ(t->getHeight(), c.height);
      if (c.texel >= 0) {
        EXPECT_NEAR(t->getTexels()[0], c.texel, 1e-6f);
      }
      EXPECT_TRUE(hvTextureMgr::killTexture(t));
      continue;
    }
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(traced.size(), 1u);
    if (!traced.empty()) {
      EXPECT_NE(traced[0].find(c.reason), std::string::npos) << traced[0];
    }
    if (t) hvTextureMgr::killTexture(t);
  }
  hvTraceMgr::getInstance()->setSink(nullptr, nullptr);

  // A JPEG block no scan wrote decodes as zeros, not as what the decoder's
  // heap held before: here the planes of a white image decoded just before.
  const std::string white = std::string("\xFF\xD8", 2) + hostile::jpegDqt() + hostile::jpegFrame(16, 16) +
                            hostile::jpegDht(0, 0, 10) + hostile::jpegDht(1, 0) + hostile::jpegScan({{0, 0}}) +
                            hostile::jpegBlocks(4, 10) + std::string("\xFF\xD9", 2);
  const std::string noScan =
      std::string("\xFF\xD8", 2) + hostile::jpegDqt() + hostile::jpegFrame(16, 16) + std::string("\xFF\xD9", 2);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    hvTexture* w = hvTextureMgr::createTexture2D("white", white.data(), white.size());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getTexels()[0], 1.0f);
    EXPECT_TRUE(hvTextureMgr::killTexture(w));
    hvTexture* t = hvTextureMgr::createTexture2D("no scan", noScan.data(), noScan.size());
    ASSERT_NE(t, nullptr);
    const float* texels = t->getTexels();
    int lit = 0;
    for (int i = 0; i < 16 * 16 * 4; ++i)
      if (i % 4 != 3 && texels[i] != 0.0f) ++lit;
    EXPECT_EQ(lit, 0) << "texels other than alpha that are not 0";
    EXPECT_TRUE(hvTextureMgr::killTexture(t));
  }
  EXPECT_EQ(window->getResourceCount(HV_RES_TEXTURE), texturesBefore);
}

namespace {

// Writes value over the stack below the caller's frame, where the next call
// of the caller puts its locals.
__attribute__((noinline)) void fillStack(unsigned char value) {
  volatile unsigned char block[64 * 1024];
  for (size_t i = 0; i < sizeof(block); ++i) block[i] = value;
}

// The texels of bytes decoded as a texture after the stack was filled with
// value; empty when refused.
std::vector<float> texelsAfterStack(const std::string& bytes, unsigned char value) {
  fillStack(value);
  hvTexture* t = hvTextureMgr::createTexture2D("stack", bytes.data(), bytes.size());
  if (!t) return {};
  std::vector<float> texels(t->getTexels(), t->getTexels() + 4 * t->getWidth() * t->getHeight());
  hvTextureMgr::killTexture(t);
  return texels;
}

} // namespace

// Pixels that name palette entries a file lacks read the same whatever the
// stack held (the decoder's palette is a local it writes only as far as the
// file's palette goes): decoded twice, the stack filled otherwise in between,
// they give the same texels. An OS/2 BMP's palette (3 bytes an entry) is
// read whole, into its own colours.
TEST_F(Engine, PaletteEntriesPastThePaletteReadAlikeWhateverTheStackHeld) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<int> red; // of every pixel, where known
  } cases[] = {
      {"PNG of a palette of 1, pixels naming entry 5", hostile::pngPalette(16, 1, 5), {}},
      {"PNG of a palette of 2, pixels naming entry 200", hostile::pngPalette(16, 2, 200), {}},
      {"8-bit BMP of a palette of 2, pixels naming entry 200",
       hostile::bmpOf({16, 16, 8, 40, hostile::bmpPalette(2), false,
                       std::vector<std::string>(16, std::string(16, '\xC8'))}),
       {}},
      {"OS/2 BMP of a bit, palette of 2",
       hostile::bmpOf({8, 2, 1, 12, hostile::bmpPalette(2), false, {"\xA5", "\x0F"}}),
       {72, 60, 72, 60, 60, 72, 60, 72, 60, 60, 60, 60, 72, 72, 72, 72}},
      {"OS/2 BMP of 4 bits, palette of 16, pixels naming its last 4 and first 4",
       hostile::bmpOf({4, 2, 4, 12, hostile::bmpPalette(16), false, {"\xCD\xEF", std::string("\x01\x23", 2)}}),
       {204, 216, 228, 240, 60, 72, 84, 96}},
      {"OS/2 BMP of 8 bits, palette of 4",
       hostile::bmpOf({4, 2, 8, 12, hostile::bmpPalette(4), false,
                       {std::string("\0\1\2\3", 4), std::string("\3\2\1\0", 4)}}),
       {60, 72, 84, 96, 96, 84, 72, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> zeros = texelsAfterStack(c.bytes, 0x00);
    const std::vector<float> ones = texelsAfterStack(c.bytes, 0xFF);
    ASSERT_FALSE(zeros.empty());
    ASSERT_EQ(zeros.size(), ones.size());
    size_t differing = 0;
    for (size_t i = 0; i < zeros.size(); ++i)
      if (zeros[i] != ones[i]) ++differing;
    EXPECT_EQ(differing, 0u) << "of " << zeros.size() << " floats";
    for (size_t i = 0; i < c.red.size() && 4 * i < zeros.size(); ++i)
      EXPECT_NEAR(zeros[4 * i] * 255.0f, static_cast<float>(c.red[i]), 1e-3f) << "pixel " << i;
  }
}

// Top-down BMPs (a negative height) decode as their bottom-up twins, of
// every depth the decoder takes, with palettes, plain and BITFIELDS masks,
// and headers of 40, 108 and 124 bytes.
TEST_F(Engine, TopDownBmpsDecodeAsTheirBottomUpTwins) {
  const std::vector<uint32_t> argb{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  const struct {
    const char* name;
    hostile::BmpShape shape;
  } cases[] = {
      {"1 bit", {9, 2, 1, 40, hostile::bmpPalette(2)}},
      {"4 bits", {5, 3, 4, 40, hostile::bmpPalette(16)}},
      {"8 bits", {5, 3, 8, 40, hostile::bmpPalette(256)}},
      {"16 bits", {3, 2, 16}},
      {"16 bits, BITFIELDS", {3, 2, 16, 40, {}, false, {}, {0xF800, 0x07E0, 0x001F}}},
      {"24 bits", {3, 2, 24}},
      {"32 bits", {3, 2, 32}},
      {"32 bits, BITFIELDS", {3, 2, 32, 40, {}, false, {}, {0xFF0000, 0xFF00, 0xFF}}},
      {"32 bits, 108-byte header", {3, 2, 32, 108, {}, false, {}, argb}},
      {"32 bits, 124-byte header", {2, 3, 32, 124, {}, false, {}, argb}},
      {"24 bits, 333 x 111", {333, 111, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostile::BmpShape down = c.shape;
    down.topDown = true;
    const std::vector<float> up = texelsAfterStack(hostile::bmpOf(c.shape), 0);
    const std::vector<float> topDown = texelsAfterStack(hostile::bmpOf(down), 0);
    ASSERT_EQ(up.size(), static_cast<size_t>(4 * c.shape.width * c.shape.height));
    EXPECT_TRUE(topDown == up);
  }
}

// A 2048 x 2048 photo, progressive in 10 scans (DC by successive
// approximation, bands of luma, each chroma), decodes as its sequential
// twin of the same coefficients.
TEST_F(Engine, ProgressivePhotoDecodesAsItsSequentialTwin) {
  const std::vector<float> progressive = texelsAfterStack(hostile::jpegPhoto(true), 0);
  const std::vector<float> sequential = texelsAfterStack(hostile::jpegPhoto(false), 0);
  ASSERT_EQ(progressive.size(), 2048u * 2048u * 4u);
  EXPECT_TRUE(progressive == sequential);
}

// Image files are read whole up to 256 MiB: an empty file, one a byte over
// (never read) and a missing one are refused, as textures and as cube maps,
// each with the reader's reason.
TEST_F(Engine, EmptyOversizedAndMissingImageFilesAreUnreadable) {
  testdrv::TempDir dir("imagefiles");
  ASSERT_TRUE(testdrv::writeFile(dir.file("empty.hdr"), ""));
  HANDLE big = CreateFileA(dir.file("big.hdr").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(big, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = (256LL << 20) + 1;
  EXPECT_TRUE(SetFilePointerEx(big, size, nullptr, FILE_BEGIN) && SetEndOfFile(big));
  CloseHandle(big);

  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"empty.hdr", "empty file"},
      {"big.hdr", "file of 268435457 bytes, larger than the 268435456 the engine reads"},
      {"missing.hdr", "cannot open the file (error 2)"},
  };
  std::vector<std::string> traced;
  traceErrorsInto(&traced);
  for (const auto& c : cases) {
    for (const bool cube : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (cube ? " as a cube map" : " as a texture"));
      traced.clear();
      const std::string path = dir.file(c.file);
      if (cube) {
        EXPECT_EQ(hvTextureMgr::loadRGBECubeMap(path.c_str()), nullptr);
      } else {
        EXPECT_EQ(hvTextureMgr::createTexture2D(path.c_str()), nullptr);
      }
      ASSERT_EQ(traced.size(), 1u);
      EXPECT_NE(traced[0].find(c.file), std::string::npos) << traced[0];
      EXPECT_NE(traced[0].find(c.reason), std::string::npos) << traced[0];
    }
  }
  hvTraceMgr::getInstance()->setSink(nullptr, nullptr);
}

// ---- ownership -------------------------------------------------------------------

// Everything made in a render window goes with it; pointers that outlive it
// are recognised as stale and never touched.
TEST_F(Engine, DestroyingARenderWindowFreesWhatItOwns) {
  int before[HV_RES_KIND_COUNT];
  for (int k = 0; k < HV_RES_KIND_COUNT; ++k) before[k] = hvResource::getLiveCount(static_cast<hvResourceKind>(k));

  HostWindow second;
  hvRenderWindow* w = Halvio::getInstance()->createRenderWindow(second.hwnd, kSize, kSize, 32, 24, 8, 0, 2, 0, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Halvio::getInstance()->getCurrentRenderWindow(), w);
  hvTexture* slots[10] = {};
  for (int i = 0; i < 10; ++i) {
    slots[i] = hvTextureMgr::createTexture2D("fur", 64, 64);
    slots[i]->setFormat(HV_TEXFMT_RGBA32F);
    ASSERT_TRUE(slots[i]->upload());
  }
  hvMesh* mesh = hvObjectMgr::createMesh("m");
  mesh->buildTorus(3, 1, 8);
  hvGPUShader* shader = hvShaderMgr::createGPUShader("s");
  hvMaterial* mat = hvMaterialMgr::createMaterial("mat");
  mat->addTexture(slots[0]);
  hvScene* scene = hvSceneMgr::createScene("sc");
  hvLight* light = hvLightMgr::createLightPoint("l");
  hvCamera* camera = hvCameraMgr::createCameraPerspective("c", 60, 1, 1, 100);
  hvHud* hud = hvObjectMgr::createHud("h", 8, 8);
  hvFont font;
  ASSERT_TRUE(hvRenderer::getInstance()->createFont(font, "Verdana", 10));
  EXPECT_EQ(w->getResourceCount(HV_RES_TEXTURE), 11); // ten slots and the font's glyphs
  EXPECT_EQ(w->getResourceCount(HV_RES_MATERIAL), 2); // mat and the HUD's own
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_TEXTURE), before[HV_RES_TEXTURE] + 11);

  // Killing a texture clears it from the material that used it.
  EXPECT_TRUE(hvTextureMgr::killTexture(slots[0]));
  EXPECT_EQ(mat->getTexture(0), nullptr);
  EXPECT_FALSE(hvTextureMgr::killTexture(slots[0]));
  // Kinds are checked: a mesh is no texture.
  EXPECT_FALSE(hvTextureMgr::killTexture(reinterpret_cast<hvTexture*>(mesh)));

  EXPECT_TRUE(Halvio::getInstance()->destroyRenderWindow(w));
  EXPECT_EQ(Halvio::getInstance()->getCurrentRenderWindow(), nullptr);
  for (int k = 0; k < HV_RES_KIND_COUNT; ++k)
    EXPECT_EQ(hvResource::getLiveCount(static_cast<hvResourceKind>(k)), before[k]) << "kind " << k;
  const void* gone[] = {slots[1], slots[9], mesh, shader, mat, scene, light, camera, hud};
  for (const void* p : gone) EXPECT_FALSE(hvResource::isLive(p));
  for (hvTexture*& t : slots) {
    EXPECT_FALSE(hvTextureMgr::killTexture(t)); // a stale slot is safe to kill...
    t = nullptr;                                // ...and is cleared by its holder
  }
  EXPECT_FALSE(Halvio::getInstance()->destroyRenderWindow(w));

  // The first window is untouched and can be made current again.
  EXPECT_TRUE(Halvio::getInstance()->setCurrentRenderWindow(window));
  EXPECT_EQ(Halvio::getInstance()->getRenderWindowCount(), 1);
}

TEST(EngineStartup, NoRenderWindowWithoutAWindowOrWhenFullScreenIsAsked) {
  ASSERT_TRUE(Halvio::getInstance()->startup(4, 5, nullptr));
  EXPECT_EQ(Halvio::getInstance()->createRenderWindow(nullptr, 64, 64, 32, 24, 8, 0, 2, 0, 1), nullptr);
  HostWindow host;
  EXPECT_EQ(Halvio::getInstance()->createRenderWindow(host.hwnd, 64, 64, 32, 24, 8, 0, 2, 1, 1), nullptr);
  // Nothing to own things without a current window: refused, not leaked.
  Halvio::getInstance()->setCurrentRenderWindow(nullptr);
  int meshes = hvResource::getLiveCount(HV_RES_MESH);
  EXPECT_EQ(hvObjectMgr::createMesh("orphan"), nullptr);
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_MESH), meshes);
}

// Points from packed arrays land in their own colours.
TEST_F(Engine, PointArraysDrawInTheirColours) {
  hvRenderer* r = hvRenderer::getInstance();
  r->setClearColor(0, 0, 0, 1);
  r->clear();
  r->disable(HV_STATE_DEPTH_TEST);
  r->disable(HV_STATE_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glPointSize(4);
  const hvVector4 pos[2] = {{-0.5f, 0.5f, 0, 1}, {0.5f, -0.5f, 0, 1}};
  const hvVector4 col[2] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  r->drawPointArrays(pos, col, nullptr, 2);
  EXPECT_TRUE(isColor(pixelAt(kSize / 4, kSize / 4), 255, 0, 0));
  EXPECT_TRUE(isColor(pixelAt(kSize * 3 / 4, kSize * 3 / 4), 0, 255, 0));
  EXPECT_TRUE(isColor(pixelAt(kSize / 2, kSize / 2), 0, 0, 0));
  glPointSize(1);
  r->enable(HV_STATE_DEPTH_TEST);
}

// Two demos' threads, each with its own window, take turns under one lock as
// the demos do under demoLock: each keeps its own current window, objects
// and clear colour.
TEST(EngineThreads, TwoRenderWindowsOnTwoThreadsKeepTheirOwnState) {
  ASSERT_TRUE(Halvio::getInstance()->startup(4, 5, nullptr));
  SRWLOCK lock = SRWLOCK_INIT;
  struct Result {
    int framesOk = 0;
    bool created = false;
  } results[2];
  auto run = [&lock](int index, Result* out) {
    HostWindow host;
    AcquireSRWLockExclusive(&lock);
    hvRenderWindow* w = Halvio::getInstance()->createRenderWindow(host.hwnd, kSize, kSize, 32, 24, 8, 0, 2, 0, 1);
    out->created = w != nullptr;
    hvTexture* t = w ? hvTextureMgr::createTexture2D("own", 4, 4) : nullptr;
    ReleaseSRWLockExclusive(&lock);
    if (!w) return;
    const float c = index == 0 ? 1.0f : 0.0f;
    for (int frame = 0; frame < 20; ++frame) {
      AcquireSRWLockExclusive(&lock);
      Halvio::getInstance()->setCurrentRenderWindow(w);
      bool own = Halvio::getInstance()->getCurrentRenderWindow() == w && hvTextureMgr::findTexture("own") == t;
      hvRenderer::getInstance()->setClearColor(c, 1 - c, 0, 1);
      hvRenderer::getInstance()->clear();
      Rgb p = pixelAt(kSize / 2, kSize / 2);
      Halvio::getInstance()->displayCurrentRenderWindow();
      ReleaseSRWLockExclusive(&lock);
      if (own && isColor(p, index == 0 ? 255 : 0, index == 0 ? 0 : 255, 0)) ++out->framesOk;
      Sleep(1);
    }
    AcquireSRWLockExclusive(&lock);
    Halvio::getInstance()->destroyRenderWindow(w);
    ReleaseSRWLockExclusive(&lock);
  };
  std::thread a(run, 0, &results[0]), b(run, 1, &results[1]);
  a.join();
  b.join();
  for (const Result& r : results) {
    EXPECT_TRUE(r.created);
    EXPECT_EQ(r.framesOk, 20);
  }
}

// MSAA as the demos ask for it: the window gets a multisampled pixel format
// and the renderer reports its sample count (the overlay's "MSAA=%dX").
TEST(EngineStartup, MultisampledRenderWindow) {
  ASSERT_TRUE(Halvio::getInstance()->startup(4, 5, nullptr));
  HostWindow host;
  hvRenderWindow* w = Halvio::getInstance()->createRenderWindow(host.hwnd, kSize, kSize, 32, 24, 8, 4, 2, 0, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getSamples(), 4);
  EXPECT_EQ(hvRenderer::getInstance()->getCurrentSampleCount(), w->getSamples());
  EXPECT_TRUE(Halvio::getInstance()->destroyRenderWindow(w));
}

// Engine ids drawn by the launcher stay consecutive whatever the engine makes
// in between ("Scene_1", "Scene_2", ...).
TEST_F(Engine, MakingObjectsDrawsNoEngineIds) {
  int first = hvKma::genId();
  hvTextureMgr::createTexture2D("t", 2, 2);
  hvObjectMgr::createMesh("m");
  hvFont font;
  ASSERT_TRUE(hvRenderer::getInstance()->createFont(font, "Verdana", 10));
  EXPECT_NE(font.id, 0);
  EXPECT_EQ(hvKma::genId(), first + 1);
  hvRenderer::getInstance()->releaseFont(font);
}

namespace {

// A Radiance file of a cross with faces of size × size: texel (x, y) of the
// cross is (x, y, 200) with exponent 136, so it decodes to exactly those
// values.
std::string writeCrossFile(const char* name, int width, int height) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof(dir), dir);
  std::string path = std::string(dir) + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return path;
  fprintf(f, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n", height, width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char texel[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 200, 136};
      fwrite(texel, 1, 4, f);
    }
  fclose(f);
  return path;
}

} // namespace

TEST_F(Engine, RgbeCrossBecomesSixCubeFaces) {
  const int size = 2;
  std::string path = writeCrossFile("halvrend_cross.hdr", 3 * size, 4 * size);
  hvCubeMap* cube = hvTextureMgr::loadRGBECubeMap(path.c_str());
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->getFaceSize(), size);
  EXPECT_NE(cube->getGLId(), 0u);
  // Cross texel of each face's top-left corner, and the face at the bottom
  // is read turned by half a turn.
  struct Face {
    int face, crossX, crossY;
  } faces[] = {
      {HV_CUBE_POS_X, 4, 2}, {HV_CUBE_NEG_X, 0, 2}, {HV_CUBE_POS_Y, 2, 0},
      {HV_CUBE_NEG_Y, 2, 4}, {HV_CUBE_POS_Z, 2, 2}, {HV_CUBE_NEG_Z, 3, 7},
  };
  for (const Face& f : faces) {
    SCOPED_TRACE(testing::Message() << "face " << f.face);
    const float* t = cube->getFaceTexels(f.face);
    ASSERT_NE(t, nullptr);
    int step = f.face == HV_CUBE_NEG_Z ? -1 : 1;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const float* texel = t + (y * size + x) * 4;
        EXPECT_EQ(texel[0], static_cast<float>(f.crossX + step * x));
        EXPECT_EQ(texel[1], static_cast<float>(f.crossY + step * y));
        EXPECT_EQ(texel[2], 200.0f); // high dynamic range kept, not clamped to 1
      }
  }
  EXPECT_EQ(cube->getFaceTexels(6), nullptr);
  EXPECT_TRUE(hvTextureMgr::killCubeMap(cube));
  EXPECT_FALSE(hvTextureMgr::killCubeMap(cube));
  DeleteFileA(path.c_str());

  // Not a cross, not RGBE, no file: null.
  std::string flat = writeCrossFile("halvrend_flat.hdr", 8, 8);
  EXPECT_EQ(hvTextureMgr::loadRGBECubeMap(flat.c_str()), nullptr);
  DeleteFileA(flat.c_str());
  EXPECT_EQ(hvTextureMgr::loadRGBECubeMap(testdrv::installed("media\\textures\\ps_color1.jpg").c_str()), nullptr);
  EXPECT_EQ(hvTextureMgr::loadRGBECubeMap("media/textures/no_such.hdr"), nullptr);
}

TEST_F(Engine, ShippedEnvironmentCrossLoadsWithABrightSun) {
  hvCubeMap* cube = hvTextureMgr::loadRGBECubeMap(testdrv::installed("media\\textures\\galileo_cross.hdr").c_str());
  ASSERT_NE(cube, nullptr);
  float brightest = 0.0f;
  for (int f = 0; f < 6; ++f) {
    const float* t = cube->getFaceTexels(f);
    for (int i = 0; i < cube->getFaceSize() * cube->getFaceSize(); ++i) brightest = std::max(brightest, t[i * 4]);
  }
  // The bright pass keeps only colours whose luminance exceeds 4.
  EXPECT_GT(brightest, 4.0f);
}

TEST_F(Engine, ExtensionsAreReadFromTheCurrentContext) {
  hvRenderer* r = hvRenderer::getInstance();
  // Our windows get compatibility contexts, where the driver offers it.
  EXPECT_TRUE(r->isExtensionSupported("GL_EXT_gpu_shader4"));
  EXPECT_TRUE(r->isExtensionSupported("GL_ARB_draw_instanced"));
  EXPECT_FALSE(r->isExtensionSupported("GL_EXT_gpu_shader")); // a prefix is not a name
  EXPECT_FALSE(r->isExtensionSupported(""));
  EXPECT_FALSE(r->isExtensionSupported(nullptr));
}

namespace {

// RGBA floats of a colour attachment of the active render target.
void readTargetTexel(int attachment, int x, int y, float out[4]) {
  const GLenum kColorAttachment0 = 0x8CE0; // not in the 1.1 header
  glReadBuffer(kColorAttachment0 + attachment);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, out);
}

} // namespace

TEST_F(Engine, FloatRenderTargetsWithTwoColourBuffersKeepValuesAboveOne) {
  // The HDR post-processing chain: a scene target with two float colour
  // buffers and depth, three full-size targets and four blur levels.
  struct TargetShape {
    const char* name;
    int size, buffers;
    bool depth;
  } shapes[] = {
      {"scene", 1024, 2, true}, {"dof", 1024, 1, false}, {"bright", 1024, 1, false}, {"final", 1024, 1, false},
      {"blur1", 512, 1, false}, {"blur2", 256, 1, false}, {"blur3", 128, 1, false},  {"blur4", 64, 1, false},
  };
  int before = hvResource::getLiveCount(HV_RES_RENDER_TARGET);
  std::vector<hvRenderTarget*> targets;
  for (const TargetShape& shape : shapes) {
    hvRenderTarget* t = hvRenderTargetMgr::createRenderTarget(shape.name, shape.size, shape.size, shape.buffers,
                                                              HV_RT_RGBA16F, shape.depth);
    ASSERT_NE(t, nullptr) << shape.name;
    EXPECT_TRUE(t->isComplete()) << shape.name;
    EXPECT_EQ(t->getNumColorBuffers(), shape.buffers);
    EXPECT_EQ(t->hasDepth(), shape.depth);
    targets.push_back(t);
  }

  static const char kVs[] = "void main() { gl_Position = gl_Vertex; }";
  static const char kPs[] = "void main() { gl_FragData[0] = vec4(5.0, 0.25, 0.0, 1.0);"
                            " gl_FragData[1] = vec4(0.5, 2.0, 0.0, 0.0); }";
  hvGPUShader* s = hvShaderMgr::createGPUShader("two_outputs");
  ASSERT_EQ(s->loadVertexShaderFromMemory(kVs, sizeof(kVs)), 0) << s->getVertexShaderErrorText();
  ASSERT_EQ(s->loadPixelShaderFromMemory(kPs, sizeof(kPs)), 0) << s->getPixelShaderErrorText();
  hvRenderer* r = hvRenderer::getInstance();
  hvRenderTarget* scene = targets[0];
  scene->activate();
  int x, y, w, h;
  r->getViewport(x, y, w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  r->setClearColor(0, 0, 0, 0);
  r->clear();
  r->disable(HV_STATE_DEPTH_TEST);
  ASSERT_TRUE(s->bind()) << s->getProgramErrorText();
  r->drawScreenQuad(1024, 1024);
  s->unbind();
  float texel[4] = {};
  readTargetTexel(0, 700, 300, texel);
  EXPECT_FLOAT_EQ(texel[0], 5.0f);
  EXPECT_FLOAT_EQ(texel[1], 0.25f);
  readTargetTexel(1, 700, 300, texel);
  EXPECT_FLOAT_EQ(texel[0], 0.5f);
  EXPECT_FLOAT_EQ(texel[1], 2.0f);
  scene->deactivate();
  r->getViewport(x, y, w, h);
  EXPECT_EQ(w, kSize);

  // The first buffer sampled by the next pass fills the window.
  static const char kCopy[] = "uniform sampler2D tex; void main() {"
                              " gl_FragColor = texture2D(tex, vec2(0.5)) / 5.0; }";
  hvGPUShader* copy = hvShaderMgr::createGPUShader("copy");
  ASSERT_EQ(copy->loadVertexShaderFromMemory(kVs, sizeof(kVs)), 0);
  ASSERT_EQ(copy->loadPixelShaderFromMemory(kCopy, sizeof(kCopy)), 0) << copy->getPixelShaderErrorText();
  scene->bindColorTexture(0, 0);
  ASSERT_TRUE(copy->bind());
  copy->setUniform1i("tex", 0);
  r->drawScreenQuad(kSize, kSize);
  copy->unbind();
  hvRenderTarget::unbindTexture(0);
  EXPECT_TRUE(isColor(pixelAt(kSize / 2, kSize / 2), 255, 13, 0));
  r->enable(HV_STATE_DEPTH_TEST);

  // A shadow map: depth only.
  hvRenderTarget* shadow = hvRenderTargetMgr::createDepthTarget("shadow_rt", 1024, 1024);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->isComplete());
  EXPECT_EQ(shadow->getNumColorBuffers(), 0);
  EXPECT_NE(shadow->getDepthTextureGLId(), 0u);

  // What cannot be made is refused, not half made.
  EXPECT_EQ(hvRenderTargetMgr::createRenderTarget("too_many", 64, 64, kHvMaxColorBuffers + 1, HV_RT_RGBA8, false),
            nullptr);
  EXPECT_EQ(hvRenderTargetMgr::createRenderTarget("empty", 0, 64, 1, HV_RT_RGBA8, false), nullptr);
  EXPECT_EQ(hvRenderTargetMgr::createRenderTarget("nothing", 64, 64, 0, HV_RT_RGBA8, false), nullptr);

  EXPECT_EQ(hvResource::getLiveCount(HV_RES_RENDER_TARGET), before + 9);
  EXPECT_TRUE(hvRenderTargetMgr::killRenderTarget(shadow));
  hvRenderTargetMgr::killAllRenderTargets();
  EXPECT_EQ(hvResource::getLiveCount(HV_RES_RENDER_TARGET), before);
  EXPECT_FALSE(hvRenderTargetMgr::killRenderTarget(scene));
}

TEST_F(Engine, TextureMatrixZeroIsSetAndReset) {
  // The bias that maps clip space -1..1 to texture space 0..1.
  hvMatrix4 bias;
  for (int axis = 0; axis < 3; ++axis) {
    bias.m[axis * 5] = 0.5f;
    bias.m[12 + axis] = 0.5f;
  }
  hvRenderer* r = hvRenderer::getInstance();
  r->setTextureMatrix(0, bias);
  float m[16] = {};
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], bias.m[i]) << i;
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  r->resetTextureMatrix(0);
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

// ---- skyboxes --------------------------------------------------------------------

namespace {

struct SkyFace {
  int face;
  hvVector4 look; // direction the camera looks in to face it
  hvVector4 up;
  Rgb color;
};
const SkyFace kSkyFaces[] = {
    {HV_CUBE_POS_X, {1, 0, 0, 0}, {0, 1, 0, 0}, {255, 0, 0}},   {HV_CUBE_NEG_X, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 255, 255}},
    {HV_CUBE_POS_Y, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 255, 0}},  {HV_CUBE_NEG_Y, {0, -1, 0, 0}, {0, 0, 1, 0}, {255, 0, 255}},
    {HV_CUBE_POS_Z, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 255}},   {HV_CUBE_NEG_Z, {0, 0, -1, 0}, {0, 1, 0, 0}, {255, 255, 0}},
};

// A cross file whose faces are the colours of kSkyFaces (RGBE with exponent
// 136 stores each mantissa as its own value).
std::string writeColouredCross(const char* name, int size) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof(dir), dir);
  std::string path = std::string(dir) + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return path;
  // Cells of the cross (column, row) per face.
  const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {1, 3}};
  fprintf(f, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n", 4 * size, 3 * size);
  for (int y = 0; y < 4 * size; ++y)
    for (int x = 0; x < 3 * size; ++x) {
      unsigned char texel[4] = {0, 0, 0, 0};
      for (const SkyFace& s : kSkyFaces)
        if (cells[s.face][0] == x / size && cells[s.face][1] == y / size) {
          texel[0] = s.color.r ? 1 : 0;
          texel[1] = s.color.g ? 1 : 0;
          texel[2] = s.color.b ? 1 : 0;
          texel[3] = 136;
        }
      fwrite(texel, 1, 4, f);
    }
  fclose(f);
  return path;
}

hvTexture* solidTexture(const char* name, const Rgb& c) {
  hvTexture* t = hvTextureMgr::createTexture2D(name, 2, 2);
  if (t) t->fillWithColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
  return t;
}

// A scene with the skybox, a red box 60 units ahead along -z of an eye far
// from the origin, and the blue clear colour.
struct SkyScene {
  hvScene* scene = hvSceneMgr::createScene("sky_scene");
  hvCamera* camera = hvCameraMgr::createCameraPerspective("sky_camera", 60, 1, 1, 500);
  hvSkybox* sky = hvObjectMgr::createSkybox("sky");
  hvVector4 eye{700, -40, 300, 1};
  SkyScene() {
    scene->setBkgColor(0, 0, 0.5f, 1);
    camera->setViewport(0, 0, kSize, kSize);
    scene->addObject(camera);
    scene->addObject(sky);
    hvMaterial* mat = hvMaterialMgr::createMaterial("sky_box_mat");
    mat->setRenderState(HV_STATE_LIGHTING, false);
    hvMesh* box = hvObjectMgr::createMesh("sky_box");
    box->buildBox(10, 10, 10, 1, 1, 1);
    box->assignMaterialToFaces(mat);
    box->setVertexColor(1, 0, 0, 1);
    box->setPosition(eye.x, eye.y, eye.z - 60);
    scene->addObject(box);
  }
  void drawLooking(const hvVector4& look, const hvVector4& up) {
    camera->setViewParams(eye, hvVector4(eye.x + look.x, eye.y + look.y, eye.z + look.z, 1), up);
    scene->prepare(camera);
    scene->beginFrame();
    scene->draw(0.0f);
    scene->endFrame();
  }
};

} // namespace

// Six pictures: looking at each face the whole view is its colour, however
// far the eye is from the skybox's position; the box ahead is drawn over the
// sky. Texture coordinates given for a face turn its picture.
TEST_F(Engine, SkyboxFacesSurroundTheEyeBehindTheScene) {
  SkyScene s;
  ASSERT_NE(s.sky, nullptr);
  for (const SkyFace& f : kSkyFaces) {
    hvTexture* t = solidTexture("sky_face", f.color);
    ASSERT_NE(t, nullptr);
    s.sky->setFaceTexture(f.face, t);
  }
  for (const SkyFace& f : kSkyFaces) {
    SCOPED_TRACE(testing::Message() << "face " << f.face);
    s.drawLooking(f.look, f.up);
    for (auto xy : {std::make_pair(2, 2), std::make_pair(kSize - 3, 2), std::make_pair(2, kSize - 3),
                    std::make_pair(kSize - 3, kSize - 3), std::make_pair(kSize / 2, 20)})
      EXPECT_TRUE(isColor(pixelAt(xy.first, xy.second), f.color.r, f.color.g, f.color.b)) << xy.first << "," << xy.second;
    if (f.face == HV_CUBE_NEG_Z) {
      EXPECT_TRUE(isColor(pixelAt(kSize / 2, kSize / 2), 255, 0, 0)) << "the box ahead";
    }
  }

  // The front face with white on its left half and black on its right: seen
  // upright from inside; mirrored by its texture coordinates.
  hvTexture* halves = hvTextureMgr::createTexture2D("sky_halves", 2, 1);
  halves->setTexel(0, 0, 1, 1, 1, 1);
  halves->setTexel(1, 0, 0, 0, 0, 1);
  halves->setFiltering(HV_FILTER_NEAREST);
  s.sky->setFaceTexture(HV_CUBE_POS_Z, halves);
  s.drawLooking(hvVector4(0, 0, 1, 0), hvVector4(0, 1, 0, 0));
  EXPECT_TRUE(isColor(pixelAt(10, kSize / 2), 255, 255, 255));
  EXPECT_TRUE(isColor(pixelAt(kSize - 10, kSize / 2), 0, 0, 0));
  const float mirrored[8] = {1, 0, 0, 0, 0, 1, 1, 1};
  s.sky->setFaceTexCoords(HV_CUBE_POS_Z, mirrored);
  s.drawLooking(hvVector4(0, 0, 1, 0), hvVector4(0, 1, 0, 0));
  EXPECT_TRUE(isColor(pixelAt(10, kSize / 2), 0, 0, 0));
  EXPECT_TRUE(isColor(pixelAt(kSize - 10, kSize / 2), 255, 255, 255));

  // A face without a picture leaves the clear colour.
  s.sky->setFaceTexture(HV_CUBE_NEG_X, nullptr);
  s.drawLooking(hvVector4(-1, 0, 0, 0), hvVector4(0, 1, 0, 0));
  EXPECT_TRUE(isColor(pixelAt(kSize / 2, kSize / 2), 0, 0, 128));
  EXPECT_EQ(window->getResourceCount(HV_RES_SKYBOX), 1);
  EXPECT_TRUE(hvObjectMgr::killObject(s.sky));
  EXPECT_EQ(window->getResourceCount(HV_RES_SKYBOX), 0);
}

// A cube map in place of the pictures: each direction shows its cross face.
TEST_F(Engine, SkyboxFromACubeMapShowsEachFaceInItsDirection) {
  std::string path = writeColouredCross("halvrend_sky_cross.hdr", 4);
  hvCubeMap* cube = hvTextureMgr::loadRGBECubeMap(path.c_str());
  DeleteFileA(path.c_str());
  ASSERT_NE(cube, nullptr);
  SkyScene s;
  s.sky->setCubeMap(cube);
  for (const SkyFace& f : kSkyFaces) {
    SCOPED_TRACE(testing::Message() << "face " << f.face);
    s.drawLooking(f.look, f.up);
    EXPECT_TRUE(isColor(pixelAt(kSize / 2, 10), f.color.r, f.color.g, f.color.b));
    EXPECT_TRUE(isColor(pixelAt(10, kSize - 10), f.color.r, f.color.g, f.color.b));
  }
}

// The shipped space faces load into a skybox that covers the whole view.
TEST_F(Engine, SpaceSkyboxFacesLoadAndCoverTheView) {
  SkyScene s;
  const char* files[6] = {"right", "left", "top", "bottom", "front", "back"};
  for (int f = 0; f < 6; ++f) {
    std::string file = testdrv::installed(std::string("media\\textures\\space_skybox\\") + files[f] + ".jpg");
    hvTexture* t = hvTextureMgr::createTexture2D(file.c_str());
    ASSERT_NE(t, nullptr) << file;
    s.sky->setFaceTexture(f, t);
  }
  for (const SkyFace& f : kSkyFaces) {
    SCOPED_TRACE(testing::Message() << "face " << f.face);
    s.drawLooking(f.look, f.up);
    int clear = 0;
    for (int y = 0; y < kSize; y += 8)
      for (int x = 0; x < kSize; x += 8)
        if (isColor(pixelAt(x, y), 0, 0, 128)) ++clear;
    EXPECT_EQ(clear, 0) << "no clear colour shows through";
  }
}

// ---- quaternions and instanced draws -----------------------------------------------

// The quaternion of Euler angles turns points exactly as an object with
// those angles does (z × y × x), and stays a unit quaternion.
TEST(EngineMath, QuaternionFromEulerMatchesTheObjectRotation) {
  const float angles[][3] = {{0, 0, 0}, {90, 0, 0}, {0, 90, 0}, {0, 0, 90}, {30, -45, 60}, {-30, 170, 12.5f}};
  const hvVector4 points[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.3f, -2, 5, 1}};
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
    const hvVector4 q = hvQuaternionFromEuler(a[0], a[1], a[2]);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5);
    const hvMatrix4 want = hvMatrix4::rotation(2, a[2]) * hvMatrix4::rotation(1, a[1]) * hvMatrix4::rotation(0, a[0]);
    const hvMatrix4 got = hvQuaternionToMatrix(q);
    for (const hvVector4& p : points) {
      const hvVector4 w = want.transform(p), g = got.transform(p);
      EXPECT_NEAR(g.x, w.x, 1e-4);
      EXPECT_NEAR(g.y, w.y, 1e-4);
      EXPECT_NEAR(g.z, w.z, 1e-4);
      EXPECT_NEAR(g.w, 1.0f, 1e-6);
    }
  }
}

// One small quad drawn with an instance count: the shader moves each
// instance along x by its instance number, so each count lights exactly that
// many columns of quads.
TEST_F(Engine, MeshesDrawAsManyInstancesAsTheirCountSays) {
  static const char kVs[] =
      "#version 120\n#extension GL_EXT_gpu_shader4 : enable\n"
      "uniform vec4 offsets[4];\n"
      "void main() { gl_Position = vec4(gl_Vertex.x * 0.2 + offsets[gl_InstanceID].x, gl_Vertex.z * 0.2, 0.0, 1.0); }";
  static const char kPs[] = "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }";
  hvGPUShader* s = hvShaderMgr::createGPUShader("instances");
  ASSERT_EQ(s->loadVertexShaderFromMemory(kVs, sizeof(kVs)), 0) << s->getVertexShaderErrorText();
  ASSERT_EQ(s->loadPixelShaderFromMemory(kPs, sizeof(kPs)), 0) << s->getPixelShaderErrorText();
  const hvHardwareCaps* caps = hvRenderer::getInstance()->getHardwareCaps();
  ASSERT_TRUE(caps->getGPUCap(HV_CAP_HW_INSTANCING));
  // Before 3.1 (halvrend_test_gl30) the draw goes through the extension's
  // name, the only one such a context has.
  EXPECT_EQ(caps->gl.instancedDraw, caps->gl.atLeast(3, 1) ? HV_GL_CORE : HV_GL_ARB);
  hvMesh* quad = hvObjectMgr::createMesh("quad");
  quad->buildPlane(1, 1, 1, 1);
  hvRenderer* r = hvRenderer::getInstance();
  r->disable(HV_STATE_DEPTH_TEST);
  r->disable(HV_STATE_CULL_FACE);
  const hvVector4 offsets[4] = {{-0.75f, 0, 0, 0}, {-0.25f, 0, 0, 0}, {0.25f, 0, 0, 0}, {0.75f, 0, 0, 0}};
  for (int count : {1, 3, 4}) {
    SCOPED_TRACE(testing::Message() << count << " instances");
    r->setClearColor(0, 0, 0, 1);
    r->clear();
    ASSERT_TRUE(s->bind());
    s->setUniform4fv("offsets", offsets, 4);
    quad->setNumDrawInstances(count);
    EXPECT_EQ(quad->getNumDrawInstances(), count);
    r->bindMeshData(quad);
    r->drawMeshGeometry(quad);
    r->unbindMeshData();
    s->unbind();
    for (int i = 0; i < 4; ++i) {
      const int x = static_cast<int>((offsets[i].x + 1) * 0.5f * kSize);
      if (i < count) EXPECT_TRUE(isColor(pixelAt(x, kSize / 2), 255, 128, 0)) << "instance " << i;
      else EXPECT_TRUE(isColor(pixelAt(x, kSize / 2), 0, 0, 0)) << "no instance " << i;
    }
  }
  quad->setNumDrawInstances(0);
  EXPECT_EQ(quad->getNumDrawInstances(), 1) << "a count below one draws once";
}

namespace {

// ---- what a context offers -------------------------------------------------------

// A context's answers: its extensions, and the entry points its driver hands
// out (every one unless listed as missing).
std::set<std::string> gExtensions, gMissingEntries;

TEST(EngineGLSupport, EachFeatureGoesThroughNamesTheContextOffers) {
  const struct {
    const char* name;
    const char* version;
    std::set<std::string> extensions, missing;
    int multitexture, vertexBuffers, instancedDraw;
    bool glsl, framebuffers;
  } cases[] = {
      {"1.1 alone", "1.1.0", {}, {}, HV_GL_NONE, HV_GL_NONE, HV_GL_NONE, false, false},
      // A driver handing out every address still has no shaders before 2.0.
      {"1.3 with extensions", "1.3 Mesa 22.3.6",
       {"GL_ARB_multitexture", "GL_ARB_vertex_buffer_object", "GL_ARB_draw_instanced", "GL_ARB_framebuffer_object"},
       {}, HV_GL_CORE, HV_GL_ARB, HV_GL_ARB, false, true},
      {"1.2 with the multitexture extension", "1.2", {"GL_ARB_multitexture"}, {}, HV_GL_ARB, HV_GL_NONE, HV_GL_NONE,
       false, false},
      {"2.1 with the EXT instanced draw", "2.1", {"GL_EXT_draw_instanced"}, {}, HV_GL_CORE, HV_GL_CORE, HV_GL_EXT,
       true, false},
      {"2.1 with only the EXT framebuffers", "2.1", {"GL_EXT_framebuffer_object"}, {}, HV_GL_CORE, HV_GL_CORE,
       HV_GL_NONE, true, false},
      {"3.0 with the ARB instanced draw", "3.0", {"GL_ARB_draw_instanced"}, {}, HV_GL_CORE, HV_GL_CORE, HV_GL_ARB, true,
       true},
      {"3.1", "3.1", {}, {}, HV_GL_CORE, HV_GL_CORE, HV_GL_CORE, true, true},
      {"4.5 compatibility", "4.5 (Compatibility Profile) Mesa 22.3.6", {}, {}, HV_GL_CORE, HV_GL_CORE, HV_GL_CORE,
       true, true},
      // An entry point the driver does not hand out drops its route.
      {"1.5 without glGenBuffers", "1.5", {"GL_ARB_vertex_buffer_object"}, {"glGenBuffers"}, HV_GL_CORE, HV_GL_ARB,
       HV_GL_NONE, false, false},
      {"3.1 without the core instanced draw", "3.1", {"GL_ARB_draw_instanced"}, {"glDrawElementsInstanced"},
       HV_GL_CORE, HV_GL_CORE, HV_GL_ARB, true, true},
      {"unreadable version", "OpenGL", {}, {}, HV_GL_NONE, HV_GL_NONE, HV_GL_NONE, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gExtensions = c.extensions;
    gMissingEntries = c.missing;
    const hvGLSupport s = hvDetectGLSupport(
        c.version, [](const char* e) { return gExtensions.count(e) != 0; },
        [](const char* e) { return gMissingEntries.count(e) == 0; });
    EXPECT_EQ(s.multitexture, c.multitexture);
    EXPECT_EQ(s.vertexBuffers, c.vertexBuffers);
    EXPECT_EQ(s.instancedDraw, c.instancedDraw);
    EXPECT_EQ(s.glsl, c.glsl);
    EXPECT_EQ(s.framebuffers, c.framebuffers);
  }
  EXPECT_EQ(hvDetectGLSupport("1.3 Mesa", [](const char*) { return false; }, [](const char*) { return true; }).minor,
            3);
}

// ---- an OpenGL 1.x context ---------------------------------------------------------

// Run with Mesa told to offer an old version (halvrend_test_old_context):
// the engine still makes its window; meshes (from buffer objects through the
// extension's names, or from client arrays), textures and the overlay text
// draw; shaders refuse to load with a message instead of calling what the
// context lacks.
TEST_F(Engine, OldContextDrawsMeshesTexturesAndTextWhileShadersStepAside) {
  char version[16] = {};
  if (!GetEnvironmentVariableA("MESA_GL_VERSION_OVERRIDE", version, sizeof(version)) || version[0] != '1')
    GTEST_SKIP() << "needs Mesa told to offer OpenGL 1.x (halvrend_test_old_context)";
  const hvHardwareCaps* caps = hvRenderer::getInstance()->getHardwareCaps();
  EXPECT_EQ(caps->gl.major, 1);
  EXPECT_EQ(caps->gl.minor, atoi(version + 2));
  EXPECT_FALSE(caps->getGPUCap(HV_CAP_GLSL));
  EXPECT_EQ(caps->maxDrawBuffers, 1);

  hvGPUShader* shader = hvShaderMgr::createGPUShader("refused");
  ASSERT_NE(shader, nullptr);
  static const char kVs[] = "void main() { gl_Position = gl_Vertex; }";
  EXPECT_NE(shader->loadVertexShaderFromMemory(kVs, sizeof(kVs)), 0);
  EXPECT_NE(std::string(shader->getVertexShaderErrorText()).find("not supported"), std::string::npos)
      << shader->getVertexShaderErrorText();
  EXPECT_FALSE(shader->bind());

  hvScene* scene = hvSceneMgr::createScene("Scene_old");
  scene->setBkgColor(0, 0, 1, 1);
  hvCamera* camera = hvCameraMgr::createCameraPerspective("Camera_old", 60, 1, 1, 1000);
  camera->setViewport(0, 0, kSize, kSize);
  camera->setViewParams(hvVector4(0, 0, 100, 1), hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 0));
  scene->addObject(camera);
  hvMaterial* plain = hvMaterialMgr::createMaterial("plain");
  plain->setRenderState(HV_STATE_LIGHTING, false);
  hvMesh* buffered = hvObjectMgr::createMesh("buffered");
  buffered->buildBox(30, 30, 30, 1, 1, 1);
  buffered->assignMaterialToFaces(plain);
  buffered->setVertexColor(1, 0, 0, 1);
  buffered->setPosition(-25, 0, 0);
  scene->addObject(buffered);
  hvTexture* green = hvTextureMgr::createTexture2D("green", 4, 4);
  green->fillWithColor(0, 1, 0, 1);
  ASSERT_TRUE(green->upload());
  hvMaterial* textured = hvMaterialMgr::createMaterial("textured");
  textured->setRenderState(HV_STATE_LIGHTING, false);
  textured->setRenderState(HV_STATE_TEXTURE_2D, true);
  textured->addTexture(green);
  hvMesh* arrays = hvObjectMgr::createMesh("arrays");
  arrays->buildBox(30, 30, 30, 1, 1, 1);
  arrays->assignMaterialToFaces(textured);
  arrays->setUseVertexBuffers(false);
  arrays->setPosition(25, 0, 0);
  scene->addObject(arrays);
  hvFont font;
  ASSERT_TRUE(hvRenderer::getInstance()->createFont(font, "Verdana", 10));
  font.setColor(1, 1, 1);
  font.setText("H");
  font.setPosition2D(5, 10);

  hvRenderer* r = hvRenderer::getInstance();
  scene->prepare(camera);
  scene->beginFrame();
  scene->draw(0.016f);
  r->beginOverlay();
  r->drawFont(font);
  r->endOverlay();
  scene->endFrame();
  EXPECT_NE(buffered->vbo(), 0u) << "buffer objects where the context has them";
  EXPECT_TRUE(isColor(pixelAt(kSize / 2 - 35, kSize / 2), 255, 0, 0)) << "mesh from buffer objects";
  EXPECT_TRUE(isColor(pixelAt(kSize / 2 + 35, kSize / 2), 0, 255, 0)) << "textured mesh from client arrays";
  EXPECT_TRUE(isColor(pixelAt(kSize / 2, 4), 0, 0, 255)) << "background";
  EXPECT_TRUE(isColor(pixelAt(5, 10), 255, 255, 255)) << "H, top-left";
  EXPECT_TRUE(isColor(pixelAt(6, 10), 0, 0, 255)) << "inside the H";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  r->releaseFont(font);
}

}  // namespace
