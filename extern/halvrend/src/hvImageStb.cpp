// stb_image itself, apart from the engine's code: its JPEG decoder multiplies
// DC sums by 16-bit quantisation values and by successive-approximation
// steps past the range of int, so this file is built with wrap-around signed
// arithmetic (-fwrapv), and its locals start zeroed
// (-ftrivial-auto-var-init=zero): a PNG or BMP whose pixels name palette
// entries past the file's palette reads entries the decoder never wrote,
// which are then black instead of whatever the stack held (in the engine's
// and the native check's builds).

#include <cstdint>
#include <cstdlib>

namespace {

// The decoder's allocations, each behind a header that keeps its size, so
// that the bytes it holds at once can be counted against the budget of the
// decode in hand (hvStbBudget).
struct Budget {
  bool active;
  bool exceeded;
  uint64_t limit, live;
};
thread_local Budget gBudget;

constexpr size_t kHeader = 16; // keeps the blocks aligned as malloc's are

bool takes(size_t size) {
  if (!gBudget.active) return true;
  if (size > gBudget.limit - gBudget.live) {
    gBudget.exceeded = true;
    return false;
  }
  return true;
}

// Every buffer starts zeroed: the JPEG decoder leaves the blocks of a scan
// that ends early, or of a component no scan covers, unwritten, and would
// show whatever the heap held there.
void* stbAlloc(size_t size) {
  if (size > SIZE_MAX - kHeader || !takes(size)) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(calloc(1, kHeader + size));
  if (!block) return nullptr;
  *reinterpret_cast<size_t*>(block) = size;
  gBudget.live += size;
  return block + kHeader;
}

void stbFree(void* p) {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  const size_t size = *reinterpret_cast<size_t*>(block);
  gBudget.live -= size < gBudget.live ? size : gBudget.live;
  free(block);
}

void* stbRealloc(void* p, size_t size) {
  if (!p) return stbAlloc(size);
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  const size_t old = *reinterpret_cast<size_t*>(block);
  if (size > SIZE_MAX - kHeader || (size > old && !takes(size - old))) return nullptr;
  unsigned char* moved = static_cast<unsigned char*>(realloc(block, kHeader + size));
  if (!moved) return nullptr;
  *reinterpret_cast<size_t*>(moved) = size;
  gBudget.live = gBudget.live - (old < gBudget.live ? old : gBudget.live) + size;
  return moved + kHeader;
}

} // namespace

#define STBI_MALLOC(size) stbAlloc(size)
#define STBI_REALLOC(p, size) stbRealloc(p, size)
#define STBI_FREE(p) stbFree(p)
#define STB_IMAGE_IMPLEMENTATION
#include "hvImageStb.h"

namespace Halvio_nsp {

hvStbBudget::hvStbBudget(uint64_t bytes) {
  gBudget.active = true;
  gBudget.exceeded = false;
  gBudget.limit = bytes;
  gBudget.live = 0;
}

hvStbBudget::~hvStbBudget() { gBudget = Budget(); }

bool hvStbBudget::exceeded() const { return gBudget.exceeded; }

bool hvStbInfo(const unsigned char* d, int n, hvImageFormat format, int& width, int& height) {
  stbi__g_failure_reason = nullptr;
  stbi__context s;
  stbi__start_mem(&s, d, n);
  int w = 0, h = 0, components = 0, ok = 0;
  switch (format) {
  case hvImageFormat::Jpeg: ok = stbi__jpeg_info(&s, &w, &h, &components); break;
  case hvImageFormat::Png: ok = stbi__png_info(&s, &w, &h, &components); break;
  case hvImageFormat::Bmp:
    ok = stbi__bmp_info(&s, &w, &h, &components);
    // A top-down BMP gives its height negative; the loader takes its
    // magnitude, and so do the caps.
    if (h < 0) h = h == INT32_MIN ? INT32_MAX : -h;
    break;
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
