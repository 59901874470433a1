// NVIDIA back-end, live readings: clocks, P-states, voltages, fans, usages,
// temperatures, power and running 3D applications. Every reader asks the
// driver again and writes only what it read; nothing is cached between calls
// except in the GpuInfo record.
//
// Index-taking readers take the NVAPI physical GPU index (equal to the
// record's list index: NVIDIA records come first, in handle order); record-
// taking readers fail for a null record or one that is not NVIDIA.

#include <cstring>

#include "HardwareCaps.h"
#include "ProbeluxLog.h"
#include "nvidia/NvApi.h"
#include "nvidia/NvBackendInternal.h"

using namespace nvapi;
using namespace nvbackend;

namespace {

// The null test comes first, so the kind is not read through a null pointer. Public readers that
// take a record call this before handleOf, which dereferences without a check.
bool isNvidia(const GpuInfo* gpu) { return gpu && gpu->kind == GpuBackendNvidia; }

PhysicalGpuHandle handleOf(const GpuInfo* gpu) {
  return static_cast<PhysicalGpuHandle>(gpu->nvPhysicalGpuHandle);
}

// Makes each output optional: a null pointer is skipped. T is deduced from both arguments, so the
// value must have exactly the pointed-to type; this is why callers cast to int before the call.
template <typename T>
void put(T* out, T value) {
  if (out) *out = value;
}

// Keeps the fraction, 1350500 kHz giving 1350.5 MHz, unlike NVAPI_GetClockFrequencies, which cuts
// to whole MHz.
float mhzFromKHz(uint32_t khz) { return static_cast<float>(khz) / 1000.0f; }

// One P-state's clocks and voltage, as the readers hand them out.
struct PstateValues {
  // The zero defaults matter: the take functions write only the domains they find, so a missing
  // one is reported as 0.
  int32_t id = 0;
  float gpuMHz = 0.0f;
  float memoryMHz = 0.0f;
  float processorMHz = 0.0f;
  float voltageV = 0.0f;
};

// Clock and voltage values of P-state entry p of a P-states 2.0 table. Only
// the domains present change the values (a P-state without a processor clock
// keeps 0 there).
// logTag names the reader in the log lines; withId adds the P-state's id.
void takePstate20(const Pstates20& t, int p, PstateValues* v, const char* logTag, bool withId) {
  // The caller must have checked p against the clamped P-state count; it is used here without a
  // test.
  const Pstate20Entry& e = t.pstates[p];
  v->id = static_cast<int32_t>(e.pstateId);
  // The number of clocks is given once for the whole table, not per P-state, and is limited to the
  // size of the entry's array.
  int clocks = clampCount(t.clockCount, kMaxPstate20Clocks);
  for (int c = 0; c < clocks; ++c) {
    const Pstate20Clock& clock = e.clocks[c];
    float mhz = mhzFromKHz(clock.frequencyKHz);
    if (clock.domainId == kDomainGraphics) {
      v->gpuMHz = mhz;
      if (withId)
        gPlxLog.print("NVAPI - %s - Pstate %d (ID: %d) - clock %d - gpu_clock: %f", logTag, p,
                      v->id, c, static_cast<double>(mhz));
      else
        gPlxLog.print("NVAPI - %s - Pstate %d - clock %d - gpu_clock: %f", logTag, p, c,
                      static_cast<double>(mhz));
    } else if (clock.domainId == kDomainMemory) {
      v->memoryMHz = mhz;
      if (withId)
        gPlxLog.print("NVAPI - %s - Pstate %d (ID: %d) - clock %d - mem_clock: %f", logTag, p,
                      v->id, c, static_cast<double>(mhz));
      else
        gPlxLog.print("NVAPI - %s - Pstate %d - clock %d - mem_clock: %f", logTag, p, c,
                      static_cast<double>(mhz));
    } else if (clock.domainId == kDomainProcessor) {
      v->processorMHz = mhz;
    }
  }
  int voltages = clampCount(t.baseVoltageCount, kMaxPstate20BaseVoltages);
  // Only voltage domain 0 is used. Values are in microvolts: 1062500 gives 1.0625 V. Without such
  // an entry the voltage stays 0.
  for (int k = 0; k < voltages; ++k)
    if (e.baseVoltages[k].domainId == 0)
      v->voltageV = static_cast<float>(e.baseVoltages[k].voltageUV) / 1000000.0f;
}

// Counterpart of takePstate20 for the older table, filling the same structure so that callers can
// treat both alike. It writes no log lines, and p must again be in range.
void takeLegacyPstate(const LegacyPstates& t, int p, PstateValues* v) {
  const LegacyPstateEntry& e = t.pstates[p];
  v->id = static_cast<int32_t>(e.pstateId);
  int clocks = clampCount(t.clockCount, kMaxLegacyClocks);
  for (int c = 0; c < clocks; ++c) {
    const LegacyPstateClock& clock = e.clocks[c];
    if (clock.domainId == kDomainGraphics) v->gpuMHz = mhzFromKHz(clock.frequencyKHz);
    else if (clock.domainId == kDomainMemory) v->memoryMHz = mhzFromKHz(clock.frequencyKHz);
    else if (clock.domainId == kDomainProcessor) v->processorMHz = mhzFromKHz(clock.frequencyKHz);
  }
  int voltages = clampCount(t.voltageCount, kMaxLegacyVoltages);
  // This table counts in millivolts, hence the other divisor: 1062 gives 1.062 V.
  for (int k = 0; k < voltages; ++k)
    if (e.voltages[k].domainId == 0)
      v->voltageV = static_cast<float>(e.voltages[k].milliVolts) / 1000.0f;
}

// Called once a P-state entry has been found and decoded, so a caller gets all the values of one
// P-state together and never a mixture of old and new clocks.
void putPstate(const PstateValues& v, int* pstateId, float* gpuMHz, float* memoryMHz,
               float* processorMHz, float* voltageV) {
  put(pstateId, static_cast<int>(v.id));
  put(gpuMHz, v.gpuMHz);
  put(memoryMHz, v.memoryMHz);
  put(processorMHz, v.processorMHz);
  put(voltageV, v.voltageV);
}

// A zero-filled record carrying its version word. The P-state tables are 7 to
// 9 KB: they live on the caller's stack for the call only.
template <typename T>
void prepare(T* record, uint32_t version) {
  // Clears the version too, so the order of these two lines matters. A record that is used for a
  // second query has to be prepared again, or it would carry data of the first.
  memset(static_cast<void*>(record), 0, sizeof(*record));
  record->version = version;
}

// Position of the P-state with the given id in a table, or -1.
template <typename Table>
int findPstate(const Table& t, uint32_t id) {
  // Returns a position, not an id, as tables may leave ids out: with the ids 0, 2, 5 and 8, id 5
  // is at position 2.
  int n = clampCount(t.pstateCount, kMaxPstates);
  for (int p = 0; p < n; ++p)
    if (t.pstates[p].pstateId == id) return p;
  return -1;
}

}  // namespace

namespace nvbackend {

// Expects a valid record with its handle set, as it is called from start-up as well as from the
// public reader. On failure the earlier entries stay.
bool readCoolerStatus(GpuInfo* gpu) {
  CoolerStatus status;
  prepare(&status, kCoolerStatusVer);
  if (GPU_GetCoolerStatus(handleOf(gpu), &status) != kOk) return false;
  // The copy below moves raw bytes between two separately declared arrays; a change in the size of
  // one stops the build here instead of overrunning.
  static_assert(sizeof(gpu->fanCoolerStatus) == sizeof(status.coolers), "cooler status entries");
  memcpy(gpu->fanCoolerStatus, status.coolers, sizeof(gpu->fanCoolerStatus));
  return true;
}

}  // namespace nvbackend

// ---- clocks --------------------------------------------------------------------------

bool HardwareCaps::NVAPI_GetClockFrequencies(int i, int clockType, float* gpuMHz,
                                             float* memoryMHz) {
  if (i < 0 || i >= mNv.physicalGpuCount) return false;
  ClockFrequencies f = {};
  f.version = kClockFrequenciesVer;
  // A type outside 1 to 3 is asked as 0, so 7 gives the same query as 0. The log lines still show
  // the caller's own number.
  f.clockType = (clockType >= 1 && clockType <= 3) ? static_cast<uint32_t>(clockType) : 0u;
  if (GPU_GetAllClockFrequencies(mNv.physicalGpuHandles[i], &f) != kOk) return false;
  // Whole MHz, as the driver's kHz truncated.
  if (f.domain[kDomainGraphics].flags & 1u) {
    // Integer division comes before the conversion: 1350999 kHz gives 1350 MHz. Bit 0 of the flags
    // tells whether the domain has a value.
    float mhz = static_cast<float>(f.domain[kDomainGraphics].frequencyKHz / 1000u);
    put(gpuMHz, mhz);
    gPlxLog.print("NVAPI - NVAPI_GetClockFrequencies - clock_type %d - gpu_clock: %f", clockType,
                  static_cast<double>(mhz));
  }
  if (f.domain[kDomainMemory].flags & 1u) {
    float mhz = static_cast<float>(f.domain[kDomainMemory].frequencyKHz / 1000u);
    put(memoryMHz, mhz);
    gPlxLog.print("NVAPI - NVAPI_GetClockFrequencies - clock_type %d - mem_clock: %f", clockType,
                  static_cast<double>(mhz));
  }
  // True means the driver answered, not that both clocks were present. An output whose domain is
  // missing is unchanged, so callers should set it beforehand.
  return true;
}

// ---- P-states --------------------------------------------------------------------------

namespace {

// The P-state GPU i runs in, found in the version-3 table and, with legacyToo,
// in the older table when the newer one has no such entry. pstateId gets -1
// when there is no GPU i or no table holds its P-state; it is left alone when
// the driver cannot say which P-state is current.
bool readCurrentPstate(const NvCapsData& nv, int i, bool legacyToo, int* pstateId, float* gpuMHz,
                       float* memoryMHz, float* processorMHz, float* voltageV) {
  // Callers that ignore the result can still recognise the missing GPU by the id -1. The clock and
  // voltage outputs are not touched.
  if (i < 0 || i >= nv.physicalGpuCount) {
    put(pstateId, -1);
    return false;
  }
  PhysicalGpuHandle handle = nv.physicalGpuHandles[i];
  uint32_t current = 0;
  // Asked first because the tables only list P-states; this id selects the entry to return.
  if (GPU_GetCurrentPstate(handle, &current) != kOk) return false;
  PstateValues v;
  Pstates20 t;
  prepare(&t, kPstates20Ver3);
  // The table is searched only if its query succeeded; a failed query and a missing id both give
  // -1 and lead to the same fallback.
  int p = GPU_GetPstates20(handle, &t) == kOk ? findPstate(t, current) : -1;
  if (p >= 0) {
    takePstate20(t, p, &v, "NVAPI_GetCurPerformanceState20", true);
  } else if (legacyToo) {
    LegacyPstates legacy;
    prepare(&legacy, kLegacyPstatesVer);
    // Reuses p, so the test below covers both tables: it is negative only if no table that was
    // tried holds the P-state.
    p = GPU_GetPstatesLegacy(handle, &legacy) == kOk ? findPstate(legacy, current) : -1;
    if (p >= 0) takeLegacyPstate(legacy, p, &v);
  }
  if (p < 0) {
    put(pstateId, -1);
    return false;
  }
  putPstate(v, pstateId, gpuMHz, memoryMHz, processorMHz, voltageV);
  return true;
}

}  // namespace

// Stops at the newer table, so it fails where NVAPI_GetCurPerformanceState could still succeed
// with the older one.
bool HardwareCaps::NVAPI_GetCurPerformanceState20(int i, int* pstateId, float* gpuMHz,
                                                  float* memoryMHz, float* processorMHz,
                                                  float* voltageV) {
  return readCurrentPstate(mNv, i, false, pstateId, gpuMHz, memoryMHz, processorMHz, voltageV);
}

// Same outputs, with the older table as a second source. Voltage may then be coarser, as that
// table holds whole millivolts.
bool HardwareCaps::NVAPI_GetCurPerformanceState(int i, int* pstateId, float* gpuMHz,
                                                float* memoryMHz, float* processorMHz,
                                                float* voltageV) {
  return readCurrentPstate(mNv, i, true, pstateId, gpuMHz, memoryMHz, processorMHz, voltageV);
}

// Here n is a position in the older table, not a P-state id: with the ids 0, 2 and 8, n = 1
// returns the P-state with id 2. A caller can count up from 0 until the call fails.
bool HardwareCaps::NVAPI_GetPerformanceState(int i, int n, int* pstateId, float* gpuMHz,
                                             float* memoryMHz, float* processorMHz,
                                             float* voltageV) {
  if (i < 0 || i >= mNv.physicalGpuCount || n < 0) return false;
  LegacyPstates t;
  prepare(&t, kLegacyPstatesVer);
  if (GPU_GetPstatesLegacy(mNv.physicalGpuHandles[i], &t) != kOk) return false;
  // Must precede takeLegacyPstate, which does not check the position. The clamp also keeps n
  // inside the array when the driver reports too many entries.
  if (n >= clampCount(t.pstateCount, kMaxPstates)) return false;
  PstateValues v;
  takeLegacyPstate(t, n, &v);
  putPstate(v, pstateId, gpuMHz, memoryMHz, processorMHz, voltageV);
  return true;
}

// Tries the version-3 table, then its version 1, then the older query, and stores the first that
// has an entry. Start-up calls it for each new record, after kind and handle are set.
bool HardwareCaps::NVAPI_GpuInfo_GetAllPerformanceStates(GpuInfo* gpu) {
  if (!isNvidia(gpu)) return false;
  PhysicalGpuHandle handle = handleOf(gpu);
  Pstates20 table;
  Pstates20* t20 = &table;
  prepare(t20, kPstates20Ver3);
  NvStatus st = GPU_GetPstates20(handle, t20);
  // Only a refused structure version is worth a second try with the same query; other errors go
  // straight to the older table.
  if (st == kIncompatibleStructVersion) {
    // An older driver knows only version 1, the record without its last part.
    prepare(t20, kPstates20Ver1);
    st = GPU_GetPstates20(handle, t20);
  }
  // A successful answer with no entries is treated like a failure, so the older table gets its
  // chance.
  if (st == kOk && t20->pstateCount >= 1) {
    int n = clampCount(t20->pstateCount, kMaxPstates);
    // Reached only with a usable table in hand. If all queries fail, the P-states already in the
    // record are therefore kept.
    gpu->resetPstates(n);
    for (int p = 0; p < n; ++p) {
      // Declared inside the loop so that each P-state starts from zeros; otherwise a domain
      // missing here would show the clock of the previous P-state.
      PstateValues v;
      takePstate20(*t20, p, &v, "NVAPI_GpuInfo_GetAllPerformanceStates", false);
      gpu->pstates[p] = PstateReading{v.id, v.gpuMHz, v.memoryMHz, v.processorMHz, v.voltageV};
    }
    return true;
  }
  LegacyPstates legacy;
  prepare(&legacy, kLegacyPstatesVer);
  if (GPU_GetPstatesLegacy(handle, &legacy) == kOk && legacy.pstateCount >= 1) {
    int n = clampCount(legacy.pstateCount, kMaxPstates);
    gpu->resetPstates(n);
    for (int p = 0; p < n; ++p) {
      PstateValues v;
      takeLegacyPstate(legacy, p, &v);
      // The initialiser is positional, so it depends on the order of the fields in PstateReading:
      // id, three clocks, voltage.
      gpu->pstates[p] = PstateReading{v.id, v.gpuMHz, v.memoryMHz, v.processorMHz, v.voltageV};
    }
    return true;
  }
  // Nothing in the record has been changed at this point.
  return false;
}

// ---- voltages ----------------------------------------------------------------------------

bool HardwareCaps::NVAPI_GetCurrentVoltage(int i, float* voltageV) {
  if (i < 0 || i >= mNv.physicalGpuCount) return false;
  CoreVoltage v = {};
  v.version = kCoreVoltageVer;
  // The call can succeed while the record's own status is not 0; both must be good before the
  // value is used.
  if (GPU_GetCurrentVoltage(mNv.physicalGpuHandles[i], &v) != kOk || v.status != 0) return false;
  // Microvolts to volts: 1062500 becomes about 1.0625.
  put(voltageV, static_cast<float>(v.valueUV) * 0.000001f);
  return true;
}

bool HardwareCaps::NVAPI_GetVoltageFromDomains(int i, float* voltageV) {
  if (i < 0 || i >= mNv.physicalGpuCount) return false;
  VoltageDomains d = {};
  d.version = kVoltageDomainsVer;
  if (GPU_GetVoltageDomains(mNv.physicalGpuHandles[i], &d) != kOk) return false;
  // The first entry of domain 0 is returned and the search ends there. Entries of other domains
  // are passed over.
  for (const VoltageDomainEntry& e : d.entries) {
    if (e.domainId == 0) {
      put(voltageV, static_cast<float>(e.valueUV) / 1000000.0f);
      return true;
    }
  }
  return false;
}

// ---- fans ----------------------------------------------------------------------------------

bool HardwareCaps::NVAPI_GpuInfo_ReadFanSpeed(GpuInfo* gpu) {
  if (!isNvidia(gpu)) return false;
  PhysicalGpuHandle handle = handleOf(gpu);
  // Speed and level come from two separate queries, and either one is enough for success. The
  // field whose query failed keeps its old value, so true does not mean that both are fresh.
  bool read = false;
  uint32_t rpm = 0;
  if (GPU_GetTachReading(handle, &rpm) == kOk) {
    gpu->fanRpm = static_cast<float>(rpm);
    read = true;
  }
  CoolerSettings settings;
  prepare(&settings, kCoolerSettingsVer);
  // One query returns the settings of all coolers, which is why the index names no single cooler.
  if (GPU_GetCoolerSettings(handle, kCoolerIndexAll, &settings) == kOk) {
    int n = clampCount(settings.count, kMaxCoolerSettings);
    for (int k = 0; k < n; ++k) {
      if (settings.cooler[k].type == kCoolerTypeFan) {
        // If a board reports several fans, the last one stays: levels of 40 and 55 leave 55.
        gpu->fanLevelPercent = static_cast<float>(settings.cooler[k].currentLevel);
        read = true;
      }
    }
  }
  // A board whose tachometer and cooler settings both fail has no reading.
  return read;
}

bool HardwareCaps::NVAPI_GpuInfo_ReadFanCoolerStatus(GpuInfo* gpu) {
  // The kind test must stand first, since readCoolerStatus uses the record without checking it.
  return isNvidia(gpu) && readCoolerStatus(gpu);
}

// ---- usages ----------------------------------------------------------------------------------

bool HardwareCaps::NVAPI_GpuInfo_ReadUsages(GpuInfo* gpu) {
  if (!isNvidia(gpu)) return false;
  // The usage entry is asked of "nvapi.dll" itself, once per process.
  static PFN_GPU_GetUsages cachedEntry = nullptr;
  if (!cachedEntry) {
    // The module is loaded by NVAPI_Init, so before that, or without the library, there is nothing
    // to ask.
    if (!gGlobals.mNvapiModule) return false;
    void* entry = queryInterfaceDirect(kId_GPU_GetUsages);
    if (!entry) return false;
    // Stored only when it was found; after a failure the next call searches again. The cast is
    // right only as long as the function type matches the driver's entry.
    cachedEntry = reinterpret_cast<PFN_GPU_GetUsages>(entry);
  }
  Usages u;
  prepare(&u, kUsagesVer);
  if (cachedEntry(handleOf(gpu), &u) != kOk) return false;
  // The three fields are written after the query has succeeded, so a failed reading leaves the
  // previous usages as they were.
  gpu->gpuUsagePercent = static_cast<float>(u.usage[kUsageGpu]);
  gpu->frameBufferUsagePercent = static_cast<float>(u.usage[kUsageFrameBuffer]);
  gpu->videoEngineUsagePercent = static_cast<float>(u.usage[kUsageVideoEngine]);
  // Tested once so that the loop over all usage words is not run for nothing when logging is off.
  if (gPlxLog.isEnabled()) {
    gPlxLog.print("*********************** GPU Usages *********************");
    for (int k = 0; k < kUsageWords; ++k)
      gPlxLog.print("Usage[%d] = %d", k, static_cast<int>(u.usage[k]));
  }
  return true;
}

// ---- temperatures ----------------------------------------------------------------------------

bool HardwareCaps::NVAPI_GpuInfo_ReadThermalSettings(GpuInfo* gpu) {
  // A false result can mean a wrong record or a failed query; in both cases the temperatures are
  // unchanged.
  return isNvidia(gpu) && readThermal(gpu);
}

// ---- power ------------------------------------------------------------------------------------

bool HardwareCaps::NVAPI_GetPowerChannels(int i, float* percentOfTdp, int* milliwatts) {
  if (i < 0 || i >= mNv.physicalGpuCount) return false;
  PowerChannels c = {};
  c.version = kPowerChannelsVer;
  if (GPU_GetPowerChannels(mNv.physicalGpuHandles[i], &c) != kOk) return false;
  int n = clampCount(c.channelCount, kMaxPowerChannels);
  if (n == 0) return false;  // no channel: nothing was read
  // All channels are logged, but the outputs come from channel 0 alone; they are not a sum.
  for (int k = 0; k < n; ++k)
    gPlxLog.print("- GPU %d - Power channel %d - mp=%d, mW=%d", i, k,
                  static_cast<int>(c.channel[k].perCentMille),
                  static_cast<int>(c.channel[k].milliWatts));
  // The driver counts in thousandths of a percent: 85300 becomes 85.3.
  put(percentOfTdp, static_cast<float>(c.channel[0].perCentMille) / 1000.0f);
  put(milliwatts, static_cast<int>(c.channel[0].milliWatts));
  return true;
}

bool HardwareCaps::NVAPI_GetPowerPolicyLimits(int i, float* minPercent, int* minMilliwatts,
                                              float* maxPercent, int* maxMilliwatts,
                                              float* defaultPercent, int* defaultMilliwatts) {
  if (i < 0 || i >= mNv.physicalGpuCount) return false;
  PowerPoliciesInfo info;
  prepare(&info, kPowerPoliciesInfoVer);
  if (GPU_GetPowerPoliciesInfo(mNv.physicalGpuHandles[i], &info) != kOk) return false;
  int n = clampCount(info.policyCount, kMaxPowerPolicies);
  for (int k = 0; k < n; ++k) {
    // This loop serves the log only; the outputs are taken from entry 0 after it.
    const PowerPolicyInfoEntry& p = info.policy[k];
    if (p.policyId == kPolicyTotalGpuPower)
      gPlxLog.print("-  GPU %d - Power policy %d, total GPU power - min power (mp)=%d, max power "
                    "(mp)=%d, default power (mp)=%d",
                    i, k, static_cast<int>(p.minPerCentMille), static_cast<int>(p.maxPerCentMille),
                    static_cast<int>(p.defaultPerCentMille));
  }
  // The limits are those of the total-GPU-power policy, which must come first.
  if (n == 0 || info.policy[0].policyId != kPolicyTotalGpuPower) return false;
  const PowerPolicyInfoEntry& p = info.policy[0];
  // Percentages are converted from thousandths, 50000 giving 50.0, while the milliwatt values are
  // passed on as they are. All outputs are optional.
  put(minPercent, static_cast<float>(p.minPerCentMille) / 1000.0f);
  put(minMilliwatts, static_cast<int>(p.minMilliWatts));
  put(maxPercent, static_cast<float>(p.maxPerCentMille) / 1000.0f);
  put(maxMilliwatts, static_cast<int>(p.maxMilliWatts));
  put(defaultPercent, static_cast<float>(p.defaultPerCentMille) / 1000.0f);
  put(defaultMilliwatts, static_cast<int>(p.defaultMilliWatts));
  return true;
}

// Reports the present state of the power policies, where NVAPI_GetPowerPolicyLimits gives their
// range. It does not look at a policy id: whatever stands first is returned.
bool HardwareCaps::NVAPI_GetPowerPolicyStatus(int i, float* percentOfTdp, int* milliwatts) {
  if (i < 0 || i >= mNv.physicalGpuCount) return false;
  PowerPolicyStatus status;
  prepare(&status, kPowerPolicyStatusVer);
  if (GPU_GetPowerPoliciesStatus(mNv.physicalGpuHandles[i], &status) != kOk) return false;
  int n = clampCount(status.count, kMaxPowerPolicies);
  // Without this test an empty answer would be handed out as 0 percent and 0 mW from the
  // zero-filled entry.
  if (n == 0) return false;
  for (int k = 0; k < n; ++k)
    gPlxLog.print("- GPU %d - Power limit %d - mp=%d, mW=%d", i, k,
                  static_cast<int>(status.entry[k].perCentMille),
                  static_cast<int>(status.entry[k].milliWatts));
  put(percentOfTdp, static_cast<float>(status.entry[0].perCentMille) / 1000.0f);
  put(milliwatts, static_cast<int>(status.entry[0].milliWatts));
  return true;
}

// ---- running 3D applications --------------------------------------------------------------------

static_assert(sizeof(GpuActiveApp) == sizeof(ActiveApp) &&
                  offsetof(GpuActiveApp, pid) == offsetof(ActiveApp, processId) &&
                  offsetof(GpuActiveApp, name) == offsetof(ActiveApp, processName),
              "the record's application table is the driver's");

// Refills the record's application table and returns how many entries are valid. The pid and name
// getters only read that table, so this has to be called first, and again whenever fresh data is
// wanted.
int HardwareCaps::NVAPI_QueryActiveApps(GpuInfo* gpu) {
  if (!isNvidia(gpu)) return 0;
  memset(gpu->activeApps, 0, sizeof(gpu->activeApps));
  // Every element of the array carries its own version word, and the memset has just cleared them
  // all, so it must come after.
  for (GpuActiveApp& app : gpu->activeApps) app.version = kActiveAppVer;
  // The driver writes straight into the record. This relies on the asserted size and offsets
  // above.
  ActiveApp* apps = reinterpret_cast<ActiveApp*>(gpu->activeApps);
  uint32_t count = 0;
  if (GetActiveApps(nullptr, kActiveAppFilter, apps, &count) != kOk) {
    // The failed call may have changed the count, so the older query starts again from 0.
    count = 0;
    if (GetActiveAppsLegacy(nullptr, apps, &count) != kOk) return 0;
  }
  // Done for the full table and not just the reported entries, because the name getter accepts any
  // index below the capacity.
  for (GpuActiveApp& app : gpu->activeApps) app.name[sizeof(app.name) - 1] = '\0';
  return clampCount(count, GpuMaxActiveApps);
}

// The index is checked against the capacity, not against the number of applications last found.
// Loop only up to the count that NVAPI_QueryActiveApps returned.
int HardwareCaps::NVAPI_GetActiveAppPid(GpuInfo* gpu, int j) {
  if (!isNvidia(gpu) || j < 0 || j >= GpuMaxActiveApps) return 0;
  return static_cast<int>(gpu->activeApps[j].pid);
}

// The pointer leads into the record, so the next query overwrites the text; copy it to keep it.
// Null is returned only for a bad record or index, not for an unused entry.
const char* HardwareCaps::NVAPI_GetActiveAppName(GpuInfo* gpu, int j) {
  if (!isNvidia(gpu) || j < 0 || j >= GpuMaxActiveApps) return nullptr;
  return gpu->activeApps[j].name;
}
