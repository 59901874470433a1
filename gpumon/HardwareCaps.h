#pragma once
// Everything the library learns about the machine: display devices, the
// primary adapter's identifiers and registry data, the CPU and the operating
// system, the OpenGL data and the vendor back-ends' state. It sits at the head
// of the render window's context (RenderWindowContext::mHardwareCaps).
#include <cstdint>

#include "GpuInfo.h"
#include "ItemList.h"
#include "amd/AmdBackend.h"
#include "nvidia/NvBackend.h"

#include <windows.h>

enum {
  GLFeatureFlagCount = 53,
  DisplayDeviceTableSize = 25,
};

// One adapter of the display-device table (several outputs of one adapter
// share one entry).
struct DisplayDeviceEntry {
  char deviceId[128];     // PnP id, "PCI\VEN_10DE&DEV_1B80&SUBSYS_...&REV_A1"
  char description[128];
  char deviceName[128];   // "\\.\DISPLAY1"; 32 characters used
  char registryKey[128];
};

// Where display devices come from: EnumDisplayDevicesA by default. Tests put
// their own adapters here; every enumeration of the library goes through it.
typedef BOOL(WINAPI* DisplayDeviceSource)(LPCSTR device, DWORD index, PDISPLAY_DEVICEA info,
                                           DWORD flags);
void setDisplayDeviceSource(DisplayDeviceSource source);  // null = the system's
BOOL enumDisplayDevice(DWORD index, PDISPLAY_DEVICEA info);

// Case-insensitive hexadecimal digits to an integer; a character that is not
// a digit ends the number.
int hexToInt4(const char* text);
int hexToInt2(const char* text);

// "SYSTEM\ControlSet001\Control\Class\{4D36E968-E325-11CE-BFC1-08002BE10318}"
extern const char* const kDisplayClassKey;

class HardwareCaps {
public:
  HardwareCaps();

  // Discovery run at start-up: display devices, vendor code, CPU and OS,
  // NVIDIA, AMD, other adapters, in this order (fixes the GPU list order).
  void init();
  void _readDisplayDeviceData();
  bool hasDisplayData() const { return mHasDisplayData; }

  bool pnpVendorId(int entry, char* raw4, int* value) const;
  bool pnpDeviceId(int entry, char* raw4, int* value) const;
  bool pnpSubsystemDeviceId(int entry, char* raw4, int* value) const;
  bool pnpSubsystemVendorId(int entry, char* raw4, int* value) const;
  int findDisplayDeviceEntry(int vendorId, int deviceId, int subsystemVendorId,
                             int subsystemDeviceId, int skipIndex) const;
  // The first entry matching the record's PCI ids as findDisplayDeviceEntry
  // does that is not yet taken (taken has DisplayDeviceTableSize flags);
  // GpuNoDisplayDevice when none. The back-ends give every board its own
  // entry this way, also identical boards with other adapters between them.
  int findUnusedDisplayDeviceEntry(const GpuInfo& gpu, const bool* taken) const;
  bool readAdapterRegistryData(GpuInfo* gpu);
  bool addOtherDisplayAdapters();
  bool initGraphicsControllerData();
  void release();
  void releaseGpuRecords();

  // CPU and operating system
  bool _queryCPUInfo();
  void _queryOSInfo();
  int measureCpuSpeed();

  // GPU database (GpuDatabase / PnpDeviceId module). The primary variants
  // read the row of the primary vendor and return the numbers as stored
  // (-1 stays -1); a text that the row lacks gives null.
  int parsePnpDeviceId(const char* text, GpuInfo* gpu);
  int findPrimaryDatabaseRow() const;
  const char* getPrimaryDbFullName(int row) const;
  const char* getPrimaryDbCodename(int row) const;
  int getPrimaryDbTdp(int row) const;
  int getPrimaryDbShaderCores(int row) const;
  int getPrimaryDbVertexPipes(int row) const;
  int getPrimaryDbPixelPipes(int row) const;

  // OpenGL queries (GL capability module)
  bool isOpenGLExtensionSupported(const char* name) const;
  bool isGLVersionAtLeast(int major, int minor) const;
  bool isOpenGLFeatureSupported(int id) const;
  // Frees the limit records, the extension names and the SPIR-V names.
  void releaseOpenGLData();

  // ---- NVIDIA back-end (gpumon/nvidia) ----
  void NVAPI_Init();
  bool NVIDIA_ControlPanelData_Read();
  int NVAPI_GetNumPhysicalGpus() const;
  int NVAPI_GetNumLogicalGpus() const;
  uint32_t NVAPI_GetPhysicalFrameBufferSize(int i) const;
  int NVAPI_GetGpuCoreCount(int i);
  bool NVAPI_GetMemoryVendor(int i, char* text64);
  bool NVAPI_GetClockFrequencies(int i, int clockType, float* gpuMHz, float* memoryMHz);
  bool NVAPI_GetCurPerformanceState20(int i, int* pstateId, float* gpuMHz, float* memoryMHz,
                                      float* processorMHz, float* voltageV);
  bool NVAPI_GetCurPerformanceState(int i, int* pstateId, float* gpuMHz, float* memoryMHz,
                                    float* processorMHz, float* voltageV);
  bool NVAPI_GetPerformanceState(int i, int n, int* pstateId, float* gpuMHz, float* memoryMHz,
                                 float* processorMHz, float* voltageV);
  bool NVAPI_GpuInfo_GetAllPerformanceStates(GpuInfo* gpu);
  bool NVAPI_GetCurrentVoltage(int i, float* voltageV);
  bool NVAPI_GetVoltageFromDomains(int i, float* voltageV);
  bool NVAPI_GpuInfo_ReadFanSpeed(GpuInfo* gpu);
  bool NVAPI_GpuInfo_ReadFanCoolerStatus(GpuInfo* gpu);
  bool NVAPI_GpuInfo_ReadUsages(GpuInfo* gpu);
  bool NVAPI_GpuInfo_ReadThermalSettings(GpuInfo* gpu);
  bool NVAPI_GetPowerChannels(int i, float* percentOfTdp, int* milliwatts);
  bool NVAPI_GetPowerPolicyLimits(int i, float* minPercent, int* minMilliwatts,
                                  float* maxPercent, int* maxMilliwatts, float* defaultPercent,
                                  int* defaultMilliwatts);
  bool NVAPI_GetPowerPolicyStatus(int i, float* percentOfTdp, int* milliwatts);
  int NVAPI_QueryActiveApps(GpuInfo* gpu);
  int NVAPI_GetActiveAppPid(GpuInfo* gpu, int j);
  const char* NVAPI_GetActiveAppName(GpuInfo* gpu, int j);
  // Monitor readers (NvBackendMonitor.cpp). Clock offsets in MHz and V of
  // P-state 0; limiting policies into the record's 16 limit slots; driver
  // memory figures (KB) and the memory usage percent; the raw clock values
  // (kHz) of one P-state.
  bool NVAPI_GTX600_GetOffsets(int i, float* gpuOffsetMHz, float* memoryOffsetMHz,
                               float* voltageOffsetV);
  bool NVAPI_ReadLimitingPolicies(GpuInfo* gpu);
  bool NVAPI_ReadDriverMemoryInfo(GpuInfo* gpu);
  bool NVAPI_GetPstateClocks(int i, int pstateId, float* gpuValue, float* memoryValue,
                             float* processorValue);
  uint32_t NVAPI_GetDriverVersion() const;
  const char* NVAPI_GetDriverBranch() const;
  void NVIDIA_Release();  // frees "nvcpl.dll"

  // ---- AMD back-end (gpumon/amd) ----
  bool ATI_Init();
  bool AMD_AGS_Run();
  bool AMD_Display_Library_Init_v2();
  bool AMD_Display_Library_Release();
  int ATI_GetNumGpus() const;
  int ATI_GetNumCrossFireGpus() const;
  bool ADL_ReadTemperatures(GpuInfo* gpu);
  bool ADL_ReadFanSpeed(GpuInfo* gpu);
  bool ADL_ReadGpuUsage(GpuInfo* gpu);
  bool ADL_GetCurrentPerformanceLevel(GpuInfo* gpu, int* level, float* gpuMHz, float* memoryMHz,
                                      float* voltageV);
  bool ADL_ReadPowerTune(GpuInfo* gpu);
  bool AMD_Display_Library_ReadPerfLevels(GpuInfo* gpu, int currentLevels);
  int ADL_ReadOverdrive8CurrentSettings(int adapterIndex, AdlOd8CurrentSetting* settings);

  // ---- data ----
  uint8_t mGLFeatures[GLFeatureFlagCount];
  PrimaryAdapterVendor mPrimaryVendor;

  char mGLVendor[256];
  char mGLRenderer[256];
  char mDriverVersion[256];     // "Unknown version" until read
  char mDriverDate[256];
  char mOpenGLDriverName[256];
  char mBiosText[256];
  char mCatalystVersion[256];

  float mGLVersion;
  char mGLVersionText[128];
  int32_t mGLMajor;
  int32_t mGLMinor;
  char mGlslVersion[256];

  uint64_t mRegistryMemorySize;  // bytes

  float mMaxAnisotropy;
  float mMaxPointSize;
  int32_t mMaxLights;
  int32_t mMaxTextureSize;
  int32_t mMaxTextureUnits;
  int32_t mMaxVertexTextureImageUnits;
  int32_t mMaxTextureImageUnits;
  int32_t mMaxGeometryTextureImageUnits;
  int32_t mMaxViewportWidth;
  int32_t mMaxVertexUniformComponents;
  int32_t mMaxFragmentUniformComponents;
  int32_t mMaxGeometryUniformComponents;
  int32_t mMaxVaryingFloats;
  int32_t mMaxVertexBindableUniforms;
  int32_t mMaxFragmentBindableUniforms;
  int32_t mMaxGeometryBindableUniforms;
  int32_t mMaxDrawBuffers;

  NvCapsData mNv;

  char mCpuName[128];
  int32_t mCpuLogicalCount;
  int32_t mCpuSpeedMHz;         // 0 = not measured; only under the CPU-speed lock (CpuSpeed.cpp)
  int32_t mCpuFamily;
  int32_t mCpuModel;
  int32_t mCpuStepping;
  uint32_t mPhysicalMemoryKB;
  uint32_t mInstalledMemoryMB;

  char mOsDescription[128];
  char mServicePack[128];

  DisplayDeviceEntry mDisplayDevices[DisplayDeviceTableSize];
  bool mHasDisplayData;
  char mPrimaryDeviceName[64];
  char mPrimaryDeviceString[256];
  char mPrimaryDeviceId[256];
  int32_t mPrimaryVendorId;     // -1 = none (all four)
  int32_t mPrimaryDeviceIdValue;
  int32_t mPrimarySubsystemVendorId;
  int32_t mPrimarySubsystemDeviceId;

  ItemList mGLCapsList;         // GLCapsEntry records
  ItemList mMsaaFormats;        // MsaaFormat records
  ItemList mExtensionNames;     // char[128] texts, GL names then WGL names
  ItemList mSpirvExtensionNames;
  int32_t mGLExtensionCount;
  int32_t mWGLExtensionCount;

  AmdCapsData mAmd;
  float mMaxTessGenLevel;
};
