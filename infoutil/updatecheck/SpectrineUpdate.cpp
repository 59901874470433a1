/*
 * Runs spectrine's update check and presents the outcome in the log and in a dialog.
 * checkOnlineVersion does the network work and publishes version and result together in gState;
 * the log thread and the dialog procedure read them back as a copy through updateCheckState. The
 * dialog does no check of its own, so a check has to finish before it opens for its text to
 * reflect one.
 */
#include "SpectrineUpdate.h"

#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <mutex>

#include "VersionCheck.h"
#include "updatecheck_res.h"
#include "version.h"

namespace {

const updatecheck::ProgramIdentity kSpectrine = {
    "spectrine",
    "Spectrine",
    {SPECTRINE_VERSION_MAJOR, SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD,
     SPECTRINE_VERSION_REVISION}};

// Page of the maker's site that leads to spectrine's download.
constexpr int kDownloadPage = 401;

// The start-up thread and the page's button may both check; each result is
// stored whole and the last one wins.
std::mutex gStateLock;
// The initial result 0 is the same value as "not newer", so the state alone does not tell whether
// a check has run.
UpdateCheckState gState = {{0, 0, 0, 0}, 0};
std::atomic<UpdateLogFn> gLog{nullptr};

void logLine(const char* line) {
  // Loaded once, so a change of gLog between the test and the call cannot lead to a call through
  // null.
  UpdateLogFn fn = gLog.load();
  if (fn) fn(line);
}

} // namespace

UpdateCheckState updateCheckState() {
  std::lock_guard<std::mutex> lock(gStateLock);
  return gState;
}

// The function is called on whichever thread logs, which for the start-up check is not the thread
// that set it.
void setUpdateCheckLog(UpdateLogFn fn) { gLog = fn; }

std::string updateFailureText() {
  return std::string("Unable to connect to ") + updatecheck::updateHost() +
         ". Check for update failed.";
}

int checkOnlineVersion() {
  int version[4];
  {
    // Starts from the stored version, so whatever checkOnline leaves untouched is written back
    // unchanged. The lock is released before the network call, which can wait for seconds, so
    // readers of the state are not held up.
    std::lock_guard<std::mutex> lock(gStateLock);
    memcpy(version, gState.onlineVersion, sizeof(version));
  }
  int result = updatecheck::checkOnline(kSpectrine, version);
  std::lock_guard<std::mutex> lock(gStateLock);
  memcpy(gState.onlineVersion, version, sizeof(version));
  gState.updateResult = result;
  return result;
}

DWORD WINAPI updateCheckThread(LPVOID) {
  logLine("Checking for new version...");
  int result = checkOnlineVersion();
  UpdateCheckState s = updateCheckState();
  char line[256];
  if (result == updatecheck::kNotNewer) {
    snprintf(line, sizeof(line), "Your version of %s is up to date", "Spectrine");
    logLine(line);
  } else if (result == updatecheck::kNewerOnline) {
    snprintf(line, sizeof(line), "A new version is available online: %d.%d.%d.%d",
             s.onlineVersion[0], s.onlineVersion[1], s.onlineVersion[2], s.onlineVersion[3]);
    logLine(line);
    // Modal: the thread stays here until the user closes the dialog, and only then returns.
    showUpdateDialog(nullptr);
  } else {
    logLine(updateFailureText().c_str());
  }
  return 0;
}

INT_PTR CALLBACK updateDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG: {
    char text[256];
    snprintf(text, sizeof(text), "%s - Check for update", "Spectrine");
    SetWindowTextA(dlg, text);
    UpdateCheckState s = updateCheckState();
    // Here 1 means newer, 0 not newer and anything negative a failed check.
    if (s.updateResult >= 1)
      snprintf(text, sizeof(text), "A newer version is available: %d.%d.%d.%d", s.onlineVersion[0],
               s.onlineVersion[1], s.onlineVersion[2], s.onlineVersion[3]);
    else if (s.updateResult == 0)
      snprintf(text, sizeof(text), "Your version is up to date! ");
    else
      snprintf(text, sizeof(text), "%s", updateFailureText().c_str());
    SetDlgItemTextA(dlg, IDC_UPDATE_TEXT, text);
    // TRUE lets Windows give the focus to the dialog's default control.
    return TRUE;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      // The button's identifier becomes the return value of showUpdateDialog.
      EndDialog(dlg, LOWORD(wParam));
      return TRUE;
    case IDC_UPDATE_DOWNLOAD:
      // Opens the page in the default browser and leaves the dialog open.
      ShellExecuteA(nullptr, "open", updatecheck::webPageAddress(kDownloadPage).c_str(), nullptr,
                    nullptr, SW_SHOWNORMAL);
      return TRUE;
    }
    break;
  }
  return FALSE;
}

INT_PTR showUpdateDialog(HWND owner) {
  // A null module name means the running executable, so the dialog resource must be linked into it
  // and not into a DLL.
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_UPDATE_CHECK), owner,
                         updateDialogProc, 0);
}
