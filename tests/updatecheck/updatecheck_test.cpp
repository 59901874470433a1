// The update check of both programs against a local server: the exact request
// bytes, the result for each kind of reply, time limits, and what each
// program shows for a result.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "LocalHttpServer.h"
#include "reply_cases.h"
#include "SpectrineUpdate.h"
#include "TestDriver.h"
#include "VersionCheck.h"
#include "VersionCheckThread.h"
#include "updatecheck_res.h"

namespace {

// The version each program counts as its own. A reply is judged against it, so the expected
// results below shift if a number here changes.
const updatecheck::ProgramIdentity kOrvanta = {"orvanta", "Orvanta", {0, 16, 0, 0}};
const updatecheck::ProgramIdentity kSpectrine = {"spectrine", "Spectrine", {1, 44, 0, 0}};

// Time limit the tests give the check; a silent server costs this much.
constexpr unsigned kTestTimeoutMs = 1500;

struct ServerCheck {
  int result;
  // Set to -7 before the check. No accepted reply can give that value, since components below 0 or
  // above 255 are refused, so -7 afterwards means the check left the array alone.
  int version[4];
  std::vector<std::string> requests;
  double seconds;
};

// Runs one check against a server that lives only for this call. splitAt is handed to the server
// as the place where a reply sent in pieces is cut.
ServerCheck checkAgainst(LocalHttpServer::Mode mode, const std::string& reply,
                         const updatecheck::ProgramIdentity& program = kOrvanta,
                         size_t splitAt = std::string::npos) {
  LocalHttpServer server(mode, reply, splitAt);
  // The endpoint is state shared by the whole process, so it is set after the server has its port
  // and cleared again before the server goes away.
  updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs);
  ServerCheck out = {0, {-7, -7, -7, -7}, {}, 0.0};
  // The steady clock is not moved by changes to the system time, so the limits the tests put on
  // seconds hold.
  auto start = std::chrono::steady_clock::now();
  out.result = updatecheck::checkOnline(program, out.version);
  // Taken before requests() is called, so whatever that call costs is not counted as time of the
  // check.
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.requests = server.requests();
  updatecheck::setTestEndpoint(0, 0);
  return out;
}

// A free loopback port with nothing listening on it.
unsigned short unusedPort() {
  // The probe holds a port and gives it up when the function returns; the number is read before
  // that. Nothing reserves it afterwards, so use it straight away.
  LocalHttpServer probe(LocalHttpServer::Mode::Reply, "");
  return probe.port();
}

} // namespace

// Each request is compared as one whole string, so the order of the headers, the line ends and the
// closing empty line count, and an extra header fails the test.
TEST(UpdateRequest, BytesOnTheWireAreExactlyTheRequest) {
  ServerCheck c = checkAgainst(LocalHttpServer::Mode::Reply, httpReply("[0.16.0.0]"));
  // ASSERT rather than EXPECT, because the next statement reads requests[0], which does not exist
  // when no request arrived.
  ASSERT_EQ(c.requests.size(), 1u);
  // The Host header has to name the real update host even though the connection goes to the local
  // server.
  EXPECT_EQ(c.requests[0], std::string("GET /orvanta/version.php HTTP/1.1\r\n"
                                       "Host: ") + updatecheck::updateHost() +
                               "\r\n"
                               "User-Agent: Orvanta_v0.16.0.0\r\n"
                               "Referer: Orvanta_v0.16.0.0\r\n"
                               "\r\n");

  // The second identity shows that the path takes the lower-case name and the two headers the
  // capitalised one, with the version of the program asked for.
  c = checkAgainst(LocalHttpServer::Mode::Reply, httpReply("[1.44.0.0]"), kSpectrine);
  ASSERT_EQ(c.requests.size(), 1u);
  EXPECT_EQ(c.requests[0], std::string("GET /spectrine/version.php HTTP/1.1\r\n"
                                       "Host: ") + updatecheck::updateHost() +
                               "\r\n"
                               "User-Agent: Spectrine_v1.44.0.0\r\n"
                               "Referer: Spectrine_v1.44.0.0\r\n"
                               "\r\n");
}

// Result 1 means newer, 0 the same or older, -1 no usable version. The version found is stored for
// 0 as well as for 1; with -1 the array stays untouched.
TEST(UpdateReply, ResultForEachReply) {
  // Longer than the 4095 bytes the check looks at: put before the bracket it pushes the version
  // out of reach, put after it the version is still found.
  const std::string padding(4500, 'x');
  struct Case {
    const char* what;
    LocalHttpServer::Mode mode;
    std::string reply;
    const updatecheck::ProgramIdentity* program;
    int result;
    int version[4];
  };
  using M = LocalHttpServer::Mode;
  const Case cases[] = {
      {"same version", M::Reply, httpReply("<p>[0.16.0.0]</p>"), &kOrvanta, 0, {0, 16, 0, 0}},
      {"newer build", M::Reply, httpReply("[0.16.0.1]"), &kOrvanta, 1, {0, 16, 0, 1}},
      {"much newer", M::Reply, httpReply("[1.0.0.0]"), &kOrvanta, 1, {1, 0, 0, 0}},
      {"older", M::Reply, httpReply("[0.15.255.255]"), &kOrvanta, 0, {0, 15, 255, 255}},
      {"spectrine same", M::Reply, httpReply("[1.44.0.0]"), &kSpectrine, 0, {1, 44, 0, 0}},
      {"spectrine newer", M::Reply, httpReply("[1.44.0.1]"), &kSpectrine, 1, {1, 44, 0, 1}},
      {"spectrine much newer", M::Reply, httpReply("[2.0.0.0]"), &kSpectrine, 1, {2, 0, 0, 0}},
      {"no bracket", M::Reply, httpReply("version 9.9.9.9"), &kOrvanta, -1, {-7, -7, -7, -7}},
      {"bracket past 4095 bytes", M::Reply, httpReply(padding + "[9.0.0.0]"), &kOrvanta, -1,
       {-7, -7, -7, -7}},
      {"bracket early in a long reply", M::Reply, httpReply("[0.17.0.0]" + padding), &kOrvanta, 1,
       {0, 17, 0, 0}},
      {"reply in two pieces", M::ReplyInPieces, httpReply("<b>[0.16.3.0]</b>"), &kOrvanta, 1,
       {0, 16, 3, 0}},
      {"component above 255", M::Reply, httpReply("[0.256.0.0]"), &kOrvanta, -1, {-7, -7, -7, -7}},
      {"negative component", M::Reply, httpReply("[-1.0.0.0]"), &kOrvanta, -1, {-7, -7, -7, -7}},
      {"too few components", M::Reply, httpReply("[2.0]"), &kOrvanta, -1, {-7, -7, -7, -7}},
      {"empty reply", M::Reply, "", &kOrvanta, -1, {-7, -7, -7, -7}},
      // Only the body counts: brackets in the headers are not the version,
      // and do not end the reading before the body is in.
      {"bracket in a header", M::Reply,
       "HTTP/1.1 200 OK\r\nX-Note: [9.9.9.9]\r\nContent-Length: 10\r\n\r\n[0.16.0.5]", &kOrvanta, 1,
       {0, 16, 0, 5}},
      {"bracket in a header, reply in two pieces", M::ReplyInPieces,
       "HTTP/1.1 200 OK\r\nX-Note: [0.1.2.3]\r\nContent-Length: 10\r\n\r\n[0.17.0.0]", &kOrvanta, 1,
       {0, 17, 0, 0}},
      {"bracket only in a header", M::Reply,
       "HTTP/1.1 200 OK\r\nX-Note: [9.9.9.9]\r\nContent-Length: 2\r\n\r\nok", &kOrvanta, -1,
       {-7, -7, -7, -7}},
      {"headers that never end", M::Reply, "HTTP/1.1 200 OK\r\nX-Note: [9.9.9.9]\r\n", &kOrvanta, -1,
       {-7, -7, -7, -7}},
      {"bare answer without headers", M::Reply, "[0.16.1.0]", &kOrvanta, 1, {0, 16, 1, 0}},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure message; the line number alone is the same for all rows.
    SCOPED_TRACE(c.what);
    ServerCheck r = checkAgainst(c.mode, c.reply, *c.program);
    EXPECT_EQ(r.result, c.result);
    // Copied into vectors so that the elements are compared, not the addresses of the arrays, and
    // are printed on a mismatch.
    EXPECT_EQ(std::vector<int>(r.version, r.version + 4),
              std::vector<int>(c.version, c.version + 4));
    // Holds for the failing rows too: an unusable reply must not lead to a second request.
    EXPECT_EQ(r.requests.size(), 1u);
  }
}

// The headers' length ends the reading only when it is a plain decimal number
// within the reply buffer; any other, and a bare reply (no status line, so no
// headers), leave the end to the peer. Each reply comes in two pieces, the
// version in the second: a reading that stopped after the first fails.
TEST(UpdateReply, LengthThatCannotEndTheReadingAndBareReplies) {
  struct Case {
    const char* what;
    std::string first;
    std::string second;
  };
  // Left out of the two bare rows, whose text must therefore be taken as body from its first byte.
  const std::string status = "HTTP/1.1 200 OK\r\n";
  const Case cases[] = {
      {"empty length", status + "Content-Length:\r\n\r\n", "[0.16.1.0]"},
      {"blank length", status + "Content-Length:  \r\n\r\n", "[0.16.1.0]"},
      {"negative length", status + "Content-Length: -1\r\n\r\n", "[0.16.1.0]"},
      {"length 2^32 - 1", status + "Content-Length: 4294967295\r\n\r\n", "[0.16.1.0]"},
      {"length 2^64 - 1", status + "Content-Length: 18446744073709551615\r\n\r\n",
       "[0.16.1.0]"},
      {"hexadecimal length", status + "Content-Length: 0x10\r\n\r\n", "[0.16.1.0]"},
      {"length with a plus sign", status + "Content-Length: +5\r\n\r\n[0.16", ".1.0]"},
      {"two lengths that differ",
       status + "Content-Length: 5\r\nContent-Length: 10\r\n\r\n[0.16", ".1.0]"},
      {"bare reply holding a length line", "Content-Length: 0\r\n\r\n", "[0.16.1.0]"},
      {"bare reply", "[0.16.", "1.0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerCheck r = checkAgainst(LocalHttpServer::Mode::ReplyInPieces, c.first + c.second,
                                 kOrvanta, c.first.size());
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(std::vector<int>(r.version, r.version + 4), (std::vector<int>{0, 16, 1, 0}));
    // Ended by the peer's close, not by the time limit.
    EXPECT_LT(r.seconds, kTestTimeoutMs / 1000.0 * 0.9);
  }
}

// The same rules on replies as far as they have arrived (the host check
// updatecheck_reply_native runs these rows natively, with the sanitizers).
TEST(UpdateReply, CompleteAndResultSoFar) {
  for (const replycases::Case& c : replycases::kCases) {
    SCOPED_TRACE(c.what);
    // Only the received part counts as arrived, although joined holds the later bytes right behind
    // it. A function that reads past length would meet them and give a different answer.
    const size_t length = strlen(c.received);
    const std::string joined = std::string(c.received) + c.later;
    int version[4] = {-7, -7, -7, -7};
    EXPECT_EQ(updatecheck::replyComplete(joined.data(), length), c.complete);
    EXPECT_EQ(updatecheck::evaluateReply(joined.data(), length, kOrvanta, version), c.result);
  }
}

TEST(UpdateReply, KeepAliveServerWithoutVersionEndsWithTheAnnouncedBody) {
  // An HTTP/1.1 server may keep the connection open after its answer: the
  // check stops once the announced body is in, not at the time limit.
  ServerCheck c = checkAgainst(LocalHttpServer::Mode::KeepAliveReply, httpReply("no version"));
  EXPECT_EQ(c.result, -1);
  // 0.9 s of the 1.5 s limit; a check that waited for the server to close would run to the limit
  // and fail here.
  EXPECT_LT(c.seconds, kTestTimeoutMs / 1000.0 * 0.6);

  c = checkAgainst(LocalHttpServer::Mode::KeepAliveReply, httpReply("[0.16.0.2]"));
  EXPECT_EQ(c.result, 1);
  EXPECT_LT(c.seconds, kTestTimeoutMs / 1000.0 * 0.6);
}

TEST(UpdateReply, SilentServerFailsWithinTheTimeLimit) {
  ServerCheck c = checkAgainst(LocalHttpServer::Mode::Silent, "");
  EXPECT_EQ(c.result, -1);
  // The request did arrive, so the time was spent waiting for the reply and not on connecting.
  EXPECT_EQ(c.requests.size(), 1u);
  // The lower bound, 1.35 s, shows that the check waited and did not give up early; the upper one,
  // 3.5 s, leaves room for a slow machine.
  EXPECT_GE(c.seconds, kTestTimeoutMs / 1000.0 * 0.9);
  EXPECT_LT(c.seconds, kTestTimeoutMs / 1000.0 + 2.0);
}

// Name resolution has the same time limit as connecting and receiving: a
// name server that does not answer costs the limit, not the resolver's own
// minutes.
TEST(UpdateReply, SlowNameResolutionFailsWithinTheTimeLimit) {
  // A newer version is ready to be served, so -1 can only come from the time limit.
  LocalHttpServer server(LocalHttpServer::Mode::Reply, httpReply("[0.17.0.0]"));
  // The third argument delays name resolution, in milliseconds. At 8000 a check that waited for
  // the resolver would overrun the 3.5 s allowed below.
  updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs, 8000);
  int version[4] = {-7, -7, -7, -7};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(updatecheck::checkOnline(kOrvanta, version), -1);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, kTestTimeoutMs / 1000.0 * 0.9);
  EXPECT_LT(seconds, kTestTimeoutMs / 1000.0 + 2.0);
  EXPECT_EQ(version[0], -7);
  // The check gave up before it reached the connecting step.
  EXPECT_EQ(server.connections(), 0);

  // A resolver that answers within the limit: the check goes on.
  updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs, 200);
  EXPECT_EQ(updatecheck::checkOnline(kOrvanta, version), 1);
  // The array still held -7 from the failed check, so 17 was written by this one.
  EXPECT_EQ(version[1], 17);
  updatecheck::setTestEndpoint(0, 0);
}

TEST(UpdateReply, NothingListeningFailsAtOnce) {
  updatecheck::setTestEndpoint(unusedPort(), kTestTimeoutMs);
  int version[4] = {-7, -7, -7, -7};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(updatecheck::checkOnline(kOrvanta, version), -1);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  updatecheck::setTestEndpoint(0, 0);
  // Up to 2.5 s passes, the time limit plus one second, so a refusal that is slow to come back is
  // accepted as well.
  EXPECT_LT(seconds, kTestTimeoutMs / 1000.0 + 1.0);
  EXPECT_EQ(version[0], -7);
}

TEST(UpdateReply, PackingKeepsEightBitsPerComponent) {
  const int own[4] = {0, 16, 0, 0};
  const int spectrine[4] = {1, 44, 0, 0};
  // 16 * 65536 = 1048576: the second component sits 16 bits up.
  EXPECT_EQ(updatecheck::packVersion(own), 1048576u);
  // 1 * 16777216 + 44 * 65536 = 19660800.
  EXPECT_EQ(updatecheck::packVersion(spectrine), 19660800u);
}

// ---- spectrine: thread, log and dialog 140 ----------------------------------

namespace {

// Guards gLogLines, which the update thread fills while the test thread may read it.
std::mutex gLogLock;
std::vector<std::string> gLogLines;
void __cdecl collectLog(const char* line) {
  std::lock_guard<std::mutex> lock(gLogLock);
  gLogLines.push_back(line);
}
// Returns the lines so far and leaves the store empty, so a call whose result is dropped serves to
// forget what earlier tests logged.
std::vector<std::string> takeLog() {
  std::lock_guard<std::mutex> lock(gLogLock);
  std::vector<std::string> lines;
  lines.swap(gLogLines);
  return lines;
}

// Looks only at windows of this process, so a dialog of another program with the same title is not
// taken for ours.
HWND waitForOwnWindow(const char* cls, const char* title, DWORD ms) {
  return testdrv::waitForWindow(GetCurrentProcessId(), cls, title, ms);
}

} // namespace

TEST(SpectrineUpdate, NewerVersionLogsAndShowsDialog140) {
  LocalHttpServer server(LocalHttpServer::Mode::Reply, httpReply("[2.0.0.0]"));
  updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs);
  setUpdateCheckLog(collectLog);
  takeLog();
  // On a thread of its own, because the dialog blocks whoever shows it and the test must stay free
  // to find and close it.
  HANDLE thread = CreateThread(nullptr, 0, updateCheckThread, nullptr, 0, nullptr);
  HWND dlg = waitForOwnWindow("#32770", "Spectrine - Check for update", 10000);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(testdrv::controlText(dlg, IDC_UPDATE_TEXT), "A newer version is available: 2.0.0.0");
  EXPECT_EQ(testdrv::controlText(dlg, IDC_UPDATE_DOWNLOAD), "Download Spectrine");
  // The thread waits for the dialog to close.
  EXPECT_EQ(WaitForSingleObject(thread, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  // Posted, not sent, so the test does not wait inside the dialog's own handling of the button.
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed GetExitCodeThread cannot pass for exit code 0.
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  // Read after the thread has ended, when its lines are all in; the comparison also fixes their
  // order and rules out further ones.
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"Checking for new version...",
                                                  "A new version is available online: 2.0.0.0"}));
  EXPECT_EQ(updateCheckState().updateResult, 1);
  updatecheck::setTestEndpoint(0, 0);
}

TEST(SpectrineUpdate, UpToDateAndFailureOnlyLog) {
  struct Case {
    std::string reply;
    int result;
    std::string line;
  };
  const Case cases[] = {
      {httpReply("[1.44.0.0]"), 0, "Your version of Spectrine is up to date"},
      {httpReply("no version here"), -1, updateFailureText()},
  };
  setUpdateCheckLog(collectLog);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LocalHttpServer server(LocalHttpServer::Mode::Reply, c.reply);
    updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs);
    takeLog();
    // Called directly, as no dialog is expected; one that did appear would hold up the test here.
    EXPECT_EQ(updateCheckThread(nullptr), 0u);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Checking for new version...", c.line}));
    EXPECT_EQ(updateCheckState().updateResult, c.result);
    EXPECT_EQ(waitForOwnWindow("#32770", "Check for update", 300), nullptr);
  }
  EXPECT_EQ(updateFailureText(),
            std::string("Unable to connect to ") + updatecheck::updateHost() +
                ". Check for update failed.");
  updatecheck::setTestEndpoint(0, 0);
}

TEST(SpectrineUpdate, DialogTextForEachResult) {
  struct Case {
    std::string reply;
    std::string text;
  };
  const Case cases[] = {
      {httpReply("[1.44.0.0]"), "Your version is up to date! "},
      {httpReply("[1.45.0.0]"), "A newer version is available: 1.45.0.0"},
      {httpReply("nothing"), updateFailureText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LocalHttpServer server(LocalHttpServer::Mode::Reply, c.reply);
    updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs);
    // Must finish before the dialog is shown: it leaves the result that showUpdateDialog then puts
    // into words.
    checkOnlineVersion();
    std::thread shower([] { showUpdateDialog(nullptr); });
    HWND dlg = waitForOwnWindow("#32770", "Spectrine - Check for update", 5000);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(testdrv::controlText(dlg, IDC_UPDATE_TEXT), c.text);
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    // The dialog has to be gone before the next row, whose search by the same title would
    // otherwise find the old one.
    shower.join();
  }
  updatecheck::setTestEndpoint(0, 0);
}

// ---- orvanta: the Yes/No box -------------------------------------------------

TEST(OrvantaVersionCheck, NewerVersionAsksYesNo) {
  LocalHttpServer server(LocalHttpServer::Mode::Reply, httpReply("[0.16.0.1]"));
  updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs);
  HANDLE thread = CreateThread(nullptr, 0, versionCheckThread, nullptr, 0, nullptr);
  HWND box = testdrv::findMessageBox(GetCurrentProcessId(), "Orvanta");
  // Polls for up to 100 * 50 ms = 5 s, since the box appears only after the check on the other
  // thread is done.
  for (int i = 0; i < 100 && !box; ++i) {
    testdrv::pause(50);
    box = testdrv::findMessageBox(GetCurrentProcessId(), "Orvanta");
  }
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(testdrv::windowText(box), "Orvanta");
  EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
  EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
  // 0xFFFF is the control id under which a message box keeps its text.
  std::string text = testdrv::controlText(box, 0xFFFF);
  EXPECT_EQ(text, "A new version is available online: 0.16.0.1\n\r\n\rWould you like to open the "
                  "download page?");
  // Answers No, so the test does not ask for the download page.
  PostMessageA(box, WM_COMMAND, IDNO, 0);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(gVersionCheckResult, 1);
  updatecheck::setTestEndpoint(0, 0);
}

TEST(OrvantaVersionCheck, NotNewerOrFailedShowsNothing) {
  for (const std::string& reply : {httpReply("[0.16.0.0]"), httpReply("[1.0]")}) {
    LocalHttpServer server(LocalHttpServer::Mode::Reply, reply);
    updatecheck::setTestEndpoint(server.port(), kTestTimeoutMs);
    EXPECT_EQ(versionCheckThread(nullptr), 0u);
    EXPECT_EQ(testdrv::findMessageBox(GetCurrentProcessId(), "Orvanta"), nullptr);
  }
  // Checked once, after the loop, so it belongs to the last reply: "[1.0]" has too few components
  // and gives -1, where the first reply gives 0. Keep that order.
  EXPECT_EQ(gVersionCheckResult, -1);
  updatecheck::setTestEndpoint(0, 0);
}
