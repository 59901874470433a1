#pragma once
// Image files made to attack the image decoder: headers that claim sizes no
// texture can have, in a few bytes, and whole images one pixel past the
// context's texture limit.

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hostile {

inline void be16(std::string& s, uint32_t v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
inline void be32(std::string& s, uint32_t v) {
  be16(s, v >> 16);
  be16(s, v & 0xFFFF);
}
inline void le16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void le32(std::string& s, uint32_t v) {
  le16(s, v & 0xFFFF);
  le16(s, v >> 16);
}

// Start of image, a baseline frame header of three components, end of
// image: no tables, no scan.
inline std::string jpegHeader(int width, int height) {
  std::string s("\xFF\xD8\xFF\xC0", 4);
  be16(s, 17);
  s += '\x08';
  be16(s, static_cast<uint32_t>(height));
  be16(s, static_cast<uint32_t>(width));
  s += '\x03';
  for (char id = 1; id <= 3; ++id) s += std::string{id, '\x11', '\x00'};
  s += std::string("\xFF\xD9", 2);
  return s;
}

// Start of image, a Huffman table whose sixteen counts are all 255: 4080
// codes for a table of 256, then end of image. 25 bytes.
inline std::string jpegHuffmanOverflow() {
  std::string s("\xFF\xD8\xFF\xC4", 4);
  be16(s, 19);
  s += '\x00';
  s += std::string(16, '\xFF');
  s += std::string("\xFF\xD9", 2);
  return s;
}

// A whole one-pixel grey JPEG: quantisation table, one-code Huffman tables
// (DC difference 0, end of block), one scan of one byte; then whatever
// follows the scan (tail) and end of image.
inline std::string jpegOnePixel(const std::string& tail = std::string()) {
  std::string s("\xFF\xD8\xFF\xDB", 4);
  be16(s, 67);
  s += '\x00';
  s += std::string(64, '\x01');
  s += std::string("\xFF\xC0", 2);
  be16(s, 11);
  s += std::string("\x08\x00\x01\x00\x01\x01\x01\x11\x00", 9);
  for (char tableClass : {'\x00', '\x10'}) {
    s += std::string("\xFF\xC4", 2);
    be16(s, 2 + 17 + 1);
    s += tableClass;
    s += '\x01';
    s += std::string(15, '\x00');
    s += '\x00';
  }
  s += std::string("\xFF\xDA", 2);
  be16(s, 8);
  s += std::string("\x01\x01\x00\x00\x3F\x00", 6);
  s += '\x00'; // DC code 0, end-of-block code 0
  s += tail;
  s += std::string("\xFF\xD9", 2);
  return s;
}

// A DC Huffman table segment of count codes: up to 255 of length 8, the rest
// of length 9, which the code space holds.
inline std::string jpegHuffmanSegment(int count) {
  std::string s("\xFF\xC4", 2);
  be16(s, static_cast<uint32_t>(2 + 17 + count));
  s += '\x00';
  for (int length = 1; length <= 16; ++length)
    s += static_cast<char>(length == 8 ? (count < 255 ? count : 255) : (length == 9 && count > 255 ? count - 255 : 0));
  s += std::string(static_cast<size_t>(count), '\x00');
  return s;
}

// A PNG chunk with a zero CRC (the decoder does not check it).
inline std::string pngChunk(const char* type, const std::string& data) {
  std::string s;
  be32(s, static_cast<uint32_t>(data.size()));
  return s + type + data + std::string(4, '\0');
}

// A one-pixel RGB PNG whose compressed data is the given bytes.
inline std::string pngWithData(const std::string& idat) {
  std::string header;
  be32(header, 1);
  be32(header, 1);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat) +
         pngChunk("IEND", "");
}

// The signature and the header chunk of an 8-bit RGB image, nothing more.
inline std::string pngHeader(int width, int height) {
  std::string s("\x89PNG\r\n\x1A\n", 8);
  be32(s, 13);
  s += "IHDR";
  be32(s, static_cast<uint32_t>(width));
  be32(s, static_cast<uint32_t>(height));
  s += std::string("\x08\x02\x00\x00\x00", 5);
  be32(s, 0); // the decoder does not check the CRC
  return s;
}

// A Radiance header alone: its lines up to the one of the sides.
inline std::string hdrHeaderLines(int width, int height) {
  return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) +
         "\n";
}

// A Radiance header and two flat pixels (8 bytes), whatever the sides claim.
inline std::string hdrHeaderAndTwoPixels(int width, int height) {
  return hdrHeaderLines(width, height) + std::string(8, '\x80');
}

// A whole 24-bit BMP, grey, rows padded to four bytes.
inline std::string bmp(int width, int height) {
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = row * static_cast<uint32_t>(height);
  std::string s("BM");
  le32(s, 54 + pixels);
  le32(s, 0);
  le32(s, 54);
  le32(s, 40);
  le32(s, static_cast<uint32_t>(width));
  le32(s, static_cast<uint32_t>(height));
  le16(s, 1);
  le16(s, 24);
  for (int i = 0; i < 6; ++i) le32(s, 0);
  s += std::string(pixels, '\x80');
  return s;
}

// ---- JPEG from its parts ------------------------------------------------------
// As tests/native_readers/gen_fixtures.py builds them: one-code Huffman tables
// (DC code 0 for a value category, AC code 0 for end of block).

inline std::string jpegSegment(unsigned marker, const std::string& body) {
  std::string s{'\xFF', static_cast<char>(marker)};
  be16(s, static_cast<uint32_t>(2 + body.size()));
  return s + body;
}

inline std::string jpegDqt(bool sixteen = false, uint32_t value = 1) {
  std::string body(1, sixteen ? '\x10' : '\x00');
  for (int i = 0; i < 64; ++i) {
    if (sixteen)
      be16(body, value);
    else
      body += static_cast<char>(value);
  }
  return jpegSegment(0xDB, body);
}

// A table of one code, 0 of length 1, standing for value.
inline std::string jpegDht(int tableClass, int slot, int value = 0) {
  std::string body{static_cast<char>(tableClass << 4 | slot), '\x01'};
  return jpegSegment(0xC4, body + std::string(15, '\0') + static_cast<char>(value));
}

inline std::string jpegFrame(int width, int height, int components = 1, unsigned marker = 0xC0) {
  std::string body(1, '\x08');
  be16(body, static_cast<uint32_t>(height));
  be16(body, static_cast<uint32_t>(width));
  body += static_cast<char>(components);
  for (int i = 1; i <= components; ++i) body += std::string{static_cast<char>(i), '\x11', '\x00'};
  return jpegSegment(marker, body);
}

// tables: (DC slot, AC slot) per component, from component 1.
inline std::string jpegScan(const std::vector<std::pair<int, int>>& tables, int spectralStart = 0,
                            int spectralEnd = 63, int approximation = 0) {
  std::string body(1, static_cast<char>(tables.size()));
  for (size_t i = 0; i < tables.size(); ++i)
    body += std::string{static_cast<char>(i + 1), static_cast<char>(tables[i].first << 4 | tables[i].second)};
  body += std::string{static_cast<char>(spectralStart), static_cast<char>(spectralEnd),
                      static_cast<char>(approximation)};
  return jpegSegment(0xDA, body);
}

// count blocks, each the DC code, dcBits one bits (the largest difference of
// that category) and, with eob, end of block; 0xFF bytes stuffed.
inline std::string jpegBlocks(int count, int dcBits = 0, bool eob = true) {
  std::string bits;
  for (int i = 0; i < count; ++i) bits += "0" + std::string(static_cast<size_t>(dcBits), '1') + (eob ? "0" : "");
  bits += std::string((8 - bits.size() % 8) % 8, '1');
  std::string out;
  for (size_t i = 0; i < bits.size(); i += 8) {
    const unsigned byte = static_cast<unsigned>(std::stoul(bits.substr(i, 8), nullptr, 2));
    out += static_cast<char>(byte);
    if (byte == 0xFF) out += '\0';
  }
  return out;
}

// A whole grey baseline JPEG of one component (every block DC 0), with a
// JFIF segment; padding goes after that segment or after the frame header.
inline std::string jpegGrey(int width, int height, const std::string& afterApp0 = std::string(),
                            const std::string& afterFrame = std::string(), std::pair<int, int> tables = {0, 0}) {
  const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
  const std::string jfif = jpegSegment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  return std::string("\xFF\xD8", 2) + jfif + afterApp0 + jpegDqt() + jpegFrame(width, height) + afterFrame +
         jpegDht(0, 0) + jpegDht(1, 0) + jpegScan({tables}) + jpegBlocks(blocks) + std::string("\xFF\xD9", 2);
}

// A grey progressive JPEG: a first DC scan, an AC scan (end of band in every
// block) and, with a point transform, a DC refinement scan, each naming the
// table slots given. Only DC table 0 and AC table 0 are defined.
inline std::string jpegProgressive(int width, int height, std::pair<int, int> firstTables = {0, 1},
                                   std::pair<int, int> acTables = {0, 0}, int point = 0, int dcCategory = 0) {
  const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
  std::string s = std::string("\xFF\xD8", 2) + jpegDqt() + jpegFrame(width, height, 1, 0xC2);
  s += jpegDht(0, 0, dcCategory) + jpegDht(1, 0);
  s += jpegScan({firstTables}, 0, 0, point) + jpegBlocks(blocks, dcCategory, false);
  s += jpegScan({acTables}, 1, 63, point) + jpegBlocks(blocks, 0, false);
  if (point) s += jpegScan({{2, 3}}, 0, 0, point << 4 | (point - 1)) + std::string((blocks + 7) / 8, '\0');
  return s + std::string("\xFF\xD9", 2);
}

// A table of one code, length bits of 0, standing for value.
inline std::string jpegDhtLong(int tableClass, int slot, int value, int length) {
  std::string body{static_cast<char>(tableClass << 4 | slot)};
  for (int i = 1; i <= 16; ++i) body += static_cast<char>(i == length ? 1 : 0);
  return jpegSegment(0xC4, body + static_cast<char>(value));
}

// A baseline JPEG of scans scans, each of every component and no coded data
// (the decoder reads zeros past it). codeLength: tables of one code that
// long, DC category 0 and AC run 0 size 1, so that every block past the data
// decodes all its 63 coefficients.
inline std::string jpegScans(int width, int height, int components, int scans, int codeLength = 0) {
  std::string s = std::string("\xFF\xD8", 2) + jpegDqt() + jpegFrame(width, height, components) +
                  (codeLength ? jpegDhtLong(0, 0, 0, codeLength) + jpegDhtLong(1, 0, 1, codeLength)
                              : jpegDht(0, 0) + jpegDht(1, 0));
  const std::string scan = jpegScan(std::vector<std::pair<int, int>>(static_cast<size_t>(components), {0, 0}));
  for (int i = 0; i < scans; ++i) s += scan + '\0';
  return s + std::string("\xFF\xD9", 2);
}

// Two blocks whose DC differences (+32767 each) sum past what a 16-bit
// quantisation value of 65535 keeps in an int.
inline std::string jpegDcOverflow() {
  return std::string("\xFF\xD8", 2) + jpegDqt(true, 0xFFFF) + jpegFrame(16, 8) + jpegDht(0, 0, 15) + jpegDht(1, 0) +
         jpegScan({{0, 0}}) + jpegBlocks(2, 15) + std::string("\xFF\xD9", 2);
}

// ---- a photo as a JPEG ----------------------------------------------------------
// As tests/native_readers/gen_fixtures.py makes it: 2048 x 2048, 4:2:0
// sampling, blocks whose coefficients fall off with frequency as a photo's
// do, tables of the usual counts with values of short runs and small sizes
// first.

class JpegBits {
public:
  void put(uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | ((bits >> i) & 1));
      if (++filled_ == 8) emit();
    }
  }
  // The coded data, its last byte filled with ones, 0xFF bytes stuffed.
  std::string finish() {
    while (filled_) put(1, 1);
    return out_;
  }

private:
  void emit() {
    out_ += static_cast<char>(byte_);
    if (byte_ == 0xFF) out_ += '\0';
    byte_ = 0;
    filled_ = 0;
  }
  std::string out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

struct JpegCodes {
  uint32_t code[256] = {};
  int length[256] = {};
  JpegCodes(const uint8_t (&counts)[16], const std::vector<uint8_t>& values) {
    uint32_t next = 0;
    size_t i = 0;
    for (int l = 1; l <= 16; ++l, next <<= 1)
      for (int k = 0; k < counts[l - 1]; ++k, ++next, ++i) {
        code[values[i]] = next;
        length[values[i]] = l;
      }
  }
};

inline const uint8_t (&photoDcCounts())[16] {
  static const uint8_t counts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  return counts;
}
inline const uint8_t (&photoAcCounts())[16] {
  static const uint8_t counts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
  return counts;
}

inline std::vector<uint8_t> photoAcValues() {
  std::vector<uint8_t> v{0x00, 0xF0};
  for (int r = 0; r < 16; ++r)
    for (int size = 1; size <= 10; ++size) v.push_back(static_cast<uint8_t>(r << 4 | size));
  const auto key = [](int x) { return x == 0 ? 2 : x == 0xF0 ? 40 : 3 * (x >> 4) + (x & 15); };
  std::sort(v.begin(), v.end(),
            [&](uint8_t a, uint8_t b) { return std::make_pair(key(a), a) < std::make_pair(key(b), b); });
  return v;
}

inline void putMagnitude(JpegBits& bits, const JpegCodes& codes, int run, int value) {
  int size = 0;
  for (int m = value < 0 ? -value : value; m; m >>= 1) ++size;
  bits.put(codes.code[run << 4 | size], codes.length[run << 4 | size]);
  if (size) bits.put(static_cast<uint32_t>(value > 0 ? value : value + (1 << size) - 1), size);
}

inline void putBand(JpegBits& bits, const JpegCodes& ac, const std::vector<int>& coefs, int start, int end) {
  int run = 0;
  for (int k = start; k <= end; ++k) {
    if (!coefs[static_cast<size_t>(k)]) {
      ++run;
      continue;
    }
    for (; run >= 16; run -= 16) bits.put(ac.code[0xF0], ac.length[0xF0]);
    putMagnitude(bits, ac, run, coefs[static_cast<size_t>(k)]);
    run = 0;
  }
  if (run) bits.put(ac.code[0], ac.length[0]); // end of band
}

// Progressive in 10 scans (DC by halves, bands of luma, each chroma whole,
// the DC's last bit), or sequential in one; both decode alike.
inline std::string jpegPhoto(bool progressive) {
  std::vector<uint8_t> dcValues;
  for (uint8_t i = 0; i < 12; ++i) dcValues.push_back(i);
  const std::vector<uint8_t> acValues = photoAcValues();
  const JpegCodes dcCodes(photoDcCounts(), dcValues), ac(photoAcCounts(), acValues);
  std::vector<std::vector<int>> patterns;
  uint32_t state = 1;
  const auto rnd = [&]() {
    state = static_cast<uint32_t>((uint64_t(state) * 1103515245u + 12345u) & 0x7FFFFFFF);
    return state >> 8;
  };
  for (int p = 0; p < 64; ++p) {
    std::vector<int> coefs(64, 0);
    for (int k = 1; k < 64; ++k) {
      if (rnd() % 1000 < (700u >> (k / 6))) {
        const int value = 1 + static_cast<int>(rnd() % (1 + (40u >> (k / 8))));
        coefs[static_cast<size_t>(k)] = (rnd() & 1) ? value : -value;
      }
    }
    patterns.push_back(coefs);
  }
  const auto pattern = [&](int c, int bx, int by) -> const std::vector<int>& {
    return patterns[static_cast<size_t>((bx * 131 + by * 71 + c * 29) % 64)];
  };
  const auto dcOf = [](int c, int bx, int by) { return (bx * 7 + by * 3 + c * 11) % 97 - 48; };
  // Every block in interleaved order: (component, block x, block y).
  const auto eachMcuBlock = [](const std::function<void(int, int, int)>& f) {
    for (int my = 0; my < 128; ++my)
      for (int mx = 0; mx < 128; ++mx) {
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 2; ++x) f(0, 2 * mx + x, 2 * my + y);
        f(1, mx, my);
        f(2, mx, my);
      }
  };
  const auto dcScan = [&](int shift, bool withAc) {
    JpegBits bits;
    int pred[3] = {};
    eachMcuBlock([&](int c, int bx, int by) {
      const int dc = dcOf(c, bx, by) >> shift;
      putMagnitude(bits, dcCodes, 0, dc - pred[c]);
      pred[c] = dc;
      if (withAc) putBand(bits, ac, pattern(c, bx, by), 1, 63);
    });
    return bits.finish();
  };
  const auto bandScan = [&](int c, int start, int end) {
    JpegBits bits;
    const int side = c == 0 ? 256 : 128;
    for (int by = 0; by < side; ++by)
      for (int bx = 0; bx < side; ++bx) putBand(bits, ac, pattern(c, bx, by), start, end);
    return bits.finish();
  };
  const auto sos = [](const std::string& components, int start, int end, int approximation) {
    std::string body(1, static_cast<char>(components.size()));
    for (char c : components) body += std::string{c, '\0'};
    return jpegSegment(0xDA, body + std::string{static_cast<char>(start), static_cast<char>(end),
                                                static_cast<char>(approximation)});
  };
  std::string frame("\x08", 1);
  be16(frame, 2048);
  be16(frame, 2048);
  frame += std::string("\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 10);
  std::string dht(1, '\x00');
  dht += std::string(reinterpret_cast<const char*>(photoDcCounts()), 16) +
         std::string(reinterpret_cast<const char*>(dcValues.data()), dcValues.size());
  std::string aht(1, '\x10');
  aht += std::string(reinterpret_cast<const char*>(photoAcCounts()), 16) +
         std::string(reinterpret_cast<const char*>(acValues.data()), acValues.size());
  const std::string jfif = jpegSegment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  std::string s = std::string("\xFF\xD8", 2) + jfif + jpegDqt(false, 8) +
                  jpegSegment(progressive ? 0xC2 : 0xC0, frame) + jpegSegment(0xC4, dht) + jpegSegment(0xC4, aht);
  const std::string all("\x01\x02\x03", 3);
  if (!progressive) return s + sos(all, 0, 63, 0) + dcScan(0, true) + std::string("\xFF\xD9", 2);
  s += sos(all, 0, 0, 0x01) + dcScan(1, false);
  static const int lumaBands[6][2] = {{1, 2}, {3, 5}, {6, 9}, {10, 20}, {21, 40}, {41, 63}};
  for (const auto& band : lumaBands) s += sos("\x01", band[0], band[1], 0) + bandScan(0, band[0], band[1]);
  for (int c = 1; c <= 2; ++c) s += sos(std::string(1, static_cast<char>(c + 1)), 1, 63, 0) + bandScan(c, 1, 63);
  JpegBits low;
  eachMcuBlock([&](int c, int bx, int by) { low.put(static_cast<uint32_t>(dcOf(c, bx, by) & 1), 1); });
  return s + sos(all, 0, 0, 0x10) + low.finish() + std::string("\xFF\xD9", 2);
}

// ---- PNG from its parts -----------------------------------------------------------

inline uint32_t adler32(const std::string& data) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// data in a zlib stream of stored blocks.
inline std::string zlibStored(const std::string& data) {
  std::string s("\x78\x01", 2);
  size_t at = 0;
  do {
    const size_t size = std::min<size_t>(data.size() - at, 65535);
    s += static_cast<char>(at + size == data.size() ? 1 : 0);
    le16(s, static_cast<uint32_t>(size));
    le16(s, static_cast<uint32_t>(~size & 0xFFFF));
    s += data.substr(at, size);
    at += size;
  } while (at < data.size());
  be32(s, adler32(data));
  return s;
}

// count zero bytes in a zlib stream of one fixed-code block: a literal 0,
// then copies of 258 bytes at distance 1 (13 bits each), literals for the rest.
inline std::string zlibZeros(size_t count) {
  std::string s("\x78\x01", 2);
  uint32_t buffer = 0;
  int filled = 0;
  const auto bits = [&](uint32_t value, int length) { // least significant first
    buffer |= value << filled;
    filled += length;
    while (filled >= 8) {
      s += static_cast<char>(buffer & 0xFF);
      buffer >>= 8;
      filled -= 8;
    }
  };
  const auto code = [&](uint32_t value, int length) { // Huffman codes go most significant first
    for (int i = length - 1; i >= 0; --i) bits((value >> i) & 1, 1);
  };
  bits(1, 1); // last block
  bits(1, 2); // fixed codes
  size_t left = count;
  code(0x30, 8); // literal 0
  --left;
  for (; left >= 258; left -= 258) {
    code(0xC5, 8); // length 258
    code(0, 5);    // distance 1
  }
  for (; left > 0; --left) code(0x30, 8);
  code(0, 7); // end of block
  if (filled) bits(0, 8 - filled);
  be32(s, ((count % 65521) << 16) | 1); // over zeros a stays 1 and b adds it each byte
  return s;
}

// A PNG of the given chunks: header (8-bit samples), chunksBefore, one IDAT
// chunk per entry of idats, end.
inline std::string png(int width, int height, int colour, const std::vector<std::string>& idats,
                       int interlace = 0, const std::string& chunksBefore = std::string()) {
  std::string header;
  be32(header, static_cast<uint32_t>(width));
  be32(header, static_cast<uint32_t>(height));
  header += std::string{'\x08', static_cast<char>(colour), '\0', '\0', static_cast<char>(interlace)};
  std::string s = std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + chunksBefore;
  for (const std::string& idat : idats) s += pngChunk("IDAT", idat);
  return s + pngChunk("IEND", "");
}

// A PNG whose CgBI chunk comes before its header, as some phone cameras
// write them: 8-bit samples, its data deflated without a zlib header (the
// checksum after it stays: the decoder wants bytes past the last code).
inline std::string pngCgbiFirst(int width, int height, int colour, const std::string& zlibData) {
  std::string header;
  be32(header, static_cast<uint32_t>(width));
  be32(header, static_cast<uint32_t>(height));
  header += std::string{'\x08', static_cast<char>(colour), '\0', '\0', '\0'};
  return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("CgBI", std::string("\x50\x00\x20\x06", 4)) +
         pngChunk("IHDR", header) + pngChunk("IDAT", zlibData.substr(2)) + pngChunk("IEND", "");
}

// An 8-bit palette PNG of side x side pixels, every one naming index, of a
// palette of entries colours.
inline std::string pngPalette(int side, int entries, int index) {
  std::string palette;
  for (int i = 0; i < entries; ++i)
    palette += std::string{static_cast<char>(40 * i + 20), static_cast<char>(200 - 30 * i), '\x5A'};
  std::string rows;
  for (int y = 0; y < side; ++y) rows += '\0' + std::string(static_cast<size_t>(side), static_cast<char>(index));
  std::string header;
  be32(header, static_cast<uint32_t>(side));
  be32(header, static_cast<uint32_t>(side));
  header += std::string("\x08\x03\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("PLTE", palette) +
         pngChunk("IDAT", zlibStored(rows)) + pngChunk("IEND", "");
}

// The filtered rows of an 8-bit grey-128 image of channels samples a pixel,
// interlaced by Adam7 (filter 0 on every row).
inline std::string adam7Rows(int width, int height, int channels) {
  static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::string out;
  for (const auto& p : passes) {
    const int w = (width - p[0] + p[2] - 1) / p[2], h = (height - p[1] + p[3] - 1) / p[3];
    if (w <= 0 || h <= 0) continue;
    for (int y = 0; y < h; ++y) out += '\0' + std::string(static_cast<size_t>(w * channels), '\x80');
  }
  return out;
}

// ---- Radiance HDR and run-length BMP --------------------------------------------------

// One run-length scanline of width pixels (at most 127), each component one
// run of the value 0x80, the exponent 0x81: every pixel 1.0.
inline std::string hdrRleLine(int width) {
  std::string s{'\x02', '\x02', static_cast<char>(width >> 8), static_cast<char>(width & 0xFF)};
  for (int component = 0; component < 4; ++component)
    s += std::string{static_cast<char>(0x80 | width), static_cast<char>(component < 3 ? 0x80 : 0x81)};
  return s;
}

// An 8-bit run-length BMP: each row one run and end of line.
inline std::string bmpRle8(int width, int height) {
  std::string pixels;
  for (int y = 0; y < height; ++y) pixels += std::string{static_cast<char>(width), '\x07', '\0', '\0'};
  pixels += std::string("\0\x01", 2);
  const uint32_t offset = 54 + 1024;
  std::string s("BM");
  le32(s, offset + static_cast<uint32_t>(pixels.size()));
  le32(s, 0);
  le32(s, offset);
  le32(s, 40);
  le32(s, static_cast<uint32_t>(width));
  le32(s, static_cast<uint32_t>(height));
  le16(s, 1);
  le16(s, 8);
  le32(s, 1); // run-length, 8 bits
  le32(s, static_cast<uint32_t>(pixels.size()));
  for (int i = 0; i < 4; ++i) le32(s, 0);
  for (int i = 0; i < 256; ++i) s += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), '\0'};
  return s + pixels;
}

// A BMP: a header of 40, 108 or 124 bytes (masks: BITFIELDS) or an OS/2
// one of 12 (palette entries of 3 bytes); rows (top first) of pixel bytes as
// they stand, padded to 4 bytes; topDown: a negative height.
struct BmpShape {
  int width, height, bits;
  int header = 40;
  std::vector<uint32_t> palette; // 0xRRGGBB
  bool topDown = false;
  std::vector<std::string> rows; // empty: a pattern
  std::vector<uint32_t> masks;   // red, green, blue, alpha
};

inline std::string bmpOf(const BmpShape& b) {
  std::vector<std::string> rows = b.rows;
  if (rows.empty()) {
    for (int y = 0; y < b.height; ++y) {
      std::string row;
      for (int x = 0; x < (b.width * b.bits + 7) / 8; ++x) row += static_cast<char>((x * 37 + y * 101 + 11) & 0xFF);
      rows.push_back(row);
    }
  }
  std::string pixels;
  for (int i = 0; i < b.height; ++i) {
    const std::string& row = rows[static_cast<size_t>(b.topDown ? i : b.height - 1 - i)];
    pixels += row + std::string((4 - row.size() % 4) % 4, '\0');
  }
  std::string info, table;
  if (b.header == 12) {
    le32(info, 12);
    le16(info, static_cast<uint32_t>(b.width));
    le16(info, static_cast<uint32_t>(b.height));
    le16(info, 1);
    le16(info, static_cast<uint32_t>(b.bits));
  } else {
    le32(info, static_cast<uint32_t>(b.header));
    le32(info, static_cast<uint32_t>(b.width));
    le32(info, static_cast<uint32_t>(b.topDown ? -b.height : b.height));
    le16(info, 1);
    le16(info, static_cast<uint32_t>(b.bits));
    le32(info, b.masks.empty() ? 0 : 3);
    le32(info, static_cast<uint32_t>(pixels.size()));
    le32(info, 0);
    le32(info, 0);
    le32(info, static_cast<uint32_t>(b.palette.size()));
    le32(info, 0);
    if (b.header >= 108) {
      for (size_t i = 0; i < 4; ++i) le32(info, i < b.masks.size() ? b.masks[i] : 0);
      info += std::string(static_cast<size_t>(b.header) - 56, '\0');
    } else if (!b.masks.empty()) {
      for (size_t i = 0; i < 3; ++i) le32(info, b.masks[i]);
    }
  }
  for (uint32_t c : b.palette) {
    table += std::string{static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                         static_cast<char>((c >> 16) & 0xFF)};
    if (b.header != 12) table += '\0';
  }
  const uint32_t offset = static_cast<uint32_t>(14 + info.size() + table.size());
  std::string s("BM");
  le32(s, offset + static_cast<uint32_t>(pixels.size()));
  le32(s, 0);
  le32(s, offset);
  return s + info + table + pixels;
}

// n colours, none alike.
inline std::vector<uint32_t> bmpPalette(int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i)
    out.push_back(static_cast<uint32_t>(((60 + 12 * i) & 0xFF) << 16 | ((250 - 15 * i) & 0xFF) << 8 |
                                        ((16 * i + 5) & 0xFF)));
  return out;
}

#ifndef GL_MAX_CUBE_MAP_TEXTURE_SIZE
#define GL_MAX_CUBE_MAP_TEXTURE_SIZE 0x851C
#endif

// The current context's limit on a 2-D texture's side.
inline int maxTextureSide() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side;
}

} // namespace hostile
