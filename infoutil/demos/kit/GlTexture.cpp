/*
 * Keeps one decoded image in memory and turns it into an OpenGL texture. Loading replaces the
 * bitmap together with its size and pixel format, and upload() reads those same fields to fill a
 * new texture name. The decoded pixels stay in memory after the upload, until the next load,
 * destroy() or the destructor frees them.
 */
#include "GlTexture.h"

#include <GL/glew.h>

#include "halvrend/hvUtils.h"

GlTexture::GlTexture() : pixelFormat(GL_BGRA), internalFormat(GL_RGBA) {}

// Frees the decoded pixels only; the texture name is deleted in destroy(), which needs the context
// current.
GlTexture::~GlTexture() { kitFreeImage(&bitmap); }

bool GlTexture::loadFromMemory(const void* bytes, size_t size) {
  kitFreeImage(&bitmap);
  width = height = 0;
  KitImage image;
  if (!kitDecodeImage(bytes, size, &image)) {
    Halvio_nsp::hvTraceMgr::getInstance()->logTrace(2, "Unable to load image from memory");
    return false;
  }
  bitmap = image;
  width = image.width;
  height = image.height;
  pixelFormat = image.bitsPerPixel == 32 ? GL_BGRA : GL_BGR;
  return true;
}

bool GlTexture::upload() {
  glGenTextures(1, &textureId);
  glBindTexture(GL_TEXTURE_2D, textureId);
  if (bitmap.pixels) {
    // Rows of 24-bit images are not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A BGR row 3 pixels wide is 9 bytes; the default alignment of 4 would step 12.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, pixelFormat,
                 GL_UNSIGNED_BYTE, bitmap.pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return true;
}

void GlTexture::destroy() {
  if (textureId) glDeleteTextures(1, &textureId);
  textureId = 0;
  kitFreeImage(&bitmap);
  width = height = 0;
}
