#pragma once
// spectrine.exe staged alone in a fresh folder, running a built-in demo
// unattended, and the result file it writes there.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "TestDriver.h"

namespace kitdemo {

const DWORD kRunTimeoutMs = 90000;

// The program with its DLLs in a folder of its own: "bench_result.csv" is
// written beside the program.
struct StagedProgram {
  testdrv::TempDir dir{"kitdemo"};
  std::string exe;
  StagedProgram() {
    for (const char* f : {"spectrine.exe", "halvrend.dll", "vors_x32.dll"})
      EXPECT_TRUE(testdrv::copyFileTo(testdrv::installed(f), dir.path())) << f;
    exe = dir.file("spectrine.exe");
  }
  std::string resultPath() const { return dir.file("bench_result.csv"); }
  std::vector<std::string> resultLines() const {
    std::vector<std::string> lines;
    for (std::string l : testdrv::splitLines(testdrv::readFile(resultPath()))) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    return lines;
  }
  // Starts a demo flag ("gl3_triangle") with the unattended options.
  bool start(testdrv::Process& p, const std::string& demo, int durationMs, const std::string& extra = "") {
    const std::string args = "/no_online_check /start_demo_" + demo + " /bench_duration=" +
                             std::to_string(durationMs) + " /bench_log_results /close_app_end_of_demo " + extra;
    return p.start(exe, args, dir.path());
  }
};

const char kHeader[] =
    "Renderer,Driver,CL name,CL type,CL CU,CL CU Clock(MHz),CL Driver,Test name,MSAA,width,height,"
    "CL GL interop,CL native sin,CL explicit wkgrp size,CL local mem,AVG FPS,MIN FPS,MAX FPS,Misc";

inline std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = row.find(',', start);
    out.push_back(row.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Field numbers of a row.
enum { kTestName = 7, kMsaa = 8, kWidth = 9, kHeight = 10, kAvgFps = 15, kMinFps = 16, kMaxFps = 17, kMisc = 18 };

// The host window of a running demo once its caption shows a completed
// statistics second ("<n>FPS, OpenGL <x>.<y> <title> - Spectrine").
inline HWND waitForFpsCaption(DWORD pid, const std::string& title, DWORD timeoutMs) {
  const std::regex form("^\\d+FPS, OpenGL \\d\\.\\d " + title + " - Spectrine$");
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    HWND w = testdrv::waitForWindow(pid, "#32770", (title + " - Spectrine").c_str(), 200);
    if (w && std::regex_match(testdrv::windowText(w), form)) return w;
  }
  return nullptr;
}

inline int brightness(uint32_t c) { return testdrv::red(c) + testdrv::green(c) + testdrv::blue(c); }

}  // namespace kitdemo
