// The swapchain-sized objects of a GPU context: the depth buffer, the render
// passes "rp1" (clears colour and depth) and "rp2" (draws over what the
// frame holds), and one framebuffer per swapchain image.

#include "VulkanChoosers.h"
#include "VulkanPLugin.h"

// Creates the depth image, its memory and its view in the size given. It comes first of the three
// set-ups: the render passes need its format and the framebuffers its view. An existing buffer is
// kept whatever the new size, so a resize has to call vk_depth_buffer_cleanup first.
bool VulkanPLugin::vk_depth_buffer_init(VulkanGpuDesc* desc, VulkanGpuContext* ctx, int width,
                                        int height) {
  if (ctx && ctx->depth_buffer) return true;
  if (!desc || !ctx || !ctx->device) return false;
  VkFormat format = VK_FORMAT_UNDEFINED;
  if (!vk_find_depth_format(desc, &format)) {
    tracef_error("vk_depth_buffer_init() failed - unable to find a depth format!");
    return false;
  }
  VulkanEntryPoints& vk = ctx->vk;
  VulkanDepthBuffer* db = new VulkanDepthBuffer();
  db->id = vorc::utils::gen_id();
  register_gpu_resource_id(db->id, ctx);
  db->format = format;
  // Attached to the context before any Vulkan object exists, so that a failure at any later step
  // can hand the partly filled record to vk_depth_buffer_cleanup.
  ctx->depth_buffer = db;

  const VkImageCreateInfo image = vk_image_2d_info(
      format, static_cast<uint32_t>(width), static_cast<uint32_t>(height), VK_IMAGE_TILING_OPTIMAL,
      VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT);
  VkResult r = vk.vkCreateImage(ctx->device, &image, nullptr, &db->image);
  // From here each step runs only if r still holds success, so the first error skips the rest and
  // is the one reported at the end.
  if (r == VK_SUCCESS) {
    VkMemoryRequirements req = {};
    vk.vkGetImageMemoryRequirements(ctx->device, db->image, &req);
    VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    vk_find_memory_type(desc, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                        &alloc.memoryTypeIndex);
    r = vk.vkAllocateMemory(ctx->device, &alloc, nullptr, &db->memory);
  }
  // Memory has to be bound before the view is created, as Vulkan doesn't allow a view of an image
  // without it.
  if (r == VK_SUCCESS) r = vk.vkBindImageMemory(ctx->device, db->image, db->memory, 0);
  if (r == VK_SUCCESS) {
    VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = db->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                       VK_COMPONENT_SWIZZLE_A};
    // The aspect follows from the format that was chosen. The view covers the single mip level and
    // single layer of the image.
    view.subresourceRange = {vk_depth_aspect(format), 0, 1, 0, 1};
    r = vk.vkCreateImageView(ctx->device, &view, nullptr, &db->view);
  }
  if (r != VK_SUCCESS) {
    // Also sets the context's pointer back to null, so a later call tries again instead of taking
    // the early return.
    vk_depth_buffer_cleanup(ctx);
    tracef_error("vk_depth_buffer_init() failed (err: %s).", vk_result_to_string(r));
    return false;
  }
  tracef_debug("init depth buffer ok.");
  return true;
}

// Having no depth buffer counts as success, so it can be called repeatedly. It doesn't wait for
// the GPU: the caller makes sure no frame still uses the buffer.
bool VulkanPLugin::vk_depth_buffer_cleanup(VulkanGpuContext* ctx) {
  if (!ctx) return false;
  VulkanDepthBuffer* db = ctx->depth_buffer;
  if (!db) return true;
  unregister_gpu_resource_id(db->id);
  VulkanEntryPoints& vk = ctx->vk;
  // The view refers to the image and the image to the memory, so they go in that order. Null
  // handles are those a failed set-up never reached.
  if (db->view) vk.vkDestroyImageView(ctx->device, db->view, nullptr);
  if (db->image) vk.vkDestroyImage(ctx->device, db->image, nullptr);
  if (db->memory) vk.vkFreeMemory(ctx->device, db->memory, nullptr);
  delete db;
  ctx->depth_buffer = nullptr;
  return true;
}

// "rp1" starts each frame from nothing and clears. "rp2" draws over what the
// frame already holds (overlays after rp1), so it loads both attachments in
// the layouts rp1 leaves them in; rp1 therefore keeps its depth.
static VkResult create_pass(VulkanGpuContext* ctx, VkFormat depthFormat, bool clear,
                            VkRenderPass* out) {
  // Index 0 is colour and index 1 is depth. The views in vk_framebuffers_init must keep this
  // order.
  VkAttachmentDescription att[2] = {};
  att[0].format = ctx->swapchain->format;
  att[0].samples = VK_SAMPLE_COUNT_1_BIT;
  att[0].loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  att[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  att[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  att[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // Starting from UNDEFINED lets the driver throw the old contents away, which is fine before a
  // clear. A loading pass has to name the real layout instead, and that is the final layout set
  // just below.
  att[0].initialLayout = clear ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  att[0].finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  att[1].format = depthFormat;
  att[1].samples = VK_SAMPLE_COUNT_1_BIT;
  att[1].loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  att[1].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  att[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  att[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  att[1].initialLayout =
      clear ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  att[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

  VkAttachmentReference color = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkAttachmentReference depth = {1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass = {};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &color;
  subpass.pDepthStencilAttachment = &depth;

  // Colour: the image comes back from presentation, or from the pass drawn
  // before this one. Depth: one buffer serves every frame in flight, so this
  // frame's depth tests wait for the last frame's depth writes. Both passes
  // have the same dependencies: they share the framebuffers.
  VkSubpassDependency deps[2] = {};
  // An external source covers the work submitted before the pass. The dependency also holds back
  // the change from the initial layout until earlier colour writes are done.
  deps[0].srcSubpass = VK_SUBPASS_EXTERNAL;
  deps[0].dstSubpass = 0;
  deps[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  deps[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  deps[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  deps[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  deps[1].srcSubpass = VK_SUBPASS_EXTERNAL;
  deps[1].dstSubpass = 0;
  // Depth may be written in the early or the late tests, depending on the fragment shader, so both
  // stages are named on each side.
  deps[1].srcStageMask =
      VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
  deps[1].dstStageMask =
      VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
  deps[1].srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  deps[1].dstAccessMask =
      VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;

  VkRenderPassCreateInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = 2;
  info.pAttachments = att;
  info.subpassCount = 1;
  info.pSubpasses = &subpass;
  info.dependencyCount = 2;
  info.pDependencies = deps;
  return ctx->vk.vkCreateRenderPass(ctx->device, &info, nullptr, out);
}

// Needs the swapchain and the depth buffer, whose formats go into both passes. If either format
// changes, the passes have to be cleaned up and made again.
bool VulkanPLugin::vk_render_pass_init(VulkanGpuContext* ctx) {
  if (!ctx) return false;
  if (ctx->rp1) return true;
  if (!ctx->swapchain || !ctx->depth_buffer) return false;
  ctx->rp1 = new VulkanRenderPass();
  ctx->rp1->id = vorc::utils::gen_id();
  register_gpu_resource_id(ctx->rp1->id, ctx);
  VkResult r = create_pass(ctx, ctx->depth_buffer->format, true, &ctx->rp1->render_pass);
  if (r != VK_SUCCESS) {
    // A null handle tells vk_render_pass_cleanup that there is only the record to delete and no
    // pass to destroy.
    ctx->rp1->render_pass = VK_NULL_HANDLE;
    tracef_error("vk_render_pass_init() failed (err: %s) - rp1.", vk_result_to_string(r));
    return false;
  }
  ctx->rp2 = new VulkanRenderPass();
  ctx->rp2->id = vorc::utils::gen_id();
  register_gpu_resource_id(ctx->rp2->id, ctx);
  // Same formats, samples and references as rp1, only with loading in place of clearing; this
  // keeps the two passes compatible.
  r = create_pass(ctx, ctx->depth_buffer->format, false, &ctx->rp2->render_pass);
  if (r != VK_SUCCESS) {
    ctx->rp2->render_pass = VK_NULL_HANDLE;
    tracef_error("vk_render_pass_init() failed (err: %s) - rp2.", vk_result_to_string(r));
    return false;
  }
  tracef_debug("vk_render_pass_init() ok.");
  return true;
}

bool VulkanPLugin::vk_render_pass_cleanup(VulkanGpuContext* ctx) {
  if (!ctx) return false;
  // Loops over the addresses of the two pointers so that each can be set to null in the context.
  // That lets vk_render_pass_init run again.
  for (VulkanRenderPass** pass : {&ctx->rp1, &ctx->rp2}) {
    if (!*pass) continue;
    unregister_gpu_resource_id((*pass)->id);
    if ((*pass)->render_pass) ctx->vk.vkDestroyRenderPass(ctx->device, (*pass)->render_pass, nullptr);
    delete *pass;
    *pass = nullptr;
  }
  return true;
}

// Framebuffers are made against rp1 and also serve rp2, which is compatible with it. Existing ones
// are kept even if the size differs, so a resize cleans them up first. Width and height must not
// exceed those of the swapchain images and the depth buffer.
bool VulkanPLugin::vk_framebuffers_init(VulkanGpuContext* ctx, int width, int height) {
  if (!ctx) return false;
  if (!ctx->framebuffers.empty()) return true;
  if (!ctx->swapchain || !ctx->rp1 || !ctx->rp1->render_pass) return false;
  const uint32_t count = ctx->swapchain->image_count;
  // All slots start as null, so a failure part-way can be cleaned up: with three images and an
  // error at the second, only the first framebuffer is destroyed.
  ctx->framebuffers.assign(count, VK_NULL_HANDLE);
  for (uint32_t i = 0; i < count; ++i) {
    // The colour view changes with each image, while the one depth view is shared by all
    // framebuffers.
    VkImageView views[2] = {ctx->swapchain->images[i].view,
                            ctx->depth_buffer ? ctx->depth_buffer->view : VK_NULL_HANDLE};
    VkFramebufferCreateInfo info = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = ctx->rp1->render_pass;
    info.attachmentCount = ctx->depth_buffer ? 2 : 1;
    info.pAttachments = views;
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.layers = 1;
    VkResult r = ctx->vk.vkCreateFramebuffer(ctx->device, &info, nullptr, &ctx->framebuffers[i]);
    if (r != VK_SUCCESS) {
      ctx->framebuffers[i] = VK_NULL_HANDLE;
      tracef_error("vk_framebuffers_init() failed - fb %d (err: %s).", static_cast<int>(i),
                   vk_result_to_string(r));
      vk_framebuffers_cleanup(ctx);
      return false;
    }
  }
  tracef_debug("vk_framebuffers_init() ok.");
  return true;
}

// As many framebuffers as were made: during a resize the swapchain may
// already have another image count.
bool VulkanPLugin::vk_framebuffers_cleanup(VulkanGpuContext* ctx) {
  if (!ctx) return false;
  for (VkFramebuffer fb : ctx->framebuffers)
    if (fb) ctx->vk.vkDestroyFramebuffer(ctx->device, fb, nullptr);
  // The empty list is what tells vk_framebuffers_init that it has to build new ones.
  ctx->framebuffers.clear();
  return true;
}
