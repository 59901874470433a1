// The renderer: fixed-function and shader state, mesh drawing, screen quads
// and the text overlay.

#include "halvrend/hvRenderer.h"

#include "halvrend/hvGpuShader.h"
#include "halvrend/hvTexture.h"
#include "hvFontData.h"
#include "hvGLCalls.h"
#include "hvInternal.h"

#include <cstdlib>
#include <cstring>

namespace Halvio_nsp {

namespace {

// The HV_BLEND_* value is used directly as the index, so the entries must stay in the order of
// that enum; the assertion below checks the length, not the order.
const GLenum kBlendFactors[] = {GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_DST_ALPHA};
static_assert(sizeof(kBlendFactors) / sizeof(kBlendFactors[0]) == HV_BLEND_DST_ALPHA + 1, "one per factor");

// A value outside the table becomes GL_ONE instead of reading past the array, so blendFactor(-1)
// gives GL_ONE.
GLenum blendFactor(int f) {
  return (f >= 0 && f <= HV_BLEND_DST_ALPHA) ? kBlendFactors[f] : GL_ONE;
}

// enable, disable and applyMaterial come through here. Depth and colour writing are masks in GL,
// not capabilities, so they take their own calls; a state not listed is ignored.
void setState(int state, bool on) {
  switch (state) {
  case HV_STATE_LIGHTING: on ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING); break;
  case HV_STATE_CULL_FACE: on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE); break;
  case HV_STATE_BLEND: on ? glEnable(GL_BLEND) : glDisable(GL_BLEND); break;
  case HV_STATE_TEXTURE_2D:
    // Enabling GL_TEXTURE_2D acts on the active texture unit. Without this selection the switch
    // would land on whichever unit was used last.
    hvSelectTextureUnit(0);
    on ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    break;
  case HV_STATE_DEPTH_TEST: on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); break;
  case HV_STATE_DEPTH_WRITE: glDepthMask(on ? GL_TRUE : GL_FALSE); break;
  case HV_STATE_COLOR_WRITE: {
    GLboolean b = on ? GL_TRUE : GL_FALSE;
    glColorMask(b, b, b, b);
    break;
  }
  case HV_STATE_POINT_SPRITE:
    if (!hvCurrentGLSupport().pointSprites) break;
    if (on) {
      glEnable(GL_POINT_SPRITE);
      // Lets a vertex program set the point size. GL_COORD_REPLACE then makes the texture
      // coordinates run from 0 to 1 across the sprite, where a plain point has one coordinate for
      // its whole area.
      glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
      glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    } else {
      glDisable(GL_POINT_SPRITE);
      glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    }
    break;
  default: break;
  }
}

int vendorCodeOf(const char* vendor) {
  if (!vendor) return HV_VENDOR_OTHER;
  if (strstr(vendor, "NVIDIA")) return HV_VENDOR_NVIDIA;
  // The search is case-sensitive, so the "ati" inside "Intel Corporation" is no match and that
  // string goes on to the Intel test.
  if (strstr(vendor, "ATI") || strstr(vendor, "AMD")) return HV_VENDOR_AMD;
  if (strstr(vendor, "Intel")) return HV_VENDOR_INTEL;
  return HV_VENDOR_OTHER;
}

// ---- fonts ---------------------------------------------------------------------
// The glyphs of printable ASCII sit in a 16 × 6 grid of cells in one texture
// per font; each glyph is kHvGlyphWidth × kHvGlyphHeight pixels in the
// top-left of its cell.

// Eight rows, of which six are used, keep the atlas 128 × 64: a power of two,
// which contexts before 2.0 may require.
constexpr int kCellW = 8, kCellH = 8, kAtlasCols = 16, kAtlasRows = 8;
// Unscaled steps of the text pen: one empty column between glyphs and two empty rows between
// lines. drawFont and measureText both use them, so measured and drawn sizes agree.
constexpr int kAdvance = kHvGlyphWidth + 1, kLineHeight = kHvGlyphHeight + 2;

// Whole-number scales keep the glyph pixels square and even. Integer division gives 1 for size 13,
// 2 for 14 to 20 and 3 for 21; the lower branch keeps sizes under 7 from scaling to zero.
int fontScale(int size) { return size >= 14 ? size / 7 : 1; }

// createFont, drawFont and releaseFont must build the same name, since a font keeps just the id
// and reaches its atlas through this text.
void fontTextureName(char* out, size_t outSize, int fontId) { snprintf(out, outSize, "hvFont_%d", fontId); }

} // namespace

hvRenderer* hvRenderer::getInstance() {
  // Constructed at the first call and kept until the program exits, so callers must not delete the
  // pointer.
  static hvRenderer instance;
  return &instance;
}

bool hvRenderer::isExtensionSupported(const char* name) const {
  if (!currentWindow() || !name || !*name) return false;
  // Read from the current context itself: a driver may offer an extension
  // in a compatibility context and not in another kind.
  GLint count = 0;
  // The indexed list exists from 3.0 on, whatever address a driver hands out.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // atoi stops at the first character that is not a digit, so "4.6.0" yields 4, the major version.
  if (version && atoi(version) >= 3 && glGetStringi) {
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (e && strcmp(e, name) == 0) return true;
    }
    // A non-empty indexed list settles the question. An empty one falls through to the single
    // extension string below.
    if (count > 0) return false;
  }
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The name was checked to be non-empty, so n is at least 1 and the search below moves forward. A
  // hit counts as a whole word only: "GL_EXT_texture" inside "GL_EXT_texture3D" is followed by
  // '3', not by a space or the end, and is passed over.
  size_t n = strlen(name);
  for (const char* p = all ? strstr(all, name) : nullptr; p; p = strstr(p + n, name))
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// The window's context must be current already, because the queries read whichever context that
// is. setViewport at the end also records its rectangle in the current window.
bool hvRenderer::initialize(hvRenderWindow* window) {
  if (!window) return false;
  hvRenderWindow::Impl* d = window->impl();
  hvHardwareCaps& c = d->caps;
  // Starts from the defaults, so that a value whose query is skipped below does not survive from
  // an earlier call.
  c = hvHardwareCaps();
  c.vendorCode = vendorCodeOf(reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  // Each capability is claimed only where the calls the engine makes for it
  // exist in this context.
  c.gl = hvReadCurrentGLSupport();
  const hvGLSupport& gl = c.gl;
  // One texture unit and one draw buffer are the baseline, and they stand when the context lacks
  // the feature that would be queried.
  c.maxTextureUnits = 1;
  c.maxDrawBuffers = 1;
  if (gl.multitexture) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &c.maxTextureUnits);
  if (gl.glsl) {
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &c.maxVertexUniformComponents);
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &c.maxVertexTextureUnits);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &c.maxDrawBuffers);
  }
  c.caps[HV_CAP_VERTEX_BUFFERS] = gl.vertexBuffers != HV_GL_NONE;
  c.caps[HV_CAP_GLSL] = gl.glsl;
  c.caps[HV_CAP_FRAMEBUFFER_OBJECTS] = gl.framebuffers;
  c.caps[HV_CAP_FLOAT_TEXTURES] = gl.floatTextures;
  c.caps[HV_CAP_HW_INSTANCING] = gl.instancedDraw != HV_GL_NONE;
  c.caps[HV_CAP_POINT_SPRITES] = gl.pointSprites;
  // Derived from the counts, not from the version: a context with GLSL may still report 0 vertex
  // texture units, and several render targets need at least 2 draw buffers.
  c.caps[HV_CAP_VERTEX_TEXTURE_FETCH] = c.maxVertexTextureUnits > 0;
  c.caps[HV_CAP_MULTIPLE_RENDER_TARGETS] = c.maxDrawBuffers > 1;

  glEnable(GL_DEPTH_TEST);
  // Less-or-equal lets a second pass over the same geometry through at equal depth, where GL_LESS
  // would reject it.
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_SMOOTH);
  // Normals are brought back to unit length after the model transform; otherwise a scaled object
  // would be lit too brightly or too darkly.
  glEnable(GL_NORMALIZE);
  // Adds the highlight after texturing, so a dark texture does not dim it. The setting exists from
  // OpenGL 1.2 on.
  if (gl.atLeast(1, 2)) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  // Rows read back from GL are packed without padding. An RGB row of 5 pixels takes 15 bytes,
  // where the default alignment of 4 would make it 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  setViewport(0, 0, d->width, d->height);
  // Queries a context does not know leave errors that are not the frame's.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

const hvHardwareCaps* hvRenderer::getHardwareCaps() const {
  // Stands in when no window is current, so the returned pointer is not null and callers can read
  // it without a test.
  static const hvHardwareCaps kNone;
  hvRenderWindow* w = currentWindow();
  return w ? &w->impl()->caps : &kNone;
}

// Call this before clear. A last material with depth writing off would otherwise leave the
// previous frame's depth values in place.
void hvRenderer::beginFrame() {
  // Clears reach only what the masks let through.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void hvRenderer::endFrame() {
  // The first error is logged and the others are drained, so the next frame does not report them
  // as its own. The error may stem from a GL call made anywhere since the last drain.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "frame ended with GL error 0x%x", err);
    while (glGetError() != GL_NO_ERROR) {
    }
  }
}

void hvRenderer::setClearColor(float r, float g, float b, float a) { glClearColor(r, g, b, a); }
void hvRenderer::setClearDepth(float depth) { glClearDepth(depth); }

// Flags combine with a bitwise or; buffers whose flag is missing keep their contents.
void hvRenderer::clear(int flags) {
  GLbitfield bits = 0;
  if (flags & HV_CLEAR_COLOR) bits |= GL_COLOR_BUFFER_BIT;
  if (flags & HV_CLEAR_DEPTH) bits |= GL_DEPTH_BUFFER_BIT;
  if (flags & HV_CLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
  glClear(bits);
}

void hvRenderer::enable(int state) { setState(state, true); }
void hvRenderer::disable(int state) { setState(state, false); }
void hvRenderer::setBlendFactors(int src, int dst) { glBlendFunc(blendFactor(src), blendFactor(dst)); }
void hvRenderer::setCullSide(int side) { glCullFace(side == HV_CULL_FRONT ? GL_FRONT : GL_BACK); }

void hvRenderer::setGlobalAmbient(float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
}

void hvRenderer::setDepthCompare(int compare) {
  // Indexed by the HV_DEPTH_* value, so the order must follow that enum. Values out of range get
  // GL_LEQUAL, the setting initialize makes.
  static const GLenum kCompare[] = {GL_LESS, GL_LEQUAL, GL_EQUAL, GL_ALWAYS};
  glDepthFunc(compare >= HV_DEPTH_LESS && compare <= HV_DEPTH_ALWAYS ? kCompare[compare] : GL_LEQUAL);
}

// Positive values push filled polygons away from the viewer, which keeps coplanar surfaces from
// flickering. Two zeros switch the offset off altogether instead of leaving it enabled with no
// effect.
void hvRenderer::setDepthBias(float slopeScale, float units) {
  if (slopeScale == 0.0f && units == 0.0f) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(slopeScale, units);
}

void hvRenderer::setTextureUnit(int unit, hvTexture* texture) {
  // A texture that is no longer live clears the unit, so what was bound there before does not leak
  // into the next draw.
  if (hvResource::isLive(texture)) texture->bind(unit);
  else hvTexture::unbind(unit);
}

// The rectangle is also kept with the window, so getViewport needs no GL query and drawScreenQuad
// can restore it afterwards.
void hvRenderer::setViewport(int x, int y, int width, int height) {
  glViewport(x, y, width, height);
  hvRenderWindow* w = currentWindow();
  if (!w) return;
  int* v = w->impl()->viewport;
  v[0] = x;
  v[1] = y;
  v[2] = width;
  v[3] = height;
}

void hvRenderer::getViewport(int& x, int& y, int& width, int& height) const {
  hvRenderWindow* w = currentWindow();
  static const int kNone[4] = {0, 0, 0, 0};
  const int* v = w ? w->impl()->viewport : kNone;
  x = v[0];
  y = v[1];
  width = v[2];
  height = v[3];
}

int hvRenderer::getCurrentSampleCount() const {
  hvRenderWindow* w = currentWindow();
  return w ? w->impl()->samples : 0;
}

void hvRenderer::applyMaterial(hvMaterial* m, int pass) {
  hvPassParams params;
  params.pass = pass;
  applyMaterial(m, params);
}

void hvRenderer::unbindMaterial(hvMaterial* m) { unbindMaterial(m, hvPassParams()); }

void hvRenderer::applyMaterial(hvMaterial* m, const hvPassParams& params) {
  if (!hvResource::isLive(m)) return;
  // Bit s of passStates marks state s as belonging to the pass, and the material then leaves it
  // alone. A state numbered 2 is owned when the mask contains the value 4.
  auto passOwns = [&](int state) { return (params.passStates & (1u << state)) != 0; };
  // Texturing is left out of this loop because it depends on the texture in slot 0 and on the
  // first unit; it is set after the textures are bound.
  for (int s = 0; s < HV_STATE_COUNT; ++s)
    if (s != HV_STATE_TEXTURE_2D && !passOwns(s)) setState(s, m->getRenderState(s));
  // Factors and cull side follow the ownership of their switch: a pass that owns blending keeps
  // its own factors too.
  if (!passOwns(HV_STATE_BLEND)) glBlendFunc(blendFactor(m->getBlendSrc()), blendFactor(m->getBlendDst()));
  if (!passOwns(HV_STATE_CULL_FACE)) setCullSide(m->getCullSide());
  hvVector4 a = m->getAmbient(), d = m->getDiffuse(), s = m->getSpecular(), e = m->getEmissive();
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &a.x);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &d.x);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &s.x);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &e.x);
  float shininess = m->getShininess();
  // GL accepts exponents from 0 to 128 and rejects others with an error, keeping the old value.
  // Clamping turns 200 into 128 and -5 into 0.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess < 0 ? 0 : (shininess > 128 ? 128 : shininess));
  bool texturing = m->getRenderState(HV_STATE_TEXTURE_2D);
  // Shifts the material's textures upwards so that the pass keeps the units below. With a first
  // unit of 2, texture 0 goes to unit 2, and the last two slots have no unit left and are not
  // bound.
  const int first = params.firstTextureUnit < 0 ? 0 : params.firstTextureUnit;
  const int units = params.firstTextureOnly ? 1 : kHvMaxTextureUnits;
  for (int unit = 0; unit < units && unit + first < kHvMaxTextureUnits; ++unit) {
    hvTexture* t = m->getTexture(unit);
    if (t && texturing) t->bind(unit + first);
  }
  // Fixed-function texturing reads unit 0 only, which a pass with units of
  // its own keeps.
  if (first == 0) setState(HV_STATE_TEXTURE_2D, texturing && m->getTexture(0));
  // The pass number selects the shader. Without one the program is switched off, because otherwise
  // the previous material's program would go on drawing in place of the fixed-function state set
  // above.
  hvGPUShader* shader = m->getGpuShader(params.pass);
  if (shader) shader->bind();
  else hvUseNoProgram();
}

// Pass the same params as to applyMaterial: the unit range is worked out again from them, and a
// different first unit would leave textures bound. Blend, cull and depth states stay as they are
// until something sets them again.
void hvRenderer::unbindMaterial(hvMaterial* m, const hvPassParams& params) {
  hvUseNoProgram();
  const int first = params.firstTextureUnit < 0 ? 0 : params.firstTextureUnit;
  const int units = params.firstTextureOnly ? 1 : kHvMaxTextureUnits;
  if (hvResource::isLive(m))
    for (int unit = 0; unit < units && unit + first < kHvMaxTextureUnits; ++unit)
      if (m->getTexture(unit)) hvTexture::unbind(unit + first);
  if (first == 0) setState(HV_STATE_TEXTURE_2D, false);
}

// First of three steps: bindMeshData, drawMeshGeometry, unbindMeshData. The mesh is recorded in
// the current window, which is how the draw step knows whose arrays are set.
void hvRenderer::bindMeshData(hvMesh* mesh) {
  hvRenderWindow* w = currentWindow();
  if (!w || !hvResource::isLive(mesh)) return;
  w->impl()->boundMesh = mesh;
  const float* base = mesh->getVertexData();
  // Without buffer objects in the context the mesh draws from client arrays.
  if (mesh->getUseVertexBuffers() && mesh->uploadBuffers()) {
    hvBindArrayBuffer(mesh->vbo());
    hvBindElementBuffer(mesh->ibo());
    base = nullptr; // offsets into the buffer
    w->impl()->boundMeshBuffers = true;
  } else {
    // A buffer left bound would make GL read the client addresses below as offsets into it.
    hvBindArrayBuffer(0);
    hvBindElementBuffer(0);
    w->impl()->boundMeshBuffers = false;
  }
  // Vertices are interleaved: position in floats 0 to 2, normal in 3 to 5, texture coordinates in
  // 6 and 7. With 4-byte floats these start at bytes 0, 12 and 24, whether base is an address or a
  // buffer offset.
  const GLsizei stride = kHvVertexFloats * sizeof(float);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, base);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, stride, base + 3);
  // The texture coordinate array belongs to the selected client unit, so unit 0 is chosen first
  // unless the mesh opts out.
  if (!mesh->getOption(HV_MESH_SINGLE_TEXTURE_UNIT)) hvSelectClientTextureUnit(0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, stride, base + 6);
}

void hvRenderer::drawMeshGeometry(hvMesh* mesh) {
  hvRenderWindow* w = currentWindow();
  // Draws nothing unless this very mesh was bound last, since its indices would otherwise be
  // applied to another mesh's vertices.
  if (!w || w->impl()->boundMesh != mesh || !mesh->getNumIndices()) return;
  GLenum mode = mesh->getPrimitive() == HV_PRIM_LINES ? GL_LINES : GL_TRIANGLES;
  // With buffers bound, null means offset 0 in the element buffer; without them GL needs the real
  // address.
  const void* indices = w->impl()->boundMeshBuffers ? nullptr : mesh->getIndexData();
  hvDrawElements(mode, mesh->getNumIndices(), indices, mesh->getNumDrawInstances());
}

// Forgetting the mesh makes a later drawMeshGeometry do nothing until the next bind. The arrays
// are switched off so that other draws do not read through old pointers.
void hvRenderer::unbindMeshData() {
  hvRenderWindow* w = currentWindow();
  if (w) w->impl()->boundMesh = nullptr;
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  hvBindArrayBuffer(0);
  hvBindElementBuffer(0);
}

// Colours and texture coordinates are optional, but when given they must hold count entries, like
// the positions. GL reads the arrays during the call, so the caller may free them afterwards.
void hvRenderer::drawPointArrays(const hvVector4* positions, const hvVector4* colors, const hvVector4* texCoords,
                                 int count) {
  if (!positions || count <= 0) return;
  static_assert(sizeof(hvVector4) == 4 * sizeof(float), "packed vec4");
  // The pointers below are client addresses, which GL takes as such only while no array buffer is
  // bound.
  hvBindArrayBuffer(0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(4, GL_FLOAT, 0, &positions[0].x);
  if (colors) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, &colors[0].x);
  }
  if (texCoords) {
    hvSelectClientTextureUnit(0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(4, GL_FLOAT, 0, &texCoords[0].x);
  }
  glDrawArrays(GL_POINTS, 0, count);
  glDisableClientState(GL_VERTEX_ARRAY);
  // Switching off an array that was not enabled has no effect, so the optional ones need no test
  // here.
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Multiplies onto the view matrix already loaded, so vertices go through the model transform
// first. Each call needs one popModelTransform, or the matrix stack fills up.
void hvRenderer::pushModelTransform(const hvMatrix4& model) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(model.m);
}

void hvRenderer::popModelTransform() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void hvRenderer::setTextureMatrix(int unit, const hvMatrix4& matrix) {
  if (unit < 0 || unit >= kHvMaxTextureUnits || !hvSelectTextureUnit(unit)) return;
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(matrix.m);
  // Other code here expects the modelview matrix and unit 0 to be current, so both are put back.
  glMatrixMode(GL_MODELVIEW);
  hvSelectTextureUnit(0);
}

void hvRenderer::resetTextureMatrix(int unit) { setTextureMatrix(unit, hvMatrix4()); }

void hvRenderer::drawScreenQuad(int width, int height) {
  // Goes straight to GL instead of through setViewport, so the recorded rectangle survives and can
  // be restored at the end. With identity matrices the corners at -1 and 1 fill this viewport
  // exactly.
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex2f(-1, -1);
  glTexCoord2f(1, 0); glVertex2f(1, -1);
  glTexCoord2f(1, 1); glVertex2f(1, 1);
  glTexCoord2f(0, 1); glVertex2f(-1, 1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  int x, y, w, h;
  getViewport(x, y, w, h);
  glViewport(x, y, w, h);
}

// Pair with endOverlay. The attribute stack does not cover matrices, so those are pushed
// separately; the shader program is switched off and not brought back.
void hvRenderer::beginOverlay() {
  hvRenderWindow* w = currentWindow();
  if (!w) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TEXTURE_BIT);
  hvUseNoProgram();
  glViewport(0, 0, w->impl()->width, w->impl()->height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // Top and bottom are swapped so that y grows downwards from the top-left pixel: in a window 600
  // high, y = 0 is the top edge and y = 600 the bottom.
  glLoadMatrixf(hvMatrix4::ortho(0, static_cast<float>(w->impl()->width), static_cast<float>(w->impl()->height), 0,
                                 -1, 1).m);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void hvRenderer::endOverlay() {
  // Tests the same condition as beginOverlay, so pushes and pops stay balanced when no window is
  // current.
  if (!currentWindow()) return;
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

bool hvRenderer::createFont(hvFont& font, const char* name, int size) {
  // A font that is already in use gives up its old atlas first; overwriting the id would leave
  // that texture unreachable through the font.
  if (font.id) releaseFont(font);
  hvTexture* atlas = hvTextureMgr::createTexture2D("hvFont", kCellW * kAtlasCols, kCellH * kAtlasRows);
  if (!atlas) return false;
  // The glyph texture is found again by a name made of its own id.
  font.id = atlas->getId();
  char texName[64];
  fontTextureName(texName, sizeof(texName), font.id);
  atlas->setName(texName);
  // The background is white with alpha 0, and glyph pixels get alpha 1. Multiplied by the font
  // colour, that leaves the colour intact and lets alpha cut out the shape.
  atlas->fillWithColor(1, 1, 1, 0);
  for (int c = 0; c < kHvGlyphCount; ++c) {
    // 'A' is ASCII 65, so its glyph index is 33: column 1, row 2, which puts its cell at x 8, y
    // 16. Within a glyph row the highest of the kHvGlyphWidth bits is the leftmost pixel.
    int cellX = (c % kAtlasCols) * kCellW, cellY = (c / kAtlasCols) * kCellH;
    for (int row = 0; row < kHvGlyphHeight; ++row)
      for (int col = 0; col < kHvGlyphWidth; ++col)
        if (kHvGlyphRows[c][row] & (1u << (kHvGlyphWidth - 1 - col))) atlas->setTexel(cellX + col, cellY + row, 1, 1, 1, 1);
  }
  atlas->setFiltering(HV_FILTER_NEAREST);
  atlas->setAddressing(HV_ADDRESS_CLAMP);
  if (!atlas->upload()) {
    // On failure the id returns to 0, so drawFont and releaseFont treat the font as empty.
    hvTextureMgr::killTexture(atlas);
    font.id = 0;
    return false;
  }
  copyText(font.name, sizeof(font.name), name);
  font.height = size;
  return true;
}

// Call between beginOverlay and endOverlay, whose projection makes font.x and font.y window
// pixels, marking the top-left corner of the first line.
void hvRenderer::drawFont(const hvFont& font) {
  if (!font.id) return;
  char texName[64];
  fontTextureName(texName, sizeof(texName), font.id);
  hvTexture* atlas = hvTextureMgr::findTexture(texName);
  if (!atlas) return;
  atlas->bind(0);
  hvSelectTextureUnit(0);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4fv(font.color);
  const int scale = fontScale(font.height);
  const float aw = static_cast<float>(kCellW * kAtlasCols), ah = static_cast<float>(kCellH * kAtlasRows);
  float x = static_cast<float>(font.x), y = static_cast<float>(font.y);
  glBegin(GL_QUADS);
  for (const char* p = font.text; *p; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    if (ch == '\n') {
      x = static_cast<float>(font.x);
      y += kLineHeight * scale;
      continue;
    }
    // Bytes outside the glyph range are drawn as '?'. An accented letter that takes two bytes in
    // UTF-8 therefore shows as two question marks.
    int c = (ch >= 32 && ch < 32 + kHvGlyphCount) ? ch - 32 : '?' - 32;
    // For 'A', index 33, u0 is 8 / 128 = 0.0625 and v0 below is 1 - 16 / 64 = 0.75. Only the glyph
    // part of the cell is mapped, not its empty margin.
    float u0 = (c % kAtlasCols) * kCellW / aw, u1 = u0 + kHvGlyphWidth / aw;
    // Texel rows from the top are stored flipped: v = 1 is the top row.
    float v0 = 1.0f - (c / kAtlasCols) * kCellH / ah, v1 = v0 - kHvGlyphHeight / ah;
    float w = static_cast<float>(kHvGlyphWidth * scale), h = static_cast<float>(kHvGlyphHeight * scale);
    glTexCoord2f(u0, v0); glVertex2f(x, y);
    glTexCoord2f(u1, v0); glVertex2f(x + w, y);
    glTexCoord2f(u1, v1); glVertex2f(x + w, y + h);
    glTexCoord2f(u0, v1); glVertex2f(x, y + h);
    x += kAdvance * scale;
  }
  glEnd();
  // GL allows no state changes between glBegin and glEnd, so the clean-up waits until the last
  // quad is closed.
  glDisable(GL_TEXTURE_2D);
  hvTexture::unbind(0);
}

void hvRenderer::releaseFont(hvFont& font) {
  if (!font.id) return;
  char texName[64];
  fontTextureName(texName, sizeof(texName), font.id);
  hvTextureMgr::killTexture(hvTextureMgr::findTexture(texName));
  // With the id cleared, a second release returns at once. Name, size, text and colour stay in the
  // font.
  font.id = 0;
}

void hvRenderer::measureText(const hvFont& font, const char* text, int& width, int& height) {
  int scale = fontScale(font.height), cols = 0, maxCols = 0, lines = 1;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n') {
      ++lines;
      cols = 0;
      continue;
    }
    if (++cols > maxCols) maxCols = cols;
  }
  // The widest line counts, less the gap after its last glyph: 3 characters of width g take 3 * (g
  // + 1) - 1 columns before scaling. Without characters the width is 0.
  width = maxCols ? (maxCols * kAdvance - 1) * scale : 0;
  // Empty or null text still measures one line high, and a trailing newline adds another.
  height = ((lines - 1) * kLineHeight + kHvGlyphHeight) * scale;
}

} // namespace Halvio_nsp
