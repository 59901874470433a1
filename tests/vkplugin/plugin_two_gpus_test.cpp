// Two GPUs of one renderer, each with a context of its own: the test's
// driver manifests name the host's lavapipe twice (tests/vkplugin/
// CMakeLists.txt). A texture that samples a render target of the first GPU
// and, once that target is gone, one of the second belongs to the second GPU
// alone; however the host and the renderer then let go of the texture and of
// both GPUs, no record outlives them, nothing reads the deleted texture and
// no release goes round for ever.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "FailFast.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"

namespace {

// The host's texture in storage the test keeps. The host's delete runs the
// destructor (which has a renderer that still lists the texture unload it)
// and then overwrites the storage, so that a renderer that still holds the
// texture meets pointers that fault, not a stale copy that reads well.
class HostTexture {
public:
  HostTexture() : m_texture(new (m_storage) vorc::TextureData()) {}
  ~HostTexture() { remove(); }
  HostTexture(const HostTexture&) = delete;
  HostTexture& operator=(const HostTexture&) = delete;

  void remove() {
    if (!m_texture) return;
    m_texture->~TextureData();
    m_texture = nullptr;
    std::memset(m_storage, 0xFE, sizeof(m_storage));
  }
  vorc::TextureData* get() const { return m_texture; }

private:
  alignas(vorc::TextureData) unsigned char m_storage[sizeof(vorc::TextureData)];
  vorc::TextureData* m_texture;
};

class TwoGpus : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(r.initialize());
    ASSERT_EQ(r.gpu_get_count(), 2)
        << "the test's driver manifests (VK_DRIVER_FILES) name lavapipe twice";
    for (unsigned i = 0; i < 2; ++i) gpus[i] = r.gpu_get_by_index(i);
  }
  void TearDown() override {
    r.terminate();
    r.gpu_killall();
    liveRecords.expect_none_left();
  }

  VulkanGpuContext* context(int gpu) {
    return VulkanPLugin::desc_of(gpus[gpu])->current_context;
  }
  // How many contexts of the two list the texture.
  int listings(vorc::TextureData* texture) {
    int n = 0;
    for (int gpu = 0; gpu < 2; ++gpu)
      if (VulkanGpuContext* ctx = context(gpu))
        n += int(std::count(ctx->textures.begin(), ctx->textures.end(), texture));
    return n;
  }
  vorc::GpuRenderTarget* target_on(int gpu) {
    return r.gpu_render_target_create_2d(gpus[gpu], 8, 8, vorc::PIXEL_FORMAT_RGBA_U8, 1, true);
  }

  LiveRecordCheck liveRecords;
  VulkanPLugin r;
  vorc::RendererGpu* gpus[2] = {};
};

// The texture samples a target of GPU A, which is killed (the texture keeps
// its record without images), then a target of GPU B, which stays. Then, in
// each order, the four ends: A terminated, B terminated, the texture
// unloaded (left out where the host deletes it without), the host's delete.
TEST_F(TwoGpus, TextureLentByBothGpusEndsInEveryOrder) {
  const char* const kOrders[] = {
      // deleted by the host without an unload
      "DAB", "DBA", "ADB", "BDA", "ABD", "BAD",
      // unloaded, later deleted
      "UDAB", "UDBA", "UADB", "UBDA", "UABD", "UBAD",
      "AUDB", "BUDA", "AUBD", "BUAD", "ABUD", "BAUD"};
  const int textures = VulkanTexture::live();
  for (const char* order : kOrders) {
    SCOPED_TRACE(order);
    for (vorc::RendererGpu* gpu : gpus) ASSERT_TRUE(r.gpu_init(gpu, nullptr));
    HostTexture texture;
    vorc::GpuRenderTarget* first = target_on(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(r.gpu_render_target_color_as_texture(gpus[0], texture.get(), first, 0));
    ASSERT_TRUE(r.gpu_render_target_kill(first));
    EXPECT_FALSE(texture.get()->is_loaded_in_gpu_memory());
    vorc::GpuRenderTarget* second = target_on(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(r.gpu_render_target_color_as_texture(gpus[1], texture.get(), second, 0))
        << "a texture whose target took its images back samples another";
    EXPECT_TRUE(texture.get()->is_loaded_in_gpu_memory());
    const VulkanTexture* rec = static_cast<VulkanTexture*>(texture.get()->renderer_data);
    EXPECT_EQ(r.gpu_context_by_id_get(rec->id), context(1));
    EXPECT_EQ(listings(texture.get()), 1);
    EXPECT_EQ(VulkanTexture::live(), textures + 1);

    FaultsEndTheProcess faults;
    CpuBound bound(10.0, order);
    EXPECT_TRUE(bound.counted()) << "the thread's CPU time is read";
    for (const char* step = order; *step; ++step) switch (*step) {
        case 'A': EXPECT_TRUE(r.gpu_terminate(gpus[0], nullptr)); break;
        case 'B': EXPECT_TRUE(r.gpu_terminate(gpus[1], nullptr)); break;
        case 'U':
          r.texture_unload(texture.get());
          EXPECT_EQ(texture.get()->renderer_data, nullptr);
          EXPECT_EQ(listings(texture.get()), 0);
          break;
        default: texture.remove(); break;
      }
    EXPECT_EQ(VulkanTexture::live(), textures);
    r.gpu_render_target_kill(second);
  }
}

} // namespace
