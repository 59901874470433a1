// The ADL layer (loading by name, entry-point table) and the AGS kit against
// the fake atiadlxx.dll beside this program.

#include "AdlLibrary.h"
#include "FakeAdlControl.h"
#include "ags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Exercises the library loader and its entry-point table directly, then the AGS kit on top, with a
// fake driver library whose answers are steered by environment variables. The kit tests share a
// fixture that resets the fake first, so its create and destroy counters cover one test alone. A
// typical test sets its scenario, calls agsInit, checks the device list or error code, and passes
// a successful context to agsDeInit. The counters then show whether driver contexts were given
// back, on the failure paths as well.
std::string moduleFileName(HMODULE lib) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(lib, path, MAX_PATH);
  return path;
}

TEST(AdlLayer, LoadsAtiadlxxByNameAndBindsEveryEntryPoint) {
  HMODULE lib = adlLoadLibrary();
  ASSERT_NE(lib, nullptr);
  std::string path = moduleFileName(lib);
  EXPECT_NE(path.find("atiadlxx.dll"), std::string::npos) << path;

  EXPECT_TRUE(adlBindRequired(lib));
  // The count covers the global table, so 7 also requires that no earlier test left entry points
  // bound.
  EXPECT_EQ(adlCountBoundEntryPoints(), 7);
  adlBindControl2(lib);
  EXPECT_NE(gAdl.ADL2_Main_Control_Create, nullptr);
  EXPECT_NE(gAdl.ADL2_Main_Control_Destroy, nullptr);
  adlBindOptional(lib);
  // The expected total comes from the ADL_ENTRY_POINTS list itself: the same counting macro is
  // passed for its three groups, so a new entry raises the total without an edit here.
  int total = 0;
#define COUNT_ONE(name) ++total;
  ADL_ENTRY_POINTS(COUNT_ONE, COUNT_ONE, COUNT_ONE)
#undef COUNT_ONE
  EXPECT_EQ(adlCountBoundEntryPoints(), total);

  // The table is cleared before FreeLibrary because its pointers lead into the DLL and would
  // dangle once it is unloaded.
  adlClearEntryPoints();
  EXPECT_EQ(adlCountBoundEntryPoints(), 0);
  EXPECT_EQ(gAdl.ADL_Main_Control_Create, nullptr);
  FreeLibrary(lib);
}

TEST(AdlLayer, AllocationCallbackGivesPlainHeapBlocks) {
  void* block = adlAllocCallback(64);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xAB, 64);
  adlFree(block);
  // Zero and negative sizes must give null. Converted to an unsigned size, -5 would become an
  // enormous request.
  EXPECT_EQ(adlAllocCallback(0), nullptr);
  EXPECT_EQ(adlAllocCallback(-5), nullptr);
}

// ---------------------------------------------------------------------------
// AGS kit

class AgsKit : public ::testing::Test {
protected:
  FakeAdlControl fake;
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no kit test runs
    // without the fake.
    ASSERT_TRUE(fake.loaded());
    fake.reset();
  }
};

TEST_F(AgsKit, ListsOneDevicePerGpuWithTheDriverValues) {
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  AGSConfiguration config = {};
  ASSERT_EQ(agsInit(&ctx, &config, &info), AGS_SUCCESS);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(info.numDevices, 3);

  struct Expected {
    const char* name;
    int vendor, device, revision, rops, core, memory, adlIndex, outputs, exists;
  };
  // The fake has four adapters: indexes 0 and 1 are outputs of the first GPU, 2 belongs to the
  // second and 3 to the third. The third stays in the list although its adapter does not exist.
  const Expected expected[3] = {
      {"Radeon RX 580 Series", 0x1002, 0x67DF, 0xE7, 32, 1366, 2000, 0, 2, 1},
      {"AMD Radeon HD 5450", 0x1002, 0x68F9, 0x00, 4, 650, 800, 2, 1, 1},
      {"AMD Radeon HD 7900 Series", 0x1002, 0x6798, 0x00, 4, 650, 800, 3, 1, 0},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const AGSDeviceInfo& d = info.devices[i];
    const Expected& e = expected[i];
    EXPECT_STREQ(d.adapterString, e.name);
    EXPECT_EQ(d.vendorId, e.vendor);
    EXPECT_EQ(d.deviceId, e.device);
    EXPECT_EQ(d.revisionId, e.revision);
    EXPECT_EQ(d.numROPs, e.rops);
    EXPECT_EQ(d.coreClock, e.core);
    EXPECT_EQ(d.memoryClock, e.memory);
    EXPECT_EQ(d.adlAdapterIndex, e.adlIndex);
    EXPECT_EQ(d.numAdlAdapters, e.outputs);
    EXPECT_EQ(d.adapterExists, e.exists);
  }
  // One ADL2 context stays alive from agsInit until agsDeInit; the single create shows that
  // start-up did not make a second one.
  EXPECT_EQ(fake.counters().adl2Live, 1);
  EXPECT_EQ(agsDeInit(ctx), AGS_SUCCESS);
  EXPECT_EQ(fake.counters().adl2Live, 0);
  EXPECT_EQ(fake.counters().adl2Create, 1);
}

TEST_F(AgsKit, NullConfigurationUsesTheCHeap) {
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  ASSERT_EQ(agsInit(&ctx, nullptr, &info), AGS_SUCCESS);
  EXPECT_EQ(info.numDevices, 3);
  EXPECT_EQ(agsDeInit(ctx), AGS_SUCCESS);
}

int gAllocs = 0;
int gFrees = 0;
void* AGS_CALL countingAlloc(size_t bytes) {
  ++gAllocs;
  return std::malloc(bytes);
}
void AGS_CALL countingFree(void* block) {
  ++gFrees;
  std::free(block);
}

TEST_F(AgsKit, CustomAllocatorReceivesEveryBlockBack) {
  // These counters are globals outside the fixture, so they are zeroed here to hold for repeated
  // runs too.
  gAllocs = gFrees = 0;
  AGSConfiguration config = {countingAlloc, countingFree};
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  ASSERT_EQ(agsInit(&ctx, &config, &info), AGS_SUCCESS);
  EXPECT_GT(gAllocs, 0);
  EXPECT_EQ(agsDeInit(ctx), AGS_SUCCESS);
  // The counts are compared after agsDeInit, since blocks may be held for as long as the context
  // lives.
  EXPECT_EQ(gAllocs, gFrees);

  // An allocator without its matching free function is refused. ctx still holds the pointer
  // already given to agsDeInit, so the null check proves that the refused call overwrites it.
  AGSConfiguration half = {countingAlloc, nullptr};
  EXPECT_EQ(agsInit(&ctx, &half, &info), AGS_INVALID_ARGS);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(AgsKit, FallsBackToFirstGenerationCallsWithoutAdl2) {
  ScopedEnv noAdl2("FAKE_ADL_NO_ADL2", "1");
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  ASSERT_EQ(agsInit(&ctx, nullptr, &info), AGS_SUCCESS);
  ASSERT_EQ(info.numDevices, 3);
  EXPECT_EQ(info.devices[0].deviceId, 0x67DF);
  EXPECT_EQ(info.devices[0].adlAdapterIndex, 0);
  EXPECT_EQ(info.devices[0].numROPs, 0);    // those need ADL2
  EXPECT_EQ(info.devices[0].coreClock, 0);
  EXPECT_EQ(fake.counters().mainCreate, 1);
  EXPECT_EQ(agsDeInit(ctx), AGS_SUCCESS);
  EXPECT_EQ(fake.counters().mainDestroy, 1);
  EXPECT_EQ(fake.counters().adl2Live, 0);
}

TEST_F(AgsKit, FailsCleanlyWhenNeitherGenerationStarts) {
  ScopedEnv noAdl2("FAKE_ADL_NO_ADL2", "1");
  ScopedEnv fail("FAKE_ADL_FAIL", "ADL_Main_Control_Create");
  // The non-null marker is never dereferenced; it shows that a failed agsInit itself sets the
  // output to null.
  AGSContext* ctx = reinterpret_cast<AGSContext*>(1);
  AGSGPUInfo info = {};
  EXPECT_EQ(agsInit(&ctx, nullptr, &info), AGS_ADL_FAILURE);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(info.numDevices, 0);
  // The create call failed, so a destroy call here would have no partner.
  EXPECT_EQ(fake.counters().mainDestroy, 0);
  EXPECT_EQ(fake.counters().adl2Live, 0);
}

TEST_F(AgsKit, FailingAdapterQueryReleasesTheContext) {
  // This failure comes after the ADL2 context exists, so the error path has to destroy it.
  ScopedEnv fail("FAKE_ADL_FAIL", "ADL2_Adapter_AdapterInfo_Get");
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  EXPECT_EQ(agsInit(&ctx, nullptr, &info), AGS_ADL_FAILURE);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(fake.counters().adl2Live, 0);
}

TEST_F(AgsKit, DriverAdapterCountIsBounded) {
  ScopedEnv many("FAKE_ADL_ADAPTERS", "1000000");
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  ASSERT_EQ(agsInit(&ctx, nullptr, &info), AGS_SUCCESS);
  EXPECT_EQ(info.numDevices, 3);  // the extra adapters are outputs of GPU C
  // The count is capped at 256 before the buffer is sized. Three adapters belong to the first two
  // GPUs, which leaves 253 for the third.
  EXPECT_EQ(fake.lastInfoBytes(), 256 * static_cast<int>(sizeof(AdlAdapterInfo)));
  EXPECT_EQ(info.devices[2].numAdlAdapters, 256 - 3);
  agsDeInit(ctx);
}

TEST_F(AgsKit, LongDriverTextsStayWithinTheirFields) {
  ScopedEnv longTexts("FAKE_ADL_LONG_TEXTS", "1");
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  ASSERT_EQ(agsInit(&ctx, nullptr, &info), AGS_SUCCESS);
  ASSERT_EQ(info.numDevices, 3);
  EXPECT_EQ(std::strlen(info.devices[0].adapterString), 255u);
  EXPECT_EQ(info.devices[0].deviceId, 0x67DF);
  EXPECT_EQ(info.devices[0].revisionId, 0xE7);
  agsDeInit(ctx);
}

TEST_F(AgsKit, RejectsMissingArguments) {
  AGSGPUInfo info = {};
  AGSContext* ctx = nullptr;
  // A null configuration is valid, so each agsInit call here has just one bad argument.
  EXPECT_EQ(agsInit(nullptr, nullptr, &info), AGS_INVALID_ARGS);
  EXPECT_EQ(agsInit(&ctx, nullptr, nullptr), AGS_INVALID_ARGS);
  EXPECT_EQ(agsDeInit(nullptr), AGS_INVALID_ARGS);
}

TEST_F(AgsKit, SetDisplayModeKnowsNoDisplays) {
  AGSContext* ctx = nullptr;
  AGSGPUInfo info = {};
  ASSERT_EQ(agsInit(&ctx, nullptr, &info), AGS_SUCCESS);
  AGSDisplaySettings settings = {};
  // Device 0 exists but has no display 0, so even this otherwise complete call is refused.
  EXPECT_EQ(agsSetDisplayMode(ctx, 0, 0, &settings), AGS_INVALID_ARGS);
  EXPECT_EQ(agsSetDisplayMode(ctx, 5, 0, &settings), AGS_INVALID_ARGS);
  EXPECT_EQ(agsSetDisplayMode(ctx, 0, 0, nullptr), AGS_INVALID_ARGS);
  EXPECT_EQ(agsSetDisplayMode(nullptr, 0, 0, &settings), AGS_INVALID_ARGS);
  agsDeInit(ctx);
}

TEST(AgsDriverVersion, ComparesPackedVersions) {
  struct Case {
    const char* reported;
    unsigned required;
    AGSDriverVersionResult expected;
  };
  // Parts compare as numbers: 18.10.0 is newer than 18.8.1 although it sorts lower as text. "19.1"
  // has no third part and is undefined, not newer; "2000.1.1" shows that an oversized part is
  // refused too.
  const Case cases[] = {
      {"18.8.1", AGS_MAKE_VERSION(18, 8, 1), AGS_SOFTWAREVERSIONCHECK_OK},
      {"18.10.0", AGS_MAKE_VERSION(18, 8, 1), AGS_SOFTWAREVERSIONCHECK_OK},
      {"18.8.0", AGS_MAKE_VERSION(18, 8, 1), AGS_SOFTWAREVERSIONCHECK_OLDER},
      {"17.12.2", AGS_MAKE_VERSION(18, 1, 0), AGS_SOFTWAREVERSIONCHECK_OLDER},
      {"19.1", AGS_MAKE_VERSION(18, 1, 0), AGS_SOFTWAREVERSIONCHECK_UNDEFINED},
      {"abc", AGS_MAKE_VERSION(18, 1, 0), AGS_SOFTWAREVERSIONCHECK_UNDEFINED},
      {"2000.1.1", AGS_MAKE_VERSION(18, 1, 0), AGS_SOFTWAREVERSIONCHECK_UNDEFINED},
      {nullptr, 0, AGS_SOFTWAREVERSIONCHECK_UNDEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported ? c.reported : "(null)");
    EXPECT_EQ(agsCheckDriverVersion(c.reported, c.required), c.expected);
  }
}

}  // namespace
