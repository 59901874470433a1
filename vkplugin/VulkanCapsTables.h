/*
 * Holds two row lists that produce no code by themselves: a user supplies a macro X, and the list
 * applies it to each row in turn. Since a row carries the bare member name, one X can stringize it
 * into a lookup name while another pastes it into a member access, so name and value come from the
 * same spelling. Expansions of the same list share one order, so the nth name from one matches the
 * nth value from another. In the limit list the kind comes first, letting X select a handler by
 * token pasting. The constants at the end give the lists' lengths for sizing or checking what is
 * built from them.
 */
#pragma once
// The members of VkPhysicalDeviceFeatures and VkPhysicalDeviceLimits in
// declaration order, one row each. The GPU description's named feature and
// limit lists and every by-name query are built from these rows.

#include <vulkan/vulkan.h>

// X(member): one VkBool32 feature.
#define VK_FEATURE_LIST(X) \
  X(robustBufferAccess) \
  X(fullDrawIndexUint32) \
  X(imageCubeArray) \
  X(independentBlend) \
  X(geometryShader) \
  X(tessellationShader) \
  X(sampleRateShading) \
  X(dualSrcBlend) \
  X(logicOp) \
  X(multiDrawIndirect) \
  X(drawIndirectFirstInstance) \
  X(depthClamp) \
  X(depthBiasClamp) \
  X(fillModeNonSolid) \
  X(depthBounds) \
  X(wideLines) \
  X(largePoints) \
  X(alphaToOne) \
  X(multiViewport) \
  X(samplerAnisotropy) \
  X(textureCompressionETC2) \
  X(textureCompressionASTC_LDR) \
  X(textureCompressionBC) \
  X(occlusionQueryPrecise) \
  X(pipelineStatisticsQuery) \
  X(vertexPipelineStoresAndAtomics) \
  X(fragmentStoresAndAtomics) \
  X(shaderTessellationAndGeometryPointSize) \
  X(shaderImageGatherExtended) \
  X(shaderStorageImageExtendedFormats) \
  X(shaderStorageImageMultisample) \
  X(shaderStorageImageReadWithoutFormat) \
  X(shaderStorageImageWriteWithoutFormat) \
  X(shaderUniformBufferArrayDynamicIndexing) \
  X(shaderSampledImageArrayDynamicIndexing) \
  X(shaderStorageBufferArrayDynamicIndexing) \
  X(shaderStorageImageArrayDynamicIndexing) \
  X(shaderClipDistance) \
  X(shaderCullDistance) \
  X(shaderFloat64) \
  X(shaderInt64) \
  X(shaderInt16) \
  X(shaderResourceResidency) \
  X(shaderResourceMinLod) \
  X(sparseBinding) \
  X(sparseResidencyBuffer) \
  X(sparseResidencyImage2D) \
  X(sparseResidencyImage3D) \
  X(sparseResidency2Samples) \
  X(sparseResidency4Samples) \
  X(sparseResidency8Samples) \
  X(sparseResidency16Samples) \
  X(sparseResidencyAliased) \
  X(variableMultisampleRate) \
  X(inheritedQueries)

// X(kind, member), kind by the member's type:
//   U32      uint32_t, also answered by gpu_get_limit_1i
//   SAMPLES  VkSampleCountFlags      BOOL  VkBool32
//   I32      int32_t                 U64   VkDeviceSize
//   SIZE     size_t (minMemoryMapAlignment; also answered by gpu_get_limit_1i)
//   F32      float, answered by gpu_get_limit_1f
//   U32x3    uint32_t[3]   U32x2  uint32_t[2]  (gpu_get_limit_3i)
//   F32x2    float[2]      (gpu_get_limit_2f)
#define VK_LIMIT_LIST(X) \
  X(U32, maxImageDimension1D) \
  X(U32, maxImageDimension2D) \
  X(U32, maxImageDimension3D) \
  X(U32, maxImageDimensionCube) \
  X(U32, maxImageArrayLayers) \
  X(U32, maxTexelBufferElements) \
  X(U32, maxUniformBufferRange) \
  X(U32, maxStorageBufferRange) \
  X(U32, maxPushConstantsSize) \
  X(U32, maxMemoryAllocationCount) \
  X(U32, maxSamplerAllocationCount) \
  X(U64, bufferImageGranularity) \
  X(U64, sparseAddressSpaceSize) \
  X(U32, maxBoundDescriptorSets) \
  X(U32, maxPerStageDescriptorSamplers) \
  X(U32, maxPerStageDescriptorUniformBuffers) \
  X(U32, maxPerStageDescriptorStorageBuffers) \
  X(U32, maxPerStageDescriptorSampledImages) \
  X(U32, maxPerStageDescriptorStorageImages) \
  X(U32, maxPerStageDescriptorInputAttachments) \
  X(U32, maxPerStageResources) \
  X(U32, maxDescriptorSetSamplers) \
  X(U32, maxDescriptorSetUniformBuffers) \
  X(U32, maxDescriptorSetUniformBuffersDynamic) \
  X(U32, maxDescriptorSetStorageBuffers) \
  X(U32, maxDescriptorSetStorageBuffersDynamic) \
  X(U32, maxDescriptorSetSampledImages) \
  X(U32, maxDescriptorSetStorageImages) \
  X(U32, maxDescriptorSetInputAttachments) \
  X(U32, maxVertexInputAttributes) \
  X(U32, maxVertexInputBindings) \
  X(U32, maxVertexInputAttributeOffset) \
  X(U32, maxVertexInputBindingStride) \
  X(U32, maxVertexOutputComponents) \
  X(U32, maxTessellationGenerationLevel) \
  X(U32, maxTessellationPatchSize) \
  X(U32, maxTessellationControlPerVertexInputComponents) \
  X(U32, maxTessellationControlPerVertexOutputComponents) \
  X(U32, maxTessellationControlPerPatchOutputComponents) \
  X(U32, maxTessellationControlTotalOutputComponents) \
  X(U32, maxTessellationEvaluationInputComponents) \
  X(U32, maxTessellationEvaluationOutputComponents) \
  X(U32, maxGeometryShaderInvocations) \
  X(U32, maxGeometryInputComponents) \
  X(U32, maxGeometryOutputComponents) \
  X(U32, maxGeometryOutputVertices) \
  X(U32, maxGeometryTotalOutputComponents) \
  X(U32, maxFragmentInputComponents) \
  X(U32, maxFragmentOutputAttachments) \
  X(U32, maxFragmentDualSrcAttachments) \
  X(U32, maxFragmentCombinedOutputResources) \
  X(U32, maxComputeSharedMemorySize) \
  X(U32x3, maxComputeWorkGroupCount) \
  X(U32, maxComputeWorkGroupInvocations) \
  X(U32x3, maxComputeWorkGroupSize) \
  X(U32, subPixelPrecisionBits) \
  X(U32, subTexelPrecisionBits) \
  X(U32, mipmapPrecisionBits) \
  X(U32, maxDrawIndexedIndexValue) \
  X(U32, maxDrawIndirectCount) \
  X(F32, maxSamplerLodBias) \
  X(F32, maxSamplerAnisotropy) \
  X(U32, maxViewports) \
  X(U32x2, maxViewportDimensions) \
  X(F32x2, viewportBoundsRange) \
  X(U32, viewportSubPixelBits) \
  X(SIZE, minMemoryMapAlignment) \
  X(U64, minTexelBufferOffsetAlignment) \
  X(U64, minUniformBufferOffsetAlignment) \
  X(U64, minStorageBufferOffsetAlignment) \
  X(I32, minTexelOffset) \
  X(U32, maxTexelOffset) \
  X(I32, minTexelGatherOffset) \
  X(U32, maxTexelGatherOffset) \
  X(F32, minInterpolationOffset) \
  X(F32, maxInterpolationOffset) \
  X(U32, subPixelInterpolationOffsetBits) \
  X(U32, maxFramebufferWidth) \
  X(U32, maxFramebufferHeight) \
  X(U32, maxFramebufferLayers) \
  X(SAMPLES, framebufferColorSampleCounts) \
  X(SAMPLES, framebufferDepthSampleCounts) \
  X(SAMPLES, framebufferStencilSampleCounts) \
  X(SAMPLES, framebufferNoAttachmentsSampleCounts) \
  X(U32, maxColorAttachments) \
  X(SAMPLES, sampledImageColorSampleCounts) \
  X(SAMPLES, sampledImageIntegerSampleCounts) \
  X(SAMPLES, sampledImageDepthSampleCounts) \
  X(SAMPLES, sampledImageStencilSampleCounts) \
  X(SAMPLES, storageImageSampleCounts) \
  X(U32, maxSampleMaskWords) \
  X(BOOL, timestampComputeAndGraphics) \
  X(F32, timestampPeriod) \
  X(U32, maxClipDistances) \
  X(U32, maxCullDistances) \
  X(U32, maxCombinedClipAndCullDistances) \
  X(U32, discreteQueuePriorities) \
  X(F32x2, pointSizeRange) \
  X(F32x2, lineWidthRange) \
  X(F32, pointSizeGranularity) \
  X(F32, lineWidthGranularity) \
  X(BOOL, strictLines) \
  X(BOOL, standardSampleLocations) \
  X(U64, optimalBufferCopyOffsetAlignment) \
  X(U64, optimalBufferCopyRowPitchAlignment) \
  X(U64, nonCoherentAtomSize)

// Hand-written totals that must change together with the lists: a row added or removed above
// alters the matching number here, and nothing in this header derives one from the other.
// Expanding a list with an X that yields +1 gives its length, 55 for the features and 106 for the
// limits. The third total is a subset of the second, counting just the kinds that gpu_get_limit_1i
// answers: 70 U32 rows plus the single SIZE row make 71. The other 35 rows are 9 SAMPLES, 8 U64, 7
// F32, 3 BOOL, 3 F32x2, 2 I32, 2 U32x3 and 1 U32x2, so changing a row's kind to or from U32 or
// SIZE moves the third total but not the second.
enum { kVkFeatureCount = 55, kVkLimitCount = 106, kVkIntLimitCount = 71 };
