// replaced by the GL capability/database module
#include <cstring>

#include "GpuDatabase.h"
#include "HardwareCaps.h"

int HardwareCaps::parsePnpDeviceId(const char* text, GpuInfo* gpu) {
  if (!text)
    return -1;
  const char* ven = strstr(text, "VEN_");
  const char* dev = strstr(text, "DEV_");
  if (!ven || !dev)
    return -1;
  int vendorId = hexToInt4(ven + 4);
  int deviceId = hexToInt4(dev + 4);
  if (gpu) {
    if (gpu->pciVendorId == 0)
      gpu->pciVendorId = vendorId;
    if (gpu->pciDeviceId == 0)
      gpu->pciDeviceId = deviceId;
    const char* subsys = strstr(text, "SUBSYS_");
    if (subsys && strnlen(subsys + 7, 8) == 8) {
      if (gpu->pciSubsystemDeviceId == 0)
        gpu->pciSubsystemDeviceId = hexToInt4(subsys + 7);
      if (gpu->pciSubsystemVendorId == 0)
        gpu->pciSubsystemVendorId = hexToInt4(subsys + 11);
    }
    const char* rev = strstr(text, "REV_");
    if (rev && gpu->pciRevisionId == 0)
      gpu->pciRevisionId = hexToInt2(rev + 4);
  }
  return GpuDatabase::findRow(vendorId, deviceId);
}
