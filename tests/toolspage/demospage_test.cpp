// The "3D Demos" page of the real spectrine.exe under Wine: the version text,
// and the update button against a local server (up to date, newer, and a
// server that accepts and never answers). Each answer is found on screen and
// closed by the test.
#include "SpectrineRun.h"

#include "LocalHttpServer.h"
#include "VersionCheck.h"

#include <cstring>
#include <cstdio>
#include <string>

namespace {

using namespace gpupage;

// Control identifiers (resources/spectrine_page_demos_res.h, dialog 140's
// updatecheck_res.h).
enum {
  kDemosPage = 193,
  kVersion = 1086, kUpdateButton = 1142,
  kUpdateText = 1082,
  kMessageBoxText = 0xFFFF,
};
const int kDemosTab = 5;

// One program for the suite on its "3D Demos" page, checking against the
// test's server; each case tells the server how to answer.
class DemosPage : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    server_ = new LocalHttpServer(LocalHttpServer::Mode::Reply, httpReply("[1.44.0.0]"));
    run_ = new SpectrineRun();
    run_->stage({});
    if (::testing::Test::HasFatalFailure()) return;
    // The start-up check stays off ("/no_online_check"); the button still checks.
    run_->open({{"UPDATECHECK_TEST_PORT", std::to_string(server_->port())}});
    if (::testing::Test::HasFatalFailure()) return;
    HWND tab = testdrv::findDescendant(run_->dialog(), "SysTabControl32");
    if (!tab || !testdrv::selectTab(tab, kDemosTab)) return;
    testdrv::pause(300);
    page_ = GetDlgItem(tab, kDemosPage);
  }
  static void TearDownTestSuite() {
    delete run_;
    delete server_;
    run_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(page_, nullptr) << "no 3D Demos page"; }

  static DWORD pid() { return run_->process().pid(); }

  static LocalHttpServer* server_;
  static SpectrineRun* run_;
  static HWND page_;
};

LocalHttpServer* DemosPage::server_ = nullptr;
SpectrineRun* DemosPage::run_ = nullptr;
HWND DemosPage::page_ = nullptr;

// Closes a dialog or message box of the program and waits until it is gone.
void closeWindow(HWND wnd) {
  PostMessageA(wnd, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 50 && IsWindow(wnd); ++i) testdrv::pause(100);
  EXPECT_FALSE(IsWindow(wnd));
}

// The caption the button shows, read without waiting for the busy page.
std::string caption(HWND button) {
  char text[64] = "";
  GetWindowTextA(button, text, sizeof(text));
  return text;
}

TEST_F(DemosPage, VersionTextAndUpdateButton) {
  const std::string version = testdrv::controlText(page_, kVersion);
  EXPECT_EQ(version.compare(0, 25, "Spectrine 1.44.0 (build: "), 0) << version;
  EXPECT_EQ(testdrv::controlText(page_, kUpdateButton), "Check for update");
}

TEST_F(DemosPage, UpdateButtonTellsEachResult) {
  const std::string failure =
      std::string("Unable to connect to ") + updatecheck::updateHost() + ". Check for update failed.";
  const struct {
    const char* name;
    LocalHttpServer::Mode mode;
    const char* version;
    const char* window;    // title of what answers
    int textId;
    std::string expected;
  } cases[] = {
      {"up to date", LocalHttpServer::Mode::Reply, "[1.44.0.0]", "Spectrine Info", kMessageBoxText,
       "You  have the latest version of Spectrine."},
      {"newer", LocalHttpServer::Mode::Reply, "[1.45.0.0]", "Spectrine - Check for update", kUpdateText,
       "A newer version is available: 1.45.0.0"},
      // A failed check is told as a failure, never as the latest version.
      {"silent server", LocalHttpServer::Mode::Silent, "", "Spectrine Error", kMessageBoxText, failure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->answerWith(c.mode, httpReply(c.version));
    const int connections = server_->connections();
    HWND button = GetDlgItem(page_, kUpdateButton);

    const DWORD start = GetTickCount();
    ASSERT_TRUE(testdrv::postCommand(page_, kUpdateButton));
    for (int i = 0; i < 50 && server_->connections() == connections; ++i) testdrv::pause(50);
    EXPECT_EQ(server_->connections(), connections + 1);
    // While the silent server keeps the check waiting, the button says so.
    if (c.mode == LocalHttpServer::Mode::Silent) {
      EXPECT_EQ(caption(button), "Checking...");
    }
    HWND answer = testdrv::waitForWindow(pid(), "#32770", c.window, 20000);
    const DWORD elapsed = GetTickCount() - start;
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(testdrv::controlText(answer, c.textId), c.expected);
    // Only one answer: no other box of the program.
    for (const char* other : {"Spectrine Info", "Spectrine Error", "Spectrine - Check for update"})
      if (strcmp(other, c.window) != 0) {
        EXPECT_EQ(testdrv::findMessageBox(pid(), other), nullptr) << other;
      }
    // The receive limit is 5 s; Wine and a loaded machine get a little more.
    EXPECT_LT(elapsed, 9000u);
    EXPECT_EQ(caption(button), "Check for update");
    closeWindow(answer);
  }
}

TEST_F(DemosPage, Capture) {
  const testdrv::Image shot = testdrv::captureWindow(page_, true);
  ASSERT_FALSE(shot.empty());
  const std::string path = testdrv::exeDir() + "\\demospage_wine.png";
  EXPECT_TRUE(testdrv::savePng(shot, path));
  std::printf("capture: %s\n", path.c_str());
  // Every list, button and text of the page drew, whatever the fonts; a box
  // of an earlier case that has gone shows no more.
  EXPECT_EQ(testdrv::dialogDrawnFaults(shot, page_), "");
}

} // namespace
