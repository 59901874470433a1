// The real spectrine.exe under Wine against a local server: the start-up
// check connects with the exact request, logs its result and shows dialog 140
// from the program's own resources for a newer version; "/no_online_check"
// makes no connection at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "TestDriver.h"
#include "VersionCheck.h"
#include "updatecheck_res.h"

namespace {

// The program and its DLLs in a fresh folder, so its log ("_log.txt" beside
// it) belongs to this run alone.
struct StagedSpectrine {
  testdrv::TempDir dir{"spectrine_update"};
  bool stage() {
    for (const char* f : {"spectrine.exe", "halvrend.dll", "vors_x32.dll"})
      if (!testdrv::copyFileTo(testdrv::installed(f), dir.path())) return false;
    return true;
  }
};

} // namespace

TEST(SpectrineProgram, OnlineCheckOptionDecidesTheConnection) {
  struct Case {
    const char* args;
    const char* version;      // the server's answer
    bool connects;
    const char* resultLine;   // the log line after "Checking for new version..."
    const char* dialogText;   // dialog 140's text, null when it must not show
  };
  // The runtimes' collectors stay off: they only cost start-up time here.
  const std::string quick = " /disable_cl_support /disable_vulkan_support";
  const Case cases[] = {
      {"", "[1.44.0.0]", true, "Your version of Spectrine is up to date", nullptr},
      {"", "[2.0.0.0]", true, "A new version is available online: 2.0.0.0",
       "A newer version is available: 2.0.0.0"},
      {"/no_online_check", "[2.0.0.0]", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("options \"") + c.args + "\", reply " + c.version);
    LocalHttpServer server(LocalHttpServer::Mode::Reply, httpReply(c.version));
    StagedSpectrine app;
    ASSERT_TRUE(app.stage());
    SetEnvironmentVariableA("UPDATECHECK_TEST_PORT", std::to_string(server.port()).c_str());
    testdrv::Process p;
    const bool started = p.start(app.dir.file("spectrine.exe"), c.args + quick, app.dir.path());
    SetEnvironmentVariableA("UPDATECHECK_TEST_PORT", nullptr);
    ASSERT_TRUE(started);
    HWND dlg = testdrv::waitForWindow(p.pid(), "#32770", "Brennick Spectrine 1.44.0.0", 30000);
    ASSERT_NE(dlg, nullptr);

    // The check starts with the main dialog; give it time to connect (or
    // not) and to read the reply.
    for (int i = 0; c.connects && i < 50 && server.connections() == 0; ++i) testdrv::pause(100);
    HWND result = testdrv::waitForWindow(p.pid(), "#32770", "Spectrine - Check for update",
                                         c.dialogText ? 10000 : 1500);
    EXPECT_EQ(server.connections(), c.connects ? 1 : 0);
    if (c.connects) {
      const std::vector<std::string> requests = server.requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0], std::string("GET /spectrine/version.php HTTP/1.1\r\n"
                                         "Host: ") + updatecheck::updateHost() +
                                 "\r\n"
                                 "User-Agent: Spectrine_v1.44.0.0\r\n"
                                 "Referer: Spectrine_v1.44.0.0\r\n"
                                 "\r\n");
    }
    if (c.dialogText) {
      // Dialog 140 comes from the program's own resources.
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(testdrv::controlText(result, IDC_UPDATE_TEXT), c.dialogText);
      PostMessageA(result, WM_COMMAND, IDOK, 0);
    } else {
      EXPECT_EQ(result, nullptr);
    }

    // The thread logs its result once the check has ended.
    const std::string wanted = c.resultLine ? std::string(">> ") + c.resultLine + "\r\n" : "";
    for (int i = 0; c.resultLine && i < 100; ++i) {
      if (testdrv::readFile(app.dir.file("_log.txt")).find(wanted) != std::string::npos) break;
      testdrv::pause(100);
    }
    PostMessageA(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(p.wait(30000));
    EXPECT_EQ(p.exitCode(), 0u);
    const std::string log = testdrv::readFile(app.dir.file("_log.txt"));
    const std::string checking = ">> Checking for new version...\r\n";
    EXPECT_EQ(log.find(checking) != std::string::npos, c.connects) << log;
    if (c.resultLine) {
      EXPECT_NE(log.find(wanted), std::string::npos) << log;
    }
  }
}
