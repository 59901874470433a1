// Hardware discovery: display devices and their table, PnP ids, the adapters'
// registry data, the primary controller's driver data, and the records of
// adapters that no vendor back-end covers.
#include "HardwareCaps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GpuDatabase.h"
#include "RenderWindow.h"

// Windows setup class of display adapters. Driver instances sit below it in numbered subkeys such
// as 0000 and 0001, which openMatchingClassKey tries in turn.
const char* const kDisplayClassKey =
    "SYSTEM\\ControlSet001\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}";

// ---- display-device source ----

static BOOL WINAPI systemDisplayDevices(LPCSTR device, DWORD index, PDISPLAY_DEVICEA info,
                                        DWORD flags) {
  return EnumDisplayDevicesA(device, index, info, flags);
}

static DisplayDeviceSource gDisplayDeviceSource = systemDisplayDevices;

// Replaces the source for every later enumDisplayDevice call; null brings the system function
// back.
void setDisplayDeviceSource(DisplayDeviceSource source) {
  gDisplayDeviceSource = source ? source : systemDisplayDevices;
}

BOOL enumDisplayDevice(DWORD index, PDISPLAY_DEVICEA info) {
  // The structure is cleared on every call so that no text of the previous device survives, and cb
  // has to be set before the call because Windows uses it to recognise the structure.
  memset(info, 0, sizeof(*info));
  info->cb = sizeof(*info);
  return gDisplayDeviceSource(nullptr, index, info, 0);
}

// ---- small parsers ----

static int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Stops at the first character that is not a hex digit and returns what it has so far, so null or
// non-hex text gives 0. "10DE" runs through 1, 16, 269 and 4318, which is 0x10DE. The digit limit
// also lets callers pass four raw characters without a terminator.
static int hexToInt(const char* text, int digits) {
  int value = 0;
  for (int k = 0; text && k < digits; ++k) {
    int d = hexDigit(text[k]);
    if (d < 0)
      break;
    value = value * 16 + d;
  }
  return value;
}

int hexToInt4(const char* text) { return hexToInt(text, 4); }
int hexToInt2(const char* text) { return hexToInt(text, 2); }

// Up to four characters of text from position pos; false when none are there.
static bool pnpPiece(const char* text, size_t pos, char* raw4) {
  char piece[5] = {0};
  // The positions used by the callers follow the fixed layout
  // PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssrrrr: the vendor starts at 8, the device at 17, the subsystem
  // device at 29 and the subsystem vendor at 33. A text that ends inside a piece gives a shorter
  // piece padded with zero bytes, and raw4 gets no terminator.
  size_t len = strnlen(text, 256);
  if (len > pos)
    memcpy(piece, text + pos, len - pos >= 4 ? 4 : len - pos);
  if (raw4)
    memcpy(raw4, piece, 4);
  return piece[0] != '\0';
}

// ---- registry helpers ----

// Reads a text value into dst (at most dstSize-1 characters). A missing value
// leaves dst unchanged.
static bool readRegText(HKEY key, const char* name, char* dst, size_t dstSize) {
  char buffer[1024];
  // One byte is held back because registry text may be stored without a terminator. A value longer
  // than 1023 bytes makes the query fail and so counts as missing.
  DWORD size = sizeof(buffer) - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return false;
  buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = '\0';
  copyText(dst, dstSize, buffer);
  return true;
}

// The BIOS text is stored as UTF-16: keep the non-zero bytes of the first
// 255 bytes.
static bool readRegBiosText(HKEY key, char* dst, size_t dstSize) {
  BYTE buffer[256] = {0};
  DWORD size = sizeof(buffer);
  if (RegQueryValueExA(key, "HardwareInformation.BiosString", nullptr, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return false;
  size_t n = 0;
  // Dropping the zero bytes turns UTF-16 text in the ASCII range into plain characters: 56 00 31
  // 00 becomes "V1". The n + 1 test keeps room for the terminator. A value larger than the
  // 256-byte buffer fails the query above and leaves dst unchanged.
  for (DWORD k = 0; k < size && k < 255 && n + 1 < dstSize; ++k)
    if (buffer[k] != 0)
      dst[n++] = static_cast<char>(buffer[k]);
  dst[n] = '\0';
  return true;
}

// Memory size in bytes, stored as 4 or 8 bytes.
static bool readRegMemorySize(HKEY key, bool allowEightBytes, uint64_t* bytes) {
  uint32_t value32 = 0;
  DWORD size = sizeof(value32);
  // An 8-byte value does not fit here, so the query fails and the second one below picks it up. On
  // failure *bytes keeps the caller's value.
  if (RegQueryValueExA(key, "HardwareInformation.MemorySize", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(&value32), &size) == ERROR_SUCCESS &&
      size == sizeof(value32)) {
    *bytes = value32;
    return true;
  }
  if (!allowEightBytes)
    return false;
  uint64_t value64 = 0;
  // The first query may have changed size, so it has to be set again for the larger buffer.
  size = sizeof(value64);
  if (RegQueryValueExA(key, "HardwareInformation.MemorySize", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(&value64), &size) == ERROR_SUCCESS) {
    *bytes = value64;
    return true;
  }
  return false;
}

// Opens the part of a device's registry-key text from "System" (or "SYSTEM")
// on under HKEY_LOCAL_MACHINE.
static bool openDeviceKey(const char* registryKey, HKEY* key) {
  // Device keys are given as kernel paths such as \Registry\Machine\System\CurrentControlSet\...,
  // while RegOpenKeyExA wants the path below HKEY_LOCAL_MACHINE. Cutting at "System" gives
  // System\CurrentControlSet\... . On success the caller has to close the key.
  const char* from = strstr(registryKey, "System");
  if (!from)
    from = strstr(registryKey, "SYSTEM");
  if (!from)
    return false;
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, from, 0, KEY_READ, key) == ERROR_SUCCESS;
}

// ---- display-device table ----

// Outputs asked of the system at most, however many it claims.
const DWORD kMaxDisplayOutputs = 256;

// Length of the adapter part of an output's registry key: the key without its
// last part. "...\Video\{GUID}\0000" and "...\Video\{GUID}\0001" are two
// outputs of one adapter; another board has another GUID.
static size_t adapterKeyLength(const char* key) {
  // The backslash itself is not counted, and a key without one counts in full.
  const char* slash = strrchr(key, '\\');
  return slash ? static_cast<size_t>(slash - key) : strlen(key);
}

// True when a display device is a further output of the adapter of a table
// entry: the same device id and the same adapter key.
static bool isOutputOfEntry(const DISPLAY_DEVICEA& dd, const DisplayDeviceEntry& entry) {
  // The table entry keeps at most 127 characters of the id, so a longer id must not be compared
  // beyond that.
  if (strncmp(dd.DeviceID, entry.deviceId, 127) != 0)
    return false;
  // Compared as the entry keeps it: at most 127 characters.
  char key[sizeof(entry.registryKey)];
  copyText(key, sizeof(key), dd.DeviceKey);
  const size_t length = adapterKeyLength(key);
  // Both tests are needed: equal lengths alone would join different adapters, and an equal prefix
  // alone would accept a key that merely begins with the other one.
  return length == adapterKeyLength(entry.registryKey) &&
         strncmp(key, entry.registryKey, length) == 0;
}

// ---- HardwareCaps ----

HardwareCaps::HardwareCaps() {
  // Plain data apart from the four lists, which start empty.
  memset(mGLFeatures, 0, sizeof(mGLFeatures));
  // Clears everything declared from mPrimaryVendor up to mGLCapsList in one go, so the member
  // order in the class matters. A list or other object with a constructor must not be moved into
  // that range, and a plain member placed outside it needs its own initialisation.
  char* begin = reinterpret_cast<char*>(&mPrimaryVendor);
  memset(begin, 0, reinterpret_cast<char*>(&mGLCapsList) - begin);
  mGLExtensionCount = 0;
  mWGLExtensionCount = 0;
  memset(&mAmd, 0, sizeof(mAmd));
  mMaxTessGenLevel = 0.0f;
}

// The order of steps matters. The display table comes first because the vendor choice below needs
// its ids. addOtherDisplayAdapters() comes last so that its records follow those of the two vendor
// back-ends in the list.
void HardwareCaps::init() {
  gGlobals.mLog.print("HardwareCaps::init() - START");
  _readDisplayDeviceData();

  switch (mPrimaryVendorId) {
  case 0x1002: mPrimaryVendor = PrimaryVendorAmd; break;
  case 0x10DE: mPrimaryVendor = PrimaryVendorNvidia; break;
  case 0x5333: mPrimaryVendor = PrimaryVendorS3; break;
  // -1 is the value left by _readDisplayDeviceData when no vendor id could be read, which is
  // different from a vendor that is merely not listed here.
  case -1: mPrimaryVendor = PrimaryVendorNone; break;
  case 0x8086: mPrimaryVendor = PrimaryVendorIntel; break;
  default: mPrimaryVendor = PrimaryVendorOther; break;
  }

  // OpenGL defaults, kept when no context can be made.
  mGLVersion = 1.1f;
  mGLMajor = 1;
  mGLMinor = 1;
  mMaxPointSize = 1.0f;
  mMaxViewportWidth = 1024;
  mMaxAnisotropy = 1.0f;

  gGlobals.mLog.print("HardwareCaps::init() - _queryCPUInfo()");
  _queryCPUInfo();
  gGlobals.mLog.print("HardwareCaps::init() - _queryCPUInfo() OK.");
  gGlobals.mLog.print("HardwareCaps::init() - NVAPI_Init()");
  NVAPI_Init();
  gGlobals.mLog.print("HardwareCaps::init() - NVAPI_Init() OK.");
  gGlobals.mLog.print("HardwareCaps::init() - ATI_Init()");
  ATI_Init();
  gGlobals.mLog.print("HardwareCaps::init() - ATI_Init() OK.");
  addOtherDisplayAdapters();
  gGlobals.mLog.print("HardwareCaps::init() - END OK.");
}

void HardwareCaps::_readDisplayDeviceData() {
  // A successful scan is kept and later calls return at once. If no primary description was found,
  // the flag stays false and the next call scans again.
  if (mHasDisplayData)
    return;
  mPrimaryDeviceName[0] = '\0';
  mPrimaryDeviceString[0] = '\0';
  mPrimaryDeviceId[0] = '\0';
  mPrimaryVendorId = mPrimaryDeviceIdValue = -1;
  mPrimarySubsystemVendorId = mPrimarySubsystemDeviceId = -1;
  mHasDisplayData = false;
  memset(mDisplayDevices, 0, sizeof(mDisplayDevices));

  // The table holds adapters, not outputs: a machine with many outputs still
  // lists its first 25 adapters. The enumeration itself is bounded too.
  int stored = 0;
  DISPLAY_DEVICEA dd;
  // The table limit is tested before the system is asked, so a full table ends the scan without
  // another query. Outputs in the order A, A, B fill two entries: the second A matches entry 0 and
  // is skipped, while B starts entry 1. Comparing with the last entry alone is enough because
  // outputs of one adapter are adjacent.
  for (DWORD index = 0; stored < DisplayDeviceTableSize && index < kMaxDisplayOutputs &&
                        enumDisplayDevice(index, &dd);
       ++index) {
    // Several outputs of one adapter come one after the other: they take one
    // entry. Identical boards have the same device id too, but each has an
    // adapter key of its own.
    if (stored > 0 && isOutputOfEntry(dd, mDisplayDevices[stored - 1]))
      continue;
    DisplayDeviceEntry& entry = mDisplayDevices[stored++];
    copyText(entry.deviceId, sizeof(entry.deviceId), dd.DeviceID);
    copyText(entry.deviceName, 32, dd.DeviceName);
    copyText(entry.description, sizeof(entry.description), dd.DeviceString);
    copyText(entry.registryKey, sizeof(entry.registryKey), dd.DeviceKey);
  }

  // The first enumerated adapter serves as the primary one. With no device at all the cleared
  // table yields empty texts, which the test below turns into an early return.
  copyText(mPrimaryDeviceId, mDisplayDevices[0].deviceId);
  copyText(mPrimaryDeviceName, mDisplayDevices[0].deviceName);
  copyText(mPrimaryDeviceString, mDisplayDevices[0].description);
  gGlobals.mLog.print("HardwareCaps::_readDisplayDeviceData - m_display_device_id_string: %s",
                      mPrimaryDeviceId);
  gGlobals.mLog.print("HardwareCaps::_readDisplayDeviceData - m_display_device_name: %s",
                      mPrimaryDeviceName);
  gGlobals.mLog.print("HardwareCaps::_readDisplayDeviceData - m_display_device_string: %s",
                      mPrimaryDeviceString);
  if (mPrimaryDeviceString[0] == '\0')
    return;
  mHasDisplayData = true;

  char raw[4];
  // Each id is replaced only if its piece exists, so a shorter device id leaves the remaining
  // values at -1.
  if (pnpPiece(mPrimaryDeviceId, 8, raw))
    mPrimaryVendorId = hexToInt4(raw);
  if (pnpPiece(mPrimaryDeviceId, 17, raw))
    mPrimaryDeviceIdValue = hexToInt4(raw);
  if (pnpPiece(mPrimaryDeviceId, 33, raw))
    mPrimarySubsystemVendorId = hexToInt4(raw);
  if (pnpPiece(mPrimaryDeviceId, 29, raw))
    mPrimarySubsystemDeviceId = hexToInt4(raw);
}

// The result tells only whether the entry number is in range. An empty entry or a short id still
// returns true, with zero bytes in raw4 and 0 in value, unlike the -1 used for the primary ids.
// Both outputs are optional.
static bool pnpReader(const DisplayDeviceEntry* table, int entry, size_t pos, char* raw4,
                      int* value) {
  if (entry < 0 || entry >= DisplayDeviceTableSize)
    return false;
  char raw[4];
  pnpPiece(table[entry].deviceId, pos, raw);
  if (raw4)
    memcpy(raw4, raw, 4);
  if (value)
    *value = hexToInt4(raw);
  return true;
}

bool HardwareCaps::pnpVendorId(int entry, char* raw4, int* value) const {
  return pnpReader(mDisplayDevices, entry, 8, raw4, value);
}
bool HardwareCaps::pnpDeviceId(int entry, char* raw4, int* value) const {
  return pnpReader(mDisplayDevices, entry, 17, raw4, value);
}
bool HardwareCaps::pnpSubsystemDeviceId(int entry, char* raw4, int* value) const {
  return pnpReader(mDisplayDevices, entry, 29, raw4, value);
}
bool HardwareCaps::pnpSubsystemVendorId(int entry, char* raw4, int* value) const {
  return pnpReader(mDisplayDevices, entry, 33, raw4, value);
}

// The first entry from `from` on whose ids match as findDisplayDeviceEntry
// describes, or GpuNoDisplayDevice.
static int nextMatchingEntry(const HardwareCaps& caps, int from, int vendorId, int deviceId,
                             int subsystemVendorId, int subsystemDeviceId) {
  for (int k = from; k < DisplayDeviceTableSize; ++k) {
    // Unused entries would read as ids 0 and could match a search for ids 0.
    if (caps.mDisplayDevices[k].deviceId[0] == '\0')
      continue;
    int ven = 0, dev = 0, subVen = 0, subDev = 0;
    caps.pnpVendorId(k, nullptr, &ven);
    caps.pnpDeviceId(k, nullptr, &dev);
    caps.pnpSubsystemVendorId(k, nullptr, &subVen);
    caps.pnpSubsystemDeviceId(k, nullptr, &subDev);
    if (ven != vendorId || dev != deviceId)
      continue;
    // Subsystem ids are compared only if both sides know them; 0 stands for unknown. A search for
    // 0x1234 accepts an entry with 0x1234 or 0 and refuses 0x5678. The subsystem device id below
    // follows the same rule.
    if (subVen != 0 && subsystemVendorId != 0 && subVen != subsystemVendorId)
      continue;
    if (subDev != 0 && subsystemDeviceId != 0 && subDev != subsystemDeviceId)
      continue;
    return k;
  }
  return GpuNoDisplayDevice;
}

// Tells identical boards apart: if entries 0 and 1 both match and taken[0] is set, the result is
// 1. taken needs one flag for each table entry, and it is only read here, so the caller has to
// mark the returned entry before the next search.
int HardwareCaps::findUnusedDisplayDeviceEntry(const GpuInfo& gpu, const bool* taken) const {
  for (int k = nextMatchingEntry(*this, 0, gpu.pciVendorId, gpu.pciDeviceId,
                                 gpu.pciSubsystemVendorId, gpu.pciSubsystemDeviceId);
       k != GpuNoDisplayDevice;
       k = nextMatchingEntry(*this, k + 1, gpu.pciVendorId, gpu.pciDeviceId,
                             gpu.pciSubsystemVendorId, gpu.pciSubsystemDeviceId))
    if (!taken[k])
      return k;
  return GpuNoDisplayDevice;
}

// Returns the first match other than skipIndex, so passing an earlier result looks for a twin of
// that entry. A value outside the table, such as -1, skips nothing.
int HardwareCaps::findDisplayDeviceEntry(int vendorId, int deviceId, int subsystemVendorId,
                                         int subsystemDeviceId, int skipIndex) const {
  for (int k = nextMatchingEntry(*this, 0, vendorId, deviceId, subsystemVendorId,
                                 subsystemDeviceId);
       k != GpuNoDisplayDevice;
       k = nextMatchingEntry(*this, k + 1, vendorId, deviceId, subsystemVendorId,
                             subsystemDeviceId))
    if (k != skipIndex)
      return k;
  return GpuNoDisplayDevice;
}

// Walks the table up to the first entry without a device id, so _readDisplayDeviceData has to run
// before it. Each call appends new records without looking for existing ones; a second call would
// list the same adapters twice.
bool HardwareCaps::addOtherDisplayAdapters() {
  for (int k = 0; k < DisplayDeviceTableSize && mDisplayDevices[k].deviceId[0] != '\0'; ++k) {
    const DisplayDeviceEntry& entry = mDisplayDevices[k];
    int vendorId = 0, deviceId = 0, subVendor = 0, subDevice = 0;
    pnpVendorId(k, nullptr, &vendorId);
    // NVIDIA and AMD adapters got their records from their back-ends.
    if (vendorId == 0x10DE || vendorId == 0x1002)
      continue;
    pnpDeviceId(k, nullptr, &deviceId);
    pnpSubsystemVendorId(k, nullptr, &subVendor);
    pnpSubsystemDeviceId(k, nullptr, &subDevice);

    GpuInfo* gpu = new GpuInfo();
    // The list holds the record from here until releaseGpuRecords() deletes it. The index is taken
    // after the insertion, so count - 1 is the record's own position.
    gGlobals.mGpuInfoList.pushBack(gpu);
    gpu->listIndex = static_cast<int32_t>(gGlobals.mGpuInfoList.getCount()) - 1;
    gpu->kind = GpuBackendOther;
    copyText(gpu->fullName, entry.description);
    gpu->pciVendorId = vendorId;
    gpu->pciDeviceId = deviceId;
    gpu->pciSubsystemVendorId = subVendor;
    gpu->pciSubsystemDeviceId = subDevice;
    gpu->displayDeviceIndex = k;
    copyText(gpu->displayDeviceId, entry.deviceId);
    copyText(gpu->displayDeviceName, entry.deviceName);
    copyText(gpu->displayDeviceString, entry.description);
    copyText(gpu->displayDeviceRegistryKey, entry.registryKey);

    int row = entry.deviceId[0] ? parsePnpDeviceId(entry.deviceId, gpu)
                                : GpuDatabase::findRow(vendorId, deviceId);
    // An adapter missing from the database keeps the zeros of its constructor, which read as
    // unknown.
    if (row >= 0) {
      const char* codename = GpuDatabase::getCodename(vendorId, row);
      if (codename) {
        memset(gpu->codename, 0, sizeof(gpu->codename));
        copyText(gpu->codename, codename);
      }
      int textureUnits = GpuDatabase::getTextureUnits(vendorId, row);
      int ropUnits = GpuDatabase::getRopUnits(vendorId, row);
      int tdp = GpuDatabase::getTdp(vendorId, row);
      // Results that are not positive are stored as 0, so no negative marker from the database
      // reaches a reader of the record.
      gpu->textureUnits = textureUnits > 0 ? textureUnits : 0;
      gpu->ropUnits = ropUnits > 0 ? ropUnits : 0;
      gpu->tdpW = tdp > 0 ? tdp : 0;
    }
    readAdapterRegistryData(gpu);
  }
  return true;
}

// Needs displayDeviceRegistryKey to be filled in beforehand. False means that the record was left
// untouched. True means only that the key was opened: each value missing from it leaves its text
// field as it was.
bool HardwareCaps::readAdapterRegistryData(GpuInfo* gpu) {
  if (!gpu)
    return false;
  HKEY key;
  if (!openDeviceKey(gpu->displayDeviceRegistryKey, &key))
    return false;
  readRegBiosText(key, gpu->biosText, sizeof(gpu->biosText));
  uint64_t bytes = 0;
  if (readRegMemorySize(key, true, &bytes)) {
    // Shifting by 20 turns bytes into megabytes: 8589934592 becomes 8192.
    gpu->registryMemorySizeMB = static_cast<int32_t>(bytes >> 20);
    // A size already in the record takes precedence over the registry's.
    if (gpu->memorySizeMB == 0)
      gpu->memorySizeMB = gpu->registryMemorySizeMB;
  }
  // This has to be settled before the version texts are read, because the flag selects which value
  // fills catalystVersion. The mere presence of the edition value sets it, whatever the text says.
  gpu->radeonSoftwareEdition = 0;
  if (readRegText(key, "RadeonSoftwareEdition", gpu->radeonSoftwareEditionText,
                  sizeof(gpu->radeonSoftwareEditionText)))
    gpu->radeonSoftwareEdition = 1;
  readRegText(key, "DriverVersion", gpu->driverVersion, 128);
  readRegText(key, "DriverVersion", gpu->displayDriverVersion, sizeof(gpu->displayDriverVersion));
  readRegText(key, "DriverDate", gpu->driverDate, sizeof(gpu->driverDate));
  readRegText(key, gpu->radeonSoftwareEdition ? "RadeonSoftwareVersion" : "Catalyst_Version",
              gpu->catalystVersion, sizeof(gpu->catalystVersion));
  readRegText(key, "ReleaseVersion", gpu->releaseVersion, sizeof(gpu->releaseVersion));
  RegCloseKey(key);
  return true;
}

// The primary display device's key (primary bit set, key text with "System").
static bool openPrimaryDeviceKey(HKEY* key) {
  DISPLAY_DEVICEA dd;
  // The first device that passes both tests decides the result, even if its key then fails to
  // open. The enumeration ends when the source reports no further device.
  for (DWORD index = 0; enumDisplayDevice(index, &dd); ++index) {
    if ((dd.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) && strstr(dd.DeviceKey, "System"))
      return openDeviceKey(dd.DeviceKey, key);
  }
  return false;
}

// Opens the display class key whose MatchingDeviceId names the given ids.
static bool openMatchingClassKey(int first, int last, int vendorId, int deviceId, HKEY* key,
                                 bool keepLastOpened) {
  // Tracks whether *key holds a fallback handle, so that at most one handle stays open. With
  // keepLastOpened and subkeys 0000 and 0001 present but not matching, 0000 is closed when 0001
  // replaces it, and 0001 is returned. Without keepLastOpened only a real match gives true. The
  // caller closes the key after true and must not use it after false.
  bool opened = false;
  for (int k = first; k <= last; ++k) {
    char path[256];
    // The fixed "000" gives the four-digit subkey name for single digits only: 3 becomes 0003. The
    // range passed in has to stay within 0 to 9.
    snprintf(path, sizeof(path), "%s\\000%d", kDisplayClassKey, k);
    HKEY candidate;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &candidate) != ERROR_SUCCESS)
      continue;
    char matching[256] = {0};
    readRegText(candidate, "MatchingDeviceId", matching, sizeof(matching));
    char raw[4];
    // A missing piece becomes -1, so a key without a readable id cannot match a real vendor and
    // device.
    int ven = pnpPiece(matching, 8, raw) ? hexToInt4(raw) : -1;
    int dev = pnpPiece(matching, 17, raw) ? hexToInt4(raw) : -1;
    if (ven == vendorId && dev == deviceId) {
      if (opened)
        RegCloseKey(*key);
      *key = candidate;
      return true;
    }
    if (keepLastOpened) {
      if (opened)
        RegCloseKey(*key);
      *key = candidate;
      opened = true;
    } else {
      RegCloseKey(candidate);
    }
  }
  return opened;
}

bool HardwareCaps::initGraphicsControllerData() {
  // Kept when the function returns false before reading a version. On the older path it also
  // remains if the class key has no version.
  copyText(mDriverVersion, "Unknown version");
  mRegistryMemorySize = 0;

  OSVERSIONINFOA version = {};
  // GetVersionExA fails unless the structure size is set first.
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT)
    return false;
#pragma GCC diagnostic pop

  HKEY key;
  if (version.dwMajorVersion >= 6) {
    // The class subkeys 0000 to 0003 are tried only if the primary device gives no key, and only
    // an exact id match is accepted there.
    if (!openPrimaryDeviceKey(&key) &&
        !openMatchingClassKey(0, 3, mPrimaryVendorId, mPrimaryDeviceIdValue, &key, false))
      return false;
    readRegText(key, "OpenGLDriverName", mOpenGLDriverName, sizeof(mOpenGLDriverName));
    if (mPrimaryVendor == PrimaryVendorAmd)
      readRegText(key, "Catalyst_Version", mCatalystVersion, sizeof(mCatalystVersion));
    readRegBiosText(key, mBiosText, sizeof(mBiosText));
    readRegMemorySize(key, true, &mRegistryMemorySize);
    // Cleared first because readRegText leaves its target alone on failure: from here on a missing
    // version shows as empty text, no longer as "Unknown version".
    mDriverVersion[0] = '\0';
    readRegText(key, "DriverVersion", mDriverVersion, sizeof(mDriverVersion));
    mDriverDate[0] = '\0';
    readRegText(key, "DriverDate", mDriverDate, sizeof(mDriverDate));
    RegCloseKey(key);
    return true;
  }

  // Windows 2000 and XP: the video key named by \Device\Video0.
  if (!openPrimaryDeviceKey(&key)) {
    HKEY map;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\VIDEO", 0, KEY_READ, &map) !=
        ERROR_SUCCESS)
      return false;
    char video0[256] = {0};
    readRegText(map, "\\Device\\Video0", video0, sizeof(video0));
    RegCloseKey(map);
    const char* open = strchr(video0, '{');
    const char* close = open ? strchr(open, '}') : nullptr;
    if (!open || !close)
      return false;
    char guid[128];
    size_t len = static_cast<size_t>(close - open - 1);
    // copyText takes a buffer size, so len + 1 copies exactly the len characters between the
    // braces. For "{ABCD}" len is 4 and the size passed is 5, which yields "ABCD". The braces are
    // put back when the path is built.
    copyText(guid, len + 1 < sizeof(guid) ? len + 1 : sizeof(guid), open + 1);
    char path[256];
    snprintf(path, sizeof(path), "SYSTEM\\ControlSet001\\Control\\Video\\{%s}\\0000", guid);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
  }
  readRegText(key, "Catalyst_Version", mCatalystVersion, sizeof(mCatalystVersion));
  readRegBiosText(key, mBiosText, sizeof(mBiosText));
  readRegMemorySize(key, false, &mRegistryMemorySize);
  RegCloseKey(key);

  // The version and date are read from the class key, not from the video key used above. The last
  // argument accepts the last subkey that opened if none matches, and finding no subkey at all
  // still counts as success.
  if (openMatchingClassKey(0, 4, mPrimaryVendorId, mPrimaryDeviceIdValue, &key, true)) {
    readRegText(key, "DriverVersion", mDriverVersion, sizeof(mDriverVersion));
    readRegText(key, "DriverDate", mDriverDate, sizeof(mDriverDate));
    RegCloseKey(key);
  }
  return true;
}

void HardwareCaps::releaseGpuRecords() {
  // Deleting an item leaves its list node intact, so node->next is still valid; the nodes go in
  // clear(). Pointers obtained from getGpuRecord are invalid after this.
  for (ItemListNode* node = gGlobals.mGpuInfoList.getHead(); node; node = node->next)
    delete static_cast<GpuInfo*>(node->item);
  gGlobals.mGpuInfoList.clear();
}

void HardwareCaps::release() {
  // The vendor back-ends are released while the GPU records still exist; the records are deleted
  // only afterwards.
  AMD_Display_Library_Release();
  NVIDIA_Release();
  releaseGpuRecords();
  for (ItemListNode* node = mMsaaFormats.getHead(); node; node = node->next)
    delete static_cast<MsaaFormat*>(node->item);
  mMsaaFormats.clear();
  releaseOpenGLData();
}
