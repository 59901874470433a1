// Temporary AMD back-end: finds no AMD GPU and answers "not read" to every
// reader. Replaced by the AGS/ADL back-end.
#include "HardwareCaps.h"

bool HardwareCaps::ATI_Init() {
  mAmd.adlModule = nullptr;
  mAmd.adapterInfo = nullptr;
  mAmd.mAtiAdlTotalNumberOfAdapters = 0;
  mAmd.gpuCount = 0;
  mAmd.crossFireGpuCount = 0;
  return false;
}
bool HardwareCaps::AMD_AGS_Run() { return false; }
bool HardwareCaps::AMD_Display_Library_Init_v2() { return false; }
bool HardwareCaps::AMD_Display_Library_Release() { return false; }
int HardwareCaps::ATI_GetNumGpus() const { return mAmd.gpuCount; }
int HardwareCaps::ATI_GetNumCrossFireGpus() const { return mAmd.crossFireGpuCount; }
bool HardwareCaps::ADL_ReadTemperatures(GpuInfo*) { return false; }
bool HardwareCaps::ADL_ReadFanSpeed(GpuInfo*) { return false; }
bool HardwareCaps::ADL_ReadGpuUsage(GpuInfo*) { return false; }
bool HardwareCaps::ADL_GetCurrentPerformanceLevel(GpuInfo*, int*, float*, float*, float*) {
  return false;
}
bool HardwareCaps::ADL_ReadPowerTune(GpuInfo*) { return false; }
bool HardwareCaps::AMD_Display_Library_ReadPerfLevels(GpuInfo*, int) { return false; }
