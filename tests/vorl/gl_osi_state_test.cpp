// The OpenGL scenes' on-screen information in-process, on the machine's
// driver: over a frame whose state an effect left in every way that would
// hide or spoil the lines (culling all faces, depth and stencil tests that
// pass nothing, outlines only, an unpack buffer bound, a scaled-away matrix,
// lighting, black current colour, another program, framebuffer and texture
// unit), the lines are drawn into the window's corner and nothing else, and
// every piece of that state is as the effect left it afterwards; on a core
// profile and on a context with fixed function.

#include <gtest/gtest.h>

#include <windows.h>

#include <GL/glew.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "GlContext.h"
#include "GlKit.h"
#include "GlOnScreenInfo.h"

namespace vors {
// The SDK's log, here only kept for the messages.
std::vector<std::string> gLogLines;
// Text past 511 characters is cut off. That does no harm here, since the test looks at the
// beginning of a line only.
void sdkLog(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  gLogLines.push_back(text);
}
} // namespace vors

namespace {

// Large enough to leave room around the 320 x 90 corner the lines may use: 80 columns to its right
// and 110 rows below it, where the test can see stray drawing.
const int kWidth = 400, kHeight = 200;

// Named values of the GL state, as queried.
typedef std::vector<std::pair<std::string, std::vector<double>>> StateList;

// The array starts as zeros and holds 16 values, so count must not exceed 16, and a value the
// driver does not write reads as 0 in both lists. A double holds a GLint exactly, so comparing the
// lists later loses nothing.
void addInts(StateList& out, const char* name, GLenum pname, int count) {
  GLint values[16] = {};
  glGetIntegerv(pname, values);
  out.push_back({name, std::vector<double>(values, values + count)});
}

void addFloats(StateList& out, const char* name, GLenum pname, int count) {
  GLfloat values[16] = {};
  glGetFloatv(pname, values);
  out.push_back({name, std::vector<double>(values, values + count)});
}

void addEnabled(StateList& out, const char* name, GLenum cap) { out.push_back({name, {double(glIsEnabled(cap))}}); }

// Which entries are added, and in what order, depends on core alone, so two lists taken with the
// same core can be compared index by index. The calls must leave the state as they found it, or
// the second list would show changes made by the first.
StateList takeState(bool core) {
  StateList s;
  addInts(s, "viewport", GL_VIEWPORT, 4);
  addEnabled(s, "blend", GL_BLEND);
  addEnabled(s, "depth test", GL_DEPTH_TEST);
  addEnabled(s, "cull face", GL_CULL_FACE);
  addEnabled(s, "scissor test", GL_SCISSOR_TEST);
  addEnabled(s, "stencil test", GL_STENCIL_TEST);
  addInts(s, "blend src rgb", GL_BLEND_SRC_RGB, 1);
  addInts(s, "blend dst rgb", GL_BLEND_DST_RGB, 1);
  addInts(s, "blend src alpha", GL_BLEND_SRC_ALPHA, 1);
  addInts(s, "blend dst alpha", GL_BLEND_DST_ALPHA, 1);
  addInts(s, "blend equation", GL_BLEND_EQUATION_RGB, 1);
  addInts(s, "colour mask", GL_COLOR_WRITEMASK, 4);
  addInts(s, "polygon mode", GL_POLYGON_MODE, 2);
  addInts(s, "active texture", GL_ACTIVE_TEXTURE, 1);
  addInts(s, "texture of the active unit", GL_TEXTURE_BINDING_2D, 1);
  addInts(s, "program", GL_CURRENT_PROGRAM, 1);
  addInts(s, "vertex array", GL_VERTEX_ARRAY_BINDING, 1);
  addInts(s, "array buffer", GL_ARRAY_BUFFER_BINDING, 1);
  addInts(s, "draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1);
  addInts(s, "read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1);
  addInts(s, "unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING, 1);
  // The sampler and texture of unit 0 can be queried only while that unit is active. The active
  // unit and its texture are recorded above, before this switch, and the unit is put back below.
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0);
  addInts(s, "texture of unit 0", GL_TEXTURE_BINDING_2D, 1);
  addInts(s, "sampler of unit 0", GL_SAMPLER_BINDING, 1);
  // A core profile has no such state and would answer these queries with GL_INVALID_ENUM, which
  // the test's glGetError checks would then report. Both values belong to a texture unit, so they
  // are read while unit 0 is still active.
  if (!core) {
    addEnabled(s, "2D texturing on unit 0", GL_TEXTURE_2D);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    s.push_back({"texture environment", {double(mode)}});
  }
  glActiveTexture(static_cast<GLenum>(active));
  if (!core) {
    addEnabled(s, "lighting", GL_LIGHTING);
    addEnabled(s, "fog", GL_FOG);
    addInts(s, "matrix mode", GL_MATRIX_MODE, 1);
    addFloats(s, "modelview", GL_MODELVIEW_MATRIX, 16);
    addFloats(s, "projection", GL_PROJECTION_MATRIX, 16);
    addFloats(s, "current colour", GL_CURRENT_COLOR, 4);
  }
  return s;
}

// core decides both which context is requested and which state may be set and queried in it.
struct ContextCase {
  const char* name;
  int major, minor;
  bool core;
};

// A new window and context for each case, because the test spoils the state and never resets most
// of it.
class GlOsiState : public ::testing::TestWithParam<ContextCase> {
protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VorlOsiStateTest";
    // The class stays registered between cases, so from the second case on this call fails and the
    // window uses the class registered first. That is why the result is not checked.
    RegisterClassA(&wc);
    RECT outer = {0, 0, kWidth, kHeight};
    AdjustWindowRect(&outer, WS_POPUP, FALSE);
    m_window = CreateWindowA("VorlOsiStateTest", "osi", WS_POPUP | WS_VISIBLE, 0, 0, outer.right - outer.left,
                             outer.bottom - outer.top, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(m_window, nullptr);
    vors::GlContextRequest request;
    request.major = GetParam().major;
    request.minor = GetParam().minor;
    request.core = GetParam().core;
    std::string error;
    ASSERT_TRUE(m_context.create(m_window, request, error)) << error;
  }
  // Also runs when an ASSERT in SetUp failed, hence the check of m_window. The context goes first
  // because it was made for this window.
  void TearDown() override {
    m_context.destroy();
    if (m_window) DestroyWindow(m_window);
  }

  HWND m_window = nullptr;
  vors::GlContext m_context;
};

// Matches a light, slightly yellow colour: (255, 255, 210) counts, while pure white fails on blue
// and a dim edge pixel fails on red and green.
bool textPixel(const unsigned char* p) { return p[0] > 225 && p[1] > 225 && p[2] > 180 && p[2] < 240; }

TEST_P(GlOsiState, LinesOverAnyStateAndTheStateKept) {
  const bool core = GetParam().core;
  vors::gLogLines.clear();
  vors::GlOnScreenInfo info;
  std::string error;
  // Done while the state is still clean, so the spoiled state below meets frame() and release()
  // but not init().
  ASSERT_TRUE(info.init(core, error)) << error;

  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // What an effect could leave behind; each would spoil the lines if kept.
  vors::Program effectProgram;
  ASSERT_TRUE(effectProgram.build({{GL_VERTEX_SHADER, "osi.vert"}, {GL_FRAGMENT_SHADER, "osi.frag"}}, error, {}))
      << error;
  effectProgram.use();
  GLuint vao = 0, buffers[2] = {}, textures[2] = {}, sampler = 0, fbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glGenTextures(2, textures);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  // Must come before the unpack buffer is bound: until then a null pointer means storage without
  // data, afterwards it would mean offset 0 in that buffer. These 4 x 4 RGBA pixels alone would
  // need 64 bytes of its 16.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Too small for the lines' texture: an upload from it fails.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STATIC_DRAW);
  glGenSamplers(1, &sampler);
  // A sampler overrides the texture's own parameters. The default minifying filter of a new one
  // uses mipmaps, so a texture without them would count as incomplete when read through it.
  glBindSampler(0, sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
  // From here on unit 3 is active with a texture of its own while textures[0] stays on unit 0, so
  // a bind without choosing the unit first, or a restore on the wrong unit, shows in the lists.
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, textures[1]);
  glViewport(3, 4, 50, 40);
  glEnable(GL_SCISSOR_TEST);
  // One pixel at the bottom left, far from the lines at the top left.
  glScissor(0, 0, 1, 1);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_NEVER);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_NEVER, 0, 0xFF);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT_AND_BACK);
  // For colour these factors drop the source and keep the target, for alpha the reverse. As the
  // two pairs differ, restoring one pair for both would be noticed.
  glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ONE, GL_ZERO);
  glBlendEquation(GL_MAX);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  // Zero scale collapses all geometry into a point and the translation moves it out of view. The
  // matrix mode is left at GL_PROJECTION, which is not the default, so it too has to be put back.
  if (!core) {
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glScalef(0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glTranslatef(5.0f, 5.0f, 0.0f);
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }
  const StateList before = takeState(core);
  // An error from the setup stops the test here, so that it is not blamed on frame() below.
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  info.frame(0.016f, kWidth, kHeight, "Test renderer", "9.9 test");

  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const StateList after = takeState(core);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].second, before[i].second) << before[i].first;

  // The window's frame: the lines in the corner, black elsewhere.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  // The frame has not been swapped, so it is still in the back buffer. The read buffer belongs to
  // the bound framebuffer, so the window's must be bound first.
  glReadBuffer(GL_BACK);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<unsigned char> pixels(kWidth * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int inCorner = 0, litOutside = 0;
  std::vector<bool> rowHasText(kHeight, false);
  for (int row = 0; row < kHeight; ++row) {
    // glReadPixels starts at the bottom row: row 0 becomes y = 199 and row 199 becomes y = 0.
    const int y = kHeight - 1 - row;  // from the top
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = &pixels[(row * kWidth + x) * 4];
      const bool corner = x < 320 && y < 90;
      if (corner && textPixel(p)) {
        ++inCorner;
        rowHasText[y] = true;
      }
      if (!corner && (p[0] | p[1] | p[2])) ++litOutside;
    }
  }
  int bands = 0;
  // Counts the rows where text begins, that is, rows with text whose upper neighbour has none.
  // Text in rows 5 to 15 and 20 to 30 gives 2. Two lines without an empty row between them would
  // count as one.
  for (int y = 0; y < kHeight; ++y) bands += rowHasText[y] && (y == 0 || !rowHasText[y - 1]) ? 1 : 0;
  EXPECT_GT(inCorner, 200) << "text pixels in the corner";
  EXPECT_EQ(bands, 4) << "four lines";
  EXPECT_EQ(litOutside, 0) << "nothing drawn outside the corner";

  // release() also has to work without an error while an effect's framebuffer is bound.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  info.release();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteSamplers(1, &sampler);
  glDeleteTextures(2, textures);
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &vao);
  bool logged = false;
  for (const std::string& line : vors::gLogLines) logged = logged || line.find("on-screen information in") == 0;
  EXPECT_TRUE(logged);
}

// llvmpipe gives its newest context of each kind: the compatibility ones
// have fixed function.
const ContextCase kContexts[] = {
    {"core_3_2", 3, 2, true},
    {"legacy_1_1", 1, 1, false},
    {"compatibility_3_2", 3, 2, false},
};

// The names become part of the test names, where GoogleTest takes letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vorl, GlOsiState, ::testing::ValuesIn(kContexts),
                         [](const ::testing::TestParamInfo<ContextCase>& info) { return std::string(info.param.name); });

} // namespace
