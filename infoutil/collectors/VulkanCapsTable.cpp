/*
 * Maps the members of two Vulkan structures to name-and-offset rows, and reads or prints a member
 * through its row. The two tables are constant data built at compile time. For limits, a row's
 * kind decides how many bytes readVulkanLimit copies and which field of VulkanLimitValue receives
 * them, and formatVulkanLimitLine then picks the matching text formatter from VulkanCollector.cpp.
 * Features need no kind because they share one type, so a single Boolean read serves them. Nothing
 * here keeps mutable state, so the functions can be called in any order on any filled structure.
 */
#include "VulkanCapsTable.h"

#include <cstring>

#include "VulkanCollector.h"

// The printed name and the offset come from the same token, so a row cannot show one member's name
// beside another member's value.
#define VK_FEATURE(member) {#member, offsetof(VkPhysicalDeviceFeatures, member)}

// The bound is part of the type, so a row too many fails to compile, while a row too few would
// leave a last entry with a null name and offset 0. Change kVulkanFeatureCount together with the
// rows.
const VulkanFeatureRow kVulkanFeatures[kVulkanFeatureCount] = {
    VK_FEATURE(robustBufferAccess),
    VK_FEATURE(fullDrawIndexUint32),
    VK_FEATURE(imageCubeArray),
    VK_FEATURE(independentBlend),
    VK_FEATURE(geometryShader),
    VK_FEATURE(tessellationShader),
    VK_FEATURE(sampleRateShading),
    VK_FEATURE(dualSrcBlend),
    VK_FEATURE(logicOp),
    VK_FEATURE(multiDrawIndirect),
    VK_FEATURE(drawIndirectFirstInstance),
    VK_FEATURE(depthClamp),
    VK_FEATURE(depthBiasClamp),
    VK_FEATURE(fillModeNonSolid),
    VK_FEATURE(depthBounds),
    VK_FEATURE(wideLines),
    VK_FEATURE(largePoints),
    VK_FEATURE(alphaToOne),
    VK_FEATURE(multiViewport),
    VK_FEATURE(samplerAnisotropy),
    VK_FEATURE(textureCompressionETC2),
    VK_FEATURE(textureCompressionASTC_LDR),
    VK_FEATURE(textureCompressionBC),
    VK_FEATURE(occlusionQueryPrecise),
    VK_FEATURE(pipelineStatisticsQuery),
    VK_FEATURE(vertexPipelineStoresAndAtomics),
    VK_FEATURE(fragmentStoresAndAtomics),
    VK_FEATURE(shaderTessellationAndGeometryPointSize),
    VK_FEATURE(shaderImageGatherExtended),
    VK_FEATURE(shaderStorageImageExtendedFormats),
    VK_FEATURE(shaderStorageImageMultisample),
    VK_FEATURE(shaderStorageImageReadWithoutFormat),
    VK_FEATURE(shaderStorageImageWriteWithoutFormat),
    VK_FEATURE(shaderUniformBufferArrayDynamicIndexing),
    VK_FEATURE(shaderSampledImageArrayDynamicIndexing),
    VK_FEATURE(shaderStorageBufferArrayDynamicIndexing),
    VK_FEATURE(shaderStorageImageArrayDynamicIndexing),
    VK_FEATURE(shaderClipDistance),
    VK_FEATURE(shaderCullDistance),
    VK_FEATURE(shaderFloat64),
    VK_FEATURE(shaderInt64),
    VK_FEATURE(shaderInt16),
    VK_FEATURE(shaderResourceResidency),
    VK_FEATURE(shaderResourceMinLod),
    VK_FEATURE(sparseBinding),
    VK_FEATURE(sparseResidencyBuffer),
    VK_FEATURE(sparseResidencyImage2D),
    VK_FEATURE(sparseResidencyImage3D),
    VK_FEATURE(sparseResidency2Samples),
    VK_FEATURE(sparseResidency4Samples),
    VK_FEATURE(sparseResidency8Samples),
    VK_FEATURE(sparseResidency16Samples),
    VK_FEATURE(sparseResidencyAliased),
    VK_FEATURE(variableMultisampleRate),
    VK_FEATURE(inheritedQueries),
};
#undef VK_FEATURE
// The structure consists solely of VkBool32 members, so its size divided by 4 is its member count:
// 220 / 4 = 55. Headers that add a feature break the build here instead of leaving it out of the
// table.
static_assert(kVulkanFeatureCount == sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32),
              "one row per VkPhysicalDeviceFeatures member");

// The kind is written by hand and has to match the member's declared type, since the reader trusts
// it for the width and the number of elements to copy.
#define L(member, kind) {#member, offsetof(VkPhysicalDeviceLimits, member), VulkanLimitKind::kind}

// Sample-count masks and Booleans such as strictLines are listed as U32 because they are stored in
// 32 bits; they are therefore printed as plain numbers, not as flag names or true and false. Array
// members carry an x2 or x3 kind, and their offset is that of the first element.
const VulkanLimitRow kVulkanLimits[kVulkanLimitCount] = {
    L(maxImageDimension1D, U32),
    L(maxImageDimension2D, U32),
    L(maxImageDimension3D, U32),
    L(maxImageDimensionCube, U32),
    L(maxImageArrayLayers, U32),
    L(maxTexelBufferElements, U32),
    L(maxUniformBufferRange, U32),
    L(maxStorageBufferRange, U32),
    L(maxPushConstantsSize, U32),
    L(maxMemoryAllocationCount, U32),
    L(maxSamplerAllocationCount, U32),
    L(bufferImageGranularity, U64),
    L(sparseAddressSpaceSize, U64),
    L(maxBoundDescriptorSets, U32),
    L(maxPerStageDescriptorSamplers, U32),
    L(maxPerStageDescriptorUniformBuffers, U32),
    L(maxPerStageDescriptorStorageBuffers, U32),
    L(maxPerStageDescriptorSampledImages, U32),
    L(maxPerStageDescriptorStorageImages, U32),
    L(maxPerStageDescriptorInputAttachments, U32),
    L(maxPerStageResources, U32),
    L(maxDescriptorSetSamplers, U32),
    L(maxDescriptorSetUniformBuffers, U32),
    L(maxDescriptorSetUniformBuffersDynamic, U32),
    L(maxDescriptorSetStorageBuffers, U32),
    L(maxDescriptorSetStorageBuffersDynamic, U32),
    L(maxDescriptorSetSampledImages, U32),
    L(maxDescriptorSetStorageImages, U32),
    L(maxDescriptorSetInputAttachments, U32),
    L(maxVertexInputAttributes, U32),
    L(maxVertexInputBindings, U32),
    L(maxVertexInputAttributeOffset, U32),
    L(maxVertexInputBindingStride, U32),
    L(maxVertexOutputComponents, U32),
    L(maxTessellationGenerationLevel, U32),
    L(maxTessellationPatchSize, U32),
    L(maxTessellationControlPerVertexInputComponents, U32),
    L(maxTessellationControlPerVertexOutputComponents, U32),
    L(maxTessellationControlPerPatchOutputComponents, U32),
    L(maxTessellationControlTotalOutputComponents, U32),
    L(maxTessellationEvaluationInputComponents, U32),
    L(maxTessellationEvaluationOutputComponents, U32),
    L(maxGeometryShaderInvocations, U32),
    L(maxGeometryInputComponents, U32),
    L(maxGeometryOutputComponents, U32),
    L(maxGeometryOutputVertices, U32),
    L(maxGeometryTotalOutputComponents, U32),
    L(maxFragmentInputComponents, U32),
    L(maxFragmentOutputAttachments, U32),
    L(maxFragmentDualSrcAttachments, U32),
    L(maxFragmentCombinedOutputResources, U32),
    L(maxComputeSharedMemorySize, U32),
    L(maxComputeWorkGroupCount, U32x3),
    L(maxComputeWorkGroupInvocations, U32),
    L(maxComputeWorkGroupSize, U32x3),
    L(subPixelPrecisionBits, U32),
    L(subTexelPrecisionBits, U32),
    L(mipmapPrecisionBits, U32),
    L(maxDrawIndexedIndexValue, U32),
    L(maxDrawIndirectCount, U32),
    L(maxSamplerLodBias, F32),
    L(maxSamplerAnisotropy, F32),
    L(maxViewports, U32),
    L(maxViewportDimensions, U32x2),
    L(viewportBoundsRange, F32x2),
    L(viewportSubPixelBits, U32),
    L(minMemoryMapAlignment, Size),
    L(minTexelBufferOffsetAlignment, U64),
    L(minUniformBufferOffsetAlignment, U64),
    L(minStorageBufferOffsetAlignment, U64),
    L(minTexelOffset, I32),
    L(maxTexelOffset, U32),
    L(minTexelGatherOffset, I32),
    L(maxTexelGatherOffset, U32),
    L(minInterpolationOffset, F32),
    L(maxInterpolationOffset, F32),
    L(subPixelInterpolationOffsetBits, U32),
    L(maxFramebufferWidth, U32),
    L(maxFramebufferHeight, U32),
    L(maxFramebufferLayers, U32),
    L(framebufferColorSampleCounts, U32),
    L(framebufferDepthSampleCounts, U32),
    L(framebufferStencilSampleCounts, U32),
    L(framebufferNoAttachmentsSampleCounts, U32),
    L(maxColorAttachments, U32),
    L(sampledImageColorSampleCounts, U32),
    L(sampledImageIntegerSampleCounts, U32),
    L(sampledImageDepthSampleCounts, U32),
    L(sampledImageStencilSampleCounts, U32),
    L(storageImageSampleCounts, U32),
    L(maxSampleMaskWords, U32),
    L(timestampComputeAndGraphics, U32),
    L(timestampPeriod, F32),
    L(maxClipDistances, U32),
    L(maxCullDistances, U32),
    L(maxCombinedClipAndCullDistances, U32),
    L(discreteQueuePriorities, U32),
    L(pointSizeRange, F32x2),
    L(lineWidthRange, F32x2),
    L(pointSizeGranularity, F32),
    L(lineWidthGranularity, F32),
    L(strictLines, U32),
    L(standardSampleLocations, U32),
    L(optimalBufferCopyOffsetAlignment, U64),
    L(optimalBufferCopyRowPitchAlignment, U64),
    L(nonCoherentAtomSize, U64),
};
#undef L
// The last row ends where the structure ends (but for its padding), so no
// member is missing at the tail; the page and report tests check the names.
static_assert(offsetof(VkPhysicalDeviceLimits, nonCoherentAtomSize) + sizeof(VkDeviceSize) ==
                  sizeof(VkPhysicalDeviceLimits),
              "nonCoherentAtomSize is the last limit");

namespace {

// Copying the bytes avoids reading through a cast pointer, which would depend on alignment and
// aliasing rules. T must be trivially copyable, and offset + sizeof(T) must stay inside the object
// at base; neither is checked here.
template <typename T> T readAt(const void *base, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char *>(base) + offset, sizeof(T));
  return value;
}

} // namespace

// Comparing with VK_FALSE treats any non-zero value as enabled, even one other than VK_TRUE.
bool vulkanFeatureEnabled(const VkPhysicalDeviceFeatures &features, const VulkanFeatureRow &row) {
  return readAt<VkBool32>(&features, row.offset) != VK_FALSE;
}

// Returns the value in the field that belongs to the row's kind: u for the unsigned kinds, i for
// I32 and f for the float kinds. The caller looks at kind and count before choosing what to read.
VulkanLimitValue readVulkanLimit(const VkPhysicalDeviceLimits &limits, const VulkanLimitRow &row) {
  // Zeroing the whole result first means the fields and elements that the kind does not use read
  // as 0 rather than as leftover stack contents.
  VulkanLimitValue v = {};
  v.kind = row.kind;
  v.count = 1;
  const std::size_t at = row.offset;
  switch (row.kind) {
  case VulkanLimitKind::U32: v.u[0] = readAt<uint32_t>(&limits, at); break;
  case VulkanLimitKind::I32: v.i = readAt<int32_t>(&limits, at); break;
  // Reads as many bytes as size_t has in this build, then widens to 64 bits. Reading it as U64 in
  // a 32-bit build would take in four bytes of the next member.
  case VulkanLimitKind::Size: v.u[0] = readAt<std::size_t>(&limits, at); break;
  case VulkanLimitKind::U64: v.u[0] = readAt<uint64_t>(&limits, at); break;
  case VulkanLimitKind::F32: v.f[0] = readAt<float>(&limits, at); break;
  case VulkanLimitKind::U32x2:
  case VulkanLimitKind::U32x3:
    v.count = row.kind == VulkanLimitKind::U32x2 ? 2 : 3;
    // Elements lie 4 bytes apart. For maxComputeWorkGroupSize, a U32x3 row, count is 3 and the
    // reads are at offset, offset + 4 and offset + 8; for a U32x2 row the loop stops after the
    // second, leaving u[2] at 0.
    for (int k = 0; k < v.count; ++k)
      v.u[k] = readAt<uint32_t>(&limits, at + sizeof(uint32_t) * static_cast<std::size_t>(k));
    break;
  case VulkanLimitKind::F32x2:
    // Floats are kept as doubles, which hold any float exactly, so formatting can convert them
    // back without loss.
    v.count = 2;
    v.f[0] = readAt<float>(&limits, at);
    v.f[1] = readAt<float>(&limits, at + sizeof(float));
    break;
  }
  return v;
}

// Goes through readVulkanLimit rather than touching the structure again, so the printed text and
// the value other callers obtain from the same row cannot differ. The return value is that of the
// chosen formatter.
int formatVulkanLimitLine(char *buffer, std::size_t size, const VkPhysicalDeviceLimits &limits,
                          const VulkanLimitRow &row) {
  const VulkanLimitValue v = readVulkanLimit(limits, row);
  switch (row.kind) {
  case VulkanLimitKind::U32:
    // The narrowing loses nothing, because a U32 value was read from 32 bits and merely stored in
    // a 64-bit slot.
    return formatLimitUint(buffer, size, row.name, static_cast<uint32_t>(v.u[0]));
  case VulkanLimitKind::I32: return formatLimitInt(buffer, size, row.name, v.i);
  case VulkanLimitKind::Size:
  // Size values were already widened to 64 bits by the reader, so they share the formatter of U64.
  case VulkanLimitKind::U64: return formatLimitUint64(buffer, size, row.name, v.u[0]);
  case VulkanLimitKind::F32:
    return formatLimitFloat(buffer, size, row.name, static_cast<float>(v.f[0]));
  case VulkanLimitKind::U32x2: {
    // The pair and triple formatters take arrays of the member's own element type, so the widened
    // values are copied back into a small local array first.
    const uint32_t pair[2] = {static_cast<uint32_t>(v.u[0]), static_cast<uint32_t>(v.u[1])};
    return formatLimitUint2(buffer, size, row.name, pair);
  }
  case VulkanLimitKind::F32x2: {
    const float pair[2] = {static_cast<float>(v.f[0]), static_cast<float>(v.f[1])};
    return formatLimitFloat2(buffer, size, row.name, pair);
  }
  case VulkanLimitKind::U32x3: {
    const uint32_t triple[3] = {static_cast<uint32_t>(v.u[0]), static_cast<uint32_t>(v.u[1]),
                                static_cast<uint32_t>(v.u[2])};
    return formatLimitUint3(buffer, size, row.name, triple);
  }
  }
  // Reached only when kind holds a value outside the enumeration; the buffer is then left
  // untouched and the length reported is 0.
  return 0;
}
