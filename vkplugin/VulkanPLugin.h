#pragma once
// VulkanPLugin: the scene engine's renderer over Vulkan, with the records it
// keeps per instance, per physical device (VulkanGpuDesc) and per logical
// device (VulkanGpuContext).
//
// Ownership: the renderer owns the instance context, the GPU objects, the
// request lists and the maps; the instance context owns the GPU descriptions;
// a description owns its GPU contexts. Terminate releases devices before the
// instance.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <vorc/vorc.h>

#include "VulkanEntryPoints.h"

// At most this many names go to vkCreateInstance / vkCreateDevice per list,
// and the host may request at most this many names per request list.
static const int kVkMaxNames = 64;

// One requested layer or extension; gpu_index -1 means every GPU.
struct VulkanNameRequest {
  std::string name;
  int gpu_index = -1;
};

struct VulkanFeatureEntry {
  std::string name;
  uint32_t value = 0; // the VkBool32 of that feature
};

enum VulkanCapKind {
  VK_CAP_U32 = 0,     // one unsigned 32-bit
  VK_CAP_I32 = 1,     // one signed 32-bit
  VK_CAP_U64 = 2,     // one unsigned 64-bit
  VK_CAP_F32 = 3,     // one float
  VK_CAP_U32x3 = 4,   // three unsigned 32-bit
  VK_CAP_U32x2 = 5,   // two unsigned 32-bit
  VK_CAP_F32x2 = 6    // two floats
};

struct VulkanCapEntry {
  std::string name;
  int kind = VK_CAP_U32;
  uint32_t u32[3] = {0, 0, 0};
  int32_t i32[3] = {0, 0, 0};
  uint64_t u64[3] = {0, 0, 0};
  float f32[3] = {0.0f, 0.0f, 0.0f};
};

struct VulkanGpuDesc;

// One logical device on a GPU. Device initialisation fills it; terminate and
// GPU termination release it through vk_gpu_context_release.
struct VulkanGpuContext {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue graphics_queue = VK_NULL_HANDLE;
  VkQueue present_queue = VK_NULL_HANDLE;
  VulkanEntryPoints vk;
  VkCommandPool command_pool = VK_NULL_HANDLE;
  VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
  int gpu_index = -1;
  uint32_t graphics_family = 0;
  uint32_t present_family = 0;
};

struct VulkanGpuDesc {
  bool initialized = false;
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties = {};
  // Filled by device creation when the device offers the extension; zero before.
  VkPhysicalDeviceShaderCorePropertiesAMD amd_shader_core = {};
  VkPhysicalDeviceDriverPropertiesKHR driver = {};
  int gpu_index = 0;
  VulkanEntryPoints vk;
  std::string name;
  std::string vendor_name; // set on first use by get_renderer_gpu_vendor
  uint32_t vendor_id = 0, device_id = 0, device_type = 0;
  std::string api_version_text; // "%d.%d.%d"
  int api_version[4] = {0, 0, 0, 0};        // raw, major, minor, patch
  int nvidia_driver_version[4] = {0, 0, 0, 0};
  VkPhysicalDeviceLimits limits = {};
  std::vector<VulkanCapEntry*> limit_list;
  VkPhysicalDeviceFeatures features = {};
  std::vector<VulkanFeatureEntry*> feature_list;
  std::vector<std::string> extension_names;
  std::vector<std::string> layer_names;
  std::vector<VulkanGpuContext*> contexts;
  VulkanGpuContext* current_context = nullptr;
  uint32_t queue_family_count = 0;
  int graphics_family = -1;
  int present_family = -1;
  std::vector<VkQueueFamilyProperties> queue_families;
  VkPhysicalDeviceMemoryProperties memory_properties = {};
  std::vector<uint32_t> memory_heap_sizes_mb;
  VkPhysicalDeviceRayTracingPropertiesNV nv_ray_tracing = {};

  ~VulkanGpuDesc();
  void clear_feature_and_limit_lists();
};

struct VulkanInstanceContext {
  VkInstance instance = VK_NULL_HANDLE;
  VulkanEntryPoints vk;
  std::vector<VulkanGpuDesc*> gpus;
  std::vector<std::string> extension_names;
  std::vector<std::string> layer_names;
};

// Result text "NAME (value)" in one static buffer, overwritten by the next call.
const char* vk_result_to_string(VkResult result);

bool vk_instance_has_extension(const VulkanInstanceContext* ctx, const char* name);
bool vk_instance_has_layer(const VulkanInstanceContext* ctx, const char* name);

// Name of a VkDriverId; "VK_DRIVER_ID_UNKNOWN" outside the table.
const char* vk_driver_id_name(uint32_t driverId);

// Waits for and destroys a context's device and pools, nulls the handles.
void vk_gpu_context_release(VulkanGpuContext* ctx);

class VulkanPLugin : public vorc::Renderer {
public:
  VulkanPLugin();
  ~VulkanPLugin() override;

  bool initialize() override;
  bool terminate() override;

  // Unsupported slots, generated from the renderer's slot list.
#define VK_PLUGIN_OP(ret, name, params, fail)
#define VK_PLUGIN_CORE(ret, name, params)
#define VK_PLUGIN_UNSUP(kind, n) \
  VORC_UNSUP_TYPE_##kind reserved_##n() override { return VORC_UNSUP_VALUE_##kind; }
  VORC_RENDERER_SLOTS(VK_PLUGIN_OP, VK_PLUGIN_CORE, VK_PLUGIN_UNSUP)
#undef VK_PLUGIN_OP
#undef VK_PLUGIN_CORE
#undef VK_PLUGIN_UNSUP

  // --- GPU objects
  vorc::RendererGpu* gpu_create() override;
  bool gpu_kill(vorc::RendererGpu* gpu) override;
  bool gpu_killall() override;
  void gpu_set_current(vorc::RendererGpu* gpu) override;
  vorc::RendererGpu* gpu_get_current() override;
  vorc::RendererGpu* gpu_get(int id) override;
  int gpu_get_count() override;
  vorc::RendererGpu* gpu_get_by_index(unsigned int index) override;

  // --- queries on a GPU object
  const char* gpu_get_name(vorc::RendererGpu* gpu) override;
  unsigned int gpu_get_vendor_id(vorc::RendererGpu* gpu) override;
  unsigned int gpu_get_device_id(vorc::RendererGpu* gpu) override;
  bool gpu_get_device_type(vorc::RendererGpu* gpu, int* type) override;
  bool gpu_is_extension_supported(vorc::RendererGpu* gpu, const char* name) override;
  int gpu_get_feature(vorc::RendererGpu* gpu, const char* name) override;
  int gpu_get_limit_1i(vorc::RendererGpu* gpu, const char* name) override;
  float gpu_get_limit_1f(vorc::RendererGpu* gpu, const char* name) override;
  bool gpu_get_limit_3i(vorc::RendererGpu* gpu, const char* name, int* values) override;
  bool gpu_get_limit_2f(vorc::RendererGpu* gpu, const char* name, float* values) override;
  bool gpu_get_num_features(vorc::RendererGpu* gpu, int* count) override;
  bool gpu_get_feature_value(vorc::RendererGpu* gpu, int index, int* value) override;
  bool gpu_get_feature_name(vorc::RendererGpu* gpu, int index, char* name) override;
  bool gpu_get_feature_index(vorc::RendererGpu* gpu, const char* name, int* index) override;
  bool gpu_get_num_limits(vorc::RendererGpu* gpu, int* count) override;
  bool gpu_get_limit_type(vorc::RendererGpu* gpu, int index, int* kind) override;
  bool gpu_get_limit_name(vorc::RendererGpu* gpu, int index, char* name) override;
  bool gpu_get_limit_index(vorc::RendererGpu* gpu, const char* name, int* index) override;
  bool gpu_get_limit_3u_by_index(vorc::RendererGpu* gpu, int index, unsigned int* a,
                                 unsigned int* b, unsigned int* c) override;
  bool gpu_get_limit_3i_by_index(vorc::RendererGpu* gpu, int index, int* a, int* b,
                                 int* c) override;
  bool gpu_get_limit_3f_by_index(vorc::RendererGpu* gpu, int index, float* a, float* b,
                                 float* c) override;
  bool gpu_get_limit_3u64_by_index(vorc::RendererGpu* gpu, int index, unsigned long long* a,
                                   unsigned long long* b, unsigned long long* c) override;
  bool gpu_get_nv_ray_tracing_property(vorc::RendererGpu* gpu, const char* name,
                                       int* value) override;
  bool gpu_get_amd_shader_core_property(vorc::RendererGpu* gpu, const char* name,
                                        int* value) override;
  bool gpu_get_driver_property(vorc::RendererGpu* gpu, const char* name, int* value,
                               char* text) override;

  // --- host requests and instance information
  void add_instance_layer(const char* name) override;
  void add_device_layer(const char* name, int gpuIndex) override;
  void add_instance_extension(const char* name) override;
  void add_device_extension(const char* name, int gpuIndex) override;
  int instance_get_num_layers(vorc::RendererGpu* ignored) override;
  const char* instance_get_layer_name(vorc::RendererGpu* ignored, int index) override;
  int instance_get_num_extensions(vorc::RendererGpu* ignored) override;
  const char* instance_get_extension_name(vorc::RendererGpu* ignored, int index) override;

  // --- queries by GPU index
  int gpu_info_get_num_gpus(vorc::RendererGpu* ignored) override;
  const char* gpu_info_get_name(vorc::RendererGpu* ignored, int gpuIndex) override;
  unsigned int gpu_info_get_vendor_id(vorc::RendererGpu* ignored, int gpuIndex) override;
  unsigned int gpu_info_get_device_id(vorc::RendererGpu* ignored, int gpuIndex) override;
  int gpu_info_get_num_layers(vorc::RendererGpu* ignored, int gpuIndex) override;
  const char* gpu_info_get_layer_name(vorc::RendererGpu* ignored, int gpuIndex,
                                      int position) override;
  int gpu_info_get_num_extensions(vorc::RendererGpu* ignored, int gpuIndex) override;
  const char* gpu_info_get_extension_name(vorc::RendererGpu* ignored, int gpuIndex,
                                          int position) override;
  int gpu_info_get_num_memory_heaps(vorc::RendererGpu* ignored, int gpuIndex) override;
  unsigned int gpu_info_get_memory_heap_size(vorc::RendererGpu* ignored, int gpuIndex,
                                             int heap) override;
  bool gpu_info_get_api_version(vorc::RendererGpu* ignored, int gpuIndex, int* raw, int* major,
                                int* minor, int* patch) override;
  bool gpu_info_get_nvidia_driver_version(vorc::RendererGpu* ignored, int gpuIndex, int* a,
                                          int* b, int* c, int* d) override;

  // --- the current GPU
  const char* get_renderer_gpu_name() override;
  const char* get_renderer_gpu_vendor() override;
  const char* get_renderer_empty_string() override;
  const char* get_renderer_api_version_string() override;

  // --- matrices: this renderer keeps one identity matrix
  void set_projection_matrix(const vorc::mat4*) override {}
  vorc::mat4* get_projection_matrix() override { return &m_matrix; }
  void set_view_matrix(const vorc::mat4*) override {}
  vorc::mat4* get_view_matrix() override { return &m_matrix; }

  // --- the id map
  void register_gpu_resource_id(int id, VulkanGpuContext* ctx);
  VulkanGpuContext* gpu_context_by_id_get(int id);
  void unregister_gpu_resource_id(int id);
  size_t gpu_context_map_size() const { return gpu_context_by_id.size(); }

  // --- state for the tests and for the device-level operations
  VulkanInstanceContext* instance_context() const { return m_instanceContext; }
  HMODULE loader_handle() const { return m_vulkanLib; }
  static VulkanGpuDesc* desc_of(vorc::RendererGpu* gpu);
  const std::vector<VulkanNameRequest*>& requested_instance_layers() const {
    return m_reqInstanceLayers;
  }
  const std::vector<VulkanNameRequest*>& requested_instance_extensions() const {
    return m_reqInstanceExtensions;
  }
  const std::vector<VulkanNameRequest*>& requested_device_layers() const {
    return m_reqDeviceLayers;
  }
  const std::vector<VulkanNameRequest*>& requested_device_extensions() const {
    return m_reqDeviceExtensions;
  }
  const float* clear_color() const { return m_clearColor; }
  float clear_depth() const { return m_clearDepth; }
  uint32_t clear_stencil() const { return m_clearStencil; }

  // Internal steps, public for the unit tests.
  bool vk_instance_create(VulkanInstanceContext* ctx);
  bool vk_instance_extensions_list(VulkanInstanceContext* ctx);
  bool vk_instance_layers_list(VulkanInstanceContext* ctx);
  void clear_requested_names();
  bool vk_gpus_enumerate(VulkanInstanceContext* ctx);
  bool vk_memory_heaps_list(VulkanGpuDesc* desc);
  bool vk_device_extensions_list(VulkanGpuDesc* desc);
  bool vk_device_layers_list(VulkanGpuDesc* desc);

private:
  void add_request(std::vector<VulkanNameRequest*>& list, const char* what, const char* name,
                   int gpuIndex);
  VulkanGpuDesc* desc_at(int gpuIndex) const;
  VulkanGpuDesc* desc_or_current(vorc::RendererGpu* gpu);
  void release_instance_context();

  vorc::mat4 m_matrix;
  HMODULE m_vulkanLib = nullptr;
  std::vector<vorc::RenderWindow*> m_renderWindows;
  VulkanInstanceContext* m_instanceContext = nullptr;
  std::vector<vorc::RendererGpu*> m_gpus;
  vorc::RendererGpu* m_currentGpu = nullptr;
  float m_clearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float m_clearDepth = 1.0f;
  uint32_t m_clearStencil = 0;
  uint32_t m_clearExtra[2] = {0, 0};
  std::unordered_map<int, VulkanGpuContext*> gpu_context_by_id;
  std::unordered_map<int, void*> m_descriptorSets; // id -> VulkanDescriptorSet
  std::vector<VulkanNameRequest*> m_reqInstanceLayers;
  std::vector<VulkanNameRequest*> m_reqDeviceLayers;
  std::vector<VulkanNameRequest*> m_reqInstanceExtensions;
  std::vector<VulkanNameRequest*> m_reqDeviceExtensions;
};
