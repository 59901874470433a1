#pragma once
// Built-in GPU database: per-vendor tables that map a PCI device id to a
// codename, a marketing name and the unit counts and TDP that no driver
// interface reports.
//
// Row indices are per vendor table; -1 means "no row". Accessors given -1 (or
// any index outside the table) answer "Unknown" for texts and 0 for numbers.

#include <cstdint>

// One row: twelve 32-bit values on the 32-bit build.
struct GpuDatabaseRow {
  int32_t deviceId;      // PCI device id; -1 in placeholder rows (no id matches)
  int32_t reserved;      // always 0
  const char* codename;  // e.g. "TU102"
  const char* key;       // AMD keyed devices: SUBSYS (8) or REV (2) key, "" = default
                         // row; other rows: a short model name nobody looks up
  const char* fullName;  // e.g. "NVIDIA GeForce RTX 2080 Ti"
  int32_t generation;    // small number, not read
  int32_t shaderCores;   // unified shader cores; 0 before unified shaders, -1 = not given
  int32_t vertexPipes;   // 0 on unified GPUs, -1 = not given
  int32_t pixelPipes;    // 0 on unified GPUs, -1 = not given
  int32_t textureUnits;  // TMUs, -1 = not given
  int32_t ropUnits;      // -1 = not given
  int32_t tdp;           // watts, 0 = not given
};
#if defined(_M_IX86) || defined(__i386__)
static_assert(sizeof(GpuDatabaseRow) == 48, "GpuDatabaseRow is twelve 32-bit values");
#endif

// PCI ids and keys taken from a PnP device id text such as
// "PCI\VEN_1002&DEV_731F&SUBSYS_19031028&REV_C1".
struct PnpDeviceIds {
  int vendorId = 0;
  int deviceId = 0;
  int subsystemDeviceId = 0;  // first four characters of SUBSYS
  int subsystemVendorId = 0;  // last four characters of SUBSYS
  int revision = 0;
  char subsysKey[9] = {};     // the eight SUBSYS characters, "" when absent
  char revKey[3] = {};        // the two REV characters, "" when absent
};

class GpuDatabase {
public:
  enum : int {
    kVendorNvidia = 0x10DE,
    kVendorAmd = 0x1002,
    kVendorS3 = 0x5333,
    kVendorIntel = 0x8086,
  };
  enum : int {
    kNvidiaRows = 650,
    kAmdRows = 596,
    kS3Rows = 23,
    kIntelRows = 122,
  };

  // Index of the first row of the vendor's table holding the device id; -1
  // for an unknown vendor or device.
  static int findRow(int vendorId, int deviceId);

  // Splits a PnP id text into its ids and keys. False (ids untouched) when
  // the text is null or lacks VEN_ or DEV_.
  static bool parsePnpDeviceId(const char* pnpId, PnpDeviceIds* ids);

  // Row of a PnP id: AMD boards are told apart by SUBSYS/REV keys, the other
  // three vendors as findRow. -1 when not found or not parseable.
  static int findRowForPnpIds(const PnpDeviceIds& ids);

  // Texts: "Unknown" for row -1, null when the row's text is empty.
  static const char* getFullName(int vendorId, int row);
  static const char* getCodename(int vendorId, int row);
  // Numbers: 0 for row -1.
  static int getShaderCores(int vendorId, int row);   // negative read as 0
  static int getVertexPipes(int vendorId, int row);   // as stored (-1 stays)
  static int getPixelPipes(int vendorId, int row);    // as stored (-1 stays)
  static int getTextureUnits(int vendorId, int row);  // negative read as 0
  static int getRopUnits(int vendorId, int row);      // negative read as 0
  static int getTdp(int vendorId, int row);           // negative read as 0

  // The primary adapter's variants: numbers as stored (-1 stays -1), and the
  // one board whose name its device table does not tell apart.
  static const char* getPrimaryFullName(int vendorId, int deviceId, int subsystemDeviceId,
                                        int row);
  static int getPrimaryShaderCores(int vendorId, int row);
  static int getPrimaryVertexPipes(int vendorId, int row);
  static int getPrimaryPixelPipes(int vendorId, int row);
  static int getPrimaryTextureUnits(int vendorId, int row);
  static int getPrimaryRopUnits(int vendorId, int row);
  static int getPrimaryTdp(int vendorId, int row);

  // The vendor's table and its fixed row count; null and 0 for other vendors.
  static const GpuDatabaseRow* getTable(int vendorId, int* rowCount);
  // One row, null when the vendor has no table or the index is outside it.
  static const GpuDatabaseRow* getRow(int vendorId, int row);
};

namespace GpuDatabaseTables {
extern const GpuDatabaseRow kGpuDatabaseNvidia[GpuDatabase::kNvidiaRows];
extern const GpuDatabaseRow kGpuDatabaseAmd[GpuDatabase::kAmdRows];
extern const GpuDatabaseRow kGpuDatabaseS3[GpuDatabase::kS3Rows];
extern const GpuDatabaseRow kGpuDatabaseIntel[GpuDatabase::kIntelRows];
}  // namespace GpuDatabaseTables
