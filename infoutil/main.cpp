#include <windows.h>
#include <commctrl.h>

#include "Probelux.h"
#include "spectrine_res.h"
#include "version.h"

static INT_PTR CALLBACK mainDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    SetWindowTextA(dlg, "Spectrine " SPECTRINE_VERSION_STRING);
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dlg, 0);
      return TRUE;
    }
    break;
  case WM_CLOSE:
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);

  Probelux* plx = Probelux::getInstance();
  if (!plx->startupEx(1, 0, 0, 32, 32, 4, 6, true)) {
    MessageBoxA(nullptr, "GPU monitoring library start-up failed.", "Spectrine Error",
                MB_OK | MB_ICONERROR);
    return 1;
  }
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
  plx->shutdown();
  return 0;
}
