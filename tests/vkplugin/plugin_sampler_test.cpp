// Texture samplers: the description chosen by filter, addressing and
// anisotropy, and samplers made, looked up and killed on the machine's
// driver (under the validation layer, which rejects an anisotropy above the
// GPU's limit).

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"

// Checks sampler creation at two levels. The table test passes hand-made features and limits to
// vk_sampler_info and compares the returned description, so it needs no device. The fixture tests
// then create samplers through the renderer on a GPU and follow them through counts, index and id
// lookups, single and bulk kills, and GPU termination.
TEST(SamplerInfo, FiltersAddressingAndAnisotropyByTable) {
  // Both structs start zeroed and differ in samplerAnisotropy alone, so the two 16.0f rows, which
  // ask for the same sampler, can only differ through that feature.
  VkPhysicalDeviceFeatures with = {}, without = {};
  with.samplerAnisotropy = VK_TRUE;
  VkPhysicalDeviceLimits limits = {};
  limits.maxSamplerAnisotropy = 16.0f;
  const VkFilter N = VK_FILTER_NEAREST, L = VK_FILTER_LINEAR;
  const VkSamplerMipmapMode MN = VK_SAMPLER_MIPMAP_MODE_NEAREST, ML = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  struct Case {
    int filter, addressing;
    float anisotropy;
    bool feature;
    VkFilter mag, min;
    VkSamplerMipmapMode mip;
    VkSamplerAddressMode address;
    VkBool32 anisotropyOn;
    float maxAnisotropy;
  };
  // Filter 3 differs from 2 only in blending between mip levels. Values outside 1 to 3, such as
  // filter 4 with addressing 9, fall back to nearest and repeat. Anisotropy turns on above 1: 4
  // stays 4, 64 becomes min(64, 16) = 16, and 0 gives off with a maximum of 1.
  const Case cases[] = {
      {1, 1, 1.0f, true, N, N, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_FALSE, 1.0f},
      {2, 2, 1.0f, true, L, L, MN, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_FALSE, 1.0f},
      {3, 3, 1.0f, true, L, L, ML, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT, VK_FALSE, 1.0f},
      {0, 0, 1.0f, true, N, N, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_FALSE, 1.0f},
      {4, 9, 1.0f, true, N, N, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_FALSE, 1.0f},
      {2, 1, 16.0f, true, L, L, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_TRUE, 16.0f},
      {2, 1, 4.0f, true, L, L, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_TRUE, 4.0f},
      // Above the GPU's limit: clamped to it.
      {2, 1, 64.0f, true, L, L, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_TRUE, 16.0f},
      // Without the feature: off, whatever was asked.
      {2, 1, 16.0f, false, L, L, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_FALSE, 1.0f},
      {2, 1, 0.0f, true, L, L, MN, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_FALSE, 1.0f},
  };
  for (const Case& c : cases) {
    // EXPECT failures don't stop the loop, so the trace is what tells which row failed.
    SCOPED_TRACE(testing::Message() << "filter " << c.filter << " addressing " << c.addressing
                                    << " anisotropy " << c.anisotropy << " feature " << c.feature);
    const VkSamplerCreateInfo info =
        vk_sampler_info(c.feature ? with : without, limits, c.filter, c.addressing, c.anisotropy);
    EXPECT_EQ(info.magFilter, c.mag);
    EXPECT_EQ(info.minFilter, c.min);
    EXPECT_EQ(info.mipmapMode, c.mip);
    EXPECT_EQ(info.addressModeU, c.address);
    EXPECT_EQ(info.addressModeV, c.address);
    EXPECT_EQ(info.addressModeW, c.address);
    EXPECT_EQ(info.anisotropyEnable, c.anisotropyOn);
    EXPECT_EQ(info.maxAnisotropy, c.maxAnisotropy);
    EXPECT_EQ(info.compareEnable, VK_FALSE);
    // The table has no column for this: the LOD ceiling stays at 100 for every row.
    EXPECT_EQ(info.maxLod, 100.0f);
    EXPECT_EQ(info.borderColor, VK_BORDER_COLOR_INT_OPAQUE_BLACK);
    EXPECT_EQ(info.unnormalizedCoordinates, VK_FALSE);
  }
}

class Samplers : public WindowlessGpuTest {};

TEST_F(Samplers, MadeLookedUpAndKilled) {
  LogCapture log;
  EXPECT_EQ(r.texture_sampler_get_count(gpu), 0);
  // Far above any GPU's limit: the validation layer fails the test unless
  // the sampler is clamped.
  vorc::TextureSampler* a = r.texture_sampler_create(gpu, 2, 2, 1000.0f, 42);
  // A null GPU still lands on the fixture's one: the count below is 2 and this sampler sits at
  // index 1.
  vorc::TextureSampler* b = r.texture_sampler_create(nullptr, 1, 1, 1.0f, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(static_cast<VulkanSampler*>(a->renderer_data)->sampler, VK_NULL_HANDLE);
  EXPECT_EQ(a->filter, 2);
  EXPECT_EQ(a->address_u, 2);
  EXPECT_EQ(a->address_w, 2);
  EXPECT_EQ(a->anisotropy, 1000.0f) << "kept as asked";
  EXPECT_EQ(a->user_value, 42);

  EXPECT_EQ(r.texture_sampler_get_count(gpu), 2);
  // Indices follow creation order and run from 0 to count - 1; either side of that range gives
  // null.
  EXPECT_EQ(r.texture_sampler_get_by_index(gpu, 0), a);
  EXPECT_EQ(r.texture_sampler_get_by_index(gpu, 1), b);
  EXPECT_EQ(r.texture_sampler_get_by_index(gpu, 2), nullptr);
  EXPECT_EQ(r.texture_sampler_get_by_index(gpu, -1), nullptr);
  EXPECT_EQ(r.texture_sampler_get(b->get_id()), b);
  EXPECT_EQ(r.texture_sampler_get(-5), nullptr);

  // Saved before the kill, so the lookups afterwards need not touch the killed object.
  const int aId = a->get_id();
  EXPECT_TRUE(r.texture_sampler_kill(a));
  EXPECT_EQ(r.texture_sampler_get(aId), nullptr);
  // The kill must also clear the id-to-context map, which is separate from the sampler lookup
  // above.
  EXPECT_EQ(r.gpu_context_by_id_get(aId), nullptr);
  EXPECT_EQ(r.texture_sampler_get_count(gpu), 1);
  EXPECT_FALSE(r.texture_sampler_kill(nullptr));

  EXPECT_TRUE(r.texture_sampler_killall(gpu));
  EXPECT_EQ(r.texture_sampler_get_count(gpu), 0);
  // The log covers the whole test, so the null kill and the failed lookups must not log errors
  // either.
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}

TEST_F(Samplers, TerminateReleasesTheRestAndLaterCallsFindNothing) {
  // Left alive, the samplers would be reported when the device is destroyed.
  ASSERT_NE(r.texture_sampler_create(gpu, 3, 3, 2.0f, 0), nullptr);
  // The returned pointers are not kept, so termination has to find both samplers through the
  // renderer's own records.
  ASSERT_NE(r.texture_sampler_create(gpu, 1, 2, 1.0f, 0), nullptr);
  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  EXPECT_EQ(r.texture_sampler_get_count(gpu), 0);
  EXPECT_EQ(r.texture_sampler_create(gpu, 1, 1, 1.0f, 0), nullptr) << "no device";
  // With no device the bulk kill answers false, unlike the earlier call on a live GPU.
  EXPECT_FALSE(r.texture_sampler_killall(gpu));
}
