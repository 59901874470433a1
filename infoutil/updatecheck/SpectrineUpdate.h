#pragma once
// spectrine's update check: the start-up thread, the on-demand check and the
// result dialog (dialog 140, in updatecheck.rc, which spectrine compiles in).

#include <windows.h>

#include <string>

// Result and version of the last check. updateResult: 1 newer version online,
// 0 not newer, -1 failure; onlineVersion stays as it was when no version was
// read. Written by whichever check ran last.
struct UpdateCheckState {
  int onlineVersion[4];
  int updateResult;
};
UpdateCheckState updateCheckState();

// Runs the check synchronously, stores and returns its result.
int checkOnlineVersion();

// Thread routine of the start-up check: logs, checks, and when a newer
// version is online shows dialog 140 without owner. Exit code 0.
DWORD WINAPI updateCheckThread(LPVOID);

// Dialog procedure of dialog 140; shows the stored result.
INT_PTR CALLBACK updateDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows dialog 140 modally with the stored result.
INT_PTR showUpdateDialog(HWND owner);

// "Unable to connect to <host>. Check for update failed."
std::string updateFailureText();

// Where the thread's log lines go (spectrine's log); none until set.
using UpdateLogFn = void(__cdecl*)(const char* line);
void setUpdateCheckLog(UpdateLogFn fn);
