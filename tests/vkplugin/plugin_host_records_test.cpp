// Records the host allocates (GPU buffers, textures, GPU programs) deleted
// while the renderer still holds GPU objects for them, without the kill,
// unload or cleanup call first: each leaves its GPU's lists and the id map
// as it goes, its objects are destroyed (the validation layer reports any
// left when the device goes), and terminate walks only live records. However
// the host lets go of them, the renderer's records on them are freed.

#include <gtest/gtest.h>

#include <cstdint>

#include "FailFast.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"
#include "quadrant_frag.h"

class HostRecords : public WindowlessGpuTest {
protected:
  VulkanGpuContext* ctx() { return VulkanPLugin::desc_of(gpu)->current_context; }

  // One record of each kind with objects on the GPU; a texture that borrows
  // a render target's colour attachment as well.
  struct Records {
    vorc::GpuBuffer* buffer = nullptr;
    vorc::TextureData* texture = nullptr;
    vorc::TextureData* borrower = nullptr;
    vorc::GpuProgramData* program = nullptr;
  };
  void make(Records* out, vorc::GpuRenderTarget* target) {
    const uint8_t px[16] = {1, 2, 3, 4};
    out->buffer = vorc_gpu_buffer_new();
    ASSERT_TRUE(r.gpu_buffer_create(gpu, out->buffer, vorc::GPU_BUFFER_UNIFORM, 0, 64, 0));
    ASSERT_NE(r.gpu_buffer_map(out->buffer, 0), nullptr) << "left mapped, too";
    out->texture = vorc_texture_2d_new(2, 2, vorc::PIXEL_FORMAT_RGBA_U8, px);
    ASSERT_NE(out->texture, nullptr);
    ASSERT_TRUE(r.texture_load(gpu, out->texture, 0));
    out->borrower = new vorc::TextureData();
    ASSERT_TRUE(r.gpu_render_target_color_as_texture(gpu, out->borrower, target, 0));
    out->program = new vorc::GpuProgramData();
    ASSERT_TRUE(r.gpu_program_shader_create(gpu, out->program, vorc::GPU_SHADER_FRAGMENT,
                                            kQuadrant_frag, sizeof(kQuadrant_frag), "main"));
  }
  static void remove(Records* records) {
    vorc_gpu_buffer_delete(records->buffer);
    vorc_texture_delete(records->texture);
    delete records->borrower;
    delete records->program;
  }
};

TEST_F(HostRecords, DeletedBeforeTheirReleaseLeaveTheGpuLists) {
  vorc::GpuRenderTarget target;
  ASSERT_TRUE(r.gpu_render_target_initialize_2d(gpu, &target, 8, 8, vorc::PIXEL_FORMAT_RGBA_U8, 1,
                                                true, false, false, 0, nullptr));
  Records records;
  make(&records, &target);
  VulkanGpuContext* c = ctx();
  ASSERT_EQ(c->gpu_buffers.size(), 1u);
  ASSERT_EQ(c->textures.size(), 2u);
  ASSERT_EQ(c->programs.size(), 1u);
  const int ids[] = {records.buffer->get_id(),
                     static_cast<VulkanTexture*>(records.texture->renderer_data)->id,
                     static_cast<VulkanTexture*>(records.borrower->renderer_data)->id,
                     records.program->renderer_id};
  const VulkanRenderTarget* lender = static_cast<VulkanRenderTarget*>(target.renderer_data);
  ASSERT_EQ(lender->borrowers.size(), 1u);

  remove(&records);
  EXPECT_TRUE(c->gpu_buffers.empty());
  EXPECT_TRUE(c->textures.empty());
  EXPECT_TRUE(c->programs.empty());
  EXPECT_TRUE(lender->borrowers.empty()) << "the target no longer lends to a deleted texture";
  for (int id : ids) EXPECT_EQ(r.gpu_context_by_id_get(id), nullptr) << "id " << id;

  // The target's cleanup and the GPU's terminate find nothing deleted.
  EXPECT_TRUE(r.gpu_render_target_cleanup(gpu, &target));
  EXPECT_TRUE(r.gpu_terminate(gpu, nullptr));
}

// Records released by their GPU's terminate, or by their own calls, and
// deleted afterwards no longer reach the renderer, even once it is gone.
TEST_F(HostRecords, DeletedAfterTheirReleaseTouchNoRenderer) {
  vorc::GpuRenderTarget target;
  ASSERT_TRUE(r.gpu_render_target_initialize_2d(gpu, &target, 8, 8, vorc::PIXEL_FORMAT_RGBA_U8, 1,
                                                true, false, false, 0, nullptr));
  Records released, terminated;
  make(&released, &target);
  make(&terminated, &target);
  EXPECT_TRUE(r.gpu_buffer_kill(released.buffer));
  EXPECT_TRUE(r.texture_unload(released.texture));
  EXPECT_TRUE(r.texture_unload(released.borrower));
  EXPECT_TRUE(r.gpu_program_cleanup(released.program));
  for (vorc::Renderer* holder : {released.buffer->renderer, released.texture->renderer,
                                 released.borrower->renderer, released.program->renderer})
    EXPECT_EQ(holder, nullptr);
  remove(&released);

  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  EXPECT_EQ(terminated.buffer->renderer, nullptr);
  EXPECT_EQ(terminated.texture->renderer, nullptr);
  EXPECT_EQ(terminated.borrower->renderer, nullptr);
  EXPECT_EQ(terminated.program->renderer, nullptr);
  r.terminate();
  // Kept until after the renderer has let go of everything: deleting them
  // calls nothing (a call would land on the released device).
  remove(&terminated);
}

// Whichever goes first (the host's release calls, the host's delete, the
// target a texture borrows from, or the GPU), no renderer record on the
// host's objects outlives them: a host that makes and deletes them in a
// loop does not grow.
TEST_F(HostRecords, NoRendererRecordOutlivesTheHostsObjects) {
  struct Way {
    const char* what;
    bool release, targetFirst, gpuFirst;
  };
  const Way ways[] = {{"released, then deleted", true, false, false},
                      {"deleted on the GPU", false, false, false},
                      {"the borrowed target cleaned up first", false, true, false},
                      {"the GPU terminated first", false, false, true}};
  const int buffers = VulkanBuffer::live(), textures = VulkanTexture::live();
  for (const Way& way : ways)
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << way.what << ", round " << round);
      vorc::GpuRenderTarget target;
      ASSERT_TRUE(r.gpu_render_target_initialize_2d(gpu, &target, 8, 8, vorc::PIXEL_FORMAT_RGBA_U8,
                                                    1, true, false, false, 0, nullptr));
      Records records;
      make(&records, &target);
      EXPECT_EQ(VulkanBuffer::live(), buffers + 1);
      EXPECT_EQ(VulkanTexture::live(), textures + 2);
      if (way.release) {
        EXPECT_TRUE(r.gpu_buffer_kill(records.buffer));
        EXPECT_TRUE(r.texture_unload(records.texture));
        EXPECT_TRUE(r.texture_unload(records.borrower));
        EXPECT_TRUE(r.gpu_program_cleanup(records.program));
      }
      if (way.targetFirst) {
        EXPECT_TRUE(r.gpu_render_target_cleanup(gpu, &target));
      }
      if (way.gpuFirst) {
        EXPECT_TRUE(r.gpu_terminate(gpu, nullptr));
      }
      remove(&records);
      EXPECT_EQ(VulkanBuffer::live(), buffers);
      EXPECT_EQ(VulkanTexture::live(), textures);
      if (way.gpuFirst) {
        ASSERT_TRUE(r.gpu_init(gpu, nullptr));
      } else {
        EXPECT_TRUE(r.gpu_render_target_cleanup(gpu, &target));
      }
    }
}

// A GPU's terminate goes through its lists of textures and buffers to the
// end whatever it meets there: an entry whose record is already gone (which
// a list should never keep) is dropped, not met again for ever.
TEST_F(HostRecords, TerminateGetsThroughEntriesWithoutRecords) {
  vorc::TextureData texture;
  vorc::GpuBuffer buffer;
  const struct {
    const char* list;
    void (*add)(VulkanGpuContext* c, vorc::TextureData* texture, vorc::GpuBuffer* buffer);
  } lists[] = {
      {"textures", [](VulkanGpuContext* c, vorc::TextureData* t, vorc::GpuBuffer*) {
         c->textures.push_back(t);
       }},
      {"GPU buffers", [](VulkanGpuContext* c, vorc::TextureData*, vorc::GpuBuffer* b) {
         c->gpu_buffers.push_back(b);
       }},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.list);
    list.add(ctx(), &texture, &buffer);
    FaultsEndTheProcess faults;
    CpuBound bound(10.0, list.list);
    EXPECT_TRUE(r.gpu_terminate(gpu, nullptr));
    ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  }
}
