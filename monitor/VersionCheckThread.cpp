/*
 * Asks the update check for a newer version and, if the user agrees, opens the download page
 * through the shell. The thread routine calls fetchOnlineVersion, which leaves the version and the
 * result in the two globals, and then builds its question from that version.
 */
#include "VersionCheckThread.h"

#include <shellapi.h>

#include <cstdio>

#include "VersionCheck.h"
#include "version.h"

int gOnlineVersion[4] = {0, 0, 0, 0};
int gVersionCheckResult = 0;

namespace {

const updatecheck::ProgramIdentity kOrvanta = {
    "orvanta",
    "Orvanta",
    {ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR, ORVANTA_VERSION_BUILD,
     ORVANTA_VERSION_REVISION}};

} // namespace

int fetchOnlineVersion() {
  gVersionCheckResult = updatecheck::checkOnline(kOrvanta, gOnlineVersion);
  return gVersionCheckResult;
}

void openWebPage(const std::string& address) {
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

DWORD WINAPI versionCheckThread(LPVOID) {
  if (fetchOnlineVersion() == updatecheck::kNewerOnline) {
    char text[256];
    snprintf(text, sizeof(text),
             "A new version is available online: %d.%d.%d.%d\n\r\n\rWould you like to open the "
             "download page?",
             gOnlineVersion[0], gOnlineVersion[1], gOnlineVersion[2], gOnlineVersion[3]);
    // The box has no owner and blocks just this thread, so the main window stays usable while it
    // is open.
    if (MessageBoxA(nullptr, text, "Orvanta", MB_YESNO) == IDYES)
      openWebPage(updatecheck::webPageAddress(kPageDownload));
  }
  return 0;
}
