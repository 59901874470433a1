// vorc::Font: glyph baking with stb_truetype and the layout of queued texts.

#include "vorc/font.h"
#include "font_check.h"
#include "vorc/geometry.h"

#include <cstdio>
#include <cstring>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "stb_truetype.h"
#pragma GCC diagnostic pop

namespace vorc {

namespace {

// The font check, the bake and both text walks share this range. The record of character c is
// number c - kFirstChar, so 'A' (65) is record 33, and a byte outside the range has no record.
const int kFirstChar = 32;
const int kCharCount = 95; // 32..126

// Font files are read whole; larger ones are refused before they are read.
const long kMaxFontFileSize = 32L * 1024 * 1024;

// The font file read whole; empty (and the reason logged) on any failure.
std::vector<unsigned char> read_font_file(const char* path) {
  std::vector<unsigned char> data;
  FILE* f = fopen(path, "rb");
  if (!f) {
    LogMgr::get()->tracef_error("font %s could not be opened", path);
    return data;
  }
  // A failed ftell answers -1, which passes neither size test below, so data stays empty like that
  // of an empty file.
  if (fseek(f, 0, SEEK_END) == 0) {
    const long size = ftell(f);
    if (size > kMaxFontFileSize)
      LogMgr::get()->tracef_error("font %s is larger than %ld bytes", path, kMaxFontFileSize);
    else if (size > 0 && fseek(f, 0, SEEK_SET) == 0) {
      data.resize(size_t(size));
      // A short read drops everything, so a truncated font never reaches the parser.
      if (fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
    }
  }
  fclose(f);
  return data;
}

// The blob holds the records as raw bytes, kCharCount of them after a successful load. Callers
// check is_loaded() and the character range before they index the result.
const stbtt_bakedchar* glyph_records(const std::vector<unsigned char>& blob) {
  return reinterpret_cast<const stbtt_bakedchar*>(blob.data());
}

} // namespace

Font::Font() : mesh(new Mesh()) {}

// Covers a font deleted without release(), which sets mesh to null so that it is not released
// twice.
Font::~Font() {
  if (mesh) mesh->release(nullptr, nullptr);
}

// Deletes the font itself: it must come from new, and the caller must not touch it afterwards.
void Font::release(Renderer* renderer, Node* parent) {
  if (mesh) {
    mesh->release(renderer, nullptr);
    mesh = nullptr;
  }
  (void)parent; // fonts keep no links to a parent
  delete this;
}

bool Font::stbttf_load_font_texture(Renderer*, const char* fontFile, float size, int texWidth,
                                    int texHeight) {
  // Comes before the argument checks, so every failed load leaves the font empty, with its queued
  // texts gone too.
  _cleanup(nullptr);
  if (!fontFile || size <= 0.0f || texWidth <= 0 || texHeight <= 0 ||
      texWidth > 8192 || texHeight > 8192)
    return false;
  const std::vector<unsigned char> data = read_font_file(fontFile);
  if (data.empty()) return false;
  // stb_truetype trusts the file's offsets and sizes: each offset it will
  // follow, and what it will draw at this size into this texture, is
  // checked first.
  const FontBake bake = {kFirstChar, kCharCount, size, texWidth, texHeight};
  if (const char* problem = font_file_problem(data.data(), data.size(), bake)) {
    LogMgr::get()->tracef_error("font %s refused: %s", fontFile, problem);
    return false;
  }
  stbtt_fontinfo info;
  // The bake below reads the font at offset 0, so a collection, whose first font starts further
  // in, is refused. info keeps pointing into data and is valid only as long as data is.
  if (stbtt_GetFontOffsetForIndex(data.data(), 0) != 0 || !stbtt_InitFont(&info, data.data(), 0)) {
    LogMgr::get()->tracef_error("font %s could not be read", fontFile);
    return false;
  }
  // The bake goes into locals, one byte per pixel. The members are filled only after it succeeds,
  // so no error path leaves half a font.
  std::vector<unsigned char> pixels(size_t(texWidth) * size_t(texHeight), 0);
  std::vector<unsigned char> glyphs(sizeof(stbtt_bakedchar) * kCharCount);
  const int rows = stbtt_BakeFontBitmap(data.data(), 0, size, pixels.data(), texWidth, texHeight,
                                        kFirstChar, kCharCount,
                                        reinterpret_cast<stbtt_bakedchar*>(glyphs.data()));
  // The result is positive only when every character fitted; a negative one counts those that did
  // before space ran out.
  if (rows <= 0) {
    LogMgr::get()->tracef_error("font %s does not fit a %dx%d texture at size %.1f", fontFile,
                                texWidth, texHeight, double(size));
    return false;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // Font units to pixels: with ascent 1500, descent -500 and size 20 the scale is 20 / 2000 =
  // 0.01, so m_ascent is 15.
  m_ascent = float(ascent) * stbtt_ScaleForPixelHeight(&info, size);
  m_size = size;
  m_glyphs.swap(glyphs);
  texture_pixels.swap(pixels);
  texture_width = texWidth;
  texture_height = texHeight;
  return true;
}

bool Font::bm_draw_text_2d(int x, int y, float r, float g, float b, float a, const char* text) {
  if (!is_loaded() || !text) return false;
  m_queue.push_back({x, y, {r, g, b, a}, text});
  return true;
}

// stbtt_update_vb leaves the queue as it is, so texts not reset here are laid out again at the
// next update.
void Font::bm_draw_reset() { m_queue.clear(); }

// Sums the unrounded advances and rounds once at the end: three of 7.4 give 22.2, so 22.
// Characters outside the baked range add nothing, as in stbtt_update_vb.
int Font::get_text_width(const char* text) const {
  if (!is_loaded() || !text) return 0;
  float width = 0.0f;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
    if (*c >= kFirstChar && *c < kFirstChar + kCharCount)
      width += glyph_records(m_glyphs)[*c - kFirstChar].xadvance;
  return int(width + 0.5f);
}

bool Font::stbtt_update_vb(Renderer*, bool markChanged) {
  if (!is_loaded()) return false;
  m_vertices.clear();
  for (const QueuedText& t : m_queue) {
    float penX = float(t.x);
    // The queued y is the top of the line: y 10 with an ascent of 15 puts the baseline at 25.
    float penY = float(t.y) + m_ascent; // the baseline
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(t.text.c_str()); *c;
         ++c) {
      // Skipped characters do not move the pen, and a newline starts no new line.
      if (*c < kFirstChar || *c >= kFirstChar + kCharCount) continue;
      stbtt_aligned_quad q;
      // Moves penX by the glyph's advance, so the test for blanks must follow it: a space draws
      // nothing but still takes its width.
      stbtt_GetBakedQuad(glyph_records(m_glyphs), texture_width, texture_height,
                         *c - kFirstChar, &penX, &penY, &q, 1);
      if (q.x1 <= q.x0 || q.y1 <= q.y0) continue; // a blank
      // Two triangles sharing the diagonal from (x0, y0) to (x1, y1), six vertices without
      // indexes; "Hi" makes 12.
      const float corners[6][4] = {{q.x0, q.y0, q.s0, q.t0}, {q.x0, q.y1, q.s0, q.t1},
                                   {q.x1, q.y1, q.s1, q.t1}, {q.x0, q.y0, q.s0, q.t0},
                                   {q.x1, q.y1, q.s1, q.t1}, {q.x1, q.y0, q.s1, q.t0}};
      for (const float* k : corners) {
        // Layout runs downwards from the top, the mesh upwards, so a corner at y 25 is stored at
        // -25.
        FontVertex v = {{k[0], -k[1], 0.0f, 1.0f},
                        {k[2], k[3], 0.0f, 0.0f},
                        {0.0f, 0.0f, 1.0f, 0.0f},
                        {t.color[0], t.color[1], t.color[2], t.color[3]}};
        m_vertices.push_back(v);
      }
    }
  }
  if (!mesh) return true;
  // Interleaved vertices only; the mesh is allocated anew only when the
  // count changes.
  GeometryCore* geometry = mesh->get_mesh_data();
  const unsigned int count = static_cast<unsigned int>(m_vertices.size());
  if (geometry->get_num_vertices() != count || !geometry->get_interleaved_vertex_array()) {
    MeshDataVertexAttribsAllocParams params;
    // The current parameters are read first so that only the two layout switches change.
    mesh->get_vertex_alloc_params(&params);
    params.interleaved = 1;
    params.separate_arrays = 0;
    mesh->set_vertex_alloc_params(&params);
    mesh->set_vertex_alloc_params_num_vertices(count);
    if (!mesh->alloc_vertex_data()) return false;
  }
  // The array is fetched again because the allocation above may have replaced it. The copy relies
  // on the mesh's interleaved layout matching FontVertex byte for byte.
  if (count > 0)
    std::memcpy(geometry->get_interleaved_vertex_array(), m_vertices.data(),
                m_vertices.size() * sizeof(FontVertex));
  geometry->set_num_vertices_to_draw(count);
  geometry->set_base_vertex(0);
  // An empty mesh is never marked as changed, as it has no vertices to upload.
  geometry->update_interleaved_vertex_array_set_state(markChanged && count > 0);
  return true;
}

// Empties the font but keeps the mesh object, so the same Font can be loaded again.
void Font::_cleanup(Renderer* renderer) {
  if (mesh) {
    GeometryCore* geometry = mesh->get_mesh_data();
    if (renderer && geometry->renderer_data) renderer->mesh_buffers_free(geometry);
    geometry->alloc_vertices(0, true, false);
  }
  texture_pixels.clear();
  // clear() alone keeps the capacity; this asks for the bitmap's memory back, 256 KiB for a
  // 512x512 texture.
  texture_pixels.shrink_to_fit();
  texture_width = texture_height = 0;
  m_glyphs.clear();
  m_queue.clear();
  m_vertices.clear();
  m_size = m_ascent = 0.0f;
}

} // namespace vorc
