// orvanta run whole under Wine: the shared-memory block read from this
// second process, window sizes in both views, the clipboard copy and the
// update-check options.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LocalHttpServer.h"
#include "ShMem.h"
#include "TestDriver.h"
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

std::string clipboardText() {
  std::string text;
  for (int i = 0; i < 20 && !OpenClipboard(nullptr); ++i) testdrv::pause(50);
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

void clearClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

bool allZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Replaces the elapsed time, which moves, by a fixed text.
std::string withoutElapsedTime(std::string text) {
  const std::string key = "- Elapsed time: ";
  size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at + key.size(), 8, "HH:MM:SS");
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

TEST(OrvantaWindow, SizesInBothViewsAndAfterTheToggle) {
  // Plain Wine lists one GPU.
  {
    Orvanta o;
    ASSERT_TRUE(o.start("/no_version_check"));
    EXPECT_EQ(o.size().cx, 350);
    EXPECT_EQ(o.size().cy, 250);
    ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
    EXPECT_EQ(o.size().cx, 350);
    EXPECT_EQ(o.size().cy, 800);
    ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
    EXPECT_EQ(o.size().cx, 370);
    EXPECT_EQ(o.size().cy, 250);
  }
  {
    Orvanta o;
    ASSERT_TRUE(o.start("/detailed_view /no_check_for_update"));
    EXPECT_EQ(o.size().cx, 350);
    EXPECT_EQ(o.size().cy, 700);
    ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_DETAILED));
    EXPECT_EQ(o.size().cx, 370);
    EXPECT_EQ(o.size().cy, 250);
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
    clearClipboard();
    Orvanta o;
    ASSERT_TRUE(o.start(c.args));
    testdrv::pause(1500);
    ASSERT_TRUE(testdrv::sendCommand(o.wnd, IDM_VIEW_COPY));
    std::string text;
    for (int i = 0; i < 60 && text.empty(); ++i) {
      testdrv::pause(100);
      text = clipboardText();
    }
    EXPECT_EQ(withoutElapsedTime(text), c.golden);
  }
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
      // Not newer: no box.
      EXPECT_EQ(testdrv::findMessageBox(o.process.pid(), "Orvanta"), nullptr);
    }
    SetEnvironmentVariableA("UPDATECHECK_TEST_PORT", nullptr);
  }
}
