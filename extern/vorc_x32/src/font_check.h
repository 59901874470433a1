#pragma once
// Checks a TrueType file before stb_truetype reads it: stb_truetype trusts
// every offset in the file, so each byte it will read for the glyphs a font
// bakes is looked up here first, bounded, and the file refused when one lies
// outside it. The bake itself is bounded too: every glyph must fit the
// texture at the baking size, and the work stb_truetype will do for the
// outlines must stay small.

#include <cstddef>

namespace vorc {

// What is baked: codepoints [firstChar, firstChar + charCount) at
// pixelHeight (ascent to descent) into a one-channel texture.
struct FontBake {
  int firstChar;
  int charCount;
  float pixelHeight;
  int textureWidth;
  int textureHeight;
};

// Null when stb_truetype may bake the first font in data as bake says;
// otherwise why not, for a log line.
const char* font_file_problem(const unsigned char* data, size_t size, const FontBake& bake);

} // namespace vorc
