/*
 * Creates offscreen framebuffers with colour and depth textures, redirects drawing into them and
 * binds the results for sampling. The manager checks the request against the hardware, has the
 * current window adopt the target and then builds it, releasing it again if the framebuffer is
 * incomplete. Activation saves the bound framebuffer and the viewport, and deactivation puts them
 * back, so nested targets must be deactivated in reverse order. The texture calls share one
 * convention: they leave unit 0 selected.
 */
#include "halvrend/hvRenderTarget.h"

#include "halvrend/hvRenderer.h"
#include "hvGLCalls.h"
#include "hvInternal.h"

namespace Halvio_nsp {

namespace {

struct TargetFormat {
  GLint internalFormat;
  GLenum type;
};
// Indexed directly by the HV_RT_ value, so the rows must keep the order of those constants. The
// assertion below checks the number of rows, not their order.
const TargetFormat kTargetFormats[] = {
    {GL_RGBA8, GL_UNSIGNED_BYTE}, // HV_RT_RGBA8
    {GL_RGBA16F, GL_FLOAT},       // HV_RT_RGBA16F
    {GL_RGBA32F, GL_FLOAT},       // HV_RT_RGBA32F
};
static_assert(sizeof(kTargetFormats) / sizeof(kTargetFormats[0]) == HV_RT_RGBA32F + 1, "one row per format");

// Returns with the new texture still bound, which build relies on to set one more parameter on the
// depth texture.
GLuint makeTexture(GLint internalFormat, int width, int height, GLenum format, GLenum type) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
  // Only level 0 exists, and OpenGL's default minifying filter expects mipmaps, without which the
  // texture would be incomplete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

} // namespace

// Makes no OpenGL calls. The framebuffer and its textures come from build, which must run before
// the target can be activated.
hvRenderTarget::hvRenderTarget(const char* name, int width, int height, int colorBuffers, int format, bool depth)
    : hvResource(HV_RES_RENDER_TARGET, name), m_width(width), m_height(height), m_colorCount(colorBuffers),
      m_format(format), m_wantDepth(depth) {}

hvRenderTarget::~hvRenderTarget() {
  if (!ownerContextCurrent()) return; // the names went with the context
  // Restores the saved framebuffer and viewport first, so that the framebuffer being deleted is
  // not the one in use.
  if (m_active) deactivate();
  if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
  for (unsigned& c : m_color)
    if (c) glDeleteTextures(1, &c);
  if (m_depth) glDeleteTextures(1, &m_depth);
}

// Needs a format already checked, as it indexes the table with it. The caller's framebuffer and
// its texture on unit 0 are bound again on success and failure alike. After a failure the names
// stay in the members for the destructor to delete.
bool hvRenderTarget::build() {
  GLint prevTexture = 0, prevFbo = 0;
  // The texture binding query answers for the selected unit, so unit 0 is selected before the old
  // binding is read.
  hvSelectTextureUnit(0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTexture);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
  glGenFramebuffers(1, &m_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  const TargetFormat& f = kTargetFormats[m_format];
  GLenum buffers[kHvMaxColorBuffers];
  for (int i = 0; i < m_colorCount; ++i) {
    m_color[i] = makeTexture(f.internalFormat, m_width, m_height, GL_RGBA, f.type);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, m_color[i], 0);
    buffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  if (m_wantDepth) {
    m_depth = makeTexture(GL_DEPTH_COMPONENT24, m_width, m_height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    // Sets only the comparison function. Whether sampling compares at all is chosen at each
    // bindDepthTexture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
  }
  // Draw and read buffers are state of the framebuffer object, so setting them once here holds for
  // later activations.
  if (m_colorCount > 1) {
    glDrawBuffers(m_colorCount, buffers); // more than one only from 2.0 on
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else if (m_colorCount == 1) {
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    // With depth alone there is no colour image to write or read, and naming one could make the
    // framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  // Must come after the attachments and buffer choices and before the old framebuffer is bound
  // again, since it judges the one bound now.
  m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prevTexture));
  return m_complete;
}

// Returns 0, OpenGL's name for no texture, when the buffer is out of range.
unsigned hvRenderTarget::getColorTextureGLId(int buffer) const {
  return buffer >= 0 && buffer < m_colorCount ? m_color[buffer] : 0;
}

void hvRenderTarget::activate() {
  if (!m_fbo) return;
  // State is saved only on the first activation. A repeated call would otherwise save this
  // target's own framebuffer, and deactivate would then return to it.
  if (!m_active) {
    hvRenderer::getInstance()->getViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2],
                                           m_savedViewport[3]);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_savedFbo);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  hvRenderer::getInstance()->setViewport(0, 0, m_width, m_height);
  m_active = true;
}

void hvRenderTarget::deactivate() {
  if (!m_active) return;
  // Returns to whatever was bound at activation, not necessarily the window. If B was activated
  // while A was active, deactivating B leads back to A.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_savedFbo));
  hvRenderer::getInstance()->setViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2],
                                         m_savedViewport[3]);
  m_active = false;
}

void hvRenderTarget::bindColorTexture(int buffer, int unit) {
  if (unit < 0 || unit >= kHvMaxTextureUnits) return;
  if (!hvSelectTextureUnit(unit)) return;
  // A buffer the target lacks gives 0 here, so the unit ends up with no texture rather than
  // keeping its old one.
  glBindTexture(GL_TEXTURE_2D, getColorTextureGLId(buffer));
  hvSelectTextureUnit(0);
}

void hvRenderTarget::bindDepthTexture(int unit, bool compare) {
  if (unit < 0 || unit >= kHvMaxTextureUnits || !m_depth) return;
  if (!hvSelectTextureUnit(unit)) return;
  glBindTexture(GL_TEXTURE_2D, m_depth);
  // The mode belongs to the texture, not the unit, so it also changes how this depth texture reads
  // on other units. With compare on, a shader gets the result of the less-or-equal test; with it
  // off, the stored depth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
  hvSelectTextureUnit(0);
}

void hvRenderTarget::unbindTexture(int unit) {
  if (unit < 0 || unit >= kHvMaxTextureUnits) return;
  if (!hvSelectTextureUnit(unit)) return;
  glBindTexture(GL_TEXTURE_2D, 0);
  hvSelectTextureUnit(0);
}

// Returns a complete target or null, tracing the reason when a check or the build fails.
hvRenderTarget* hvRenderTargetMgr::createRenderTarget(const char* name, int width, int height, int colorBuffers,
                                                      int format, bool depth) {
  hvTraceMgr* trace = hvTraceMgr::getInstance();
  const char* shown = name ? name : "";
  const hvHardwareCaps* caps = hvRenderer::getInstance()->getHardwareCaps();
  if (!caps->getGPUCap(HV_CAP_FRAMEBUFFER_OBJECTS)) {
    trace->logTrace(HV_TRACE_ERROR, "render target \"%s\": no framebuffer objects", shown);
    return nullptr;
  }
  // The draw buffer limit counts only when colour is wanted, so depth-only targets pass it. No
  // colour and no depth is refused, as nothing could be attached. The format check also keeps
  // build's table index in range.
  if (width < 1 || height < 1 || colorBuffers < 0 || colorBuffers > kHvMaxColorBuffers ||
      (colorBuffers > 0 && colorBuffers > caps->maxDrawBuffers) || (colorBuffers == 0 && !depth) ||
      format < HV_RT_RGBA8 || format > HV_RT_RGBA32F) {
    trace->logTrace(HV_TRACE_ERROR, "render target \"%s\": %d x %d with %d colour buffers cannot be made", shown,
                    width, height, colorBuffers);
    return nullptr;
  }
  hvRenderTarget* t =
      adoptIntoCurrent(new hvRenderTarget(name, width, height, colorBuffers, format, depth), "render target");
  if (!t) return nullptr;
  if (!t->build()) {
    trace->logTrace(HV_TRACE_ERROR, "render target \"%s\": the framebuffer is not complete", shown);
    // The window has already adopted the target, so it is released through the same path as
    // killRenderTarget rather than deleted directly.
    releaseLive(t, HV_RES_RENDER_TARGET);
    return nullptr;
  }
  return t;
}

hvRenderTarget* hvRenderTargetMgr::createDepthTarget(const char* name, int width, int height) {
  // With 0 colour buffers no colour texture is made. The format is unused but must still pass the
  // range check.
  return createRenderTarget(name, width, height, 0, HV_RT_RGBA8, true);
}

bool hvRenderTargetMgr::killRenderTarget(hvRenderTarget* target) {
  return releaseLive(target, HV_RES_RENDER_TARGET);
}

void hvRenderTargetMgr::killAllRenderTargets() {
  hvRenderWindow* w = currentWindow();
  if (!w) return;
  // Targets are gathered first and released afterwards, so the window's resource list is not being
  // walked while releases may change it.
  std::vector<hvResource*> targets;
  for (hvResource* r : w->impl()->resources)
    if (r->getKind() == HV_RES_RENDER_TARGET) targets.push_back(r);
  for (hvResource* r : targets) w->release(r);
}

} // namespace Halvio_nsp
