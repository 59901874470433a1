// NVIDIA back-end, the readers only the monitor calls: clock offsets of
// P-state 0, the performance-limiting policies, the driver's memory figures
// and the raw clocks of one P-state. Built into both programs like the rest of
// the back-end; spectrine simply never calls them.
//
// Conventions as in NvBackendLive.cpp: index-taking readers take the NVAPI
// physical GPU index, record-taking readers fail for a null record or one that
// is not NVIDIA, and a reader that fails writes none of its outputs.

#include <atomic>
#include <cstring>

#include "HardwareCaps.h"
#include "ProbeluxLog.h"
#include "nvidia/NvApi.h"
#include "nvidia/NvBackendInternal.h"

using namespace nvapi;
using namespace nvbackend;

namespace {

bool isNvidia(const GpuInfo* gpu) { return gpu && gpu->kind == GpuBackendNvidia; }

template <typename T>
void put(T* out, T value) {
  if (out) *out = value;
}

template <typename T>
void prepare(T* record, uint32_t version) {
  memset(static_cast<void*>(record), 0, sizeof(*record));
  record->version = version;
}

// One offset that may or may not have been found in the table.
struct Offset {
  float value = 0.0f;
  bool found = false;
  void set(float v) {
    value = v;
    found = true;
  }
};

}  // namespace

const char* getPerfPolicyName(int policyId) {
  static const char* const kNames[] = {"power",       "temperature", "voltage",
                                       "overvoltage", "utilization", "boost_sync"};
  if (policyId < 0 || policyId >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
    return "INVALID PERF POLICY";
  return kNames[policyId];
}

// ---- clock offsets ---------------------------------------------------------------------

bool HardwareCaps::NVAPI_GTX600_GetOffsets(int i, float* gpuOffsetMHz, float* memoryOffsetMHz,
                                           float* voltageOffsetV) {
  if (i < 0 || i >= mNv.physicalGpuCount) return false;
  PhysicalGpuHandle handle = mNv.physicalGpuHandles[i];
  Pstates20 t;
  prepare(&t, kPstates20Ver3);
  NvStatus st = GPU_GetPstates20(handle, &t);
  if (st == kIncompatibleStructVersion) {
    // An older driver knows only version 1, the record without its last part.
    prepare(&t, kPstates20Ver1);
    st = GPU_GetPstates20(handle, &t);
  }
  if (st != kOk) return false;

  const int pstates = clampCount(t.pstateCount, kMaxPstates);
  const int clocks = clampCount(t.clockCount, kMaxPstate20Clocks);
  const int voltages = clampCount(t.baseVoltageCount, kMaxPstate20BaseVoltages);

  // Every P-state's deltas, the last one found winning, for the log and as
  // the answer when P-state 0 has no ranged clock of a domain.
  Offset gpuOffset, memoryOffset, voltageOffset;
  for (int p = 0; p < pstates; ++p) {
    const Pstate20Entry& e = t.pstates[p];
    for (int c = 0; c < clocks; ++c) {
      const Pstate20Clock& clock = e.clocks[c];
      float mhz = static_cast<float>(clock.frequencyDeltaKHz) / 1000.0f;
      if (clock.domainId == kDomainGraphics) {
        gpuOffset.set(mhz);
        gPlxLog.print("NVAPI - NVAPI_GTX600_GetOffsets - Pstate %d (ID: %d) - clock %d - "
                      "gpu_clock_offset: %f",
                      p, static_cast<int>(e.pstateId), c, static_cast<double>(mhz));
      } else if (clock.domainId == kDomainMemory) {
        memoryOffset.set(mhz);
        gPlxLog.print("NVAPI - NVAPI_GTX600_GetOffsets - Pstate %d (ID: %d) - clock %d - "
                      "mem_clock_offset: %f",
                      p, static_cast<int>(e.pstateId), c, static_cast<double>(mhz));
      }
    }
  }

  // The offsets that count are those of P-state 0: without it, no answer.
  int p0 = -1;
  for (int p = 0; p < pstates && p0 < 0; ++p)
    if (t.pstates[p].pstateId == 0) p0 = p;
  if (p0 < 0) return false;
  const Pstate20Entry& e = t.pstates[p0];
  for (int c = 0; c < clocks; ++c) {
    const Pstate20Clock& clock = e.clocks[c];
    if (clock.typeId != 1) continue;  // only a ranged clock carries an editable delta
    float mhz = static_cast<float>(clock.frequencyDeltaKHz) / 1000.0f;
    if (clock.domainId == kDomainGraphics) gpuOffset.set(mhz);
    else if (clock.domainId == kDomainMemory) memoryOffset.set(mhz);
  }
  for (int k = 0; k < voltages; ++k)
    if (e.baseVoltages[k].domainId == 0)
      voltageOffset.set(static_cast<float>(e.baseVoltages[k].voltageDeltaUV) / 1000000.0f);

  if (gpuOffset.found) put(gpuOffsetMHz, gpuOffset.value);
  if (memoryOffset.found) put(memoryOffsetMHz, memoryOffset.value);
  if (voltageOffset.found) put(voltageOffsetV, voltageOffset.value);
  return true;
}

// ---- performance-limiting policies -------------------------------------------------------

bool HardwareCaps::NVAPI_ReadLimitingPolicies(GpuInfo* gpu) {
  if (!gpu) return false;
  // Every slot starts cleared, so a reason the driver no longer reports (or
  // a GPU that cannot report any) never shows a stale limit.
  for (int32_t& value : gpu->perfLimitValues) value = 0;
  if (!isNvidia(gpu)) return false;
  PhysicalGpuHandle handle = static_cast<PhysicalGpuHandle>(gpu->nvPhysicalGpuHandle);

  PerfPoliciesInfo info;
  prepare(&info, kPerfPoliciesInfoVer);
  if (GPU_GetPerfPoliciesInfo(handle, &info) != kOk) return false;
  PerfPoliciesStatus status;
  prepare(&status, kPerfPoliciesStatusVer);
  status.infoWord = info.infoWord;
  if (GPU_GetPerfPoliciesStatus(handle, &status) != kOk) return false;

  const uint32_t mask = status.limitMask;
  if (mask == 0) return true;
  gPlxLog.print("NVAPI - Limiting policies:");
  for (int id = 0; id < 32; ++id) {
    if (!(mask & (1u << id))) continue;
    if (id < GpuPerfLimitSlots) gpu->perfLimitValues[id] = 1;  // the record has 16 slots
    gPlxLog.print("- policy Id %d: %s\n", id, getPerfPolicyName(id));
  }
  return true;
}

// ---- driver memory figures ---------------------------------------------------------------

namespace {

// The driver's memory figures are asked by display. A GPU without a display
// of its own would pass a null handle, which the driver answers with the
// default display's figures, and the GPUs of an SLI group all drive the same
// display: neither can be told apart, so they have no figures of their own.
bool hasOwnDisplay(const GpuInfo* gpu) {
  if (!gpu->nvDisplayHandle) return false;
  for (uint32_t i = 0; const GpuInfo* other = getGpuRecord(i); ++i)
    if (other != gpu && other->kind == GpuBackendNvidia &&
        other->nvDisplayHandle == gpu->nvDisplayHandle)
      return false;
  return true;
}

}  // namespace

bool HardwareCaps::NVAPI_ReadDriverMemoryInfo(GpuInfo* gpu) {
  if (!isNvidia(gpu) || !hasOwnDisplay(gpu)) return false;
  // Asked of "nvapi.dll" itself once per process, like the usage entry.
  static std::atomic<PFN_GPU_GetMemoryInfo> cachedEntry{nullptr};
  PFN_GPU_GetMemoryInfo entry = cachedEntry.load();
  if (!entry) {
    if (!gGlobals.mNvapiModule) return false;
    entry = reinterpret_cast<PFN_GPU_GetMemoryInfo>(queryInterfaceDirect(kId_GPU_GetMemoryInfo));
    if (!entry) return false;
    cachedEntry = entry;
  }
  MemoryInfo m;
  prepare(&m, kMemoryInfoVer);
  if (entry(static_cast<DisplayHandle>(gpu->nvDisplayHandle), &m) != kOk) return false;
  gpu->nvDedicatedVideoMemoryKB = static_cast<int32_t>(m.dedicatedKB);
  gpu->nvAvailableVideoMemoryKB = static_cast<int32_t>(m.currentAvailableDedicatedKB);
  if (m.dedicatedKB != 0) {
    // available x 100 passes 32 bits from 42 GB on: the product is 64-bit.
    const uint64_t scaled = static_cast<uint64_t>(m.currentAvailableDedicatedKB) * 100u;
    gpu->secondUsagePercent =
        static_cast<float>(100.0 - static_cast<double>(scaled) / static_cast<double>(m.dedicatedKB));
  }
  return true;
}

// ---- clocks of one P-state -----------------------------------------------------------------

bool HardwareCaps::NVAPI_GetPstateClocks(int i, int pstateId, float* gpuValue, float* memoryValue,
                                         float* processorValue) {
  if (i < 0 || i >= mNv.physicalGpuCount || !gpuValue || !memoryValue || !processorValue)
    return false;
  PstateClockTable t;
  prepare(&t, kPstateClockTableVer);
  t.query = kPstateClocksQuery;
  if (GPU_GetPstateClocks(mNv.physicalGpuHandles[i], static_cast<uint32_t>(pstateId), &t) != kOk)
    return false;
  for (const PstateClockEntry& e : t.entries) {
    if (e.value == 0) continue;
    const float value = static_cast<float>(e.value);
    if (e.domainId == kDomainGraphics) *gpuValue = value;
    else if (e.domainId == kDomainMemory) *memoryValue = value;
    else if (e.domainId == kDomainProcessor) *processorValue = value;
    if (*gpuValue > 0.0f && *memoryValue > 0.0f && *processorValue > 0.0f) break;
  }
  return true;
}
