#pragma once
// Textures of the engine: 2-D textures from an image file, from image bytes
// in memory, or empty; 8-bit or float texels. Each keeps a float RGBA copy
// of its texels that the program may change and send to the GPU again.
// Cube maps are in hvCubeMap.h, render-target textures in hvRenderTarget.h.

#include "halvrend/Halvio.h"

namespace Halvio_nsp {

class hvCubeMap;

enum hvTextureFormat { HV_TEXFMT_RGBA8, HV_TEXFMT_RGB8, HV_TEXFMT_RGBA32F, HV_TEXFMT_RGB32F };
enum hvTextureFilter { HV_FILTER_NEAREST, HV_FILTER_LINEAR, HV_FILTER_MIPMAP };
enum hvTextureAddress { HV_ADDRESS_REPEAT, HV_ADDRESS_CLAMP };
// How the fixed-function pipeline combines a texture with the lit colour.
enum hvTextureFunction { HV_TEXFUNC_MODULATE, HV_TEXFUNC_REPLACE, HV_TEXFUNC_DECAL };

class HALVREND_API hvTexture : public hvResource {
public:
  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  unsigned getGLId() const { return m_glId; }
  int getFormat() const { return m_format; }

  // Take effect at the next upload (format) or bind (the others).
  void setFormat(int format);
  void setFiltering(int filter);
  void setAddressing(int address);
  void setAnisotropy(float level);
  void setTextureFunction(int function);

  // The float RGBA texels, row by row from the top; width × height × 4.
  float* getTexels() { return m_texels; }
  void fillWithColor(float r, float g, float b, float a);
  void setTexel(int x, int y, float r, float g, float b, float a);
  // Sends the texels to the GPU in the texture's format. False (traced) when
  // the driver refuses them.
  bool upload();
  bool isUploaded() const { return m_glId != 0; }

  // Binds the texture to a texture unit of the current context.
  void bind(int unit);
  static void unbind(int unit);

  // Internal: made by hvTextureMgr only. Takes texels (width × height × 4,
  // from new[]) when given, else starts zeroed; without memory for them
  // getTexels() is null and the manager gives the texture up.
  hvTexture(const char* name, int width, int height, float* texels = nullptr);
  ~hvTexture() override;

private:
  void applySampling();
  int m_width, m_height;
  float* m_texels;
  unsigned m_glId = 0;
  int m_format = HV_TEXFMT_RGBA8;
  int m_filter = HV_FILTER_MIPMAP;
  int m_address = HV_ADDRESS_REPEAT;
  float m_anisotropy = 1.0f;
  int m_function = HV_TEXFUNC_MODULATE;
  bool m_samplingDirty = true;
};

class HALVREND_API hvTextureMgr {
public:
  // An image file (JPEG, PNG, BMP, TGA, HDR) read from path and sent to the
  // GPU as RGBA8; named by its path. Null (traced) when it cannot be read.
  static hvTexture* createTexture2D(const char* path);
  // Image file bytes in memory; null (traced) when they do not decode.
  static hvTexture* createTexture2D(const char* name, const void* bytes, size_t byteCount);
  // An empty texture, texels (0, 0, 0, 0), not yet on the GPU. Null (traced)
  // when a side is beyond the context's texture limit or memory runs out.
  static hvTexture* createTexture2D(const char* name, int width, int height);
  // Frees the texture; false for a pointer that is not a live texture (one
  // already killed, or one freed with its render window).
  static bool killTexture(hvTexture* texture);
  // A cube map from a Radiance RGBE file holding a vertical cross
  // (hvCubeMap.h), named by its path. Null (traced) when the file cannot be
  // read, is not RGBE, or is not a 3 × 4 cross of square faces.
  static hvCubeMap* loadRGBECubeMap(const char* path);
  static bool killCubeMap(hvCubeMap* cube);
  // The texture of that name in the current render window, or null.
  static hvTexture* findTexture(const char* name);
};

} // namespace Halvio_nsp
