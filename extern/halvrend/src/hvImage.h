#pragma once
// Image decoding for the engine's textures: the one place that knows the
// image library (stb_image, built in hvImageStb.cpp, behind the format walks
// of hvImageGates.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvio_nsp {

struct hvImage {
  int width = 0, height = 0;
  // RGBA, rows from the top; 8-bit values / 255, HDR values as they are.
  // width × height × 4 floats, allocated with new[].
  std::unique_ptr<float[]> texels;
};

// Floats of a width × height RGBA float image, or 0 when the sides are not
// positive or the image cannot be addressed in this process. Worked out in
// 64 bits, so that a 32-bit size_t never wraps.
size_t hvTexelFloatCount(int64_t width, int64_t height);
// A zeroed array of count floats, or null when it cannot be had.
float* hvAllocTexels(size_t count);

// Most pixels of an image the engine decodes: 2048 x 2048, 16 times the
// largest texture the demos ship (512 x 512), or a cube-map cross of faces up
// to 591 pixels. The decoder's time and memory follow the pixels a header
// claims, not the file's bytes (it reads zeros past the end of a short
// file): beyond this a few bytes would hold the engine for seconds.
constexpr int64_t kHvMaxImagePixels = 2048LL * 2048;

// Decodes JPEG, PNG, BMP, TGA or Radiance HDR bytes. The sides are read from
// the header first: an image wider than maxWidth, higher than maxHeight or of
// more than kHvMaxImagePixels is refused before anything is decoded. False
// with a reason in error (printable ASCII, other bytes as \xHH) when the
// bytes do not decode or break a rule of the format walks, the image is too
// large, or memory runs out.
bool hvDecodeImage(const void* bytes, size_t byteCount, int maxWidth, int maxHeight, hvImage& image,
                   std::string& error);

} // namespace Halvio_nsp
