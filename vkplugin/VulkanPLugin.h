#pragma once
// VulkanPLugin: the scene engine's renderer over Vulkan, with the records it
// keeps per instance, per physical device (VulkanGpuDesc) and per logical
// device (VulkanGpuContext).
//
// Ownership: the renderer owns the instance context, the GPU objects, the
// request lists and the maps; the instance context owns the GPU descriptions;
// a description owns its GPU contexts. Terminate releases devices before the
// instance.

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <vorc/vorc.h>

#include "VulkanEntryPoints.h"

// At most this many names go to vkCreateInstance / vkCreateDevice per list,
// and the host may request at most this many names per request list.
static const int kVkMaxNames = 64;

// Driver counts are believed up to these bounds (a larger answer is cut
// there): physical devices, and the entries of one layer or extension list.
static const uint32_t kVkMaxPhysicalDevices = 64;
static const uint32_t kVkMaxEnumerated = 4096;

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
struct VulkanInstanceContext;
struct VulkanGpuContext;

// Frame fences and pending flags per GPU context: a frame index selects one.
static const int kVkFrameFences = 16;

// The renderer's record on a vorc::RenderWindow: its presentation surface and
// what the surface offers, read once at the first swapchain creation.
struct VulkanWindowSurface {
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VulkanInstanceContext* instance_context = nullptr;
  std::vector<VkSurfaceFormatKHR> formats;
  std::vector<VkPresentModeKHR> present_modes;
};

struct VulkanSwapchainImage {
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
};

struct VulkanSwapchain {
  int id = 0;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  uint32_t image_count = 0;
  std::vector<VulkanSwapchainImage> images;
  uint32_t current_image = 0;
  VkFormat format = VK_FORMAT_UNDEFINED;
  uint32_t width = 0, height = 0;
  VkImageUsageFlags usage = 0; // TRANSFER_SRC here makes the frame capturable
};

struct VulkanDepthBuffer {
  int id = 0;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
};

struct VulkanRenderPass {
  int id = 0;
  VkRenderPass render_pass = VK_NULL_HANDLE;
};

// The renderer's record on a vorc::GpuCommandList.
struct VulkanCommandList {
  int id = 0;
  VkCommandBuffer command_buffer = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkFence fence = VK_NULL_HANDLE; // the list's own fence, created signalled
  int frame_index = 0;
  bool primary = true;
  bool open = false;
  bool submitted = false;
  VkPipeline last_pipeline = VK_NULL_HANDLE;
  int armed_frame = -1; // frame fence the last submission armed, -1 none
};

// Counts the records of one kind alive in the process: the records the
// renderer hangs on the host's objects must all be freed again, which the
// tests check by this count. Atomic: every renderer of the process shares
// it, and a host may drive each renderer, or delete its objects, on a
// thread of its own.
template <class Record>
class LiveRecords {
public:
  LiveRecords() { ++s_live; }
  LiveRecords(const LiveRecords&) { ++s_live; }
  LiveRecords& operator=(const LiveRecords&) = default;
  ~LiveRecords() { --s_live; }
  static int live() { return s_live.load(); }

private:
  static inline std::atomic<int> s_live{0};
};

// The renderer's record on a vorc::GpuBuffer: a uniform buffer in its own
// host-visible memory.
struct VulkanBuffer : LiveRecords<VulkanBuffer> {
  int id = 0;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize memory_size = 0; // as the driver required, at least the asked size
};

// The renderer's record on a vorc::TextureSampler.
struct VulkanSampler {
  int id = 0;
  VkSampler sampler = VK_NULL_HANDLE;
};

// The renderer's record on a vorc::TextureData: a device image in optimal
// tiling with its view, and for 2D textures a linear, host-visible copy of
// mip 0 (the mappable image) that uploads and read-backs go through. The
// mappable image stays in GENERAL layout and its memory stays mapped from
// the load until the unload. The unload (or the GPU's terminate) deletes
// the record.
struct VulkanTexture : LiveRecords<VulkanTexture> {
  int id = 0;
  VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
  VkImage mappable_image = VK_NULL_HANDLE;
  VkImageLayout mappable_layout = VK_IMAGE_LAYOUT_PREINITIALIZED;
  VkDeviceMemory mappable_memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkDeviceSize mappable_size = 0;
  bool memory_bound = false;
  bool borrowed = false; // the images belong to someone else (a render target)
  uint32_t levels = 1;
  int width = 0, height = 0, pixel_format = 0; // of the texture as loaded
  VkDeviceSize row_offset = 0, row_pitch = 0; // of the mappable image's mip 0
  bool mappable_coherent = true;
  // Three-channel pixels the GPU cannot sample are kept with a fourth
  // channel at one, in the matching four-channel format.
  bool widened = false;
  // A borrowed texture's target and attachment (-1: depth); the layout its
  // image is sampled in (a depth attachment stays in its read-only layout).
  vorc::GpuRenderTarget* lender = nullptr;
  int lent_attachment = 0;
  bool own_view = false; // a depth-only view of a borrowed depth-and-stencil image
  VkImageLayout sampled_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
};

// One binding of a descriptor set, in the order it was added.
struct VulkanDescriptorBinding {
  uint32_t binding = 0;
  VkDescriptorType type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  VkShaderStageFlags stages = 31; // every graphics stage
  VkDescriptorBufferInfo buffer_info = {};
  VkDescriptorImageInfo image_info = {};
  std::vector<VkDescriptorImageInfo> image_infos; // texture arrays; empty otherwise
  uint32_t descriptor_count() const {
    return image_infos.empty() ? 1u : static_cast<uint32_t>(image_infos.size());
  }
};

// A descriptor set the core library names by its id: bindings and
// push-constant ranges collected first, then built once.
struct VulkanDescriptorSet {
  int id = 0;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  bool dirty = true;
  std::vector<VulkanDescriptorBinding> bindings;
  std::vector<VkPushConstantRange> push_ranges;
};

// One of a mesh's two GPU copies (vertices or indices): a device-local
// buffer fed by copies from a host-visible staging buffer that stays mapped.
struct VulkanMeshStream {
  VkBuffer staging_buffer = VK_NULL_HANDLE;
  VkDeviceMemory staging_memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  bool staging_coherent = true; // false: writes are flushed before each copy
  VkBuffer device_buffer = VK_NULL_HANDLE;
  VkDeviceMemory device_memory = VK_NULL_HANDLE;
  VkDeviceSize data_size = 0;    // bytes the buffers were created for
  VkDeviceSize staging_size = 0; // bytes the staging memory holds
  bool upload_pending = false;
  VkCommandBuffer upload_cmd = VK_NULL_HANDLE; // made at the first upload, then reused
  VkFence upload_fence = VK_NULL_HANDLE;
};

// The renderer's record on a vorc::GeometryCore.
struct VulkanMeshBuffers {
  int id = 0;
  VulkanMeshStream vertex;
  VulkanMeshStream index;
};

// The renderer's record on a vorc::GpuPipelineStateData: the pipeline of the
// last successful build and what binding it needs to know.
struct VulkanPipeline {
  int id = 0;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkPipelineCache cache = VK_NULL_HANDLE;
  uint32_t stage_count = 0;                  // shader stages in the pipeline
  float line_width_range[2] = {1.0f, 1.0f}; // widths the GPU draws (1 without wide lines)
};

// One attachment of a render target. Colour attachments also have a linear,
// host-visible copy (the mappable image) that read-back copies into.
struct VulkanRenderTargetAttachment {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkDeviceSize memory_size = 0; // the image's requirement
  // What the last submitted work left the image in (UNDEFINED before any).
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkImage mappable_image = VK_NULL_HANDLE;
  VkImageLayout mappable_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkDeviceMemory mappable_memory = VK_NULL_HANDLE;
  VkDeviceSize mappable_size = 0; // the linear image's own requirement
  bool mappable_coherent = false; // else reads are preceded by an invalidation
  void* mapped = nullptr;         // the whole mappable memory, once mapped
};

// A render target's command list for one swapchain image, with the number
// of binds and unbinds it saw: it is submitted only when they balance.
struct VulkanRenderTargetFrame {
  vorc::GpuCommandList* list = nullptr;
  uint64_t opened = 0;
  uint64_t closed = 0;
};

static const int kVkMaxRenderTargetColors = 8;

// The renderer's record on a vorc::GpuRenderTarget: colour attachment 0 (at
// most one is made) and a depth attachment, its own pass, framebuffer and
// sampler, and one primary list per swapchain image.
struct VulkanRenderTarget {
  vorc::RendererGpu* gpu = nullptr;
  VulkanGpuDesc* desc = nullptr;
  VulkanGpuContext* ctx = nullptr;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VulkanRenderTargetAttachment colors[kVkMaxRenderTargetColors];
  uint32_t color_count = 0;
  VkFormat color_format = VK_FORMAT_UNDEFINED;
  VulkanRenderTargetAttachment depth;
  VkFormat depth_format = VK_FORMAT_UNDEFINED;
  VkImageAspectFlags depth_aspect = 0; // of the depth view
  VkRenderPass render_pass = VK_NULL_HANDLE;
  VkSampler sampler = VK_NULL_HANDLE;
  std::vector<VulkanRenderTargetFrame> frames;
  vorc::GpuCommandList* previous_list = nullptr; // current before the outermost bind
  VkCommandBuffer open_buffer = VK_NULL_HANDLE;  // opened by the last bind
  VkClearValue clear_values[2] = {};
  // Textures that sample an attachment of this target (see VulkanTexture::lender).
  std::vector<vorc::TextureData*> borrowers;
};

// One logical device on a GPU, with everything made on it. gpu_init fills
// it; vk_gpu_context_destroy takes it down in one order (lists, then the
// swapchain-sized objects, the swapchain, synchronisation, pools, device).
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

  int swapchain_resize_count = 0;
  int last_seen_resize_count = -1;
  VkSubmitInfo submit_info = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
  VkSemaphore present_complete = VK_NULL_HANDLE;
  VkSemaphore render_complete = VK_NULL_HANDLE;
  // present_complete was signalled by the last acquire and no submission has
  // waited on it yet; render_complete was signalled by a submission and no
  // present has waited on it yet. A semaphore is waited on exactly once.
  bool present_wait_pending = false;
  bool render_signalled = false;
  int viewport[4] = {0, 0, 0, 0};

  // Lists this context owns (killed with it), in creation order, and the
  // secondary ones among them.
  std::vector<vorc::GpuCommandList*> command_lists;
  std::vector<vorc::GpuCommandList*> secondary_lists;
  // GPU buffers with live objects on this device, released with it.
  std::vector<vorc::GpuBuffer*> gpu_buffers;
  // Samplers made on this device, in creation order; the context owns them.
  std::vector<vorc::TextureSampler*> samplers;
  // Descriptor sets made on this device, owned by it.
  std::vector<VulkanDescriptorSet*> descriptor_sets;
  // Geometries with mesh buffers on this device, freed with it.
  std::vector<vorc::GeometryCore*> meshes;
  // Pipeline states made on this device (owned by it), GPU programs with
  // shader modules on it (the host's records, emptied with it), and the
  // layout of pipelines built without a descriptor set.
  std::vector<vorc::GpuPipelineStateData*> pipeline_states;
  std::vector<vorc::GpuProgramData*> programs;
  VkPipelineLayout empty_pipeline_layout = VK_NULL_HANDLE;
  // Textures loaded on this device; their objects are released with it.
  std::vector<vorc::TextureData*> textures;
  // Render targets initialised on this device; released before it goes.
  std::vector<vorc::GpuRenderTarget*> render_targets;
  vorc::GpuRenderTarget* current_render_target = nullptr;
  vorc::GpuCommandList* current_list = nullptr;
  vorc::GpuCommandList* last_submitted_list = nullptr;

  VkFence frame_fences[kVkFrameFences] = {};
  bool frame_pending[kVkFrameFences] = {};

  VulkanSwapchain* swapchain = nullptr;
  vorc::RenderWindow* window = nullptr; // the window the swapchain is made on
  VulkanRenderPass* rp1 = nullptr;
  VulkanRenderPass* rp2 = nullptr;
  VulkanDepthBuffer* depth_buffer = nullptr;
  // One per swapchain image, as many as when they were made.
  std::vector<VkFramebuffer> framebuffers;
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

// First memory type among the type bits with every required flag; index 0
// and false when none has them.
bool vk_find_memory_type(const VulkanGpuDesc* desc, uint32_t typeBits, VkMemoryPropertyFlags flags,
                         uint32_t* index);
bool vk_find_depth_format(const VulkanGpuDesc* desc, VkFormat* format);

// One-time command buffers, image descriptions, layout transitions and the
// pixel-format map (VulkanSingleUse.cpp). They report by their result only.
VkCommandBuffer vk_single_use_command_buffer_begin(VulkanGpuContext* ctx, bool begin);
bool vk_single_use_command_buffer_end(VulkanGpuContext* ctx, VkCommandBuffer cmd);
bool vk_command_buffer_submit_wait(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkFence fence);
bool vk_image_layout_transition(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkImage image,
                                VkImageLayout oldLayout, VkImageLayout newLayout,
                                uint32_t firstLayer, uint32_t mipLevels);
bool vk_image_layout_transition(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkImage image,
                                VkImageLayout oldLayout, VkImageLayout newLayout,
                                uint32_t mipLevels);
// A barrier on one image within the queue family, to record as the caller's
// stages require.
VkImageMemoryBarrier vk_image_memory_barrier(VkImage image, VkAccessFlags srcAccess,
                                             VkAccessFlags dstAccess, VkImageLayout oldLayout,
                                             VkImageLayout newLayout,
                                             const VkImageSubresourceRange& range);
void vk_image_barrier(VulkanGpuContext* ctx, VkCommandBuffer cmd, VkImage image,
                      VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkImageLayout oldLayout,
                      VkImageLayout newLayout, const VkImageSubresourceRange& range);
// The access masks a layout transition uses, from the two layouts.
void vk_transition_access_masks(VkImageLayout oldLayout, VkImageLayout newLayout,
                                VkAccessFlags* srcAccess, VkAccessFlags* dstAccess);
VkFormat vk_format_from_pixel_format(int pixelFormat);
// A 2D image of one level, one layer and one sample, used by one queue,
// starting undefined.
VkImageCreateInfo vk_image_2d_info(VkFormat format, uint32_t width, uint32_t height,
                                   VkImageTiling tiling, VkImageUsageFlags usage);

VulkanCommandList* vk_command_list_record(vorc::GpuCommandList* list);

// Memory type for a staging buffer: host-visible always, coherent and cached
// when offered. False when no allowed type is host-visible.
bool vk_choose_staging_memory_type(const VkPhysicalDeviceMemoryProperties& props,
                                   uint32_t typeBits, uint32_t* index, bool* coherent);
// Core numbering to Vulkan, for pipeline builds: any value outside the
// tables gives TRIANGLE_LIST, ZERO, NONE and LESS_OR_EQUAL.
VkPrimitiveTopology vk_topology_from_primitive(int primitive);
VkBlendFactor vk_blend_factor_from_core(int factor);
VkCullModeFlags vk_cull_mode_from_core(int cull);
VkCompareOp vk_compare_op_from_core(int depthFunc);
// The input locations (one bit each, 0 to 31) that SPIR-V code reads through
// located Input variables; every bit when the code cannot be read.
uint32_t vk_spirv_input_locations(const uint32_t* words, size_t count);

// A sampler's description by filter and addressing kind (vorc::SamplerFilter,
// vorc::SamplerAddressing); anisotropy only with the feature, up to the limit.
VkSamplerCreateInfo vk_sampler_info(const VkPhysicalDeviceFeatures& features,
                                    const VkPhysicalDeviceLimits& limits, int filter,
                                    int addressing, float anisotropy);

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

  // --- device (VulkanDevice.cpp)
  bool gpu_init(vorc::RendererGpu* gpu, vorc::RenderWindow* window) override;
  bool gpu_terminate(vorc::RendererGpu* gpu, vorc::RenderWindow* window) override;
  bool wait_for_gpu(vorc::RendererGpu* gpu) override;
  void gpu_render_target_set_current_on_gpu(vorc::GpuRenderTarget* rt) override;

  // --- windows and swapchain (VulkanSwapchain.cpp)
  vorc::RenderWindow* render_window_create() override;
  bool render_window_kill(vorc::RenderWindow* window) override;
  bool render_window_killall() override;
  bool render_window_destroy_surface(vorc::RenderWindow* window) override;
  bool render_window_init(vorc::RenderWindow* window, const vorc::RenderWindowDesc* desc,
                          void* ignored) override;
  vorc::RenderWindow* render_window_mark_surface_created(vorc::RenderWindow* window) override;
  bool swapchain_advance_image_index(vorc::RendererGpu* gpu, int ignored) override;
  bool swapchain_acquire_image(vorc::RendererGpu* gpu, vorc::RenderWindow* window) override;
  bool swapchain_acquire_image_fwd(vorc::RendererGpu* gpu, vorc::RenderWindow* window) override;
  bool swapchain_present(vorc::RendererGpu* gpu, vorc::RenderWindow* window) override;
  bool swapchain_resize(vorc::RendererGpu* gpu, vorc::RenderWindow* window) override;
  int swapchain_get_image_count(vorc::RendererGpu* gpu) override;
  int swapchain_get_image_index(vorc::RendererGpu* gpu) override;
  int swapchain_get_resize_count(vorc::RendererGpu* gpu) override;
  bool swapchain_check_resized(vorc::RendererGpu* gpu) override;

  // --- frame capture (VulkanCapture.cpp)
  void framebuffer_capture_get_size(int* size, int* width, int* height) override;
  void framebuffer_capture(void* dst) override;
  void framebuffer_capture_region(void* dst, int x, int y, int width, int height) override;

  // --- command lists and recording (VulkanCommandLists.cpp)
  bool command_list_render_pass_begin_frame(vorc::GpuCommandList* list, int frameIndex,
                                            unsigned char contents) override;
  bool command_list_render_pass_begin_clear_values(vorc::GpuCommandList* list,
                                                   const float* clear, int frameIndex,
                                                   unsigned char contents) override;
  bool command_list_reset(vorc::GpuCommandList* list) override;
  bool command_list_present_barrier(vorc::GpuCommandList* list) override;
  bool command_list_execute(vorc::GpuCommandList* list, vorc::GpuCommandList* secondary) override;
  bool command_list_execute_secondaries(vorc::GpuCommandList* list) override;
  void command_list_set_frame_index(vorc::GpuCommandList* list, int frameIndex) override;
  bool command_list_render_pass_begin(vorc::GpuCommandList* list, unsigned char contents) override;
  bool command_list_render_pass_end(vorc::GpuCommandList* list) override;
  void draw_arrays_points(int count, int first) override { draw_arrays(count, first); }
  void draw_arrays_lines(int count, int first) override { draw_arrays(count, first); }
  void draw_arrays_line_strip(int count, int first) override { draw_arrays(count, first); }
  void draw_arrays_line_loop(int count, int first) override { draw_arrays(count, first); }
  void draw_arrays_triangles(int count, int first) override { draw_arrays(count, first); }
  void draw_arrays_triangle_strip(int count, int first) override { draw_arrays(count, first); }
  void draw_arrays_triangle_fan(int count, int first) override { draw_arrays(count, first); }
  void draw_arrays_range(int ignored, int first, int count) override;
  void draw_arrays_instanced(int ignored, int first, int count, int instances) override;
  vorc::GpuCommandList* command_list_create(vorc::RendererGpu* gpu, int kind) override;
  bool command_list_reinit(vorc::GpuCommandList* list) override;
  bool command_list_free(vorc::GpuCommandList* list) override;
  bool command_list_kill(vorc::GpuCommandList* list) override;
  bool command_list_killall(vorc::RendererGpu* gpu) override;
  void command_list_set_current(vorc::RendererGpu* gpu, vorc::GpuCommandList* list) override;
  vorc::GpuCommandList* command_list_get(int id) override;
  vorc::GpuCommandList* command_list_get_by_index(vorc::RendererGpu* gpu, int index) override;
  vorc::GpuCommandList* command_list_get_current(vorc::RendererGpu* gpu) override;
  int command_list_get_count(vorc::RendererGpu* gpu) override;
  bool command_list_open(vorc::GpuCommandList* list) override;
  bool command_list_close(vorc::GpuCommandList* list) override;
  bool command_list_submit(vorc::GpuCommandList* list) override;
  void set_clear_color_vec4(const float* rgba) override;
  void set_clear_color(float r, float g, float b, float a) override;
  void set_clear_depth(float depth) override;
  void set_clear_stencil(int stencil) override;
  void set_clear_color_depth_vec4(const float* rgba, float depth) override;
  void set_clear_color_depth(float r, float g, float b, float a, float depth) override;
  void set_clear_color_depth_stencil(float r, float g, float b, float a, float depth,
                                     int stencil) override;
  void set_viewport(vorc::RendererGpu* gpu, int x, int y, int width, int height) override;
  void get_viewport(vorc::RendererGpu* gpu, int* x, int* y, int* width, int* height) override;
  int* get_viewport_ptr(vorc::RendererGpu* gpu) override;
  void set_scissor(vorc::RendererGpu* gpu, int x, int y, int width, int height) override;
  void set_viewport_scissor(vorc::RendererGpu* gpu, int x, int y, int width,
                            int height) override;

  // --- GPU buffers (VulkanBuffers.cpp)
  bool gpu_buffer_create(vorc::RendererGpu* gpu, vorc::GpuBuffer* buffer, int kind,
                         unsigned int usage, unsigned int size, int ignored) override;
  bool gpu_buffer_kill(vorc::GpuBuffer* buffer) override;
  bool gpu_buffer_write(vorc::GpuBuffer* buffer, unsigned int offset, unsigned int size,
                        const void* src) override;
  bool gpu_buffer_read(vorc::GpuBuffer* buffer, unsigned int offset, unsigned int size,
                       void* dst) override;
  bool gpu_buffer_copy(vorc::GpuBuffer* src, vorc::GpuBuffer* dst, unsigned int srcOffset,
                       unsigned int dstOffset, unsigned int size) override;
  void gpu_buffer_bind_memory(vorc::GpuBuffer* buffer) override;
  void gpu_buffer_reset_flag(vorc::GpuBuffer* buffer) override;
  void* gpu_buffer_map(vorc::GpuBuffer* buffer, int flags) override;
  void* gpu_buffer_map_range(vorc::GpuBuffer* buffer, unsigned int offset, unsigned int size,
                             int ignored) override;
  void gpu_buffer_unmap(vorc::GpuBuffer* buffer) override;

  // --- texture samplers (VulkanSamplers.cpp)
  vorc::TextureSampler* texture_sampler_create(vorc::RendererGpu* gpu, int filter, int addressing,
                                               float anisotropy, int userValue) override;
  bool texture_sampler_kill(vorc::TextureSampler* sampler) override;
  bool texture_sampler_killall(vorc::RendererGpu* gpu) override;
  int texture_sampler_get_count(vorc::RendererGpu* gpu) override;
  vorc::TextureSampler* texture_sampler_get_by_index(vorc::RendererGpu* gpu, int index) override;
  vorc::TextureSampler* texture_sampler_get(int id) override;

  // --- descriptor sets (VulkanDescriptorSets.cpp)
  int descriptorset_create(vorc::RendererGpu* gpu) override;
  bool descriptorset_kill(int set) override;
  int descriptorset_add_gpu_buffer(int set, vorc::GpuBuffer* buffer, int binding,
                                   unsigned int stages) override;
  bool descriptorset_update_gpu_buffer(int set, int index, vorc::GpuBuffer* buffer, int binding,
                                       unsigned int stages) override;
  bool descriptorset_build(int set) override;
  bool descriptorset_update(int set) override;
  bool descriptorset_bind(int set) override;
  bool descriptorset_add_push_constant_range(int set, unsigned int size, unsigned int offset,
                                             unsigned int stages) override;
  void descriptorset_push_constants(int set, const void* data, unsigned int size,
                                    unsigned int offset, unsigned int stages) override;
  VulkanDescriptorSet* descriptorset_get(int id);

  // --- mesh buffers (VulkanMeshes.cpp)
  bool mesh_buffers_create(vorc::RendererGpu* gpu, vorc::GeometryCore* geometry) override;
  bool mesh_vb_update(vorc::GeometryCore* geometry) override;
  bool mesh_buffers_bind(vorc::GeometryCore* geometry) override;
  void mesh_draw(vorc::GeometryCore* geometry) override;
  bool mesh_buffers_free(vorc::GeometryCore* geometry) override;
  bool mesh_vb_create(vorc::RendererGpu* gpu, vorc::GeometryCore* geometry) override;
  bool mesh_ib_create(vorc::RendererGpu* gpu, vorc::GeometryCore* geometry) override;
  bool mesh_ib_update(vorc::GeometryCore* geometry) override;
  void mesh_draw_range(const vorc::MeshRange* range) override;
  bool mesh_ib_bind(vorc::GeometryCore* geometry) override;
  // --- GPU programs and pipeline states (VulkanPipelines.cpp)
  bool gpu_program_shader_create(vorc::RendererGpu* gpu, vorc::GpuProgramData* program, int stage,
                                 const void* code, unsigned int size,
                                 const char* entryPoint) override;
  bool gpu_program_cleanup(vorc::GpuProgramData* program) override;
  vorc::GpuPipelineStateData* gpu_pipeline_state_create(vorc::RendererGpu* gpu) override;
  bool gpu_pipeline_state_kill(vorc::GpuPipelineStateData* state) override;
  bool gpu_pipeline_state_killall(vorc::RendererGpu* gpu) override;
  int gpu_pipeline_state_get_count(vorc::RendererGpu* gpu) override;
  vorc::GpuPipelineStateData* gpu_pipeline_state_get_by_index(vorc::RendererGpu* gpu,
                                                              int index) override;
  vorc::GpuPipelineStateData* gpu_pipeline_state_get(int id) override;
  bool gpu_pipeline_state_build(vorc::GpuPipelineStateData* state) override;
  bool gpu_pipeline_state_build_with_descriptorset(vorc::GpuPipelineStateData* state,
                                                   int set) override;
  bool gpu_pipeline_state_build_for_render_target(vorc::GpuPipelineStateData* state, int set,
                                                  int renderTarget) override;
  bool gpu_pipeline_state_bind(vorc::GpuPipelineStateData* state) override;
  // --- overlays (VulkanImGuiOverlay.cpp, VulkanTextOverlay.cpp)
  bool imgui_init(void* ignored) override;
  void imgui_shutdown() override;
  void imgui_fonts_upload() override;
  bool text_overlay_init(vorc::GpuCommandList* list, const char* fontFile, float fontSize) override;
  bool text_overlay_cleanup() override;
  void text_overlay_reset() override;
  void text_overlay_draw_text_2d(int x, int y, float r, float g, float b, float a,
                                 const char* text) override;
  bool text_overlay_render(vorc::GpuCommandList* list, int width, int height) override;
  bool text_overlay_draw_test_triangle(vorc::GpuCommandList* list) override;
  // Takes down the overlays bound to a context that is going away.
  void vk_overlays_release(VulkanGpuContext* ctx);
  // --- textures and their descriptor-set bindings (VulkanTextures.cpp)
  bool texture_load(vorc::RendererGpu* gpu, vorc::TextureData* texture, int arg) override;
  bool texture_2d_load(vorc::RendererGpu* gpu, vorc::TextureData* texture, int ignored) override;
  bool texture_2d_array_load(vorc::RendererGpu* gpu, vorc::TextureData* texture,
                             int ignored) override;
  bool texture_bind_image_memory(vorc::TextureData* texture, int ignored) override;
  bool texture_unload(vorc::TextureData* texture) override;
  bool texture_2d_update(vorc::TextureData* texture, int, int, int, int, const void*) override;
  bool texture_2d_read_pixels_rgb(vorc::TextureData* texture) override;
  bool texture_2d_read_pixels_rgba(vorc::TextureData* texture) override;
  int descriptorset_add_texture(int set, vorc::TextureData* texture, vorc::TextureSampler* sampler,
                                int binding, unsigned int stages) override;
  int descriptorset_add_texture_array(int set, vorc::TextureData** textures, int count,
                                      vorc::TextureSampler* sampler, int binding,
                                      unsigned int stages) override;
  bool descriptorset_update_texture(int set, int index, vorc::TextureData* texture,
                                    vorc::TextureSampler* sampler, int binding,
                                    unsigned int stages) override;
  // --- render targets and their descriptor bindings (VulkanRenderTargets.cpp)
  vorc::GpuCommandList* gpu_render_target_get_command_buffer(vorc::GpuRenderTarget* rt) override;
  void gpu_render_target_set_list_frame_index(vorc::GpuRenderTarget* rt, int listIndex,
                                              int frameIndex) override;
  void* gpu_render_target_map_color_buffer(vorc::GpuRenderTarget* rt) override;
  bool gpu_render_target_submit(vorc::GpuRenderTarget* rt) override;
  bool gpu_render_target_submit_frame(vorc::GpuRenderTarget* rt, int frame) override;
  bool gpu_render_target_cleanup(vorc::RendererGpu* gpu, vorc::GpuRenderTarget* rt) override;
  bool gpu_render_target_initialize_2d(vorc::RendererGpu* gpu, vorc::GpuRenderTarget* rt,
                                       int width, int height, int pixelFormat, int numColor,
                                       bool flag0, bool flag1, bool flag2, int param,
                                       void* ignored) override;
  bool gpu_render_target_bind(vorc::GpuRenderTarget* rt) override;
  bool gpu_render_target_bind_frame(vorc::GpuRenderTarget* rt, int frame) override;
  bool gpu_render_target_unbind(vorc::GpuRenderTarget* rt) override;
  bool gpu_render_target_unbind_frame(vorc::GpuRenderTarget* rt, int frame) override;
  bool gpu_render_target_resize(vorc::GpuRenderTarget* rt, int width, int height) override;
  bool gpu_render_target_read_pixels_rgb(vorc::GpuRenderTarget* rt, unsigned char* dst) override;
  bool gpu_render_target_read_pixels_rgba(vorc::GpuRenderTarget* rt, unsigned char* dst) override;
  int descriptorset_add_render_target(int set, vorc::GpuRenderTarget* rt, int attachment,
                                      vorc::TextureSampler* sampler, int binding,
                                      unsigned int stages) override;
  bool descriptorset_update_render_target(int set, int index, vorc::GpuRenderTarget* rt,
                                          int attachment, vorc::TextureSampler* sampler,
                                          int binding, unsigned int stages) override;
  static VkImageView render_target_attachment_view(vorc::GpuRenderTarget* rt, int attachment);
  bool gpu_render_target_color_as_texture(vorc::RendererGpu* gpu, vorc::TextureData* texture,
                                          vorc::GpuRenderTarget* rt, int attachment) override;
  bool gpu_render_target_depth_as_texture(vorc::RendererGpu* gpu, vorc::TextureData* texture,
                                          vorc::GpuRenderTarget* rt) override;
  // Fills a texture's record from an attachment (-1: depth) of the target.
  bool render_target_lend(vorc::TextureData* texture, vorc::GpuRenderTarget* rt, int attachment);
  // Takes the target's images back from the textures that borrow them.
  void render_target_reclaim(vorc::GpuRenderTarget* rt);
  // The depth format of new render targets; UNDEFINED (the default) takes
  // the device's first depth format.
  void set_render_target_depth_format(VkFormat format) { m_renderTargetDepthFormat = format; }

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

  // Device-level steps, public for the unit tests.
  bool vk_queue_family_select(VulkanGpuDesc* desc, vorc::RenderWindow* window);
  bool vk_device_create(VulkanGpuDesc* desc, VulkanGpuContext* ctx);
  bool vk_semaphores_init(VulkanGpuContext* ctx);
  void vk_gpu_context_destroy(VulkanGpuDesc* desc, VulkanGpuContext* ctx);
  bool vk_depth_buffer_init(VulkanGpuDesc* desc, VulkanGpuContext* ctx, int width, int height);
  bool vk_depth_buffer_cleanup(VulkanGpuContext* ctx);
  bool vk_render_pass_init(VulkanGpuContext* ctx);
  bool vk_render_pass_cleanup(VulkanGpuContext* ctx);
  bool vk_framebuffers_init(VulkanGpuContext* ctx, int width, int height);
  bool vk_framebuffers_cleanup(VulkanGpuContext* ctx);
  bool vk_present_surface_create(vorc::RenderWindow* window);
  VulkanSwapchain* vk_swapchain_create(VulkanGpuDesc* desc, VulkanGpuContext* ctx,
                                       vorc::RenderWindow* window);
  void vk_swapchain_destroy(VulkanGpuContext* ctx);
  // Lists: owned lists join the context's lists (and die with it); a list
  // made for another owner (a render target's per-image lists) does not.
  vorc::GpuCommandList* vk_command_list_create(VulkanGpuContext* ctx, int kind,
                                               bool ownedByContext = true);
  bool vk_command_buffer_init(VulkanGpuContext* ctx, vorc::GpuCommandList* list, bool primary);
  void vk_command_list_release(VulkanGpuContext* ctx, vorc::GpuCommandList* list);
  void vk_command_list_remove(VulkanGpuContext* ctx, vorc::GpuCommandList* list);
  void vk_command_lists_killall(VulkanGpuContext* ctx);
  void vk_gpu_buffers_release(VulkanGpuContext* ctx);
  bool vk_sampler_release(VulkanGpuContext* ctx, vorc::TextureSampler* sampler);
  void vk_samplers_killall(VulkanGpuContext* ctx);
  void vk_descriptor_sets_killall(VulkanGpuContext* ctx);
  void vk_meshes_release(VulkanGpuContext* ctx);
  void vk_pipeline_states_killall(VulkanGpuContext* ctx);
  // Pipeline states, the shader modules of programs and the empty layout.
  void vk_pipelines_release(VulkanGpuContext* ctx);
  void vk_textures_release(VulkanGpuContext* ctx);
  // Gives every render target of the context one list per swapchain image
  // (one without a swapchain); false when a list could not be made.
  bool vk_render_targets_fit_swapchain(VulkanGpuContext* ctx);
  void vk_render_targets_release(VulkanGpuContext* ctx);
  // Waits until every frame submitted on the context is done.
  void wait_for_frames(VulkanGpuContext* ctx);
  VulkanGpuContext* context_of(vorc::RendererGpu* gpu);
  const std::vector<vorc::RenderWindow*>& render_windows() const { return m_renderWindows; }

private:
  bool texture_read_back(vorc::TextureData* texture);
  VulkanTexture* texture_record_fresh(VulkanGpuContext* ctx, vorc::TextureData* texture);
  bool texture_upload(VulkanGpuContext* ctx, vorc::TextureData* texture, VulkanTexture* rec);
  void texture_objects_release(VulkanGpuContext* ctx, vorc::TextureData* texture);
  void texture_release(VulkanGpuContext* ctx, vorc::TextureData* texture);
  void texture_record_delete(VulkanGpuContext* ctx, vorc::TextureData* texture);
  void draw_arrays(int count, int first);
  void record_draw(uint32_t count, uint32_t instances, uint32_t first);
  bool render_pass_begin(vorc::GpuCommandList* list, VulkanRenderPass* pass, int frameIndex,
                         unsigned char contents, bool clear);
  bool window_in_use(vorc::RenderWindow* window) const;
  void render_window_release(vorc::RenderWindow* window);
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
  VkFormat m_renderTargetDepthFormat = VK_FORMAT_UNDEFINED;
  std::vector<VulkanNameRequest*> m_reqInstanceLayers;
  std::vector<VulkanNameRequest*> m_reqDeviceLayers;
  std::vector<VulkanNameRequest*> m_reqInstanceExtensions;
  std::vector<VulkanNameRequest*> m_reqDeviceExtensions;
};
