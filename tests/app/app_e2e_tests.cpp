// spectrine itself under Wine: start-up to shutdown through its log, the
// unattended export path, and the main dialog with its seven tab pages.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestDriver.h"

namespace {

// The program with its DLLs in a fresh folder of its own, so its log
// ("_log.txt" beside the program) belongs to this test alone.
struct Installed {
  // Initialised before the constructor body runs, so the folder exists by the time the copies are
  // made into it.
  testdrv::TempDir dir{"spectrine"};
  std::string exe;
  Installed() {
    // A failed copy is recorded as a non-fatal failure and the other files are still tried,
    // because the fatal ASSERT macros need a function returning void, which a constructor is not.
    for (const char* f : {"spectrine.exe", "halvrend.dll", "vors_x32.dll"})
      EXPECT_TRUE(testdrv::copyFileTo(testdrv::installed(f), dir.path())) << f;
    exe = dir.file("spectrine.exe");
  }
  std::string logPath() const { return dir.file("_log.txt"); }
};

// Splits at line feeds and drops one trailing carriage return, so "a\r\nb\r\n" gives {"a", "b"}.
// The final line break adds no empty entry, but an empty line in the middle stays as one and keeps
// its place in the count.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every line has the prefix; numbers run 0, 1, 2, ...; returns the texts.
std::vector<std::string> checkLog(const std::string& path) {
  // Non-fatal, since this function returns a value. With no log the failure is recorded here, and
  // the callers' own checks on the size of the result stop the test.
  EXPECT_TRUE(testdrv::fileExists(path)) << path;
  std::vector<std::string> texts;
  // Matches a line such as "12:34:56 | 0 >> text", capturing the number and the text. regex_match
  // must cover the whole line and "." does not match a carriage return, which is why splitLines
  // has to remove it first.
  std::regex prefix(R"(^\d\d:\d\d:\d\d \| (\d+) >> (.*)$)");
  auto lines = splitLines(testdrv::readFile(path));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(lines[i], m, prefix)) << lines[i];
    // A malformed line adds no text, but i still advances, so the numbers after it are compared
    // with their real position in the file. The result can therefore be shorter than the log.
    if (m.empty()) continue;
    EXPECT_EQ(std::stoul(m[1]), i) << lines[i];
    texts.push_back(m[2]);
  }
  return texts;
}

// Compares whole texts, not substrings, so the wanted line must be given exactly as logged,
// without its time and number prefix.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l == text) return true;
  return false;
}

} // namespace

TEST(SpectrineRun, UnattendedExportGoesThroughStartupAndShutdown) {
  Installed app;
  testdrv::RunResult r = testdrv::run(app.exe, "/exp_txt_report /exp_xml_report", app.dir.path(), 60000);
  ASSERT_TRUE(r.finished) << "no dialog may wait in an export run";
  EXPECT_EQ(r.exitCode, 0u);
  auto log = checkLog(app.logPath());
  // Fatal because front() and back() below are undefined on an empty vector.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log.front(), "Spectrine 1.44.0.0 startup...");
  EXPECT_EQ(log.back(), "Spectrine shutdown ok.");
  EXPECT_TRUE(contains(log, "Spectrine 1.44.0.0 shutdown..."));
  EXPECT_FALSE(contains(log, "Spectrine startup ok.")) << "the main dialog must not open";
  // The display devices are logged; Wine has one.
  EXPECT_TRUE(contains(log, "- DEV 0 - DeviceString: Wine Adapter"));
}

// Start-up steps in their order, each known by the lines it logs.
struct LogStep {
  const char* name;
  // Searched with regex_search, so the leading ^ is what ties it to the start of the text.
  const char* pattern;
};
// The position in this table is both the expected order and the priority when matching. The
// lookahead in "host SDK" rejects a line containing "terminated", so "[VORS] - x terminated" falls
// through to "shutdown" at index 7; taken as index 1, it would look like a step back at the end of
// the run.
const LogStep kLogSteps[] = {
    {"start", R"(^Spectrine 1\.44\.0\.0 startup\.\.\.$)"},
    {"host SDK", R"(^\[VORS\] - (?!.*terminated))"},
    {"display devices", R"(^- DEV \d+ - )"},
    {"OpenCL", R"(^(Found \d+ OpenCL-capable |CL_PLATFORM_|- CL_DEVICE_|    CL_DEVICE_|    - (bus|device) => |Could not find OpenCL\.dll))"},
    {"Vulkan", R"(^(Vulkan - |       - ))"},
    {"GPUs", R"(^(- Device ID string |- Display device string |Detected graphics cards|- GPU \d+: |----> ))"},
    {"CUDA", R"(^(Could not find nvcuda\.dll\.|Found \d+ CUDA-capable|CUDA device |\tCU_DEVICE_))"},
    {"shutdown", R"(^(\[VORS\] - .*terminated|Spectrine 1\.44\.0\.0 shutdown\.\.\.|Spectrine shutdown ok\.)$)"},
};

// The number after a label in a report line, -1 when the line is missing.
int reportNumber(const std::string& text, const std::string& label) {
  // Only the first occurrence of the label counts. atoi stops at the first non-digit, so "2675
  // MHz" and 2675 followed by a quote both give 2675; a label with no number after it gives 0.
  size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + label.size());
}

TEST(SpectrineRun, ExportLogsEachStartupStepWholeAndInOrderAndReportsTheMeasuredCpuSpeed) {
  Installed app;
  // With the timestamp switched off, the reports can be read below under the fixed names
  // _report.txt and _report.xml.
  testdrv::RunResult r = testdrv::run(
      app.exe, "/exp_txt_report /exp_xml_report /append_timestamp_to_report=0", app.dir.path(), 60000);
  ASSERT_TRUE(r.finished) << "no dialog may wait in an export run";
  ASSERT_EQ(r.exitCode, 0u) << r.output;

  // Every line belongs to one step, and the steps never go back: a step that
  // ran beside another cannot have its lines mixed into the other's.
  auto log = checkLog(app.logPath());
  const size_t stepCount = sizeof(kLogSteps) / sizeof(kLogSteps[0]);
  std::vector<std::regex> patterns;
  for (const LogStep& step : kLogSteps) patterns.emplace_back(step.pattern);
  std::vector<int> seen(stepCount, 0);
  size_t current = 0;
  for (const std::string& line : log) {
    // stepCount stands for "no match yet"; the loop below ends at the first pattern that fits.
    size_t step = stepCount;
    for (size_t i = 0; i < stepCount && step == stepCount; ++i)
      if (std::regex_search(line, patterns[i])) step = i;
    // Has to be fatal: an unmatched line leaves step one past the end of kLogSteps and seen, which
    // are indexed with it next.
    ASSERT_NE(step, stepCount) << "a line of no known step: " << line;
    // Equal is allowed because a step may log several lines. For steps 2, 2, 3, 2 the last line
    // fails, as "display devices after OpenCL".
    EXPECT_GE(step, current) << kLogSteps[step].name << " after " << kLogSteps[current].name
                             << ": " << line;
    // Keeps the furthest step reached, so one late line does not lower the bar for the lines after
    // it.
    current = std::max(current, step);
    ++seen[step];
  }
  for (size_t i = 0; i < stepCount; ++i) {
    // "host SDK" may log nothing at all; if it does log, its lines are still held to their place
    // by the loop above.
    if (std::string(kLogSteps[i].name) != "host SDK") {
      EXPECT_GT(seen[i], 0) << kLogSteps[i].name;
    }
  }

  // The report waited for the measurement: a real speed, the same in both.
  const std::string txt = testdrv::readFile(app.dir.file("_report.txt"));
  const std::string xml = testdrv::readFile(app.dir.file("_report.xml"));
  const int mhz = reportNumber(txt, "- CPU Core Speed: ");
  // Also catches the -1 of a missing label and the 0 of a missing number. Without it, the
  // comparison of the two reports would pass if both lacked the speed, as -1 equals -1.
  EXPECT_GT(mhz, 100) << "measured speed missing from the text report";
  EXPECT_LT(mhz, 20000);
  EXPECT_EQ(reportNumber(xml, "core_speed_mhz=\""), mhz);
}

TEST(SpectrineRun, ExportWritesBothFilesAndAFailedExportEndsWithAnError) {
  Installed app;
  testdrv::RunResult ok = testdrv::run(
      app.exe, "/exp_txt_report /exp_xml_report /append_timestamp_to_report=0", app.dir.path(), 60000);
  ASSERT_TRUE(ok.finished) << ok.output << " (code " << ok.exitCode << ")";
  EXPECT_EQ(ok.exitCode, 0u);
  EXPECT_TRUE(testdrv::fileExists(app.dir.file("_report.txt")));
  EXPECT_TRUE(testdrv::fileExists(app.dir.file("_report.xml")));

  // Runs in the same folder as the successful export, with a target folder that is not there. The
  // failure must show as exit code 2, while the log still ends with a regular shutdown.
  testdrv::RunResult bad = testdrv::run(
      app.exe, "/exp_txt_report /exp_full_filename=\"Z:\\no\\such\\folder\\r.txt\"", app.dir.path(), 60000);
  ASSERT_TRUE(bad.finished) << "no box may wait in an export run; " << bad.output
                            << " (code " << bad.exitCode << ")";
  EXPECT_EQ(bad.exitCode, 2u);
  auto log = checkLog(app.logPath());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Spectrine shutdown ok.");
}

TEST(SpectrineRun, NoLogfileWritesNoLog) {
  Installed app;
  testdrv::RunResult r = testdrv::run(app.exe, "/no_logfile /exp_txt_report", app.dir.path(), 60000);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0u);
  // Means something only together with the exit code above: a program that never ran would leave
  // no log either.
  EXPECT_FALSE(testdrv::fileExists(app.logPath()));
}

TEST(SpectrineRun, MainDialogShowsSevenTabsAndOnePageAtATime) {
  Installed app;
  testdrv::Process p;
  ASSERT_TRUE(p.start(app.exe, "/no_online_check", app.dir.path()));
  // "#32770" is the window class Windows gives to standard dialogs, so the title is needed to tell
  // this one apart.
  HWND dlg = testdrv::waitForWindow(p.pid(), "#32770", "Brennick Spectrine 1.44.0.0", 30000);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(testdrv::windowText(dlg), "Brennick Spectrine 1.44.0.0");

  HWND tab = testdrv::findDescendant(dlg, "SysTabControl32");
  ASSERT_NE(tab, nullptr);
  // Listed in tab order, so one index serves for the tab, its text and the control id of its page.
  struct Page {
    const char* text;
    int dialogId;
  } pages[] = {{"GPU", 130},      {"OpenGL", 131},   {"CUDA", 175},  {"OpenCL", 179},
               {"Vulkan", 194},   {"3D Demos", 193}, {"Tools", 160}};
  ASSERT_EQ(testdrv::tabCount(tab), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(testdrv::tabText(tab, i), pages[i].text) << i;

  // The pages are child dialogs of the tab control. Collecting all visible ids, not just the
  // first, makes a page left showing under the new one fail the comparison.
  auto visiblePages = [&] {
    std::vector<int> ids;
    for (HWND child : testdrv::children(tab))
      if (testdrv::className(child) == "#32770" && IsWindowVisible(child)) ids.push_back(GetDlgCtrlID(child));
    return ids;
  };
  // The GPU page shows first.
  EXPECT_EQ(visiblePages(), std::vector<int>{130});
  EXPECT_EQ(testdrv::children(tab).size(), 7u) << "each page is created once";

  // Starting from page 0, each entry is a real change of page: a jump to the last, one back, a
  // jump to the first, then all in order. Tabs 5 and 6 come up twice, so their second picture uses
  // the same file name as the first.
  for (int i : {6, 5, 0, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(pages[i].text);
    ASSERT_TRUE(testdrv::selectTab(tab, i));
    testdrv::pause(150);
    EXPECT_EQ(testdrv::tabSelected(tab), i);
    EXPECT_EQ(visiblePages(), std::vector<int>{pages[i].dialogId});
    testdrv::Image shot = testdrv::captureWindow(dlg, true);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(testdrv::dialogDrawnFaults(shot, dlg), "");
    testdrv::savePng(shot, testdrv::exeDir() + "\\spectrine_tab_" + std::to_string(i) + ".png");
  }
  // The same count after all the switching shows that pages are reused, not added on each visit.
  EXPECT_EQ(testdrv::children(tab).size(), 7u);

  // The splash has gone by now; only the main dialog is a visible window.
  for (HWND w : testdrv::topLevelWindows(p.pid())) {
    if (IsWindowVisible(w)) {
      EXPECT_EQ(w, dlg) << testdrv::windowText(w);
    }
  }

  // Posted, not sent, so the test does not block inside the other process while it closes; the
  // wait below sets the limit. The log is read only after that, when the shutdown lines are
  // written.
  PostMessageA(dlg, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.wait(30000));
  EXPECT_EQ(p.exitCode(), 0u);

  auto log = checkLog(app.logPath());
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log.front(), "Spectrine 1.44.0.0 startup...");
  EXPECT_TRUE(contains(log, "Spectrine startup ok."));
  EXPECT_TRUE(contains(log, "Spectrine 1.44.0.0 shutdown..."));
  EXPECT_EQ(log.back(), "Spectrine shutdown ok.");
}

// The main dialog opens while the CPU speed is still being measured: the
// hidden "Tools" page gets the measured speed by itself once the measurement
// ends, and the log keeps every step whole and in order, the dialog's
// "startup ok." after the last detection step.
TEST(SpectrineRun, MainDialogTakesTheMeasuredSpeedByItselfAndLogsItsStepsInOrder) {
  Installed app;
  testdrv::Process p;
  ASSERT_TRUE(p.start(app.exe, "/no_online_check", app.dir.path()));
  HWND dlg = testdrv::waitForWindow(p.pid(), "#32770", "Brennick Spectrine 1.44.0.0", 30000);
  ASSERT_NE(dlg, nullptr);
  HWND tab = testdrv::findDescendant(dlg, "SysTabControl32");
  ASSERT_NE(tab, nullptr);
  // GetDlgItem accepts any parent window, and the page is a direct child of the tab control with
  // id 160.
  HWND tools = GetDlgItem(tab, 160);
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(IsWindowVisible(tools));

  std::string speed;
  // Polls with up to 100 pauses of 100 ms, about ten seconds, and stops at the first text that is
  // not empty.
  for (int i = 0; i < 100 && speed.empty(); ++i) {
    speed = testdrv::controlText(tools, 1260);
    if (speed.empty()) testdrv::pause(100);
  }
  int mhz = 0;
  char unit[8] = "";
  // "2675 MHz" fills both values. An empty text makes sscanf return EOF, which fails too, and %7s
  // leaves room for the terminating null in unit.
  ASSERT_EQ(sscanf(speed.c_str(), "%d %7s", &mhz, unit), 2) << "no speed on the Tools page: " << speed;
  EXPECT_STREQ(unit, "MHz");
  EXPECT_GT(mhz, 100);
  EXPECT_LT(mhz, 20000);
  EXPECT_EQ(testdrv::tabSelected(tab), 0) << "the GPU page stays chosen";

  PostMessageA(dlg, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.wait(30000));
  EXPECT_EQ(p.exitCode(), 0u);

  std::vector<LogStep> steps(std::begin(kLogSteps), std::end(kLogSteps));
  // Goes in just before "shutdown", giving the dialog index 7 and moving shutdown to 8. kLogSteps
  // itself lacks this entry, so in an export run the same line counts as one of no known step.
  steps.insert(steps.end() - 1, LogStep{"dialog", R"(^Spectrine startup ok\.$)"});
  std::vector<std::regex> patterns;
  for (const LogStep& step : steps) patterns.emplace_back(step.pattern);
  size_t current = 0;
  std::vector<int> seen(steps.size(), 0);
  for (const std::string& line : checkLog(app.logPath())) {
    size_t step = steps.size();
    for (size_t i = 0; i < steps.size() && step == steps.size(); ++i)
      if (std::regex_search(line, patterns[i])) step = i;
    ASSERT_NE(step, steps.size()) << "a line of no known step: " << line;
    EXPECT_GE(step, current) << steps[step].name << " after " << steps[current].name << ": " << line;
    current = std::max(current, step);
    ++seen[step];
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    if (std::string(steps[i].name) != "host SDK") {
      EXPECT_GT(seen[i], 0) << steps[i].name;
    }
  }
  // size() - 2 is the inserted "dialog" entry; the loop above only asks for at least one line.
  EXPECT_EQ(seen[steps.size() - 2], 1) << "one startup ok.";
}
