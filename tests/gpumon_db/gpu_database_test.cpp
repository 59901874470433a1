// The built-in GPU database: lookups by PnP id and by device id, the
// accessors' answers for missing rows, and the integrity of the tables that
// the lookups rely on (fixed counts, placeholders, closing rows).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GpuDatabase.h"

namespace {

// Turns a null name or key into visible text, so that a failed comparison prints it instead of
// building a std::string from a null pointer.
std::string str(const char* s) { return s ? s : "(null)"; }

// ---------------------------------------------------------------------------
// PnP id -> row, one table of cases.

struct PnpCase {
  const char* what;
  const char* pnpId;
  int row;                  // expected row index: -1 none, 1 some row (checked below), 0 closing row
  const char* expectName;   // full name of the row found (null: not checked)
  const char* expectKey;    // key of the row found (null: not checked)
};
// These are kinds of outcome, not row indices: a kSome case passes at whatever row holds the
// expected name and key, and kClosing stands for the last row of the vendor's table, not for row
// 0.
constexpr int kNone = -1, kSome = 1, kClosing = 0;

// A key of eight characters is matched against SUBSYS, one of two characters against REV, and an
// empty key marks the device's default row. In expectKey, "" therefore demands the default row,
// while nullptr leaves the key unchecked. The Navi 10 keys stand in the order 19031028, C0, C1,
// 19041028, C4: subsystem 19041028 with REV_C0 stops at C0, but with REV_C4 it stops at 19041028,
// one row before C4.
const PnpCase kPnpCases[] = {
    {"Navi 10 with Dell's 5700 XT subsystem", "PCI\\VEN_1002&DEV_731F&SUBSYS_19031028&REV_C1", kSome,
     "AMD Radeon RX 5700 XT", "19031028"},
    {"Navi 10 REV C4 with an unlisted subsystem", "PCI\\VEN_1002&DEV_731F&SUBSYS_AAAA1458&REV_C4",
     kSome, "AMD Radeon RX 5700", "C4"},
    {"Navi 10 REV C0 with the 5700's subsystem: rows are tried in order, C0 comes first",
     "PCI\\VEN_1002&DEV_731F&SUBSYS_19041028&REV_C0", kSome, "AMD Radeon RX 5700 XT", "C0"},
    {"Navi 10 REV C4 with the 5700's subsystem", "PCI\\VEN_1002&DEV_731F&SUBSYS_19041028&REV_C4",
     kSome, "AMD Radeon RX 5700", "19041028"},
    {"Navi 10 REV C1", "PCI\\VEN_1002&DEV_731F&SUBSYS_00000000&REV_C1", kSome, "AMD Radeon RX 5700 XT",
     "C1"},
    {"Navi 10 with an unknown revision takes the default row",
     "PCI\\VEN_1002&DEV_731F&SUBSYS_00000000&REV_CA", kSome, nullptr, ""},
    {"Tahiti XT with an unlisted subsystem falls through to the default row",
     "PCI\\VEN_1002&DEV_6798&SUBSYS_12345678&REV_00", kSome, "AMD Radeon HD 7970", ""},
    {"Tahiti XT without SUBSYS takes the default row", "PCI\\VEN_1002&DEV_6798", kSome,
     "AMD Radeon HD 7970", ""},
    {"Tahiti XT of a listed board", "PCI\\VEN_1002&DEV_6798&SUBSYS_30011002&REV_00", kSome,
     "AMD Radeon R9 280X", "30011002"},
    {"Tahiti XT with a truncated SUBSYS", "PCI\\VEN_1002&DEV_6798&SUBSYS_3001", kSome,
     "AMD Radeon HD 7970", ""},
    {"Polaris 10 REV E7 with an unlisted subsystem", "PCI\\VEN_1002&DEV_67DF&SUBSYS_FFFF0000&REV_E7",
     kSome, "AMD Radeon RX 580", "E7"},
    {"Polaris 10 without REV and an unlisted subsystem takes the default row",
     "PCI\\VEN_1002&DEV_67DF&SUBSYS_FFFF0000", kSome, nullptr, ""},
    {"Polaris 10 of a listed board: its SUBSYS row wins over the REV rows",
     "PCI\\VEN_1002&DEV_67DF&SUBSYS_17231028&REV_E7", kSome, "AMD Radeon RX 580X", "17231028"},
    {"Curacao PRO of a listed board (eight-character key)",
     "PCI\\VEN_1002&DEV_6811&SUBSYS_20161458&REV_81", kSome, "AMD Radeon R9 370 OEM", "20161458"},
    {"Vega 10 with an unknown revision takes the default row",
     "PCI\\VEN_1002&DEV_687F&SUBSYS_0B361002&REV_C7", kSome, nullptr, ""},
    {"Vega 10 REV C3", "PCI\\VEN_1002&DEV_687F&SUBSYS_0B361002&REV_C3", kSome, "AMD Radeon RX Vega 56",
     "C3"},
    {"Hawaii PRO REV 80", "PCI\\VEN_1002&DEV_67B1&SUBSYS_0B001002&REV_80", kSome, "AMD Radeon R9 390",
     "80"},
    {"Hawaii XT REV 80 (two-character key of a mixed device)",
     "PCI\\VEN_1002&DEV_67B0&SUBSYS_0B001002&REV_80", kSome, "AMD Radeon R9 390X", "80"},
    {"Hex digits in lower case", "pci\\VEN_10de&DEV_1e04&SUBSYS_12345678&REV_a1", kSome,
     "NVIDIA GeForce RTX 2080 Ti", nullptr},
    {"NVIDIA by device id", "PCI\\VEN_10DE&DEV_1B80&SUBSYS_33611462&REV_A1", kSome,
     "NVIDIA GeForce GTX 1080", nullptr},
    {"Intel by device id", "PCI\\VEN_8086&DEV_3E9B&SUBSYS_00000000&REV_02", kSome,
     "Intel UHD Graphics 630", nullptr},
    {"S3 by device id", "PCI\\VEN_5333&DEV_9042", kSome, "S3 Graphics Chrome 430/440 Series", nullptr},
    {"Device 0 of NVIDIA finds the closing row", "PCI\\VEN_10DE&DEV_0000", kClosing, nullptr, nullptr},
    {"Device 0 of AMD finds the closing row", "PCI\\VEN_1002&DEV_0000&SUBSYS_00000000&REV_00", kClosing,
     nullptr, nullptr},
    {"Wine's adapter: vendor 0 has no table", "PCI\\VEN_0000&DEV_0000&SUBSYS_00000000&REV_00", kNone,
     nullptr, nullptr},
    {"A vendor without a table", "PCI\\VEN_1039&DEV_6330&SUBSYS_00000000&REV_00", kNone, nullptr,
     nullptr},
    {"An unknown NVIDIA device", "PCI\\VEN_10DE&DEV_FFFE", kNone, nullptr, nullptr},
    {"No DEV_", "PCI\\VEN_10DE", kNone, nullptr, nullptr},
    {"No VEN_", "PCI\\DEV_1B80", kNone, nullptr, nullptr},
    {"Empty text", "", kNone, nullptr, nullptr},
};

TEST(GpuDatabasePnp, CasesTable) {
  // Runs each case through the two steps a caller needs, parsing the text and then searching with
  // the parsed ids. Every case has its own trace, so a failure names the id that caused it.
  for (const PnpCase& c : kPnpCases) {
    SCOPED_TRACE(c.what);
    PnpDeviceIds ids;
    const bool parsed = GpuDatabase::parsePnpDeviceId(c.pnpId, &ids);
    // A text that does not parse counts as row -1, so a kNone case passes whether the parser
    // refuses the text or the search finds nothing. The cases that expect a row assert separately
    // that parsing succeeded.
    const int row = parsed ? GpuDatabase::findRowForPnpIds(ids) : -1;
    if (c.row == kNone) {
      EXPECT_EQ(row, -1);
      continue;
    }
    ASSERT_TRUE(parsed);
    int count = 0;
    ASSERT_NE(GpuDatabase::getTable(ids.vendorId, &count), nullptr);
    if (c.row == kClosing) {
      // Device 0 equals the device id of the closing row, so the search ends on the last index,
      // 649 in the NVIDIA table of 650 rows. The full name there is a null pointer, unlike the
      // "Unknown" given for row -1, so callers have to be ready for both.
      EXPECT_EQ(row, count - 1);
      EXPECT_EQ(GpuDatabase::getFullName(ids.vendorId, row), nullptr);
      continue;
    }
    ASSERT_GE(row, 0);
    const GpuDatabaseRow* r = GpuDatabase::getRow(ids.vendorId, row);
    ASSERT_NE(r, nullptr);
    // The name alone would not prove the match, since several rows can share one; the device id
    // ties the row to the id that was asked for.
    EXPECT_EQ(r->deviceId, ids.deviceId);
    if (c.expectName) {
      EXPECT_EQ(str(GpuDatabase::getFullName(ids.vendorId, row)), c.expectName);
    }
    if (c.expectKey) {
      EXPECT_EQ(str(r->key), c.expectKey);
    }
  }
}

// SUBSYS holds two numbers, the subsystem device in the first four digits and the subsystem vendor
// in the last four: 19031028 gives 0x1903 and 0x1028. The same digits are also kept as text,
// because the table's keys are strings.
TEST(GpuDatabasePnp, ParsedFields) {
  PnpDeviceIds ids;
  ASSERT_TRUE(GpuDatabase::parsePnpDeviceId("PCI\\VEN_1002&DEV_731F&SUBSYS_19031028&REV_C1", &ids));
  EXPECT_EQ(ids.vendorId, 0x1002);
  EXPECT_EQ(ids.deviceId, 0x731F);
  EXPECT_EQ(ids.subsystemDeviceId, 0x1903);
  EXPECT_EQ(ids.subsystemVendorId, 0x1028);
  EXPECT_EQ(ids.revision, 0xC1);
  EXPECT_STREQ(ids.subsysKey, "19031028");
  EXPECT_STREQ(ids.revKey, "C1");

  // The 7 is a marker: a refused text, null or without DEV_, must leave the caller's vendor id as
  // it was, even though the second text does contain a vendor that could be read.
  PnpDeviceIds untouched;
  untouched.vendorId = 7;
  EXPECT_FALSE(GpuDatabase::parsePnpDeviceId(nullptr, &untouched));
  EXPECT_FALSE(GpuDatabase::parsePnpDeviceId("PCI\\VEN_10DE", &untouched));
  EXPECT_EQ(untouched.vendorId, 7);
}

// ---------------------------------------------------------------------------
// findRow and the accessors

TEST(GpuDatabaseLookup, PlaceholderIdIsNeverFound) {
  // Placeholder rows store -1 as their device id, so a plain comparison would match them: the AMD
  // table opens with six, and a search for -1 would return row 0. The lookup has to refuse that id
  // for each vendor with a table.
  for (int vendor : {0x10DE, 0x1002, 0x5333, 0x8086}) {
    EXPECT_EQ(GpuDatabase::findRow(vendor, -1), -1) << std::hex << vendor;
  }
}

TEST(GpuDatabaseLookup, OtherVendorAnswersUnknownAndZero) {
  EXPECT_EQ(GpuDatabase::findRow(0x1039, 0x6330), -1);
  EXPECT_EQ(GpuDatabase::findRow(0x1039, 0), -1);
  // Without a table the row number must not matter, so a negative row, the first row and a later
  // one all have to give the same answers.
  for (int row : {-1, 0, 5}) {
    EXPECT_STREQ(GpuDatabase::getFullName(0x1039, row), "Unknown");
    EXPECT_STREQ(GpuDatabase::getCodename(0x1039, row), "Unknown");
    EXPECT_EQ(GpuDatabase::getShaderCores(0x1039, row), 0);
    EXPECT_EQ(GpuDatabase::getVertexPipes(0x1039, row), 0);
    EXPECT_EQ(GpuDatabase::getPixelPipes(0x1039, row), 0);
    EXPECT_EQ(GpuDatabase::getTextureUnits(0x1039, row), 0);
    EXPECT_EQ(GpuDatabase::getRopUnits(0x1039, row), 0);
    EXPECT_EQ(GpuDatabase::getTdp(0x1039, row), 0);
  }
  // A vendor with a table gives the same answers for row -1, so the result of a failed findRow can
  // be passed straight to these accessors.
  EXPECT_STREQ(GpuDatabase::getFullName(0x10DE, -1), "Unknown");
  EXPECT_EQ(GpuDatabase::getTdp(0x10DE, -1), 0);
}

// The accessors differ in how they treat a stored -1. The ordinary texture and ROP accessors turn
// it into 0, the primary adapter's texture accessor returns it unchanged, and the pipe accessors
// return it unchanged in both variants. Code that adds or multiplies pipe counts must therefore
// expect negative values.
TEST(GpuDatabaseLookup, NegativeNumbersAsStoredOrClamped) {
  // A unified GPU whose TMUs and ROPs are not given, and a pre-unified one
  // whose pipes are not given.
  int count = 0;
  const GpuDatabaseRow* amd = GpuDatabase::getTable(0x1002, &count);
  int unknownTmuRow = -1, unknownPipesRow = -1;
  for (int i = 0; i < count; ++i) {
    // Takes the first row of each kind instead of fixed indices, so the test survives rows being
    // inserted. If the table has no such row left, the index stays -1 and the assertions after the
    // loop report it.
    if (amd[i].textureUnits == -1 && unknownTmuRow < 0) unknownTmuRow = i;
    if (amd[i].vertexPipes == -1 && unknownPipesRow < 0) unknownPipesRow = i;
  }
  ASSERT_GE(unknownTmuRow, 0);
  ASSERT_GE(unknownPipesRow, 0);
  EXPECT_EQ(GpuDatabase::getTextureUnits(0x1002, unknownTmuRow), 0);
  EXPECT_EQ(GpuDatabase::getRopUnits(0x1002, unknownTmuRow), 0);
  EXPECT_EQ(GpuDatabase::getPrimaryTextureUnits(0x1002, unknownTmuRow), -1);
  EXPECT_EQ(GpuDatabase::getVertexPipes(0x1002, unknownPipesRow), -1);
  EXPECT_EQ(GpuDatabase::getPixelPipes(0x1002, unknownPipesRow), -1);
  EXPECT_EQ(GpuDatabase::getPrimaryVertexPipes(0x1002, unknownPipesRow), -1);
}

TEST(GpuDatabaseLookup, TellingRows) {
  // One row's expected contents; a null key means that the key is not compared.
  struct Telling {
    int vendor, device;
    const char* codename;
    const char* key;
    const char* name;
    int cores, vertex, pixel, tmu, rop, tdp;
  };
  const Telling rows[] = {
      {0x10DE, 0x0090, "G70", "7800 GTX", "NVIDIA GeForce 7800 GTX", 0, 8, 24, 24, 16, 81},
      {0x10DE, 0x1E04, "TU102", "RTX 2080 Ti", "NVIDIA GeForce RTX 2080 Ti", 4352, 0, 0, 272, 88, 250},
      {0x10DE, 0x1B80, "GP104", "GTX 1080", "NVIDIA GeForce GTX 1080", 2560, 0, 0, 160, 64, 180},
      {0x1002, 0x731F, "Navi 10", "19031028", "AMD Radeon RX 5700 XT", 2560, 0, 0, 160, 64, 225},
      {0x8086, 0x3E9B, "Coffee Lake(GT2)", nullptr, "Intel UHD Graphics 630", 192, 0, 0, 24, 3, 15},
      {0x5333, 0x9042, "Chrome 440/430", nullptr, "S3 Graphics Chrome 430/440 Series", 64, 0, 0, 16, 4, 0},
  };
  for (const Telling& t : rows) {
    SCOPED_TRACE(t.name);
    // A search by device id alone ignores the keys and returns the device's first row. For 0x731F
    // that is the row keyed 19031028, hence the RX 5700 XT with 2560 cores, although the same
    // device also has RX 5700 rows further down.
    const int row = GpuDatabase::findRow(t.vendor, t.device);
    ASSERT_GE(row, 0);
    const GpuDatabaseRow* r = GpuDatabase::getRow(t.vendor, row);
    EXPECT_STREQ(r->codename, t.codename);
    if (t.key) {
      EXPECT_STREQ(r->key, t.key);
    }
    EXPECT_STREQ(GpuDatabase::getFullName(t.vendor, row), t.name);
    EXPECT_STREQ(GpuDatabase::getCodename(t.vendor, row), t.codename);
    EXPECT_EQ(GpuDatabase::getShaderCores(t.vendor, row), t.cores);
    EXPECT_EQ(GpuDatabase::getVertexPipes(t.vendor, row), t.vertex);
    EXPECT_EQ(GpuDatabase::getPixelPipes(t.vendor, row), t.pixel);
    EXPECT_EQ(GpuDatabase::getTextureUnits(t.vendor, row), t.tmu);
    EXPECT_EQ(GpuDatabase::getRopUnits(t.vendor, row), t.rop);
    EXPECT_EQ(GpuDatabase::getTdp(t.vendor, row), t.tdp);
  }
  EXPECT_EQ(GpuDatabase::findRow(0x10DE, 0x0090), 0);  // the NVIDIA table opens with G70
}

// One subsystem of device 0x68F9 gets a name of its own instead of the one in the table. Subsystem
// 0x2127 shows that the neighbouring id is not affected, and row -1 shows that a failed lookup
// still answers "Unknown", even for the special subsystem.
TEST(GpuDatabaseLookup, PrimaryFullNameSpecialCase) {
  const int cedar = GpuDatabase::findRow(0x1002, 0x68F9);
  ASSERT_GE(cedar, 0);
  EXPECT_STREQ(GpuDatabase::getPrimaryFullName(0x1002, 0x68F9, 0x2126, cedar), "ATI Radeon HD 6350");
  EXPECT_STRNE(GpuDatabase::getPrimaryFullName(0x1002, 0x68F9, 0x2127, cedar), "ATI Radeon HD 6350");
  EXPECT_STREQ(GpuDatabase::getPrimaryFullName(0x1002, 0x68F9, 0x2126, -1), "Unknown");
}

// ---------------------------------------------------------------------------
// Table integrity

TEST(GpuDatabaseIntegrity, CountsPlaceholdersAndClosingRow) {
  // The row count includes placeholders and the closing row: 0x5333 has 23 rows, of which 18 are
  // placeholders and one closes the table, leaving 4 real devices. Adding or removing a row means
  // changing these numbers too.
  struct Layout { int vendor, rows, placeholders; };
  const Layout layouts[] = {{0x10DE, 650, 19}, {0x1002, 596, 34}, {0x5333, 23, 18}, {0x8086, 122, 1}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.vendor);
    int count = 0;
    const GpuDatabaseRow* t = GpuDatabase::getTable(l.vendor, &count);
    ASSERT_NE(t, nullptr);
    // Fatal on purpose, because the closing-row checks below depend on the count being right.
    ASSERT_EQ(count, l.rows);
    int placeholders = 0;
    for (int i = 0; i < count; ++i) {
      if (t[i].deviceId == -1) ++placeholders;
      EXPECT_EQ(t[i].reserved, 0) << "row " << i;
      // Leaves out the closing row, the one row allowed to have device 0 and no name. Placeholders
      // are included, so they need a full name as well.
      if (i + 1 < count) {
        EXPECT_NE(t[i].deviceId, 0) << "only the closing row has device 0, row " << i;
        EXPECT_TRUE(t[i].fullName && t[i].fullName[0]) << "row " << i;
      }
    }
    EXPECT_EQ(placeholders, l.placeholders);
    const GpuDatabaseRow& last = t[count - 1];
    EXPECT_EQ(last.deviceId, 0);
    EXPECT_EQ(last.codename, nullptr);
    EXPECT_EQ(last.key, nullptr);
    EXPECT_EQ(last.fullName, nullptr);
    const int32_t numbers[] = {last.reserved, last.generation, last.shaderCores, last.vertexPipes,
                               last.pixelPipes, last.textureUnits, last.ropUnits, last.tdp};
    for (int32_t n : numbers) EXPECT_EQ(n, 0);
  }
  // A null count pointer is accepted when the vendor has no table.
  EXPECT_EQ(GpuDatabase::getTable(0x1039, nullptr), nullptr);
}

TEST(GpuDatabaseIntegrity, AmdOpensWithSixPlaceholders) {
  int count = 0;
  const GpuDatabaseRow* amd = GpuDatabase::getTable(0x1002, &count);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(amd[i].deviceId, -1) << "row " << i;
  // Row 6 has to be a real entry, so the opening block is exactly six rows long and not merely at
  // least six.
  EXPECT_NE(amd[6].deviceId, -1);
}

// Walks the device's rows from the first one found: 35 board rows with eight-character keys, then
// one row with an empty key, 36 rows in a single block. The default has to close the block, as it
// is the row an unlisted board falls through to.
TEST(GpuDatabaseIntegrity, TahitiXtHas35KeyedRowsThenItsDefault) {
  int count = 0;
  const GpuDatabaseRow* amd = GpuDatabase::getTable(0x1002, &count);
  int first = GpuDatabase::findRow(0x1002, 0x6798);
  ASSERT_GE(first, 0);
  int keyed = 0;
  int i = first;
  // The order of the conditions matters: the index is checked before the row is read, and the key
  // is checked for null before its first character. The loop stops at the empty key, which leaves
  // i on the default row.
  while (i < count && amd[i].deviceId == 0x6798 && amd[i].key && amd[i].key[0]) {
    EXPECT_EQ(std::strlen(amd[i].key), 8u) << "row " << i;
    ++keyed;
    ++i;
  }
  EXPECT_EQ(keyed, 35);
  ASSERT_LT(i, count);
  EXPECT_EQ(amd[i].deviceId, 0x6798);
  EXPECT_STREQ(amd[i].key, "");
  EXPECT_STREQ(amd[i].fullName, "AMD Radeon HD 7970");
  EXPECT_EQ(amd[i].shaderCores, 2048);
  EXPECT_EQ(amd[i].vertexPipes, 0);
  EXPECT_EQ(amd[i].pixelPipes, 0);
  EXPECT_EQ(amd[i].textureUnits, 128);
  EXPECT_EQ(amd[i].ropUnits, 32);
  EXPECT_EQ(amd[i].tdp, 250);
  // No other row of the device anywhere else in the table.
  for (int j = 0; j < count; ++j) {
    // Rows first to i are the block just checked; the device must not turn up before or after it.
    if (j < first || j > i) {
      EXPECT_NE(amd[j].deviceId, 0x6798) << "row " << j;
    }
  }
}

TEST(GpuDatabaseIntegrity, Navi10RowsInOrder) {
  int count = 0;
  const GpuDatabaseRow* amd = GpuDatabase::getTable(0x1002, &count);
  const int first = GpuDatabase::findRow(0x1002, 0x731F);
  ASSERT_GE(first, 0);
  ASSERT_LT(first + 5, count);
  // The order is part of the data, since rows are tried from the top. Were 19041028 moved above
  // C0, a card with that subsystem and REV_C0 would be reported as an RX 5700 instead of an RX
  // 5700 XT.
  const char* keys[] = {"19031028", "C0", "C1", "19041028", "C4"};
  const char* names[] = {"AMD Radeon RX 5700 XT", "AMD Radeon RX 5700 XT", "AMD Radeon RX 5700 XT",
                         "AMD Radeon RX 5700", "AMD Radeon RX 5700"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(amd[first + k].deviceId, 0x731F);
    EXPECT_STREQ(amd[first + k].key, keys[k]);
    EXPECT_STREQ(amd[first + k].fullName, names[k]);
  }
  // Offset 3 is the row keyed 19041028, the first RX 5700 of the block; its numbers must differ
  // from the 2560 cores and 160 texture units of the XT row at offset 0.
  EXPECT_EQ(amd[first + 3].shaderCores, 2304);
  EXPECT_EQ(amd[first + 3].textureUnits, 144);
  EXPECT_EQ(amd[first + 3].tdp, 180);
}

}  // namespace

// ---------------------------------------------------------------------------
// HardwareCaps::parsePnpDeviceId fills only the record's ids that are still 0

#include "HardwareCaps.h"

namespace {

// The call does two separate things: it returns the database row for the ids in the text, and it
// fills the record's fields that are still 0 or empty. A value that is already set wins over the
// text, so the subsystem vendor stays 0x1458 although the text says 1028.
TEST(GpuDatabasePnp, FillsOnlyEmptyRecordFields) {
  HardwareCaps caps;
  GpuInfo gpu;
  gpu.pciVendorId = 0;
  gpu.pciDeviceId = 0;
  gpu.pciSubsystemVendorId = 0x1458;  // read by a vendor back-end already
  gpu.pciSubsystemDeviceId = 0;
  gpu.pciRevisionId = 0;
  gpu.revisionText[0] = '\0';
  const int row = caps.parsePnpDeviceId("PCI\\VEN_1002&DEV_731F&SUBSYS_19031028&REV_C1", &gpu);
  EXPECT_STREQ(GpuDatabase::getFullName(0x1002, row), "AMD Radeon RX 5700 XT");
  EXPECT_EQ(gpu.pciVendorId, 0x1002);
  EXPECT_EQ(gpu.pciDeviceId, 0x731F);
  EXPECT_EQ(gpu.pciSubsystemDeviceId, 0x1903);
  EXPECT_EQ(gpu.pciSubsystemVendorId, 0x1458);
  EXPECT_EQ(gpu.pciRevisionId, 0xC1);
  EXPECT_STREQ(gpu.revisionText, "C1");

  // A second id changes nothing that is set.
  EXPECT_GE(caps.parsePnpDeviceId("PCI\\VEN_10DE&DEV_1B80&SUBSYS_33611462&REV_A1", &gpu), 0);
  EXPECT_EQ(gpu.pciVendorId, 0x1002);
  EXPECT_EQ(gpu.pciRevisionId, 0xC1);
  EXPECT_STREQ(gpu.revisionText, "C1");

  EXPECT_EQ(caps.parsePnpDeviceId(nullptr, &gpu), -1);
  EXPECT_EQ(caps.parsePnpDeviceId("PCI\\VEN_1039&DEV_6330", nullptr), -1);
  // The record is optional: with a null pointer the call only looks up the row.
  EXPECT_GE(caps.parsePnpDeviceId("PCI\\VEN_8086&DEV_3E9B", nullptr), 0);
}

// Sets the primary adapter's ids by hand, because the lookup reads them from the object and takes
// no arguments. The row it returns is valid only while the vendor stays the same, so each change
// of ids is followed by a new lookup.
TEST(GpuDatabaseLookup, PrimaryAdapterVariants) {
  HardwareCaps caps;
  caps.mPrimaryVendorId = 0x1002;
  caps.mPrimaryDeviceIdValue = 0x68F9;
  caps.mPrimarySubsystemDeviceId = 0x2126;
  const int row = caps.findPrimaryDatabaseRow();
  ASSERT_GE(row, 0);
  EXPECT_STREQ(caps.getPrimaryDbFullName(row), "ATI Radeon HD 6350");
  // Numbers as stored: a Cedar row gives no TMU or ROP counts.
  EXPECT_EQ(caps.getPrimaryDbShaderCores(row), GpuDatabase::getRow(0x1002, row)->shaderCores);
  // The subsystem id is still 0x2126 from the Cedar case, so this also shows that the special name
  // is not applied to another vendor's device.
  caps.mPrimaryVendorId = 0x10DE;
  caps.mPrimaryDeviceIdValue = 0x1E04;
  const int tu102 = caps.findPrimaryDatabaseRow();
  EXPECT_STREQ(caps.getPrimaryDbFullName(tu102), "NVIDIA GeForce RTX 2080 Ti");
  EXPECT_STREQ(caps.getPrimaryDbCodename(tu102), "TU102");
  EXPECT_EQ(caps.getPrimaryDbTdp(tu102), 250);
  EXPECT_EQ(caps.getPrimaryDbShaderCores(tu102), 4352);
  EXPECT_EQ(caps.getPrimaryDbVertexPipes(tu102), 0);
  // With both ids at -1 there is no table to search, and the -1 must not match a placeholder row.
  caps.mPrimaryVendorId = -1;
  caps.mPrimaryDeviceIdValue = -1;
  EXPECT_EQ(caps.findPrimaryDatabaseRow(), -1);
}

}  // namespace
