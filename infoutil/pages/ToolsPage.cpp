// The "Tools" tab page (dialog IDD_TOOLS_PAGE).
//
// Index:
//   rules of the page     memory figure, display mode, active-applications box
//   system fields         readToolsSystemFacts, fillToolsSystemFields
//   page procedure        initToolsPage, buttons and links
//
// Nothing on the page submits anything: the "Validation" group is shown
// disabled.

#include "ToolsPage.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppState.h"
#include "AppUtils.h"
#include "Pages.h"
#include "Probelux.h"
#include "Report.h"
#include "StartupReport.h"
#include "VersionCheck.h"
#include "spectrine_res.h"

namespace {

const char kActiveAppsHeader[] = "Current active 3D applications:";
// Its length is reserved in formatActiveApplications through sizeof, so editing the text adjusts
// the space by itself. kNoActiveApplicationText repeats the same sentence and has to be edited
// separately.
const char kActiveAppsFooter[] = "\n\r\n\rReal time monitoring available in Orvanta!";

// Pages of the maker's site that lead to the drivers.
const int kNvidiaDriversPage = 20;
// Like the constant above, an index that updatecheck::webPageAddress turns into an address, so the
// address itself is not kept here.
const int kAmdDriversPage = 21;

const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

const char kNoActiveApplicationText[] =
    "No 3D application detected.\n\r\n\rReal time monitoring available in Orvanta!";
const char kValidationText[] =
    "The validation panel allows you to submit to Brennick servers all data collected by Spectrine "
    "related to the GPU, OpenGL and OpenCL panels.\n\r\n\rA webpage containing your data will be opened "
    "after data submission.";

// ============================================================================
// Rules of the page
// ============================================================================

int toolsMemoryMB(int memoryMB, int memoryKB) { return memoryMB != 0 ? memoryMB : memoryKB >> 10; }

// Writes the figures as they come, without checks: 1920, 1080, 60 and 32 give "1920x1080 @ 60Hz -
// 32bpp", and unknown values of 0 are shown as 0.
void formatDisplayMode(char* text, size_t size, int width, int height, int frequency, int bitsPerPixel) {
  snprintf(text, size, "%dx%d @ %dHz - %dbpp", width, height, frequency, bitsPerPixel);
}

void formatActiveApplications(char* text, size_t size, const ActiveApplication* apps, int count) {
  if (size == 0) return;
  // The count is tested along with the pointer because an empty vector's data() may be null or
  // not.
  if (count < 1 || !apps) {
    snprintf(text, size, "%s", kNoActiveApplicationText);
    return;
  }
  // The closing line always fits: the lines get what is left before it.
  const size_t limit = size - 1 < kActiveAppsTextLength ? size - 1 : kActiveAppsTextLength;
  const size_t footer = sizeof(kActiveAppsFooter) - 1;
  std::string out = kActiveAppsHeader;
  for (int j = 0; j < count; ++j) {
    char line[kActiveAppLineLength + 1];
    // A very long name is cut at 255 characters together with what follows it, so the PID can be
    // missing from such a line.
    snprintf(line, sizeof(line), "\n\r-%s (PID: %d)", orEmpty(apps[j].name), apps[j].pid);
    // Skips the line but goes on, so a shorter one later may still fit. With a limit of 99, the 23
    // characters of "\n\r-game.exe (PID: 1234)" are dropped, since 31 + 23 + 46 = 100; a limit of
    // 100 would take them.
    if (out.size() + strlen(line) + footer > limit) continue;
    out += line;
  }
  // Application lines can never push the closing line out. It is missing only when the limit is
  // below 77, too small for the header and the closing line alone.
  if (out.size() + footer <= limit) out += kActiveAppsFooter;
  // The precision cuts the header itself when the limit is below its 31 characters.
  snprintf(text, size, "%.*s", static_cast<int>(limit), out.c_str());
}

// ============================================================================
// System fields
// ============================================================================

namespace {

// The name and OS pointers are passed on exactly as the library returns them;
// fillToolsSystemFields copies the texts into the application state's buffers.
ToolsSystemFacts readLibraryFacts() {
  Probelux* plx = Probelux::getInstance();
  ToolsSystemFacts f;
  f.cpuName = plx->getCpuName();
  // Never waits: the page is made while the measurement may still run.
  f.cpuSpeedMhz = Probelux::isCpuSpeedMeasured() ? plx->getCpuSpeed() : -1;
  f.cpuLogicalCores = plx->getCpuLogicalCores();
  f.memoryMB = plx->getPhysicalMemoryMB();
  f.memoryKB = plx->getPhysicalMemoryKB();
  f.osDescription = plx->getOsDescription();
  f.displayWidth = plx->getDisplayWidth();
  f.displayHeight = plx->getDisplayHeight();
  f.displayFrequency = plx->getDisplayFrequency();
  f.displayBitsPerPixel = plx->getDisplayBitsPerPixel();
  return f;
}

ToolsFactsSource gFactsSource = nullptr;

} // namespace

void setToolsFactsSource(ToolsFactsSource source) { gFactsSource = source; }

// Asks the source again at each call and stores nothing, so a source has to be set before the page
// is filled to have an effect on it.
ToolsSystemFacts readToolsSystemFacts() { return gFactsSource ? gFactsSource() : readLibraryFacts(); }

void fillToolsSystemFields(HWND page) {
  // All fields come from this one reading, so they belong together even if the library's figures
  // change meanwhile.
  const ToolsSystemFacts f = readToolsSystemFacts();
  char text[128];

  snprintf(gAppState.toolsCpuName, sizeof(gAppState.toolsCpuName), "%s", orEmpty(f.cpuName));
  SetDlgItemTextA(page, IDC_TOOLS_CPU, gAppState.toolsCpuName);
  // toolsMemoryMB falls back to the KB figure when the MB figure is 0: 0 MB and 16777216 KB show
  // as "16384 MB".
  snprintf(gAppState.toolsMemoryText, sizeof(gAppState.toolsMemoryText), "%d MB",
           toolsMemoryMB(f.memoryMB, f.memoryKB));
  SetDlgItemTextA(page, IDC_TOOLS_MEMORY, gAppState.toolsMemoryText);
  snprintf(gAppState.toolsOsText, sizeof(gAppState.toolsOsText), "%s", orEmpty(f.osDescription));
  SetDlgItemTextA(page, IDC_TOOLS_OS, gAppState.toolsOsText);
  formatDisplayMode(text, sizeof(text), f.displayWidth, f.displayHeight, f.displayFrequency,
                    f.displayBitsPerPixel);
  SetDlgItemTextA(page, IDC_TOOLS_DISPLAY_MODE, text);
  // While the measurement runs the speed is -1 and the field keeps its text. A speed of 0 counts
  // as measured and is shown.
  if (f.cpuSpeedMhz >= 0) showToolsCpuSpeed(page, f.cpuSpeedMhz);
  // The buffer that held the display mode is reused here; SetDlgItemTextA has already handed that
  // text to its control.
  snprintf(text, sizeof(text), "%d", f.cpuLogicalCores);
  SetDlgItemTextA(page, IDC_TOOLS_CPU_CORES, text);
}

void showToolsCpuSpeed(HWND page, int mhz) {
  char text[32];
  snprintf(text, sizeof(text), "%d MHz", mhz);
  SetDlgItemTextA(page, IDC_TOOLS_CPU_SPEED, text);
}

// ============================================================================
// Page procedure
// ============================================================================

namespace {

void disableControl(HWND page, int id) { EnableWindow(GetDlgItem(page, id), FALSE); }

// Fills in the group's texts and disables its controls. A disabled control still accepts and shows
// text set by the program, so the order of the two steps does not matter.
void initValidationGroup(HWND page) {
  disableControl(page, IDC_TOOLS_SUBMIT);
  SetDlgItemTextA(page, IDC_TOOLS_VALIDATION_TEXT, kValidationText);
  disableControl(page, IDC_TOOLS_VALIDATION_TEXT);
  SetDlgItemTextA(page, IDC_TOOLS_SCREEN_NAME, "Anonymous");
  disableControl(page, IDC_TOOLS_SCREEN_NAME);
  for (int id : {IDC_TOOLS_SCREEN_NAME_LABEL, IDC_TOOLS_COMMENT_LABEL, IDC_TOOLS_COMMENT}) disableControl(page, id);
}

// Takes a fresh list from the library at each click, for GPU index 0 only. With a count of 0 or
// less the vector stays empty and formatActiveApplications supplies the "no application" text.
void showActiveApplications() {
  Probelux* plx = Probelux::getInstance();
  const int count = plx->getGpuNumActiveApplications(0);
  std::vector<ActiveApplication> apps;
  for (int j = 0; j < count; ++j)
    apps.push_back({plx->getGpuActiveApplicationName(0, j), plx->getGpuActiveApplicationPid(0, j)});
  char text[kActiveAppsTextLength + 1];
  formatActiveApplications(text, sizeof(text), apps.data(), count);
  // The text goes in as an argument, not as the format, so a percent sign in an application's name
  // is not read as a conversion.
  showInfoBox("%s", text);
}

// The returned string is a temporary that lives until the end of this statement, so the pointer
// from c_str() stays valid throughout the shellOpen call.
void openMakerPage(int page) { shellOpen(updatecheck::webPageAddress(page).c_str()); }

} // namespace

// The ready flag keeps the hyperlink conversion from being applied twice to the same static
// controls. It is set last, after the fields are filled.
void initToolsPage(HWND page) {
  if (gAppState.toolsPageReady) return;
  initValidationGroup(page);
  convertStaticToHyperlink(page, IDC_TOOLS_NVIDIA_DRIVERS);
  convertStaticToHyperlink(page, IDC_TOOLS_AMD_DRIVERS);
  fillToolsSystemFields(page);
  gAppState.toolsPageReady = 1;
}

INT_PTR CALLBACK toolsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    initToolsPage(page);
    return TRUE;
  case WM_COMMAND:
    // Buttons and hyperlinks both notify with code 0 (BN_CLICKED, STN_CLICKED).
    if (HIWORD(wParam) != 0) return TRUE;
    switch (LOWORD(wParam)) {
    case IDC_TOOLS_EXPORT:
      // The report is built once, from the start-up's data: the dialog shows
      // it, nothing is collected again. Clicked while the CPU speed is still
      // being measured, this waits for it.
      runCpuSpeedSteps();
      // Has to follow runCpuSpeedSteps, so that the speed is measured by the time the dialog shows
      // the report.
      showReportDialog(gAppState.hInstance, page, nullptr);
      break;
    case IDC_TOOLS_SYSINFO:
      // Opens the Windows tool as a process of its own; the page does not wait for it to close.
      ShellExecuteA(nullptr, "open", "msinfo32.exe", nullptr, nullptr, SW_SHOWNORMAL);
      break;
    case IDC_TOOLS_ACTIVE_APPS:
      showActiveApplications();
      break;
    case IDC_TOOLS_NVIDIA_DRIVERS:
      openMakerPage(kNvidiaDriversPage);
      break;
    case IDC_TOOLS_AMD_DRIVERS:
      openMakerPage(kAmdDriversPage);
      break;
    }
    // Counts WM_COMMAND as handled for ids without a case as well, so a new control on the page
    // needs its own case above to do anything.
    return TRUE;
  }
  return FALSE;
}
