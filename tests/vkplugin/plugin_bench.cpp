// Clear-and-present frames per second at 600 x 600: the plug-in driven as a
// host drives it, against a bare Vulkan loop of this program's own with the
// same swapchain choices (present mode, image count, format, usage) and the
// same colour-and-depth clearing pass. Not a test: run by hand, e.g.
//   scripts/wine-run.sh build/win64/tests/vkplugin/host/vkplugin_bench.exe [seconds [rounds]]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "VulkanChoosers.h"
#include "WindowHost.h"

static const int kSize = 600;

// Seconds since an arbitrary start, so just the difference between two calls means anything.
static double now_s() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Returns the frame rate, or -1 when the plug-in cannot be loaded or the session cannot be opened;
// a measured rate is never negative.
static double run_plugin(HWND hwnd, double seconds) {
  PluginLib plugin;
  if (!plugin.ok()) return -1.0;
  Session s(plugin.r, hwnd);
  if (!s.open(0)) return -1.0;
  plugin.r->set_clear_color(0.2f, 0.4f, 0.6f, 1.0f);
  // Ten frames run before the clock starts, which keeps first-use costs out of the rate. run_bare
  // does the same.
  for (int i = 0; i < 10; ++i) s.frame();
  int frames = 0;
  const double start = now_s();
  while (now_s() - start < seconds) {
    if (s.frame()) ++frames;
    // Window messages are handled inside the timed loop, in both runs, so their cost falls on each
    // side of the comparison.
    TestWindow::pump();
  }
  // The clock is read again because the last frame runs past the requested time; dividing by
  // seconds itself would overstate the rate.
  const double fps = frames / (now_s() - start);
  s.close();
  return fps;
}

// The bare loop: one instance, device, swapchain, pass, framebuffer, command
// buffer and fence per image, re-recorded every frame as the plug-in does.
struct Bare {
  HMODULE lib = nullptr;
  PFN_vkGetInstanceProcAddr gipa = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  // Looks a function up for the current instance, so it is called once instance is set. The cast
  // to T is unchecked: the name and the type have to agree, which the IP macro ensures by making
  // both from one token.
  template <typename T> T ip(const char* n) { return reinterpret_cast<T>(gipa(instance, n)); }
#define BARE_FN(fn) PFN_##fn fn = nullptr;
  BARE_FN(vkCreateDevice) BARE_FN(vkGetDeviceProcAddr)
#undef BARE_FN
};

static double run_bare(HWND hwnd, double seconds) {
  Bare b;
  b.lib = LoadLibraryA("vulkan-1.dll");
  if (!b.lib) return -1.0;
  // The step through void* keeps compilers from warning about a cast between unrelated function
  // types.
  b.gipa = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
      reinterpret_cast<void*>(GetProcAddress(b.lib, "vkGetInstanceProcAddr")));
  const char* iext[] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_WIN32_SURFACE_EXTENSION_NAME};
  VkApplicationInfo app = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_MAKE_VERSION(1, 0, 0);
  VkInstanceCreateInfo ici = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  ici.enabledExtensionCount = 2;
  ici.ppEnabledExtensionNames = iext;
  // vkCreateInstance is looked up with a null instance, since none exists yet.
  auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(b.gipa(nullptr, "vkCreateInstance"));
  if (createInstance(&ici, nullptr, &b.instance) != VK_SUCCESS) return -1.0;
#define IP(fn) auto fn = b.ip<PFN_##fn>(#fn)
  IP(vkEnumeratePhysicalDevices); IP(vkCreateWin32SurfaceKHR); IP(vkDestroySurfaceKHR);
  IP(vkGetPhysicalDeviceSurfaceCapabilitiesKHR); IP(vkGetPhysicalDeviceSurfaceFormatsKHR);
  IP(vkGetPhysicalDeviceSurfacePresentModesKHR); IP(vkGetPhysicalDeviceFormatProperties);
  IP(vkGetPhysicalDeviceMemoryProperties); IP(vkCreateDevice); IP(vkGetDeviceProcAddr);
  IP(vkDestroyInstance);
#undef IP
  // n goes in as the capacity of the output, so the call returns the first physical device even
  // when there are several.
  uint32_t n = 1;
  VkPhysicalDevice pd = VK_NULL_HANDLE;
  vkEnumeratePhysicalDevices(b.instance, &n, &pd);
  VkWin32SurfaceCreateInfoKHR sci = {VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR};
  sci.hinstance = GetModuleHandleW(nullptr);
  sci.hwnd = hwnd;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  vkCreateWin32SurfaceKHR(b.instance, &sci, nullptr, &surface);
  const float prio = 0.0f;
  // queueFamilyIndex stays zero from the initializer and has to match the family passed to
  // vkGetDeviceQueue below.
  VkDeviceQueueCreateInfo q = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  q.queueCount = 1;
  q.pQueuePriorities = &prio;
  const char* dext[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
  VkDeviceCreateInfo dci = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &q;
  dci.enabledExtensionCount = 1;
  dci.ppEnabledExtensionNames = dext;
  VkDevice dev = VK_NULL_HANDLE;
  if (vkCreateDevice(pd, &dci, nullptr, &dev) != VK_SUCCESS) return -1.0;
// Pointers obtained for the device skip the loader's per-call dispatch, which keeps that overhead
// out of the measured loop.
#define DP(fn) auto fn = reinterpret_cast<PFN_##fn>(vkGetDeviceProcAddr(dev, #fn))
  DP(vkGetDeviceQueue); DP(vkCreateSwapchainKHR); DP(vkGetSwapchainImagesKHR);
  DP(vkCreateImageView); DP(vkCreateImage); DP(vkGetImageMemoryRequirements);
  DP(vkAllocateMemory); DP(vkBindImageMemory); DP(vkCreateRenderPass); DP(vkCreateFramebuffer);
  DP(vkCreateCommandPool); DP(vkAllocateCommandBuffers); DP(vkCreateFence); DP(vkCreateSemaphore);
  DP(vkAcquireNextImageKHR); DP(vkWaitForFences); DP(vkResetFences); DP(vkBeginCommandBuffer);
  DP(vkCmdBeginRenderPass); DP(vkCmdEndRenderPass); DP(vkEndCommandBuffer); DP(vkQueueSubmit);
  DP(vkQueuePresentKHR); DP(vkDeviceWaitIdle); DP(vkDestroyDevice); DP(vkDestroySwapchainKHR);
  DP(vkDestroyImageView); DP(vkDestroyImage); DP(vkFreeMemory); DP(vkDestroyRenderPass);
  DP(vkDestroyFramebuffer); DP(vkDestroyCommandPool); DP(vkDestroyFence); DP(vkDestroySemaphore);
#undef DP
  VkQueue queue = VK_NULL_HANDLE;
  vkGetDeviceQueue(dev, 0, 0, &queue);

  // The plug-in's choices, from the same functions.
  VkSurfaceCapabilitiesKHR caps = {};
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(pd, surface, &caps);
  uint32_t fc = 0, mc = 0;
  // The first call gets the count and the second fills an array of that size; the present modes
  // and swapchain images are read in the same way.
  vkGetPhysicalDeviceSurfaceFormatsKHR(pd, surface, &fc, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(fc);
  vkGetPhysicalDeviceSurfaceFormatsKHR(pd, surface, &fc, formats.data());
  vkGetPhysicalDeviceSurfacePresentModesKHR(pd, surface, &mc, nullptr);
  std::vector<VkPresentModeKHR> modes(mc);
  vkGetPhysicalDeviceSurfacePresentModesKHR(pd, surface, &mc, modes.data());
  VkSurfaceFormatKHR format = {};
  vk_choose_surface_format(formats.data(), fc, &format);
  VkSwapchainCreateInfoKHR sw = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  sw.surface = surface;
  sw.minImageCount = vk_choose_image_count(caps);
  sw.imageFormat = format.format;
  sw.imageColorSpace = format.colorSpace;
  // The depth image, framebuffers and render area below take their size from this extent and not
  // from kSize, so they agree with the swapchain whatever vk_choose_extent returns.
  sw.imageExtent = vk_choose_extent(caps, kSize, kSize);
  sw.imageArrayLayers = 1;
  sw.imageUsage = vk_choose_swapchain_usage(caps);
  sw.preTransform = vk_choose_transform(caps);
  sw.compositeAlpha = vk_choose_composite_alpha(caps);
  sw.presentMode = vk_choose_present_mode(modes.data(), mc, false, 0);
  sw.clipped = VK_TRUE;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  vkCreateSwapchainKHR(dev, &sw, nullptr, &swapchain);
  // The driver may create more images than minImageCount asks for, so the real count is read back
  // and sizes the per-image arrays.
  uint32_t count = 0;
  vkGetSwapchainImagesKHR(dev, swapchain, &count, nullptr);
  std::vector<VkImage> images(count);
  vkGetSwapchainImagesKHR(dev, swapchain, &count, images.data());

  // features[i] belongs to kVkDepthCandidates[i]. The optimal-tiling features are the ones that
  // matter, as the depth image below leaves tiling at zero, which is VK_IMAGE_TILING_OPTIMAL.
  VkFormatFeatureFlags features[kVkDepthCandidateCount];
  for (int i = 0; i < kVkDepthCandidateCount; ++i) {
    VkFormatProperties fp = {};
    vkGetPhysicalDeviceFormatProperties(pd, kVkDepthCandidates[i], &fp);
    features[i] = fp.optimalTilingFeatures;
  }
  VkFormat depthFormat = VK_FORMAT_D32_SFLOAT;
  vk_choose_depth_format(features, &depthFormat);
  // One depth image is shared by the framebuffers of all swapchain images. Each pass clears it on
  // load, so no frame needs the depth of an earlier one.
  VkImageCreateInfo di = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  di.imageType = VK_IMAGE_TYPE_2D;
  di.format = depthFormat;
  di.extent = {sw.imageExtent.width, sw.imageExtent.height, 1};
  di.mipLevels = di.arrayLayers = 1;
  di.samples = VK_SAMPLE_COUNT_1_BIT;
  di.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  VkImage depth = VK_NULL_HANDLE;
  vkCreateImage(dev, &di, nullptr, &depth);
  VkMemoryRequirements req = {};
  vkGetImageMemoryRequirements(dev, depth, &req);
  VkPhysicalDeviceMemoryProperties mp = {};
  vkGetPhysicalDeviceMemoryProperties(pd, &mp);
  VkMemoryAllocateInfo ai = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  ai.allocationSize = req.size;
  vk_choose_memory_type(mp, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &ai.memoryTypeIndex);
  VkDeviceMemory depthMem = VK_NULL_HANDLE;
  vkAllocateMemory(dev, &ai, nullptr, &depthMem);
  // Memory has to be bound before a view of the image is created.
  vkBindImageMemory(dev, depth, depthMem, 0);
  VkImageViewCreateInfo vi = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vi.image = depth;
  vi.format = depthFormat;
  vi.subresourceRange = {vk_depth_aspect(depthFormat), 0, 1, 0, 1};
  VkImageView depthView = VK_NULL_HANDLE;
  vkCreateImageView(dev, &vi, nullptr, &depthView);

  // Zeroing leaves initialLayout at VK_IMAGE_LAYOUT_UNDEFINED, which lets the old contents be
  // dropped; that suits attachments that are cleared on load.
  VkAttachmentDescription att[2] = {};
  att[0].format = format.format;
  att[0].samples = VK_SAMPLE_COUNT_1_BIT;
  att[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  att[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  att[0].finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  // Depth takes over the clear, store and sample settings of the colour attachment; its format and
  // final layout are then replaced.
  att[1] = att[0];
  att[1].format = depthFormat;
  att[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  // Index 0 is colour and 1 is depth. The framebuffer's views and the clear values must keep this
  // order.
  VkAttachmentReference cref = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkAttachmentReference dref = {1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub = {};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &cref;
  sub.pDepthStencilAttachment = &dref;
  // The source stage is the one at which the submit waits for the acquire semaphore. That holds
  // the image's layout change back until the presentation engine has handed the image over.
  VkSubpassDependency dep = {VK_SUBPASS_EXTERNAL, 0, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                             VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0,
                             VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, 0};
  VkRenderPassCreateInfo rpi = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  rpi.attachmentCount = 2;
  rpi.pAttachments = att;
  rpi.subpassCount = 1;
  rpi.pSubpasses = &sub;
  rpi.dependencyCount = 1;
  rpi.pDependencies = &dep;
  VkRenderPass pass = VK_NULL_HANDLE;
  vkCreateRenderPass(dev, &rpi, nullptr, &pass);

  VkCommandPoolCreateInfo cpi = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // With this flag vkBeginCommandBuffer resets a buffer implicitly; without it the buffers could
  // not be recorded again one by one.
  cpi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  VkCommandPool pool = VK_NULL_HANDLE;
  vkCreateCommandPool(dev, &cpi, nullptr, &pool);
  std::vector<VkImageView> views(count);
  std::vector<VkFramebuffer> fbs(count);
  std::vector<VkCommandBuffer> cmds(count);
  std::vector<VkFence> fences(count);
  VkCommandBufferAllocateInfo cai = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cai.commandPool = pool;
  cai.commandBufferCount = count;
  vkAllocateCommandBuffers(dev, &cai, cmds.data());
  for (uint32_t i = 0; i < count; ++i) {
    // vi is reused from the depth view: image, format and range change, while the 2D view type
    // carries over.
    vi.image = images[i];
    vi.format = format.format;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCreateImageView(dev, &vi, nullptr, &views[i]);
    VkImageView both[2] = {views[i], depthView};
    VkFramebufferCreateInfo fbi = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    fbi.renderPass = pass;
    fbi.attachmentCount = 2;
    fbi.pAttachments = both;
    fbi.width = sw.imageExtent.width;
    fbi.height = sw.imageExtent.height;
    fbi.layers = 1;
    vkCreateFramebuffer(dev, &fbi, nullptr, &fbs[i]);
    VkFenceCreateInfo fi = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // Created signalled because each image's first frame waits on its fence before anything was
    // submitted with it; an unsignalled fence would block there forever.
    fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    vkCreateFence(dev, &fi, nullptr, &fences[i]);
  }
  VkSemaphoreCreateInfo si = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore acquired = VK_NULL_HANDLE, rendered = VK_NULL_HANDLE;
  vkCreateSemaphore(dev, &si, nullptr, &acquired);
  vkCreateSemaphore(dev, &si, nullptr, &rendered);

  auto frame = [&]() {
    uint32_t idx = 0;
    // Errors are negative, while VK_SUBOPTIMAL_KHR is positive and lets the frame go on. On an
    // error the frame ends before its fence is reset, so a later wait on that fence cannot hang.
    if (vkAcquireNextImageKHR(dev, swapchain, UINT64_MAX, acquired, VK_NULL_HANDLE, &idx) < 0)
      return false;
    // Waits until the last submission for this image has finished, since its command buffer is
    // about to be recorded again. The reset must come after this wait and before the submit, which
    // needs an unsignalled fence.
    vkWaitForFences(dev, 1, &fences[idx], VK_TRUE, UINT64_MAX);
    vkResetFences(dev, 1, &fences[idx]);
    VkCommandBufferBeginInfo bi = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    vkBeginCommandBuffer(cmds[idx], &bi);
    VkClearValue cv[2];
    // The same colour that run_plugin sets, so both loops clear to equal values.
    cv[0].color = {{0.2f, 0.4f, 0.6f, 1.0f}};
    cv[1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo rbi = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    rbi.renderPass = pass;
    rbi.framebuffer = fbs[idx];
    rbi.renderArea.extent = sw.imageExtent;
    rbi.clearValueCount = 2;
    rbi.pClearValues = cv;
    // Nothing is drawn: beginning the pass performs the clears, and ending it stores the results
    // and moves the image to its present layout.
    vkCmdBeginRenderPass(cmds[idx], &rbi, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdEndRenderPass(cmds[idx]);
    vkEndCommandBuffer(cmds[idx]);
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &acquired;
    submit.pWaitDstStageMask = &stage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmds[idx];
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &rendered;
    // The fence signals when this submission completes, which is what the next frame on the same
    // image waits for.
    vkQueueSubmit(queue, 1, &submit, fences[idx]);
    VkPresentInfoKHR pi = {VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &rendered;
    pi.swapchainCount = 1;
    pi.pSwapchains = &swapchain;
    pi.pImageIndices = &idx;
    // A suboptimal present still counts as a frame; an error does not.
    return vkQueuePresentKHR(queue, &pi) >= 0;
  };
  for (int i = 0; i < 10; ++i) frame();
  int frames = 0;
  const double start = now_s();
  while (now_s() - start < seconds) {
    if (frame()) ++frames;
    TestWindow::pump();
  }
  // Taken before vkDeviceWaitIdle, so neither the final wait nor the teardown lowers the rate.
  // run_plugin likewise computes its rate before closing the session.
  const double fps = frames / (now_s() - start);

  // The last frames may still be running, and objects in use must not be destroyed. After this
  // wait, objects go before what they depend on: framebuffers before views, the swapchain before
  // the device and surface, the instance near the end.
  vkDeviceWaitIdle(dev);
  for (uint32_t i = 0; i < count; ++i) {
    vkDestroyFramebuffer(dev, fbs[i], nullptr);
    vkDestroyImageView(dev, views[i], nullptr);
    vkDestroyFence(dev, fences[i], nullptr);
  }
  vkDestroySemaphore(dev, acquired, nullptr);
  vkDestroySemaphore(dev, rendered, nullptr);
  // Destroying the pool also frees its command buffers. The swapchain's images are not destroyed
  // one by one either, as they belong to the swapchain.
  vkDestroyCommandPool(dev, pool, nullptr);
  vkDestroyRenderPass(dev, pass, nullptr);
  vkDestroyImageView(dev, depthView, nullptr);
  vkDestroyImage(dev, depth, nullptr);
  vkFreeMemory(dev, depthMem, nullptr);
  vkDestroySwapchainKHR(dev, swapchain, nullptr);
  vkDestroyDevice(dev, nullptr);
  vkDestroySurfaceKHR(b.instance, surface, nullptr);
  vkDestroyInstance(b.instance, nullptr);
  // Unloaded last, because the function pointers used above lead into this library.
  FreeLibrary(b.lib);
  // Prints the choices actually in effect; count is the number of images created, which can exceed
  // the minimum requested.
  printf("bare loop: %u images, present mode %d, format %d, usage 0x%x\n", count,
         static_cast<int>(sw.presentMode), static_cast<int>(format.format),
         static_cast<unsigned>(sw.imageUsage));
  return fps;
}

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 5.0;
  // At least one round is forced, since the medians index into the vectors. An argument that is
  // not a number becomes 0 through atoi and so gives one round.
  const int rounds = std::max(1, argc > 2 ? atoi(argv[2]) : 5);
  TestWindow win(kSize, kSize);
  // Alternate the two so that a drifting machine load hits both alike; the
  // medians of the rounds are the result.
  std::vector<double> plugins, bares;
  for (int round = 0; round < rounds; ++round) {
    // Each run builds and tears down its own swapchain before the other starts, as a window cannot
    // serve two swapchains at once.
    const double p = run_plugin(win.hwnd, seconds);
    const double b = run_bare(win.hwnd, seconds);
    printf("round %d: plug-in %.1f fps, bare loop %.1f fps\n", round + 1, p, b);
    plugins.push_back(p);
    bares.push_back(b);
  }
  std::sort(plugins.begin(), plugins.end());
  std::sort(bares.begin(), bares.end());
  // With 5 rounds this is index 2, the middle value; with 4 it is also index 2, the upper of the
  // two middle values and not their average.
  const double plugin = plugins[plugins.size() / 2], bare = bares[bares.size() / 2];
  // The ratio is printed as 0 when the bare median is not positive, as with the -1 of a failed
  // run.
  printf("clear and present at %dx%d, medians: plug-in %.1f fps, bare loop %.1f fps, "
         "plug-in/bare %.3f\n",
         kSize, kSize, plugin, bare, bare > 0 ? plugin / bare : 0.0);
  return 0;
}
