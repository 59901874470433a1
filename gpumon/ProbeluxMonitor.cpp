// Queries that only the monitor's build of the library carries. They read
// the same GpuInfo records as the rest of the facade.
#ifdef PROBELUX_MONITOR_BUILD

#include <GL/glew.h>

#include <cstring>

#include "Probelux.h"
#include "RenderWindow.h"

namespace {

// A negative index is refused before the cast, which would turn -1 into 4294967295.
GpuInfo* gpuAt(int i) { return i < 0 ? nullptr : getGpuRecord(static_cast<uint32_t>(i)); }

// Lets callers pass null for each output they do not want.
template <typename T>
void put(T* out, T value) {
  if (out) *out = value;
}

int liveGL(GLenum name) {
  // A context is current per thread, so a call from a thread that does not hold it returns 0
  // instead of asking the driver.
  if (!wglGetCurrentContext()) return 0;
  GLint value = 0;
  glGetIntegerv(name, &value);
  // Reading the error also takes it off the context, so an unknown name does not show up in a
  // later, unrelated error check.
  glGetError(); // a context without the extension leaves 0
  return value;
}

} // namespace

bool Probelux::getGpuClockOffsets(int i, float* gpuOffsetMHz, float* memoryOffsetMHz,
                                  float* voltageOffsetV) {
  GpuInfo* gpu = gpuAt(i);
  HardwareCaps* caps = getCurrentHardwareCaps();
  if (!gpu || !caps || gpu->kind != GpuBackendNvidia) return false;
  // NVIDIA records come first, so the list index is the physical index.
  return caps->NVAPI_GTX600_GetOffsets(i, gpuOffsetMHz, memoryOffsetMHz, voltageOffsetV);
}

const char* Probelux::getGpuReleaseVersion(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->releaseVersion : nullptr;
}

// Reads slot k, 0 to 3, from the stored record without asking the driver. The value may be skipped
// by passing null.
bool Probelux::getGpuPerfLimitReason(int i, int k, int* value, char* label128) {
  GpuInfo* gpu = gpuAt(i);
  if (!gpu || k < 0 || k >= 4) return false;
  put(value, static_cast<int>(gpu->perfLimitValues[k]));
  if (label128) {
    // A slot without a label yields an empty string, so the caller's buffer is filled on every
    // successful call.
    const char* label = gpu->perfLimitLabels[k] ? gpu->perfLimitLabels[k] : "";
    copyText(label128, GpuPerfLimitLabelSize, label);
  }
  return true;
}

bool Probelux::updateGpuLimitingPolicies(int i) {
  GpuInfo* gpu = gpuAt(i);
  HardwareCaps* caps = getCurrentHardwareCaps();
  if (!gpu || !caps) return false;
  // Clears every slot, then, for NVIDIA, sets those the driver reports.
  return caps->NVAPI_ReadLimitingPolicies(gpu);
}

// Refreshes the record through the vendor's back-end, then copies from it. If the refresh fails,
// or the vendor is neither AMD nor NVIDIA, the outputs stay untouched.
bool Probelux::getGpuUsageDetails(int i, int* dedicatedKB, int* availableKB,
                                  float* memoryUsagePercent) {
  GpuInfo* gpu = gpuAt(i);
  HardwareCaps* caps = getCurrentHardwareCaps();
  if (!gpu || !caps) return false;
  if (gpu->kind == GpuBackendAmd) {
    if (!caps->ADL_ReadGpuUsage(gpu)) return false;
  } else if (gpu->kind == GpuBackendNvidia) {
    if (!caps->NVAPI_ReadDriverMemoryInfo(gpu)) return false;
  } else {
    return false;
  }
  // Both vendors' results are read from the same fields, despite the nv prefix.
  put(dedicatedKB, static_cast<int>(gpu->nvDedicatedVideoMemoryKB));
  put(availableKB, static_cast<int>(gpu->nvAvailableVideoMemoryKB));
  put(memoryUsagePercent, gpu->secondUsagePercent);
  return true;
}

bool Probelux::getGpuPerformanceStateClocks(int i, int pstateId, float* gpuValue,
                                            float* memoryValue, float* processorValue) {
  HardwareCaps* caps = getCurrentHardwareCaps();
  // The index is checked against the NVAPI count and not the record list, because it goes to NVAPI
  // as a physical index.
  if (!caps || i < 0 || i >= caps->NVAPI_GetNumPhysicalGpus()) return false;
  return caps->NVAPI_GetPstateClocks(i, pstateId, gpuValue, memoryValue, processorValue);
}

int Probelux::getNumMonitorableGpus() {
  int count = 0;
  // The first null record ends the walk. The result is a count and not an index bound: if records
  // 0 and 2 have a temperature and record 1 has none, it is 2.
  for (uint32_t i = 0; GpuInfo* gpu = getGpuRecord(i); ++i)
    if (gpu->temperatureAvailable) ++count;
  return count;
}

int Probelux::getGpuNvTpcCount(int i) {
  GpuInfo* gpu = gpuAt(i);
  // 0 is returned for an unknown index as well as for a stored 0.
  return gpu ? gpu->nvTpcCount : 0;
}
int Probelux::getGpuNvTpcMask(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->nvTpcMask : 0;
}
int Probelux::getGpuNvSpCount(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->nvSpCount : 0;
}
int Probelux::getGpuNvSmCount(int i) {
  GpuInfo* gpu = gpuAt(i);
  return gpu ? gpu->nvSmCount : 0;
}

bool Probelux::getGpuAmdTemperatures(int i, float* gpuTemp, float* hotspotTemp,
                                     float* memoryTemp) {
  GpuInfo* gpu = gpuAt(i);
  HardwareCaps* caps = getCurrentHardwareCaps();
  if (!gpu || !caps || gpu->kind != GpuBackendAmd) return false;
  // The reading refreshes the record first; the values are copied out only after it succeeds.
  if (!caps->ADL_ReadTemperatures(gpu)) return false;
  put(gpuTemp, gpu->temperatures[GpuTempOd8Gpu].value);
  put(hotspotTemp, gpu->temperatures[GpuTempHotspot].value);
  put(memoryTemp, gpu->temperatures[GpuTempOd8Memory].value);
  return true;
}

// Each of these three asks OpenGL anew on every call. Since 0 can also mean no context or no
// extension, isNvxGpuMemoryInfoSupported is needed to tell a real zero apart.
int Probelux::getNvxDedicatedVideoMemory() { return liveGL(0x9047); }
int Probelux::getNvxEvictedMemory() { return liveGL(0x904B); }
int Probelux::getNvxEvictionCount() { return liveGL(0x904A); }

bool Probelux::isNvxGpuMemoryInfoSupported() {
  Probeluxnm::RenderWindow* rw = gGlobals.mCurrentRenderWindow;
  // The flag is set by RenderWindow::initialize from the extension list, and stays false when
  // context creation fails.
  return rw && rw->m_nvxGpuMemoryInfo;
}

#endif // PROBELUX_MONITOR_BUILD
