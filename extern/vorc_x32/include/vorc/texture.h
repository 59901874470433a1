#pragma once
// Textures: pixels the core library keeps in memory (TextureData) and asks a
// renderer to load into GPU memory, update, read back and unload. Included
// by vorc.h.

#include <string>
#include <vector>

namespace vorc {

// Pixel formats of texture data; rows are tightly packed, no padding.
enum PIXEL_FORMAT {
  PIXEL_FORMAT_NONE = 0,
  PIXEL_FORMAT_RGB_U8 = 1,
  PIXEL_FORMAT_BGR_U8 = 2,
  PIXEL_FORMAT_RGBA_U8 = 3,
  PIXEL_FORMAT_BGRA_U8 = 4,
  PIXEL_FORMAT_RGB_F32 = 5,
  PIXEL_FORMAT_RGBA_F32 = 6,
  PIXEL_FORMAT_R_F32 = 7,
  PIXEL_FORMAT_R_U8 = 11,
  PIXEL_FORMAT_RG_U8 = 12
};

// Bytes per pixel of a PIXEL_FORMAT; 0 for a value outside the list.
VORC_API int pixel_format_size(int format);

enum TextureType { TEXTURE_TYPE_2D = 2, TEXTURE_TYPE_2D_ARRAY = 7 };

// A view of pixels someone else owns: the owner keeps them alive while the
// pointer is set.
class VORC_API Image {
public:
  void set_u8_ptr(unsigned char* pixels) { m_pixels = pixels; }
  unsigned char* get_u8_ptr() const { return m_pixels; }
  void set_size(int width, int height) {
    m_width = width;
    m_height = height;
  }
  int get_width() const { return m_width; }
  int get_height() const { return m_height; }
  void set_pixel_format(int format) { m_format = format; }
  int get_pixel_format() const { return m_format; }

private:
  unsigned char* m_pixels = nullptr;
  int m_width = 0, m_height = 0;
  int m_format = PIXEL_FORMAT_NONE;
};

class VORC_API TextureData {
public:
  TextureData();
  virtual ~TextureData();
  // One renderer record per texture: not copied.
  TextureData(const TextureData&) = delete;
  TextureData& operator=(const TextureData&) = delete;

  // Pixels allocated for the size and format (zeroed), then copied from
  // pixels when given (tightly packed, every layer one after the other).
  // False for a size below 1, a format outside PIXEL_FORMAT, more than 32768
  // texels a side, 2048 layers or 2 GiB - 1 bytes, or memory that cannot be
  // had (the texture is empty then).
  bool create_2d(int width, int height, int pixelFormat, const void* pixels = nullptr);
  bool create_2d_array(int width, int height, int layers, int pixelFormat,
                       const void* pixels = nullptr);

  int get_texture_id() const { return m_id; }
  const char* get_texture_name() const { return m_name.c_str(); }
  void set_texture_name(const char* name) { m_name = name ? name : ""; }
  int get_width() const { return m_width; }
  int get_height() const { return m_height; }
  int get_num_layers() const { return m_layers; }
  int get_pixel_format() const { return m_format; }
  int get_pixel_format_size() const { return pixel_format_size(m_format); }
  // Layer 0 of an array, or the pixels of a 2D texture; null before create.
  unsigned char* get_pixmap_ptr() { return get_layer_pixmap_ptr(0); }
  unsigned char* get_layer_pixmap_ptr(int layer);

  bool is_loaded_in_gpu_memory() const { return m_loaded; }
  void set_loaded_in_gpu_memory_state(bool loaded) { m_loaded = loaded; }

  // For renderers that describe a texture of their own (a render target's
  // attachment): the size and format without pixels.
  void set_size(int width, int height) {
    m_width = width;
    m_height = height;
  }
  void set_pixel_format(int format) { m_format = format; }

  int type = TEXTURE_TYPE_2D;      // TEXTURE_TYPE_*
  bool mipmaps = false;            // a full mip chain is wanted
  unsigned char upload_pending = 1; // set by create, cleared by a load
  // Where a read-back hands its pixels (tightly packed, into read_back).
  Image image;
  std::vector<unsigned char> read_back;
  void* renderer_data = nullptr;   // the renderer's record of this texture
  // The renderer whose GPU lists this texture while it is loaded there. A
  // texture deleted before texture_unload has that renderer unload it first.
  Renderer* renderer = nullptr;

private:
  int m_id;
  std::string m_name;
  int m_width = 0, m_height = 0, m_layers = 0;
  int m_format = PIXEL_FORMAT_NONE;
  bool m_loaded = false;
  std::vector<unsigned char> m_pixels;
};

} // namespace vorc
