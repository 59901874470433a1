// NVIDIA back-end, start-up half: loads the driver interface, enumerates the
// displays and GPUs and creates one GpuInfo record of kind NVIDIA per physical
// GPU with everything that does not change while the program runs. Also the
// legacy control-panel library and the static per-GPU queries of the facade.

#include <cstdio>
#include <cstring>

#include "GpuDatabase.h"
#include "HardwareCaps.h"
#include "ProbeluxLog.h"
#include "nvidia/NvApi.h"
#include "nvidia/NvBackendInternal.h"

using namespace nvapi;

// ---- code tables -------------------------------------------------------------------

const char* nvBrandName(uint32_t code) {
  // The position in the table is the driver's code, so a new name may only be added at the end.
  // Code 1 gives "GeForce" and code 9 "Titan Quadro".
  static const char* const kNames[] = {"",           "GeForce", "Quadro", "Quadro AD",
                                       "Quadro NVS", "NVIDIA NVS", "Tesla", "Tesla Q",
                                       "Titan GeForce", "Titan Quadro"};
  // The code is unsigned, so this one comparison covers the whole range; 10 is already past the
  // table and gives the empty text. The texts are literals, which the caller may keep but not
  // free.
  return code < sizeof(kNames) / sizeof(kNames[0]) ? kNames[code] : "";
}

const char* nvMemoryTypeName(uint32_t code) {
  // Indexed by code as well: 8 is "GDDR5", 14 is "GDDR6", and 15 falls outside and gives the empty
  // text.
  static const char* const kNames[] = {"",      "SDRAM", "DDR1",   "DDR2",  "GDDR2",
                                       "GDDR3", "GDDR4", "DDR3",   "GDDR5", "LPDDR2",
                                       "GDDR5X", "HBM1", "HBM2",   "SDDR4", "GDDR6"};
  return code < sizeof(kNames) / sizeof(kNames[0]) ? kNames[code] : "";
}

const char* nvMemoryVendorName(uint32_t code) {
  // Entry 0 and the out-of-range case give the same text, so a caller cannot tell a reported code
  // 0 from a code such as 11.
  static const char* const kNames[] = {"unknown", "Samsung", "Qimonda", "Elpida", "Etron", "Nanya",
                                       "Hynix",   "Mosel",   "Winbond", "ESMT",   "MICRON"};
  return code < sizeof(kNames) / sizeof(kNames[0]) ? kNames[code] : "unknown";
}

// ---- helpers shared with the live readers -------------------------------------------

namespace nvbackend {

// The comparison is made unsigned, before the cast. A count of 0xFFFFFFFF therefore becomes the
// capacity and not -1, which would make a loop skip everything. The capacity must not be negative.
int clampCount(uint32_t count, int capacity) {
  return count > static_cast<uint32_t>(capacity) ? capacity : static_cast<int>(count);
}

// Both sizes must be at least 1, since size - 1 would wrap to a huge number for 0. The source is
// searched for its end only within srcSize - 1 bytes, and the result is cut again to leave room
// for the terminator: 100 characters into a 64-byte buffer keep 63.
void copyDriverText(char* dst, size_t dstSize, const char* src, size_t srcSize) {
  size_t n = strnlen(src, srcSize - 1);
  if (n > dstSize - 1) n = dstSize - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace nvbackend

using namespace nvbackend;

// ---- start-up ------------------------------------------------------------------------

namespace {

// The display whose GPU list holds this GPU, or null.
DisplayHandle displayOfGpu(const NvCapsData& nv, PhysicalGpuHandle gpu) {
  // Displays are tried in enumeration order and the first match wins. A display whose query fails
  // is skipped, so it cannot hide a match on a later one.
  for (int d = 0; d < nv.displayCount; ++d) {
    PhysicalGpuHandle handles[kMaxGpuHandles] = {};
    uint32_t count = 0;
    if (GetPhysicalGPUsFromDisplay(nv.displayHandles[d], handles, &count) != kOk) continue;
    int n = clampCount(count, kMaxGpuHandles);
    for (int k = 0; k < n; ++k)
      if (handles[k] == gpu) return nv.displayHandles[d];
  }
  return nullptr;
}

// Sorts the sensors by target into the record's four slots. A slot without a matching sensor keeps
// its earlier value, and if two sensors share a target the later one stays.
void readTemperatures(GpuInfo* gpu, const ThermalSettings& t) {
  int n = clampCount(t.count, kMaxThermalSensors);
  for (int k = 0; k < n; ++k) {
    float value = static_cast<float>(t.sensor[k].currentTemp);
    switch (t.sensor[k].target) {
      case kThermalTargetGpu: gpu->temperatures[GpuTempGpu].value = value; break;
      case kThermalTargetPowerSupply: gpu->temperatures[GpuTempPowerSupply].value = value; break;
      case kThermalTargetBoard: gpu->temperatures[GpuTempBoard].value = value; break;
      case kThermalTargetMemory: gpu->temperatures[GpuTempMemory].value = value; break;
      default: break;
    }
  }
}

// Stores a unit count only when the driver answered.
template <typename Query>
void readCount(Query query, PhysicalGpuHandle handle, int32_t* field) {
  // On failure the field keeps the value it had, so a failed query is not turned into a reported
  // 0.
  uint32_t value = 0;
  if (query(handle, &value) == kOk) *field = static_cast<int32_t>(value);
}

}  // namespace

namespace nvbackend {

// The record must not be null and its handle must already be set; neither is checked here.
// Start-up sets the handle first, and the public reader tests the record before it calls. A failed
// query leaves the old temperatures in place.
bool readThermal(GpuInfo* gpu) {
  ThermalSettings t = {};
  // NVAPI recognises the layout of a structure by this word, so it has to be set before the call.
  t.version = kThermalSettingsVer;
  if (GPU_GetThermalSettings(static_cast<PhysicalGpuHandle>(gpu->nvPhysicalGpuHandle),
                             kThermalSensorAll, &t) != kOk)
    return false;
  readTemperatures(gpu, t);
  return true;
}

}  // namespace nvbackend

// The steps build on each other: the handles from step 7 are needed by steps 9 and 10, and step 10
// reads the sizes of step 9 and the version of step 5. It must run before the index-taking
// readers, which check their index against the count set here.
void HardwareCaps::NVAPI_Init() {
  NvCapsData& nv = mNv;
  // 1. The module-wide handle stays for the whole process.
  gGlobals.mNvapiModule = loadLibrary();
  // Cleared before the first possible return, so that after a failed start the index checks reject
  // every index and the getters give 0 or empty text.
  nv.displayCount = 0;
  nv.physicalGpuCount = 0;
  nv.logicalGpuCount = 0;
  nv.adapterName[0] = '\0';
  nv.buildBranch[0] = '\0';
  nv.driverVersion = 0;

  nv.interfaceVersion[0] = '\0';

  // 2. Without a usable driver the library has no NVIDIA record.
  nv.initStatus = initializeDriver();
  if (nv.initStatus != kOk) return;

  // 3. Interface version, logged and kept for diagnostics.
  ShortString text = {};
  if (GetInterfaceVersionString(text) == kOk) {
    copyDriverText(nv.interfaceVersion, sizeof(nv.interfaceVersion), text, sizeof(text));
    gPlxLog.print("NVAPI version: %s", nv.interfaceVersion);
  }

  // 4. Display-driver version of the default display.
  DisplayDriverVersion ddv = {};
  ddv.version = kDisplayDriverVersionVer;
  // From this record the branch and adapter texts are what lasts; step 5 stores its own version
  // number whatever this query returned.
  if (GetDisplayDriverVersion(nullptr, &ddv) == kOk) {
    copyDriverText(nv.buildBranch, sizeof(nv.buildBranch), ddv.buildBranch,
                   sizeof(ddv.buildBranch));
    copyDriverText(nv.adapterName, sizeof(nv.adapterName), ddv.adapterName,
                   sizeof(ddv.adapterName));
    nv.driverVersion = ddv.driverVersion;
    gPlxLog.print("NVAPI - driver version: %s --- %d --- %s", nv.buildBranch,
                  static_cast<int>(ddv.driverVersion), nv.adapterName);
  }

  // 5. The driver-and-branch number is the one kept (0 when it fails).
  uint32_t version = 0;
  ShortString branch = {};
  // On failure the number is forced to 0, whatever the call may have left in it.
  if (SYS_GetDriverAndBranchVersion(&version, branch) != kOk) version = 0;
  nv.driverVersion = version;

  // 6. Display handles, at most 128.
  while (nv.displayCount < NvCapsData::MaxDisplays) {
    DisplayHandle display = nullptr;
    // The count doubles as the index to ask for, so handles are stored without gaps and the first
    // failure ends the list.
    if (EnumNvidiaDisplayHandle(static_cast<uint32_t>(nv.displayCount), &display) != kOk) break;
    nv.displayHandles[nv.displayCount++] = display;
  }

  // 7. Logical and physical GPUs; a failed enumeration counts none.
  uint32_t count = 0;
  if (EnumLogicalGPUs(nv.logicalGpuHandles, &count) == kOk)
    nv.logicalGpuCount = clampCount(count, NvCapsData::MaxGpus);
  // Reset so that the logical count cannot be carried over into the physical enumeration.
  count = 0;
  if (EnumPhysicalGPUs(nv.physicalGpuHandles, &count) == kOk)
    nv.physicalGpuCount = clampCount(count, NvCapsData::MaxGpus);

  // 8.
  SetDisplayOutputs(nullptr, 0xFFFFFFFFu, 0, 0);

  // 9. Frame-buffer sizes.
  for (int i = 0; i < nv.physicalGpuCount; ++i) {
    uint32_t kb = 0;
    // A failed query stores 0, so each index below the count has a defined entry for the getter
    // and for the record's memory size.
    nv.physicalFrameBufferKB[i] =
        GPU_GetPhysicalFrameBufferSize(nv.physicalGpuHandles[i], &kb) == kOk ? kb : 0;
  }

  // 10. One record per physical GPU, in handle order. Display-device entries
  // taken by earlier boards are not given to a later identical one.
  bool taken[DisplayDeviceTableSize] = {};
  for (int i = 0; i < nv.physicalGpuCount; ++i) {
    PhysicalGpuHandle handle = nv.physicalGpuHandles[i];
    GpuInfo* gpu = new GpuInfo();
    gGlobals.mGpuInfoList.pushBack(gpu);
    // Taken after the push, so it is the record's own position: as third record in the list it
    // gets 3 - 1 = 2.
    gpu->listIndex = static_cast<int32_t>(gGlobals.mGpuInfoList.getCount()) - 1;
    gpu->nvPhysicalGpuHandle = handle;

    GPU_SetActive(handle, 1);
    // May be null, when no display lists this GPU.
    gpu->nvDisplayHandle = displayOfGpu(nv, handle);
    // Must be set before the P-state reader is called further down, because that reader refuses
    // records of another kind.
    gpu->kind = GpuBackendNvidia;

    uint32_t busId = 0;
    if (GPU_GetBusId(handle, &busId) == kOk) gpu->busId = static_cast<int32_t>(busId);

    uint32_t deviceWord = 0, subsystemWord = 0, revision = 0, extDeviceId = 0;
    if (GPU_GetPCIIdentifiers(handle, &deviceWord, &subsystemWord, &revision, &extDeviceId) ==
        kOk) {
      gpu->nvPciWords[0] = deviceWord;
      gpu->nvPciWords[1] = subsystemWord;
      gpu->nvPciWords[2] = revision;
      gpu->nvPciWords[3] = extDeviceId;
      // Each word packs two 16-bit ids, vendor low and device high: 0x1E0410DE splits into vendor
      // 0x10DE and device 0x1E04. The database lookups below depend on these fields.
      gpu->pciVendorId = static_cast<int32_t>(deviceWord & 0xFFFFu);
      gpu->pciDeviceId = static_cast<int32_t>(deviceWord >> 16);
      gpu->pciSubsystemVendorId = static_cast<int32_t>(subsystemWord & 0xFFFFu);
      gpu->pciSubsystemDeviceId = static_cast<int32_t>(subsystemWord >> 16);
    }

    uint32_t brand = 0;
    // Both a failed query and a code without a name end as an empty brand.
    copyText(gpu->brand, GPU_GetBrandType(handle, &brand) == kOk ? nvBrandName(brand) : "");

    CoolerInfo coolerInfo;
    memset(&coolerInfo, 0, sizeof(coolerInfo));
    coolerInfo.version = kCoolerInfoVer;
    if (GPU_GetCoolerInfo(handle, &coolerInfo) == kOk) {
      static_assert(sizeof(gpu->fanCoolerInfo) == sizeof(coolerInfo.coolers), "cooler entries");
      // Limited before it is narrowed to a byte: 300 cast directly would become 44, which looks
      // valid but is wrong.
      gpu->fanCoolerCount = static_cast<uint8_t>(clampCount(coolerInfo.coolerCount, kMaxCoolers));
      memcpy(gpu->fanCoolerInfo, coolerInfo.coolers, sizeof(gpu->fanCoolerInfo));
    }
    // The result is not needed: if the query fails, the status entries simply keep their values
    // and the record is still completed.
    readCoolerStatus(gpu);

    // Display-device entry of this board.
    int entry = findUnusedDisplayDeviceEntry(*gpu, taken);
    if (entry != GpuNoDisplayDevice) {
      // Marked at once, so that a second board of the same model is matched with another entry.
      taken[entry] = true;
      gpu->displayDeviceIndex = entry;
      const DisplayDeviceEntry& e = mDisplayDevices[entry];
      copyText(gpu->displayDeviceId, e.deviceId);
      copyText(gpu->displayDeviceName, e.deviceName);
      copyText(gpu->displayDeviceString, e.description);
      copyText(gpu->displayDeviceRegistryKey, e.registryKey);
    }
    readAdapterRegistryData(gpu);

    // The stored number is the version times 100, so 44161 becomes "R441.61". After a failed
    // version query the text is "R0.00".
    snprintf(gpu->driverVersion, sizeof(gpu->driverVersion), "R%.2f",
             static_cast<double>(static_cast<float>(nv.driverVersion) / 100.0f));

    // Database row: from the display device's PnP id when there is one.
    int row = gpu->displayDeviceId[0] ? parsePnpDeviceId(gpu->displayDeviceId, gpu)
                                      : GpuDatabase::findRow(gpu->pciVendorId, gpu->pciDeviceId);
    // A negative row means the board is not in the database; its name then comes from the driver,
    // while codename and texture units are not set in that branch.
    if (row >= 0) {
      gpu->databaseRow = row;
      if (const char* name = GpuDatabase::getFullName(gpu->pciVendorId, row)) {
        // The whole field is cleared first, so no end of a longer earlier text stays behind the
        // new one.
        memset(gpu->fullName, 0, sizeof(gpu->fullName));
        copyText(gpu->fullName, name);
      }
      if (const char* codename = GpuDatabase::getCodename(gpu->pciVendorId, row)) {
        memset(gpu->codename, 0, sizeof(gpu->codename));
        copyText(gpu->codename, codename);
      }
      gpu->textureUnits = GpuDatabase::getTextureUnits(gpu->pciVendorId, row);
      gpu->ropUnits = GpuDatabase::getRopUnits(gpu->pciVendorId, row);
    } else {
      ShortString name = {};
      if (GPU_GetFullName(handle, name) == kOk)
        copyDriverText(gpu->fullName, sizeof(gpu->fullName), name, sizeof(name));
    }

    readThermal(gpu);
    // Depends on the thermal query just made. A GPU sensor reading of 0 or below counts as having
    // no sensor.
    gpu->temperatureAvailable = gpu->temperatures[GpuTempGpu].value > 0.0f;

    uint32_t width = 0, location = 0;
    if (GPU_GetMemoryBusWidth(handle, &width, &location) == kOk) {
      gpu->memoryBusWidth = static_cast<int32_t>(width);
      gpu->memoryLocation = static_cast<int32_t>(location);
    }
    uint32_t memoryType = 0;
    if (GPU_GetMemoryType(handle, &memoryType) == kOk)
      copyText(gpu->memoryType, nvMemoryTypeName(memoryType));

    readCount(GPU_GetGpuCoreCount, handle, &gpu->nvGpuCores);
    uint32_t rops = 0;
    // Runs after the database lookup on purpose of order: a count from the driver replaces the one
    // from the table, and a failed query leaves the table's count standing.
    if (GPU_GetRopCount(handle, &rops) == kOk) gpu->ropUnits = gpu->nvRops = static_cast<int32_t>(rops);
    readCount(GPU_GetTpcCount, handle, &gpu->nvTpcCount);
    readCount(GPU_GetTpcMask, handle, &gpu->nvTpcMask);
    // The driver's shader-pipe count is the number of streaming
    // multiprocessors; it gives both counts.
    readCount(GPU_GetShaderPipeCount, handle, &gpu->nvSmCount);
    readCount(GPU_GetShaderPipeCount, handle, &gpu->nvSpCount);

    // Fills the P-state table; it needs the kind and handle set above. Failure is accepted, and
    // the record then has no P-states from this call.
    NVAPI_GpuInfo_GetAllPerformanceStates(gpu);

    // KB to whole MB: 8388608 >> 10 is 8192. It is 0 when the size query of step 9 failed.
    gpu->memorySizeMB = static_cast<int32_t>(nv.physicalFrameBufferKB[i] >> 10);
    gpu->registryMemorySizeMB = gpu->memorySizeMB;

    ShortString vbios = {};
    if (GPU_GetVbiosVersionString(handle, vbios) == kOk) {
      // The version text may use the first 64 bytes, terminator included. Clearing from byte 63 to
      // the end removes what an earlier, longer text left there.
      memset(gpu->biosText + 63, 0, sizeof(gpu->biosText) - 63);
      copyDriverText(gpu->biosText, 64, vbios, sizeof(vbios));
    }
  }
}

// ---- static queries of the facade -----------------------------------------------------

int HardwareCaps::NVAPI_GetNumPhysicalGpus() const { return mNv.physicalGpuCount; }
int HardwareCaps::NVAPI_GetNumLogicalGpus() const { return mNv.logicalGpuCount; }
uint32_t HardwareCaps::NVAPI_GetDriverVersion() const { return mNv.driverVersion; }
// The pointer leads into mNv: it must not be freed, and its text changes if start-up runs again.
const char* HardwareCaps::NVAPI_GetDriverBranch() const { return mNv.buildBranch; }

// 0 stands both for an index out of range and for a size the driver did not give.
uint32_t HardwareCaps::NVAPI_GetPhysicalFrameBufferSize(int i) const {
  return (i >= 0 && i < mNv.physicalGpuCount) ? mNv.physicalFrameBufferKB[i] : 0;
}

// Asks the driver on each call instead of using the count in the record. A result of 0 may mean a
// bad index or a failed query.
int HardwareCaps::NVAPI_GetGpuCoreCount(int i) {
  if (i < 0 || i >= mNv.physicalGpuCount) return 0;
  uint32_t cores = 0;
  return GPU_GetGpuCoreCount(mNv.physicalGpuHandles[i], &cores) == kOk ? static_cast<int>(cores)
                                                                        : 0;
}

// The buffer must hold kShortStringSize bytes. It is left untouched on failure, but a vendor code
// without a name still succeeds, with the text "unknown".
bool HardwareCaps::NVAPI_GetMemoryVendor(int i, char* text64) {
  if (!text64 || i < 0 || i >= mNv.physicalGpuCount) return false;
  uint32_t code = 0;
  if (GPU_GetMemoryVendor(mNv.physicalGpuHandles[i], &code) != kOk) return false;
  copyText(text64, kShortStringSize, nvMemoryVendorName(code));
  return true;
}

// ---- legacy control panel ----------------------------------------------------------

bool HardwareCaps::NVIDIA_ControlPanelData_Read() {
  // The primary vendor has to be known before this call; otherwise the library is not even loaded.
  if (mPrimaryVendor != PrimaryVendorNvidia) return false;
  NvCapsData& nv = mNv;
  // The defaults are set only when the library is loaded. On later calls a query that fails
  // therefore keeps the value read earlier.
  if (!nv.controlPanelModule) {
    HMODULE module = LoadLibraryA("nvcpl.dll");
    if (!module) return false;
    nv.controlPanelModule = module;
    nv.controlPanelDriverText[0] = '\0';
    nv.controlPanelVideoMemoryMB = 0;
    nv.controlPanelGpuCount = 1;
  }
  auto getDisplayInfo = reinterpret_cast<nvcpl::PFN_NvGetDisplayInfo>(
      reinterpret_cast<void*>(GetProcAddress(nv.controlPanelModule, "NvGetDisplayInfo")));
  // An export the library does not have gives a null pointer; that query is skipped and the other
  // one still runs.
  if (getDisplayInfo) {
    nvcpl::DisplayInfo info;
    memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    info.word1 = -1;
    info.word3 = -1;
    if (getDisplayInfo("0", &info))
      copyDriverText(nv.controlPanelDriverText, sizeof(nv.controlPanelDriverText),
                     info.driverText, sizeof(info.driverText));
  }
  auto getDataInt = reinterpret_cast<nvcpl::PFN_NvCplGetDataInt>(
      reinterpret_cast<void*>(GetProcAddress(nv.controlPanelModule, "NvCplGetDataInt")));
  if (getDataInt) {
    long value = 0;
    if (getDataInt(nvcpl::kItemVideoMemoryMB, &value)) nv.controlPanelVideoMemoryMB = value;
    // The result of the next call is ignored because -1 already marks failure: -1 and 0 both
    // become 1 below, while 2 stays 2.
    value = -1;
    getDataInt(nvcpl::kItemGpuCount, &value);
    nv.controlPanelGpuCount = value < 1 ? 1 : static_cast<int32_t>(value);
  }
  // Tells that the library was loaded and asked, not that either query gave a value.
  nv.controlPanelRead = true;
  return true;
}

// Clearing the pointer makes a second call harmless and lets a later read load the library again,
// which also resets the defaults. The values already read stay available.
void HardwareCaps::NVIDIA_Release() {
  if (mNv.controlPanelModule) {
    FreeLibrary(mNv.controlPanelModule);
    mNv.controlPanelModule = nullptr;
  }
}
