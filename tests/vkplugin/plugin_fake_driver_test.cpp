// The renderer on the fake "vulkan-1.dll" beside this test: two GPUs of
// known vendors, failing instance creation, a loader that will not load, and
// a loader whose instance lookup finds nothing.

#include <gtest/gtest.h>

#include <windows.h>

#include "LogCapture.h"
#include "VulkanPLugin.h"

typedef LONG(__cdecl* PFN_liveInstances)();

static void set_mode(const char* mode) { SetEnvironmentVariableA("FAKE_VULKAN_MODE", mode); }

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
  ASSERT_TRUE(r.gpu_info_get_nvidia_driver_version(nullptr, 1, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(v[0] | v[1] | v[2] | v[3], 0);

  int raw = 0, major = 0, minor = 0, patch = 0;
  ASSERT_TRUE(r.gpu_info_get_api_version(nullptr, 0, &raw, &major, &minor, &patch));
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
  r.gpu_set_current(r.gpu_get_by_index(1));
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "AMD");
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "AMD");
  EXPECT_TRUE(r.gpu_is_extension_supported(nullptr, "VK_AMD_shader_core_properties"));
  EXPECT_FALSE(r.gpu_is_extension_supported(nullptr, "VK_NV_ray_tracing"));
  EXPECT_EQ(r.gpu_get_feature(r.gpu_get_by_index(0), "geometryShader"), 1);
  EXPECT_EQ(r.gpu_get_limit_1i(r.gpu_get_by_index(0), "minMemoryMapAlignment"), 64);

  EXPECT_EQ(live_instances(), 1);
  ASSERT_TRUE(r.terminate());
  EXPECT_EQ(GetModuleHandleA("vulkan-1.dll"), nullptr) << "the loader stays loaded";
}

TEST_F(FakeDriver, FailedInitializeLeavesNothingBehind) {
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
