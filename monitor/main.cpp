// orvanta: start-up, the main window with its commands, the About box, the
// OpenGL memory window and the orderly shut-down.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "CommandLineOptions.h"
#include "LibraryLock.h"
#include "MonitorThread.h"
#include "Orvanta.h"
#include "ReadingsView.h"
#include "ShMem.h"
#include "VersionCheck.h"
#include "VersionCheckThread.h"
#include "orvanta_res.h"
#include "version.h"

// The values set here are the defaults: parseOptions hands them to the parser and takes back what
// it leaves.
unsigned char gDetailedView = 0;
unsigned char gCheckForUpdate = 1;
int gElapsedSeconds = 0;
// Running sum of the pixel shifts made by onVerticalScroll. Going from position 0 to 3 with
// 16-pixel lines adds -48.
int gScrollOffset = 0;
std::atomic<bool> gCopyRequested{false};
HWND gMainWindow = nullptr;
HWND gGlMemoryDialog = nullptr;
HBRUSH gBackgroundBrush = nullptr;
// Pixels per scroll step; 16 holds until WM_CREATE measures the font, and stays if measuring
// fails.
int gLineHeight = 16;
const char kMakerLine[] = "Brennick Software - GPU tools";

namespace {

HINSTANCE gInstance = nullptr;
HANDLE gMonitorThread = nullptr;
HANDLE gVersionThread = nullptr;

constexpr UINT_PTR kTimerSeconds = 1;
// Used in two windows: in the main window it refreshes the figures, in the OpenGL memory dialog it
// rebuilds the text. Timer ids belong to their window, so the two do not clash.
constexpr UINT_PTR kTimerGlMemory = 2;

// The entry names the mode a click leads to, not the current one, so gDetailedView must be up to
// date before the call. The popup is found by position: index 1 is the second one in the menu bar.
void setViewMenuText(HWND wnd) {
  HMENU view = GetSubMenu(GetMenu(wnd), 1);
  if (!view) return;
  ModifyMenuA(view, IDM_VIEW_DETAILED, MF_BYCOMMAND | MF_STRING, IDM_VIEW_DETAILED,
              gDetailedView ? "Simplified mode" : "Detailed mode");
}

void parseOptions(PWSTR commandLine) {
  char line[1024] = {};
  // The size passed leaves out the last byte, which stays zero and ends the string.
  WideCharToMultiByte(CP_UTF8, 0, commandLine ? commandLine : L"", -1, line, sizeof(line) - 1,
                      nullptr, nullptr);
  OrvantaOptions options;
  options.detailedView = gDetailedView;
  options.checkForUpdate = gCheckForUpdate;
  parseOrvantaOptions(options, line);
  gDetailedView = options.detailedView;
  gCheckForUpdate = options.checkForUpdate;
}

void buildGlMemoryText(HWND dlg) {
  std::string text = "OpenGL - GPU Memory Information - NVIDIA\n\r";
  char line[128];
  if (!plx()->isNvxGpuMemoryInfoSupported()) {
    text += "\n\r- GL_NVX_gpu_memory_info is not supported!";
  } else {
    // The extension reports kilobytes, so shifting by 10 gives whole megabytes: 8388608 becomes
    // 8192. The eviction count below is a plain number and is not shifted.
    snprintf(line, sizeof(line), "\n\r- Dedicated video memory: %dMB",
             plx()->getNvxDedicatedVideoMemory() >> 10);
    text += line;
    snprintf(line, sizeof(line), "\n\r- Total available memory: %dMB",
             plx()->getNvxTotalAvailableVideoMemory() >> 10);
    text += line;
    snprintf(line, sizeof(line), "\n\r- Current available memory: %dMB",
             plx()->getNvxCurrentAvailableVideoMemory() >> 10);
    text += line;
    snprintf(line, sizeof(line), "\n\r- Eviction count: %d", plx()->getNvxEvictionCount());
    text += line;
    snprintf(line, sizeof(line), "\n\r- Evicted memory: %dMB", plx()->getNvxEvictedMemory() >> 10);
    text += line;
  }
  if (text.size() > 1023) text.resize(1023);
  SetDlgItemTextA(dlg, IDC_GLMEM_TEXT, text.c_str());
}

// Serves a modeless dialog, which is why WM_CLOSE calls DestroyWindow and not EndDialog. The text
// is built once at creation and again on each timer tick.
INT_PTR CALLBACK glMemoryDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG: {
    char caption[128];
    snprintf(caption, sizeof(caption), "%s - OpenGL GPU Memory Info", "Orvanta");
    SetWindowTextA(dlg, caption);
    buildGlMemoryText(dlg);
    return TRUE;
  }
  case WM_TIMER:
    if (wParam == kTimerGlMemory) buildGlMemoryText(dlg);
    return TRUE;
  case WM_CTLCOLORSTATIC: {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(51, 81, 118));
    // Windows paints the control's background with the returned brush but does not take ownership,
    // so the brush must outlive the dialog.
    return reinterpret_cast<INT_PTR>(gBackgroundBrush);
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dlg, &ps);
    RECT rc;
    GetClientRect(dlg, &rc);
    FillRect(dc, &rc, gBackgroundBrush);
    EndPaint(dlg, &ps);
    return TRUE;
  }
  case WM_CLOSE:
    DestroyWindow(dlg);
    return TRUE;
  case WM_DESTROY:
    KillTimer(dlg, kTimerGlMemory);
    // Clearing the handle lets the menu command create a new dialog and keeps the message loop
    // from passing messages to a destroyed window.
    gGlMemoryDialog = nullptr;
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK aboutDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG: {
    char text[256];
    snprintf(text, sizeof(text), "%s v%d.%d.%d [%s@%s]", "Orvanta", ORVANTA_VERSION_MAJOR,
             ORVANTA_VERSION_MINOR, ORVANTA_VERSION_BUILD, __DATE__, __TIME__);
    SetDlgItemTextA(dlg, IDC_ABOUT_VERSION, text);
    SetDlgItemTextA(dlg, IDC_ABOUT_MAKER, "(C) Brennick Software");
    SetDlgItemTextA(dlg, IDC_ABOUT_THANKS, "Thanks to everyone who reported readings and faults.");
    return TRUE;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDC_ABOUT_HOMEPAGE:
      openWebPage(updatecheck::webPageAddress(kPageDownload));
      return TRUE;
    case IDC_ABOUT_LIBRARY:
      openWebPage(updatecheck::webPageAddress(kPageLibrary));
      return TRUE;
    case IDOK:
    case IDCANCEL:
      EndDialog(dlg, LOWORD(wParam));
      return TRUE;
    }
    break;
  }
  return FALSE;
}

// A null renderer or GLSL string just leaves out its line. snprintf cuts each line at 127
// characters and the whole text ends at 255. Without a version string the box still appears, but
// empty.
void showOpenGLQuickInfo(HWND wnd) {
  std::string text;
  if (const char* version = plx()->getOpenGLVersionString()) {
    char line[128];
    snprintf(line, sizeof(line), "- GL_VERSION: %s (# ext: %d)", version,
             static_cast<int>(plx()->getNumOpenGLExtensions()));
    text += line;
    if (const char* renderer = plx()->getOpenGLRenderer()) {
      snprintf(line, sizeof(line), "\n\r- GL_RENDERER: %s", renderer);
      text += line;
    }
    if (const char* glsl = plx()->getGlslVersion()) {
      snprintf(line, sizeof(line), "\n\r- GLSL %s", glsl);
      text += line;
    }
    if (text.size() > 255) text.resize(255);
  }
  MessageBoxA(wnd, text.c_str(), "Orvanta", MB_OK | MB_ICONINFORMATION);
}

// Moves the content by as many lines as the scroll position really changed. From position 5, a
// page up with a page of 10 asks for -5; Windows limits that to 0, and with 16-pixel lines the
// content moves down by 16 * (5 - 0) = 80 pixels.
void onVerticalScroll(HWND wnd, WPARAM wParam) {
  SCROLLINFO si = {sizeof(si), SIF_ALL};
  GetScrollInfo(wnd, SB_VERT, &si);
  const int old = si.nPos;
  switch (LOWORD(wParam)) {
  case SB_LINEUP: si.nPos -= 1; break;
  case SB_LINEDOWN: si.nPos += 1; break;
  case SB_PAGEUP: si.nPos -= static_cast<int>(si.nPage); break;
  case SB_PAGEDOWN: si.nPos += static_cast<int>(si.nPage); break;
  case SB_THUMBTRACK: si.nPos = si.nTrackPos; break;
  case SB_TOP: si.nPos = si.nMin; break;
  case SB_BOTTOM: si.nPos = si.nMax; break;
  default: break;
  }
  // Writes back the position alone, leaving range and page size as they were.
  si.fMask = SIF_POS;
  SetScrollInfo(wnd, SB_VERT, &si, TRUE);
  // SetScrollInfo limits the position to the valid range, so it is read back; using the requested
  // value would shift the picture too far at either end.
  GetScrollInfo(wnd, SB_VERT, &si);
  if (si.nPos != old) {
    int delta = gLineHeight * (old - si.nPos);
    gScrollOffset += delta;
    ScrollWindow(wnd, 0, delta, nullptr, nullptr);
    UpdateWindow(wnd);
  }
}

void onCommand(HWND wnd, int id) {
  switch (id) {
  case IDM_ORVANTA_ABOUT:
    DialogBoxParamA(gInstance, MAKEINTRESOURCEA(IDD_ORVANTA_ABOUT), wnd, aboutDialogProc, 0);
    break;
  case IDM_ORVANTA_EXIT:
    // The timer is stopped and the view's resources are released while the window handle is still
    // valid. DestroyWindow then brings WM_DESTROY, which ends the message loop.
    KillTimer(wnd, kTimerSeconds);
    releaseViewResources(wnd);
    DestroyWindow(wnd);
    break;
  case IDM_VIEW_DETAILED: {
    // The mode flips first because the menu text and the new size both depend on it. With two
    // GPUs, switching to the detailed view gives 700 x 800 and switching back gives 350 x 500.
    gDetailedView = gDetailedView ? 0 : 1;
    setViewMenuText(wnd);
    SIZE size = mainWindowSize(static_cast<int>(plx()->getNumGpus()), gDetailedView != 0, true);
    SetWindowPos(wnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    resizeBackBuffer(wnd);
    requestWidthFit();
    InvalidateRect(wnd, nullptr, TRUE);
    break;
  }
  case IDM_TOOLS_GLINFO:
    showOpenGLQuickInfo(wnd);
    break;
  case IDM_LINKS_HOMEPAGE:
    openWebPage(updatecheck::webPageAddress(kPageHomepage));
    break;
  case IDM_LINKS_OTHER:
    openWebPage(updatecheck::webPageAddress(kPageOtherSoftware));
    break;
  case IDM_TOOLS_GLMEMORY:
    // An open dialog is reused. Choosing the command again shows it and restarts its 2-second
    // timer, since SetTimer with the same id replaces the old one.
    if (!gGlMemoryDialog)
      gGlMemoryDialog = CreateDialogParamA(gInstance, MAKEINTRESOURCEA(IDD_ORVANTA_GLMEM), wnd,
                                           glMemoryDialogProc, 0);
    if (gGlMemoryDialog) {
      ShowWindow(gGlMemoryDialog, SW_SHOW);
      SetTimer(gGlMemoryDialog, kTimerGlMemory, 2000, nullptr);
    }
    break;
  case IDM_VIEW_RESET:
    resetMinMaxValues();
    break;
  case IDM_VIEW_COPY:
  case IDM_COPY_ACCEL:
    // Only raises the flag; nothing is copied while the command is handled.
    gCopyRequested = true;
    break;
  }
}

LRESULT CALLBACK mainWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_CREATE: {
    // WM_CREATE arrives inside CreateWindowExW, so the global is set before wWinMain gets the
    // handle back.
    gMainWindow = wnd;
    HDC dc = GetDC(wnd);
    TEXTMETRICA tm;
    if (GetTextMetricsA(dc, &tm)) gLineHeight = tm.tmHeight + tm.tmExternalLeading;
    ReleaseDC(wnd, dc);
    // With a height of zero, onVerticalScroll would compute a shift of 0 for every move.
    if (gLineHeight <= 0) gLineHeight = 16;
    char caption[128];
    snprintf(caption, sizeof(caption), "%s %s v%d.%d.%d.%d", "Brennick", "Orvanta",
             ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR, ORVANTA_VERSION_BUILD,
             ORVANTA_VERSION_REVISION);
    SetWindowTextA(wnd, caption);
    setViewMenuText(wnd);
    // The check gets its own thread so that waiting for an answer does not hold up the window.
    if (gCheckForUpdate)
      gVersionThread = CreateThread(nullptr, 0, versionCheckThread, nullptr, 0, nullptr);
    return 0;
  }
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  case WM_SIZE:
    resizeBackBuffer(wnd);
    updateScrollRange(wnd);
    return 0;
  case WM_PAINT: {
    // Validates the region whatever is drawn, so no paint message repeats.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    // Until the monitor is ready the window shows the start-up text. Afterwards repaintView does
    // the drawing, outside the BeginPaint and EndPaint pair.
    if (gMonitorReady.load()) {
      EndPaint(wnd, &ps);
      repaintView(wnd);
      return 0;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(100, 100, 100));
    const char text[] = "Orvanta initialization in progress...";
    TextOutA(dc, 10, 10, text, static_cast<int>(strlen(text)));
    EndPaint(wnd, &ps);
    return 0;
  }
  case WM_TIMER:
    if (wParam == kTimerSeconds) {
      // Counts handled ticks of the 1000 ms timer; no clock is read.
      ++gElapsedSeconds;
      repaintView(wnd);
    } else if (wParam == kTimerGlMemory) {
      refreshGlMemoryFigures();
    }
    return 0;
  case WM_VSCROLL:
    onVerticalScroll(wnd, wParam);
    return 0;
  case WM_COMMAND:
    onCommand(wnd, LOWORD(wParam));
    return 0;
  }
  // WM_CLOSE ends up here too: the default handling destroys the window, and WM_DESTROY then posts
  // the quit message.
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCmd) {
  gInstance = instance;
  // Must come before the window is created, because WM_CREATE already reads both options.
  parseOptions(commandLine);
  initMonitor();

  // On failure this function has not yet made a window, a mapping or a thread, so it can return
  // without undoing any.
  if (!plx()->startupEx(1, 0, 0, 32, 32, 4, 6, true)) {
    MessageBoxA(nullptr, "Probelux Error!", "Orvanta", MB_OK | MB_ICONINFORMATION);
    return 0;
  }

  // Looked up at run time because older Windows versions lack this library or function; the
  // program then simply runs without it. The value 2 asks for per-monitor DPI awareness, which has
  // to be set before the main window is created.
  if (HMODULE shcore = LoadLibraryA("Shcore.dll")) {
    using SetAwarenessFn = HRESULT(WINAPI*)(int);
    auto setAwareness = reinterpret_cast<SetAwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (setAwareness) setAwareness(2);
    FreeLibrary(shcore);
  }

  // Shared by the window class and the OpenGL memory dialog, so it is deleted only at the very
  // end.
  gBackgroundBrush = CreateSolidBrush(RGB(0, 0, 0));
  wchar_t className[64] = L"ORVW";
  LoadStringW(instance, IDS_ORVANTA_CLASS, className, 64);

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = mainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_ORVANTA));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
  wc.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_ORVANTA_SMALL));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
  wc.hbrBackground = gBackgroundBrush;
  wc.lpszMenuName = MAKEINTRESOURCEW(IDC_ORVANTA);
  wc.lpszClassName = className;
  RegisterClassExW(&wc);

  const int gpus = static_cast<int>(plx()->getNumGpus());
  SIZE size = mainWindowSize(gpus, gDetailedView != 0, false);
  // The caption is final from the start, so that nothing ever sees a window
  // without its version.
  wchar_t caption[64];
  swprintf(caption, 64, L"Brennick Orvanta v%d.%d.%d.%d", ORVANTA_VERSION_MAJOR,
           ORVANTA_VERSION_MINOR, ORVANTA_VERSION_BUILD, ORVANTA_VERSION_REVISION);
  HWND wnd = CreateWindowExW(0, className, caption, WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                             CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                             instance, nullptr);
  if (!wnd) return 0;
  ShowWindow(wnd, showCmd);
  UpdateWindow(wnd);
  SetTimer(wnd, kTimerSeconds, 1000, nullptr);
  SetTimer(wnd, kTimerGlMemory, 1000, nullptr);
  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_ORVANTA));
  // Comes before the thread starts, so gShMemHandle is already set when the monitoring begins.
  createShMem();
  gMonitorThread = CreateThread(nullptr, 0, monitorThread, nullptr, 0, nullptr);

  MSG msg = {};
  // The comparison ends the loop on WM_QUIT, which gives 0, and on an error, which gives -1.
  // Accelerators are tried first, then the dialog's keyboard handling; a message taken by either
  // is not dispatched again.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (accelerators && TranslateAcceleratorW(wnd, accelerators, &msg)) continue;
    if (gGlMemoryDialog && IsDialogMessageW(gGlMemoryDialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // Destroying the main window also destroys this dialog, which it owns, and clears the handle.
  // This step covers a loop that ended with the dialog still open.
  if (gGlMemoryDialog) {
    KillTimer(gGlMemoryDialog, kTimerGlMemory);
    DestroyWindow(gGlMemoryDialog);
    gGlMemoryDialog = nullptr;
  }
  requestMonitorStop();
  bool monitorEnded = true;
  if (gMonitorThread) {
    // The thread gets up to two seconds to finish after the stop request. The result decides
    // between the orderly shut-down and ending the process at once.
    monitorEnded = WaitForSingleObject(gMonitorThread, 2000) == WAIT_OBJECT_0;
    CloseHandle(gMonitorThread);
  }
  const int exitCode = static_cast<int>(msg.wParam);
  if (!monitorEnded) {
    // The monitoring thread is still inside a library call: the mapping and
    // the library stay as they are, and the process ends here, before the
    // static destructors free the library's state under the thread's feet.
    fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
  }
  // Reached only when the monitoring thread has ended or was never created, so it can no longer
  // use the mapping or the library.
  closeShMem();
  plx()->shutdown();
  // Closing the handle neither waits for the update check nor stops it; a check still running ends
  // with the process.
  if (gVersionThread) CloseHandle(gVersionThread);
  DeleteObject(gBackgroundBrush);
  return exitCode;
}
