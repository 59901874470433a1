// AMD back-end: the AGS enumeration that creates the AMD GPU records, the ADL
// start-up that completes them, and the live readers (temperatures, fans,
// activity, performance levels, PowerTune and board power) by Overdrive
// generation: 5, 6, 7 (OverdriveN) and 8 (PMLog sensors).
//
// Every text ADL hands over is a 256-character field; the record's fields are
// 128 characters, so every copy goes through copyText. Counts that come from
// the driver (adapters, performance levels, Overdrive 8 items) are bounded
// before they size an allocation or a loop.

#include "AdlLibrary.h"
#include "GpuDatabase.h"
#include "HardwareCaps.h"
#include "ProbeluxLog.h"
#include "ags.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Overdrive 8 initial settings, read once per Overdrive 8 GPU at start-up and
// written to the second log.
AdlOd8InitSetting g_OV8_odInitSetting = {};

namespace {

// ADL_Main_Control_Create succeeded: the release owes ADL one destroy.
bool gAdlMainCreated = false;

constexpr int kAmdVendorId = 0x1002;

// Appends src to the zero-terminated text in dst without passing size.
void appendText(char* dst, size_t size, const char* src) {
  size_t used = strnlen(dst, size);
  // One byte must stay free for the terminator: with a size of 128, 127 used characters end here,
  // while 126 still leave room for one more.
  if (used + 1 >= size)
    return;
  copyText(dst + used, size - used, src);
}

// Driver texts are 256-character fields that ADL should terminate; make sure.
void terminateAdapterTexts(AdlAdapterInfo& a) {
  // Overwriting the last byte costs a character only when the driver filled the whole field. It
  // has to happen before the texts are logged, copied or parsed.
  a.udid[ADL_MAX_PATH - 1] = '\0';
  a.adapterName[ADL_MAX_PATH - 1] = '\0';
  a.displayName[ADL_MAX_PATH - 1] = '\0';
  a.driverPath[ADL_MAX_PATH - 1] = '\0';
  a.driverPathExt[ADL_MAX_PATH - 1] = '\0';
  a.pnpString[ADL_MAX_PATH - 1] = '\0';
}

// Four hexadecimal digits at a fixed position of a PnP-style text, or 0 when
// the text ends before them.
int pnpHexAt(const char* text, size_t pos) {
  // The length test keeps hexToInt4 on characters that exist: position 8 needs a text of at least
  // 12 characters.
  if (strnlen(text, pos + 4) < pos + 4)
    return 0;
  return hexToInt4(text + pos);
}

// Gate of the live readers: null and the records of other back-ends are turned away before the
// adapter index or the Overdrive version is used.
bool isAmdRecord(const GpuInfo* gpu) { return gpu && gpu->kind == GpuBackendAmd; }

// The PMLog sensors of one GPU; false without the ADL2 context, the entry
// point, or when the query fails.
bool queryPmLog(const GpuInfo* gpu, AdlPmLogData* data) {
  if (!gAdl2Context || !gAdl.ADL2_New_QueryPMLogData_Get)
    return false;
  // Cleared first, so a sensor the driver does not fill in reads as unsupported. The size has to
  // be set after the clearing, which would wipe it.
  memset(data, 0, sizeof(*data));
  data->size = sizeof(*data);
  return gAdl.ADL2_New_QueryPMLogData_Get(gAdl2Context, gpu->ati_adapter_index, data) == ADL_OK;
}

// Sensor value when the sensor is supported.
bool pmSensor(const AdlPmLogData& data, int sensor, int* value) {
  // The range test comes before the array access. On false *value is left alone, so callers use it
  // only inside the if and preset the record field where a missing sensor should show.
  if (sensor < 0 || sensor >= ADL_PMLOG_MAX_SENSORS || !data.sensors[sensor].supported)
    return false;
  *value = data.sensors[sensor].value;
  return true;
}

// Lets the caller of ADL_GetCurrentPerformanceLevel pass null for an output it does not want.
template <typename T>
void put(T* out, T value) {
  if (out)
    *out = value;
}

// Prefers the X2 entry point, which returns a list allocated by ADL, and otherwise uses the one
// that fills the struct in place. The global is cleared on each call, so with several Overdrive 8
// GPUs it ends up describing the last one. The caller has already checked gAdl2Context.
void readOverdrive8InitSettings(int adapter) {
  memset(&g_OV8_odInitSetting, 0, sizeof(g_OV8_odInitSetting));
  // This count stays in force when the X2 query fails or neither entry point exists; the log loop
  // below then prints zeroed items up to the maximum.
  g_OV8_odInitSetting.count = ADL_OD8_MAX_ITEMS;
  bool ok = false;
  if (gAdl.ADL2_Overdrive8_Init_SettingX2_Get) {
    int capabilities = 0;
    int count = ADL_OD8_MAX_ITEMS;
    AdlOd8InitItem* list = nullptr;
    if (gAdl.ADL2_Overdrive8_Init_SettingX2_Get(gAdl2Context, adapter, &capabilities, &count,
                                                &list) == ADL_OK &&
        list) {
      // The driver's count is clamped to 0..ADL_OD8_MAX_ITEMS before it sizes the memcpy: -1
      // copies nothing, and a count above the maximum copies just the maximum.
      int n = count < 0 ? 0 : (count > ADL_OD8_MAX_ITEMS ? ADL_OD8_MAX_ITEMS : count);
      g_OV8_odInitSetting.count = n;
      g_OV8_odInitSetting.capabilities = capabilities;
      memcpy(g_OV8_odInitSetting.items, list, sizeof(AdlOd8InitItem) * static_cast<size_t>(n));
      ok = true;
    } else {
      gPlxLog.print("ADL2_Overdrive8_Init_SettingX2_Get is failed.");
    }
    // ADL allocates the list through adlAllocCallback, so it is freed here after success and
    // failure alike; freeing a null list does nothing.
    adlFree(list);
  } else if (gAdl.ADL2_Overdrive8_Init_Setting_Get) {
    ok = gAdl.ADL2_Overdrive8_Init_Setting_Get(gAdl2Context, adapter, &g_OV8_odInitSetting) ==
         ADL_OK;
    if (!ok)
      gPlxLog.print("ADL2_Overdrive8_Init_Setting_Get is failed.");
    // Here the driver writes the count into the struct itself, so it is checked even after a
    // failed call. The loop below would otherwise run past the items.
    if (g_OV8_odInitSetting.count < 0 || g_OV8_odInitSetting.count > ADL_OD8_MAX_ITEMS)
      g_OV8_odInitSetting.count = ADL_OD8_MAX_ITEMS;
  }
  // Follows the specific message above. A library with neither entry point is not reported as an
  // error.
  if (!ok && (gAdl.ADL2_Overdrive8_Init_SettingX2_Get || gAdl.ADL2_Overdrive8_Init_Setting_Get))
    gPlxLog.print("Overdrive8 init error.");

  gPlxLog.print("--------------------------------");
  for (int k = 0; k < g_OV8_odInitSetting.count; ++k) {
    const AdlOd8InitItem& item = g_OV8_odInitSetting.items[k];
    gPlxLog.print("g_OV8_odInitSetting - feature_id:%d - default:%d - min:%d - max:%d",
                  item.featureId, item.defaultValue, item.minValue, item.maxValue);
  }
  gPlxLog.print("--------------------------------");
  // The item ids double as indexes into items. These entries are printed whatever the count is;
  // those beyond a short X2 list show zeros, because the struct was cleared first.
  static const struct {
    int item;
    const char* name;
  } kNamed[] = {{0, "OD8_GFXCLK_FMAX"},
                {2, "OD8_GFXCLK_FREQ1"},
                {4, "OD8_GFXCLK_FREQ2"},
                {6, "OD8_GFXCLK_FREQ3"},
                {8, "OD8_UCLK_FMAX"}};
  for (const auto& named : kNamed) {
    const AdlOd8InitItem& item = g_OV8_odInitSetting.items[named.item];
    gPlxLog.print("g_OV8_odInitSetting - itemID:%s - default:%d - min:%d - max:%d", named.name,
                  item.defaultValue, item.minValue, item.maxValue);
  }
}

}  // namespace

// ===========================================================================
// Start-up

bool HardwareCaps::ATI_Init() {
  gGlobals.mLog.print("ATI_Init() START");
  // A second start-up must not leak the library of the first.
  if (mAmd.adlModule)
    AMD_Display_Library_Release();
  mAmd.adlModule = nullptr;
  mAmd.adapterInfo = nullptr;
  mAmd.mAtiAdlTotalNumberOfAdapters = 0;
  mAmd.gpuCount = 0;
  mAmd.crossFireGpuCount = 0;

  // AGS has to run first: it creates the records, and the ADL step only completes records already
  // in the list. Its failure does not end the start-up, since the result comes from the ADL step
  // alone.
  if (AMD_AGS_Run()) {
    mAmd.crossFireGpuCount = 0;
    gGlobals.mLog.print("AMD - Num GPUs: %d", mAmd.gpuCount);
    gGlobals.mLog.print("AMD - Num CrossFire GPUs: %d", mAmd.crossFireGpuCount);
  }
  bool ok = AMD_Display_Library_Init_v2();
  if (ok)
    gGlobals.mLog.print("ATI_Init() END OK.");
  return ok;
}

// Keeps AGS open only for the enumeration: each AMD device is copied into a new GpuInfo, then the
// context is closed. Returns true with a gpuCount of 0 when AGS works but lists no AMD device.
bool HardwareCaps::AMD_AGS_Run() {
  gGlobals.mLog.print("AMD_AGS_Run");
  AGSContext* context = nullptr;
  AGSConfiguration config = {};
  AGSGPUInfo info = {};
  if (agsInit(&context, &config, &info) != AGS_SUCCESS)
    return false;

  gGlobals.mLog.print("AMD_AGS_Run - ags_gpu_info.numDevices=%d", info.numDevices);
  int count = 0;
  // A null device array counts as no devices, whatever numDevices says.
  const int numDevices = info.devices ? info.numDevices : 0;
  for (int d = 0; d < numDevices; ++d) {
    const AGSDeviceInfo& dev = info.devices[d];
    gGlobals.mLog.print(
        "AMD_AGS_Run - device %d, vendorId=%.4X, adlAdapterIndex=%d, adapterString=%s", d,
        static_cast<unsigned>(dev.vendorId), dev.adlAdapterIndex,
        dev.adapterString ? dev.adapterString : "");
    // Devices of other vendors get no record and are not counted, so d and count can drift apart.
    if (dev.vendorId != kAmdVendorId)
      continue;
    ++count;
    GpuInfo* gpu = new GpuInfo();
    // Appended before it is filled in, so that listIndex can be taken from the new count: the
    // second record in the list gets 2 - 1 = 1.
    gGlobals.mGpuInfoList.pushBack(gpu);
    gpu->listIndex = static_cast<int32_t>(gGlobals.mGpuInfoList.getCount()) - 1;
    gpu->kind = GpuBackendAmd;
    // The key that joins the two libraries: AMD_Display_Library_Init_v2 searches the ADL adapters
    // for this index.
    gpu->ati_adapter_index = dev.adlAdapterIndex;
    gpu->pciVendorId = dev.vendorId;
    gpu->pciDeviceId = dev.deviceId;
    gpu->pciRevisionId = dev.revisionId;
    // Kept apart from ropUnits, which the database lookup fills later; a positive count here then
    // replaces the database's number.
    gpu->agsRopCount = dev.numROPs;
    gpu->agsCoreClockMHz = dev.coreClock;
    gpu->agsMemoryClockMHz = dev.memoryClock;
  }
  // Closed only after the loop, because the device array belongs to the AGS context.
  agsDeInit(context);
  mAmd.gpuCount = count;
  return true;
}

// Loads ADL, binds its entry points, creates its contexts, reads the adapter list and completes
// each AMD record that has a matching adapter. Once the library is loaded, a fatal failure is
// undone through AMD_Display_Library_Release, which copes with a half-finished start-up. Trouble
// with a single GPU skips that GPU or that value only. A call while the library is loaded returns
// true at once.
bool HardwareCaps::AMD_Display_Library_Init_v2() {
  gGlobals.mLog.print("AMD_Display_Library_Init_v2");
  if (mAmd.adlModule)
    return true;

  HMODULE lib = adlLoadLibrary();
  if (!lib)
    return false;
  // Stored right away, because the release does nothing while adlModule is null and the failure
  // exits below depend on it.
  mAmd.adlModule = lib;
  gGlobals.mLog.print("AMD_Display_Library_Init_v2 - ADL loaded ok");

  if (!adlBindRequired(lib)) {
    AMD_Display_Library_Release();
    return false;
  }

  adlBindControl2(lib);
  gAdl2Context = nullptr;
  // A failing ADL2 context does not end the start-up. It is put back to null, which is what the
  // Overdrive 8 readers and the other ADL2 users test before they call.
  if (gAdl.ADL2_Main_Control_Create &&
      gAdl.ADL2_Main_Control_Create(adlAllocCallback, 1, &gAdl2Context) != ADL_OK)
    gAdl2Context = nullptr;

  gGlobals.mLog.print("AMD_Display_Library_Init - ADL_Main_Control_Create()");
  if (gAdl.ADL_Main_Control_Create(adlAllocCallback, 1) != ADL_OK) {
    AMD_Display_Library_Release();
    return false;
  }
  gAdlMainCreated = true;
  gGlobals.mLog.print("AMD_Display_Library_Init - ADL_Main_Control_Create() OK.");

  adlBindOptional(lib);

  int count = 0;
  // A failed call is treated as zero adapters, which ends the start-up a few steps below.
  if (gAdl.ADL_Adapter_NumberOfAdapters_Get(&count) != ADL_OK)
    count = 0;
  if (count > kAdlMaxAdapters)
    count = kAdlMaxAdapters;
  mAmd.mAtiAdlTotalNumberOfAdapters = count;
  gGlobals.mLog.print("AMD_Display_Library_Init_v2 - mAtiAdlTotalNumberOfAdapters=%d", count);
  if (count <= 0) {
    AMD_Display_Library_Release();
    return false;
  }

  const size_t bytes = sizeof(AdlAdapterInfo) * static_cast<size_t>(count);
  AdlAdapterInfo* adapters = static_cast<AdlAdapterInfo*>(calloc(1, bytes));
  if (!adapters) {
    AMD_Display_Library_Release();
    return false;
  }
  // From here the HardwareCaps object owns the array, and the release frees it with free, the
  // match for calloc.
  mAmd.adapterInfo = adapters;
  // Each element carries its own size and has it set before the query, not just the first one.
  for (int k = 0; k < count; ++k)
    adapters[k].size = sizeof(AdlAdapterInfo);
  // A failure is logged and the start-up goes on. Entries the driver left untouched are still zero
  // from calloc, so their exist flag is 0 and the GPU loop passes over them.
  if (gAdl.ADL_Adapter_AdapterInfo_Get(adapters, static_cast<int>(bytes)) != ADL_OK)
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - ADL_Adapter_AdapterInfo_Get failed");
  gGlobals.mLog.print("AMD_Display_Library_Init_v2 - mAtiAdlTotalNumberOfAdapters=%d", count);
  for (int k = 0; k < count; ++k) {
    terminateAdapterTexts(adapters[k]);
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - iAdapterIndex=%d, strUDID=%s",
                        adapters[k].adapterIndex, adapters[k].udid);
  }

  const uint32_t numGpus = gGlobals.mGpuInfoList.getCount();
  gGlobals.mLog.print("AMD_Display_Library_Init_v2 - gGlobals.mGpuInfoList has %d GPUs",
                      static_cast<int>(numGpus));
  // Display-device entries taken by earlier boards are not given to a later
  // identical one.
  bool taken[DisplayDeviceTableSize] = {};
  // Each pass goes from identity to readings. The Overdrive version has to be stored before the
  // readers run, since they pick their ADL calls by it, and the PCI ids before the database lookup
  // that uses them.
  for (uint32_t i = 0; i < numGpus; ++i) {
    const int gi = static_cast<int>(i);
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - gpu_index=%d", gi);
    GpuInfo* gpu = getGpuRecord(i);
    if (!isAmdRecord(gpu))
      continue;
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - gpu_index=%d, AMD GPU ok", gi);

    const AdlAdapterInfo* adapter = nullptr;
    for (int k = 0; k < count; ++k) {
      // The first adapter with the index wins. A record without a match, or whose adapter does not
      // exist, is skipped and stays as AMD_AGS_Run filled it.
      if (adapters[k].adapterIndex == gpu->ati_adapter_index) {
        adapter = &adapters[k];
        break;
      }
    }
    if (!adapter)
      continue;
    gGlobals.mLog.print(
        "AMD_Display_Library_Init_v2 - gpu_index=%d, gpuInfo->ati_adapter_index=%d, "
        "adapterInfo->iExist=%d",
        gi, gpu->ati_adapter_index, adapter->exist);
    if (!adapter->exist)
      continue;

    const int adapterIndex = gpu->ati_adapter_index;
    gpu->listIndex = gi;
    // Set for each matched adapter, whatever ADL_ReadTemperatures returns further down.
    gpu->temperatureAvailable = true;
    gpu->busId = adapter->busNumber;

    // The result of the call is not looked at. If version stays 0, the readers that choose by
    // version return false, while AMD_Display_Library_ReadPerfLevels still tries its Overdrive 5
    // path.
    int supported = 0, enabled = 0, version = 0;
    gAdl.ADL_Overdrive_Caps(adapterIndex, &supported, &enabled, &version);
    gpu->adl_OverdriveVersion = version;
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - gpu_index=%d, gpuInfo->adl_OverdriveVersion=%d",
                        gi, version);

    memset(gpu->displayDeviceId, 0, sizeof(gpu->displayDeviceId));
    copyText(gpu->displayDeviceId, adapter->udid);
    // The positions fit a UDID such as PCI_VEN_1002&DEV_67DF&SUBSYS_0B311002: 8 gives 1002, 17
    // gives 67DF, 29 gives 0B31 and 33 gives 1002. The results replace the vendor and device ids
    // from AGS, and a text that ends too early gives 0.
    gpu->pciVendorId = pnpHexAt(adapter->udid, 8);
    gpu->pciDeviceId = pnpHexAt(adapter->udid, 17);
    gpu->pciSubsystemDeviceId = pnpHexAt(adapter->udid, 29);
    gpu->pciSubsystemVendorId = pnpHexAt(adapter->udid, 33);
    gGlobals.mLog.print(
        "AMD_Display_Library_Init_v2 - gpu_index=%d, vendor_id=%.4X, device_id=%.4X, "
        "subvendor_id=%.4X, subdevice_id=%.4X",
        gi, static_cast<unsigned>(gpu->pciVendorId), static_cast<unsigned>(gpu->pciDeviceId),
        static_cast<unsigned>(gpu->pciSubsystemVendorId),
        static_cast<unsigned>(gpu->pciSubsystemDeviceId));
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - gpu_index=%d, adapterInfo->strDriverPath=%s",
                        gi, adapter->driverPath);
    gGlobals.mLog.print(
        "AMD_Display_Library_Init_v2 - gpu_index=%d, adapterInfo->strDriverPathExt=%s", gi,
        adapter->driverPathExt);
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - gpu_index=%d, adapterInfo->strPNPString=%s",
                        gi, adapter->pnpString);

    const int displayIndex = findUnusedDisplayDeviceEntry(*gpu, taken);
    gGlobals.mLog.print("AMD_Display_Library_Init_v2 - gpu_index=%d, display_dev_index=%d", gi,
                        displayIndex);
    // After either branch displayDeviceId no longer holds the UDID: it is the device id of the
    // display-device entry or ADL's PnP string, and that is what parsePnpDeviceId gets below.
    if (displayIndex != GpuNoDisplayDevice) {
      const DisplayDeviceEntry& entry = mDisplayDevices[displayIndex];
      gpu->displayDeviceIndex = displayIndex;
      taken[displayIndex] = true;
      copyText(gpu->displayDeviceId, entry.deviceId);
      copyText(gpu->displayDeviceName, entry.deviceName);
      copyText(gpu->displayDeviceString, entry.description);
      copyText(gpu->displayDeviceRegistryKey, entry.registryKey);
    } else {
      copyText(gpu->displayDeviceName, adapter->adapterName);
      copyText(gpu->displayDeviceId, adapter->pnpString);
      // Without a display-device entry, the registry key is put together from the class prefix and
      // the driverPathExt that ADL reports; snprintf cuts it at the field's size.
      snprintf(gpu->displayDeviceRegistryKey, sizeof(gpu->displayDeviceRegistryKey),
               "SYSTEM\\ControlSet001\\Control\\Class\\%s", adapter->driverPathExt);
    }
    gGlobals.mLog.print(
        "AMD_Display_Library_Init_v2 - gpu_index=%d, _display_device_registry_key=%s", gi,
        gpu->displayDeviceRegistryKey);

    readAdapterRegistryData(gpu);

    // Diagnostics only: the current settings and sensor values read in this block go to the log
    // and are then dropped. The first readings stored in the record come further down.
    if (gpu->adl_OverdriveVersion == 8 && gAdl2Context) {
      readOverdrive8InitSettings(adapterIndex);
      AdlOd8CurrentSetting current;
      AdlPmLogData pmLog;
      if (ADL_ReadOverdrive8CurrentSettings(adapterIndex, &current) == 0 &&
          queryPmLog(gpu, &pmLog)) {
        for (int s = 0; s < ADL_PMLOG_MAX_SENSORS; ++s)
          gPlxLog.print("ADL2_New_QueryPMLogData_Get - sensor[%d] - supported:%d - value:%d", s,
                        pmLog.sensors[s].supported, pmLog.sensors[s].value);
      }
    }

    const int vendor = gpu->pciVendorId;
    // With an empty device id, only the numbers taken from the UDID are left to search with. A
    // negative row means the same in both cases: the board is not in the database.
    const int row = gpu->displayDeviceId[0]
                        ? parsePnpDeviceId(gpu->displayDeviceId, gpu)
                        : GpuDatabase::findRow(vendor, gpu->pciDeviceId);
    // A board the database does not know gets the driver's adapter name; its codename, unit counts
    // and TDP are not written here.
    if (row < 0) {
      copyText(gpu->fullName, adapter->adapterName);
    } else {
      gpu->databaseRow = row;
      if (const char* codename = GpuDatabase::getCodename(vendor, row)) {
        memset(gpu->codename, 0, sizeof(gpu->codename));
        copyText(gpu->codename, codename);
      }
      if (vendor == kAmdVendorId) {
        gpu->shaderCores = GpuDatabase::getShaderCores(vendor, row);
        gpu->textureUnits = GpuDatabase::getTextureUnits(vendor, row);
        gpu->ropUnits = GpuDatabase::getRopUnits(vendor, row);
        gpu->tdpW = GpuDatabase::getTdp(vendor, row);
        // Has to follow the database assignment, so that a positive ROP count from AGS wins; 0
        // leaves the database's number in place.
        if (gpu->agsRopCount > 0)
          gpu->ropUnits = gpu->agsRopCount;
      }
      const char* name = GpuDatabase::getFullName(vendor, row);
      // Comes after getFullName, so that this one pair of device and subsystem ids overrides the
      // name of its row.
      if (vendor == kAmdVendorId && gpu->pciDeviceId == 0x68F9 &&
          gpu->pciSubsystemDeviceId == 0x2126)
        name = "ATI Radeon HD 6350";
      if (name) {
        memset(gpu->fullName, 0, sizeof(gpu->fullName));
        copyText(gpu->fullName, name);
      }
    }

    // First readings, so the record has values before the first regular update. The results are
    // ignored: a GPU that answers none of these calls still counts as started. The 1 asks for the
    // current performance levels, not the defaults.
    ADL_ReadTemperatures(gpu);
    ADL_ReadFanSpeed(gpu);
    AMD_Display_Library_ReadPerfLevels(gpu, 1);

    if (gAdl.ADL_Adapter_MemoryInfo_Get) {
      AdlMemoryInfo memory = {};
      if (gAdl.ADL_Adapter_MemoryInfo_Get(adapterIndex, &memory) == ADL_OK) {
        // ADL reports bytes: 8589934592 / 1048576 gives 8192 MB.
        gpu->memorySizeMB = static_cast<int32_t>(memory.memorySize / 1048576);
        copyText(gpu->memoryType, memory.memoryType);
      }
    }

    // A failing BIOS query keeps the registry's BIOS text.
    if (gAdl.ADL2_Adapter_VideoBiosInfo_Get && gAdl2Context) {
      AdlBiosInfo bios = {};
      if (gAdl.ADL2_Adapter_VideoBiosInfo_Get(gAdl2Context, adapterIndex, &bios) == ADL_OK) {
        bios.partNumber[ADL_MAX_PATH - 1] = '\0';
        bios.version[ADL_MAX_PATH - 1] = '\0';
        bios.date[ADL_MAX_PATH - 1] = '\0';
        // Builds the text from version, part number and date: V, P and D give "V/P (D)". An empty
        // part number or date is left out together with its punctuation, and appendText cuts the
        // result at the field's size.
        memset(gpu->biosText, 0, sizeof(gpu->biosText));
        copyText(gpu->biosText, bios.version);
        char piece[128];
        // The filler text xxx-xxx-xxx is treated like an empty part number.
        if (bios.partNumber[0] && strcmp(bios.partNumber, "xxx-xxx-xxx") != 0) {
          snprintf(piece, sizeof(piece), "/%s", bios.partNumber);
          appendText(gpu->biosText, sizeof(gpu->biosText), piece);
        }
        if (bios.date[0]) {
          snprintf(piece, sizeof(piece), " (%s)", bios.date);
          appendText(gpu->biosText, sizeof(gpu->biosText), piece);
        }
      }
    }
  }
  return true;
}

// Undoes whichever start-up steps were completed; false means no library was loaded. The order
// matters: both destroy functions live in the library, so they have to be called before
// FreeLibrary, and the entry points are cleared last. The GPU records stay in the list.
bool HardwareCaps::AMD_Display_Library_Release() {
  if (!mAmd.adlModule)
    return false;
  free(mAmd.adapterInfo);
  mAmd.adapterInfo = nullptr;
  mAmd.mAtiAdlTotalNumberOfAdapters = 0;
  if (gAdl2Context && gAdl.ADL2_Main_Control_Destroy)
    gAdl.ADL2_Main_Control_Destroy(gAdl2Context);
  gAdl2Context = nullptr;
  if (gAdlMainCreated && gAdl.ADL_Main_Control_Destroy)
    gAdl.ADL_Main_Control_Destroy();
  gAdlMainCreated = false;
  FreeLibrary(mAmd.adlModule);
  mAmd.adlModule = nullptr;
  // The addresses point into the freed library.
  adlClearEntryPoints();
  return true;
}

// Number of AMD records made by the last AMD_AGS_Run. Releasing ADL does not reset it, so it also
// holds when the ADL start-up failed.
int HardwareCaps::ATI_GetNumGpus() const { return mAmd.gpuCount; }
int HardwareCaps::ATI_GetNumCrossFireGpus() const { return mAmd.crossFireGpuCount; }

// ===========================================================================
// Live readers

int HardwareCaps::ADL_ReadOverdrive8CurrentSettings(int adapterIndex,
                                                    AdlOd8CurrentSetting* settings) {
  // Returns 0 for success and -1 for failure. With neither entry point present it still returns 0,
  // with zeroed settings, so overdrive8PmLog goes on to its sensor query. Both callers in this
  // back-end test gAdl2Context before they call.
  if (!settings)
    return -1;
  memset(settings, 0, sizeof(*settings));
  settings->count = ADL_OD8_MAX_ITEMS;
  if (gAdl.ADL2_Overdrive8_Current_SettingX2_Get) {
    int count = ADL_OD8_MAX_ITEMS;
    int* list = nullptr;
    if (gAdl.ADL2_Overdrive8_Current_SettingX2_Get(gAdl2Context, adapterIndex, &count, &list) !=
            ADL_OK ||
        !list) {
      gPlxLog.print("ADL2_Overdrive8_Current_SettingX2_Get is failed");
      // ADL may have allocated the list even though the call reports an error, so this exit frees
      // it too.
      adlFree(list);
      return -1;
    }
    const int n = count < 0 ? 0 : (count > ADL_OD8_MAX_ITEMS ? ADL_OD8_MAX_ITEMS : count);
    settings->count = n;
    memcpy(settings->values, list, sizeof(int) * static_cast<size_t>(n));
    adlFree(list);
    return 0;
  }
  if (gAdl.ADL2_Overdrive8_Current_Setting_Get) {
    if (gAdl.ADL2_Overdrive8_Current_Setting_Get(gAdl2Context, adapterIndex, settings) !=
        ADL_OK) {
      gPlxLog.print("ADL2_Overdrive8_Current_Setting_Get is failed");
      return -1;
    }
    // A count outside the range is replaced by the maximum; the values stay as the driver wrote
    // them.
    if (settings->count < 0 || settings->count > ADL_OD8_MAX_ITEMS)
      settings->count = ADL_OD8_MAX_ITEMS;
    return 0;
  }
  return 0;
}

namespace {

// Overdrive 8 readers: the ADL2 context, the current-settings gate and one
// PMLog query.
bool overdrive8PmLog(HardwareCaps* caps, const GpuInfo* gpu, AdlPmLogData* data) {
  // The settings are read only to see whether the call works and are then discarded. All Overdrive
  // 8 readers go through here, so a failing settings query also blocks their sensors.
  if (!gAdl2Context)
    return false;
  AdlOd8CurrentSetting settings;
  if (caps->ADL_ReadOverdrive8CurrentSettings(gpu->ati_adapter_index, &settings) == -1)
    return false;
  return queryPmLog(gpu, data);
}

}  // namespace

bool HardwareCaps::ADL_ReadTemperatures(GpuInfo* gpu) {
  // Temperatures are written only after a successful query, so a failed one leaves the last value
  // in the record. Overdrive 5, 6 and 7 supply a single GPU temperature, Overdrive 8 up to three
  // sensors.
  if (!isAmdRecord(gpu))
    return false;
  const int adapter = gpu->ati_adapter_index;
  switch (gpu->adl_OverdriveVersion) {
    case 8: {
      AdlPmLogData data;
      if (!overdrive8PmLog(this, gpu, &data))
        return false;
      int value;
      // An unsupported sensor leaves its field as it was, and the result is true even when none of
      // the three is supported. The edge and memory readings each go into two slots, a general one
      // and an Overdrive 8 one.
      if (pmSensor(data, ADL_PMLOG_TEMPERATURE_EDGE, &value)) {
        gpu->temperatures[GpuTempGpu].value = static_cast<float>(value);
        gpu->temperatures[GpuTempOd8Gpu].value = static_cast<float>(value);
      }
      if (pmSensor(data, ADL_PMLOG_TEMPERATURE_HOTSPOT, &value))
        gpu->temperatures[GpuTempHotspot].value = static_cast<float>(value);
      if (pmSensor(data, ADL_PMLOG_TEMPERATURE_MEM, &value)) {
        gpu->temperatures[GpuTempMemory].value = static_cast<float>(value);
        gpu->temperatures[GpuTempOd8Memory].value = static_cast<float>(value);
      }
      return true;
    }
    case 7: {
      if (!gAdl.ADL2_OverdriveN_Temperature_Get)
        return false;
      int milliDegrees = 0;
      if (gAdl.ADL2_OverdriveN_Temperature_Get(gAdl2Context, adapter,
                                               ADL_ODN_TEMPERATURE_TYPE_CORE,
                                               &milliDegrees) != ADL_OK)
        return false;
      // The driver reports thousandths of a degree here and on Overdrive 6 and 5: 65000 becomes
      // 65.0.
      gpu->temperatures[GpuTempGpu].value = static_cast<float>(milliDegrees) / 1000.0f;
      return true;
    }
    case 6: {
      if (!gAdl.ADL_Overdrive6_Temperature_Get)
        return false;
      int milliDegrees = 0;
      if (gAdl.ADL_Overdrive6_Temperature_Get(adapter, &milliDegrees) != ADL_OK)
        return false;
      gpu->temperatures[GpuTempGpu].value = static_cast<float>(milliDegrees) / 1000.0f;
      return true;
    }
    case 5: {
      if (!gAdl.ADL_Overdrive5_Temperature_Get)
        return false;
      // Overdrive 5 structures carry their own size, which has to be set before the call. The 0
      // passed below is the thermal controller index.
      AdlTemperature t = {};
      t.size = sizeof(t);
      if (gAdl.ADL_Overdrive5_Temperature_Get(adapter, 0, &t) != ADL_OK)
        return false;
      gpu->temperatures[GpuTempGpu].value = static_cast<float>(t.temperature) / 1000.0f;
      return true;
    }
    default:
      return false;
  }
}

bool HardwareCaps::ADL_ReadFanSpeed(GpuInfo* gpu) {
  if (!isAmdRecord(gpu))
    return false;
  const int adapter = gpu->ati_adapter_index;
  // Cleared before the query, so a failed read shows 0 and not an old speed. This differs from the
  // temperatures, which keep their last value.
  gpu->fanLevelPercent = 0.0f;
  gpu->fanRpm = 0.0f;
  const int version = gpu->adl_OverdriveVersion;

  // Without this entry point no later branch matches version 8 either, so the method ends with
  // false and both fields at 0.
  if (version == 8 && gAdl.ADL2_New_QueryPMLogData_Get) {
    AdlPmLogData data;
    if (!overdrive8PmLog(this, gpu, &data))
      return false;
    int value;
    // The -1 tells a sensor the GPU does not support from a fan that stands still at 0. The same
    // is done for the percentage below.
    gpu->fanRpm = -1.0f;
    if (pmSensor(data, ADL_PMLOG_FAN_RPM, &value))
      gpu->fanRpm = static_cast<float>(value);
    gpu->fanLevelPercent = -1.0f;
    if (pmSensor(data, ADL_PMLOG_FAN_PERCENTAGE, &value))
      gpu->fanLevelPercent = static_cast<float>(value);
    return true;
  }
  if (version == 7 && gAdl.ADL2_OverdriveN_FanControl_Get) {
    AdlOdnFanControl fan = {};
    if (gAdl.ADL2_OverdriveN_FanControl_Get(gAdl2Context, adapter, &fan) != ADL_OK)
      return false;
    gpu->fanRpm = static_cast<float>(fan.currentFanSpeed);
    // Share of the target speed in whole percent: 1500 at a target of 2000 gives 75, and 1000 at a
    // target of 3000 gives 33. A target of 0 or below gives 0 and avoids the division.
    gpu->fanLevelPercent =
        fan.targetFanSpeed > 0
            ? static_cast<float>(fan.currentFanSpeed * 100 / fan.targetFanSpeed)
            : 0.0f;
    return true;
  }
  if (version == 6 && gAdl.ADL_Overdrive6_FanSpeed_Get) {
    // speedType tells the driver which unit to return, so RPM and percent take one query each. One
    // success is enough for true; the field of the failed query stays at 0.
    AdlOd6FanSpeedInfo rpm = {};
    rpm.speedType = ADL_FAN_SPEED_TYPE_RPM;
    const bool rpmRead = gAdl.ADL_Overdrive6_FanSpeed_Get(adapter, &rpm) == ADL_OK;
    if (rpmRead)
      gpu->fanRpm = static_cast<float>(rpm.fanSpeedRpm);
    AdlOd6FanSpeedInfo percent = {};
    percent.speedType = ADL_FAN_SPEED_TYPE_PERCENT;
    const bool percentRead = gAdl.ADL_Overdrive6_FanSpeed_Get(adapter, &percent) == ADL_OK;
    if (percentRead)
      gpu->fanLevelPercent = static_cast<float>(percent.fanSpeedPercent);
    return rpmRead || percentRead;
  }
  if (version == 5 && gAdl.ADL_Overdrive5_FanSpeed_Get) {
    // Overdrive 5 returns both units in the same fanSpeed field, so the speedType set before the
    // call decides what the number means.
    AdlFanSpeedValue percent = {};
    percent.size = sizeof(percent);
    percent.speedType = ADL_FAN_SPEED_TYPE_PERCENT;
    const bool percentRead = gAdl.ADL_Overdrive5_FanSpeed_Get(adapter, 0, &percent) == ADL_OK;
    if (percentRead)
      gpu->fanLevelPercent = static_cast<float>(percent.fanSpeed);
    AdlFanSpeedValue rpm = {};
    rpm.size = sizeof(rpm);
    rpm.speedType = ADL_FAN_SPEED_TYPE_RPM;
    const bool rpmRead = gAdl.ADL_Overdrive5_FanSpeed_Get(adapter, 0, &rpm) == ADL_OK;
    if (rpmRead)
      gpu->fanRpm = static_cast<float>(rpm.fanSpeed);
    return rpmRead || percentRead;
  }
  return false;
}

bool HardwareCaps::ADL_ReadGpuUsage(GpuInfo* gpu) {
  // The module test turns the call away after a release or a failed start-up.
  if (!isAmdRecord(gpu) || !mAmd.adlModule)
    return false;
  const int adapter = gpu->ati_adapter_index;
  switch (gpu->adl_OverdriveVersion) {
    case 8: {
      AdlPmLogData data;
      if (!overdrive8PmLog(this, gpu, &data))
        return false;
      int value;
      // Set to -1 only once the query has worked: a failed query keeps the last figures, while an
      // unsupported sensor shows as -1.
      gpu->gpuUsagePercent = -1.0f;
      if (pmSensor(data, ADL_PMLOG_INFO_ACTIVITY_GFX, &value))
        gpu->gpuUsagePercent = static_cast<float>(value);
      gpu->secondUsagePercent = -1.0f;
      if (pmSensor(data, ADL_PMLOG_INFO_ACTIVITY_MEM, &value))
        gpu->secondUsagePercent = static_cast<float>(value);
      return true;
    }
    // Overdrive 7, 6 and 5 supply the GPU activity only and leave secondUsagePercent alone.
    case 7: {
      if (!gAdl.ADL2_OverdriveN_PerformanceStatus_Get)
        return false;
      AdlOdnPerformanceStatus status = {};
      if (gAdl.ADL2_OverdriveN_PerformanceStatus_Get(gAdl2Context, adapter, &status) != ADL_OK)
        return false;
      gpu->gpuUsagePercent = static_cast<float>(status.gpuActivityPercent);
      return true;
    }
    case 6: {
      if (!gAdl.ADL_Overdrive6_CurrentStatus_Get)
        return false;
      AdlOd6CurrentStatus status = {};
      if (gAdl.ADL_Overdrive6_CurrentStatus_Get(adapter, &status) != ADL_OK)
        return false;
      gpu->gpuUsagePercent = static_cast<float>(status.activityPercent);
      return true;
    }
    case 5: {
      if (!gAdl.ADL_Overdrive5_CurrentActivity_Get)
        return false;
      AdlPmActivity activity = {};
      activity.size = sizeof(activity);
      if (gAdl.ADL_Overdrive5_CurrentActivity_Get(adapter, &activity) != ADL_OK)
        return false;
      gpu->gpuUsagePercent = static_cast<float>(activity.activityPercent);
      return true;
    }
    default:
      return false;
  }
}

bool HardwareCaps::ADL_GetCurrentPerformanceLevel(GpuInfo* gpu, int* level, float* gpuMHz,
                                                  float* memoryMHz, float* voltageV) {
  // Each output may be null. Outputs a generation does not supply keep what the caller put there,
  // which is the level on Overdrive 8 and the voltage on Overdrive 6, so the caller has to preset
  // them.
  if (!isAmdRecord(gpu))
    return false;
  const int adapter = gpu->ati_adapter_index;
  const int version = gpu->adl_OverdriveVersion;

  if (version == 8 && gAdl.ADL2_New_QueryPMLogData_Get) {
    AdlPmLogData data;
    if (!overdrive8PmLog(this, gpu, &data))
      return false;
    int value;
    // The sensors give clocks in MHz already, unlike the other generations; only the voltage is
    // converted, from millivolts, so 1050 becomes 1.05 V.
    if (pmSensor(data, ADL_PMLOG_CLK_GFXCLK, &value))
      put(gpuMHz, static_cast<float>(value));
    if (pmSensor(data, ADL_PMLOG_CLK_MEMCLK, &value))
      put(memoryMHz, static_cast<float>(value));
    if (pmSensor(data, ADL_PMLOG_GFX_VOLTAGE, &value))
      put(voltageV, static_cast<float>(value) / 1000.0f);
    return true;
  }
  if (version == 7 && gAdl.ADL2_OverdriveN_PerformanceStatus_Get) {
    AdlOdnPerformanceStatus status = {};
    if (gAdl.ADL2_OverdriveN_PerformanceStatus_Get(gAdl2Context, adapter, &status) != ADL_OK)
      return false;
    // Clocks arrive in units of 10 kHz, so 134000 becomes 1340 MHz, and vddc in millivolts.
    // Overdrive 6 and 5 below use the same clock unit.
    put(gpuMHz, static_cast<float>(status.coreClock) / 100.0f);
    put(memoryMHz, static_cast<float>(status.memoryClock) / 100.0f);
    put(level, status.currentCorePerformanceLevel);
    put(voltageV, static_cast<float>(status.vddc) * 0.001f);
    return true;
  }
  if (version == 6 && gAdl.ADL_Overdrive6_CurrentStatus_Get) {
    AdlOd6CurrentStatus status = {};
    if (gAdl.ADL_Overdrive6_CurrentStatus_Get(adapter, &status) != ADL_OK)
      return false;
    put(level, status.currentPerformanceLevel);
    put(gpuMHz, static_cast<float>(status.engineClock) / 100.0f);
    put(memoryMHz, static_cast<float>(status.memoryClock) / 100.0f);
    return true;
  }
  // Uses the ADL2 form of the activity call, whereas ADL_ReadGpuUsage uses the ADL form, so one of
  // the two methods can work on a driver where the other returns false.
  if (version == 5 && gAdl.ADL2_Overdrive5_CurrentActivity_Get) {
    AdlPmActivity activity = {};
    activity.size = sizeof(activity);
    if (gAdl.ADL2_Overdrive5_CurrentActivity_Get(gAdl2Context, adapter, &activity) != ADL_OK)
      return false;
    put(level, activity.currentPerformanceLevel);
    put(gpuMHz, static_cast<float>(activity.engineClock) / 100.0f);
    put(memoryMHz, static_cast<float>(activity.memoryClock) / 100.0f);
    put(voltageV, static_cast<float>(activity.vddc) / 1000.0f);
    return true;
  }
  return false;
}

bool HardwareCaps::ADL_ReadPowerTune(GpuInfo* gpu) {
  // What gets filled depends on the generation: sensor power on 8, the TDP limit and the range
  // with its default on 7, the range with current and default values on 6, and the range alone on
  // 5. The remaining fields keep their earlier contents.
  if (!isAmdRecord(gpu))
    return false;
  const int adapter = gpu->ati_adapter_index;
  switch (gpu->adl_OverdriveVersion) {
    case 8: {
      AdlPmLogData data;
      if (!overdrive8PmLog(this, gpu, &data))
        return false;
      int value;
      gpu->socPowerW = -1;
      if (pmSensor(data, ADL_PMLOG_SOC_POWER, &value))
        gpu->socPowerW = value;
      // Follows the sensor test, so it carries the SoC power just read, or -1 when that sensor is
      // not supported.
      gpu->powerTuneCurrent = gpu->socPowerW;
      gpu->asicPowerW = -1;
      if (pmSensor(data, ADL_PMLOG_ASIC_POWER, &value))
        gpu->asicPowerW = value;
      return true;
    }
    case 7: {
      if (!gAdl2Context)
        return false;
      // Both queries are optional: a missing entry point is skipped and the result is still true.
      // A query that fails ends with false, and a limit stored before it stays in the record.
      if (gAdl.ADL2_OverdriveN_PowerLimit_Get) {
        AdlOdnPowerLimit limit = {};
        if (gAdl.ADL2_OverdriveN_PowerLimit_Get(gAdl2Context, adapter, &limit) != ADL_OK)
          return false;
        gpu->powerTuneTdpLimit = limit.tdpLimit;
      }
      if (gAdl.ADL2_OverdriveN_Capabilities_Get) {
        AdlOdnCapabilities caps = {};
        if (gAdl.ADL2_OverdriveN_Capabilities_Get(gAdl2Context, adapter, &caps) != ADL_OK)
          return false;
        gpu->powerTuneMin = caps.power.min;
        gpu->powerTuneMax = caps.power.max;
        gpu->powerTuneDefault = caps.power.defaultValue;
      }
      return true;
    }
    case 6: {
      if (!gAdl.ADL_Overdrive6_PowerControl_Caps)
        return false;
      int supported = 0;
      // A driver that answers but reports no power control is handled like a failed call, and the
      // record is not changed.
      if (gAdl.ADL_Overdrive6_PowerControl_Caps(adapter, &supported) != ADL_OK || !supported)
        return false;
      if (gAdl.ADL_Overdrive6_PowerControlInfo_Get) {
        AdlPowerControlInfo info = {};
        if (gAdl.ADL_Overdrive6_PowerControlInfo_Get(adapter, &info) != ADL_OK)
          return false;
        gpu->powerTuneMin = info.minValue;
        gpu->powerTuneMax = info.maxValue;
      }
      // If this query fails, the result is false although the range above has already been stored.
      if (gAdl.ADL_Overdrive6_PowerControl_Get) {
        int current = 0, defaultValue = 0;
        if (gAdl.ADL_Overdrive6_PowerControl_Get(adapter, &current, &defaultValue) != ADL_OK)
          return false;
        gpu->powerTuneCurrent = current;
        gpu->powerTuneDefault = defaultValue;
      }
      return true;
    }
    case 5: {
      if (!gAdl.ADL_Overdrive5_PowerControlInfo_Get)
        return false;
      AdlPowerControlInfo info = {};
      if (gAdl.ADL_Overdrive5_PowerControlInfo_Get(adapter, &info) != ADL_OK)
        return false;
      gpu->powerTuneMin = static_cast<int32_t>(static_cast<float>(info.minValue));
      gpu->powerTuneMax = static_cast<int32_t>(static_cast<float>(info.maxValue));
      return true;
    }
    default:
      return false;
  }
}

bool HardwareCaps::AMD_Display_Library_ReadPerfLevels(GpuInfo* gpu, int currentLevels) {
  // Builds the table of performance levels. Version 7 and up tries the OverdriveN calls first;
  // other versions, and GPUs for which those calls give no table, use the Overdrive 5 calls. The
  // currentLevels argument matters on the Overdrive 5 path only.
  if (!isAmdRecord(gpu) || !mAmd.adlModule)
    return false;
  // The table is read once and then kept: later calls return here without asking the driver. Only
  // a record without a table is read again.
  if (gpu->pstates)
    return true;
  const int adapter = gpu->ati_adapter_index;

  if (gAdl2Context && gpu->adl_OverdriveVersion >= 7 && gAdl.ADL2_OverdriveN_Capabilities_Get &&
      gAdl.ADL2_OverdriveN_SystemClocks_Get && gAdl.ADL2_OverdriveN_MemoryClocks_Get) {
    AdlOdnCapabilities caps = {};
    int n = 0;
    // If the capabilities query fails, n stays 0, no OverdriveN clocks are asked for and the
    // Overdrive 5 path gets its turn.
    if (gAdl.ADL2_OverdriveN_Capabilities_Get(gAdl2Context, adapter, &caps) == ADL_OK)
      n = caps.maximumNumberOfPerformanceLevels;
    if (n < 0)
      n = 0;
    if (n > kAdlMaxPerformanceLevels)
      n = kAdlMaxPerformanceLevels;

    // One level more than n makes room for the fields ahead of the level array and keeps the block
    // from being empty when n is 0.
    const size_t bytes = static_cast<size_t>(n + 1) * sizeof(AdlOdnPerformanceLevel);
    AdlOdnPerformanceLevels* levels = static_cast<AdlOdnPerformanceLevels*>(calloc(1, bytes));
    if (!levels)
      return false;
    levels->size = static_cast<int>(bytes);
    levels->numberOfPerformanceLevels = n;

    // The table is sized before the clocks are read, because the loops below write straight into
    // its n entries.
    gpu->resetPstates(n);
    gPlxLog.print("AMD_Display_Library_ReadPerfLevels - num_pstates:%d", n);
    if (n > 0) {
      if (gAdl.ADL2_OverdriveN_SystemClocks_Get(gAdl2Context, adapter, levels) == ADL_OK) {
        // A clock of 134000 becomes 1340 MHz and a vddc of 1050 becomes 1.05 V.
        for (int k = 0; k < n; ++k) {
          gpu->pstates[k].gpuClockMHz = static_cast<float>(levels->levels[k].clock) / 100.0f;
          gpu->pstates[k].coreVoltageV = static_cast<float>(levels->levels[k].vddc) / 1000.0f;
          gPlxLog.print("AMD_Display_Library_ReadPerfLevels - PSTATE:%d - gpu_clock:%.3f", k,
                        static_cast<double>(gpu->pstates[k].gpuClockMHz));
        }
        // The same buffer serves the memory clocks. Without the clearing, a level the driver
        // leaves out would still hold its core clock and pass for a memory clock. The level count
        // is set again in case the first call changed it.
        memset(levels->levels, 0, sizeof(AdlOdnPerformanceLevel) * static_cast<size_t>(n));
        levels->numberOfPerformanceLevels = n;
        // A failure here is tolerated: the table keeps the core clocks and voltages already
        // stored, and the method still returns true.
        if (gAdl.ADL2_OverdriveN_MemoryClocks_Get(gAdl2Context, adapter, levels) == ADL_OK) {
          float previous = 0.0f;
          for (int k = 0; k < n; ++k) {
            // A level without a memory clock takes over that of the level before it: 30000, 0,
            // 200000 gives 300, 300, 2000 MHz. Zeros ahead of the first real clock stay 0.
            if (levels->levels[k].clock > 0)
              previous = static_cast<float>(levels->levels[k].clock) / 100.0f;
            gpu->pstates[k].memoryClockMHz = previous;
            gPlxLog.print("AMD_Display_Library_ReadPerfLevels - PSTATE:%d - mem_clock:%.3f", k,
                          static_cast<double>(previous));
          }
        }
      } else {
        // No clocks: no table, so the next call asks again.
        gpu->resetPstates(0);
      }
    }
    // Freed before the result is decided. With no table, because n was 0 or the core clocks
    // failed, control goes on to the Overdrive 5 path.
    free(levels);
    if (gpu->pstates)
      return true;
  }

  // Both calls are needed: the first tells how many levels there are, the second fills them.
  if (gAdl.ADL_Overdrive5_ODParameters_Get && gAdl.ADL_Overdrive5_ODPerformanceLevels_Get) {
    if (!gpu->pstates) {
      AdlOd5Parameters parameters = {};
      parameters.size = sizeof(parameters);
      if (gAdl.ADL_Overdrive5_ODParameters_Get(adapter, &parameters) != ADL_OK)
        return false;
      int count = parameters.numberOfPerformanceLevels;
      if (count < 0)
        count = 0;
      if (count > kAdlMaxPerformanceLevels)
        count = kAdlMaxPerformanceLevels;
      gpu->resetPstates(count);
    }
    // Taken from the record, so that the buffer and the loop below match the size of the table
    // they fill. No levels means false.
    const int count = gpu->pstateCount;
    if (count <= 0)
      return false;
    const size_t bytes = static_cast<size_t>(count) * sizeof(AdlOd5PerformanceLevel) + 8;
    AdlOd5PerformanceLevels* levels = static_cast<AdlOd5PerformanceLevels*>(calloc(1, bytes));
    if (!levels)
      return false;
    levels->size = static_cast<int>(bytes);
    // ADL's argument asks for the default levels, the reverse of currentLevels: 1 becomes 0 for
    // the current levels, and 0 becomes 1 for the defaults.
    if (gAdl.ADL_Overdrive5_ODPerformanceLevels_Get(adapter, 1 - currentLevels, levels) != ADL_OK) {
      free(levels);
      // Drops the table that was just sized but not filled. If it stayed, the early return at the
      // top would report success from then on without any clocks.
      gpu->resetPstates(0);
      return false;
    }
    for (int k = 0; k < count; ++k) {
      gpu->pstates[k].gpuClockMHz = static_cast<float>(levels->levels[k].engineClock) / 100.0f;
      gpu->pstates[k].memoryClockMHz = static_cast<float>(levels->levels[k].memoryClock) / 100.0f;
      gpu->pstates[k].coreVoltageV = static_cast<float>(levels->levels[k].vddc) / 1000.0f;
    }
    free(levels);
    return true;
  }
  return false;
}
