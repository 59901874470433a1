#include <windows.h>

#include "Probelux.h"
#include "version.h"

static const wchar_t kWindowClass[] = L"ORVW";

static LRESULT CALLBACK mainWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCmd) {
  Probelux* plx = Probelux::getInstance();
  if (!plx->startupEx(1, 0, 0, 32, 32, 4, 6, true)) {
    MessageBoxW(nullptr, L"GPU monitoring library start-up failed.", L"Orvanta",
                MB_OK | MB_ICONERROR);
    return 1;
  }

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = mainWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  HWND wnd = CreateWindowExW(0, kWindowClass, L"Orvanta " ORVANTA_VERSION_STRING,
                             WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                             nullptr, nullptr, instance, nullptr);
  ShowWindow(wnd, showCmd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  plx->shutdown();
  return 0;
}
