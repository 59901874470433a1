/*
 * Decodes an image held in memory with stb_image and copies it, flipped and with red and blue
 * swapped, into a malloc buffer that the KitImage then owns. kitFreeImage releases that buffer and
 * resets the struct, so a second call does nothing.
 */
#include "KitImage.h"

#include <cstdlib>
#include <cstring>

#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

bool kitDecodeImage(const void* bytes, size_t size, KitImage* image) {
  // stb_image takes the length as an int, hence the upper limit.
  if (!bytes || size == 0 || size > 0x7FFFFFFF || !image) return false;
  const stbi_uc* data = static_cast<const stbi_uc*>(bytes);
  const int length = static_cast<int>(size);
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return false;
  // Grey with alpha and RGBA keep their alpha; everything else becomes BGR.
  const int outChannels = (channels == 2 || channels == 4) ? 4 : 3;
  stbi_uc* rgb = stbi_load_from_memory(data, length, &w, &h, &channels, outChannels);
  if (!rgb) return false;
  const size_t row = static_cast<size_t>(w) * outChannels;
  uint8_t* out = static_cast<uint8_t*>(std::malloc(row * static_cast<size_t>(h)));
  if (!out) {
    stbi_image_free(rgb);
    return false;
  }
  for (int y = 0; y < h; ++y) {
    // With h = 3, output row 0 is read from decoded row 2.
    const stbi_uc* src = rgb + row * static_cast<size_t>(h - 1 - y);
    uint8_t* dst = out + row * static_cast<size_t>(y);
    for (int x = 0; x < w; ++x, src += outChannels, dst += outChannels) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (outChannels == 4) dst[3] = src[3];
    }
  }
  stbi_image_free(rgb);
  // The caller's image is written only once nothing can fail any more.
  image->width = w;
  image->height = h;
  image->bitsPerPixel = outChannels * 8;
  image->pixels = out;
  return true;
}

void kitFreeImage(KitImage* image) {
  if (!image) return;
  std::free(image->pixels);
  *image = KitImage();
}
