// The GPU page of the real spectrine.exe under Wine, one scenario a row: the
// fake vendor libraries beside the program decide what the page shows.
#include "SpectrineRun.h"

#include <cstdio>
#include <memory>

namespace {

using namespace gpupage;

// One control of the page: its text and whether it (with its label) is
// enabled. A text ending in '*' is a prefix.
struct Expect {
  // A temperature, fan or CUDA label may also stand here, for a row that checks the label alone.
  int id;
  // A text starting with '*' is a suffix: "*(1462-3702)" accepts any maker's name before the ids.
  // An empty text demands an empty control. For the ids that isLabel names, the text is never
  // compared.
  const char* text;
  // Also expected of the control's label when labelOf knows one, so a row need not list that label
  // separately.
  bool enabled;
};

// One run of the program: fakes go to stage(), env to start(), and the other members are compared
// with the page that comes up.
struct Scenario {
  const char* name;
  std::vector<std::string> fakes;
  Env env;
  // Compared in full, count and texts, so a row has to name Wine's own adapter too.
  std::vector<std::string> list;  // the GPU list, top to bottom
  // Values shown for the first GPU of the list. Controls not named here go unchecked.
  std::vector<Expect> fields;
};

const char* kNoOpenCLGpu = "No GPU support (see the OpenCL panel for more details)";

// The order of the rows decides which of them run side by side, as they are taken in groups of
// kAtOnce.
const Scenario kScenarios[] = {
    {"plain Wine: one display adapter, no vendor library",
     {},
     {},
     {"GPU 1: Wine Adapter"},
     {{kDeviceId, "0000-0000", true},
      {kTemperature, "", false},
      {kFan, "", false},
      {kLoad, "", false},
      {kCurrentClock, "", false},
      {kPower, "", false},
      {kPhysX, "PhysX not installed", false},
      {kMultiGpu, "no multi-GPU support (1 physical GPUs)", false},
      {kOpenGL, "OpenGL 4.5 (*", true},
      {kOpenCL, kNoOpenCLGpu, false},
      {kCuda, "No CUDA support", false},
      {kVulkan, "", false}}},

    {"one GTX 1080 with CUDA",
     kNvidiaFakes,
     {{"FAKE_NVAPI_SCENARIO", "one"}},
     {"GPU 1: NVIDIA GeForce GTX 1080", "GPU 2: Wine Adapter"},
     {{kCodename, "GP104", true},
      {kTdp, "180W", true},
      {kConfig, "Cores: 2560 - TMUs: 160 - ROPs: 64", true},
      {kMemory, "8192MB GDDR5X (MICRON), bus width: 256-bit", true},
      {kBios, "86.04.17.00.80", true},
      {kDeviceId, "10DE-1B80", true},
      {kSubvendor, "*(1462-3702)", true},
      // No display-device entry of its own under Wine: no display-driver part.
      {kDriver, "R441.61 (r440_00)", true},
      {kTemperature, "54.0\xB0" "C / 129.2\xB0" "F", true},
      {kFan, "40% / 1650 RPM", true},
      {kLoad, "37.0%", true},
      {kCurrentClock, "core: 1500 MHz, mem: 5005 MHz", true},
      {kMaxClock, "base: 1607 MHz, boost: 1733 MHz, mem: 5005 MHz", true},
      {kFillrate, "Texture: 257.0 GTexel/s - Pixel: 102.0 GPixel/s", true},
      {kFillrateLabel, "Fillrate (max)", true},
      {kVddc, "1.043V", true},
      {kPower, "current: 45.0 % TDP, target: 100.0 % TDP", true},
      {kCuda, "Fake CUDA Device 0 - CC:7.5 - SMs:40@1500MHz", true},
      {kMultiGpu, "no multi-GPU support (2 physical GPUs)", false},
      {kOpenGL, "Not the primary OpenGL GPU", false},
      {kOpenCL, kNoOpenCLGpu, false}}},

    {"a board known by its four PCI ids shows its board name",
     kNvidiaFakes,
     {{"FAKE_NVAPI_SCENARIO", "brix"}},
     {"GPU 1: GIGABYTE BRIX GTX 760", "GPU 2: Wine Adapter"},
     {{kDeviceId, "10DE-1199", true}, {kSubvendor, "Gigabyte (1458-D001)", true}}},

    {"two NVIDIA GPUs acting as one logical GPU",
     kNvidiaFakes,
     {{"FAKE_NVAPI_SCENARIO", "two"}},
     {"GPU 1: NVIDIA GeForce GTX 1080", "GPU 2: NVIDIA GeForce GTX 1080", "GPU 3: Wine Adapter"},
     // Wine's own display adapter is a third GPU of the list.
     {{kMultiGpu, "SLI enabled (2 NV GPUs, 3 total GPUs)", true},
      {kCuda, "Fake CUDA Device 0 - CC:7.5 - SMs:40@1500MHz", true}}},

    {"two independent NVIDIA GPUs behind Wine's primary adapter are no SLI",
     kNvidiaFakes,
     {{"FAKE_NVAPI_SCENARIO", "pair"}},
     {"GPU 1: NVIDIA GeForce GTX 1080", "GPU 2: NVIDIA GeForce GTX 1080", "GPU 3: Wine Adapter"},
     {{kMultiGpu, "no multi-GPU support (3 physical GPUs)", false},
      {kDriver, "R441.61 (r440_00)", true},
      {kMemory, "8192MB GDDR5X (MICRON), bus width: 256-bit", true}}},

    {"a GPU sensor that reads 0 degrees",
     kNvidiaFakes,
     {{"FAKE_NVAPI_SCENARIO", "cold"}},
     {"GPU 1: NVIDIA GeForce GTX 1080", "GPU 2: Wine Adapter"},
     {{kTemperature, "", false}, {kTemperatureLabel, "GPU temp", false}}},

    {"a board without sensors, P-states or a CUDA device on its bus",
     kNvidiaFakes,
     {{"FAKE_NVAPI_SCENARIO", "unknown"}},
     {"GPU 1: NVIDIA Fakeforce 9000", "GPU 2: Wine Adapter"},
     {{kCodename, "", false},
      {kTdp, "", false},
      {kTemperature, "", false},
      {kDeviceId, "10DE-FFF0", true},
      {kMemory, "4096MB, bus width: 128-bit", true},
      {kCuda, "No CUDA support", false},
      {kCudaLabel, "CUDA", false}}},

    {"AMD Overdrive 6: PowerTune minimum and maximum",
     kAmdFakes,
     {{"FAKE_ADL_OD", "6"}},
     {"GPU 1: AMD Radeon RX 580", "GPU 2: ATI Radeon HD 6350", "GPU 3", "GPU 4: Wine Adapter"},
     {{kPower, "min: 50% TDP - max: 150% TDP", true},
      {kFan, "44% / 1900 RPM", true},
      {kDeviceId, "1002-67DF", true},
      {kMaxClock, "core: 1350 MHz, mem: 2000 MHz", true},
      {kCuda, "No CUDA support", false},
      {kMultiGpu, "no multi-GPU support (4 physical GPUs)", false}}},

    {"AMD Overdrive 7: PowerTune limit, minimum and maximum",
     kAmdFakes,
     {{"FAKE_ADL_OD", "7"}},
     {"GPU 1: AMD Radeon RX 580", "GPU 2: ATI Radeon HD 6350", "GPU 3", "GPU 4: Wine Adapter"},
     {{kPower, "limit: 115% TDP - min: 50% TDP - max: 150% TDP", true},
      {kVddc, "1.125V", true}}},

    {"AMD Overdrive 8 without a fan RPM sensor: fan known in percent only",
     kAmdFakes,
     {{"FAKE_ADL_OD", "8"}, {"FAKE_ADL_PMLOG_NO_RPM", "1"}},
     {"GPU 1: AMD Radeon RX 580", "GPU 2: ATI Radeon HD 6350", "GPU 3", "GPU 4: Wine Adapter"},
     {{kFan, "47%", true},
      {kFanLabel, "Fan speed", true},
      {kPower, "ASIC power: 180 W, SOC power: 45 W", true}}},
};

// The trailing star is looked at first, so in a text with a star at both ends the leading one
// would count as a plain character.
bool matches(const std::string& actual, const std::string& expected) {
  // back() needs a non-empty string. For "OpenGL 4.5 (*" the first 12 characters are compared; a
  // shorter actual text simply compares unequal.
  if (!expected.empty() && expected.back() == '*')
    return actual.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
  // The size test has to come first: for "*(1462-3702)" the last 11 characters are compared, and
  // with a shorter actual text the subtraction would wrap and compare() would throw.
  if (!expected.empty() && expected.front() == '*')
    return actual.size() >= expected.size() - 1 &&
           actual.compare(actual.size() - (expected.size() - 1), std::string::npos, expected, 1,
                          std::string::npos) == 0;
  return actual == expected;
}

// The labels' texts are fixed; only their enabled state is compared for them.
bool isLabel(int id) { return id == kTemperatureLabel || id == kFanLabel || id == kCudaLabel; }

// Pairs a control with the label that must be enabled and disabled along with it.
int labelOf(int id) {
  switch (id) {
  case kTemperature: return kTemperatureLabel;
  case kFan: return kFanLabel;
  case kCuda: return kCudaLabel;
  case kFillrate: return kFillrateLabel;
  case kPower: return kPowerLabel;
  case kMultiGpu: return kMultiGpuLabel;
  // 0 means no label is paired here, and checkScenario then skips the label check.
  default: return 0;
  }
}

// A fatal failure in here only leaves this function; the caller does not test for it, so the
// remaining runs of the group are still checked.
void checkScenario(const Scenario& s, const SpectrineRun& run) {
  SCOPED_TRACE(s.name);
  // Taken once before the checks and printed for passing scenarios as well, so the log shows the
  // whole page.
  const std::string dump = run.dump();
  std::printf("---- %s\n%s", s.name, dump.c_str());

  HWND list = run.gpuList();
  // Fatal, because the loop below reads one item per expected entry and the fields make little
  // sense against another list.
  ASSERT_EQ(comboItems(list), static_cast<int>(s.list.size())) << dump;
  for (size_t i = 0; i < s.list.size(); ++i) EXPECT_EQ(comboItem(list, static_cast<int>(i)), s.list[i]);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0) << "the first GPU is shown";

  for (const Expect& e : s.fields) {
    // kFillrateLabel is not among the ids of isLabel, so its text is compared like that of a
    // value.
    if (!isLabel(e.id)) {
      EXPECT_TRUE(matches(run.text(e.id), e.text)) << e.id << ": " << run.text(e.id);
    }
    EXPECT_EQ(run.enabled(e.id), e.enabled) << e.id << ": " << run.text(e.id);
    // With kTemperature expected disabled, for example, kTemperatureLabel must be disabled too.
    if (int label = labelOf(e.id)) {
      EXPECT_EQ(run.enabled(label), e.enabled) << "label of " << e.id;
    }
  }
}

// A few programs at a time: start-up is mostly waiting for Wine and the
// runtimes, so running them side by side keeps the test short.
const size_t kAtOnce = 3;

TEST(GpuPage, ScenariosShowTheirValues) {
  const size_t count = sizeof(kScenarios) / sizeof(kScenarios[0]);
  // With ten rows, first takes the values 0, 3, 6 and 9, and the last group holds a single run.
  for (size_t first = 0; first < count; first += kAtOnce) {
    // Declared inside the loop, so the runs of one group are destroyed before the next group
    // starts.
    std::vector<std::unique_ptr<SpectrineRun>> runs;
    for (size_t k = first; k < count && k < first + kAtOnce; ++k) {
      runs.emplace_back(new SpectrineRun);
      // A fatal failure inside stage() would only return from stage(); the macro makes it end the
      // test before start() is reached.
      ASSERT_NO_FATAL_FAILURE(runs.back()->stage(kScenarios[k].fakes)) << kScenarios[k].name;
      ASSERT_NO_FATAL_FAILURE(runs.back()->start(kScenarios[k].env)) << kScenarios[k].name;
    }
    // A second loop, so that the whole group is already started before the first wait. Here k
    // counts within the group: first 3 and k 1 mean row 4 of the table.
    for (size_t k = 0; k < runs.size(); ++k) {
      // Has to precede checkScenario, which reads the controls straight away.
      ASSERT_NO_FATAL_FAILURE(runs[k]->waitForPage()) << kScenarios[first + k].name;
      checkScenario(kScenarios[first + k], *runs[k]);
    }
  }
}

} // namespace
