// Temporary NVIDIA back-end: finds no NVIDIA GPU and answers "not read" to
// every reader. Replaced by the NVAPI back-end.
#include "HardwareCaps.h"

// Clearing the three counts is what makes the rest of this back-end answer "nothing found": the
// count getters return them as they are, and the frame-buffer getter compares its index with one
// of them. The two texts are cut to empty strings so that the branch getter can hand out its
// pointer at once. Until this has run, those getters read whatever mNv held before.
void HardwareCaps::NVAPI_Init() {
  mNv.displayCount = 0;
  mNv.physicalGpuCount = 0;
  mNv.logicalGpuCount = 0;
  mNv.driverVersion = 0;
  mNv.buildBranch[0] = '\0';
  mNv.adapterName[0] = '\0';
}
bool HardwareCaps::NVIDIA_ControlPanelData_Read() { return false; }
void HardwareCaps::NVIDIA_Release() {}
int HardwareCaps::NVAPI_GetNumPhysicalGpus() const { return mNv.physicalGpuCount; }
int HardwareCaps::NVAPI_GetNumLogicalGpus() const { return mNv.logicalGpuCount; }
// With a count of 0 the range test fails for any index, so the size array, which is not filled
// here, is not read. Index 0 gives 0 KB.
uint32_t HardwareCaps::NVAPI_GetPhysicalFrameBufferSize(int i) const {
  return (i >= 0 && i < mNv.physicalGpuCount) ? mNv.physicalFrameBufferKB[i] : 0;
}
uint32_t HardwareCaps::NVAPI_GetDriverVersion() const { return mNv.driverVersion; }
const char* HardwareCaps::NVAPI_GetDriverBranch() const { return mNv.buildBranch; }
int HardwareCaps::NVAPI_GetGpuCoreCount(int) { return 0; }
bool HardwareCaps::NVAPI_GetMemoryVendor(int, char*) { return false; }
// The output pointers are not written, so a caller must look at the result before using them.
bool HardwareCaps::NVAPI_GetClockFrequencies(int, int, float*, float*) { return false; }
bool HardwareCaps::NVAPI_GetCurPerformanceState20(int, int*, float*, float*, float*, float*) {
  return false;
}
bool HardwareCaps::NVAPI_GetCurPerformanceState(int, int*, float*, float*, float*, float*) {
  return false;
}
bool HardwareCaps::NVAPI_GetPerformanceState(int, int, int*, float*, float*, float*, float*) {
  return false;
}
bool HardwareCaps::NVAPI_GpuInfo_GetAllPerformanceStates(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_GetCurrentVoltage(int, float*) { return false; }
bool HardwareCaps::NVAPI_GetVoltageFromDomains(int, float*) { return false; }
bool HardwareCaps::NVAPI_GpuInfo_ReadFanSpeed(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_GpuInfo_ReadFanCoolerStatus(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_GpuInfo_ReadUsages(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_GpuInfo_ReadThermalSettings(GpuInfo*) { return false; }
bool HardwareCaps::NVAPI_GetPowerChannels(int, float*, int*) { return false; }
bool HardwareCaps::NVAPI_GetPowerPolicyLimits(int, float*, int*, float*, int*, float*, int*) {
  return false;
}
bool HardwareCaps::NVAPI_GetPowerPolicyStatus(int, float*, int*) { return false; }
int HardwareCaps::NVAPI_QueryActiveApps(GpuInfo*) { return 0; }
int HardwareCaps::NVAPI_GetActiveAppPid(GpuInfo*, int) { return 0; }
// Null means there is no such application; callers must test for it before printing.
const char* HardwareCaps::NVAPI_GetActiveAppName(GpuInfo*, int) { return nullptr; }
