#pragma once
// A top-level window shown on the display, as a demo's host window is, with
// a square client area for the engine's render window.

#include <windows.h>

class TestHostWindow {
public:
  TestHostWindow(const char* className, const char* title, int x, int y, int size) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc); // fails harmlessly when already registered
    hwnd = CreateWindowExA(0, className, title, WS_POPUP | WS_VISIBLE, x, y, size, size, nullptr, nullptr,
                           wc.hInstance, nullptr);
  }
  ~TestHostWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
  TestHostWindow(const TestHostWindow&) = delete;
  TestHostWindow& operator=(const TestHostWindow&) = delete;

  HWND hwnd = nullptr;
};
