/*
 * Sets up, hands out and tears down the state that the rest of the library reads: the GpuInfo
 * records, the primary-GPU summary and gGlobals, which holds both. Constructors put "not read"
 * values in place first, so a reader can tell a missing reading from a real one. Records are
 * reached by index through getGpuRecord. The destructor of gGlobals only empties the record list,
 * so HardwareCaps::releaseGpuRecords, which deletes the records, has to run before it.
 */
#include "GpuInfo.h"

#include <cstdlib>
#include <cstring>

#include "RenderWindow.h"

ProbeluxGlobals gGlobals;

void copyText(char* dst, size_t size, const char* src) {
  if (!dst || size == 0)
    return;
  if (!src) {
    dst[0] = '\0';
    return;
  }
  // The scan stops at size-1 bytes, so a longer source is cut: with size 4, "power" gives n = 3
  // and is stored as "pow".
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

static const char* const kPerfLimitPresetLabels[6] = {
    "power", "temperature", "voltage", "overvoltage", "utilization", "boost_sync"};

// The wipe relies on the members being plain data; a member with its own constructor would be
// overwritten after that constructor ran.
GpuInfo::GpuInfo() {
  // Plain data: start from zero, then the defaults that are not zero.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  databaseRow = -1;
  kind = GpuBackendOther;
  busId = -1;
  ati_adapter_index = -1;
  powerTuneMin = powerTuneMax = powerTuneCurrent = powerTuneDefault = powerTuneTdpLimit = -1000;
  socPowerW = -1;
  asicPowerW = -1;
  for (GpuTemperatureSlot& slot : temperatures) {
    slot.value = 0.0f;
    slot.lowest = 1000.0f;
    slot.highest = -1000.0f;
  }
  fanLevelPercent = fanRpm = -1.0f;
  gpuUsagePercent = secondUsagePercent = -1.0f;
  frameBufferUsagePercent = videoEngineUsagePercent = -1.0f;
  for (int k = 0; k < GpuPerfLimitSlots; ++k) {
    // Slots 6 to 15 keep an empty label. A failed allocation leaves the label null.
    perfLimitLabels[k] = static_cast<char*>(calloc(GpuPerfLimitLabelSize, 1));
    if (k < 6 && perfLimitLabels[k])
      copyText(perfLimitLabels[k], GpuPerfLimitLabelSize, kPerfLimitPresetLabels[k]);
  }
  displayDeviceIndex = GpuNoDisplayDevice;
}

GpuInfo::~GpuInfo() {
  for (char*& label : perfLimitLabels) {
    free(label);
    label = nullptr;
  }
  delete[] pstates;
  pstates = nullptr;
  pstateCount = 0;
}

// Pointers into the old array are invalid after this call. The count is set only after the
// allocation, so it never promises entries that do not exist. A negative count acts like 0.
void GpuInfo::resetPstates(int32_t count) {
  delete[] pstates;
  pstates = nullptr;
  pstateCount = 0;
  if (count > 0) {
    pstates = new PstateReading[count]();
    pstateCount = count;
  }
}

GpuInfo* getGpuRecord(uint32_t i) {
  if (i >= gGlobals.mGpuInfoList.getCount())
    return nullptr;
  return static_cast<GpuInfo*>(gGlobals.mGpuInfoList.getAt(i));
}

// ---- primary-GPU summary ----

static char* emptyText() { return static_cast<char*>(calloc(1, 1)); }

// The pointers must be null before reset(), because it starts by freeing whatever they hold.
PrimaryGpuSummary::PrimaryGpuSummary() {
  adapterName = driverDescription = codename = biosVersion = nullptr;
  cpuName = osDescription = glVersionText = glslVersionText = nullptr;
  reset();
}

void PrimaryGpuSummary::freeTexts() {
  char** texts[] = {&adapterName, &driverDescription, &codename,      &biosVersion,
                    &cpuName,     &osDescription,     &glVersionText, &glslVersionText};
  for (char** text : texts) {
    free(*text);
    *text = nullptr;
  }
}

void PrimaryGpuSummary::reset() {
  freeTexts();
  adapterName = emptyText();
  driverDescription = emptyText();
  codename = emptyText();
  biosVersion = emptyText();
  cpuName = emptyText();
  osDescription = emptyText();
  glVersionText = emptyText();
  glslVersionText = emptyText();
  tdpW = shaderCores = vertexPipes = pixelPipes = 0;
  textureArrayAndBuffer = false;
  memorySizeMB = 0;
  pciVendorId = pciDeviceId = -1;
  logicalGpuCount = 1;
  glMajor = 1;
  glMinor = 1;
  glTextureUnits = 1;
  glVertexTextureImageUnits = glTextureImageUnits = glGeometryTextureImageUnits = 0;
  glMaxTextureSize = 1024;
  glMaxAnisotropy = 1.0f;
  glDrawBuffers = 0;
  glVertexUniformComponents = glFragmentUniformComponents = glGeometryUniformComponents = 0;
  glVaryingFloats = 0;
  glMaxPointSize = 1.0f;
  glLights = 1;
  glMaxViewportWidth = 1024;
  // The names belong to HardwareCaps, which frees them at shutdown.
  extensionNames.clear();
  glExtensionCount = wglExtensionCount = 0;
}

ProbeluxGlobals::ProbeluxGlobals()
    : mStarted(false),
      mNvapiModule(nullptr),
      mPrimaryDatabaseRow(-1),
      mHasGraphicsHardware(false),
      mCurrentRenderWindow(nullptr),
      mStartupWindow(nullptr),
      mWindowsVista(false),
      mPhysXVersion(0),
      mPhysXOnGpu(false) {}

ProbeluxGlobals::~ProbeluxGlobals() {
  mSummary.extensionNames.clear();
  // freeTexts() is used here because reset() would allocate new empty texts.
  mSummary.freeTexts();
  mRenderWindows.clear();
  mGpuInfoList.clear();
}
