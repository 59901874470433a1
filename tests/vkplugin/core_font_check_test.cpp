// The core library's font refuses broken TrueType files before it bakes
// them: copies of DejaVu Sans, each broken in one way, are written to a
// file and loaded; every one fails with its reason in the log, and the
// intact copy still bakes. Small fonts built here from outlines hold what
// the baker cannot draw safely or quickly at its size; each is refused
// at once. The machine's DejaVu and Liberation fonts pass the gate at every
// size from 12 to 400 pixels whose glyphs fit the texture, and bake.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestDriver.h"
#include "font_check.h"
#include <vorc/vorc.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "stb_truetype.h"
#pragma GCC diagnostic pop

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

FontBytes read_font(const char* path) {
  FontBytes f;
  FILE* file = std::fopen(path, "rb");
  if (!file) return f;
  std::fseek(file, 0, SEEK_END);
  f.b.resize(size_t(std::ftell(file)));
  std::fseek(file, 0, SEEK_SET);
  if (std::fread(f.b.data(), 1, f.b.size(), file) != f.b.size()) f.b.clear();
  std::fclose(file);
  return f;
}

FontBytes dejavu() { return read_font(kDejaVu); }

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

// A font of a few glyphs, each given as its outline bytes; glyph 0 is
// empty. Each of the baked characters 32..126 names one glyph.
struct TinyFont {
  int ascent = 1000, descent = 0;
  std::vector<std::vector<uint8_t>> glyphs{{}};
  uint16_t charGlyph[95] = {};

  static void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  }
  static void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
  }
  void map_all(uint16_t glyph) {
    for (uint16_t& g : charGlyph) g = glyph;
  }
  uint16_t add(const std::vector<uint8_t>& outline) {
    glyphs.push_back(outline);
    return uint16_t(glyphs.size() - 1);
  }
  // The file: the seven tables the baker reads, a format 6 character map.
  std::vector<uint8_t> bytes() const {
    const uint32_t count = uint32_t(glyphs.size());
    std::vector<uint8_t> cmap, head(54, 0), hhea(36, 0), hmtx, loca, glyf, maxp;
    put16(cmap, 0), put16(cmap, 1), put16(cmap, 3), put16(cmap, 1), put32(cmap, 12);
    put16(cmap, 6), put16(cmap, 10 + 2 * 95), put16(cmap, 0), put16(cmap, 32), put16(cmap, 95);
    for (uint16_t g : charGlyph) put16(cmap, g);
    head[1] = 1, head[18] = 0x04, head[51] = 1; // 1024 units to the em, long glyph index
    hhea[1] = 1, hhea[4] = uint8_t(ascent >> 8), hhea[5] = uint8_t(ascent);
    hhea[6] = uint8_t(descent >> 8), hhea[7] = uint8_t(descent);
    hhea[34] = uint8_t(count >> 8), hhea[35] = uint8_t(count);
    for (const std::vector<uint8_t>& g : glyphs) {
      put32(loca, uint32_t(glyf.size()));
      glyf.insert(glyf.end(), g.begin(), g.end());
      put16(hmtx, 500), put16(hmtx, 0);
    }
    put32(loca, uint32_t(glyf.size()));
    put32(maxp, 0x5000), put16(maxp, count);
    const char* const tags[] = {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"};
    const std::vector<uint8_t>* const tables[] = {&cmap, &head, &hhea, &hmtx, &loca, &glyf, &maxp};
    std::vector<uint8_t> out;
    put32(out, 0x00010000), put16(out, 7), put16(out, 0), put16(out, 0), put16(out, 0);
    uint32_t at = 12 + 16 * 7;
    for (int t = 0; t < 7; ++t) {
      out.insert(out.end(), tags[t], tags[t] + 4);
      put32(out, 0), put32(out, at), put32(out, uint32_t(tables[t]->size()));
      at += uint32_t((tables[t]->size() + 3) & ~size_t(3));
    }
    for (const std::vector<uint8_t>* t : tables) {
      out.insert(out.end(), t->begin(), t->end());
      while (out.size() & 3) out.push_back(0);
    }
    return out;
  }
};

struct Box {
  int x0, y0, x1, y1;
};
struct Point {
  int x, y;
  bool onCurve;
};

// One contour per entry of lastPoints, as the file lists them. Coordinates
// are two-byte steps, which the baker sums into shorts: any short is
// reached from any other.
std::vector<uint8_t> simple_glyph(Box box, const std::vector<int>& lastPoints,
                                  const std::vector<Point>& points) {
  std::vector<uint8_t> b;
  TinyFont::put16(b, uint32_t(lastPoints.size()));
  for (int v : {box.x0, box.y0, box.x1, box.y1}) TinyFont::put16(b, uint32_t(v) & 0xFFFF);
  for (int last : lastPoints) TinyFont::put16(b, uint32_t(last));
  TinyFont::put16(b, 0); // no instructions
  for (const Point& p : points) b.push_back(p.onCurve ? 1 : 0);
  int x = 0, y = 0;
  for (const Point& p : points) TinyFont::put16(b, uint32_t(p.x - x) & 0xFFFF), x = p.x;
  for (const Point& p : points) TinyFont::put16(b, uint32_t(p.y - y) & 0xFFFF), y = p.y;
  return b;
}

// One contour of points on the curve, all at the origin, as flags repeated
// 256 at a time: a glyph of many points in a few bytes.
std::vector<uint8_t> point_run_glyph(Box box, int points) {
  std::vector<uint8_t> b;
  TinyFont::put16(b, 1);
  for (int v : {box.x0, box.y0, box.x1, box.y1}) TinyFont::put16(b, uint32_t(v) & 0xFFFF);
  TinyFont::put16(b, uint32_t(points - 1));
  TinyFont::put16(b, 0); // no instructions
  for (int left = points; left > 0; left -= 256) {
    const int run = std::min(left, 256);
    // On the curve, x and y the same as before; repeated when run > 1.
    b.push_back(uint8_t(1 | 16 | 32 | (run > 1 ? 8 : 0)));
    if (run > 1) b.push_back(uint8_t(run - 1));
  }
  return b;
}

// The same part placed parts times, at the origin, scaled by scale/16384
// when scale is not 0.
std::vector<uint8_t> composite_glyph(Box box, uint16_t part, int parts, int scale = 0) {
  std::vector<uint8_t> b;
  TinyFont::put16(b, 0xFFFF);
  for (int v : {box.x0, box.y0, box.x1, box.y1}) TinyFont::put16(b, uint32_t(v) & 0xFFFF);
  for (int i = 0; i < parts; ++i) {
    // Offsets as words, placed by them; a scale; more parts.
    TinyFont::put16(b, 1 | 2 | (scale ? 8 : 0) | (i + 1 < parts ? 32 : 0));
    TinyFont::put16(b, part);
    TinyFont::put32(b, 0);
    if (scale) TinyFont::put16(b, uint32_t(scale));
  }
  return b;
}

const Box kTriangleBox = {0, 0, 500, 700};

// Every character drawn as a triangle, 10 by 14 pixels at 20.
TinyFont triangles() {
  TinyFont f;
  f.map_all(f.add(simple_glyph(kTriangleBox, {2}, {{0, 0, true}, {500, 0, true}, {250, 700, true}})));
  return f;
}

// A chain of composites levels deep, each of parts copies of the next; the
// last level's parts are bottom. Returns the top.
uint16_t add_levels(TinyFont& f, int levels, int parts, uint16_t bottom) {
  uint16_t next = bottom;
  for (int l = 0; l < levels; ++l) next = f.add(composite_glyph(kTriangleBox, next, parts));
  return next;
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

namespace {

struct CostlyFont {
  const char* what;
  std::function<std::vector<uint8_t>()> build;
  float size;
  const char* reason; // the log line's end; null when the font bakes
  int side = 512;     // of the square texture
};

// Every character a composite of copies of one glyph of points, all in
// boxes of no width: nothing is rasterised, the outlines are built.
std::vector<uint8_t> copies_of_points(int copies, int points) {
  const Box flat = {0, 0, 0, 700};
  TinyFont f;
  const uint16_t part = f.add(point_run_glyph(flat, points));
  f.map_all(f.add(composite_glyph(flat, part, copies)));
  return f.bytes();
}

// 'A' a small triangle whose box starts at (x, y), in a font 2 units high
// (ascent 6, descent 4): 10 pixels a unit at 20.
std::vector<uint8_t> triangle_at(int x, int y) {
  TinyFont f;
  f.ascent = 6;
  f.descent = 4;
  f.charGlyph['A' - 32] =
      f.add(simple_glyph({x, y, x + 3, y + 3}, {2}, {{x, y, true}, {x + 3, y, true}, {x + 1, y + 3, true}}));
  return f.bytes();
}

// 'A' a box 1,600 pixels wide and 8,000 high at 8,000 pixels, in a font
// 65,535 units high, whose right side (at a whole pixel there) is met by
// pairs of edges that lean one unit over the whole height, inset units
// inside it. On the side itself each edge's running x moves less a
// scanline than a float's step there, so it stays on the side, which float
// rounding puts outside the box: the rasteriser clips it against every
// column of every row.
std::vector<uint8_t> edges_along_the_side(int pairs, int inset) {
  const int side = 13107; // 1,600 pixels at 8,000 / 65,535 a unit
  TinyFont f;
  f.ascent = 32767;
  f.descent = -32768;
  std::vector<Point> points = {{0, -32768, true}, {0, 32767, true}};
  for (int i = 0; i < pairs; ++i) {
    points.push_back({side - inset, 32767, true});
    points.push_back({side - inset - 1, -32768, true});
  }
  f.charGlyph['A' - 32] =
      f.add(simple_glyph({0, -32768, side, 32767}, {int(points.size()) - 1}, points));
  return f.bytes();
}

std::vector<Point> swinging_points(int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i)
    points.push_back(i & 1 ? Point{-32768, -32768, false} : Point{32767, 32767, false});
  return points;
}

} // namespace

TEST(CoreFontCheck, FontsTheBakerCannotDrawSafelyOrQuicklyAreRefusedAtOnce) {
  const char* const slow = "the glyphs take too long to bake at this size";
  const CostlyFont cases[] = {
      {"triangles", [] { return triangles().bytes(); }, 20, nullptr},
      {"contour ends that fall back (0, 1, ..., 63, then 0)",
       [] {
         TinyFont f = triangles();
         std::vector<int> ends;
         for (int i = 0; i < 64; ++i) ends.push_back(i);
         ends.push_back(0);
         f.charGlyph['A' - 32] = f.add(simple_glyph(kTriangleBox, ends, {{0, 0, true}}));
         return f.bytes();
       },
       20, "a glyph's contours are out of order"},
      {"a glyph 32767 units wide in a font one unit high",
       [] {
         TinyFont f;
         f.ascent = 1;
         f.charGlyph['A' - 32] = f.add(simple_glyph(
             {0, 0, 32767, 1}, {2}, {{0, 0, true}, {32767, 0, true}, {0, 1, true}}));
         return f.bytes();
       },
       20, "a glyph at this size is larger than the glyph texture"},
      {"a composite of 64 parts",
       [] {
         TinyFont f = triangles();
         f.charGlyph['A' - 32] = f.add(composite_glyph(kTriangleBox, 1, 64));
         return f.bytes();
       },
       20, nullptr},
      {"a composite of 16,000 parts",
       [] {
         TinyFont f = triangles();
         f.charGlyph['A' - 32] = f.add(composite_glyph(kTriangleBox, 1, 16000));
         return f.bytes();
       },
       20, "a composite glyph has too many parts"},
      {"composites nested eight deep",
       [] {
         TinyFont f = triangles();
         f.charGlyph['A' - 32] = add_levels(f, 8, 1, 1);
         return f.bytes();
       },
       20, nullptr},
      {"composites nested nine deep",
       [] {
         TinyFont f = triangles();
         f.charGlyph['A' - 32] = add_levels(f, 9, 1, 1);
         return f.bytes();
       },
       20, "a composite glyph is nested too deep"},
      {"four levels of 40 parts over an empty glyph, on every character",
       [] {
         TinyFont f;
         f.map_all(add_levels(f, 4, 40, 0));
         return f.bytes();
       },
       20, slow},
      {"1,000 points off the curve swinging across every coordinate, in a font one unit high",
       [] {
         TinyFont f;
         f.ascent = 1;
         f.charGlyph['A' - 32] = f.add(simple_glyph({0, 0, 1, 1}, {999}, swinging_points(1000)));
         return f.bytes();
       },
       20, "a glyph's outline at this size spreads past the glyph texture"},
      {"4,000 edges left of a wide glyph's box, on every character",
       [] {
         TinyFont f;
         std::vector<Point> points;
         for (int i = 0; i < 4000; ++i) points.push_back({-2 - (i & 1), (i & 1) ? 4 : 0, true});
         f.map_all(f.add(simple_glyph({0, 0, 1000, 4}, {3999}, points)));
         return f.bytes();
       },
       500, slow},
      {"an outline above a box that ends at the baseline",
       [] {
         TinyFont f = triangles();
         f.charGlyph['A' - 32] = f.add(simple_glyph(
             {0, -700, 500, 0}, {2}, {{0, -700, true}, {500, -700, true}, {250, 300, true}}));
         return f.bytes();
       },
       20, "a glyph's outline rises above its box"},
      {"the glyph count's table at offset 0, and a part far past the glyphs",
       [] {
         TinyFont f = triangles();
         f.charGlyph['A' - 32] = f.add(composite_glyph(kTriangleBox, 60000, 1));
         while (f.glyphs.size() < 7) f.add({});
         std::vector<uint8_t> b = f.bytes();
         // maxp's record is the seventh; at offset 0 the header's table
         // count, 7, reads as its glyph count.
         std::fill_n(b.begin() + 12 + 16 * 6 + 8, 4, 0);
         return b;
       },
       20, "a table the baker needs is missing"},
      {"a part scaled by two, with points at 30000",
       [] {
         TinyFont f = triangles();
         const uint16_t big =
             f.add(simple_glyph({-30000, -30000, 30000, 30000}, {2},
                                {{-30000, -30000, true}, {30000, -30000, true}, {0, 30000, true}}));
         f.charGlyph['A' - 32] = f.add(composite_glyph(kTriangleBox, big, 1, 0x7FFF));
         return f.bytes();
       },
       20, "a composite glyph scales or moves a part out of range"},
      {"four copies of a 1,000-point glyph, on every character", [] { return copies_of_points(4, 1000); },
       20, nullptr},
      // Each copy has the baker allocate and fill an array of all the
      // points so far: 9 MB of new memory a character.
      {"four copies of a 65,534-point glyph, on every character", [] { return copies_of_points(4, 65534); },
       20, slow},
      {"a box 60,000 pixels above the baseline", [] { return triangle_at(0, 6000); }, 20, nullptr},
      {"a box 327,640 pixels above the baseline", [] { return triangle_at(0, 32764); }, 20,
       "a glyph at this size lies too far from its origin"},
      {"a box 327,640 pixels right of the origin", [] { return triangle_at(32764, 0); }, 20,
       "a glyph at this size lies too far from its origin"},
      {"20 pairs of edges leaning one unit on a box's side, 8,000 pixels high",
       [] { return edges_along_the_side(20, 0); }, 8000, slow, 8192},
      {"the same edges 200 units inside the side", [] { return edges_along_the_side(20, 200); }, 8000,
       nullptr, 8192},
  };

  const std::string path = temp_font_path();
  for (const CostlyFont& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file(path, c.build()));
    LogCapture log;
    vorc::Font* font = new vorc::Font();
    // The CPU time of this thread, which bakes: the same on a busy machine.
    const int64_t start = testdrv::threadCpuMs();
    ASSERT_GE(start, 0) << "no thread times";
    const bool loaded = font->stbttf_load_font_texture(nullptr, path.c_str(), c.size, c.side, c.side);
    EXPECT_LT(testdrv::threadCpuMs() - start, 2000);
    if (c.reason) {
      EXPECT_FALSE(loaded);
      EXPECT_TRUE(log.has(std::string("font ") + path + " refused: " + c.reason, vorc::LOG_ERROR))
          << (log.lines.empty() ? std::string("no log line") : log.lines.back().text);
    } else {
      EXPECT_TRUE(loaded) << (log.lines.empty() ? std::string("no log line") : log.lines.back().text);
    }
    font->release(nullptr, nullptr);
  }
  DeleteFileA(path.c_str());
}

namespace {

// The fonts of Debian's fonts-dejavu-core, fonts-dejavu-extra and
// fonts-liberation packages (scripts/setup.sh installs them).
const char* const kInstalledFonts[] = {
    "dejavu\\DejaVuMathTeXGyre.ttf",
    "dejavu\\DejaVuSans-Bold.ttf",
    "dejavu\\DejaVuSans-BoldOblique.ttf",
    "dejavu\\DejaVuSans-ExtraLight.ttf",
    "dejavu\\DejaVuSans-Oblique.ttf",
    "dejavu\\DejaVuSans.ttf",
    "dejavu\\DejaVuSansCondensed-Bold.ttf",
    "dejavu\\DejaVuSansCondensed-BoldOblique.ttf",
    "dejavu\\DejaVuSansCondensed-Oblique.ttf",
    "dejavu\\DejaVuSansCondensed.ttf",
    "dejavu\\DejaVuSansMono-Bold.ttf",
    "dejavu\\DejaVuSansMono-BoldOblique.ttf",
    "dejavu\\DejaVuSansMono-Oblique.ttf",
    "dejavu\\DejaVuSansMono.ttf",
    "dejavu\\DejaVuSerif-Bold.ttf",
    "dejavu\\DejaVuSerif-BoldItalic.ttf",
    "dejavu\\DejaVuSerif-Italic.ttf",
    "dejavu\\DejaVuSerif.ttf",
    "dejavu\\DejaVuSerifCondensed-Bold.ttf",
    "dejavu\\DejaVuSerifCondensed-BoldItalic.ttf",
    "dejavu\\DejaVuSerifCondensed-Italic.ttf",
    "dejavu\\DejaVuSerifCondensed.ttf",
    "liberation\\LiberationMono-Bold.ttf",
    "liberation\\LiberationMono-BoldItalic.ttf",
    "liberation\\LiberationMono-Italic.ttf",
    "liberation\\LiberationMono-Regular.ttf",
    "liberation\\LiberationSans-Bold.ttf",
    "liberation\\LiberationSans-BoldItalic.ttf",
    "liberation\\LiberationSans-Italic.ttf",
    "liberation\\LiberationSans-Regular.ttf",
    "liberation\\LiberationSansNarrow-Bold.ttf",
    "liberation\\LiberationSansNarrow-BoldItalic.ttf",
    "liberation\\LiberationSansNarrow-Italic.ttf",
    "liberation\\LiberationSansNarrow-Regular.ttf",
    "liberation\\LiberationSerif-Bold.ttf",
    "liberation\\LiberationSerif-BoldItalic.ttf",
    "liberation\\LiberationSerif-Italic.ttf",
    "liberation\\LiberationSerif-Regular.ttf",
};

std::string installed_font_path(const char* name) {
  return std::string("Z:\\usr\\share\\fonts\\truetype\\") + name;
}

// Whether the baker's rows hold the printable ASCII at size in a square
// texture of side: its layout (stbtt_BakeFontBitmap), without drawing.
bool glyphs_fit(const stbtt_fontinfo& info, float size, int side) {
  const float scale = stbtt_ScaleForPixelHeight(&info, size);
  int x = 1, y = 1, bottom = 1;
  for (int c = 32; c < 127; ++c) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&info, c, scale, scale, &x0, &y0, &x1, &y1);
    const int width = x1 - x0, height = y1 - y0;
    if (x + width + 1 >= side) y = bottom, x = 1;
    if (y + height + 1 >= side) return false;
    x += width + 1;
    bottom = std::max(bottom, y + height + 1);
  }
  return true;
}

const int kTextureSides[] = {512, 1024, 2048, 4096, 8192};

} // namespace

TEST(CoreFontCheck, InstalledFontsPassAtEverySizeWhoseGlyphsFit) {
  // Each font at every fifth size from 12 to 400 pixels, and at 400, into
  // the smallest texture its glyphs fit.
  int checked = 0;
  std::string refused;
  for (const char* name : kInstalledFonts) {
    const FontBytes font = read_font(installed_font_path(name).c_str());
    ASSERT_FALSE(font.b.empty()) << name << " is missing: scripts/setup.sh installs it";
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, font.b.data(), 0)) << name;
    for (int size = 12; size <= 400; size = size == 397 ? 400 : size + 5) {
      const int* side = std::find_if(std::begin(kTextureSides), std::end(kTextureSides),
                                     [&](int s) { return glyphs_fit(info, float(size), s); });
      ASSERT_NE(side, std::end(kTextureSides)) << name << " at " << size;
      const vorc::FontBake bake = {32, 95, float(size), *side, *side};
      const char* problem = vorc::font_file_problem(font.b.data(), font.b.size(), bake);
      ++checked;
      if (problem && std::count(refused.begin(), refused.end(), '\n') < 20)
        refused += std::string(name) + " at " + std::to_string(size) + " into " + std::to_string(*side) +
                   ": " + problem + "\n";
    }
  }
  EXPECT_EQ(checked, 38 * 79);
  EXPECT_EQ(refused, "");
}

TEST(CoreFontCheck, InstalledFontsBakeAtLargeSizes) {
  // A title font at 256 to 400 pixels, as the host may ask: where the
  // glyphs fit the texture the font bakes, elsewhere it does not fit; the
  // gate refuses none. Within the readers' bound of CPU time each.
  const struct {
    float size;
    int side;
  } cases[] = {{20, 512}, {100, 1024}, {256, 2048}, {300, 2048}, {400, 2048}, {300, 4096}, {400, 4096}};
  const std::string refused = "refused:";
  for (const char* name : kInstalledFonts) {
    const std::string path = installed_font_path(name);
    const FontBytes bytes = read_font(path.c_str());
    ASSERT_FALSE(bytes.b.empty()) << name << " is missing: scripts/setup.sh installs it";
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, bytes.b.data(), 0)) << name;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(int(c.size)) + " into " +
                   std::to_string(c.side));
      LogCapture log;
      vorc::Font* font = new vorc::Font();
      const int64_t start = testdrv::threadCpuMs();
      const bool loaded = font->stbttf_load_font_texture(nullptr, path.c_str(), c.size, c.side, c.side);
      EXPECT_LT(testdrv::threadCpuMs() - start, 2000);
      const std::string last = log.lines.empty() ? std::string() : log.lines.back().text;
      EXPECT_EQ(loaded, glyphs_fit(info, c.size, c.side)) << last;
      EXPECT_EQ(last.find(refused), std::string::npos) << last;
      font->release(nullptr, nullptr);
    }
  }
}
