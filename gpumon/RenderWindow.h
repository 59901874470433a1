#pragma once
// The library's hidden OpenGL window and its context record. The context is
// created with the newest profile the driver grants and stays current on the
// start-up thread until shutdown.
#include <cstdint>

#include "HardwareCaps.h"

#include <windows.h>

// One multisample pixel format (owned by HardwareCaps::mMsaaFormats).
struct MsaaFormat {
  int32_t pixelFormat;
  int32_t samples;
};

struct RenderWindowContext {
  HardwareCaps mHardwareCaps;
  int32_t colorBits = 32;
  int32_t depthBits = 24;
  int32_t stencilBits = 8;
  int32_t samples = 0;          // -1 = the most samples found
  HWND window = nullptr;        // given to initialize
  HWND windowInUse = nullptr;
  HDC deviceContext = nullptr;
  HGLRC renderContext = nullptr;
  bool keepDeviceContext = false;  // releasing the GL context leaves the DC alone
};

// Reads the current context's OpenGL version. False when GL_VERSION is null.
bool getOpenGLVersion(int* major, int* minor);

// Context attribute lists tried in order for a request of (major, minor):
// the requested profile (debug or not), lower minors, major-1.3 and down, then
// the plain version list. Exposed so the fallback order can be checked.
struct GLContextAttempt {
  int attribs[9];  // ends with 0
};
int buildContextAttempts(int major, int minor, bool debug, GLContextAttempt* out, int maxOut);

// Index of the multisample record to use for a wanted sample count (-1 = the
// most), or -1 when none applies.
int chooseMsaaRecord(const ItemList& formats, int wantedSamples);

namespace Probeluxnm {

class RenderWindow {
public:
  RenderWindow();
  virtual ~RenderWindow();
  RenderWindow(const RenderWindow&) = delete;
  RenderWindow& operator=(const RenderWindow&) = delete;

  bool initialize(HWND window, int colorBits, int depthBits, int stencilBits, int samples,
                  int glMajor, int glMinor, bool debug);
  bool initializeGLContextWin32(bool debug);
  bool probeMsaaPixelFormats();
  bool releaseGLContext();
  bool cleanup();
  bool isGLVersionAtLeast(int major, int minor) const;
  int getAmdGpuMemory(int gpuIndex);

  // OpenGL reading steps (GL capability module), run in this order.
  bool buildOpenGLExtensionsList();
  bool buildOpenGLSpirvExtensionsList();
  bool detectOpenGLApiVersion();
  bool initOpenGLRendererData();
  bool readOpenGLCaps();

  RenderWindowContext* m_pRWCtx;
  int32_t m_requestedMajor = 2;
  int32_t m_requestedMinor = 1;
  bool m_nvxGpuMemoryInfo = false;  // "GL_NVX_gpu_memory_info" listed
  int32_t m_amdTotalMemoryKB = -1;  // -1 = not asked yet

private:
  void buildMsaaList(HDC dc);
};

}  // namespace Probeluxnm

// HardwareCaps of the current render window, or null when there is none
// (before getInstance and after shutdown).
inline HardwareCaps* getCurrentHardwareCaps() {
  Probeluxnm::RenderWindow* rw = gGlobals.mCurrentRenderWindow;
  return (rw && rw->m_pRWCtx) ? &rw->m_pRWCtx->mHardwareCaps : nullptr;
}
