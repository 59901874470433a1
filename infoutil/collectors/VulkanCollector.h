// Vulkan collector: what "vulkan-1.dll" reports, gathered once with a
// temporary instance (and a temporary probe device per physical device) into
// the process-wide VulkanInfo block. After a completed collection only plain
// data stays behind: the instance is destroyed and the library freed.
#pragma once

#include <windows.h>

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CollectorLog.h"

struct VulkanExtensionInfo {
  std::string name;
  uint32_t specVersion = 0;
};

struct VulkanLayerInfo {
  std::string name;
  uint32_t specVersion = 0;
  uint32_t specMajor = 0;
  uint32_t specMinor = 0;
  uint32_t specPatch = 0;
  uint32_t implementationVersion = 0;
};

struct VulkanMemoryHeapInfo {
  uint32_t index = 0;  // position in the device's heap array
  uint64_t sizeMB = 0; // heap size in bytes >> 20
};

struct VulkanMemoryTypeInfo {
  uint32_t index = 0; // position in the device's memory-type array
  uint32_t heapIndex = 0;
  uint32_t propertyFlags = 0;
  std::vector<std::string> propertyNames;

  // Appends the name when heapIndex is this type's heap, the name is not
  // empty and not yet listed; true when appended.
  bool addPropertyName(uint32_t heapIndex, const char *name);
};

struct VulkanDeviceInfo {
  std::string name;
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t driverVersion = 0;
  uint32_t apiMajor = 0;
  uint32_t apiMinor = 0;
  uint32_t apiPatch = 0;
  uint32_t nvDriverMajor = 0; // NVIDIA (0x10DE) only
  uint32_t nvDriverMinor = 0;
  int32_t pciBus = -1;        // from VK_EXT_pci_bus_info; -1 = not read
  std::string apiVersionText; // filled by getVulkanDeviceApiVersionText
  std::string deviceTypeName;
  VkPhysicalDevice physicalDevice = VK_NULL_HANDLE; // a plain value once the instance is gone
  std::vector<VulkanMemoryHeapInfo> memoryHeaps;
  std::vector<VulkanMemoryTypeInfo> memoryTypes;
  std::vector<VulkanExtensionInfo> extensions;
  std::vector<VulkanLayerInfo> layers;
  VkPhysicalDeviceLimits limits = {};
  VkPhysicalDeviceFeatures features = {};
  VkPhysicalDeviceDriverPropertiesKHR driverProperties = {};        // zero unless read
  VkPhysicalDeviceShaderCorePropertiesAMD shaderCoreProperties = {}; // zero unless read

  bool hasExtension(const char *extensionName) const;
};

// hasExtension that also answers (false) for a missing record.
bool vulkanDeviceHasExtension(const VulkanDeviceInfo *device, const char *extensionName);

struct VulkanInfo {
  uint8_t initialized = 0; // 1 once a collection has completed
  HMODULE library = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  std::vector<VulkanDeviceInfo> devices;
  std::vector<VulkanExtensionInfo> instanceExtensions;
  std::vector<VulkanLayerInfo> instanceLayers;
};

// The optional extension blocks that are read on every vendor, not only on
// NVIDIA and Intel ("/read_vk_..." options).
struct VulkanScanOptions {
  bool readExtPciBusInfo = false;
  bool readKhrDriverProps = false;
  bool readAmdShaderCoreProps = false;
};

// Collects once; true at once when already collected.
bool initVulkanInfo(const VulkanScanOptions &options, CollectorLogSink log);
bool releaseVulkanInfo();
bool isVulkanInfoReady();
const VulkanInfo *getVulkanInfo();
bool freeVulkanDevices(VulkanInfo *info);

int getVulkanDeviceCount();
const char *getVulkanDeviceName(int device);
uint32_t getVulkanVendorId(int device);
uint32_t getVulkanDeviceId(int device);
// The device's PCI bus, -1 when the driver did not give it.
int getVulkanDevicePciBus(int device);
// The Vulkan device of a GPU: the first with its vendor and device ids whose
// PCI bus is the GPU's where both are known, so that identical boards each
// find their own; -1 when none matches.
int findVulkanDeviceOfGpu(const std::vector<VulkanDeviceInfo> &devices, uint32_t vendorId,
                          uint32_t deviceId, int pciBus);
bool getVulkanDeviceApiVersion(int device, uint32_t *major, uint32_t *minor, uint32_t *patch);
// "major.minor.patch", valid until the next call for the same device or the
// release; null for a device out of range.
const char *getVulkanDeviceApiVersionText(int device);

void splitVulkanVersion(uint32_t version, uint32_t *major, uint32_t *minor, uint32_t *patch);
void splitNvidiaDriverVersion(uint32_t version, uint32_t *major, uint32_t *minor);
// Name of a VkDriverId of the table the page and the report share; the
// empty text for an id beyond it.
const char *vulkanDriverIdName(uint32_t driverId);
// Name of a VkPhysicalDeviceType; empty for unknown values.
const char *vulkanDeviceTypeName(uint32_t deviceType);

// Limit lines of the Vulkan page; each returns the number of characters
// written (the line is cut to the buffer).
int formatLimitFloat(char *buffer, size_t size, const char *name, float value);
int formatLimitUint(char *buffer, size_t size, const char *name, uint32_t value);
// Signed limits (minTexelOffset, minTexelGatherOffset) keep their sign.
int formatLimitInt(char *buffer, size_t size, const char *name, int32_t value);
int formatLimitUint64(char *buffer, size_t size, const char *name, uint64_t value);
int formatLimitFloat2(char *buffer, size_t size, const char *name, const float value[2]);
int formatLimitUint2(char *buffer, size_t size, const char *name, const uint32_t value[2]);
int formatLimitUint3(char *buffer, size_t size, const char *name, const uint32_t value[3]);
