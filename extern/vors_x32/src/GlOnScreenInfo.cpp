/*
 * Draws a few lines of text over an effect's finished frame and hands the GL state back as it
 * found it. GDI renders the lines white on black into a memory bitmap, whose brightness becomes
 * the alpha of a texture; this is redone only when the text changes or no texture image exists
 * yet. Each frame then saves the bindings, refreshes the texture if needed, draws one blended
 * rectangle in the top left corner and restores the bindings. A core profile uses a shader and
 * saves its fixed state by hand, while other contexts use fixed function and the attribute stack.
 * init must succeed before frame draws anything, and the GL context must be current for all of it.
 */
#include "GlOnScreenInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GlContext.h"
#include "SdkInternal.h"

namespace vors {

namespace {

// Gives the smallest power of two not below n: 300 becomes 512, 256 stays 256, and zero or less
// gives 1. The caller caps n at 4096, far from where the shift would overflow.
int nextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Adding 0.5 rounds to nearest instead of cutting off: 0.5 gives 128. v must lie between 0 and 1.
unsigned char toByte(float v) { return static_cast<unsigned char>(v * 255.0f + 0.5f); }

// Bindings the information's draw changes on every kind of context; the
// rest of the state each path keeps itself. Entries the context's version
// lacks are neither read nor set.
struct Bindings {
  GLint program = 0, activeTexture = GL_TEXTURE0, texture = 0, sampler = 0;
  GLint drawFramebuffer = 0, unpackBuffer = 0, vertexArray = 0;
};

// Framebuffer objects are core from 3.0; older contexts may still offer them as an extension.
bool hasFramebuffers(int version) { return version >= 30 || GLEW_ARB_framebuffer_object; }

// version is major * 10 + minor, so 3.3 is 33. Besides reading the bindings, this clears those
// that would disturb the upload or the draw; giveBackBindings must follow with the same version
// and core.
Bindings takeBindings(int version, bool core) {
  Bindings b;
  if (version >= 13) {
    // The 2D texture binding belongs to the active unit, so unit 0 is selected before that binding
    // is read.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &b.activeTexture);
    glActiveTexture(GL_TEXTURE0);
  }
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &b.texture);
  if (version >= 20) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &b.program);
    if (!core) glUseProgram(0);  // fixed function
  }
  if (version >= 21) {
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &b.unpackBuffer);
    // With an unpack buffer bound, GL would take the pixel pointer of the texture upload as an
    // offset into that buffer.
    if (b.unpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  if (version >= 33) {
    glGetIntegerv(GL_SAMPLER_BINDING, &b.sampler);
    // A bound sampler object overrides the texture's own filter and wrap settings.
    if (b.sampler) glBindSampler(0, 0);
  }
  if (hasFramebuffers(version)) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &b.drawFramebuffer);
    // The text belongs in the window, even if the effect left one of its own render targets bound.
    if (b.drawFramebuffer) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  }
  if (core) glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &b.vertexArray);
  return b;
}

// The conditional entries were cleared only when they were not zero, and the draw does not touch
// them, so a saved zero needs no call. The program is set in any case because drawCore changes it.
void giveBackBindings(const Bindings& b, int version, bool core) {
  if (core) glBindVertexArray(static_cast<GLuint>(b.vertexArray));
  if (hasFramebuffers(version) && b.drawFramebuffer)
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(b.drawFramebuffer));
  if (version >= 33 && b.sampler) glBindSampler(0, static_cast<GLuint>(b.sampler));
  if (version >= 21 && b.unpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(b.unpackBuffer));
  if (version >= 20) glUseProgram(static_cast<GLuint>(b.program));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(b.texture));
  // Comes last: the texture binding above must go back to unit 0, which is still active until
  // here.
  if (version >= 13) glActiveTexture(static_cast<GLenum>(b.activeTexture));
}

// The fixed state of a core profile's draw that an effect may have set.
struct CoreState {
  GLint viewport[4] = {};
  GLboolean blend = GL_FALSE, depthTest = GL_FALSE, cullFace = GL_FALSE, scissorTest = GL_FALSE,
            stencilTest = GL_FALSE;
  GLint blendSrcRgb = GL_ONE, blendDstRgb = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;
  GLint blendEquationRgb = GL_FUNC_ADD, blendEquationAlpha = GL_FUNC_ADD;
  GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
};

// Program, texture and vertex array are missing here because takeBindings already holds them. Any
// further state that drawCore changes needs an entry here and in giveBackCoreState.
CoreState takeCoreState() {
  CoreState s;
  glGetIntegerv(GL_VIEWPORT, s.viewport);
  s.blend = glIsEnabled(GL_BLEND);
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  s.cullFace = glIsEnabled(GL_CULL_FACE);
  s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
  glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEquationRgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEquationAlpha);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask);
  // The query can write a front and a back value, so it needs room for two.
  glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
  return s;
}

void setEnabled(GLenum cap, GLboolean on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

void giveBackCoreState(const CoreState& s) {
  glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  setEnabled(GL_BLEND, s.blend);
  setEnabled(GL_DEPTH_TEST, s.depthTest);
  setEnabled(GL_CULL_FACE, s.cullFace);
  setEnabled(GL_SCISSOR_TEST, s.scissorTest);
  setEnabled(GL_STENCIL_TEST, s.stencilTest);
  glBlendFuncSeparate(static_cast<GLenum>(s.blendSrcRgb), static_cast<GLenum>(s.blendDstRgb),
                      static_cast<GLenum>(s.blendSrcAlpha), static_cast<GLenum>(s.blendDstAlpha));
  glBlendEquationSeparate(static_cast<GLenum>(s.blendEquationRgb), static_cast<GLenum>(s.blendEquationAlpha));
  glColorMask(s.colourMask[0], s.colourMask[1], s.colourMask[2], s.colourMask[3]);
  // A core profile sets both faces at once; they cannot differ.
  glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(s.polygonMode[0]));
}

} // namespace

// Can be called again, since it starts by releasing what an earlier call made. Each failure path
// releases the partly built set too, which leaves m_texture zero and makes frame return at once.
bool GlOnScreenInfo::init(bool core, std::string& error) {
  release();
  m_core = core;
  int major = 0, minor = 0;
  currentGlVersion(major, minor);
  m_version = major * 10 + minor;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTexture);
  // Keeps the size limit in renderText usable if the query yields nothing sensible.
  if (m_maxTexture < 64) m_maxTexture = 64;

  m_dc = CreateCompatibleDC(nullptr);
  // Plain antialiasing gives grey edges, which can serve as coverage; ClearType's coloured edges
  // would differ per channel.
  m_font = CreateFontA(InfoLines::kFontSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "Tahoma");
  if (!m_dc || !m_font) {
    error = "GDI cannot make a font for the on-screen information";
    release();
    return false;
  }
  // The original font is kept because GDI objects should not be deleted while selected; release
  // puts it back first.
  m_oldFont = SelectObject(m_dc, m_font);
  SetTextColor(m_dc, RGB(255, 255, 255));
  SetBkMode(m_dc, TRANSPARENT);
  SetTextAlign(m_dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);

  if (m_core) {
    m_program.reset(new Program());
    // The empty list replaces the default attribute names, as the draw feeds no vertex attributes.
    if (!m_program->build({{GL_VERTEX_SHADER, "osi.vert"}, {GL_FRAGMENT_SHADER, "osi.frag"}}, error, {})) {
      error = "the on-screen information's shaders: " + error;
      release();
      return false;
    }
    m_uRect = m_program->uniform("uRect");
    m_uTexEnd = m_program->uniform("uTexEnd");
    m_uText = m_program->uniform("uText");
    // glUniform1i acts on the current program, so ours is made current for a moment and the
    // effect's is put back.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    m_program->use();
    glUniform1i(m_uText, 0);
    glUseProgram(static_cast<GLuint>(program));
    // A core profile draws nothing without a vertex array bound, even an
    // empty one.
    glGenVertexArrays(1, &m_vao);
  }
  glGenTextures(1, &m_texture);
  GLenum glError = glGetError();
  if (glError != GL_NO_ERROR || !m_texture) {
    char text[96];
    std::snprintf(text, sizeof(text), "setting up the on-screen information gave OpenGL error 0x%04X", glError);
    error = text;
    release();
    return false;
  }
  m_lines.reset();
  m_firstFrame = true;
  // GDI may substitute another face for the one requested, so the log asks which was really
  // selected.
  char face[LF_FACESIZE] = "";
  GetTextFaceA(m_dc, sizeof(face), face);
  sdkLog("on-screen information in the GDI face %s, %s", face[0] ? face : "(unnamed)",
         m_core ? "drawn by a shader" : "drawn by fixed function");
  return true;
}

// Measures the lines, draws them with GDI, turns the result into RGBA and uploads it. Must run
// between takeBindings and giveBackBindings. If a new bitmap cannot be made it returns false
// before changing anything, so an earlier texture and its sizes remain usable.
bool GlOnScreenInfo::renderText() {
  // Room for the widest line at its place, and every line's full cell.
  TEXTMETRICA metrics = {};
  GetTextMetricsA(m_dc, &metrics);
  int widest = 0;
  for (int i = 0; i < InfoLines::kCount; ++i) {
    SIZE extent = {};
    const char* line = m_lines.line(i);
    if (GetTextExtentPoint32A(m_dc, line, static_cast<int>(std::strlen(line)), &extent))
      widest = std::max(widest, static_cast<int>(extent.cx));
  }
  const int limit = std::min(m_maxTexture, 4096);
  const int needWidth = std::min(InfoLines::kLeft + widest + static_cast<int>(metrics.tmOverhang) + 2, limit);
  const int needHeight = std::min(
      InfoLines::kTop + (InfoLines::kCount - 1) * InfoLines::kLineHeight + static_cast<int>(metrics.tmHeight) + 2, limit);
  // Powers of two suit old contexts that accept no other sizes, and the coarse steps mean that
  // small changes in text length rarely need a new texture. A need of 300 by 70 gives 512 by 128;
  // the minimum is 256 by 64 unless the limit is lower.
  const int texWidth = std::min(nextPowerOfTwo(std::max(needWidth, 256)), limit);
  const int texHeight = std::min(nextPowerOfTwo(std::max(needHeight, 64)), limit);

  const bool newSize = texWidth != m_texWidth || texHeight != m_texHeight;
  if (newSize) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = texWidth;
    info.bmiHeader.biHeight = -texHeight;  // top-down: row 0 is the top line
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
      if (bitmap) DeleteObject(bitmap);
      return false;
    }
    // The new bitmap is selected before the old one is deleted, as a selected bitmap cannot be
    // deleted. Only the first selection returns the DC's original bitmap, which release needs
    // later; subsequent ones return our own.
    HGDIOBJ previous = SelectObject(m_dc, bitmap);
    if (m_bitmap)
      DeleteObject(m_bitmap);
    else
      m_oldBitmap = previous;
    m_bitmap = bitmap;
    // This memory belongs to the bitmap and goes with it.
    m_bits = static_cast<unsigned char*>(bits);
    m_rgba.resize(static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight) * 4);
  }

  // The bitmap is reused while its size stays the same, so the previous text has to be wiped.
  PatBlt(m_dc, 0, 0, texWidth, texHeight, BLACKNESS);
  for (int i = 0; i < InfoLines::kCount; ++i) {
    const char* line = m_lines.line(i);
    TextOutA(m_dc, InfoLines::kLeft, InfoLines::kTop + i * InfoLines::kLineHeight, line,
             static_cast<int>(std::strlen(line)));
  }
  // GDI may batch its drawing; without the flush the bits read below could lack some of the text.
  GdiFlush();

  // White on black is the glyphs' coverage: it becomes alpha under the
  // text's colour.
  const unsigned char r = toByte(InfoLines::kRed), g = toByte(InfoLines::kGreen), b = toByte(InfoLines::kBlue);
  const size_t pixels = static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight);
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned char* src = m_bits + i * 4;
    unsigned char* dst = &m_rgba[i * 4];
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    // Takes the brightest of the three colour channels, so their order in the bitmap does not
    // matter. A half-covered edge pixel of 128 gets alpha 128; the black background gets 0 and
    // vanishes when blended.
    dst[3] = std::max(src[0], std::max(src[1], src[2]));
  }

  // Texture unit 0 is active and no unpack buffer bound (takeBindings).
  glBindTexture(GL_TEXTURE_2D, m_texture);
  if (newSize) {
    // The rectangle is drawn at one texel per pixel, where nearest filtering keeps the glyphs
    // sharp. It also does without the mipmaps the default filter expects.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL_CLAMP_TO_EDGE exists from OpenGL 1.2 on.
    const GLint wrap = m_version >= 12 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texWidth, texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_rgba.data());
    // Recorded only here, once the bitmap and the texture image have both been made at this size;
    // the next call compares against these.
    m_texWidth = texWidth;
    m_texHeight = texHeight;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texWidth, texHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_rgba.data());
  }
  // Only this part of the texture is drawn, not the padding up to the power of two.
  m_usedWidth = needWidth;
  m_usedHeight = needHeight;
  return true;
}

void GlOnScreenInfo::frame(float dt, int width, int height, const std::string& model, const std::string& apiVersion) {
  if (!m_texture || width <= 0 || height <= 0) return;
  m_lines.frame(dt);
  const bool changed = m_lines.update(width, height, model, apiVersion);
  if (m_firstFrame) {
    // What the effect's frames leave is theirs; only ours is looked at.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  const Bindings bindings = takeBindings(m_version, m_core);
  // The width stays 0 until a first rendering succeeds, so a failed one is tried again on the next
  // frame even if the text has not changed.
  if (changed || m_texWidth == 0) renderText();
  if (m_texWidth > 0) {
    if (m_core)
      drawCore(width, height);
    else
      drawFixed(width, height);
  }
  giveBackBindings(bindings, m_version, m_core);
  if (m_firstFrame) {
    m_firstFrame = false;
    // Reading an error also clears it. Checking the first frame alone leaves later errors for the
    // effect to find.
    const GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) sdkLog("the on-screen information's first frame gave OpenGL error 0x%04X", glError);
  }
}

// Draws with the shader and restores the fixed state itself; program, texture and vertex array
// stay changed until giveBackBindings.
void GlOnScreenInfo::drawCore(int width, int height) {
  const CoreState saved = takeCoreState();
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  // Alpha uses GL_ONE as its source factor so that an opaque target stays opaque: 0.5 over 1 gives
  // 0.5 + 1 * 0.5 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  m_program->use();
  // Converts pixels to clip space, which spans 2 units: 256 used pixels in a 1024 wide window give
  // -1 + 0.5 = -0.5. The rectangle thus keeps its pixel size whatever the window's.
  const float right = -1.0f + 2.0f * static_cast<float>(m_usedWidth) / static_cast<float>(width);
  const float bottom = 1.0f - 2.0f * static_cast<float>(m_usedHeight) / static_cast<float>(height);
  glUniform4f(m_uRect, -1.0f, 1.0f, right, bottom);
  glUniform2f(m_uTexEnd, static_cast<float>(m_usedWidth) / static_cast<float>(m_texWidth),
              static_cast<float>(m_usedHeight) / static_cast<float>(m_texHeight));
  glBindTexture(GL_TEXTURE_2D, m_texture);
  glBindVertexArray(m_vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  giveBackCoreState(saved);
}

// Does the same job as drawCore with immediate mode. The program was already set to 0 by
// takeBindings, without which the fixed-function settings here would not all apply.
void GlOnScreenInfo::drawFixed(int width, int height) {
  // The attribute stack keeps every switch and setting changed below, on
  // any context with fixed function; but the texture group, which a driver
  // copies and re-applies for every unit, costs a scene's frame rate more
  // than the one setting of it changed here (the binding is kept with the
  // others).
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT |
               GL_TRANSFORM_BIT);
  GLint envMode = GL_MODULATE;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
  glViewport(0, 0, width, height);
  for (GLenum cap : {GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST,
                     GL_STENCIL_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_1D})
    glDisable(cap);
  // Those switched on win over a 2D texture.
  if (m_version >= 12) glDisable(GL_TEXTURE_3D);
  if (m_version >= 13) glDisable(GL_TEXTURE_CUBE_MAP);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // glBlendEquation is core from 1.4; the call is skipped on older contexts.
  if (m_version >= 14) glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Modulating with white passes the texture's colour and alpha through unchanged.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // The attribute stack saves the matrix mode but not the matrices, so each gets its own push.
  // With all three at identity, the vertices below are clip coordinates and the texture
  // coordinates are used as given.
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glPushMatrix();
    glLoadIdentity();
  }
  glBindTexture(GL_TEXTURE_2D, m_texture);

  const float right = -1.0f + 2.0f * static_cast<float>(m_usedWidth) / static_cast<float>(width);
  const float bottom = 1.0f - 2.0f * static_cast<float>(m_usedHeight) / static_cast<float>(height);
  const float u = static_cast<float>(m_usedWidth) / static_cast<float>(m_texWidth);
  const float v = static_cast<float>(m_usedHeight) / static_cast<float>(m_texHeight);
  // Runs counter-clockwise from the top left. v grows downwards because the first row uploaded is
  // the top line of text.
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, 1.0f);
  glTexCoord2f(0.0f, v);
  glVertex2f(-1.0f, bottom);
  glTexCoord2f(u, v);
  glVertex2f(right, bottom);
  glTexCoord2f(u, 0.0f);
  glVertex2f(right, 1.0f);
  glEnd();

  for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
    glMatrixMode(mode);
    glPopMatrix();
  }
  // Applies to the active texture unit, so it has to happen before giveBackBindings switches
  // units.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
  // Comes after the matrix pops, since those change the matrix mode that this restores.
  glPopAttrib();
}

// Copes with a partly built object, as each handle is checked first, and can be repeated because
// all are reset. The GL context must still be current.
void GlOnScreenInfo::release() {
  if (m_vao) glDeleteVertexArrays(1, &m_vao);
  if (m_texture) glDeleteTextures(1, &m_texture);
  m_vao = m_texture = 0;
  m_program.reset();
  m_texWidth = m_texHeight = m_usedWidth = m_usedHeight = 0;
  if (m_dc) {
    // Puts the DC's own bitmap and font back so that ours are no longer selected when they are
    // deleted below.
    if (m_oldBitmap) SelectObject(m_dc, m_oldBitmap);
    if (m_oldFont) SelectObject(m_dc, m_oldFont);
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_font) DeleteObject(m_font);
  if (m_dc) DeleteDC(m_dc);
  m_bitmap = nullptr;
  m_oldBitmap = m_oldFont = nullptr;
  m_font = nullptr;
  m_dc = nullptr;
  m_bits = nullptr;
  m_rgba.clear();
}

} // namespace vors
