// Textures: a device image in optimal tiling with its view, filled from the
// texture's pixels. A 2D texture keeps a linear, host-visible copy of mip 0
// (the mappable image) for its whole life: uploads are written into it and
// copied to the device image, read-backs copied out of it. Its memory is
// mapped once, at the load, and its layout stays GENERAL, the one layout in
// which both the host and transfers may touch it. 2D arrays go up once
// through a staging buffer.
//
// Also here: the texture bindings of descriptor sets.

#include "VulkanPLugin.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Null comes back for a null texture and for one without a record, which is how
// texture_record_delete leaves it, so callers need one test for both. The cast is unchecked: a
// non-null renderer_data on a texture passed here must be a VulkanTexture.
static VulkanTexture* record_of(vorc::TextureData* texture) {
  return texture ? static_cast<VulkanTexture*>(texture->renderer_data) : nullptr;
}

// floor(log2(max(width, height))) + 1: down to a 1 x 1 level.
static uint32_t full_mip_levels(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  // A 300 x 200 texture halves 300 to 150, 75, 37, 18, 9, 4, 2 and 1: eight steps, so nine levels.
  // The shift rounds down just as the halving in texture_upload does, so the chain there ends at 1
  // x 1 on the last level counted here.
  for (uint32_t m = std::max(width, height); m > 1; m >>= 1) ++levels;
  return levels;
}

// Records one barrier on the colour aspect, starting at layer 0; nothing runs until the command
// buffer is submitted. oldLayout must be the layout the levels are really in, or UNDEFINED when
// their contents may be lost.
static void image_barrier(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkImage image,
                          VkPipelineStageFlags srcStage, VkPipelineStageFlags dstStage,
                          VkAccessFlags srcAccess, VkAccessFlags dstAccess,
                          VkImageLayout oldLayout, VkImageLayout newLayout, uint32_t baseLevel,
                          uint32_t levels, uint32_t layers = 1) {
  VkImageMemoryBarrier b = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = srcAccess;
  b.dstAccessMask = dstAccess;
  b.oldLayout = oldLayout;
  b.newLayout = newLayout;
  // Ignoring both families means no ownership transfer between queues: the barrier orders the
  // accesses and changes the layout, no more.
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, baseLevel, levels, 0, layers};
  ctx->vk.vkCmdPipelineBarrier(cmd, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// The mappable image's rows lie row_pitch apart from row_offset. False when
// rows of rowBytes would not fit its memory.
static bool pitched_fits(const VulkanTexture* rec, size_t rowBytes, uint32_t rows) {
  // Zero rows must be refused before the next line, where rows - 1 is unsigned and would wrap
  // round to a huge count.
  if (rows == 0 || rec->row_pitch < rowBytes) return false;
  // The last row counts with its pixels alone, not its padding. With offset 0, pitch 256, rows of
  // 200 bytes and 4 rows, the end is 3 * 256 + 200 = 968, not 1024. The product is taken in 64
  // bits.
  const VkDeviceSize end = rec->row_offset + VkDeviceSize(rows - 1) * rec->row_pitch + rowBytes;
  return end <= rec->mappable_size;
}

// Bytes of one pixel of the texture in GPU memory: a widened texture keeps
// a fourth channel, of the size of the others.
static size_t device_pixel_bytes(const VulkanTexture* rec, int hostBytes) {
  // Dividing first gives the size of one channel: 3 bytes become 4, and 12 bytes (three floats)
  // become 16. A size of 0 stays 0.
  return rec->widened ? size_t(hostBytes) / 3 * 4 : size_t(hostBytes);
}

// One row of tightly packed texture pixels into the mappable image's
// layout; widened pixels get their fourth channel at one (255 or 1.0).
static void row_in(uint8_t* dst, const uint8_t* src, uint32_t width, size_t hostBytes,
                   bool widened) {
  if (!widened) {
    std::memcpy(dst, src, size_t(width) * hostBytes);
    return;
  }
  // The channel size tells the two kinds of widened format apart: 1 byte for the 8-bit ones, 4 for
  // the float one. Two 8-bit pixels 10 20 30 and 40 50 60 are written as 10 20 30 255 40 50 60
  // 255, so dst moves on by 4 bytes while src moves by 3.
  const size_t channel = hostBytes / 3;
  const float one = 1.0f;
  for (uint32_t x = 0; x < width; ++x, dst += hostBytes + channel, src += hostBytes) {
    std::memcpy(dst, src, hostBytes);
    if (channel == 1)
      dst[hostBytes] = 0xFF;
    else
      std::memcpy(dst + hostBytes, &one, sizeof(one));
  }
}

// The reverse of row_in: one row from the mappable image's layout back to tightly packed pixels,
// with the added fourth channel left out.
static void row_out(uint8_t* dst, const uint8_t* src, uint32_t width, size_t hostBytes,
                    bool widened) {
  if (!widened) {
    std::memcpy(dst, src, size_t(width) * hostBytes);
    return;
  }
  // For 3-byte pixels src advances by 4 and dst by 3, so the filler byte is stepped over; for
  // 12-byte pixels the steps are 16 and 12.
  for (uint32_t x = 0; x < width; ++x, dst += hostBytes, src += hostBytes / 3 * 4)
    std::memcpy(dst, src, hostBytes);
}

// The texture's pixels into the mapped mappable image, row by row at its
// row pitch (one block when the rows are packed there too). Pixel formats
// outside the list have no known size: nothing is copied for them.
static void write_pixels(VulkanGpuContext* ctx, vorc::TextureData* texture, VulkanTexture* rec) {
  // Two row sizes are kept apart below: hostRow steps through the texture's own packed pixels,
  // deviceRow is what a row takes in the mappable image once widened. They are equal when the
  // texture is not widened.
  const int bpp = texture->get_pixel_format_size();
  const uint8_t* pixels = texture->get_pixmap_ptr();
  const uint32_t w = static_cast<uint32_t>(texture->get_width());
  const uint32_t rows = static_cast<uint32_t>(texture->get_height());
  const size_t hostRow = size_t(w) * size_t(bpp);
  const size_t deviceRow = size_t(w) * device_pixel_bytes(rec, bpp);
  // A failed test returns without a word to the caller, and the mappable image keeps what it held.
  // The fit is tested with the widened row, since that is what gets written.
  if (bpp == 0 || !pixels || !rec->mapped || !pitched_fits(rec, deviceRow, rows)) return;
  uint8_t* dst = static_cast<uint8_t*>(rec->mapped) + rec->row_offset;
  // Rows of 64 four-byte pixels take 256 bytes, so at a pitch of 256 the image is filled with one
  // copy. Rows of 50 such pixels take 200 bytes: at the same pitch they go one by one, 200 bytes
  // apart in the source and 256 apart in the image.
  if (!rec->widened && rec->row_pitch == hostRow)
    std::memcpy(dst, pixels, hostRow * rows);
  else
    for (uint32_t y = 0; y < rows; ++y)
      row_in(dst + VkDeviceSize(y) * rec->row_pitch, pixels + size_t(y) * hostRow, w, size_t(bpp),
             rec->widened);
  // Writes to memory that is not coherent reach the GPU only after a flush, which has to come
  // before the copy is submitted. Flushing the whole size from offset 0 avoids rounding the range
  // to the device's atom size.
  if (!rec->mappable_coherent) {
    VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
    range.memory = rec->mappable_memory;
    range.size = VK_WHOLE_SIZE;
    ctx->vk.vkFlushMappedMemoryRanges(ctx->device, 1, &range);
  }
}

// The formats of three channels, which many GPUs cannot sample, and the
// four-channel formats that stand in for them.
static VkFormat widened_format(VkFormat format) {
  switch (format) {
  case VK_FORMAT_R8G8B8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
  case VK_FORMAT_B8G8R8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
  case VK_FORMAT_R32G32B32_SFLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
  default: return VK_FORMAT_UNDEFINED;
  }
}

// The texture still has the size and format its images were made for.
static bool same_as_loaded(vorc::TextureData* texture, const VulkanTexture* rec) {
  // Callers test this before copying: the images, their row pitch and the copy extent were fixed
  // at the load, so a texture that has grown since would be copied past their bounds.
  return texture->get_width() == rec->width && texture->get_height() == rec->height &&
         texture->get_pixel_format() == rec->pixel_format;
}

// The context is found through the id the record got at its load. Null means no record, or no
// context known for that id. find is used because operator[] would insert an empty entry for an
// unknown id.
static VulkanGpuContext* texture_context(const std::unordered_map<int, VulkanGpuContext*>& map,
                                  const VulkanTexture* rec) {
  if (!rec) return nullptr;
  auto hit = map.find(rec->id);
  return hit == map.end() ? nullptr : hit->second;
}

// The record's format: that of the pixel format, or its four-channel stand-in
// when the GPU cannot sample the first (or, with a linear copy, has no
// linear images of it). False when neither will do.
static bool choose_format(VulkanGpuContext* ctx, VulkanTexture* rec, int pixelFormat,
                          bool linearCopy, VkFormatProperties* props) {
  // Each query overwrites props, so on success it describes the format finally chosen.
  // texture_2d_load relies on that when it tests the same props for blit support.
  const auto usable = [&](VkFormat format) {
    ctx->vk.vkGetPhysicalDeviceFormatProperties(ctx->physical_device, format, props);
    return (props->optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) &&
           (!linearCopy || props->linearTilingFeatures != 0);
  };
  // The texture's own format is tried first, so a three-channel texture is widened only where the
  // GPU will not take it as it is. An RGB 8-bit texture then becomes RGBA, and widened makes
  // row_in, row_out and device_pixel_bytes use four channels.
  rec->format = vk_format_from_pixel_format(pixelFormat);
  rec->widened = false;
  if (usable(rec->format)) return true;
  const VkFormat wide = widened_format(rec->format);
  if (wide == VK_FORMAT_UNDEFINED || !usable(wide)) return false;
  rec->format = wide;
  rec->widened = true;
  return true;
}

// Destroys what the record owns (not a borrowed image) and clears every
// handle; the texture stays listed on its context, with its record.
void VulkanPLugin::texture_objects_release(VulkanGpuContext* ctx, vorc::TextureData* texture) {
  // Does not wait for the GPU: callers must know that no submitted frame still uses the objects.
  // Without a context or a device nothing is destroyed, but the handles are cleared all the same.
  VulkanTexture* rec = record_of(texture);
  if (!rec) return;
  if (ctx && ctx->device) {
    VulkanEntryPoints& vk = ctx->vk;
    // The mapping ends before its memory is freed; the mapped pointer is cleared further down with
    // the handles.
    if (rec->mapped && rec->mappable_memory) vk.vkUnmapMemory(ctx->device, rec->mappable_memory);
    // Views go before their images and images before the memory bound to them. For a borrowed
    // texture the image and memory stay, as they belong to the lending target; at most the view
    // made for this texture is destroyed.
    if (!rec->borrowed) {
      if (rec->view) vk.vkDestroyImageView(ctx->device, rec->view, nullptr);
      if (rec->image) vk.vkDestroyImage(ctx->device, rec->image, nullptr);
      if (rec->memory) vk.vkFreeMemory(ctx->device, rec->memory, nullptr);
      if (rec->mappable_image) vk.vkDestroyImage(ctx->device, rec->mappable_image, nullptr);
      if (rec->mappable_memory) vk.vkFreeMemory(ctx->device, rec->mappable_memory, nullptr);
    } else if (rec->own_view && rec->view) {
      vk.vkDestroyImageView(ctx->device, rec->view, nullptr);
    }
  }
  // A borrowed texture leaves its target's list of borrowers.
  if (VulkanRenderTarget* lender =
          rec->lender ? static_cast<VulkanRenderTarget*>(rec->lender->renderer_data) : nullptr)
    lender->borrowers.erase(
        std::remove(lender->borrowers.begin(), lender->borrowers.end(), texture),
        lender->borrowers.end());
  // With the lender, the mapping and the handles cleared, a second release of the same record
  // finds nothing to destroy. The id and the format fields are left alone.
  rec->lender = nullptr;
  rec->own_view = false;
  rec->mapped = nullptr;
  rec->view = VK_NULL_HANDLE;
  rec->image = rec->mappable_image = VK_NULL_HANDLE;
  rec->memory = rec->mappable_memory = VK_NULL_HANDLE;
  // Must go with the memory handle: left true, texture_bind_image_memory would report success for
  // an image that is gone.
  rec->memory_bound = false;
}

// Destroys the texture's objects and takes it off its context; the record
// stays attached.
void VulkanPLugin::texture_release(VulkanGpuContext* ctx, vorc::TextureData* texture) {
  // The record outlives this call, so texture_record_fresh can reset and reuse it while
  // texture_record_delete frees it. Waiting for frames is left to the caller, as texture_unload
  // does.
  VulkanTexture* rec = record_of(texture);
  if (!rec) return;
  texture_objects_release(ctx, texture);
  if (ctx && ctx->device)
    ctx->textures.erase(std::remove(ctx->textures.begin(), ctx->textures.end(), texture),
                        ctx->textures.end());
  texture->renderer = nullptr;
  unregister_gpu_resource_id(rec->id);
}

// Releases the texture and deletes its record: nothing lists the texture
// any more, and the host deletes it later without the renderer (which may be
// gone by then). A new load makes a new record.
void VulkanPLugin::texture_record_delete(VulkanGpuContext* ctx, vorc::TextureData* texture) {
  // The order matters: texture_release reaches the record through renderer_data, so the pointer is
  // cleared after it. Clearing the loaded state lets a later load go ahead, where it would
  // otherwise return true at once.
  VulkanTexture* rec = record_of(texture);
  if (!rec) return;
  texture_release(ctx, texture);
  delete rec;
  texture->renderer_data = nullptr;
  texture->set_loaded_in_gpu_memory_state(false);
}

// Empties the context's list from the back, deleting the record of each texture but not the
// texture. No wait happens here, so the GPU must be done with the textures beforehand.
void VulkanPLugin::vk_textures_release(VulkanGpuContext* ctx) {
  // Off the list before the release: the loop ends whatever the release
  // finds on the texture.
  while (!ctx->textures.empty()) {
    vorc::TextureData* texture = ctx->textures.back();
    ctx->textures.pop_back();
    texture_record_delete(ctx, texture);
  }
}

// A clean record for a load. A record left by a load that failed, or by a
// render target that took its images back, is released and reused.
VulkanTexture* VulkanPLugin::texture_record_fresh(VulkanGpuContext* ctx,
                                                  vorc::TextureData* texture) {
  // Reuse depends on the order below: the old context is found by the old id, its frames are
  // waited for, the objects are released, and only then is the record reset. Resetting first would
  // lose the id and the handles, and with them the objects.
  VulkanTexture* rec = record_of(texture);
  if (rec) {
    // The old context need not be the one the texture is being loaded on now, so the wait and the
    // release use the one the record was registered with.
    VulkanGpuContext* old = texture_context(gpu_context_by_id, rec);
    if (old && old->device) wait_for_frames(old);
    texture_release(old, texture);
    *rec = VulkanTexture();
  } else {
    rec = new VulkanTexture;
    texture->renderer_data = rec;
  }
  // Each load gets a new id, through which unload, update and read-back later find this context.
  // Registration happens before any Vulkan object is made, so a load that fails halfway still
  // leaves its texture on the list, and its objects can be released with the context.
  rec->id = vorc::utils::gen_id();
  register_gpu_resource_id(rec->id, ctx);
  ctx->textures.push_back(texture);
  texture->renderer = this;
  return rec;
}

// Memory for an image: the first type with the flags, else (when the flags
// are only a preference) the first type the image allows.
static bool image_memory(VulkanGpuContext* ctx, VulkanGpuDesc* desc, VkImage image,
                         VkMemoryPropertyFlags flags, VkDeviceMemory* memory,
                         VkMemoryRequirements* req, VkResult* res) {
  ctx->vk.vkGetImageMemoryRequirements(ctx->device, image, req);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req->size;
  // With no flags asked for, the second search accepts whatever type the image's own bits allow.
  // An image that cannot have device-local memory thus still gets memory, perhaps slower.
  if (!vk_find_memory_type(desc, req->memoryTypeBits, flags, &alloc.memoryTypeIndex))
    vk_find_memory_type(desc, req->memoryTypeBits, 0, &alloc.memoryTypeIndex);
  *res = ctx->vk.vkAllocateMemory(ctx->device, &alloc, nullptr, memory);
  // A failed allocation leaves a null handle, so a later release of the record does not try to
  // free it. The size in req stays valid for the caller's error message.
  if (*res != VK_SUCCESS) *memory = VK_NULL_HANDLE;
  return *res == VK_SUCCESS;
}

// Records and runs the copy of the mappable image into mip 0 of the device
// image, then either the mip chain (successive linear blits, each level
// from the one above) or the move of the single level to shader reads. The
// device image's earlier contents are dropped; frames submitted before that
// sample it finish first.
bool VulkanPLugin::texture_upload(VulkanGpuContext* ctx, vorc::TextureData* texture,
                                  VulkanTexture* rec) {
  // Needs a bound device image and a mappable image already holding the pixels. It serves the
  // first load and later updates alike, as the barriers below start from the recorded layout or
  // from UNDEFINED.
  VkCommandBuffer cmd = vk_single_use_command_buffer_begin(ctx, true);
  if (!cmd) return false;
  const uint32_t w = static_cast<uint32_t>(texture->get_width());
  const uint32_t h = static_cast<uint32_t>(texture->get_height());
  const uint32_t levels = rec->levels;
  // The earlier writer may be the host (write_pixels) or a transfer (texture_read_back), so both
  // are waited for. On the first upload this moves PREINITIALIZED to GENERAL, which keeps the
  // pixels the host wrote; later it goes from GENERAL to GENERAL and just orders the accesses.
  image_barrier(ctx, cmd, rec->mappable_image, VK_PIPELINE_STAGE_HOST_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT,
                VK_ACCESS_TRANSFER_READ_BIT, rec->mappable_layout, VK_IMAGE_LAYOUT_GENERAL, 0, 1);
  // The field has to follow each recorded transition, since the next barrier, here or in
  // texture_read_back, names it as the old layout.
  rec->mappable_layout = VK_IMAGE_LAYOUT_GENERAL;
  // UNDEFINED is allowed because each level is written anew. Earlier shader reads need to be
  // finished but have no writes to make visible, hence all stages with no source access. All
  // levels become copy targets at once, so every blit below finds its target ready.
  image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                VK_PIPELINE_STAGE_TRANSFER_BIT, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
                VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, levels);
  VkImageCopy copy = {};
  copy.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.extent = {w, h, 1};
  ctx->vk.vkCmdCopyImage(cmd, rec->mappable_image, VK_IMAGE_LAYOUT_GENERAL, rec->image,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);

  // The stages whose sampling waits for the upload; both the levels finished in the loop and the
  // last one below are handed to them.
  const VkPipelineStageFlags shaders =
      VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
  int32_t mw = static_cast<int32_t>(w), mh = static_cast<int32_t>(h);
  // At the top of each pass level i - 1 is filled, measures mw x mh and is still a transfer
  // target, and so are the levels after it. An 8 x 2 texture has four levels: the three passes
  // make 4 x 1, 2 x 1 and 1 x 1.
  for (uint32_t i = 1; i < levels; ++i) {
    image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_ACCESS_TRANSFER_READ_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                  VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, i - 1, 1);
    // A side that has reached 1 stays there while the other goes on shrinking; plain halving would
    // give 0, an empty blit.
    const int32_t nw = mw > 1 ? mw / 2 : 1, nh = mh > 1 ? mh / 2 : 1;
    VkImageBlit blit = {};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i - 1, 0, 1};
    // The first corner of both boxes stays at zero from the initialiser; these are the far
    // corners, one past the last pixel, so the whole level is scaled into the whole next one.
    blit.srcOffsets[1] = {mw, mh, 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, 1};
    blit.dstOffsets[1] = {nw, nh, 1};
    ctx->vk.vkCmdBlitImage(cmd, rec->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, rec->image,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
    // Level i - 1 has served as the source for the one level made from it, so it can go to its
    // final layout now.
    image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_TRANSFER_BIT, shaders,
                  VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_SHADER_READ_BIT,
                  VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                  i - 1, 1);
    mw = nw;
    mh = nh;
  }
  // The last level was written but not read from, so it is still a transfer target and needs a
  // barrier of its own. With a single level the loop does not run and this one moves mip 0.
  image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_TRANSFER_BIT, shaders,
                VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                levels - 1, 1);
  return vk_single_use_command_buffer_end(ctx, cmd);
}

// The steps build on each other: record, format, mappable image and its mapping, pixels, device
// image, upload, view. A failure returns at once without cleaning up; what was made stays in the
// record for texture_record_fresh or the context's release. An already loaded texture returns true
// without a new upload, which is what texture_2d_update is for.
bool VulkanPLugin::texture_2d_load(vorc::RendererGpu* gpu, vorc::TextureData* texture, int) {
  if (!texture) return false;
  if (texture->is_loaded_in_gpu_memory()) return true;
  if (texture->type != vorc::TEXTURE_TYPE_2D) return false;
  VulkanGpuContext* ctx = context_of(gpu);
  VulkanGpuDesc* desc = desc_or_current(gpu);
  const int width = texture->get_width(), height = texture->get_height();
  // Sizes below 1 are refused before the casts to unsigned, where a negative width would turn into
  // an enormous one.
  if (!ctx || !ctx->device || !desc || width < 1 || height < 1) return false;
  const char* name = texture->get_texture_name();
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  VulkanEntryPoints& vk = ctx->vk;

  VulkanTexture* rec = texture_record_fresh(ctx, texture);
  // Size and pixel format as they are now; same_as_loaded compares against them before an update
  // or a read-back touches the images.
  rec->width = width;
  rec->height = height;
  rec->pixel_format = texture->get_pixel_format();
  VkFormatProperties props = {};
  if (!choose_format(ctx, rec, texture->get_pixel_format(), true, &props)) {
    tracef_error("texture_2d_load - the GPU cannot sample the pixel format %d of texture %s.",
                 texture->get_pixel_format(), name);
    return false;
  }
  rec->levels = 1;
  if (texture->mipmaps) {
    // The chain is blitted within one image, so its format must work as a source, as a target and
    // with linear filtering. If one of the three bits is missing the load goes on with a single
    // level and a warning.
    const VkFormatFeatureFlags blits = VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT |
                                       VK_FORMAT_FEATURE_BLIT_SRC_BIT |
                                       VK_FORMAT_FEATURE_BLIT_DST_BIT;
    if ((props.optimalTilingFeatures & blits) == blits)
      rec->levels = full_mip_levels(w, h);
    else
      tracef_warning("2D texture - mipmaps generation - linear blitting not supported for texture %s.",
                     name);
  }

  // The mappable image, mapped for the texture's life.
  VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = rec->format;
  info.extent = {w, h, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  // Linear tiling gives rows at a fixed pitch that the host can address. The image is a copy
  // source for uploads and a copy target for read-backs, and is not sampled itself.
  info.tiling = VK_IMAGE_TILING_LINEAR;
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // This layout lets the host write before the first barrier and keeps those pixels through it;
  // from UNDEFINED they could be dropped.
  info.initialLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
  VkResult res = vk.vkCreateImage(ctx->device, &info, nullptr, &rec->mappable_image);
  if (res != VK_SUCCESS) {
    rec->mappable_image = VK_NULL_HANDLE;
    tracef_error("texture_2d_load - unable to create a mappable image object for texture %s (err: %s).",
                 name, vk_result_to_string(res));
    return false;
  }
  rec->mappable_layout = VK_IMAGE_LAYOUT_PREINITIALIZED;
  VkMemoryRequirements req = {};
  vk.vkGetImageMemoryRequirements(ctx->device, rec->mappable_image, &req);
  VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  // Coherent memory first; other host-visible memory is flushed after writes.
  rec->mappable_coherent =
      vk_find_memory_type(desc, req.memoryTypeBits,
                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                          &alloc.memoryTypeIndex);
  // Host-visible memory is a must, unlike the device-local preference for the device image:
  // without it the pixels could not be written, so the load fails.
  if (!rec->mappable_coherent &&
      !vk_find_memory_type(desc, req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT,
                           &alloc.memoryTypeIndex)) {
    tracef_error("texture %s - unable to find a memory type for texture 2D object (required size: %u bytes)",
                 name, static_cast<unsigned int>(req.size));
    return false;
  }
  res = vk.vkAllocateMemory(ctx->device, &alloc, nullptr, &rec->mappable_memory);
  if (res != VK_SUCCESS) {
    rec->mappable_memory = VK_NULL_HANDLE;
    tracef_error("texture_2d_load - unable to allocate mappable memory for texture %s (required size: %u bytes) - err: %s",
                 name, static_cast<unsigned int>(req.size), vk_result_to_string(res));
    return false;
  }
  // The upper bound pitched_fits checks rows against.
  rec->mappable_size = req.size;
  res = vk.vkBindImageMemory(ctx->device, rec->mappable_image, rec->mappable_memory, 0);
  if (res != VK_SUCCESS) {
    tracef_error("texture_2d_load - unable to bind mappable image memory for texture %s (err: %s).",
                 name, vk_result_to_string(res));
    return false;
  }
  const VkImageSubresource sub = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
  VkSubresourceLayout layout = {};
  vk.vkGetImageSubresourceLayout(ctx->device, rec->mappable_image, &sub, &layout);
  // The driver chooses the pitch, so it is asked for rather than computed from the width. The
  // image is bound at offset 0 and mapped from 0, so this offset counts from the mapped pointer
  // too.
  rec->row_offset = layout.offset;
  rec->row_pitch = layout.rowPitch;
  res = vk.vkMapMemory(ctx->device, rec->mappable_memory, 0, VK_WHOLE_SIZE, 0, &rec->mapped);
  if (res != VK_SUCCESS) {
    rec->mapped = nullptr;
    tracef_error("texture_2d_load - unable to map memory data for texture %s (err: %s).", name,
                 vk_result_to_string(res));
    return false;
  }
  // Needs the mapping, row offset, pitch and size stored above; run earlier, its checks would fail
  // and nothing would be copied.
  write_pixels(ctx, texture, rec);

  // The device image with every level.
  info.mipLevels = rec->levels;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  // Transfer source as well as target: the mip blits read from the image they write to, and
  // texture_read_back copies out of it. Format, extent and sample count carry over from the
  // mappable image, as the plain copy between the two expects.
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
               VK_IMAGE_USAGE_SAMPLED_BIT;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  res = vk.vkCreateImage(ctx->device, &info, nullptr, &rec->image);
  if (res != VK_SUCCESS) {
    rec->image = VK_NULL_HANDLE;
    tracef_error("texture_2d_load - unable to create the device image object (err: %s).",
                 vk_result_to_string(res));
    return false;
  }
  if (!image_memory(ctx, desc, rec->image, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &rec->memory, &req,
                    &res)) {
    tracef_error("texture_2d_load - unable to allocate device memory for texture %s (required size: %u bytes) - err: %s",
                 name, static_cast<unsigned int>(req.size), vk_result_to_string(res));
    return false;
  }
  res = vk.vkBindImageMemory(ctx->device, rec->image, rec->memory, 0);
  if (res != VK_SUCCESS) {
    tracef_error("texture_2d_load - unable to bind device image memory for texture %s (err: %s).",
                 name, vk_result_to_string(res));
    return false;
  }
  // An image may be bound to memory once, so texture_bind_image_memory looks at this flag before
  // it tries.
  rec->memory_bound = true;

  if (!texture_upload(ctx, texture, rec)) {
    tracef_error("texture_2d_load - unable to copy the pixels of texture %s to the GPU.", name);
    return false;
  }

  VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = rec->image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = rec->format;
  view.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                     VK_COMPONENT_SWIZZLE_A};
  // The view takes in every level made by the upload, so a sampler can reach the whole chain.
  view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, rec->levels, 0, 1};
  res = vk.vkCreateImageView(ctx->device, &view, nullptr, &rec->view);
  if (res != VK_SUCCESS) {
    rec->view = VK_NULL_HANDLE;
    tracef_error("texture_2d_load - unable to create a view for texture %s (err: %s).", name,
                 vk_result_to_string(res));
    return false;
  }
  // Set after the last step that can fail. loaded_view hands out a view only when this is set, so
  // a half-loaded texture cannot get into a descriptor set.
  texture->set_loaded_in_gpu_memory_state(true);
  texture->upload_pending = 0;
  tracef_debug("texture %d / %s successfully loaded (size=%dx%d)", texture->get_texture_id(), name,
               width, height);
  return true;
}

bool VulkanPLugin::texture_2d_array_load(vorc::RendererGpu* gpu, vorc::TextureData* texture,
                                         int) {
  // No mappable image is kept here, so an array cannot be updated or read back through the 2D
  // functions, which refuse its type. As in the 2D load, a failure leaves the objects made so far
  // in the record.
  if (!texture) return false;
  if (texture->is_loaded_in_gpu_memory()) return true;
  if (texture->type != vorc::TEXTURE_TYPE_2D_ARRAY) return false;
  VulkanGpuContext* ctx = context_of(gpu);
  VulkanGpuDesc* desc = desc_or_current(gpu);
  const int width = texture->get_width(), height = texture->get_height();
  const int layers = texture->get_num_layers();
  if (!ctx || !ctx->device || !desc || width < 1 || height < 1 || layers < 1) return false;
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  const uint32_t n = static_cast<uint32_t>(layers);
  VulkanEntryPoints& vk = ctx->vk;

  VulkanTexture* rec = texture_record_fresh(ctx, texture);
  VkFormatProperties props = {};
  // Linear tiling support is not asked for, because the pixels come from a buffer and not from a
  // linear image.
  if (!choose_format(ctx, rec, texture->get_pixel_format(), false, &props)) {
    tracef_error("texture_2d_array_load - the GPU cannot sample the pixel format %d.",
                 texture->get_pixel_format());
    return false;
  }

  VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = rec->format;
  info.extent = {w, h, 1};
  info.mipLevels = 1;
  info.arrayLayers = n;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  // No transfer source use: arrays have one level, so nothing is blitted from them, and they are
  // not read back.
  info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkResult res = vk.vkCreateImage(ctx->device, &info, nullptr, &rec->image);
  if (res != VK_SUCCESS) {
    rec->image = VK_NULL_HANDLE;
    tracef_error("texture_2d_array_load - unable to create the main image object (err=%d).",
                 static_cast<int>(res));
    return false;
  }
  VkMemoryRequirements req = {};
  if (!image_memory(ctx, desc, rec->image, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &rec->memory, &req,
                    &res)) {
    tracef_error("texture_2d_array_load - unable to allocate memory (err=%d).",
                 static_cast<int>(res));
    return false;
  }
  res = vk.vkBindImageMemory(ctx->device, rec->image, rec->memory, 0);
  if (res != VK_SUCCESS) {
    tracef_error("texture_2d_array_load - unable to bind the main image memory (err=%d).",
                 static_cast<int>(res));
    return false;
  }
  rec->memory_bound = true;

  // Every layer's rows, tightly packed one after the other, in one staging
  // buffer. Pixel formats outside the list have no known size: their
  // layers are left undefined.
  const int bpp = texture->get_pixel_format_size();
  // Uses the widened pixel size, as that is what the buffer holds: a 4 x 4 layer of 3-byte pixels
  // widened to 4 takes 64 bytes, and three layers take 192. Starting from VkDeviceSize keeps the
  // product in 64 bits.
  const VkDeviceSize layerBytes = VkDeviceSize(w) * h * device_pixel_bytes(rec, bpp);
  VkBuffer staging = VK_NULL_HANDLE;
  VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
  // Once the staging buffer exists, failures clear this flag rather than return, so that control
  // reaches the two lines that free the buffer and its memory.
  bool ok = true;
  if (bpp > 0) {
    VkBufferCreateInfo buf = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    buf.size = layerBytes * n;
    buf.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    buf.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    res = vk.vkCreateBuffer(ctx->device, &buf, nullptr, &staging);
    if (res != VK_SUCCESS) {
      staging = VK_NULL_HANDLE;
      tracef_error("texture_2d_array_load - unable to create a staging buffer (err=%d).",
                   static_cast<int>(res));
      return false;
    }
    vk.vkGetBufferMemoryRequirements(ctx->device, staging, &req);
    VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    void* mapped = nullptr;
    // Coherent memory is required here, with no fallback, which is why no flush follows the
    // writes.
    ok = vk_find_memory_type(desc, req.memoryTypeBits,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                 VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                             &alloc.memoryTypeIndex);
    // A missing memory type is given an error code of its own, so that it passes through the same
    // report as a failed allocation.
    res = ok ? vk.vkAllocateMemory(ctx->device, &alloc, nullptr, &stagingMemory)
             : VK_ERROR_OUT_OF_DEVICE_MEMORY;
    if (res != VK_SUCCESS) {
      stagingMemory = VK_NULL_HANDLE;
      tracef_error("texture_2d_array_load - unable to allocate memory for the staging buffer (err=%d).",
                   static_cast<int>(res));
      ok = false;
    }
    if (ok) {
      res = vk.vkBindBufferMemory(ctx->device, staging, stagingMemory, 0);
      // Mapping is tried only after a successful bind, and the check below reports whichever of
      // the two failed.
      if (res == VK_SUCCESS) res = vk.vkMapMemory(ctx->device, stagingMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
      if (res != VK_SUCCESS) {
        tracef_error("texture_2d_array_load - unable to map memory data (err=%d).",
                     static_cast<int>(res));
        ok = false;
      }
    }
    if (ok) {
      // Rows of every layer, one after the other.
      const size_t hostRow = size_t(w) * size_t(bpp);
      const size_t deviceRow = size_t(w) * device_pixel_bytes(rec, bpp);
      uint8_t* dst = static_cast<uint8_t*>(mapped);
      // dst runs on from layer to layer without a gap, while src starts again at each layer's own
      // pointer. Layer k therefore begins at k * layerBytes, where the copy below expects it.
      for (int layer = 0; layer < layers; ++layer) {
        const uint8_t* src = texture->get_layer_pixmap_ptr(layer);
        for (uint32_t y = 0; y < h; ++y, dst += deviceRow, src += hostRow)
          row_in(dst, src, w, size_t(bpp), rec->widened);
      }
      vk.vkUnmapMemory(ctx->device, stagingMemory);
    }
  }

  VkCommandBuffer cmd = ok ? vk_single_use_command_buffer_begin(ctx, true) : VK_NULL_HANDLE;
  if (cmd) {
    // The image is new, so there is no earlier work to wait for and nothing in it to keep. The
    // barrier covers all n layers.
    image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                  VK_PIPELINE_STAGE_TRANSFER_BIT, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, 1, n);
    if (staging) {
      // Row length and image height stay zero, which Vulkan takes as tightly packed, so one region
      // can fill all the layers.
      VkBufferImageCopy copy = {};
      copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, n};
      copy.imageExtent = {w, h, 1};
      vk.vkCmdCopyBufferToImage(cmd, staging, rec->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                                &copy);
    }
    image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                  VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0,
                  1, n);
    ok = vk_single_use_command_buffer_end(ctx, cmd);
    if (!ok) tracef_error("texture_2d_array_load - unable to copy the layers to the GPU.");
  } else if (ok) {
    // Reached when everything up to here worked but no command buffer came back; earlier failures
    // have already been reported and skip this message.
    ok = false;
    tracef_error("texture_2d_array_load - unable to begin a command buffer.");
  }
  // Freed on success and failure alike, before the early return. The submitted copy must have
  // finished by now, since it reads this buffer.
  if (staging) vk.vkDestroyBuffer(ctx->device, staging, nullptr);
  if (stagingMemory) vk.vkFreeMemory(ctx->device, stagingMemory, nullptr);
  if (!ok) return false;

  VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = rec->image;
  // An array view even for a single layer, as shaders sample it with a layer index.
  view.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
  view.format = rec->format;
  view.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                     VK_COMPONENT_SWIZZLE_A};
  view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, n};
  res = vk.vkCreateImageView(ctx->device, &view, nullptr, &rec->view);
  if (res != VK_SUCCESS) {
    rec->view = VK_NULL_HANDLE;
    tracef_error("texture_2d_array_load - unable to create a view (err=%d).", static_cast<int>(res));
    return false;
  }
  texture->set_loaded_in_gpu_memory_state(true);
  texture->upload_pending = 0;
  tracef("texture 2D array loaded ok (#layers=%d - size=%dx%d)", layers, width, height);
  return true;
}

// Types other than the two listed are refused without touching the texture.
bool VulkanPLugin::texture_load(vorc::RendererGpu* gpu, vorc::TextureData* texture, int arg) {
  if (!texture) return false;
  switch (texture->type) {
  case vorc::TEXTURE_TYPE_2D: return texture_2d_load(gpu, texture, arg);
  case vorc::TEXTURE_TYPE_2D_ARRAY: return texture_2d_array_load(gpu, texture, arg);
  default: return false;
  }
}

// Binding again is harmless: a texture bound by its load returns true here before any Vulkan call.
// Otherwise image and memory must both exist.
bool VulkanPLugin::texture_bind_image_memory(vorc::TextureData* texture, int) {
  VulkanTexture* rec = record_of(texture);
  if (!rec) return false;
  if (rec->memory_bound) return true;
  VulkanGpuContext* ctx = texture_context(gpu_context_by_id, rec);
  if (!ctx || !ctx->device || !rec->image || !rec->memory) return false;
  const VkResult res = ctx->vk.vkBindImageMemory(ctx->device, rec->image, rec->memory, 0);
  if (res != VK_SUCCESS) {
    tracef_error("unable to bind the texture (%s / %d) - (err=%d).", texture->get_texture_name(),
                 texture->get_texture_id(), static_cast<int>(res));
    return false;
  }
  rec->memory_bound = true;
  return true;
}

// False means there was no record to unload. When the context can no longer be found, the record
// is still deleted, but its Vulkan handles are dropped without being destroyed.
bool VulkanPLugin::texture_unload(vorc::TextureData* texture) {
  VulkanTexture* rec = record_of(texture);
  if (!rec) return false;
  VulkanGpuContext* ctx = texture_context(gpu_context_by_id, rec);
  // A frame still in flight may sample the image.
  if (ctx && ctx->device) wait_for_frames(ctx);
  // rec is freed by this call and must not be used after it; the texture itself lives on, so the
  // trace below can still name it.
  texture_record_delete(ctx, texture);
  tracef_debug("Texture (%d / %s) unloaded from GPU memory", texture->get_texture_id(),
               texture->get_texture_name());
  return true;
}

// The texture's pixels again, into mip 0; the levels below are made again
// from it.
bool VulkanPLugin::texture_2d_update(vorc::TextureData* texture, int, int, int, int,
                                     const void*) {
  // The region and data arguments are not read: the full pixmap of the texture is written again,
  // whatever part the caller says has changed.
  VulkanTexture* rec = record_of(texture);
  if (!rec || texture->type != vorc::TEXTURE_TYPE_2D) return false;
  VulkanGpuContext* ctx = texture_context(gpu_context_by_id, rec);
  // A texture without a mappable image, such as one whose objects have been released, has nothing
  // to upload through and is refused.
  if (!ctx || !ctx->device || !rec->image || !rec->mappable_image || !rec->mappable_memory)
    return false;
  if (!same_as_loaded(texture, rec)) {
    tracef_error("texture_2d_update - texture %s changed its size or pixel format since its load.",
                 texture->get_texture_name());
    return false;
  }
  // The load leaves the memory mapped, so this runs only for a record that has lost its mapping.
  // The new mapping is kept in the record for later calls.
  if (!rec->mapped) {
    const VkResult res =
        ctx->vk.vkMapMemory(ctx->device, rec->mappable_memory, 0, VK_WHOLE_SIZE, 0, &rec->mapped);
    if (res != VK_SUCCESS) {
      rec->mapped = nullptr;
      tracef_error("texture_2d_update - unable to map memory data for texture %s (err: %s).",
                   texture->get_texture_name(), vk_result_to_string(res));
      return false;
    }
  }
  write_pixels(ctx, texture, rec);
  // Both images are reused, so the view stays the same and descriptor sets that hold it need no
  // update.
  return texture_upload(ctx, texture, rec);
}

// Mip 0 of the device image through the mappable image into the texture's
// own memory, rows tightly packed; the texture's Image points there, so the
// pixels stay readable after an unload.
bool VulkanPLugin::texture_read_back(vorc::TextureData* texture) {
  // Copies on the GPU first and unpacks on the host afterwards. A null texture or a missing record
  // gives a null context, so the first test below also guards the later uses of both.
  VulkanTexture* rec = record_of(texture);
  VulkanGpuContext* ctx = texture_context(gpu_context_by_id, rec);
  if (!ctx || !ctx->device || !rec->image || !rec->mappable_image || !rec->mappable_memory ||
      !same_as_loaded(texture, rec))
    return false;
  VulkanEntryPoints& vk = ctx->vk;
  const int width = texture->get_width(), height = texture->get_height();
  const int bpp = texture->get_pixel_format_size();
  const size_t rowBytes = size_t(width) * size_t(bpp);
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // The fit is tested with the device's pixel size, because the host will read widened rows from
  // the mapping.
  if (bpp == 0 || !pitched_fits(rec, size_t(width) * device_pixel_bytes(rec, bpp), h)) return false;
  // The read-back block is sized in 64 bits first: it must fit size_t.
  if (uint64_t(rowBytes) * h > SIZE_MAX) return false;
  if (!rec->mapped &&
      vk.vkMapMemory(ctx->device, rec->mappable_memory, 0, VK_WHOLE_SIZE, 0, &rec->mapped) !=
          VK_SUCCESS) {
    rec->mapped = nullptr;
    return false;
  }
  VkCommandBuffer cmd = vk_single_use_command_buffer_begin(ctx, true);
  if (!cmd) return false;
  // Earlier uses may be host writes from an upload's pixels or the transfer read that followed,
  // and both must end before the copy overwrites this memory.
  image_barrier(ctx, cmd, rec->mappable_image,
                VK_PIPELINE_STAGE_HOST_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT,
                VK_ACCESS_TRANSFER_WRITE_BIT, rec->mappable_layout, VK_IMAGE_LAYOUT_GENERAL, 0, 1);
  rec->mappable_layout = VK_IMAGE_LAYOUT_GENERAL;
  // Expects mip 0 in the layout texture_upload leaves it in. Just that level moves; the ones below
  // stay readable by shaders and need no barrier on the way back.
  image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_SHADER_READ_BIT,
                VK_ACCESS_TRANSFER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 0, 1);
  VkImageCopy copy = {};
  copy.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.extent = {w, h, 1};
  vk.vkCmdCopyImage(cmd, rec->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, rec->mappable_image,
                    VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
  // Puts mip 0 back where sampling expects it; without this, later draws would read it in the
  // transfer layout.
  image_barrier(ctx, cmd, rec->image, VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_SHADER_READ_BIT,
                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0, 1);
  // Makes the copied pixels available to the host; the layout stays GENERAL. The unpacking below
  // also relies on the copy having finished when the command buffer call returns.
  image_barrier(ctx, cmd, rec->mappable_image, VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT,
                VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL, 0, 1);
  if (!vk_single_use_command_buffer_end(ctx, cmd)) return false;
  // Sized after the GPU copy has succeeded, so a failure before this keeps the pixels of an
  // earlier read-back.
  texture->read_back.resize(rowBytes * h);
  const uint8_t* src = static_cast<const uint8_t*>(rec->mapped) + rec->row_offset;
  // For 5 widened 3-byte pixels a device row holds 20 bytes and a packed one 15. At a pitch of 32,
  // source rows start at 0, 32 and 64, and the packed rows at 0, 15 and 30.
  for (uint32_t y = 0; y < h; ++y)
    row_out(texture->read_back.data() + size_t(y) * rowBytes, src + VkDeviceSize(y) * rec->row_pitch,
            w, size_t(bpp), rec->widened);
  texture->image.set_size(width, height);
  texture->image.set_pixel_format(texture->get_pixel_format());
  // The resize above may have moved the block, so the pointer is set again on each read-back. It
  // holds until read_back is resized or destroyed.
  texture->image.set_u8_ptr(texture->read_back.data());
  return true;
}

// Accepts both 8-bit three-channel orders and does not swap them: a BGR texture is read back as
// BGR. Float and four-channel textures are refused.
bool VulkanPLugin::texture_2d_read_pixels_rgb(vorc::TextureData* texture) {
  if (!texture || texture->type != vorc::TEXTURE_TYPE_2D) return false;
  const int format = texture->get_pixel_format();
  if (format != vorc::PIXEL_FORMAT_RGB_U8 && format != vorc::PIXEL_FORMAT_BGR_U8) return false;
  return texture_read_back(texture);
}

// The four-channel counterpart, again without swapping. These formats are not widened, so the rows
// are copied straight out.
bool VulkanPLugin::texture_2d_read_pixels_rgba(vorc::TextureData* texture) {
  if (!texture || texture->type != vorc::TEXTURE_TYPE_2D) return false;
  const int format = texture->get_pixel_format();
  if (format != vorc::PIXEL_FORMAT_RGBA_U8 && format != vorc::PIXEL_FORMAT_BGRA_U8) return false;
  return texture_read_back(texture);
}

// ---------------------------------------------------------------------------
// Texture bindings of descriptor sets. A combined image sampler needs both a
// view and a sampler: a texture that is not loaded, or a sampler without its
// Vulkan sampler, is refused.

static VkImageView loaded_view(vorc::TextureData* texture) {
  // The record is tested first, which also covers a null texture, as record_of gives null for it.
  // A view left by a load that did not complete is not handed out.
  const VulkanTexture* rec = record_of(texture);
  return rec && texture->is_loaded_in_gpu_memory() ? rec->view : VK_NULL_HANDLE;
}

// Does not test the record, so it may be called only after loaded_view has returned a view for the
// same texture, as the callers below do.
static VkImageLayout sampled_layout(vorc::TextureData* texture) {
  return record_of(texture)->sampled_layout;
}

// Null covers a null sampler, one without a record and one whose Vulkan sampler is missing.
static VkSampler sampler_handle(vorc::TextureSampler* sampler) {
  const VulkanSampler* rec =
      sampler ? static_cast<const VulkanSampler*>(sampler->renderer_data) : nullptr;
  return rec ? rec->sampler : VK_NULL_HANDLE;
}

// Returns the binding's index in the set, which descriptorset_update_texture takes later, or -1 on
// refusal. The index is a place in the list, not the binding number that the shader uses.
int VulkanPLugin::descriptorset_add_texture(int id, vorc::TextureData* texture,
                                            vorc::TextureSampler* sampler, int binding,
                                            unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  // The layout is fixed by the build.
  if (!set || set->set_layout) return -1;
  const VkImageView view = loaded_view(texture);
  const VkSampler vkSampler = sampler_handle(sampler);
  if (!view || !vkSampler) return -1;
  VulkanDescriptorBinding b;
  b.binding = static_cast<uint32_t>(binding);
  b.type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  b.stages = stages;
  // The handles are stored, not the texture. After an unload and a new load the view is a
  // different one, so the binding must be updated before the set is used again.
  b.image_info = {vkSampler, view, sampled_layout(texture)};
  set->bindings.push_back(b);
  set->dirty = true;
  return static_cast<int>(set->bindings.size()) - 1;
}

int VulkanPLugin::descriptorset_add_texture_array(int id, vorc::TextureData** textures, int count,
                                                  vorc::TextureSampler* sampler, int binding,
                                                  unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  if (!set || set->set_layout || !textures || count <= 0) return -1;
  const VkSampler vkSampler = sampler_handle(sampler);
  if (!vkSampler) return -1;
  VulkanDescriptorBinding b;
  b.binding = static_cast<uint32_t>(binding);
  b.type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  b.stages = stages;
  // The binding is built in a local and added after the loop, so one texture that is not loaded
  // refuses the array and leaves the set as it was.
  for (int i = 0; i < count; ++i) {
    const VkImageView view = loaded_view(textures[i]);
    if (!view) return -1;
    // The order of the textures becomes the array index in the shader, and the elements share one
    // sampler. The array takes a single place in the set: added after two bindings, it returns
    // index 2 however many textures it has.
    b.image_infos.push_back({vkSampler, view, sampled_layout(textures[i])});
  }
  set->bindings.push_back(b);
  set->dirty = true;
  return static_cast<int>(set->bindings.size()) - 1;
}

bool VulkanPLugin::descriptorset_update_texture(int id, int index, vorc::TextureData* texture,
                                                vorc::TextureSampler* sampler, int binding,
                                                unsigned int stages) {
  VulkanDescriptorSet* set = descriptorset_get(id);
  // index is the value an add function returned; a -1 from a refused add is turned away here.
  if (!set || index < 0 || index >= static_cast<int>(set->bindings.size())) return false;
  VulkanDescriptorBinding& old = set->bindings[size_t(index)];
  // An array binding is written from its array: one texture cannot replace it.
  if (old.type != VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER || !old.image_infos.empty())
    return false;
  // A texture or sampler that is not ready is refused before anything changes, so the old binding
  // stays in place.
  const VkImageView view = loaded_view(texture);
  const VkSampler vkSampler = sampler_handle(sampler);
  if (!view || !vkSampler) return false;
  // A built layout holds the binding's number and stages.
  if (set->set_layout && (static_cast<uint32_t>(binding) != old.binding || stages != old.stages))
    return false;
  // Before the set is built this may move the binding to another number or other stages;
  // afterwards the test above has made sure that both are unchanged, and the image and sampler are
  // all that can differ.
  old.binding = static_cast<uint32_t>(binding);
  old.stages = stages;
  old.image_info = {vkSampler, view, sampled_layout(texture)};
  set->dirty = true;
  return true;
}
