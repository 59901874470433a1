// Descriptor sets on the machine's driver: a colour from a uniform buffer,
// then from a push constant, with the ranges {0, 64, VERTEX} and
// {64, 16, FRAGMENT} given size first; a set rewritten right after a
// submission that reads it (the validation layer reports a set changed under
// a frame in flight); and the set's life cycle and refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"
#include "WindowHost.h"
#include "pushcolour_frag.h"
#include "pushcolour_vert.h"

class DescriptorSets : public RendererTest {};

static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// x scaled by one half: the middle half of the columns.
static const float kHalfWidth[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(DescriptorSets, ColourFromAUniformBufferThenFromAPushConstant) {
  const int W = 32, H = 24;
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  VulkanGpuContext* ctx = context();
  vorc::GpuBuffer material, green;
  ASSERT_TRUE(r.gpu_buffer_create(s.gpu, &material, vorc::GPU_BUFFER_UNIFORM, 0, 16, 0));
  ASSERT_TRUE(r.gpu_buffer_create(s.gpu, &green, vorc::GPU_BUFFER_UNIFORM, 0, 16, 0));
  const float blue[4] = {0.2f, 0.4f, 0.6f, 1.0f}, greenColour[4] = {0, 1, 0, 1};
  ASSERT_TRUE(r.gpu_buffer_write(&material, 0, 16, blue));
  ASSERT_TRUE(r.gpu_buffer_write(&green, 0, 16, greenColour));

  const int set = r.descriptorset_create(s.gpu);
  ASSERT_GT(set, 0);
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, &material, 0, VK_SHADER_STAGE_FRAGMENT_BIT), 0);
  // Size first, then offset.
  ASSERT_TRUE(r.descriptorset_add_push_constant_range(set, 64, 0, VK_SHADER_STAGE_VERTEX_BIT));
  ASSERT_TRUE(r.descriptorset_add_push_constant_range(set, 16, 64, VK_SHADER_STAGE_FRAGMENT_BIT));
  ASSERT_TRUE(r.descriptorset_build(set));
  ASSERT_TRUE(r.descriptorset_update(set));
  VulkanDescriptorSet* rec = r.descriptorset_get(set);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->push_ranges.size(), 2u);
  EXPECT_EQ(rec->push_ranges[1].offset, 64u);
  EXPECT_EQ(rec->push_ranges[1].size, 16u);

  {
    TestPipeline pipe(ctx, kPushcolour_vert, kPushcolour_frag,
                      TestPipelineOptions().with_layout(rec->pipeline_layout));
    ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);
    r.set_clear_color(0, 0, 0, 1);
    // One frame: the matrix and the tint pushed, the set bound, a draw.
    auto frame = [&](const float* matrix, const float* tint) -> bool {
      return record_frame(s, pipe.pipeline, [&](vorc::GpuCommandList*) {
        if (!r.descriptorset_bind(set)) return false;
        r.descriptorset_push_constants(set, matrix, 64, 0, VK_SHADER_STAGE_VERTEX_BIT);
        r.descriptorset_push_constants(set, tint, 16, 64, VK_SHADER_STAGE_FRAGMENT_BIT);
        r.set_viewport_scissor(s.gpu, 0, 0, W, H);
        r.draw_arrays_triangles(6, 0);
        return true;
      });
    };

    const float none[4] = {0, 0, 0, 0};
    ASSERT_TRUE(frame(kIdentity, none));
    std::vector<uint8_t> px = s.capture();
    EXPECT_EQ(pixels_not(px, 51, 102, 153, 255), 0) << "the uniform buffer's colour everywhere";
    ASSERT_TRUE(s.present());

    // The buffer zeroed, the colour from the push constant, the quad narrowed
    // by the vertex range. The set is rewritten right after the submission
    // that reads it: the rewrite waits for that frame.
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));
    const float zero[4] = {0, 0, 0, 0}, orange[4] = {1.0f, 0.6f, 0.0f, 1.0f};
    ASSERT_TRUE(r.gpu_buffer_write(&material, 0, 16, zero));
    ASSERT_TRUE(frame(kHalfWidth, orange));
    ASSERT_TRUE(r.descriptorset_update_gpu_buffer(set, 0, &green, 0, VK_SHADER_STAGE_FRAGMENT_BIT));
    ASSERT_TRUE(r.descriptorset_update(set));
    px = s.capture();
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = &px[size_t((y * W + x) * 4)];
        const bool inside = x >= W / 4 && x < 3 * W / 4;
        const uint8_t want[4] = {uint8_t(inside ? 255 : 0), uint8_t(inside ? 153 : 0), 0, 255};
        wrong += std::memcmp(p, want, 4) != 0 ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0) << "orange in the middle half, the clear colour around it";
    ASSERT_TRUE(s.present());

    // The rewritten set reads the green buffer.
    ASSERT_TRUE(frame(kIdentity, none));
    px = s.capture();
    EXPECT_EQ(pixels_not(px, 0, 255, 0, 255), 0);
    ASSERT_TRUE(s.present());
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));
  }
  EXPECT_TRUE(r.descriptorset_kill(set));
  r.gpu_buffer_kill(&material);
  r.gpu_buffer_kill(&green);
}

TEST_F(DescriptorSets, LifeCycleAndRefusals) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  EXPECT_EQ(r.descriptorset_create(gpu), -1) << "no device yet";
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  vorc::GpuBuffer ubo, killed;
  ASSERT_TRUE(r.gpu_buffer_create(gpu, &ubo, vorc::GPU_BUFFER_UNIFORM, 0, 64, 0));
  ASSERT_TRUE(r.gpu_buffer_create(gpu, &killed, vorc::GPU_BUFFER_UNIFORM, 0, 64, 0));
  r.gpu_buffer_kill(&killed);

  const int set = r.descriptorset_create(gpu);
  ASSERT_GT(set, 0);
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, nullptr, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, &killed, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set + 100000, &ubo, 0, 31), -1);
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, &ubo, 0, 31), 0);
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, &ubo, 1, VK_SHADER_STAGE_VERTEX_BIT), 1);
  EXPECT_FALSE(r.descriptorset_update_gpu_buffer(set, 2, &ubo, 0, 31)) << "index out of range";
  EXPECT_FALSE(r.descriptorset_update_gpu_buffer(set, -1, &ubo, 0, 31));
  EXPECT_FALSE(r.descriptorset_update(set)) << "not built yet";
  EXPECT_FALSE(r.descriptorset_bind(set));

  ASSERT_TRUE(r.descriptorset_build(set));
  VulkanDescriptorSet* rec = r.descriptorset_get(set);
  const VkPipelineLayout layout = rec->pipeline_layout;
  const VkDescriptorSet vkSet = rec->set;
  ASSERT_TRUE(r.descriptorset_build(set)) << "built once";
  EXPECT_EQ(rec->pipeline_layout, layout);
  EXPECT_EQ(rec->set, vkSet);
  EXPECT_TRUE(r.descriptorset_update(set));
  EXPECT_FALSE(rec->dirty);
  EXPECT_TRUE(r.descriptorset_update(set)) << "nothing to write";
  // The built layout is fixed: no new bindings or ranges, no other binding
  // number for an existing one.
  EXPECT_EQ(r.descriptorset_add_gpu_buffer(set, &ubo, 2, 31), -1);
  EXPECT_FALSE(r.descriptorset_add_push_constant_range(set, 16, 0, VK_SHADER_STAGE_VERTEX_BIT));
  EXPECT_FALSE(r.descriptorset_update_gpu_buffer(set, 0, &ubo, 5, 31));
  EXPECT_TRUE(r.descriptorset_update_gpu_buffer(set, 0, &ubo, 0, 31));
  EXPECT_TRUE(rec->dirty);
  EXPECT_FALSE(r.descriptorset_bind(set)) << "no current command list";
  r.descriptorset_push_constants(set, kIdentity, 64, 0, VK_SHADER_STAGE_VERTEX_BIT); // no list: nothing

  EXPECT_TRUE(r.descriptorset_kill(set));
  EXPECT_EQ(r.descriptorset_get(set), nullptr);
  EXPECT_FALSE(r.descriptorset_kill(set));
  EXPECT_FALSE(r.descriptorset_update(set));

  // Sets still alive at terminate are released before the device goes.
  const int left = r.descriptorset_create(gpu);
  ASSERT_EQ(r.descriptorset_add_gpu_buffer(left, &ubo, 0, 31), 0);
  ASSERT_TRUE(r.descriptorset_build(left));
  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  EXPECT_EQ(r.descriptorset_get(left), nullptr);
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}
