// spectrine's entry point: start-up in a fixed order, then the unattended
// report export or the main dialog, then shutdown in a fixed order.

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ApiDetection.h"
#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "CommandLine.h"
#include "CudaCollector.h"
#include "GpuLog.h"
#include "MainDialog.h"
#include "OpenCLCollector.h"
#include "OpenCLLoader.h"
#include "Probelux.h"
#include "Report.h"
#include "SpectrineUpdate.h"
#include "StartupReport.h"
#include "demos/vorl/VorlDemos.h"
#include "VulkanCollector.h"
#include "pages/GLExtensionTable.h"
#include "halvrend/Halvio.h"
#include "spectrine_res.h"
#include "version.h"
#include "vors/vors.h"

using Halvio_nsp::Halvio;
using Halvio_nsp::hvTraceMgr;

namespace {

// Exit codes of an unattended export run.
const int kExitOk = 0;
const int kExitStartupFailed = 1;
const int kExitExportFailed = 2;

// How long shutdown gives the update-check thread to end by itself.
const DWORD kUpdateThreadGraceMs = 3000;

#define SPECTRINE_VERSION_ARGS                                                             \
  SPECTRINE_VERSION_MAJOR, SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD, \
      SPECTRINE_VERSION_REVISION

bool exporting() { return gAppState.exportXml || gAppState.exportTxt; }

void openLog() {
  std::string path = std::string(vors::get_app_directory()) + "_log.txt";
  gAppLog.lineNumber = 0;
  gAppLog.enabled = gAppState.logEnabled;
  gAppLog.timestamps = 1;
  if (gAppLog.enabled) gAppLog.open(path.c_str());
}

void enablePerMonitorDpiAwareness() {
  typedef HRESULT(WINAPI * SetProcessDpiAwarenessFn)(int);
  HMODULE shcore = LoadLibraryA("Shcore.dll");
  if (!shcore) return;
  auto setAwareness = reinterpret_cast<SetProcessDpiAwarenessFn>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
  if (setAwareness) setAwareness(2); // per-monitor aware
  FreeLibrary(shcore);
}

void logDisplayDevices() {
  for (DWORD i = 0; i < 10; ++i) {
    DISPLAY_DEVICEA dev = {};
    dev.cb = sizeof(dev);
    if (!EnumDisplayDevicesA(nullptr, i, &dev, 0)) break;
    int n = static_cast<int>(i);
    gAppLog.print("- DEV %d - DeviceID: %s", n, dev.DeviceID);
    gAppLog.print("- DEV %d - DeviceName: %s", n, dev.DeviceName);
    gAppLog.print("- DEV %d - DeviceString: %s", n, dev.DeviceString);
    gAppLog.print("- DEV %d - DeviceKey: %s", n, dev.DeviceKey);
  }
}

void showSplash() {
  gAppState.splashWindow =
      CreateDialogParamA(gAppState.hInstance, MAKEINTRESOURCEA(IDD_SPLASH), nullptr, splashDialogProc, 0);
  if (!gAppState.splashWindow) return;
  UpdateWindow(gAppState.splashWindow);
  ShowWindow(gAppState.splashWindow, SW_SHOW);
}

bool detectVulkan() {
  VulkanScanOptions options;
  options.readExtPciBusInfo = gAppState.vkReadExtPciBusInfo != 0;
  options.readKhrDriverProps = gAppState.vkReadKhrDriverProps != 0;
  options.readAmdShaderCoreProps = gAppState.vkReadAmdShaderCoreProps != 0;
  return initVulkanInfo(options, appLogLine);
}

// Scene-engine demo named with "/run_vorl_demo=": runs it alone and ends the
// program with it. False when the demo could not start (start-up goes on).
bool runCommandLineVorlDemo() {
  const char* name = gAppState.vorlDemoName.c_str();
  gAppLog.print("starting %s demo...", name);
  // Vulkan detection runs first here, whatever "/disable_vulkan_support" says.
  if (detectVulkan() && gAppState.vkGpuIndex == -1) gAppState.vkGpuIndex = 0;
  if (!startVorlDemoById(name, gAppState.demoWindowWidth, gAppState.demoWindowHeight,
                         gAppState.demoMsaaLabel.c_str(), gAppState.demoFullscreen != 0,
                         gAppState.vkGpuIndex))
    return false;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  gAppLog.print("%s demo stopped.", name);
  terminateVorlDemos();
  releaseVulkanInfo();
  gAppLog.print("%s %d.%d.%d.%d shutdown ok.", "Spectrine", SPECTRINE_VERSION_ARGS);
  return true;
}

ReportExportOptions exportOptions() {
  ReportExportOptions options;
  options.exportXml = gAppState.exportXml != 0;
  options.exportTxt = gAppState.exportTxt != 0;
  options.reportPath = gAppState.reportPath.c_str();
  options.appendTimestamp = gAppState.reportAppendTimestamp != 0;
  return options;
}

// Nobody watches an unattended export: a failure goes to standard error, for
// the caller, and to the log.
void reportExportFailure(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  gAppLog.print("%s", line.c_str());
}

// The unattended report export ("/exp_xml_report", "/exp_txt_report"): the
// XML file first, then the text file. False when a file could not be
// written.
bool runUnattendedExport() {
  std::vector<std::string> failures;
  const bool ok = runReportExport(exportOptions(), &failures) == 0;
  for (const std::string& line : failures) reportExportFailure(line);
  return ok;
}

// Waits for the update-check thread to end by itself, for a short while,
// dispatching this thread's messages meanwhile; then closes its handle. A
// thread still running after that only finds the log closed (its lines are
// dropped) and never touches freed state: it writes just the two result
// fields of gAppState, which live as long as the process.
void endUpdateThread() {
  HANDLE thread = gAppState.updateThread;
  if (!thread) return;
  DWORD start = GetTickCount();
  for (;;) {
    DWORD waited = GetTickCount() - start;
    if (waited >= kUpdateThreadGraceMs) break;
    DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, kUpdateThreadGraceMs - waited, QS_ALLINPUT);
    if (r != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  CloseHandle(thread);
  gAppState.updateThread = nullptr;
}

void shutdown() {
  // 1. Stop the built-in demos, and wait until each of their threads has
  //    ended: nothing below may be released while a demo still uses it.
  for (DemoContext& ctx : gAppState.demoContexts) stopDemo(&ctx);
  waitForDemoThreads(gAppState.demoContexts, DEMO_SLOT_COUNT);

  // 2. The fur texture array.
  std::free(gAppState.furTextures);
  gAppState.furTextures = nullptr;

  // 3. The "OpenGL Caps" dialog.
  if (gAppState.glCapsDialog) {
    DestroyWindow(gAppState.glCapsDialog);
    gAppState.glCapsDialog = nullptr;
  }

  // 4. The host SDK.
  terminateVorlDemos();

  // 5. OpenCL, its entry-point table and the Vulkan data.
  releaseOpenCL(gAppState.openclInventory);
  oclResetFunctionTable();
  releaseVulkanInfo();

  gAppLog.print("%s %d.%d.%d.%d shutdown...", "Spectrine", SPECTRINE_VERSION_ARGS);

  // 7. The GPU monitoring library.
  Probelux::getInstance()->shutdown();

  // 8. The update-check thread.
  endUpdateThread();

  gAppLog.print("%s shutdown ok.", "Spectrine");

  // 10. The 3D engine, when a demo started it.
  if (gAppState.engineStarted) {
    Halvio::getInstance()->shutdown(nullptr);
    gAppState.engineStarted = 0;
  }

  // 11.-13. The demo lock, the CUDA records and the application buffers.
  freeCudaDevices(gAppState.cudaDevices);
  gAppState.cudaDevices = nullptr;
  gAppState.cudaDeviceCount = 0;
  freeReport();
  releaseAppBuffers();

  // Nothing is logged after this; a late line from another thread is dropped.
  gAppLog.close();
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  // The one-second CPU-speed measurement runs beside the whole start-up,
  // from its first step; the report waits for its result. A scene-engine
  // demo run alone never asks.
  if (!commandLineNamesVorlDemo(commandLine)) Probelux::startCpuSpeedMeasurement();
  if (!initAppDefaults()) return kExitStartupFailed;
  gAppState.mainThreadId = GetCurrentThreadId();
  gAppState.hInstance = instance;
  getAppElapsedMs(true);
  parseCommandLine(commandLine);
  openLog();
  gAppLog.print("%s %d.%d.%d.%d startup...", "Spectrine", SPECTRINE_VERSION_ARGS);
  setUpdateCheckLog(appLogLine);

  // A file name that cannot be used is refused before the long detection.
  std::string pathFailure;
  if (exporting() && !checkReportExportPaths(exportOptions(), &pathFailure)) {
    reportExportFailure(pathFailure);
    gAppLog.close();
    return kExitExportFailed;
  }

  // Beside the wait for Wine's desktop below; a scene-engine demo named on
  // the command line detects Vulkan itself first.
  if (gAppState.vorlDemoName.empty()) startApiDetection();

  enablePerMonitorDpiAwareness();
  // Wine starts its desktop process on the first call that needs the desktop
  // and waits for it. Asked here, that wait holds no lock; inside the
  // loading of comctl32 it would hold the loader's, and the detection thread
  // could not even start until it ended.
  GetDesktopWindow();
  InitCommonControls();
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);

  initVorlDemos();
  if (!gAppState.vorlDemoName.empty() && runCommandLineVorlDemo()) {
    gAppLog.close();
    return kExitOk;
  }

  Probelux::startCpuSpeedMeasurement();  // when a demo was named but did not start
  logDisplayDevices();
  if (!exporting()) showSplash();
  gAppState.updateThread = nullptr;

  // OpenCL, Vulkan and the library's OpenGL start-up stay one after another:
  // on a machine whose drivers all build on one copy of LLVM (pocl, lavapipe
  // and llvmpipe do) each driver's first use registers LLVM's targets
  // without a lock, and two at once can corrupt that registry. The CPU-speed
  // measurement and the steps above, which touch nothing of theirs, run
  // beside them.
  finishApiDetection();

  Probelux* plx = Probelux::getInstance();
  if (!plx->startupEx(1, 0, 0, 32, 32, 4, 6, true)) {
    if (gAppState.splashWindow) DestroyWindow(gAppState.splashWindow);
    gAppState.splashWindow = nullptr;
    const char* text = "Could not initialize Probelux. Spectrine startup failed. Bye!";
    gAppLog.print("%s", text);
    if (exporting()) {
      // Nobody is there to close a message box: report by exit code.
      std::fprintf(stderr, "%s\n", text);
      gAppLog.close();
      return kExitStartupFailed;
    }
    showErrorBox("%s", text);
    gAppLog.close();
    return kExitOk;
  }

  gAppState.gpuCount = static_cast<int>(plx->getNumGpus());
  logGpus(plx, gAppState.gpuCount);

  detectCUDA(&gAppState.cudaDevices, &gAppState.cudaDeviceCount, appLogLine);
  // From here on the 3D engine's own trace log is off.
  hvTraceMgr::getInstance()->disable();
  gAppState.physXVersion = plx->getPhysXVersion();

  // The CPU speed and the report built from it: an export waits for the
  // measurement here; the main dialog opens while it runs and takes them
  // over (StartupReport.h). Either way the report exists before shutdown.
  int exitCode = kExitOk;
  if (exporting()) {
    runCpuSpeedSteps();
    if (!runUnattendedExport()) exitCode = kExitExportFailed;
  } else {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
    runCpuSpeedSteps();
  }

  shutdown();
  return exitCode;
}
