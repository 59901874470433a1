// Without nvapi.dll and nvcpl.dll beside the program (and none installed) the
// library starts as usual and lists no NVIDIA GPU.

#include "HardwareCaps.h"
#include "Probelux.h"
#include "RenderWindow.h"

#include <gtest/gtest.h>

// Starts the library with no NVIDIA driver to load and checks three levels in turn: the wrapper's
// GPU counts and driver strings, the GPU records, and the sensor reads.
TEST(NvNoDriver, NoLibraryMeansNoNvidiaRecordAndNoFailure) {
  // GetModuleHandleA looks only at modules already in this process, so a null result shows that
  // nothing had loaded nvapi.dll before startup.
  ASSERT_EQ(GetModuleHandleA("nvapi.dll"), nullptr);
  Probelux* plx = Probelux::getInstance();
  ASSERT_TRUE(plx->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  HardwareCaps* caps = getCurrentHardwareCaps();
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->NVAPI_GetNumPhysicalGpus(), 0);
  EXPECT_EQ(caps->NVAPI_GetNumLogicalGpus(), 0);
  EXPECT_EQ(plx->getNvidiaDriverVersion(), 0u);
  EXPECT_STREQ(plx->getNvidiaDriverBranch(), "");
  EXPECT_EQ(gGlobals.mNvapiModule, nullptr);
  EXPECT_EQ(caps->mNv.initStatus, nvapi::kLibraryNotFound);
  // With no record at all the loop below would check nothing and still pass.
  ASSERT_GE(plx->getNumGpus(), 1u) << "the Wine adapter";
  for (unsigned i = 0; i < plx->getNumGpus(); ++i) {
    EXPECT_EQ(getGpuRecord(i)->kind, GpuBackendOther);
    EXPECT_FALSE(plx->getGpuClocks(static_cast<int>(i), 0, nullptr, nullptr));
  }
  // No listed record has the NVIDIA kind here, so one is built by hand to show that the two
  // readers refuse it as well.
  GpuInfo nvidiaLooking;
  nvidiaLooking.kind = GpuBackendNvidia;
  EXPECT_FALSE(caps->NVAPI_GpuInfo_ReadUsages(&nvidiaLooking));
  EXPECT_FALSE(caps->NVAPI_GpuInfo_ReadThermalSettings(&nvidiaLooking));
  EXPECT_TRUE(plx->shutdown());
}
