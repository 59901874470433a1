// Only the reduced atiadlxy.dll (ADL_Overdrive_Caps and every ADL2 entry point
// missing) lies beside this program: it is found as the second name, binding
// fails on the missing required entry point, and the AGS kit finds no ADL2.

#include "AdlLibrary.h"
#include "FakeAdlControl.h"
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

TEST(ReducedAdl, AgsKitReportsTheMissingAdl2) {
  FakeAdlControl fake("atiadlxy.dll");
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  EXPECT_EQ(agsInit(&ctx, nullptr, &info), AGS_ADL_FAILURE);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(info.numDevices, 0);
}

}  // namespace
