#include "hvImage.h"

#include "hvImageGates.h"
#include "hvImageStb.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace Halvio_nsp {

namespace {

// Why the decoder failed. stb_image keeps one reason per thread, set by the
// last check that failed: some of its checks fail without setting one, and
// its tests of the formats before the data's own (JPEG, then PNG) leave
// theirs behind. Those are no reason for this data.
std::string decoderReason(hvImageFormat format) {
  const char* reason = stbi_failure_reason();
  const bool leftOver = reason && ((strcmp(reason, "no SOI") == 0 && format != hvImageFormat::Jpeg) ||
                                   (strcmp(reason, "bad png sig") == 0 && format != hvImageFormat::Png));
  if (reason && *reason && !leftOver) return reason;
  return std::string("corrupt ") + hvImageFormatName(format) + " data";
}

// Inflates a PNG's compressed data once, into a buffer of what the image
// needs, a little more (some writers leave zeros after the rows, which the
// decoder skips: a quarter of the rows or 64 KiB, whichever is more) and a
// byte, so that data that goes on is stopped as soon as it passes that.
// Empty when the data fits (or falls short, which the decoder refuses
// itself); otherwise why not.
std::string pngInflationProblem(const unsigned char* d, const hvPngLayout& layout) {
  const uint64_t needed = hvPngInflatedSize(layout);
  if (needed == 0 || layout.data.empty()) return std::string(); // the decoder refuses the header or the data
  const uint64_t allowed = needed + std::max<uint64_t>(needed / 4, 64 * 1024);
  std::vector<unsigned char> joined;
  const unsigned char* z = d + layout.data[0].offset;
  size_t zSize = layout.data[0].size;
  if (layout.data.size() > 1) {
    for (const hvPngLayout::Range& r : layout.data) joined.insert(joined.end(), d + r.offset, d + r.offset + r.size);
    z = joined.data();
    zSize = joined.size();
  }
  // Both stay below INT_MAX: the file does, and the image is capped in
  // pixels before this runs.
  std::unique_ptr<char[]> out(new (std::nothrow) char[allowed + 1]);
  if (!out) return "out of memory";
  const char* in = reinterpret_cast<const char*>(z);
  const int outSize = static_cast<int>(allowed + 1), inSize = static_cast<int>(zSize);
  hvStbClearReason();
  const int got = layout.headerless ? stbi_zlib_decode_noheader_buffer(out.get(), outSize, in, inSize)
                                    : stbi_zlib_decode_buffer(out.get(), outSize, in, inSize);
  const char* reason = stbi_failure_reason();
  if (got > static_cast<int64_t>(allowed) || (got < 0 && reason && strcmp(reason, "output buffer limit") == 0)) {
    char text[128];
    snprintf(text, sizeof(text), "PNG data inflates past the %llu bytes its image needs",
             static_cast<unsigned long long>(needed));
    return text;
  }
  if (got < 0) return decoderReason(hvImageFormat::Png);
  return std::string();
}

// Most bytes the decoder may hold at once for one image: 40 a pixel, its
// sides rounded up to the largest JPEG unit (32), twice the file and a MiB.
// The most a valid file takes is some 32 a pixel (a 16-bit interlaced PNG
// with room for its data's slack, or a progressive JPEG of four components)
// and twice the file (a PNG's data gathered into a buffer it doubles); a
// file whose data inflates past that, whatever its layout, is stopped there.
uint64_t decodeBudget(int width, int height, size_t byteCount) {
  const uint64_t w = (static_cast<uint64_t>(width) + 31) / 32 * 32, h = (static_cast<uint64_t>(height) + 31) / 32 * 32;
  return 40 * w * h + 2 * static_cast<uint64_t>(byteCount) + (1u << 20);
}

// hvDecodeImage without the escaping of its reason.
bool decodeImage(const unsigned char* data, size_t byteCount, int maxWidth, int maxHeight, hvImage& image,
                 std::string& error) {
  const hvImageFormat format = hvImageFormatOf(data, byteCount);
  char text[200];
  if (const char* unread = format == hvImageFormat::Tga ? hvUnreadFormatName(data, byteCount) : nullptr) {
    snprintf(text, sizeof(text), "%s images are not read (JPEG, PNG, BMP, TGA and Radiance HDR are)", unread);
    error = text;
    return false;
  }
  uint64_t jpegSteps = 0;
  if (format == hvImageFormat::Jpeg) {
    if (const char* problem =
            hvJpegProblem(data, byteCount, hvJpegStart(data, byteCount), text, sizeof(text), jpegSteps)) {
      error = problem;
      return false;
    }
  }
  int len = static_cast<int>(byteCount);
  int w = 0, h = 0;
  // The header's sides first: a few bytes can claim an image of gigabytes.
  if (!hvStbInfo(data, len, format, w, h)) {
    error = decoderReason(format);
    return false;
  }
  if (w > maxWidth || h > maxHeight) {
    snprintf(text, sizeof(text), "%d x %d is larger than the texture limit of %d x %d", w, h, maxWidth, maxHeight);
    error = text;
    return false;
  }
  if (static_cast<int64_t>(w) * h > kHvMaxImagePixels) {
    snprintf(text, sizeof(text), "%d x %d is more than the %lld pixels an engine texture may have", w, h,
             static_cast<long long>(kHvMaxImagePixels));
    error = text;
    return false;
  }
  if (jpegSteps > kHvMaxJpegDecodeSteps) {
    snprintf(text, sizeof(text), "JPEG scans that cost the decoder %llu million steps, more than the %llu million "
             "it may take", static_cast<unsigned long long>(jpegSteps / 1000000),
             static_cast<unsigned long long>(kHvMaxJpegDecodeSteps / 1000000));
    error = text;
    return false;
  }
  // The walks whose work follows the image's sides, now that they are
  // bounded.
  std::vector<unsigned char> rewritten;
  if (format == hvImageFormat::Png) {
    hvPngLayout layout;
    if (const char* problem = hvPngProblem(data, byteCount, layout)) {
      error = problem;
      return false;
    }
    error = pngInflationProblem(data, layout);
    if (!error.empty()) return false;
    if (layout.emptyDataFirst) {
      rewritten = hvPngWithoutEmptyData(data, byteCount);
      data = rewritten.data();
      len = static_cast<int>(rewritten.size());
    }
  }
  if (format == hvImageFormat::Bmp) {
    rewritten = hvBmpWithOs2PaletteSized(data, byteCount);
    if (!rewritten.empty()) {
      data = rewritten.data();
      len = static_cast<int>(rewritten.size());
    }
  }
  if (format == hvImageFormat::Hdr) {
    if (const char* problem = hvHdrProblem(data, byteCount, text, sizeof(text))) {
      error = problem;
      return false;
    }
  }
  const size_t count = hvTexelFloatCount(w, h);
  if (count == 0) {
    error = "image too large for memory";
    return false;
  }
  // Every texel is written below: no zeroing first.
  std::unique_ptr<float[]> texels(new (std::nothrow) float[count]);
  if (!texels) {
    error = "out of memory";
    return false;
  }
  int dw = 0, dh = 0, channels = 0;
  hvStbClearReason();
  const uint64_t budgetBytes = decodeBudget(w, h, byteCount);
  hvStbBudget budget(budgetBytes);
  // A refusal for the budget, not for the data.
  const auto refusal = [&]() {
    if (!budget.exceeded()) return decoderReason(format);
    snprintf(text, sizeof(text), "%s data asks the decoder for more than the %llu bytes a %d x %d image of %llu "
             "bytes may take", hvImageFormatName(format), static_cast<unsigned long long>(budgetBytes), w, h,
             static_cast<unsigned long long>(byteCount));
    return std::string(text);
  };
  if (stbi_is_hdr_from_memory(data, len)) {
    float* px = stbi_loadf_from_memory(data, len, &dw, &dh, &channels, 4);
    if (px && (dw != w || dh != h)) {
      stbi_image_free(px);
      px = nullptr;
    }
    if (!px) {
      error = refusal();
      return false;
    }
    memcpy(texels.get(), px, count * sizeof(float));
    stbi_image_free(px);
  } else {
    stbi_uc* px = stbi_load_from_memory(data, len, &dw, &dh, &channels, 4);
    if (px && (dw != w || dh != h)) {
      stbi_image_free(px);
      px = nullptr;
    }
    if (!px) {
      error = refusal();
      return false;
    }
    for (size_t i = 0; i < count; ++i) texels[i] = px[i] / 255.0f;
    stbi_image_free(px);
  }
  image.width = w;
  image.height = h;
  image.texels = std::move(texels);
  return true;
}

} // namespace

size_t hvTexelFloatCount(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return 0;
  const uint64_t floats = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  // Bytes must stay addressable as a signed distance too (pointer arithmetic
  // over the array).
  if (floats > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(float)) return 0;
  return static_cast<size_t>(floats);
}

float* hvAllocTexels(size_t count) {
  if (count == 0) return nullptr;
  return new (std::nothrow) float[count]();
}

bool hvDecodeImage(const void* bytes, size_t byteCount, int maxWidth, int maxHeight, hvImage& image,
                   std::string& error) {
  if (!bytes || byteCount == 0 || byteCount > static_cast<size_t>(INT_MAX)) {
    error = "no image data";
    return false;
  }
  if (decodeImage(static_cast<const unsigned char*>(bytes), byteCount, maxWidth, maxHeight, image, error))
    return true;
  // Reasons go into log lines; the decoder's may hold a file's raw bytes.
  error = hvPrintableReason(error.c_str());
  return false;
}

} // namespace Halvio_nsp
