#pragma once
// The main dialog with its seven tab pages, and the start-up splash.

#include <windows.h>

INT_PTR CALLBACK mainDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK splashDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// The tab pages, in tab order, with the code each tab item carries.
struct TabPageInfo {
  const char* text;
  int code;
  int dialogId;
};
extern const TabPageInfo kTabPages[7];
