#pragma once
// The renderer kit's 2D texture: an image decoded from memory (KitImage),
// uploaded once with nearest filtering.

#include <cstddef>
#include <cstdint>

#include "KitImage.h"

class GlTexture {
public:
  GlTexture();
  ~GlTexture();
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;

  // False, with the texture left empty, when the bytes do not decode.
  bool loadFromMemory(const void* bytes, size_t size);
  // Creates the texture name and uploads the image when there is one; the
  // kit context must be current.
  bool upload();
  void destroy();

  KitImage bitmap;  // the decoded image; empty when none
  int32_t width = 0, height = 0;
  uint32_t pixelFormat;     // GL_BGRA for new textures and 32-bit images, GL_BGR otherwise
  uint32_t internalFormat;  // GL_RGBA
  uint32_t textureId = 0;
};
