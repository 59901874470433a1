#pragma once
// State of the NVIDIA back-end kept in HardwareCaps::mNv. The back-end's
// operations are HardwareCaps::NVAPI_* (declared in HardwareCaps.h):
//   NvBackendInit.cpp  start-up, enumeration and the static data of each GPU
//   NvBackendLive.cpp  live readings (clocks, P-states, voltages, fans,
//                      usages, temperatures, power, applications)
//   NvBackendMonitor.cpp  readers only the monitor calls (clock offsets,
//                      limiting policies, driver memory, P-state clocks)
// Both reach the driver through the loader layer nvidia/NvApi.h.
#include <cstdint>

#include "nvidia/NvApiDefs.h"

#include <windows.h>

struct NvCapsData {
  enum { MaxDisplays = nvapi::kMaxDisplayHandles, MaxGpus = nvapi::kMaxGpuHandles };
  nvapi::DisplayHandle displayHandles[MaxDisplays];
  int32_t displayCount;
  nvapi::PhysicalGpuHandle physicalGpuHandles[MaxGpus];
  int32_t physicalGpuCount;  // the NVIDIA physical GPU count
  nvapi::LogicalGpuHandle logicalGpuHandles[MaxGpus];
  int32_t logicalGpuCount;   // SLI groups
  uint32_t physicalFrameBufferKB[MaxGpus];
  char adapterName[64];
  char buildBranch[128];
  uint32_t driverVersion;        // times 100 (44161 for 441.61)

  // Diagnostic of the last start-up: the driver's initialise status
  // (nvapi::kLibraryNotFound without "nvapi.dll") and its interface version.
  int32_t initStatus;
  char interfaceVersion[64];

  // Legacy control panel ("nvcpl.dll"), kept loaded until NVIDIA_Release.
  HMODULE controlPanelModule;
  bool controlPanelRead;
  char controlPanelDriverText[256];
  int32_t controlPanelVideoMemoryMB;
  int32_t controlPanelGpuCount;  // at least 1
};

// Text of an NVAPI memory vendor code ("unknown" for codes without a name).
const char* nvMemoryVendorName(uint32_t code);
// Text of an NVAPI brand code (empty for codes without a name).
const char* nvBrandName(uint32_t code);
// Text of an NVAPI memory type code (empty for codes without a name).
const char* nvMemoryTypeName(uint32_t code);

// Name of a performance-limiting policy id: "power", "temperature",
// "voltage", "overvoltage", "utilization", "boost_sync", and
// "INVALID PERF POLICY" for any other id.
const char* getPerfPolicyName(int policyId);
