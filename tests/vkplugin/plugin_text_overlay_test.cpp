// The text overlay on the machine's driver: the core library's font baked
// from DejaVu Sans, texts laid out and drawn inside "rp1", the test triangle,
// the grow-only vertex buffer, and initialisation and cleanup. Frames are
// captured and checked pixel by pixel; the validation layer watches every
// call (a pipeline built for another pass, a copy inside a render pass, or
// objects left at device destruction fail the run).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <functional>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanOverlays.h"
#include "WindowHost.h"

namespace {

const char* const kFontFile = "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";
const uint8_t kClear[3] = {51, 102, 153};

struct Rgb {
  int r, g, b;
};

Rgb pixel(const std::vector<uint8_t>& px, int width, int x, int y) {
  const uint8_t* p = &px[size_t((y * width + x) * 4)];
  return {p[0], p[1], p[2]};
}

bool is_clear(Rgb p) { return p.r == kClear[0] && p.g == kClear[1] && p.b == kClear[2]; }

} // namespace

// ---------------------------------------------------------------------------
// The core library's font, without a GPU

TEST(CoreFont, BakesGlyphsAndLaysOutQueuedTexts) {
  LogCapture log;
  vorc::Font* font = new vorc::Font();
  EXPECT_FALSE(font->bm_draw_text_2d(0, 0, 1, 1, 1, 1, "x")) << "nothing baked yet";
  EXPECT_FALSE(font->stbtt_update_vb(nullptr, false));
  EXPECT_FALSE(font->stbttf_load_font_texture(nullptr, "Z:\\no\\such\\font.ttf", 20, 512, 512));
  EXPECT_FALSE(font->stbttf_load_font_texture(nullptr, kFontFile, 200, 64, 64)) << "does not fit";
  EXPECT_FALSE(font->is_loaded());

  ASSERT_TRUE(font->stbttf_load_font_texture(nullptr, kFontFile, 20, 512, 512));
  ASSERT_EQ(font->texture_pixels.size(), size_t(512 * 512));
  size_t covered = 0;
  for (unsigned char c : font->texture_pixels) covered += c > 128 ? 1 : 0;
  EXPECT_GT(covered, 2000u) << "95 glyphs leave marks";

  // Blanks, control and non-ASCII characters make no quads; blanks advance.
  const int w = font->get_text_width("MM");
  EXPECT_GT(w, 20);
  EXPECT_EQ(font->get_text_width("M M") - font->get_text_width("MM"), font->get_text_width(" "));
  ASSERT_TRUE(font->bm_draw_text_2d(10, 30, 1.0f, 0.5f, 0.25f, 1.0f, "M M\n\xE9"));
  ASSERT_TRUE(font->bm_draw_text_2d(100, 0, 0, 0, 0, 1, "MM"));
  ASSERT_TRUE(font->stbtt_update_vb(nullptr, true));
  vorc::GeometryCore* g = font->get_mesh()->get_mesh_data();
  ASSERT_EQ(g->get_num_vertices_to_draw(), 4u * 6u);
  ASSERT_NE(g->get_interleaved_vertex_array(), nullptr);
  EXPECT_EQ(g->get_interleaved_vertex_array_size(), 4u * 6u * 64u);
  EXPECT_TRUE(g->is_update_interleaved_vertex_array_needed());
  // Every corner of the first text inside its line box, y negated; the
  // colour as queued.
  const vorc::FontVertex* v = reinterpret_cast<const vorc::FontVertex*>(g->get_interleaved_vertex_array());
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(v[i].position[0], 10.0f);
    EXPECT_LE(v[i].position[0], 10.0f + font->get_text_width("M M"));
    EXPECT_LE(v[i].position[1], -30.0f);
    EXPECT_GE(v[i].position[1], -30.0f - font->get_size());
    EXPECT_EQ(v[i].color[1], 0.5f);
  }
  EXPECT_GE(v[12].position[0], 100.0f);

  font->bm_draw_reset();
  ASSERT_TRUE(font->stbtt_update_vb(nullptr, false));
  EXPECT_EQ(g->get_num_vertices_to_draw(), 0u);
  font->_cleanup(nullptr);
  EXPECT_FALSE(font->is_loaded());
  font->release(nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// The overlay

class TextOverlay : public RendererTest {};

TEST_F(TextOverlay, TriangleModeDrawsTheTestTriangle) {
  const int W = 64, H = 48;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  r.set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
  ASSERT_TRUE(r.text_overlay_init(s.list_for(0), nullptr, 16.0f));
  EXPECT_EQ(vk_text_overlay().font, nullptr);
  ASSERT_NE(vk_text_overlay().mesh, nullptr);
  EXPECT_EQ(vk_text_overlay().render_pass, context()->rp1->render_pass)
      << "built for the pass it draws in";
  r.text_overlay_draw_text_2d(0, 0, 1, 1, 1, 1, "ignored"); // no font: nothing
  r.text_overlay_reset();

  ASSERT_TRUE(record_frame(s, VK_NULL_HANDLE, [&](vorc::GpuCommandList* list) {
    EXPECT_FALSE(r.text_overlay_render(list, W, H)) << "no font in triangle mode";
    r.set_viewport_scissor(s.gpu, 0, 0, W, H);
    return r.text_overlay_draw_test_triangle(list);
  }));
  std::vector<uint8_t> px = s.capture();
  ASSERT_EQ(px.size(), size_t(W * H * 4));
  // The apex is up: the top corners stay clear; the centre mixes the three
  // corner colours; each corner colour dominates beside its vertex.
  EXPECT_TRUE(is_clear(pixel(px, W, 0, 0)));
  EXPECT_TRUE(is_clear(pixel(px, W, W - 1, 0)));
  const Rgb centre = pixel(px, W, W / 2, H / 2);
  EXPECT_FALSE(is_clear(centre));
  for (const Rgb& corner : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}})
    EXPECT_FALSE(centre.r == corner.r && centre.g == corner.g && centre.b == corner.b);
  EXPECT_GT(centre.r, 0);
  EXPECT_GT(centre.g, 0);
  EXPECT_GT(centre.b, 0);
  const Rgb bottomLeft = pixel(px, W, 1, H - 1), bottomRight = pixel(px, W, W - 2, H - 1),
            apex = pixel(px, W, W / 2, 1);
  EXPECT_GT(bottomLeft.r, 200);
  EXPECT_GT(bottomRight.b, 200);
  EXPECT_GT(apex.g, 200);
  ASSERT_TRUE(s.present());
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

TEST_F(TextOverlay, TextModeChangesPixelsOnlyInsideTheTextBox) {
  const int W = 128, H = 48;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  r.set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
  ASSERT_TRUE(r.text_overlay_init(s.list_for(0), kFontFile, 20.0f));
  const vorc::Font* font = vk_text_overlay().font;
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->is_loaded());
  const int x = 12, y = 9;
  r.text_overlay_draw_text_2d(x, y, 1, 1, 1, 1, "MMMM");
  const int x1 = x + font->get_text_width("MMMM"), y1 = y + int(std::ceil(font->get_size()));

  // Two frames: the glyph texture was uploaded at initialisation, so both
  // draw the same pixels (the queue stays until reset).
  std::vector<uint8_t> frames[2];
  for (std::vector<uint8_t>& px : frames) {
    ASSERT_TRUE(record_frame(s, VK_NULL_HANDLE, [&](vorc::GpuCommandList* list) {
      EXPECT_FALSE(r.text_overlay_draw_test_triangle(list)) << "no test mesh in text mode";
      return r.text_overlay_render(list, W, H);
    }));
    px = s.capture();
    ASSERT_TRUE(s.present());
  }
  int outside = 0, changed = 0, white = 0;
  for (int py = 0; py < H; ++py)
    for (int px = 0; px < W; ++px) {
      const Rgb p = pixel(frames[0], W, px, py);
      if (is_clear(p)) continue;
      ++changed;
      white += (p.r == 255 && p.g == 255 && p.b == 255) ? 1 : 0;
      outside += (px < x || px >= x1 || py < y || py >= y1) ? 1 : 0;
    }
  EXPECT_EQ(outside, 0) << "box " << x << "," << y << " to " << x1 << "," << y1;
  EXPECT_GT(changed, 100);
  EXPECT_GT(white, 20) << "the strokes of M are fully covered";
  EXPECT_EQ(frames[0], frames[1]);
  // 4 glyphs of 6 vertices of 64 bytes: 1536 bytes, a multiple of 256.
  ASSERT_FALSE(vk_text_overlay().text_buffers.empty());
  EXPECT_EQ(vk_text_overlay().text_buffers[0].size, 1536u);

  // Reset empties the queue: the next frame is clear.
  r.text_overlay_reset();
  ASSERT_TRUE(record_frame(s, VK_NULL_HANDLE, [&](vorc::GpuCommandList* list) {
    EXPECT_FALSE(r.text_overlay_render(list, W, H)) << "an empty text has nothing to draw";
    return true;
  }));
  EXPECT_EQ(pixels_not(s.capture(), kClear[0], kClear[1], kClear[2], 255), 0);
  ASSERT_TRUE(s.present());
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

TEST_F(TextOverlay, TextVertexBufferGrowsOnlyToTheAlignment) {
  TestWindow win(32, 32);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  vorc::GpuCommandList* list = s.list_for(0);
  ASSERT_TRUE(r.text_overlay_init(list, kFontFile, 16.0f));
  ASSERT_EQ(vk_text_overlay().buffer_memory_alignment, 256u)
      << "the driver asks for no larger alignment";
  struct Step {
    VkDeviceSize needed, size;
    bool replaced;
  };
  // 100 vertices, 101 vertices, then a shorter text. A replacement is told
  // by the buffers made, not by the handle: the driver may hand the
  // destroyed buffer's value back for the new one.
  const Step steps[] = {{6400, 6400, true}, {6464, 6656, true}, {640, 6656, false}};
  unsigned made = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.needed);
    const VulkanTextVertexBuffer* b = vk_text_overlay_reserve(list->get_id(), st.needed);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, st.size);
    EXPECT_NE(b->buffer, VK_NULL_HANDLE);
    EXPECT_EQ(b->made - made, st.replaced ? 1u : 0u);
    made = b->made;
  }
  // The rounding alone.
  EXPECT_EQ(vk_overlay_grown_size(0, 1, 256), 256u);
  EXPECT_EQ(vk_overlay_grown_size(512, 256, 256), 512u);
  EXPECT_EQ(vk_overlay_grown_size(512, 513, 256), 768u);
}

TEST_F(TextOverlay, InitialisationAndCleanupResults) {
  LogCapture log;
  EXPECT_FALSE(r.text_overlay_cleanup()) << "nothing made on any device yet";
  EXPECT_FALSE(r.text_overlay_init(nullptr, nullptr, 16.0f));

  TestWindow win(32, 32);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  vorc::GpuCommandList* list = s.list_for(0);
  EXPECT_FALSE(r.text_overlay_init(list, "Z:\\no\\such\\font.ttf", 16.0f))
      << "a font that cannot be read makes no overlay";
  EXPECT_EQ(vk_text_overlay().font, nullptr);
  EXPECT_EQ(vk_text_overlay().pipeline, VK_NULL_HANDLE);
  // A broken font (DejaVu Sans cut short) is refused before it is baked,
  // with the reason in the log.
  {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::snprintf(path, sizeof(path), "%svorc_cut_font_%lu.ttf", dir, GetCurrentProcessId());
    FILE* in = std::fopen(kFontFile, "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> head(4096);
    head.resize(std::fread(head.data(), 1, head.size(), in));
    std::fclose(in);
    FILE* out = std::fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(head.data(), 1, head.size(), out);
    std::fclose(out);
    EXPECT_FALSE(r.text_overlay_init(list, path, 16.0f));
    EXPECT_TRUE(log.has(std::string("font ") + path + " refused: a table runs past the end",
                        vorc::LOG_ERROR));
    EXPECT_EQ(vk_text_overlay().font, nullptr);
    DeleteFileA(path);
  }

  ASSERT_TRUE(r.text_overlay_init(list, nullptr, 16.0f));
  EXPECT_EQ(vk_text_overlay().physical_device, context()->physical_device)
      << "device and physical device from the list's context";
  // Initialised again without a cleanup, in the other mode: the first
  // overlay's objects are released (the validation layer reports any left
  // when the device goes).
  ASSERT_TRUE(r.text_overlay_init(list, kFontFile, 16.0f));
  EXPECT_EQ(vk_text_overlay().mesh, nullptr);
  ASSERT_NE(vk_text_overlay().font, nullptr);

  EXPECT_TRUE(r.text_overlay_cleanup());
  const VulkanTextOverlay& o = vk_text_overlay();
  EXPECT_EQ(o.font, nullptr);
  EXPECT_EQ(o.pipeline, VK_NULL_HANDLE);
  EXPECT_EQ(o.font_image, VK_NULL_HANDLE);
  EXPECT_EQ(o.pool, VK_NULL_HANDLE);
  EXPECT_TRUE(o.initialized) << "cleanup keeps the flag";
  EXPECT_EQ(o.device, context()->device) << "and the device";
  EXPECT_TRUE(r.text_overlay_cleanup()) << "a second cleanup releases nothing more";
  ASSERT_TRUE(record_frame(s, VK_NULL_HANDLE, [&](vorc::GpuCommandList* l) {
    r.set_viewport_scissor(s.gpu, 0, 0, 32, 32);
    EXPECT_FALSE(r.text_overlay_render(l, 32, 32));
    EXPECT_FALSE(r.text_overlay_draw_test_triangle(l));
    return true;
  }));
  ASSERT_TRUE(s.present());

  // Made once more and left for gpu_terminate, which takes it down with the
  // device; after that nothing is held.
  ASSERT_TRUE(r.text_overlay_init(list, kFontFile, 16.0f));
  ASSERT_TRUE(r.gpu_terminate(s.gpu, s.window));
  s.gpu = nullptr;
  EXPECT_EQ(vk_text_overlay().device, nullptr);
  EXPECT_FALSE(r.text_overlay_cleanup());
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 2) << "the unreadable font and the broken one";
}

TEST_F(TextOverlay, NeedsAPassToDrawIn) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  ASSERT_TRUE(r.gpu_init(r.gpu_get_current(), nullptr));
  vorc::GpuCommandList* bare = r.command_list_create(r.gpu_get_current(), 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(r.text_overlay_init(bare, nullptr, 16.0f)) << "a device without a window";
  EXPECT_EQ(vk_text_overlay().pipeline, VK_NULL_HANDLE);
  EXPECT_TRUE(log.has("text_overlay_init - the GPU context has no render pass to draw in",
                      vorc::LOG_ERROR));
}
