// OpenCL collector against a fake "OpenCL.dll" beside this program: the
// vendor attribute blocks and the runtime's failures, which pocl cannot show.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CollectorTestLog.h"
#include "OpenCLCollector.h"
#include "OpenCLLoader.h"

namespace {

std::string moduleFolder(HMODULE module) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// The test holds a reference of its own to the fake, so that it can tell
// whether the collector still holds one.
class OpenCLFakeRuntime : public ::testing::Test {
protected:
  void SetUp() override {
    fake = LoadLibraryA((moduleFolder(nullptr) + "OpenCL.dll").c_str());
    ASSERT_NE(nullptr, fake);
  }
  void scan(const char *scenario) {
    SetEnvironmentVariableA("FAKE_OPENCL_SCENARIO", scenario);
    testLogLines().clear();
    detectOpenCL(inventory, OpenCLScanOptions(), testLogSink);
  }
  void TearDown() override {
    releaseOpenCL(inventory);
    SetEnvironmentVariableA("FAKE_OPENCL_SCENARIO", nullptr);
    if (fake)
      FreeLibrary(fake);
  }
  // True when nobody but this test holds the fake library.
  bool onlyTestHoldsLibrary() {
    FreeLibrary(fake);
    fake = nullptr;
    return GetModuleHandleA("OpenCL.dll") == nullptr;
  }
  OpenCLInventory inventory;
  HMODULE fake = nullptr;
};

TEST_F(OpenCLFakeRuntime, VendorAttributeBlocks) {
  scan(nullptr);
  ASSERT_EQ(1, inventory.platformCount);
  ASSERT_EQ(fake, oclGetLibrary());

  const OpenCLPlatformInfo &p = inventory.platforms[0];
  EXPECT_STREQ("Fake Vendor", p.vendor);
  EXPECT_NE(nullptr, p.platformId);
  EXPECT_EQ((std::vector<std::string>{"cl_khr_icd", "cl_khr_gl_sharing"}), p.extensions);
  ASSERT_EQ(2u, p.deviceCount);
  EXPECT_TRUE(testLogHas("Found 2 OpenCL-capable devices for platform Fake CL Platform."));

  const OpenCLDeviceInfo &nv = p.devices[0];
  EXPECT_EQ(7u, nv.nvComputeCapabilityMajor);
  EXPECT_EQ(5u, nv.nvComputeCapabilityMinor);
  EXPECT_EQ(65536u, nv.nvRegistersPerBlock);
  EXPECT_EQ(32u, nv.nvWarpSize);
  EXPECT_EQ(1u, nv.nvGpuOverlap);
  EXPECT_EQ(5, nv.pciBusId);
  EXPECT_EQ(-1, nv.amdPcieId);
  EXPECT_TRUE(testLogHas("    CL_DEVICE_PCI_BUS_ID_NV => 5"));
  // A device with four work-item dimensions keeps the first three sizes.
  EXPECT_EQ(4u, nv.maxWorkItemDimensions);
  EXPECT_EQ(1024u, nv.workItemMaxSizes[0]);
  EXPECT_EQ(512u, nv.workItemMaxSizes[1]);
  EXPECT_EQ(64u, nv.workItemMaxSizes[2]);
  EXPECT_STREQ("Local (scratchpad)", nv.localMemType);
  // Queries the runtime refuses keep their start values.
  EXPECT_EQ(0u, nv.maxSamplers);
  EXPECT_EQ(0u, nv.imageSupport);

  const OpenCLDeviceInfo &amd = p.devices[1];
  EXPECT_EQ(0x687F, amd.amdPcieId);
  EXPECT_EQ(131, amd.pciBusId); // a bus above 127 stays positive
  EXPECT_EQ(0u, amd.nvWarpSize);
  EXPECT_TRUE(testLogHas("    CL_DEVICE_PCIE_ID_AMD => 26751"));
  EXPECT_TRUE(testLogHas("    CL_DEVICE_TOPOLOGY_TYPE_PCIE_AMD"));
  EXPECT_TRUE(testLogHas("    - bus => 131"));
  EXPECT_TRUE(testLogHas("    - device => 2"));

  // GPU together with DEFAULT is not a GPU device for the demos.
  EXPECT_EQ(&nv, findOpenCLGpuDevice(inventory, 0));
  EXPECT_EQ(1, countOpenCLGpuDevices(inventory, 0));

  std::vector<std::string> lines = openCLDetailsLines(inventory, 0, 0);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "- CL_NV_DEVICE_WARP_SIZE: 32"));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "- CL_DEVICE_MAX_WORK_ITEM_SIZES: [1024 ; 512 ; 64]"));
  lines = openCLDetailsLines(inventory, 0, 1);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "- CL_DEVICE_TYPE: GPU / DEFAULT"));
  EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "- CL_NV_DEVICE_WARP_SIZE: 0"));
}

TEST_F(OpenCLFakeRuntime, SecondScanWaitsForTheRelease) {
  scan(nullptr);
  ASSERT_EQ(1, inventory.platformCount);
  const OpenCLDeviceInfo *first = &inventory.platforms[0].devices[0];
  scan("no_platforms");
  EXPECT_EQ(1, inventory.platformCount);
  EXPECT_EQ(first, &inventory.platforms[0].devices[0]);
  EXPECT_TRUE(releaseOpenCL(inventory));
  EXPECT_TRUE(onlyTestHoldsLibrary());
}

TEST_F(OpenCLFakeRuntime, FailedNvidiaBusIdStaysMinusOne) {
  scan("nv_bus_fails");
  ASSERT_EQ(1, inventory.platformCount);
  EXPECT_EQ(-1, inventory.platforms[0].devices[0].pciBusId);
  EXPECT_TRUE(testLogHas("    CL_DEVICE_PCI_BUS_ID_NV => -1"));
  EXPECT_EQ(7u, inventory.platforms[0].devices[0].nvComputeCapabilityMajor);
}

TEST_F(OpenCLFakeRuntime, FailedVendorQueryLeavesNoPlatformId) {
  scan("vendor_fails");
  ASSERT_EQ(1, inventory.platformCount);
  EXPECT_EQ(nullptr, inventory.platforms[0].platformId);
  EXPECT_EQ(nullptr, getOpenCLPlatformId(inventory, 0));
  EXPECT_STREQ("", inventory.platforms[0].vendor);
  EXPECT_STREQ("Fake CL Platform", inventory.platforms[0].name);
}

TEST_F(OpenCLFakeRuntime, FailedDeviceCountMeansNoDevice) {
  scan("device_count_fails");
  ASSERT_EQ(1, inventory.platformCount);
  EXPECT_EQ(0u, inventory.platforms[0].deviceCount);
  EXPECT_TRUE(inventory.platforms[0].devices.empty());
  EXPECT_FALSE(isOpenCLAvailable(inventory));
  // Platforms were found: the library stays for the demos until release.
  EXPECT_EQ(fake, oclGetLibrary());
  EXPECT_TRUE(releaseOpenCL(inventory));
  EXPECT_TRUE(onlyTestHoldsLibrary());
  for (const std::string &line : testLogLines())
    EXPECT_EQ(std::string::npos, line.find("OpenCL-capable devices")) << line;
}

TEST_F(OpenCLFakeRuntime, NoPlatformFreesTheLibraryAndItsEntryPoints) {
  scan("no_platforms");
  EXPECT_EQ(0, inventory.platformCount);
  EXPECT_TRUE(testLogHas("Found 0 OpenCL-capable platform."));
  EXPECT_EQ(nullptr, oclGetLibrary());
  EXPECT_TRUE(onlyTestHoldsLibrary());
  // The platform query cached an entry point of the freed library; it must
  // not be called any more.
  cl_uint count = 9;
  EXPECT_EQ(-1, oclGetPlatformIDs(0, nullptr, &count));
  EXPECT_EQ(9u, count);
  EXPECT_FALSE(releaseOpenCL(inventory));
}

} // namespace
