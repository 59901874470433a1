// The main dialog of spectrine in the test's own process, opened while the
// CPU-speed measurement still runs (held by a scripted measurement): the
// dialog and its pages must not wait for it, and the steps that need the
// speed (the "Tools" page's field, the report) follow when it ends, or at
// once, waiting for it, when the "Tools" page is chosen first. Opened after a
// measurement that gave 0, it takes that result and measures nothing again.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "AppState.h"
#include "CpuSpeed.h"
#include "MainDialog.h"
#include "Probelux.h"
#include "Report.h"
#include "StartupReport.h"
#include "TestDriver.h"
#include "spectrine_page_tools_res.h"
#include "spectrine_res.h"

namespace {

const int32_t kScriptedMhz = 2675;
const DWORD kWatchdogMs = 5000;

HANDLE gRelease = nullptr;
volatile LONG gReleased = 0;

// The measurement, held until the test (or the watchdog) releases it.
int32_t __cdecl heldProbe() {
  WaitForSingleObject(gRelease, 30000);
  return kScriptedMhz;
}

void release() {
  InterlockedExchange(&gReleased, 1);
  SetEvent(gRelease);
}

// Releases the measurement after the given time, so that a dialog that
// waits for it ends up failing the case instead of hanging it.
DWORD WINAPI releaseLater(void* ms) {
  Sleep(static_cast<DWORD>(reinterpret_cast<INT_PTR>(ms)));
  release();
  return 0;
}

std::string toolsSpeedText() {
  char text[64] = "";
  GetDlgItemTextA(gAppState.toolsPage, IDC_TOOLS_CPU_SPEED, text, sizeof(text));
  return text;
}

bool reportShowsSpeed(const char* line) {
  const ReportBuffers& report = getReport();
  return report.built && report.fileText.length() &&
         std::string(report.fileText.text()).find(line) != std::string::npos;
}

bool reportShowsScriptedSpeed() { return reportShowsSpeed("- CPU Core Speed: 2675 MHz"); }

// The library started as WinMain starts it, the measurement held, and the
// main dialog opened modeless on it; the watchdog releases the measurement
// after kWatchdogMs.
class MainDialogWhileMeasuring : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(initAppDefaults());
    gAppState.hInstance = GetModuleHandleA(nullptr);
    gAppState.onlineCheckEnabled = 0;
    InitCommonControls();
    plx = Probelux::getInstance();
    ASSERT_TRUE(plx->startupEx(1, 0, 0, 32, 32, 4, 6, true));
    gRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    setCpuSpeedProbe(heldProbe);
    Probelux::startCpuSpeedMeasurement();
    watchdog = CreateThread(nullptr, 0, releaseLater, reinterpret_cast<void*>(INT_PTR(kWatchdogMs)), 0, nullptr);

    dialog = CreateDialogParamA(gAppState.hInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
    openedWhileMeasuring = gReleased == 0;
    ASSERT_NE(dialog, nullptr);
  }
  void TearDown() override {
    release();
    if (watchdog) {
      WaitForSingleObject(watchdog, INFINITE);
      CloseHandle(watchdog);
    }
    if (dialog) DestroyWindow(dialog);
    runCpuSpeedSteps();
    plx->shutdown();
    setCpuSpeedProbe(nullptr);
    CloseHandle(gRelease);
  }

  Probelux* plx = nullptr;
  HANDLE watchdog = nullptr;
  HWND dialog = nullptr;
  bool openedWhileMeasuring = false;
};

} // namespace

TEST_F(MainDialogWhileMeasuring, OpensWithItsPagesAndTakesTheSpeedWhenTheMeasurementEnds) {
  EXPECT_TRUE(openedWhileMeasuring) << "the main dialog waited for the measurement";
  ASSERT_NE(gAppState.toolsPage, nullptr);
  ASSERT_NE(gAppState.gpuPage, nullptr);
  EXPECT_FALSE(cpuSpeedStepsDone());
  EXPECT_EQ(toolsSpeedText(), "") << "a speed shown before it was measured";
  EXPECT_FALSE(getReport().built);

  // Nothing asks: the dialog takes the result itself once it is there.
  testdrv::pause(200);
  EXPECT_FALSE(cpuSpeedStepsDone());
  release();
  for (int i = 0; i < 100 && !cpuSpeedStepsDone(); ++i) testdrv::pause(50);
  EXPECT_TRUE(cpuSpeedStepsDone());
  EXPECT_EQ(gAppState.cpuSpeedMhz, kScriptedMhz);
  EXPECT_EQ(toolsSpeedText(), "2675 MHz");
  EXPECT_TRUE(reportShowsScriptedSpeed());
}

TEST_F(MainDialogWhileMeasuring, TheToolsPageChosenEarlyWaitsForTheSpeed) {
  EXPECT_TRUE(openedWhileMeasuring) << "the main dialog waited for the measurement";
  HWND tab = GetDlgItem(dialog, IDC_MAIN_TAB);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(toolsSpeedText(), "");

  // "Tools" is the seventh tab. The measurement ends 300 ms later.
  HANDLE releaser = CreateThread(nullptr, 0, releaseLater, reinterpret_cast<void*>(INT_PTR(300)), 0, nullptr);
  SendMessageA(tab, TCM_SETCURSEL, 6, 0);
  NMHDR change = {tab, static_cast<UINT_PTR>(IDC_MAIN_TAB), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(dialog, WM_NOTIFY, IDC_MAIN_TAB, reinterpret_cast<LPARAM>(&change));
  // Shown only once it had its speed.
  EXPECT_TRUE(IsWindowVisible(gAppState.toolsPage));
  EXPECT_EQ(toolsSpeedText(), "2675 MHz");
  EXPECT_TRUE(cpuSpeedStepsDone());
  EXPECT_TRUE(reportShowsScriptedSpeed());
  WaitForSingleObject(releaser, INFINITE);
  CloseHandle(releaser);
}

namespace {

volatile LONG gMeasurements = 0;

// A measurement that could not count anything.
int32_t __cdecl failedProbe() {
  InterlockedIncrement(&gMeasurements);
  return 0;
}

} // namespace

TEST(MainDialogAfterAFailedMeasurement, TakesTheKeptZeroWithoutMeasuringAgain) {
  ASSERT_TRUE(initAppDefaults());
  gAppState.hInstance = GetModuleHandleA(nullptr);
  gAppState.onlineCheckEnabled = 0;
  InitCommonControls();
  Probelux* plx = Probelux::getInstance();
  ASSERT_TRUE(plx->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  setCpuSpeedProbe(failedProbe);
  Probelux::startCpuSpeedMeasurement();
  for (int i = 0; i < 500 && !Probelux::isCpuSpeedMeasured(); ++i) Sleep(10);
  ASSERT_TRUE(Probelux::isCpuSpeedMeasured());

  // The "Tools" page, made with the dialog, shows the 0 at once; the
  // dialog's handler of the measurement's end follows.
  HWND dialog = CreateDialogParamA(gAppState.hInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  for (int i = 0; i < 100 && !cpuSpeedStepsDone(); ++i) testdrv::pause(50);
  EXPECT_TRUE(cpuSpeedStepsDone());
  EXPECT_EQ(gMeasurements, 1) << "measured again on the dialog's thread";
  EXPECT_EQ(gAppState.cpuSpeedMhz, 0);
  EXPECT_EQ(toolsSpeedText(), "0 MHz");
  EXPECT_TRUE(reportShowsSpeed("- CPU Core Speed: 0 MHz"));

  DestroyWindow(dialog);
  plx->shutdown();
  setCpuSpeedProbe(nullptr);
}
