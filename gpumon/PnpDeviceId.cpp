// PnP device id texts ("PCI\VEN_10DE&DEV_1B80&SUBSYS_...&REV_A1") and the
// database row they name.

#include <cstring>
#include <initializer_list>

#include "GpuDatabase.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to n hexadecimal digits; the text may end early, and a character that
// is not a digit ends the number.
int parseHex(const char* text, int n) {
  int value = 0;
  for (int i = 0; i < n && hexDigit(text[i]) >= 0; ++i) value = value * 16 + hexDigit(text[i]);
  return value;
}

// Copies at most n characters after a field marker, stopping at the end of
// the text, so a truncated id never reads past its terminator.
void copyField(char* out, const char* from, size_t n) {
  size_t i = 0;
  for (; i < n && from[i]; ++i) out[i] = from[i];
  out[i] = '\0';
}

bool keyEquals(const char* key, const char* value, size_t n) {
  return std::strncmp(key, value, n) == 0;
}

bool isOneOf(int device, std::initializer_list<int> devices) {
  for (int d : devices) {
    if (d == device) return true;
  }
  return false;
}

// Does this row of a keyed AMD device fit the board's SUBSYS and REV keys?
// Rows of one device are scanned in order; the first that fits wins.
bool amdRowFits(const GpuDatabaseRow& row, const PnpDeviceIds& ids) {
  const char* key = row.key;
  if (!key || !key[0]) return true;  // the device's default row
  const int device = ids.deviceId;
  if (isOneOf(device, {0x67DF, 0x67EF, 0x699F})) {
    // Polaris boards: the SUBSYS key first, then the revision.
    if (ids.subsysKey[0] && keyEquals(key, ids.subsysKey, 8)) return true;
    if (!ids.revKey[0]) return false;
    return keyEquals(key, ids.revKey, 2);
  }
  if (isOneOf(device, {0x7300, 0x67B1, 0x687F, 0x67E8})) {
    return keyEquals(key, ids.revKey, 2);
  }
  if (isOneOf(device, {0x6900, 0x6939, 0x6811, 0x6810, 0x67B0, 0x6611, 0x731F, 0x665F})) {
    if (std::strlen(key) == 2) return keyEquals(key, ids.revKey, 2);
    return keyEquals(key, ids.subsysKey, 8);
  }
  if (isOneOf(device, {0x6798, 0x679A, 0x6818, 0x6819, 0x665D, 0x665C, 0x6658})) {
    return keyEquals(key, ids.subsysKey, 8);
  }
  return true;  // any other device: its first row
}

}  // namespace

bool GpuDatabase::parsePnpDeviceId(const char* pnpId, PnpDeviceIds* ids) {
  if (!pnpId || !ids) return false;
  const char* ven = std::strstr(pnpId, "VEN_");
  if (!ven) return false;
  const char* dev = std::strstr(pnpId, "DEV_");
  if (!dev) return false;
  PnpDeviceIds parsed;
  parsed.vendorId = parseHex(ven + 4, 4);
  parsed.deviceId = parseHex(dev + 4, 4);
  if (const char* subsys = std::strstr(pnpId, "SUBSYS_")) {
    copyField(parsed.subsysKey, subsys + 7, 8);
    parsed.subsystemDeviceId = parseHex(parsed.subsysKey, 4);
    parsed.subsystemVendorId = std::strlen(parsed.subsysKey) > 4 ? parseHex(parsed.subsysKey + 4, 4) : 0;
  }
  if (const char* rev = std::strstr(pnpId, "REV_")) {
    copyField(parsed.revKey, rev + 4, 2);
    parsed.revision = parseHex(parsed.revKey, 2);
  }
  *ids = parsed;
  return true;
}

int GpuDatabase::findRowForPnpIds(const PnpDeviceIds& ids) {
  switch (ids.vendorId) {
    case kVendorAmd: {
      const GpuDatabaseRow* table = GpuDatabaseTables::kGpuDatabaseAmd;
      for (int i = 0; i < kAmdRows; ++i) {
        if (table[i].deviceId == ids.deviceId && amdRowFits(table[i], ids)) return i;
      }
      return -1;
    }
    case kVendorNvidia:
    case kVendorS3:
    case kVendorIntel:
      return findRow(ids.vendorId, ids.deviceId);
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// HardwareCaps: the row of a display device, filling the GPU record's ids on
// the way (only those still 0, so ids a vendor back-end read stay).

#include "HardwareCaps.h"

int HardwareCaps::parsePnpDeviceId(const char* text, GpuInfo* gpu) {
  PnpDeviceIds ids;
  if (!GpuDatabase::parsePnpDeviceId(text, &ids)) return -1;
  if (gpu) {
    if (gpu->pciVendorId == 0) gpu->pciVendorId = ids.vendorId;
    if (gpu->pciDeviceId == 0) gpu->pciDeviceId = ids.deviceId;
    if (gpu->pciSubsystemDeviceId == 0) gpu->pciSubsystemDeviceId = ids.subsystemDeviceId;
    if (gpu->pciSubsystemVendorId == 0) gpu->pciSubsystemVendorId = ids.subsystemVendorId;
    if (gpu->pciRevisionId == 0) gpu->pciRevisionId = ids.revision;
    if (gpu->revisionText[0] == '\0') {
      static_assert(sizeof(gpu->revisionText) >= sizeof(ids.revKey), "revision text holds the key");
      std::memcpy(gpu->revisionText, ids.revKey, sizeof(ids.revKey));
    }
  }
  return GpuDatabase::findRowForPnpIds(ids);
}
