// Read-only queries on the GPUs: names and ids, versions, features and limits
// by name and by list position, extensions, layers, memory heaps and the
// vendor property records. None of them calls Vulkan and none logs.

#include "VulkanCapsTables.h"
#include "VulkanPLugin.h"

#include <cstring>

// Text queries copy into the host's buffer, which holds at least 128 bytes
// (names) or 256 bytes (driver texts); the copy is always terminated.
static const size_t kNameBufferSize = 128;
// The driver id name is copied with this value as both buffer size and source bound, which works
// because that source is a short terminated literal.
static const size_t kDriverTextBufferSize = 256;

// The source is measured with strnlen, so a fixed-size array without a terminator is not read past
// srcMax. The length is then cut to leave room for the null: a 200-character name going into 128
// bytes copies 127 characters and puts the null at offset 127. dstSize must be at least 1, because
// dstSize - 1 would wrap around at zero.
static void copy_text(char* dst, size_t dstSize, const char* src, size_t srcMax) {
  size_t n = strnlen(src, srcMax);
  if (n > dstSize - 1) n = dstSize - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// The cast is unchecked, so the renderer data slot must hold a VulkanGpuDesc or null;
// vk_gpus_enumerate puts the record there. A null GPU and a GPU without a record both give null,
// and the callers handle the two cases alike.
VulkanGpuDesc* VulkanPLugin::desc_of(vorc::RendererGpu* gpu) {
  return gpu ? static_cast<VulkanGpuDesc*>(gpu->get_renderer_data()) : nullptr;
}

// Only a null handle falls back to the current GPU. A handle that has no record still gives null,
// so a caller is not shown another GPU's data by mistake.
VulkanGpuDesc* VulkanPLugin::desc_or_current(vorc::RendererGpu* gpu) {
  return desc_of(gpu ? gpu : m_currentGpu);
}

// Without an instance context the answer is null even if m_gpus still has elements. The index is
// checked as a signed value before it is used, so negative positions from the host are refused
// too.
VulkanGpuDesc* VulkanPLugin::desc_at(int gpuIndex) const {
  if (!m_instanceContext || gpuIndex < 0 || gpuIndex >= static_cast<int>(m_gpus.size()))
    return nullptr;
  return desc_of(m_gpus[gpuIndex]);
}

// ---------------------------------------------------------------------------
// Names, ids, type, extensions

const char* VulkanPLugin::gpu_get_name(vorc::RendererGpu* gpu) {
  VulkanGpuDesc* d = desc_of(gpu);
  // The pointer belongs to the record's string and goes stale when the record is destroyed. No
  // record gives an empty string here, while gpu_info_get_name gives null.
  return d ? d->name.c_str() : "";
}

unsigned int VulkanPLugin::gpu_get_vendor_id(vorc::RendererGpu* gpu) {
  VulkanGpuDesc* d = desc_of(gpu);
  // Zero stands for a missing record, so a caller can tell it from a real vendor id.
  return d ? d->vendor_id : 0;
}

unsigned int VulkanPLugin::gpu_get_device_id(vorc::RendererGpu* gpu) {
  VulkanGpuDesc* d = desc_of(gpu);
  return d ? d->device_id : 0;
}

bool VulkanPLugin::gpu_get_device_type(vorc::RendererGpu* gpu, int* type) {
  VulkanGpuDesc* d = desc_of(gpu);
  // On failure the output is left untouched, so the caller must look at the result before using
  // it.
  if (!d || !type) return false;
  *type = static_cast<int>(d->device_type);
  return true;
}

// The match is exact and case-sensitive against the names gathered at enumeration. If reading the
// extensions failed then, the list is empty and the answer is false, the same as for an extension
// the device lacks.
bool VulkanPLugin::gpu_is_extension_supported(vorc::RendererGpu* gpu, const char* name) {
  VulkanGpuDesc* d = desc_or_current(gpu);
  if (!d || !name) return false;
  for (const std::string& ext : d->extension_names)
    if (ext == name) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Features and limits by name (from the record copies)

int VulkanPLugin::gpu_get_feature(vorc::RendererGpu* gpu, const char* name) {
  VulkanGpuDesc* d = desc_of(gpu);
  // Zero covers a missing record, a null name and an unknown name as well as a feature the device
  // does not support; the result cannot tell them apart.
  if (!d || !name) return 0;
// The member token serves as both the text to compare and the field to read, so the two cannot
// drift apart. For example, "geometryShader" returns features.geometryShader. Matching stops at
// the first hit.
#define VK_MATCH_FEATURE(member) \
  if (strcmp(name, #member) == 0) return static_cast<int>(d->features.member);
  VK_FEATURE_LIST(VK_MATCH_FEATURE)
#undef VK_MATCH_FEATURE
  return 0;
}

// Which limit kinds each by-name query answers.
#define VK_1I_U32(member) if (strcmp(name, #member) == 0) return static_cast<int>(d->limits.member);
// The size_t limit takes the same path as the 32-bit ones and is narrowed to int.
#define VK_1I_SIZE(member) VK_1I_U32(member)
// The kinds with an empty body add no comparison, so asking for one of their names falls through
// to the final 0. They still have to be defined, because VK_LIMIT_LIST uses every kind and an
// undefined one would not compile.
#define VK_1I_SAMPLES(member)
#define VK_1I_BOOL(member)
#define VK_1I_I32(member)
#define VK_1I_U64(member)
#define VK_1I_F32(member)
#define VK_1I_U32x3(member)
#define VK_1I_U32x2(member)
#define VK_1I_F32x2(member)

// Returns an unsigned limit as an int, so a value above 2147483647 comes out negative: a limit of
// 4294967295 reads as -1, and a host that wants the original must convert it back to unsigned.
int VulkanPLugin::gpu_get_limit_1i(vorc::RendererGpu* gpu, const char* name) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name) return 0;
// Token pasting picks the handler from the kind: an entry (U32, maxImageDimension1D) becomes
// VK_1I_U32(maxImageDimension1D), which compares the name and returns the field.
#define VK_MATCH_1I(kind, member) VK_1I_##kind(member)
  VK_LIMIT_LIST(VK_MATCH_1I)
#undef VK_MATCH_1I
  return 0;
}

// gpu_get_limit_1i answers every uint32_t limit and minMemoryMapAlignment.
#define VK_IS_1I_U32 1
// These flags repeat by hand the choice made by the VK_1I_ macros. When a kind starts or stops
// being answered there, its flag here must change with it, or the count below no longer describes
// the query.
#define VK_IS_1I_SIZE 1
#define VK_IS_1I_SAMPLES 0
#define VK_IS_1I_BOOL 0
#define VK_IS_1I_I32 0
#define VK_IS_1I_U64 0
#define VK_IS_1I_F32 0
#define VK_IS_1I_U32x3 0
#define VK_IS_1I_U32x2 0
#define VK_IS_1I_F32x2 0
// Each list entry adds +1 or +0 after the leading 0, so the whole list folds into one constant sum
// that the compiler compares with the expected count.
#define VK_COUNT_1I(kind, member) +VK_IS_1I_##kind
static_assert(0 VK_LIMIT_LIST(VK_COUNT_1I) == kVkIntLimitCount, "71 integer limits");
#undef VK_COUNT_1I

// Covers the scalar float limits; the two-element ranges go through gpu_get_limit_2f. An unknown
// name gives 0.0f, the same as a limit that really is zero.
float VulkanPLugin::gpu_get_limit_1f(vorc::RendererGpu* gpu, const char* name) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name) return 0.0f;
// The names are written out by hand rather than taken from VK_LIMIT_LIST, so a float limit added
// to that list must be added here as well.
#define VK_MATCH_1F(member) if (strcmp(name, #member) == 0) return d->limits.member;
  VK_MATCH_1F(maxSamplerLodBias)
  VK_MATCH_1F(maxSamplerAnisotropy)
  VK_MATCH_1F(minInterpolationOffset)
  VK_MATCH_1F(maxInterpolationOffset)
  VK_MATCH_1F(timestampPeriod)
  VK_MATCH_1F(pointSizeGranularity)
  VK_MATCH_1F(lineWidthGranularity)
#undef VK_MATCH_1F
  return 0.0f;
}

// The caller's array needs three elements for the two compute limits and two for
// maxViewportDimensions. In the latter case values[2] keeps its old content, so the caller must
// know from the name how many to read.
bool VulkanPLugin::gpu_get_limit_3i(vorc::RendererGpu* gpu, const char* name, int* values) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name || !values) return false;
  const uint32_t* src = nullptr;
  int n = 0;
  // The comma expression sets the source and its length together, so n always matches the array
  // that src points to.
  if (strcmp(name, "maxComputeWorkGroupCount") == 0) src = d->limits.maxComputeWorkGroupCount, n = 3;
  else if (strcmp(name, "maxComputeWorkGroupSize") == 0) src = d->limits.maxComputeWorkGroupSize, n = 3;
  else if (strcmp(name, "maxViewportDimensions") == 0) src = d->limits.maxViewportDimensions, n = 2;
  // A null source means that no name matched; values is still untouched at this point.
  if (!src) return false;
  for (int i = 0; i < n; ++i) values[i] = static_cast<int>(src[i]);
  return true;
}

// Copies a minimum and maximum pair, so values needs room for two floats. An unknown name returns
// false and writes nothing.
bool VulkanPLugin::gpu_get_limit_2f(vorc::RendererGpu* gpu, const char* name, float* values) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name || !values) return false;
  const float* src = nullptr;
  if (strcmp(name, "viewportBoundsRange") == 0) src = d->limits.viewportBoundsRange;
  else if (strcmp(name, "pointSizeRange") == 0) src = d->limits.pointSizeRange;
  else if (strcmp(name, "lineWidthRange") == 0) src = d->limits.lineWidthRange;
  if (!src) return false;
  values[0] = src[0];
  values[1] = src[1];
  return true;
}

// ---------------------------------------------------------------------------
// Feature and limit lists by position (emptied by GPU termination)

bool VulkanPLugin::gpu_get_num_features(vorc::RendererGpu* gpu, int* count) {
  VulkanGpuDesc* d = desc_of(gpu);
  // A count of zero with a true result is normal once the lists have been emptied; false means a
  // missing record or output.
  if (!d || !count) return false;
  *count = static_cast<int>(d->feature_list.size());
  return true;
}

// The value is the copy taken when the list was built, not a fresh read of the features record.
bool VulkanPLugin::gpu_get_feature_value(vorc::RendererGpu* gpu, int index, int* value) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !value || index < 0 || index >= static_cast<int>(d->feature_list.size()))
    return false;
  *value = static_cast<int>(d->feature_list[index]->value);
  return true;
}

// The host's buffer must have kNameBufferSize bytes, since its size is not passed in and cannot be
// checked.
bool VulkanPLugin::gpu_get_feature_name(vorc::RendererGpu* gpu, int index, char* name) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name || index < 0 || index >= static_cast<int>(d->feature_list.size()))
    return false;
  const std::string& n = d->feature_list[index]->name;
  copy_text(name, kNameBufferSize, n.c_str(), n.size());
  return true;
}

// Turns a name into the position that gpu_get_feature_value and gpu_get_feature_name accept.
// Positions follow the order of VK_FEATURE_LIST, so they shift if that list is reordered. When
// nothing matches, index is not written.
bool VulkanPLugin::gpu_get_feature_index(vorc::RendererGpu* gpu, const char* name, int* index) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name || !index) return false;
  for (size_t i = 0; i < d->feature_list.size(); ++i)
    if (d->feature_list[i]->name == name) {
      *index = static_cast<int>(i);
      return true;
    }
  return false;
}

bool VulkanPLugin::gpu_get_num_limits(vorc::RendererGpu* gpu, int* count) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !count) return false;
  *count = static_cast<int>(d->limit_list.size());
  return true;
}

// Shared bounds check for the limit queries by position. It accepts a null record so that callers
// can pass the result of desc_of directly. The entry stays owned by the record and must not be
// kept once the lists are cleared.
static const VulkanCapEntry* limit_at(const VulkanGpuDesc* d, int index) {
  if (!d || index < 0 || index >= static_cast<int>(d->limit_list.size())) return nullptr;
  return d->limit_list[index];
}

// The kind tells the host which by-index reader to use: 3u for VK_CAP_U32, U32x2 and U32x3, 3i for
// VK_CAP_I32, 3u64 for VK_CAP_U64, and 3f for VK_CAP_F32 and F32x2.
bool VulkanPLugin::gpu_get_limit_type(vorc::RendererGpu* gpu, int index, int* kind) {
  const VulkanCapEntry* e = limit_at(desc_of(gpu), index);
  if (!e || !kind) return false;
  *kind = e->kind;
  return true;
}

bool VulkanPLugin::gpu_get_limit_name(vorc::RendererGpu* gpu, int index, char* name) {
  const VulkanCapEntry* e = limit_at(desc_of(gpu), index);
  if (!e || !name) return false;
  copy_text(name, kNameBufferSize, e->name.c_str(), e->name.size());
  return true;
}

// A linear search by exact name, giving a position for the by-index readers. It finds nothing
// after the lists are cleared, even though the by-name queries still read the limits record.
bool VulkanPLugin::gpu_get_limit_index(vorc::RendererGpu* gpu, const char* name, int* index) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name || !index) return false;
  for (size_t i = 0; i < d->limit_list.size(); ++i)
    if (d->limit_list[i]->name == name) {
      *index = static_cast<int>(i);
      return true;
    }
  return false;
}

// Null outputs are skipped, so a caller can ask for just the components it needs. The entry's kind
// is not consulted: for a single-value limit build_limit_list sets just element 0, so b and c
// carry no limit value.
template <typename T, typename U>
static void put3(const U* src, T* a, T* b, T* c) {
  if (a) *a = static_cast<T>(src[0]);
  if (b) *b = static_cast<T>(src[1]);
  if (c) *c = static_cast<T>(src[2]);
}

// Reads the u32 member whatever the kind is, so the host should ask gpu_get_limit_type first.
// Boolean and sample-count limits are stored as VK_CAP_U32 and are read here too.
bool VulkanPLugin::gpu_get_limit_3u_by_index(vorc::RendererGpu* gpu, int index, unsigned int* a,
                                             unsigned int* b, unsigned int* c) {
  const VulkanCapEntry* e = limit_at(desc_of(gpu), index);
  if (!e) return false;
  put3(e->u32, a, b, c);
  return true;
}

// Meant for VK_CAP_I32 entries, the signed limits such as minTexelOffset, where just the first
// component is set.
bool VulkanPLugin::gpu_get_limit_3i_by_index(vorc::RendererGpu* gpu, int index, int* a, int* b,
                                             int* c) {
  const VulkanCapEntry* e = limit_at(desc_of(gpu), index);
  if (!e) return false;
  put3(e->i32, a, b, c);
  return true;
}

// For VK_CAP_F32x2 entries a is the lower and b the upper end of the range; c has no counterpart
// in the limit.
bool VulkanPLugin::gpu_get_limit_3f_by_index(vorc::RendererGpu* gpu, int index, float* a,
                                             float* b, float* c) {
  const VulkanCapEntry* e = limit_at(desc_of(gpu), index);
  if (!e) return false;
  put3(e->f32, a, b, c);
  return true;
}

// Besides the 64-bit limits this reads minMemoryMapAlignment, which the list stores widened to 64
// bits although gpu_get_limit_1i returns it as an int.
bool VulkanPLugin::gpu_get_limit_3u64_by_index(vorc::RendererGpu* gpu, int index,
                                               unsigned long long* a, unsigned long long* b,
                                               unsigned long long* c) {
  const VulkanCapEntry* e = limit_at(desc_of(gpu), index);
  if (!e) return false;
  put3(e->u64, a, b, c);
  return true;
}

// ---------------------------------------------------------------------------
// Vendor property records (filled by device creation)

bool VulkanPLugin::gpu_get_nv_ray_tracing_property(vorc::RendererGpu* gpu, const char* name,
                                                   int* value) {
  // A null handle means the current GPU here, unlike in the AMD and driver queries, which do not
  // fall back.
  VulkanGpuDesc* d = desc_or_current(gpu);
  if (!d || !name) return false;
  // With no output the call just reports that a record exists; the name is not checked against the
  // list.
  if (!value) return true;
  const VkPhysicalDeviceRayTracingPropertiesNV& p = d->nv_ray_tracing;
// The comma expression stores the value and then yields true, so one statement both writes and
// returns. Some of these fields are 64 bits wide and are narrowed to int.
#define VK_MATCH_RT(member) \
  if (strcmp(name, #member) == 0) return *value = static_cast<int>(p.member), true;
  VK_MATCH_RT(shaderGroupHandleSize)
  VK_MATCH_RT(maxRecursionDepth)
  VK_MATCH_RT(maxShaderGroupStride)
  VK_MATCH_RT(shaderGroupBaseAlignment)
  VK_MATCH_RT(maxGeometryCount)
  VK_MATCH_RT(maxInstanceCount)
  VK_MATCH_RT(maxTriangleCount)
  VK_MATCH_RT(maxDescriptorSetAccelerationStructures)
#undef VK_MATCH_RT
  return true;
}

bool VulkanPLugin::gpu_get_amd_shader_core_property(vorc::RendererGpu* gpu, const char* name,
                                                    int* value) {
  VulkanGpuDesc* d = desc_of(gpu);
  // True does not say that a value was written: a missing record or an unknown name returns it
  // with the output unchanged. A host should preset the value and compare.
  if (!d || !name || !value) return true;
  const VkPhysicalDeviceShaderCorePropertiesAMD& p = d->amd_shader_core;
#define VK_MATCH_AMD(member) \
  if (strcmp(name, #member) == 0) return *value = static_cast<int>(p.member), true;
  VK_MATCH_AMD(shaderEngineCount)
  VK_MATCH_AMD(shaderArraysPerEngineCount)
  VK_MATCH_AMD(computeUnitsPerShaderArray)
  VK_MATCH_AMD(simdPerComputeUnit)
  VK_MATCH_AMD(wavefrontsPerSimd)
  VK_MATCH_AMD(wavefrontSize)
  VK_MATCH_AMD(sgprsPerSimd)
  VK_MATCH_AMD(minSgprAllocation)
  VK_MATCH_AMD(maxSgprAllocation)
  VK_MATCH_AMD(sgprAllocationGranularity)
  VK_MATCH_AMD(vgprsPerSimd)
  VK_MATCH_AMD(minVgprAllocation)
  VK_MATCH_AMD(maxVgprAllocation)
  VK_MATCH_AMD(vgprAllocationGranularity)
#undef VK_MATCH_AMD
  return true;
}

// Text properties answer true once a record exists, even with a null text pointer. When text is
// given it must have room for kDriverTextBufferSize bytes.
bool VulkanPLugin::gpu_get_driver_property(vorc::RendererGpu* gpu, const char* name, int* value,
                                           char* text) {
  VulkanGpuDesc* d = desc_of(gpu);
  if (!d || !name) return false;
  const VkPhysicalDeviceDriverPropertiesKHR& p = d->driver;
  if (strcmp(name, "driverName") == 0) {
    if (text) copy_text(text, kDriverTextBufferSize, p.driverName, VK_MAX_DRIVER_NAME_SIZE);
    return true;
  }
  if (strcmp(name, "driverInfo") == 0) {
    if (text) copy_text(text, kDriverTextBufferSize, p.driverInfo, VK_MAX_DRIVER_INFO_SIZE);
    return true;
  }
  // The integer properties answer false even when written.
  if (strcmp(name, "driverID") == 0) {
    if (value) *value = static_cast<int>(p.driverID);
  } else if (strcmp(name, "driverID_str") == 0) {
    // The id is translated through the fixed table in vk_driver_id_name, so a driver outside that
    // table still yields a readable string.
    if (text)
      copy_text(text, kDriverTextBufferSize, vk_driver_id_name(static_cast<uint32_t>(p.driverID)),
                kDriverTextBufferSize);
  } else if (strcmp(name, "conformanceVersion_major") == 0) {
    if (value) *value = p.conformanceVersion.major;
  } else if (strcmp(name, "conformanceVersion_minor") == 0) {
    if (value) *value = p.conformanceVersion.minor;
  } else if (strcmp(name, "conformanceVersion_patch") == 0) {
    if (value) *value = p.conformanceVersion.patch;
  } else if (strcmp(name, "conformanceVersion_subminor") == 0) {
    if (value) *value = p.conformanceVersion.subminor;
  }
  // Unknown names end here as well, so the result cannot separate them from an integer property
  // that was written.
  return false;
}

// ---------------------------------------------------------------------------
// Queries by GPU index

int VulkanPLugin::gpu_info_get_num_gpus(vorc::RendererGpu*) {
  // Uses the same instance test as desc_at, so each position below the returned count passes the
  // index check there. The GPU handle is ignored.
  return m_instanceContext ? static_cast<int>(m_gpus.size()) : 0;
}

const char* VulkanPLugin::gpu_info_get_name(vorc::RendererGpu*, int gpuIndex) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  // Null marks a bad index or a missing instance, so the host must test it before using the text.
  return d ? d->name.c_str() : nullptr;
}

unsigned int VulkanPLugin::gpu_info_get_vendor_id(vorc::RendererGpu*, int gpuIndex) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  return d ? d->vendor_id : 0;
}

unsigned int VulkanPLugin::gpu_info_get_device_id(vorc::RendererGpu*, int gpuIndex) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  return d ? d->device_id : 0;
}

// The returned text belongs to the vector's string and stays usable while the record keeps that
// list unchanged.
static const char* name_at(const std::vector<std::string>& names, int position) {
  if (position < 0 || position >= static_cast<int>(names.size())) return nullptr;
  return names[position].c_str();
}

int VulkanPLugin::gpu_info_get_num_layers(vorc::RendererGpu*, int gpuIndex) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  // Zero can mean a bad GPU index, a device without layers, or layers that could not be read at
  // enumeration.
  return d ? static_cast<int>(d->layer_names.size()) : 0;
}

const char* VulkanPLugin::gpu_info_get_layer_name(vorc::RendererGpu*, int gpuIndex,
                                                  int position) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  return d ? name_at(d->layer_names, position) : nullptr;
}

int VulkanPLugin::gpu_info_get_num_extensions(vorc::RendererGpu*, int gpuIndex) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  return d ? static_cast<int>(d->extension_names.size()) : 0;
}

const char* VulkanPLugin::gpu_info_get_extension_name(vorc::RendererGpu*, int gpuIndex,
                                                      int position) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  return d ? name_at(d->extension_names, position) : nullptr;
}

int VulkanPLugin::gpu_info_get_num_memory_heaps(vorc::RendererGpu*, int gpuIndex) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  return d ? static_cast<int>(d->memory_heap_sizes_mb.size()) : 0;
}

unsigned int VulkanPLugin::gpu_info_get_memory_heap_size(vorc::RendererGpu*, int gpuIndex,
                                                         int heap) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  // The empty test has to come before the index correction below, which assumes that element 0
  // exists.
  if (!d || d->memory_heap_sizes_mb.empty()) return 0;
  // An out-of-range heap is replaced by heap 0 instead of failing: with two heaps, asking for heap
  // 5 returns the size of heap 0.
  if (heap < 0 || heap >= static_cast<int>(d->memory_heap_sizes_mb.size())) heap = 0;
  return d->memory_heap_sizes_mb[heap];
}

static void put4(const int* src, int* a, int* b, int* c, int* e) {
  if (a) *a = src[0];
  if (b) *b = src[1];
  if (c) *c = src[2];
  if (e) *e = src[3];
}

bool VulkanPLugin::gpu_info_get_api_version(vorc::RendererGpu*, int gpuIndex, int* raw,
                                            int* major, int* minor, int* patch) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  if (!d) return false;
  // The order is the packed value first and then its parts: for Vulkan 1.2.0 the four numbers are
  // 4202496, 1, 2 and 0.
  put4(d->api_version, raw, major, minor, patch);
  return true;
}

// The four parts are decoded at enumeration for vendor 0x10DE alone. For other vendors the call
// still returns true, so check the vendor id before showing the numbers.
bool VulkanPLugin::gpu_info_get_nvidia_driver_version(vorc::RendererGpu*, int gpuIndex, int* a,
                                                      int* b, int* c, int* e) {
  VulkanGpuDesc* d = desc_at(gpuIndex);
  if (!d) return false;
  put4(d->nvidia_driver_version, a, b, c, e);
  return true;
}

// ---------------------------------------------------------------------------
// The current GPU

const char* VulkanPLugin::get_renderer_gpu_name() {
  VulkanGpuDesc* d = desc_of(m_currentGpu);
  return d ? d->name.c_str() : "";
}

const char* VulkanPLugin::get_renderer_gpu_vendor() {
  VulkanGpuDesc* d = desc_of(m_currentGpu);
  if (!d) return "";
  // The name is worked out on first use and stored in the record, which also keeps the returned
  // pointer alive after the call. An unlisted vendor leaves it empty, so the switch simply runs
  // again next time.
  if (d->vendor_name.empty()) {
    switch (d->vendor_id) {
      case 0x10DE: d->vendor_name = "NVIDIA"; break;
      case 0x1002: d->vendor_name = "AMD"; break;
      case 0x8086: d->vendor_name = "Intel"; break;
      default: break;
    }
  }
  return d->vendor_name.c_str();
}

const char* VulkanPLugin::get_renderer_empty_string() { return ""; }

const char* VulkanPLugin::get_renderer_api_version_string() {
  VulkanGpuDesc* d = desc_of(m_currentGpu);
  // The text was formatted once at enumeration, so repeated calls return the same storage.
  return d ? d->api_version_text.c_str() : "";
}
