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

const char* hvUnreadFormatName(const unsigned char* d, size_t n) {
  const auto starts = [&](const char* sig, size_t size) { return n >= size && memcmp(d, sig, size) == 0; };
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "GIF";
  if (starts("8BPS", 4)) return "PSD";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return "TIFF";
  if (n >= 12 && starts("RIFF", 4) && memcmp(d + 8, "WEBP", 4) == 0) return "WebP";
  // Netpbm: P and a digit, then white space.
  if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '7' &&
      (d[2] == ' ' || d[2] == '\t' || d[2] == '\r' || d[2] == '\n')) {
    static const char* const names[7] = {"PBM", "PGM", "PPM", "PBM", "PGM", "PPM", "PAM"};
    return names[d[1] - '1'];
  }
  return nullptr;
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
  // The code of all zeros, which the decoder reads once a scan's data has
  // ended: its length and value. [0] DC, [1] AC.
  unsigned zeroLength[2][4] = {}, zeroValue[2][4] = {};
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
    // The code of all zeros is the first value's, of the shortest length.
    unsigned zeroLength = 0;
    for (int i = 16; i >= 1; --i)
      if (p[i]) zeroLength = static_cast<unsigned>(i);
    defined.zeroLength[tableClass][slot] = zeroLength;
    defined.zeroValue[tableClass][slot] = codes ? p[17] : 0;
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

// The frame header as the decoder takes it; usable only when it does.
struct JpegFrame {
  bool usable = false;
  uint64_t width = 0, height = 0;
  int count = 0, hMax = 1, vMax = 1;
  int id[4] = {}, h[4] = {}, v[4] = {};
};

JpegFrame jpegFrame(const unsigned char* p, size_t length) {
  JpegFrame f;
  if (length < 6) return f;
  f.height = be16(p + 1);
  f.width = be16(p + 3);
  f.count = p[5];
  if (f.count != 1 && f.count != 3 && f.count != 4) return f;
  if (length != 6 + 3 * static_cast<size_t>(f.count) || f.width == 0 || f.height == 0) return f;
  for (int i = 0; i < f.count; ++i) {
    f.id[i] = p[6 + 3 * i];
    f.h[i] = p[7 + 3 * i] >> 4;
    f.v[i] = p[7 + 3 * i] & 15;
    if (f.h[i] < 1 || f.h[i] > 4 || f.v[i] < 1 || f.v[i] > 4) return f;
    f.hMax = f.h[i] > f.hMax ? f.h[i] : f.hMax;
    f.vMax = f.v[i] > f.vMax ? f.v[i] : f.vMax;
  }
  for (int i = 0; i < f.count; ++i)
    if (f.hMax % f.h[i] || f.vMax % f.v[i]) return f;
  f.usable = true;
  return f;
}

// What one scan costs the decoder, in steps of a few nanoseconds, from the
// blocks the scan covers, the coefficients each may hold, and the data the
// scan holds (measured on the decoder: a step is about one Huffman symbol on
// its fast path in a sequential scan).
// - A block: 16 steps in a sequential scan (its inverse transform), 8 in a
//   progressive one.
// - A symbol: a step; 2 in a progressive scan's first pass over AC
//   coefficients (stored, not transformed at once). A block holds at most
//   one a coefficient of the scan's band. Each takes a bit of the scan's data
//   or more; past its end the decoder reads zeros, and every symbol is then
//   the code of all zeros of its table, which decides how many a block takes
//   (one when it ends the band). A refinement pass walks the whole band of
//   every block, a step a coefficient, whatever its data.
// - A symbol that misses the decoder's fast tables (10 bits or more with its
//   extra bits): 3 steps more. From the scan's data there is at most one a
//   10 bits it holds; past its end, every one when the code of all zeros is
//   such a symbol.
uint64_t jpegScanSteps(const unsigned char* p, bool progressive, const JpegFrame& frame, const JpegTables& tables,
                       size_t dataBytes) {
  if (!frame.usable) return 0; // the decoder refuses the frame
  const int components = p[0];
  const unsigned spectralStart = p[1 + 2 * components], spectralEnd = p[2 + 2 * components];
  const unsigned approximationHigh = p[3 + 2 * components] >> 4;
  if (progressive && spectralEnd < spectralStart) return 0; // the decoder refuses the scan
  const bool refinement = progressive && approximationHigh != 0;
  const bool usesDc = !progressive || (spectralStart == 0 && !refinement);
  const bool usesAc = !progressive || spectralStart != 0;
  const uint64_t band = !progressive ? 63 : spectralStart == 0 ? 0 : spectralEnd - spectralStart + 1;
  const uint64_t symbolSteps = progressive && !refinement && spectralStart != 0 ? 2 : 1;
  uint64_t blocks = 0, zerosPerBlock = 0, slowZerosPerBlock = 0;
  for (int i = 0; i < components; ++i) {
    int k = 0;
    while (k < frame.count && frame.id[k] != p[1 + 2 * i]) ++k;
    if (k == frame.count) return 0; // the decoder refuses the scan
    const unsigned dc = p[2 + 2 * i] >> 4, ac = p[2 + 2 * i] & 15;
    const unsigned acValue = tables.zeroValue[1][ac], acRun = acValue >> 4, acSize = acValue & 15;
    // Past the data: a value of no size but the 16 zeros ends the band
    // (after the bits of its run in a progressive scan); the 16 zeros move
    // on by 16, any other value by its run and one.
    const uint64_t acSymbols = acSize == 0 && acValue != 0xF0 ? 1 : acValue == 0xF0 ? (band + 15) / 16
                                                                                    : (band + acRun) / (acRun + 1);
    const bool dcSlow = tables.zeroLength[0][dc] + tables.zeroValue[0][dc] >= 10;
    const bool acSlow = tables.zeroLength[1][ac] + (acSize ? acSize : acRun) >= 10;
    const uint64_t zeros = (usesDc ? 1 : 0) + (usesAc ? acSymbols : 0);
    const uint64_t slowZeros = (usesDc && dcSlow ? 1 : 0) + (usesAc && acSlow ? acSymbols : 0);
    zerosPerBlock = zeros > zerosPerBlock ? zeros : zerosPerBlock;
    slowZerosPerBlock = slowZeros > slowZerosPerBlock ? slowZeros : slowZerosPerBlock;
    const uint64_t hMax = static_cast<uint64_t>(frame.hMax), vMax = static_cast<uint64_t>(frame.vMax);
    const uint64_t h = static_cast<uint64_t>(frame.h[k]), v = static_cast<uint64_t>(frame.v[k]);
    if (components == 1) {
      // One component: its own blocks, row by row.
      const uint64_t x = (frame.width * h + hMax - 1) / hMax, y = (frame.height * v + vMax - 1) / vMax;
      blocks = ((x + 7) / 8) * ((y + 7) / 8);
    } else {
      // Interleaved: every unit of the largest sampling, h x v blocks each.
      blocks += ((frame.width + 8 * hMax - 1) / (8 * hMax)) * ((frame.height + 8 * vMax - 1) / (8 * vMax)) * h * v;
    }
  }
  const uint64_t dataBits = static_cast<uint64_t>(dataBytes) * 8;
  const uint64_t most = blocks * ((usesDc ? 1 : 0) + band);
  const auto atMost = [&](uint64_t a, uint64_t b) { return a < b ? a : b; };
  const uint64_t symbols = refinement ? most : atMost(most, dataBits + 1 + blocks * zerosPerBlock);
  const uint64_t slow = atMost(symbols, dataBits / 10 + 1 + blocks * slowZerosPerBlock);
  return blocks * (progressive ? 8 : 16) + symbols * symbolSteps + slow * 3;
}

// The frame headers the decoder does not take: what kind of JPEG each
// starts. Null for the ones it takes and for other markers.
const char* jpegFrameNotRead(unsigned marker) {
  switch (marker) {
  case 0xC3: return "a lossless JPEG: not read (only baseline and progressive ones are)";
  case 0xC5:
  case 0xC6:
  case 0xC7: return "a hierarchical JPEG: not read (only baseline and progressive ones are)";
  case 0xC9:
  case 0xCA:
  case 0xCB:
  case 0xCC: // arithmetic conditioning
  case 0xCD:
  case 0xCE:
  case 0xCF: return "an arithmetic-coded JPEG: not read (only Huffman-coded ones are)";
  default: return nullptr;
  }
}

} // namespace

size_t hvJpegStart(const unsigned char* d, size_t n) {
  size_t at = 0;
  if (n < 2 || d[at++] != 0xFF) return 0;
  while (at < n && d[at] == 0xFF) ++at;
  return at < n && d[at] == 0xD8 ? at + 1 : 0;
}

const char* hvJpegProblem(const unsigned char* d, size_t n, size_t at, char* text, size_t textSize,
                          uint64_t& decodeSteps) {
  decodeSteps = 0;
  JpegTables defined;
  JpegFrame frameHeader;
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
    if (const char* notRead = jpegFrameNotRead(marker)) return notRead;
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
      frameHeader = jpegFrame(body, length - 2);
    }
    skipToMarker = !frame;
    at += length;
    if (marker != 0xDA) continue;
    // A scan's coded data: 0xFF is followed by a stuffed 0 or a restart
    // marker inside it; any other marker ends it (after any fill bytes).
    const size_t dataStart = at;
    bool lastScan = false;
    for (;;) {
      const void* ff = at < n ? memchr(d + at, 0xFF, n - at) : nullptr;
      if (!ff) { // the data runs to the end of the file
        at = n;
        lastScan = true;
        break;
      }
      at = static_cast<size_t>(static_cast<const unsigned char*>(ff) - d);
      size_t k = at + 1;
      while (k < n && d[k] == 0xFF) ++k;
      if (k >= n) {
        lastScan = true;
        break;
      }
      if (d[k] != 0x00 && (d[k] < 0xD0 || d[k] > 0xD7)) break;
      at = k + 1;
    }
    decodeSteps += jpegScanSteps(body, progressive, frameHeader, defined, at - dataStart);
    if (lastScan) return nullptr;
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
  // The decoder takes the header chunk only first, after any CgBI chunks
  // (some phone cameras write theirs before it).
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
    if (type == pngType('C', 'g', 'B', 'I'))
      layout.headerless = true;
    else
      first = false;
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

// ---- BMP -------------------------------------------------------------------------
// stb_image sizes the palette of an OS/2 BMP (a 12-byte header, 3 bytes an
// entry) as if the header took 24 bytes: it reads 4 entries too few, none of
// a palette of 4 or fewer, and the pixels that name the rest get entries it
// never wrote. Twelve bytes between the palette and the pixels, with the
// pixels' offset moved past them, make its count right; it skips them.

std::vector<unsigned char> hvBmpWithOs2PaletteSized(const unsigned char* d, size_t n) {
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return {};
  const auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
           static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
  };
  const uint32_t offset = le32(10), headerSize = le32(14);
  const unsigned bits = static_cast<unsigned>(d[24]) | static_cast<unsigned>(d[25]) << 8;
  // Only where the decoder reads a palette of entries (fewer than 16 bits a
  // pixel) and there is one (an offset past the header, inside the file).
  if (headerSize != 12 || bits >= 16 || offset <= 26 || offset > n || offset > 0x7FFFFFFFu - 12) return {};
  std::vector<unsigned char> out(d, d + offset);
  out.insert(out.end(), 12, 0);
  out.insert(out.end(), d + offset, d + n);
  const uint32_t moved = offset + 12;
  for (int i = 0; i < 4; ++i) out[10 + i] = static_cast<unsigned char>(moved >> (8 * i));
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
