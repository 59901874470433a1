/*
 * Puts an OpenGL context of a requested version on the host's window and takes it away again.
 * create first probes through a hidden window with a legacy context, because WGL extension
 * functions can be looked up only while a context is current. With those it picks a pixel format,
 * creates the real context, makes it current, loads GLEW and compares the version reached with the
 * one requested. The query functions at the end read whatever context is current on the calling
 * thread, so they belong after a successful create.
 */
#include "GlContext.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstdio>
#include <cstring>

namespace vors {

namespace {

// The WGL entry points for pixel formats with samples and for versioned
// contexts, read through a throw-away window and legacy context.
struct WglEntries {
  PFNWGLCHOOSEPIXELFORMATARBPROC choosePixelFormat = nullptr;
  // Null when the driver lacks it; create then refuses requests for major version 3 or above.
  PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = nullptr;
  int offeredMajor = 0, offeredMinor = 0;  // version of a legacy context
};

const char kProbeClass[] = "VORS_GLProbe";

// Shared by the probe window and the fallback path; ChoosePixelFormat treats these values as
// wishes and returns the nearest match.
PIXELFORMATDESCRIPTOR basicFormat() {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// True means a legacy context could be made current; either entry point may still be null.
bool readWglEntries(WglEntries& out) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = kProbeClass;
  RegisterClassA(&wc);  // already registered by an earlier demo: fine
  HWND wnd = CreateWindowA(kProbeClass, "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, instance, nullptr);
  if (!wnd) return false;
  HDC dc = GetDC(wnd);
  // A window takes a pixel format once, so probing on the host's window would fix its format too
  // early.
  PIXELFORMATDESCRIPTOR pfd = basicFormat();
  int format = ChoosePixelFormat(dc, &pfd);
  HGLRC rc = nullptr;
  if (format && SetPixelFormat(dc, format, &pfd)) rc = wglCreateContext(dc);
  bool ok = rc && wglMakeCurrent(dc, rc);
  if (ok) {
    out.choosePixelFormat = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
    out.createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version) std::sscanf(version, "%d.%d", &out.offeredMajor, &out.offeredMinor);
    wglMakeCurrent(nullptr, nullptr);
  }
  if (rc) wglDeleteContext(rc);
  ReleaseDC(wnd, dc);
  DestroyWindow(wnd);
  return ok;
}

// Returns a format index, 0 on failure. gotSamples stays 0 unless the multisample query finds a
// match.
int chooseFormat(HDC dc, const WglEntries& wgl, int samples, int& gotSamples) {
  gotSamples = 0;
  if (samples > 0 && wgl.choosePixelFormat) {
    const int attribs[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1,
                           WGL_DOUBLE_BUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                           WGL_COLOR_BITS_ARB, 32, WGL_DEPTH_BITS_ARB, 24,
                           WGL_STENCIL_BITS_ARB, 8, WGL_SAMPLE_BUFFERS_ARB, 1,
                           WGL_SAMPLES_ARB, samples, 0};
    int format = 0;
    UINT count = 0;
    // The query can succeed and still match nothing, hence the test of count.
    if (wgl.choosePixelFormat(dc, attribs, nullptr, 1, &format, &count) && count > 0) {
      gotSamples = samples;
      return format;
    }
  }
  PIXELFORMATDESCRIPTOR pfd = basicFormat();
  return ChoosePixelFormat(dc, &pfd);
}

} // namespace

GlContext::~GlContext() { destroy(); }

bool GlContext::create(HWND window, const GlContextRequest& request, std::string& error) {
  char text[256];
  WglEntries wgl;
  if (!window || !IsWindow(window)) {
    error = "no window to render into";
    return false;
  }
  if (!readWglEntries(wgl)) {
    error = "OpenGL is not available";
    return false;
  }
  m_window = window;
  m_dc = GetDC(window);
  // A window that already has a pixel format keeps it, so the requested sample count has no effect
  // there.
  if (GetPixelFormat(m_dc) == 0) {
    int format = chooseFormat(m_dc, wgl, request.samples, m_samples);
    PIXELFORMATDESCRIPTOR pfd = {};
    DescribePixelFormat(m_dc, format, sizeof(pfd), &pfd);
    if (!format || !SetPixelFormat(m_dc, format, &pfd)) {
      error = "no pixel format for the window";
      destroy();
      return false;
    }
  }
  // Requests such as 2.1 take the legacy call, which accepts no version; the comparison further
  // down decides whether the result suffices.
  bool versioned = request.major >= 3;
  if (versioned) {
    if (!wgl.createContextAttribs) {
      error = "the driver cannot create versioned contexts";
      destroy();
      return false;
    }
    const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, request.major,
                           WGL_CONTEXT_MINOR_VERSION_ARB, request.minor,
                           WGL_CONTEXT_PROFILE_MASK_ARB,
                           request.core ? WGL_CONTEXT_CORE_PROFILE_BIT_ARB
                                        : WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                           0};
    m_rc = wgl.createContextAttribs(m_dc, nullptr, attribs);
  } else {
    m_rc = wglCreateContext(m_dc);
  }
  if (!m_rc) {
    std::snprintf(text, sizeof(text), "requires OpenGL %d.%d, which the driver does not offer (it offers %d.%d)",
                  request.major, request.minor, wgl.offeredMajor, wgl.offeredMinor);
    error = text;
    destroy();
    return false;
  }
  if (!wglMakeCurrent(m_dc, m_rc)) {
    error = "the OpenGL context cannot be made current";
    destroy();
    return false;
  }
  // GLEW needs a current context, and this flag makes it load entry points in core profiles, where
  // the old extension string is gone.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    error = "the OpenGL entry points cannot be read";
    destroy();
    return false;
  }
  // glewInit can leave an error behind in a core context; drained here, it cannot be mistaken for
  // a later set-up error.
  while (glGetError() != GL_NO_ERROR) {
  }
  int major = 0, minor = 0;
  currentGlVersion(major, minor);
  // Versions are compared as two-digit numbers: a 3.2 request (32) accepts a 4.6 context (46).
  if (major * 10 + minor < request.major * 10 + request.minor) {
    std::snprintf(text, sizeof(text), "requires OpenGL %d.%d, the context gives %d.%d", request.major,
                  request.minor, major, minor);
    error = text;
    destroy();
    return false;
  }
  // Frames as fast as they come: the demos are benchmarks.
  if (WGLEW_EXT_swap_control) wglSwapIntervalEXT(0);
  return true;
}

// Can be called repeatedly, since handles are nulled. The rendering context goes before the device
// context it was made on.
void GlContext::destroy() {
  if (m_rc) {
    if (wglGetCurrentContext() == m_rc) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_rc);
    m_rc = nullptr;
  }
  if (m_dc) {
    ReleaseDC(m_window, m_dc);
    m_dc = nullptr;
  }
  m_window = nullptr;
}

void GlContext::swap() {
  if (m_dc) SwapBuffers(m_dc);
}

void currentGlVersion(int& major, int& minor) {
  // Both stay 0 when no version string is available, which fails any real version requirement.
  major = minor = 0;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version) std::sscanf(version, "%d.%d", &major, &minor);
}

bool currentGlHasExtension(const char* name) {
  GLint count = 0;
  // Core profiles list extensions by index; the single string below serves older contexts.
  if (glGetStringi) {
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (ext && std::strcmp(ext, name) == 0) return true;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    if (count > 0) return false;
  }
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  size_t len = std::strlen(name);
  // Matches whole words, as one name can begin another: GL_EXT_texture must not be found inside
  // GL_EXT_texture3D.
  for (const char* p = all; p && (p = std::strstr(p, name)) != nullptr; p += len)
    if ((p == all || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) return true;
  return false;
}

} // namespace vors
