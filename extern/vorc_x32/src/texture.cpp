// vorc_x32: texture data in memory.

#include "vorc/vorc.h"

#include <cstring>

namespace vorc {

int pixel_format_size(int format) {
  struct Row {
    int format, bytes;
  };
  static const Row kRows[] = {{PIXEL_FORMAT_RGB_U8, 3},  {PIXEL_FORMAT_BGR_U8, 3},
                              {PIXEL_FORMAT_RGBA_U8, 4}, {PIXEL_FORMAT_BGRA_U8, 4},
                              {PIXEL_FORMAT_RGB_F32, 12}, {PIXEL_FORMAT_RGBA_F32, 16},
                              {PIXEL_FORMAT_R_F32, 4},   {PIXEL_FORMAT_R_U8, 1},
                              {PIXEL_FORMAT_RG_U8, 2}};
  for (const Row& row : kRows)
    if (row.format == format) return row.bytes;
  return 0;
}

TextureData::TextureData() : m_id(utils::gen_id()) {}
TextureData::~TextureData() = default;

bool TextureData::create_2d(int width, int height, int pixelFormat, const void* pixels) {
  if (!create_2d_array(width, height, 1, pixelFormat, pixels)) return false;
  type = TEXTURE_TYPE_2D;
  return true;
}

bool TextureData::create_2d_array(int width, int height, int layers, int pixelFormat,
                                  const void* pixels) {
  const int bpp = pixel_format_size(pixelFormat);
  // Up to 32k a side and 2k layers: the byte count stays well inside size_t.
  if (width < 1 || height < 1 || layers < 1 || bpp == 0 || width > 32768 || height > 32768 ||
      layers > 2048)
    return false;
  const size_t bytes = size_t(width) * size_t(height) * size_t(layers) * size_t(bpp);
  m_pixels.assign(bytes, 0);
  if (pixels) std::memcpy(m_pixels.data(), pixels, bytes);
  m_width = width;
  m_height = height;
  m_layers = layers;
  m_format = pixelFormat;
  type = TEXTURE_TYPE_2D_ARRAY;
  upload_pending = 1;
  return true;
}

unsigned char* TextureData::get_layer_pixmap_ptr(int layer) {
  if (layer < 0 || layer >= m_layers || m_pixels.empty()) return nullptr;
  const size_t layerBytes = size_t(m_width) * size_t(m_height) * size_t(get_pixel_format_size());
  return m_pixels.data() + size_t(layer) * layerBytes;
}

} // namespace vorc
