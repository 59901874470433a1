// The choices device and swapchain creation make from the driver's answers,
// as tables of cases: surface format, present mode, image count, extent,
// usage, depth format, queue families, memory type; and the access masks of
// layout transitions and the pixel-format map.

#include <gtest/gtest.h>

#include <vector>

#include "VulkanChoosers.h"
#include "VulkanPLugin.h"

// Checks pure decision functions against hand-filled Vulkan structs, so no window, device or
// driver is needed. Tests mostly run a table of rows through one function and compare its return
// value or out-parameters with the row. Out-parameters often start at a value no row expects, such
// as 99, 77 or 0xDEAD, which shows whether the function wrote them on failure too. Rows do not
// depend on each other, but the later checks on surface capabilities build on one struct that is
// changed step by step. The last test turns to functions that would call Vulkan and checks that
// they refuse a null or empty context.
TEST(Choosers, SurfaceFormat) {
  const VkColorSpaceKHR srgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  // A second colour space shows that the result carries the space of the chosen entry and is not
  // simply set to sRGB.
  const VkColorSpaceKHR other = VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT;
  struct Case {
    const char* what;
    std::vector<VkSurfaceFormatKHR> offered;
    bool ok;
    VkFormat format;
    VkColorSpaceKHR space;
  };
  // A lone UNDEFINED entry means the surface takes any format, so RGBA8 is picked and the offered
  // space kept. In the BGRA row the second entry wins although only the first is sRGB: the format
  // decides, not the space or the position.
  const Case cases[] = {
      {"any format", {{VK_FORMAT_UNDEFINED, other}}, true, VK_FORMAT_R8G8B8A8_UNORM, other},
      {"BGRA preferred",
       {{VK_FORMAT_R8G8B8A8_UNORM, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, other}},
       true, VK_FORMAT_B8G8R8A8_UNORM, other},
      {"else the first",
       {{VK_FORMAT_R8G8B8A8_SRGB, srgb}, {VK_FORMAT_A2B10G10R10_UNORM_PACK32, srgb}},
       true, VK_FORMAT_R8G8B8A8_SRGB, srgb},
      {"UNDEFINED among others is just an entry",
       {{VK_FORMAT_UNDEFINED, srgb}, {VK_FORMAT_R8G8B8A8_UNORM, srgb}},
       true, VK_FORMAT_UNDEFINED, srgb},
      {"nothing offered", {}, false, VK_FORMAT_UNDEFINED, srgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This start value equals what the "nothing offered" row expects, so on failure the function
    // may leave the struct alone or write the same value.
    VkSurfaceFormatKHR chosen = {VK_FORMAT_UNDEFINED, srgb};
    ASSERT_EQ(vk_choose_surface_format(c.offered.data(), static_cast<uint32_t>(c.offered.size()),
                                       &chosen),
              c.ok);
    EXPECT_EQ(chosen.format, c.format);
    EXPECT_EQ(chosen.colorSpace, c.space);
  }
}

TEST(Choosers, PresentMode) {
  const VkPresentModeKHR I = VK_PRESENT_MODE_IMMEDIATE_KHR, M = VK_PRESENT_MODE_MAILBOX_KHR,
                         F = VK_PRESENT_MODE_FIFO_KHR;
  struct Case {
    std::vector<VkPresentModeKHR> offered;
    bool vsync;
    // Nonzero rules out IMMEDIATE even when it is offered and vsync is off.
    unsigned noImmediate;
    VkPresentModeKHR expect;
  };
  // Vsync gives FIFO whatever else is offered. Without it the order is IMMEDIATE, MAILBOX, FIFO:
  // {I, M, F} gives I, or M once noImmediate is 1, and {I, F} with noImmediate falls through to F.
  // An empty list still gives FIFO, the mode Vulkan requires surfaces to support.
  const Case cases[] = {
      {{I, M, F}, true, 0, F},  {{I, M, F}, false, 0, I}, {{I, M, F}, false, 1, M},
      {{I, F}, false, 1, F},    {{F}, false, 0, F},       {{M, F}, false, 0, M},
      {{}, false, 0, F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vk_choose_present_mode(c.offered.data(), static_cast<uint32_t>(c.offered.size()),
                                     c.vsync, c.noImmediate),
              c.expect)
        << "modes " << c.offered.size() << " vsync " << c.vsync << " noImmediate " << c.noImmediate;
}

TEST(Choosers, ImageCountExtentUsageTransformAlpha) {
  struct Count {
    uint32_t min, max, expect;
  };
  // The choice is one image more than the minimum, capped by the maximum, where a maximum of 0
  // means no limit. So 2/0 gives 3 and 1/8 gives 2, while 2/2 and 3/3 stay at their minimum.
  for (const Count& c : {Count{2, 2, 2}, Count{2, 0, 3}, Count{1, 8, 2}, Count{3, 3, 3}}) {
    VkSurfaceCapabilitiesKHR caps = {};
    caps.minImageCount = c.min;
    caps.maxImageCount = c.max;
    EXPECT_EQ(vk_choose_image_count(caps), c.expect) << c.min << "/" << c.max;
  }

  struct Extent {
    uint32_t current[2], window[2], expect[2];
  };
  // A current extent of 0xFFFFFFFF in both fields is Vulkan's mark for a surface whose size
  // follows the swapchain. Only then does the window size count.
  const Extent extents[] = {
      {{100, 50}, {61, 48}, {100, 50}},              // the surface decides
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, {61, 48}, {61, 48}}, // the window decides
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, {9000, 2}, {4096, 16}}, // within the surface's bounds
  };
  for (const Extent& e : extents) {
    VkSurfaceCapabilitiesKHR caps = {};
    caps.currentExtent = {e.current[0], e.current[1]};
    // These bounds act on the last row, each axis by itself: width 9000 is cut to 4096 and height
    // 2 is raised to 16.
    caps.minImageExtent = {16, 16};
    caps.maxImageExtent = {4096, 4096};
    const VkExtent2D got = vk_choose_extent(caps, e.window[0], e.window[1]);
    EXPECT_EQ(got.width, e.expect[0]);
    EXPECT_EQ(got.height, e.expect[1]);
  }

  // This one struct serves the usage, transform and alpha checks below. Bits are added with |=, so
  // the order of the steps matters.
  VkSurfaceCapabilitiesKHR caps = {};
  caps.supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  EXPECT_EQ(vk_choose_swapchain_usage(caps), VkImageUsageFlags(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT));
  // STORAGE is supported here but must not appear in the result: the function adds TRANSFER_SRC
  // when it is offered and does not copy the whole supported mask.
  caps.supportedUsageFlags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_STORAGE_BIT;
  EXPECT_EQ(vk_choose_swapchain_usage(caps),
            VkImageUsageFlags(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT));

  // Without IDENTITY among the supported transforms the current one is kept. Once IDENTITY is
  // added below it wins, although currentTransform is still the rotation.
  caps.supportedTransforms = VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
  caps.currentTransform = VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
  EXPECT_EQ(vk_choose_transform(caps), VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR);
  caps.supportedTransforms |= VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
  EXPECT_EQ(vk_choose_transform(caps), VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR);

  struct Alpha {
    VkCompositeAlphaFlagsKHR supported;
    VkCompositeAlphaFlagBitsKHR expect;
  };
  // OPAQUE comes first, and INHERIT loses to POST_MULTIPLIED when both are offered. An empty mask
  // still yields OPAQUE, so the caller gets a usable bit in each case.
  for (const Alpha& a :
       {Alpha{VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR,
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR},
        Alpha{VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR,
              VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR},
        Alpha{0, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR}}) {
    caps.supportedCompositeAlpha = a.supported;
    EXPECT_EQ(vk_choose_composite_alpha(caps), a.expect);
  }
}

TEST(Choosers, DepthFormat) {
  const VkFormatFeatureFlags yes = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
  // A nonzero mask without the attachment bit, so testing for any feature at all would give wrong
  // answers.
  const VkFormatFeatureFlags no = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
  struct Case {
    // Entry i belongs to depth candidate i. The chooser gets no count, so the array must have
    // exactly this length and order.
    VkFormatFeatureFlags features[kVkDepthCandidateCount]; // D24S8, D32S8, D32, D16S8, D16
    bool ok;
    VkFormat expect;
    VkImageAspectFlags aspect;
  };
  const VkImageAspectFlags ds = VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
  // The first usable candidate wins. In the third row D32S8 beats D32 because it stands earlier,
  // and in the second D32 without stencil beats D16.
  const Case cases[] = {
      {{yes, yes, yes, yes, yes}, true, VK_FORMAT_D24_UNORM_S8_UINT, ds},
      {{no, no, yes, no, yes}, true, VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT},
      {{no, yes, yes, no, no}, true, VK_FORMAT_D32_SFLOAT_S8_UINT, ds},
      {{no, no, no, yes, yes}, true, VK_FORMAT_D16_UNORM_S8_UINT, ds},
      {{no, no, no, no, yes}, true, VK_FORMAT_D16_UNORM, VK_IMAGE_ASPECT_DEPTH_BIT},
      {{no, no, no, no, no}, false, VK_FORMAT_UNDEFINED, 0},
  };
  for (const Case& c : cases) {
    VkFormat format = VK_FORMAT_UNDEFINED;
    EXPECT_EQ(vk_choose_depth_format(c.features, &format), c.ok);
    EXPECT_EQ(format, c.expect);
    if (c.ok) {
      EXPECT_EQ(vk_depth_aspect(format), c.aspect) << format;
    }
  }
}

TEST(Choosers, QueueFamilies) {
  // Two bits are set, so a family must be recognised by testing the graphics bit, not by comparing
  // the whole mask.
  const VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT;
  const VkQueueFlags C = VK_QUEUE_COMPUTE_BIT;
  struct Case {
    const char* what;
    std::vector<VkQueueFlags> flags;
    std::vector<VkBool32> presents; // empty: no surface
    int graphics, present;
  };
  // Indices are family positions and -1 means none found. With {C, G, G} presenting {1, 0, 1},
  // family 0 can present and family 1 can draw, yet family 2 does both and is taken for both
  // roles.
  const Case cases[] = {
      {"one family does both", {C, G, G}, {0, 0, 1}, 2, 2},
      {"graphics and present apart", {G, C}, {0, 1}, 0, 1},
      {"a later family doing both wins", {C, G, G}, {1, 0, 1}, 2, 2},
      {"no surface", {C, G}, {}, 1, -1},
      {"nothing presents", {G}, {0}, 0, -1},
      {"no graphics", {C, C}, {1, 0}, -1, 0},
      {"no families", {}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<VkQueueFamilyProperties> families(c.flags.size());
    for (size_t i = 0; i < c.flags.size(); ++i) {
      // The vector's elements start zeroed, and a real family has at least one queue.
      families[i].queueFlags = c.flags[i];
      families[i].queueCount = 1;
    }
    // Neither 99 is a valid answer, so the -1 results must be written by the function.
    int g = 99, p = 99;
    vk_choose_queue_families(families.data(), static_cast<uint32_t>(families.size()),
                             c.presents.empty() ? nullptr : c.presents.data(), &g, &p);
    EXPECT_EQ(g, c.graphics);
    EXPECT_EQ(p, c.present);
  }
}

TEST(Choosers, MemoryType) {
  VkPhysicalDeviceMemoryProperties props = {};
  props.memoryTypeCount = 3;
  props.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  props.memoryTypes[1].propertyFlags =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  // Carries one flag more than type 1, so it also satisfies a request for `host`: the requested
  // flags need only be contained in the type's flags.
  props.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                       VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
                                       VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
  const VkMemoryPropertyFlags host =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  struct Case {
    uint32_t bits;
    VkMemoryPropertyFlags flags;
    bool ok;
    uint32_t index;
  };
  // Bit i of `bits` allows type i, and the lowest allowed match wins: 0x7 gives type 1 for `host`,
  // 0x4 leaves only type 2. Mask 0x6 shuts out type 0, the sole device-local one, so that request
  // fails.
  const Case cases[] = {
      {0x7, host, true, 1},
      {0x4, host, true, 2},
      {0x7, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, true, 0},
      {0x6, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, false, 0},
      {0x0, 0, false, 0},
      {0x7, VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT, false, 0},
      {0x20, 0, false, 0}, // a bit past the driver's types
      {0xFFFFFFFFu, 0, true, 0},
  };
  for (const Case& c : cases) {
    // Failing rows expect 0, so a failure must reset the index rather than leave 77.
    uint32_t index = 77;
    EXPECT_EQ(vk_choose_memory_type(props, c.bits, c.flags, &index), c.ok) << c.bits;
    EXPECT_EQ(index, c.index) << c.bits;
  }
  // Through a GPU description as every allocation asks.
  VulkanGpuDesc desc;
  desc.memory_properties = props;
  uint32_t index = 77;
  EXPECT_TRUE(vk_find_memory_type(&desc, 0x6, host, &index));
  EXPECT_EQ(index, 1u);
  // The index still holds 1 from the call before, so the 0 checked next proves that a null
  // description resets it too.
  EXPECT_FALSE(vk_find_memory_type(nullptr, 0x6, host, &index));
  EXPECT_EQ(index, 0u);
}

TEST(SingleUse, TransitionAccessMasks) {
  struct Case {
    VkImageLayout from, to;
    VkAccessFlags src, dst;
  };
  // The old layout gives the source mask and the new one the destination mask. Moving from
  // UNDEFINED to shader reading still expects host and transfer writes as source, so that an
  // upload is finished before the shader reads. PRESENT_SRC and GENERAL as targets give 0.
  const Case cases[] = {
      {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
       VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT},
      {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
       VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT},
      {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
       VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, 0},
      {VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
       VK_ACCESS_TRANSFER_WRITE_BIT},
      {VK_IMAGE_LAYOUT_PREINITIALIZED, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
       VK_ACCESS_HOST_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT},
      {VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
       VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, 0},
      {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
       VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT},
      {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
       VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT},
  };
  for (const Case& c : cases) {
    // Several rows expect 0, so the masks must be assigned, not left alone or merged into what was
    // there.
    VkAccessFlags src = 0xDEAD, dst = 0xDEAD;
    vk_transition_access_masks(c.from, c.to, &src, &dst);
    EXPECT_EQ(src, c.src) << c.from << " -> " << c.to;
    EXPECT_EQ(dst, c.dst) << c.from << " -> " << c.to;
  }
}

TEST(SingleUse, PixelFormatMap) {
  struct Case {
    int pixelFormat;
    VkFormat format;
  };
  // Numbers without an entry of their own, here 0, 8, 9, 10, 13 and -1, fall back to RGBA8 instead
  // of failing.
  const Case cases[] = {
      {1, VK_FORMAT_R8G8B8_UNORM},       {2, VK_FORMAT_B8G8R8_UNORM},
      {3, VK_FORMAT_R8G8B8A8_UNORM},     {4, VK_FORMAT_B8G8R8A8_UNORM},
      {5, VK_FORMAT_R32G32B32_SFLOAT},   {6, VK_FORMAT_R32G32B32A32_SFLOAT},
      {7, VK_FORMAT_R32_SFLOAT},         {11, VK_FORMAT_R8_UNORM},
      {12, VK_FORMAT_R8G8_UNORM},        {0, VK_FORMAT_R8G8B8A8_UNORM},
      {8, VK_FORMAT_R8G8B8A8_UNORM},     {9, VK_FORMAT_R8G8B8A8_UNORM},
      {10, VK_FORMAT_R8G8B8A8_UNORM},    {13, VK_FORMAT_R8G8B8A8_UNORM},
      {-1, VK_FORMAT_R8G8B8A8_UNORM},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vk_format_from_pixel_format(c.pixelFormat), c.format) << c.pixelFormat;
  // The values the core library's format numbers are documented with.
  EXPECT_EQ(static_cast<int>(vk_format_from_pixel_format(1)), 23);
  EXPECT_EQ(static_cast<int>(vk_format_from_pixel_format(12)), 16);
}

TEST(SingleUse, NullContextOrBufferFailsBeforeAnyCall) {
  EXPECT_EQ(vk_single_use_command_buffer_begin(nullptr, true), nullptr);
  EXPECT_FALSE(vk_single_use_command_buffer_end(nullptr, VK_NULL_HANDLE));
  EXPECT_FALSE(vk_command_buffer_submit_wait(nullptr, VK_NULL_HANDLE, VK_NULL_HANDLE));
  VulkanGpuContext ctx; // no device: its entry points are all null
  // The context is not null here, so the refusal has to come from noticing the missing entry
  // points; calling through one would crash.
  EXPECT_EQ(vk_single_use_command_buffer_begin(&ctx, true), nullptr);
  EXPECT_FALSE(vk_single_use_command_buffer_end(&ctx, VK_NULL_HANDLE));
  EXPECT_FALSE(vk_image_layout_transition(&ctx, VK_NULL_HANDLE, VK_NULL_HANDLE,
                                          VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, 1));
}
