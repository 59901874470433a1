// Textures on the machine's driver, under the validation layer: pixels
// loaded and read back byte for byte (also after an update, an unload and a
// reload), textures drawn on a quad and captured from the swapchain
// (NEAREST per texel at sizes whose rows are padded in linear images, a mip
// chain minified to one pixel, every layer of an array, an array of three
// textures indexed in the shader, the sampler table at coordinates outside
// the texture), and the texture bindings' refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"
#include "WindowHost.h"
#include "texarray_frag.h"
#include "texlayers_frag.h"
#include "texquad_frag.h"
#include "texquad_vert.h"

// The shaders' push constants, for both stages.
struct QuadPush {
  // The struct is pushed as raw bytes, so the member order is the layout: uv_min at byte 0, uv_max
  // at 8, index at 16, 20 bytes in all. Vulkan wants push sizes in multiples of four. The default
  // corners spread the whole texture over the quad.
  float uv_min[2] = {0.0f, 0.0f};
  float uv_max[2] = {1.0f, 1.0f};
  // Picks the array layer or the element of the texture array in the tests that need one; the
  // others leave it at 0.
  int32_t index = 0;
};
// The range declared in make_set and the pushes in draw share these flags, because Vulkan requires
// a push to name all the stages of the range it writes.
static const unsigned int kBothStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// texquad.vert with the given fragment shader and a descriptor set's
// pipeline layout.
struct QuadPipeline : TestPipeline {
  // Taking the shader by reference to an array keeps its length N, which a plain pointer would
  // lose. The layout must come from a set that is already built, so make_set runs first.
  template <size_t N>
  QuadPipeline(VulkanGpuContext* c, VkPipelineLayout layout, const uint32_t (&fragment)[N])
      : TestPipeline(c, kTexquad_vert, fragment, TestPipelineOptions().with_layout(layout)) {}
};

// One quad drawn into a rectangle of the frame.
struct QuadDraw {
  // In frame pixels from the top left. The rectangle becomes viewport and scissor, so its size
  // sets the scale at which the texture is shown.
  int x, y, w, h;
  QuadPush push;
};

// The drawing tests share one order: load the texture, make_set, a QuadPipeline on the set's
// layout, draw, compare the captured pixels, wait for the GPU, then let the pipeline go before the
// set is killed and the texture unloaded.
class Textures : public RendererTest {
protected:
  // A frame cleared to black with the quads drawn, captured (RGBA rows) and
  // presented. Empty when a step fails.
  std::vector<uint8_t> draw(Session& s, VkPipeline pipeline, int set,
                            const std::vector<QuadDraw>& quads) {
    r.set_clear_color(0, 0, 0, 1);
    const bool drawn = record_frame(s, pipeline, [&](vorc::GpuCommandList*) {
      // A failed bind makes the recording fail, and draw then returns no pixels. Callers therefore
      // check the size of the result before they index into it.
      if (!r.descriptorset_bind(set)) return false;
      for (const QuadDraw& q : quads) {
        // Push constants are recorded into the command list with each draw, so several quads in
        // one frame keep their own values. A uniform buffer rewritten between the draws would show
        // the last value in all of them.
        r.descriptorset_push_constants(set, &q.push, sizeof(QuadPush), 0, kBothStages);
        r.set_viewport_scissor(s.gpu, q.x, q.y, q.w, q.h);
        r.draw_arrays_triangles(6, 0);
      }
      return true;
    });
    if (!drawn) return {};
    // The capture comes before the present, since a presented swapchain image no longer belongs to
    // the application.
    std::vector<uint8_t> px = s.capture();
    if (!s.present()) return {};
    return px;
  }

  // A set of one texture binding (made by add) and the quad's push range, built and written.
  int make_set(Session& s, const std::function<int(int)>& add) {
    const int set = r.descriptorset_create(s.gpu);
    // An add call returns the index of the new binding, or -1 when refused. The first binding of a
    // new set must get 0, so this one test covers both a refusal and an unexpected index.
    if (set <= 0 || add(set) != 0) return -1;
    // The push range is part of the pipeline layout, so it has to be in place before the build.
    if (!r.descriptorset_add_push_constant_range(set, sizeof(QuadPush), 0, kBothStages)) return -1;
    if (!r.descriptorset_build(set) || !r.descriptorset_update(set)) return -1;
    return set;
  }
};

// The error lines, for a failure's message.
static std::string errors(const LogCapture& log) {
  std::string out;
  for (const LogLine& l : log.lines)
    if (l.level == vorc::LOG_ERROR) out += l.text + "\n";
  return out;
}

// Deterministic pixels: every byte different from its neighbours.
static std::vector<uint8_t> pattern(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> out(bytes);
  // The multiplication spreads nearby seeds far apart, so cases with similar sizes start from
  // different states. Unsigned arithmetic wraps modulo 2^32 by definition, which keeps the
  // sequence the same on every machine.
  uint32_t x = seed * 2654435761u + 1u;
  for (uint8_t& b : out) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat quickly: with an odd
    // factor and an odd increment the lowest bit merely alternates.
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

// Pixels of the frame's rectangle (x0, y0, texture size times scale) that do
// not show the texel under their centre; an RGB texture shows alpha 255.
static int texels_wrong(const std::vector<uint8_t>& frame, int frameWidth, int x0, int y0,
                        const uint8_t* texels, int tw, int th, int bpp, int scale) {
  // The caller must keep the rectangle inside the frame, as nothing here checks it. Bytes are
  // compared exactly, so this suits NEAREST sampling, where a pixel shows one texel unmixed.
  int wrong = 0;
  for (int y = 0; y < th * scale; ++y)
    for (int x = 0; x < tw * scale; ++x) {
      // Integer division finds the texel under a pixel. With scale 4 and a 13 texel wide RGBA
      // texture, pixel (7, 9) falls in texel (1, 2), which starts at byte (2 * 13 + 1) * 4 = 108.
      const uint8_t* t = texels + size_t(((y / scale) * tw + x / scale) * bpp);
      // The captured frame has four bytes per pixel whatever the texture's format, so the factor
      // here is 4 and not bpp.
      const uint8_t* p = &frame[size_t(((y0 + y) * frameWidth + x0 + x) * 4)];
      const uint8_t want[4] = {t[0], t[1], t[2], bpp == 4 ? t[3] : uint8_t(255)};
      wrong += std::memcmp(p, want, 4) != 0 ? 1 : 0;
    }
  return wrong;
}

TEST_F(Textures, PixelsComeBackByteForByte) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  // Initialised without a window: loading, updating and reading back need no swapchain.
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  struct Case {
    int w, h, format;
  };
  // Power-of-two sizes and others, in both byte formats; rows of the linear
  // copy are padded for most of them.
  const Case cases[] = {{64, 32, vorc::PIXEL_FORMAT_RGBA_U8}, {13, 7, vorc::PIXEL_FORMAT_RGBA_U8},
                        {4, 4, vorc::PIXEL_FORMAT_RGB_U8},    {2, 8, vorc::PIXEL_FORMAT_RGBA_U8},
                        {5, 3, vorc::PIXEL_FORMAT_RGB_U8}};
  for (const Case& c : cases) {
    const int bpp = vorc::pixel_format_size(c.format);
    const size_t bytes = size_t(c.w * c.h * bpp);
    const bool rgb = bpp == 3;
    // The seed comes from the size, 6432 for 64 x 32 and 1307 for 13 x 7, so pixels left over from
    // one case do not match the next.
    const std::vector<uint8_t> first = pattern(bytes, uint32_t(c.w * 100 + c.h));
    vorc::TextureData tex;
    ASSERT_TRUE(tex.create_2d(c.w, c.h, c.format, first.data()));
    tex.set_texture_name("round-trip");
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format);
    ASSERT_TRUE(r.texture_load(gpu, &tex, 0)) << errors(log);
    const VulkanTexture* rec = static_cast<VulkanTexture*>(tex.renderer_data);
    ASSERT_NE(rec, nullptr);
    // The trace is set a second time because the row pitch is known only once the load has made
    // the record.
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format
                                    << ", linear row pitch " << rec->row_pitch);
    EXPECT_TRUE(tex.is_loaded_in_gpu_memory());
    EXPECT_EQ(tex.upload_pending, 0);
    EXPECT_FALSE(rgb ? r.texture_2d_read_pixels_rgba(&tex) : r.texture_2d_read_pixels_rgb(&tex))
        << "the other byte format";
    ASSERT_TRUE(rgb ? r.texture_2d_read_pixels_rgb(&tex) : r.texture_2d_read_pixels_rgba(&tex));
    ASSERT_NE(tex.image.get_u8_ptr(), nullptr);
    EXPECT_EQ(tex.image.get_width(), c.w);
    EXPECT_EQ(tex.image.get_height(), c.h);
    // The image read back has tight rows even where the linear copy is padded: 13 x 7 in RGBA is
    // 52 bytes a row and 364 in all. A read that kept the padding would shift the second row and
    // those after it.
    EXPECT_EQ(std::memcmp(tex.image.get_u8_ptr(), first.data(), bytes), 0);

    // New pixels after a read-back (whose mapping stays), read back again.
    const std::vector<uint8_t> second = pattern(bytes, uint32_t(c.w * 100 + c.h + 7));
    // The update below gets no pixel pointer and takes its data from the texture's own pixmap, so
    // the new bytes must be written there first.
    std::memcpy(tex.get_pixmap_ptr(), second.data(), bytes);
    ASSERT_TRUE(r.texture_2d_update(&tex, 0, 0, 0, 0, nullptr));
    ASSERT_TRUE(rgb ? r.texture_2d_read_pixels_rgb(&tex) : r.texture_2d_read_pixels_rgba(&tex));
    EXPECT_EQ(std::memcmp(tex.image.get_u8_ptr(), second.data(), bytes), 0);

    // The read-back pixels are the texture's own: they outlive the GPU copy.
    const size_t idsBefore = r.gpu_context_map_size();
    // The id is copied now because the record behind rec is gone after the unload; rec must not be
    // followed again until it is fetched anew below.
    const int oldId = rec->id;
    ASSERT_TRUE(r.texture_unload(&tex));
    EXPECT_FALSE(tex.is_loaded_in_gpu_memory());
    // Exactly one id leaves the map with the unload, and the reload further down brings the count
    // back to where it was.
    EXPECT_EQ(r.gpu_context_map_size(), idsBefore - 1);
    EXPECT_EQ(std::memcmp(tex.image.get_u8_ptr(), second.data(), bytes), 0);
    EXPECT_FALSE(r.texture_2d_update(&tex, 0, 0, 0, 0, nullptr)) << "not on the GPU";

    EXPECT_EQ(tex.renderer_data, nullptr) << "the record goes with the unload";

    // Loaded again: a new record under a new id, the old one gone.
    ASSERT_TRUE(r.texture_load(gpu, &tex, 0));
    rec = static_cast<VulkanTexture*>(tex.renderer_data);
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->id, oldId);
    EXPECT_EQ(r.gpu_context_map_size(), idsBefore);
    ASSERT_TRUE(rgb ? r.texture_2d_read_pixels_rgb(&tex) : r.texture_2d_read_pixels_rgba(&tex));
    // The second pattern is expected, not the first: the reload uploads what the pixmap holds now,
    // including the bytes written for the update.
    EXPECT_EQ(std::memcmp(tex.image.get_u8_ptr(), second.data(), bytes), 0);
    ASSERT_TRUE(r.texture_unload(&tex));
    EXPECT_FALSE(r.texture_unload(&tex)) << "nothing left";
  }
  // The refusals above (the reader for the other format, the update after the unload, the second
  // unload) answer false without logging an error.
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}

TEST_F(Textures, DrawnNearestEveryTexelShows) {
  // The largest quads just fit the window at four pixels per texel: 13 * 4 = 52 of 64 columns, and
  // 8 * 4 = 32 of 32 rows.
  const int W = 64, H = 32, kScale = 4;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  vorc::TextureSampler* nearest = r.texture_sampler_create(s.gpu, vorc::SAMPLER_FILTER_NEAREST,
                                                           vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  ASSERT_NE(nearest, nullptr);
  struct Case {
    int w, h, format;
  };
  const Case cases[] = {{4, 4, vorc::PIXEL_FORMAT_RGB_U8},
                        {13, 7, vorc::PIXEL_FORMAT_RGBA_U8},
                        {2, 8, vorc::PIXEL_FORMAT_RGBA_U8}};
  for (const Case& c : cases) {
    const int bpp = vorc::pixel_format_size(c.format);
    const std::vector<uint8_t> texels = pattern(size_t(c.w * c.h * bpp), uint32_t(c.w + c.h));
    vorc::TextureData tex;
    ASSERT_TRUE(tex.create_2d(c.w, c.h, c.format, texels.data()));
    ASSERT_TRUE(r.texture_2d_load(s.gpu, &tex, 0));
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format
                                    << ", linear row pitch "
                                    << static_cast<VulkanTexture*>(tex.renderer_data)->row_pitch);
    const int set = make_set(s, [&](int id) {
      return r.descriptorset_add_texture(id, &tex, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT);
    });
    ASSERT_GT(set, 0);
    {
      // The inner block ends the pipeline's life after the wait for the GPU and before the set
      // that lent its layout is killed. A pipeline must not be destroyed while a submitted frame
      // still uses it.
      QuadPipeline pipe(ctx, r.descriptorset_get(set)->pipeline_layout,
                        kTexquad_frag);
      ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);
      const std::vector<uint8_t> px =
          draw(s, pipe.pipeline, set, {{0, 0, c.w * kScale, c.h * kScale, QuadPush()}});
      ASSERT_EQ(px.size(), size_t(W * H * 4));
      EXPECT_EQ(texels_wrong(px, W, 0, 0, texels.data(), c.w, c.h, bpp, kScale), 0);
      ASSERT_TRUE(r.wait_for_gpu(s.gpu));
    }
    EXPECT_TRUE(r.descriptorset_kill(set));
    EXPECT_TRUE(r.texture_unload(&tex));
  }
}

// The average of each channel over the texture.
static void channel_average(const std::vector<uint8_t>& texels, double avg[4]) {
  // The caller passes an array without initial values, so the sums have to be cleared here.
  for (int ch = 0; ch < 4; ++ch) avg[ch] = 0.0;
  // Byte i belongs to channel i % 4, which holds for four-byte texels. The 512 bytes of a 16 x 8
  // texture give 128 values per channel.
  for (size_t i = 0; i < texels.size(); ++i) avg[i % 4] += texels[i];
  for (int ch = 0; ch < 4; ++ch) avg[ch] /= double(texels.size() / 4);
}

TEST_F(Textures, MipChainMinifiedToOnePixelGivesTheAverage) {
  const int W = 32, H = 16;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  vorc::TextureSampler* linear = r.texture_sampler_create(s.gpu, vorc::SAMPLER_FILTER_LINEAR,
                                                          vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  ASSERT_NE(linear, nullptr);
  // 16 x 8: five levels, the last blits from 2 x 1 to 1 x 1.
  const int tw = 16, th = 8;
  std::vector<uint8_t> texels = pattern(size_t(tw * th * 4), 5);
  vorc::TextureData tex;
  ASSERT_TRUE(tex.create_2d(tw, th, vorc::PIXEL_FORMAT_RGBA_U8, texels.data()));
  // Set before the load, because the number of levels is fixed when the image is made.
  tex.mipmaps = true;
  ASSERT_TRUE(r.texture_2d_load(s.gpu, &tex, 0));
  // The sizes are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1. The larger side decides the count; the
  // shorter one stays at 1 once it gets there.
  EXPECT_EQ(static_cast<VulkanTexture*>(tex.renderer_data)->levels, 5u);
  const int set = make_set(s, [&](int id) {
    return r.descriptorset_add_texture(id, &tex, linear, 0, VK_SHADER_STAGE_FRAGMENT_BIT);
  });
  ASSERT_GT(set, 0);
  {
    QuadPipeline pipe(ctx, r.descriptorset_get(set)->pipeline_layout,
                      kTexquad_frag);
    ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);
    // The whole texture on one pixel: 16 texels per pixel, level 4.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "as loaded" : "after an update");
      const std::vector<uint8_t> px = draw(s, pipe.pipeline, set, {{3, 2, 1, 1, QuadPush()}});
      ASSERT_EQ(px.size(), size_t(W * H * 4));
      double avg[4];
      channel_average(texels, avg);
      // The pixel at column 3, row 2 starts at byte (2 * 32 + 3) * 4 = 268.
      const uint8_t* p = &px[size_t((2 * W + 3) * 4)];
      // With sides that are powers of two, each halving weighs its source texels equally, so the
      // last level is the plain average. Rounding to bytes in four blits can add up to about 4 *
      // 0.5 = 2, which the tolerance of 3 covers.
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(p[ch], avg[ch], 3.0) << "channel " << ch;
      // The frame just drawn samples this texture, so it has to finish before the update changes
      // the pixels.
      ASSERT_TRUE(r.wait_for_gpu(s.gpu));
      // Brighter pixels: the levels below the first are made again from them.
      for (uint8_t& b : texels) b = static_cast<uint8_t>(b / 4 + 180);
      // The new bytes lie between 0 / 4 + 180 = 180 and 255 / 4 + 180 = 243, so none wraps. If the
      // lower levels were not made again, the single pixel would still show the old average.
      std::memcpy(tex.get_pixmap_ptr(), texels.data(), texels.size());
      ASSERT_TRUE(r.texture_2d_update(&tex, 0, 0, 0, 0, nullptr));
    }
  }
  EXPECT_TRUE(r.descriptorset_kill(set));
  EXPECT_TRUE(r.texture_unload(&tex));
}

TEST_F(Textures, EveryLayerOfAnArrayShows) {
  const int W = 64, H = 32, kScale = 4;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  vorc::TextureSampler* nearest = r.texture_sampler_create(s.gpu, vorc::SAMPLER_FILTER_NEAREST,
                                                           vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  ASSERT_NE(nearest, nullptr);
  // Three layers of 5 x 3 texels, all different, in four and three bytes.
  const int tw = 5, th = 3, layers = 3;
  for (int format : {vorc::PIXEL_FORMAT_RGBA_U8, vorc::PIXEL_FORMAT_RGB_U8}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    const int bpp = vorc::pixel_format_size(format);
    const size_t layerBytes = size_t(tw * th * bpp);
    const std::vector<uint8_t> texels = pattern(layerBytes * layers, uint32_t(11 + format));
    vorc::TextureData tex;
    ASSERT_TRUE(tex.create_2d_array(tw, th, layers, format, texels.data()));
    EXPECT_FALSE(r.texture_2d_load(s.gpu, &tex, 0)) << "an array is not a 2D texture";
    // The general load accepts the array that the 2D load has just refused, which also shows that
    // the refusal left the texture usable.
    ASSERT_TRUE(r.texture_load(s.gpu, &tex, 0));
    EXPECT_TRUE(r.texture_bind_image_memory(&tex, 0)) << "bound by the load";
    EXPECT_FALSE(r.texture_2d_read_pixels_rgba(&tex));
    const int set = make_set(s, [&](int id) {
      return r.descriptorset_add_texture(id, &tex, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT);
    });
    ASSERT_GT(set, 0);
    {
      QuadPipeline pipe(ctx, r.descriptorset_get(set)->pipeline_layout,
                        kTexlayers_frag);
      ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);
      std::vector<QuadDraw> quads;
      for (int layer = 0; layer < layers; ++layer) {
        // Each quad is 5 * 4 = 20 pixels wide and starts 21 after the one before, leaving a
        // one-pixel gap. The quads begin at 0, 21 and 42 and the last ends at 62, inside the 64
        // columns.
        QuadDraw q = {layer * 21, 0, tw * kScale, th * kScale, QuadPush()};
        q.push.index = layer;
        quads.push_back(q);
      }
      const std::vector<uint8_t> px = draw(s, pipe.pipeline, set, quads);
      ASSERT_EQ(px.size(), size_t(W * H * 4));
      // The layers follow one another in memory without gaps. In RGBA a layer takes 5 * 3 * 4 = 60
      // bytes, so layer 2 is compared from byte 120.
      for (int layer = 0; layer < layers; ++layer)
        EXPECT_EQ(texels_wrong(px, W, layer * 21, 0, texels.data() + layer * layerBytes, tw, th,
                               bpp, kScale),
                  0)
            << "layer " << layer;
      ASSERT_TRUE(r.wait_for_gpu(s.gpu));
    }
    EXPECT_TRUE(r.descriptorset_kill(set));
    EXPECT_TRUE(r.texture_unload(&tex));
  }
}

TEST_F(Textures, ThreeTexturesIndexedInTheShader) {
  const int W = 48, H = 16;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  vorc::TextureSampler* nearest = r.texture_sampler_create(s.gpu, vorc::SAMPLER_FILTER_NEAREST,
                                                           vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  ASSERT_NE(nearest, nullptr);
  // The three colours differ, so a wrong index shows up as the wrong colour in a column.
  const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {40, 80, 250, 255}};
  vorc::TextureData texs[3];
  vorc::TextureData* list[3];
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> px;
    // All four texels of a texture have the same colour, so the result depends on which texture is
    // chosen and not on where it is sampled.
    for (int t = 0; t < 4; ++t) px.insert(px.end(), colours[i], colours[i] + 4);
    ASSERT_TRUE(texs[i].create_2d(2, 2, vorc::PIXEL_FORMAT_RGBA_U8, px.data()));
    ASSERT_TRUE(r.texture_load(s.gpu, &texs[i], 0));
    list[i] = &texs[i];
  }
  const int set = make_set(s, [&](int id) {
    return r.descriptorset_add_texture_array(id, list, 3, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT);
  });
  ASSERT_GT(set, 0);
  // The three textures form one binding with three descriptors, not three bindings; the pushed
  // index selects among them.
  EXPECT_EQ(r.descriptorset_get(set)->bindings[0].descriptor_count(), 3u);
  {
    QuadPipeline pipe(ctx, r.descriptorset_get(set)->pipeline_layout,
                      kTexarray_frag);
    ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);
    std::vector<QuadDraw> quads;
    for (int i = 0; i < 3; ++i) {
      // The columns cover pixels 0 to 15, 16 to 31 and 32 to 47, the full width of the window, so
      // every pixel of the frame is compared below.
      QuadDraw q = {i * 16, 0, 16, H, QuadPush()};
      q.push.index = i;
      quads.push_back(q);
    }
    const std::vector<uint8_t> px = draw(s, pipe.pipeline, set, quads);
    ASSERT_EQ(px.size(), size_t(W * H * 4));
    for (int i = 0; i < 3; ++i) {
      int wrong = 0;
      for (int y = 0; y < H; ++y)
        for (int x = i * 16; x < i * 16 + 16; ++x)
          wrong += std::memcmp(&px[size_t((y * W + x) * 4)], colours[i], 4) != 0 ? 1 : 0;
      EXPECT_EQ(wrong, 0) << "texture " << i;
    }
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));
  }
  EXPECT_TRUE(r.descriptorset_kill(set));
  for (vorc::TextureData& t : texs) EXPECT_TRUE(r.texture_unload(&t));
}

// What a sampler gives at coordinate u on a texture of two texels, black
// then white (one row), as the Vulkan rules of filtering and wrapping say.
static double reference_sample(int filter, int addressing, double u) {
  // Brings a texel index from outside the texture back to 0 or 1. NEAREST uses it once, LINEAR for
  // both neighbours, so the two filters follow the same addressing.
  auto wrap = [addressing](int i) {
    switch (addressing) {
    case vorc::SAMPLER_ADDRESS_CLAMP: return std::min(std::max(i, 0), 1);
    case vorc::SAMPLER_ADDRESS_MIRROR: {
      // The remainder of a negative number is negative in C++, hence the added 4. Index -1 gives
      // -1, then 3, and 3 - 3 = 0: the texel at the edge is seen again in the mirror.
      const int m = ((i % 4) + 4) % 4; // texels 0 1 1 0 0 1 1 0 ...
      return m < 2 ? m : 3 - m;
    }
    // Repeat: index -1 becomes (-1 + 2) % 2 = 1, the last texel, and index 2 becomes 0.
    default: return ((i % 2) + 2) % 2;
    }
  };
  const double white[2] = {0.0, 255.0};
  // The floor matters left of zero: u = -0.25 gives -0.5 and texel -1, where a plain cast would
  // cut it to 0.
  if (filter == vorc::SAMPLER_FILTER_NEAREST) return white[wrap(int(std::floor(u * 2.0)))];
  // Texel centres sit at half positions, so 0.5 is taken off before splitting into a texel and a
  // fraction. For u = -0.0625 this gives t = -0.625, i0 = -1 and f = 0.375; under repeat that is
  // 255 * 0.625 + 0 * 0.375 = 159.375.
  const double t = u * 2.0 - 0.5;
  const int i0 = int(std::floor(t));
  const double f = t - i0;
  return white[wrap(i0)] * (1.0 - f) + white[wrap(i0 + 1)] * f;
}

TEST_F(Textures, SamplerTableOnTwoTexels) {
  const int W = 16, H = 4;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  const uint8_t bw[8] = {0, 0, 0, 255, 255, 255, 255, 255};
  vorc::TextureData tex;
  ASSERT_TRUE(tex.create_2d(2, 1, vorc::PIXEL_FORMAT_RGBA_U8, bw));
  ASSERT_TRUE(r.texture_load(s.gpu, &tex, 0));
  struct Case {
    int filter, addressing;
  };
  const Case cases[] = {
      {vorc::SAMPLER_FILTER_NEAREST, vorc::SAMPLER_ADDRESS_REPEAT},
      {vorc::SAMPLER_FILTER_NEAREST, vorc::SAMPLER_ADDRESS_CLAMP},
      {vorc::SAMPLER_FILTER_NEAREST, vorc::SAMPLER_ADDRESS_MIRROR},
      {vorc::SAMPLER_FILTER_LINEAR, vorc::SAMPLER_ADDRESS_REPEAT},
      {vorc::SAMPLER_FILTER_LINEAR, vorc::SAMPLER_ADDRESS_CLAMP},
      {vorc::SAMPLER_FILTER_LINEAR, vorc::SAMPLER_ADDRESS_MIRROR},
  };
  std::vector<vorc::TextureSampler*> samplers;
  for (const Case& c : cases) {
    samplers.push_back(r.texture_sampler_create(s.gpu, c.filter, c.addressing, 1.0f, 0));
    ASSERT_NE(samplers.back(), nullptr);
  }
  // One set whose binding is given each sampler in turn.
  const int set = make_set(s, [&](int id) {
    // The first sampler only fills the binding so that the set can be built; the loop below sets
    // the sampler again before each draw.
    return r.descriptorset_add_texture(id, &tex, samplers[0], 0, VK_SHADER_STAGE_FRAGMENT_BIT);
  });
  ASSERT_GT(set, 0);
  {
    QuadPipeline pipe(ctx, r.descriptorset_get(set)->pipeline_layout,
                      kTexquad_frag);
    ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);
    QuadDraw q = {0, 0, W, H, QuadPush()};
    // From -0.5 to 1.5 over 16 pixels, a texel covers four pixels and one texel's width lies
    // beyond either edge, where the addressing modes differ.
    q.push.uv_min[0] = -0.5f;
    q.push.uv_max[0] = 1.5f;
    // A constant v at the centre of the single row keeps vertical filtering and wrapping out of
    // the result.
    q.push.uv_min[1] = q.push.uv_max[1] = 0.5f;
    for (size_t i = 0; i < samplers.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(testing::Message() << "filter " << c.filter << " addressing " << c.addressing);
      ASSERT_TRUE(r.descriptorset_update_texture(set, 0, &tex, samplers[i], 0,
                                                 VK_SHADER_STAGE_FRAGMENT_BIT));
      // The call before changes what the binding refers to; this one writes it into the descriptor
      // set. The wait at the end of each round is needed because a set must not be rewritten while
      // a submitted frame uses it.
      ASSERT_TRUE(r.descriptorset_update(set));
      const std::vector<uint8_t> px = draw(s, pipe.pipeline, set, {q});
      ASSERT_EQ(px.size(), size_t(W * H * 4));
      // NEAREST can be exact because no pixel samples on a texel border: u * 2 starts at -0.875
      // and moves in steps of 0.25, so it is never a whole number. LINEAR gets some room for the
      // limited precision of the hardware's filter weights.
      const double tolerance = c.filter == vorc::SAMPLER_FILTER_NEAREST ? 0.0 : 2.0;
      for (int x = 0; x < W; ++x) {
        const double u = -0.5 + 2.0 * (x + 0.5) / W;
        const double want = reference_sample(c.filter, c.addressing, u);
        // Reads the red byte of the frame's second row. The texture is grey and v is constant, so
        // one channel of one row is enough.
        EXPECT_NEAR(px[size_t((W + x) * 4)], want, tolerance) << "u = " << u;
      }
      ASSERT_TRUE(r.wait_for_gpu(s.gpu));
    }
  }
  EXPECT_TRUE(r.descriptorset_kill(set));
  EXPECT_TRUE(r.texture_unload(&tex));
}

TEST_F(Textures, BindingsAndLoadsRefused) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  vorc::TextureSampler* sampler = r.texture_sampler_create(gpu, 1, 1, 1.0f, 0);
  ASSERT_NE(sampler, nullptr);
  vorc::TextureSampler bare; // no Vulkan sampler behind it
  const uint8_t px[16] = {};
  // Two of these are loaded below; the third has pixels but is never put on the GPU, and stands
  // for an unloaded texture in the refusals.
  vorc::TextureData tex, other, never;
  ASSERT_TRUE(tex.create_2d(2, 2, vorc::PIXEL_FORMAT_RGBA_U8, px));
  ASSERT_TRUE(other.create_2d(2, 2, vorc::PIXEL_FORMAT_RGBA_U8, px));
  ASSERT_TRUE(never.create_2d(2, 2, vorc::PIXEL_FORMAT_RGBA_U8, px));
  ASSERT_TRUE(r.texture_load(gpu, &tex, 0));
  ASSERT_TRUE(r.texture_load(gpu, &other, 0));
  EXPECT_TRUE(r.texture_load(gpu, &tex, 0)) << "already loaded";
  EXPECT_TRUE(r.texture_bind_image_memory(&tex, 0));
  EXPECT_FALSE(r.texture_bind_image_memory(&never, 0));
  EXPECT_FALSE(r.texture_unload(&never));
  EXPECT_FALSE(r.texture_2d_update(&never, 0, 0, 0, 0, nullptr));
  EXPECT_FALSE(r.texture_2d_read_pixels_rgba(&never));
  EXPECT_FALSE(r.texture_load(gpu, nullptr, 0));

  // Pixels of another size than the images were made for are not copied.
  vorc::TextureData resized;
  ASSERT_TRUE(resized.create_2d(2, 2, vorc::PIXEL_FORMAT_RGBA_U8, px));
  ASSERT_TRUE(r.texture_load(gpu, &resized, 0));
  // The data grows from 16 to 64 bytes while the images on the GPU are still made for 2 x 2.
  // Copying now would run past what they were made for.
  ASSERT_TRUE(resized.create_2d(4, 4, vorc::PIXEL_FORMAT_RGBA_U8));
  EXPECT_FALSE(r.texture_2d_update(&resized, 0, 0, 0, 0, nullptr));
  EXPECT_TRUE(log.contains("texture_2d_update - texture  changed its size or pixel format"));
  EXPECT_FALSE(r.texture_2d_read_pixels_rgba(&resized));
  // The unload still works after the size change, since it releases the images held by the record
  // and does not depend on the current pixels.
  EXPECT_TRUE(r.texture_unload(&resized));

  vorc::TextureData cube;
  ASSERT_TRUE(cube.create_2d(2, 2, vorc::PIXEL_FORMAT_RGBA_U8, px));
  // The type is changed by hand after a valid creation, so the refusal comes from the type and not
  // from absent pixels.
  cube.type = 3;
  EXPECT_FALSE(r.texture_load(gpu, &cube, 0));
  EXPECT_EQ(cube.renderer_data, nullptr) << "left untouched";

  vorc::GpuBuffer ubo;
  ASSERT_TRUE(r.gpu_buffer_create(gpu, &ubo, vorc::GPU_BUFFER_UNIFORM, 0, 64, 0));
  const int set = r.descriptorset_create(gpu);
  ASSERT_GT(set, 0);
  vorc::TextureData* pair[2] = {&tex, &other};
  vorc::TextureData* withUnloaded[2] = {&tex, &never};
  // A combined image sampler needs a view and a sampler.
  EXPECT_EQ(r.descriptorset_add_texture(set, &tex, &bare, 0, 31), -1) << "null sampler";
  EXPECT_EQ(r.descriptorset_add_texture(set, &tex, nullptr, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_texture(set, &never, sampler, 0, 31), -1) << "not loaded";
  EXPECT_EQ(r.descriptorset_add_texture(set, nullptr, sampler, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_texture_array(set, pair, 2, &bare, 0, 31), -1) << "null sampler";
  // One unloaded texture is enough to refuse the whole array, even though the first is fine.
  EXPECT_EQ(r.descriptorset_add_texture_array(set, withUnloaded, 2, sampler, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_texture_array(set, pair, 0, sampler, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_texture_array(set, nullptr, 2, sampler, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_texture(set + 100000, &tex, sampler, 0, 31), -1);

  // The refused adds took up no index: the first accepted binding gets 0, and the next two get 1
  // and 2.
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, &ubo, 0, 31), 0);
  EXPECT_EQ(r.descriptorset_add_texture(set, &tex, sampler, 1, 31), 1);
  EXPECT_EQ(r.descriptorset_add_texture_array(set, pair, 2, sampler, 2, 31), 2);
  EXPECT_FALSE(r.descriptorset_update_texture(set, 0, &tex, sampler, 0, 31)) << "a buffer binding";
  EXPECT_FALSE(r.descriptorset_update_gpu_buffer(set, 1, &ubo, 1, 31)) << "a texture binding";
  EXPECT_FALSE(r.descriptorset_update_texture(set, 2, &tex, sampler, 2, 31)) << "an array binding";
  // The set has bindings 0 to 2, so index 3 names nothing. An update replaces an existing binding
  // and does not append one.
  EXPECT_FALSE(r.descriptorset_update_texture(set, 3, &tex, sampler, 3, 31));
  EXPECT_FALSE(r.descriptorset_update_texture(set, 1, &tex, &bare, 1, 31)) << "null sampler";
  EXPECT_TRUE(r.descriptorset_update_texture(set, 1, &other, sampler, 1, 31));
  ASSERT_TRUE(r.descriptorset_build(set));
  EXPECT_TRUE(r.descriptorset_update(set));
  EXPECT_EQ(r.descriptorset_add_texture(set, &tex, sampler, 3, 31), -1) << "after the build";
  // The second argument picks the binding by its index, the fifth is the binding number. Number 1
  // is fixed in the layout once the set is built, so asking for 4 is refused while the same call
  // with 1 passes below.
  EXPECT_FALSE(r.descriptorset_update_texture(set, 1, &tex, sampler, 4, 31))
      << "another binding number than the built layout's";
  EXPECT_TRUE(r.descriptorset_update_texture(set, 1, &tex, sampler, 1, 31));
  EXPECT_TRUE(r.descriptorset_update(set));
  EXPECT_TRUE(r.descriptorset_kill(set));

  // Textures still loaded when the device goes are released with it.
  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  EXPECT_FALSE(tex.is_loaded_in_gpu_memory());
  EXPECT_FALSE(other.is_loaded_in_gpu_memory());
  EXPECT_EQ(tex.renderer_data, nullptr) << "the record goes with the device";
  EXPECT_EQ(other.renderer_data, nullptr);
  EXPECT_FALSE(r.texture_unload(&tex)) << "nothing left to unload";
  // The other refusals report through their return values alone, so the log holds a single error.
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 1) << "the refused update's";
}

// Texture data in memory is sized in 64 bits: sizes whose bytes pass what a
// 32-bit process can hold (16384 x 16384 x 17 one-byte texels wraps a 32-bit
// size_t to 256 MiB) are refused before anything is allocated, and the
// texture keeps what it had.
TEST(TextureDataSizes, BytesPastTheLimitAreRefused) {
  struct Size {
    int width, height, layers, format;
  };
  // The sizes fail for different reasons. 16384 * 16384 * 8 is 2^31 bytes, so the limit lies below
  // that value. 32769 x 1 and 2049 layers need few bytes and fail on the side and the layer count;
  // a width of zero and an unknown format are refused as well.
  const Size refused[] = {
      {16384, 16384, 17, vorc::PIXEL_FORMAT_R_U8},      // 4.25 GiB, 256 MiB when wrapped
      {16384, 16384, 8, vorc::PIXEL_FORMAT_R_U8},       // 2 GiB exactly
      {16384, 8192, 1, vorc::PIXEL_FORMAT_RGBA_F32},    // 2 GiB in one layer
      {32768, 32768, 2048, vorc::PIXEL_FORMAT_RGBA_F32}, // 2^45 bytes
      {32769, 1, 1, vorc::PIXEL_FORMAT_R_U8},
      {1, 1, 2049, vorc::PIXEL_FORMAT_R_U8},
      {0, 4, 1, vorc::PIXEL_FORMAT_R_U8},
      {4, 4, 1, 99},
  };
  const std::vector<uint8_t> px = pattern(4 * 4 * 4 * 2, 5);
  vorc::TextureData texture;
  // Created once, outside the loop, so the same texture goes through all the refusals and damage
  // done by one of them would show in the checks that follow it.
  ASSERT_TRUE(texture.create_2d_array(4, 4, 2, vorc::PIXEL_FORMAT_RGBA_U8, px.data()));
  for (const Size& s : refused) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << "x" << s.layers << " format "
                                    << s.format);
    EXPECT_FALSE(texture.create_2d_array(s.width, s.height, s.layers, s.format));
    EXPECT_EQ(texture.get_width(), 4);
    EXPECT_EQ(texture.get_num_layers(), 2);
    ASSERT_NE(texture.get_layer_pixmap_ptr(1), nullptr);
    // Starting at layer 0, the comparison runs over 4 * 4 * 4 * 2 = 128 bytes and so covers both
    // layers, which lie next to each other as the last check confirms.
    EXPECT_EQ(std::memcmp(texture.get_layer_pixmap_ptr(0), px.data(), px.size()), 0)
        << "the earlier pixels stay";
  }
  EXPECT_EQ(texture.get_layer_pixmap_ptr(1) - texture.get_layer_pixmap_ptr(0), 4 * 4 * 4);
}
