// The font checks: the table directory, the tables the baker reads, the
// character map lookups of the baked codepoints and the outlines of the
// glyphs they name, each read the way stb_truetype reads it, with bounds.

#include "font_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorc {

namespace {

// Reads big-endian values at absolute positions; a read outside the buffer
// answers 0 and marks the reader as failed.
class Reader {
public:
  Reader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
  bool ok() const { return m_ok; }
  bool inside(int64_t at, int64_t bytes) {
    if (at < 0 || bytes < 0 || uint64_t(at) + uint64_t(bytes) > m_size) m_ok = false;
    return m_ok;
  }
  uint32_t u8(int64_t at) { return inside(at, 1) ? m_data[at] : 0; }
  uint32_t u16(int64_t at) { return inside(at, 2) ? (uint32_t(m_data[at]) << 8) | m_data[at + 1] : 0; }
  int32_t s16(int64_t at) { return int16_t(uint16_t(u16(at))); }
  uint32_t u32(int64_t at) { return inside(at, 4) ? (u16(at) << 16) | u16(at + 2) : 0; }

private:
  const unsigned char* m_data;
  size_t m_size;
  bool m_ok = true;
};

struct Table {
  int64_t offset = 0, length = 0;
  bool found = false;
};

// Outlines larger than this, or nested deeper, are refused: the baker
// allocates and recurses per component without a limit of its own.
const int64_t kMaxGlyphVertices = 1 << 20;
const int kMaxComponentDepth = 16;

class FontCheck {
public:
  FontCheck(const unsigned char* data, size_t size) : r(data, size), m_size(size) {}

  const char* run(int firstChar, int charCount) {
    if (m_size < 12) return "the file is too short for a font";
    const uint32_t version = r.u32(0);
    if (version == 0x4F54544Fu) return "CFF outlines are not supported";
    if (version != 0x00010000u && version != 0x74727565u) return "no TrueType font";
    const int64_t tables = r.u16(4);
    if (!r.inside(12, tables * 16)) return "the table directory runs past the end";
    // Every table stb_truetype looks up lies inside the file.
    for (int64_t i = 0; i < tables; ++i) {
      const int64_t rec = 12 + 16 * i;
      if (!r.inside(r.u32(rec + 8), r.u32(rec + 12))) return "a table runs past the end";
    }
    const char* const names[] = {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"};
    Table* const slots[] = {&cmap, &head, &hhea, &hmtx, &loca, &glyf, &maxp};
    for (int t = 0; t < 7; ++t) {
      *slots[t] = find(tables, names[t]);
      if (!slots[t]->found) return "a table the baker needs is missing";
    }
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6)
      return "a header table is too short";
    locFormat = r.u16(head.offset + 50);
    if (locFormat > 1) return "the glyph index format is unknown";
    numGlyphs = r.u16(maxp.offset + 4);
    if (loca.length < (int64_t(numGlyphs) + 1) * (locFormat ? 4 : 2))
      return "the glyph index is shorter than the glyph count";
    // Horizontal metrics: the long ones, then a side bearing for each glyph
    // after them.
    const int64_t longMetrics = r.u16(hhea.offset + 34);
    if (longMetrics < 1) return "the font has no horizontal metrics";
    int64_t metricBytes = longMetrics * 4;
    if (numGlyphs > longMetrics) metricBytes += (numGlyphs - longMetrics) * 2;
    if (hmtx.length < metricBytes) return "the horizontal metrics are shorter than the glyph count";
    // The pixel scale divides by ascent - descent.
    if (r.s16(hhea.offset + 4) - r.s16(hhea.offset + 6) <= 0) return "the font has no height";

    const char* problem = pick_map();
    if (problem) return problem;
    state.assign(size_t(numGlyphs), 0);
    vertices.assign(size_t(numGlyphs), 0);
    depth.assign(size_t(numGlyphs), 0);
    for (int c = firstChar; c < firstChar + charCount; ++c) {
      const uint32_t g = glyph_of(uint32_t(c));
      if (!r.ok()) return "the character map points past the end";
      // The baker reads the metrics of what the map names, with no check
      // against the glyph count.
      if (g >= numGlyphs) return "the character map names a glyph the font lacks";
      problem = check_glyph(g);
      if (problem) return problem;
    }
    return r.ok() ? nullptr : "a read runs past the end";
  }

private:
  Table find(int64_t tables, const char* tag) {
    Table t;
    for (int64_t i = 0; i < tables; ++i) {
      const int64_t rec = 12 + 16 * i;
      if (r.u8(rec) == uint8_t(tag[0]) && r.u8(rec + 1) == uint8_t(tag[1]) &&
          r.u8(rec + 2) == uint8_t(tag[2]) && r.u8(rec + 3) == uint8_t(tag[3])) {
        t.offset = r.u32(rec + 8);
        t.length = r.u32(rec + 12);
        t.found = true;
        return t;
      }
    }
    return t;
  }

  // The subtable stb_truetype uses: the last Unicode one.
  const char* pick_map() {
    const int64_t count = r.u16(cmap.offset + 2);
    if (!r.inside(cmap.offset + 4, count * 8)) return "the character map directory runs past the end";
    map = -1;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t rec = cmap.offset + 4 + 8 * i;
      const uint32_t platform = r.u16(rec), encoding = r.u16(rec + 2);
      if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
        map = cmap.offset + r.u32(rec + 4);
    }
    if (map < 0) return "the font has no Unicode character map";
    mapFormat = r.u16(map);
    if (!r.ok()) return "the character map points past the end";
    if (mapFormat != 0 && mapFormat != 4 && mapFormat != 6 && mapFormat != 12 && mapFormat != 13)
      return "the character map's format is not supported";
    return nullptr;
  }

  // stb_truetype's lookup, read for read.
  uint32_t glyph_of(uint32_t cp) {
    const int64_t im = map;
    switch (mapFormat) {
      case 0: {
        const int64_t bytes = r.u16(im + 2);
        return int64_t(cp) < bytes - 6 ? r.u8(im + 6 + cp) : 0;
      }
      case 6: {
        const uint32_t first = r.u16(im + 6), count = r.u16(im + 8);
        return cp >= first && cp < first + count ? r.u16(im + 10 + (cp - first) * 2) : 0;
      }
      case 4: {
        const int64_t segcount = r.u16(im + 6) >> 1;
        uint32_t searchRange = r.u16(im + 8) >> 1;
        uint32_t entrySelector = r.u16(im + 10);
        const int64_t rangeShift = r.u16(im + 12) >> 1;
        const int64_t endCount = im + 14;
        int64_t search = endCount;
        if (cp >= r.u16(search + rangeShift * 2)) search += rangeShift * 2;
        search -= 2;
        while (entrySelector && r.ok()) {
          searchRange >>= 1;
          if (cp > r.u16(search + int64_t(searchRange) * 2)) search += int64_t(searchRange) * 2;
          --entrySelector;
        }
        search += 2;
        const int64_t item = uint16_t(uint32_t(search - endCount) >> 1);
        const uint32_t start = r.u16(im + 14 + segcount * 2 + 2 + 2 * item);
        const uint32_t last = r.u16(endCount + 2 * item);
        if (cp < start || cp > last) return 0;
        const int64_t offset = r.u16(im + 14 + segcount * 6 + 2 + 2 * item);
        if (offset == 0) return uint16_t(cp + uint32_t(r.s16(im + 14 + segcount * 4 + 2 + 2 * item)));
        return r.u16(offset + (cp - start) * 2 + im + 14 + segcount * 6 + 2 + 2 * item);
      }
      default: { // 12 and 13: groups of (first, last, glyph)
        const int64_t groups = r.u32(im + 12);
        int64_t low = 0, high = groups;
        while (low < high && r.ok()) {
          const int64_t mid = low + ((high - low) >> 1);
          const uint32_t first = r.u32(im + 16 + mid * 12);
          const uint32_t last = r.u32(im + 16 + mid * 12 + 4);
          if (cp < first) {
            high = mid;
          } else if (cp > last) {
            low = mid + 1;
          } else {
            const uint32_t g = r.u32(im + 16 + mid * 12 + 8);
            return mapFormat == 12 ? g + cp - first : g;
          }
        }
        return 0;
      }
    }
  }

  // The glyph's outline bytes [*begin, *end); false for an empty glyph.
  bool glyph_range(uint32_t g, int64_t* begin, int64_t* end) {
    if (locFormat == 0) {
      *begin = glyf.offset + int64_t(r.u16(loca.offset + g * 2)) * 2;
      *end = glyf.offset + int64_t(r.u16(loca.offset + g * 2 + 2)) * 2;
    } else {
      *begin = glyf.offset + r.u32(loca.offset + g * 4);
      *end = glyf.offset + r.u32(loca.offset + g * 4 + 4);
    }
    return *begin != *end;
  }

  // Checks glyph g (once) and notes its vertex count and component depth.
  const char* check_glyph(uint32_t g) {
    if (g >= numGlyphs) return nullptr; // the baker draws nothing for it
    if (state[g] == 2) return nullptr;
    if (state[g] == 1) return "a composite glyph contains itself";
    state[g] = 1;
    const char* problem = check_outline(g);
    if (!problem) state[g] = 2;
    return problem;
  }

  const char* check_outline(uint32_t g) {
    int64_t begin = 0, end = 0;
    if (!glyph_range(g, &begin, &end)) return nullptr;
    if (end < begin || begin < glyf.offset || end > glyf.offset + glyf.length || end - begin < 10)
      return "a glyph lies outside the glyph table";
    // A box the wrong way round gives the rasteriser a negative size.
    if (r.s16(begin + 2) > r.s16(begin + 6) || r.s16(begin + 4) > r.s16(begin + 8))
      return "a glyph's box is inverted";
    const int64_t contours = r.s16(begin);
    if (contours > 0) return check_simple(begin, end, contours, g);
    if (contours < 0) return check_composite(begin, end, g);
    return nullptr;
  }

  bool within(int64_t at, int64_t bytes, int64_t end) { return at >= 0 && at + bytes <= end; }

  const char* check_simple(int64_t begin, int64_t end, int64_t contours, uint32_t g) {
    const char* const past = "a glyph's outline runs past its end";
    const int64_t endPts = begin + 10;
    if (!within(endPts, contours * 2 + 2, end)) return past;
    const int64_t points = int64_t(r.u16(endPts + contours * 2 - 2)) + 1;
    int64_t at = endPts + contours * 2 + 2 + r.u16(endPts + contours * 2);
    // Flags, each possibly repeated; then one or two bytes (or none) per
    // coordinate, as the flags say.
    std::vector<uint8_t> flags(size_t(points), 0);
    uint32_t flag = 0, repeat = 0;
    for (int64_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (!within(at, 1, end)) return past;
        flag = r.u8(at++);
        if (flag & 8) {
          if (!within(at, 1, end)) return past;
          repeat = r.u8(at++);
        }
      } else {
        --repeat;
      }
      flags[size_t(i)] = uint8_t(flag);
    }
    for (int axis = 0; axis < 2; ++axis) {
      const uint32_t shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
      for (int64_t i = 0; i < points; ++i) {
        const uint32_t f = flags[size_t(i)];
        at += (f & shortBit) ? 1 : ((f & sameBit) ? 0 : 2);
      }
    }
    if (at > end) return past;
    // Contours end in increasing order, and one of a single point lies on
    // the curve: the baker looks one point past an off-curve start, which
    // past the last point is outside its array.
    int64_t previousEnd = -1;
    for (int64_t k = 0; k < contours; ++k) {
      const int64_t last = r.u16(endPts + 2 * k);
      if (last <= previousEnd) return "a glyph's contours are out of order";
      if (last == previousEnd + 1 && !(flags[size_t(last)] & 1))
        return "a glyph has a contour of one point off the curve";
      previousEnd = last;
    }
    vertices[g] = points + 2 * contours;
    depth[g] = 0;
    return nullptr;
  }

  const char* check_composite(int64_t begin, int64_t end, uint32_t g) {
    // Checked as the baker recurses: a chain longer than the limit is
    // refused before it can exhaust this stack too.
    if (m_level >= kMaxComponentDepth) return "a composite glyph is nested too deep";
    ++m_level;
    const char* problem = check_components(begin, end, g);
    --m_level;
    return problem;
  }

  const char* check_components(int64_t begin, int64_t end, uint32_t g) {
    const char* const past = "a composite glyph runs past its end";
    int64_t at = begin + 10;
    int64_t total = 0;
    int deepest = 0;
    bool more = true;
    while (more) {
      if (!within(at, 4, end)) return past;
      const uint32_t flags = r.u16(at);
      const uint32_t component = r.u16(at + 2);
      at += 4;
      // Components placed by matching points are not laid out by the baker.
      if (!(flags & 2)) return "a composite glyph places a part by its points";
      at += (flags & 1) ? 4 : 2;
      if (flags & 8) at += 2;
      else if (flags & 64) at += 4;
      else if (flags & 128) at += 8;
      if (at > end) return past;
      const char* problem = check_glyph(component);
      if (problem) return problem;
      if (component < numGlyphs) {
        total += vertices[component];
        if (depth[component] + 1 > deepest) deepest = depth[component] + 1;
      }
      if (total > kMaxGlyphVertices) return "a composite glyph has too many points";
      if (deepest > kMaxComponentDepth) return "a composite glyph is nested too deep";
      more = (flags & 32) != 0;
    }
    vertices[g] = total;
    depth[g] = deepest;
    return nullptr;
  }

  Reader r;
  size_t m_size;
  Table cmap, head, hhea, hmtx, loca, glyf, maxp;
  uint32_t locFormat = 0, numGlyphs = 0, mapFormat = 0;
  int64_t map = -1;
  int m_level = 0;
  std::vector<uint8_t> state; // 0 unchecked, 1 being checked, 2 good
  std::vector<int64_t> vertices;
  std::vector<int> depth;
};

} // namespace

const char* font_file_problem(const unsigned char* data, size_t size, int firstChar,
                              int charCount) {
  if (!data || firstChar < 0 || charCount < 0) return "no font data";
  FontCheck check(data, size);
  return check.run(firstChar, charCount);
}

} // namespace vorc
