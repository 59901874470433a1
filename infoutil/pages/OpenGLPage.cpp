#include "Pages.h"

// The page's frame; its content joins here.
INT_PTR CALLBACK openglPageProc(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

void updateOpenGLMemoryLine() {}
