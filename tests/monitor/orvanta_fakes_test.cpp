// orvanta with the fake NVIDIA driver beside it: live values in the
// shared-memory block, window sizes for several GPUs, and the CPU time the
// monitor costs.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ShMem.h"
#include "TestDriver.h"
#include "orvanta_res.h"

namespace {

struct FakeOrvanta {
  testdrv::TempDir dir{"orvanta_fakes"};
  testdrv::Process process;
  HWND wnd = nullptr;

  bool start(const char* scenario, const std::string& args) {
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", scenario);
    for (const char* f : {"nvapi.dll", "nvcpl.dll"})
      if (!testdrv::copyFileTo(testdrv::exeDir() + "\\" + f, dir.path())) return false;
    if (!testdrv::copyFileTo(testdrv::installed("orvanta.exe"), dir.path())) return false;
    bool ok = process.start(dir.file("orvanta.exe"), args, dir.path());
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", nullptr);
    if (!ok) return false;
    wnd = testdrv::waitForWindow(process.pid(), "ORVW", nullptr, 20000);
    return wnd != nullptr;
  }
  SIZE size() const {
    RECT rc = {};
    GetWindowRect(wnd, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
  }
  ~FakeOrvanta() {
    if (wnd) PostMessageA(wnd, WM_CLOSE, 0, 0);
    if (!process.wait(10000)) process.kill();
  }
};

struct BlockView {
  HANDLE mapping = nullptr;
  const ShMemBlock* block = nullptr;
  BlockView() {
    // The monitor creates the block right after showing its window.
    for (int i = 0; i < 50 && !mapping; ++i) {
      mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"Orvanta_ShMem");
      if (!mapping) testdrv::pause(100);
    }
    if (mapping)
      block = static_cast<const ShMemBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  }
  ~BlockView() {
    if (block) UnmapViewOfFile(block);
    if (mapping) CloseHandle(mapping);
  }
};

} // namespace

TEST(OrvantaWithFakes, SharedBlockCarriesLiveNvidiaReadings) {
  FakeOrvanta o;
  ASSERT_TRUE(o.start("changing", "/no_version_check"));
  testdrv::pause(2500);
  BlockView v;
  ASSERT_NE(v.block, nullptr);
  const ShMemBlock& b = *v.block;
  EXPECT_STREQ(b.magic, "[Brennick_Orvanta]");
  ASSERT_GE(b.gpuCount, 1);
  const ShMemGpuSlot& s = b.slots[0];
  EXPECT_STREQ(s.name, "NVIDIA GeForce GTX 1080");
  EXPECT_EQ(s.vendorId, 0x10DE);
  EXPECT_EQ(s.deviceId, 0x1B80);
  EXPECT_GT(s.gpuTemperature, 0.0f);
  EXPECT_GT(s.coreClockMHz, 0.0f);
  EXPECT_NE(s.fanPercent, -1.0f);
  EXPECT_TRUE([&] {
    for (unsigned char c : s.reserved)
      if (c) return false;
    return true;
  }());
  for (int k = b.gpuCount; k < 4; ++k) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&b.slots[k]);
    for (size_t j = 0; j < sizeof(ShMemGpuSlot); ++j) ASSERT_EQ(p[j], 0) << "slot " << k;
  }

  // The readings move about once a second.
  ShMemGpuSlot before = s;
  bool changed = false;
  for (int i = 0; i < 30 && !changed; ++i) {
    testdrv::pause(100);
    changed = memcmp(&before.gpuTemperature, &s.gpuTemperature, 7 * sizeof(float)) != 0;
  }
  EXPECT_TRUE(changed);
}

TEST(OrvantaWithFakes, WindowSizesForSeveralGpus) {
  // The view's sizes are the least ones: the window may widen to its longest
  // line once the readings are drawn.
  FakeOrvanta o;
  ASSERT_TRUE(o.start("two", "/detailed_view /no_version_check"));
  BlockView v;
  ASSERT_NE(v.block, nullptr);
  for (int i = 0; i < 30 && v.block->gpuCount == 0; ++i) testdrv::pause(100);
  const int n = v.block->gpuCount;
  ASSERT_GE(n, 2);
  EXPECT_GE(o.size().cx, n * 350);
  EXPECT_EQ(o.size().cy, 700);
  ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
  EXPECT_GE(o.size().cx, 350);
  EXPECT_EQ(o.size().cy, n * 250);
  ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
  EXPECT_GE(o.size().cx, n * 350);
  EXPECT_EQ(o.size().cy, 800);
}

namespace {

// Width of a line in the system font, which the view draws with.
int textWidth(const std::string& line) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE size = {};
  GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

int clientWidth(HWND wnd) {
  RECT rc = {};
  GetClientRect(wnd, &rc);
  return rc.right;
}

// The system drops the style bit of a scroll bar it hides.
bool scrollBarShown(HWND wnd) { return (GetWindowLongA(wnd, GWL_STYLE) & WS_VSCROLL) != 0; }

// The lines the view drew, read back through the copy command (without the
// three header lines of the copy).
std::vector<std::string> drawnLines(HWND wnd) {
  std::vector<std::string> lines = testdrv::splitLines(testdrv::copyThroughCommand(wnd, IDM_VIEW_COPY));
  lines.erase(lines.begin(), lines.begin() + (lines.size() < 3 ? lines.size() : 3));
  return lines;
}

} // namespace

TEST(OrvantaWithFakes, WindowFitsItsLongestLineAndScrollsOnlyWhenNeeded) {
  FakeOrvanta o;
  ASSERT_TRUE(o.start("one", "/no_version_check"));
  testdrv::pause(2500);
  // Simplified view: every line starts at x = 10, the power line is long.
  std::vector<std::string> lines = drawnLines(o.wnd);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines)
    EXPECT_LE(10 + textWidth(line), clientWidth(o.wnd)) << line;
  const LONG simplifiedWidth = o.size().cx;
  // Two blocks have more lines than the 500-pixel window shows: a bar. Made
  // tall enough for all of them, it has none; lower again, it has one.
  EXPECT_TRUE(scrollBarShown(o.wnd));
  const SIZE start = o.size();
  SetWindowPos(o.wnd, nullptr, 0, 0, start.cx, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  testdrv::pause(300);
  EXPECT_FALSE(scrollBarShown(o.wnd));
  SetWindowPos(o.wnd, nullptr, 0, 0, start.cx, start.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  testdrv::pause(300);
  EXPECT_TRUE(scrollBarShown(o.wnd));

  // Detailed view: the second GPU's column (x = 410, a 302-pixel title bar)
  // is whole.
  ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
  testdrv::pause(1500);
  EXPECT_GE(clientWidth(o.wnd), 410 + 302);

  // Back to the simplified view: the same width as at start.
  ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
  testdrv::pause(1500);
  EXPECT_EQ(o.size().cx, simplifiedWidth);
}

TEST(OrvantaWithFakes, DetailedViewOfOneGpuShowsTheOsAndOpenGLLinesWhole) {
  // Only Wine's adapter: the detailed view's own width is 350 pixels, less
  // than the OpenGL version line needs.
  FakeOrvanta o;
  ASSERT_TRUE(o.start("none", "/detailed_view /no_version_check"));
  testdrv::pause(2500);
  int top = 0;
  for (const std::string& line : drawnLines(o.wnd)) {
    if (line.rfind("  GPU 1 - ", 0) == 0) break;
    ++top;
    EXPECT_LE(10 + textWidth(line), clientWidth(o.wnd)) << line;
  }
  EXPECT_GE(top, 3) << "elapsed time, OS and GL lines";
}

TEST(OrvantaWithFakes, NoScrollBarWhenEverythingFits) {
  // Only Wine's adapter, in the simplified view: a few lines in 250 pixels.
  FakeOrvanta o;
  ASSERT_TRUE(o.start("none", "/no_version_check"));
  testdrv::pause(2500);
  EXPECT_FALSE(scrollBarShown(o.wnd));
  EXPECT_EQ(o.size().cx, 350);
}

TEST(OrvantaWithFakes, CpuTimeOfMonitoring) {
  FakeOrvanta o;
  ASSERT_TRUE(o.start("changing", "/detailed_view /no_version_check"));
  testdrv::pause(2000);
  auto cpu = [&] {
    FILETIME c, e, k, u;
    GetProcessTimes(o.process.handle(), &c, &e, &k, &u);
    auto t = [](FILETIME f) { return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return double(t(k) + t(u)) / 1e7;
  };
  const double start = cpu();
  const DWORD t0 = GetTickCount();
  testdrv::pause(10000);
  const double seconds = cpu() - start;
  const double wall = (GetTickCount() - t0) / 1000.0;
  const double perMinute = seconds / wall * 60.0;
  printf("orvanta CPU time: %.3f s per minute of monitoring (%.3f s in %.1f s)\n", perMinute,
         seconds, wall);
  // A monitor that polls once a second must stay a small load.
  EXPECT_LT(perMinute, 15.0);
}
