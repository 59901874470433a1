// The core library's font refuses broken TrueType files before it bakes
// them: copies of DejaVu Sans, each broken in one way, are written to a
// file and loaded; every one fails with its reason in the log, and the
// intact copy still bakes.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include <vorc/vorc.h>

namespace {

const char* const kDejaVu = "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";

// A font file in memory, with the reads and writes the cases need.
struct FontBytes {
  std::vector<uint8_t> b;

  uint32_t u16(size_t at) const { return uint32_t(b[at]) << 8 | b[at + 1]; }
  uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
  void put16(size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v >> 16);
    put16(at + 2, v & 0xFFFF);
  }
  // The directory record of a table.
  size_t record(const char* tag) const {
    for (size_t i = 0, n = u16(4); i < n; ++i)
      if (std::memcmp(&b[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
    ADD_FAILURE() << "no table " << tag;
    return 0;
  }
  size_t table(const char* tag) const { return u32(record(tag) + 8); }
  // The glyph of a character through the format 4 map for Windows Unicode.
  uint32_t glyph_of(uint32_t c) const {
    const size_t cmap = table("cmap");
    for (size_t i = 0, n = u16(cmap + 2); i < n; ++i) {
      const size_t rec = cmap + 4 + 8 * i;
      if (u16(rec) != 3 || u16(rec + 2) != 1) continue;
      const size_t m = cmap + u32(rec + 4);
      const size_t segs = u16(m + 6) / 2;
      for (size_t s = 0; s < segs; ++s) {
        const uint32_t end = u16(m + 14 + 2 * s), start = u16(m + 16 + 2 * segs + 2 * s);
        if (c < start || c > end) continue;
        const size_t rangeAt = m + 16 + 6 * segs + 2 * s;
        const uint32_t delta = u16(m + 16 + 4 * segs + 2 * s);
        if (u16(rangeAt) == 0) return (c + delta) & 0xFFFF;
        return u16(rangeAt + u16(rangeAt) + 2 * (c - start));
      }
    }
    return 0;
  }
  bool long_index() const { return u16(table("head") + 50) == 1; }
  // Where a glyph's index entry and its outline lie.
  size_t loca_entry(uint32_t g) const { return table("loca") + (long_index() ? 4 : 2) * g; }
  size_t outline(uint32_t g) const {
    const size_t at = loca_entry(g);
    return table("glyf") + (long_index() ? u32(at) : u16(at) * 2);
  }
};

FontBytes dejavu() {
  FontBytes f;
  FILE* file = std::fopen(kDejaVu, "rb");
  if (!file) return f;
  std::fseek(file, 0, SEEK_END);
  f.b.resize(size_t(std::ftell(file)));
  std::fseek(file, 0, SEEK_SET);
  if (std::fread(f.b.data(), 1, f.b.size(), file) != f.b.size()) f.b.clear();
  std::fclose(file);
  return f;
}

std::string temp_font_path() {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  char path[MAX_PATH];
  std::snprintf(path, sizeof(path), "%svorc_font_check_%lu.ttf", dir, GetCurrentProcessId());
  return path;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

struct BrokenFont {
  const char* what;
  std::function<void(FontBytes&)> breakIt;
  const char* reason; // the log line's end
};

} // namespace

TEST(CoreFontCheck, BrokenFontsAreRefusedWithTheirReason) {
  const FontBytes intact = dejavu();
  ASSERT_FALSE(intact.b.empty()) << kDejaVu;
  const uint32_t a = intact.glyph_of('A');
  ASSERT_NE(a, 0u);

  const BrokenFont cases[] = {
      {"cut to its header", [](FontBytes& f) { f.b.resize(11); }, "the file is too short for a font"},
      {"cut in half", [](FontBytes& f) { f.b.resize(f.b.size() / 2); }, "a table runs past the end"},
      {"a directory longer than the file", [](FontBytes& f) { f.put16(4, 0xFFFF); },
       "the table directory runs past the end"},
      {"a table offset past the end",
       [](FontBytes& f) { f.put32(f.record("glyf") + 8, uint32_t(f.b.size())); },
       "a table runs past the end"},
      {"a table whose end wraps 32 bits",
       [](FontBytes& f) {
         f.put32(f.record("hmtx") + 8, 0xFFFFFF00u);
         f.put32(f.record("hmtx") + 12, 0x200);
       },
       "a table runs past the end"},
      {"no glyph table", [](FontBytes& f) { std::memcpy(&f.b[f.record("glyf")], "gly_", 4); },
       "a table the baker needs is missing"},
      {"an unknown glyph index format", [](FontBytes& f) { f.put16(f.table("head") + 50, 2); },
       "the glyph index format is unknown"},
      {"more glyphs than the index holds", [](FontBytes& f) { f.put16(f.table("maxp") + 4, 0xFFFF); },
       "the glyph index is shorter than the glyph count"},
      {"more metrics than the table holds", [](FontBytes& f) { f.put16(f.table("hhea") + 34, 0xFFFF); },
       "the horizontal metrics are shorter than the glyph count"},
      {"no height", [](FontBytes& f) { f.put16(f.table("hhea") + 6, f.u16(f.table("hhea") + 4)); },
       "the font has no height"},
      {"character maps past the end",
       [](FontBytes& f) {
         const size_t cmap = f.table("cmap");
         for (size_t i = 0, n = f.u16(cmap + 2); i < n; ++i) f.put32(cmap + 8 + 8 * i, 0x7FFFFFF0u);
       },
       "the character map points past the end"},
      {"a glyph past the glyph table",
       [a](FontBytes& f) {
         const size_t next = f.loca_entry(a + 1);
         if (f.long_index()) f.put32(next, f.u32(f.record("glyf") + 12) + 64);
         else f.put16(next, (f.u32(f.record("glyf") + 12) + 64) / 2);
       },
       "a glyph lies outside the glyph table"},
      {"an inverted glyph box",
       [a](FontBytes& f) {
         const size_t g = f.outline(a);
         f.put16(g + 2, 0x7000); // xMin above xMax
       },
       "a glyph's box is inverted"},
      {"instructions longer than the glyph",
       [a](FontBytes& f) {
         const size_t g = f.outline(a);
         const size_t contours = f.u16(g);
         f.put16(g + 10 + 2 * contours, 0xFFFF);
       },
       "a glyph's outline runs past its end"},
      {"a map to glyphs past the glyph count", [](FontBytes& f) { f.put16(f.table("maxp") + 4, 3); },
       "the character map names a glyph the font lacks"},
      {"contours out of order",
       [a](FontBytes& f) {
         const size_t g = f.outline(a);
         ASSERT_GE(f.u16(g), 2u) << "A has two contours";
         f.put16(g + 10, f.u16(g + 12)); // the first ends where the second does
       },
       "a glyph's contours are out of order"},
      {"a composite glyph made of itself",
       [a](FontBytes& f) {
         const size_t g = f.outline(a);
         f.put16(g, 0xFFFF);     // one composite
         f.put16(g + 10, 2);     // x and y offsets as bytes, no more parts
         f.put16(g + 12, a);     // the part is the glyph itself
         f.put16(g + 14, 0);
       },
       "a composite glyph contains itself"},
  };

  const std::string path = temp_font_path();
  for (const BrokenFont& c : cases) {
    SCOPED_TRACE(c.what);
    FontBytes broken = intact;
    c.breakIt(broken);
    ASSERT_TRUE(write_file(path, broken.b));
    LogCapture log;
    vorc::Font* font = new vorc::Font();
    EXPECT_FALSE(font->stbttf_load_font_texture(nullptr, path.c_str(), 20, 512, 512));
    EXPECT_FALSE(font->is_loaded());
    EXPECT_TRUE(log.has(std::string("font ") + path + " refused: " + c.reason, vorc::LOG_ERROR))
        << (log.lines.empty() ? std::string("no log line") : log.lines.back().text);
    font->release(nullptr, nullptr);
  }

  // The intact copy, through the same file, bakes.
  ASSERT_TRUE(write_file(path, intact.b));
  vorc::Font* font = new vorc::Font();
  EXPECT_TRUE(font->stbttf_load_font_texture(nullptr, path.c_str(), 20, 512, 512));
  font->release(nullptr, nullptr);
  DeleteFileA(path.c_str());
}

TEST(CoreFontCheck, FilesAboveTheCapAreNotRead) {
  // A sparse file past the cap: refused by its size, before it is read.
  const std::string path = temp_font_path();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 32LL * 1024 * 1024 + 1;
  ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  CloseHandle(h);
  LogCapture log;
  vorc::Font* font = new vorc::Font();
  EXPECT_FALSE(font->stbttf_load_font_texture(nullptr, path.c_str(), 20, 512, 512));
  EXPECT_TRUE(log.has("font " + path + " is larger than 33554432 bytes", vorc::LOG_ERROR));
  font->release(nullptr, nullptr);
  DeleteFileA(path.c_str());
}
