/*
 * Builds and drives the main window: on WM_INITDIALOG it creates the pages under the tab control,
 * inserts the tab items, starts a one-second timer and, where asked, launches a command-line demo
 * and the update check. A tab change leads from the item's stored code to a dialog identifier and
 * on to the page window kept in gAppState, which is shown while the others are hidden. Work that
 * needs the CPU speed is put off until the measurement's message, a start-up demo or the opening
 * of the Tools page calls for it.
 */
#include "MainDialog.h"

#include <commctrl.h>

#include <cstdio>

#include "AppLog.h"
#include "AppState.h"
#include "DemoStart.h"
#include "DpiScaler.h"
#include "Pages.h"
#include "Probelux.h"
#include "SpectrineUpdate.h"
#include "StartupReport.h"
#include "pages/ToolsPage.h"
#include "spectrine_res.h"
#include "version.h"

// Tab order. The codes are not positions: "3D Demos" has code 8 and "Tools"
// code 6; each item is inserted at its code, so both end up after "Vulkan".
const TabPageInfo kTabPages[7] = {
    {"GPU", 0, IDD_GPU_PAGE},       {"OpenGL", 1, IDD_OPENGL_PAGE},
    {"CUDA", 2, IDD_CUDA_PAGE},     {"OpenCL", 3, IDD_OPENCL_PAGE},
    {"Vulkan", 4, IDD_VULKAN_PAGE}, {"3D Demos", 8, IDD_DEMOS_PAGE},
    {"Tools", 6, IDD_TOOLS_PAGE},
};

namespace {

// Posted by the library when the CPU-speed measurement has ended.
const UINT kCpuSpeedMeasuredMessage = WM_APP + 1;

// Ties a page's dialog template and procedure to the gAppState member that holds its window, so
// that creation, lookup, hiding and clearing can loop over one table.
struct PageSpec {
  int dialogId;
  DLGPROC proc;
  HWND AppState::*field;
};

// Creation order of the pages.
const PageSpec kPageCreation[] = {
    {IDD_GPU_PAGE, gpuPageProc, &AppState::gpuPage},
    {IDD_OPENGL_PAGE, openglPageProc, &AppState::openglPage},
    {IDD_TOOLS_PAGE, toolsPageProc, &AppState::toolsPage},
    {IDD_CUDA_PAGE, cudaPageProc, &AppState::cudaPage},
    {IDD_OPENCL_PAGE, openclPageProc, &AppState::openclPage},
    {IDD_DEMOS_PAGE, demosPageProc, &AppState::demosPage},
    {IDD_VULKAN_PAGE, vulkanPageProc, &AppState::vulkanPage},
};

// Gives null both for an identifier outside the table and for a page whose creation failed, so
// callers test the result or pass it to showOnlyPage, which accepts null.
HWND pageOfDialog(int dialogId) {
  for (const PageSpec& p : kPageCreation)
    if (p.dialogId == dialogId) return gAppState.*p.field;
  return nullptr;
}

// Goes through two tables, because a tab item carries a code and not a window: code 6 gives
// IDD_TOOLS_PAGE, which gives gAppState.toolsPage.
HWND pageOfCode(int code) {
  for (const TabPageInfo& t : kTabPages)
    if (t.code == code) return pageOfDialog(t.dialogId);
  return nullptr;
}

// With a null window the pages are hidden and nothing is shown. The visible page is skipped in the
// loop, so choosing it again does not hide it first.
void showOnlyPage(HWND visible) {
  for (const PageSpec& p : kPageCreation) {
    HWND page = gAppState.*p.field;
    if (page && page != visible) ShowWindow(page, SW_HIDE);
  }
  if (visible) ShowWindow(visible, SW_SHOW);
}

void createPages(HWND tab) {
  DpiScaler dpi;
  RECT client = {};
  GetClientRect(tab, &client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  for (const PageSpec& p : kPageCreation) {
    HWND page = CreateDialogParamA(gAppState.hInstance, MAKEINTRESOURCEA(p.dialogId), tab, p.proc, 0);
    // CreateDialogParamA sends WM_INITDIALOG before it returns, so a page's procedure cannot find
    // its new window in gAppState at that point and must use its HWND argument.
    gAppState.*p.field = page;
    if (!page) {
      // One missing page does not stop the dialog: its field stays null, and the code here tests
      // for that before using a page.
      gAppLog.print("page dialog %d could not be created", p.dialogId);
      continue;
    }
    // The page's identifier is its dialog's, so each page can be told apart.
    SetWindowLongPtrA(page, GWLP_ID, p.dialogId);
    SetWindowPos(page, nullptr, 0, dpi.scaleY(20), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    SetWindowPos(page, nullptr, 0, 0, dpi.scaleX(w - 4), dpi.scaleY(h - 4),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  // Both SetWindowPos calls also show the page, so without this step the pages would lie visible
  // on top of each other.
  showOnlyPage(gAppState.gpuPage);
}

void insertTabs(HWND tab) {
  for (const TabPageInfo& t : kTabPages) {
    char text[32];
    snprintf(text, sizeof(text), "%s", t.text);
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    item.lParam = t.code;
    // The first five items take positions 0 to 4; "3D Demos" asks for 8 and lands at 5, and
    // "Tools" then gets 6.
    SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(t.code), reinterpret_cast<LPARAM>(&item));
  }
}

// The steps that need the CPU speed, and the one field that shows it; waits
// for a measurement that still runs.
void completeCpuSpeedSteps() {
  // Returns at once after the first run, so the message, a demo start and a tab change can each
  // lead here in whatever order they come.
  runCpuSpeedSteps();
  if (gAppState.toolsPage) showToolsCpuSpeed(gAppState.toolsPage, gAppState.cpuSpeedMhz);
}

void onInitDialog(HWND dlg) {
  gAppState.mainDialog = dlg;
  // The dialog opens while the measurement may still run.
  Probelux::postWhenCpuSpeedMeasured(dlg, kCpuSpeedMeasuredMessage);

  char title[128];
  snprintf(title, sizeof(title), "Brennick %s %d.%d.%d.%d", "Spectrine", SPECTRINE_VERSION_MAJOR,
           SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD, SPECTRINE_VERSION_REVISION);
  SetWindowTextA(dlg, title);

  if (HICON icon = LoadIconA(gAppState.hInstance, MAKEINTRESOURCEA(IDI_SPECTRINE)))
    SetClassLongPtrA(dlg, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));

  gAppState.tabControl = GetDlgItem(dlg, IDC_MAIN_TAB);
  createPages(gAppState.tabControl);
  insertTabs(gAppState.tabControl);

  gAppState.mainTimerId = kMainTimerId;
  SetTimer(dlg, kMainTimerId, 1000, nullptr);

  if (gAppState.splashWindow) PostMessageA(gAppState.splashWindow, WM_CLOSE, 0, 0);

  StartDemoFlag demo = firstStartDemoFlag(gAppState);
  if (demo != START_DEMO_FLAG_COUNT) {
    // A demo, a benchmark above all, must not share its first second with
    // the measurement's busy loop.
    completeCpuSpeedSteps();
    startCommandLineDemo(dlg, demo);
  }

  gAppState.updateThread = nullptr;
  if (gAppState.onlineCheckEnabled)
    gAppState.updateThread = CreateThread(nullptr, 0, updateCheckThread, nullptr, 0, nullptr);

  gAppLog.print("%s startup ok.", "Spectrine");
}

void onTabChange() {
  HWND tab = gAppState.tabControl;
  int sel = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
  if (sel < 0) return;
  TCITEMA item = {};
  item.mask = TCIF_PARAM;
  if (!SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(&item)))
    return;
  // lParam holds the code that insertTabs stored, so the lookup does not depend on the tab's
  // position: position 5 carries code 8.
  HWND page = pageOfCode(static_cast<int>(item.lParam));
  // The "Tools" page never shows without its CPU speed.
  if (page && page == gAppState.toolsPage && !cpuSpeedStepsDone()) completeCpuSpeedSteps();
  showOnlyPage(page);
}

void onTimer() {
  updateOpenGLMemoryLine();
  if (gAppState.temperatureRefresh == 1) updateGpuTemperature();
  if (gAppState.gpuPage) updateGpuLiveValues(gAppState.gpuPage, gAppState.selectedGpuIndex);
}

void endMainDialog(HWND dlg, INT_PTR result) {
  KillTimer(dlg, gAppState.mainTimerId);
  EndDialog(dlg, result);
}

} // namespace

INT_PTR CALLBACK mainDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG:
    onInitDialog(dlg);
    return TRUE;
  case WM_NOTIFY: {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
      onTabChange();
      return TRUE;
    }
    return FALSE;
  }
  case WM_TIMER:
    if (wParam == gAppState.mainTimerId && gAppState.mainTimerId != 0) {
      onTimer();
      return TRUE;
    }
    return FALSE;
  case kCpuSpeedMeasuredMessage:
    completeCpuSpeedSteps();
    return TRUE;
  case WM_SIZE:
    gAppState.demoFrameSleepMs = wParam == SIZE_MINIMIZED ? 50 : 0;
    return TRUE;
  case WM_CLOSE:
    endMainDialog(dlg, IDCANCEL);
    return TRUE;
  case WM_COMMAND:
    // The dialog manager sends IDCANCEL for Esc, so that key ends the dialog with the same result
    // as WM_CLOSE.
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      endMainDialog(dlg, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  case WM_DESTROY:
    Probelux::postWhenCpuSpeedMeasured(nullptr, 0);
    // The pages go with the dialog.
    for (const PageSpec& p : kPageCreation) gAppState.*p.field = nullptr;
    gAppState.tabControl = nullptr;
    gAppState.mainDialog = nullptr;
    return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK splashDialogProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG: {
    char title[128];
    snprintf(title, sizeof(title), "%s %d.%d.%d.%d", "Spectrine", SPECTRINE_VERSION_MAJOR,
             SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD, SPECTRINE_VERSION_REVISION);
    SetDlgItemTextA(dlg, IDC_SPLASH_TITLE, title);
    SetDlgItemTextA(dlg, IDC_SPLASH_MESSAGE, "Scanning graphics hardware in progress.\n\rPlease wait...");
    return TRUE;
  }
  case WM_CLOSE:
    // DestroyWindow fits a modeless dialog; a modal one would have to end through EndDialog.
    DestroyWindow(dlg);
    return TRUE;
  case WM_DESTROY:
    if (gAppState.splashWindow == dlg) gAppState.splashWindow = nullptr;
    return TRUE;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    BeginPaint(dlg, &ps);
    EndPaint(dlg, &ps);
    return FALSE;
  }
  }
  return FALSE;
}
