/*
 * Stages a private copy of the program, starts it and reads the controls of its GPU page from
 * outside the process. A test calls stage with the fake libraries it wants, then open, which
 * starts the program and waits for the page. Only after that do the page handle and the readers
 * built on it, such as text, enabled and dump, have a window to ask. The environment variables
 * that steer a case are set only around the start. The destructor shuts the program down before
 * the folder object is destroyed.
 */
#pragma once
// The real spectrine.exe under Wine for the GPU page's tests: staged alone in
// a fresh folder with the fake vendor libraries a case needs beside it, the
// main dialog opened on the GPU page, its controls read.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "TestDriver.h"

namespace gpupage {

using testdrv::TempDir;

// Control identifiers of the page (resources/spectrine_page_gpu_res.h).
enum {
  kGpuPage = 130,
  kDriver = 1003, kMemory = 1004, kCodename = 1005, kBios = 1006, kConfig = 1007,
  kDeviceId = 1008, kSubvendor = 1009, kFillrate = 1010, kFan = 1012, kLoad = 1013,
  kPower = 1014, kTemperature = 1015, kOpenGL = 1035, kTdp = 1036, kOpenCL = 1038,
  kVulkan = 1039, kCuda = 1040, kPhysX = 1041, kMultiGpu = 1042, kVddc = 1129,
  kCurrentClock = 1137, kMaxClock = 1140, kMonitorButton = 1142, kGpuList = 1271, kLogo = 1274,
  kTemperatureLabel = 1267, kFanLabel = 1135, kFillrateLabel = 1282, kPowerLabel = 1232,
  kMultiGpuLabel = 1273, kCudaLabel = 1254,
};

// The order here is the order of the lines in dump.
const struct {
  int id;
  const char* name;
} kFields[] = {
    {kCodename, "codename"}, {kTdp, "tdp"}, {kConfig, "config"}, {kBios, "bios"},
    {kMemory, "memory"}, {kDeviceId, "device"}, {kSubvendor, "subvendor"},
    {kTemperature, "temperature"}, {kFan, "fan"}, {kCurrentClock, "current clock"},
    {kMaxClock, "max clock"}, {kFillrate, "fillrate"}, {kFillrateLabel, "fillrate label"},
    {kPower, "power"}, {kLoad, "load"}, {kVddc, "vddc"}, {kDriver, "driver"},
    {kVulkan, "vulkan"}, {kOpenGL, "opengl"}, {kOpenCL, "opencl"}, {kCuda, "cuda"},
    {kPhysX, "physx"}, {kMultiGpu, "multi-gpu"},
};

const DWORD kWindowTimeoutMs = 60000;

inline std::string comboItem(HWND combo, int index) { return testdrv::comboText(combo, index); }

// The timeout keeps a hung program from blocking the test. The -1 it then returns makes a counting
// loop such as the one in dump run zero times.
inline int comboItems(HWND combo) {
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &count)) return -1;
  return static_cast<int>(count);
}

// Environment variables for the program, set while it starts.
using Env = std::vector<std::pair<std::string, std::string>>;

// A child process copies its parent's environment when it is created, so the variables need to
// exist only while the program starts. Setting a null value deletes them, which keeps one case's
// scenario out of the next start.
class ScopedEnv {
public:
  explicit ScopedEnv(const Env& env) : m_env(env) {
    for (const auto& e : m_env) SetEnvironmentVariableA(e.first.c_str(), e.second.c_str());
  }
  ~ScopedEnv() {
    for (const auto& e : m_env) SetEnvironmentVariableA(e.first.c_str(), nullptr);
  }

private:
  Env m_env;
};

// spectrine.exe with its DLLs (no vendor library) and the named fakes, in a
// folder of its own; the main dialog opened on the GPU page.
class SpectrineRun {
public:
  SpectrineRun() : m_dir("gpupage") {}
  ~SpectrineRun() { close(); }

  const TempDir& dir() const { return m_dir; }

  void stage(const std::vector<std::string>& fakes) {
    const std::string bin = testdrv::installDir();
    ASSERT_TRUE(testdrv::copyFileTo(bin + "\\spectrine.exe", m_dir.path()));
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((bin + "\\*.dll").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
      const std::string name = fd.cFileName;
      // Skips vendor libraries by prefix, ignoring case, so nvapi.dll and atiadlxx.dll reach the
      // folder only as named fakes. In a do-while loop, continue still evaluates the condition, so
      // the search moves on to the next file.
      if (_strnicmp(name.c_str(), "atiadl", 6) == 0 || _strnicmp(name.c_str(), "nv", 2) == 0) continue;
      testdrv::copyFileTo(bin + "\\" + name, m_dir.path());
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    for (const std::string& dll : fakes)
      ASSERT_TRUE(testdrv::copyFileTo(testdrv::exeDir() + "\\fakes\\" + dll, m_dir.path())) << dll;
  }

  // Starts the program (current directory cwd, or the program's folder) and
  // waits for the GPU page.
  void open(const Env& env, const std::string& cwd = "") {
    // A fatal assertion leaves only the function it stands in. Without this wrapper a failed start
    // would go on to wait a full minute for a window.
    ASSERT_NO_FATAL_FAILURE(start(env, cwd));
    ASSERT_NO_FATAL_FAILURE(waitForPage());
  }

  void start(const Env& env, const std::string& cwd = "") {
    // Has to outlive the start call below, since its destructor removes the variables.
    ScopedEnv scoped(env);
    ASSERT_TRUE(m_process.start(m_dir.file("spectrine.exe"), "/no_online_check",
                                cwd.empty() ? m_dir.path() : cwd));
  }

  void waitForPage() {
    // #32770 is the window class Windows gives to dialogs, so the title is needed to pick out the
    // main one.
    m_dialog = testdrv::waitForWindow(m_process.pid(), "#32770", "Brennick Spectrine", kWindowTimeoutMs);
    ASSERT_NE(m_dialog, nullptr);
    HWND tab = testdrv::findDescendant(m_dialog, "SysTabControl32");
    ASSERT_NE(tab, nullptr);
    // The page is a child of the tab control, not of the dialog, so it is looked up there.
    m_page = GetDlgItem(tab, kGpuPage);
    ASSERT_NE(m_page, nullptr);
  }

  void close() {
    if (!m_process.running()) return;
    // Posted, not sent, so a hung dialog cannot block the test; the wait below then ends in a
    // kill. If the dialog was never found, nothing is posted and only the wait and the kill apply.
    if (m_dialog) PostMessageA(m_dialog, WM_CLOSE, 0, 0);
    if (!m_process.wait(30000)) m_process.kill();
  }

  HWND page() const { return m_page; }
  HWND dialog() const { return m_dialog; }
  testdrv::Process& process() { return m_process; }
  std::string text(int id) const { return testdrv::controlText(m_page, id); }
  bool enabled(int id) const { return testdrv::controlEnabled(m_page, id); }
  HWND gpuList() const { return GetDlgItem(m_page, kGpuList); }

  // Gives one line per list entry and per field, for example "fan [on]: 40% / 1650 RPM".
  std::string dump() const {
    std::string out;
    HWND list = gpuList();
    for (int i = 0; i < comboItems(list); ++i) out += "list " + comboItem(list, i) + "\n";
    for (const auto& f : kFields)
      out += std::string(f.name) + (enabled(f.id) ? " [on]: " : " [off]: ") + text(f.id) + "\n";
    return out;
  }

private:
  // Declared before the process, so it is destroyed after it.
  TempDir m_dir;
  testdrv::Process m_process;
  HWND m_dialog = nullptr;
  HWND m_page = nullptr;
};

const std::vector<std::string> kNvidiaFakes = {"nvapi.dll", "nvcpl.dll", "nvcuda.dll"};
const std::vector<std::string> kAmdFakes = {"atiadlxx.dll"};

} // namespace gpupage
