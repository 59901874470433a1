#include "hvImage.h"

#include "hvImageStb.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace Halvio_nsp {

namespace {

// ---- JPEG segments -----------------------------------------------------------
// stb_image trusts a JPEG's tables: it builds a Huffman table of as many codes
// as the counts add up to (4080 at most) in arrays of 256, and returns from a
// table that does not fill its segment without a reason. Every segment is
// walked here first, the way the decoder meets them: the header's segments,
// each scan's coded data up to the marker that ends it, and the segments
// between the scans, up to the end of the image.

unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// Where the decoder takes the data for a JPEG: 0xFF, any fill bytes 0xFF,
// then the start-of-image marker. The offset after it, or 0.
size_t jpegStart(const unsigned char* d, size_t n) {
  size_t at = 0;
  if (n < 2 || d[at++] != 0xFF) return 0;
  while (at < n && d[at] == 0xFF) ++at;
  return at < n && d[at] == 0xD8 ? at + 1 : 0;
}

// The Huffman tables of one DHT segment body: class and slot, 16 counts,
// then as many values as the counts add up to.
const char* jpegHuffmanProblem(const unsigned char* p, size_t length, char* text, size_t textSize) {
  while (length > 0) {
    if (length < 17) return "a JPEG Huffman table runs past its segment";
    if ((p[0] >> 4) > 1 || (p[0] & 15) > 3) return "a JPEG Huffman table of an unknown class or slot";
    size_t codes = 0;
    for (int i = 1; i <= 16; ++i) codes += p[i];
    if (codes > 256) {
      snprintf(text, textSize, "a JPEG Huffman table of %u codes, more than 256", static_cast<unsigned>(codes));
      return text;
    }
    if (length - 17 < codes) return "a JPEG Huffman table runs past its segment";
    p += 17 + codes;
    length -= 17 + codes;
  }
  return nullptr;
}

// The quantisation tables of one DQT segment body: precision and slot, then
// 64 values of one or two bytes.
const char* jpegQuantisationProblem(const unsigned char* p, size_t length) {
  while (length > 0) {
    if ((p[0] >> 4) > 1 || (p[0] & 15) > 3) return "a JPEG quantisation table of an unknown precision or slot";
    const size_t size = 1 + ((p[0] >> 4) ? 128u : 64u);
    if (length < size) return "a JPEG quantisation table runs past its segment";
    p += size;
    length -= size;
  }
  return nullptr;
}

// Null when every segment of the JPEG data after its start-of-image marker
// (at) is whole and its tables fit; otherwise why not.
const char* jpegSegmentsProblem(const unsigned char* d, size_t n, size_t at, char* text, size_t textSize) {
  while (at < n) {
    if (d[at] != 0xFF) return "JPEG data between segments";
    size_t m = at + 1;
    while (m < n && d[m] == 0xFF) ++m; // fill bytes
    if (m >= n) return nullptr;
    const unsigned marker = d[m];
    at = m + 1;
    if (marker == 0xD9) return nullptr; // end of image: the decoder reads no further
    // Markers without a length have no place between segments.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      snprintf(text, textSize, "a JPEG marker 0x%02X out of place", marker);
      return text;
    }
    if (n - at < 2) return "a JPEG segment runs past the end of the file";
    const size_t length = be16(d + at);
    if (length < 2) return "a JPEG segment shorter than its length field";
    if (length > n - at) return "a JPEG segment runs past the end of the file";
    const char* problem = nullptr;
    if (marker == 0xC4) problem = jpegHuffmanProblem(d + at + 2, length - 2, text, textSize);
    if (marker == 0xDB) problem = jpegQuantisationProblem(d + at + 2, length - 2);
    if (problem) return problem;
    at += length;
    if (marker != 0xDA) continue;
    // A scan's coded data: 0xFF is followed by a stuffed 0 or a restart
    // marker inside it; any other marker ends it (after any fill bytes).
    for (;;) {
      const void* ff = at < n ? memchr(d + at, 0xFF, n - at) : nullptr;
      if (!ff) return nullptr; // the data runs to the end of the file
      at = static_cast<size_t>(static_cast<const unsigned char*>(ff) - d);
      size_t k = at + 1;
      while (k < n && d[k] == 0xFF) ++k;
      if (k >= n) return nullptr;
      if (d[k] != 0x00 && (d[k] < 0xD0 || d[k] > 0xD7)) break;
      at = k + 1;
    }
  }
  return nullptr;
}

// ---- failure reasons ---------------------------------------------------------

// The format the decoder will take the data for, in the order it tries them.
const char* formatName(const unsigned char* d, size_t n) {
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (jpegStart(d, n)) return "JPEG";
  if (n >= 8 && memcmp(d, png, 8) == 0) return "PNG";
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return "BMP";
  if ((n >= 11 && memcmp(d, "#?RADIANCE\n", 11) == 0) || (n >= 7 && memcmp(d, "#?RGBE\n", 7) == 0))
    return "Radiance HDR";
  return "TGA";
}

// Why the decoder failed. stb_image keeps one reason per thread, set by the
// last check that failed: some of its checks fail without setting one, and
// its tests of the formats before the data's own (JPEG, then PNG) leave
// theirs behind. Those are no reason for this data.
std::string decoderReason(const unsigned char* d, size_t n) {
  const char* reason = stbi_failure_reason();
  const char* format = formatName(d, n);
  const bool leftOver = reason && ((strcmp(reason, "no SOI") == 0 && strcmp(format, "JPEG") != 0) ||
                                   (strcmp(reason, "bad png sig") == 0 && strcmp(format, "PNG") != 0));
  if (reason && *reason && !leftOver) return reason;
  return std::string("corrupt ") + format + " data";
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
  const stbi_uc* data = static_cast<const stbi_uc*>(bytes);
  int len = static_cast<int>(byteCount);
  if (const size_t start = jpegStart(data, byteCount)) {
    char text[96];
    if (const char* problem = jpegSegmentsProblem(data, byteCount, start, text, sizeof(text))) {
      error = problem;
      return false;
    }
  }
  int w = 0, h = 0, channels = 0;
  // The header's sides first: a few bytes can claim an image of gigabytes.
  hvStbClearReason();
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
    error = decoderReason(data, byteCount);
    return false;
  }
  if (w > maxWidth || h > maxHeight) {
    char text[160];
    snprintf(text, sizeof(text), "%d x %d is larger than the texture limit of %d x %d", w, h, maxWidth, maxHeight);
    error = text;
    return false;
  }
  if (static_cast<int64_t>(w) * h > kHvMaxImagePixels) {
    char text[160];
    snprintf(text, sizeof(text), "%d x %d is more than the %lld pixels an engine texture may have", w, h,
             static_cast<long long>(kHvMaxImagePixels));
    error = text;
    return false;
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
  int dw = 0, dh = 0;
  hvStbClearReason();
  if (stbi_is_hdr_from_memory(data, len)) {
    float* px = stbi_loadf_from_memory(data, len, &dw, &dh, &channels, 4);
    if (px && (dw != w || dh != h)) {
      stbi_image_free(px);
      px = nullptr;
    }
    if (!px) {
      error = decoderReason(data, byteCount);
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
      error = decoderReason(data, byteCount);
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

} // namespace Halvio_nsp
