// orvanta with the fake NVIDIA driver beside it: live values in the
// shared-memory block, window sizes for several GPUs, and the CPU time the
// monitor costs.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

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
  FakeOrvanta o;
  ASSERT_TRUE(o.start("two", "/detailed_view /no_version_check"));
  BlockView v;
  ASSERT_NE(v.block, nullptr);
  for (int i = 0; i < 30 && v.block->gpuCount == 0; ++i) testdrv::pause(100);
  const int n = v.block->gpuCount;
  ASSERT_GE(n, 2);
  EXPECT_EQ(o.size().cx, n * 350);
  EXPECT_EQ(o.size().cy, 700);
  ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
  EXPECT_EQ(o.size().cx, 370);
  EXPECT_EQ(o.size().cy, n * 250);
  ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
  EXPECT_EQ(o.size().cx, n * 350);
  EXPECT_EQ(o.size().cy, 800);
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
