// orvanta run whole under Wine: the shared-memory block read from this
// second process, window sizes in both views, the clipboard copy and the
// update-check options.

#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "Orvanta.h"
#include "ShMem.h"
#include "TestDriver.h"
#include "VersionCheck.h"
#include "orvanta_res.h"

namespace {

struct Orvanta {
  testdrv::TempDir dir{"orvanta"};
  testdrv::Process process;
  HWND wnd = nullptr;

  bool start(const std::string& args) {
    if (!process.start(testdrv::installed("orvanta.exe"), args, dir.path())) return false;
    wnd = testdrv::waitForWindow(process.pid(), "ORVW", nullptr, 20000);
    return wnd != nullptr;
  }
  // Runs a copy of the program with the fake NVIDIA driver beside it, in the
  // given FAKE_NVAPI_SCENARIO.
  bool startWithFakeNvidia(const char* scenario, const std::string& args) {
    const std::string fakes = testdrv::exeDir() + "\\..\\fakes\\bin\\";
    for (const char* f : {"nvapi.dll", "nvcpl.dll"})
      if (!testdrv::copyFileTo(fakes + f, dir.path())) return false;
    if (!testdrv::copyFileTo(testdrv::installed("orvanta.exe"), dir.path())) return false;
    SetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", scenario);
    const bool ok = process.start(dir.file("orvanta.exe"), args, dir.path());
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
  ~Orvanta() {
    if (wnd) PostMessageA(wnd, WM_CLOSE, 0, 0);
    if (!process.wait(10000)) process.kill();
  }
};

bool allZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// A line-by-line account of where two texts differ, for failure messages.
std::string lineDiff(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> e = testdrv::splitLines(expected), a = testdrv::splitLines(actual);
  std::string out;
  for (size_t i = 0; i < e.size() || i < a.size(); ++i) {
    const bool he = i < e.size(), ha = i < a.size();
    if (he && ha && e[i] == a[i]) continue;
    out += "line " + std::to_string(i + 1) + ":\n";
    out += he ? "  expected: \"" + e[i] + "\"\n" : "  expected: (no line)\n";
    out += ha ? "  actual:   \"" + a[i] + "\"\n" : "  actual:   (no line)\n";
  }
  return out;
}

// Asks the window for a copy and waits for the clipboard text.
std::string copyViaCommand(HWND wnd) { return testdrv::copyThroughCommand(wnd, IDM_VIEW_COPY); }

// Replaces the elapsed time, which moves, by a fixed text.
std::string withoutElapsedTime(std::string text) {
  const std::string key = "- Elapsed time: ";
  size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at + key.size(), 8, "HH:MM:SS");
  return text;
}

// What the OpenGL driver tells this process: the view's OpenGL lines depend
// on the machine's Mesa and CPU.
struct GLStrings {
  std::string version, renderer;
};

GLStrings queryGL() {
  testdrv::GLWindow gl;
  if (!gl.current()) return {};
  return {testdrv::glText(GL_VERSION), testdrv::glText(GL_RENDERER)};
}

// The view's OS line as the programs see the system: the version from the
// test prefix (Wine's default, Windows 7 SP1), the bitness from this process,
// which runs as orvanta does (a 32-bit program in a 64-bit prefix sees a
// 64-bit Windows through WoW64). Empty when the prefix is another version.
std::string osLineOfThisSystem() {
  OSVERSIONINFOEXA v = {};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v))) return {};
  if (v.dwMajorVersion != 6 || v.dwMinorVersion != 1 || v.wProductType != VER_NT_WORKSTATION)
    return {};
  BOOL wow64 = FALSE;
  const bool is64 = sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
  return std::string("- Windows 7 ") + (is64 ? "64" : "32") + "-bit build " +
         std::to_string(v.dwBuildNumber) + " [" + v.szCSDVersion + "]\n";
}

// Replaces the extension count of the GL_VERSION line, which follows the
// driver, by "N" once it is checked to be a positive number.
std::string withoutExtensionCount(std::string text) {
  const std::string key = "(# ext: ";
  size_t at = text.find(key);
  if (at == std::string::npos) return text;
  at += key.size();
  size_t end = text.find(')', at);
  if (end == std::string::npos || end == at) return text;
  const std::string digits = text.substr(at, end - at);
  if (digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) <= 0)
    return text;
  text.replace(at, end - at, "N");
  return text;
}

} // namespace

TEST(OrvantaShMem, ReaderInAnotherProcessSeesTheBlock) {
  Orvanta o;
  ASSERT_TRUE(o.start("/no_version_check"));
  // Live values are written from the first polling pass on.
  testdrv::pause(2500);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"Orvanta_ShMem");
  ASSERT_NE(mapping, nullptr);
  const ShMemBlock* block =
      static_cast<const ShMemBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(block, nullptr);
  MEMORY_BASIC_INFORMATION info = {};
  VirtualQuery(block, &info, sizeof(info));
  EXPECT_GE(info.RegionSize, sizeof(ShMemBlock));

  EXPECT_STREQ(block->magic, "[Brennick_Orvanta]");
  EXPECT_TRUE(allZero(block->magic + 19, 32 - 19));
  EXPECT_STREQ(block->layoutTag, "[20170514]");
  EXPECT_TRUE(allZero(block->layoutTag + 11, 16 - 11));
  // Plain Wine: one display adapter, which no vendor library serves.
  ASSERT_EQ(block->gpuCount, 1);
  const ShMemGpuSlot& s = block->slots[0];
  EXPECT_STREQ(s.name, "Wine Adapter");
  EXPECT_TRUE(allZero(s.name + strlen(s.name), 128 - strlen(s.name)));
  EXPECT_EQ(s.vendorId, 0);
  EXPECT_EQ(s.deviceId, 0);
  EXPECT_EQ(s.fanPercent, -1.0f); // no fan reading
  EXPECT_EQ(s.gpuTemperature, 0.0f);
  EXPECT_TRUE(allZero(s.reserved, sizeof(s.reserved)));
  for (int k = 1; k < 4; ++k) EXPECT_TRUE(allZero(&block->slots[k], sizeof(ShMemGpuSlot))) << k;

  UnmapViewOfFile(block);
  CloseHandle(mapping);
}

// Outer window sizes at start and after each of two view switches, by GPU
// count and starting view. Wine always lists its own display adapter, so a
// machine without any GPU cannot be staged for the real program: that row
// is checked on the size rule the window uses, the others on the real
// window as well. The fake driver's "two" boards come before Wine's adapter.
TEST(OrvantaWindow, SizesInBothViewsAndAfterTheToggle) {
  struct Case {
    int gpus;
    const char* scenario;  // null: plain Wine; "": not reachable here
    bool detailed;
    SIZE start, toggled, toggledBack;
  };
  // The simplified view has one width whichever way it was reached; the
  // window may then widen to its longest line, so the real window is at
  // least as wide as the rule says and exactly as high.
  const Case cases[] = {
      {0, "", false, {350, 250}, {350, 250}, {350, 250}},
      {0, "", true, {350, 250}, {350, 250}, {350, 250}},
      {1, nullptr, false, {350, 250}, {350, 800}, {350, 250}},
      {1, nullptr, true, {350, 700}, {350, 250}, {350, 800}},
      {3, "two", false, {350, 750}, {1050, 800}, {350, 750}},
      {3, "two", true, {1050, 700}, {350, 750}, {1050, 800}},
  };
  auto same = [](SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; };
  auto text = [](SIZE s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gpus) + " GPUs, " + (c.detailed ? "detailed" : "simplified"));
    EXPECT_TRUE(same(mainWindowSize(c.gpus, c.detailed, false), c.start))
        << text(mainWindowSize(c.gpus, c.detailed, false));
    EXPECT_TRUE(same(mainWindowSize(c.gpus, !c.detailed, true), c.toggled))
        << text(mainWindowSize(c.gpus, !c.detailed, true));
    EXPECT_TRUE(same(mainWindowSize(c.gpus, c.detailed, true), c.toggledBack))
        << text(mainWindowSize(c.gpus, c.detailed, true));
    if (c.scenario && !*c.scenario) continue;

    Orvanta o;
    const std::string args = c.detailed ? "/detailed_view /no_check_for_update" : "/no_version_check";
    ASSERT_TRUE(c.scenario ? o.startWithFakeNvidia(c.scenario, args) : o.start(args));
    auto fits = [&](SIZE rule) {
      const SIZE s = o.size();
      EXPECT_GE(s.cx, rule.cx) << text(s);
      EXPECT_EQ(s.cy, rule.cy) << text(s);
    };
    fits(c.start);
    ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
    fits(c.toggled);
    ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
    fits(c.toggledBack);
  }
}

TEST(OrvantaClipboard, CopyHoldsHeaderAndTheDrawnLines) {
  struct Case {
    const char* args;
    const char* golden;
  };
  const Case cases[] = {
      {"/no_version_check",
       "Orvanta v0.16.0\n"
       "Brennick Software - GPU tools\n"
       "----------------------------------------\n"
       "- Elapsed time: HH:MM:SS\n"
       "  GPU 1 - Wine Adapter\n"
       "- GPU monitoring not available\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Orvanta o;
    ASSERT_TRUE(o.start(c.args));
    testdrv::pause(1500);
    const std::string text = withoutElapsedTime(copyViaCommand(o.wnd));
    EXPECT_EQ(text, c.golden) << lineDiff(c.golden, text);
  }
}

// The detailed view of one GTX 1080 from the fake driver, copied whole: the
// NVIDIA block in its own column and Wine's adapter after it. Only the
// elapsed time, the OS line and the OpenGL lines come from the machine.
TEST(OrvantaClipboard, DetailedViewOfTheFakeNvidiaBoard) {
  const GLStrings gl = queryGL();
  ASSERT_FALSE(gl.version.empty());
  const std::string os = osLineOfThisSystem();
  ASSERT_FALSE(os.empty()) << "the test prefix is expected to be Wine's default Windows 7";
  const std::string golden =
      "Orvanta v0.16.0\n"
      "Brennick Software - GPU tools\n"
      "----------------------------------------\n"
      "- Elapsed time: HH:MM:SS\n"
      + os +
      "- GL_VERSION: " + gl.version + " (# ext: N)\n"
      "- GL_RENDERER: " + gl.renderer + "\n"
      "  GPU 1 - NVIDIA GeForce GTX 1080\n"
      "- GPU: GP104\n"
      "- GPU brand type: GeForce\n"
      "- Bus ID: 1\n"
      "- Device ID: 10DE-1B80\n"
      "- Subvendor: Kalvor (1462-3702)\n"
      "- Driver version: R441.61\n"
      "- NV driver branch: r440_00\n"
      "- Bios version:\n"
      "  86.04.17.00.80\n"
      "- GPU memory size: 8192MB\n"
      "- GPU memory vendor: MICRON\n"
      "- GPU memory type: 256-bit GDDR5X\n"
      "- GPU memory location: GPU dedicated\n"
      "- GPU temp: 54.0\xB0""C (min:54.0\xB0""C - max:54.0\xB0""C)\n"
      "- PCB temp: 41.0\xB0""C (min:41.0\xB0""C - max:41.0\xB0""C)\n"
      "- Memory temp: 62.0\xB0""C (min:62.0\xB0""C - max:62.0\xB0""C)\n"
      "- Fan 1 speed: 40.0% / 1650.0 RPM\n"
      "- Fan 2 speed: 45.0% / 1660.0 RPM\n"
      "- GPU cores: 2560\n"
      "- GPU ROPs: 64\n"
      "- GPU Texture units: 160\n"
      "  - TPC: 20 (NV)\n"
      "  - TPC mask: FFFFF (NV)\n"
      "  - SM: 20 (NV)\n"
      "  - SP: 20 (NV)\n"
      "- TDP: 180 Watts\n"
      "- Current clock speeds:\n"
      "  - Core: 1500.0MHz\n"
      "  - Texture fillrate: 240.0 GTexel/sec\n"
      "  - Pixel fillrate: 96.0 GPixel/sec\n"
      "  - Mem: 5005.0MHz\n"
      "  - Mem bandwidth: 320.3GB/s\n"
      "  - VDDC: 1.043V\n"
      "- Usage:\n"
      "  - GPU: 37.0%, max: 37.0%\n"
      "  - Mem usage: 25.0%\n"
      "  - Mem controller: 12.0%\n"
      "- Base clock speeds:\n"
      "  - GPU core: 1707.0MHz\n"
      "  - Texture fillrate: 273.1 GTexel/s\n"
      "  - Pixel fillrate: 109.2 GPixel/s\n"
      "  - Mem: 5205.0MHz\n"
      "  - Mem bandwidth: 333.1GB/s\n"
      "- Boost clock speeds:\n"
      "  - GPU core: 1833.0MHz\n"
      "  - Texture fillrate: 293.3 GTexel/s\n"
      "  - Pixel fillrate: 117.3 GPixel/s\n"
      "  - Mem: 5205.0MHz\n"
      "  - Mem bandwidth: 333.1GB/s\n"
      "- Clock speeds offsets:\n"
      "  - GPU core: 100.0MHz\n"
      "  - GPU voltage: 0.025V\n"
      "  - Mem: 200.0MHz\n"
      "- GPU power:\n"
      "  - Current power: 81000.0mW (45.0% TDP)\n"
      "  - Min power: 90000.0mW (50.0% TDP)\n"
      "  - Max power: 216000.0mW (120.0% TDP)\n"
      "  - Default power: 180000.0mW (100.0% TDP)\n"
      "  - Power target: 180000.0mW (100.0% TDP)\n"
      "- Limiting policies (NVIDIA):\n"
      "  - GPU power limit reached\n"
      "  - GPU voltage limit reached\n"
      "- Current active 3D applications:\n"
      "  --> C:\\Games\\demo.exe (PID: 4242)\n"
      "  --> spectrine.exe (PID: 777)\n"
      "  GPU 2 - Wine Adapter\n"
      "- GPU: \n"
      "- Device ID:    0-   0\n"
      "- Subvendor: unknown (   0-   0)\n"
      "- Bios version:\n"
      "  Wine Adapter\n";
  Orvanta o;
  ASSERT_TRUE(o.startWithFakeNvidia("one", "/detailed_view /no_version_check"));
  // The first complete monitoring pass may take a while on a loaded machine:
  // copy again until the text settles, then compare it whole.
  testdrv::pause(2500);
  std::string text;
  for (int attempt = 0; attempt < 5; ++attempt) {
    text = withoutExtensionCount(withoutElapsedTime(copyViaCommand(o.wnd)));
    if (text == golden) break;
    testdrv::pause(1000);
  }
  EXPECT_EQ(text, golden) << lineDiff(golden, text);
}

TEST(OrvantaUpdateCheck, OptionsMakeNoConnection) {
  struct Case {
    const char* args;
    int connections;
  };
  const Case cases[] = {{"", 1}, {"/no_version_check", 0}, {"/no_check_for_update", 0},
                        {"-x/no_version_checkx", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    LocalHttpServer server(LocalHttpServer::Mode::Reply, httpReply("[0.16.0.0]"));
    SetEnvironmentVariableA("UPDATECHECK_TEST_PORT", std::to_string(server.port()).c_str());
    {
      Orvanta o;
      ASSERT_TRUE(o.start(c.args));
      for (int i = 0; i < 30 && server.connections() < c.connections; ++i) testdrv::pause(100);
      testdrv::pause(500);
      EXPECT_EQ(server.connections(), c.connections);
      if (c.connections == 1) {
        const std::vector<std::string> requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], std::string("GET /orvanta/version.php HTTP/1.1\r\n"
                                           "Host: ") + updatecheck::updateHost() +
                                   "\r\n"
                                   "User-Agent: Orvanta_v0.16.0.0\r\n"
                                   "Referer: Orvanta_v0.16.0.0\r\n"
                                   "\r\n");
      }
      // Not newer: no box.
      EXPECT_EQ(testdrv::findMessageBox(o.process.pid(), "Orvanta"), nullptr);
    }
    SetEnvironmentVariableA("UPDATECHECK_TEST_PORT", nullptr);
  }
}
