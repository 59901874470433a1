// stb_image itself, apart from the engine's code: its JPEG decoder multiplies
// DC sums by 16-bit quantisation values and by successive-approximation
// steps past the range of int, so this file is built with wrap-around signed
// arithmetic (-fwrapv, in the engine's and the native check's builds).

#include <cstdlib>

// Every buffer stb_image allocates starts zeroed: its JPEG decoder leaves the
// blocks of a scan that ends early, or of a component no scan covers,
// unwritten, and would show whatever the heap held there.
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(p, size) realloc(p, size)
#define STBI_FREE(p) free(p)
#define STB_IMAGE_IMPLEMENTATION
#include "hvImageStb.h"

namespace Halvio_nsp {

bool hvStbInfo(const unsigned char* d, int n, hvImageFormat format, int& width, int& height) {
  stbi__g_failure_reason = nullptr;
  stbi__context s;
  stbi__start_mem(&s, d, n);
  int w = 0, h = 0, components = 0, ok = 0;
  switch (format) {
  case hvImageFormat::Jpeg: ok = stbi__jpeg_info(&s, &w, &h, &components); break;
  case hvImageFormat::Png: ok = stbi__png_info(&s, &w, &h, &components); break;
  case hvImageFormat::Bmp: ok = stbi__bmp_info(&s, &w, &h, &components); break;
  case hvImageFormat::Hdr: ok = stbi__hdr_info(&s, &w, &h, &components); break;
  case hvImageFormat::Tga: ok = stbi__tga_info(&s, &w, &h, &components); break;
  }
  if (!ok) return false;
  width = w;
  height = h;
  return true;
}

void hvStbClearReason() { stbi__g_failure_reason = nullptr; }

} // namespace Halvio_nsp
