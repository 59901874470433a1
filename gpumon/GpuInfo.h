#pragma once
// The per-GPU record GpuInfo, its back-end kind, the P-state entry, and the
// library's one global state object gGlobals.
//
// Who writes what: the discovery code fills the records of adapters that no
// vendor back-end covers and every record's registry texts; the NVIDIA
// back-end (gpumon/nvidia) creates and fills kind 1 records, the AMD back-end
// (gpumon/amd) kind 2 records. Records live in gGlobals.mGpuInfoList from
// start-up to Probelux::shutdown. A reading that was never taken keeps the
// value the constructor gave it (-1, -1.0, -1000 as noted per field).
#include <cstdint>

#include "ItemList.h"
#include "ProbeluxLog.h"

#include <windows.h>

enum GpuBackendKind : int32_t {
  GpuBackendOther = 0,   // found only as a display device
  GpuBackendNvidia = 1,  // NVAPI back-end
  GpuBackendAmd = 2,     // AGS and ADL back-end
};

// Vendor code of the primary adapter (HardwareCaps::mPrimaryVendor).
enum PrimaryAdapterVendor : int32_t {
  PrimaryVendorNone = 0,
  PrimaryVendorNvidia = 1,
  PrimaryVendorAmd = 2,
  PrimaryVendorS3 = 3,
  PrimaryVendorIntel = 4,
  PrimaryVendorOther = 5,
};

// One P-state. All zero when constructed.
struct PstateReading {
  int32_t id;
  float gpuClockMHz;
  float memoryClockMHz;
  float processorClockMHz;
  float coreVoltageV;
};

// One entry of the NVIDIA active 3D application table (NVAPI layout).
struct GpuActiveApp {
  uint32_t version;
  uint32_t pid;
  char name[256];
};
static_assert(sizeof(GpuActiveApp) == 264, "NVAPI application entry is 264 bytes");

// A temperature reading in degrees C. lowest/highest are set by the
// constructor only (1000.0 and -1000.0).
struct GpuTemperatureSlot {
  float value;
  float lowest;
  float highest;
};

// Temperature slots of GpuInfo::temperatures.
enum GpuTemperatureSlotId {
  GpuTempGpu = 0,          // NVIDIA thermal target GPU; AMD GPU temperature
  GpuTempPowerSupply = 1,  // NVIDIA thermal target power supply
  GpuTempBoard = 2,        // NVIDIA thermal target board
  GpuTempMemory = 3,       // NVIDIA thermal target memory; AMD memory temperature
  GpuTempHotspot = 4,      // AMD hotspot (Overdrive 8)
  GpuTempOd8Gpu = 5,       // AMD Overdrive 8 copy of the GPU temperature
  GpuTempOd8Memory = 6,    // AMD Overdrive 8 copy of the memory temperature
  GpuTempSlotCount = 7,
};

enum {
  GpuMaxActiveApps = 128,
  GpuMaxFanCoolers = 32,
  GpuFanCoolerInfoWords = 12,    // 48 bytes per entry, as NVAPI returns them
  GpuFanCoolerStatusWords = 13,  // 52 bytes per entry
  GpuPerfLimitSlots = 16,
  GpuPerfLimitLabelSize = 128,
  GpuNoDisplayDevice = 1000,     // displayDeviceIndex without an entry
};

// Memory location codes (memoryLocation).
enum {
  GpuMemoryDedicated = 1,
  GpuMemorySystemShared = 2,
  GpuMemorySystemDedicated = 3,
};

struct GpuInfo {
  GpuInfo();
  ~GpuInfo();
  GpuInfo(const GpuInfo&) = delete;
  GpuInfo& operator=(const GpuInfo&) = delete;

  // Replaces the P-state array with count zeroed entries (count 0 frees it).
  void resetPstates(int32_t count);

  int32_t databaseRow;   // -1 = not in the GPU database
  int32_t listIndex;     // position in gGlobals.mGpuInfoList
  GpuBackendKind kind;
  int32_t busId;         // -1 = not read
  bool temperatureAvailable;  // a GPU temperature above 0 was read

  // AMD
  int32_t adl_OverdriveVersion;  // 5, 6, 7 (OverdriveN) or 8; 0 = unknown
  int32_t ati_adapter_index;     // ADL adapter index, -1 = none
  int32_t powerTuneMin;          // -1000 = not read (all five)
  int32_t powerTuneMax;
  int32_t powerTuneCurrent;
  int32_t powerTuneDefault;
  int32_t powerTuneTdpLimit;     // OverdriveN TDP limit

  // NVIDIA handles (NvPhysicalGpuHandle, NvDisplayHandle)
  void* nvPhysicalGpuHandle;
  void* nvDisplayHandle;

  int32_t socPowerW;    // AMD, -1 = not read / not supported
  int32_t asicPowerW;   // AMD, -1 = not read / not supported

  GpuActiveApp activeApps[GpuMaxActiveApps];  // NVIDIA

  char fullName[128];
  char codename[128];

  GpuTemperatureSlot temperatures[GpuTempSlotCount];  // degrees C, 0 = not read

  int32_t textureUnits;
  int32_t ropUnits;
  int32_t agsRopCount;        // AMD, from AGS
  int32_t agsCoreClockMHz;
  int32_t agsMemoryClockMHz;
  int32_t tdpW;               // 0 = unknown

  int32_t memorySizeMB;
  char memoryType[128];
  int32_t memoryBusWidth;     // bits
  int32_t memoryLocation;     // GpuMemoryDedicated.. ; 0 = unknown

  PstateReading* pstates;     // owned, pstateCount entries
  int32_t pstateCount;

  float fanLevelPercent;      // -1.0 = not read (all six)
  float fanRpm;
  float gpuUsagePercent;
  float secondUsagePercent;   // AMD memory activity; NVIDIA driver-memory usage
  float frameBufferUsagePercent;
  float videoEngineUsagePercent;

  int32_t pciVendorId;
  int32_t pciDeviceId;
  int32_t pciSubsystemVendorId;
  int32_t pciSubsystemDeviceId;
  int32_t pciRevisionId;
  char revisionText[16];
  uint32_t nvPciWords[4];     // raw NVAPI PCI words

  int32_t perfLimitValues[GpuPerfLimitSlots];
  char* perfLimitLabels[GpuPerfLimitSlots];  // 128 characters each, owned

  // Filled lazily from the database by the facade while 0.
  int32_t shaderCores;
  int32_t vertexPipes;
  int32_t pixelPipes;

  // NVIDIA unit counts
  int32_t nvGpuCores;
  int32_t nvRops;
  int32_t nvTpcCount;
  int32_t nvTpcMask;
  int32_t nvSpCount;
  int32_t nvSmCount;

  char brand[128];            // NVIDIA

  uint8_t fanCoolerCount;     // NVIDIA
  uint32_t fanCoolerInfo[GpuMaxFanCoolers][GpuFanCoolerInfoWords];
  uint32_t fanCoolerStatus[GpuMaxFanCoolers][GpuFanCoolerStatusWords];

  int32_t registryMemorySizeMB;

  char driverVersion[512];    // NVIDIA overwrites with "R%.2f"
  char driverDate[256];
  char displayDriverVersion[128];  // the adapter's own registry "DriverVersion", kept for NVIDIA too
  char releaseVersion[256];
  char catalystVersion[256];  // Catalyst or Radeon Software version
  char biosText[256];

  int32_t radeonSoftwareEdition;  // flag
  char radeonSoftwareEditionText[128];

  int32_t displayDeviceIndex;     // GpuNoDisplayDevice = no entry
  char displayDeviceId[128];
  char displayDeviceName[128];
  char displayDeviceString[128];
  char displayDeviceRegistryKey[128];

  // NVIDIA driver memory (monitor build queries)
  int32_t nvDedicatedVideoMemoryKB;
  int32_t nvAvailableVideoMemoryKB;
};

// Primary-GPU summary, written once by Probelux::scanGraphicsHardware.
struct PrimaryGpuSummary {
  PrimaryGpuSummary();
  void reset();

  char* adapterName;        // owned texts (never null)
  char* driverDescription;
  char* codename;
  int32_t tdpW;
  int32_t shaderCores;
  int32_t vertexPipes;
  int32_t pixelPipes;
  bool textureArrayAndBuffer;
  int32_t memorySizeMB;
  char* biosVersion;
  int32_t pciVendorId;
  int32_t pciDeviceId;
  int32_t logicalGpuCount;
  char* cpuName;
  char* osDescription;

  int32_t glMajor;
  int32_t glMinor;
  int32_t glTextureUnits;
  int32_t glVertexTextureImageUnits;
  int32_t glTextureImageUnits;
  int32_t glGeometryTextureImageUnits;
  int32_t glMaxTextureSize;
  float glMaxAnisotropy;
  int32_t glDrawBuffers;
  char* glVersionText;
  char* glslVersionText;
  int32_t glVertexUniformComponents;
  int32_t glFragmentUniformComponents;
  int32_t glGeometryUniformComponents;
  int32_t glVaryingFloats;
  float glMaxPointSize;
  int32_t glLights;
  int32_t glMaxViewportWidth;

  // Items are the names owned by HardwareCaps; the summary owns the nodes.
  ItemList extensionNames;
  int32_t glExtensionCount;
  int32_t wglExtensionCount;

private:
  void freeTexts();
  friend struct ProbeluxGlobals;
};

namespace Probeluxnm {
class RenderWindow;
}

// The library's global state; lives for the whole process.
struct ProbeluxGlobals {
  ProbeluxGlobals();
  ~ProbeluxGlobals();

  ProbeluxLog mLog;                 // constructed disabled
  bool mStarted;
  ItemList mGpuInfoList;            // GpuInfo records, NVIDIA, AMD, others
  HMODULE mNvapiModule;             // "nvapi.dll", written by the NVIDIA back-end
  int32_t mPrimaryDatabaseRow;      // -1 = none
  ItemList mRenderWindows;          // Probeluxnm::RenderWindow objects
  bool mHasGraphicsHardware;
  Probeluxnm::RenderWindow* mCurrentRenderWindow;
  HWND mStartupWindow;
  bool mWindowsVista;
  int32_t mPhysXVersion;
  bool mPhysXOnGpu;
  PrimaryGpuSummary mSummary;
};

extern ProbeluxGlobals gGlobals;

// Record i of gGlobals.mGpuInfoList, or null when i addresses none.
GpuInfo* getGpuRecord(uint32_t i);

// Bounded copy of outside text into a fixed field: at most size-1 characters,
// always terminated. A null source gives the empty text.
void copyText(char* dst, size_t size, const char* src);
template <size_t N>
inline void copyText(char (&dst)[N], const char* src) {
  copyText(dst, N, src);
}
