// replaced by the GL capability/database module
#include "GpuDatabase.h"

#include "HardwareCaps.h"

namespace GpuDatabase {
int findRow(int, int) { return -1; }
const char* getFullName(int, int) { return "Unknown"; }
const char* getCodename(int, int) { return "Unknown"; }
int getShaderCores(int, int) { return 0; }
int getVertexPipes(int, int) { return 0; }
int getPixelPipes(int, int) { return 0; }
int getTextureUnits(int, int) { return 0; }
int getRopUnits(int, int) { return 0; }
int getTdp(int, int) { return 0; }
}  // namespace GpuDatabase

int HardwareCaps::findPrimaryDatabaseRow() const {
  return GpuDatabase::findRow(mPrimaryVendorId, mPrimaryDeviceIdValue);
}
const char* HardwareCaps::getPrimaryDbFullName(int) const { return nullptr; }
const char* HardwareCaps::getPrimaryDbCodename(int) const { return nullptr; }
int HardwareCaps::getPrimaryDbTdp(int) const { return 0; }
int HardwareCaps::getPrimaryDbShaderCores(int) const { return 0; }
int HardwareCaps::getPrimaryDbVertexPipes(int) const { return 0; }
int HardwareCaps::getPrimaryDbPixelPipes(int) const { return 0; }
