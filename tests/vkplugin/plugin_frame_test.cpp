// Frames on the machine's driver with the plug-in's pieces at hand: a
// secondary list that draws (with a pipeline of the test's own, as the
// pipeline operations are not the plug-in's yet), region captures at an
// offset, the passes and framebuffers a window gets, and GPU initialisation
// and termination edge cases.

#include <gtest/gtest.h>

#include <cstdint>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"
#include "WindowHost.h"
#include "quadrant_frag.h"
#include "quadrant_vert.h"

// Draws real frames on the machine's Vulkan driver and checks the pixels, the ids and the log
// lines that come back, looking inside the current VulkanGpuContext where the public calls show
// too little. A frame runs in a fixed order: acquire an image, record and submit the list for it,
// capture, then present. Two tests do without the Session helper and call initialize, gpu_init and
// gpu_terminate themselves, to see what each step leaves when there is no window or the swapchain
// cannot be made.
class Frames : public RendererTest {};

TEST_F(Frames, SecondaryListDrawsAndRegionsCaptureAtTheirOffsets) {
  const int W = 64, H = 48;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  ASSERT_NE(ctx, nullptr);
  {
    // The inner block ends this pipeline's life before the session's device goes, and after the
    // wait at the block's end, when the GPU no longer uses it.
    TestPipeline quad(ctx, kQuadrant_vert, kQuadrant_frag, TestPipelineOptions().depth_tested());
    ASSERT_NE(quad.pipeline, VK_NULL_HANDLE);
    r.set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_TRUE(r.swapchain_acquire_image(s.gpu, s.window));
    const int image = r.swapchain_get_image_index(s.gpu);

    vorc::GpuCommandList* sec = r.command_list_create(s.gpu, vorc::COMMAND_LIST_SECONDARY);
    ASSERT_NE(sec, nullptr);
    ASSERT_TRUE(r.command_list_open(sec));
    ctx->vk.vkCmdBindPipeline(vk_command_list_record(sec)->command_buffer,
                              VK_PIPELINE_BIND_POINT_GRAPHICS, quad.pipeline);
    // The viewport and draw calls name no list, so they must come while sec is open. Six vertices
    // make two triangles.
    r.set_viewport_scissor(s.gpu, 0, 0, W, H);
    r.draw_arrays_triangles(6, 0);
    ASSERT_TRUE(r.command_list_close(sec));

    vorc::GpuCommandList* list = s.list_for(image);
    ASSERT_TRUE(r.command_list_open(list));
    r.command_list_set_frame_index(list, image);
    // A subpass begun with this flag accepts no inline draws, only the execution of secondary
    // lists, so sec was recorded and closed beforehand.
    ASSERT_TRUE(r.command_list_render_pass_begin(list, VK_SUBPASS_CONTENTS_SECONDARY_COMMAND_BUFFERS));
    ASSERT_TRUE(r.command_list_execute_secondaries(list));
    ASSERT_TRUE(r.command_list_render_pass_end(list));
    ASSERT_TRUE(r.command_list_close(list));
    ASSERT_TRUE(r.command_list_submit(list));

    // Captured before the present, because a presented image belongs to the presentation engine
    // until it is acquired again.
    std::vector<uint8_t> px = s.capture();
    ASSERT_EQ(px.size(), size_t(W * H * 4));
    auto at = [&](const std::vector<uint8_t>& v, int stride, int x, int y) {
      const uint8_t* p = &v[(y * stride + x) * 4];
      return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    // The clear colour times 255: 0.2 gives 51 (0x33), 0.4 gives 102 (0x66), 0.6 gives 153 (0x99)
    // and alpha gives 255 (0xFF). The lambda packs a pixel's four bytes in that order, red
    // highest.
    const uint32_t orange = 0xFF8000FFu, clear = 0x336699FFu;
    // The quad covers x below 32 and y below 24, so 768 pixels are orange and the rest keep the
    // clear colour.
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        wrong += at(px, W, x, y) != ((x < W / 2 && y < H / 2) ? orange : clear) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "corner " << std::hex << at(px, W, 0, 0) << " far " << at(px, W, W - 1, H - 1);

    // Regions at offsets read the same pixels as the whole frame.
    struct Region {
      int x, y, w, h;
    };
    // The 2x2 region straddles the quad's corner: only its pixel at (31, 23) is orange. The third
    // region runs to the last row (30 + 18 = 48), and the last one has an odd width.
    for (const Region& g : {Region{24, 16, 16, 16}, Region{31, 23, 2, 2}, Region{0, 30, 64, 18},
                            Region{50, 3, 13, 5}}) {
      SCOPED_TRACE(testing::Message() << "region " << g.x << "," << g.y << " " << g.w << "x" << g.h);
      std::vector<uint8_t> part(size_t(g.w * g.h * 4), 0xCD);
      r.framebuffer_capture_region(part.data(), g.x, g.y, g.w, g.h);
      int differ = 0;
      // The captured part is packed without gaps, so its stride is g.w, while the whole frame
      // keeps W.
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) differ += at(part, g.w, x, y) != at(px, W, g.x + x, g.y + y);
      EXPECT_EQ(differ, 0);
    }
    ASSERT_TRUE(s.present());
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));
  }
}

TEST_F(Frames, PassesFramebuffersAndTheirIds) {
  TestWindow win(40, 30);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  ASSERT_NE(ctx->swapchain, nullptr);
  ASSERT_NE(ctx->rp1, nullptr);
  ASSERT_NE(ctx->rp2, nullptr);
  ASSERT_NE(ctx->depth_buffer, nullptr);
  EXPECT_EQ(ctx->framebuffers.size(), ctx->swapchain->image_count);
  EXPECT_EQ(r.gpu_context_by_id_get(ctx->rp1->id), ctx);
  EXPECT_EQ(r.gpu_context_by_id_get(ctx->rp2->id), ctx);
  EXPECT_EQ(r.gpu_context_by_id_get(ctx->depth_buffer->id), ctx);
  VkFormat depth = VK_FORMAT_UNDEFINED;
  ASSERT_TRUE(vk_find_depth_format(VulkanPLugin::desc_of(s.gpu), &depth));
  EXPECT_EQ(ctx->depth_buffer->format, depth);
  // Passes are made once.
  VkRenderPass rp1 = ctx->rp1->render_pass;
  EXPECT_TRUE(r.vk_render_pass_init(ctx));
  EXPECT_EQ(ctx->rp1->render_pass, rp1);
  // Frames can be captured: the surface allows transfers from its images.
  EXPECT_TRUE(ctx->swapchain->usage & VK_IMAGE_USAGE_TRANSFER_SRC_BIT);

  // Resizing makes new passes with new ids, so the old id has to be read first.
  const int oldRp1 = ctx->rp1->id;
  win.resize(50, 36);
  ASSERT_TRUE(r.swapchain_resize(s.gpu, s.window));
  EXPECT_EQ(ctx->framebuffers.size(), ctx->swapchain->image_count);
  EXPECT_EQ(ctx->swapchain->width, 50u);
  EXPECT_EQ(r.gpu_context_by_id_get(oldRp1), nullptr) << "the old pass left the id map";
  EXPECT_EQ(r.gpu_context_by_id_get(ctx->rp1->id), ctx);
  ASSERT_TRUE(s.frame());

  // Terminate takes every id of the context out of the map.
  const int listId = s.list_for(0)->get_id();
  ASSERT_TRUE(r.gpu_terminate(s.gpu, s.window));
  EXPECT_EQ(r.gpu_context_by_id_get(listId), nullptr);
  // The -1 says that the GPU has no context any more; 0 would mean a swapchain that was never
  // resized.
  EXPECT_EQ(r.swapchain_get_resize_count(s.gpu), -1);
  // The lists went with the context, so the session must forget its pointers before it cleans up.
  s.lists.clear();
}

TEST_F(Frames, DeviceWithoutAWindow) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  // Never initialised: terminate does nothing and keeps the lists.
  int limits = 0;
  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  ASSERT_TRUE(r.gpu_get_num_limits(gpu, &limits));
  EXPECT_EQ(limits, 106);
  EXPECT_FALSE(r.wait_for_gpu(gpu));
  EXPECT_TRUE(log.contains("wait_for_gpu failed - GPU: "));
  EXPECT_TRUE(log.contains("VK_NOT_READY (1)"));

  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  VulkanGpuDesc* desc = VulkanPLugin::desc_of(gpu);
  ASSERT_NE(desc->current_context, nullptr);
  EXPECT_NE(desc->current_context->device, nullptr);
  EXPECT_EQ(desc->current_context->swapchain, nullptr);
  const size_t lines = log.lines.size();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  EXPECT_EQ(log.lines.size(), lines) << "a second init logs nothing";
  EXPECT_TRUE(r.wait_for_gpu(gpu));
  // Lists work without a swapchain; frame operations answer false.
  vorc::GpuCommandList* list = r.command_list_create(gpu, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(r.command_list_open(list));
  // The refused pass leaves the list usable: it still closes and submits with no pass in it.
  EXPECT_FALSE(r.command_list_render_pass_begin(list, 0));
  ASSERT_TRUE(r.command_list_close(list));
  ASSERT_TRUE(r.command_list_submit(list));
  EXPECT_FALSE(r.swapchain_acquire_image(gpu, nullptr));
  EXPECT_FALSE(r.swapchain_present(gpu, nullptr));
  EXPECT_EQ(r.swapchain_get_image_count(gpu), 0);
  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  EXPECT_EQ(desc->current_context, nullptr);
  EXPECT_FALSE(desc->initialized);
  EXPECT_TRUE(r.gpu_init(gpu, nullptr)) << "and again";
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 1) << "only the wait without a device";
}

TEST_F(Frames, HalfInitialisedGpuIsTakenDownByTerminate) {
  // The swapchain cannot be made (the window reports no size): init fails
  // after the device was created. Terminate must still destroy that device,
  // or the validation layer reports it at instance destruction.
  LogCapture log;
  TestWindow win(32, 32);
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  vorc::RenderWindow* window = r.render_window_create();
  HWND hwnd = win.hwnd;
  vorc::RenderWindowDesc desc;
  desc.native_window = &hwnd;
  ASSERT_TRUE(r.render_window_init(window, &desc, nullptr));
  EXPECT_EQ(window->hwnd, win.hwnd);
  EXPECT_NE(window->dc, nullptr);
  EXPECT_EQ(window->get_width(), 32) << "size from the client area when the host gives none";
  // The size has to be zeroed after render_window_init, which fills in 32x32 from the client area.
  window->update_size(0, 0);
  EXPECT_FALSE(r.gpu_init(gpu, window));
  EXPECT_TRUE(log.has("unable to create the swapchain for GPU 0.", vorc::LOG_ERROR));
  VulkanGpuDesc* d = VulkanPLugin::desc_of(gpu);
  EXPECT_FALSE(d->initialized);
  // The context outlives the failed init although initialized is false, so gpu_terminate has to go
  // by the context and not by the flag.
  ASSERT_NE(d->current_context, nullptr);
  ASSERT_TRUE(r.gpu_terminate(gpu, window));
  EXPECT_EQ(d->current_context, nullptr);
  EXPECT_TRUE(d->contexts.empty());
  EXPECT_TRUE(r.render_window_kill(window));
  // A description without a window handle is refused.
  vorc::RenderWindow* other = r.render_window_create();
  vorc::RenderWindowDesc empty;
  EXPECT_FALSE(r.render_window_init(other, &empty, nullptr));
  EXPECT_FALSE(r.render_window_init(other, nullptr, nullptr));
  // The description is valid here, so the null window alone is the reason for the refusal.
  EXPECT_FALSE(r.render_window_init(nullptr, &desc, nullptr));
}
