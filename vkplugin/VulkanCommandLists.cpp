// Command lists: one command buffer per core list, primary or secondary,
// kept per GPU context; the recording operations on a context's current list
// (render passes, present barrier, secondaries, viewport, scissor, draws);
// submission tied to the frame's semaphores and fences; the clear values.

#include "VulkanPLugin.h"

#include <algorithm>

// Carries engine lists from recording to the graphics queue. Each GpuCommandList points to its
// Vulkan record through renderer_data, and its id leads back to the owning context, which holds
// the shared state: the lists, the current list, the frame fences and the semaphore flags. The
// usual order is open, begin a pass, set the viewport and draw, end the pass, close, submit;
// secondaries are recorded and closed before a primary executes them. Draws, viewport and scissor
// go to the context's current list rather than to one passed in. Submitting arms a frame fence,
// and opening or releasing the list later waits on it.
VulkanCommandList* vk_command_list_record(vorc::GpuCommandList* list) {
  return list ? static_cast<VulkanCommandList*>(list->renderer_data) : nullptr;
}

// ---------------------------------------------------------------------------
// Making and ending lists

bool VulkanPLugin::vk_command_buffer_init(VulkanGpuContext* ctx, vorc::GpuCommandList* list,
                                          bool primary) {
  if (!ctx || !ctx->device || !list) return false;
  VulkanEntryPoints& vk = ctx->vk;
  VkCommandBufferAllocateInfo alloc = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = ctx->command_pool;
  alloc.level = primary ? VK_COMMAND_BUFFER_LEVEL_PRIMARY : VK_COMMAND_BUFFER_LEVEL_SECONDARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  VkResult r = vk.vkAllocateCommandBuffers(ctx->device, &alloc, &cmd);
  if (r != VK_SUCCESS) {
    tracef_error("vk_command_buffer_init() failed (err: %s).", vk_result_to_string(r));
    return false;
  }
  // Without its fence a list could never be waited for: no list then.
  VkFenceCreateInfo fenceInfo = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  VkFence fence = VK_NULL_HANDLE;
  r = vk.vkCreateFence(ctx->device, &fenceInfo, nullptr, &fence);
  if (r != VK_SUCCESS) {
    // Nothing has been attached to the list yet, so the buffer must be given back here or it would
    // stay allocated until the pool is destroyed.
    vk.vkFreeCommandBuffers(ctx->device, ctx->command_pool, 1, &cmd);
    tracef_error("vk_command_buffer_init() failed (err: %s).", vk_result_to_string(r));
    return false;
  }
  // The record is built only after both Vulkan objects exist, so a failure leaves renderer_data as
  // it was. The device and pool are copied into it because release compares the one and frees into
  // the other.
  VulkanCommandList* rec = new VulkanCommandList();
  rec->id = vorc::utils::gen_id();
  rec->command_buffer = cmd;
  rec->device = ctx->device;
  rec->pool = ctx->command_pool;
  rec->fence = fence;
  rec->primary = primary;
  list->renderer_data = rec;
  return true;
}

vorc::GpuCommandList* VulkanPLugin::vk_command_list_create(VulkanGpuContext* ctx, int kind,
                                                           bool ownedByContext) {
  if (!ctx) return nullptr;
  vorc::GpuCommandList* list = new vorc::GpuCommandList();
  list->kind = kind;
  // Every kind other than COMMAND_LIST_SECONDARY gets a primary buffer.
  const bool primary = kind != vorc::COMMAND_LIST_SECONDARY;
  if (!vk_command_buffer_init(ctx, list, primary)) {
    delete list;
    return nullptr;
  }
  // A list that is not owned still has a registered id, but vk_command_lists_killall does not free
  // it and command_list_get does not find it; its creator has to kill it. An owned secondary sits
  // in both vectors, so secondary_lists is a subset of command_lists.
  if (ownedByContext) {
    ctx->command_lists.push_back(list);
    if (!primary) ctx->secondary_lists.push_back(list);
  }
  register_gpu_resource_id(list->get_id(), ctx);
  return list;
}

// Frees the list's command buffer and fence once the GPU is done with them;
// the list and its record stay.
void VulkanPLugin::vk_command_list_release(VulkanGpuContext* ctx, vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  // A released record has a null device and fails this test, which makes a second release do
  // nothing. The same test leaves alone a record made on another device.
  if (!ctx || !rec || rec->device != ctx->device || !ctx->device) return;
  VulkanEntryPoints& vk = ctx->vk;
  // Vulkan forbids freeing a buffer the GPU may still be executing. The wait uses armed_frame, the
  // frame of the last submission, because frame_index may have been changed since.
  if (rec->submitted && rec->armed_frame >= 0 && ctx->frame_pending[rec->armed_frame]) {
    vk.vkWaitForFences(ctx->device, 1, &ctx->frame_fences[rec->armed_frame], VK_TRUE, UINT64_MAX);
    // The fence stays signalled until the next submit resets it, so clearing the flag lets later
    // callers skip the wait.
    ctx->frame_pending[rec->armed_frame] = false;
  }
  if (rec->fence) vk.vkDestroyFence(ctx->device, rec->fence, nullptr);
  if (rec->command_buffer && rec->pool)
    vk.vkFreeCommandBuffers(ctx->device, rec->pool, 1, &rec->command_buffer);
  // The handles are nulled so that the recording and submit calls, which test command_buffer,
  // refuse this list until command_list_reinit gives it a new one.
  rec->fence = VK_NULL_HANDLE;
  rec->command_buffer = VK_NULL_HANDLE;
  rec->pool = VK_NULL_HANDLE;
  rec->device = VK_NULL_HANDLE;
  rec->armed_frame = -1;
}

// Takes the list out of every place in the context that could still lead to it. It reads the
// list's id, so it has to run before the list is deleted. A list that is in neither vector is
// handled too, as the erase then removes nothing.
void VulkanPLugin::vk_command_list_remove(VulkanGpuContext* ctx, vorc::GpuCommandList* list) {
  unregister_gpu_resource_id(list->get_id());
  if (!ctx) return;
  auto drop = [list](std::vector<vorc::GpuCommandList*>& v) {
    v.erase(std::remove(v.begin(), v.end(), list), v.end());
  };
  drop(ctx->command_lists);
  drop(ctx->secondary_lists);
  if (ctx->current_list == list) ctx->current_list = nullptr;
  if (ctx->last_submitted_list == list) ctx->last_submitted_list = nullptr;
}

static void delete_list(vorc::GpuCommandList* list) {
  // The record is reachable only through the list, so it goes first.
  delete vk_command_list_record(list);
  list->renderer_data = nullptr;
  delete list;
}

void VulkanPLugin::vk_command_lists_killall(VulkanGpuContext* ctx) {
  if (!ctx) return;
  // Ids are unregistered directly instead of through vk_command_list_remove, which would erase
  // from the vector being walked. Secondaries need no loop of their own because the owned ones are
  // in command_lists as well.
  for (vorc::GpuCommandList* list : ctx->command_lists) {
    vk_command_list_release(ctx, list);
    unregister_gpu_resource_id(list->get_id());
    delete_list(list);
  }
  ctx->command_lists.clear();
  ctx->secondary_lists.clear();
  ctx->current_list = nullptr;
  ctx->last_submitted_list = nullptr;
}

vorc::GpuCommandList* VulkanPLugin::command_list_create(vorc::RendererGpu* gpu, int kind) {
  return vk_command_list_create(context_of(gpu), kind);
}

// A list keeps its kind: a secondary list given a primary buffer could not be
// executed by the primaries that list it.
bool VulkanPLugin::command_list_reinit(vorc::GpuCommandList* list) {
  if (!list) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) return false;
  vk_command_list_release(ctx, list);
  // Everything stored on the old record is lost, including its frame index, which must be set
  // again before a submit that relies on it. If the new buffer cannot be made, the list stays
  // registered with a null record and the other calls reject it.
  delete vk_command_list_record(list);
  list->renderer_data = nullptr;
  return vk_command_buffer_init(ctx, list, list->kind != vorc::COMMAND_LIST_SECONDARY);
}

// Gives up the Vulkan objects but keeps the list, its id and its place in the context, so
// command_list_reinit can revive it. Freeing it again returns false, since the released record no
// longer carries the context's device.
bool VulkanPLugin::command_list_free(vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx || rec->device != ctx->device) return false;
  vk_command_list_release(ctx, list);
  return true;
}

bool VulkanPLugin::command_list_kill(vorc::GpuCommandList* list) {
  if (!list) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) {
    unregister_gpu_resource_id(list->get_id());
    return false;
  }
  // The context is looked up before this call because removing the list unregisters the id the
  // lookup needs. Deletion comes last, as both steps before it still read the list.
  vk_command_list_remove(ctx, list);
  vk_command_list_release(ctx, list);
  delete_list(list);
  return true;
}

bool VulkanPLugin::command_list_killall(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx) return false;
  vk_command_lists_killall(ctx);
  return true;
}

// ---------------------------------------------------------------------------
// Lookups

void VulkanPLugin::command_list_set_current(vorc::RendererGpu* gpu, vorc::GpuCommandList* list) {
  // A given GPU decides the context, and a null list then clears the current one. Without a GPU
  // the list's own id is used; with neither, nothing changes.
  VulkanGpuContext* ctx = nullptr;
  if (gpu) ctx = context_of(gpu);
  else if (list) ctx = gpu_context_by_id_get(list->get_id());
  if (ctx) ctx->current_list = list;
}

vorc::GpuCommandList* VulkanPLugin::command_list_get(int id) {
  VulkanGpuContext* ctx = gpu_context_by_id_get(id);
  if (!ctx) return nullptr;
  // A registered id only proves that a context exists. A list created without ownership is not in
  // this vector and gives null.
  for (vorc::GpuCommandList* list : ctx->command_lists)
    if (list->get_id() == id) return list;
  return nullptr;
}

vorc::GpuCommandList* VulkanPLugin::command_list_get_by_index(vorc::RendererGpu* gpu, int index) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx) return nullptr;
  // This lookup can allocate: index 0 on an empty context creates a list of kind 0 and returns it,
  // while index 1 on the same context returns null.
  if (index == 0 && ctx->command_lists.empty()) return vk_command_list_create(ctx, 0);
  if (index < 0 || index >= static_cast<int>(ctx->command_lists.size())) return nullptr;
  return ctx->command_lists[index];
}

vorc::GpuCommandList* VulkanPLugin::command_list_get_current(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  return ctx ? ctx->current_list : nullptr;
}

int VulkanPLugin::command_list_get_count(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  return ctx ? static_cast<int>(ctx->command_lists.size()) : 0;
}

// ---------------------------------------------------------------------------
// Open, close, submit

bool VulkanPLugin::command_list_open(vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) return false;
  VulkanEntryPoints& vk = ctx->vk;
  // Recording starts over: the buffer's last submission must have finished.
  if (rec->submitted && rec->armed_frame >= 0 && ctx->frame_pending[rec->armed_frame]) {
    vk.vkWaitForFences(ctx->device, 1, &ctx->frame_fences[rec->armed_frame], VK_TRUE, UINT64_MAX);
    // Another list may have armed this frame since. Submit waits out a pending frame before
    // reusing its fence, so the wait above still covers this buffer's own work.
    ctx->frame_pending[rec->armed_frame] = false;
  }
  VkCommandBufferInheritanceInfo inherit = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_INFO};
  VkCommandBufferBeginInfo info = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  if (!rec->primary) {
    // Secondaries run inside "rp1" or "rp2" (compatible passes) on a
    // swapchain framebuffer not known while recording.
    inherit.renderPass = ctx->rp1 ? ctx->rp1->render_pass : VK_NULL_HANDLE;
    inherit.subpass = 0;
    // One-time submit means a secondary must be recorded again before each submission that
    // executes it. Primaries keep flags at 0, so a closed primary may be submitted again without a
    // new recording.
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT |
                 VK_COMMAND_BUFFER_USAGE_RENDER_PASS_CONTINUE_BIT;
    info.pInheritanceInfo = &inherit;
  }
  VkResult r = vk.vkBeginCommandBuffer(rec->command_buffer, &info);
  if (r != VK_SUCCESS) {
    tracef_error("command_list_open - error code: %s", vk_result_to_string(r));
    return false;
  }
  // A new recording starts with no pipeline bound, so the remembered handle would be stale.
  rec->last_pipeline = VK_NULL_HANDLE;
  ctx->current_list = list;
  rec->open = true;
  return true;
}

bool VulkanPLugin::command_list_close(vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) return false;
  // Cleared even if ending the buffer fails. Until a list is made current again, draws and scissor
  // calls do nothing.
  ctx->current_list = nullptr;
  rec->open = false;
  VkResult r = ctx->vk.vkEndCommandBuffer(rec->command_buffer);
  if (r != VK_SUCCESS) {
    tracef_error("command_list_close - error code: %s", vk_result_to_string(r));
    return false;
  }
  return true;
}

bool VulkanPLugin::command_list_submit(vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  // Secondaries are refused, since Vulkan accepts only primary buffers in a queue submission; they
  // reach the GPU through a primary that executes them.
  if (!rec || !rec->command_buffer || !rec->primary) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx || !ctx->device) return false;
  const int frame = rec->frame_index;
  // Valid frames run from 0 to kVkFrameFences - 1. The fence itself can be null after a failed
  // submission whose replacement could not be created, and that frame is then refused.
  if (frame < 0 || frame >= kVkFrameFences || !ctx->frame_fences[frame]) {
    tracef_error("command_list_submit - frame index %d out of range.", frame);
    return false;
  }
  VulkanEntryPoints& vk = ctx->vk;
  // An earlier submission of this frame armed the fence: it is re-armed by
  // this one once that work is done.
  if (ctx->frame_pending[frame]) {
    vk.vkWaitForFences(ctx->device, 1, &ctx->frame_fences[frame], VK_TRUE, UINT64_MAX);
    ctx->frame_pending[frame] = false;
  }

  // The first submission of a frame waits for the acquired image; later ones
  // wait for the one before them, and each passes render_complete on, so
  // the present waits for the last.
  VkSemaphore waits[2];
  VkPipelineStageFlags stages[2];
  uint32_t waitCount = 0;
  // With a swapchain, the first submission after an acquire waits on present_complete and signals
  // render_complete; a second one finds only render_signalled set, waits on render_complete and
  // signals it again.
  if (ctx->present_wait_pending) {
    waits[waitCount] = ctx->present_complete;
    // Only colour output is held back until the image is available; earlier stages such as vertex
    // work may start before that.
    stages[waitCount++] = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  }
  if (ctx->render_signalled) {
    waits[waitCount] = ctx->render_complete;
    // The earlier submission may have written anything this one reads, so no stage may start
    // before it has finished.
    stages[waitCount++] = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  }
  // Without a swapchain no present would consume the semaphore, and signalling it again without a
  // wait in between is invalid in Vulkan.
  const bool signal = ctx->swapchain && ctx->render_complete;
  VkSubmitInfo& submit = ctx->submit_info;
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.waitSemaphoreCount = waitCount;
  submit.pWaitSemaphores = waitCount ? waits : nullptr;
  submit.pWaitDstStageMask = waitCount ? stages : nullptr;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &rec->command_buffer;
  submit.signalSemaphoreCount = signal ? 1 : 0;
  submit.pSignalSemaphores = signal ? &ctx->render_complete : nullptr;

  VkFence fence = ctx->frame_fences[frame];
  // A fence must be unsignalled when it is submitted and must not be reset while in use, so this
  // comes after the wait above and directly before the submit.
  vk.vkResetFences(ctx->device, 1, &fence);
  VkResult r = vk.vkQueueSubmit(ctx->graphics_queue, 1, &submit, fence);
  // submit_info outlives this call, but the two arrays are on the stack, so the pointers to them
  // must not stay behind.
  submit.pWaitSemaphores = nullptr;
  submit.pWaitDstStageMask = nullptr;
  if (r != VK_SUCCESS) {
    // The fence was reset and will never be signalled: replace it by a
    // signalled one so that no later wait hangs on it.
    vk.vkDestroyFence(ctx->device, fence, nullptr);
    VkFenceCreateInfo info = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    if (vk.vkCreateFence(ctx->device, &info, nullptr, &ctx->frame_fences[frame]) != VK_SUCCESS)
      ctx->frame_fences[frame] = VK_NULL_HANDLE;
    tracef_error("command_list_submit - error code: %s", vk_result_to_string(r));
    return false;
  }
  // The flags change only after a successful submit. A failed one leaves them as they were, so the
  // next attempt waits on the same semaphores.
  ctx->present_wait_pending = false;
  ctx->render_signalled = signal;
  ctx->frame_pending[frame] = true;
  // Remembered separately from frame_index, which may be set for the next frame before this work
  // is waited for.
  rec->armed_frame = frame;
  rec->submitted = true;
  ctx->current_list = list;
  ctx->last_submitted_list = list;
  return true;
}

bool VulkanPLugin::command_list_reset(vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) return false;
  // Unlike command_list_open this does not wait, so the caller must know that the last submission
  // has finished. Vulkan also requires a pool created with the flag that allows resetting single
  // buffers.
  if (ctx->vk.vkResetCommandBuffer(rec->command_buffer, 0) != VK_SUCCESS) return false;
  rec->open = false;
  if (rec->fence) ctx->vk.vkResetFences(ctx->device, 1, &rec->fence);
  rec->last_pipeline = VK_NULL_HANDLE;
  return true;
}

void VulkanPLugin::command_list_set_frame_index(vorc::GpuCommandList* list, int frameIndex) {
  // Takes effect at the next submit, which is also where the range is checked.
  if (VulkanCommandList* rec = vk_command_list_record(list)) rec->frame_index = frameIndex;
}

// ---------------------------------------------------------------------------
// Recording

bool VulkanPLugin::render_pass_begin(vorc::GpuCommandList* list, VulkanRenderPass* pass,
                                     int frameIndex, unsigned char contents, bool clear) {
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx || !ctx->swapchain || !pass || !pass->render_pass) return false;
  // This index picks a framebuffer and is unrelated to the record's frame_index, which picks a
  // fence. With 3 framebuffers, 0 to 2 are accepted.
  if (frameIndex < 0 || frameIndex >= static_cast<int>(ctx->framebuffers.size())) return false;
  VkClearValue values[2];
  // The values are copied into the command while recording, so a clear colour set after this call
  // affects only later passes. Entry 0 is for the colour attachment and entry 1 for depth-stencil,
  // matching the attachment order.
  values[0].color.float32[0] = m_clearColor[0];
  values[0].color.float32[1] = m_clearColor[1];
  values[0].color.float32[2] = m_clearColor[2];
  values[0].color.float32[3] = m_clearColor[3];
  values[1].depthStencil.depth = m_clearDepth;
  values[1].depthStencil.stencil = m_clearStencil;
  VkRenderPassBeginInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  info.renderPass = pass->render_pass;
  info.framebuffer = ctx->framebuffers[frameIndex];
  info.renderArea.extent = {ctx->swapchain->width, ctx->swapchain->height};
  info.clearValueCount = clear ? 2 : 0;
  info.pClearValues = clear ? values : nullptr;
  // The contents value decides what may follow in the pass: inline allows draws recorded directly,
  // while the secondary setting allows only executing secondary lists.
  ctx->vk.vkCmdBeginRenderPass(rec->command_buffer, &info,
                               static_cast<VkSubpassContents>(contents));
  return true;
}

bool VulkanPLugin::command_list_render_pass_begin_frame(vorc::GpuCommandList* list, int frameIndex,
                                                        unsigned char contents) {
  VulkanGpuContext* ctx = list ? gpu_context_by_id_get(list->get_id()) : nullptr;
  return ctx && render_pass_begin(list, ctx->rp1, frameIndex, contents, true);
}

bool VulkanPLugin::command_list_render_pass_begin_clear_values(vorc::GpuCommandList* list,
                                                               const float* clear, int frameIndex,
                                                               unsigned char contents) {
  VulkanGpuContext* ctx = list ? gpu_context_by_id_get(list->get_id()) : nullptr;
  // Checked before the clear values are stored, so a list without a record leaves them unchanged.
  if (!ctx || !vk_command_list_record(list)) return false;
  // A null array selects rp2 and passes no clear values, which is valid only while none of that
  // pass's attachments is cleared on load.
  if (!clear) return render_pass_begin(list, ctx->rp2, frameIndex, contents, false);
  // The array holds five floats, colour first and depth last: {0, 0, 0, 1, 1} is opaque black at
  // depth 1. They are stored, not just used once, so later passes begun with
  // command_list_render_pass_begin clear to them too, with stencil 0.
  for (int i = 0; i < 4; ++i) m_clearColor[i] = clear[i];
  m_clearDepth = clear[4];
  m_clearStencil = 0;
  return render_pass_begin(list, ctx->rp1, frameIndex, contents, true);
}

bool VulkanPLugin::command_list_render_pass_begin(vorc::GpuCommandList* list,
                                                  unsigned char contents) {
  VulkanGpuContext* ctx = list ? gpu_context_by_id_get(list->get_id()) : nullptr;
  if (!ctx || !ctx->swapchain) return false;
  // Uses the swapchain's current image, so the image must have been acquired before this is
  // recorded.
  return render_pass_begin(list, ctx->rp1, static_cast<int>(ctx->swapchain->current_image),
                           contents, true);
}

bool VulkanPLugin::command_list_render_pass_end(vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) return false;
  ctx->vk.vkCmdEndRenderPass(rec->command_buffer);
  return true;
}

// rp1 and rp2 already leave the image in PRESENT_SRC: the barrier only makes
// the colour writes available to presentation.
bool VulkanPLugin::command_list_present_barrier(vorc::GpuCommandList* list) {
  // Belongs after command_list_render_pass_end: inside a pass, Vulkan allows only barriers that
  // the pass declares as self-dependencies, and none that involve presentation this way.
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx || !ctx->swapchain) return false;
  const VkImageMemoryBarrier b = vk_image_memory_barrier(
      ctx->swapchain->images[ctx->swapchain->current_image].image,
      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_MEMORY_READ_BIT,
      VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
      {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1});
  // Ending at the bottom of the pipe holds back no later work on the queue; the present itself is
  // ordered by the render_complete semaphore.
  ctx->vk.vkCmdPipelineBarrier(rec->command_buffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                               VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0, nullptr, 1,
                               &b);
  return true;
}

bool VulkanPLugin::command_list_execute(vorc::GpuCommandList* list,
                                        vorc::GpuCommandList* secondary) {
  VulkanCommandList* rec = vk_command_list_record(list);
  VulkanCommandList* sec = vk_command_list_record(secondary);
  if (!rec || !sec || !rec->command_buffer || !sec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) return false;
  // The secondary must already be closed, and as it continues a render pass, the primary must be
  // inside one begun for secondary contents.
  ctx->vk.vkCmdExecuteCommands(rec->command_buffer, 1, &sec->command_buffer);
  return true;
}

bool VulkanPLugin::command_list_execute_secondaries(vorc::GpuCommandList* list) {
  VulkanCommandList* rec = vk_command_list_record(list);
  if (!rec || !rec->command_buffer) return false;
  VulkanGpuContext* ctx = gpu_context_by_id_get(list->get_id());
  if (!ctx) return false;
  std::vector<VkCommandBuffer> buffers;
  // Buffers run in the order the lists were created, since creation appends and removal keeps the
  // order. Every secondary that still has a buffer is included, so each must be recorded and
  // closed beforehand.
  for (vorc::GpuCommandList* s : ctx->secondary_lists)
    if (VulkanCommandList* sr = vk_command_list_record(s))
      if (sr->command_buffer) buffers.push_back(sr->command_buffer);
  // Vulkan does not accept a count of zero, so an empty set records nothing and still counts as
  // success.
  if (!buffers.empty())
    ctx->vk.vkCmdExecuteCommands(rec->command_buffer, static_cast<uint32_t>(buffers.size()),
                                 buffers.data());
  return true;
}

void VulkanPLugin::record_draw(uint32_t count, uint32_t instances, uint32_t first) {
  VulkanGpuContext* ctx = context_of(nullptr);
  // With no context, no current list or a freed buffer the draw is dropped silently. Otherwise the
  // list must be inside a render pass with a pipeline bound.
  VulkanCommandList* rec = ctx ? vk_command_list_record(ctx->current_list) : nullptr;
  if (!rec || !rec->command_buffer) return;
  ctx->vk.vkCmdDraw(rec->command_buffer, count, instances, first, 0);
}

// Takes the count before the first vertex, the reverse of the two variants below: draw_arrays(6,
// 3) and draw_arrays_range(0, 3, 6) both draw vertices 3 to 8.
void VulkanPLugin::draw_arrays(int count, int first) {
  record_draw(static_cast<uint32_t>(count), 1, static_cast<uint32_t>(first));
}

void VulkanPLugin::draw_arrays_range(int, int first, int count) {
  record_draw(static_cast<uint32_t>(count), 1, static_cast<uint32_t>(first));
}

// The unnamed first argument is ignored, as in draw_arrays_range; in Vulkan the primitive type
// comes from the pipeline. Instances are numbered from 0.
void VulkanPLugin::draw_arrays_instanced(int, int first, int count, int instances) {
  record_draw(static_cast<uint32_t>(count), static_cast<uint32_t>(instances),
              static_cast<uint32_t>(first));
}

// ---------------------------------------------------------------------------
// Viewport and scissor, on the current list of the GPU's context

void VulkanPLugin::set_viewport(vorc::RendererGpu* gpu, int x, int y, int width, int height) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx) return;
  if (VulkanCommandList* rec = vk_command_list_record(ctx->current_list)) {
    // Vulkan puts the origin at the top left with y pointing down, and the values go through
    // unflipped. Depth is mapped to the full 0 to 1 range.
    VkViewport vp = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                     static_cast<float>(height), 0.0f, 1.0f};
    ctx->vk.vkCmdSetViewport(rec->command_buffer, 0, 1, &vp);
  }
  // Stored even when no list is current, so get_viewport returns the last request. Opening a list
  // does not replay it, and viewport state does not carry over between command buffers, so it has
  // to be set again after each open.
  ctx->viewport[0] = x;
  ctx->viewport[1] = y;
  ctx->viewport[2] = width;
  ctx->viewport[3] = height;
}

void VulkanPLugin::get_viewport(vorc::RendererGpu* gpu, int* x, int* y, int* width, int* height) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx) return;
  if (x) *x = ctx->viewport[0];
  if (y) *y = ctx->viewport[1];
  if (width) *width = ctx->viewport[2];
  if (height) *height = ctx->viewport[3];
}

// Hands out the context's own array, not a copy. Writing through it changes what get_viewport
// reports but records nothing, and the pointer is good only while the context exists.
int* VulkanPLugin::get_viewport_ptr(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  return ctx ? ctx->viewport : nullptr;
}

void VulkanPLugin::set_scissor(vorc::RendererGpu* gpu, int x, int y, int width, int height) {
  VulkanGpuContext* ctx = context_of(gpu);
  VulkanCommandList* rec = ctx ? vk_command_list_record(ctx->current_list) : nullptr;
  // Unlike the viewport, the scissor is not remembered: set without a current list, it is lost.
  if (!rec) return;
  VkRect2D rect = {{x, y}, {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}};
  ctx->vk.vkCmdSetScissor(rec->command_buffer, 0, 1, &rect);
}

void VulkanPLugin::set_viewport_scissor(vorc::RendererGpu* gpu, int x, int y, int width,
                                        int height) {
  set_viewport(gpu, x, y, width, height);
  set_scissor(gpu, x, y, width, height);
}

// ---------------------------------------------------------------------------
// Clear values, used by the next render pass that clears ("rp1")

void VulkanPLugin::set_clear_color_vec4(const float* rgba) {
  // A null array leaves the stored colour as it is.
  if (rgba) set_clear_color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void VulkanPLugin::set_clear_color(float r, float g, float b, float a) {
  // These members belong to the plugin and not to a context, so one set of clear values serves all
  // GPUs.
  m_clearColor[0] = r;
  m_clearColor[1] = g;
  m_clearColor[2] = b;
  m_clearColor[3] = a;
}

void VulkanPLugin::set_clear_depth(float depth) { m_clearDepth = depth; }

void VulkanPLugin::set_clear_stencil(int stencil) { m_clearStencil = static_cast<uint32_t>(stencil); }

void VulkanPLugin::set_clear_color_depth_vec4(const float* rgba, float depth) {
  if (rgba) set_clear_color_depth(rgba[0], rgba[1], rgba[2], rgba[3], depth);
}

void VulkanPLugin::set_clear_color_depth(float r, float g, float b, float a, float depth) {
  // Resets the stencil value as well: after set_clear_stencil(5), this call brings it back to 0.
  // Call set_clear_stencil afterwards if another value is needed.
  set_clear_color_depth_stencil(r, g, b, a, depth, 0);
}

void VulkanPLugin::set_clear_color_depth_stencil(float r, float g, float b, float a, float depth,
                                                 int stencil) {
  set_clear_color(r, g, b, a);
  m_clearDepth = depth;
  m_clearStencil = static_cast<uint32_t>(stencil);
  m_clearExtra[0] = m_clearExtra[1] = 0;
}
