#pragma once
// orvanta's update check: once per start, in the background.

#include <windows.h>

#include <string>

// The online version read by the last check (a.b.c.d) and its result: 1 newer
// version online, 0 not newer, -1 failure. Only the check thread writes them.
extern int gOnlineVersion[4];
extern int gVersionCheckResult;

// Runs the check synchronously; fills gOnlineVersion when a version was read.
int fetchOnlineVersion();

// Thread routine: when a newer version is online, asks in a Yes/No box
// whether to open the download page. Failures show and log nothing.
DWORD WINAPI versionCheckThread(LPVOID);

// Opens a web address with the shell's "open" verb in a normal window.
void openWebPage(const std::string& address);

// Pages of the maker's site (see updatecheck::webPageAddress).
enum OrvantaWebPage : int {
  kPageHomepage = 500,
  kPageDownload = 501,
  kPageLibrary = 502,
  kPageOtherSoftware = 511,
};
