// The scene-file parser (SceneFile.cpp) on one input, and every parameter it
// takes through the number conversions the effects make of it: a float, and
// whole numbers in the effects' ranges and in the whole int range (UBSan
// reports a conversion of a number past an int). Files past the size cap
// are refused before they are read, so they are not fed to it.

#include "SceneFile.h"
#include "reader_bound.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

struct Range {
  int fallback, min, max;
};

// The effects' grid, patches and particle count, and the extremes.
const Range kRanges[] = {
    {16, 1, 128}, {4, 1, 32}, {65536, 256, 4194304}, {0, INT_MIN, INT_MAX}, {-1, INT_MIN, -1},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > vors::kMaxSceneFileSize) return 0;
  native_readers::Bound bound("scene");
  vors::SceneDesc scene;
  std::string error;
  if (!vors::parseScene(std::string(reinterpret_cast<const char*>(data), size), scene, error)) {
    if (error.empty()) native_readers::fault("scene", "refused without a reason");
    return 0;
  }
  if ((scene.renderer != "gl" && scene.renderer != "vk") || scene.effect.empty())
    native_readers::fault("scene", "taken without a renderer or an effect");
  for (const auto& p : scene.params) {
    const float v = scene.number(p.first.c_str(), 1.0f);
    if (!std::isfinite(v)) native_readers::fault("scene", "a parameter read as a number that is not finite");
    native_readers::gSink = v;
    for (const Range& r : kRanges) {
      const int n = scene.integer(p.first.c_str(), r.fallback, r.min, r.max);
      if (n < r.min || n > r.max) native_readers::fault("scene", "a whole number outside its range");
    }
  }
  return 0;
}
