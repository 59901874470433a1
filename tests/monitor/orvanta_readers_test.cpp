// orvanta run whole with the fake NVIDIA driver beside it: what the monitor
// build's readers put on screen (read back through the copy command) and the
// shared block of a machine with more GPUs than slots.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ShMem.h"
#include "TestDriver.h"
#include "orvanta_res.h"

namespace {

struct FakeOrvanta {
  testdrv::TempDir dir{"orvanta_readers"};
  testdrv::Process process;
  HWND wnd = nullptr;

  bool start(const char* scenario, const std::string& args) {
    for (const char* f : {"nvapi.dll", "nvcpl.dll"})
      if (!testdrv::copyFileTo(testdrv::exeDir() + "\\" + f, dir.path())) return false;
    if (!testdrv::copyFileTo(testdrv::installed("orvanta.exe"), dir.path())) return false;
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", scenario);
    bool ok = process.start(dir.file("orvanta.exe"), args, dir.path());
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
    if (!ok) return false;
    wnd = testdrv::waitForWindow(process.pid(), "ORVW", nullptr, 20000);
    return wnd != nullptr;
  }
  ~FakeOrvanta() {
    if (wnd) PostMessageA(wnd, WM_CLOSE, 0, 0);
    if (!process.wait(10000)) process.kill();
  }
};

// True when `wanted` appears in `all` as consecutive lines.
bool hasRun(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
  for (size_t i = 0; i + wanted.size() <= all.size(); ++i) {
    size_t k = 0;
    while (k < wanted.size() && all[i + k] == wanted[k]) ++k;
    if (k == wanted.size()) return true;
  }
  return false;
}

} // namespace

TEST(OrvantaReaders, DetailedViewShowsOffsetsLimitsAndDriverMemory) {
  struct Case {
    const char* scenario;
    std::vector<std::vector<std::string>> runs;  // each must appear, lines in this order
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"one",
       {{"- Limiting policies (NVIDIA):", "  - GPU power limit reached",
         "  - GPU voltage limit reached"},
        // Base and boost clocks carry the offsets of P-state 0.
        {"- Base clock speeds:", "  - GPU core: 1707.0MHz"},
        {"- Boost clock speeds:", "  - GPU core: 1833.0MHz"},
        {"  - Mem: 5205.0MHz"},
        {"- Clock speeds offsets:", "  - GPU core: 100.0MHz", "  - GPU voltage: 0.025V",
         "  - Mem: 200.0MHz"},
        {"  - Mem usage: 25.0%"}},
       {"  - no limitation", "  - GPU temperature limit reached"}},
      {"bigmemory", {{"  - Mem usage: 8.3%"}}, {}},
      // Only the temperature reason: one limit line.
      {"hotlimit",
       {{"- Limiting policies (NVIDIA):", "  - GPU temperature limit reached",
         "- Current active 3D applications:"}},
       {"  - no limitation", "  - GPU power limit reached", "  - GPU voltage limit reached"}},
      // No policy query, no P-state table, 0 KB dedicated memory.
      {"unknown",
       {{"- Limiting policies (NVIDIA):", "  - no limitation"},
        {"- Clock speeds offsets:", "  - GPU core: 0.0MHz", "  - GPU voltage: 0.000V",
         "  - Mem: 0.0MHz"}},
       {"  - GPU power limit reached"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    FakeOrvanta o;
    ASSERT_TRUE(o.start(c.scenario, "/detailed_view /no_version_check"));
    testdrv::pause(2500);
    const std::string text = testdrv::copyThroughCommand(o.wnd, IDM_VIEW_COPY);
    ASSERT_FALSE(text.empty()) << "no text was copied";
    const std::vector<std::string> all = testdrv::splitLines(text);
    for (const auto& run : c.runs) EXPECT_TRUE(hasRun(all, run)) << run[0] << "\n" << text;
    for (const auto& line : c.absent) EXPECT_FALSE(hasRun(all, {line})) << line;
  }
}

TEST(OrvantaReaders, SixGpusPublishTheirCountAndFourSlots) {
  FakeOrvanta o;
  ASSERT_TRUE(o.start("six", "/no_version_check"));
  testdrv::pause(2500);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kShMemName);
  ASSERT_NE(mapping, nullptr);
  const unsigned char* view =
      static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  MEMORY_BASIC_INFORMATION info = {};
  VirtualQuery(view, &info, sizeof(info));
  const ShMemBlock& b = *reinterpret_cast<const ShMemBlock*>(view);

  EXPECT_EQ(b.gpuCount, 7); // six boards and the Wine adapter
  const float temperatures[4] = {54.0f, 57.0f, 60.0f, 63.0f};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const ShMemGpuSlot& s = b.slots[k];
    EXPECT_STREQ(s.name, "NVIDIA GeForce GTX 1080");
    EXPECT_EQ(s.vendorId, 0x10DE);
    EXPECT_EQ(s.deviceId, 0x1B80);
    EXPECT_EQ(s.gpuTemperature, temperatures[k]);
    EXPECT_GT(s.coreClockMHz, 0.0f);
  }
  // GPUs 5 to 7 have no slot, and nothing of theirs lands past the block.
  for (size_t j = sizeof(ShMemBlock); j < info.RegionSize; ++j) ASSERT_EQ(view[j], 0) << j;
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}

TEST(OrvantaReaders, EachBoardsBlockShowsItsOwnReadings) {
  // Identical boards whose every reading differs: each block carries its own
  // values, in block order. The "headless" second board has no driver memory
  // figures of its own and shows no memory usage; in "pair" it does.
  struct Case {
    const char* scenario;
    int memoryUsageLines;
  };
  for (const Case& c : {Case{"pair", 2}, Case{"headless", 1}}) {
    SCOPED_TRACE(c.scenario);
    FakeOrvanta o;
    ASSERT_TRUE(o.start(c.scenario, "/detailed_view /no_version_check"));
    testdrv::pause(2500);
    const std::string text = testdrv::copyThroughCommand(o.wnd, IDM_VIEW_COPY);
    const std::vector<std::string> all = testdrv::splitLines(text);
    const std::vector<std::vector<std::string>> runs = {
        {"  - Core: 1500.0MHz"},
        {"- Clock speeds offsets:", "  - GPU core: 100.0MHz", "  - GPU voltage: 0.025V",
         "  - Mem: 200.0MHz"},
        {"- Limiting policies (NVIDIA):", "  - GPU power limit reached",
         "  - GPU voltage limit reached"},
        {"  - Core: 1511.0MHz"},
        {"- Clock speeds offsets:", "  - GPU core: 110.0MHz", "  - GPU voltage: 0.025V",
         "  - Mem: 220.0MHz"},
        {"- Limiting policies (NVIDIA):", "  - GPU temperature limit reached"},
    };
    // The runs appear in this order: the first board's, then the second's.
    size_t from = 0;
    for (const auto& run : runs) {
      bool found = false;
      for (size_t i = from; i + run.size() <= all.size() && !found; ++i) {
        size_t k = 0;
        while (k < run.size() && all[i + k] == run[k]) ++k;
        if (k == run.size()) found = true, from = i + k;
      }
      EXPECT_TRUE(found) << run[0] << "\n" << text;
    }
    int memoryUsageLines = 0;
    for (const std::string& line : all) memoryUsageLines += line.rfind("  - Mem usage: ", 0) == 0;
    EXPECT_EQ(memoryUsageLines, c.memoryUsageLines) << text;
    EXPECT_TRUE(hasRun(all, {"  - Mem usage: 25.0%"}));
  }
}
