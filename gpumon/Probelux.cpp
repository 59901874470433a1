// Start-up, shutdown and the primary-GPU summary.
#include "Probelux.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GpuDatabase.h"
#include "RenderWindow.h"

using Probeluxnm::RenderWindow;

static Probelux* gInstance = nullptr;
// Registration, window creation and both unregister calls must use this same name.
static const char* const kStartupClass = "Probelux_DummyW";

// The first call also creates a render window and makes it current. startup() fails without one,
// so this must come first, and again after shutdown(), which removes both the window and the
// instance.
Probelux* Probelux::getInstance() {
  if (!gInstance) {
    gInstance = new Probelux();
    RenderWindow* window = new RenderWindow();
    gGlobals.mRenderWindows.pushBack(window);
    gGlobals.mCurrentRenderWindow = window;
  }
  return gInstance;
}

// Deletes the instance only; the render windows stay in gGlobals until shutdown() frees them.
void Probelux::releaseInstance() {
  delete gInstance;
  gInstance = nullptr;
}

bool Probelux::isStarted() const { return gGlobals.mStarted; }

// The first argument is ignored.
bool Probelux::startupEx(int, int x, int y, int width, int height, int glMajor, int glMinor,
                         bool debugContext) {
  return startup(x, y, width, height, glMajor, glMinor, debugContext);
}

// Each global is written only when its value could be read; a missing key leaves both as they
// were.
static void readPhysXInfo() {
  HKEY key;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies", &key) != ERROR_SUCCESS)
    return;
  DWORD version = 0;
  // In and out: the buffer size going in, the bytes stored coming out. The check below rejects a
  // value that is not exactly four bytes long.
  DWORD size = sizeof(version);
  if (RegQueryValueExA(key, "PhysX Version", nullptr, nullptr, reinterpret_cast<BYTE*>(&version),
                       &size) == ERROR_SUCCESS &&
      size == sizeof(version))
    gGlobals.mPhysXVersion = static_cast<int32_t>(version);
  // Zero-filled and offered one byte short, so the text stays terminated even if the registry
  // value is not.
  char selection[512] = {0};
  size = sizeof(selection) - 1;
  // Four bytes include the terminator, so only exactly "GPU" matches, not a longer text that
  // begins with it.
  if (RegQueryValueExA(key, "HwSelection", nullptr, nullptr, reinterpret_cast<BYTE*>(selection),
                       &size) == ERROR_SUCCESS)
    gGlobals.mPhysXOnGpu = memcmp(selection, "GPU", 4) == 0;
  RegCloseKey(key);
}

// Returns true also when no display device was found; in that case isStarted() stays false, which
// is how a caller can tell the two apart.
bool Probelux::startup(int x, int y, int width, int height, int glMajor, int glMinor,
                       bool debugContext) {
  gGlobals.mLog.print("Probelux::startup()");
  if (gGlobals.mStarted)
    return true;
  // A start-up that found no display device keeps its window and records
  // until shutdown; running it again would add every record a second time.
  if (gGlobals.mStartupWindow)
    return true;
  RenderWindow* renderWindow = gGlobals.mCurrentRenderWindow;
  if (!renderWindow)
    return false;

  gGlobals.mLog.print("Probelux::startup() - Probelux_DummyW");
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA existing;
  // Registering a name twice fails, so a class that already exists is reused.
  if (!GetClassInfoA(instance, kStartupClass, &existing)) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kStartupClass;
    RegisterClassA(&wc);
  }
  // Created without WS_VISIBLE, so it stays hidden; it only gives the render window something to
  // initialize on.
  gGlobals.mStartupWindow =
      CreateWindowExA(0, kStartupClass, "Probelux Dummy Win",
                      WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                      nullptr, instance, nullptr);

  if (!renderWindow->initialize(gGlobals.mStartupWindow, 32, 24, 8, 0, glMajor, glMinor,
                                debugContext)) {
    // The window goes before its class, since a class with a live window cannot be unregistered.
    // Clearing the handle lets a later startup() try again instead of returning early.
    if (gGlobals.mStartupWindow)
      DestroyWindow(gGlobals.mStartupWindow);
    gGlobals.mStartupWindow = nullptr;
    UnregisterClassA(kStartupClass, instance);
    return false;
  }
  gGlobals.mLog.print("Probelux::startup() - Probelux_DummyW OK.");
  renderWindow->m_pRWCtx->keepDeviceContext = true;

  HardwareCaps& caps = renderWindow->m_pRWCtx->mHardwareCaps;
  gGlobals.mWindowsVista = strstr(caps.mOsDescription, "Vista") != nullptr;

  gGlobals.mLog.print("Probelux::startup() - PhysX info");
  readPhysXInfo();
  gGlobals.mLog.print("Probelux::startup() - PhysX info OK.");

  gGlobals.mHasGraphicsHardware = caps.hasDisplayData();
  if (!gGlobals.mHasGraphicsHardware)
    return true;

  // Set before the scan, so the library counts as started whatever the scan returns.
  gGlobals.mStarted = true;
  gGlobals.mLog.print("Probelux::startup() - scanGraphicsHardware()");
  bool result = scanGraphicsHardware();
  gGlobals.mLog.print("Probelux::startup() - scanGraphicsHardware() OK.");
  gGlobals.mLog.print("Probelux::startup() OK.");
  return result;
}

// Returns whether the library had counted as started, so it gives false after a start-up without
// display devices even though that start-up's resources are released.
bool Probelux::shutdown() {
  // Also after a start-up that found no display device: its window, context
  // and records are released, though the library never counted as started.
  const bool wasStarted = gGlobals.mStarted;
  if (!wasStarted && !gGlobals.mStartupWindow)
    return false;

  // Deleting a window leaves its list node intact, so node->next is still readable; the nodes go
  // in clear() afterwards.
  for (ItemListNode* node = gGlobals.mRenderWindows.getHead(); node; node = node->next) {
    RenderWindow* window = static_cast<RenderWindow*>(node->item);
    window->cleanup();
    delete window;
  }
  gGlobals.mRenderWindows.clear();
  gGlobals.mCurrentRenderWindow = nullptr;

  // Follows the render windows, which were set up on this window, and precedes unregistering the
  // class, which needs it gone.
  if (gGlobals.mStartupWindow) {
    DestroyWindow(gGlobals.mStartupWindow);
    gGlobals.mStartupWindow = nullptr;
  }
  UnregisterClassA(kStartupClass, GetModuleHandleA(nullptr));

  // The summary's extension list points at names that the render window's
  // HardwareCaps just freed.
  gGlobals.mSummary.reset();
  gGlobals.mPrimaryDatabaseRow = -1;
  gGlobals.mHasGraphicsHardware = false;
  gGlobals.mWindowsVista = false;
  gGlobals.mPhysXVersion = 0;
  gGlobals.mPhysXOnGpu = false;

  // Deletes the object this method normally runs on, so only globals and locals may be used from
  // here on.
  releaseInstance();
  gGlobals.mStarted = false;
  return wasStarted;
}

// ---- primary-GPU summary ----

static void setText(char*& field, const char* text) {
  // Null text becomes an empty string. The field must be null or come from malloc, as it is freed
  // here. The copy is made before the free, so a failed allocation keeps the old text and the
  // source may be the field itself.
  size_t n = text ? strlen(text) : 0;
  char* copy = static_cast<char*>(malloc(n + 1));
  if (!copy)
    return;
  if (n)
    memcpy(copy, text, n);
  copy[n] = '\0';
  free(field);
  field = copy;
}

// Formats the driver description (at most 1,023 characters).
static void describeDriver(const HardwareCaps& caps, char* out, size_t size) {
  out[0] = '\0';
  const NvCapsData& nv = caps.mNv;
  // A vendor branch needs its own driver text; without it, NVIDIA and AMD fall through to the
  // plain version and date. With no version either, the result is empty.
  if (caps.mPrimaryVendor == PrimaryVendorNvidia && nv.controlPanelDriverText[0]) {
    if (caps.mOpenGLDriverName[0])
      snprintf(out, size, "Forceware %s (%s) - GL:%s", nv.controlPanelDriverText, caps.mDriverDate,
               caps.mOpenGLDriverName);
    else
      snprintf(out, size, "Forceware %s (%s)", nv.controlPanelDriverText, caps.mDriverDate);
  } else if (caps.mPrimaryVendor == PrimaryVendorAmd && caps.mCatalystVersion[0]) {
    snprintf(out, size, "%s - Catalyst %s (%s)", caps.mDriverVersion, caps.mCatalystVersion,
             caps.mDriverDate);
  } else if (caps.mDriverVersion[0]) {
    if (caps.mDriverDate[0])
      snprintf(out, size, "%s (%s)", caps.mDriverVersion, caps.mDriverDate);
    else
      snprintf(out, size, "%s", caps.mDriverVersion);
  }
}

bool Probelux::scanGraphicsHardware() {
  RenderWindow* renderWindow = gGlobals.mCurrentRenderWindow;
  if (!renderWindow || !renderWindow->m_pRWCtx)
    return true;
  HardwareCaps& caps = renderWindow->m_pRWCtx->mHardwareCaps;
  PrimaryGpuSummary& s = gGlobals.mSummary;

  // Negative means no database row; each getter below is called only after a check for that.
  const int row = caps.findPrimaryDatabaseRow();
  gGlobals.mPrimaryDatabaseRow = row;
  GpuInfo* gpu0 = getGpuRecord(0);

  // Database name first, then the display device's own description; with neither, the field keeps
  // its value.
  const char* dbName = row >= 0 ? caps.getPrimaryDbFullName(row) : nullptr;
  if (dbName)
    setText(s.adapterName, dbName);
  else if (gpu0)
    setText(s.adapterName, gpu0->displayDeviceString);
  // One device id covers two boards, so this overrides the name chosen above. The device
  // description decides: "Radeon HD 7900" gives the HD 7970, anything else or no record the R9
  // 280X.
  if (caps.mPrimaryVendorId == 0x1002 && caps.mPrimaryDeviceIdValue == 0x6798)
    setText(s.adapterName, (gpu0 && strstr(gpu0->displayDeviceString, "Radeon HD 7900"))
                               ? "AMD Radeon HD 7970"
                               : "AMD Radeon R9 280X");

  char description[1024];
  describeDriver(caps, description, sizeof(description));
  setText(s.driverDescription, description);

  const char* dbCodename = row >= 0 ? caps.getPrimaryDbCodename(row) : nullptr;
  // "n.a." means no row; an empty text means a row without a codename.
  setText(s.codename, row >= 0 ? (dbCodename ? dbCodename : "") : "n.a.");
  if (row >= 0) {
    s.tdpW = caps.getPrimaryDbTdp(row);
    s.shaderCores = caps.getPrimaryDbShaderCores(row);
    s.vertexPipes = caps.getPrimaryDbVertexPipes(row);
    s.pixelPipes = caps.getPrimaryDbPixelPipes(row);
  }
  s.textureArrayAndBuffer = caps.isOpenGLFeatureSupported(30) && caps.isOpenGLFeatureSupported(31);

  // Bytes to megabytes: 8,589,934,592 >> 20 = 8192.
  const int registryMB = static_cast<int>(caps.mRegistryMemorySize >> 20);
  if (caps.mPrimaryVendor == PrimaryVendorNvidia) {
    // For NVIDIA the sources are tried in order: the driver's size in KB (8,388,608 / 1024 = 8192
    // MB), the control panel's figure, then the registry.
    uint32_t frameBufferKB = caps.NVAPI_GetPhysicalFrameBufferSize(0);
    if (frameBufferKB != 0)
      s.memorySizeMB = static_cast<int32_t>(frameBufferKB / 1024);
    else if (caps.mNv.controlPanelVideoMemoryMB > 0)
      s.memorySizeMB = caps.mNv.controlPanelVideoMemoryMB;
    else
      s.memorySizeMB = registryMB;
  } else {
    s.memorySizeMB = registryMB;
  }

  if (caps.mBiosText[0]) {
    // Skips the seven letters of "Version" and keeps what follows; a text without that word is
    // used whole.
    const char* version = strstr(caps.mBiosText, "Version");
    setText(s.biosVersion, version ? version + 7 : caps.mBiosText);
  } else {
    setText(s.biosVersion, "n.a.");
  }

  s.pciVendorId = caps.mPrimaryVendorId;
  s.pciDeviceId = caps.mPrimaryDeviceIdValue;
  // The SLI rule compares NVIDIA's logical and physical GPUs whichever
  // adapter is the primary one: NVIDIA boards behind another maker's primary
  // adapter have their own logical count.
  if (caps.NVAPI_GetNumPhysicalGpus() > 0)
    s.logicalGpuCount = caps.NVAPI_GetNumLogicalGpus();
  else if (caps.mPrimaryVendor == PrimaryVendorAmd)
    s.logicalGpuCount = caps.ATI_GetNumGpus();

  setText(s.cpuName, caps.mCpuName);
  setText(s.osDescription, caps.mOsDescription);

  s.glMajor = caps.mGLMajor;
  s.glMinor = caps.mGLMinor;
  s.glTextureUnits = caps.mMaxTextureUnits;
  s.glVertexTextureImageUnits = caps.mMaxVertexTextureImageUnits;
  s.glTextureImageUnits = caps.mMaxTextureImageUnits;
  s.glGeometryTextureImageUnits = caps.mMaxGeometryTextureImageUnits;
  s.glMaxTextureSize = caps.mMaxTextureSize;
  s.glMaxAnisotropy = caps.mMaxAnisotropy;
  s.glDrawBuffers = caps.mMaxDrawBuffers;
  // An empty text leaves the summary field as it was.
  if (caps.mGLVersionText[0])
    setText(s.glVersionText, caps.mGLVersionText);
  if (caps.mGlslVersion[0])
    setText(s.glslVersionText, caps.mGlslVersion);
  s.glVertexUniformComponents = caps.mMaxVertexUniformComponents;
  s.glFragmentUniformComponents = caps.mMaxFragmentUniformComponents;
  s.glGeometryUniformComponents = caps.mMaxGeometryUniformComponents;
  s.glVaryingFloats = caps.mMaxVaryingFloats;
  s.glMaxPointSize = caps.mMaxPointSize;
  s.glLights = caps.mMaxLights;
  s.glMaxViewportWidth = caps.mMaxViewportWidth;

  // Cleared first so that another scan does not list the names twice. Only pointers are copied;
  // the texts still belong to the render window's HardwareCaps.
  s.extensionNames.clear();
  for (ItemListNode* node = caps.mExtensionNames.getHead(); node; node = node->next)
    s.extensionNames.pushBack(node->item);
  s.glExtensionCount = caps.mGLExtensionCount;
  s.wglExtensionCount = caps.mWGLExtensionCount;
  return true;
}
