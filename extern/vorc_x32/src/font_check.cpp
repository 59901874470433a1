// The font checks: the table directory, the tables the baker reads, the
// character map lookups of the baked codepoints and the outlines of the
// glyphs they name, each read the way stb_truetype reads it, with bounds;
// then what the bake of those glyphs costs at its size.

#include "font_check.h"

#include <algorithm>
#include <cmath>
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
// allocates and recurses per component without a limit of its own. Real
// fonts place a handful of parts nested a few deep (DejaVu: 8 parts, 4
// levels); the baker copies the whole outline once per part.
const int64_t kMaxGlyphVertices = 1 << 20;
const int kMaxComponentParts = 64;
const int kMaxComponentDepth = 8;
// The points one glyph's curves are flattened to, and the steps of the
// whole bake (calls, vertices copied, flattened points, edges met on a
// scanline, the pixels of each glyph's box). A step is about a nanosecond
// of the rasteriser's time: the ASCII of DejaVu and Liberation takes under
// a million steps at 12 to 64 pixels, under 7 million at 400; the
// costliest fonts within the limit bake in a few tenths of a second.
const int64_t kMaxFlatPoints = 1 << 20;
const int64_t kMaxBakeWork = int64_t(1) << 27;
// Building an outline writes each vertex into memory just allocated: one
// array per simple glyph, and for each part of a composite a new array of
// everything so far and the part. New memory costs the system a mapped and
// cleared page every 4 KiB: up to 7.5 ns a byte where large arrays come and
// go, against under 2 ns a step of the rest, so each byte written there
// counts 4 steps.
const int64_t kVertexBytes = 14; // the baker's vertex: six shorts, two bytes
const int64_t kNewByteSteps = 4;
// The rasteriser's steps, against those above: a flattened point (two
// passes, then an edge), an edge met on a scanline (found, kept or dropped
// from the active list, drawn into the row: about 10 ns), a column it
// crosses (1.5 ns, as a pixel of the box), and a column of a row where it
// clips the edge against every pixel (7 ns).
const double kFlattenSteps = 4;
const double kVisitSteps = 8;
const double kColumnSteps = 1;
const double kClippedSteps = 5;
// A glyph's coordinates are shorts in the baker.
const double kMaxCoordinate = 32767.0;
// The rasteriser works in pixels from the glyph's origin, in floats, and
// allows its sums 0.01 px of error: up to 2^16 px a float's step is 1/128 px
// at most; far beyond, its sums no longer meet its own tolerance.
const double kMaxPixelDistance = 65536.0;

int64_t add_capped(int64_t a, int64_t b) {
  const int64_t cap = int64_t(1) << 50; // past any limit, far from overflow
  return a >= cap - b ? cap : a + b;
}

// The steps of writing vertices into a newly allocated array.
int64_t new_array_steps(int64_t vertices) { return vertices * kVertexBytes * kNewByteSteps; }

// A box of coordinates in font units; empty until something is added.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty = true;
  void add(double x, double y) {
    x0 = empty ? x : std::min(x0, x);
    y0 = empty ? y : std::min(y0, y);
    x1 = empty ? x : std::max(x1, x);
    y1 = empty ? y : std::max(y1, y);
    empty = false;
  }
  void add(const Box& b) {
    if (!b.empty) add(b.x0, b.y0), add(b.x1, b.y1);
  }
};

// A glyph's outline as the baker builds it.
struct Outline {
  int64_t vertices = 0; // in the baker's shape
  int64_t work = 0;     // steps to build the shape: calls, vertices read and
                        // copied, the new arrays they are copied into
  int depth = 0;        // composite levels below it
  Box points;           // the outline's points, on the curve and off it
  Box ink;              // what the outline draws: its curves' extent
  Box values;           // every coordinate stored: the points, and the
                        // (0, 0) a line's unused control point holds
};

// A part of a composite glyph: the glyph, its flags, and where it goes:
// x' = |(a, b)| (a x + c y + e), y' = |(c, d)| (b x + d y + f) for the
// matrix (a, b, c, d, e, f), in floats as the baker computes it.
struct Part {
  uint32_t flags = 0, glyph = 0;
  float matrix[6] = {1, 0, 0, 1, 0, 0};
};

// The baker's vertex (stbtt_vertex): a move, a line or a curve to (x, y),
// the curve's control point (cx, cy); shorts.
enum : uint8_t { kMove = 1, kLine = 2, kCurve = 3 };
struct Vertex {
  int32_t x, y, cx, cy;
  uint8_t type;
};

// A simple glyph's points as the baker reads them.
struct Points {
  std::vector<int64_t> ends;      // each contour's last point
  std::vector<uint8_t> flags;     // bit 0: on the curve
  std::vector<int32_t> xy[2];     // shorts
};

class FontCheck {
public:
  FontCheck(const unsigned char* data, size_t size) : r(data, size), m_size(size) {}

  const char* run(const FontBake& bake) {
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
    const int32_t height = r.s16(hhea.offset + 4) - r.s16(hhea.offset + 6);
    if (height <= 0) return "the font has no height";
    // The baker's scale, computed as it computes it.
    scale = bake.pixelHeight / float(height);
    if (!(bake.pixelHeight > 0.0f) || !std::isfinite(scale) || bake.textureWidth < 3 ||
        bake.textureHeight < 3)
      return "the baking size or the texture is empty";

    const char* problem = pick_map();
    if (problem) return problem;
    state.assign(size_t(numGlyphs), 0);
    outlines.assign(size_t(numGlyphs), Outline());
    int64_t work = 0;
    for (int64_t c = bake.firstChar; c < int64_t(bake.firstChar) + bake.charCount; ++c) {
      const uint32_t g = glyph_of(uint32_t(c));
      if (!r.ok()) return "the character map points past the end";
      // The baker reads the metrics of what the map names, with no check
      // against the glyph count.
      if (g >= numGlyphs) return "the character map names a glyph the font lacks";
      problem = check_glyph(g);
      if (!problem) problem = check_bake(g, bake, &work);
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
        // The baker takes a table at offset 0 for a missing one: without a
        // glyph count it would trust every glyph index.
        t.found = t.offset != 0;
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

  // Checks glyph g (once) and notes its outline.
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
    outlines[g].work = 1;
    if (!glyph_range(g, &begin, &end)) return nullptr;
    if (end < begin || begin < glyf.offset || end > glyf.offset + glyf.length || end - begin < 10)
      return "a glyph lies outside the glyph table";
    // A box the wrong way round gives the rasteriser a negative size.
    if (r.s16(begin + 2) > r.s16(begin + 6) || r.s16(begin + 4) > r.s16(begin + 8))
      return "a glyph's box is inverted";
    const int64_t contours = r.s16(begin);
    if (contours > 0) return check_simple(begin, end, contours, &outlines[g]);
    if (contours < 0) return check_composite(begin, end, &outlines[g]);
    return nullptr;
  }

  bool within(int64_t at, int64_t bytes, int64_t end) { return at >= 0 && at + bytes <= end; }

  // A simple glyph's points, read as the baker reads them; null, or why
  // they cannot be.
  const char* read_points(int64_t begin, int64_t end, int64_t contours, Points* p) {
    const char* const past = "a glyph's outline runs past its end";
    const int64_t endPts = begin + 10;
    if (!within(endPts, contours * 2 + 2, end)) return past;
    // Contours end in increasing order: the baker sizes its arrays by the
    // last end point alone.
    p->ends.clear();
    int64_t previousEnd = -1;
    for (int64_t k = 0; k < contours; ++k) {
      const int64_t last = r.u16(endPts + 2 * k);
      if (last <= previousEnd) return "a glyph's contours are out of order";
      p->ends.push_back(last);
      previousEnd = last;
    }
    const int64_t points = previousEnd + 1;
    int64_t at = endPts + contours * 2 + 2 + r.u16(endPts + contours * 2);
    // Flags, each possibly repeated; then one or two bytes (or none) per
    // coordinate, as the flags say.
    p->flags.assign(size_t(points), 0);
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
      p->flags[size_t(i)] = uint8_t(flag);
    }
    int64_t coordinateBytes = 0;
    for (int axis = 0; axis < 2; ++axis) {
      const uint32_t shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
      for (int64_t i = 0; i < points; ++i) {
        const uint32_t f = p->flags[size_t(i)];
        coordinateBytes += (f & shortBit) ? 1 : ((f & sameBit) ? 0 : 2);
      }
    }
    if (at + coordinateBytes > end) return past;
    // The points, summed as the baker sums them: in 32 bits, each kept as
    // a short.
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<int32_t>& xy = p->xy[axis];
      xy.assign(size_t(points), 0);
      const uint32_t shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
      int32_t v = 0;
      for (int64_t i = 0; i < points; ++i) {
        const uint32_t f = p->flags[size_t(i)];
        if (f & shortBit) {
          const int32_t d = int32_t(r.u8(at++));
          v += (f & sameBit) ? d : -d;
        } else if (!(f & sameBit)) {
          v += r.s16(at);
          at += 2;
        }
        xy[size_t(i)] = int16_t(v);
      }
    }
    return nullptr;
  }

  const char* check_simple(int64_t begin, int64_t end, int64_t contours, Outline* out) {
    Points p;
    if (const char* problem = read_points(begin, end, contours, &p)) return problem;
    const std::vector<uint8_t>& flags = p.flags;
    const std::vector<int32_t>* const xy = p.xy;
    const int64_t points = int64_t(flags.size());
    // A contour of a single point lies on the curve: the baker looks one
    // point past an off-curve start, which past the last point is outside
    // its array.
    int64_t previousEnd = -1;
    for (int64_t last : p.ends) {
      if (last == previousEnd + 1 && !(flags[size_t(last)] & 1))
        return "a glyph has a contour of one point off the curve";
      previousEnd = last;
    }
    // The curves between them: two points off the curve in a row have one
    // on it halfway, rounded down.
    int64_t first = 0;
    for (int64_t last : p.ends) {
      for (int64_t i = first; i <= last; ++i) {
        const size_t at1 = size_t(i);
        out->points.add(xy[0][at1], xy[1][at1]);
        if (flags[at1] & 1) {
          out->ink.add(xy[0][at1], xy[1][at1]);
          continue;
        }
        const size_t at0 = size_t(i > first ? i - 1 : last), at2 = size_t(i < last ? i + 1 : first);
        double ends[2][2];
        for (int axis = 0; axis < 2; ++axis) {
          const std::vector<int32_t>& v = xy[axis];
          ends[0][axis] = (flags[at0] & 1) ? v[at0] : std::floor((v[at0] + v[at1]) / 2.0);
          ends[1][axis] = (flags[at2] & 1) ? v[at2] : std::floor((v[at1] + v[at2]) / 2.0);
        }
        add_curve(&out->ink, ends[0], xy[0][at1], xy[1][at1], ends[1]);
      }
      first = last + 1;
    }
    out->values = out->points;
    out->values.add(0, 0);
    out->vertices = points + 2 * contours;
    out->work = 1 + out->vertices + new_array_steps(out->vertices);
    return nullptr;
  }

  // Adds the extent of the curve from p0 to p2 about control (cx, cy).
  static void add_curve(Box* box, const double p0[2], double cx, double cy, const double p2[2]) {
    box->add(p0[0], p0[1]);
    box->add(p2[0], p2[1]);
    const double control[2] = {cx, cy};
    for (int axis = 0; axis < 2; ++axis) {
      const double a = p0[axis], b = control[axis], c = p2[axis];
      if ((b - a) * (b - c) <= 0) continue; // no turn between the ends
      const double t = (a - b) / (a - 2 * b + c);
      const double turn = (1 - t) * (1 - t) * a + 2 * t * (1 - t) * b + t * t * c;
      if (axis == 0) box->add(turn, p0[1]);
      else box->add(p0[0], turn);
    }
  }

  const char* check_composite(int64_t begin, int64_t end, Outline* out) {
    // Checked as the baker recurses: a chain longer than the limit is
    // refused before it can exhaust this stack too.
    if (m_level >= kMaxComponentDepth) return "a composite glyph is nested too deep";
    ++m_level;
    const char* problem = check_components(begin, end, out);
    --m_level;
    return problem;
  }

  // One part of a composite at *at, as the baker reads it; false when it
  // runs past end. Moves *at past it.
  bool read_part(int64_t* at, int64_t end, Part* part) {
    if (!within(*at, 4, end)) return false;
    part->flags = r.u16(*at);
    part->glyph = r.u16(*at + 2);
    *at += 4;
    const int64_t offsets = *at;
    *at += (part->flags & 1) ? 4 : 2;
    const int64_t scales = *at;
    if (part->flags & 8) *at += 2;
    else if (part->flags & 64) *at += 4;
    else if (part->flags & 128) *at += 8;
    if (*at > end) return false;
    float* const m = part->matrix;
    m[0] = m[3] = 1, m[1] = m[2] = 0;
    if (part->flags & 1) {
      m[4] = float(r.s16(offsets));
      m[5] = float(r.s16(offsets + 2));
    } else {
      m[4] = float(int8_t(uint8_t(r.u8(offsets))));
      m[5] = float(int8_t(uint8_t(r.u8(offsets + 1))));
    }
    // Each 2.14 value is exact in a float, as the baker divides it.
    if (part->flags & 8) {
      m[0] = m[3] = float(r.s16(scales)) / 16384.0f;
    } else if (part->flags & 64) {
      m[0] = float(r.s16(scales)) / 16384.0f;
      m[3] = float(r.s16(scales + 2)) / 16384.0f;
    } else if (part->flags & 128) {
      for (int k = 0; k < 4; ++k) m[k] = float(r.s16(scales + 2 * k)) / 16384.0f;
    }
    return true;
  }

  const char* check_components(int64_t begin, int64_t end, Outline* out) {
    const char* const past = "a composite glyph runs past its end";
    int64_t at = begin + 10;
    int parts = 0;
    bool more = true;
    while (more) {
      Part placed;
      if (!read_part(&at, end, &placed)) return past;
      const uint32_t flags = placed.flags, component = placed.glyph;
      // Components placed by matching points are not laid out by the baker.
      if (!(flags & 2)) return "a composite glyph places a part by its points";
      if (++parts > kMaxComponentParts) return "a composite glyph has too many parts";
      // The part's place and scale: a matrix (a c; b d) and an offset (e, f),
      // in the baker's units.
      const float* const mtx = placed.matrix;
      const double a = mtx[0], b = mtx[1], c = mtx[2], d = mtx[3], e = mtx[4], f = mtx[5];
      more = (flags & 32) != 0;
      const char* problem = check_glyph(component);
      if (problem) return problem;
      out->work = add_capped(out->work, 1);
      if (component >= numGlyphs) continue; // the baker finds no outline
      const Outline& part = outlines[component];
      out->work = add_capped(out->work, part.work);
      if (part.vertices > 0) {
        // The baker scales x by |(a, b)| and y by |(c, d)| once more, and
        // keeps each coordinate as a short, cut towards zero. Unscaled parts
        // move by whole units; cut coordinates move the curves between
        // them by less than a unit.
        const double m = std::sqrt(a * a + b * b), n = std::sqrt(c * c + d * d);
        const double slack = (a == 1 && d == 1 && b == 0 && c == 0) ? 0 : 1;
        const Box* const from[3] = {&part.points, &part.ink, &part.values};
        Box* const to[3] = {&out->points, &out->ink, &out->values};
        for (int k = 0; k < 3; ++k) {
          if (from[k]->empty) continue;
          const Box& box = *from[k];
          for (int corner = 0; corner < 4; ++corner) {
            const double x = (corner & 1) ? box.x1 : box.x0, y = (corner & 2) ? box.y1 : box.y0;
            const double nx = m * (a * x + c * y + e), ny = n * (b * x + d * y + f);
            if (std::fabs(nx) > kMaxCoordinate || std::fabs(ny) > kMaxCoordinate)
              return "a composite glyph scales or moves a part out of range";
            to[k]->add(std::floor(nx) - slack, std::floor(ny) - slack);
            to[k]->add(std::ceil(nx) + slack, std::ceil(ny) + slack);
          }
        }
        // It transforms the part, then copies what it has so far and the
        // part into a new array: a composite of many large parts copies
        // its first ones again for every later one.
        out->work = add_capped(out->work, 2 * part.vertices + out->vertices +
                                              new_array_steps(out->vertices + part.vertices));
        out->vertices += part.vertices;
      }
      out->depth = std::max(out->depth, part.depth + 1);
      if (out->vertices > kMaxGlyphVertices) return "a composite glyph has too many points";
      if (out->depth > kMaxComponentDepth) return "a composite glyph is nested too deep";
    }
    return nullptr;
  }

  // Glyph g at the baking size: its box in the texture, as the baker
  // computes it, must fit with the baker's one-pixel border, and a pixel
  // more where x87 arithmetic rounds the box up and this does not; its
  // outline may stray from the box, but not beyond the texture's size; and
  // what the baker will do for it is added to work.
  const char* check_bake(uint32_t g, const FontBake& bake, int64_t* work) {
    const char* const slow = "the glyphs take too long to bake at this size";
    const Outline& o = outlines[g];
    *work = add_capped(*work, o.work);
    if (*work > kMaxBakeWork) return slow;
    int64_t begin = 0, end = 0;
    if (!glyph_range(g, &begin, &end)) return nullptr; // no box: nothing drawn
    const float fx0 = float(r.s16(begin + 2)) * scale, fy0 = float(-r.s16(begin + 8)) * scale;
    const float fx1 = float(r.s16(begin + 6)) * scale, fy1 = float(-r.s16(begin + 4)) * scale;
    const double limit = 1 << 24; // well inside an int, as the baker converts them
    if (!(std::fabs(fx0) < limit && std::fabs(fy0) < limit && std::fabs(fx1) < limit &&
          std::fabs(fy1) < limit))
      return "a glyph at this size is larger than the glyph texture";
    const int64_t ix0 = int64_t(std::floor(fx0)), iy0 = int64_t(std::floor(fy0));
    const int64_t width = int64_t(std::ceil(fx1)) - ix0, height = int64_t(std::ceil(fy1)) - iy0;
    if (width > bake.textureWidth - 3 || height > bake.textureHeight - 3)
      return "a glyph at this size is larger than the glyph texture";
    if (width == 0 || height == 0 || o.points.empty) return nullptr; // not rasterised
    if (std::max({std::fabs(fx0), std::fabs(fy0), std::fabs(fx1), std::fabs(fy1)}) > kMaxPixelDistance)
      return "a glyph at this size lies too far from its origin";
    // With the box's top in the first row the rasteriser keeps edges above
    // it as they are, against its own assertions.
    if (iy0 == 0 && o.ink.y1 > r.s16(begin + 8)) return "a glyph's outline rises above its box";
    const double spanX = (o.points.x1 - o.points.x0) * scale;
    const double spanY = (o.points.y1 - o.points.y0) * scale;
    if (spanX > bake.textureWidth || spanY > bake.textureHeight)
      return "a glyph's outline at this size spreads past the glyph texture";
    // The baker's own outline of the glyph, flattened and rasterised as it
    // does it (stbtt_Rasterize): first the points it flattens the curves
    // to, then what each edge between them costs.
    bool transformed = false;
    build_shape(g, &m_shape, &transformed);
    const double flatness = 0.35 / scale; // in font units
    int64_t flat = 0;
    bool uncertain = false;
    {
      int32_t x = 0, y = 0;
      for (const Vertex& v : m_shape) {
        flat += v.type == kCurve ? int64_t(1) << splits(x, y, v, flatness, &uncertain) : 1;
        x = v.x, y = v.y;
        if (flat > kMaxFlatPoints) return "a glyph's outline has too many points at this size";
      }
    }
    // It walks the curves twice, sorts the edges (in square time at
    // worst), and clears and sums every row of the box.
    const double rows = double(height), columns = double(width);
    const double start = double(*work) + kFlattenSteps * double(flat) + double(flat) * double(flat) / 2 +
                         (rows + 1) * (columns + 1);
    if (start > double(kMaxBakeWork)) return slow;
    EdgeCost cost;
    cost.scale = scale;
    cost.ix0 = double(ix0), cost.iy0 = double(iy0);
    cost.rows = rows, cost.columns = columns;
    cost.far = std::max(std::fabs(fx0), std::fabs(fx1)) + spanX;
    // Where this arithmetic may differ from the baker's floats by a unit
    // at each level of scaled parts, or by a curve's flatness (a split
    // count near its limit), an edge may lie that much closer to a side.
    cost.slack = (transformed ? double(o.depth) : 0.0) + (uncertain ? 0.7 / scale : 0.0);
    cost.exact = !transformed;
    walk_edges(m_shape, flatness, &cost);
    const double steps = start - double(*work) + kVisitSteps * cost.visits + kColumnSteps * cost.crossed +
                         kClippedSteps * cost.clipped;
    if (double(*work) + steps > double(kMaxBakeWork)) return slow;
    *work += int64_t(steps);
    return nullptr;
  }

  // ---- the outline as the baker builds it (stbtt_GetGlyphShape) ---------

  // Glyph g's outline, as the baker builds it; transformed is set when a
  // part's matrix is not the identity, where the baker's float arithmetic
  // may cut a coordinate one unit away from this one's.
  void build_shape(uint32_t g, std::vector<Vertex>* out, bool* transformed) {
    out->clear();
    int64_t begin = 0, end = 0;
    if (g >= numGlyphs || !glyph_range(g, &begin, &end)) return;
    const int64_t contours = r.s16(begin);
    if (contours > 0) simple_shape(begin, end, contours, out);
    if (contours < 0) composite_shape(begin, end, out, transformed);
  }

  static int32_t half(int32_t v) { return int32_t(std::floor(v / 2.0)); } // the baker's >> 1

  // stbtt__GetGlyphShapeTT for a simple glyph, step for step: a contour
  // that starts off the curve starts at the next point, or halfway to it.
  void simple_shape(int64_t begin, int64_t end, int64_t contours, std::vector<Vertex>* out) {
    Points p;
    if (read_points(begin, end, contours, &p)) return; // checked before
    const std::vector<int32_t>& px = p.xy[0];
    const std::vector<int32_t>& py = p.xy[1];
    const int64_t n = int64_t(p.flags.size());
    int64_t next = 0;
    size_t contour = 0;
    bool wasOff = false, startOff = false;
    int32_t sx = 0, sy = 0, cx = 0, cy = 0, scx = 0, scy = 0;
    for (int64_t i = 0; i < n; ++i) {
      const bool on = p.flags[size_t(i)] & 1;
      const int32_t x = px[size_t(i)], y = py[size_t(i)];
      if (next == i) {
        if (i != 0) close_shape(out, wasOff, startOff, sx, sy, scx, scy, cx, cy);
        startOff = !on;
        if (startOff) {
          scx = x, scy = y;
          const size_t at = size_t(i + 1); // inside: one-point contours are refused
          if (!(p.flags[at] & 1)) {
            sx = half(x + px[at]), sy = half(y + py[at]);
          } else {
            sx = px[at], sy = py[at];
            ++i;
          }
        } else {
          sx = x, sy = y;
        }
        out->push_back({sx, sy, 0, 0, kMove});
        wasOff = false;
        if (contour < p.ends.size()) next = 1 + p.ends[contour++];
      } else if (!on) {
        if (wasOff) out->push_back({half(cx + x), half(cy + y), cx, cy, kCurve});
        cx = x, cy = y;
        wasOff = true;
      } else {
        out->push_back(wasOff ? Vertex{x, y, cx, cy, kCurve} : Vertex{x, y, 0, 0, kLine});
        wasOff = false;
      }
    }
    close_shape(out, wasOff, startOff, sx, sy, scx, scy, cx, cy);
  }

  static void close_shape(std::vector<Vertex>* out, bool wasOff, bool startOff, int32_t sx, int32_t sy,
                          int32_t scx, int32_t scy, int32_t cx, int32_t cy) {
    if (startOff) {
      if (wasOff) out->push_back({half(cx + scx), half(cy + scy), cx, cy, kCurve});
      out->push_back({sx, sy, scx, scy, kCurve});
    } else {
      out->push_back(wasOff ? Vertex{sx, sy, cx, cy, kCurve} : Vertex{sx, sy, 0, 0, kLine});
    }
  }

  // Each part's outline placed as the baker places it, in floats, each
  // coordinate cut to a short; then appended.
  void composite_shape(int64_t begin, int64_t end, std::vector<Vertex>* out, bool* transformed) {
    int64_t at = begin + 10;
    std::vector<Vertex> part;
    for (bool more = true; more;) {
      Part placed;
      if (!read_part(&at, end, &placed)) return; // checked before
      more = (placed.flags & 32) != 0;
      build_shape(placed.glyph, &part, transformed);
      const float* const t = placed.matrix;
      if (t[0] != 1 || t[1] != 0 || t[2] != 0 || t[3] != 1) *transformed = true;
      const float m = float(std::sqrt(t[0] * t[0] + t[1] * t[1]));
      const float n = float(std::sqrt(t[2] * t[2] + t[3] * t[3]));
      for (Vertex& v : part) {
        place(m, n, t, &v.x, &v.y);
        place(m, n, t, &v.cx, &v.cy);
      }
      out->insert(out->end(), part.begin(), part.end());
    }
  }

  // Within a short: the composite check keeps every placed value there.
  static void place(float m, float n, const float* t, int32_t* x, int32_t* y) {
    const float fx = float(*x), fy = float(*y);
    const float nx = m * (t[0] * fx + t[2] * fy + t[4]), ny = n * (t[1] * fx + t[3] * fy + t[5]);
    *x = int16_t(int32_t(nx));
    *y = int16_t(int32_t(ny));
  }

  // ---- what the rasteriser does with it (stbtt_Rasterize) ---------------

  // How often the baker halves the curve from (x, y) through v's control
  // point to v: until the curve's middle lies within the flatness of its
  // chord, 4 times closer with each halving, 17 halvings at most. Its
  // halves are computed in floats, which may move the middle by a few of
  // their steps: where that decides, the larger count is taken and
  // uncertain set.
  static int splits(int32_t x, int32_t y, const Vertex& v, double flatness, bool* uncertain) {
    const double mx = (x - 2.0 * v.cx + v.x) / 4, my = (y - 2.0 * v.cy + v.y) / 4;
    double bend = std::sqrt(mx * mx + my * my);
    const double largest = std::max({std::abs(x), std::abs(y), std::abs(v.cx), std::abs(v.cy), std::abs(v.x),
                                     std::abs(v.y)});
    const double error = largest / (1 << 18);
    int k = 0;
    while (bend + error > flatness && k < 17) {
      if (bend - error > flatness) {
        bend /= 4, ++k;
        continue;
      }
      *uncertain = true;
      bend /= 4, ++k;
    }
    return k;
  }

  // The box and what the edges cost in it, in steps of the rasteriser:
  // each scanline an edge is met on, each column it crosses, and each
  // column of a row it clips.
  struct EdgeCost {
    double scale = 0, ix0 = 0, iy0 = 0, rows = 0, columns = 0;
    double far = 0;    // how far from the origin, in pixels, the outline reaches
    double slack = 0;  // in font units, see check_bake
    bool exact = true; // straight and level edges are as the baker has them
    double visits = 0, crossed = 0, clipped = 0;
  };

  // The flattened outline's edges, each contour closed, as the baker
  // makes them; the curve's points are those of its halvings.
  void walk_edges(const std::vector<Vertex>& shape, double flatness, EdgeCost* cost) {
    int32_t x = 0, y = 0, sx = 0, sy = 0;
    bool open = false;
    for (const Vertex& v : shape) {
      if (v.type == kMove) {
        if (open) edge(x, y, sx, sy, x == sx, y == sy, cost);
        sx = x = v.x, sy = y = v.y;
        open = true;
        continue;
      }
      if (v.type == kLine) {
        edge(x, y, v.x, v.y, x == v.x, y == v.y, cost);
      } else {
        bool ignored = false;
        const int64_t pieces = int64_t(1) << splits(x, y, v, flatness, &ignored);
        const bool vertical = x == v.cx && v.cx == v.x, level = y == v.cy && v.cy == v.y;
        double ax = x, ay = y;
        for (int64_t i = 1; i <= pieces; ++i) {
          const double t = double(i) / double(pieces), u = 1 - t;
          const double bx = u * u * x + 2 * t * u * v.cx + t * t * v.x;
          const double by = u * u * y + 2 * t * u * v.cy + t * t * v.y;
          edge(ax, ay, bx, by, vertical, level, cost);
          ax = bx, ay = by;
        }
      }
      x = v.x, y = v.y;
    }
    if (open) edge(x, y, sx, sy, x == sx, y == sy, cost);
  }

  // One edge from (ax, ay) to (bx, by) in font units. The rasteriser meets
  // it on every scanline it touches and crosses its columns; where it lies
  // outside the box, or so near a side that a float's rounding may put it
  // outside, it clips the edge against every column of the row. Its
  // running x gains up to half a float's step each scanline, and more where
  // it extrapolates a nearly level edge: that, with the slack, is how near.
  void edge(double ax, double ay, double bx, double by, bool vertical, bool level, EdgeCost* c) {
    if (level && c->exact) return; // skipped
    double x0 = ax * c->scale - c->ix0, y0 = -ay * c->scale - c->iy0;
    double x1 = bx * c->scale - c->ix0, y1 = -by * c->scale - c->iy0;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    // Below the box: never met (floats may put an edge just below the last
    // scanline that this puts just beyond it).
    if (y0 > c->rows + 1.0 / 64) return;
    if (y1 < 0) {
      // Above the box: met once, on the first scanline, where its line's x
      // there may lie anywhere.
      c->visits += 1;
      c->crossed += c->columns + 1;
      c->clipped += c->columns;
      return;
    }
    const double first = std::max(0.0, std::floor(y0) - 1);
    const double last = std::min(c->rows - 1, std::max(0.0, std::ceil(y1)));
    const double visits = std::max(1.0, last - first + 1);
    const double dx = std::fabs(x1 - x0), dy = y1 - y0;
    c->visits += visits;
    c->crossed += std::min(dx + visits, visits * (c->columns + 1));
    if (vertical && c->exact) return; // met column by column, never clipped
    const double steep = dy > 0 ? std::min(dx / dy, 1e9) : 1e9;
    const double near = (c->far + dx + steep + visits * (c->columns + 2)) / (1 << 20) + c->slack * c->scale;
    double rowsNear = 0;
    const double lo = std::min(x0, x1), hi = std::max(x0, x1);
    const double span = hi - lo;
    if (lo < near) rowsNear += (hi <= near ? dy : dy * (near - lo) / span) + 3;
    if (hi > c->columns - near)
      rowsNear += (lo >= c->columns - near ? dy : dy * (hi - (c->columns - near)) / span) + 3;
    c->clipped += std::min(rowsNear, visits) * c->columns;
  }
  Reader r;
  size_t m_size;
  Table cmap, head, hhea, hmtx, loca, glyf, maxp;
  uint32_t locFormat = 0, numGlyphs = 0, mapFormat = 0;
  int64_t map = -1;
  float scale = 0.0f;
  int m_level = 0;
  std::vector<Vertex> m_shape; // the outline being costed
  std::vector<uint8_t> state; // 0 unchecked, 1 being checked, 2 good
  std::vector<Outline> outlines;
};

} // namespace

const char* font_file_problem(const unsigned char* data, size_t size, const FontBake& bake) {
  if (!data || bake.firstChar < 0 || bake.charCount < 0) return "no font data";
  FontCheck check(data, size);
  return check.run(bake);
}

} // namespace vorc
