#pragma once
// State of the AMD back-end kept in HardwareCaps::mAmd. The back-end's
// operations are HardwareCaps::ATI_*, AMD_* and ADL_* (declared in
// HardwareCaps.h) and are defined under gpumon/amd/.
#include <cstdint>

#include <windows.h>

struct AdlOd8CurrentSetting;  // AdlTypes.h

struct AmdCapsData {
  HMODULE adlModule;             // "atiadlxx.dll" or "atiadlxy.dll"; null = not loaded
  void* adapterInfo;             // ADL adapter records, 1,572 bytes each
  int32_t mAtiAdlTotalNumberOfAdapters;
  int32_t gpuCount;              // AGS devices of vendor 0x1002
  int32_t crossFireGpuCount;     // always 0
};
