#pragma once
// State of the NVIDIA back-end kept in HardwareCaps::mNv. The back-end's
// operations are HardwareCaps::NVAPI_* (declared in HardwareCaps.h) and are
// defined under gpumon/nvidia/.
#include <cstdint>

#include <windows.h>

struct NvCapsData {
  enum { MaxDisplays = 128, MaxGpus = 64 };
  void* displayHandles[MaxDisplays];
  int32_t displayCount;
  void* physicalGpuHandles[MaxGpus];
  int32_t physicalGpuCount;
  void* logicalGpuHandles[MaxGpus];
  int32_t logicalGpuCount;
  uint32_t physicalFrameBufferKB[MaxGpus];
  char adapterName[64];
  char buildBranch[128];
  uint32_t driverVersion;        // times 100 (44161 for 441.61)

  // Legacy control panel ("nvcpl.dll")
  HMODULE controlPanelModule;
  bool controlPanelRead;
  char controlPanelDriverText[256];
  int32_t controlPanelVideoMemoryMB;
  int32_t controlPanelGpuCount;  // at least 1
};
