#pragma once
// Checks a TrueType file before stb_truetype reads it: stb_truetype trusts
// every offset in the file, so each byte it will read for the glyphs a font
// bakes is looked up here first, bounded, and the file refused when one lies
// outside it.

#include <cstddef>

namespace vorc {

// Null when stb_truetype may bake codepoints [firstChar, firstChar +
// charCount) of the first font in data; otherwise why not, for a log line.
const char* font_file_problem(const unsigned char* data, size_t size, int firstChar,
                              int charCount);

} // namespace vorc
