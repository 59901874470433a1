/*
 * Keeps an image as four floats a texel in main memory and copies it into an OpenGL texture
 * object. Images from a file or from bytes are decoded, adopted by the current window and uploaded
 * at once; a blank texture is uploaded by its first bind(), so it can be filled before that. Later
 * texel or format changes reach OpenGL only through another upload(). Filter, addressing and
 * anisotropy setters just raise a dirty flag, which applySampling() settles while the texture is
 * bound.
 */
#include "halvrend/hvTexture.h"

#include "halvrend/hvFileRead.h"
#include "hvImage.h"
#include "hvGLCalls.h"
#include "hvInternal.h"

#include <cstring>
#include <memory>

namespace Halvio_nsp {

namespace {

struct FormatInfo {
  GLint internalFormat;
  GLenum channels;
  bool isFloat;
};
// Indexed by the HV_TEXFMT value, so the rows must stay in that order; the assertion below checks
// only their number.
const FormatInfo kFormats[] = {
    {GL_RGBA8, GL_RGBA, false},   // HV_TEXFMT_RGBA8
    {GL_RGB8, GL_RGB, false},     // HV_TEXFMT_RGB8
    {GL_RGBA32F, GL_RGBA, true},  // HV_TEXFMT_RGBA32F
    {GL_RGB32F, GL_RGB, true},    // HV_TEXFMT_RGB32F
};
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == HV_TEXFMT_RGB32F + 1, "one row per format");

// Takes texture (fresh from its constructor) into the current window, or
// frees it when its texels could not be allocated.
hvTexture* adoptTexture(hvTexture* texture) {
  if (!texture->getTexels()) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": out of memory for %d x %d texels",
                                        texture->getName(), texture->getWidth(), texture->getHeight());
    delete texture;
    return nullptr;
  }
  return adoptIntoCurrent(texture, "texture");
}

// The decoded texels move into the texture: no second copy of the image.
hvTexture* newFromImage(const char* name, hvImage& image) {
  // release() hands the texels to the texture, whose destructor frees them with delete[], also
  // when adoptTexture() gives up.
  hvTexture* t = adoptTexture(new hvTexture(name, image.width, image.height, image.texels.release()));
  if (!t) return nullptr;
  t->upload();
  return t;
}

// What this context can take as a 2-D texture, per side; 0 without a
// current render window.
int maxTextureSide() {
  if (!currentWindow()) return 0;
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side;
}

} // namespace

// Sizes below 1 become 1. The allocation reads m_width and m_height, so the class must declare
// both before m_texels. Texels passed in become the texture's own and must match the size; a
// failed allocation leaves null for adoptTexture() to find.
hvTexture::hvTexture(const char* name, int width, int height, float* texels)
    : hvResource(HV_RES_TEXTURE, name), m_width(width < 1 ? 1 : width), m_height(height < 1 ? 1 : height),
      m_texels(texels ? texels : hvAllocTexels(hvTexelFloatCount(m_width, m_height))) {}

// A texture name means something only in its own context, so it is deleted only while that one is
// current; the texels are freed in either case.
hvTexture::~hvTexture() {
  if (m_glId && ownerContextCurrent()) glDeleteTextures(1, &m_glId);
  delete[] m_texels;
}

// Other values are ignored, since m_format indexes kFormats unchecked.
void hvTexture::setFormat(int format) {
  if (format >= HV_TEXFMT_RGBA8 && format <= HV_TEXFMT_RGB32F) m_format = format;
}
void hvTexture::setFiltering(int filter) {
  m_filter = filter;
  m_samplingDirty = true;
}
void hvTexture::setAddressing(int address) {
  m_address = address;
  m_samplingDirty = true;
}
void hvTexture::setAnisotropy(float level) {
  m_anisotropy = level < 1.0f ? 1.0f : level;
  m_samplingDirty = true;
}
// Needs no dirty flag: the function is state of the texture unit, not of the texture, so bind()
// sends it each time.
void hvTexture::setTextureFunction(int function) { m_function = function; }

void hvTexture::fillWithColor(float r, float g, float b, float a) {
  // Widened before multiplying, so that a large image does not overflow int.
  size_t n = static_cast<size_t>(m_width) * m_height;
  for (size_t i = 0; i < n; ++i) {
    m_texels[i * 4 + 0] = r;
    m_texels[i * 4 + 1] = g;
    m_texels[i * 4 + 2] = b;
    m_texels[i * 4 + 3] = a;
  }
}

void hvTexture::setTexel(int x, int y, float r, float g, float b, float a) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  // Rows count from the top: in a texture 4 wide, texel (1, 2) starts at float (2 * 4 + 1) * 4 =
  // 36.
  float* t = m_texels + (static_cast<size_t>(y) * m_width + x) * 4;
  t[0] = r;
  t[1] = g;
  t[2] = b;
  t[3] = a;
}

// Works on unit 0 and puts back the active unit and that unit's 2-D binding on each way out, so it
// can run in the middle of other drawing.
bool hvTexture::upload() {
  const FormatInfo& f = kFormats[m_format];
  if (!m_glId) glGenTextures(1, &m_glId);
  const hvGLSupport& gl = hvCurrentGLSupport();
  // Stays at unit 0 without multitexturing, where there is no active unit to ask for.
  GLint prevUnit = GL_TEXTURE0;
  if (gl.multitexture) glGetIntegerv(GL_ACTIVE_TEXTURE, &prevUnit);
  hvSelectTextureUnit(0);
  GLint prev = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
  glBindTexture(GL_TEXTURE_2D, m_glId);
  // Drops errors left by earlier calls, so that the one read after the upload belongs to it.
  while (glGetError() != GL_NO_ERROR) {
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Texel rows are kept from the top; OpenGL's first row is the bottom one,
  // so images are sent flipped, which puts v = 0 at the image's bottom.
  const size_t row = static_cast<size_t>(m_width) * 4;
  std::unique_ptr<float[]> flipped(hvAllocTexels(hvTexelFloatCount(m_width, m_height)));
  if (!flipped) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
    hvSelectTextureUnit(static_cast<int>(prevUnit - GL_TEXTURE0));
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": out of memory for the upload", getName());
    return false;
  }
  // With a height of 3, row 0 is filled from row 2 and row 2 from row 0.
  for (int y = 0; y < m_height; ++y)
    memcpy(flipped.get() + static_cast<size_t>(y) * row, m_texels + static_cast<size_t>(m_height - 1 - y) * row,
           row * sizeof(float));
  // The source is four floats a texel whatever the format; OpenGL converts to the internal format
  // and drops alpha for the RGB ones.
  glTexImage2D(GL_TEXTURE_2D, 0, f.internalFormat, m_width, m_height, 0, GL_RGBA, GL_FLOAT, flipped.get());
  // The condition must match the one in applySampling(), or the filter would ask for mipmap levels
  // that do not exist.
  if (!f.isFloat && gl.generateMipmap) glGenerateMipmap(GL_TEXTURE_2D);
  GLenum err = glGetError();
  // A new texture object starts with a mipmapping filter and would be incomplete without levels,
  // so the parameters are sent even if no setter was called.
  m_samplingDirty = true;
  applySampling();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
  hvSelectTextureUnit(static_cast<int>(prevUnit - GL_TEXTURE0));
  if (err != GL_NO_ERROR) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": upload failed (GL error 0x%x)", getName(),
                                        err);
    return false;
  }
  return true;
}

// On the texture bound to the active unit.
void hvTexture::applySampling() {
  if (!m_samplingDirty) return;
  const hvGLSupport& gl = hvCurrentGLSupport();
  bool mipmaps = m_filter == HV_FILTER_MIPMAP && !kFormats[m_format].isFloat && gl.generateMipmap;
  // Mipmap filtering falls back to plain linear where no levels were made, as for float formats.
  // Magnification has no mipmap modes.
  GLint minFilter = m_filter == HV_FILTER_NEAREST ? GL_NEAREST : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  GLint magFilter = m_filter == HV_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
  // Edge clamping is 1.2; plain clamping before it.
  GLint wrap = m_address != HV_ADDRESS_CLAMP ? GL_REPEAT : (gl.atLeast(1, 2) ? GL_CLAMP_TO_EDGE : GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (gl.anisotropy)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, m_anisotropy);
  m_samplingDirty = false;
}

// Leaves unit 0 active, and does not enable GL_TEXTURE_2D; that is up to the caller. A caller
// wanting another environment mode sets it afterwards, as the skybox does.
void hvTexture::bind(int unit) {
  if (unit < 0 || unit >= kHvMaxTextureUnits) return;
  if (!m_glId) upload();
  if (!hvSelectTextureUnit(unit)) return;
  glBindTexture(GL_TEXTURE_2D, m_glId);
  applySampling();
  // In the order of the texture function values; a value outside them leaves the unit's mode as it
  // was.
  static const GLint kEnv[] = {GL_MODULATE, GL_REPLACE, GL_DECAL};
  if (m_function >= 0 && m_function <= HV_TEXFUNC_DECAL)
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kEnv[m_function]);
  hvSelectTextureUnit(0);
}

void hvTexture::unbind(int unit) {
  if (unit < 0 || unit >= kHvMaxTextureUnits || !hvSelectTextureUnit(unit)) return;
  glBindTexture(GL_TEXTURE_2D, 0);
  hvSelectTextureUnit(0);
}

hvTexture* hvTextureMgr::createTexture2D(const char* path) {
  const int maxSide = maxTextureSide();
  if (!maxSide) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": no current render window", path ? path : "");
    return nullptr;
  }
  std::vector<unsigned char> bytes;
  std::string readError;
  // An empty file reads without an error text, hence the message of its own.
  if (!hvReadWholeFile(path, kHvMaxImageFileSize, bytes, readError) || bytes.empty()) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": %s", path ? path : "",
                                        readError.empty() ? "empty file" : readError.c_str());
    return nullptr;
  }
  hvImage image;
  std::string error;
  if (!hvDecodeImage(bytes.data(), bytes.size(), maxSide, maxSide, image, error)) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": %s", path, error.c_str());
    return nullptr;
  }
  return newFromImage(path, image);
}

hvTexture* hvTextureMgr::createTexture2D(const char* name, const void* bytes, size_t byteCount) {
  const int maxSide = maxTextureSide();
  if (!maxSide) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": no current render window", name ? name : "");
    return nullptr;
  }
  hvImage image;
  std::string error;
  if (!hvDecodeImage(bytes, byteCount, maxSide, maxSide, image, error)) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "texture \"%s\": %s", name ? name : "", error.c_str());
    return nullptr;
  }
  return newFromImage(name, image);
}

hvTexture* hvTextureMgr::createTexture2D(const char* name, int width, int height) {
  // No texture of the context can be larger; the texels would only take
  // memory.
  const int maxSide = maxTextureSide();
  // Without a window the limit is 0 and the check is skipped.
  if (maxSide && (width > maxSide || height > maxSide)) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR,
                                        "texture \"%s\": %d x %d is larger than the texture limit of %d",
                                        name ? name : "", width, height, maxSide);
    return nullptr;
  }
  return adoptTexture(new hvTexture(name, width, height));
}

bool hvTextureMgr::killTexture(hvTexture* texture) { return releaseLive(texture, HV_RES_TEXTURE); }

// Searches the current window only; null without one.
hvTexture* hvTextureMgr::findTexture(const char* name) {
  hvRenderWindow* w = currentWindow();
  return w ? static_cast<hvTexture*>(w->findResource(HV_RES_TEXTURE, name)) : nullptr;
}

} // namespace Halvio_nsp
