// The plug-in's pieces linked directly: result texts, the id map, the
// entry-point table on the machine's Vulkan driver, the query edge cases that
// need a description of our own, and terminate with a live logical device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HostVulkan.h"
#include "LogCapture.h"
#include "VulkanPLugin.h"

// ---------------------------------------------------------------------------
// Result text

TEST(VkResultText, NamesAndValues) {
  // The value is a plain int cast to VkResult at the call, so the table can also hold numbers that
  // have no name in the enum.
  struct Case {
    int value;
    const char* text;
  };
  // A number without a name of its own shares the text VK_ERROR_UNKNOWN but still shows its value:
  // -13 gives "VK_ERROR_UNKNOWN (-13)". The sign counts too, since -1000001004 is the out-of-date
  // error while 1000001004 is unknown. The last row is written as a subtraction because 2147483648
  // does not fit an int.
  const Case cases[] = {
      {0, "VK_SUCCESS (0)"},
      {1, "VK_NOT_READY (1)"},
      {2, "VK_TIMEOUT (2)"},
      {3, "VK_EVENT_SET (3)"},
      {4, "VK_EVENT_RESET (4)"},
      {5, "VK_INCOMPLETE (5)"},
      {1000001003, "VK_SUBOPTIMAL_KHR (1000001003)"},
      {-1, "VK_ERROR_OUT_OF_HOST_MEMORY (-1)"},
      {-2, "VK_ERROR_OUT_OF_DEVICE_MEMORY (-2)"},
      {-3, "VK_ERROR_INITIALIZATION_FAILED (-3)"},
      {-4, "VK_ERROR_DEVICE_LOST (-4)"},
      {-5, "VK_ERROR_MEMORY_MAP_FAILED (-5)"},
      {-6, "VK_ERROR_LAYER_NOT_PRESENT (-6)"},
      {-7, "VK_ERROR_EXTENSION_NOT_PRESENT (-7)"},
      {-8, "VK_ERROR_FEATURE_NOT_PRESENT (-8)"},
      {-9, "VK_ERROR_INCOMPATIBLE_DRIVER (-9)"},
      {-10, "VK_ERROR_TOO_MANY_OBJECTS (-10)"},
      {-11, "VK_ERROR_FORMAT_NOT_SUPPORTED (-11)"},
      {-12, "VK_ERROR_UNKNOWN (-12)"},
      {-13, "VK_ERROR_UNKNOWN (-13)"},
      {-1000000000, "VK_ERROR_SURFACE_LOST_KHR (-1000000000)"},
      {-1000000001, "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR (-1000000001)"},
      {-1000001004, "VK_ERROR_OUT_OF_DATE_KHR (-1000001004)"},
      {-1000003001, "VK_ERROR_INCOMPATIBLE_DISPLAY_KHR (-1000003001)"},
      {-1000011001, "VK_ERROR_VALIDATION_FAILED_EXT (-1000011001)"},
      {-1000012000, "VK_ERROR_INVALID_SHADER_NV (-1000012000)"},
      {-1000158000, "VK_ERROR_INVALID_DRM_FORMAT_MODIFIER_PLANE_LAYOUT_EXT (-1000158000)"},
      {-1000161000, "VK_ERROR_FRAGMENTATION_EXT (-1000161000)"},
      {-1000174001, "VK_ERROR_NOT_PERMITTED_EXT (-1000174001)"},
      {-1000244000, "VK_ERROR_INVALID_DEVICE_ADDRESS_EXT (-1000244000)"},
      {-1000255000, "VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT (-1000255000)"},
      {1000001004, "VK_ERROR_UNKNOWN (1000001004)"},
      {-2147483647 - 1, "VK_ERROR_UNKNOWN (-2147483648)"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(vk_result_to_string(static_cast<VkResult>(c.value)), c.text) << c.value;
}

// The two calls return the same pointer, so after the second one the first text is gone. Code that
// needs two result texts at once, say in one log line, has to copy the first before asking for the
// second.
TEST(VkResultText, OneBufferOverwrittenByTheNextCall) {
  const char* a = vk_result_to_string(VK_SUCCESS);
  const char* b = vk_result_to_string(VK_ERROR_DEVICE_LOST);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "VK_ERROR_DEVICE_LOST (-4)");
}

// The names run up to id 9, and 10 is the first id past them. 0xFFFFFFFF would be -1 as a signed
// int, so it also checks that a huge id cannot slip under the upper bound.
TEST(DriverIdNames, BoundedTable) {
  EXPECT_STREQ(vk_driver_id_name(0), "VK_DRIVER_ID_NULL");
  EXPECT_STREQ(vk_driver_id_name(4), "VK_DRIVER_ID_NVIDIA_PROPRIETARY_KHR");
  EXPECT_STREQ(vk_driver_id_name(9), "VK_DRIVER_ID_ARM_PROPRIETARY_KHR");
  EXPECT_STREQ(vk_driver_id_name(10), "VK_DRIVER_ID_UNKNOWN");
  EXPECT_STREQ(vk_driver_id_name(13), "VK_DRIVER_ID_UNKNOWN"); // lavapipe
  EXPECT_STREQ(vk_driver_id_name(0xFFFFFFFFu), "VK_DRIVER_ID_UNKNOWN");
}

// ---------------------------------------------------------------------------
// Id map and requests

TEST(IdMap, RegistrationRules) {
  VulkanPLugin r;
  VulkanGpuContext a, b;
  const int id = vorc::utils::gen_id();
  // Looking up an unknown id gives nothing and leaves an empty entry...
  EXPECT_EQ(r.gpu_context_by_id_get(id), nullptr);
  // The failed lookup itself made this entry, so the map's size counts ids that were asked for as
  // well as ids that were registered.
  EXPECT_EQ(r.gpu_context_map_size(), 1u);
  // ...which a later registration fills.
  r.register_gpu_resource_id(id, &a);
  EXPECT_EQ(r.gpu_context_by_id_get(id), &a);
  // The first context stays.
  r.register_gpu_resource_id(id, &b);
  // The entry already holds a context, so the second registration changes nothing. Moving an id to
  // another context takes an unregister first, as the next lines do.
  EXPECT_EQ(r.gpu_context_by_id_get(id), &a);
  r.unregister_gpu_resource_id(id);
  EXPECT_EQ(r.gpu_context_map_size(), 0u);
  r.register_gpu_resource_id(id, &b);
  EXPECT_EQ(r.gpu_context_by_id_get(id), &b);
}

// A renderer that has not been initialized already has its clear values (opaque black, depth 1,
// stencil 0) but neither an instance nor a loader library.
TEST(Construction, ClearValuesAndIdentity) {
  VulkanPLugin r;
  EXPECT_EQ(r.clear_color()[0], 0.0f);
  EXPECT_EQ(r.clear_color()[1], 0.0f);
  EXPECT_EQ(r.clear_color()[2], 0.0f);
  EXPECT_EQ(r.clear_color()[3], 1.0f);
  EXPECT_EQ(r.clear_depth(), 1.0f);
  EXPECT_EQ(r.clear_stencil(), 0u);
  EXPECT_EQ(r.instance_context(), nullptr);
  EXPECT_EQ(r.loader_handle(), nullptr);
}

// ---------------------------------------------------------------------------
// Record counts

// Makes and frees rounds of records of one kind on two threads at once and
// gives the count each round left behind over the count before (0 when none
// was lost). Hosts may drive renderers, and delete their objects, on threads
// of their own: the count is shared by every renderer in the process.
template <class Record>
int recordsMiscountedOnTwoThreads() {
  // Each thread makes and frees 40 x 2000 = 80000 records, so the two threads change the shared
  // count 320000 times between them. A count that is not atomic would very likely lose some of
  // those changes.
  constexpr int kRounds = 40, kRecords = 2000;
  // The result is a difference from this starting value, so records that are alive for other
  // reasons do not disturb it.
  const int before = Record::live();
  // A manual-reset event (the TRUE) that starts unsignalled: one SetEvent lets both threads go and
  // they overlap from the first round. An auto-reset event would wake one thread, and the join on
  // the other would never return.
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto work = [start] {
    WaitForSingleObject(start, INFINITE);
    std::vector<Record*> records(kRecords);
    for (int round = 0; round < kRounds; ++round) {
      // The whole round is alive before the first delete, so the count climbs by 2000 per thread
      // and falls again instead of hovering around its start.
      for (Record*& rec : records) rec = new Record;
      for (Record* rec : records) delete rec;
    }
  };
  std::thread a(work), b(work);
  SetEvent(start);
  a.join();
  b.join();
  CloseHandle(start);
  // Read after both joins, when neither worker can still change the count. A lost decrement leaves
  // the result above 0, a lost increment below 0.
  return Record::live() - before;
}

TEST(LiveRecords, CountedOnTwoThreadsAtOnce) {
  EXPECT_EQ(recordsMiscountedOnTwoThreads<VulkanBuffer>(), 0) << "buffer records";
  EXPECT_EQ(recordsMiscountedOnTwoThreads<VulkanTexture>(), 0) << "texture records";
}

TEST(Requests, EmptyIgnoredAndBounded) {
  LogCapture log;
  VulkanPLugin r;
  // Empty and null names are dropped without an entry, for layers and extensions alike, so callers
  // can pass on unset options unchecked.
  r.add_instance_layer("");
  r.add_instance_layer(nullptr);
  r.add_device_extension("", 1);
  EXPECT_TRUE(r.requested_instance_layers().empty());
  EXPECT_TRUE(r.requested_device_extensions().empty());
  r.add_device_extension("VK_KHR_swapchain", 1);
  r.add_device_layer("VK_LAYER_x", -1);
  // Layers and extensions go to separate lists, and the GPU index is stored as given, -1 included.
  ASSERT_EQ(r.requested_device_extensions().size(), 1u);
  EXPECT_EQ(r.requested_device_extensions()[0]->name, "VK_KHR_swapchain");
  EXPECT_EQ(r.requested_device_extensions()[0]->gpu_index, 1);
  EXPECT_EQ(r.requested_device_layers()[0]->gpu_index, -1);

  // A name longer than any Vulkan name is not kept.
  std::string longName(300, 'x');
  // Vulkan's name fields hold 256 bytes with the terminator, so 300 characters can match no real
  // name. The refused name takes no place in the list either.
  r.add_instance_extension(longName.c_str());
  EXPECT_TRUE(r.requested_instance_extensions().empty());
  // At most 64 requests per list.
  for (int i = 0; i < 100; ++i) r.add_instance_extension(("VK_EXT_n" + std::to_string(i)).c_str());
  // The 100 names are all different, so the 36 missing ones were refused by the limit and not as
  // duplicates.
  EXPECT_EQ(r.requested_instance_extensions().size(), static_cast<size_t>(kVkMaxNames));
  EXPECT_GT(log.count(vorc::LOG_WARNING), 0);
  r.clear_requested_names();
  EXPECT_TRUE(r.requested_instance_extensions().empty());
  EXPECT_TRUE(r.requested_device_layers().empty());
}

// ---------------------------------------------------------------------------
// Queries on a description of our own

class OwnDesc : public ::testing::Test {
protected:
  // The GPU object gets the fixture's own description in place of one read from a driver. The
  // tests can then set any field and ask the renderer for it, with no Vulkan instance at all.
  void SetUp() override {
    gpu = r.gpu_create();
    gpu->set_renderer_data(&desc);
    desc.name = "Test GPU";
  }
  // The description is declared after the renderer and so is destroyed before it. Detaching it
  // here keeps the GPU object from pointing at a dead description while the renderer goes down.
  void TearDown() override { gpu->set_renderer_data(nullptr); }
  VulkanPLugin r;
  VulkanGpuDesc desc;
  vorc::RendererGpu* gpu = nullptr;
};

// The vendor text is settled per description by the first vendor id that has a name: AMD stays
// after the id becomes 0x10DE. An id without a name gives an empty text that is not kept, so the
// second description can still answer "Intel" later.
TEST_F(OwnDesc, VendorNameFixedOnFirstCall) {
  desc.vendor_id = 0x1002;
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "AMD");
  desc.vendor_id = 0x10DE;
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "AMD");
  VulkanGpuDesc other;
  other.vendor_id = 0x1AE0;
  gpu->set_renderer_data(&other);
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "");
  other.vendor_id = 0x8086;
  EXPECT_STREQ(r.get_renderer_gpu_vendor(), "Intel");
}

TEST_F(OwnDesc, DriverProperties) {
  desc.driver.driverID = static_cast<VkDriverId>(13);
  strcpy(desc.driver.driverName, "llvmpipe");
  strcpy(desc.driver.driverInfo, "Mesa 22.3.6");
  // The order is major, minor, subminor, patch, which is why the minor query below expects 3 and
  // the subminor query 1.
  desc.driver.conformanceVersion = {1, 3, 1, 1};
  char text[256];
  int value = -1;
  EXPECT_TRUE(r.gpu_get_driver_property(gpu, "driverName", nullptr, text));
  EXPECT_STREQ(text, "llvmpipe");
  EXPECT_TRUE(r.gpu_get_driver_property(gpu, "driverInfo", nullptr, text));
  EXPECT_STREQ(text, "Mesa 22.3.6");
  // Among the known names here, the return is true for driverName and driverInfo; the id, its name
  // and the version parts return false although the output has been filled. Callers must not read
  // false as "nothing written".
  EXPECT_FALSE(r.gpu_get_driver_property(gpu, "driverID", &value, nullptr));
  EXPECT_EQ(value, 13);
  EXPECT_FALSE(r.gpu_get_driver_property(gpu, "driverID_str", nullptr, text));
  EXPECT_STREQ(text, "VK_DRIVER_ID_UNKNOWN");
  desc.driver.driverID = VK_DRIVER_ID_MESA_RADV;
  EXPECT_FALSE(r.gpu_get_driver_property(gpu, "driverID_str", nullptr, text));
  EXPECT_STREQ(text, "VK_DRIVER_ID_MESA_RADV_KHR");
  EXPECT_FALSE(r.gpu_get_driver_property(gpu, "conformanceVersion_minor", &value, nullptr));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(r.gpu_get_driver_property(gpu, "conformanceVersion_subminor", &value, nullptr));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(r.gpu_get_driver_property(gpu, "nothing", &value, text));
  EXPECT_FALSE(r.gpu_get_driver_property(gpu, nullptr, &value, text));
  // A null GPU is refused here, whereas the ray tracing query of the next test takes it to mean
  // the current GPU.
  EXPECT_FALSE(r.gpu_get_driver_property(nullptr, "driverName", &value, text));

  // A full-length driver name (no terminator inside the record) stays bounded.
  memset(desc.driver.driverName, 'a', VK_MAX_DRIVER_NAME_SIZE);
  // All 256 bytes of the field are 'a', so a plain string copy would run past its end. The answer
  // keeps 255 characters and a terminator, which exactly fills the text buffer.
  EXPECT_TRUE(r.gpu_get_driver_property(gpu, "driverName", nullptr, text));
  EXPECT_EQ(strlen(text), 255u);
}

// True from these queries does not mean that a value was found: an unknown name leaves the output
// as it was. The tests therefore preset -1, and a caller has to do something similar to tell the
// cases apart.
TEST_F(OwnDesc, VendorRecordsAnswerTrueForUnknownNames) {
  desc.amd_shader_core.wavefrontSize = 64;
  desc.nv_ray_tracing.maxRecursionDepth = 31;
  // This is 2^32 + 5. The query answers through an int, which keeps the low 32 bits, hence the 5
  // expected below.
  desc.nv_ray_tracing.maxTriangleCount = 0x100000005ull;
  int value = -1;
  EXPECT_TRUE(r.gpu_get_amd_shader_core_property(gpu, "wavefrontSize", &value));
  EXPECT_EQ(value, 64);
  value = -1;
  // Names are matched with case, so the capital W makes this an unknown name and value keeps its
  // -1.
  EXPECT_TRUE(r.gpu_get_amd_shader_core_property(gpu, "WavefrontSize", &value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(r.gpu_get_amd_shader_core_property(gpu, nullptr, &value));
  EXPECT_TRUE(r.gpu_get_nv_ray_tracing_property(nullptr, "maxRecursionDepth", &value));
  EXPECT_EQ(value, 31);
  EXPECT_TRUE(r.gpu_get_nv_ray_tracing_property(gpu, "maxTriangleCount", &value));
  EXPECT_EQ(value, 5);
  value = -1;
  EXPECT_TRUE(r.gpu_get_nv_ray_tracing_property(gpu, "unknown", &value));
  EXPECT_EQ(value, -1);
  // A null name is where the two vendor queries differ: this one returns false, the shader core
  // query above returns true.
  EXPECT_FALSE(r.gpu_get_nv_ray_tracing_property(gpu, nullptr, &value));
  // A null GPU stands for the current one, so once no GPU is current the same ray tracing query
  // that gave 31 has to fail.
  r.gpu_set_current(nullptr);
  EXPECT_FALSE(r.gpu_get_nv_ray_tracing_property(nullptr, "maxRecursionDepth", &value));
  EXPECT_FALSE(r.gpu_is_extension_supported(nullptr, "VK_KHR_swapchain"));
}

TEST_F(OwnDesc, ListsEmptiedByGpuTerminationWhileByNameQueriesStay) {
  // The feature is set in two places, the Vulkan struct and the list entry. The count reads the
  // list and the by-name query the struct, so after the list is cleared the count is 0, still with
  // a true return, and the name still answers 1.
  desc.features.geometryShader = VK_TRUE;
  VulkanFeatureEntry* e = new VulkanFeatureEntry();
  e->name = "geometryShader";
  e->value = 1;
  desc.feature_list.push_back(e);
  int count = -1;
  EXPECT_TRUE(r.gpu_get_num_features(gpu, &count));
  EXPECT_EQ(count, 1);
  desc.clear_feature_and_limit_lists();
  EXPECT_TRUE(r.gpu_get_num_features(gpu, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(r.gpu_get_feature(gpu, "geometryShader"), 1);
}

TEST_F(OwnDesc, HeapsAndIndexQueriesNeedAnInstance) {
  // With heap sizes in the description, the 0 expected below must come from the absent instance
  // and not from an empty list; heap 0 would otherwise be 8192.
  desc.memory_heap_sizes_mb = {8192, 256};
  // Without an instance context the by-index queries find no GPU.
  EXPECT_EQ(r.gpu_info_get_num_gpus(nullptr), 0);
  EXPECT_EQ(r.gpu_info_get_memory_heap_size(nullptr, 0, 0), 0u);
  EXPECT_EQ(r.gpu_info_get_name(nullptr, 0), nullptr);
  // The current-GPU texts answer from the description.
  EXPECT_STREQ(r.get_renderer_gpu_name(), "Test GPU");
}

// ---------------------------------------------------------------------------
// Entry points on the machine's driver

static HostVulkan* gHost = nullptr;

class EntryPoints : public ::testing::Test {
protected:
  // One host instance serves the whole suite, so the tests must leave it and its library as they
  // found them.
  static void SetUpTestSuite() { gHost = new HostVulkan(); }
  static void TearDownTestSuite() {
    delete gHost;
    gHost = nullptr;
  }
  // A failed assertion in SetUp keeps the test body from running, so the bodies use gHost without
  // checking it.
  void SetUp() override { ASSERT_TRUE(gHost && gHost->ok()); }
};

TEST_F(EntryPoints, ClearAndNullHandles) {
  VulkanEntryPoints vk;
  EXPECT_EQ(vk.loaded_count(VulkanEntryPoints::LEVEL_GLOBAL), 0);
  // The global entries are looked up in this library, so it has to be set before load_global.
  vk.library = gHost->lib;
  EXPECT_TRUE(vk.load_global());
  EXPECT_EQ(vk.loaded_count(VulkanEntryPoints::LEVEL_GLOBAL), 4);
  // No instance: every instance entry stays null; no device: every device entry.
  EXPECT_TRUE(vk.load_instance(VK_NULL_HANDLE));
  // Loading with a null handle returned true and yet resolved nothing. The return value alone does
  // not show that entries are usable; loaded_count does.
  EXPECT_EQ(vk.loaded_count(VulkanEntryPoints::LEVEL_INSTANCE), 0);
  EXPECT_TRUE(vk.load_instance(gHost->instance));
  EXPECT_GT(vk.loaded_count(VulkanEntryPoints::LEVEL_INSTANCE), 10);
  EXPECT_TRUE(vk.load_device(gHost->instance, VK_NULL_HANDLE));
  EXPECT_EQ(vk.loaded_count(VulkanEntryPoints::LEVEL_DEVICE), 0);
  vk.clear();
  EXPECT_EQ(vk.loaded_count(VulkanEntryPoints::LEVEL_GLOBAL), 0);
  EXPECT_EQ(vk.loaded_count(VulkanEntryPoints::LEVEL_INSTANCE), 0);
  // The library handle survives clear, so the table can be loaded again, and whoever opened the
  // library still has to close it.
  EXPECT_EQ(vk.library, gHost->lib);
  EXPECT_EQ(vk.get_global_proc(nullptr), nullptr);
  // The instance is alive and the library still set, but a cleared table resolves nothing: the
  // fallback to the library's exports, tested next, does not apply here.
  EXPECT_EQ(vk.get_instance_proc(gHost->instance, "vkCreateDevice"), nullptr);
}

TEST_F(EntryPoints, InstanceLookupFallsBackToTheLibrary) {
  VulkanEntryPoints vk;
  vk.library = gHost->lib;
  vk.load_global();
  // vkCreateInstance is a global command: the instance lookup gives null for
  // it, the library export answers instead.
  EXPECT_NE(vk.get_instance_proc(gHost->instance, "vkEnumerateInstanceLayerProperties"), nullptr);
  EXPECT_EQ(vk.get_instance_proc(gHost->instance, "vkNoSuchFunction"), nullptr);
}

// An instance like the plug-in's, a device on GPU 0 with the swapchain
// extension, and every entry point at all three levels.
TEST_F(EntryPoints, AllLevelsResolveOnTheDriver) {
  LogCapture log;
  VulkanPLugin r;
  ASSERT_TRUE(r.initialize());
  VulkanInstanceContext* ic = r.instance_context();
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(ic->vk.loaded_count(VulkanEntryPoints::LEVEL_GLOBAL), 4);
  // Every instance entry but the debug-report pair, whose extension
  // (VK_EXT_debug_report) the plug-in does not enable.
  for (int i = 0; ic->vk.missing_name(VulkanEntryPoints::LEVEL_INSTANCE, i); ++i) {
    // missing_name gives the i-th unresolved entry and null after the last, which ends the loop.
    // The std::string makes the comparisons below compare text rather than pointers.
    const std::string name = ic->vk.missing_name(VulkanEntryPoints::LEVEL_INSTANCE, i);
    EXPECT_TRUE(name == "vkCreateDebugReportCallbackEXT" || name == "vkDestroyDebugReportCallbackEXT")
        << "missing " << name;
  }
  EXPECT_EQ(ic->vk.loaded_count(VulkanEntryPoints::LEVEL_INSTANCE), VulkanEntryPoints::kInstanceCount - 2);

  VulkanGpuDesc* desc = VulkanPLugin::desc_of(r.gpu_get_by_index(0));
  ASSERT_NE(desc, nullptr);
  // On the heap, because the context is later put into the description's list and its end is left
  // to terminate; the test never deletes it.
  VulkanGpuContext* gc = new VulkanGpuContext();
  gc->instance = ic->instance;
  gc->physical_device = desc->physical_device;
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo q = {};
  q.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  q.queueFamilyIndex = 0;
  q.queueCount = 1;
  q.pQueuePriorities = &priority;
  // Vulkan need not resolve the functions of a device extension that was not enabled, so leaving
  // this out could make the full device count below fall short.
  const char* ext[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
  VkDeviceCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &q;
  info.enabledExtensionCount = 1;
  info.ppEnabledExtensionNames = ext;
  ASSERT_EQ(desc->vk.vkCreateDevice(desc->physical_device, &info, nullptr, &gc->device),
            VK_SUCCESS);
  // The order matters: the library gives the global entries, these lead to the instance's, and the
  // device entries need both handles.
  gc->vk.library = r.loader_handle();
  gc->vk.load_global();
  gc->vk.load_instance(ic->instance);
  gc->vk.load_device(ic->instance, gc->device);
  EXPECT_EQ(gc->vk.loaded_count(VulkanEntryPoints::LEVEL_DEVICE), VulkanEntryPoints::kDeviceCount);
  for (int i = 0; gc->vk.missing_name(VulkanEntryPoints::LEVEL_DEVICE, i); ++i)
    ADD_FAILURE() << "missing " << gc->vk.missing_name(VulkanEntryPoints::LEVEL_DEVICE, i);

  // The version-2 queries come from VK_KHR_get_physical_device_properties2,
  // the extension the 1.0 instance enabled; calling them is valid there.
  ASSERT_NE(ic->vk.vkGetPhysicalDeviceProperties2, nullptr);
  // The table keeps the function under its core name, but on a 1.0 instance it has to be the
  // extension's KHR function; equal addresses prove that it is.
  EXPECT_EQ(reinterpret_cast<void*>(ic->vk.vkGetPhysicalDeviceProperties2),
            reinterpret_cast<void*>(ic->vk.vkGetInstanceProcAddr(
                ic->instance, "vkGetPhysicalDeviceProperties2KHR")));
  VkPhysicalDeviceDriverPropertiesKHR driver = {};
  driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES_KHR;
  VkPhysicalDeviceProperties2 props2 = {};
  props2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
  // Chaining the driver record lets one call fill both structs. The driver recognises a chained
  // struct by its sType, so that must be set beforehand.
  props2.pNext = &driver;
  ic->vk.vkGetPhysicalDeviceProperties2(desc->physical_device, &props2);
  EXPECT_STREQ(props2.properties.deviceName, desc->name.c_str());
  VkPhysicalDeviceFeatures2 features2 = {};
  features2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  ASSERT_NE(ic->vk.vkGetPhysicalDeviceFeatures2, nullptr);
  ic->vk.vkGetPhysicalDeviceFeatures2(desc->physical_device, &features2);
  EXPECT_EQ(features2.features.geometryShader, desc->features.geometryShader);

  // Driver id names beyond the table (lavapipe reports 13) stay in bounds.
  desc->driver = driver;
  char text[256];
  r.gpu_get_driver_property(r.gpu_get_by_index(0), "driverID_str", nullptr, text);
  EXPECT_STREQ(text, vk_driver_id_name(static_cast<uint32_t>(driver.driverID)));

  // Terminate with the live device: it goes before the instance (the
  // validation layer reports a device left behind), its ids leave the map,
  // and no GPU object points at the deleted description.
  desc->contexts.push_back(gc);
  // The hand-made context is entered the way a real one would be, in the list and as the current
  // one, so that terminate meets a GPU still in use.
  desc->current_context = gc;
  const int id = vorc::utils::gen_id();
  r.register_gpu_resource_id(id, gc);
  ASSERT_TRUE(r.terminate());
  EXPECT_EQ(r.gpu_context_map_size(), 0u);
  // The GPU object itself outlives terminate and merely loses its description. The local desc and
  // gc must not be used from here on.
  EXPECT_EQ(r.gpu_get_by_index(0)->get_renderer_data(), nullptr);
  EXPECT_EQ(r.instance_context(), nullptr);
  EXPECT_EQ(r.loader_handle(), nullptr);
  // The capture started before initialize, so this covers errors from the whole test, terminate
  // included.
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}
