// Only the reduced atiadlxy.dll (ADL_Overdrive_Caps and every ADL2 entry point
// missing) lies beside this program: it is found as the second name, binding
// fails on the missing required entry point, and the AGS kit finds no ADL2.

#include "AdlLibrary.h"
#include "FakeAdlControl.h"
#include "GpuInfo.h"
#include "HardwareCaps.h"
#include "ags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReducedAdl, IsLoadedAsTheSecondNameAndLacksARequiredEntryPoint) {
  FakeAdlControl fake("atiadlxy.dll");
  ASSERT_TRUE(fake.loaded());
  HMODULE lib = adlLoadLibrary();
  ASSERT_NE(lib, nullptr);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(lib, path, MAX_PATH);
  EXPECT_NE(std::string(path).find("atiadlxy.dll"), std::string::npos) << path;
  EXPECT_FALSE(adlBindRequired(lib));
  EXPECT_EQ(gAdl.ADL_Overdrive_Caps, nullptr);
  adlBindControl2(lib);
  EXPECT_EQ(gAdl.ADL2_Main_Control_Create, nullptr);
  adlClearEntryPoints();
  EXPECT_EQ(adlCountBoundEntryPoints(), 0);
  FreeLibrary(lib);
}

TEST(ReducedAdl, AgsKitListsTheGpusThroughFirstGenerationCalls) {
  FakeAdlControl fake("atiadlxy.dll");
  fake.reset();
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  ASSERT_EQ(agsInit(&ctx, nullptr, &info), AGS_SUCCESS);
  EXPECT_EQ(info.numDevices, 3);
  EXPECT_EQ(agsDeInit(ctx), AGS_SUCCESS);
  EXPECT_EQ(fake.counters().mainCreate, fake.counters().mainDestroy);
}

TEST(ReducedAdl, BackEndStartUpFailsCleanly) {
  FakeAdlControl fake("atiadlxy.dll");
  fake.reset();
  HardwareCaps caps;
  EXPECT_FALSE(caps.ATI_Init());
  // The AGS records stay, with their AGS values only.
  EXPECT_EQ(caps.ATI_GetNumGpus(), 3);
  ASSERT_EQ(gGlobals.mGpuInfoList.getCount(), 3u);
  GpuInfo* a = getGpuRecord(0);
  EXPECT_EQ(a->kind, GpuBackendAmd);
  EXPECT_EQ(a->pciDeviceId, 0x67DF);
  EXPECT_EQ(a->adl_OverdriveVersion, 0);
  EXPECT_EQ(a->busId, -1);
  EXPECT_FALSE(caps.ADL_ReadTemperatures(a));
  EXPECT_FALSE(caps.AMD_Display_Library_ReadPerfLevels(a, 1));

  EXPECT_EQ(caps.mAmd.adlModule, nullptr);
  EXPECT_EQ(caps.mAmd.adapterInfo, nullptr);
  EXPECT_EQ(adlCountBoundEntryPoints(), 0);
  EXPECT_EQ(gAdl2Context, nullptr);
  EXPECT_FALSE(caps.AMD_Display_Library_Release());
  // The binding failed before ADL_Main_Control_Create: nothing to destroy.
  FakeAdlCounters counters = fake.counters();
  EXPECT_EQ(counters.mainCreate, counters.mainDestroy);
  caps.releaseGpuRecords();
}

}  // namespace
