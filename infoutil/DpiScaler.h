#pragma once
// Scales 96-DPI layout values to the screen's DPI.

#include <windows.h>

class DpiScaler {
public:
  int scaleX(int v) {
    ensureReady();
    return MulDiv(v, m_dpiX, 96);
  }
  int scaleY(int v) {
    ensureReady();
    return MulDiv(v, m_dpiY, 96);
  }
  // For tests: the DPI values to scale with, instead of the screen's.
  void setDpi(int dpiX, int dpiY) {
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_ready = true;
  }

private:
  void ensureReady() {
    if (m_ready) return;
    // Read once; when the screen DC cannot be had the values stay 96.
    if (HDC dc = GetDC(nullptr)) {
      m_dpiX = GetDeviceCaps(dc, LOGPIXELSX);
      m_dpiY = GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(nullptr, dc);
    }
    m_ready = true;
  }

  bool m_ready = false;
  int m_dpiX = 96;
  int m_dpiY = 96;
};
