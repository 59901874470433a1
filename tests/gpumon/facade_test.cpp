// The facade on Wine's real display device and OpenGL driver: start-up,
// shutdown and start-up again, and every per-GPU query with an index that
// addresses no GPU.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Probelux.h"
#include "RenderWindow.h"

namespace {

// Starts the monitoring library through the Probelux singleton, reads results back through the
// facade and the shared gGlobals, and compares them with what Wine reports. The arguments below
// are the same ones plxbench and plxinfo pass. Started wraps a test in start-up and shutdown,
// while the Lifecycle test drives both by hand because it needs the library stopped at first. The
// singleton and gGlobals outlive a single test, so each test has to leave the library shut down
// for the next one.
bool startLikeThePrograms() {
  return Probelux::getInstance()->startupEx(1, 0, 0, 32, 32, 4, 6, true);
}

// GoogleTest builds a new Started for each test, so start-up and shutdown run once around each
// body. The fixture keeps no facade pointer; a test body fetches its own with getInstance().
class Started : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no query runs after a failed
  // start-up. EXPECT_TRUE would let the body go on.
  void SetUp() override { ASSERT_TRUE(startLikeThePrograms()); }
  void TearDown() override { Probelux::getInstance()->shutdown(); }
};

}  // namespace

// Goes through stopped, started, started twice, stopped, fresh and started again, then compares
// the counts and the name of both runs. A list that was appended to instead of rebuilt would show
// as a doubled count, for instance 2 GPUs where the first run found 1.
TEST(Lifecycle, StartShutdownStartDoublesNothing) {
  Probelux* plx = Probelux::getInstance();
  EXPECT_FALSE(plx->isStarted());
  EXPECT_FALSE(plx->shutdown());  // before start-up: nothing to do

  ASSERT_TRUE(startLikeThePrograms());
  plx = Probelux::getInstance();
  EXPECT_TRUE(plx->isStarted());
  const unsigned int gpus = plx->getNumGpus();
  const unsigned int extensions = plx->getNumOpenGLExtensions();
  // Held as a std::string, so the comparison after the restart uses a copy and not a pointer
  // obtained before shutdown.
  const std::string name = plx->getGpuName(0);
  ASSERT_GE(gpus, 1u);
  // Fatal, because the later checks for 0 extensions after shutdown would prove nothing if there
  // had been none to begin with.
  ASSERT_GT(extensions, 0u);
  EXPECT_TRUE(startLikeThePrograms());  // a second start-up changes nothing
  EXPECT_EQ(Probelux::getInstance()->getNumGpus(), gpus);

  // The globals are examined before getInstance() is called again. That call alone brings a new
  // render window into being, so calling it earlier would make the null check on
  // mCurrentRenderWindow fail.
  EXPECT_TRUE(plx->shutdown());
  // The summary's extension names belonged to the released render window.
  EXPECT_EQ(gGlobals.mSummary.extensionNames.getCount(), 0u);
  EXPECT_EQ(gGlobals.mGpuInfoList.getCount(), 0u);
  EXPECT_EQ(gGlobals.mCurrentRenderWindow, nullptr);
  // Searches the top-level windows by class name; the null title matches any title, so a null
  // result means no window of that class is left.
  EXPECT_EQ(FindWindowA("Probelux_DummyW", nullptr), nullptr);

  plx = Probelux::getInstance();  // a fresh facade and render window
  EXPECT_NE(gGlobals.mCurrentRenderWindow, nullptr);
  EXPECT_FALSE(plx->isStarted());
  // Before start-up the extension list is empty, so index 0 is already past its end and yields
  // null.
  EXPECT_EQ(plx->getNumOpenGLExtensions(), 0u);
  EXPECT_EQ(plx->getOpenGLExtensionName(0), nullptr);
  EXPECT_EQ(plx->getOpenGLMajorVersion(), 1);

  ASSERT_TRUE(startLikeThePrograms());
  plx = Probelux::getInstance();
  EXPECT_EQ(plx->getNumGpus(), gpus);
  EXPECT_EQ(plx->getNumOpenGLExtensions(), extensions);
  EXPECT_EQ(plx->getGpuName(0), name);
  for (unsigned int k = 0; k < plx->getNumOpenGLExtensions(); ++k)
    ASSERT_NE(plx->getOpenGLExtensionName(k), nullptr);
  // EXPECT_STRNE would also pass for a null pointer, so it relies on the loop above having ruled
  // null out.
  EXPECT_STRNE(plx->getOpenGLExtensionName(0), "");
  EXPECT_TRUE(plx->shutdown());
  EXPECT_FALSE(Probelux::getInstance()->shutdown());
}

TEST_F(Started, SummaryOfWinesAdapter) {
  Probelux* plx = Probelux::getInstance();
  EXPECT_TRUE(plx->hasGraphicsHardware());
  EXPECT_STREQ(plx->getPrimaryAdapterName(), "Wine Adapter");
  EXPECT_STREQ(plx->getPrimaryGpuCodename(), "n.a.");
  // Both ids are 0 because Wine's adapter reports VEN_0000 and DEV_0000 in its device id, which
  // also leads to PrimaryVendorOther.
  EXPECT_EQ(plx->getPrimaryVendorId(), 0);
  EXPECT_EQ(plx->getPrimaryDeviceId(), 0);
  EXPECT_EQ(plx->getPrimaryAdapterVendor(), PrimaryVendorOther);
  EXPECT_EQ(plx->getOpenGLMajorVersion(), 4);
  EXPECT_EQ(plx->getOpenGLMinorVersion(), 5);
  EXPECT_EQ(plx->getNumLogicalGpus(), 1);
  EXPECT_EQ(plx->getNumAmdGpus(), 0);
  EXPECT_EQ(plx->getNumCrossFireGpus(), 0);
  EXPECT_STRNE(plx->getCpuName(), "");
  EXPECT_STREQ(plx->getCpuName(), getCurrentHardwareCaps()->mCpuName);
  EXPECT_NE(strstr(plx->getOsDescription(), "Windows"), nullptr);
  EXPECT_GT(plx->getCpuLogicalCores(), 0);
  EXPECT_GT(plx->getPhysicalMemoryKB(), 0);
  EXPECT_FALSE(plx->isWindowsVista());
  EXPECT_STREQ(plx->getBoardVendorName(0x1462), "Kalvor");
  EXPECT_STREQ(plx->getBoardVendorName(0x1DA2), "Sapphire");
  // An id without a known board vendor gives the text "unknown", not null.
  EXPECT_STREQ(plx->getBoardVendorName(0x1039), "unknown");
  // Mesa has no AMD WGL entry points: -1, and again -1 (nothing cached).
  EXPECT_EQ(plx->getAmdTotalVideoMemory(), -1);
  EXPECT_EQ(plx->getAmdTotalVideoMemory(), -1);
  // This query signals no answer with 0, unlike the AMD one above, which uses -1.
  EXPECT_EQ(plx->getNvxTotalAvailableVideoMemory(), 0);
}

// Separates queries that refuse a GPU of kind Other from those that succeed with zero or empty
// values. Outputs are preloaded with odd values, so that a written 0 can be told from an output
// left alone.
TEST_F(Started, WinesAdapterIsARecordOfKindOther) {
  Probelux* plx = Probelux::getInstance();
  ASSERT_EQ(plx->getNumGpus(), 1u);
  // Looks past the facade at the record itself; the null check is fatal because the next line
  // dereferences the pointer.
  GpuInfo* gpu = getGpuRecord(0);
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(gpu->kind, GpuBackendOther);
  EXPECT_STREQ(plx->getGpuName(0), "Wine Adapter");
  EXPECT_STREQ(plx->getGpuDisplayDeviceId(0), "PCI\\VEN_0000&DEV_0000&SUBSYS_00000000&REV_00");
  // Vendor readers answer for NVIDIA or AMD only.
  float a = 7.0f, b = 7.0f;
  // The same a and b go through all five refusing calls, so the two checks for 7 afterwards cover
  // every one of them.
  EXPECT_FALSE(plx->getGpuClocks(0, 0, &a, &b));
  EXPECT_FALSE(plx->getGpuTemperatures(0, &a, &b, nullptr, nullptr));
  EXPECT_FALSE(plx->getGpuUsage(0, &a, &b));
  EXPECT_FALSE(plx->getGpuFanSpeed(0, &a, &b));
  EXPECT_FALSE(plx->getGpuAsicPower(0, &a, &b));
  EXPECT_EQ(a, 7.0f);
  EXPECT_EQ(b, 7.0f);
  int core = 5, memory = 5;
  EXPECT_TRUE(plx->getGpuAgsClocks(0, &core, &memory));  // any kind: the record's values
  EXPECT_EQ(core, 0);
  EXPECT_EQ(memory, 0);
  char text[64] = "untouched";
  EXPECT_FALSE(plx->getGpuMemoryVendor(0, text));
  EXPECT_STREQ(text, "untouched");
  int width = -5;
  // Succeeds although nothing is known: width goes from -5 to 0 and the text becomes empty. The
  // memory vendor query above failed and kept "untouched" in the same buffer.
  EXPECT_TRUE(plx->getGpuMemoryBusWidth(0, &width, text, sizeof(text)));
  EXPECT_EQ(width, 0);
  EXPECT_STREQ(text, "");
  // Unknown to the database: 0, asked again each time.
  EXPECT_EQ(plx->getGpuShaderCores(0), 0);
  EXPECT_EQ(plx->getGpuShaderCores(0), 0);
  EXPECT_EQ(plx->getGpuNumFanCoolers(0), 0);
  int id = 9;
  // With 0 coolers, cooler index 0 is already out of range, so the call fails and id keeps its 9.
  EXPECT_FALSE(plx->getGpuFanCoolerInfo(0, 0, &id, nullptr, nullptr, nullptr));
  EXPECT_EQ(id, 9);
}

// Every per-GPU query with an index that addresses no GPU answers its failure
// value and leaves its out parameters as they were.
TEST_F(Started, IndexOutOfRangeAnswersFailureAndWritesNothing) {
  Probelux* plx = Probelux::getInstance();
  // One past the end, well past the end, and negative: with one GPU these are 1, 8 and -1. The
  // casts are needed because getNumGpus() is unsigned and braces do not allow a narrowing
  // conversion.
  const int indices[] = {static_cast<int>(plx->getNumGpus()), static_cast<int>(plx->getNumGpus()) + 7,
                         -1};
  for (int i : indices) {
    // Adds the index to each failure message in this iteration, since the case name alone would
    // not tell which of the three failed.
    SCOPED_TRACE(i);
    const int si = 0x5A5A;
    // 123.25 has an exact float representation, and it differs from 0 and -1, so a plain
    // comparison detects a written failure value.
    const float sf = 123.25f;
    int n[6];
    float f[6];
    bool flag;
    // Restores the markers before each case, so one query's write is not blamed on the next. The
    // flag starts as true, which makes a callee that clears it visible.
    auto reset = [&]() {
      for (int& v : n)
        v = si;
      for (float& v : f)
        v = sf;
      flag = true;
    };
    auto untouched = [&]() {
      for (int v : n)
        if (v != si)
          return false;
      for (float v : f)
        if (v != sf)
          return false;
      return flag;
    };
    char text[64];
    // Filled once per index and not by reset(), so a write to text also fails the later cases of
    // that index; the first name reported is the one to look at.
    strcpy(text, "untouched");

    // The name goes into the failure message. The callable wraps a lambda that refers to this
    // iteration's i, n, f, flag and text, so a case must not outlive the iteration.
    struct BoolCase {
      const char* name;
      std::function<bool()> call;
    };
    // Where a query takes a second index, such as a cooler or a performance state, it is 0, so the
    // GPU index is what gets tested.
    std::vector<BoolCase> boolCases = {
        {"getGpuPciIds", [&] { return plx->getGpuPciIds(i, &n[0], &n[1], &n[2], &n[3], &n[4]); }},
        {"hasGpuRadeonSoftwareEdition", [&] { return plx->hasGpuRadeonSoftwareEdition(i); }},
        {"getGpuMemoryBusWidth", [&] { return plx->getGpuMemoryBusWidth(i, &n[0], text); }},
        {"getGpuMemoryVendor", [&] { return plx->getGpuMemoryVendor(i, text); }},
        {"isGpuTemperatureAvailable", [&] { return plx->isGpuTemperatureAvailable(i); }},
        {"getGpuTemperatures", [&] { return plx->getGpuTemperatures(i, &f[0], &f[1], &f[2], &f[3]); }},
        {"getGpuUsage", [&] { return plx->getGpuUsage(i, &f[0], &f[1]); }},
        {"getGpuFanSpeed", [&] { return plx->getGpuFanSpeed(i, &f[0], &f[1]); }},
        {"getGpuFanCoolerInfo",
         [&] { return plx->getGpuFanCoolerInfo(i, 0, &n[0], &n[1], &n[2], &flag); }},
        {"updateGpuFanCoolerStatus", [&] { return plx->updateGpuFanCoolerStatus(i); }},
        {"getGpuFanCoolerStatus",
         [&] { return plx->getGpuFanCoolerStatus(i, 0, &n[0], &n[1], &n[2], &n[3], &n[4]); }},
        {"getGpuClocks", [&] { return plx->getGpuClocks(i, 0, &f[0], &f[1]); }},
        {"getGpuAgsClocks", [&] { return plx->getGpuAgsClocks(i, &n[0], &n[1]); }},
        {"getGpuCurrentPerformanceState",
         [&] { return plx->getGpuCurrentPerformanceState(i, &n[0], &f[0], &f[1], &f[2], &f[3]); }},
        {"getGpuPerformanceState",
         [&] { return plx->getGpuPerformanceState(i, 0, &n[0], &f[0], &f[1], &f[2], &f[3]); }},
        {"getGpuCurrentVoltage", [&] { return plx->getGpuCurrentVoltage(i, &f[0]); }},
        {"getGpuCoreVoltageFromDomains", [&] { return plx->getGpuCoreVoltageFromDomains(i, &f[0]); }},
        {"getGpuPowerUsage", [&] { return plx->getGpuPowerUsage(i, &f[0], &n[0]); }},
        {"getGpuPowerLimits",
         [&] { return plx->getGpuPowerLimits(i, &f[0], &n[0], &f[1], &n[1], &f[2], &n[2]); }},
        {"getGpuPowerTarget", [&] { return plx->getGpuPowerTarget(i, &f[0], &n[0]); }},
        {"getGpuPowerTuneInfo", [&] { return plx->getGpuPowerTuneInfo(i, &n[0], &n[1], &n[2], &n[3]); }},
        {"getGpuAsicPower", [&] { return plx->getGpuAsicPower(i, &f[0], &f[1]); }},
    };
    // Non-fatal checks let the loop report every query that misbehaves instead of stopping at the
    // first.
    for (const BoolCase& c : boolCases) {
      reset();
      EXPECT_FALSE(c.call()) << c.name;
      EXPECT_TRUE(untouched()) << c.name;
      EXPECT_STREQ(text, "untouched") << c.name;
    }

    // Carries its own failure value because the integer queries differ: bus id, texture units and
    // ROP units use -1, the others in this list use 0.
    struct IntCase {
      const char* name;
      std::function<int()> call;
      int failure;
    };
    std::vector<IntCase> intCases = {
        {"getGpuBusId", [&] { return plx->getGpuBusId(i); }, -1},
        {"getGpuMemorySize", [&] { return plx->getGpuMemorySize(i); }, 0},
        {"getGpuShaderCores", [&] { return plx->getGpuShaderCores(i); }, 0},
        {"getGpuNumVertexPipes", [&] { return plx->getGpuNumVertexPipes(i); }, 0},
        {"getGpuNumPixelPipes", [&] { return plx->getGpuNumPixelPipes(i); }, 0},
        {"getGpuTdp", [&] { return plx->getGpuTdp(i); }, 0},
        {"getGpuTextureUnits", [&] { return plx->getGpuTextureUnits(i); }, -1},
        {"getGpuRopUnits", [&] { return plx->getGpuRopUnits(i); }, -1},
        {"getGpuNumFanCoolers", [&] { return static_cast<int>(plx->getGpuNumFanCoolers(i)); }, 0},
        {"getGpuNumPerformanceStates", [&] { return plx->getGpuNumPerformanceStates(i); }, 0},
        {"getGpuNumActiveApplications", [&] { return plx->getGpuNumActiveApplications(i); }, 0},
        {"getGpuActiveApplicationPid", [&] { return plx->getGpuActiveApplicationPid(i, 0); }, 0},
        {"getGpuOverdriveVersion", [&] { return plx->getGpuOverdriveVersion(i); }, 0},
    };
    for (const IntCase& c : intCases)
      EXPECT_EQ(c.call(), c.failure) << c.name;

    struct TextCase {
      const char* name;
      std::function<const char*()> call;
    };
    std::vector<TextCase> textCases = {
        {"getGpuName", [&] { return plx->getGpuName(i); }},
        {"getGpuCodename", [&] { return plx->getGpuCodename(i); }},
        {"getGpuBrand", [&] { return plx->getGpuBrand(i); }},
        {"getGpuDisplayDeviceId", [&] { return plx->getGpuDisplayDeviceId(i); }},
        {"getGpuDisplayDeviceString", [&] { return plx->getGpuDisplayDeviceString(i); }},
        {"getGpuDriverVersion", [&] { return plx->getGpuDriverVersion(i); }},
        {"getGpuCatalystVersion", [&] { return plx->getGpuCatalystVersion(i); }},
        {"getGpuBiosVersion", [&] { return plx->getGpuBiosVersion(i); }},
        {"getGpuRadeonSoftwareEdition", [&] { return plx->getGpuRadeonSoftwareEdition(i); }},
        {"getGpuMemoryType", [&] { return plx->getGpuMemoryType(i); }},
        {"getGpuActiveApplicationName", [&] { return plx->getGpuActiveApplicationName(i, 0); }},
    };
    // Compares pointers and not text, so an empty string or "n.a." would fail here; an invalid
    // index must give null.
    for (const TextCase& c : textCases)
      EXPECT_EQ(c.call(), nullptr) << c.name;
  }
  // Indexed lists of the OpenGL data.
  EXPECT_EQ(plx->getOpenGLExtensionName(plx->getNumOpenGLExtensions()), nullptr);
  // An index equal to the count is the first invalid one, even for an empty list. Sample counts
  // answer 0 there, names answer null.
  EXPECT_EQ(plx->getMsaaSamples(plx->getNumMsaaModes()), 0);
  EXPECT_EQ(plx->getOpenGLSpirvExtensionName(plx->getNumOpenGLSpirvExtensions()), nullptr);
}

TEST_F(Started, LiveContextQueries) {
  Probelux* plx = Probelux::getInstance();
  EXPECT_EQ(plx->getCurrentContextSamples(), 0);  // the hidden window has no multisampling
  int warp = 3, warps = 3, sms = 3;
  // Unlike the per-GPU queries, this one overwrites its outputs when it has no answer: the 3s
  // become 0.
  plx->getNvShaderThreadGroupInfo(&warp, &warps, &sms);  // not an NVIDIA driver
  EXPECT_EQ(warp, 0);
  EXPECT_EQ(sms, 0);
  EXPECT_EQ(plx->getAtiFreeTextureMemory(), 0);
}
