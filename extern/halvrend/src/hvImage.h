#pragma once
// Image decoding for the engine's textures: the one place that knows the
// image library.

#include <cstddef>
#include <string>
#include <vector>

namespace Halvio_nsp {

struct hvImage {
  int width = 0, height = 0;
  std::vector<float> texels; // RGBA, rows from the top; 8-bit values / 255, HDR values as they are
};

// Decodes JPEG, PNG, BMP, TGA or Radiance HDR bytes. False with a reason in
// error when they do not decode.
bool hvDecodeImage(const void* bytes, size_t byteCount, hvImage& image, std::string& error);
// Reads the whole file (at most 256 MiB). False when it cannot be read.
bool hvReadFile(const char* path, std::vector<unsigned char>& bytes);

} // namespace Halvio_nsp
