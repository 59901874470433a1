// Render windows, their presentation surfaces, and the swapchain of a GPU
// context: creation, per-frame acquire and present, and the rebuild when the
// window's size changes.

#include "VulkanChoosers.h"
#include "VulkanPLugin.h"

#include <algorithm>

// A driver answering more surface formats or present modes than this is not
// believed.
static const uint32_t kVkMaxSurfaceEntries = 256;
// Swapchain images are bounded like the frame fences that guard them.
static const uint32_t kVkMaxSwapchainImages = kVkFrameFences;

// Relies on renderer_data holding the VulkanWindowSurface that render_window_create put there. A
// null window gives a null record, so callers test one result for both cases.
static VulkanWindowSurface* surface_record(vorc::RenderWindow* window) {
  return window ? static_cast<VulkanWindowSurface*>(window->renderer_data) : nullptr;
}

// ---------------------------------------------------------------------------
// Windows

vorc::RenderWindow* VulkanPLugin::render_window_create() {
  vorc::RenderWindow* window = new vorc::RenderWindow();
  VulkanWindowSurface* ws = new VulkanWindowSurface();
  // May still be null at this point; vk_present_surface_create stores the context again once it
  // has made a surface from it.
  ws->instance_context = m_instanceContext;
  window->renderer_data = ws;
  m_renderWindows.push_back(window);
  set_current_render_window(window);
  return window;
}

// A swapchain made on the window keeps using its surface until its GPU is
// terminated.
bool VulkanPLugin::window_in_use(vorc::RenderWindow* window) const {
  if (!m_instanceContext) return false;
  for (const VulkanGpuDesc* desc : m_instanceContext->gpus)
    for (const VulkanGpuContext* ctx : desc->contexts)
      if (ctx->window == window && ctx->swapchain) return true;
  return false;
}

// Destroys the window's surface and gives its device context back.
void VulkanPLugin::render_window_release(vorc::RenderWindow* window) {
  VulkanWindowSurface* ws = surface_record(window);
  if (ws && ws->surface) {
    // A surface must be destroyed through the instance that made it, so the context stored in the
    // record is preferred over the plugin's current one.
    VulkanInstanceContext* ic = ws->instance_context ? ws->instance_context : m_instanceContext;
    if (ic && ic->instance && ic->vk.vkDestroySurfaceKHR)
      ic->vk.vkDestroySurfaceKHR(ic->instance, ws->surface, nullptr);
    ws->surface = VK_NULL_HANDLE;
  }
  window->surface_created = 0;
  // ReleaseDC needs the same hwnd that GetDC was given, so hwnd must still be unchanged here.
  if (window->dc) ReleaseDC(window->hwnd, window->dc);
  window->dc = nullptr;
}

bool VulkanPLugin::render_window_kill(vorc::RenderWindow* window) {
  // The pointer is looked up by value before anything reads through it, so a window that was
  // already killed and is no longer listed is turned away without being dereferenced.
  auto it = std::find(m_renderWindows.begin(), m_renderWindows.end(), window);
  if (!window || it == m_renderWindows.end()) return false;
  if (window_in_use(window)) {
    tracef_error("render_window_kill: the window still has a swapchain; terminate its GPU first.");
    return false;
  }
  m_renderWindows.erase(it);
  if (get_current_render_window() == window) set_current_render_window(nullptr);
  render_window_release(window);
  // The record goes before the window because surface_record reads it out of
  // window->renderer_data.
  delete surface_record(window);
  window->renderer_data = nullptr;
  delete window;
  return true;
}

bool VulkanPLugin::render_window_killall() {
  bool all = true;
  // A copy is walked because render_window_kill erases from m_renderWindows, which would
  // invalidate the iteration.
  const std::vector<vorc::RenderWindow*> windows = m_renderWindows;
  // The kill stands on the left of the && so that it runs for every window, even after an earlier
  // one was refused. Windows still in use stay listed, and the result is then false.
  for (vorc::RenderWindow* window : windows) all = render_window_kill(window) && all;
  if (all) set_current_render_window(nullptr);
  return all;
}

// Drops the surface alone: the window, its record and its device context stay, and
// vk_present_surface_create can make a new surface later. A window without a created surface
// counts as success.
bool VulkanPLugin::render_window_destroy_surface(vorc::RenderWindow* window) {
  VulkanWindowSurface* ws = surface_record(window);
  if (!ws) return false;
  if (!window->surface_created) return true;
  if (window_in_use(window)) {
    tracef_error("render_window_destroy_surface: the window still has a swapchain; terminate its "
                 "GPU first.");
    return false;
  }
  window->surface_created = 0;
  // surface_created can be set without a handle through render_window_mark_surface_created, so the
  // handle is checked separately from the flag.
  if (ws->surface) {
    VulkanInstanceContext* ic = ws->instance_context ? ws->instance_context : m_instanceContext;
    if (ic && ic->instance && ic->vk.vkDestroySurfaceKHR)
      ic->vk.vkDestroySurfaceKHR(ic->instance, ws->surface, nullptr);
    ws->surface = VK_NULL_HANDLE;
  }
  return true;
}

// Attaches the native window, settles the size and creates the surface. A window whose surface
// feeds a live swapchain is refused before anything is changed. The description is copied, and its
// vsync and no_immediate settings are read later, when a swapchain is made.
bool VulkanPLugin::render_window_init(vorc::RenderWindow* window,
                                      const vorc::RenderWindowDesc* desc, void*) {
  if (!window || !desc) return false;
  if (window->surface_created && window_in_use(window)) return false;
  if (window->dc) {
    // The old device context must go back before hwnd is overwritten below, since ReleaseDC needs
    // the pair that belongs together.
    ReleaseDC(window->hwnd, window->dc);
    window->dc = nullptr;
  }
  window->desc = *desc;
  // native_window points to the handle and is read once here; the description may leave it null,
  // which fails the call.
  window->hwnd = desc->native_window ? *desc->native_window : nullptr;
  if (!window->hwnd) return false;
  window->dc = GetDC(window->hwnd);
  int width = desc->width, height = desc->height;
  RECT rc;
  // One missing dimension replaces both: a request of 0 by 600 on a client area of 1280 by 720
  // gives 1280 by 720, not 1280 by 600. If GetClientRect fails, the requested values are passed on
  // unchanged.
  if ((width <= 0 || height <= 0) && GetClientRect(window->hwnd, &rc)) {
    width = rc.right - rc.left;
    height = rc.bottom - rc.top;
  }
  window->update_size(width, height);
  return vk_present_surface_create(window);
}

// Sets the flag without making a surface. From then on vk_present_surface_create returns true at
// once, while vk_swapchain_create still demands a real handle in the record.
vorc::RenderWindow* VulkanPLugin::render_window_mark_surface_created(vorc::RenderWindow* window) {
  if (window) window->surface_created = 1;
  return window;
}

// Does its work once: a window already flagged as created returns true without a second surface.
// On failure neither the record nor the flag is changed, so the call can be repeated.
bool VulkanPLugin::vk_present_surface_create(vorc::RenderWindow* window) {
  if (!window) return false;
  if (window->surface_created) return true;
  VulkanWindowSurface* ws = surface_record(window);
  if (!ws) return false;
  VulkanInstanceContext* ic = m_instanceContext;
  if (!ic || !ic->instance || !ic->vk.vkCreateWin32SurfaceKHR) return false;
  VkWin32SurfaceCreateInfoKHR info = {VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR};
  info.hinstance = GetModuleHandleW(nullptr);
  info.hwnd = window->hwnd;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkResult r = ic->vk.vkCreateWin32SurfaceKHR(ic->instance, &info, nullptr, &surface);
  if (r != VK_SUCCESS) {
    tracef_error("unable to create the render window present surface - (err: %s).",
                 vk_result_to_string(r));
    return false;
  }
  if (!surface) {
    tracef_error("unable to create the render window present surface - vkCreateWin32SurfaceKHR "
                 "returned VK_SUCCESS but present surface is still NULL.");
    return false;
  }
  ws->surface = surface;
  // Remembered so that the surface is later destroyed through the same instance.
  ws->instance_context = ic;
  window->surface_created = 1;
  return true;
}

// ---------------------------------------------------------------------------
// Swapchain

static void destroy_swapchain_record(VulkanGpuContext* ctx, VulkanSwapchain* sc) {
  for (const VulkanSwapchainImage& img : sc->images)
    if (img.view) ctx->vk.vkDestroyImageView(ctx->device, img.view, nullptr);
  if (sc->swapchain) ctx->vk.vkDestroySwapchainKHR(ctx->device, sc->swapchain, nullptr);
  delete sc;
}

// Does not wait for the GPU and does not remove framebuffers; the caller sees to both beforehand.
void VulkanPLugin::vk_swapchain_destroy(VulkanGpuContext* ctx) {
  if (!ctx || !ctx->swapchain) return;
  destroy_swapchain_record(ctx, ctx->swapchain);
  ctx->swapchain = nullptr;
  if (VulkanWindowSurface* ws = surface_record(ctx->window)) {
    // The cached surface answers go with the swapchain, so the next creation asks the driver
    // again.
    ws->formats.clear();
    ws->present_modes.clear();
  }
}

// Runs Vulkan's two-step enumeration: the first query gets the count, the second fills the array.
// A failed first query leaves out as it was, and a failed second one empties it.
template <typename T, typename Query>
static VkResult read_bounded(std::vector<T>& out, Query query) {
  uint32_t count = 0;
  VkResult r = query(&count, static_cast<T*>(nullptr));
  if (r != VK_SUCCESS) return r;
  if (count > kVkMaxSurfaceEntries) count = kVkMaxSurfaceEntries;
  out.assign(count, T{});
  if (count == 0) return VK_SUCCESS;
  r = query(&count, out.data());
  // VK_INCOMPLETE is expected when the count was cut: a driver that reports 300 entries is asked
  // for 256, and those 256 are kept.
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) {
    out.clear();
    return r;
  }
  // The list may have shrunk between the two queries, so the entries that were not written are
  // dropped.
  out.resize(count < out.size() ? count : out.size());
  return VK_SUCCESS;
}

// Builds a swapchain for the window and installs it in ctx, replacing the present one. The steps
// are: take the size from the surface, choose the settings, create the new swapchain with the old
// one handed over, destroy the old one, then wrap each image in a view. A failure after the old
// one has gone leaves ctx->swapchain null, so callers must check the result and not assume that
// the previous swapchain survived.
VulkanSwapchain* VulkanPLugin::vk_swapchain_create(VulkanGpuDesc* desc, VulkanGpuContext* ctx,
                                                   vorc::RenderWindow* window) {
  if (!desc || !ctx || !ctx->device || !window || !window->is_size_valid()) return nullptr;
  VulkanWindowSurface* ws = surface_record(window);
  if (!ws || !ws->surface) return nullptr;
  VulkanEntryPoints& vk = ctx->vk;
  const VkPhysicalDevice pd = ctx->physical_device;
  const VkSurfaceKHR surface = ws->surface;

  VkSurfaceCapabilitiesKHR caps = {};
  VkResult r = vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(pd, surface, &caps);
  if (r != VK_SUCCESS) {
    tracef_error("unable to create a swapchain (err: %s).", vk_result_to_string(r));
    return nullptr;
  }
  // A width of 0xFFFFFFFF means that the surface takes its size from the swapchain, so the
  // window's own size stands. Otherwise the surface decides and the window is corrected to match.
  if (caps.currentExtent.width != 0xFFFFFFFFu)
    window->update_size(static_cast<int>(caps.currentExtent.width),
                        static_cast<int>(caps.currentExtent.height));
  // A minimised window reports a 0 by 0 extent, and no swapchain can be made at that size.
  if (window->get_width() <= 0 || window->get_height() <= 0) return nullptr;

  // The lists are cached in the window's record, so a rebuild after a resize does not query them
  // again. They are cleared when creating the swapchain or reading its image count fails, and when
  // the swapchain is destroyed.
  if (ws->formats.empty())
    read_bounded(ws->formats, [&](uint32_t* n, VkSurfaceFormatKHR* p) {
      return vk.vkGetPhysicalDeviceSurfaceFormatsKHR(pd, surface, n, p);
    });
  if (ws->present_modes.empty())
    read_bounded(ws->present_modes, [&](uint32_t* n, VkPresentModeKHR* p) {
      return vk.vkGetPhysicalDeviceSurfacePresentModesKHR(pd, surface, n, p);
    });
  VkSurfaceFormatKHR format = {};
  if (!vk_choose_surface_format(ws->formats.data(), static_cast<uint32_t>(ws->formats.size()),
                                &format)) {
    tracef_error("unable to create a swapchain: the surface offers no format.");
    return nullptr;
  }

  const VkExtent2D extent = vk_choose_extent(caps, static_cast<uint32_t>(window->get_width()),
                                             static_cast<uint32_t>(window->get_height()));
  if (extent.width == 0 || extent.height == 0) return nullptr;
  // The chosen extent may differ from the requested size. It is written back because
  // swapchain_resize sizes the depth buffer and framebuffers from the window, and they must fit
  // these images.
  window->update_size(static_cast<int>(extent.width), static_cast<int>(extent.height));

  VkSwapchainCreateInfoKHR info = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = surface;
  info.minImageCount = vk_choose_image_count(caps);
  info.imageFormat = format.format;
  info.imageColorSpace = format.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = vk_choose_swapchain_usage(caps);
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = vk_choose_transform(caps);
  info.compositeAlpha = vk_choose_composite_alpha(caps);
  info.presentMode =
      vk_choose_present_mode(ws->present_modes.data(), static_cast<uint32_t>(ws->present_modes.size()),
                             window->desc.vsync != 0, window->desc.no_immediate);
  info.clipped = VK_TRUE;
  // Naming the old swapchain lets the driver reuse its resources, and the surface cannot carry a
  // second swapchain that has not been retired this way.
  info.oldSwapchain = ctx->swapchain ? ctx->swapchain->swapchain : VK_NULL_HANDLE;

  VkSwapchainKHR handle = VK_NULL_HANDLE;
  r = vk.vkCreateSwapchainKHR(ctx->device, &info, nullptr, &handle);
  if (r != VK_SUCCESS) {
    // The cached lists may be the reason for the failure, so the next attempt reads them afresh.
    ws->formats.clear();
    ws->present_modes.clear();
    tracef_error("unable to create a swapchain (err: %s).", vk_result_to_string(r));
    return nullptr;
  }

  // The old swapchain's images go now; the framebuffers made on their views
  // go first.
  if (ctx->swapchain) {
    // Frames in flight may still draw to the old images, so the device must be idle before their
    // framebuffers and views go.
    vk.vkDeviceWaitIdle(ctx->device);
    vk_framebuffers_cleanup(ctx);
    destroy_swapchain_record(ctx, ctx->swapchain);
    ctx->swapchain = nullptr;
  }

  VulkanSwapchain* sc = new VulkanSwapchain();
  sc->id = vorc::utils::gen_id();
  sc->swapchain = handle;
  sc->format = format.format;
  sc->width = extent.width;
  sc->height = extent.height;
  sc->usage = info.imageUsage;
  uint32_t count = 0;
  r = vk.vkGetSwapchainImagesKHR(ctx->device, handle, &count, nullptr);
  // The limit keeps every image index valid as an index into frame_fences and frame_pending. When
  // the call succeeded but the count is unusable, the message reports
  // VK_ERROR_INITIALIZATION_FAILED in place of a success code.
  if (r != VK_SUCCESS || count == 0 || count > kVkMaxSwapchainImages) {
    ws->formats.clear();
    ws->present_modes.clear();
    tracef_error("unable to get swapchain image count (err: %s).",
                 vk_result_to_string(r != VK_SUCCESS ? r : VK_ERROR_INITIALIZATION_FAILED));
    // Frees the new handle along with the record, which has no views yet.
    destroy_swapchain_record(ctx, sc);
    return nullptr;
  }
  std::vector<VkImage> images(count);
  r = vk.vkGetSwapchainImagesKHR(ctx->device, handle, &count, images.data());
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) count = 0;
  sc->image_count = count;
  sc->images.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    sc->images[i].image = images[i];
    VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = images[i];
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format.format;
    view.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                       VK_COMPONENT_SWIZZLE_A};
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    r = vk.vkCreateImageView(ctx->device, &view, nullptr, &sc->images[i].view);
    if (r != VK_SUCCESS) {
      // Nulled so that the cleanup below destroys just the views made in earlier rounds.
      sc->images[i].view = VK_NULL_HANDLE;
      tracef_error("unable to create an image view (%d) for the swapchain (err: %s).",
                   static_cast<int>(i), vk_result_to_string(r));
      destroy_swapchain_record(ctx, sc);
      return nullptr;
    }
  }
  tracef_debug("swapchain created ok.");
  ctx->swapchain = sc;
  // Together with ctx->swapchain this link is what window_in_use checks to keep the window and its
  // surface alive.
  ctx->window = window;
  return sc;
}

// ---------------------------------------------------------------------------
// Per frame

static bool wait_fence(VulkanGpuContext* ctx, int index) {
  if (index < 0 || index >= kVkFrameFences || !ctx->frame_fences[index]) return false;
  ctx->vk.vkWaitForFences(ctx->device, 1, &ctx->frame_fences[index], VK_TRUE, UINT64_MAX);
  ctx->frame_pending[index] = false;
  return true;
}

// A present_complete signal that no submission waited on (a frame acquired
// and then dropped) is consumed by an empty batch, so that the next acquire
// may signal the semaphore again.
static void drain_present_wait(VulkanGpuContext* ctx) {
  if (!ctx->present_wait_pending) return;
  const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
  VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.waitSemaphoreCount = 1;
  // The batch holds no command buffers; its sole effect is to wait on the semaphore and so
  // unsignal it.
  submit.pWaitSemaphores = &ctx->present_complete;
  submit.pWaitDstStageMask = &stage;
  ctx->vk.vkQueueSubmit(ctx->graphics_queue, 1, &submit, VK_NULL_HANDLE);
  ctx->present_wait_pending = false;
}

// Starts a frame: it takes the next image, waits until earlier work that guards it has finished,
// and clears the semaphores of the shared submit_info. A window argument is optional and just has
// its size checked here; the swapchain comes from the GPU's current context. False means that the
// frame must not be drawn.
bool VulkanPLugin::swapchain_acquire_image(vorc::RendererGpu* gpu, vorc::RenderWindow* window) {
  VulkanGpuDesc* desc = desc_of(gpu);
  if (!desc) return false;
  if (window && !window->is_size_valid()) return false;
  VulkanGpuContext* ctx = desc->current_context;
  if (!ctx || !ctx->swapchain || !ctx->present_complete) return false;
  // Must come before the acquire, which signals present_complete and may not be given a semaphore
  // that is still signalled.
  drain_present_wait(ctx);

  uint32_t index = 0;
  // Blocks without a time limit until an image is free. VK_SUBOPTIMAL_KHR still delivers an image,
  // so the frame goes on and the rebuild is left to swapchain_present.
  VkResult r = ctx->vk.vkAcquireNextImageKHR(ctx->device, ctx->swapchain->swapchain, UINT64_MAX,
                                             ctx->present_complete, VK_NULL_HANDLE, &index);
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
    // Nothing was acquired and present_complete will not be signalled: the
    // frame cannot be drawn. A swapchain that no longer fits is rebuilt for
    // the next frame.
    tracef_error("swapchain_acquire_image failed (err: %s).", vk_result_to_string(r));
    if (r == VK_ERROR_OUT_OF_DATE_KHR) swapchain_resize(gpu, window ? window : ctx->window);
    return false;
  }
  if (index >= ctx->swapchain->image_count) {
    tracef_error("swapchain_acquire_image: image index %u out of range.", index);
    return false;
  }
  // Remembered for swapchain_present, which shows this image.
  ctx->swapchain->current_image = index;
  // The semaphore now has a signal to consume. If the flag is still set when the frame ends,
  // swapchain_present waits on it, or the next acquire drains it.
  ctx->present_wait_pending = true;

  // Fences are kept per image, not per frame number. If image 1 comes back while frame_pending[1]
  // is set, its previous rendering has not been waited for yet and the wait happens here.
  const int frame = static_cast<int>(index);
  if (frame < kVkFrameFences && ctx->frame_pending[frame]) {
    wait_fence(ctx, frame);
    ctx->last_submitted_list = nullptr;
  } else if (ctx->last_submitted_list) {
    // When this image has nothing pending, the last submitted list is waited for instead, through
    // the fence slot it was armed with. A negative armed_frame means there is no slot to wait on.
    VulkanCommandList* rec = vk_command_list_record(ctx->last_submitted_list);
    if (rec && rec->armed_frame >= 0 && ctx->frame_pending[rec->armed_frame])
      wait_fence(ctx, rec->armed_frame);
    ctx->last_submitted_list = nullptr;
  }
  // Semaphores left from the previous frame must not leak into the first submission of this one,
  // as waiting on one that nobody signals would hang the queue.
  ctx->submit_info.waitSemaphoreCount = 0;
  ctx->submit_info.pWaitSemaphores = nullptr;
  ctx->submit_info.signalSemaphoreCount = 0;
  ctx->submit_info.pSignalSemaphores = nullptr;
  return true;
}

bool VulkanPLugin::swapchain_acquire_image_fwd(vorc::RendererGpu* gpu, vorc::RenderWindow* window) {
  return swapchain_acquire_image(gpu, window);
}

// Shows the image taken by swapchain_acquire_image, on the graphics queue, and rebuilds the
// swapchain when it no longer fits the window. The result tells whether the frame was shown or,
// for an out-of-date swapchain, whether the rebuild worked.
bool VulkanPLugin::swapchain_present(vorc::RendererGpu* gpu, vorc::RenderWindow* window) {
  VulkanGpuDesc* desc = desc_of(gpu);
  if (!desc) return false;
  if (window && !window->is_size_valid()) return false;
  VulkanGpuContext* ctx = desc->current_context;
  if (!ctx || !ctx->swapchain) return false;

  // Presentation waits for the last submission of the frame; a frame
  // presented without any submission waits for its acquire.
  VkSemaphore wait = VK_NULL_HANDLE;
  if (ctx->render_signalled) wait = ctx->render_complete;
  else if (ctx->present_wait_pending) wait = ctx->present_complete;
  VkPresentInfoKHR info = {VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  info.waitSemaphoreCount = wait ? 1 : 0;
  info.pWaitSemaphores = wait ? &wait : nullptr;
  info.swapchainCount = 1;
  info.pSwapchains = &ctx->swapchain->swapchain;
  info.pImageIndices = &ctx->swapchain->current_image;
  VkResult r = ctx->vk.vkQueuePresentKHR(ctx->graphics_queue, &info);
  // Clears the flag of the semaphore that this present waited on. That happens before the result
  // is examined because an out-of-date present consumes the wait as well.
  if (ctx->render_signalled) ctx->render_signalled = false;
  else ctx->present_wait_pending = false;

  if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) {
    // With no window given, the one the swapchain was made on is used.
    const bool rebuilt = swapchain_resize(gpu, window ? window : ctx->window);
    // A suboptimal image was still shown; an out-of-date one was not.
    return rebuilt || r == VK_SUBOPTIMAL_KHR;
  }
  if (r != VK_SUCCESS) {
    tracef_error("swapchain_present failed (err: %s).", vk_result_to_string(r));
    return false;
  }
  return true;
}

// Rebuilds the swapchain and everything sized or counted by it: depth buffer, render pass,
// framebuffers and the render targets' lists. Called from acquire and present when the swapchain
// is out of date, it stalls the whole device, so it is costly.
bool VulkanPLugin::swapchain_resize(vorc::RendererGpu* gpu, vorc::RenderWindow* window) {
  VulkanGpuDesc* desc = desc_of(gpu);
  if (!desc || !window || !desc->physical_device) return false;
  VulkanWindowSurface* ws = surface_record(window);
  VulkanGpuContext* ctx = desc->current_context;
  if (!ws || !ws->surface || !ctx || !ctx->device) return false;
  VkSurfaceCapabilitiesKHR caps = {};
  if (ctx->vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(desc->physical_device, ws->surface,
                                                         &caps) != VK_SUCCESS)
    return false;
  // A minimised window stops here, before anything is torn down, and the current swapchain stays
  // in place until a later call finds a real size.
  if (caps.currentExtent.width == 0 || caps.currentExtent.height == 0) return false;

  ctx->vk.vkDeviceWaitIdle(ctx->device);
  if (!vk_swapchain_create(desc, ctx, window)) return false;
  // Everything submitted has finished: no frame is pending any more.
  for (int i = 0; i < kVkFrameFences; ++i) ctx->frame_pending[i] = false;
  ctx->last_submitted_list = nullptr;
  // Read after vk_swapchain_create, which has just updated the window to the extent it really
  // used.
  const int width = window->get_width(), height = window->get_height();
  vk_depth_buffer_cleanup(ctx);
  vk_render_pass_cleanup(ctx);
  // If ctx had a swapchain before, vk_swapchain_create has already cleaned the framebuffers, so
  // this call must cope with finding none.
  vk_framebuffers_cleanup(ctx);
  // The order matters: framebuffers come last because Vulkan makes them for a render pass and its
  // attachments. The chain stops at the first step that fails.
  bool ok = vk_depth_buffer_init(desc, ctx, width, height) && vk_render_pass_init(ctx) &&
            vk_framebuffers_init(ctx, width, height);
  // Render targets keep one list per image of the new swapchain.
  ok = vk_render_targets_fit_swapchain(ctx) && ok;
  ctx->vk.vkDeviceWaitIdle(ctx->device);
  // Counted even if one of the rebuild steps failed, since the old swapchain is gone either way.
  // The early returns above leave the count alone.
  ctx->swapchain_resize_count++;
  return ok;
}

// ---------------------------------------------------------------------------
// Queries

bool VulkanPLugin::swapchain_advance_image_index(vorc::RendererGpu* gpu, int) {
  VulkanGpuDesc* desc = desc_of(gpu);
  VulkanGpuContext* ctx = desc ? desc->current_context : nullptr;
  if (!ctx || !ctx->swapchain || ctx->swapchain->image_count == 0) return false;
  ctx->swapchain->current_image = (ctx->swapchain->current_image + 1) % ctx->swapchain->image_count;
  return true;
}

int VulkanPLugin::swapchain_get_image_count(vorc::RendererGpu* gpu) {
  VulkanGpuDesc* desc = desc_of(gpu);
  VulkanGpuContext* ctx = desc ? desc->current_context : nullptr;
  return ctx && ctx->swapchain ? static_cast<int>(ctx->swapchain->image_count) : 0;
}

// Returns 0 both for the first image and when there is no swapchain; swapchain_get_image_count
// tells the two apart.
int VulkanPLugin::swapchain_get_image_index(vorc::RendererGpu* gpu) {
  VulkanGpuDesc* desc = desc_of(gpu);
  VulkanGpuContext* ctx = desc ? desc->current_context : nullptr;
  return ctx && ctx->swapchain ? static_cast<int>(ctx->swapchain->current_image) : 0;
}

// A missing context gives -1, which keeps it distinct from a context that has not been resized
// yet.
int VulkanPLugin::swapchain_get_resize_count(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  return ctx ? ctx->swapchain_resize_count : -1;
}

// Reports a resize once and then marks it as seen. With a count of 2 and a last seen value of 1
// the first call returns true and the next one false; several resizes between two calls are
// reported as one. Two callers polling the same GPU would take the news from each other.
bool VulkanPLugin::swapchain_check_resized(vorc::RendererGpu* gpu) {
  VulkanGpuContext* ctx = context_of(gpu);
  if (!ctx || ctx->swapchain_resize_count <= ctx->last_seen_resize_count) return false;
  ctx->last_seen_resize_count = ctx->swapchain_resize_count;
  return true;
}
