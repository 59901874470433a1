/*
 * Gives a window an OpenGL context and leaves it current with depth testing and back-face culling
 * on. create() turns a version code into numbers, and initialize() then creates the context, loads
 * GLEW and sets the starting state, in that order because each step needs the one before. WGL
 * extension functions can only be looked up while some context is current, so a plain context
 * always comes first and may then be replaced by a versioned one. All calls belong on the thread
 * that owns the context.
 */
#include "GlRenderWindow.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstring>

#include "AppLog.h"

namespace {

// Indexed by the version code, so the order of the rows is part of the interface.
const struct {
  int major, minor;
} kVersionCodes[GL_VERSION_CODE_COUNT] = {{2, 0}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}};

typedef const char*(WINAPI* GetExtensionsStringArbFn)(HDC);
typedef HGLRC(WINAPI* CreateContextAttribsArbFn)(HDC, HGLRC, const int*);
typedef BOOL(WINAPI* GetPixelFormatAttribivArbFn)(HDC, int, int, UINT, const int*, int*);
typedef BOOL(WINAPI* SwapIntervalExtFn)(int);

// wglGetProcAddress finds nothing unless a context is current, so callers must have made one
// current and must test the result for null.
template <typename Fn>
Fn wglEntry(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

bool hasWglExtension(HDC dc, const char* name) {
  auto getExtensions = wglEntry<GetExtensionsStringArbFn>("wglGetExtensionsStringARB");
  const char* list = getExtensions ? getExtensions(dc) : nullptr;
  if (!list) return false;
  const size_t n = std::strlen(name);
  // Only whole words count, since one extension name can begin another: WGL_ARB_create_context is
  // also the start of WGL_ARB_create_context_profile.
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

PIXELFORMATDESCRIPTOR ordinaryPixelFormat(BYTE depthBits) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = depthBits;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

LRESULT CALLBACK probeWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

}  // namespace

// An unknown code leaves both outputs untouched.
bool glVersionOfCode(int code, int* major, int* minor) {
  if (code < 0 || code >= GL_VERSION_CODE_COUNT) return false;
  *major = kVersionCodes[code].major;
  *minor = kVersionCodes[code].minor;
  return true;
}

// Lists the versions to try, best first. For 3.2 these are 3.2, 3.1 and 3.0 with the compatibility
// profile, the same three without a profile, and a last entry with minor -1 that stands for a
// plain context: 7 in all. The result counts every attempt, even those that did not fit into the
// array.
int glContextDescent(int major, int minor, GlContextAttempt* attempts, int maxAttempts) {
  int n = 0;
  auto add = [&](int ma, int mi, bool compat) {
    if (n < maxAttempts) attempts[n] = GlContextAttempt{ma, mi, compat};
    ++n;
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int m = minor; m >= 0; --m) add(major, m, pass == 0);
  add(0, -1, false);
  return n;
}

bool GlRenderWindow::create(HWND window, int w, int h, int samples, int code) {
  width = w;
  height = h;
  versionCode = code;
  int major = 0, minor = 0;
  // With an unknown code no context is touched, and the result tells whether an earlier call made
  // one.
  if (!glVersionOfCode(code, &major, &minor)) return created != 0;
  created = initialize(window, w, h, samples, major, minor) ? 1 : 0;
  return created != 0;
}

bool GlRenderWindow::initialize(HWND window, int w, int h, int samples, int major, int minor) {
  if (!createContext(window, samples, major, minor)) return false;
  loadExtensions();
  // glGetError hands out one recorded error per call, so two reads clear up to two that glewInit
  // may have left behind.
  for (int i = 0; i < 2; ++i) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) gAppLog.print("Halvrend - OpenGL error has occured: %d", static_cast<int>(error));
  }
  glViewport(0, 0, w, h);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  // GL_LEQUAL lets a further pass over the same geometry through at equal depth, so it can blend
  // onto the first.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // An interval of 0 swaps without waiting for the vertical retrace; a driver without the
  // extension yields null and keeps its default.
  if (auto swapInterval = wglEntry<SwapIntervalExtFn>("wglSwapIntervalEXT")) swapInterval(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

bool GlRenderWindow::createContext(HWND window, int samples, int major, int minor) {
  m_window = window;
  // Has to run before SetPixelFormat below, because a window's pixel format can be set only once.
  // 0 means that no multisampled format was found and an ordinary one is chosen instead.
  int format = samples != 0 ? findMultisamplePixelFormat(samples) : 0;
  const bool multisampled = format != 0;
  deviceContext = GetDC(window);
  if (!deviceContext) return false;
  PIXELFORMATDESCRIPTOR pfd = ordinaryPixelFormat(24);
  if (!format) format = ChoosePixelFormat(deviceContext, &pfd);
  if (!format) return false;
  if (!SetPixelFormat(deviceContext, format, &pfd)) return false;
  glContext = wglCreateContext(deviceContext);
  if (!glContext || !wglMakeCurrent(deviceContext, glContext)) return false;
  current = 1;

  auto createAttribs = wglEntry<CreateContextAttribsArbFn>("wglCreateContextAttribsARB");
  const bool versioned = createAttribs && hasWglExtension(deviceContext, "WGL_ARB_create_context");
  // Versions below 3 keep the plain context, and so do drivers that cannot create versioned ones.
  if (major >= 3 && versioned) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(glContext);
    glContext = nullptr;
    current = 0;
    GlContextAttempt attempts[16];
    const int count = glContextDescent(major, minor, attempts, 16);
    // Ends at the first context that can be created. The longest list from the version table has 7
    // entries, so 16 slots are enough.
    for (int i = 0; i < count && i < 16 && !glContext; ++i) {
      const GlContextAttempt& a = attempts[i];
      if (a.minor < 0) {
        glContext = wglCreateContext(deviceContext);
      } else if (a.compatibilityProfile) {
        const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, a.major, WGL_CONTEXT_MINOR_VERSION_ARB, a.minor,
                               WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0};
        glContext = createAttribs(deviceContext, nullptr, attribs);
      } else {
        const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, a.major, WGL_CONTEXT_MINOR_VERSION_ARB, a.minor, 0};
        glContext = createAttribs(deviceContext, nullptr, attribs);
      }
    }
    if (!glContext || !wglMakeCurrent(deviceContext, glContext)) return false;
    current = 1;
  }
  if (multisampled) glEnable(GL_MULTISAMPLE);
  return true;
}

// Looks for a multisampled format on a throwaway window, which spares the real one its single
// SetPixelFormat. Returns the format's number, or 0 when nothing qualifies or a step fails.
int GlRenderWindow::findMultisamplePixelFormat(int samples) {
  const char* kClass = "_DummyRW";
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = probeWindowProc;
  wc.hInstance = module;
  wc.lpszClassName = kClass;
  // Registration fails if the class already exists; the window can still be made from it, and the
  // class is then not unregistered below.
  const bool registered = RegisterClassA(&wc) != 0;
  HWND probe = CreateWindowExA(0, kClass, kClass, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 100, 100,
                               nullptr, nullptr, module, nullptr);
  HDC dc = probe ? GetDC(probe) : nullptr;
  HGLRC rc = nullptr;
  int best = 0;
  if (dc) {
    PIXELFORMATDESCRIPTOR pfd = ordinaryPixelFormat(32);
    int format = ChoosePixelFormat(dc, &pfd);
    if (format && SetPixelFormat(dc, format, &pfd)) rc = wglCreateContext(dc);
  }
  if (rc && wglMakeCurrent(dc, rc)) {
    auto getAttribs = wglEntry<GetPixelFormatAttribivArbFn>("wglGetPixelFormatAttribivARB");
    if (getAttribs && hasWglExtension(dc, "WGL_ARB_pixel_format") && hasWglExtension(dc, "WGL_ARB_multisample")) {
      // This query asks for the number of formats, which then bounds the loop; formats are
      // numbered from 1.
      int countAttrib = WGL_NUMBER_PIXEL_FORMATS_ARB, count = 0;
      if (getAttribs(dc, 1, 0, 1, &countAttrib, &count) && count > 0) {
        // v is filled in the order of these names, so the indices in the test below depend on it.
        const int names[10] = {WGL_SUPPORT_OPENGL_ARB, WGL_ACCELERATION_ARB, WGL_DRAW_TO_WINDOW_ARB,
                               WGL_DOUBLE_BUFFER_ARB,  WGL_PIXEL_TYPE_ARB,   WGL_DEPTH_BITS_ARB,
                               WGL_STENCIL_BITS_ARB,   WGL_SAMPLE_BUFFERS_ARB, WGL_SAMPLES_ARB,
                               WGL_COLOR_BITS_ARB};
        int bestSamples = 0;
        for (int f = 1; f <= count; ++f) {
          int v[10] = {};
          if (!getAttribs(dc, f, 0, 10, names, v)) continue;
          // A format must beat the best sample count so far. If 2, 4 and 8 samples come in that
          // order, a request for 4 stops at 4, while one for 16 runs through and ends with 8.
          const bool qualifies = v[0] == 1 && v[2] == 1 && v[3] == 1 && v[1] == WGL_FULL_ACCELERATION_ARB &&
                                 v[4] == WGL_TYPE_RGBA_ARB && v[5] == 24 && v[6] == 8 && v[9] == 32 &&
                                 v[7] == 1 && v[8] > bestSamples;
          if (!qualifies) continue;
          best = f;
          bestSamples = v[8];
          if (v[8] == samples) break;
        }
      }
    }
    // Released before it is deleted, and the rest follows in reverse order of creation; the class
    // can go only after its window.
    wglMakeCurrent(nullptr, nullptr);
  }
  if (rc) wglDeleteContext(rc);
  if (dc) ReleaseDC(probe, dc);
  if (probe) DestroyWindow(probe);
  if (registered) UnregisterClassA(kClass, module);
  return best;
}

bool GlRenderWindow::loadExtensions() {
  // GLEW's entry points are process-wide; every context of one driver gives
  // the same addresses, so each demo thread may fill them again.
  glewInit();
  return true;
}

bool GlRenderWindow::makeCurrent() {
  if (!created) return false;
  // current is this object's own record and WGL is not asked, so the flag holds only while no
  // other context is made current on the thread.
  if (!current) {
    wglMakeCurrent(deviceContext, glContext);
    current = 1;
  }
  return true;
}

bool GlRenderWindow::swapBuffers() {
  SwapBuffers(deviceContext);
  return true;
}

void GlRenderWindow::destroy() {
  // deleteContext() clears the handles it releases, so the first turn does the work and the others
  // find nothing left.
  for (int code = 0; code < GL_VERSION_CODE_COUNT; ++code) deleteContext();
  created = 0;
}

// Each handle is tested separately, so a context creation that stopped halfway can be undone as
// well.
void GlRenderWindow::deleteContext() {
  if (deviceContext) wglMakeCurrent(deviceContext, nullptr);
  if (glContext) {
    wglDeleteContext(glContext);
    glContext = nullptr;
  }
  if (deviceContext) {
    // The window's device context goes back with the context.
    if (m_window) ReleaseDC(m_window, deviceContext);
    deviceContext = nullptr;
  }
  current = 0;
}
