#pragma once
// Image files made to attack the image decoder: headers that claim sizes no
// texture can have, in a few bytes, and whole images one pixel past the
// context's texture limit.

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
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

// A baseline JPEG of scans scans, each of every component and no coded data
// (the decoder reads zeros past it).
inline std::string jpegScans(int width, int height, int components, int scans) {
  std::string s = std::string("\xFF\xD8", 2) + jpegDqt() + jpegFrame(width, height, components) + jpegDht(0, 0) +
                  jpegDht(1, 0);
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
