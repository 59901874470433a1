// Render targets: off-screen colour and depth attachments with their own
// pass, framebuffer, sampler and one primary list per swapchain image. A
// bind opens the image's list and begins the pass, an unbind ends both, a
// submission runs the list and waits for it. Colour attachment 0 can be read
// back through a linear host-visible copy, and sampled by descriptor sets.

#include "VulkanChoosers.h"
#include "VulkanPLugin.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

// The state of a target lives in a VulkanRenderTarget record hung on renderer_data, and a null
// record means not initialised. Initialisation attaches the record before it makes any Vulkan
// object, so cleanup can release a half-built target. Drawing goes bind, unbind, submit on one
// frame's list, with opened and closed counts deciding which calls are accepted. Each attachment
// carries its current layout; submission, read-back and lending update it after their commands
// succeed, and later barriers start from it. Textures that borrow an attachment are listed in the
// record, so that cleanup can take the images back and a resize can lend the new ones.
static VulkanRenderTarget* record_of(vorc::GpuRenderTarget* rt) {
  return rt ? static_cast<VulkanRenderTarget*>(rt->renderer_data) : nullptr;
}

// Bytes per texel of the formats a render target's colour can have.
static uint32_t texel_size(VkFormat format) {
  // The result drives the row arithmetic of the read-back, so a colour format of another size
  // needs its own case. Three 32-bit floats make 12 bytes and four make 16.
  switch (format) {
    case VK_FORMAT_R8_UNORM: return 1;
    case VK_FORMAT_R8G8_UNORM: return 2;
    case VK_FORMAT_R8G8B8_UNORM:
    case VK_FORMAT_B8G8R8_UNORM: return 3;
    case VK_FORMAT_R32G32B32_SFLOAT: return 12;
    case VK_FORMAT_R32G32B32A32_SFLOAT: return 16;
    default: return 4; // 8-bit RGBA and BGRA, R32F
  }
}

// ---------------------------------------------------------------------------
// Initialisation

static VkResult create_view(VulkanGpuContext* ctx, VkImage image, VkFormat format,
                            VkImageAspectFlags aspect, VkImageView* out) {
  // The handle in out has no defined value when the call fails, so callers either null it or drop
  // it.
  VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = format;
  view.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                     VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
  // Base mip 0 with one level, base layer 0 with one layer: the view covers a single plain 2D
  // image.
  view.subresourceRange = {aspect, 0, 1, 0, 1};
  return ctx->vk.vkCreateImageView(ctx->device, &view, nullptr, out);
}

// Device-local memory for an attachment, host-visible when the device has no
// device-local type for it.
static bool attachment_memory_type(const VulkanGpuDesc* desc, uint32_t typeBits, uint32_t* index) {
  return vk_find_memory_type(desc, typeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, index) ||
         vk_find_memory_type(desc, typeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, index);
}

// Cached memory makes host reads of the copy fast. Coherence is not asked for, so
// init_color_attachment records whether the chosen type has it, and map_color_copy invalidates the
// range when it has not.
static bool mappable_memory_type(const VulkanGpuDesc* desc, uint32_t typeBits, uint32_t* index) {
  return vk_find_memory_type(desc, typeBits,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT,
                             index);
}

// What one attachment image is made of, and the words its failures are
// logged with ("color attachment 0", "depth attachment").
struct AttachmentImage {
  const char* subject;
  bool mappable; // the linear read-back copy of a colour attachment
  // Picks the memory type; typeBits is the mask of types the image accepts, as its memory
  // requirements report it.
  bool (*memory_type)(const VulkanGpuDesc* desc, uint32_t typeBits, uint32_t* index);
};

// An image with memory of its own, bound; what was made stays in the
// attachment for its release when a later step fails. `supported` false
// fails it as a format the GPU cannot use.
static bool attachment_image_create(VulkanPLugin& p, VulkanRenderTarget* rec,
                                    const AttachmentImage& what, const VkImageCreateInfo& info,
                                    bool supported, VkImage* image, VkDeviceMemory* memory,
                                    VkDeviceSize* memorySize, uint32_t* memoryType) {
  VulkanGpuContext* ctx = rec->ctx;
  VulkanEntryPoints& vk = ctx->vk;
  const char* kind = what.mappable ? "mappable " : "";
  // An unsupported format takes the same path as a failed creation, so both are logged and undone
  // in one place.
  VkResult r = supported ? vk.vkCreateImage(ctx->device, &info, nullptr, image)
                         : VK_ERROR_FORMAT_NOT_SUPPORTED;
  // A failed creation leaves the handle undefined. It is nulled because release_attachment
  // destroys whatever is not null.
  if (r != VK_SUCCESS) {
    *image = VK_NULL_HANDLE;
    p.tracef_error("gpu_render_target_initialize_2d - unable to create %s image object for %s "
                   "(err: %s).", what.mappable ? "a mappable" : "an", what.subject,
                   vk_result_to_string(r));
    return false;
  }
  // The driver's size may exceed width x height x texel size because of alignment and padding, so
  // the allocation follows the requirements and not a computed size.
  VkMemoryRequirements req = {};
  vk.vkGetImageMemoryRequirements(ctx->device, *image, &req);
  *memorySize = req.size;
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  if (!what.memory_type(rec->desc, req.memoryTypeBits, &alloc.memoryTypeIndex)) {
    p.tracef_error("gpu_render_target_initialize_2d - unable to find a %smemory type for %s", kind,
                   what.subject);
    return false;
  }
  *memoryType = alloc.memoryTypeIndex;
  r = vk.vkAllocateMemory(ctx->device, &alloc, nullptr, memory);
  if (r != VK_SUCCESS) {
    *memory = VK_NULL_HANDLE;
    p.tracef_error("gpu_render_target_initialize_2d - unable to allocate %smemory for %s "
                   "(required size: %u bytes) - err: %s", kind, what.subject,
                   static_cast<unsigned>(req.size), vk_result_to_string(r));
    return false;
  }
  // Offset 0, since the allocation serves this image alone. If binding fails, image and memory
  // both stay in the attachment and cleanup frees them.
  r = vk.vkBindImageMemory(ctx->device, *image, *memory, 0);
  if (r != VK_SUCCESS) {
    p.tracef_error("gpu_render_target_initialize_2d - unable to bind %simage memory for %s "
                   "(err: %s).", kind, what.subject, vk_result_to_string(r));
    return false;
  }
  return true;
}

static bool attachment_view_create(VulkanPLugin& p, VulkanRenderTarget* rec, const char* subject,
                                   VkFormat format, VkImageAspectFlags aspect,
                                   VulkanRenderTargetAttachment& a) {
  // The image must have its memory bound before a view is made of it, so this runs after
  // attachment_image_create has succeeded.
  const VkResult r = create_view(rec->ctx, a.image, format, aspect, &a.view);
  if (r == VK_SUCCESS) return true;
  a.view = VK_NULL_HANDLE;
  p.tracef_error("gpu_render_target_initialize_2d - unable to create a view for %s (err: %s).",
                 subject, vk_result_to_string(r));
  return false;
}

static bool init_color_attachment(VulkanPLugin& p, VulkanRenderTarget* rec, int i, int width,
                                  int height) {
  VulkanRenderTargetAttachment& a = rec->colors[i];
  // The label is only borrowed by the AttachmentImage structs below, which do not outlive this
  // call.
  char subject[32];
  std::snprintf(subject, sizeof(subject), "color attachment %d", i);
  // Many GPUs cannot draw into three-channel formats: such a request fails
  // here rather than as an invalid image.
  VkFormatProperties props = {};
  rec->desc->vk.vkGetPhysicalDeviceFormatProperties(rec->desc->physical_device, rec->color_format,
                                                    &props);
  // Both features are required together, because the image is drawn into and later sampled. That
  // is why the test below compares with the whole mask instead of with zero.
  const VkFormatFeatureFlags need =
      VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
  uint32_t memoryType = 0;
  // The two steps are chained with ||, so the view is attempted only once the image exists and is
  // bound.
  if (!attachment_image_create(p, rec, {subject, false, attachment_memory_type},
                               vk_image_2d_info(rec->color_format, uint32_t(width), uint32_t(height), VK_IMAGE_TILING_OPTIMAL,
                                          VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                              VK_IMAGE_USAGE_SAMPLED_BIT |
                                              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT),
                               (props.optimalTilingFeatures & need) == need, &a.image, &a.memory,
                               &a.memory_size, &memoryType) ||
      !attachment_view_create(p, rec, subject, rec->color_format, VK_IMAGE_ASPECT_COLOR_BIT, a))
    return false;

  // The linear copy has its own size and row pitch: its memory is sized by
  // its own requirements, not by the optimal image's.
  if (!attachment_image_create(p, rec, {subject, true, mappable_memory_type},
                               vk_image_2d_info(rec->color_format, uint32_t(width), uint32_t(height), VK_IMAGE_TILING_LINEAR,
                                          VK_IMAGE_USAGE_TRANSFER_DST_BIT),
                               true, &a.mappable_image, &a.mappable_memory, &a.mappable_size,
                               &memoryType))
    return false;
  // The second creation has overwritten memoryType, so here it names the linear copy's type. The
  // flag decides whether each read-back has to invalidate the mapping.
  a.mappable_coherent = (rec->desc->memory_properties.memoryTypes[memoryType].propertyFlags &
                         VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
  return true;
}

static bool init_depth_attachment(VulkanPLugin& p, VulkanRenderTarget* rec, int width,
                                  int height) {
  VulkanRenderTargetAttachment& a = rec->depth;
  const char* subject = "depth attachment";
  // Filled because attachment_image_create reports it; a depth image is not mapped, so nothing
  // reads it afterwards.
  uint32_t memoryType = 0;
  if (!attachment_image_create(p, rec, {subject, false, attachment_memory_type},
                               vk_image_2d_info(rec->depth_format, uint32_t(width), uint32_t(height), VK_IMAGE_TILING_OPTIMAL,
                                          VK_IMAGE_USAGE_SAMPLED_BIT |
                                              VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT),
                               true, &a.image, &a.memory, &a.memory_size, &memoryType))
    return false;
  // A stencil aspect only where the format has stencil bits: D32 and D16
  // views are depth alone.
  rec->depth_aspect = vk_depth_aspect(rec->depth_format);
  // For a format with stencil this view covers both aspects, as the framebuffer needs.
  // render_target_lend makes a separate depth-only view for sampling.
  return attachment_view_create(p, rec, subject, rec->depth_format, rec->depth_aspect, a);
}

// Colour attachments first, the depth attachment after them. Both end ready
// to be sampled; the dependencies order the pass after earlier sampling and
// copies of its images, and those after the pass.
static VkResult create_render_pass(VulkanRenderTarget* rec) {
  VkAttachmentDescription att[kVkMaxRenderTargetColors + 1] = {};
  VkAttachmentReference colorRefs[kVkMaxRenderTargetColors] = {};
  const uint32_t n = rec->color_count;
  // The loop runs one past the colour count, and that last index is the depth attachment. With one
  // colour, att[0] is colour and att[1] depth; with none, att[0] is depth. The views and clear
  // values must follow the same order.
  for (uint32_t i = 0; i <= n; ++i) {
    const bool depth = i == n;
    att[i].format = depth ? rec->depth_format : rec->color_format;
    att[i].samples = VK_SAMPLE_COUNT_1_BIT;
    att[i].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    att[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    att[i].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    att[i].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // UNDEFINED lets the pass start from whatever layout the image was left in, fresh, sampled or
    // read back, without a barrier before the bind. It also discards the old contents, which is
    // fine because the load operation clears them.
    att[i].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // These are the layouts that gpu_render_target_submit_frame writes into the attachments and
    // that descriptors and lent textures state. A change here has to be made in those places too.
    att[i].finalLayout = depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                               : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    if (!depth) colorRefs[i] = {i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  }
  // Index n is the slot just after the colours, matching the depth entry filled by the loop.
  VkAttachmentReference depthRef = {n, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass = {};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = n;
  subpass.pColorAttachments = n ? colorRefs : nullptr;
  subpass.pDepthStencilAttachment = &depthRef;

  // Depth is accessed in both fragment test stages: the clear at load happens in the early one,
  // the store in the late one. Naming one alone would leave part of the depth work unordered.
  const VkPipelineStageFlags attachmentStages = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                                VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                                VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
  const VkAccessFlags attachmentWrites =
      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  const VkPipelineStageFlags readers =
      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
  const VkAccessFlags reads = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_READ_BIT;
  VkSubpassDependency deps[2] = {};
  // Going in: clears and attachment writes wait until earlier fragment shader reads and transfers
  // of the images are done. The layout change at the start of the pass falls under this dependency
  // as well.
  deps[0] = {VK_SUBPASS_EXTERNAL, 0, readers, attachmentStages, reads,
             attachmentWrites | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT |
                 VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
             VK_DEPENDENCY_BY_REGION_BIT};
  // Coming out: attachment writes are made visible to the fragment shaders and transfers that
  // follow, so a list that samples the target sees finished pixels.
  deps[1] = {0, VK_SUBPASS_EXTERNAL, attachmentStages, readers, attachmentWrites, reads,
             VK_DEPENDENCY_BY_REGION_BIT};

  VkRenderPassCreateInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = n + 1;
  info.pAttachments = att;
  info.subpassCount = 1;
  info.pSubpasses = &subpass;
  info.dependencyCount = 2;
  info.pDependencies = deps;
  return rec->ctx->vk.vkCreateRenderPass(rec->ctx->device, &info, nullptr, &rec->render_pass);
}

static VkResult create_sampler(VulkanRenderTarget* rec) {
  // The fields left at zero keep anisotropy and depth comparison off and the level range at 0 to
  // 0, which fits views of a single mip level. Clamping keeps filtering at an edge from blending
  // in the opposite side.
  VkSamplerCreateInfo info = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = VK_FILTER_LINEAR;
  info.minFilter = VK_FILTER_LINEAR;
  info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.maxAnisotropy = 1.0f;
  info.compareOp = VK_COMPARE_OP_NEVER;
  info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  return rec->ctx->vk.vkCreateSampler(rec->ctx->device, &info, nullptr, &rec->sampler);
}

// One more primary list for the record, starting with an unsignalled fence.
static bool add_frame(VulkanPLugin& p, VulkanRenderTarget* rec) {
  // A null list ends the call before the record changes, so the frames made earlier stay usable.
  vorc::GpuCommandList* list =
      p.vk_command_list_create(rec->ctx, vorc::COMMAND_LIST_PRIMARY, false);
  if (!list) return false;
  VulkanCommandList* lr = vk_command_list_record(list);
  rec->ctx->vk.vkResetFences(rec->ctx->device, 1, &lr->fence);
  VulkanRenderTargetFrame f;
  f.list = list;
  rec->frames.push_back(f);
  return true;
}

static void drop_last_frame(VulkanPLugin& p, VulkanRenderTarget* rec) {
  vorc::GpuCommandList* list = rec->frames.back().list;
  rec->frames.pop_back();
  // The list about to be deleted may be the one a later unbind or release would restore;
  // forgetting it here avoids a dangling pointer.
  if (rec->previous_list == list) rec->previous_list = nullptr;
  // The context lets go of the list and its Vulkan objects while the record still exists. The
  // record is deleted after that, and the list object last, since the record is reached through
  // it.
  p.vk_command_list_remove(rec->ctx, list);
  p.vk_command_list_release(rec->ctx, list);
  delete vk_command_list_record(list);
  list->renderer_data = nullptr;
  delete list;
}

static uint32_t frames_wanted(const VulkanGpuContext* ctx) {
  // Without a swapchain the image index is always 0: one list serves.
  return ctx->swapchain && ctx->swapchain->image_count ? ctx->swapchain->image_count : 1;
}

bool VulkanPLugin::gpu_render_target_initialize_2d(vorc::RendererGpu* gpu,
                                                   vorc::GpuRenderTarget* rt, int width,
                                                   int height, int pixelFormat, int numColor,
                                                   bool flag0, bool flag1, bool flag2, int param,
                                                   void*) {
  // A target that already has a record is left as it is and reported as success; a new size goes
  // through gpu_render_target_resize. After a failure the partly built record stays on the target,
  // so cleanup has to come before another attempt.
  if (!gpu || !rt) return false;
  if (rt->renderer_data) return true;
  VulkanGpuDesc* desc = desc_of(gpu);
  VulkanGpuContext* ctx = desc ? desc->current_context : nullptr;
  if (!ctx || !ctx->device || width <= 0 || height <= 0) return false;

  VulkanRenderTarget* rec = new VulkanRenderTarget();
  rec->gpu = gpu;
  rec->desc = desc;
  rec->ctx = ctx;
  // Attaching the record and listing the target come before the first Vulkan call, so whatever a
  // failing step leaves behind is reached by gpu_render_target_cleanup or by the context's
  // release.
  rt->renderer_data = rec;
  ctx->render_targets.push_back(rt);
  register_gpu_resource_id(rt->get_id(), ctx);
  rt->width = width;
  rt->height = height;
  // Format, flags and parameter are kept on the target because a resize passes them back into this
  // method.
  rt->pixel_format = pixelFormat;
  rt->create_flags[0] = flag0;
  rt->create_flags[1] = flag1;
  rt->create_flags[2] = flag2;
  rt->create_param = param;

  // One colour attachment at most: the pass, the framebuffer and the
  // descriptor bindings know attachment 0 only. None makes a depth target.
  rec->color_count = numColor > 0 ? 1u : 0u;
  rt->num_color_attachments = static_cast<int>(rec->color_count);
  // Chosen anew on each initialisation, so a resized target of pixel format 100 takes the format
  // the swapchain has at that time.
  rec->color_format = pixelFormat == 100 && ctx->swapchain ? ctx->swapchain->format
                                                           : vk_format_from_pixel_format(pixelFormat);
  for (uint32_t i = 0; i < rec->color_count; ++i)
    if (!init_color_attachment(*this, rec, static_cast<int>(i), width, height)) return false;

  // A format set on the plugin wins; UNDEFINED stands for no choice and starts a search for one
  // the device supports.
  rec->depth_format = m_renderTargetDepthFormat;
  if (rec->depth_format == VK_FORMAT_UNDEFINED && !vk_find_depth_format(desc, &rec->depth_format)) {
    tracef_error("gpu_render_target_initialize_2d - unable to create an image object for depth "
                 "attachment (err: %s).", vk_result_to_string(VK_ERROR_FORMAT_NOT_SUPPORTED));
    return false;
  }
  if (!init_depth_attachment(*this, rec, width, height)) return false;

  // From here the order is fixed by use: the pass needs both formats, and the framebuffer needs
  // the pass and all views.
  VkResult r = create_render_pass(rec);
  if (r != VK_SUCCESS) {
    rec->render_pass = VK_NULL_HANDLE;
    tracef_error("gpu_render_target_initialize_2d - unable to create a render pass (err: %s).",
                 vk_result_to_string(r));
    return false;
  }
  // The same order as the pass: colour then depth, or depth alone in slot 0 for a target without
  // colour.
  VkImageView views[kVkMaxRenderTargetColors + 1];
  for (uint32_t i = 0; i < rec->color_count; ++i) views[i] = rec->colors[i].view;
  views[rec->color_count] = rec->depth.view;
  VkFramebufferCreateInfo fb = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  fb.renderPass = rec->render_pass;
  fb.attachmentCount = rec->color_count + 1;
  fb.pAttachments = views;
  fb.width = static_cast<uint32_t>(width);
  fb.height = static_cast<uint32_t>(height);
  fb.layers = 1;
  r = ctx->vk.vkCreateFramebuffer(ctx->device, &fb, nullptr, &rec->framebuffer);
  if (r != VK_SUCCESS) {
    // Nulled, like the pass and sampler on their failures, so that release_record does not destroy
    // an undefined handle.
    rec->framebuffer = VK_NULL_HANDLE;
    tracef_error("gpu_render_target_initialize_2d - unable to create the framebuffer (err: %s).",
                 vk_result_to_string(r));
    return false;
  }
  r = create_sampler(rec);
  if (r != VK_SUCCESS) {
    rec->sampler = VK_NULL_HANDLE;
    tracef_error("gpu_render_target_initialize_2d - unable to create a texture sampler for "
                 "render target (err: %s)", vk_result_to_string(r));
    return false;
  }
  // One list per swapchain image, for example three with a triple-buffered swapchain.
  // vk_render_targets_fit_swapchain adjusts the number when the swapchain changes.
  for (uint32_t i = frames_wanted(ctx); i > 0; --i)
    if (!add_frame(*this, rec)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Cleanup, resize, and the lists following the swapchain

static void release_attachment(VulkanGpuContext* ctx, VulkanRenderTargetAttachment& a) {
  VulkanEntryPoints& vk = ctx->vk;
  // Handles are tested one by one because a failed initialisation may have made only some of them.
  // Views go before their images, and images before the memory bound to them.
  if (a.mapped) vk.vkUnmapMemory(ctx->device, a.mappable_memory);
  if (a.view) vk.vkDestroyImageView(ctx->device, a.view, nullptr);
  if (a.image) vk.vkDestroyImage(ctx->device, a.image, nullptr);
  if (a.memory) vk.vkFreeMemory(ctx->device, a.memory, nullptr);
  if (a.mappable_image) vk.vkDestroyImage(ctx->device, a.mappable_image, nullptr);
  if (a.mappable_memory) vk.vkFreeMemory(ctx->device, a.mappable_memory, nullptr);
  // Back to the default state, so a second release finds nothing left to destroy.
  a = VulkanRenderTargetAttachment();
}

static void release_record(VulkanPLugin& p, vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  VulkanGpuContext* ctx = rec->ctx;
  VulkanEntryPoints& vk = ctx->vk;
  // Everything below destroys objects that submitted work might still use, so the device has to be
  // idle first.
  vk.vkDeviceWaitIdle(ctx->device);
  // Borrowing textures give up their handles while the images still exist and the record can still
  // be read; later they would point at destroyed images.
  p.render_target_reclaim(rt);
  // A target released while bound still has its own list as the current one. The list from before
  // the bind is put back before the frames, and their lists, are deleted.
  if (rec->previous_list) ctx->current_list = rec->previous_list;
  while (!rec->frames.empty()) drop_last_frame(p, rec);
  for (uint32_t i = 0; i < rec->color_count; ++i) release_attachment(ctx, rec->colors[i]);
  release_attachment(ctx, rec->depth);
  if (rec->render_pass) vk.vkDestroyRenderPass(ctx->device, rec->render_pass, nullptr);
  if (rec->sampler) vk.vkDestroySampler(ctx->device, rec->sampler, nullptr);
  if (rec->framebuffer) vk.vkDestroyFramebuffer(ctx->device, rec->framebuffer, nullptr);
  // vk_render_targets_release loops until this list is empty, so its loop ends only because the
  // target is erased here.
  ctx->render_targets.erase(std::remove(ctx->render_targets.begin(), ctx->render_targets.end(), rt),
                            ctx->render_targets.end());
  if (ctx->current_render_target == rt) ctx->current_render_target = nullptr;
  p.unregister_gpu_resource_id(rt->get_id());
  delete rec;
  rt->renderer_data = nullptr;
}

bool VulkanPLugin::gpu_render_target_cleanup(vorc::RendererGpu*, vorc::GpuRenderTarget* rt) {
  if (!rt) return false;
  // A target that was never initialised, or was cleaned up already, has nothing to release and
  // counts as success.
  if (record_of(rt)) release_record(*this, rt);
  return true;
}

void VulkanPLugin::vk_render_targets_release(VulkanGpuContext* ctx) {
  while (ctx && !ctx->render_targets.empty()) release_record(*this, ctx->render_targets.back());
}

bool VulkanPLugin::gpu_render_target_resize(vorc::GpuRenderTarget* rt, int width, int height) {
  if (!rt) return false;
  VulkanRenderTarget* rec = record_of(rt);
  // Without a record the target has no GPU of its own yet, so the current one is used.
  vorc::RendererGpu* gpu = rec ? rec->gpu : gpu_get_current();
  // Textures that sample the old attachments are pointed at the new ones.
  std::vector<std::pair<vorc::TextureData*, int>> lent;
  // Collected before the cleanup, which empties the borrower list and deletes the record. The
  // attachment number is kept with each texture, -1 meaning depth.
  if (rec)
    for (vorc::TextureData* texture : rec->borrowers)
      lent.emplace_back(texture, static_cast<VulkanTexture*>(texture->renderer_data)->lent_attachment);
  gpu_render_target_cleanup(gpu, rt);
  // When this fails, the borrowing textures stay without images, since the cleanup has already
  // taken the old ones back.
  if (!gpu_render_target_initialize_2d(gpu, rt, width, height, rt->pixel_format,
                                       rt->num_color_attachments, rt->create_flags[0],
                                       rt->create_flags[1], rt->create_flags[2], rt->create_param,
                                       nullptr))
    return false;
  bool ok = true;
  // The lend stands on the left of && so that it runs for every texture, even after one has
  // failed.
  for (const auto& texture : lent) ok = render_target_lend(texture.first, rt, texture.second) && ok;
  return ok;
}

bool VulkanPLugin::vk_render_targets_fit_swapchain(VulkanGpuContext* ctx) {
  if (!ctx) return false;
  // Going from three swapchain images to two drops the last list of each target; going from two to
  // three adds one. After a failed addition no further lists are added, but surplus ones are still
  // dropped.
  const size_t wanted = frames_wanted(ctx);
  bool ok = true;
  for (vorc::GpuRenderTarget* rt : ctx->render_targets) {
    VulkanRenderTarget* rec = record_of(rt);
    while (rec->frames.size() > wanted) drop_last_frame(*this, rec);
    while (ok && rec->frames.size() < wanted) ok = add_frame(*this, rec);
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Binding, unbinding, submission

static int current_frame(VulkanGpuContext* ctx) {
  // Bind, unbind and submit each look this up again, so all three must happen while the same
  // swapchain image is current. If it changes after a bind, the unbind looks at another frame's
  // counts.
  return ctx->swapchain ? static_cast<int>(ctx->swapchain->current_image) : 0;
}

static VulkanRenderTargetFrame* frame_of(VulkanRenderTarget* rec, int frame) {
  // A null record and an index outside the frames both give null, which lets the callers pass
  // record_of results and outside indices straight in.
  if (!rec || frame < 0 || frame >= static_cast<int>(rec->frames.size())) return nullptr;
  return &rec->frames[size_t(frame)];
}

// A bind inside a bind of the same frame only counts: the pass is already
// begun on the list. The outermost unbind ends it.
bool VulkanPLugin::gpu_render_target_bind_frame(vorc::GpuRenderTarget* rt, int frame) {
  VulkanRenderTarget* rec = record_of(rt);
  VulkanRenderTargetFrame* f = frame_of(rec, frame);
  VulkanCommandList* list = f ? vk_command_list_record(f->list) : nullptr;
  if (!list || !list->command_buffer) return false;
  // The difference between the counts is the nesting depth. Bind, bind, unbind, unbind takes
  // opened/closed through 1/0, 2/0, 2/1 and 2/2, and only the first and last of these touch the
  // command buffer.
  if (f->opened > f->closed) {
    ++f->opened;
    return true;
  }
  VulkanGpuContext* ctx = rec->ctx;
  VulkanEntryPoints& vk = ctx->vk;
  // No one-time flag is set, so a finished recording may be submitted again without being recorded
  // anew.
  VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  // Leaving here changes neither the counts nor the current list, so a failed bind needs no
  // unbind.
  if (vk.vkBeginCommandBuffer(list->command_buffer, &begin) != VK_SUCCESS) return false;
  const float* c = clear_color();
  // The clear values are taken at the outermost bind; changing the plugin's clear colour or depth
  // later has no effect on a pass already begun.
  for (int i = 0; i < 4; ++i) rec->clear_values[0].color.float32[i] = c[i];
  rec->clear_values[1].depthStencil = {clear_depth(), clear_stencil()};
  VkRenderPassBeginInfo pass = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  pass.renderPass = rec->render_pass;
  pass.framebuffer = rec->framebuffer;
  pass.renderArea.extent = {static_cast<uint32_t>(rt->width), static_cast<uint32_t>(rt->height)};
  // The depth clear value sits after the colour attachments.
  VkClearValue values[kVkMaxRenderTargetColors + 1];
  // The values are indexed by attachment: with one colour they are colour then depth, and without
  // colour the depth value moves to slot 0.
  for (uint32_t i = 0; i < rec->color_count; ++i) values[i] = rec->clear_values[0];
  values[rec->color_count] = rec->clear_values[1];
  pass.clearValueCount = rec->color_count + 1;
  pass.pClearValues = values;
  vk.vkCmdBeginRenderPass(list->command_buffer, &pass, VK_SUBPASS_CONTENTS_INLINE);
  // A newly begun command buffer has no pipeline bound, so the one remembered from the last
  // recording no longer holds.
  list->last_pipeline = VK_NULL_HANDLE;
  // Read before the target's list becomes current, so that the outermost unbind can restore it.
  rec->previous_list = command_list_get_current(rec->gpu);
  command_list_set_current(rec->gpu, f->list);
  rec->open_buffer = list->command_buffer;
  ++f->opened;
  return true;
}

bool VulkanPLugin::gpu_render_target_unbind_frame(vorc::GpuRenderTarget* rt, int frame) {
  VulkanRenderTarget* rec = record_of(rt);
  VulkanRenderTargetFrame* f = frame_of(rec, frame);
  VulkanCommandList* list = f ? vk_command_list_record(f->list) : nullptr;
  // An unbind with no open bind is refused; without this test closed could overtake opened and
  // later binds would be miscounted.
  if (!list || !list->command_buffer || f->opened <= f->closed) return false;
  ++f->closed;
  if (f->opened > f->closed) return true;
  VulkanEntryPoints& vk = rec->ctx->vk;
  vk.vkCmdEndRenderPass(list->command_buffer);
  const bool ended = vk.vkEndCommandBuffer(list->command_buffer) == VK_SUCCESS;
  // The earlier list is restored even when ending the buffer failed, so later drawing does not go
  // into a finished recording.
  command_list_set_current(rec->gpu, rec->previous_list);
  rec->previous_list = nullptr;
  rec->open_buffer = VK_NULL_HANDLE;
  return ended;
}

bool VulkanPLugin::gpu_render_target_submit_frame(vorc::GpuRenderTarget* rt, int frame) {
  VulkanRenderTarget* rec = record_of(rt);
  VulkanRenderTargetFrame* f = frame_of(rec, frame);
  VulkanCommandList* list = f ? vk_command_list_record(f->list) : nullptr;
  // Requires at least one bind and a closed recording: 0/0 and 2/1 are refused, 2/2 is accepted.
  // Submission leaves the counts alone, so the same recording can be submitted again.
  if (!list || !list->command_buffer || f->opened == 0 || f->opened != f->closed) return false;
  VulkanGpuContext* ctx = rec->ctx;
  VulkanEntryPoints& vk = ctx->vk;
  // A fence must be unsignalled when it is handed to a submission, and the previous submission
  // left it signalled.
  vk.vkResetFences(ctx->device, 1, &list->fence);
  VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &list->command_buffer;
  VkResult r = vk.vkQueueSubmit(ctx->graphics_queue, 1, &submit, list->fence);
  // No semaphores are used: this blocking wait is what lets the caller sample or read the target
  // straight after the call.
  if (r == VK_SUCCESS) r = vk.vkWaitForFences(ctx->device, 1, &list->fence, VK_TRUE, UINT64_MAX);
  if (r != VK_SUCCESS) {
    tracef_error("gpu_render_target_submit - error code: %s", vk_result_to_string(r));
    return false;
  }
  // The pass has now run, so the images really are in its final layouts. On failure the old values
  // stay, since the transitions cannot be relied on.
  for (uint32_t i = 0; i < rec->color_count; ++i)
    rec->colors[i].layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  rec->depth.layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
  return true;
}

bool VulkanPLugin::gpu_render_target_bind(vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  return rec && gpu_render_target_bind_frame(rt, current_frame(rec->ctx));
}

bool VulkanPLugin::gpu_render_target_unbind(vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  return rec && gpu_render_target_unbind_frame(rt, current_frame(rec->ctx));
}

bool VulkanPLugin::gpu_render_target_submit(vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  return rec && gpu_render_target_submit_frame(rt, current_frame(rec->ctx));
}

vorc::GpuCommandList* VulkanPLugin::gpu_render_target_get_command_buffer(vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  VulkanRenderTargetFrame* f = rec ? frame_of(rec, current_frame(rec->ctx)) : nullptr;
  // The target keeps ownership of the list; it is deleted when the frame is dropped or the target
  // is cleaned up.
  return f ? f->list : nullptr;
}

void VulkanPLugin::gpu_render_target_set_list_frame_index(vorc::GpuRenderTarget* rt, int listIndex,
                                                          int frameIndex) {
  // listIndex selects the target's list, while frameIndex is the value stored in it. An index
  // outside the frames is ignored.
  if (VulkanRenderTargetFrame* f = frame_of(record_of(rt), listIndex))
    command_list_set_frame_index(f->list, frameIndex);
}

// ---------------------------------------------------------------------------
// Read-back

// Copies colour attachment 0 into its linear image and maps that for the
// host; null when the target cannot be read back.
static uint8_t* map_color_copy(VulkanGpuContext* ctx, vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  // Refused without a colour attachment, since there is no linear copy to map, and also for
  // targets created with a positive parameter.
  if (!rec || rec->color_count == 0 || rt->create_param > 0) return nullptr;
  VulkanRenderTargetAttachment& a = rec->colors[0];
  VulkanEntryPoints& vk = ctx->vk;
  VkCommandBuffer cmd = vk_single_use_command_buffer_begin(ctx, true);
  if (!cmd) return nullptr;
  // After an earlier read-back the copy is in GENERAL layout and has to be moved back before it
  // can receive a transfer.
  if (a.mappable_layout != VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL)
    vk_image_layout_transition(ctx, cmd, a.mappable_image, a.mappable_layout,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1);
  // The barrier starts from the tracked layout; a wrong value there could lose the pixels or make
  // the transition invalid.
  vk_image_layout_transition(ctx, cmd, a.image, a.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 1);
  VkImageCopy region = {};
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.extent = {static_cast<uint32_t>(rt->width), static_cast<uint32_t>(rt->height), 1};
  vk.vkCmdCopyImage(cmd, a.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, a.mappable_image,
                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  // The copy's writes are made visible to host reads.
  const VkImageMemoryBarrier toHost = vk_image_memory_barrier(
      a.mappable_image, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT,
      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
      {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1});
  // Waiting for the fence alone does not make device writes visible to the host; the HOST stage in
  // this barrier does that. GENERAL is the layout in which the host may read a linear image.
  vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0,
                          nullptr, 0, nullptr, 1, &toHost);
  // The attachment goes back to its sampled layout, so descriptor sets and textures that use it
  // remain valid after a read-back.
  vk_image_layout_transition(ctx, cmd, a.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 1);
  // The tracked layouts are updated only after the commands have been ended successfully, so that
  // they do not describe transitions that never ran.
  if (!vk_single_use_command_buffer_end(ctx, cmd)) return nullptr;
  a.mappable_layout = VK_IMAGE_LAYOUT_GENERAL;
  a.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  // Mapped once and kept mapped until release_attachment, so later read-backs reuse the same
  // pointer.
  if (!a.mapped &&
      vk.vkMapMemory(ctx->device, a.mappable_memory, 0, VK_WHOLE_SIZE, 0, &a.mapped) != VK_SUCCESS) {
    a.mapped = nullptr;
    return nullptr;
  }
  // Host-cached memory that is not coherent holds stale lines until invalidated.
  if (!a.mappable_coherent) {
    VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
    range.memory = a.mappable_memory;
    range.size = VK_WHOLE_SIZE;
    if (vk.vkInvalidateMappedMemoryRanges(ctx->device, 1, &range) != VK_SUCCESS) return nullptr;
  }
  return static_cast<uint8_t*>(a.mapped);
}

static VkSubresourceLayout mappable_layout(VulkanGpuContext* ctx, const VulkanRenderTarget* rec) {
  VkImageSubresource sub = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
  VkSubresourceLayout layout = {};
  // The driver chooses the offset and row pitch of a linear image, so they are asked for instead
  // of being computed from the width.
  ctx->vk.vkGetImageSubresourceLayout(ctx->device, rec->colors[0].mappable_image, &sub, &layout);
  return layout;
}

void* VulkanPLugin::gpu_render_target_map_color_buffer(vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  uint8_t* base = rec ? map_color_copy(rec->ctx, rt) : nullptr;
  // Points at the first texel inside memory the target owns and keeps mapped; a cleanup or resize
  // ends its validity. Rows are the image's row pitch apart, which may be more than width x texel
  // size. Each call makes a fresh copy first.
  return base ? base + mappable_layout(rec->ctx, rec).offset : nullptr;
}

// Tightly packed rows of width pixels of outSize bytes each, from the linear
// copy's pitched rows: the first outSize bytes of each texel (RGB drops the
// fourth byte of a four-byte texel), zeros where a texel is shorter.
static bool read_pixels(VulkanGpuContext* ctx, vorc::GpuRenderTarget* rt, unsigned char* dst,
                        uint32_t outSize) {
  VulkanRenderTarget* rec = record_of(rt);
  if (!rec || !dst) return false;
  const uint8_t* base = map_color_copy(ctx, rt);
  if (!base) return false;
  const VkSubresourceLayout layout = mappable_layout(ctx, rec);
  const uint32_t texel = texel_size(rec->color_format);
  const size_t width = static_cast<size_t>(rt->width), height = static_cast<size_t>(rt->height);
  // The destination holds width x height texels of outSize bytes: a count
  // that does not fit size_t (32-bit builds) is refused before it wraps.
  if (uint64_t(width) * uint64_t(height) * outSize > SIZE_MAX) return false;
  // The end of the last byte read: full pitches for all rows but the last, and only the texels of
  // that one. With offset 0, 100 x 2 RGBA8 texels and a pitch of 512, it is 512 + 400 = 912.
  const VkDeviceSize last = layout.offset + (height - 1) * layout.rowPitch + width * texel;
  // A pitch shorter than a row, as when texel_size does not match the format, or an end beyond the
  // allocation stops the copy before anything is written to dst.
  if (layout.rowPitch < width * texel || last > rec->colors[0].mappable_size) return false;
  // Bytes are taken as stored, with neither channel reordering nor conversion: from a BGRA texel,
  // three bytes give blue, green, red.
  const uint32_t n = std::min(texel, outSize);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = base + layout.offset + y * layout.rowPitch;
    // Source rows advance by the pitch and destination rows by width x outSize: at width 100 and
    // three bytes per pixel, row 1 starts at byte 300.
    unsigned char* out = dst + y * width * outSize;
    if (texel == outSize) {
      std::memcpy(out, row, width * outSize);
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      std::memcpy(out + x * outSize, row + x * texel, n);
      // A one-byte texel read as RGBA becomes its value followed by three zeros, so alpha is zero
      // too.
      if (n < outSize) std::memset(out + x * outSize + n, 0, outSize - n);
    }
  }
  return true;
}

bool VulkanPLugin::gpu_render_target_read_pixels_rgb(vorc::GpuRenderTarget* rt, unsigned char* dst) {
  VulkanRenderTarget* rec = record_of(rt);
  // dst must have room for width x height x 3 bytes, which is 921600 for 640 x 480.
  return rec && read_pixels(rec->ctx, rt, dst, 3);
}

bool VulkanPLugin::gpu_render_target_read_pixels_rgba(vorc::GpuRenderTarget* rt,
                                                      unsigned char* dst) {
  VulkanRenderTarget* rec = record_of(rt);
  // Needs four bytes per pixel in dst, 1228800 for 640 x 480.
  return rec && read_pixels(rec->ctx, rt, dst, 4);
}

// ---------------------------------------------------------------------------
// Descriptor bindings that sample a colour attachment

VkImageView VulkanPLugin::render_target_attachment_view(vorc::GpuRenderTarget* rt, int attachment) {
  const VulkanRenderTarget* rec = record_of(rt);
  // The signed test comes first, because a negative number cast to unsigned would be huge. A
  // depth-only target has a colour count of 0 and so gives null for each index.
  if (!rec || attachment < 0 || static_cast<uint32_t>(attachment) >= rec->color_count)
    return VK_NULL_HANDLE;
  return rec->colors[attachment].view;
}

static bool render_target_binding(vorc::GpuRenderTarget* rt, int attachment,
                                  vorc::TextureSampler* sampler, int binding, unsigned int stages,
                                  VulkanDescriptorBinding* out) {
  const VulkanSampler* s = sampler ? static_cast<VulkanSampler*>(sampler->renderer_data) : nullptr;
  const VkImageView view = VulkanPLugin::render_target_attachment_view(rt, attachment);
  // Nothing is written to out unless both sampler and view exist, so the callers can give up
  // without undoing anything.
  if (!s || !s->sampler || !view) return false;
  out->binding = static_cast<uint32_t>(binding);
  out->stages = stages;
  out->type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  // The layout is the one that the pass, a read-back and a lend leave a colour attachment in. The
  // view handle is copied here, and a cleanup or resize of the target destroys that view.
  out->image_info = {s->sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  return true;
}

int VulkanPLugin::descriptorset_add_render_target(int id, vorc::GpuRenderTarget* rt, int attachment,
                                                  vorc::TextureSampler* sampler, int binding,
                                                  unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  // The layout is fixed by the build.
  if (!set || set->set_layout) return -1;
  VulkanDescriptorBinding b;
  if (!render_target_binding(rt, attachment, sampler, binding, stages, &b)) return -1;
  set->bindings.push_back(b);
  // The set no longer matches its list of bindings, and the flag records that.
  set->dirty = true;
  // The index of the new entry, which descriptorset_update_render_target takes as its index: a set
  // that held two bindings returns 2.
  return static_cast<int>(set->bindings.size()) - 1;
}

bool VulkanPLugin::descriptorset_update_render_target(int id, int index, vorc::GpuRenderTarget* rt,
                                                      int attachment, vorc::TextureSampler* sampler,
                                                      int binding, unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  if (!set || index < 0 || index >= static_cast<int>(set->bindings.size())) return false;
  VulkanDescriptorBinding& old = set->bindings[size_t(index)];
  // Only an entry with a single combined image and sampler can be replaced; one that holds a list
  // of images is refused.
  if (old.type != VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER || !old.image_infos.empty()) return false;
  VulkanDescriptorBinding b;
  if (!render_target_binding(rt, attachment, sampler, binding, stages, &b)) return false;
  // A built layout holds the binding's number and stages.
  if (set->set_layout && (b.binding != old.binding || b.stages != old.stages)) return false;
  // Replaced only after all checks have passed, so a refused update leaves the old binding
  // working.
  old = b;
  set->dirty = true;
  return true;
}

// ---------------------------------------------------------------------------
// Attachments lent to textures. The texture borrows the attachment's image
// and view (its unload frees neither); the target keeps the list of its
// borrowers, takes its images back from them when it is cleaned up, and
// lends the new ones again after a resize. The linear copy stays the
// target's: its read-backs go through the target.

static bool texture_wraps(const VulkanTexture* t, vorc::GpuRenderTarget* rt, int attachment) {
  // Depth is stored as attachment -1, so one comparison tells colour from depth.
  return t->borrowed && t->lender == rt && t->lent_attachment == attachment;
}

// The attachment's image moved to the layout it is sampled in, when no pass
// has written it yet.
static bool make_sampleable(VulkanGpuContext* ctx, VulkanRenderTargetAttachment& a,
                            VkImageAspectFlags aspect, VkImageLayout layout) {
  // A known layout means a pass, a read-back or an earlier lend has already moved the image, and
  // another transition from UNDEFINED would throw its pixels away.
  if (a.layout != VK_IMAGE_LAYOUT_UNDEFINED) return true;
  VkCommandBuffer cmd = vk_single_use_command_buffer_begin(ctx, true);
  if (!cmd) return false;
  VkImageMemoryBarrier b = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  // The source access stays 0: the image has no earlier contents or writes to wait for. The
  // transition only makes sampling valid, and the texels stay undefined until a pass is submitted.
  b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
  b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  b.newLayout = layout;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = a.image;
  // A combined depth and stencil image has to be transitioned in both aspects, so the caller
  // passes the full aspect of the format.
  b.subresourceRange = {aspect, 0, 1, 0, 1};
  ctx->vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                               VK_PIPELINE_STAGE_VERTEX_SHADER_BIT |
                                   VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                               0, 0, nullptr, 0, nullptr, 1, &b);
  if (!vk_single_use_command_buffer_end(ctx, cmd)) return false;
  a.layout = layout;
  return true;
}

bool VulkanPLugin::render_target_lend(vorc::TextureData* texture, vorc::GpuRenderTarget* rt,
                                      int attachment) {
  VulkanRenderTarget* rec = record_of(rt);
  VulkanTexture* t = texture ? static_cast<VulkanTexture*>(texture->renderer_data) : nullptr;
  if (!rec || !t) return false;
  // A negative number selects depth. Other values index colors unchecked, so the caller must have
  // tested them; gpu_render_target_color_as_texture does so, and a resize hands back numbers that
  // were lent before.
  const bool depth = attachment < 0;
  VulkanRenderTargetAttachment& a = depth ? rec->depth : rec->colors[attachment];
  const VkImageLayout layout = depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                     : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  if (!a.view ||
      !make_sampleable(rec->ctx, a,
                       depth ? rec->depth_aspect : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT),
                       layout))
    return false;
  // Sampling reads one aspect: a depth-and-stencil image is sampled
  // through a depth-only view of the texture's own.
  VkImageView view = a.view;
  // A D24S8 target has depth and stencil aspects and gets a view of its own here; a D32 target
  // shares the attachment's view.
  const bool ownView = depth && rec->depth_aspect != VK_IMAGE_ASPECT_DEPTH_BIT;
  if (ownView) {
    const VkResult res =
        create_view(rec->ctx, a.image, rec->depth_format, VK_IMAGE_ASPECT_DEPTH_BIT, &view);
    // Until this point the texture itself has not been touched, so a failure leaves it as it was.
    if (res != VK_SUCCESS) {
      tracef_error("gpu_render_target_depth_as_texture - unable to create a depth view for texture "
                   "%s (err: %s).", texture->get_texture_name(), vk_result_to_string(res));
      return false;
    }
  }
  // A texture still listed on another GPU (a target there took its images
  // back) moves here, list and id: one context holds it, so its unload,
  // the host's delete and each GPU's terminate meet it once.
  const auto listed = gpu_context_by_id.find(t->id);
  VulkanGpuContext* before = listed == gpu_context_by_id.end() ? nullptr : listed->second;
  if (before && before != rec->ctx) {
    // Frames of the other GPU may still refer to the texture, so they must finish before that
    // context releases it. This comes before the new handles are stored in the record.
    if (before->device) wait_for_frames(before);
    texture_release(before, texture);
  }
  t->format = depth ? rec->depth_format : rec->color_format;
  t->image = a.image;
  t->memory = a.memory;
  t->view = view;
  // Separates a view made for this texture, which goes with it, from the attachment's view, which
  // belongs to the target.
  t->own_view = ownView;
  t->memory_bound = true;
  t->borrowed = true;
  t->levels = 1;
  t->lender = rt;
  t->lent_attachment = attachment;
  // Depth and colour are sampled in different layouts, so the texture remembers which one its
  // descriptors have to name.
  t->sampled_layout = layout;
  t->width = rt->width;
  t->height = rt->height;
  t->pixel_format = rt->pixel_format;
  texture->type = vorc::TEXTURE_TYPE_2D;
  // The host-side texture takes the target's size and format too, so after a resize it reports the
  // new dimensions.
  texture->set_size(rt->width, rt->height);
  texture->set_pixel_format(rt->pixel_format);
  register_gpu_resource_id(t->id, rec->ctx);
  // A texture lent again after a resize is still listed here, since a reclaim keeps it; the search
  // avoids a second entry.
  if (std::find(rec->ctx->textures.begin(), rec->ctx->textures.end(), texture) ==
      rec->ctx->textures.end())
    rec->ctx->textures.push_back(texture);
  texture->renderer = this;
  if (std::find(rec->borrowers.begin(), rec->borrowers.end(), texture) == rec->borrowers.end())
    rec->borrowers.push_back(texture);
  // Set last, once handles, lists and owner are in place; wrap relies on it to recognise a
  // finished lend.
  texture->set_loaded_in_gpu_memory_state(true);
  return true;
}

void VulkanPLugin::render_target_reclaim(vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  if (!rec) return;
  // The textures stay listed without images, so that their records go
  // with them (unload, delete or the GPU's terminate), or a resize (or a
  // target of any GPU) lends them images again.
  const std::vector<vorc::TextureData*> borrowers = rec->borrowers;
  for (vorc::TextureData* texture : borrowers) {
    // Runs before release_attachment destroys the images, so a depth view of the texture's own is
    // released ahead of the image it looks at. The loop walks a copy, so the borrower list may
    // change meanwhile.
    texture_objects_release(rec->ctx, texture);
    texture->set_loaded_in_gpu_memory_state(false);
  }
  rec->borrowers.clear();
}

// A texture that already holds images is wrapped again only when it wraps
// this very attachment; one left without images by an earlier target is
// filled anew.
static bool wrap(VulkanPLugin& p, const char* op, vorc::TextureData* texture,
                 vorc::GpuRenderTarget* rt, int attachment) {
  VulkanTexture* t = static_cast<VulkanTexture*>(texture->renderer_data);
  if (t && t->view) {
    // Asking again for the attachment the texture already wraps succeeds without any work.
    if (texture_wraps(t, rt, attachment) && texture->is_loaded_in_gpu_memory()) return true;
    p.tracef_error("%s - texture %s already holds other images.", op, texture->get_texture_name());
    return false;
  }
  // A texture the plugin has not seen gets its record and id here. If the lend then fails, the
  // record stays without images and a later call can fill it.
  if (!t) {
    t = new VulkanTexture;
    t->id = vorc::utils::gen_id();
    texture->renderer_data = t;
  }
  return p.render_target_lend(texture, rt, attachment);
}

bool VulkanPLugin::gpu_render_target_color_as_texture(vorc::RendererGpu*, vorc::TextureData* texture,
                                                      vorc::GpuRenderTarget* rt, int attachment) {
  if (!texture || texture->type != vorc::TEXTURE_TYPE_2D) return false;
  // Also serves as the bounds check for the attachment number, which render_target_lend uses as an
  // array index.
  if (!render_target_attachment_view(rt, attachment)) return false;
  return wrap(*this, "gpu_render_target_color_as_texture", texture, rt, attachment);
}

// A format the GPU cannot sample is refused.
bool VulkanPLugin::gpu_render_target_depth_as_texture(vorc::RendererGpu*, vorc::TextureData* texture,
                                                      vorc::GpuRenderTarget* rt) {
  VulkanRenderTarget* rec = record_of(rt);
  if (!texture || texture->type != vorc::TEXTURE_TYPE_2D || !rec || !rec->depth.view) return false;
  VkFormatProperties props = {};
  rec->desc->vk.vkGetPhysicalDeviceFormatProperties(rec->desc->physical_device, rec->depth_format,
                                                    &props);
  // Depth formats may be usable as attachments and still not be sampleable, and the initialisation
  // here does not test for that, so it is asked for before lending.
  if (!(props.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)) {
    tracef_error("gpu_render_target_depth_as_texture - the depth attachment of render target %d "
                 "(format %d) cannot be sampled: the GPU cannot sample its format.",
                 rt->get_id(), static_cast<int>(rec->depth_format));
    return false;
  }
  // The attachment number -1 selects the depth attachment in render_target_lend and is stored in
  // the texture, so a resize lends depth again.
  return wrap(*this, "gpu_render_target_depth_as_texture", texture, rt, -1);
}
