#pragma once
// vorc::Font: a TrueType font baked into a one-channel glyph texture, and a
// queue of 2D texts laid out as textured quads for a renderer to draw.
//
//   stbttf_load_font_texture  bakes ASCII 32..126 of a .ttf file
//   bm_draw_text_2d           queues a text at a pixel position
//   stbtt_update_vb           lays the queue out into the font's mesh (two
//                             triangles a glyph, interleaved vertices only)
//   bm_draw_reset             empties the queue
//   _cleanup                  forgets the glyph texture and the text
//
// Layout: x grows to the right from the left edge, y downwards from the top
// edge, in pixels; a text's (x, y) is the top-left corner of its line box,
// which is the font's size high. The vertices keep OpenGL's orientation:
// their y is the negated pixel row, so a renderer maps them to clip space
// with scale (2/width, 2/height) and translation (-1, 1).
// The glyph texture holds coverage, one byte a texel, rows top-down.

#include <string>
#include <vector>

#include "vorc/vorc.h"

namespace vorc {

// One vertex of the text mesh: the core library's interleaved layout.
struct FontVertex {
  float position[4]; // x, -y in pixels, 0, 1
  float texcoord[4]; // u, v in the glyph texture, 0, 0
  float normal[4];   // 0, 0, 1, 0
  float color[4];    // r, g, b, a as queued
};
static_assert(sizeof(FontVertex) == 64, "the interleaved vertex is 64 bytes");

class Mesh;
class Node;

// Made with new and deleted with release(), as the scene's nodes are; the
// font's mesh goes with it. (vorc.h includes this header last, after the
// meshes, so the font names them only.)
class VORC_API Font {
public:
  Font();

  // Reads the font file and bakes its printable ASCII glyphs at `size`
  // pixels into a texWidth x texHeight texture. False (and no texture, the
  // reason in the log) when the file cannot be read, is no font, or its
  // glyphs do not fit or would not bake safely and quickly at this size.
  bool stbttf_load_font_texture(Renderer* renderer, const char* fontFile, float size,
                                int texWidth, int texHeight);

  // Queues a text; characters outside 32..126 take no room. False without a
  // baked font or a text.
  bool bm_draw_text_2d(int x, int y, float r, float g, float b, float a, const char* text);
  void bm_draw_reset();

  // Lays out every queued text into the font's mesh: its vertex count to
  // draw is six a visible glyph. `markChanged`: leave the geometry marked as
  // changed, for renderers that keep a GPU copy of it (else the mark is
  // cleared). False without a baked font.
  bool stbtt_update_vb(Renderer* renderer, bool markChanged);

  // Forgets the glyph texture, the queue and the laid-out text; frees the
  // renderer's buffers of the mesh when a renderer is given.
  void _cleanup(Renderer* renderer);

  virtual void release(Renderer* renderer, Node* parent);

  // Width in pixels of a text on one line (sum of the glyph advances).
  int get_text_width(const char* text) const;
  float get_size() const { return m_size; }
  bool is_loaded() const { return !texture_pixels.empty(); }
  const std::vector<FontVertex>& get_vertices() const { return m_vertices; }
  Mesh* get_mesh() { return mesh; }
  int get_queued_count() const { return static_cast<int>(m_queue.size()); }

  Mesh* mesh = nullptr; // the laid-out text, made with the font
  std::vector<unsigned char> texture_pixels; // coverage, width x height bytes
  int texture_width = 0;
  int texture_height = 0;

protected:
  virtual ~Font();

private:
  struct QueuedText {
    int x, y;
    float color[4];
    std::string text;
  };
  float m_size = 0.0f;
  float m_ascent = 0.0f;       // pixels from the line's top to its baseline
  std::vector<unsigned char> m_glyphs; // the baked glyph records (ASCII 32..126)
  std::vector<QueuedText> m_queue;
  std::vector<FontVertex> m_vertices;
};

} // namespace vorc
