// The renderer kit, the result file, the launch helpers and the kit demo
// frame, in the test's own process on llvmpipe.

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AppState.h"
#include "BenchmarkResult.h"
#include "DemoDrawableSize.h"
#include "DemoLaunch.h"
#include "DemoLogo.h"
#include "kit/KitDemoFrame.h"
#include "Probelux.h"
#include "RenderWindow.h"
#include "TestDriver.h"
#include "demos/DemoContext.h"
#include "halvrend/hvUtils.h"
#include "kit/GlGpuShader.h"
#include "kit/GlMatrix4.h"
#include "kit/GlMesh.h"
#include "kit/GlRenderWindow.h"
#include "kit/GlTexture.h"
#include "kit/KitImage.h"
#include "spectrine_demos_res.h"
#include "vors/vors.h"

namespace {

// ---- meshes -------------------------------------------------------------------

struct MeshCase {
  const char* what;
  bool torus;
  // A grid row reads these as its two side lengths; a torus row reads them as the ring radius and
  // the tube radius, in the order makeTorus takes them.
  float a, b;
  // A torus is built from s1 alone and ignores s2, which is 0 in the torus rows.
  int s1, s2;
  int vertices, faces, indexType;
};

// A grid of s1 x s2 cells has (s1 + 1) * (s2 + 1) vertices and 2 * s1 * s2 faces, so 4 x 2 gives
// 15 and 16. A torus of s steps has (s + 1) squared vertices, because its seam is stored twice,
// and 2 * s * s faces. The index type follows the face count, not the vertex count: the demo torus
// has 40401 vertices, which 16 bits could number, but its 80000 faces put it in type 2.
const MeshCase kMeshes[] = {
    {"grid 0 x -3 becomes one cell", false, 10, 10, 0, -3, 4, 2, 1},
    {"grid 4 x 2", false, 4, 2, 4, 2, 15, 16, 1},
    {"grid 511 x 511", false, 10, 10, 511, 511, 262144, 522242, 2},
    {"torus of the demo", true, 4, 1.5f, 200, 0, 40401, 80000, 2},
    {"torus 100", true, 20, 8, 100, 0, 10201, 20000, 1},
};

TEST(KitMesh, GeneratorsGiveTheirCountsAndIndexWidth) {
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(c.what);
    GlMesh mesh;
    if (c.torus)
      mesh.makeTorus(c.a, c.b, c.s1);
    else
      mesh.makeGrid(c.a, c.b, c.s1, c.s2);
    EXPECT_EQ(mesh.vertexCount, c.vertices);
    EXPECT_EQ(mesh.faceCount, c.faces);
    EXPECT_EQ(mesh.indexType, c.indexType);
    // Type 1 goes with indices16 and type 2 with indices32, and the array of the other type stays
    // null. mesh.index hides the difference, so the loop below works for both.
    EXPECT_EQ(mesh.indices16 != nullptr, c.indexType == 1);
    EXPECT_EQ(mesh.indices32 != nullptr, c.indexType == 2);
    uint32_t highest = 0;
    for (int f = 0; f < mesh.faceCount; ++f)
      for (int k = 0; k < 3; ++k) highest = std::max(highest, mesh.index(f, k));
    EXPECT_EQ(highest, static_cast<uint32_t>(c.vertices - 1)) << "every face inside, the last vertex used";
  }
}

TEST(KitMesh, FaceCountChoosesTheIndexWidthAtItsLimit) {
  // The largest face count that still gets 16-bit indices is 65535; one more face switches to 32
  // bits. After destroy the count is back at 0 and the pointer is null, so a destroyed mesh reads
  // as an empty one.
  GlMesh a, b;
  a.allocFaces(65535);
  b.allocFaces(65536);
  EXPECT_EQ(a.indexType, 1);
  EXPECT_EQ(b.indexType, 2);
  a.destroy();
  EXPECT_EQ(a.faceCount, 0);
  EXPECT_EQ(a.indices16, nullptr);
}

TEST(KitMesh, TorusClosesItsSeamAndHasUnitNormalsOnItsTube) {
  GlMesh mesh;
  const float R = 4.0f, r = 1.5f;
  // The torus stores s + 1 rings of s + 1 vertices. With s = 40 that makes n = 41, and the last
  // ring starts at vertex 40 * 41 = 1640. Positions and normals take four floats a vertex, hence
  // the factor 4 in the offsets.
  const int s = 40, n = s + 1;
  mesh.makeTorus(R, r, s);
  for (int v = 0; v < mesh.vertexCount; ++v) {
    const float* p = mesh.positions + 4 * v;
    const float* nm = mesh.normals + 4 * v;
    EXPECT_NEAR(std::sqrt(nm[0] * nm[0] + nm[1] * nm[1] + nm[2] * nm[2]), 1.0f, 1e-4f);
    // Every vertex lies on the tube: distance r from the ring circle.
    const float ring = std::sqrt(p[0] * p[0] + p[2] * p[2]) - R;
    // The ring circle lies in the xz plane, so ring is the signed distance from it within that
    // plane and p[1] is the height above it. For the point (5.5, 0, 0) with R = 4, ring is 1.5 and
    // the root gives exactly r.
    EXPECT_NEAR(std::sqrt(ring * ring + p[1] * p[1]), r, 1e-3f);
  }
  for (int j = 0; j < n; ++j)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(mesh.positions[4 * (s * n + j) + c], mesh.positions[4 * j + c], 1e-3f) << "ring s repeats ring 0";
}

TEST(KitMesh, TriangleAndQuadCorners) {
  GlMesh t;
  t.makeTriangle();
  const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float positions[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 3; ++c) {
      // Colours and positions are both stored with a stride of four floats, although three colour
      // channels and two coordinates are compared here.
      EXPECT_EQ(t.colours[4 * v + c], colours[v][c]);
      if (c < 2) {
        EXPECT_EQ(t.positions[4 * v + c], positions[v][c]);
      }
    }
  GlMesh q;
  q.makeQuad();
  EXPECT_EQ(q.vertexCount, 4);
  EXPECT_EQ(q.faceCount, 2);
  // The second face starts at corner 2 and ends at corner 0, so a change to the order of the
  // quad's indices shows up here even when its counts stay right.
  EXPECT_EQ(q.index(1, 0), 2u);
  EXPECT_EQ(q.index(1, 2), 0u);
}

// ---- matrices -----------------------------------------------------------------

void expectMatrix(const GlMatrix4& m, const float (&want)[16]) {
  // The sixteen values are in OpenGL's column order: elements 0 to 3 are the first column and 12
  // to 14 hold the translation. A matrix written out row by row would therefore look transposed in
  // these lists.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-5f) << "element " << i;
}

TEST(KitMatrix, LookAtOrthoAndPerspective) {
  GlMatrix4 m;
  m.setLookAt(0, 0, 2, 0, 0, 0, 0, 1, 0);
  expectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2, 1});
  m.setLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
  expectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1});
  // Looking down the x axis from (5, 0, 0): the view's z axis is +x.
  m.setLookAt(5, 0, 0, 0, 0, 0, 0, 1, 0);
  // Elements 0, 4 and 8 form the view's x axis, here (0, 0, -1), and elements 2, 6 and 10 its z
  // axis, here (1, 0, 0). Element 14 is -5, which places the world origin 5 units in front of the
  // eye.
  expectMatrix(m, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -5, 1});
  // Up along the view direction: x stays the zero vector.
  m.setLookAt(0, 2, 0, 0, 0, 0, 0, 1, 0);
  // The cross product of two parallel vectors is zero, and dividing it by its own length would
  // give NaN. These exact comparisons fail on NaN, so they hold setLookAt to leaving a zero vector
  // as it is.
  EXPECT_EQ(m.m[0], 0.0f);
  EXPECT_EQ(m.m[4], 0.0f);
  EXPECT_EQ(m.m[8], 0.0f);

  // The range 0 to 1 is stretched to -1 to 1, which takes a scale of 2 and an offset of -1: x = 0
  // lands on -1 and x = 1 on 1. The depth range is already -1 to 1, so z merely changes sign.
  m.setOrtho(0, 1, 0, 1, -1, 1);
  expectMatrix(m, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1});

  m.setPerspective(60.0f, 1.0f, 1.0f, 500.0f);
  // The angle is the full vertical field of view, so f is the cotangent of half of it, 30 degrees,
  // about 1.732. With near 1 and far 500 the depth terms are -501 / 499 = -1.004008 and -1000 /
  // 499 = -2.004008.
  const float f = 1.0f / std::tan(3.14159265f / 6.0f);
  expectMatrix(m, {f, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.004008f, -1, 0, 0, -2.004008f, 0});
}

TEST(KitMatrix, ProductAppliesTheRightFactorFirst) {
  GlMatrix4 rz, translate, both;
  rz.setRotation(90.0f, 2);
  translate.setIdentity();
  translate.m[12] = 1.0f;  // (x + 1)
  // The product goes into the first argument and the object itself is the left factor, so this is
  // rz * translate. The opposite order would turn first and leave the origin at (1, 0).
  rz.multiply(both, translate);
  // (0, 0) moves to (1, 0), then turns a quarter about z to (0, 1).
  EXPECT_NEAR(both.m[12], 0.0f, 1e-6f);
  EXPECT_NEAR(both.m[13], 1.0f, 1e-6f);
  // In place: destination may be the left factor.
  rz.multiply(rz, translate);
  // With rz as its own destination, multiply must not read an element of the left factor after
  // overwriting it. Comparing with the product formed in a separate matrix catches that.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(rz.m[i], both.m[i], 1e-6f);
}

// ---- images -------------------------------------------------------------------

std::string pngOf(const testdrv::Image& img) {
  testdrv::TempDir dir("kitimage");
  const std::string path = dir.file("fixture.png");
  // A failed save is reported with EXPECT because the ASSERT macros return without a value and
  // cannot be used in a function that returns a string.
  EXPECT_TRUE(testdrv::savePng(img, path));
  return testdrv::readFile(path);
}

TEST(KitImageTest, RowsComeBottomUpInBlueGreenRedOrder) {
  testdrv::Image img;
  img.width = 3;
  img.height = 2;
  // The fixture holds its pixels as 0xRRGGBB with the top row first, the reverse of the decoder's
  // output in both row order and channel order.
  img.pixels = {0xFF0000, 0x00FF00, 0x0000FF,   // top row: red, green, blue
                0xFFFFFF, 0x000000, 0x0A141E};  // bottom row
  const std::string png = pngOf(img);
  KitImage out;
  ASSERT_TRUE(kitDecodeImage(png.data(), png.size(), &out));
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.height, 2);
  EXPECT_EQ(out.bitsPerPixel, 24);
  // Two rows of three pixels at three bytes each make 18 bytes. The second row is expected right
  // at byte 9, so rows are packed without being padded to a multiple of four. The last fixture
  // pixel, 0x0A141E, comes out as 1E 14 0A.
  const std::vector<uint8_t> bytes(out.pixels, out.pixels + 18);
  const std::vector<uint8_t> want = {255, 255, 255, 0,   0, 0, 0x1E, 0x14, 0x0A,   // bottom row first
                                     0,   0,   255, 0, 255, 0, 255,  0,    0};
  EXPECT_EQ(bytes, want);
  kitFreeImage(&out);
  EXPECT_EQ(out.pixels, nullptr);
}

TEST(KitImageTest, BytesThatAreNoImageOrDoNotDecodeAreRefused) {
  const std::string png = pngOf([] {
    testdrv::Image img;
    img.width = img.height = 4;
    img.pixels.assign(16, 0x336699);
    return img;
  }());
  // The inputs fail at different depths: two have no image signature, while the other two start as
  // real images and break off later. The 33 bytes of PNG are its 8-byte signature and the 25-byte
  // header chunk, so size and format can be read but there is nothing to decode.
  const std::string cases[] = {
      "not an image at all",
      std::string(64, '\0'),
      png.substr(0, 33),                                                  // header only, no pixel data
      std::string(reinterpret_cast<const char*>(demoLogoJpeg()), 700),    // a JPEG cut short
  };
  for (const std::string& bytes : cases) {
    // A new texture is used for each input, so the null bitmap and zero sizes show that a failed
    // load leaves nothing half filled in, not even the width a readable header already gave.
    GlTexture t;
    EXPECT_FALSE(t.loadFromMemory(bytes.data(), bytes.size())) << bytes.size() << " bytes";
    EXPECT_EQ(t.bitmap.pixels, nullptr);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
  }
  GlTexture t;
  EXPECT_FALSE(t.loadFromMemory(nullptr, 10));
}

TEST(KitImageTest, TheCompiledInLogoIsA256SquareJpegOfItsExactSize) {
  ASSERT_EQ(demoLogoJpegSize(), kDemoLogoJpegSize);
  EXPECT_EQ(demoLogoJpegSize(), 9150u);
  const unsigned char* b = demoLogoJpeg();
  EXPECT_TRUE(b[0] == 0xFF && b[1] == 0xD8) << "starts with the JPEG start marker";
  EXPECT_TRUE(b[2] == 0xFF && b[3] == 0xFE) << "followed by the comment that pads it";
  EXPECT_TRUE(b[9148] == 0xFF && b[9149] == 0xD9) << "ends with the end marker";
  GlTexture t;
  ASSERT_TRUE(t.loadFromMemory(b, demoLogoJpegSize()));
  EXPECT_EQ(t.width, 256);
  EXPECT_EQ(t.height, 256);
  EXPECT_EQ(t.bitmap.bitsPerPixel, 24);
  // The pixel format has to match the blue, green, red byte order of the decoder, or the upload
  // would swap red and blue.
  EXPECT_EQ(t.pixelFormat, static_cast<uint32_t>(GL_BGR));
}

// ---- render window ----------------------------------------------------------------

TEST(KitRenderWindow, ContextDescentTable) {
  // The descent goes from the requested minor version down to 0 with the compatibility profile,
  // then over the same versions without it, and ends with an ordinary context. It stays within the
  // major version: a request for 4.1 goes no lower than 4.0 before the ordinary context, which is
  // marked by a negative minor.
  const struct {
    int major, minor;
    std::vector<std::string> attempts;
  } cases[] = {
      {3, 2, {"3.2c", "3.1c", "3.0c", "3.2", "3.1", "3.0", "ordinary"}},
      {4, 0, {"4.0c", "4.0", "ordinary"}},
      {4, 1, {"4.1c", "4.0c", "4.1", "4.0", "ordinary"}},
  };
  for (const auto& c : cases) {
    GlContextAttempt a[16];
    const int n = glContextDescent(c.major, c.minor, a, 16);
    std::vector<std::string> got;
    for (int i = 0; i < n; ++i)
      got.push_back(a[i].minor < 0 ? "ordinary"
                                   : std::to_string(a[i].major) + "." + std::to_string(a[i].minor) +
                                         (a[i].compatibilityProfile ? "c" : ""));
    EXPECT_EQ(got, c.attempts);
  }
  GlContextAttempt few[2];
  // Version 3.2 gives three versions twice plus the ordinary context, so 7. Since the result can
  // exceed the room given, a caller has to limit its loop to the size of its own array.
  EXPECT_EQ(glContextDescent(3, 2, few, 2), 7) << "the count even when the array is short";
}

class TestWindow {
public:
  TestWindow() {
    // STATIC is a system class, so no class needs registering. A popup has no border or caption,
    // so its client area is the full 64 x 48.
    wnd = CreateWindowExA(0, "STATIC", "kit", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                          nullptr);
  }
  ~TestWindow() { DestroyWindow(wnd); }
  HWND wnd;
};

TEST(KitRenderWindow, EachVersionCodeGivesAtLeastItsVersion) {
  for (int code = 0; code < GL_VERSION_CODE_COUNT; ++code) {
    SCOPED_TRACE(code);
    // The window is declared before the render window, and locals are destroyed in reverse order,
    // so the context and its device context are gone before the window is.
    TestWindow w;
    GlRenderWindow rw;
    ASSERT_TRUE(rw.create(w.wnd, 64, 48, 0, code));
    EXPECT_TRUE(rw.created && rw.current);
    int wantMajor = 0, wantMinor = 0, major = 0, minor = 0;
    ASSERT_TRUE(glVersionOfCode(code, &wantMajor, &wantMinor));
    ASSERT_TRUE(getOpenGLVersion(&major, &minor));
    // A driver may answer with a newer version than the one asked for, so at least is enough. The
    // versions are compared as two-digit numbers, 3.2 as 32, which works while minor versions stay
    // below 10.
    EXPECT_GE(major * 10 + minor, wantMajor * 10 + wantMinor);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[1], 1.0f) << "the kit's default clear colour is green";
    rw.destroy();
    // After destroy the render window refuses to become current, and the thread has no current
    // context left that could leak into the next pass or the next test.
    EXPECT_FALSE(rw.makeCurrent());
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
  }
}

TEST(KitRenderWindow, AnUnknownCodeCreatesNothingButKeepsTheSize) {
  TestWindow w;
  GlRenderWindow rw;
  EXPECT_FALSE(rw.create(w.wnd, 300, 200, 0, 7));
  EXPECT_EQ(rw.width, 300);
  EXPECT_EQ(rw.height, 200);
  // The size is stored before the version code is looked up, but neither a device context nor an
  // OpenGL context may be left behind, as a failed create gives the caller nothing to release.
  EXPECT_EQ(rw.glContext, nullptr);
  EXPECT_EQ(rw.deviceContext, nullptr);
}

TEST(KitRenderWindow, AMultisampleRequestUsesTheProbedFormat) {
  TestWindow w;
  GlRenderWindow rw;
  // A result of 0 means no multisample format was found. Creation must still succeed then, with a
  // plain format, so the test accepts both outcomes but ties the sample count to the one the probe
  // reported.
  const int format = rw.findMultisamplePixelFormat(4);
  ASSERT_TRUE(rw.create(w.wnd, 64, 48, 4, GL_VERSION_CODE_3_2));
  // The start value -1 can match neither branch, so a query that writes nothing fails the test
  // instead of passing as 0 samples.
  GLint samples = -1;
  glGetIntegerv(GL_SAMPLES, &samples);
  if (format != 0)
    EXPECT_GT(samples, 0);
  else
    EXPECT_EQ(samples, 0);
  rw.destroy();
}

// ---- shaders and textures in a context ------------------------------------------

class KitContext : public ::testing::Test {
protected:
  // A failed ASSERT here makes the test framework skip the test body but still call TearDown, so
  // the tests below can rely on a current 3.2 context, and destroy must cope with a window that
  // was not created.
  void SetUp() override { ASSERT_TRUE(rw.create(w.wnd, 64, 48, 0, GL_VERSION_CODE_3_2)); }
  void TearDown() override { rw.destroy(); }
  // Kept ahead of rw so that the window outlives the render window that draws into it.
  TestWindow w;
  GlRenderWindow rw;
};

// The window size rule of both demo frames: the smaller of the viewport and
// renderbuffer limits on each side; a limit not known is not checked.
TEST(DemoDrawableSize, TheSmallerKnownLimitBoundsEachSide) {
  const struct {
    const char* name;
    int width, height;
    // The limits are given as viewport width, viewport height and renderbuffer size, and 0 stands
    // for a limit that is not known. For 9000 x 600 the viewport would allow 16384, but the
    // renderbuffer limit of 8192 is smaller and decides for both sides.
    DrawableLimits limits;
    bool fits;
    const char* message;
  } cases[] = {
      {"at both limits", 16384, 16384, {16384, 16384, 16384}, true, ""},
      {"one pixel wider", 16385, 600, {16384, 16384, 16384}, false,
       "The demo window (16385 x 600) is larger than this OpenGL context can draw (at most 16384 x 16384).\n\rBye..."},
      {"one pixel higher", 600, 16385, {16384, 16384, 16384}, false,
       "The demo window (600 x 16385) is larger than this OpenGL context can draw (at most 16384 x 16384).\n\rBye..."},
      {"renderbuffers smaller than the viewport", 9000, 600, {16384, 16384, 8192}, false,
       "The demo window (9000 x 600) is larger than this OpenGL context can draw (at most 8192 x 8192).\n\rBye..."},
      {"viewport narrower than high", 5000, 5000, {4096, 8192, 16384}, false,
       "The demo window (5000 x 5000) is larger than this OpenGL context can draw (at most 4096 x 8192).\n\rBye..."},
      {"no framebuffer objects", 8000, 8000, {8192, 8192, 0}, true, ""},
      {"nothing known", 100000, 100000, {0, 0, 0}, true, ""},
  };
  for (const auto& c : cases) {
    // The buffer starts with text of its own because a size that fits must clear it: the expected
    // message is then empty, not what the caller left there.
    char message[256] = "unchanged";
    EXPECT_EQ(drawableSizeFits(c.width, c.height, c.limits, message, sizeof(message)), c.fits) << c.name;
    EXPECT_STREQ(message, c.message) << c.name;
  }
}

// The limits read from a real context, as the frames read them.
TEST_F(KitContext, DrawableLimitsOfTheCurrentContext) {
  GLint viewport[2] = {}, renderbuffer = 0;
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  const DrawableLimits limits = currentDrawableLimits();
  EXPECT_EQ(limits.maxViewportWidth, viewport[0]);
  EXPECT_EQ(limits.maxViewportHeight, viewport[1]);
  EXPECT_EQ(limits.maxRenderbufferSize, renderbuffer);
  // A renderbuffer limit of 0 would count as not known and go unchecked, and the refusal expected
  // below for one pixel more would then have no limit to rest on.
  EXPECT_GT(renderbuffer, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  char message[256];
  EXPECT_TRUE(demoWindowDrawable(64, 48, message, sizeof(message)));
  EXPECT_FALSE(demoWindowDrawable(renderbuffer + 1, 48, message, sizeof(message)));
}

TEST_F(KitContext, ShaderErrorsAreReportedWithTheirLog) {
  GlGpuShader bad;
  const char* broken = "#version 150 core\nvoid main() { gl_Position = undefinedThing; }\n";
  // The size passed includes the terminating zero, hence the strlen plus 1 here and in the loads
  // that succeed below. A null source or a size of 0 is refused.
  EXPECT_FALSE(bad.loadVertexShaderFromMemory(broken, static_cast<int>(std::strlen(broken)) + 1));
  ASSERT_NE(bad.getLastLog(), nullptr);
  EXPECT_NE(std::string(bad.getLastLog()), "");
  EXPECT_FALSE(bad.loadShaderFromMemory(GL_SHADER_STAGE_PIXEL, broken, 1));
  // A stage that fails to load keeps the shader name 0, so no broken shader object stays attached
  // to the stage.
  EXPECT_EQ(bad.stageShaders[GL_SHADER_STAGE_PIXEL], 0u);
  EXPECT_FALSE(bad.loadVertexShaderFromMemory(nullptr, 4));
  EXPECT_FALSE(bad.loadVertexShaderFromMemory(broken, 0));
  bad.destroy();
  EXPECT_EQ(bad.getLastLog(), nullptr);

  GlGpuShader good;
  const char* vs = "#version 150 core\nin vec4 In_Position;\nvoid main() { gl_Position = In_Position; }\n";
  const char* fs = "#version 150 core\nout vec4 c;\nuniform vec4 tint;\nvoid main() { c = tint; }\n";
  ASSERT_TRUE(good.loadVertexShaderFromMemory(vs, static_cast<int>(std::strlen(vs)) + 1));
  ASSERT_TRUE(good.loadPixelShaderFromMemory(fs, static_cast<int>(std::strlen(fs)) + 1));
  // The two loads are followed directly by bind, with no separate link call, and by the time it
  // returns the program must be linked. Uniforms are set after it because they go to the program
  // in use.
  ASSERT_TRUE(good.bind());
  EXPECT_EQ(good.linked, 1);
  good.setUniform4f("tint", 1, 0, 0, 1);
  good.setUniform1f("noSuchUniform", 1.0f);  // absent: nothing happens
  EXPECT_EQ(good.getAttribLocation("In_Position"), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  good.destroy();
  EXPECT_EQ(good.program, 0u);
}

TEST_F(KitContext, AFailedLoadStillUploadsAnEmptyNearestTexture) {
  GlTexture t;
  EXPECT_FALSE(t.loadFromMemory("xyz", 3));
  // The upload succeeds and creates a texture object even though no bitmap was loaded, so a demo
  // with a bad image can go on drawing. The queries that follow read whatever is bound to
  // GL_TEXTURE_2D, so they also rely on upload leaving its texture bound.
  EXPECT_TRUE(t.upload());
  EXPECT_NE(t.textureId, 0u);
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  // OpenGL's own default for this filter uses mipmaps, and a texture without them would be
  // incomplete. GL_NEAREST avoids that.
  EXPECT_EQ(filter, GL_NEAREST);
  t.destroy();
  EXPECT_EQ(t.textureId, 0u);

  GlTexture logo;
  ASSERT_TRUE(logo.loadFromMemory(demoLogoJpeg(), demoLogoJpegSize()));
  logo.upload();
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  logo.destroy();
}

// ---- result file -----------------------------------------------------------------

std::vector<std::string> split(const std::string& row) {
  // Empty fields are kept, so a row with n commas gives n + 1 fields: "a,,b" becomes "a", "" and
  // "b". The last field is added after the loop, even when it is empty. The tests below index
  // columns by number and depend on this.
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
    out.push_back(row.substr(start, comma - start));
  out.push_back(row.substr(start));
  return out;
}

TEST(BenchmarkResultTest, RowsHaveNineteenFieldsInBothForms) {
  // The 186 characters include the line feed at the end; the next check cuts it off before
  // counting the columns.
  EXPECT_EQ(std::strlen(kBenchmarkResultHeader), 186u);
  EXPECT_EQ(split(std::string(kBenchmarkResultHeader, 185)).size(), 19u);
  BenchmarkRow row;
  row.renderer = "Wine Adapter";
  row.driver = "31.0";
  row.testName = "GL3_TriangleOfDeath";
  row.width = 594;
  row.height = 575;
  row.avgFps = 300;
  row.minFps = 280;
  row.maxFps = 320;
  EXPECT_EQ(formatBenchmarkRow(row),
            "Wine Adapter,31.0,,,,,,GL3_TriangleOfDeath,0,594,575,NO,NO,NO,global mem,300,280,320,NULL");
  // With a device the five CL columns are filled in and the last field becomes " NULL" with a
  // leading space, whereas the row without a device ends in "NULL". Code that compares that field
  // must allow for both forms.
  row.hasClDevice = true;
  row.clName = "cpu-haswell";
  row.clType = "CPU";
  row.clComputeUnits = 8;
  row.clClockMhz = 2400;
  row.clDriver = "3.1";
  row.clLocalMem = true;
  row.clGLInterop = true;
  EXPECT_EQ(formatBenchmarkRow(row), "Wine Adapter,31.0,cpu-haswell,CPU,8,2400,3.1,GL3_TriangleOfDeath,0,594,575,"
                                     "YES,NO,NO,local mem,300,280,320, NULL");
}

TEST(BenchmarkResultTest, AnOverlongRowIsCutInItsTextsNeverInItsFigures) {
  BenchmarkRow row;
  row.renderer = std::string(200, 'R');
  row.driver = std::string(250, 'D');
  row.testName = std::string(300, 'T');
  row.avgFps = 4321;
  row.minFps = 1234;
  row.maxFps = 9876;
  row.width = 1920;
  const std::string line = formatBenchmarkRow(row);
  // The three texts alone have 750 characters. Cutting the finished line at its end would lose the
  // frame rates, which stand behind the test name, so the texts have to give way until the row is
  // exactly at its limit.
  EXPECT_EQ(line.size(), kBenchmarkRowMaxLength);
  const auto f = split(line);
  // Stops the test before the column numbers below could reach past the end of a row that lost
  // some of its commas.
  ASSERT_EQ(f.size(), 19u);
  EXPECT_EQ(f[9], "1920");
  EXPECT_EQ(f[15], "4321");
  EXPECT_EQ(f[16], "1234");
  EXPECT_EQ(f[17], "9876");
  EXPECT_EQ(f[18], "NULL");
  // Each text keeps a part of its start.
  EXPECT_EQ(f[0].substr(0, 10), std::string(10, 'R'));
  EXPECT_EQ(f[1].substr(0, 10), std::string(10, 'D'));
  EXPECT_EQ(f[7].substr(0, 10), std::string(10, 'T'));
}

DWORD WINAPI appendRows(LPVOID arg) {
  // The four threads share one path string, which belongs to the test and stays valid because the
  // test waits for them before it returns.
  const std::string* path = static_cast<const std::string*>(arg);
  for (int i = 0; i < 25; ++i)
    appendBenchmarkRow(path->c_str(), "thread " + std::to_string(GetCurrentThreadId()) + " row " +
                                          std::to_string(i) + std::string(100, 'x'));
  return 0;
}

TEST(BenchmarkResultTest, WritersAtOnceLeaveOneHeaderAndEveryRowWhole) {
  testdrv::TempDir dir("benchresult");
  std::string path = dir.file("bench_result.csv");
  HANDLE threads[4];
  // The file does not exist yet, so the threads also compete to create it and write its header.
  // Four threads with 25 rows each and one header give the 101 lines expected.
  for (HANDLE& t : threads) t = CreateThread(nullptr, 0, appendRows, &path, 0, nullptr);
  WaitForMultipleObjects(4, threads, TRUE, 30000);
  for (HANDLE t : threads) CloseHandle(t);
  const auto lines = testdrv::splitLines(testdrv::readFile(path));
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0] + "\n", kBenchmarkResultHeader);
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("thread ", 0), 0u) << lines[i];
    // Counts the x characters at the end of the line. If two writers were mixed together, a row
    // would lack part of its 100 or run on into another one.
    EXPECT_EQ(lines[i].size() - lines[i].find_last_not_of('x') - 1, 100u) << lines[i];
  }
  EXPECT_FALSE(appendBenchmarkRow((dir.path() + "\\no\\such\\folder\\x.csv").c_str(), "row"));
}

// ---- options and launching ---------------------------------------------------------

TEST(DemoLaunchTest, WindowSizeEntries) {
  // A result of 0 means the entry is refused: empty, zero, or not entirely a number. Negative and
  // too large values become the maximum, and spaces around a number are ignored. A maximum of 0
  // means unknown: 300 then passes as it is and -1 falls back to 16384. The value -2147483649 does
  // not fit in 32 bits and must still count as negative instead of wrapping round to a positive
  // size.
  const struct {
    const char* text;
    int maxViewport;
    int want;
  } cases[] = {
      {"640", 4096, 640}, {"4096", 4096, 4096}, {"99999", 4096, 4096}, {"-5", 4096, 4096},
      {"", 4096, 0},      {"0", 4096, 0},       {"abc", 4096, 0},      {"12x", 4096, 0},
      {" 300 ", 4096, 300}, {"300", 0, 300},    {"-1", 0, 16384},      {"-2147483649", 4096, 4096},
  };
  for (const auto& c : cases)
    EXPECT_EQ(demoSizeFromText(c.text, c.maxViewport), c.want) << "'" << c.text << "' max " << c.maxViewport;
  EXPECT_EQ(demoSizeFromText(nullptr, 100), 0);
}

struct StopCase {
  DemoContext* ctx;
  HWND host;
  // Is 1 while the worker still works with the context, so the test can tell whether stopDemo came
  // back too early.
  volatile LONG usingContext;
};

DWORD WINAPI endingDemoThread(LPVOID arg) {
  StopCase* s = static_cast<StopCase*>(arg);
  while (!s->ctx->stopRequested) Sleep(5);
  // Raised after the stop request has been seen and held for 300 ms. If stopDemo merely set its
  // request and returned, the test would find the flag still at 1.
  InterlockedExchange(&s->usingContext, 1);
  Sleep(300);  // writing its row, releasing its objects
  InterlockedExchange(&s->usingContext, 0);
  finishDemoThread(s->ctx, false);
  return 0;
}

LRESULT CALLBACK stoppingHostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Handling the message without passing it to DefWindowProc keeps the window alive, so the test
  // destroys it itself at its end.
  if (msg == WM_CLOSE) {
    // As the demo host window does: stop the demo whose window this is.
    StopCase* s = reinterpret_cast<StopCase*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (s) stopDemo(s->ctx);
    return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

TEST(DemoLaunchTest, StopWaitsForTheThreadAndAClosingThreadIsNotWaitedFor) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = stoppingHostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KitStopHost";
  RegisterClassA(&wc);
  static DemoContext ctx;
  // The context is static and may hold state from an earlier repetition of the test, so it is
  // reset before use.
  ctx.reset();
  StopCase s{&ctx, nullptr, 0};
  // The window belongs to the test's thread, so a close message sent from the worker is handled
  // when this thread takes in messages. That happens inside stopDemo, which therefore has to
  // dispatch messages while it waits, or both threads would block each other.
  s.host = CreateWindowExA(0, "KitStopHost", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(s.host, nullptr);
  // The pointer and the host window are set before the thread starts. Otherwise the close message
  // could arrive while the window procedure still finds null and skips its own stopDemo, the very
  // call being tested.
  SetWindowLongPtrA(s.host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
  ctx.hostWindow = s.host;
  ctx.thread = CreateThread(nullptr, 0, endingDemoThread, &s, 0, nullptr);
  ASSERT_NE(ctx.thread, nullptr);

  // The thread closes its host window while stopDemo waits for it; the
  // window's own stopDemo must return at once instead of waiting for the
  // thread that is blocked sending the message.
  EXPECT_TRUE(stopDemo(&ctx));
  EXPECT_EQ(s.usingContext, 0) << "nothing is released while the thread still uses it";
  EXPECT_EQ(ctx.thread, nullptr) << "the thread has ended and its handle is closed";
  EXPECT_TRUE(ctx.isIdle());
  EXPECT_EQ(ctx.closing, 1);
  DestroyWindow(s.host);
}

DWORD WINAPI busyThread(LPVOID) {
  Sleep(2000);
  return 0;
}

TEST(DemoLaunchTest, ALaunchIntoABusyContextIsRefused) {
  DemoContext& ctx = gAppState.demoContexts[DEMO_GL3_TRIANGLE];
  // A thread that is still running is what makes the context busy. Its two seconds are far longer
  // than the refused launch needs.
  HANDLE running = CreateThread(nullptr, 0, busyThread, nullptr, 0, nullptr);
  ctx.thread = running;
  // A recognisable value, so that a launch that changes the current demo before checking the
  // context is noticed.
  gAppState.currentDemoCode = 5;
  EXPECT_FALSE(startGLDemo(nullptr, &ctx, GL_DEMO_TRIANGLE, triangleOfDeathDemoThread,
                           &gAppState.demoHostWindows[DEMO_GL3_TRIANGLE], false));
  EXPECT_EQ(gAppState.currentDemoCode, 5) << "nothing changed";
  EXPECT_EQ(ctx.thread, running);
  WaitForSingleObject(running, 5000);
  CloseHandle(running);
  // The context belongs to the shared application state, so it has to be left without a thread
  // handle for the tests that run after this one.
  ctx.thread = nullptr;
}

// ---- the kit demo frame ------------------------------------------------------------

// A demo of the frame's own: clears, and fails its frames as told.
class ProbeDemo : public KitDemo {
public:
  enum Mode { Good, DrawFails, GLError };
  explicit ProbeDemo(Mode m) : mode(m) {
    versionCode = GL_VERSION_CODE_3_2;
    windowMessage = "no window";
    versionMessage = "too old";
    titleFormat = "%dFPS, OpenGL %d.%d Probe - %s";
    resultName = "KitProbe";
  }
  bool setUp(KitFrame&) override { return true; }
  bool draw(KitFrame&, float) override {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // An argument that is no OpenGL capability records an error, yet draw still returns true. The
    // frame can notice this case by asking OpenGL for errors, while DrawFails reaches it through
    // the return value.
    if (mode == GLError) glEnable(0x7FFF);
    return mode != DrawFails;
  }
  void release(KitFrame&) override {}
  Mode mode;
};

// Dispatches this thread's messages until thread ends (without asking it to
// stop, as waitForDemoThreads would).
bool pumpUntilEnded(HANDLE thread, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    // Wakes when the thread ends, when a message arrives, or after 100 ms, so that the time limit
    // is checked even if nothing happens. The queue is emptied before the next wait, since a
    // message already seen in it would not wake the call again.
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return false;
}

struct FrameRun {
  DemoContext* ctx;
  ProbeDemo* demo;
};

DWORD WINAPI frameThread(LPVOID arg) {
  FrameRun* r = static_cast<FrameRun*>(arg);
  // The frame's return value becomes the thread's exit code.
  return runKitDemo(r->ctx, *r->demo);
}

TEST(KitDemoFrameTest, ARunWhoseFramesKeepFailingSaysSoInItsRow) {
  ASSERT_TRUE(initAppDefaults());
  // Logging makes the frame write a row, and the duration makes it end by itself after 1.2
  // seconds, as nothing here asks it to stop.
  gAppState.benchLogResults = 1;
  gAppState.benchDurationMs = 1200;
  const std::string path = std::string(vors::get_app_directory()) + "bench_result.csv";
  const struct {
    ProbeDemo::Mode mode;
    const char* name;
  } cases[] = {
      {ProbeDemo::Good, "KitProbe"},
      {ProbeDemo::DrawFails, "KitProbe (frame ERROR)"},
      {ProbeDemo::GLError, "KitProbe (frame ERROR)"},
  };
  for (const auto& c : cases) {
    // A row left by an earlier case would be counted too: the file must end up with exactly a
    // header and one row.
    DeleteFileA(path.c_str());
    static DemoContext ctx;
    ctx.reset();
    ctx.stats.resetForLaunch();
    // A popup without a border has a client area of its full size, which is why the row must show
    // 160 and 120.
    ctx.hostWindow = CreateWindowExA(0, "STATIC", "probe", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                                     nullptr, nullptr);
    ProbeDemo demo(c.mode);
    FrameRun run{&ctx, &demo};
    ctx.thread = CreateThread(nullptr, 0, frameThread, &run, 0, nullptr);
    ASSERT_NE(ctx.thread, nullptr);
    // The frame closes its host window from its thread: this thread pumps.
    ASSERT_TRUE(pumpUntilEnded(ctx.thread, 30000));
    CloseHandle(ctx.thread);
    ctx.thread = nullptr;
    EXPECT_EQ(ctx.finished, 1);
    EXPECT_FALSE(IsWindow(ctx.hostWindow)) << "closed by the demo's end";
    const auto lines = testdrv::splitLines(testdrv::readFile(path));
    ASSERT_EQ(lines.size(), 2u);
    const auto f = split(lines[1]);
    ASSERT_EQ(f.size(), 19u) << lines[1];
    EXPECT_EQ(f[7], c.name);
    EXPECT_EQ(f[9], "160");
    EXPECT_EQ(f[10], "120");
    // Frames are counted even when their drawing fails, so a failing run still has frame figures
    // and is told apart by the note after its name.
    EXPECT_GT(ctx.stats.frames, 0u);
  }
  DeleteFileA(path.c_str());
}

}  // namespace

// ---- the options dialog ------------------------------------------------------------

namespace {

struct OptionsDriver {
  std::string width, height;   // entered before the first "Go!"
  std::string width2;          // entered when the first "Go!" was refused
  bool cancel = false;
  // Read back from the dialog.
  std::string caption, benchmarkText, url;
  bool urlButtonEnabled = false;
  // Set when the dialog is still on screen after the first "Go!", meaning that the entered size
  // was refused.
  bool stayedOpenAfterRefusal = false;
};

HWND findOptionsDialog() {
  // Gives the dialog up to five seconds to appear, in 200 steps of 25 ms, because this thread
  // starts before the dialog is created.
  for (int i = 0; i < 200; ++i) {
    // The class #32770 is shared by ordinary Windows dialogs, so the search walks through the
    // top-level ones until it finds one that has the MSAA control and belongs to another thread.
    HWND w = FindWindowA("#32770", nullptr);
    for (; w; w = FindWindowExA(nullptr, w, "#32770", nullptr))
      if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId() && GetDlgItem(w, IDC_DEMO_MSAA)) return w;
    Sleep(25);
  }
  return nullptr;
}

DWORD WINAPI driveOptions(LPVOID arg) {
  OptionsDriver* d = static_cast<OptionsDriver*>(arg);
  HWND dlg = findOptionsDialog();
  if (!dlg) return 1;
  // The texts are read before any button is pressed, while the dialog and its controls still
  // exist.
  d->caption = testdrv::windowText(dlg);
  d->benchmarkText = testdrv::controlText(dlg, IDC_DEMO_BENCHMARK_TEXT);
  d->url = testdrv::controlText(dlg, IDC_DEMO_URL);
  d->urlButtonEnabled = testdrv::controlEnabled(dlg, IDC_DEMO_OPEN_URL);
  if (d->cancel) {
    testdrv::sendCommand(dlg, IDCANCEL);
    return 0;
  }
  SetDlgItemTextA(dlg, IDC_DEMO_WIDTH, d->width.c_str());
  SetDlgItemTextA(dlg, IDC_DEMO_HEIGHT, d->height.c_str());
  testdrv::sendCommand(dlg, IDOK);
  // A dialog that is being ended can remain a window for a moment after it has been hidden, so
  // existence alone would be mistaken for a refusal.
  if (IsWindow(dlg) && IsWindowVisible(dlg)) {
    d->stayedOpenAfterRefusal = true;
    // Just the width is entered again. The height from the first attempt must still be in its
    // field, so an empty width with height 300, followed by 320, ends as 320 x 300.
    SetDlgItemTextA(dlg, IDC_DEMO_WIDTH, d->width2.c_str());
    testdrv::sendCommand(dlg, IDOK);
  }
  return 0;
}

INT_PTR runOptionsDialog(OptionsDriver& d) {
  // The driver has to start first, because DialogBoxParamA runs the dialog's own message loop and
  // returns after it has closed.
  HANDLE driver = CreateThread(nullptr, 0, driveOptions, &d, 0, nullptr);
  INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_DEMO_OPTIONS), nullptr,
                              demoStartupOptionsDialogProc, 0);
  // The driver writes into d, so it must have finished before the caller reads the texts and
  // flags.
  WaitForSingleObject(driver, 10000);
  CloseHandle(driver);
  return r;
}

}  // namespace

TEST(DemoOptionsDialog, AnEmptyOrZeroSizeIsRefusedAndANegativeOneClamped) {
  ASSERT_TRUE(initAppDefaults());
  gAppState.hInstance = GetModuleHandleA(nullptr);
  gAppState.currentDemoCatalogue = glDemoTable;
  gAppState.currentDemoCode = GL_DEMO_TESSELLATION;
  const int maxViewport = Probelux::getInstance()->getMaxViewportSize();
  // The same fallback of 16384 that the size conversion uses when the viewport limit is not known.
  const int limit = maxViewport >= 1 ? maxViewport : 16384;
  // Keeps the 640 x 480 case meaningful: with a smaller limit those entries would be clamped.
  ASSERT_GT(limit, 640);
  const struct {
    const char* width;
    const char* height;
    const char* width2;
    bool refused;
    int wantWidth, wantHeight;
  } cases[] = {
      {"", "300", "320", true, 320, 300},
      {"0", "300", "-5", true, limit, 300},
      {"-5", "99999", "", false, limit, limit},
      {"640", "480", "", false, 640, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("width '") + c.width + "'");
    OptionsDriver d;
    d.width = c.width;
    d.height = c.height;
    d.width2 = c.width2;
    EXPECT_EQ(runOptionsDialog(d), IDOK);
    EXPECT_EQ(d.stayedOpenAfterRefusal, c.refused);
    EXPECT_EQ(gAppState.demoOptionsWidth, c.wantWidth);
    EXPECT_EQ(gAppState.demoOptionsHeight, c.wantHeight);
    EXPECT_EQ(d.caption, "GL 4.x - Tessellation");
    EXPECT_EQ(d.benchmarkText, "A full-featured benchmark of this demo is available here:");
    EXPECT_EQ(d.url, glDemoTable[GL_DEMO_TESSELLATION].benchmarkUrl);
    EXPECT_TRUE(d.urlButtonEnabled);
  }
}

TEST(DemoOptionsDialog, CancelLeavesNoSamplesAndWithoutACatalogueItIsGeneric) {
  ASSERT_TRUE(initAppDefaults());
  gAppState.hInstance = GetModuleHandleA(nullptr);
  // A value other than 0 beforehand shows that cancelling really clears the sample count.
  gAppState.demoMsaa = 8;  // as "/demo_msaa=8" would
  OptionsDriver d;
  d.cancel = true;
  EXPECT_EQ(runOptionsDialog(d), IDCANCEL);
  EXPECT_EQ(gAppState.demoMsaa, 0);
  EXPECT_EQ(d.caption, "Spectrine Tech-Demos");
  EXPECT_EQ(d.benchmarkText, "No benchmark is available for this demo.");
  EXPECT_FALSE(d.urlButtonEnabled);
}

// ---- the tessellation demo in process ----------------------------------------------

namespace {

void __cdecl keepTrace(int level, const char* text, void* user) {
  if (level == 1) static_cast<std::vector<std::string>*>(user)->push_back(text);
}

}  // namespace

TEST(TessellationDemoTest, ClampsItsLevelsAndReportsTheMaximumAsAFloat) {
  ASSERT_TRUE(initAppDefaults());
  gAppState.benchDurationMs = 800;
  // One level lies far above any driver's maximum and the other below the smallest useful level of
  // 1, so both ends of the clamping are exercised.
  gAppState.tessLevelOuter = 100000.0f;
  gAppState.tessLevelInner = 0.0f;
  std::vector<std::string> trace;
  Halvio_nsp::hvTraceMgr* tm = Halvio_nsp::hvTraceMgr::getInstance();
  tm->enable();
  tm->setSink(keepTrace, &trace);
  char before[MAX_PATH] = {}, after[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);

  DemoContext& ctx = gAppState.demoContexts[DEMO_GL4_TESSELLATION];
  ctx.reset();
  ctx.stats.resetForLaunch();
  ctx.hostWindow = CreateWindowExA(0, "STATIC", "tess", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                   nullptr, nullptr);
  ctx.thread = CreateThread(nullptr, 0, tessellationDemoThread, &ctx, 0, nullptr);
  ASSERT_NE(ctx.thread, nullptr);
  ASSERT_TRUE(pumpUntilEnded(ctx.thread, 30000));
  CloseHandle(ctx.thread);
  ctx.thread = nullptr;
  // Detaches the sink before the local vector goes out of scope. The demo thread has ended by
  // then, so the lines can be read without a lock.
  tm->setSink(nullptr, nullptr);
  GetCurrentDirectoryA(MAX_PATH, after);

  EXPECT_EQ(ctx.finished, 1);
  EXPECT_GT(ctx.stats.frames, 0u);
  EXPECT_STREQ(before, after) << "a demo never changes the current directory";
  // The driver's maximum, logged as a float, and both levels clamped to it.
  TestWindow w;
  GlRenderWindow rw;
  // The maximum is asked for in a separate context, as the demo's own context ended with its
  // thread.
  ASSERT_TRUE(rw.create(w.wnd, 64, 48, 0, GL_VERSION_CODE_4_0));
  GLint maxLevel = 0;
  glGetIntegerv(GL_MAX_TESS_GEN_LEVEL, &maxLevel);
  rw.destroy();
  // With a maximum of 1 the two clamped levels would be equal, and the checks below could not tell
  // the upper bound from the lower one.
  ASSERT_GT(maxLevel, 1);
  // For a maximum of 64 the line ends in "max_tess_level=64.0"; the integer is turned into text
  // first and the decimal part is added to match the float format.
  const std::string line = "GL 4 Tessellation: max_tess_level=" + std::to_string(maxLevel) + ".0";
  EXPECT_NE(std::find(trace.begin(), trace.end(), line), trace.end()) << line;
  EXPECT_EQ(gAppState.tessLevelOuter, static_cast<float>(maxLevel));
  EXPECT_EQ(gAppState.tessLevelInner, 1.0f);
}
