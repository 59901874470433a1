/*
 * Builds and tears down the one global record. Initialisation destroys and reconstructs it in
 * place, applies the defaults, finds the program's folder, then creates the lock and the buffers.
 * One release routine serves the destructor and the shutdown call; it resets what it frees, so
 * running it again does nothing.
 */
#include "AppState.h"

#include <cstdlib>
#include <cstring>
#include <new>

AppState gAppState;

namespace {

const int kFurTextureSlots = 10;

char* allocReportBuffer() { return static_cast<char*>(std::calloc(kReportBufferSize, 1)); }

// Relies on a freshly constructed record: a field not set here stays zero, null or empty.
void setDefaults(AppState& s) {
  s.logEnabled = 1;
  s.onlineCheckEnabled = 1;
  s.engineGLMajor = 4;
  s.engineGLMinor = 5;
  s.glTorusRadeonFix = 1;
  s.glRenderInCLDemos = 1;
  s.demoMsaa = 0;
  s.demoMsaaLabel = "Off";
  s.demoWindowWidth = 600;
  s.demoWindowHeight = 600;
  s.vkSupportEnabled = 1;
  s.vkGpuIndex = -1;
  s.clSupportEnabled = 1;
  s.clReadPlatformExtensions = 1;
  s.clDemoDeviceType = kClDeviceTypeGpu;
  s.clDemoExplicitWorkgroup = 1;
  s.clDemoNativeSin = 1;
  s.clParticlesGpu = 1000000;
  s.clParticlesCpu = 1000000;
  s.clJuliaAnimated = 1;
  s.clJuliaRttSize = 512;
  s.clSurfaceSegsX = 511;
  s.clSurfaceSegsZ = 511;
  s.tessLevelOuter = 16.0f;
  s.tessLevelInner = 8.0f;
  s.tessLevelAnimated = 1;
  s.reportAppendTimestamp = 1;
  s.temperatureRefresh = 1;
  s.glExtensionSelection = -1;
  s.furLength = 20.0f;
  s.furShells = 100;
  s.furTextureCount = 10;
  s.furTextureSize = 512;
  s.furHairs = 350000;
}

} // namespace

AppState::AppState() = default;

AppState::~AppState() { releaseBuffers(); }

void releaseAppBuffers() { gAppState.releaseBuffers(); }

void AppState::releaseBuffers() {
  AppState& s = *this;
  // Frees the pointer array alone, not what its slots point to.
  std::free(s.furTextures);
  s.furTextures = nullptr;
  std::free(s.reportDisplayText);
  std::free(s.reportFileText);
  std::free(s.reportXmlBody);
  s.reportDisplayText = s.reportFileText = s.reportXmlBody = nullptr;
  s.reportDisplayLength = s.reportFileLength = s.reportXmlLength = 0;
  // The flag tells whether the lock exists: it is false before initialisation and after a release,
  // so the destructor at exit does not delete the lock a second time.
  if (s.demoLockReady) {
    DeleteCriticalSection(&s.demoLock);
    s.demoLockReady = false;
  }
}

bool initAppDefaults() {
  // Back to the freshly constructed state: every plain field 0, false or
  // null, the texts empty, the timer and the demo contexts new.
  gAppState.~AppState();
  AppState* s = new (&gAppState) AppState();

  setDefaults(*s);

  char path[MAX_PATH] = {};
  char drive[_MAX_DRIVE] = {};
  char dir[_MAX_DIR] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // Zero means failure and MAX_PATH a cut path; the folder then stays empty. Otherwise
  // "C:\Tools\app.exe" gives "C:\Tools\".
  if (n > 0 && n < MAX_PATH) {
    _splitpath(path, drive, dir, nullptr, nullptr);
    snprintf(s->moduleFolder, sizeof(s->moduleFolder), "%s%s", drive, dir);
  }

  InitializeCriticalSection(&s->demoLock);
  s->demoLockReady = true;

  if (!s->furTextures)
    s->furTextures = static_cast<void**>(std::calloc(kFurTextureSlots, sizeof(void*)));
  s->reportDisplayText = allocReportBuffer();
  s->reportFileText = allocReportBuffer();
  s->reportXmlBody = allocReportBuffer();

  SYSTEM_INFO si = {};
  GetSystemInfo(&si);
  s->cpuCount = static_cast<int>(si.dwNumberOfProcessors);

  // On false, the lock and any buffers that were allocated remain in the record until they are
  // released.
  return s->furTextures && s->reportDisplayText && s->reportFileText && s->reportXmlBody;
}
