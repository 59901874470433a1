// Render targets joined to the rest of the renderer: pipeline states built
// for a target's own pass and drawn into it; a target's colour attachment
// wrapped as a texture, bound to a descriptor set and sampled onto a real
// window's swapchain, across a resize of the target and an unload of the
// texture; its depth attachment sampled as a texture, or refused where the
// view cannot be sampled. Everything runs through the plug-in's own
// programs and pipeline states.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "VulkanPLugin.h"
#include "WindowHost.h"
#include "quadrant_frag.h"
#include "rtsample_frag.h"
#include "rtsample_vert.h"
#include "rttriangle_vert.h"

namespace {

const uint8_t kOrange[4] = {255, 128, 0, 255}; // quadrant.frag
const uint8_t kBlue[4] = {0, 0, 255, 255};     // the clear colour of the targets

bool pixel_is(const std::vector<uint8_t>& px, int width, int x, int y, const uint8_t* want) {
  return std::memcmp(&px[size_t((y * width + x) * 4)], want, 4) == 0;
}

class RenderTargetJoin : public ::testing::Test {
protected:
  void TearDown() override {
    for (vorc::GpuProgramData* p : {&triangle, &sample}) r.gpu_program_cleanup(p);
    r.terminate();
    r.render_window_killall();
    r.gpu_killall();
  }
  static VulkanRenderTarget* rec(vorc::GpuRenderTarget* rt) {
    return static_cast<VulkanRenderTarget*>(rt->renderer_data);
  }
  static VulkanTexture* rec(vorc::TextureData* texture) {
    return static_cast<VulkanTexture*>(texture->renderer_data);
  }

  bool open_without_window() {
    if (!r.initialize()) return false;
    gpu = r.gpu_get_current();
    return r.gpu_init(gpu, nullptr);
  }

  // The orange triangle (no vertex input) and the full-screen sampling of
  // binding 0, as the plug-in's programs.
  bool make_programs() {
    triangle.set_gpu_program_name("triangle");
    sample.set_gpu_program_name("sample");
    return r.gpu_program_shader_create(gpu, &triangle, vorc::GPU_SHADER_VERTEX, kRttriangle_vert,
                                       sizeof(kRttriangle_vert), "main") &&
           r.gpu_program_shader_create(gpu, &triangle, vorc::GPU_SHADER_FRAGMENT, kQuadrant_frag,
                                       sizeof(kQuadrant_frag), "main") &&
           r.gpu_program_shader_create(gpu, &sample, vorc::GPU_SHADER_VERTEX, kRtsample_vert,
                                       sizeof(kRtsample_vert), "main") &&
           r.gpu_program_shader_create(gpu, &sample, vorc::GPU_SHADER_FRAGMENT, kRtsample_frag,
                                       sizeof(kRtsample_frag), "main");
  }

  vorc::GpuPipelineStateData* state_for(vorc::GpuProgramData* program, const char* name) {
    vorc::GpuPipelineStateData* state = r.gpu_pipeline_state_create(gpu);
    if (state) {
      state->set_name(name);
      state->program = program;
    }
    return state;
  }

  // Clears the target to blue and draws with the state (and set, when not
  // 0): bind, draw, unbind, submit.
  bool draw_into(vorc::GpuRenderTarget* rt, vorc::GpuPipelineStateData* state, int vertices,
                 int set = 0) {
    r.set_clear_color(0, 0, 1, 1);
    if (!r.gpu_render_target_bind(rt)) return false;
    const bool drawn = r.gpu_pipeline_state_bind(state) && (set == 0 || r.descriptorset_bind(set));
    r.set_viewport_scissor(gpu, 0, 0, rt->width, rt->height);
    if (drawn) r.draw_arrays_triangles(vertices, 0);
    return r.gpu_render_target_unbind(rt) && drawn && r.gpu_render_target_submit(rt);
  }

  std::vector<uint8_t> read_rgba(vorc::GpuRenderTarget* rt) {
    std::vector<uint8_t> px(size_t(rt->width * rt->height * 4), 0xCD);
    EXPECT_TRUE(r.gpu_render_target_read_pixels_rgba(rt, px.data()));
    return px;
  }

  VulkanPLugin r;
  vorc::RendererGpu* gpu = nullptr;
  vorc::GpuProgramData triangle, sample;
};

// A state built for a target's own pass draws into it; a target without a
// pass (never initialised) or an id that names none, with no window pass to
// fall back on, fails the build with its message.
TEST_F(RenderTargetJoin, PipelineStateBuiltForTheTargetsPassDrawsIntoIt) {
  LogCapture log;
  ASSERT_TRUE(open_without_window());
  ASSERT_TRUE(make_programs());
  const int W = 32, H = 32;
  vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(gpu, W, H, 3, 1, true);
  ASSERT_NE(rt, nullptr);
  vorc::GpuPipelineStateData* state = state_for(&triangle, "into target");
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(r.gpu_pipeline_state_build_for_render_target(state, 0, rt->get_id()));
  ASSERT_TRUE(draw_into(rt, state, 3));
  const std::vector<uint8_t> px = read_rgba(rt);
  EXPECT_TRUE(pixel_is(px, W, 16, 16, kOrange)) << "centre";
  EXPECT_TRUE(pixel_is(px, W, 0, 0, kBlue)) << "top-left corner";
  EXPECT_TRUE(pixel_is(px, W, W - 1, H - 1, kBlue)) << "bottom-right corner";
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);

  const char* kNoPass = "pipeline object (refused) - no render pass to build for. Pipeline build failed.";
  vorc::GpuRenderTarget* bare = r.gpu_render_target_alloc();
  vorc::GpuPipelineStateData* refused = state_for(&triangle, "refused");
  ASSERT_NE(refused, nullptr);
  struct Case {
    const char* what;
    int target;
  };
  const Case cases[] = {{"target never initialised", bare->get_id()},
                        {"id naming no target", rt->get_id() + 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = log.count(vorc::LOG_ERROR);
    EXPECT_FALSE(r.gpu_pipeline_state_build_for_render_target(refused, 0, c.target));
    EXPECT_TRUE(log.has(kNoPass, vorc::LOG_ERROR));
    EXPECT_EQ(log.count(vorc::LOG_ERROR), before + 1);
  }
  r.gpu_render_target_free(bare);
  EXPECT_TRUE(r.gpu_render_target_kill(rt));
}

// The colour attachment wrapped as a texture: bound and sampled onto the
// window texel for texel; after a resize of the target the texture shows
// the new attachment; unloading the texture leaves the target working;
// cleaning up the target takes its images back from the texture.
TEST_F(RenderTargetJoin, ColourAttachmentSampledAsATextureOntoTheSwapchain) {
  LogCapture log;
  const int W = 32, H = 32;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  gpu = s.gpu;
  ASSERT_TRUE(make_programs());
  VulkanGpuContext* ctx = VulkanPLugin::desc_of(gpu)->current_context;

  vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(gpu, W, H, 3, 1, true);
  ASSERT_NE(rt, nullptr);
  vorc::GpuPipelineStateData* into = state_for(&triangle, "into target");
  ASSERT_TRUE(r.gpu_pipeline_state_build_for_render_target(into, 0, rt->get_id()));
  ASSERT_TRUE(draw_into(rt, into, 3));
  const std::vector<uint8_t> drawn = read_rgba(rt);

  vorc::TextureData texture;
  texture.set_texture_name("target colour");
  vorc::TextureData depthType;
  depthType.type = vorc::TEXTURE_TYPE_2D_ARRAY;
  EXPECT_FALSE(r.gpu_render_target_color_as_texture(gpu, nullptr, rt, 0));
  EXPECT_FALSE(r.gpu_render_target_color_as_texture(gpu, &depthType, rt, 0)) << "not a 2D texture";
  EXPECT_FALSE(r.gpu_render_target_color_as_texture(gpu, &texture, rt, 1)) << "no attachment 1";
  EXPECT_EQ(texture.renderer_data, nullptr);
  ASSERT_TRUE(r.gpu_render_target_color_as_texture(gpu, &texture, rt, 0));
  VulkanTexture* wrapped = rec(&texture);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_TRUE(r.gpu_render_target_color_as_texture(gpu, &texture, rt, 0)) << "twice";
  EXPECT_EQ(rec(&texture), wrapped) << "no second record";
  EXPECT_TRUE(texture.is_loaded_in_gpu_memory());
  EXPECT_TRUE(wrapped->borrowed);
  EXPECT_EQ(wrapped->view, VulkanPLugin::render_target_attachment_view(rt, 0));
  EXPECT_EQ(texture.get_width(), W);
  EXPECT_EQ(texture.get_height(), H);
  EXPECT_EQ(texture.get_pixel_format(), 3);
  EXPECT_EQ(r.gpu_context_by_id_get(wrapped->id), ctx);
  EXPECT_FALSE(r.texture_2d_update(&texture, 0, 0, 0, 0, nullptr))
      << "the target's images are not the texture's to write";
  EXPECT_FALSE(r.texture_2d_read_pixels_rgba(&texture)) << "read back through the target";

  vorc::TextureSampler* nearest = r.texture_sampler_create(gpu, vorc::SAMPLER_FILTER_NEAREST,
                                                           vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  ASSERT_NE(nearest, nullptr);
  const int set = r.descriptorset_create(gpu);
  ASSERT_EQ(r.descriptorset_add_texture(set, &texture, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT), 0);
  ASSERT_TRUE(r.descriptorset_build(set));
  ASSERT_TRUE(r.descriptorset_update(set));
  vorc::GpuPipelineStateData* onto = state_for(&sample, "onto window");
  ASSERT_TRUE(r.gpu_pipeline_state_build_with_descriptorset(onto, set));

  auto frame = [&]() -> bool {
    if (!r.swapchain_acquire_image(gpu, s.window)) return false;
    const int image = r.swapchain_get_image_index(gpu);
    vorc::GpuCommandList* list = s.list_for(image);
    if (!r.command_list_open(list)) return false;
    r.command_list_set_frame_index(list, image);
    r.set_clear_color(0, 0, 0, 1);
    if (!r.command_list_render_pass_begin(list, 0)) return false;
    const bool drawn = r.gpu_pipeline_state_bind(onto) && r.descriptorset_bind(set);
    r.set_viewport_scissor(gpu, 0, 0, W, H);
    if (drawn) r.draw_arrays_triangles(6, 0);
    return r.command_list_render_pass_end(list) && drawn && r.command_list_close(list) &&
           r.command_list_submit(list);
  };
  ASSERT_TRUE(frame());
  std::vector<uint8_t> shown = s.capture();
  ASSERT_EQ(shown.size(), drawn.size());
  EXPECT_EQ(shown, drawn) << "the window shows the target texel for texel";
  ASSERT_TRUE(s.present());
  ASSERT_TRUE(r.wait_for_gpu(gpu));

  // Resized: the texture is pointed at the new 48×48 attachment; the set is
  // updated with it and shows the new drawing squeezed to 32×32.
  ASSERT_TRUE(r.gpu_render_target_resize(rt, 48, 48));
  EXPECT_TRUE(texture.is_loaded_in_gpu_memory());
  EXPECT_EQ(rec(&texture), wrapped);
  EXPECT_EQ(wrapped->view, VulkanPLugin::render_target_attachment_view(rt, 0));
  EXPECT_NE(wrapped->view, VkImageView(VK_NULL_HANDLE));
  EXPECT_EQ(texture.get_width(), 48);
  EXPECT_EQ(texture.get_height(), 48);
  // The pass was made again: so is the state built for it.
  ASSERT_TRUE(r.gpu_pipeline_state_build_for_render_target(into, 0, rt->get_id()));
  r.set_clear_color(0, 0, 1, 1);
  ASSERT_TRUE(draw_into(rt, into, 3));
  ASSERT_TRUE(r.descriptorset_update_texture(set, 0, &texture, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT));
  ASSERT_TRUE(r.descriptorset_update(set));
  ASSERT_TRUE(frame());
  shown = s.capture();
  EXPECT_TRUE(pixel_is(shown, W, 16, 16, kOrange));
  EXPECT_TRUE(pixel_is(shown, W, 0, 0, kBlue));
  EXPECT_TRUE(pixel_is(shown, W, W - 1, H - 1, kBlue));
  ASSERT_TRUE(s.present());
  ASSERT_TRUE(r.wait_for_gpu(gpu));

  // Unloaded: the texture lets go, the target keeps its images and draws on.
  EXPECT_TRUE(r.descriptorset_kill(set));
  ASSERT_TRUE(r.texture_unload(&texture));
  EXPECT_FALSE(texture.is_loaded_in_gpu_memory());
  EXPECT_TRUE(rec(rt)->borrowers.empty());
  EXPECT_NE(VulkanPLugin::render_target_attachment_view(rt, 0), VkImageView(VK_NULL_HANDLE));
  ASSERT_TRUE(draw_into(rt, into, 3));
  std::vector<uint8_t> px = read_rgba(rt);
  EXPECT_TRUE(pixel_is(px, 48, 24, 24, kOrange));
  EXPECT_TRUE(pixel_is(px, 48, 0, 0, kBlue));
  ASSERT_TRUE(r.gpu_render_target_resize(rt, 40, 40)) << "nothing borrows it any more";

  // Wrapped again, then the target goes first: the texture is left without
  // images and cannot be bound.
  ASSERT_TRUE(r.gpu_render_target_color_as_texture(gpu, &texture, rt, 0));
  EXPECT_EQ(texture.get_width(), 40);
  EXPECT_TRUE(r.gpu_render_target_kill(rt));
  EXPECT_FALSE(texture.is_loaded_in_gpu_memory());
  ASSERT_NE(rec(&texture), nullptr);
  EXPECT_EQ(rec(&texture)->view, VkImageView(VK_NULL_HANDLE));
  const int after = r.descriptorset_create(gpu);
  EXPECT_EQ(r.descriptorset_add_texture(after, &texture, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT), -1);
  EXPECT_TRUE(r.descriptorset_kill(after));
  EXPECT_TRUE(r.texture_unload(&texture));
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}

// The depth of a target, written by a depth-tested triangle at z = 0.5 over
// a clear of 1.0, sampled as a texture into a second target: red is the
// depth. Formats with stencil bits are sampled through a depth-only view the
// texture makes (the target's own view holds both aspects). The texture is
// wrapped before anything is drawn, and the target outlives its unload.
TEST_F(RenderTargetJoin, DepthAttachmentSampledAsATexture) {
  LogCapture log;
  ASSERT_TRUE(open_without_window());
  ASSERT_TRUE(make_programs());
  VulkanGpuDesc* desc = VulkanPLugin::desc_of(gpu);
  const int W = 16, H = 16;
  vorc::GpuRenderTarget* out = r.gpu_render_target_create_2d(gpu, W, H, 3, 1, true);
  ASSERT_NE(out, nullptr);
  vorc::TextureSampler* nearest = r.texture_sampler_create(gpu, vorc::SAMPLER_FILTER_NEAREST,
                                                           vorc::SAMPLER_ADDRESS_CLAMP, 1.0f, 0);
  ASSERT_NE(nearest, nullptr);
  vorc::GpuPipelineStateData* tested = state_for(&triangle, "depth tested");
  tested->depth_test = true;
  tested->depth_func = vorc::DEPTH_LESS;
  vorc::GpuPipelineStateData* show = state_for(&sample, "depth shown");

  struct Case {
    VkFormat format;
    bool ownView;
  };
  const Case cases[] = {{VK_FORMAT_D32_SFLOAT, false},
                        {VK_FORMAT_D16_UNORM, false},
                        {VK_FORMAT_D24_UNORM_S8_UINT, true},
                        {VK_FORMAT_D32_SFLOAT_S8_UINT, true}};
  int sampled = 0, withStencil = 0;
  for (const Case& c : cases) {
    VkFormatProperties props = {};
    desc->vk.vkGetPhysicalDeviceFormatProperties(desc->physical_device, c.format, &props);
    const VkFormatFeatureFlags need =
        VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    if ((props.optimalTilingFeatures & need) != need) continue;
    SCOPED_TRACE(testing::Message() << "format " << int(c.format));
    r.set_render_target_depth_format(c.format);
    vorc::GpuRenderTarget* rt = r.gpu_render_target_create_2d(gpu, W, H, 3, 1, true);
    ASSERT_NE(rt, nullptr);
    ASSERT_EQ(rec(rt)->depth_format, c.format);

    vorc::TextureData depth;
    depth.set_texture_name("target depth");
    ASSERT_TRUE(r.gpu_render_target_depth_as_texture(gpu, &depth, rt));
    EXPECT_TRUE(rec(&depth)->borrowed);
    EXPECT_EQ(rec(&depth)->format, c.format);
    EXPECT_EQ(rec(&depth)->view == rec(rt)->depth.view, !c.ownView);
    EXPECT_EQ(rec(&depth)->image, rec(rt)->depth.image);

    ASSERT_TRUE(r.gpu_pipeline_state_build_for_render_target(tested, 0, rt->get_id()));
    r.set_clear_depth(1.0f);
    ASSERT_TRUE(draw_into(rt, tested, 3));
    const int set = r.descriptorset_create(gpu);
    ASSERT_EQ(r.descriptorset_add_texture(set, &depth, nearest, 0, VK_SHADER_STAGE_FRAGMENT_BIT), 0);
    ASSERT_TRUE(r.descriptorset_build(set));
    ASSERT_TRUE(r.descriptorset_update(set));
    ASSERT_TRUE(r.gpu_pipeline_state_build_for_render_target(show, set, out->get_id()));
    ASSERT_TRUE(draw_into(out, show, 6, set));
    const std::vector<uint8_t> px = read_rgba(out);
    auto red = [&](int x, int y) { return int(px[size_t((y * W + x) * 4)]); };
    EXPECT_EQ(red(0, 0), 255) << "cleared depth 1.0";
    EXPECT_EQ(red(W - 1, H - 1), 255);
    EXPECT_LE(std::abs(red(W / 2, H / 2) - 128), 1) << "the triangle's depth 0.5";

    EXPECT_TRUE(r.descriptorset_kill(set));
    EXPECT_TRUE(r.texture_unload(&depth));
    EXPECT_TRUE(draw_into(rt, tested, 3)) << "the target outlives the texture";
    EXPECT_TRUE(r.gpu_render_target_kill(rt));
    ++sampled;
    withStencil += c.ownView ? 1 : 0;
  }
  EXPECT_GE(sampled, 2) << "D32 and D16 can be sampled";
  EXPECT_GE(withStencil, 1) << "a format with stencil bits can be sampled";
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
  vorc::TextureData none;
  EXPECT_FALSE(r.gpu_render_target_depth_as_texture(gpu, &none, nullptr));
  EXPECT_FALSE(r.gpu_render_target_depth_as_texture(gpu, nullptr, out));
  EXPECT_TRUE(r.gpu_render_target_kill(out));
}

} // namespace
