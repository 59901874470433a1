#pragma once
// An OpenGL context on a window of the host's, made current on the calling
// thread.

#include <windows.h>

#include <string>

namespace vors {

struct GlContextRequest {
  int major = 1, minor = 1;
  bool core = false;  // core profile; needs 3.2 or later
  int samples = 0;    // MSAA samples per pixel, 0: none
};

class GlContext {
public:
  GlContext() = default;
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // False with the reason in error; nothing is left current then.
  bool create(HWND window, const GlContextRequest& request, std::string& error);
  void destroy();
  void swap();

  int samples() const { return m_samples; }

private:
  HWND m_window = nullptr;
  HDC m_dc = nullptr;
  HGLRC m_rc = nullptr;
  int m_samples = 0;
};

// The version of the current context, from GL_VERSION.
void currentGlVersion(int& major, int& minor);
// Whether the current context offers the extension.
bool currentGlHasExtension(const char* name);

} // namespace vors
