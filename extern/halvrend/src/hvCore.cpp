// The engine singleton, its render windows (OpenGL compatibility-profile
// contexts) and the ownership of every engine object.

#include "hvInternal.h"

#include <GL/wglew.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace Halvio_nsp {

namespace {

// Statically initialised locks; the sets are made on first use and never
// destroyed, so objects freed while the process exits still find them.
SRWLOCK gLiveLock = SRWLOCK_INIT;
std::unordered_set<const void*>* gLive = nullptr;
volatile LONG gLiveCounts[HV_RES_KIND_COUNT] = {};

SRWLOCK gWindowsLock = SRWLOCK_INIT;
std::vector<hvRenderWindow*>* gWindows = nullptr;

// GLEW keeps its entry points in globals: one initialisation at a time.
SRWLOCK gGlewLock = SRWLOCK_INIT;

thread_local hvRenderWindow* tCurrent = nullptr;

bool initGlew() {
  AcquireSRWLockExclusive(&gGlewLock);
  glewExperimental = GL_TRUE;
  GLenum r = glewInit();
  ReleaseSRWLockExclusive(&gGlewLock);
  return r == GLEW_OK;
}

const wchar_t kDummyClass[] = L"halvrend_probe_window";

// The WGL extensions (pixel formats with samples, context attributes) are
// reached through a throw-away context on a throw-away window.
bool loadWglExtensions() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = inst;
  wc.lpszClassName = kDummyClass;
  RegisterClassW(&wc); // a second start finds it registered
  HWND hwnd = CreateWindowW(kDummyClass, L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return false;
  bool ok = false;
  HDC dc = GetDC(hwnd);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  int format = ChoosePixelFormat(dc, &pfd);
  if (format && SetPixelFormat(dc, format, &pfd)) {
    HGLRC rc = wglCreateContext(dc);
    if (rc) {
      HGLRC prevRc = wglGetCurrentContext();
      HDC prevDc = wglGetCurrentDC();
      if (wglMakeCurrent(dc, rc)) ok = initGlew();
      wglMakeCurrent(prevDc, prevRc);
      wglDeleteContext(rc);
    }
  }
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  return ok;
}

int choosePixelFormat(HDC dc, int colorBits, int depthBits, int stencilBits, int& samples, bool doubleBuffered) {
  if (samples > 1 && WGLEW_ARB_pixel_format && WGLEW_ARB_multisample) {
    for (int s = samples; s > 1; s /= 2) {
      const int attribs[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1,
                             WGL_DOUBLE_BUFFER_ARB, doubleBuffered ? 1 : 0,
                             WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB, WGL_COLOR_BITS_ARB, colorBits,
                             WGL_DEPTH_BITS_ARB, depthBits, WGL_STENCIL_BITS_ARB, stencilBits,
                             WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, s, 0};
      int format = 0;
      UINT count = 0;
      if (wglChoosePixelFormatARB(dc, attribs, nullptr, 1, &format, &count) && count > 0) {
        samples = s;
        return format;
      }
    }
  }
  samples = 0;
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (doubleBuffered ? PFD_DOUBLEBUFFER : 0);
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<BYTE>(colorBits);
  pfd.cDepthBits = static_cast<BYTE>(depthBits);
  pfd.cStencilBits = static_cast<BYTE>(stencilBits);
  return ChoosePixelFormat(dc, &pfd);
}

HGLRC createContext(HDC dc, int major, int minor) {
  if (WGLEW_ARB_create_context && (major > 3 || (major == 3 && minor >= 2))) {
    const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, major, WGL_CONTEXT_MINOR_VERSION_ARB, minor,
                           WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0};
    HGLRC rc = wglCreateContextAttribsARB(dc, nullptr, attribs);
    if (rc) return rc;
  }
  // Older versions and drivers without the extension: a legacy context is a
  // compatibility context of the highest version the driver has.
  return wglCreateContext(dc);
}

} // namespace

void copyText(char* dst, size_t dstSize, const char* src) {
  if (!dstSize) return;
  snprintf(dst, dstSize, "%s", src ? src : "");
}

// ---- resources ---------------------------------------------------------------

// Object ids have a counter of their own, so that hvKma::genId numbers (the
// demos' engine ids) stay small and consecutive.
static volatile LONG gNextResourceId = 0;

hvResource::hvResource(hvResourceKind kind, const char* name)
    : m_kind(kind), m_id(static_cast<int>(InterlockedIncrement(&gNextResourceId))) {
  copyText(m_name, sizeof(m_name), name);
  AcquireSRWLockExclusive(&gLiveLock);
  if (!gLive) gLive = new std::unordered_set<const void*>();
  gLive->insert(this);
  ReleaseSRWLockExclusive(&gLiveLock);
  InterlockedIncrement(&gLiveCounts[kind]);
}

hvResource::~hvResource() {
  AcquireSRWLockExclusive(&gLiveLock);
  gLive->erase(this);
  ReleaseSRWLockExclusive(&gLiveLock);
  InterlockedDecrement(&gLiveCounts[m_kind]);
}

void hvResource::setName(const char* name) { copyText(m_name, sizeof(m_name), name); }

bool hvResource::ownerContextCurrent() const { return m_owner && m_owner == tCurrent; }

bool hvResource::isLive(const void* res) {
  if (!res) return false;
  AcquireSRWLockShared(&gLiveLock);
  bool live = gLive && gLive->count(res) != 0;
  ReleaseSRWLockShared(&gLiveLock);
  return live;
}

int hvResource::getLiveCount(hvResourceKind kind) {
  if (kind < 0 || kind >= HV_RES_KIND_COUNT) return 0;
  return static_cast<int>(gLiveCounts[kind]);
}

bool releaseLive(void* res, hvResourceKind kind) {
  if (!hvResource::isLive(res)) return false;
  hvResource* r = static_cast<hvResource*>(res);
  if (r->getKind() != kind || !r->getOwner()) return false;
  return r->getOwner()->release(r);
}

// ---- render windows ----------------------------------------------------------

hvRenderWindow::hvRenderWindow() : m_impl(new Impl) {}
hvRenderWindow::~hvRenderWindow() { delete m_impl; }

void hvRenderWindow::setName(const char* name) { copyText(m_impl->name, sizeof(m_impl->name), name); }
const char* hvRenderWindow::getName() const { return m_impl->name; }
HWND hvRenderWindow::getHwnd() const { return m_impl->hwnd; }
int hvRenderWindow::getWidth() const { return m_impl->width; }
int hvRenderWindow::getHeight() const { return m_impl->height; }
int hvRenderWindow::getSamples() const { return m_impl->samples; }

int hvRenderWindow::getResourceCount(hvResourceKind kind) const {
  return static_cast<int>(std::count_if(m_impl->resources.begin(), m_impl->resources.end(),
                                        [kind](const hvResource* r) { return r->getKind() == kind; }));
}

hvResource* hvRenderWindow::findResource(hvResourceKind kind, const char* name) const {
  if (!name) return nullptr;
  for (hvResource* r : m_impl->resources)
    if (r->getKind() == kind && strcmp(r->getName(), name) == 0) return r;
  return nullptr;
}

void hvRenderWindow::adopt(hvResource* res) {
  res->m_owner = this;
  m_impl->resources.push_back(res);
}

bool hvRenderWindow::release(hvResource* res) {
  auto& list = m_impl->resources;
  auto it = std::find(list.begin(), list.end(), res);
  if (it == list.end()) return false;
  // GPU objects are freed in their own context. Another window's context is
  // borrowed for that when no thread holds it; one in use elsewhere is left
  // alone (its objects go with that window).
  hvRenderWindow* previous = tCurrent;
  if (previous != this) {
    if (!wglMakeCurrent(m_impl->hdc, m_impl->context)) {
      hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "\"%s\" not freed: its render window is in use",
                                          res->getName());
      return false;
    }
    tCurrent = this;
  }
  list.erase(it);
  if (m_impl->boundMesh == res) m_impl->boundMesh = nullptr;
  delete res;
  if (previous != this) {
    if (previous) wglMakeCurrent(previous->m_impl->hdc, previous->m_impl->context);
    else wglMakeCurrent(nullptr, nullptr);
    tCurrent = previous;
  }
  return true;
}

hvRenderWindow* currentWindow() { return tCurrent; }

// ---- the engine --------------------------------------------------------------

Halvio* Halvio::getInstance() {
  static Halvio instance;
  return &instance;
}

bool Halvio::startup(int glMajor, int glMinor, void*) {
  if (InterlockedCompareExchange(&m_started, 1, 0) != 0) return true;
  m_glMajor = glMajor;
  m_glMinor = glMinor;
  if (!loadWglExtensions()) {
    // Plain pixel formats and legacy contexts still work.
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "Halvio: no WGL extensions, legacy contexts only");
  }
  hvTraceMgr::getInstance()->logTrace(HV_TRACE_INFO, "Halvio startup (OpenGL %d.%d) ok", glMajor, glMinor);
  return true;
}

void Halvio::shutdown(void*) {
  if (InterlockedExchange(&m_started, 0) == 0) return;
  for (;;) {
    AcquireSRWLockShared(&gWindowsLock);
    hvRenderWindow* w = (gWindows && !gWindows->empty()) ? gWindows->back() : nullptr;
    ReleaseSRWLockShared(&gWindowsLock);
    if (!w) break;
    destroyRenderWindow(w);
  }
  hvTraceMgr::getInstance()->logTrace(HV_TRACE_INFO, "Halvio shutdown ok");
}

bool Halvio::isStarted() const { return m_started != 0; }
int Halvio::getGLMajor() const { return m_glMajor; }
int Halvio::getGLMinor() const { return m_glMinor; }

hvRenderWindow* Halvio::createRenderWindow(HWND hwnd, int width, int height, int colorBits, int depthBits,
                                           int stencilBits, int samples, int /*reserved*/, int fullscreen,
                                           int doubleBuffered) {
  auto fail = [](const char* why) -> hvRenderWindow* {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "createRenderWindow: %s", why);
    return nullptr;
  };
  if (!isStarted()) return fail("the engine is not started");
  if (!hwnd || !IsWindow(hwnd)) return fail("no window");
  if (fullscreen) return fail("full-screen windows are not supported");

  hvRenderWindow* w = new hvRenderWindow();
  hvRenderWindow::Impl* d = w->impl();
  d->hwnd = hwnd;
  d->width = width;
  d->height = height;
  d->doubleBuffered = doubleBuffered != 0;
  d->hdc = GetDC(hwnd);
  int granted = samples;
  // A window keeps the pixel format it was first given: a second render
  // window on it uses that one.
  int format = GetPixelFormat(d->hdc);
  if (!format) {
    format = choosePixelFormat(d->hdc, colorBits, depthBits, stencilBits, granted, d->doubleBuffered);
    PIXELFORMATDESCRIPTOR pfd = {};
    DescribePixelFormat(d->hdc, format, sizeof(pfd), &pfd);
    if (!format || !SetPixelFormat(d->hdc, format, &pfd)) {
      ReleaseDC(hwnd, d->hdc);
      delete w;
      return fail("no pixel format");
    }
  }
  d->context = createContext(d->hdc, m_glMajor, m_glMinor);
  if (!d->context || !wglMakeCurrent(d->hdc, d->context)) {
    if (d->context) wglDeleteContext(d->context);
    ReleaseDC(hwnd, d->hdc);
    delete w;
    return fail("no OpenGL context");
  }
  tCurrent = w;
  // Any version the driver gives will do: the engine reads what the context
  // offers and steps aside where it lacks something; what a demo needs, the
  // demo checks. GLEW failing leaves the 1.1 entry points, which are linked.
  if (!initGlew())
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "createRenderWindow: GLEW could not read the context");
  hvRenderer::getInstance()->initialize(w);
  GLint s = 0;
  if (d->caps.gl.atLeast(1, 3)) glGetIntegerv(GL_SAMPLES, &s);
  d->samples = s;

  AcquireSRWLockExclusive(&gWindowsLock);
  if (!gWindows) gWindows = new std::vector<hvRenderWindow*>();
  gWindows->push_back(w);
  ReleaseSRWLockExclusive(&gWindowsLock);
  return w;
}

bool Halvio::setCurrentRenderWindow(hvRenderWindow* window) {
  if (!window) {
    tCurrent = nullptr;
    return wglMakeCurrent(nullptr, nullptr) != FALSE;
  }
  if (tCurrent == window && wglGetCurrentContext() == window->impl()->context) return true;
  if (!wglMakeCurrent(window->impl()->hdc, window->impl()->context)) return false;
  tCurrent = window;
  return true;
}

hvRenderWindow* Halvio::getCurrentRenderWindow() const { return tCurrent; }

void Halvio::displayCurrentRenderWindow() {
  if (!tCurrent) return;
  if (tCurrent->impl()->doubleBuffered) SwapBuffers(tCurrent->impl()->hdc);
  else glFlush();
}

bool Halvio::destroyRenderWindow(hvRenderWindow* window) {
  AcquireSRWLockExclusive(&gWindowsLock);
  bool known = false;
  if (gWindows) {
    auto it = std::find(gWindows->begin(), gWindows->end(), window);
    if (it != gWindows->end()) {
      gWindows->erase(it);
      known = true;
    }
  }
  ReleaseSRWLockExclusive(&gWindowsLock);
  if (!known) return false;

  hvRenderWindow::Impl* d = window->impl();
  if (!setCurrentRenderWindow(window)) {
    // Held by another thread: the objects are freed, their GPU names go with
    // the context.
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "render window \"%s\" destroyed while in use elsewhere",
                                        d->name);
    tCurrent = nullptr;
  }
  // Newest first: scenes and materials go before what they refer to.
  while (!d->resources.empty()) {
    hvResource* r = d->resources.back();
    d->resources.pop_back();
    delete r;
  }
  if (tCurrent == window) wglMakeCurrent(nullptr, nullptr);
  tCurrent = nullptr;
  wglDeleteContext(d->context);
  ReleaseDC(d->hwnd, d->hdc);
  delete window;
  return true;
}

int Halvio::getRenderWindowCount() const {
  AcquireSRWLockShared(&gWindowsLock);
  int n = gWindows ? static_cast<int>(gWindows->size()) : 0;
  ReleaseSRWLockShared(&gWindowsLock);
  return n;
}

} // namespace Halvio_nsp
