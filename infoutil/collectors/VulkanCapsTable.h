// The device features and limits of a Vulkan device as data: one row per
// member of VkPhysicalDeviceFeatures and VkPhysicalDeviceLimits, in the
// structures' order. The Vulkan page and the report both walk these rows, so
// the two always list the same members with the same names.
#pragma once

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>

struct VulkanFeatureRow {
  const char *name;
  std::size_t offset; // of the VkBool32 in VkPhysicalDeviceFeatures
};

// How a limit is stored, and so how it is printed.
enum class VulkanLimitKind {
  U32,   // 32-bit unsigned, flags and Booleans
  I32,   // 32-bit signed (the minimum texel offsets)
  Size,  // size_t
  U64,   // VkDeviceSize
  F32,   // float
  U32x2, // two 32-bit unsigned
  F32x2, // two floats
  U32x3, // three 32-bit unsigned
};

struct VulkanLimitRow {
  const char *name;
  std::size_t offset; // in VkPhysicalDeviceLimits
  VulkanLimitKind kind;
};

constexpr std::size_t kVulkanFeatureCount = 55;
constexpr std::size_t kVulkanLimitCount = 106;

extern const VulkanFeatureRow kVulkanFeatures[kVulkanFeatureCount];
extern const VulkanLimitRow kVulkanLimits[kVulkanLimitCount];

bool vulkanFeatureEnabled(const VkPhysicalDeviceFeatures &features, const VulkanFeatureRow &row);

// A limit's value read by its row: up to three numbers of its kind.
struct VulkanLimitValue {
  VulkanLimitKind kind;
  int count;           // 1, 2 or 3
  uint64_t u[3];       // U32, Size, U64, U32x2, U32x3
  int32_t i;           // I32
  double f[2];         // F32, F32x2
};
VulkanLimitValue readVulkanLimit(const VkPhysicalDeviceLimits &limits, const VulkanLimitRow &row);

// The page's limit line of a row (" name: value", pairs and triples in
// angle brackets), cut to the buffer; returns the characters written.
int formatVulkanLimitLine(char *buffer, std::size_t size, const VkPhysicalDeviceLimits &limits,
                          const VulkanLimitRow &row);
