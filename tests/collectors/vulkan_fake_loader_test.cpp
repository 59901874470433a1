// Vulkan collector against a fake "vulkan-1.dll" beside this program: what
// lavapipe cannot show (no properties2 extension, failing instance and
// counts, texts and counts that overrun their arrays).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CollectorTestLog.h"
#include "VulkanCollector.h"

namespace {

std::string env(const char *name) {
  char text[1024] = {};
  // The call returns 0 for a missing variable and the size it needs when the buffer is too short.
  // Both cases give an empty text below.
  DWORD n = GetEnvironmentVariableA(name, text, sizeof(text));
  return n && n < sizeof(text) ? text : "";
}

VulkanScanOptions allReads() {
  VulkanScanOptions options;
  options.readExtPciBusInfo = true;
  options.readKhrDriverProps = true;
  options.readAmdShaderCoreProps = true;
  return options;
}

// The scenario reaches the fake loader through an environment variable, and the tests read two
// other variables after the scan to see what was asked of Vulkan.
class VulkanFakeLoader : public ::testing::Test {
protected:
  void SetUp() override {
    // A null value deletes the variable, so nothing left by an earlier test can be taken for an
    // answer of this one.
    SetEnvironmentVariableA("FAKE_VULKAN_PROPERTIES2", nullptr);
    SetEnvironmentVariableA("FAKE_VULKAN_DEVICE_EXTENSIONS", nullptr);
    testLogLines().clear();
  }
  void TearDown() override {
    // A block left ready would answer the next test's scan without looking at its scenario.
    releaseVulkanInfo();
    SetEnvironmentVariableA("FAKE_VULKAN_SCENARIO", nullptr);
  }
  // The scenario must be set before initVulkanInfo runs. A null scenario removes the variable and
  // gives the fake's default behaviour.
  static bool scan(const char *scenario) {
    SetEnvironmentVariableA("FAKE_VULKAN_SCENARIO", scenario);
    return initVulkanInfo(allReads(), testLogSink);
  }
};

TEST_F(VulkanFakeLoader, WithoutTheExtensionProperties2IsNeverCalled) {
  ASSERT_TRUE(scan("no_properties2"));
  EXPECT_EQ("", env("FAKE_VULKAN_PROPERTIES2"));
  // Extensions that build on properties2 stay off the probe device.
  EXPECT_EQ("VK_KHR_get_memory_requirements2", env("FAKE_VULKAN_DEVICE_EXTENSIONS"));
  // Asserted because devices[0] is read without a check below.
  ASSERT_EQ(1, getVulkanDeviceCount());
  const VkPhysicalDeviceDriverPropertiesKHR zero = {};
  EXPECT_EQ(0, std::memcmp(&zero, &getVulkanInfo()->devices[0].driverProperties, sizeof(zero)));
  EXPECT_TRUE(testLogHas("Vulkan - # instance extensions : 0"));
  EXPECT_EQ(nullptr, GetModuleHandleA("vulkan-1.dll"));
}

TEST_F(VulkanFakeLoader, Properties2ThroughTheInstanceExtension) {
  ASSERT_TRUE(scan(nullptr));
  EXPECT_EQ("khr", env("FAKE_VULKAN_PROPERTIES2"));
  EXPECT_EQ("VK_KHR_get_memory_requirements2,VK_KHR_driver_properties",
            env("FAKE_VULKAN_DEVICE_EXTENSIONS"));
  const VulkanDeviceInfo &d = getVulkanInfo()->devices.at(0);
  EXPECT_EQ(VK_DRIVER_ID_MESA_LLVMPIPE, d.driverProperties.driverID);
  // Unterminated driver texts are cut to their arrays.
  EXPECT_EQ(VK_MAX_DRIVER_NAME_SIZE - 1u,
            strnlen(d.driverProperties.driverName, VK_MAX_DRIVER_NAME_SIZE));
  // strnlen stops at the array size, so a missing terminator would give the full size here rather
  // than a read past the end.
  EXPECT_EQ(VK_MAX_DRIVER_INFO_SIZE - 1u,
            strnlen(d.driverProperties.driverInfo, VK_MAX_DRIVER_INFO_SIZE));
  // Id 13 has no name in the table, which leaves two blanks before the bracket.
  EXPECT_TRUE(testLogHas("       - driver ID:  (13)"));
  EXPECT_TRUE(testLogHas("       - driver conformance version: 1.3.1.1:"));
}

TEST_F(VulkanFakeLoader, PciBusIsKeptWhereTheDriverGivesIt) {
  // The GPU page matches a GPU's Vulkan device by this bus.
  ASSERT_TRUE(scan("pci_bus"));
  // 131 does not fit a signed byte, where it would become -125.
  EXPECT_EQ(131, getVulkanInfo()->devices.at(0).pciBus);
  EXPECT_EQ(131, getVulkanDevicePciBus(0));
  // -1 stands both for an index without a device and for a device whose bus is not known.
  EXPECT_EQ(-1, getVulkanDevicePciBus(1));
  // The second scan would otherwise be answered from the records of the first and still give 131.
  releaseVulkanInfo();
  ASSERT_TRUE(scan(nullptr));
  EXPECT_EQ(-1, getVulkanDevicePciBus(0)) << "no extension, no bus";
}

TEST_F(VulkanFakeLoader, DeviceTextsAndCountsAreBounded) {
  ASSERT_TRUE(scan(nullptr));
  const VulkanDeviceInfo &d = getVulkanInfo()->devices.at(0);
  // The name fills its array and leaves no room for a terminator. The record keeps all its
  // characters and stops at the array's end, while the driver texts, which stay in arrays, lose
  // their last character.
  EXPECT_EQ(std::string(VK_MAX_PHYSICAL_DEVICE_NAME_SIZE, 'N'), d.name);
  EXPECT_EQ("", d.deviceTypeName);
  EXPECT_TRUE(testLogHas("Vulkan -   device type: "));
  // The counts the fake reports must not carry the collector past Vulkan's fixed arrays.
  EXPECT_EQ(VK_MAX_MEMORY_HEAPS, d.memoryHeaps.size());
  EXPECT_EQ(VK_MAX_MEMORY_TYPES / 2, d.memoryTypes.size()); // every other type has flags 0
  ASSERT_FALSE(d.memoryTypes.empty());
  EXPECT_EQ((std::vector<std::string>{"VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT",
                                      "VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT"}),
            d.memoryTypes[0].propertyNames);
  EXPECT_EQ(1u, d.apiMajor);
  EXPECT_EQ(1u, d.apiMinor);
  EXPECT_EQ(116u, d.apiPatch);
  EXPECT_STREQ("1.1.116", getVulkanDeviceApiVersionText(0));
  EXPECT_EQ(VK_TRUE, d.features.robustBufferAccess);
  EXPECT_EQ(16384u, d.limits.maxImageDimension2D);
}

TEST_F(VulkanFakeLoader, FailedDeviceCountMeansNoDevice) {
  // A failed device count still completes the scan: it returns true with an empty list and the
  // loader is freed, unlike a failed instance.
  ASSERT_TRUE(scan("device_count_fails"));
  EXPECT_EQ(0, getVulkanDeviceCount());
  EXPECT_EQ(nullptr, GetModuleHandleA("vulkan-1.dll"));
}

TEST_F(VulkanFakeLoader, FailedInstanceKeepsTheLoaderUntilATryThatCompletes) {
  EXPECT_FALSE(scan("instance_fails"));
  EXPECT_TRUE(testLogHas("Vulkan - instance creation failed (code: VK_ERROR_INCOMPATIBLE_DRIVER)"));
  EXPECT_FALSE(isVulkanInfoReady());
  EXPECT_NE(nullptr, GetModuleHandleA("vulkan-1.dll"));
  // The extensions are read before the instance is created, so they are there although the attempt
  // failed.
  EXPECT_EQ(1u, getVulkanInfo()->instanceExtensions.size());

  // A later attempt reuses the loader it kept and starts its lists afresh.
  EXPECT_TRUE(scan(nullptr));
  EXPECT_TRUE(isVulkanInfoReady());
  // Still one: a list that was continued instead of started afresh would now hold two.
  EXPECT_EQ(1u, getVulkanInfo()->instanceExtensions.size());
  EXPECT_EQ(nullptr, GetModuleHandleA("vulkan-1.dll"));
}

} // namespace
