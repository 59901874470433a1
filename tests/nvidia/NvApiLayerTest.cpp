// The library's NVAPI loader layer against the project's fake nvapi.dll,
// loaded by name from beside this program.

#include "nvidia/NvApi.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace nvapi;

namespace {

// Checks the loader layer from the loading of the driver module, through the resolving of entry
// points by identifier, to the driver's answers on version words and on machines without usable
// GPUs. The fixture names the scenario "one" before each test and removes the variable afterwards,
// so a test that switches scenario leaves nothing behind for the next. The module handle and the
// resolved entries belong to the layer and not to the fixture, which is why the caching test
// compares a counter before and after rather than with a fixed number. Tests that call driver
// functions initialise the driver first.
class NvApiLayer : public ::testing::Test {
protected:
  void SetUp() override { SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", "one"); }
  void TearDown() override { SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr); }
};

TEST_F(NvApiLayer, LoadsTheLibraryBesideTheProgramByName) {
  HMODULE h = loadLibrary();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(module(), h);
  EXPECT_EQ(loadLibrary(), h) << "one module-wide handle";
  char path[MAX_PATH] = {};
  GetModuleFileNameA(h, path, MAX_PATH);
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  *strrchr(exe, '\\') = 0;
  // Cutting the program's path at its last backslash leaves its folder. The module's path has to
  // begin with that folder, compared without regard to case, so a DLL of the same name loaded from
  // a system folder fails here.
  EXPECT_EQ(_strnicmp(path, exe, strlen(exe)), 0) << path;
  EXPECT_EQ(initializeDriver(), kOk);
}

TEST_F(NvApiLayer, ResolvesEachIdentifierOnceAndAnswersMissingOnes) {
  ASSERT_EQ(initializeDriver(), kOk);
  uint32_t kb = 0;
  PhysicalGpuHandle gpus[kMaxGpuHandles] = {};
  uint32_t count = 0;
  ASSERT_EQ(EnumPhysicalGPUs(gpus, &count), kOk);
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(GPU_GetPhysicalFrameBufferSize(gpus[0], &kb), kOk);
  // The call above has already resolved this entry, so three more calls must leave the count where
  // it is now.
  unsigned before = resolveLookups();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(GPU_GetPhysicalFrameBufferSize(gpus[0], &kb), kOk);
  EXPECT_EQ(resolveLookups(), before) << "cached entries are not asked for again";
  EXPECT_EQ(kb, 8388608u);
  EXPECT_EQ(resolve(0x12345678u), nullptr) << "an identifier the driver does not know";
  EXPECT_NE(queryInterfaceDirect(kId_GPU_GetUsages), nullptr);
}

TEST_F(NvApiLayer, TheFakeDriverAnswersEveryIdentifierOfTheList) {
  ASSERT_NE(loadLibrary(), nullptr);
#define EXPECT_ANSWERED(name, id, params, args) \
  EXPECT_NE(queryInterfaceDirect(id), nullptr) << #name;
  NVAPI_INTERFACE_LIST(EXPECT_ANSWERED)
#undef EXPECT_ANSWERED
  EXPECT_EQ(versionNumber(kPstates20Ver3), 3u);
  EXPECT_EQ(versionSize(kPstates20Ver3), 7416u);
  // The high half of the word is the version, 1, and the low half the record's size, 0x44 or 68
  // bytes.
  EXPECT_EQ(kThermalSettingsVer, 0x00010044u);
}

// Every record is checked by the driver against its version word; the shared
// definitions give the words the driver accepts.
TEST_F(NvApiLayer, DriverRefusesWrongVersionWordsAndUnclearedRecords) {
  ASSERT_EQ(initializeDriver(), kOk);
  PhysicalGpuHandle gpus[kMaxGpuHandles] = {};
  uint32_t count = 0;
  ASSERT_EQ(EnumPhysicalGPUs(gpus, &count), kOk);

  ThermalSettings t = {};
  t.version = kThermalSettingsVer;
  EXPECT_EQ(GPU_GetThermalSettings(gpus[0], kThermalSensorAll, &t), kOk);
  EXPECT_EQ(t.sensor[0].currentTemp, 54);

  ThermalSettings wrongVersion = {};
  wrongVersion.version = versionWord(sizeof(ThermalSettings), 2);
  EXPECT_EQ(GPU_GetThermalSettings(gpus[0], kThermalSensorAll, &wrongVersion),
            kIncompatibleStructVersion);
  // The version number is right this time and the size four bytes short, so the two halves of the
  // word are shown to be checked separately.
  ThermalSettings wrongSize = {};
  wrongSize.version = versionWord(sizeof(ThermalSettings) - 4, 1);
  EXPECT_EQ(GPU_GetThermalSettings(gpus[0], kThermalSensorAll, &wrongSize),
            kIncompatibleStructVersion);

  // The version word is valid and the other bytes are not zero, so the refusal is kInvalidArgument
  // and not the version status.
  Usages dirty;
  memset(&dirty, 0xCD, sizeof(dirty));
  dirty.version = kUsagesVer;
  EXPECT_EQ(GPU_GetUsages(gpus[0], &dirty), kInvalidArgument);

  // P-states 2.0 come in two sizes: version 3 and the shorter version 1.
  static Pstates20 p;
  memset(&p, 0, sizeof(p));
  p.version = kPstates20Ver1;
  EXPECT_EQ(GPU_GetPstates20(gpus[0], &p), kOk);
  memset(&p, 0, sizeof(p));
  p.version = kPstates20Ver3;
  EXPECT_EQ(GPU_GetPstates20(gpus[0], &p), kOk);
  memset(&p, 0, sizeof(p));
  // Version 3 goes with 7416 bytes; the same number with 7316 is refused.
  p.version = versionWord(7316, 3);
  EXPECT_EQ(GPU_GetPstates20(gpus[0], &p), kIncompatibleStructVersion);
}

TEST_F(NvApiLayer, ScenariosWithoutUsableGpus) {
  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", "initfail");
  EXPECT_NE(initializeDriver(), kOk);
  // Starts at a number no scenario reports, so the 0 expected at the end must have been written by
  // a call.
  uint32_t count = 77;
  PhysicalGpuHandle gpus[kMaxGpuHandles] = {};
  EXPECT_EQ(EnumPhysicalGPUs(gpus, &count), kApiNotInitialized);

  SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", "none");
  EXPECT_EQ(initializeDriver(), kOk);
  EXPECT_NE(EnumPhysicalGPUs(gpus, &count), kOk);
  EXPECT_EQ(count, 0u);
}

}  // namespace
