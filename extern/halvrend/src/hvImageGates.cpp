#include "hvImageGates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Halvio_nsp {

namespace {

unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
uint32_t be32(const unsigned char* p) { return static_cast<uint32_t>(be16(p)) << 16 | be16(p + 2); }

} // namespace

hvImageFormat hvImageFormatOf(const unsigned char* d, size_t n) {
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (hvJpegStart(d, n)) return hvImageFormat::Jpeg;
  if (n >= 8 && memcmp(d, png, 8) == 0) return hvImageFormat::Png;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return hvImageFormat::Bmp;
  if ((n >= 11 && memcmp(d, "#?RADIANCE\n", 11) == 0) || (n >= 7 && memcmp(d, "#?RGBE\n", 7) == 0))
    return hvImageFormat::Hdr;
  return hvImageFormat::Tga;
}

const char* hvImageFormatName(hvImageFormat format) {
  switch (format) {
  case hvImageFormat::Jpeg: return "JPEG";
  case hvImageFormat::Png: return "PNG";
  case hvImageFormat::Bmp: return "BMP";
  case hvImageFormat::Hdr: return "Radiance HDR";
  case hvImageFormat::Tga: break;
  }
  return "TGA";
}

// ---- JPEG ----------------------------------------------------------------------
// stb_image trusts a JPEG's tables: it builds a Huffman table of as many codes
// as the counts add up to (4080 at most) in arrays of 256, returns from a
// table that does not fill its segment without a reason, and decodes a scan
// with whatever its heap held in a table no segment defined. Every segment is
// walked here first, the way the decoder meets them: the header's segments,
// each scan's coded data up to the marker that ends it, and the segments
// between the scans, up to the end of the image.

namespace {

struct JpegTables {
  bool dc[4] = {}, ac[4] = {};
};

// The Huffman tables of one DHT segment body: class and slot, 16 counts,
// then as many values as the counts add up to.
const char* jpegHuffmanProblem(const unsigned char* p, size_t length, JpegTables& defined, char* text,
                               size_t textSize) {
  while (length > 0) {
    if (length < 17) return "a JPEG Huffman table runs past its segment";
    const int tableClass = p[0] >> 4, slot = p[0] & 15;
    if (tableClass > 1 || slot > 3) return "a JPEG Huffman table of an unknown class or slot";
    size_t codes = 0;
    for (int i = 1; i <= 16; ++i) codes += p[i];
    if (codes > 256) {
      snprintf(text, textSize, "a JPEG Huffman table of %u codes, more than 256", static_cast<unsigned>(codes));
      return text;
    }
    if (length - 17 < codes) return "a JPEG Huffman table runs past its segment";
    (tableClass ? defined.ac : defined.dc)[slot] = true;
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

// A scan header's body: components with their table slots, then the
// spectral selection and the successive approximation. The decoder reads
// both tables in a sequential scan; in a progressive one, a first DC scan
// only its DC table, a DC refinement scan none, an AC scan only its AC table.
const char* jpegScanProblem(const unsigned char* p, size_t length, bool progressive, const JpegTables& defined,
                            char* text, size_t textSize) {
  const size_t components = length > 0 ? p[0] : 0;
  if (components < 1 || components > 4 || length != 1 + 2 * components + 3)
    return "a JPEG scan header that does not fit its segment";
  const unsigned spectralStart = p[1 + 2 * components], approximationHigh = p[3 + 2 * components] >> 4;
  const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
  const bool usesAc = !progressive || spectralStart != 0;
  for (size_t i = 0; i < components; ++i) {
    const unsigned dc = p[2 + 2 * i] >> 4, ac = p[2 + 2 * i] & 15;
    if (dc > 3 || ac > 3) return "a JPEG scan names a Huffman table slot past 3";
    if ((usesDc && !defined.dc[dc]) || (usesAc && !defined.ac[ac])) {
      const bool dcMissing = usesDc && !defined.dc[dc];
      snprintf(text, textSize, "a JPEG scan uses %s Huffman table %u, which no table segment before it defined",
               dcMissing ? "DC" : "AC", dcMissing ? dc : ac);
      return text;
    }
  }
  return nullptr;
}

} // namespace

size_t hvJpegStart(const unsigned char* d, size_t n) {
  size_t at = 0;
  if (n < 2 || d[at++] != 0xFF) return 0;
  while (at < n && d[at] == 0xFF) ++at;
  return at < n && d[at] == 0xD8 ? at + 1 : 0;
}

const char* hvJpegProblem(const unsigned char* d, size_t n, size_t at, char* text, size_t textSize) {
  JpegTables defined;
  bool frame = false, progressive = false;
  int scans = 0;
  // Before the frame header the decoder looks past anything but 0xFF for
  // the next marker (some writers pad between segments); right after the
  // start of image, and from the frame header on, it does not.
  bool skipToMarker = false;
  while (at < n) {
    if (d[at] != 0xFF) {
      if (!skipToMarker) return "JPEG data between segments";
      const void* ff = memchr(d + at, 0xFF, n - at);
      if (!ff) return nullptr; // the decoder finds no frame header
      at = static_cast<size_t>(static_cast<const unsigned char*>(ff) - d);
    }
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
    const unsigned char* body = d + at + 2;
    const char* problem = nullptr;
    if (marker == 0xC4) problem = jpegHuffmanProblem(body, length - 2, defined, text, textSize);
    if (marker == 0xDB) problem = jpegQuantisationProblem(body, length - 2);
    if (marker == 0xDA) {
      if (!frame) return "a JPEG scan before its frame header";
      if (++scans > kHvMaxJpegScans) {
        snprintf(text, textSize, "a JPEG of more than %d scans (each decodes the whole image again)",
                 kHvMaxJpegScans);
        return text;
      }
      problem = jpegScanProblem(body, length - 2, progressive, defined, text, textSize);
    }
    if (problem) return problem;
    // The frame headers the decoder takes; it refuses any other.
    if (!frame && (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)) {
      frame = true;
      progressive = marker == 0xC2;
    }
    skipToMarker = !frame;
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

// ---- PNG -----------------------------------------------------------------------
// stb_image grows its buffer of compressed data to a chunk's length before it
// reads the chunk (2 GiB for a length that runs past the file), and inflates
// the data into a buffer it doubles for as long as the data goes on: 1 GiB of
// zeros fits in a 1 MB file. The chunks are walked here, and the caller
// inflates the data once into a buffer of what the image needs.

namespace {

constexpr uint32_t pngType(char a, char b, char c, char e) {
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8 | static_cast<unsigned char>(e);
}

// Bytes of the filtered rows of a width x height image (per row a filter
// byte and its samples, whole bytes).
uint64_t pngRowsSize(uint64_t width, uint64_t height, uint64_t samples, uint64_t depth) {
  if (width == 0 || height == 0) return 0;
  return ((width * samples * depth + 7) / 8 + 1) * height;
}

} // namespace

const char* hvPngProblem(const unsigned char* d, size_t n, hvPngLayout& layout) {
  layout = hvPngLayout();
  size_t at = 8;
  bool first = true;
  // The decoder reads chunks up to the end chunk and reads a chunk past the
  // file's end as zeros, which it refuses as a chunk it does not know.
  while (n - at >= 8) {
    const uint32_t length = be32(d + at), type = be32(d + at + 4);
    at += 8;
    if (length > n - at) return "a PNG chunk runs past the end of the file";
    if (first && type == pngType('I', 'H', 'D', 'R') && length == 13) {
      layout.header = true;
      layout.width = be32(d + at);
      layout.height = be32(d + at + 4);
      layout.depth = d[at + 8];
      layout.colour = d[at + 9];
      layout.interlace = d[at + 12];
    }
    first = false;
    if (type == pngType('C', 'g', 'B', 'I')) layout.headerless = true;
    if (type == pngType('I', 'D', 'A', 'T')) {
      if (length == 0 && layout.data.empty()) layout.emptyDataFirst = true;
      if (length > 0) layout.data.push_back({at, length});
    }
    if (type == pngType('I', 'E', 'N', 'D')) return nullptr;
    // The checksum that follows may be cut off: the decoder does not read it.
    at += length;
    at += n - at < 4 ? n - at : 4;
  }
  return nullptr;
}

uint64_t hvPngInflatedSize(const hvPngLayout& layout) {
  if (!layout.header || layout.interlace > 1) return 0;
  static const int samplesOf[7] = {1, 0, 3, 1, 2, 0, 4}; // palette images inflate to indices
  if (layout.colour < 0 || layout.colour > 6 || samplesOf[layout.colour] == 0) return 0;
  const int depth = layout.depth;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
  const uint64_t samples = static_cast<uint64_t>(samplesOf[layout.colour]);
  const uint64_t w = layout.width, h = layout.height;
  if (!layout.interlace) return pngRowsSize(w, h, samples, static_cast<uint64_t>(depth));
  // Adam7: each pass is an image of its own rows, from its origin every
  // step pixels.
  static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : pass) {
    const uint64_t x0 = static_cast<uint64_t>(p[0]), y0 = static_cast<uint64_t>(p[1]);
    const uint64_t dx = static_cast<uint64_t>(p[2]), dy = static_cast<uint64_t>(p[3]);
    if (w <= x0 || h <= y0) continue;
    total += pngRowsSize((w - x0 + dx - 1) / dx, (h - y0 + dy - 1) / dy, samples, static_cast<uint64_t>(depth));
  }
  return total;
}

std::vector<unsigned char> hvPngWithoutEmptyData(const unsigned char* d, size_t n) {
  std::vector<unsigned char> out(d, d + 8);
  out.reserve(n);
  size_t at = 8;
  while (n - at >= 8) {
    const size_t length = be32(d + at);
    if (length > n - at - 8) break;
    size_t end = at + 8 + length;
    end += n - end < 4 ? n - end : 4;
    if (!(length == 0 && be32(d + at + 4) == pngType('I', 'D', 'A', 'T'))) out.insert(out.end(), d + at, d + end);
    at = end;
  }
  out.insert(out.end(), d + at, d + n);
  return out;
}

// ---- Radiance HDR ----------------------------------------------------------------
// stb_image reads a run-length scanline until its row is full, taking zeros
// past the end of the data: a count of 0 then adds nothing, and a file that
// ends inside a scanline never returns. The header is read here as the
// decoder reads it (lines of at most 1023 characters), then the scanlines are
// walked.

namespace {

constexpr size_t kHdrLineMax = 1024;

// One header line as the decoder takes it: up to a newline or the end of
// the data (a last byte before the end is dropped), cut at 1023 characters
// with the rest of the line skipped.
void hdrLine(const unsigned char* d, size_t n, size_t& at, char (&line)[kHdrLineMax]) {
  size_t length = 0;
  unsigned char c = at < n ? d[at++] : 0;
  while (at < n && c != '\n') {
    line[length++] = static_cast<char>(c);
    if (length == kHdrLineMax - 1) {
      while (at < n && d[at++] != '\n') {
      }
      break;
    }
    c = d[at++];
  }
  line[length] = 0;
}

} // namespace

const char* hvHdrProblem(const unsigned char* d, size_t n, char* text, size_t textSize) {
  char line[kHdrLineMax];
  size_t at = 0;
  hdrLine(d, n, at, line);
  if (strcmp(line, "#?RADIANCE") != 0 && strcmp(line, "#?RGBE") != 0) return nullptr;
  bool format = false;
  for (;;) {
    hdrLine(d, n, at, line);
    if (!line[0]) break;
    if (strcmp(line, "FORMAT=32-bit_rle_rgbe") == 0) format = true;
  }
  hdrLine(d, n, at, line);
  if (!format || strncmp(line, "-Y ", 3) != 0) return nullptr;
  char* p = line + 3;
  // Read as the decoder reads them, into an int.
  const int height = static_cast<int>(strtol(p, &p, 10));
  while (*p == ' ') ++p;
  if (strncmp(p, "+X ", 3) != 0) return nullptr;
  const int width = static_cast<int>(strtol(p + 3, nullptr, 10));
  if (width < 1 || height < 1) {
    snprintf(text, textSize, "a Radiance HDR image of %d x %d pixels", width, height);
    return text;
  }
  const char* shortData = "Radiance HDR pixel data ends before the image does";
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Flat pixels: four bytes each. The decoder also turns to them for the
  // whole image when a scanline does not start as a run-length one.
  const auto flatFrom = [&](size_t start, uint64_t count) -> const char* {
    return (n - start) / 4 < count ? shortData : nullptr;
  };
  if (width < 8 || width >= 32768) return flatFrom(at, pixels);
  for (int row = 0; row < height; ++row) {
    const unsigned c1 = at < n ? d[at] : 0, c2 = at + 1 < n ? d[at + 1] : 0, high = at + 2 < n ? d[at + 2] : 0;
    if (c1 != 2 || c2 != 2 || (high & 0x80)) return flatFrom(at, pixels); // its first pixel starts over
    if (n - at < 4) return shortData;
    const int length = static_cast<int>(high << 8 | d[at + 3]);
    at += 4;
    if (length != width) {
      snprintf(text, textSize, "a Radiance HDR scanline of %d pixels in an image %d wide", length, width);
      return text;
    }
    for (int component = 0; component < 4; ++component) {
      for (int x = 0; x < width;) {
        if (at >= n) return shortData;
        const unsigned count = d[at++];
        const bool run = count > 128;
        const int pixelsOfCount = static_cast<int>(run ? count - 128 : count);
        if (pixelsOfCount > width - x) return "a Radiance HDR run past the end of its scanline";
        const size_t bytes = run ? 1 : static_cast<size_t>(pixelsOfCount);
        if (n - at < bytes) return shortData;
        at += bytes;
        x += pixelsOfCount;
      }
    }
  }
  return nullptr;
}

// ---- reasons ---------------------------------------------------------------------

std::string hvPrintableReason(const char* reason) {
  std::string out;
  for (const char* p = reason; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    char escaped[8];
    snprintf(escaped, sizeof(escaped), "\\x%02X", c);
    out += escaped;
  }
  return out;
}

} // namespace Halvio_nsp
