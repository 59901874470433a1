// Loads plugin_vorc_vulkan_x32.dll through its two exports, as the core
// library does, and drives the renderer on the machine's Vulkan driver
// (lavapipe here). Every answer about the GPU is compared with what this host
// reads from Vulkan itself.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <regex>
#include <set>
#include <vector>

#include <vorc/vorc.h>

#include "HostVulkan.h"
#include "LogCapture.h"
#include "VulkanCapsTables.h"

using PFN_plugin_create = vorc::PFN_vorc_plugin_create;
using PFN_plugin_destroy = vorc::PFN_vorc_plugin_destroy;

// Checks a renderer that lives in a DLL by calling it through its C++ interface and comparing its
// answers with fixed values or with a separate reading of Vulkan. The base fixture loads the DLL,
// takes a renderer from its create export and hands it back to its destroy export, so each test
// starts with a new one. The derived fixture adds one host reading of the driver, shared by its
// tests. Tests on the base need no driver; those on the derived one call initialize first, since
// GPU, feature and limit queries have nothing to report before it.
class PluginHost : public ::testing::Test {
protected:
  // An ASSERT that fails here returns at once and the test body is skipped, but gtest still runs
  // TearDown. The members therefore stay null until their step has succeeded, and TearDown tests
  // them.
  void SetUp() override {
    lib = LoadLibraryA("plugin_vorc_vulkan_x32.dll");
    ASSERT_NE(lib, nullptr) << "plug-in DLL not found beside the test";
    // GetProcAddress returns a generic function pointer type. The step through void* lets it be
    // cast to the real signature without a compiler warning about mismatched function types.
    create = reinterpret_cast<PFN_plugin_create>(
        reinterpret_cast<void*>(GetProcAddress(lib, VORC_PLUGIN_CREATE_NAME)));
    destroy = reinterpret_cast<PFN_plugin_destroy>(
        reinterpret_cast<void*>(GetProcAddress(lib, VORC_PLUGIN_DESTROY_NAME)));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    r = create();
    ASSERT_NE(r, nullptr);
  }
  // The order matters. terminate drops the Vulkan side, gpu_killall then releases the GPU objects,
  // which outlive terminate, and destroy takes the renderer itself. The library goes last, because
  // the renderer's code and its virtual table are inside it.
  void TearDown() override {
    if (r) {
      r->terminate();
      r->gpu_killall();
      // destroy answers 1 for a renderer it released, so each test also checks that its own
      // renderer was still known to the DLL at the end.
      EXPECT_EQ(destroy(r), 1);
    }
    if (lib) FreeLibrary(lib);
  }

  HMODULE lib = nullptr;
  PFN_plugin_create create = nullptr;
  PFN_plugin_destroy destroy = nullptr;
  vorc::Renderer* r = nullptr;
};

// Two renderers exist side by side here. Destroying the second must leave the fixture's own alone,
// which TearDown confirms when its destroy answers 1 as well.
TEST_F(PluginHost, DestroyAnswersByPointer) {
  EXPECT_EQ(destroy(nullptr), 0);
  vorc::Renderer* other = create();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, r);
  EXPECT_EQ(destroy(other), 1);
}

TEST_F(PluginHost, RegistrationValuesReadBack) {
  EXPECT_EQ(r->get_type(), 1);
  EXPECT_STREQ(r->get_name(), "Vulkan");
  EXPECT_STREQ(r->get_description(), "Vulkan renderer (Windows, Linux)");
  EXPECT_STREQ(r->get_author(), "Wexlo / Brennick");
  // The outs start at -1 because the expected version is 0.1.0: had they started at 0, a call that
  // wrote nothing would pass for major and patch.
  int major = -1, minor = -1, patch = -1;
  r->get_version(&major, &minor, &patch);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(patch, 0);
  EXPECT_STREQ(r->get_api_name(), "Vulkan");
  EXPECT_EQ(r->get_api_type(), 5);
  // The literal 5 above pins the number itself and this line pins the header's constant to it, so
  // renumbering the enum fails here even if both sides are rebuilt together.
  EXPECT_EQ(r->get_api_type(), vorc::API3D_VULKAN);
  // The pattern follows the form of __DATE__ and __TIME__. __DATE__ pads a one-digit day with a
  // space, as in "Mar  5 2020", so the first place of the day may be a space or a digit.
  // regex_match needs the whole string to fit, not just a part of it.
  EXPECT_TRUE(std::regex_match(
      std::string(r->get_build_info()),
      std::regex(R"(BUILD_DATE: \[[A-Z][a-z]{2} [ 0-9]\d \d{4}\] - BUILD_TIME: \[\d\d:\d\d:\d\d\])")))
      << r->get_build_info();
  EXPECT_FALSE(r->is_initialized());
  // Nothing of Vulkan is loaded before initialize.
  EXPECT_EQ(r->gpu_get_count(), 0);
  EXPECT_EQ(r->gpu_get_current(), nullptr);
  // The render state query answers the API type before initialize too, with the same 5 that
  // get_api_type gives.
  EXPECT_EQ(r->get_render_state_1i(vorc::RS_API_TYPE), 5);
}

// The matrix setters are accepted but have no effect: after a matrix of all 2.0 is set, the getter
// still shows the identity. Reading back the projection alone is enough, as both getters returned
// one pointer above.
TEST_F(PluginHost, MatrixGettersShareOneIdentity) {
  vorc::mat4* a = r->get_projection_matrix();
  vorc::mat4* b = r->get_view_matrix();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(a->is_identity());
  vorc::mat4 other;
  for (float& v : other.m) v = 2.0f;
  r->set_projection_matrix(&other);
  r->set_view_matrix(&other);
  EXPECT_TRUE(r->get_projection_matrix()->is_identity());
}

// Every unsupported slot answers its fixed value through the DLL's table.
TEST_F(PluginHost, UnsupportedSlotsAnswerTheirFixedValues) {
  // Counts the slots that were really called. Without it, an entry dropped from the slot list
  // would simply go unchecked and the test would still pass.
  int checked = 0;
// The slot list calls one macro for each kind of entry. The operation and core macros expand to
// nothing, so this test calls the reserved slots alone.
#define CHECK_OP(ret, name, params, fail)
#define CHECK_CORE(ret, name, params)
#define CHECK_UNSUP_T(n) EXPECT_TRUE(r->reserved_##n()) << "slot " #n;
#define CHECK_UNSUP_F(n) EXPECT_FALSE(r->reserved_##n()) << "slot " #n;
#define CHECK_UNSUP_0(n) EXPECT_EQ(r->reserved_##n(), 0) << "slot " #n;
#define CHECK_UNSUP_D(n) EXPECT_EQ(r->reserved_##n(), 0.0f) << "slot " #n;
// A void slot has no answer to compare. It passes by returning, and it still counts towards the
// total.
#define CHECK_UNSUP_V(n) r->reserved_##n();
// The kind letter is pasted onto the macro name, so an entry (T, 12) becomes CHECK_UNSUP_T(12),
// which expects reserved_12() to be true. The increment sits here so that each kind is counted
// alike.
#define CHECK_UNSUP(kind, n) \
  CHECK_UNSUP_##kind(n) ++checked;
  VORC_RENDERER_SLOTS(CHECK_OP, CHECK_CORE, CHECK_UNSUP)
  EXPECT_EQ(checked, 346);
  // Calling them changed nothing.
  EXPECT_FALSE(r->is_initialized());
  // Void slots can only be judged by their side effects, so the state is read again after the
  // calls: still uninitialized, no GPUs and the matrix untouched.
  EXPECT_EQ(r->gpu_get_count(), 0);
  EXPECT_TRUE(r->get_projection_matrix()->is_identity());
}

// terminate is safe to call at any time and answers true even with nothing to do. Without an
// instance, counts are 0, a layer name is null, and the renderer's texts are empty strings rather
// than null.
TEST_F(PluginHost, TerminateWithoutInitializeDoesNothing) {
  LogCapture log;
  EXPECT_TRUE(r->terminate());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(r->instance_get_num_layers(nullptr), 0);
  EXPECT_EQ(r->instance_get_layer_name(nullptr, 0), nullptr);
  EXPECT_EQ(r->gpu_info_get_num_gpus(nullptr), 0);
  EXPECT_STREQ(r->get_renderer_gpu_name(), "");
  EXPECT_STREQ(r->get_renderer_gpu_vendor(), "");
  EXPECT_STREQ(r->get_renderer_api_version_string(), "");
}

// ---------------------------------------------------------------------------
// With the machine's Vulkan driver

class PluginOnDriver : public PluginHost {
protected:
  // One host reading for all the tests: creating instances under the
  // validation layer is slow.
  static void SetUpTestSuite() { sHost = new HostVulkan(); }
  // The pointer is cleared as well as deleted, so a repeated run of the suite starts from null
  // before it makes a new reading.
  static void TearDownTestSuite() {
    delete sHost;
    sHost = nullptr;
  }
  // The base must come first, because the tests need the loaded renderer as well as the host's
  // reading. With no driver the test fails here instead of comparing against an empty list.
  void SetUp() override {
    PluginHost::SetUp();
    ASSERT_TRUE(host.ok()) << "no Vulkan driver for the host";
  }
  static HostVulkan* sHost;
  // gtest builds a new fixture object for each test, after SetUpTestSuite has run, so sHost is
  // already set when this initializer dereferences it.
  const HostVulkan& host = *sHost;
};

HostVulkan* PluginOnDriver::sHost = nullptr;

TEST_F(PluginOnDriver, InitializeTwiceMakesOneInstance) {
  // The capture begins before initialize, so the messages of both calls are in it.
  LogCapture log;
  ASSERT_TRUE(r->initialize());
  EXPECT_TRUE(r->is_initialized());
  const int gpus = r->gpu_get_count();
  ASSERT_TRUE(r->initialize());
  EXPECT_EQ(r->gpu_get_count(), gpus);
  // The log is the witness for a single instance: a second creation would write the same line
  // again and give 2. The GPU count alone would not show an instance made and dropped.
  int created = 0;
  for (const LogLine& l : log.lines)
    created += l.text == "Vulkan instance created ok. Entry points initialized ok." ? 1 : 0;
  EXPECT_EQ(created, 1);
  EXPECT_TRUE(log.has("Vulkan instance created ok. Entry points initialized ok.", vorc::LOG_DEBUG));
  EXPECT_TRUE(log.has("# Vulkan devices: " + std::to_string(host.gpus.size())));
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);

  // After terminate the instance's lists are empty again, although the GPU objects themselves
  // remain until they are killed.
  EXPECT_TRUE(r->terminate());
  EXPECT_FALSE(r->is_initialized());
  EXPECT_TRUE(log.has("Vulkan instance cleaned up.", vorc::LOG_DEBUG));
  EXPECT_EQ(r->instance_get_num_extensions(nullptr), 0);
  EXPECT_EQ(r->gpu_info_get_num_gpus(nullptr), 0);
}

TEST_F(PluginOnDriver, GpusMatchTheDriver) {
  LogCapture log;
  ASSERT_TRUE(r->initialize());
  ASSERT_EQ(r->gpu_get_count(), static_cast<int>(host.gpus.size()));
  EXPECT_EQ(r->gpu_info_get_num_gpus(nullptr), static_cast<int>(host.gpus.size()));
  // initialize makes the first GPU current. The "current GPU" texts at the end of this test rely
  // on it when they are compared with the host's entry 0.
  EXPECT_EQ(r->gpu_get_current(), r->gpu_get_by_index(0));
  EXPECT_EQ(r->gpu_get_by_index(static_cast<unsigned>(host.gpus.size())), nullptr);

  // The same position i is used on both sides, so the renderer must keep the order in which Vulkan
  // lists the devices, not just the same set.
  for (size_t i = 0; i < host.gpus.size(); ++i) {
    SCOPED_TRACE("GPU " + std::to_string(i));
    const HostGpu& h = host.gpus[i];
    vorc::RendererGpu* gpu = r->gpu_get_by_index(static_cast<unsigned>(i));
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->get_gpu_index(), static_cast<int>(i));
    // The id is a separate handle from the index. Looking the GPU up by its id must give back the
    // same object, not a copy.
    EXPECT_EQ(r->gpu_get(gpu->get_id()), gpu);
    EXPECT_STREQ(r->gpu_get_name(gpu), h.props.deviceName);
    EXPECT_STREQ(r->gpu_info_get_name(nullptr, static_cast<int>(i)), h.props.deviceName);
    EXPECT_EQ(r->gpu_get_vendor_id(gpu), h.props.vendorID);
    EXPECT_EQ(r->gpu_get_device_id(gpu), h.props.deviceID);
    EXPECT_EQ(r->gpu_info_get_vendor_id(nullptr, static_cast<int>(i)), h.props.vendorID);
    EXPECT_EQ(r->gpu_info_get_device_id(nullptr, static_cast<int>(i)), h.props.deviceID);
    int type = -1;
    EXPECT_TRUE(r->gpu_get_device_type(gpu, &type));
    EXPECT_EQ(type, static_cast<int>(h.props.deviceType));

    // The version is one packed number: major from bit 22 up, minor in the 10 bits from bit 12,
    // patch in the low 12. For example 1.3.0 is 4194304 + 12288 = 4206592. Both the raw number and
    // its three parts are checked.
    int raw = 0, major = -1, minor = -1, patch = -1;
    EXPECT_TRUE(r->gpu_info_get_api_version(nullptr, static_cast<int>(i), &raw, &major, &minor,
                                            &patch));
    EXPECT_EQ(static_cast<uint32_t>(raw), h.props.apiVersion);
    EXPECT_EQ(major, static_cast<int>(VK_VERSION_MAJOR(h.props.apiVersion)));
    EXPECT_EQ(minor, static_cast<int>(VK_VERSION_MINOR(h.props.apiVersion)));
    EXPECT_EQ(patch, static_cast<int>(VK_VERSION_PATCH(h.props.apiVersion)));
    // The call answers true for GPUs of other vendors as well, and must then write four zeros.
    // Starting at -1 shows that the zeros were written.
    int nv[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(r->gpu_info_get_nvidia_driver_version(nullptr, static_cast<int>(i), &nv[0],
                                                      &nv[1], &nv[2], &nv[3]));
    if (h.props.vendorID != 0x10DE) {
      for (int v : nv) EXPECT_EQ(v, 0);
    }

    // Device extensions as the driver lists them.
    ASSERT_EQ(r->gpu_info_get_num_extensions(nullptr, static_cast<int>(i)),
              static_cast<int>(h.extensions.size()));
    // Names are compared position by position, so the order must match too. Each one is then also
    // looked up by name through the GPU object, which is the other way in.
    for (size_t e = 0; e < h.extensions.size(); ++e) {
      EXPECT_STREQ(r->gpu_info_get_extension_name(nullptr, static_cast<int>(i),
                                                  static_cast<int>(e)),
                   h.extensions[e].c_str());
      EXPECT_TRUE(r->gpu_is_extension_supported(gpu, h.extensions[e].c_str()));
    }
    EXPECT_EQ(r->gpu_info_get_extension_name(nullptr, static_cast<int>(i),
                                             static_cast<int>(h.extensions.size())),
              nullptr);
    EXPECT_FALSE(r->gpu_is_extension_supported(gpu, "VK_KHR_not_an_extension"));
    EXPECT_FALSE(r->gpu_is_extension_supported(gpu, nullptr));

    // Memory heaps in MiB; a position past the end gives heap 0.
    ASSERT_EQ(r->gpu_info_get_num_memory_heaps(nullptr, static_cast<int>(i)),
              static_cast<int>(h.memory.memoryHeapCount));
    // The shift by 20 turns bytes into MiB and drops the remainder: 2 GiB, 2147483648 bytes, gives
    // 2048, and a heap below 1 MiB would give 0.
    for (uint32_t k = 0; k < h.memory.memoryHeapCount; ++k)
      EXPECT_EQ(r->gpu_info_get_memory_heap_size(nullptr, static_cast<int>(i), static_cast<int>(k)),
                static_cast<uint32_t>(h.memory.memoryHeaps[k].size >> 20));
    EXPECT_EQ(r->gpu_info_get_memory_heap_size(nullptr, static_cast<int>(i),
                                               static_cast<int>(h.memory.memoryHeapCount)),
              static_cast<uint32_t>(h.memory.memoryHeaps[0].size >> 20));
  }

  // The current GPU's texts.
  const HostGpu& h0 = host.gpus[0];
  EXPECT_STREQ(r->get_renderer_gpu_name(), h0.props.deviceName);
  char version[48];
  snprintf(version, sizeof(version), "%u.%u.%u", VK_VERSION_MAJOR(h0.props.apiVersion),
           VK_VERSION_MINOR(h0.props.apiVersion), VK_VERSION_PATCH(h0.props.apiVersion));
  EXPECT_STREQ(r->get_renderer_api_version_string(), version);
  EXPECT_STREQ(r->get_renderer_empty_string(), "");
  // For this vendor ID the vendor text is expected to be empty. For other IDs it is left
  // unchecked.
  if (h0.props.vendorID == 0x10005) {
    EXPECT_STREQ(r->get_renderer_gpu_vendor(), "");
  }
  EXPECT_TRUE(log.has(std::string("- GPU name: ") + h0.props.deviceName));
}

TEST_F(PluginOnDriver, FeaturesByNameAndByIndexMatchTheDriver) {
  ASSERT_TRUE(r->initialize());
  vorc::RendererGpu* gpu = r->gpu_get_by_index(0);
  const VkPhysicalDeviceFeatures& f = host.gpus[0].features;
  // The count covers the 55 VkBool32 members of VkPhysicalDeviceFeatures, so the valid indexes are
  // 0 to 54.
  int count = -1;
  ASSERT_TRUE(r->gpu_get_num_features(gpu, &count));
  ASSERT_EQ(count, 55);
  int index = 0;
// One list entry gives both sides: #member is the name passed to the renderer and f.member is the
// value the host read. The macro goes round the circle, index to name, index to value and name
// back to index, then moves to the next index. The plug-in's table must therefore keep the order
// of VK_FEATURE_LIST.
#define CHECK_FEATURE(member)                                                 \
  {                                                                           \
    SCOPED_TRACE(#member);                                                    \
    EXPECT_EQ(r->gpu_get_feature(gpu, #member), static_cast<int>(f.member));  \
    char name[128] = {};                                                      \
    int value = -1, found = -1;                                               \
    EXPECT_TRUE(r->gpu_get_feature_name(gpu, index, name));                   \
    EXPECT_STREQ(name, #member);                                              \
    EXPECT_TRUE(r->gpu_get_feature_value(gpu, index, &value));                \
    EXPECT_EQ(value, static_cast<int>(f.member));                             \
    EXPECT_TRUE(r->gpu_get_feature_index(gpu, #member, &found));              \
    EXPECT_EQ(found, index);                                                  \
    ++index;                                                                  \
  }
  VK_FEATURE_LIST(CHECK_FEATURE)
#undef CHECK_FEATURE

  // Names are whole and case-sensitive; indexes are bounded.
  EXPECT_EQ(r->gpu_get_feature(gpu, "GeometryShader"), 0);
  // gpu_get_feature answers 0 for an unknown or null name, just as for a feature the GPU lacks, so
  // a misspelt name looks unsupported. Where the difference matters, gpu_get_feature_index tells
  // them apart by answering false.
  EXPECT_EQ(r->gpu_get_feature(gpu, "geometryShade"), 0);
  EXPECT_EQ(r->gpu_get_feature(gpu, nullptr), 0);
  // A refused index must leave the out value as it was: the 7 has to survive both calls.
  int value = 7;
  EXPECT_FALSE(r->gpu_get_feature_value(gpu, 55, &value));
  EXPECT_FALSE(r->gpu_get_feature_value(gpu, -1, &value));
  EXPECT_EQ(value, 7);
  char name[128];
  EXPECT_FALSE(r->gpu_get_feature_name(gpu, 55, name));
  EXPECT_FALSE(r->gpu_get_feature_name(gpu, 0, nullptr));
  EXPECT_FALSE(r->gpu_get_feature_index(gpu, "GeometryShader", &value));
  // A 20-character name is copied whole.
  ASSERT_TRUE(r->gpu_get_feature_name(gpu, 0, name));
  EXPECT_STREQ(name, "robustBufferAccess");
  int idx = -1;
  // A longer name, 22 characters, goes from name to index and back to name, so a copy cut short in
  // either table would show.
  ASSERT_TRUE(r->gpu_get_feature_index(gpu, "textureCompressionETC2", &idx));
  ASSERT_TRUE(r->gpu_get_feature_name(gpu, idx, name));
  EXPECT_STREQ(name, "textureCompressionETC2");
}

TEST_F(PluginOnDriver, LimitsByNameAndByIndexMatchTheDriver) {
  ASSERT_TRUE(r->initialize());
  vorc::RendererGpu* gpu = r->gpu_get_by_index(0);
  const VkPhysicalDeviceLimits& l = host.gpus[0].props.limits;
  int count = -1;
  ASSERT_TRUE(r->gpu_get_num_limits(gpu, &count));
  ASSERT_EQ(count, 106);

  int index = 0;
  // Checks what is common to all limits: name, kind and index. The kind codes expected below are 0
  // for unsigned, sample-mask and boolean values, 1 for signed, 2 for 64-bit and size values, 3
  // for a float, 4 and 5 for three and two unsigned values, and 6 for two floats. index is
  // captured by reference, so each call sees the current position.
  auto entry = [&](const char* member, int expectKind) {
    SCOPED_TRACE(member);
    char name[128] = {};
    int kind = -1, found = -1;
    EXPECT_TRUE(r->gpu_get_limit_name(gpu, index, name));
    EXPECT_STREQ(name, member);
    EXPECT_TRUE(r->gpu_get_limit_type(gpu, index, &kind));
    EXPECT_EQ(kind, expectKind);
    EXPECT_TRUE(r->gpu_get_limit_index(gpu, member, &found));
    EXPECT_EQ(found, index);
  };
  unsigned u[3];
  int s[3];
  float fl[3];
  unsigned long long u64[3];
  // All four typed readers are called on every limit and must answer true whatever its kind. Only
  // the array that fits the kind is compared afterwards; what the other three hold is not relied
  // on.
  auto read = [&]() {
    EXPECT_TRUE(r->gpu_get_limit_3u_by_index(gpu, index, &u[0], &u[1], &u[2]));
    EXPECT_TRUE(r->gpu_get_limit_3i_by_index(gpu, index, &s[0], &s[1], &s[2]));
    EXPECT_TRUE(r->gpu_get_limit_3f_by_index(gpu, index, &fl[0], &fl[1], &fl[2]));
    EXPECT_TRUE(r->gpu_get_limit_3u64_by_index(gpu, index, &u64[0], &u64[1], &u64[2]));
  };
  // Counts the limits that gpu_get_limit_1i answers by name. Only the U32 and SIZE macros raise
  // it, which ties the split between kinds in the list to a fixed 71.
  int ints = 0;
#define CHECK_LIMIT_U32(member)                                              \
  {                                                                          \
    entry(#member, 0);                                                       \
    read();                                                                  \
    EXPECT_EQ(u[0], l.member) << #member;                                    \
    EXPECT_EQ(r->gpu_get_limit_1i(gpu, #member), static_cast<int>(l.member)); \
    ++ints;                                                                  \
  }
// Sample masks and booleans share kind 0 with plain unsigned limits and read the same by index,
// but the query by name answers 0 for them. That is why they have a macro of their own and do not
// add to ints.
#define CHECK_LIMIT_SAMPLES(member)                         \
  {                                                         \
    entry(#member, 0);                                      \
    read();                                                 \
    EXPECT_EQ(u[0], l.member) << #member;                   \
    EXPECT_EQ(r->gpu_get_limit_1i(gpu, #member), 0) << #member; \
  }
#define CHECK_LIMIT_BOOL(member) CHECK_LIMIT_SAMPLES(member)
#define CHECK_LIMIT_I32(member)             \
  {                                         \
    entry(#member, 1);                      \
    read();                                 \
    EXPECT_EQ(s[0], l.member) << #member;   \
  }
// Only the read by index is compared for 64-bit limits, in u64, so the value is not narrowed to an
// int anywhere.
#define CHECK_LIMIT_U64(member)             \
  {                                         \
    entry(#member, 2);                      \
    read();                                 \
    EXPECT_EQ(u64[0], l.member) << #member; \
  }
// A size_t limit is reported under the 64-bit kind and widened for the comparison, since size_t is
// 4 bytes in a 32-bit build. Unlike the true 64-bit limits it is also answered as an int by name.
#define CHECK_LIMIT_SIZE(member)                                              \
  {                                                                           \
    entry(#member, 2);                                                        \
    read();                                                                   \
    EXPECT_EQ(u64[0], static_cast<uint64_t>(l.member));                       \
    EXPECT_EQ(r->gpu_get_limit_1i(gpu, #member), static_cast<int>(l.member)); \
    ++ints;                                                                   \
  }
// Floats are compared exactly, as the value should be passed on from the driver and not
// recalculated.
#define CHECK_LIMIT_F32(member)                                         \
  {                                                                     \
    entry(#member, 3);                                                  \
    read();                                                             \
    EXPECT_EQ(fl[0], l.member) << #member;                              \
    EXPECT_EQ(r->gpu_get_limit_1f(gpu, #member), l.member) << #member;  \
  }
#define CHECK_LIMIT_U32x3(member)                                                  \
  {                                                                                \
    entry(#member, 4);                                                        \
    read();                                                     \
    int v[3] = {-1, -1, -1};                                                       \
    EXPECT_TRUE(r->gpu_get_limit_3i(gpu, #member, v));                             \
    for (int k = 0; k < 3; ++k) {                                                  \
      EXPECT_EQ(u[k], l.member[k]) << #member;                                     \
      EXPECT_EQ(v[k], static_cast<int>(l.member[k])) << #member;                   \
    }                                                                              \
  }
// gpu_get_limit_3i also serves limits with two values and writes just those two. The -7 in the
// third place shows that it stays untouched, so a caller must not read it as part of the limit.
#define CHECK_LIMIT_U32x2(member)                                                  \
  {                                                                                \
    entry(#member, 5);                                                        \
    read();                                                     \
    int v[3] = {-1, -1, -7};                                                       \
    EXPECT_TRUE(r->gpu_get_limit_3i(gpu, #member, v));                             \
    for (int k = 0; k < 2; ++k) {                                                  \
      EXPECT_EQ(u[k], l.member[k]) << #member;                                     \
      EXPECT_EQ(v[k], static_cast<int>(l.member[k])) << #member;                   \
    }                                                                              \
    EXPECT_EQ(v[2], -7) << "the third value is left as it was";                    \
  }
#define CHECK_LIMIT_F32x2(member)                                                  \
  {                                                                                \
    entry(#member, 6);                                                        \
    read();                                                     \
    float v[2] = {-1.0f, -1.0f};                                                   \
    EXPECT_TRUE(r->gpu_get_limit_2f(gpu, #member, v));                             \
    for (int k = 0; k < 2; ++k) {                                                  \
      EXPECT_EQ(fl[k], l.member[k]) << #member;                                    \
      EXPECT_EQ(v[k], l.member[k]) << #member;                                     \
    }                                                                              \
  }
// The index advances here, after the entry's checks, so each macro sees one stable position. A
// missing or swapped entry in the list would shift the position and fail the name check from there
// on.
#define CHECK_LIMIT(kind, member) CHECK_LIMIT_##kind(member) ++index;
  VK_LIMIT_LIST(CHECK_LIMIT)
#undef CHECK_LIMIT
  EXPECT_EQ(ints, 71);

  // Queries of one kind do not answer for another.
  EXPECT_EQ(r->gpu_get_limit_1i(gpu, "maxSamplerAnisotropy"), 0);
  // This limit has a signed value, but the int query by name covers unsigned and size limits only
  // and answers 0.
  EXPECT_EQ(r->gpu_get_limit_1i(gpu, "minTexelOffset"), 0);
  EXPECT_EQ(r->gpu_get_limit_1f(gpu, "maxImageDimension2D"), 0.0f);
  int v3[3];
  float v2[2];
  // The array queries refuse with false where the single-value ones answer 0. A limit with one
  // value is not served as an array with one element filled.
  EXPECT_FALSE(r->gpu_get_limit_3i(gpu, "maxImageDimension2D", v3));
  EXPECT_FALSE(r->gpu_get_limit_2f(gpu, "maxSamplerAnisotropy", v2));
  EXPECT_FALSE(r->gpu_get_limit_3i(gpu, nullptr, v3));
  EXPECT_FALSE(r->gpu_get_limit_3i(gpu, "maxComputeWorkGroupCount", nullptr));
  EXPECT_EQ(r->gpu_get_limit_1i(gpu, "MaxImageDimension2D"), 0);
  // 106 is one past the last index, 105. The out parameter keeps its 5 when the call is refused.
  unsigned a = 5;
  EXPECT_FALSE(r->gpu_get_limit_3u_by_index(gpu, 106, &a, nullptr, nullptr));
  EXPECT_EQ(a, 5u);
  // Null outs are skipped.
  EXPECT_TRUE(r->gpu_get_limit_3u_by_index(gpu, 0, nullptr, nullptr, nullptr));
}

TEST_F(PluginOnDriver, InstanceNamesAndRequests) {
  LogCapture log;
  // Requests have to be made before initialize, which is when the instance is created. Empty and
  // null names are accepted here too and must cause neither a failure nor a message.
  r->add_instance_layer("");
  r->add_instance_layer(nullptr);
  r->add_instance_layer("VK_LAYER_not_offered_anywhere");
  r->add_instance_extension("VK_EXT_not_offered_anywhere");
  r->add_device_extension("", 0);
  ASSERT_TRUE(r->initialize());
  // Names that are not offered are left out without a message.
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
  EXPECT_EQ(log.count(vorc::LOG_WARNING), 0);
  EXPECT_FALSE(log.contains("not_offered"));

  // The extension list is a global Vulkan command, so it can be looked up with a null instance.
  // The host asks for it directly to have its own list to compare with.
  auto enumExt = reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
      host.gipa(nullptr, "vkEnumerateInstanceExtensionProperties"));
  // The usual two calls: the first, with no array, gives the count, and the second fills a vector
  // of that size.
  uint32_t n = 0;
  enumExt(nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> ext(n);
  enumExt(nullptr, &n, ext.data());
  ASSERT_EQ(r->instance_get_num_extensions(nullptr), static_cast<int>(n));
  for (uint32_t i = 0; i < n; ++i)
    EXPECT_STREQ(r->instance_get_extension_name(nullptr, static_cast<int>(i)),
                 ext[i].extensionName);
  EXPECT_EQ(r->instance_get_extension_name(nullptr, static_cast<int>(n)), nullptr);
  EXPECT_EQ(r->instance_get_extension_name(nullptr, -1), nullptr);

  // The number of layers is not compared with the host. The check is that each position below the
  // count has a name and that the position just past it gives null.
  const int layers = r->instance_get_num_layers(nullptr);
  EXPECT_EQ(r->instance_get_layer_name(nullptr, layers), nullptr);
  for (int i = 0; i < layers; ++i) EXPECT_NE(r->instance_get_layer_name(nullptr, i), nullptr);
}

TEST_F(PluginOnDriver, GpuObjectsAfterTerminateHoldNoDescription) {
  ASSERT_TRUE(r->initialize());
  vorc::RendererGpu* gpu = r->gpu_get_by_index(0);
  ASSERT_NE(gpu, nullptr);
  // Makes sure the description was there before terminate, so that the null found afterwards is
  // the work of terminate.
  ASSERT_NE(gpu->get_renderer_data(), nullptr);
  ASSERT_TRUE(r->terminate());
  // The GPU object lives on (its own operations release it), but no longer
  // points at the description that terminate deleted.
  EXPECT_EQ(r->gpu_get_count(), static_cast<int>(host.gpus.size()));
  EXPECT_EQ(gpu->get_renderer_data(), nullptr);
  // With its description gone the GPU object can still be passed to the queries. They answer an
  // empty name, 0 or false instead of following a stale pointer.
  EXPECT_STREQ(r->gpu_get_name(gpu), "");
  EXPECT_EQ(r->gpu_get_vendor_id(gpu), 0u);
  EXPECT_EQ(r->gpu_get_feature(gpu, "geometryShader"), 0);
  int count = -1;
  EXPECT_FALSE(r->gpu_get_num_limits(gpu, &count));
  EXPECT_STREQ(r->get_renderer_gpu_name(), "");

  // The objects are killed by their own operations.
  EXPECT_FALSE(r->gpu_kill(nullptr));
  // Killing the current GPU must also clear the current pointer, or later queries would use a
  // released object.
  vorc::RendererGpu* current = r->gpu_get_current();
  EXPECT_TRUE(r->gpu_kill(current));
  EXPECT_EQ(r->gpu_get_current(), nullptr);
  // gpu is only compared here and not dereferenced, because the kill above may have released it.
  // Index 99 is past the end on a machine with fewer than 100 GPUs, so either branch passes null,
  // which is refused.
  EXPECT_FALSE(r->gpu_kill(current == gpu ? r->gpu_get_by_index(99) : nullptr));
  EXPECT_TRUE(r->gpu_killall());
  EXPECT_EQ(r->gpu_get_count(), 0);

  // A second life: initialize enumerates afresh.
  ASSERT_TRUE(r->initialize());
  // The exact count shows that the new enumeration started from an empty list and did not add to
  // the old one.
  EXPECT_EQ(r->gpu_get_count(), static_cast<int>(host.gpus.size()));
  EXPECT_STREQ(r->get_renderer_gpu_name(), host.gpus[0].props.deviceName);
}

// A texture of the core library through the DLL's slots: loaded, read back
// (rows of 13 pixels, padded in the linear copy), bound in a descriptor set
// and unloaded.
TEST_F(PluginOnDriver, TextureThroughTheSlots) {
  LogCapture log;
  ASSERT_TRUE(r->initialize());
  vorc::RendererGpu* gpu = r->gpu_get_current();
  // With a null window the device is made without a surface, which is enough for loading and
  // reading textures.
  ASSERT_TRUE(r->gpu_init(gpu, nullptr));
  std::vector<unsigned char> pixels(13 * 7 * 4);
  // Neighbouring bytes differ by 7, modulo 256, so the first pixel is 3, 10, 17, 24. A row is 13 *
  // 4 = 52 bytes, which shifts the pattern by 52 * 7 = 364, or 108 modulo 256, from one row to the
  // next. A read that kept the row padding or began a row in the wrong place would not match.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + 3);
  vorc::TextureData tex;
  ASSERT_TRUE(tex.create_2d(13, 7, vorc::PIXEL_FORMAT_RGBA_U8, pixels.data()));
  ASSERT_TRUE(r->texture_load(gpu, &tex, 0));
  EXPECT_TRUE(tex.is_loaded_in_gpu_memory());
  ASSERT_TRUE(r->texture_2d_read_pixels_rgba(&tex));
  ASSERT_NE(tex.image.get_u8_ptr(), nullptr);
  // The comparison covers all 364 bytes in one run, so the image read back must be tightly packed.
  EXPECT_EQ(std::memcmp(tex.image.get_u8_ptr(), pixels.data(), pixels.size()), 0);

  vorc::TextureSampler* sampler = r->texture_sampler_create(gpu, 1, 1, 1.0f, 0);
  ASSERT_NE(sampler, nullptr);
  const int set = r->descriptorset_create(gpu);
  vorc::TextureData* one[1] = {&tex};
  // The two adds answer 0 and then 1, the positions of the entries in the set. The update below
  // uses position 0 to name the first of them.
  EXPECT_EQ(r->descriptorset_add_texture(set, &tex, sampler, 0, 31), 0);
  EXPECT_EQ(r->descriptorset_add_texture_array(set, one, 1, sampler, 1, 31), 1);
  EXPECT_TRUE(r->descriptorset_update_texture(set, 0, &tex, sampler, 0, 31));
  // The set is built from the entries added so far, and only then can update write the textures
  // into it, so the order of these calls must stay.
  EXPECT_TRUE(r->descriptorset_build(set));
  EXPECT_TRUE(r->descriptorset_update(set));
  // The set refers to the texture, so it is killed before the texture is unloaded.
  EXPECT_TRUE(r->descriptorset_kill(set));

  // Unloading comes before gpu_terminate because Vulkan needs the objects made from a device
  // destroyed before the device itself. The texture must also forget its GPU side, leaving
  // renderer_data null.
  EXPECT_TRUE(r->texture_unload(&tex));
  EXPECT_FALSE(tex.is_loaded_in_gpu_memory());
  EXPECT_EQ(tex.renderer_data, nullptr);
  EXPECT_TRUE(r->gpu_terminate(gpu, nullptr));
  EXPECT_EQ(log.count(vorc::LOG_ERROR), 0);
}
