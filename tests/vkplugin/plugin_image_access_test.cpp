// Access masks of layout transitions where the destination side differs
// from the source side: host writes can only come before a transition.

#include <gtest/gtest.h>

#include "VulkanPLugin.h"

TEST(SingleUse, TransitionAccessMasksHostWrites) {
  struct Case {
    VkImageLayout from, to;
    VkAccessFlags src, dst;
  };
  const Case cases[] = {
      {VK_IMAGE_LAYOUT_PREINITIALIZED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
       VK_ACCESS_HOST_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT},
      {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PREINITIALIZED,
       VK_ACCESS_TRANSFER_WRITE_BIT, 0},
      {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_PREINITIALIZED, 0, 0},
  };
  for (const Case& c : cases) {
    VkAccessFlags src = 0xDEAD, dst = 0xDEAD;
    vk_transition_access_masks(c.from, c.to, &src, &dst);
    EXPECT_EQ(src, c.src) << c.from << " -> " << c.to;
    EXPECT_EQ(dst, c.dst) << c.from << " -> " << c.to;
  }
}
