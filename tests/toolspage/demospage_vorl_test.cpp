// The scene engine's demos on the "3D Demos" page of the real spectrine.exe
// under Wine: the list holds every installed scene in the runner's order, a
// start from the page opens the demo's own window with its frames-per-second
// caption, a second start while it runs is refused with a warning, and Esc
// closes the demo's window and leaves the program running.
#include "VorlRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum { kDemosPage = 193, kVorlList = 1288, kVorlStart = 1293, kMessageBoxText = 0xFFFF };
const int kDemosTab = 5;
const DWORD kWindowTimeoutMs = 60000;
const int kCatalogueSize = 27;

TEST(DemosPageVorl, ListShowsTheScenesAndStartsOneInItsOwnWindow) {
  vorl::StagedSpectrine staged;
  testdrv::Process process;
  ASSERT_TRUE(process.start(staged.exe(), "/no_online_check", staged.dir()));
  HWND main = testdrv::waitForWindow(process.pid(), "#32770", "Brennick Spectrine", kWindowTimeoutMs);
  ASSERT_NE(main, nullptr);
  HWND tab = testdrv::findDescendant(main, "SysTabControl32");
  ASSERT_TRUE(tab && testdrv::selectTab(tab, kDemosTab));
  testdrv::pause(300);
  HWND page = GetDlgItem(tab, kDemosPage);
  ASSERT_NE(page, nullptr);

  HWND combo = GetDlgItem(page, kVorlList);
  ASSERT_EQ(testdrv::comboCount(combo), kCatalogueSize);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(testdrv::controlEnabled(page, kVorlStart));
  int row = -1;
  for (int i = 0; i < kCatalogueSize; ++i)
    if (testdrv::comboText(combo, i) == "OpenGL 3.2 - RGB Triangle") row = i;
  ASSERT_GE(row, 0) << "the OpenGL 3.2 triangle is listed";

  ASSERT_TRUE(testdrv::selectComboItem(combo, row));
  ASSERT_TRUE(testdrv::postCommand(page, kVorlStart));
  HWND demo = testdrv::waitForWindow(process.pid(), "VORL_WinClass", nullptr, kWindowTimeoutMs);
  ASSERT_NE(demo, nullptr) << "no scene-engine window";
  bool fps = false;
  for (int i = 0; i < 300 && !fps; ++i) {
    testdrv::pause(100);
    fps = testdrv::windowText(demo).find("FPS") != std::string::npos;
  }
  EXPECT_TRUE(fps) << testdrv::windowText(demo);

  // One scene-engine demo at a time.
  ASSERT_TRUE(testdrv::postCommand(page, kVorlStart));
  HWND box = testdrv::waitForWindow(process.pid(), "#32770", "Spectrine Warning", 20000);
  ASSERT_NE(box, nullptr) << "no warning for a second start";
  EXPECT_EQ(testdrv::controlText(box, kMessageBoxText), "A Vorlune demo is already running...");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 50 && IsWindow(box); ++i) testdrv::pause(100);
  EXPECT_FALSE(IsWindow(box));

  PostMessageA(demo, WM_KEYDOWN, VK_ESCAPE, 0);
  for (int i = 0; i < 300 && IsWindow(demo); ++i) testdrv::pause(100);
  EXPECT_FALSE(IsWindow(demo)) << "Esc closes the demo's window";
  EXPECT_TRUE(process.running()) << "the program stays open after its demo";

  PostMessageA(main, WM_CLOSE, 0, 0);
  if (!process.wait(30000)) process.kill();
}

} // namespace
