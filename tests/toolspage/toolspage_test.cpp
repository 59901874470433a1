// The "Tools" page of the real spectrine.exe under Wine: the system fields
// against what Windows tells the test, the inactive validation group, the
// active-applications box, and the report dialog opened from the page with
// its text exported through its own buttons and read back.
#include "SpectrineRun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace gpupage;

// Control identifiers (resources/spectrine_page_tools_res.h and the report
// dialog's report_res.h).
enum {
  kToolsPage = 160,
  kDisplayMode = 1025, kCpu = 1026, kOs = 1029, kMemory = 1030, kCpuSpeed = 1260, kCpuCores = 1261,
  kExportButton = 1070, kSysInfoButton = 1101, kActiveAppsButton = 1104,
  kValidationText = 1284, kScreenName = 1141, kScreenNameLabel = 1307, kCommentLabel = 1306, kComment = 1143,
  kSubmit = 1139,
  kReportText = 1090, kReportExportXml = 1092, kReportExportTxt = 1093,
  // MessageBox gives its text control the identifier -1, which reads as 0xFFFF in 16 bits.
  kMessageBoxText = 0xFFFF,
};
const int kToolsTab = 6;

const DWORD kBoxTimeoutMs = 15000;

// Closes a dialog or message box of the program and waits until it is gone.
void closeWindow(HWND wnd) {
  // The same message an OK button sends. It is posted, so the test does not wait inside the
  // program's handler and can poll for the window's end below.
  PostMessageA(wnd, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 50 && IsWindow(wnd); ++i) testdrv::pause(100);
  EXPECT_FALSE(IsWindow(wnd));
}

// One program for the suite; each test closes what it opens.
class ToolsPage : public ::testing::Test {
protected:
  // Each early return leaves page_ null. The assertion in SetUp then fails every test with a clear
  // message instead of letting it work on a missing window.
  static void SetUpTestSuite() {
    run_ = new SpectrineRun();
    run_->stage({});
    run_->open({});
    // A fatal assertion in a called function only returns from that function, so without this
    // check the code below would go on with a program that did not open.
    if (::testing::Test::HasFatalFailure()) return;
    HWND tab = testdrv::findDescendant(run_->dialog(), "SysTabControl32");
    if (!tab || !testdrv::selectTab(tab, kToolsTab)) return;
    testdrv::pause(300);
    // The page is looked up as a child of the tab control, not of the main dialog, and only after
    // the tab change has had time to take effect.
    page_ = GetDlgItem(tab, kToolsPage);
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(page_, nullptr) << "no Tools page";
    ASSERT_TRUE(IsWindowVisible(page_));
  }

  static std::string text(int id) { return testdrv::controlText(page_, id); }
  static DWORD pid() { return run_->process().pid(); }

  // Saves the report through one of the dialog's export buttons into path.
  static void exportThrough(HWND report, int button, const char* title, const std::string& path) {
    // The assertions here only return from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(testdrv::postCommand(report, button));
    HWND save = testdrv::waitForWindow(pid(), "#32770", title, kBoxTimeoutMs);
    ASSERT_NE(save, nullptr) << title;
    HWND name = testdrv::findDescendant(save, "Edit");
    ASSERT_NE(name, nullptr);
    DWORD_PTR ignored = 0;
    // Windows carries WM_SETTEXT's string over to the other process. The time-out keeps a hung
    // program from hanging the test, and a name that was not set shows later as a missing file.
    SendMessageTimeoutA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_NORMAL, 5000,
                        &ignored);
    PostMessageA(save, WM_COMMAND, IDOK, 0);
    // Two waits in order: first the save dialog has to go, then the file has to appear, since the
    // dialog can close before the program has written anything.
    for (int i = 0; i < 100 && IsWindow(save); ++i) testdrv::pause(100);
    ASSERT_FALSE(IsWindow(save));
    for (int i = 0; i < 50 && !testdrv::fileExists(path); ++i) testdrv::pause(100);
    ASSERT_TRUE(testdrv::fileExists(path)) << path;
  }

  static SpectrineRun* run_;
  static HWND page_;
};

SpectrineRun* ToolsPage::run_ = nullptr;
HWND ToolsPage::page_ = nullptr;

TEST_F(ToolsPage, SystemFieldsAreWhatWindowsTellsTheTest) {
  DEVMODEA mode = {};
  // Windows reads the structure's size to know its version, so it is set before the call.
  mode.dmSize = sizeof(mode);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  char expected[128];
  // Width, height, refresh rate and colour depth, for example "1280x1024 @ 60Hz - 32bpp".
  snprintf(expected, sizeof(expected), "%lux%lu @ %luHz - %lubpp", static_cast<unsigned long>(mode.dmPelsWidth),
           static_cast<unsigned long>(mode.dmPelsHeight), static_cast<unsigned long>(mode.dmDisplayFrequency),
           static_cast<unsigned long>(mode.dmBitsPerPel));
  EXPECT_EQ(text(kDisplayMode), expected);
  EXPECT_EQ(text(kDisplayMode).compare(0, 9, "1280x1024"), 0);  // the test display

  MEMORYSTATUSEX memory = {};
  // GlobalMemoryStatusEx fails unless the length is filled in first.
  memory.dwLength = sizeof(memory);
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  // Shifting by 20 divides by 1048576 and rounds down: 8589934592 bytes give "8192 MB".
  EXPECT_EQ(text(kMemory), std::to_string(memory.ullTotalPhys >> 20) + " MB");

  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  // Windows counts logical processors here, so hyper-threads are included in the expected number.
  EXPECT_EQ(text(kCpuCores), std::to_string(system.dwNumberOfProcessors));
  int mhz = 0;
  char unit[8] = "";
  // The speed differs between machines, so only its form is checked: a positive number and its
  // unit. %7s leaves room for the terminator in the 8 bytes of unit.
  EXPECT_EQ(sscanf(text(kCpuSpeed).c_str(), "%d %7s", &mhz, unit), 2) << text(kCpuSpeed);
  EXPECT_STREQ(unit, "MHz");
  EXPECT_GT(mhz, 0);
  EXPECT_FALSE(text(kCpu).empty());
  EXPECT_FALSE(text(kOs).empty());
}

TEST_F(ToolsPage, ValidationGroupIsInactive) {
  // The line breaks are LF CR, in that order, and the comparison is exact.
  EXPECT_EQ(text(kValidationText),
            "The validation panel allows you to submit to Brennick servers all data collected by Spectrine "
            "related to the GPU, OpenGL and OpenCL panels.\n\r\n\rA webpage containing your data will be "
            "opened after data submission.");
  EXPECT_EQ(text(kScreenName), "Anonymous");
  for (int id : {kValidationText, kScreenName, kScreenNameLabel, kCommentLabel, kComment, kSubmit})
    EXPECT_FALSE(testdrv::controlEnabled(page_, id)) << id;
  EXPECT_TRUE(testdrv::controlEnabled(page_, kExportButton));
  EXPECT_TRUE(testdrv::controlEnabled(page_, kActiveAppsButton));
}

TEST_F(ToolsPage, NoActiveApplicationOnThisMachine) {
  ASSERT_TRUE(testdrv::postCommand(page_, kActiveAppsButton));
  HWND box = testdrv::waitForWindow(pid(), "#32770", "Spectrine Info", kBoxTimeoutMs);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(testdrv::controlText(box, kMessageBoxText),
            "No 3D application detected.\n\r\n\rReal time monitoring available in Orvanta!");
  closeWindow(box);
}

TEST_F(ToolsPage, ReportDialogShowsTheReportItsExportsWrite) {
  ASSERT_TRUE(testdrv::postCommand(page_, kExportButton));
  HWND report = testdrv::waitForWindow(pid(), "#32770", "Spectrine Full Report - ", kBoxTimeoutMs);
  ASSERT_NE(report, nullptr);
  // A dialog's owner is not its parent, so it is asked for with GW_OWNER.
  EXPECT_EQ(GetWindow(report, GW_OWNER), run_->dialog()) << "owned by the page's top-level window";
  // Read before the exports, as the text file is compared with it.
  const std::string shown = testdrv::controlText(report, kReportText);
  EXPECT_GT(shown.size(), 1000u);

  testdrv::TempDir out("toolspage_report");
  ASSERT_NO_FATAL_FAILURE(
      exportThrough(report, kReportExportTxt, "Export report to text File (*.txt)", out.file("report.txt")));
  // Written as a text file: the file's line ends are the dialog's CR LF.
  EXPECT_EQ(testdrv::readFile(out.file("report.txt")), shown);

  ASSERT_NO_FATAL_FAILURE(
      exportThrough(report, kReportExportXml, "Export report to XML File (*.xml)", out.file("report.xml")));
  const std::string xml = testdrv::readFile(out.file("report.xml"));
  EXPECT_EQ(xml.compare(0, 5, "<?xml"), 0) << xml.substr(0, 80);

  closeWindow(report);
  // The page is usable again.
  EXPECT_TRUE(IsWindowEnabled(run_->dialog()));
}

// Visible top-level windows of every process but the program, with their
// process ids.
std::vector<std::pair<HWND, DWORD>> otherWindows(DWORD programPid) {
  std::vector<std::pair<HWND, DWORD>> out;
  // Walks the top-level windows from the top of the Z order down.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    // The test's own windows are left out too.
    if (IsWindowVisible(w) && owner != programPid && owner != GetCurrentProcessId()) out.push_back({w, owner});
  }
  return out;
}

// Gives the file name without its folder, or an empty string when the process cannot be opened or
// queried, which then matches no program name.
std::string imageName(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return "";
  char path[MAX_PATH] = "";
  // In: the buffer's capacity. Out: the length of the path written.
  DWORD size = sizeof(path);
  if (!QueryFullProcessImageNameA(process, 0, path, &size)) path[0] = '\0';
  CloseHandle(process);
  const char* slash = strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

TEST_F(ToolsPage, MoreSystemInformationStartsTheSystemTool) {
  // Taken before the button is pressed, so a window of the tool that was already open is not
  // mistaken for the new one.
  const auto before = otherWindows(pid());
  ASSERT_TRUE(testdrv::postCommand(page_, kSysInfoButton));
  HWND tool = nullptr;
  DWORD toolPid = 0;
  for (int i = 0; i < 100 && !tool; ++i) {
    testdrv::pause(100);
    // Window and process id are compared as a pair, so a reused window handle in another process
    // still counts as new.
    for (const auto& w : otherWindows(pid()))
      if (std::find(before.begin(), before.end(), w) == before.end() && _stricmp(imageName(w.second).c_str(), "msinfo32.exe") == 0) {
        tool = w.first;
        toolPid = w.second;
      }
  }
  ASSERT_NE(tool, nullptr) << "no window of msinfo32.exe";
  // The tool is the test's to end.
  PostMessageA(tool, WM_CLOSE, 0, 0);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, toolPid);
  // The handle is null when the tool has already ended. Otherwise it gets five seconds to close by
  // itself before it is terminated.
  if (process) {
    if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
  }
}

TEST_F(ToolsPage, Capture) {
  const testdrv::Image shot = testdrv::captureWindow(page_, true);
  ASSERT_FALSE(shot.empty());
  const std::string path = testdrv::exeDir() + "\\toolspage_wine.png";
  // Not fatal: the drawing check below works on the image in memory and runs even if the file
  // cannot be saved.
  EXPECT_TRUE(testdrv::savePng(shot, path));
  std::printf("capture: %s\n", path.c_str());
  // Every field, button, link and the validation group drew, whatever the
  // fonts.
  EXPECT_EQ(testdrv::dialogDrawnFaults(shot, page_), "");
}

} // namespace
