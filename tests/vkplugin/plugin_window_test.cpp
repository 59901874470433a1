// The plug-in in a real window on the machine's Vulkan driver (lavapipe
// here), driven through the core library's header only: clear, capture,
// resize, many frames, and whole life cycles. The validation layer watches
// every call; any error it prints fails the test.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "WindowHost.h"

// Each test gets its own freshly loaded plug-in, opens a Session on a TestWindow, and checks the
// renderer by its return values, its log and the pixels it gives back. A frame runs in a fixed
// order: acquire an image, record and close a list, submit it, capture, present. Captures come
// after submit and before present, so they show the frame just drawn. The clear colour, viewport
// and resize report live in the renderer and last from frame to frame, and several tests rely on a
// value set by an earlier step.
class WindowHost : public ::testing::Test {
protected:
  // The members are built before SetUp runs, so r is already read from plugin. A fatal failure
  // here makes gtest skip the test body, which therefore never runs on a plug-in that did not
  // load.
  void SetUp() override { ASSERT_TRUE(plugin.ok()) << "plug-in DLL not loaded"; }
  PluginLib plugin;
  vorc::Renderer* r = plugin.r;
};

TEST_F(WindowHost, ClearFillsAnOddSizedWindow) {
  // Starts before the session opens, so that it catches the line logged while the GPU is
  // initialised.
  LogCapture log;
  TestWindow win(61, 48);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  EXPECT_TRUE(log.has("--- GPU 0 initialized ok"));
  EXPECT_GE(r->swapchain_get_image_count(s.gpu), 2);
  // A fresh device reports its first swapchain once.
  EXPECT_EQ(r->swapchain_get_resize_count(nullptr), 0);
  // The check uses up the report: the first call returns true, the second false. The resize count
  // stays 0, since a first swapchain is no resize.
  EXPECT_TRUE(r->swapchain_check_resized(nullptr));
  EXPECT_FALSE(r->swapchain_check_resized(nullptr));

  r->set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
  ASSERT_TRUE(s.draw_clear());
  int size = 0, w = 0, h = 0;
  r->framebuffer_capture_get_size(&size, &w, &h);
  EXPECT_EQ(w, 61);
  EXPECT_EQ(h, 48);
  // Four bytes a pixel and no padding at row ends: 61 * 48 * 4 = 11712. An odd width would show up
  // any row alignment left in the copy.
  EXPECT_EQ(size, 61 * 48 * 4);
  std::vector<uint8_t> px = s.capture();
  ASSERT_EQ(px.size(), 61u * 48u * 4u);
  // pixels_not counts the pixels that differ, so 0 means a uniform frame. The expected bytes are
  // the clear colour times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153.
  EXPECT_EQ(pixels_not(px, 51, 102, 153, 255), 0)
      << "first pixel " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]) << "," << int(px[3]);

  // A region reaching past the frame: the part inside is the frame's, the
  // rest of the caller's buffer is zero.
  std::vector<uint8_t> region(20 * 10 * 4, 0xCD);
  // Of the 20 by 10 region only columns 50 to 60 and rows 40 to 47 lie in the frame, 11 by 8
  // pixels. The 0xCD fill proves that the zeroes elsewhere were written by the call.
  r->framebuffer_capture_region(region.data(), 50, 40, 20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint8_t* p = &region[(y * 20 + x) * 4];
      const bool inside = 50 + x < 61 && 40 + y < 48;
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      if (inside) {
        EXPECT_EQ(p[0], 51);
        EXPECT_EQ(p[2], 153);
      } else {
        // The bytes are ORed together, so one comparison fails if any of the four is not zero.
        EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
      }
    }
  // Wholly outside, or a negative offset: zeroes.
  std::vector<uint8_t> none(4 * 4 * 4, 0xCD);
  // x = 61 is the first column past the right edge, the closest offset that leaves nothing inside.
  r->framebuffer_capture_region(none.data(), 61, 0, 4, 4);
  EXPECT_EQ(pixels_not(none, 0, 0, 0, 0), 0);
  ASSERT_TRUE(s.present());
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}

TEST_F(WindowHost, ClearColourChangesBetweenFrames) {
  TestWindow win(40, 30);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  r->set_clear_color(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(s.draw_clear());
  EXPECT_EQ(pixels_not(s.capture(), 255, 0, 0, 255), 0);
  ASSERT_TRUE(s.present());
  r->set_clear_color(0.0f, 1.0f, 0.0f, 1.0f);
  ASSERT_TRUE(s.draw_clear());
  EXPECT_EQ(pixels_not(s.capture(), 0, 255, 0, 255), 0);
  ASSERT_TRUE(s.present());
  // A clear record given with the pass is kept as the clear colour.
  const float clear[5] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
  ASSERT_TRUE(r->swapchain_acquire_image(s.gpu, s.window));
  const int image = r->swapchain_get_image_index(s.gpu);
  vorc::GpuCommandList* list = s.list_for(image);
  ASSERT_TRUE(r->command_list_open(list));
  r->command_list_set_frame_index(list, image);
  // Both refusals must leave the list open and outside any pass, because the valid begin below
  // records into the same list.
  EXPECT_FALSE(r->command_list_render_pass_begin_frame(list, 99, 0)) << "no such framebuffer";
  EXPECT_FALSE(r->command_list_render_pass_begin_frame(list, -1, 0));
  ASSERT_TRUE(r->command_list_render_pass_begin_clear_values(list, clear, image, 0));
  ASSERT_TRUE(r->command_list_render_pass_end(list));
  ASSERT_TRUE(r->command_list_close(list));
  ASSERT_TRUE(r->command_list_submit(list));
  EXPECT_EQ(pixels_not(s.capture(), 0, 0, 255, 255), 0);
  ASSERT_TRUE(s.present());
  // No set_clear_color comes before this frame. The last one set green, so blue can only have come
  // from the record above.
  ASSERT_TRUE(s.draw_clear());
  EXPECT_EQ(pixels_not(s.capture(), 0, 0, 255, 255), 0);
  ASSERT_TRUE(s.present());
}

TEST_F(WindowHost, DrawingOverAFrameKeepsItsContents) {
  // rp2 draws over what rp1 left: the frame keeps its clear colour.
  TestWindow win(32, 24);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  r->set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
  ASSERT_TRUE(r->swapchain_acquire_image(s.gpu, s.window));
  const int image = r->swapchain_get_image_index(s.gpu);
  vorc::GpuCommandList* list = s.list_for(image);
  ASSERT_TRUE(r->command_list_open(list));
  r->command_list_set_frame_index(list, image);
  ASSERT_TRUE(r->command_list_render_pass_begin(list, 0));
  ASSERT_TRUE(r->command_list_render_pass_end(list));
  // The null clear record is what selects the pass that keeps the image. It has to follow a pass
  // that cleared the same image, or there would be no known contents to compare.
  ASSERT_TRUE(r->command_list_render_pass_begin_clear_values(list, nullptr, image, 0));
  ASSERT_TRUE(r->command_list_render_pass_end(list));
  ASSERT_TRUE(r->command_list_close(list));
  ASSERT_TRUE(r->command_list_submit(list));
  EXPECT_EQ(pixels_not(s.capture(), 51, 102, 153, 255), 0);
  ASSERT_TRUE(s.present());
  // rp2 left the stored clear values alone.
  ASSERT_TRUE(s.draw_clear());
  EXPECT_EQ(pixels_not(s.capture(), 51, 102, 153, 255), 0);
  ASSERT_TRUE(s.present());
}

TEST_F(WindowHost, ResizeRebuildsTheSwapchainOnce) {
  TestWindow win(61, 48);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  ASSERT_TRUE(s.frame());
  // Takes the report left by the first swapchain, so that the one checked after the resize is the
  // resize's own.
  EXPECT_TRUE(r->swapchain_check_resized(nullptr));
  const int before = r->swapchain_get_resize_count(s.gpu);

  win.resize(90, 70);
  // The window's new size alone is not relied on: the swapchain is rebuilt by this explicit call,
  // which also brings the render window's stored width and height up to date.
  ASSERT_TRUE(r->swapchain_resize(s.gpu, s.window));
  EXPECT_EQ(r->swapchain_get_resize_count(s.gpu), before + 1);
  EXPECT_TRUE(r->swapchain_check_resized(s.gpu));
  EXPECT_FALSE(r->swapchain_check_resized(s.gpu));
  EXPECT_EQ(s.window->get_width(), 90);
  EXPECT_EQ(s.window->get_height(), 70);

  r->set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
  ASSERT_TRUE(s.draw_clear());
  int w = 0, h = 0;
  std::vector<uint8_t> px = s.capture(&w, &h);
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 70);
  EXPECT_EQ(px.size(), 90u * 70u * 4u);
  EXPECT_EQ(pixels_not(px, 51, 102, 153, 255), 0);
  ASSERT_TRUE(s.present());
  // Drawing and presenting at the new size must not rebuild again, or this would report a second
  // resize.
  EXPECT_FALSE(r->swapchain_check_resized(s.gpu));
}

TEST_F(WindowHost, ThirtyFramesUnderAWatchdog) {
  TestWindow win(64, 64);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  Watchdog dog(60000, "30 frames");
  for (int i = 0; i < 30; ++i) {
    // Red climbs from 0 at frame 0 to exactly 1 at frame 29, so no two frames share a colour.
    r->set_clear_color(static_cast<float>(i) / 29.0f, 0.5f, 0.25f, 1.0f);
    ASSERT_TRUE(s.frame()) << "frame " << i;
    TestWindow::pump();
  }
  // The watchdog is still in scope here, so a hang in this last wait is covered too.
  EXPECT_TRUE(r->wait_for_gpu(s.gpu));
}

TEST_F(WindowHost, SeveralSubmissionsInOneFrame) {
  // Each submission of a frame waits for the one before it; present waits
  // for the last. Under a watchdog: a wait on a consumed semaphore hangs.
  TestWindow win(48, 32);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  const int images = r->swapchain_get_image_count(s.gpu);
  std::vector<vorc::GpuCommandList*> extra;
  // One extra list per swapchain image, picked by image index below, just as the session's own
  // lists are.
  for (int i = 0; i < images; ++i) extra.push_back(r->command_list_create(s.gpu, 0));
  Watchdog dog(60000, "frames with two submissions");
  for (int frame = 0; frame < 6; ++frame) {
    r->set_clear_color(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(s.draw_clear());
    // The frame is submitted but not yet presented, so the index still names the image that
    // draw_clear drew on.
    const int image = r->swapchain_get_image_index(s.gpu);
    vorc::GpuCommandList* second = extra[image];
    r->set_clear_color(0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(r->command_list_open(second));
    r->command_list_set_frame_index(second, image);
    ASSERT_TRUE(r->command_list_render_pass_begin(second, 0));
    ASSERT_TRUE(r->command_list_render_pass_end(second));
    ASSERT_TRUE(r->command_list_close(second));
    ASSERT_TRUE(r->command_list_submit(second));
    // The first submission cleared to red and the second to blue, so an all-blue frame shows that
    // the second ran and ran last.
    EXPECT_EQ(pixels_not(s.capture(), 0, 0, 255, 255), 0) << "frame " << frame;
    ASSERT_TRUE(s.present());
  }
  // Frame indexes beyond the 16 frame fences are refused.
  vorc::GpuCommandList* list = extra[0];
  // 16 is the first index past the valid 0 to 15. The list was recorded and closed in the loop, so
  // the index is what gets it refused.
  r->command_list_set_frame_index(list, 16);
  EXPECT_FALSE(r->command_list_submit(list));
  r->command_list_set_frame_index(list, -1);
  EXPECT_FALSE(r->command_list_submit(list));
}

TEST_F(WindowHost, ListsComeAndGo) {
  LogCapture log;
  TestWindow win(32, 32);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  ASSERT_TRUE(s.frame());
  // The session already has lists of its own, so counts and indexes are taken relative to this
  // base: a lands at base, b at base + 1.
  const int base = r->command_list_get_count(s.gpu);
  vorc::GpuCommandList* a = r->command_list_create(s.gpu, vorc::COMMAND_LIST_PRIMARY);
  vorc::GpuCommandList* b = r->command_list_create(s.gpu, vorc::COMMAND_LIST_SECONDARY);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, vorc::COMMAND_LIST_SECONDARY);
  EXPECT_EQ(r->command_list_get_count(s.gpu), base + 2);
  EXPECT_EQ(r->command_list_get(a->get_id()), a);
  EXPECT_EQ(r->command_list_get_by_index(s.gpu, base + 1), b);
  EXPECT_EQ(r->command_list_get_by_index(s.gpu, base + 2), nullptr);
  // Re-made lists give their old buffer and fence back (the validation layer
  // reports any left at device destruction) and keep their kind.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(r->command_list_reinit(a));
    EXPECT_TRUE(r->command_list_reinit(b));
  }
  ASSERT_TRUE(r->command_list_open(b));
  EXPECT_EQ(r->command_list_get_current(s.gpu), b);
  ASSERT_TRUE(r->command_list_close(b));
  EXPECT_EQ(r->command_list_get_current(s.gpu), nullptr);
  // Freeing gives up the buffer but keeps the list registered, so reinit can revive it. Killing
  // removes it, and the count drops to base + 1 with b remaining.
  EXPECT_TRUE(r->command_list_free(a));
  EXPECT_FALSE(r->command_list_open(a)) << "a freed list has no buffer";
  EXPECT_TRUE(r->command_list_reinit(a));
  EXPECT_TRUE(r->command_list_kill(a));
  EXPECT_EQ(r->command_list_get(a->get_id() + 0 * 0), nullptr);
  EXPECT_EQ(r->command_list_get_count(s.gpu), base + 1);
  EXPECT_FALSE(r->command_list_kill(nullptr));
  // The viewport is remembered per GPU.
  r->set_viewport(s.gpu, 1, 2, 30, 20);
  int vx = -1, vw = -1;
  // Null may be passed for the values not wanted, here y and height; y is read through the pointer
  // form instead.
  r->get_viewport(s.gpu, &vx, nullptr, &vw, nullptr);
  EXPECT_EQ(vx, 1);
  EXPECT_EQ(vw, 30);
  EXPECT_EQ(r->get_viewport_ptr(s.gpu)[1], 2);
  EXPECT_TRUE(r->command_list_killall(s.gpu));
  EXPECT_EQ(r->command_list_get_count(s.gpu), 0);
  // Index 0 on a GPU without lists makes one.
  EXPECT_NE(r->command_list_get_by_index(s.gpu, 0), nullptr);
  EXPECT_EQ(r->command_list_get_count(s.gpu), 1);
  // killall destroyed the session's lists as well, so the pointers it remembers must be dropped
  // before it draws again.
  s.lists.clear();
  ASSERT_TRUE(s.frame());
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}

TEST_F(WindowHost, WindowWithASwapchainIsKeptUntilItsGpuEnds) {
  TestWindow win(32, 32);
  Session s(r, win.hwnd);
  ASSERT_TRUE(s.open());
  ASSERT_TRUE(s.frame());
  {
    // A capture of its own keeps these two expected errors, one for each refusal, apart from the
    // rest of the test.
    LogCapture log;
    EXPECT_FALSE(r->render_window_kill(s.window));
    EXPECT_FALSE(r->render_window_destroy_surface(s.window));
    EXPECT_EQ(log.count(vorc::LOG_ERROR), 2);
  }
  ASSERT_TRUE(s.frame()) << "the window and its surface are still there";
  EXPECT_EQ(r->get_current_render_window(), s.window);
  // Ending the GPU takes its swapchain with it, which frees the surface to be destroyed and then
  // the window, in that order.
  ASSERT_TRUE(r->gpu_terminate(s.gpu, s.window));
  EXPECT_EQ(r->swapchain_get_image_count(s.gpu), 0);
  EXPECT_FALSE(r->swapchain_acquire_image(s.gpu, s.window));
  EXPECT_TRUE(r->render_window_destroy_surface(s.window));
  EXPECT_TRUE(r->render_window_kill(s.window));
  EXPECT_EQ(r->get_current_render_window(), nullptr);
  // The render window is gone, so the session must not go on pointing to it.
  s.window = nullptr;
}

TEST(WindowHostCycles, ThreeLifeCyclesInOneProcess) {
  // Create, initialise, draw, terminate, destroy: three times. The
  // validation layer reports every object still alive when the device and
  // the instance are destroyed.
  TestWindow win(61, 48);
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(testing::Message() << "cycle " << cycle);
    LogCapture log;
    // Declared before the session, so it is destroyed after it and the renderer outlives its user.
    PluginLib plugin;
    ASSERT_TRUE(plugin.ok());
    Session s(plugin.r, win.hwnd);
    ASSERT_TRUE(s.open());
    // Never used or freed here: the teardown has to release it.
    plugin.r->command_list_create(s.gpu, vorc::COMMAND_LIST_SECONDARY);
    plugin.r->set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_TRUE(s.draw_clear());
    EXPECT_EQ(pixels_not(s.capture(), 51, 102, 153, 255), 0);
    ASSERT_TRUE(s.present());
    // Closed by hand rather than at the end of the scope, so that errors logged during teardown
    // are in the count below.
    s.close();
    EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
  }
}
