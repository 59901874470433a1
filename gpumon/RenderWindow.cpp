// The library's hidden OpenGL window: multisample probe, context creation
// with the version fallback chain, GLEW and the OpenGL reading steps.
#include "RenderWindow.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstring>

using Probeluxnm::RenderWindow;

// Windows does not export these extension functions by name; they come from wglGetProcAddress, so
// their signatures are declared here.
typedef BOOL(WINAPI* GetPixelFormatAttribivFn)(HDC, int, int, UINT, const int*, int*);
typedef const char*(WINAPI* GetExtensionsStringArbFn)(HDC);
typedef HGLRC(WINAPI* CreateContextAttribsFn)(HDC, HGLRC, const int*);
typedef UINT(WINAPI* GetGpuIdsAmdFn)(UINT, UINT*);
typedef INT(WINAPI* GetGpuInfoAmdFn)(UINT, INT, GLenum, UINT, void*);

// Process-wide entry points, fetched once.
static GetPixelFormatAttribivFn gGetPixelFormatAttribiv = nullptr;
// This pointer and its neighbours for pixel formats and context attributes are filled by
// probeMsaaPixelFormats while its temporary context is current.
static GetExtensionsStringArbFn gGetExtensionsStringArb = nullptr;
static CreateContextAttribsFn gCreateContextAttribs = nullptr;
// The AMD pair is fetched on first use by getAmdGpuMemory instead.
static GetGpuIdsAmdFn gGetGpuIdsAmd = nullptr;
static GetGpuInfoAmdFn gGetGpuInfoAmd = nullptr;

#pragma GCC diagnostic ignored "-Wcast-function-type"
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

static const char* const kMsaaClass = "Probelux_DummyRW_MSAA";

enum {
  kWglContextMajor = 0x2091,
  kWglContextMinor = 0x2092,
  kWglContextFlags = 0x2094,
  kWglContextProfileMask = 0x9126,
  kWglDebugBit = 1,
  kWglCompatibilityProfileBit = 2,
};

// ---- free functions ----

bool getOpenGLVersion(int* major, int* minor) {
  // GL_VERSION is null when no context is current; both outputs are then left alone.
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!text)
    return false;
  int maj = (text[0] >= '0' && text[0] <= '9') ? text[0] - '0' : 0;
  int min = 0;
  // The integer version queries exist only from OpenGL 3.0 on, so older versions are read from the
  // text: "2.1.0" gives 2 from the first character and 1 from the third. "4.6.0" takes the other
  // branch and asks the driver.
  if (maj < 3) {
    if (text[1] != '\0' && text[2] >= '0' && text[2] <= '9')
      min = text[2] - '0';
  } else {
    GLint value = 0;
    glGetIntegerv(0x821B, &value);  // GL_MAJOR_VERSION
    maj = value;
    value = 0;
    glGetIntegerv(0x821C, &value);  // GL_MINOR_VERSION
    min = value;
  }
  if (major)
    *major = maj;
  if (minor)
    *minor = min;
  return true;
}

static void fillAttempt(GLContextAttempt* a, int major, int minor, bool debug, bool profile) {
  int k = 0;
  a->attribs[k++] = kWglContextMajor;
  a->attribs[k++] = major;
  a->attribs[k++] = kWglContextMinor;
  a->attribs[k++] = minor;
  if (debug) {
    a->attribs[k++] = kWglContextFlags;
    a->attribs[k++] = kWglDebugBit;
  }
  if (profile) {
    a->attribs[k++] = kWglContextProfileMask;
    a->attribs[k++] = kWglCompatibilityProfileBit;
  }
  // At most four pairs, eight entries, are used, so at least one zero is left to end the list. A
  // plain attempt uses four entries and has five zeros.
  while (k < 9)
    a->attribs[k++] = 0;
}

// For (4, 1) the order is 4.1, 4.0, 3.3, 3.2, 3.1, 3.0 with the profile, then 4.1 and 4.0 plain:
// eight attempts. The debug flag applies to the first group only.
int buildContextAttempts(int major, int minor, bool debug, GLContextAttempt* out, int maxOut) {
  int n = 0;
  auto add = [&](int maj, int min, bool dbg, bool profile) {
    if (n < maxOut)
      fillAttempt(&out[n], maj, min, dbg, profile);
    // Counts attempts that did not fit as well; the return clamps the total, so callers never
    // index past maxOut.
    ++n;
  };
  // The requested version with the chosen list, then lower minors.
  for (int m = minor; m >= 0; --m)
    add(major, m, debug, true);
  if (major > 3) {
    for (int m = 3; m >= 0; --m)
      add(major - 1, m, debug, true);
  } else if (major == 3) {
    add(major, 0, debug, true);
  }
  // Plain version list.
  for (int m = minor; m >= 0; --m)
    add(major, m, false, false);
  return n < maxOut ? n : maxOut;
}

// Relies on the order buildMsaaList creates, with sample counts strictly rising. The last record
// thus has the most samples, and the first sufficient one has the fewest that will do. With 2, 4
// and 8 samples, a wish for 3 gives index 1, -1 gives index 2, and 16 gives -1.
int chooseMsaaRecord(const ItemList& formats, int wantedSamples) {
  uint32_t count = formats.getCount();
  if (wantedSamples == 0 || count == 0)
    return -1;
  if (wantedSamples == -1)
    return static_cast<int>(count) - 1;
  for (uint32_t k = 0; k < count; ++k) {
    const MsaaFormat* format = static_cast<const MsaaFormat*>(formats.getAt(k));
    if (format && format->samples >= wantedSamples)
      return static_cast<int>(k);
  }
  return -1;
}

static void fillPixelFormatDescriptor(PIXELFORMATDESCRIPTOR* pfd, const RenderWindowContext* ctx) {
  memset(pfd, 0, sizeof(*pfd));
  pfd->nSize = sizeof(*pfd);
  pfd->nVersion = 1;
  pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd->iPixelType = PFD_TYPE_RGBA;
  pfd->cColorBits = static_cast<BYTE>(ctx->colorBits);
  pfd->cDepthBits = static_cast<BYTE>(ctx->depthBits);
  pfd->cStencilBits = static_cast<BYTE>(ctx->stencilBits);
}

// Matches whole words in a space-separated list. A bare strstr would find WGL_ARB_pixel_format
// inside WGL_ARB_pixel_format_float.
static bool hasWord(const char* list, const char* word) {
  if (!list || !word)
    return false;
  size_t len = strlen(word);
  for (const char* p = strstr(list, word); p; p = strstr(p + 1, word)) {
    // p[-1] is read only when the match is not at the start of the list, so the order of the two
    // tests matters.
    bool startOk = p == list || p[-1] == ' ';
    bool endOk = p[len] == '\0' || p[len] == ' ';
    if (startOk && endOk)
      return true;
  }
  return false;
}

// ---- RenderWindow ----

RenderWindow::RenderWindow() : m_pRWCtx(new RenderWindowContext()) {}

RenderWindow::~RenderWindow() {
  // Must come before the record is deleted, since the context and device handles are kept in it.
  releaseGLContext();
  if (m_pRWCtx) {
    m_pRWCtx->mHardwareCaps.release();
    m_pRWCtx->mHardwareCaps.mGLCapsList.clear();
    m_pRWCtx->mHardwareCaps.mMsaaFormats.clear();
    m_pRWCtx->mHardwareCaps.mExtensionNames.clear();
    m_pRWCtx->mHardwareCaps.mSpirvExtensionNames.clear();
    delete m_pRWCtx;
    m_pRWCtx = nullptr;
  }
}

bool RenderWindow::initialize(HWND window, int colorBits, int depthBits, int stencilBits,
                              int samples, int glMajor, int glMinor, bool debug) {
  if (!m_pRWCtx)
    return false;
  m_pRWCtx->mHardwareCaps.init();
  m_requestedMajor = glMajor;
  m_requestedMinor = glMinor;
  m_pRWCtx->window = window;
  m_pRWCtx->windowInUse = window;
  m_pRWCtx->colorBits = colorBits;
  m_pRWCtx->depthBits = depthBits;
  m_pRWCtx->stencilBits = stencilBits;
  m_pRWCtx->samples = samples;
  // A major version of 0 or less asks for no OpenGL at all: the capability record is set up, but
  // no context is created.
  if (glMajor <= 0)
    return true;
  // A failed context does not fail initialize. The result is still true, with renderContext left
  // null and the memory-info flag false.
  if (initializeGLContextWin32(debug))
    m_nvxGpuMemoryInfo =
        m_pRWCtx->mHardwareCaps.isOpenGLExtensionSupported("GL_NVX_gpu_memory_info");
  return true;
}

bool RenderWindow::initializeGLContextWin32(bool debug) {
  gPlxLog.print("RenderWindow::initializeGLContextWin32()...");
  if (!m_pRWCtx)
    return false;
  RenderWindowContext* ctx = m_pRWCtx;
  // Runs first because Windows lets a window's pixel format be set only once, so the multisample
  // choice must be known beforehand. It also fetches the WGL entry points used below.
  probeMsaaPixelFormats();

  HWND window = ctx->windowInUse;
  if (!window)
    return false;
  ctx->deviceContext = GetDC(window);
  HDC dc = ctx->deviceContext;

  PIXELFORMATDESCRIPTOR pfd;
  fillPixelFormatDescriptor(&pfd, ctx);
  int pixelFormat = 0;
  int record = chooseMsaaRecord(ctx->mHardwareCaps.mMsaaFormats, ctx->samples);
  if (record >= 0) {
    const MsaaFormat* format =
        static_cast<const MsaaFormat*>(ctx->mHardwareCaps.mMsaaFormats.getAt(record));
    pixelFormat = format ? format->pixelFormat : 0;
  }
  // No multisample record was wanted or found, so Windows picks the nearest ordinary format.
  if (pixelFormat == 0)
    pixelFormat = ChoosePixelFormat(dc, &pfd);
  // On failure the device context stays recorded in ctx, and releaseGLContext gives it back later.
  if (!SetPixelFormat(dc, pixelFormat, &pfd))
    return false;

  HGLRC rc = nullptr;
  if (m_requestedMajor >= 3 && gGetExtensionsStringArb &&
      hasWord(gGetExtensionsStringArb(dc), "WGL_ARB_create_context") && gCreateContextAttribs) {
    // Room for 32 is ample for real versions: a request for 4.6 makes 7 + 4 + 7 = 18 attempts.
    GLContextAttempt attempts[32];
    int n = buildContextAttempts(m_requestedMajor, m_requestedMinor, debug, attempts, 32);
    // Stops at the first context the driver grants, so the order of the attempts decides the
    // version.
    for (int k = 0; k < n && !rc; ++k)
      rc = gCreateContextAttribs(dc, nullptr, attempts[k].attribs);
  }
  // Last resort, and the only path for requests below 3: the classic call, where the driver
  // chooses the version.
  if (!rc)
    rc = wglCreateContext(dc);
  // The version query, GLEW and the reading steps all act on the current context, so one that
  // cannot be made current is of no use and is deleted.
  if (rc && !wglMakeCurrent(dc, rc)) {
    wglDeleteContext(rc);
    rc = nullptr;
  }
  if (!rc) {
    if (!ctx->keepDeviceContext)
      ReleaseDC(window, dc);
    ctx->deviceContext = nullptr;
    ctx->keepDeviceContext = false;
    return false;
  }
  ctx->renderContext = rc;

  int major = 1, minor = 0;
  getOpenGLVersion(&major, &minor);
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - getOpenGLVersion(): %d.%d", major,
                minor);
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - glewInit()...");
  // Needs the current context, and loads the OpenGL function pointers, so it comes before the
  // reading steps.
  glewInit();

  HardwareCaps& caps = ctx->mHardwareCaps;
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - buildOpenGLExtensionsList()...");
  // The extension list is built before the other steps; initialize also looks up the memory-info
  // extension once they are done.
  buildOpenGLExtensionsList();
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - buildOpenGLSpirvExtensionsList()...");
  buildOpenGLSpirvExtensionsList();
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - detectOpenGLApiVersion()...");
  detectOpenGLApiVersion();
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - initOpenGLRendererData()...");
  initOpenGLRendererData();
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - readOpenGLCaps()...");
  readOpenGLCaps();
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - "
                "m_pRWCtx->mHardwareCaps.initGraphicsControllerData()...");
  caps.initGraphicsControllerData();
  gPlxLog.print("RenderWindow::initializeGLContextWin32() - "
                "m_pRWCtx->mHardwareCaps.NVIDIA_ControlPanelData_Read()...");
  caps.NVIDIA_ControlPanelData_Read();
  gPlxLog.print("RenderWindow::initializeGLContextWin32() OK.");
  return true;
}

static bool registerHiddenClass(const char* name) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA existing;
  // A class that is already registered counts as success, because registering the same name twice
  // would fail.
  if (GetClassInfoA(instance, name, &existing))
    return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

// Uses a throwaway window because the WGL extension functions can be fetched only while a context
// is current, and the real window's pixel format must still be open. The result says whether that
// temporary context worked, not whether multisample formats were found.
bool RenderWindow::probeMsaaPixelFormats() {
  PIXELFORMATDESCRIPTOR pfd;
  fillPixelFormatDescriptor(&pfd, m_pRWCtx);
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // A major version above 5 means Windows Vista or later, where the desktop is composed.
  if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
      version.dwMajorVersion > 5)
    pfd.dwFlags |= PFD_SUPPORT_COMPOSITION;

  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!registerHiddenClass(kMsaaClass))
    return false;
  HWND window = CreateWindowExA(0, kMsaaClass, "Probelux Dummy Win MSAA",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 100, 100,
                                nullptr, nullptr, instance, nullptr);
  HDC dc = window ? GetDC(window) : nullptr;
  int format = dc ? ChoosePixelFormat(dc, &pfd) : 0;
  // Each step needs the one before it. A failure leaves a null or false value, and the clean-up
  // below skips whatever was not created.
  HGLRC rc = (format && SetPixelFormat(dc, format, &pfd)) ? wglCreateContext(dc) : nullptr;
  bool current = rc && wglMakeCurrent(dc, rc);
  if (current) {
    if (!gGetPixelFormatAttribiv)
      gGetPixelFormatAttribiv = reinterpret_cast<GetPixelFormatAttribivFn>(
          wglGetProcAddress("wglGetPixelFormatAttribivARB"));
    if (!gGetExtensionsStringArb)
      gGetExtensionsStringArb = reinterpret_cast<GetExtensionsStringArbFn>(
          wglGetProcAddress("wglGetExtensionsStringARB"));
    if (!gCreateContextAttribs)
      gCreateContextAttribs = reinterpret_cast<CreateContextAttribsFn>(
          wglGetProcAddress("wglCreateContextAttribsARB"));
    const char* extensions = gGetExtensionsStringArb ? gGetExtensionsStringArb(dc) : nullptr;
    if (hasWord(extensions, "WGL_ARB_pixel_format") && hasWord(extensions, "WGL_ARB_multisample"))
      buildMsaaList(dc);
    // Clean-up runs in reverse order of creation: the context is released before it is deleted,
    // and the window goes before its class, which cannot be unregistered while a window uses it.
    wglMakeCurrent(nullptr, nullptr);
  }
  if (rc)
    wglDeleteContext(rc);
  if (dc)
    ReleaseDC(window, dc);
  if (window)
    DestroyWindow(window);
  UnregisterClassA(kMsaaClass, instance);
  return current;
}

void RenderWindow::buildMsaaList(HDC dc) {
  if (!gGetPixelFormatAttribiv)
    return;
  ItemList& list = m_pRWCtx->mHardwareCaps.mMsaaFormats;
  // The list holds plain pointers, so the records of an earlier probe are deleted before clear
  // drops them.
  for (ItemListNode* node = list.getHead(); node; node = node->next)
    delete static_cast<MsaaFormat*>(node->item);
  list.clear();

  const int countAttrib = 0x2000;  // WGL_NUMBER_PIXEL_FORMATS_ARB
  int count = 0;
  if (!gGetPixelFormatAttribiv(dc, 1, 0, 1, &countAttrib, &count))
    return;
  // The order matters: v[k] receives the answer to attribs[k], and the tests below use those
  // positions.
  const int attribs[10] = {0x2010, 0x2003, 0x2001, 0x2011, 0x2013,
                           0x2022, 0x2023, 0x2041, 0x2042, 0x2014};
  int best = 1;
  for (int format = 1; format <= count; ++format) {
    int v[10] = {0};
    if (!gGetPixelFormatAttribiv(dc, format, 0, 10, attribs, v))
      continue;
    // Depth, stencil and colour bits must match the request exactly; a format with more bits is
    // passed over.
    bool qualifies = v[0] == 1 && v[2] == 1 && v[3] == 1 && v[1] == 0x2027 && v[4] == 0x202B &&
                     v[5] == m_pRWCtx->depthBits && v[6] == m_pRWCtx->stencilBits &&
                     v[9] == m_pRWCtx->colorBits;
    // Only a count above the best so far is kept, which gives the rising order chooseMsaaRecord
    // needs. Formats with 4, 2, 4 and 8 samples leave two records, 4 and 8. Starting at 1 keeps
    // single-sample formats out.
    if (qualifies && v[7] == 1 && v[8] > best) {
      list.pushBack(new MsaaFormat{format, v[8]});
      best = v[8];
    }
  }
}

// Can be called repeatedly, since each handle is cleared once handled. Call it on the thread that
// holds the context, because wglMakeCurrent affects only the calling thread.
bool RenderWindow::releaseGLContext() {
  if (!m_pRWCtx)
    return false;
  if (m_pRWCtx->renderContext) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_pRWCtx->renderContext);
    m_pRWCtx->renderContext = nullptr;
  }
  if (m_pRWCtx->deviceContext && !m_pRWCtx->keepDeviceContext && m_pRWCtx->windowInUse)
    ReleaseDC(m_pRWCtx->windowInUse, m_pRWCtx->deviceContext);
  m_pRWCtx->deviceContext = nullptr;
  return true;
}

// Unlike the destructor, this keeps the context record itself, so pointers to its HardwareCaps
// remain valid afterwards.
bool RenderWindow::cleanup() {
  releaseGLContext();
  if (m_pRWCtx)
    m_pRWCtx->mHardwareCaps.release();
  return true;
}

bool RenderWindow::isGLVersionAtLeast(int major, int minor) const {
  return m_pRWCtx && m_pRWCtx->mHardwareCaps.isGLVersionAtLeast(major, minor);
}

int RenderWindow::getAmdGpuMemory(int gpuIndex) {
  // Only a successful reading is stored; after a failure the next call asks the driver again.
  if (m_amdTotalMemoryKB != -1)
    return m_amdTotalMemoryKB;
  if (!gGetGpuIdsAmd)
    gGetGpuIdsAmd = reinterpret_cast<GetGpuIdsAmdFn>(wglGetProcAddress("wglGetGPUIDsAMD"));
  if (!gGetGpuInfoAmd)
    gGetGpuInfoAmd = reinterpret_cast<GetGpuInfoAmdFn>(wglGetProcAddress("wglGetGPUInfoAMD"));
  if (!gGetGpuIdsAmd || !gGetGpuInfoAmd)
    return -1;  // not cached: the entry points may appear with another context
  // The first call, with no buffer, returns just the number of GPUs; the second fetches at most 16
  // ids.
  UINT n = gGetGpuIdsAmd(0, nullptr);
  if (n == 0)
    return -1;
  UINT ids[16] = {0};
  UINT asked = n < 16 ? n : 16;
  gGetGpuIdsAmd(asked, ids);
  // An index outside the fetched ids falls back to the first GPU: with two ids, index 5 uses
  // ids[0].
  UINT id = (gpuIndex >= 0 && static_cast<UINT>(gpuIndex) < asked) ? ids[gpuIndex] : ids[0];
  UINT megabytes = 0;
  if (gGetGpuInfoAmd(id, 0x21A3 /* WGL_GPU_RAM_AMD */, GL_UNSIGNED_INT, 1, &megabytes) <= 0)
    return -1;
  // The driver answers in megabytes and the field holds kilobytes: 8192 becomes 8388608.
  m_amdTotalMemoryKB = static_cast<int32_t>(megabytes) * 1024;
  return m_amdTotalMemoryKB;
}
