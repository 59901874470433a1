// vorc_x32: texture data in memory.

#include "vorc/vorc.h"

#include <cstdint>
#include <cstring>
#include <new>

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
TextureData::~TextureData() {
  // Still loaded on a GPU: the renderer unloads it (and forgets it) first.
  if (renderer && renderer_data) renderer->texture_unload(this);
}

bool TextureData::create_2d(int width, int height, int pixelFormat, const void* pixels) {
  if (!create_2d_array(width, height, 1, pixelFormat, pixels)) return false;
  type = TEXTURE_TYPE_2D;
  return true;
}

namespace {

// The most bytes of pixels one texture keeps: what a 32-bit process can
// hold in one block, in every build, so that both behave alike.
const uint64_t kMaxTextureBytes = 0x7FFFFFFFu;

// Bytes of width x height x layers pixels counted in 64 bits; false when
// they exceed kMaxTextureBytes. Each factor is below 2^31 and bpp at most
// 16: the first product cannot wrap, the second is checked before it is made.
bool texture_byte_count(int width, int height, int layers, int bpp, uint64_t* bytes) {
  const uint64_t layerBytes = uint64_t(width) * uint64_t(height) * uint64_t(bpp);
  if (layerBytes > kMaxTextureBytes / uint64_t(layers)) return false;
  *bytes = layerBytes * uint64_t(layers);
  return true;
}

} // namespace

bool TextureData::create_2d_array(int width, int height, int layers, int pixelFormat,
                                  const void* pixels) {
  const int bpp = pixel_format_size(pixelFormat);
  uint64_t bytes = 0;
  if (width < 1 || height < 1 || layers < 1 || bpp == 0 || width > 32768 || height > 32768 ||
      layers > 2048 || !texture_byte_count(width, height, layers, bpp, &bytes)) {
    if (bpp != 0 && width > 0 && height > 0 && layers > 0)
      LogMgr::get()->tracef_error("texture data of %dx%d, %d layers is too large", width, height,
                                  layers);
    return false;
  }
  try {
    m_pixels.assign(size_t(bytes), 0);
  } catch (const std::bad_alloc&) {
    LogMgr::get()->tracef_error("texture data of %dx%d, %d layers: out of memory", width, height,
                                layers);
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_width = m_height = m_layers = 0;
    m_format = PIXEL_FORMAT_NONE;
    return false;
  }
  if (pixels) std::memcpy(m_pixels.data(), pixels, size_t(bytes));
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
