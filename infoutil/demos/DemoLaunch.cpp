/*
 * Starts the built-in demos, each on its own thread with its own host window, and takes them down
 * again. A launcher makes sure the context is idle, then launchDemo runs the optional dialog,
 * creates the window, resets the context and resumes the thread last. The dialog hands size and
 * sample count back through gAppState. Closing the window by hand stops the thread first, and a
 * demo that ends by itself sends the same WM_CLOSE through finishDemoThread, so both endings share
 * one path.
 */
#include "DemoLaunch.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "BenchmarkResult.h"
#include "opencl/ClDemoFrame.h"
#include "Probelux.h"
#include "demos/DemoContext.h"
#include "halvrend/hvUtils.h"
#include "spectrine_demos_res.h"

namespace {

// Ceiling for typed sizes when the reported viewport maximum is below 1.
const int kUnknownViewportLimit = 16384;

// Gives -1 for a context outside the array in gAppState, for which no launch information is kept.
int slotOf(const DemoContext* ctx) {
  const DemoContext* first = gAppState.demoContexts;
  if (ctx < first || ctx >= first + DEMO_SLOT_COUNT) return -1;
  return static_cast<int>(ctx - first);
}

// Written on the main thread before the demo thread is resumed.
const DemoInfo* gLaunchedInfo[DEMO_SLOT_COUNT] = {};

// launchDemo stores hostWindow only after the window has been created, so messages can arrive
// earlier and callers must accept null.
DemoContext* contextOfWindow(HWND wnd) {
  for (DemoContext& c : gAppState.demoContexts)
    if (c.hostWindow == wnd) return &c;
  return nullptr;
}

// The options dialog over parent; true with IDOK, the size then in
// demoOptionsWidth/Height.
bool askDemoOptions(HWND parent) {
  // The modal call returns the value passed to EndDialog. A dialog that cannot be created returns
  // something other than IDOK and counts as cancelled.
  INT_PTR r = DialogBoxParamA(gAppState.hInstance, MAKEINTRESOURCEA(IDD_DEMO_OPTIONS), parent,
                              demoStartupOptionsDialogProc, 0);
  return r == IDOK;
}

// The launch-time device check of the OpenCL demos, on the platform chosen
// on the OpenCL page.
bool clDeviceAvailable(int deviceType) {
  const int platform = gAppState.clDemoPlatformIndex;
  if (deviceType == kClDeviceTypeGpu && !hasOpenCLGpuDevice(gAppState.openclInventory, platform)) {
    showErrorBox("OpenCL GPU not supported on the selected platform.\n\rBye...");
    return false;
  }
  if (deviceType == kClDeviceTypeCpu && !hasOpenCLCpuDevice(gAppState.openclInventory, platform)) {
    showErrorBox("OpenCL CPU not supported on the selected platform.\n\rBye...");
    return false;
  }
  return true;
}

void fillOptionsDialog(HWND dlg) {
  // launchDemo sets the row number just before the dialog opens; the table pointer is used as it
  // already stands in gAppState.
  const DemoInfo* row = gAppState.currentDemoCatalogue ? &gAppState.currentDemoCatalogue[gAppState.currentDemoCode]
                                                       : nullptr;
  const char* noDescription = "No description available for this demo.";
  SetWindowTextA(dlg, row ? row->name : "Spectrine Tech-Demos");
  SetDlgItemTextA(dlg, IDC_DEMO_DESCRIPTION, row && row->description[0] ? row->description : noDescription);
  const bool hasUrl = row && row->benchmarkUrl[0];
  SetDlgItemTextA(dlg, IDC_DEMO_BENCHMARK_TEXT, hasUrl ? "A full-featured benchmark of this demo is available here:"
                                                       : "No benchmark is available for this demo.");
  SetDlgItemTextA(dlg, IDC_DEMO_URL, hasUrl ? row->benchmarkUrl : "");
  EnableWindow(GetDlgItem(dlg, IDC_DEMO_OPEN_URL), hasUrl);
  for (int id : {IDC_DEMO_SIZE_GROUP, IDC_DEMO_WIDTH_LABEL, IDC_DEMO_HEIGHT_LABEL, IDC_DEMO_WIDTH, IDC_DEMO_HEIGHT})
    EnableWindow(GetDlgItem(dlg, id), TRUE);
  char text[32];
  snprintf(text, sizeof(text), "%d", gAppState.demoWindowWidth);
  SetDlgItemTextA(dlg, IDC_DEMO_WIDTH, text);
  snprintf(text, sizeof(text), "%d", gAppState.demoWindowHeight);
  SetDlgItemTextA(dlg, IDC_DEMO_HEIGHT, text);
  gAppState.demoOptionsWidth = gAppState.demoWindowWidth;
  gAppState.demoOptionsHeight = gAppState.demoWindowHeight;

  HWND combo = GetDlgItem(dlg, IDC_DEMO_MSAA);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // Reserves memory for 20 items and 200 bytes of text; this is no upper limit on the list.
  SendMessageA(combo, CB_INITSTORAGE, 20, 200);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("NONE"));
  Probelux* plx = Probelux::getInstance();
  const unsigned modes = plx->getNumMsaaModes();
  // Mode i lands at list index i + 1, because NONE holds index 0; acceptOptions subtracts the 1
  // again.
  for (unsigned i = 0; i < modes; ++i) {
    snprintf(text, sizeof(text), "%dX", plx->getMsaaSamples(i));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  // Matches the preselected NONE, and stays in force when the dialog is cancelled.
  gAppState.demoMsaa = 0;
}

// Reads one size edit; false (focus on the edit) when it is refused.
bool readSize(HWND dlg, int id, int* out) {
  char text[128] = {};
  GetDlgItemTextA(dlg, id, text, sizeof(text));
  const int value = demoSizeFromText(text, Probelux::getInstance()->getMaxViewportSize());
  // 0 is the refusal value of demoSizeFromText. The whole entry is selected so that the next key
  // typed replaces it.
  if (value == 0) {
    MessageBeep(MB_ICONWARNING);
    SetFocus(GetDlgItem(dlg, id));
    SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
    return false;
  }
  *out = value;
  return true;
}

void acceptOptions(HWND dlg) {
  int width = 0, height = 0;
  // Both edits are read before either size is stored, so a refused height leaves the earlier pair
  // untouched, and the dialog stays open.
  if (!readSize(dlg, IDC_DEMO_WIDTH, &width) || !readSize(dlg, IDC_DEMO_HEIGHT, &height)) return;
  gAppState.demoOptionsWidth = width;
  gAppState.demoOptionsHeight = height;
  const LRESULT sel = SendDlgItemMessageA(dlg, IDC_DEMO_MSAA, CB_GETCURSEL, 0, 0);
  Probelux* plx = Probelux::getInstance();
  // Index 2, for example, takes the samples of mode 1. With no selection the index is negative and
  // demoMsaa keeps its value.
  if (sel == 0)
    gAppState.demoMsaa = 0;
  else if (sel >= 1 && static_cast<unsigned>(sel - 1) < plx->getNumMsaaModes())
    gAppState.demoMsaa = plx->getMsaaSamples(static_cast<unsigned>(sel - 1));
  EndDialog(dlg, IDOK);
}

}  // namespace

// Returns 0 for text that is no usable number, otherwise a size from 1 to the limit. With a limit
// of 16384, "1280 " gives 1280, "20000" and "-5" give 16384, and "12px", "0" and an empty text
// give 0. Numbers too large for long long are clamped by strtoll and so end at the limit too.
int demoSizeFromText(const char* text, int maxViewport) {
  if (!text) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0' || value == 0) return 0;
  const int limit = maxViewport >= 1 ? maxViewport : kUnknownViewportLimit;
  // Negative entries and entries above the limit both become the limit.
  if (value < 0 || value > limit) return limit;
  return static_cast<int>(value);
}

const DemoInfo* launchedDemoInfo(const DemoContext* ctx) {
  const int slot = slotOf(ctx);
  return slot < 0 ? nullptr : gLaunchedInfo[slot];
}

namespace {

// What every launcher does once its checks passed: the options dialog when
// asked, the host window for row of table, the context reset and the
// suspended thread, resumed once everything is in place.
bool launchDemo(HWND parent, DemoContext* ctx, const DemoInfo* table, int row, LPTHREAD_START_ROUTINE routine,
                HWND* slot, bool askOptions) {
  // Must precede the dialog, which reads it to find its texts.
  gAppState.currentDemoCode = row;
  int width = gAppState.demoWindowWidth, height = gAppState.demoWindowHeight;
  if (askOptions) {
    // Cancelling returns before a window, a thread or the context has been touched.
    if (!askDemoOptions(parent)) return false;
    width = gAppState.demoOptionsWidth;
    height = gAppState.demoOptionsHeight;
  }
  const int slotIndex = slotOf(ctx);
  if (slotIndex >= 0) gLaunchedInfo[slotIndex] = &table[row];
  // The entry passed here reaches WM_INITDIALOG as lParam and supplies the caption.
  HWND host = CreateDialogParamA(gAppState.hInstance, MAKEINTRESOURCEA(IDD_DEMO_WINDOW), parent,
                                 demoWindowDialogProc, reinterpret_cast<LPARAM>(&table[row]));
  if (!host) return false;
  Probelux* plx = Probelux::getInstance();
  // Centres the window: a width of 1280 on a 1920 display gives 960 - 640 = 320. A window larger
  // than the display gets a negative origin.
  const int x = plx->getDisplayWidth() / 2 - width / 2;
  const int y = plx->getDisplayHeight() / 2 - height / 2;
  SetWindowPos(host, HWND_TOP, x, y, width, height, SWP_FRAMECHANGED);

  // Clears every field, so it must come before the assignments below. Both callers have already
  // checked isIdle, which reset requires.
  ctx->reset();
  ctx->hostWindow = host;
  ctx->engineId = Halvio_nsp::hvKma::genId();
  ctx->msaaSamples = gAppState.demoMsaa;
  // reset left 0 here, a minimum that no later frame rate could undercut.
  ctx->stats.minFps = 10000;
  ctx->stats.maxFps = 0;
  captureBenchmarkLaunchValues();

  DWORD threadId = 0;
  // Suspended, because the thread must not run before its id and handle are in the context, where
  // stopping and isIdle look for them.
  HANDLE thread = CreateThread(nullptr, 0, routine, ctx, CREATE_SUSPENDED, &threadId);
  if (!thread) {
    // Cleared first, so messages sent during the destruction no longer find this context.
    ctx->hostWindow = nullptr;
    DestroyWindow(host);
    *slot = nullptr;
    return false;
  }
  ctx->threadId = threadId;
  ctx->thread = thread;
  ShowWindow(host, SW_SHOW);
  // Even a demo that ends at once cannot have its WM_CLOSE handled before this thread next takes
  // messages, so the slot is filled by then.
  ResumeThread(thread);
  *slot = host;
  return true;
}

// One OpenCL demo: its context and host-window slot, the GPU row of its pair
// in clDemoTable (the CPU row follows) and its thread routine.
bool startCLDemo(HWND parent, int deviceType, bool askOptions, DemoSlot slot, int gpuRow,
                 LPTHREAD_START_ROUTINE routine) {
  if (!clDeviceAvailable(deviceType)) return false;
  DemoContext* ctx = &gAppState.demoContexts[slot];
  // A busy context refuses the launch without a message, unlike a missing device, and before the
  // shared device type is changed.
  if (!ctx->isIdle()) return false;
  gAppState.clDemoDeviceType = deviceType;
  const int row = deviceType == kClDeviceTypeGpu ? gpuRow : gpuRow + 1;
  return launchDemo(parent, ctx, clDemoTable, row, routine, &gAppState.demoHostWindows[slot], askOptions);
}

}  // namespace

bool startGLDemo(HWND parent, DemoContext* ctx, int row, LPTHREAD_START_ROUTINE routine, HWND* slot,
                 bool askOptions) {
  if (!ctx || !slot || !routine || row < 0 || row >= kGlDemoCount) return false;
  // A context whose previous thread has not ended yet is still in use.
  if (!ctx->isIdle()) return false;
  return launchDemo(parent, ctx, glDemoTable, row, routine, slot, askOptions);
}

// The slot, the GPU row and the thread routine passed by each of these four launchers must belong
// to the same demo; startCLDemo doesn't compare them.
bool startCLParticlesDemo(HWND parent, int deviceType, bool askOptions) {
  return startCLDemo(parent, deviceType, askOptions, DEMO_CL_PARTICLES, CL_DEMO_PARTICLES, clParticlesDemoThread);
}
bool startCLPostFXDemo(HWND parent, int deviceType, bool askOptions) {
  return startCLDemo(parent, deviceType, askOptions, DEMO_CL_POSTFX, CL_DEMO_POSTFX, clPostFXDemoThread);
}
bool startCLJuliaDemo(HWND parent, int deviceType, bool askOptions) {
  return startCLDemo(parent, deviceType, askOptions, DEMO_CL_JULIA, CL_DEMO_JULIA, clJuliaDemoThread);
}
bool startCLSurfaceDeformerDemo(HWND parent, int deviceType, bool askOptions) {
  return startCLDemo(parent, deviceType, askOptions, DEMO_CL_SURFACE_DEFORMER, CL_DEMO_DEFORMER,
                     clSurfaceDeformerDemoThread);
}

INT_PTR CALLBACK demoStartupOptionsDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    fillOptionsDialog(dlg);
    return TRUE;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
      acceptOptions(dlg);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    case IDC_DEMO_OPEN_URL:
      if (gAppState.currentDemoCatalogue)
        shellOpen(gAppState.currentDemoCatalogue[gAppState.currentDemoCode].benchmarkUrl);
      return TRUE;
    }
    return FALSE;
  case WM_CLOSE:
    // askDemoOptions accepts only IDOK, so closing the dialog with the usual wParam of 0 cancels
    // the launch.
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK demoWindowDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG: {
    const DemoInfo* info = reinterpret_cast<const DemoInfo*>(lParam);
    char caption[512];
    snprintf(caption, sizeof(caption), "%s - %s - Initialization in progress...", "Spectrine",
             info ? info->name : "");
    SetWindowTextA(dlg, caption);
    return TRUE;
  }
  case WM_ERASEBKGND: {
    DemoContext* ctx = contextOfWindow(dlg);
    if (ctx && ctx->eraseSuppress == 1) {
      // A dialog procedure hands a message's result back through DWLP_MSGRESULT. TRUE says the
      // background is erased, so Windows doesn't paint over the demo's picture.
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    return FALSE;
  }
  case WM_COMMAND:
    // Esc also arrives as IDCANCEL when the dialog manager sees the key.
    if (LOWORD(wParam) != IDCANCEL) return FALSE;
    // Recast as the Esc character (27), so both ways the key can arrive share the closing code
    // below.
    msg = WM_CHAR;
    wParam = 27;
    [[fallthrough]];
  case WM_CLOSE:
  case WM_CHAR: {
    if (msg == WM_CHAR && wParam != 27) return TRUE;
    // Waits until the demo thread has written its row and released what it
    // used (or is past that), so the window can go.
    DemoContext* ctx = contextOfWindow(dlg);
    // The wait dispatches messages, so the ending thread's own WM_CLOSE can enter this case again.
    // closing is set by then, and the inner stopDemo returns without waiting.
    if (ctx) stopDemo(ctx);
    EndDialog(dlg, msg == WM_CHAR ? 27 : LOWORD(wParam));
    // The host window is modeless, so it is DestroyWindow that removes it.
    DestroyWindow(dlg);
    return msg == WM_CHAR ? TRUE : FALSE;
  }
  case WM_DESTROY:
    // Drops the handle from its slot however the window was destroyed, so no slot keeps a dead
    // window.
    for (int i = 0; i < DEMO_SLOT_COUNT; ++i)
      if (gAppState.demoHostWindows[i] == dlg) gAppState.demoHostWindows[i] = nullptr;
    return FALSE;
  case WM_MOUSEMOVE:
    // The cast keeps the sign: 0xFFFF becomes -1, not 65535.
    gAppState.demoMouseX = static_cast<short>(LOWORD(lParam));
    gAppState.demoMouseY = static_cast<short>(HIWORD(lParam));
    return TRUE;
  }
  return FALSE;
}

void finishDemoThread(DemoContext* ctx, bool closeApp) {
  // Must be set before the send. The window's handler calls stopDemo, which would otherwise wait
  // for this thread while it is itself blocked in SendMessage.
  ctx->closing = 1;
  SendMessageA(ctx->hostWindow, WM_CLOSE, 0, 0);
  // Posted: the main dialog closes from its own loop, and its shutdown then
  // waits for this thread, which only has to end.
  if (closeApp && gAppState.mainDialog) PostMessageA(gAppState.mainDialog, WM_CLOSE, 0, 0);
}
