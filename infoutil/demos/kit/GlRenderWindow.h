#pragma once
// The renderer kit's OpenGL drawing surface: turns a demo's host window into
// an OpenGL window with a context of a requested version, made current on the
// thread that creates it. One per demo thread; never handed to another thread.

#include <windows.h>

#include <cstdint>

// Requested OpenGL version of GlRenderWindow::create.
enum GlVersionCode {
  GL_VERSION_CODE_2_0,
  GL_VERSION_CODE_3_0,
  GL_VERSION_CODE_3_1,
  GL_VERSION_CODE_3_2,  // OpenGL 3 and OpenCL demos
  GL_VERSION_CODE_4_0,  // tessellation demo
  GL_VERSION_CODE_4_1,
  GL_VERSION_CODE_COUNT
};

// Major and minor version of a code; false for a code outside the table.
bool glVersionOfCode(int code, int* major, int* minor);

// One attempt of the versioned-context descent.
struct GlContextAttempt {
  int major;
  int minor;      // -1: an ordinary (unversioned) context
  bool compatibilityProfile;
};

// The attempts made for a requested version, in order: the minor versions
// from the requested one down to 0 with the compatibility profile, the same
// without a profile, then an ordinary context. Writes at most maxAttempts and
// returns how many there are.
int glContextDescent(int major, int minor, GlContextAttempt* attempts, int maxAttempts);

class GlRenderWindow {
public:
  GlRenderWindow() = default;
  // Releases nothing: call destroy() first.
  ~GlRenderWindow() = default;
  GlRenderWindow(const GlRenderWindow&) = delete;
  GlRenderWindow& operator=(const GlRenderWindow&) = delete;

  // Stores the size and code; for a code outside the table does nothing more
  // and returns `created` unchanged. Otherwise creates and initialises the
  // context (current on the calling thread) and returns whether it worked.
  bool create(HWND window, int w, int h, int samples, int code);
  bool initialize(HWND window, int w, int h, int samples, int major, int minor);
  bool createContext(HWND window, int samples, int major, int minor);
  // Pixel format number of the first qualifying format with the requested
  // sample count (or the most samples below it); 0 when there is none.
  int findMultisamplePixelFormat(int samples);
  bool loadExtensions();
  bool makeCurrent();
  bool swapBuffers();
  void destroy();
  void deleteContext();

  HDC deviceContext = nullptr;
  HGLRC glContext = nullptr;
  int32_t width = 0, height = 0;
  uint8_t created = 0;
  uint8_t current = 0;
  int32_t versionCode = 0;

private:
  HWND m_window = nullptr;  // for ReleaseDC
};
