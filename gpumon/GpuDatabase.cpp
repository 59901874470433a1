/*
 * Finds graphics adapters in constant per-vendor tables and hands out their names and unit counts.
 * A caller first turns a vendor and device id into a row index, then passes that index with the
 * same vendor id to the accessors. These reach the tables through getRow, whose range check turns
 * a failed search (-1) into a default answer. The HardwareCaps methods at the end follow the same
 * path with the ids stored for the primary adapter.
 */
#include "GpuDatabase.h"

#include <cstring>

namespace {

const char kUnknown[] = "Unknown";

// Lets callers tell two cases apart: null means the row exists but has no text, "Unknown" means
// there is no such row.
const char* textOrNull(const char* text) { return (text && text[0]) ? text : nullptr; }

}  // namespace

// The count goes with the table, so callers can bound their access; rowCount may be null when it
// is not wanted.
const GpuDatabaseRow* GpuDatabase::getTable(int vendorId, int* rowCount) {
  const GpuDatabaseRow* table = nullptr;
  int count = 0;
  switch (vendorId) {
    case kVendorNvidia: table = GpuDatabaseTables::kGpuDatabaseNvidia; count = kNvidiaRows; break;
    case kVendorAmd: table = GpuDatabaseTables::kGpuDatabaseAmd; count = kAmdRows; break;
    case kVendorS3: table = GpuDatabaseTables::kGpuDatabaseS3; count = kS3Rows; break;
    case kVendorIntel: table = GpuDatabaseTables::kGpuDatabaseIntel; count = kIntelRows; break;
    default: break;
  }
  if (rowCount) *rowCount = count;
  return table;
}

// With the 23 rows of the S3 table, indices 0 to 22 give a row, and -1 and 23 give null.
const GpuDatabaseRow* GpuDatabase::getRow(int vendorId, int row) {
  int count = 0;
  const GpuDatabaseRow* table = getTable(vendorId, &count);
  if (!table || row < 0 || row >= count) return nullptr;
  return &table[row];
}

// A linear search in which the first match wins, so when several rows share a device id the later
// ones are not reached from here.
int GpuDatabase::findRow(int vendorId, int deviceId) {
  int count = 0;
  const GpuDatabaseRow* table = getTable(vendorId, &count);
  if (!table) return -1;
  // Placeholder rows hold -1, so a device id of -1 must not find them.
  if (deviceId == -1) return -1;
  for (int i = 0; i < count; ++i) {
    if (table[i].deviceId == deviceId) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Accessors

const char* GpuDatabase::getFullName(int vendorId, int row) {
  const GpuDatabaseRow* r = getRow(vendorId, row);
  return r ? textOrNull(r->fullName) : kUnknown;
}

const char* GpuDatabase::getCodename(int vendorId, int row) {
  const GpuDatabaseRow* r = getRow(vendorId, row);
  return r ? textOrNull(r->codename) : kUnknown;
}


namespace {
// The member pointer selects the column, so one function serves all number accessors. A stored -1
// comes back as 0 with clampNegative and as -1 without it; a missing row gives 0 either way.
int numberOf(int vendorId, int row, int32_t GpuDatabaseRow::*field, bool clampNegative) {
  const GpuDatabaseRow* r = GpuDatabase::getRow(vendorId, row);
  if (!r) return 0;
  int v = r->*field;
  return (clampNegative && v < 0) ? 0 : v;
}
}  // namespace

int GpuDatabase::getShaderCores(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::shaderCores, true); }
int GpuDatabase::getVertexPipes(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::vertexPipes, false); }
int GpuDatabase::getPixelPipes(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::pixelPipes, false); }
int GpuDatabase::getTextureUnits(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::textureUnits, true); }
int GpuDatabase::getRopUnits(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::ropUnits, true); }
int GpuDatabase::getTdp(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::tdp, true); }

// In this group -1 means that the row exists but the value is not given, whereas a missing row
// still gives 0.
int GpuDatabase::getPrimaryShaderCores(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::shaderCores, false); }
int GpuDatabase::getPrimaryVertexPipes(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::vertexPipes, false); }
int GpuDatabase::getPrimaryPixelPipes(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::pixelPipes, false); }
int GpuDatabase::getPrimaryTextureUnits(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::textureUnits, false); }
int GpuDatabase::getPrimaryRopUnits(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::ropUnits, false); }
int GpuDatabase::getPrimaryTdp(int v, int row) { return numberOf(v, row, &GpuDatabaseRow::tdp, false); }

const char* GpuDatabase::getPrimaryFullName(int vendorId, int deviceId, int subsystemDeviceId,
                                            int row) {
  // Cedar boards of this subsystem are sold as HD 6350, which the device's
  // row (an HD 5000/6000/7000 series name) does not say.
  const GpuDatabaseRow* r = getRow(vendorId, row);
  // The row's own id is checked as well as the adapter's, so the fixed name is not returned for a
  // row of another device or for row -1.
  if (r && vendorId == kVendorAmd && r->deviceId == 0x68F9 && deviceId == 0x68F9 &&
      subsystemDeviceId == 0x2126) {
    return "ATI Radeon HD 6350";
  }
  return getFullName(vendorId, row);
}

// ---------------------------------------------------------------------------
// The primary adapter's lookups (HardwareCaps)

#include "HardwareCaps.h"

// The index is valid only in the table of mPrimaryVendorId, which the methods below pass along
// with it.
int HardwareCaps::findPrimaryDatabaseRow() const {
  return GpuDatabase::findRow(mPrimaryVendorId, mPrimaryDeviceIdValue);
}

// Passes the device and subsystem ids too, because the name can depend on the board and not just
// on the row.
const char* HardwareCaps::getPrimaryDbFullName(int row) const {
  return GpuDatabase::getPrimaryFullName(mPrimaryVendorId, mPrimaryDeviceIdValue,
                                         mPrimarySubsystemDeviceId, row);
}
const char* HardwareCaps::getPrimaryDbCodename(int row) const {
  return GpuDatabase::getCodename(mPrimaryVendorId, row);
}
int HardwareCaps::getPrimaryDbTdp(int row) const {
  return GpuDatabase::getPrimaryTdp(mPrimaryVendorId, row);
}
int HardwareCaps::getPrimaryDbShaderCores(int row) const {
  return GpuDatabase::getPrimaryShaderCores(mPrimaryVendorId, row);
}
int HardwareCaps::getPrimaryDbVertexPipes(int row) const {
  return GpuDatabase::getPrimaryVertexPipes(mPrimaryVendorId, row);
}
int HardwareCaps::getPrimaryDbPixelPipes(int row) const {
  return GpuDatabase::getPrimaryPixelPipes(mPrimaryVendorId, row);
}
