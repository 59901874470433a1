#pragma once
// spectrine.exe staged with its media folder, running an OpenCL demo
// unattended; the error box of a refused start.
#include "DemoRun.h"

#include "OpenCLCollector.h"

namespace cldemo {

const int kWindowSize = 360;
const int kDurationMs = 2500;
const DWORD kBoxTimeoutMs = 60000;

inline void quietLog(const char*) {}

// The name of the first OpenCL CPU device, as the program reports it.
inline std::string cpuDeviceName() {
  OpenCLInventory inventory;
  detectOpenCL(inventory, OpenCLScanOptions(), quietLog);
  std::string name;
  for (int p = 0; p < inventory.platformCount && name.empty(); ++p)
    if (const OpenCLDeviceInfo* d = findOpenCLCpuDevice(inventory, p)) name = d->name;
  releaseOpenCL(inventory);
  return name;
}

// The program staged with the media folder the Julia demo needs.
struct ClStagedProgram : kitdemo::StagedProgram {
  ClStagedProgram() {
    CreateDirectoryA(dir.file("media").c_str(), nullptr);
    EXPECT_TRUE(testdrv::copyFileTo(testdrv::installed("media\\qjulia_kernel.cl"), dir.file("media")));
  }
  void writeMedia(const char* name, const std::string& text) {
    ASSERT_TRUE(testdrv::writeFile(dir.file("media") + "\\" + name, text));
  }
  bool startCl(testdrv::Process& p, const std::string& demo, const std::string& extra, const char* device = "/cl_cpu") {
    const std::string size = " /demo_win_width=" + std::to_string(kWindowSize) +
                             " /demo_win_height=" + std::to_string(kWindowSize);
    return start(p, demo, kDurationMs, std::string(device) + size + " " + extra);
  }
};

// Waits for an error box of the program, returns its text and closes it.
inline std::string takeErrorBox(DWORD pid) {
  HWND box = nullptr;
  const DWORD start = GetTickCount();
  while (!box && GetTickCount() - start < kBoxTimeoutMs) {
    box = testdrv::findMessageBox(pid, "Spectrine Error");
    if (!box) testdrv::pause(100);
  }
  if (!box) return "(no error box)";
  const std::string text = testdrv::controlText(box, 0xFFFF);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return text;
}

// Ends a program that stays open after a refused start: its main dialog may
// only show once the refused launch has returned, so the close is repeated.
inline void closeProgram(testdrv::Process& p) {
  for (int attempt = 0; attempt < 30; ++attempt) {
    for (HWND w : testdrv::topLevelWindows(p.pid()))
      if (IsWindowVisible(w)) PostMessageA(w, WM_CLOSE, 0, 0);
    if (p.wait(1000)) return;
  }
  p.kill();
}

}  // namespace cldemo
