// The core library's font (font_check.cpp's gate, then stb_truetype's bake
// as font.cpp runs it) on one input: ASCII 32..126 at 20 pixels into the
// 512 x 512 texture of the plug-in's text overlay.

#include "font_check.h"
#include "reader_bound.h"

#include <cstdint>
#include <vector>

// stb_truetype's own assertions stay live here, whatever NDEBUG says (the
// deliverables compile them out): a font the gate lets through that trips
// one has the bake work on values it does not expect.
#define STBTT_assert(x) ((x) ? (void)0 : native_readers::fault("font", "stb_truetype's assertion failed: " #x))
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace {
constexpr int kFirstChar = 32;
constexpr int kCharCount = 95;
constexpr float kPixelHeight = 20.0f;
constexpr int kTextureSide = 512;
constexpr size_t kMaxFontFileSize = 32u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxFontFileSize) return 0; // refused before the gate
  native_readers::Bound bound("font");
  // The gate and then the bake, as Font::stbttf_load_font_texture runs them.
  const vorc::FontBake bake = {kFirstChar, kCharCount, kPixelHeight, kTextureSide, kTextureSide};
  if (const char* problem = vorc::font_file_problem(data, size, bake)) {
    if (!*problem) native_readers::fault("font", "refused without a reason");
    return 0;
  }
  stbtt_fontinfo info;
  if (stbtt_GetFontOffsetForIndex(data, 0) != 0 || !stbtt_InitFont(&info, data, 0)) return 0;
  std::vector<unsigned char> pixels(size_t(kTextureSide) * kTextureSide, 0);
  std::vector<stbtt_bakedchar> glyphs(kCharCount);
  stbtt_BakeFontBitmap(data, 0, kPixelHeight, pixels.data(), kTextureSide, kTextureSide, kFirstChar, kCharCount,
                       glyphs.data());
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  native_readers::gSink = float(ascent) * stbtt_ScaleForPixelHeight(&info, kPixelHeight);
  return 0;
}
