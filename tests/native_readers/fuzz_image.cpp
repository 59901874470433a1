// The 3D engine's image decoder (hvImage.cpp, stb_image behind it) on one
// input, with the texture limit of the drivers the engine meets.

#include "hvImage.h"
#include "reader_bound.h"

#include <cstdint>
#include <string>

namespace {
// GL_MAX_TEXTURE_SIZE of Mesa's llvmpipe, on which the tests run, and of
// most desktop drivers.
constexpr int kTextureLimit = 16384;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  native_readers::Bound bound("image");
  Halvio_nsp::hvImage image;
  std::string error;
  if (!Halvio_nsp::hvDecodeImage(data, size, kTextureLimit, kTextureLimit, image, error)) {
    if (error.empty()) native_readers::fault("image", "refused without a reason");
    return 0;
  }
  if (!image.texels || image.width < 1 || image.height < 1 || image.width > kTextureLimit ||
      image.height > kTextureLimit)
    native_readers::fault("image", "taken without texels inside the limit");
  // A texel of every pixel is read, so a short array shows.
  const size_t count = Halvio_nsp::hvTexelFloatCount(image.width, image.height);
  for (size_t i = 0; i < count; i += 4) native_readers::gSink = image.texels[i];
  return 0;
}
