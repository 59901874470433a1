// Render targets through the plug-in DLL, driven by a host on the core
// library's header alone: targets made by the core library's creation,
// cleared by bind, unbind and submit between the window's own frames, read
// back, resized and killed. The validation layer watches every call.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "WindowHost.h"

class HostRenderTargets : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(plugin.ok()) << "plug-in DLL not loaded"; }
  PluginLib plugin;
  vorc::Renderer* r = plugin.r;
};

// Clears a target to the colour through the current image's list.
static bool clear_target(vorc::Renderer* r, vorc::GpuRenderTarget* rt, float red, float green,
                         float blue) {
  r->set_clear_color(red, green, blue, 1.0f);
  return r->gpu_render_target_bind(rt) && r->gpu_render_target_unbind(rt) &&
         r->gpu_render_target_submit(rt);
}

TEST_F(HostRenderTargets, ClearedBetweenFramesReadBackResizedAndKilled) {
  LogCapture log;
  TestWindow win(40, 30);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  vorc::GpuRenderTarget* a = r->gpu_render_target_create_2d(s.gpu, 20, 12, 3, 1, true);
  vorc::GpuRenderTarget* b = r->gpu_render_target_create_2d(s.gpu, 7, 5, 3, 1, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(r->get_render_state_1i(vorc::RS_NUM_RENDER_TARGETS), 2);
  EXPECT_EQ(r->gpu_render_target_get(a->get_id()), a);

  // Frames of the window and clears of the targets, interleaved: each keeps
  // its own colour.
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    ASSERT_TRUE(clear_target(r, a, 1.0f, 0.0f, 0.0f));
    r->set_clear_color(0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_TRUE(s.draw_clear());
    ASSERT_TRUE(clear_target(r, b, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pixels_not(s.capture(), 0, 255, 0, 255), 0) << "the window";
    ASSERT_TRUE(s.present());
    std::vector<uint8_t> px(20 * 12 * 4, 0xCD);
    ASSERT_TRUE(r->gpu_render_target_read_pixels_rgba(a, px.data()));
    EXPECT_EQ(pixels_not(px, 255, 0, 0, 255), 0) << "target a";
    std::vector<uint8_t> rgb(7 * 5 * 3, 0xCD);
    ASSERT_TRUE(r->gpu_render_target_read_pixels_rgb(b, rgb.data()));
    int wrong = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) wrong += rgb[i] || rgb[i + 1] || rgb[i + 2] != 255;
    EXPECT_EQ(wrong, 0) << "target b";
  }

  ASSERT_TRUE(r->gpu_render_target_resize(b, 9, 11));
  EXPECT_EQ(b->width, 9);
  EXPECT_EQ(b->height, 11);
  ASSERT_TRUE(clear_target(r, b, 1.0f, 1.0f, 1.0f));
  std::vector<uint8_t> px(9 * 11 * 4, 0xCD);
  ASSERT_TRUE(r->gpu_render_target_read_pixels_rgba(b, px.data()));
  EXPECT_EQ(pixels_not(px, 255, 255, 255, 255), 0);

  EXPECT_TRUE(r->gpu_render_target_kill(a));
  EXPECT_EQ(r->get_render_state_1i(vorc::RS_NUM_RENDER_TARGETS), 1);
  // b is still alive when the GPU terminates: it goes with the device.
  s.close();
  EXPECT_EQ(b->renderer_data, nullptr);
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}
