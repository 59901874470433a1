// Render targets on the machine's driver: a 32×32 target cleared, drawn into
// and read back, then sampled onto a real window's swapchain and captured;
// the same target resized to 48×48; binds and unbinds that must balance
// before a submission; read-back of a width whose rows are padded; depth
// views of depth-only formats; the per-image lists following the swapchain;
// and the refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"
#include "WindowHost.h"
#include "quadrant_frag.h"
#include "rtsample_frag.h"
#include "rtsample_vert.h"
#include "rttriangle_vert.h"

static const uint8_t kOrange[4] = {255, 128, 0, 255}; // quadrant.frag
static const uint8_t kBlue[4] = {0, 0, 255, 255};     // the clear colour used here

class RenderTargets : public RendererTest {
protected:
  static VulkanRenderTarget* rec(vorc::GpuRenderTarget* rt) {
    return static_cast<VulkanRenderTarget*>(rt->renderer_data);
  }

  // Clears the target to blue and draws the orange triangle into it, through
  // bind, unbind and submit of the current image's list.
  bool draw_triangle(vorc::GpuRenderTarget* rt) {
    VulkanGpuContext* ctx = context();
    TestPipeline pipe(ctx, kRttriangle_vert, kQuadrant_frag,
                      TestPipelineOptions().in_pass(rec(rt)->render_pass));
    if (!pipe.pipeline) return false;
    r.set_clear_color(0, 0, 1, 1);
    vorc::GpuCommandList* before = r.command_list_get_current(nullptr);
    if (!r.gpu_render_target_bind(rt)) return false;
    vorc::GpuCommandList* list = r.gpu_render_target_get_command_buffer(rt);
    EXPECT_EQ(r.command_list_get_current(nullptr), list) << "the bound target's list records";
    ctx->vk.vkCmdBindPipeline(vk_command_list_record(list)->command_buffer,
                              VK_PIPELINE_BIND_POINT_GRAPHICS, pipe.pipeline);
    r.set_viewport_scissor(nullptr, 0, 0, rt->width, rt->height);
    r.draw_arrays_triangles(3, 0);
    if (!r.gpu_render_target_unbind(rt)) return false;
    EXPECT_EQ(r.command_list_get_current(nullptr), before) << "unbind restores the current list";
    return r.gpu_render_target_submit(rt);
  }

  std::vector<uint8_t> read_rgba(vorc::GpuRenderTarget* rt) {
    std::vector<uint8_t> px(size_t(rt->width * rt->height * 4), 0xCD);
    EXPECT_TRUE(r.gpu_render_target_read_pixels_rgba(rt, px.data()));
    return px;
  }
};

static bool pixel_is(const std::vector<uint8_t>& px, int width, int x, int y, const uint8_t* want) {
  return std::memcmp(&px[size_t((y * width + x) * 4)], want, 4) == 0;
}

// A GPU that cannot draw into one format: while alive, the format
// properties the renderer reads for it lack the colour-attachment feature,
// whatever the driver offers.
class FormatRefusal {
public:
  FormatRefusal(VulkanGpuDesc* d, VkFormat format) : desc(d), saved(d->vk.vkGetPhysicalDeviceFormatProperties) {
    s_real = saved;
    s_refused = format;
    desc->vk.vkGetPhysicalDeviceFormatProperties = &refusing;
  }
  ~FormatRefusal() { desc->vk.vkGetPhysicalDeviceFormatProperties = saved; }
  FormatRefusal(const FormatRefusal&) = delete;
  FormatRefusal& operator=(const FormatRefusal&) = delete;

private:
  static void VKAPI_PTR refusing(VkPhysicalDevice device, VkFormat format, VkFormatProperties* props) {
    s_real(device, format, props);
    if (format == s_refused) props->optimalTilingFeatures &= ~VkFormatFeatureFlags(VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT);
  }
  static PFN_vkGetPhysicalDeviceFormatProperties s_real;
  static VkFormat s_refused;
  VulkanGpuDesc* desc;
  PFN_vkGetPhysicalDeviceFormatProperties saved;
};
PFN_vkGetPhysicalDeviceFormatProperties FormatRefusal::s_real = nullptr;
VkFormat FormatRefusal::s_refused = VK_FORMAT_UNDEFINED;

// The core library's own creation and freeing: a target whose
// initialisation fails, and an initialised target freed without its
// cleanup, leave nothing on the GPU's lists for terminate to walk.
TEST_F(RenderTargets, CoreCreationFailureAndFreeLeaveNothingOnTheGpu) {
  LogCapture log;
  TestWindow win(16, 16);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  const size_t ids = r.gpu_context_map_size();
  {
    FormatRefusal refuse(VulkanPLugin::desc_of(s.gpu), vk_format_from_pixel_format(vorc::PIXEL_FORMAT_RGB_U8));
    EXPECT_EQ(r.gpu_render_target_create_2d(s.gpu, 8, 8, vorc::PIXEL_FORMAT_RGB_U8, 1, true), nullptr);
  }
  EXPECT_TRUE(log.contains("unable to create an image object for color attachment 0"));
  EXPECT_TRUE(ctx->render_targets.empty()) << "the failed target is off the GPU's list";
  EXPECT_EQ(r.gpu_context_map_size(), ids);
  EXPECT_EQ(r.get_render_state_1i(vorc::RS_NUM_RENDER_TARGETS), 0);

  vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(s.gpu, 8, 8, vorc::PIXEL_FORMAT_RGBA_U8, 1, true);
  ASSERT_NE(rt, nullptr);
  vorc::GpuRenderTarget* kept = r.gpu_render_target_create_2d(s.gpu, 8, 8, vorc::PIXEL_FORMAT_RGBA_U8, 1, true);
  ASSERT_NE(kept, nullptr);
  // Freed without cleanup: its images go with it (the validation layer
  // reports any left when the device is destroyed).
  r.gpu_render_target_free(rt);
  ASSERT_EQ(ctx->render_targets.size(), 1u);
  EXPECT_EQ(ctx->render_targets[0], kept);
  EXPECT_EQ(r.get_render_state_1i(vorc::RS_NUM_RENDER_TARGETS), 1);
  EXPECT_TRUE(r.gpu_terminate(s.gpu, s.window));
  EXPECT_EQ(kept->renderer_data, nullptr);
  EXPECT_TRUE(r.gpu_render_target_kill(kept));
}

TEST_F(RenderTargets, DrawnReadBackAndSampledOntoTheSwapchainThenResized) {
  const int W = 32, H = 32;
  LogCapture log;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();

  // Made by the core library's own 2D creation, which initialises it here.
  vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(s.gpu, W, H, 3, 1, true);
  ASSERT_NE(rt, nullptr);
  ASSERT_NE(rec(rt), nullptr);
  EXPECT_EQ(rec(rt)->color_format, VK_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(r.gpu_context_by_id_get(rt->get_id()), ctx);
  ASSERT_TRUE(draw_triangle(rt));

  std::vector<uint8_t> rgba = read_rgba(rt);
  EXPECT_TRUE(pixel_is(rgba, W, 16, 16, kOrange)) << "centre";
  EXPECT_TRUE(pixel_is(rgba, W, 0, 0, kBlue)) << "top-left corner";
  EXPECT_TRUE(pixel_is(rgba, W, W - 1, H - 1, kBlue)) << "bottom-right corner";
  std::vector<uint8_t> rgb(size_t(W * H * 3));
  ASSERT_TRUE(r.gpu_render_target_read_pixels_rgb(rt, rgb.data()));
  EXPECT_EQ(std::memcmp(&rgb[size_t((16 * W + 16) * 3)], kOrange, 3), 0);
  EXPECT_EQ(std::memcmp(&rgb[0], kBlue, 3), 0);
  const uint8_t* mapped = static_cast<const uint8_t*>(r.gpu_render_target_map_color_buffer(rt));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(std::memcmp(mapped, kBlue, 4), 0) << "the mapped copy starts at the first texel";

  // The colour attachment sampled by a descriptor set onto the swapchain.
  vorc::TextureSampler* nearest =
      r.texture_sampler_create(s.gpu, vorc::SAMPLER_FILTER_NEAREST, vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  ASSERT_NE(nearest, nullptr);
  const int set = r.descriptorset_create(s.gpu);
  ASSERT_EQ(r.descriptorset_add_render_target(set, rt, 0, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT), 0);
  ASSERT_TRUE(r.descriptorset_build(set));
  ASSERT_TRUE(r.descriptorset_update(set));
  VulkanDescriptorSet* setRec = r.descriptorset_get(set);
  {
    TestPipeline pipe(ctx, kRtsample_vert, kRtsample_frag,
                      TestPipelineOptions().with_layout(setRec->pipeline_layout));
    ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);
    auto frame = [&]() -> bool {
      r.set_clear_color(0, 0, 0, 1);
      return record_frame(s, pipe.pipeline, [&](vorc::GpuCommandList*) {
        if (!r.descriptorset_bind(set)) return false;
        r.set_viewport_scissor(s.gpu, 0, 0, W, H);
        r.draw_arrays_triangles(6, 0);
        return true;
      });
    };
    ASSERT_TRUE(frame());
    std::vector<uint8_t> shown = s.capture();
    ASSERT_EQ(shown.size(), rgba.size());
    EXPECT_EQ(shown, rgba) << "the window shows the target texel for texel";
    ASSERT_TRUE(s.present());
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));

    // Resized: new attachments of 48×48, drawn again; the set is pointed at
    // the new view and the window shows the larger target squeezed to 32×32.
    ASSERT_TRUE(r.gpu_render_target_resize(rt, 48, 48));
    EXPECT_EQ(rt->width, 48);
    EXPECT_EQ(rt->pixel_format, 3) << "the format of the first initialisation";
    EXPECT_EQ(rt->num_color_attachments, 1);
    ASSERT_TRUE(draw_triangle(rt));
    rgba = read_rgba(rt);
    EXPECT_TRUE(pixel_is(rgba, 48, 24, 24, kOrange));
    EXPECT_TRUE(pixel_is(rgba, 48, 0, 0, kBlue));
    EXPECT_TRUE(pixel_is(rgba, 48, 47, 47, kBlue));
    // The base runs along row 6, the apex reaches row 42.
    EXPECT_TRUE(pixel_is(rgba, 48, 24, 4, kBlue)) << "above the base";
    EXPECT_TRUE(pixel_is(rgba, 48, 24, 8, kOrange));
    EXPECT_TRUE(pixel_is(rgba, 48, 12, 8, kOrange));
    EXPECT_TRUE(pixel_is(rgba, 48, 2, 8, kBlue));
    EXPECT_TRUE(pixel_is(rgba, 48, 24, 44, kBlue)) << "below the apex";
    ASSERT_TRUE(r.descriptorset_update_render_target(set, 0, rt, 0, nearest, 0,
                                                     VK_SHADER_STAGE_FRAGMENT_BIT));
    ASSERT_TRUE(r.descriptorset_update(set));
    ASSERT_TRUE(frame());
    shown = s.capture();
    EXPECT_TRUE(pixel_is(shown, W, 16, 16, kOrange));
    EXPECT_TRUE(pixel_is(shown, W, 0, 0, kBlue));
    EXPECT_TRUE(pixel_is(shown, W, 31, 31, kBlue));
    ASSERT_TRUE(s.present());
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));
  }
  EXPECT_TRUE(r.descriptorset_kill(set));
  const int id = rt->get_id();
  EXPECT_TRUE(r.gpu_render_target_kill(rt));
  EXPECT_EQ(r.gpu_context_by_id_get(id), nullptr);
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}

TEST_F(RenderTargets, SubmitWaitsForBalancedBindsAndUnbinds) {
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(gpu, 8, 8, 3, 1, true);
  ASSERT_NE(rt, nullptr);
  ASSERT_EQ(rec(rt)->frames.size(), 1u) << "without a swapchain one list serves";
  EXPECT_FALSE(r.gpu_render_target_submit(rt)) << "never bound";
  EXPECT_FALSE(r.gpu_render_target_unbind(rt)) << "nothing bound";

  r.set_clear_color(0, 0, 1, 1);
  ASSERT_TRUE(r.gpu_render_target_bind(rt));
  ASSERT_TRUE(r.gpu_render_target_bind(rt));
  ASSERT_TRUE(r.gpu_render_target_unbind(rt));
  EXPECT_FALSE(r.gpu_render_target_submit(rt)) << "two binds, one unbind";
  EXPECT_EQ(r.command_list_get_current(gpu), r.gpu_render_target_get_command_buffer(rt))
      << "still bound";
  ASSERT_TRUE(r.gpu_render_target_unbind(rt));
  EXPECT_EQ(r.command_list_get_current(gpu), nullptr);
  EXPECT_FALSE(r.gpu_render_target_unbind(rt));
  ASSERT_TRUE(r.gpu_render_target_submit(rt));
  EXPECT_TRUE(r.gpu_render_target_submit(rt)) << "the recorded list runs again";
  std::vector<uint8_t> px = read_rgba(rt);
  EXPECT_TRUE(pixel_is(px, 8, 7, 7, kBlue));

  // Frame indices outside the lists are refused.
  EXPECT_FALSE(r.gpu_render_target_bind_frame(rt, 1));
  EXPECT_FALSE(r.gpu_render_target_bind_frame(rt, -1));
  EXPECT_FALSE(r.gpu_render_target_submit_frame(rt, 1));
  EXPECT_TRUE(r.gpu_render_target_kill(rt));
}

// Rows of a linear image are padded to the driver's pitch: a width whose
// rows are longer than width × 4 bytes shows whether read-back follows it.
TEST_F(RenderTargets, ReadBackFollowsTheRowPitch) {
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  VulkanGpuContext* ctx = context();
  int W = 0;
  VkSubresourceLayout layout = {};
  vorc::GpuRenderTarget* rt = nullptr;
  for (int w : {10, 13, 7, 5, 3, 1}) {
    rt = r.gpu_render_target_create_2d(gpu, w, 9, 3, 1, true);
    ASSERT_NE(rt, nullptr);
    VkImageSubresource sub = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    ctx->vk.vkGetImageSubresourceLayout(ctx->device, rec(rt)->colors[0].mappable_image, &sub, &layout);
    if (layout.rowPitch != VkDeviceSize(w) * 4) {
      W = w;
      break;
    }
    r.gpu_render_target_kill(rt);
  }
  ASSERT_GT(W, 0) << "no width with padded rows on this driver";
  const int H = 9;
  ASSERT_TRUE(draw_triangle(rt));
  const std::vector<uint8_t> rgba = read_rgba(rt);
  // Row by row: corners clear, the apex row orange only in the middle, the
  // rows near the base orange across the middle.
  EXPECT_TRUE(pixel_is(rgba, W, 0, 0, kBlue));
  EXPECT_TRUE(pixel_is(rgba, W, W - 1, H - 1, kBlue));
  EXPECT_TRUE(pixel_is(rgba, W, 0, H - 1, kBlue));
  EXPECT_TRUE(pixel_is(rgba, W, W / 2, H / 2, kOrange));
  int orangeRows = 0;
  for (int y = 0; y < H; ++y) orangeRows += pixel_is(rgba, W, W / 2, y, kOrange) ? 1 : 0;
  EXPECT_GE(orangeRows, 4);

  // RGB: the first three bytes of every texel, exactly width × height × 3.
  std::vector<uint8_t> rgb(size_t(W * H * 3) + 16, 0xCD);
  ASSERT_TRUE(r.gpu_render_target_read_pixels_rgb(rt, rgb.data()));
  int differ = 0;
  for (int i = 0; i < W * H; ++i)
    differ += std::memcmp(&rgb[size_t(i * 3)], &rgba[size_t(i * 4)], 3) != 0 ? 1 : 0;
  EXPECT_EQ(differ, 0);
  for (size_t i = size_t(W * H * 3); i < rgb.size(); ++i) ASSERT_EQ(rgb[i], 0xCD) << "byte " << i;
  EXPECT_TRUE(r.gpu_render_target_kill(rt));
}

// Depth views carry a stencil aspect only when the format has stencil bits:
// a DEPTH|STENCIL view of D32 or D16 is invalid, which the validation layer
// reports. Each target is cleared, submitted and read back.
TEST_F(RenderTargets, DepthViewsOfDepthOnlyFormats) {
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  VulkanGpuDesc* desc = VulkanPLugin::desc_of(gpu);
  struct Case {
    VkFormat format;
    VkImageAspectFlags aspect;
  };
  const Case cases[] = {
      {VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT},
      {VK_FORMAT_D16_UNORM, VK_IMAGE_ASPECT_DEPTH_BIT},
      {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT},
      {VK_FORMAT_D24_UNORM_S8_UINT, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT},
  };
  int made = 0;
  for (const Case& c : cases) {
    VkFormatProperties props = {};
    desc->vk.vkGetPhysicalDeviceFormatProperties(desc->physical_device, c.format, &props);
    const VkFormatFeatureFlags need =
        VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    if ((props.optimalTilingFeatures & need) != need) continue;
    SCOPED_TRACE(testing::Message() << "format " << int(c.format));
    r.set_render_target_depth_format(c.format);
    vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(gpu, 16, 16, 3, 1, true);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rec(rt)->depth_format, c.format);
    EXPECT_EQ(rec(rt)->depth_aspect, c.aspect);
    r.set_clear_color(0, 0, 1, 1);
    ASSERT_TRUE(r.gpu_render_target_bind(rt));
    ASSERT_TRUE(r.gpu_render_target_unbind(rt));
    ASSERT_TRUE(r.gpu_render_target_submit(rt));
    EXPECT_TRUE(pixel_is(read_rgba(rt), 16, 8, 8, kBlue));
    EXPECT_TRUE(r.gpu_render_target_kill(rt));
    ++made;
  }
  EXPECT_GE(made, 2) << "D32 and D16 are available";

  // A depth-only target: no colour to read or sample.
  r.set_render_target_depth_format(VK_FORMAT_D32_SFLOAT);
  vorc::GpuRenderTarget* depth = r.gpu_render_target_create_depth_2d(gpu, 16, 16);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(rec(depth)->color_count, 0u);
  ASSERT_TRUE(r.gpu_render_target_bind(depth));
  ASSERT_TRUE(r.gpu_render_target_unbind(depth));
  ASSERT_TRUE(r.gpu_render_target_submit(depth));
  std::vector<uint8_t> px(16 * 16 * 4);
  EXPECT_FALSE(r.gpu_render_target_read_pixels_rgba(depth, px.data()));
  EXPECT_EQ(r.gpu_render_target_map_color_buffer(depth), nullptr);
  EXPECT_EQ(VulkanPLugin::render_target_attachment_view(depth, 0), VkImageView(VK_NULL_HANDLE));
  EXPECT_TRUE(r.gpu_render_target_kill(depth));
}

// Each swapchain image has its list; a rebuilt swapchain with another image
// count gives the targets as many lists.
TEST_F(RenderTargets, ListsFollowTheSwapchainImageCount) {
  TestWindow win(24, 24);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(s.gpu, 8, 8, 3, 1, true);
  ASSERT_NE(rt, nullptr);
  const uint32_t images = ctx->swapchain->image_count;
  EXPECT_EQ(rec(rt)->frames.size(), images);
  vorc::GpuCommandList* last = rec(rt)->frames.back().list;
  EXPECT_EQ(r.gpu_context_by_id_get(last->get_id()), ctx);
  EXPECT_EQ(r.command_list_get_count(s.gpu), 0) << "the target's lists are its own";

  win.resize(30, 20);
  ASSERT_TRUE(r.swapchain_resize(s.gpu, s.window));
  EXPECT_EQ(rec(rt)->frames.size(), ctx->swapchain->image_count);

  // One image more, then back: the lists grow and shrink with the count,
  // and a new list records and runs.
  const uint32_t count = ctx->swapchain->image_count;
  ctx->swapchain->image_count = count + 1;
  ASSERT_TRUE(r.vk_render_targets_fit_swapchain(ctx));
  ASSERT_EQ(rec(rt)->frames.size(), size_t(count) + 1);
  const int added = static_cast<int>(count);
  ASSERT_TRUE(r.gpu_render_target_bind_frame(rt, added));
  ASSERT_TRUE(r.gpu_render_target_unbind_frame(rt, added));
  ASSERT_TRUE(r.gpu_render_target_submit_frame(rt, added));
  const int addedId = rec(rt)->frames.back().list->get_id();
  ctx->swapchain->image_count = count;
  ASSERT_TRUE(r.vk_render_targets_fit_swapchain(ctx));
  EXPECT_EQ(rec(rt)->frames.size(), size_t(count));
  EXPECT_EQ(r.gpu_context_by_id_get(addedId), nullptr) << "the dropped list left the id map";
  EXPECT_FALSE(r.gpu_render_target_bind_frame(rt, added));

  // A target still alive when its GPU goes is released with it.
  ASSERT_TRUE(r.gpu_terminate(s.gpu, s.window));
  EXPECT_EQ(rt->renderer_data, nullptr);
  EXPECT_TRUE(r.gpu_render_target_kill(rt));
}

TEST_F(RenderTargets, InitialisationChoicesAndRefusals) {
  LogCapture log;
  TestWindow win(16, 16);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  vorc::GpuRenderTarget rt;
  EXPECT_FALSE(r.gpu_render_target_initialize_2d(nullptr, &rt, 8, 8, 3, 1, true, false, false, 0, nullptr));
  EXPECT_FALSE(r.gpu_render_target_initialize_2d(s.gpu, nullptr, 8, 8, 3, 1, true, false, false, 0, nullptr));
  // Four colour attachments asked, one made; the flags and parameter kept.
  ASSERT_TRUE(r.gpu_render_target_initialize_2d(s.gpu, &rt, 8, 8, 3, 4, true, false, true, 0, nullptr));
  EXPECT_EQ(rec(&rt)->color_count, 1u);
  EXPECT_TRUE(rt.create_flags[0]);
  EXPECT_FALSE(rt.create_flags[1]);
  EXPECT_TRUE(rt.create_flags[2]);
  VulkanRenderTarget* first = rec(&rt);
  EXPECT_TRUE(r.gpu_render_target_initialize_2d(s.gpu, &rt, 8, 8, 3, 1, true, false, false, 0, nullptr));
  EXPECT_EQ(rec(&rt), first) << "initialised once";
  EXPECT_EQ(VulkanPLugin::render_target_attachment_view(&rt, 1), VkImageView(VK_NULL_HANDLE));
  EXPECT_NE(VulkanPLugin::render_target_attachment_view(&rt, 0), VkImageView(VK_NULL_HANDLE));
  // The target's id names its device: it can be made current there.
  r.gpu_render_target_set_current_on_gpu(&rt);
  EXPECT_EQ(ctx->current_render_target, &rt);

  // Descriptor bindings need the target's record, a colour attachment and a
  // sampler with its Vulkan sampler; updates need an image binding.
  vorc::TextureSampler* sampler =
      r.texture_sampler_create(s.gpu, vorc::SAMPLER_FILTER_LINEAR, vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  vorc::TextureSampler bare;
  vorc::GpuRenderTarget uninitialised;
  vorc::GpuBuffer ubo;
  ASSERT_TRUE(r.gpu_buffer_create(s.gpu, &ubo, vorc::GPU_BUFFER_UNIFORM, 0, 16, 0));
  const int set = r.descriptorset_create(s.gpu);
  EXPECT_EQ(r.descriptorset_add_render_target(set, &uninitialised, 0, sampler, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_render_target(set, &rt, 1, sampler, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_render_target(set, &rt, 0, nullptr, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_render_target(set, &rt, 0, &bare, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_render_target(set + 100000, &rt, 0, sampler, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, &ubo, 0, 31), 0);
  EXPECT_EQ(r.descriptorset_add_render_target(set, &rt, 0, sampler, 1, 31), 1);
  EXPECT_FALSE(r.descriptorset_update_render_target(set, 0, &rt, 0, sampler, 0, 31))
      << "index 0 is a buffer binding";
  EXPECT_FALSE(r.descriptorset_update_render_target(set, 2, &rt, 0, sampler, 1, 31));
  EXPECT_FALSE(r.descriptorset_update_render_target(set, 1, &rt, 1, sampler, 1, 31));
  ASSERT_TRUE(r.descriptorset_build(set));
  EXPECT_FALSE(r.descriptorset_update_render_target(set, 1, &rt, 0, sampler, 3, 31))
      << "the built layout fixes the binding number";
  EXPECT_TRUE(r.descriptorset_update_render_target(set, 1, &rt, 0, sampler, 1, 31));
  EXPECT_EQ(r.descriptorset_add_render_target(set, &rt, 0, sampler, 2, 31), -1) << "after the build";
  EXPECT_TRUE(r.descriptorset_kill(set));
  r.gpu_buffer_kill(&ubo);

  // Pixel format 100: the swapchain's format.
  vorc::GpuRenderTarget swapLike;
  ASSERT_TRUE(r.gpu_render_target_initialize_2d(s.gpu, &swapLike, 8, 8, 100, 1, true, false, false, 0, nullptr));
  EXPECT_EQ(rec(&swapLike)->color_format, ctx->swapchain->format);

  // A format the GPU cannot draw into fails with its message; the partial
  // record stays until cleanup. Formats this driver can draw into are
  // refused through a GPU that pretends it cannot, so every row runs.
  VulkanGpuDesc* desc = VulkanPLugin::desc_of(s.gpu);
  int refused = 0;
  for (int format : {vorc::PIXEL_FORMAT_RGB_U8, vorc::PIXEL_FORMAT_BGR_U8, vorc::PIXEL_FORMAT_RGB_F32,
                     vorc::PIXEL_FORMAT_RGBA_U8}) {
    SCOPED_TRACE(testing::Message() << "pixel format " << format);
    FormatRefusal refuse(desc, vk_format_from_pixel_format(format));
    vorc::GpuRenderTarget cannot;
    EXPECT_FALSE(r.gpu_render_target_initialize_2d(s.gpu, &cannot, 8, 8, format, 1, true, false,
                                                   false, 0, nullptr));
    ++refused;
    EXPECT_TRUE(log.has("gpu_render_target_initialize_2d - unable to create an image object "
                              "for color attachment 0 (err: VK_ERROR_FORMAT_NOT_SUPPORTED (-11)).",
                              vorc::LOG_ERROR));
    EXPECT_NE(cannot.renderer_data, nullptr);
    EXPECT_TRUE(r.gpu_render_target_cleanup(nullptr, &cannot));
  }

  // A positive creation parameter refuses read-back.
  vorc::GpuRenderTarget noReadBack;
  ASSERT_TRUE(r.gpu_render_target_initialize_2d(s.gpu, &noReadBack, 8, 8, 3, 1, true, false, false, 1, nullptr));
  std::vector<uint8_t> px(8 * 8 * 4);
  EXPECT_FALSE(r.gpu_render_target_read_pixels_rgba(&noReadBack, px.data()));
  EXPECT_FALSE(r.gpu_render_target_read_pixels_rgb(&noReadBack, px.data()));
  EXPECT_EQ(r.gpu_render_target_map_color_buffer(&noReadBack), nullptr);
  EXPECT_FALSE(r.gpu_render_target_read_pixels_rgba(&rt, nullptr));
  EXPECT_TRUE(r.gpu_render_target_read_pixels_rgba(&rt, px.data())) << "never drawn, still readable";

  // Without a record everything answers false or null.
  EXPECT_FALSE(r.gpu_render_target_bind(&uninitialised));
  EXPECT_FALSE(r.gpu_render_target_submit(&uninitialised));
  EXPECT_EQ(r.gpu_render_target_get_command_buffer(&uninitialised), nullptr);
  EXPECT_FALSE(r.gpu_render_target_read_pixels_rgba(&uninitialised, px.data()));
  EXPECT_FALSE(r.gpu_render_target_cleanup(nullptr, nullptr));
  EXPECT_FALSE(r.gpu_render_target_resize(nullptr, 8, 8));

  for (vorc::GpuRenderTarget* t : {&rt, &swapLike, &noReadBack}) {
    const int id = t->get_id();
    EXPECT_TRUE(r.gpu_render_target_cleanup(nullptr, t));
    EXPECT_EQ(t->renderer_data, nullptr);
    EXPECT_EQ(r.gpu_context_by_id_get(id), nullptr);
    EXPECT_TRUE(r.gpu_render_target_cleanup(nullptr, t)) << "twice";
  }
  EXPECT_TRUE(ctx->render_targets.empty());
  EXPECT_EQ(ctx->current_render_target, nullptr) << "no longer current once cleaned up";
  EXPECT_EQ(log.count(vorc::LOG_ERROR), refused);
}
