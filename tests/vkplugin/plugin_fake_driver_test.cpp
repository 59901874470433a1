// The renderer on the fake "vulkan-1.dll" beside this test: two GPUs of
// known vendors, failing instance creation, a loader that will not load, and
// a loader whose instance lookup finds nothing.

#include <gtest/gtest.h>

#include <windows.h>

#include "LogCapture.h"
#include "VulkanPLugin.h"

// Runs the renderer against a fake vulkan-1.dll whose behaviour each test picks through the
// FAKE_VULKAN_MODE environment variable, and checks the answers, the log lines and the fake's own
// counts of live objects. The fixture clears the mode before and after each test and takes its
// renderer down; some tests make a renderer per case instead. The counters live in the DLL, so a
// test that reads them after its renderer is gone holds a FakeLoaderRef from its first line.
typedef LONG(__cdecl* PFN_liveInstances)();

// Null removes the variable from the process environment, which puts the fake back to its ordinary
// two-GPU behaviour.
static void set_mode(const char* mode) { SetEnvironmentVariableA("FAKE_VULKAN_MODE", mode); }

// Returns 0 when the DLL is not loaded and -1 when the export is missing, so a fake without its
// counter cannot pass for one with nothing live. GetModuleHandleA adds no reference, so asking
// does not keep the library loaded.
static LONG live_instances() {
  HMODULE lib = GetModuleHandleA("vulkan-1.dll");
  if (!lib) return 0;
  auto fn = reinterpret_cast<PFN_liveInstances>(
      reinterpret_cast<void*>(GetProcAddress(lib, "fakeVulkanLiveInstances")));
  return fn ? fn() : -1;
}

class FakeDriver : public ::testing::Test {
protected:
  void SetUp() override { set_mode(nullptr); }
  // Runs even when an ASSERT has ended the test early. Some tests have already terminated r by
  // then, so terminate has to accept a repeated call.
  void TearDown() override {
    r.terminate();
    r.gpu_killall();
    set_mode(nullptr);
  }
  VulkanPLugin r;
};

TEST_F(FakeDriver, TwoGpusWithTheirVersions) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  ASSERT_EQ(r.gpu_get_count(), 2);
  EXPECT_EQ(r.gpu_get_by_index(0)->get_gpu_index(), 0);
  EXPECT_EQ(r.gpu_get_by_index(1)->get_gpu_index(), 1);
  EXPECT_EQ(r.gpu_get_current(), r.gpu_get_by_index(0));
  EXPECT_STREQ(r.gpu_info_get_name(nullptr, 1), "Fake Radeon RX 5700");

  int v[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(r.gpu_info_get_nvidia_driver_version(nullptr, 0, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(v[0], 424);
  EXPECT_EQ(v[1], 62);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0);
  EXPECT_TRUE(log.has("- NVIDIA driver version: 424.62_0.0"));
  // The array still holds 424 and 62 from GPU 0, so the zeros below show that the call for a GPU
  // of another vendor overwrites old values and still returns true.
  ASSERT_TRUE(r.gpu_info_get_nvidia_driver_version(nullptr, 1, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(v[0] | v[1] | v[2] | v[3], 0);

  int raw = 0, major = 0, minor = 0, patch = 0;
  ASSERT_TRUE(r.gpu_info_get_api_version(nullptr, 0, &raw, &major, &minor, &patch));
  // Packed as (1 << 22) | (1 << 12) | 109, which is 4198509; the cast matches the macro's unsigned
  // type.
  EXPECT_EQ(static_cast<uint32_t>(raw), VK_MAKE_VERSION(1, 1, 109));
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(patch, 109);
  EXPECT_STREQ(r.get_renderer_api_version_string(), "1.1.109");
  EXPECT_TRUE(log.has("- Device type: VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU"));
  EXPECT_TRUE(log.has("- DeviceID: 10DE-1E87"));

  EXPECT_EQ(r.gpu_info_get_memory_heap_size(nullptr, 0, 0), 8192u);
  EXPECT_EQ(r.gpu_info_get_memory_heap_size(nullptr, 0, 2), 8192u);
  EXPECT_EQ(r.gpu_info_get_memory_heap_size(nullptr, 1, 1), 256u);
  EXPECT_FALSE(r.gpu_info_get_api_version(nullptr, 2, &raw, nullptr, nullptr, nullptr));

  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "NVIDIA");
  // From here GPU 1 is current, and the extension queries that pass a null GPU answer for it. The
  // vendor is asked for twice because a repeated query must give the same answer.
  r.gpu_set_current(r.gpu_get_by_index(1));
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "AMD");
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "AMD");
  EXPECT_TRUE(r.gpu_is_extension_supported(nullptr, "VK_AMD_shader_core_properties"));
  EXPECT_FALSE(r.gpu_is_extension_supported(nullptr, "VK_NV_ray_tracing"));
  EXPECT_EQ(r.gpu_get_feature(r.gpu_get_by_index(0), "geometryShader"), 1);
  EXPECT_EQ(r.gpu_get_limit_1i(r.gpu_get_by_index(0), "minMemoryMapAlignment"), 64);

  EXPECT_EQ(live_instances(), 1);
  ASSERT_TRUE(r.terminate());
  // No FakeLoaderRef is held in this test, so a null handle proves that terminate gave up the
  // renderer's own reference to the library.
  EXPECT_EQ(GetModuleHandleA("vulkan-1.dll"), nullptr) << "the loader stays loaded";
}

TEST_F(FakeDriver, FailedInitializeLeavesNothingBehind) {
  // Both failures and the final success use the same renderer, so state left over from one attempt
  // would show in the next.
  for (const char* m : {"incompatible", "init_failed"}) {
    SCOPED_TRACE(m);
    LogCapture log;
    set_mode(m);
    EXPECT_FALSE(r.initialize());
    EXPECT_FALSE(r.is_initialized());
    EXPECT_EQ(r.instance_context(), nullptr);
    EXPECT_EQ(r.loader_handle(), nullptr);
    EXPECT_EQ(GetModuleHandleA("vulkan-1.dll"), nullptr);
    EXPECT_EQ(r.gpu_get_count(), 0);
    if (std::string(m) == "incompatible") {
      EXPECT_TRUE(log.has("Vulkan instance creation failed (code: VK_ERROR_INCOMPATIBLE_DRIVER).",
                          vorc::LOG_ERROR));
    } else {
      EXPECT_TRUE(log.has("Vulkan instance creation failed: unknown error (-3).", vorc::LOG_ERROR));
    }
  }
  // Another initialize runs the whole sequence again and succeeds.
  set_mode(nullptr);
  ASSERT_TRUE(r.initialize());
  EXPECT_EQ(r.gpu_get_count(), 2);
  EXPECT_EQ(live_instances(), 1);
}

TEST_F(FakeDriver, LoaderThatDoesNotLoad) {
  LogCapture log;
  set_mode("noload");
  EXPECT_FALSE(r.initialize());
  EXPECT_TRUE(log.has("unable to load Vulkan core library.", vorc::LOG_ERROR));
  EXPECT_EQ(r.instance_context(), nullptr);
  EXPECT_EQ(r.gpu_info_get_num_gpus(nullptr), 0);
  EXPECT_TRUE(r.terminate());
}

TEST_F(FakeDriver, InstanceLookupFallsBackToTheLibraryExports) {
  // With the instance lookup finding nothing, each function pointer depends on the library's
  // export table, and the checks below cover both outcomes: exported means found, not exported
  // means null.
  set_mode("no_instance_gipa");
  ASSERT_TRUE(r.initialize());
  VulkanInstanceContext* ic = r.instance_context();
  ASSERT_NE(ic, nullptr);
  // Found through the library's exports although the lookup gave nothing.
  EXPECT_EQ(reinterpret_cast<void*>(ic->vk.vkEnumeratePhysicalDevices),
            reinterpret_cast<void*>(GetProcAddress(r.loader_handle(), "vkEnumeratePhysicalDevices")));
  EXPECT_NE(ic->vk.vkDestroyInstance, nullptr);
  // Not exported and not found: left null.
  EXPECT_EQ(ic->vk.vkCreateDevice, nullptr);
  EXPECT_EQ(r.gpu_get_count(), 2);
}

// ---------------------------------------------------------------------------
// Devices, swapchains and frames on the fake: what the driver answers is
// chosen by the test, and every object it hands out is counted.

#include "WindowHost.h"

typedef LONG(__cdecl* PFN_liveObjects)();
typedef void(__cdecl* PFN_lastSwapchain)(VkSwapchainCreateInfoKHR*);

// Keeps the fake loaded (and its counters alive) while the plug-in loads
// and frees it.
class FakeLoaderRef {
public:
  // Takes a reference of its own, and Windows unloads a DLL only when the last one is released. As
  // the first local in a test it is also destroyed last, after the final count is read.
  FakeLoaderRef() : lib(LoadLibraryA("vulkan-1.dll")) {}
  ~FakeLoaderRef() {
    if (lib) FreeLibrary(lib);
  }
  HMODULE lib;
};

// Call it only while a FakeLoaderRef is held, because the module handle is not checked here. A
// missing export gives -1, which fails each test's comparison with 0.
static LONG live_objects() {
  auto fn = reinterpret_cast<PFN_liveObjects>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("vulkan-1.dll"), "fakeVulkanLiveObjects")));
  return fn ? fn() : -1;
}

// Gives the create info that the fake recorded. If the export is missing all fields stay zero,
// which the extent and image count checks would fail on.
static VkSwapchainCreateInfoKHR last_swapchain() {
  VkSwapchainCreateInfoKHR info = {};
  auto fn = reinterpret_cast<PFN_lastSwapchain>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("vulkan-1.dll"), "fakeVulkanLastSwapchain")));
  if (fn) fn(&info);
  return info;
}

TEST_F(FakeDriver, HostileCountsAreBounded) {
  FakeLoaderRef loader;
  set_mode("hostile");
  TestWindow win(40, 30);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open()) << "no count may throw or stop the plug-in";
  // The caps the plug-in keeps whatever the driver claims: 64 GPUs and queue families, 4096
  // extensions, 256 surface formats and present modes.
  EXPECT_EQ(r.gpu_get_count(), 64);
  EXPECT_EQ(r.instance_get_num_extensions(nullptr), 4096);
  EXPECT_EQ(r.gpu_info_get_num_extensions(nullptr, 0), 4096);
  EXPECT_STREQ(r.gpu_info_get_extension_name(nullptr, 0, 4095), "VK_FAKE_extension_4095");
  VulkanGpuDesc* desc = VulkanPLugin::desc_of(s.gpu);
  EXPECT_EQ(desc->queue_family_count, 64u);
  VulkanWindowSurface* ws = static_cast<VulkanWindowSurface*>(s.window->renderer_data);
  EXPECT_EQ(ws->formats.size(), 256u);
  EXPECT_EQ(ws->present_modes.size(), 256u);
  EXPECT_TRUE(s.frame());
  s.close();
  EXPECT_EQ(live_objects(), 0);
}

TEST_F(FakeDriver, SwapchainFollowsTheSurface) {
  FakeLoaderRef loader;
  TestWindow win(40, 30);
  struct Case {
    unsigned char vsync;
    unsigned int noImmediate;
    VkPresentModeKHR mode;
  };
  // With vsync the mode is FIFO. Without it IMMEDIATE is chosen, unless no_immediate rules it out,
  // in which case MAILBOX takes its place.
  for (const Case& c : {Case{1, 0, VK_PRESENT_MODE_FIFO_KHR}, Case{0, 0, VK_PRESENT_MODE_IMMEDIATE_KHR},
                        Case{0, 1, VK_PRESENT_MODE_MAILBOX_KHR}}) {
    SCOPED_TRACE(testing::Message() << "vsync " << int(c.vsync) << " noImmediate " << c.noImmediate);
    VulkanPLugin p;
    ASSERT_TRUE(p.initialize());
    vorc::RendererGpu* gpu = p.gpu_get_current();
    vorc::RenderWindow* window = p.render_window_create();
    HWND hwnd = win.hwnd;
    vorc::RenderWindowDesc desc;
    desc.native_window = &hwnd;
    desc.vsync = c.vsync;
    desc.no_immediate = c.noImmediate;
    ASSERT_TRUE(p.render_window_init(window, &desc, nullptr));
    ASSERT_TRUE(p.gpu_init(gpu, window));
    const VkSwapchainCreateInfoKHR info = last_swapchain();
    EXPECT_EQ(info.presentMode, c.mode);
    EXPECT_EQ(info.minImageCount, 3u) << "minimum 2 plus one, within the maximum 3";
    EXPECT_EQ(info.imageFormat, VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(info.imageExtent.width, 40u);
    EXPECT_EQ(info.imageExtent.height, 30u);
    // The surface allows colour attachments only: no transfer usage, even
    // though the format itself could be copied from.
    EXPECT_EQ(info.imageUsage, VkImageUsageFlags(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT));
    EXPECT_EQ(p.swapchain_get_image_count(gpu), 3);
    VulkanGpuContext* ctx = VulkanPLugin::desc_of(gpu)->current_context;
    EXPECT_EQ(ctx->depth_buffer->format, VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(ctx->framebuffers.size(), 3u);
    // Such a frame cannot be captured: the caller's buffer is left zeroed.
    std::vector<uint8_t> px(40 * 30 * 4, 0xCD);
    p.framebuffer_capture(px.data());
    // The buffer was filled with 0xCD, so zeros everywhere show that the refused capture wrote to
    // it instead of leaving it untouched.
    EXPECT_EQ(pixels_not(px, 0, 0, 0, 0), 0);
    // Teardown runs in the reverse order of setup because Vulkan requires a swapchain to be
    // destroyed before its surface, and the surface before the instance.
    ASSERT_TRUE(p.gpu_terminate(gpu, window));
    ASSERT_TRUE(p.render_window_kill(window));
    ASSERT_TRUE(p.terminate());
    EXPECT_EQ(live_objects(), 0) << "everything made was destroyed";
  }
}

TEST_F(FakeDriver, OutOfDateAcquireRebuildsAndSkipsTheFrame) {
  FakeLoaderRef loader;
  LogCapture log;
  set_mode("acquire_out_of_date");
  TestWindow win(40, 30);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  // Opening the session sets this flag and reading it clears it. It is used up here so that the
  // true after the failed acquire comes from the rebuild.
  EXPECT_TRUE(r.swapchain_check_resized(nullptr));
  ASSERT_TRUE(s.frame());
  ASSERT_TRUE(s.frame());
  // The third acquire finds the swapchain out of date: no image, nothing to
  // wait on, and the swapchain is rebuilt for the next frame.
  EXPECT_FALSE(r.swapchain_acquire_image(s.gpu, s.window));
  EXPECT_TRUE(log.has("swapchain_acquire_image failed (err: VK_ERROR_OUT_OF_DATE_KHR (-1000001004)).",
                      vorc::LOG_ERROR));
  VulkanGpuContext* ctx = VulkanPLugin::desc_of(s.gpu)->current_context;
  EXPECT_FALSE(ctx->present_wait_pending) << "a submission would wait for a signal never sent";
  EXPECT_EQ(r.swapchain_get_resize_count(nullptr), 1);
  EXPECT_TRUE(r.swapchain_check_resized(nullptr));
  EXPECT_FALSE(r.swapchain_check_resized(nullptr));
  ASSERT_TRUE(s.frame());
  ASSERT_TRUE(s.frame());
  s.close();
  EXPECT_EQ(live_objects(), 0);
}

TEST_F(FakeDriver, PresentResults) {
  FakeLoaderRef loader;
  struct Case {
    const char* mode;
    bool presented;
    int resizes;
    const char* error;
  };
  // An out-of-date swapchain still counts as presented: it is rebuilt once and logs no error. A
  // lost device is a failure, is logged, and rebuilds nothing.
  const Case cases[] = {
      {"present_out_of_date", true, 1, nullptr},
      {"present_lost", false, 0, "swapchain_present failed (err: VK_ERROR_DEVICE_LOST (-4))."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    LogCapture log;
    set_mode(c.mode);
    TestWindow win(40, 30);
    VulkanPLugin p;
    Session s(&p, win.hwnd);
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(s.frame());
    ASSERT_TRUE(s.draw_clear());
    EXPECT_EQ(s.present(), c.presented);
    EXPECT_EQ(p.swapchain_get_resize_count(nullptr), c.resizes);
    if (c.error) {
      EXPECT_TRUE(log.has(c.error, vorc::LOG_ERROR));
    } else {
      EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
    }
    ASSERT_TRUE(s.frame());
    s.close();
    EXPECT_EQ(live_objects(), 0);
  }
}

TEST_F(FakeDriver, LostDeviceAtSubmissionIsReported) {
  FakeLoaderRef loader;
  LogCapture log;
  TestWindow win(40, 30);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  // Set after open, so that the session starts on a working device and the failures below belong
  // to the submissions.
  set_mode("submit_lost");
  VulkanGpuContext* ctx = VulkanPLugin::desc_of(s.gpu)->current_context;
  // One-time work learns of it at once.
  VkCommandBuffer cmd = vk_single_use_command_buffer_begin(ctx, true);
  ASSERT_NE(cmd, nullptr);
  EXPECT_FALSE(vk_single_use_command_buffer_end(ctx, cmd));
  // The submission fails again, but this helper leaves the command buffer to its caller, which is
  // why the test frees it; none is freed after the earlier end call.
  cmd = vk_single_use_command_buffer_begin(ctx, true);
  EXPECT_FALSE(vk_command_buffer_submit_wait(ctx, cmd, VK_NULL_HANDLE));
  ctx->vk.vkFreeCommandBuffers(ctx->device, ctx->command_pool, 1, &cmd);
  // So does the frame's submission; its fence is not left pending.
  EXPECT_FALSE(s.draw_clear());
  EXPECT_TRUE(log.has("command_list_submit - error code: VK_ERROR_DEVICE_LOST (-4)", vorc::LOG_ERROR));
  // A fence whose submission failed will never be signalled, so a flag left set could make a later
  // wait on it block.
  for (int i = 0; i < kVkFrameFences; ++i) EXPECT_FALSE(ctx->frame_pending[i]) << i;
  set_mode(nullptr);
  s.close();
  EXPECT_EQ(live_objects(), 0);
}

TEST_F(FakeDriver, GpuInitFailuresAreReported) {
  FakeLoaderRef loader;
  struct Case {
    const char* mode;
    const char* error;
  };
  const Case cases[] = {
      {"device_fails", "[Vulkan] unable to create a device (err: VK_ERROR_INITIALIZATION_FAILED (-3))."},
      {"no_graphics", "could not find a graphics queue for GPU 0. Initialization of GPU 0 failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    LogCapture log;
    set_mode(c.mode);
    VulkanPLugin p;
    ASSERT_TRUE(p.initialize());
    vorc::RendererGpu* gpu = p.gpu_get_current();
    // Without a window too: a GPU without a device is not initialised.
    EXPECT_FALSE(p.gpu_init(gpu, nullptr));
    EXPECT_TRUE(log.has(c.error, vorc::LOG_ERROR));
    VulkanGpuDesc* desc = VulkanPLugin::desc_of(gpu);
    EXPECT_FALSE(desc->initialized);
    // A failure before there is a device leaves no context behind, so no list can be created and
    // gpu_terminate has nothing to undo.
    EXPECT_EQ(desc->current_context, nullptr);
    EXPECT_FALSE(p.gpu_init(gpu, nullptr)) << "and not on a second try either";
    EXPECT_EQ(p.command_list_create(gpu, 0), nullptr);
    EXPECT_TRUE(p.gpu_terminate(gpu, nullptr));
    ASSERT_TRUE(p.terminate());
    EXPECT_EQ(live_objects(), 0);
  }
}
