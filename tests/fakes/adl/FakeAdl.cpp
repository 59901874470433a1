// Fake AMD Display Library: serves fixed readings for three GPUs so that the
// back-end's real load-by-name and entry-point binding run in the tests.
// Built twice: atiadlxx.dll (complete) and, with FAKE_ADL_REDUCED, a reduced
// atiadlxy.dll without ADL_Overdrive_Caps and without any ADL2 entry point.
// FakeAdl.h lists the scenarios.

#include "AdlTypes.h"
#include "FakeAdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Answers display-library queries from constant tables, adjusted by FAKE_ADL_ environment
// variables that are read during the call itself. A typical entry point first counts the call and
// may fail on request, then checks the context (ADL2) and the adapter index, then the caller's
// pointers and size fields, and last fills the result. The shared state is the per-name call
// table, the create and destroy counters, the last adapter-buffer size and the caller's allocator.
// A create call must have succeeded before the Overdrive 8 X2 queries, because they allocate
// through that stored callback. Set calls store nothing, so tests observe them through the call
// counts.
#define FAKE_EXPORT extern "C" __declspec(dllexport)

namespace {

// ---------------------------------------------------------------------------
// Scenario

int envInt(const char* name, int fallback) {
  char buf[32];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
  // For a buffer that is too small the API returns the size it needs, so a result of sizeof(buf)
  // or more means that buf holds no usable text.
  if (n == 0 || n >= sizeof(buf)) return fallback;
  return std::atoi(buf);
}

// The comparison is exact and case-sensitive against the whole value, so one scenario can fail a
// single entry point at a time.
bool failing(const char* entry) {
  char buf[96];
  DWORD n = GetEnvironmentVariableA("FAKE_ADL_FAIL", buf, sizeof(buf));
  return n > 0 && n < sizeof(buf) && std::strcmp(buf, entry) == 0;
}

// ---------------------------------------------------------------------------
// Call counting

struct CallCount {
  const char* name;
  int count;
};
CallCount gCalls[128];
FakeAdlCounters gCounters;
// Set by whichever create call succeeded last, ADL or ADL2, and used by the Overdrive 8 X2
// queries. It stays null until then, and those queries fail while it is null.
AdlAllocCallback gAlloc = nullptr;
// Only the address matters: it is the context that ADL2_Main_Control_Create hands out. Every
// successful create returns the same address, so adl2Live, not the pointer, tells how many
// contexts are open.
int gAdl2Token = 0;

// Finds the slot by text or claims the first free one. The pointer is stored without a copy, which
// works because ENTER passes string literals. Once all 128 slots are taken, a new name goes
// uncounted.
void countCall(const char* name) {
  for (CallCount& c : gCalls) {
    if (!c.name) {
      c.name = name;
      c.count = 1;
      return;
    }
    if (std::strcmp(c.name, name) == 0) {
      ++c.count;
      return;
    }
  }
}

// Counts the call; true when the scenario makes this entry point fail.
bool enter(const char* name) {
  countCall(name);
  return failing(name);
}

// Must be the first statement of an export: the call is then counted even if it fails on request
// or is rejected later for a bad argument. The stringised name is also the text that FAKE_ADL_FAIL
// and FakeAdl_CallCount have to match.
#define ENTER(name)                 \
  if (enter(#name)) return ADL_ERR;

// ---------------------------------------------------------------------------
// Adapters

struct FakeGpu {
  int bus;
  int vendor, device, subVendor, subDevice, revision;
  const char* name;
  int exist;
  int classIndex;  // ...\Class\{GUID}\000N
};

// Row order is the GPU number g used by all readings. The third GPU has exist 0, so by default its
// adapter is listed but reported as absent.
const FakeGpu kGpus[3] = {
    {3, 0x1002, 0x67DF, 0x1682, 0xE387, 0xE7, "Radeon RX 580 Series", 1, 1},
    {5, 0x1002, 0x68F9, 0x1787, 0x2126, 0x00, "AMD Radeon HD 5450", 1, 2},
    {7, 0x1002, 0x6798, 0x1002, 0x0B00, 0x00, "AMD Radeon HD 7900 Series", 0, 3},
};
constexpr int kRealAdapters = 4;
// Index is the adapter, value is the GPU number: adapters 0 and 1 share GPU 0, adapter 2 is GPU 1
// and adapter 3 is GPU 2.
const int kAdapterGpu[kRealAdapters] = {0, 0, 1, 2};

// The reported count may be lower than the number of adapters that answer: with
// FAKE_ADL_ADAPTERS=2, gpuOf still accepts indexes 2 and 3.
int reportedAdapters() { return envInt("FAKE_ADL_ADAPTERS", kRealAdapters); }

// FAKE_ADL_IDENTICAL: every GPU has GPU A's PCI ids and exists.
bool identical() { return envInt("FAKE_ADL_IDENTICAL", 0) != 0; }
const FakeGpu& gpuData(int g) { return kGpus[identical() ? 0 : g]; }
int gpuExists(int g) { return identical() ? 1 : kGpus[g].exist; }

// FAKE_ADL_SPREAD: the step by which GPU g's readings differ from GPU A's.
int spread(int g) { return envInt("FAKE_ADL_SPREAD", 0) ? g : 0; }

// Adapters past the fourth (FAKE_ADL_ADAPTERS above 4) are further outputs
// of GPU C.
int gpuNumber(int adapter) { return adapter < kRealAdapters ? kAdapterGpu[adapter] : 2; }

// GPU of an adapter index, or null for an unknown index.
const FakeGpu* gpuOf(int adapter) {
  // The upper bound is the larger of the reported count and four. A count of 6 makes indexes 0 to
  // 5 valid, with 4 and 5 on GPU C, while a count of 1 still leaves 0 to 3 valid.
  const int count = reportedAdapters() > kRealAdapters ? reportedAdapters() : kRealAdapters;
  if (adapter < 0 || adapter >= count) return nullptr;
  return &kGpus[gpuNumber(adapter)];
}

// Declares gpu and g in the enclosing function, so it can stand only once per scope and must be a
// full statement at block level. The void casts keep functions that use neither variable free of
// unused-variable warnings.
#define GPU_OR_FAIL(adapter)               \
  const FakeGpu* gpu = gpuOf(adapter);     \
  if (!gpu) return ADL_ERR;                \
  const int g = gpuNumber(adapter);        \
  (void)gpu;                               \
  (void)g;

// The target must be an array of ADL_MAX_PATH bytes, since that size is assumed and not passed.
// With FAKE_ADL_LONG_TEXTS the text is padded with X up to the last byte before the terminator,
// which also affects the memory type and the BIOS texts.
void putText(char* field, const char* text) {
  std::snprintf(field, ADL_MAX_PATH, "%s", text);
  if (envInt("FAKE_ADL_LONG_TEXTS", 0)) {
    size_t n = std::strlen(field);
    while (n < ADL_MAX_PATH - 1) field[n++] = 'X';
    field[ADL_MAX_PATH - 1] = '\0';
  }
}

// Fills one record whose size field fillAdapters has already checked, and leaves that field alone.
// The PCI ids and the name may come from GPU A under FAKE_ADL_IDENTICAL, but the position data do
// not.
void fillAdapter(AdlAdapterInfo& a, int index) {
  const FakeGpu& gpu = gpuData(gpuNumber(index));
  // Bus and class index are read from the GPU's own row and not through gpuData, so boards with
  // identical ids can still be told apart by bus, UDID, driver path and PnP string.
  const int bus = kGpus[gpuNumber(index)].bus;
  const int classIndex = kGpus[gpuNumber(index)].classIndex;
  // Keeps the UDIDs of adapters on one GPU distinct: adapters 0 and 1 get outputs 0 and 1,
  // adapters 2 and 3 get 0, and adapters 4 and up use their index. Adapter 4 therefore differs
  // from adapter 3 although both sit on GPU C.
  const int output = index == 1 ? 1 : (index >= kRealAdapters ? index : 0);
  char text[ADL_MAX_PATH];
  a.adapterIndex = index;
  // The subsystem id puts the device before the vendor. Adapter 1 gives
  // "PCI_VEN_1002&DEV_67DF&SUBSYS_E3871682&REV_E7_4&3A1B3&0&0010A": bus 3 follows 3A1B, and output
  // 1 stands before the closing 0A.
  std::snprintf(text, sizeof(text), "PCI_VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X_4&3A1B%d&0&00%d0A",
                gpu.vendor, gpu.device, gpu.subDevice, gpu.subVendor, gpu.revision, bus,
                output);
  putText(a.udid, text);
  a.busNumber = bus;
  a.deviceNumber = 0;
  a.functionNumber = 0;
  a.vendorId = gpu.vendor;
  putText(a.adapterName, gpu.name);
  std::snprintf(text, sizeof(text), "\\\\.\\DISPLAY%d", index + 1);
  putText(a.displayName, text);
  a.present = gpuExists(gpuNumber(index));
  a.exist = gpuExists(gpuNumber(index));
  std::snprintf(text, sizeof(text),
                "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class\\"
                "{4d36e968-e325-11ce-bfc1-08002be10318}\\%04d",
                classIndex);
  putText(a.driverPath, text);
  std::snprintf(text, sizeof(text), "{4d36e968-e325-11ce-bfc1-08002be10318}\\%04d",
                classIndex);
  putText(a.driverPathExt, text);
  // Carries the bus but no output number, so adapters 0 and 1 share one PnP string while their
  // UDIDs differ.
  std::snprintf(text, sizeof(text), "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X\\4&3A1B%d&0&0008",
                gpu.vendor, gpu.device, gpu.subDevice, gpu.subVendor, gpu.revision, bus);
  putText(a.pnpString, text);
  a.osDisplayIndex = index;
}

int gLastInfoBytes = 0;

// Shared by the ADL and ADL2 queries. It writes as many records as both the buffer and the
// reported count allow: room for two of four adapters fills two and still succeeds, and a buffer
// shorter than one record succeeds with nothing written.
int fillAdapters(AdlAdapterInfo* info, int bytes) {
  // Recorded before validation, so FakeAdl_LastInfoBytes shows the size of a rejected request too.
  // A call that fails through FAKE_ADL_FAIL never gets here and leaves the old value.
  gLastInfoBytes = bytes;
  if (!info || bytes < 0) return ADL_ERR;
  const int room = bytes / static_cast<int>(sizeof(AdlAdapterInfo));
  for (int i = 0; i < room && i < reportedAdapters(); ++i) {
    // The caller must set size in each record beforehand. A wrong value in a later record returns
    // an error after the earlier records have been filled.
    if (info[i].size != static_cast<int>(sizeof(AdlAdapterInfo))) return ADL_ERR;
    fillAdapter(info[i], i);
  }
  return ADL_OK;
}

// Marked maybe_unused because its callers are all compiled out of the reduced library.
[[maybe_unused]] bool validContext(AdlContext ctx) { return ctx == &gAdl2Token; }

// ---------------------------------------------------------------------------
// Readings (g = GPU number 0, 1 or 2)

[[maybe_unused]] void fillPmLog(AdlPmLogData* d, int g) {
  auto set = [d](int sensor, int value) {
    d->sensors[sensor].supported = 1;
    d->sensors[sensor].value = value;
  };
  const int k = spread(g);
  set(ADL_PMLOG_CLK_GFXCLK, 1800 + g);
  set(ADL_PMLOG_CLK_MEMCLK, 1000 + 10 * k);
  set(ADL_PMLOG_TEMPERATURE_EDGE, 68 + g);
  set(ADL_PMLOG_TEMPERATURE_MEM, 70 + k);
  // Skipping the call leaves the slot's supported flag as the caller set it, so a zeroed record
  // shows the sensor as unsupported.
  if (!envInt("FAKE_ADL_PMLOG_NO_RPM", 0)) set(ADL_PMLOG_FAN_RPM, 2100 + 100 * k);
  set(ADL_PMLOG_FAN_PERCENTAGE, 47 + 5 * k);
  set(ADL_PMLOG_SOC_POWER, 45 + k);
  set(ADL_PMLOG_INFO_ACTIVITY_GFX, 88 - 10 * k);
  set(ADL_PMLOG_INFO_ACTIVITY_MEM, 30 + 3 * k);
  set(ADL_PMLOG_GFX_VOLTAGE, 1050 + 10 * k);
  set(ADL_PMLOG_ASIC_POWER, 180 + 10 * k);
  set(ADL_PMLOG_TEMPERATURE_HOTSPOT, 82 + k);
}

}  // namespace

// ===========================================================================
// Test-only exports

FAKE_EXPORT void FAKE_ADL_CALL FakeAdl_GetCounters(FakeAdlCounters* counters) {
  if (counters) *counters = gCounters;
}

// Returns 0 for a name that was never called and also for a null name. Calls that returned an
// error are included in the count.
FAKE_EXPORT int FAKE_ADL_CALL FakeAdl_CallCount(const char* entryPoint) {
  for (const CallCount& c : gCalls)
    if (c.name && entryPoint && std::strcmp(c.name, entryPoint) == 0) return c.count;
  return 0;
}

FAKE_EXPORT int FAKE_ADL_CALL FakeAdl_LastInfoBytes() { return gLastInfoBytes; }

// Clears the call table and the counters but keeps the stored allocator and the last buffer size.
// Call it while no ADL2 context is open: adl2Live restarts at 0, so destroying an older context
// afterwards takes it to -1.
FAKE_EXPORT void FAKE_ADL_CALL FakeAdl_Reset() {
  // Zeroing makes every name null, which is the mark of a free slot.
  std::memset(gCalls, 0, sizeof(gCalls));
  gCounters = FakeAdlCounters{};
}

// ===========================================================================
// Control and adapters

FAKE_EXPORT int ADL_CALL ADL_Main_Control_Create(AdlAllocCallback alloc, int) {
  ENTER(ADL_Main_Control_Create);
  if (!alloc) return ADL_ERR;
  gAlloc = alloc;
  // Reached only after both failure checks, so mainCreate counts successes, while
  // FakeAdl_CallCount counts attempts.
  ++gCounters.mainCreate;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Main_Control_Destroy() {
  ENTER(ADL_Main_Control_Destroy);
  ++gCounters.mainDestroy;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Main_Control_Refresh() {
  ENTER(ADL_Main_Control_Refresh);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Adapter_NumberOfAdapters_Get(int* count) {
  ENTER(ADL_Adapter_NumberOfAdapters_Get);
  if (!count) return ADL_ERR;
  *count = reportedAdapters();
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Adapter_AdapterInfo_Get(AdlAdapterInfo* info, int bytes) {
  ENTER(ADL_Adapter_AdapterInfo_Get);
  return fillAdapters(info, bytes);
}

FAKE_EXPORT int ADL_CALL ADL_Adapter_Active_Get(int adapter, int* active) {
  ENTER(ADL_Adapter_Active_Get);
  GPU_OR_FAIL(adapter);
  if (!active) return ADL_ERR;
  *active = gpuExists(g);
  return ADL_OK;
}

#ifndef FAKE_ADL_REDUCED
FAKE_EXPORT int ADL_CALL ADL_Overdrive_Caps(int adapter, int* supported, int* enabled,
                                            int* version) {
  ENTER(ADL_Overdrive_Caps);
  GPU_OR_FAIL(adapter);
  if (!supported || !enabled || !version) return ADL_ERR;
  *supported = 1;
  *enabled = 1;
  *version = envInt("FAKE_ADL_OD", 7);
  return ADL_OK;
}
#endif

FAKE_EXPORT int ADL_CALL ADL_Adapter_MemoryInfo_Get(int adapter, AdlMemoryInfo* info) {
  ENTER(ADL_Adapter_MemoryInfo_Get);
  GPU_OR_FAIL(adapter);
  if (!info) return ADL_ERR;
  // The LL suffix is needed because 8 << 30 does not fit a 32-bit int. The results are 8 GiB for
  // GPU A and 1 GiB for the others.
  info->memorySize = g == 0 ? 8LL << 30 : 1LL << 30;
  putText(info->memoryType, g == 0 ? "GDDR5" : "DDR3");
  info->memoryBandwidth = g == 0 ? 256000 : 25600;
  return ADL_OK;
}

// ===========================================================================
// Overdrive 5

FAKE_EXPORT int ADL_CALL ADL_Overdrive5_Temperature_Get(int adapter, int controller,
                                                        AdlTemperature* t) {
  ENTER(ADL_Overdrive5_Temperature_Get);
  GPU_OR_FAIL(adapter);
  if (!t || controller != 0) return ADL_ERR;
  // Thousandths of a degree. The base differs by interface (61 here, 63 for Overdrive 6, 65 for
  // OverdriveN, 68 for the PMLog edge sensor), so for a known GPU the value shows which query
  // supplied it.
  t->temperature = 61000 + g * 1000;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive5_FanSpeed_Get(int adapter, int controller,
                                                     AdlFanSpeedValue* v) {
  ENTER(ADL_Overdrive5_FanSpeed_Get);
  GPU_OR_FAIL(adapter);
  if (!v || controller != 0 || v->size != static_cast<int>(sizeof(AdlFanSpeedValue)))
    return ADL_ERR;
  // speedType is an input that selects the unit of the single fanSpeed result; any other type is
  // an error and leaves the record unchanged.
  if (v->speedType == ADL_FAN_SPEED_TYPE_PERCENT)
    v->fanSpeed = 42 + 5 * spread(g);
  else if (v->speedType == ADL_FAN_SPEED_TYPE_RPM)
    v->fanSpeed = 1850 + 100 * spread(g);
  else
    return ADL_ERR;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive5_ODParameters_Get(int adapter, AdlOd5Parameters* p) {
  ENTER(ADL_Overdrive5_ODParameters_Get);
  GPU_OR_FAIL(adapter);
  if (!p || p->size != static_cast<int>(sizeof(AdlOd5Parameters))) return ADL_ERR;
  // Changes only the advertised count. ADL_Overdrive5_ODPerformanceLevels_Get sizes its answer by
  // the caller's buffer and does not read this variable.
  p->numberOfPerformanceLevels = envInt("FAKE_ADL_OD5_LEVELS", 3);
  p->activityReportingSupported = 1;
  // The first two numbers of each range match the lowest and highest rows of kLevels in the
  // performance-level query; change them together.
  p->engineClock = {30000, 135000, 500};
  p->memoryClock = {15000, 200000, 500};
  p->vddc = {900, 1150, 5};
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive5_ODPerformanceLevels_Get(int adapter, int defaults,
                                                                AdlOd5PerformanceLevels* l) {
  ENTER(ADL_Overdrive5_ODPerformanceLevels_Get);
  GPU_OR_FAIL(adapter);
  if (!l || l->size < 8) return ADL_ERR;
  static const AdlOd5PerformanceLevel kLevels[3] = {
      {30000, 15000, 900}, {80000, 100000, 1000}, {135000, 200000, 1150}};
  // The first 8 bytes counted by size are the header before the levels. A size of exactly 8 gives
  // room 0 and succeeds without writing a level.
  const int room = (l->size - 8) / static_cast<int>(sizeof(AdlOd5PerformanceLevel));
  for (int k = 0; k < room; ++k) {
    // Levels past the third repeat the last row, so room for five gives engine clocks 30000, 80000
    // and then 135000 three times.
    AdlOd5PerformanceLevel v = kLevels[k < 3 ? k : 2];
    if (defaults) v.engineClock -= 5000;  // the defaults run slower than the current levels
    l->levels[k] = v;
  }
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive5_ODPerformanceLevels_Set(int adapter,
                                                                AdlOd5PerformanceLevels*) {
  // The request is accepted and dropped, so a later read returns the same levels as before. A test
  // can see only that the call was made.
  ENTER(ADL_Overdrive5_ODPerformanceLevels_Set);
  GPU_OR_FAIL(adapter);
  return ADL_OK;
}

// Common to the ADL and ADL2 activity queries. It does no counting of its own: each export enters
// under its own name first, so either one can be made to fail separately.
static int fillActivity(int adapter, AdlPmActivity* a) {
  GPU_OR_FAIL(adapter);
  if (!a || a->size != static_cast<int>(sizeof(AdlPmActivity))) return ADL_ERR;
  // Clocks are in units of 10 kHz: 135000 is 1350 MHz and a spread step adds 10 MHz. Without
  // spread, clocks and voltage equal row 2 of kLevels, in agreement with the performance level
  // reported below.
  a->engineClock = 135000 + 1000 * spread(g);
  a->memoryClock = 200000 + 2000 * spread(g);
  a->vddc = 1150 + 10 * spread(g);
  a->activityPercent = 37 + g;
  a->currentPerformanceLevel = 2;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive5_CurrentActivity_Get(int adapter, AdlPmActivity* a) {
  ENTER(ADL_Overdrive5_CurrentActivity_Get);
  return fillActivity(adapter, a);
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive5_PowerControlInfo_Get(int adapter,
                                                             AdlPowerControlInfo* info) {
  ENTER(ADL_Overdrive5_PowerControlInfo_Get);
  GPU_OR_FAIL(adapter);
  // Overdrive 5 signals missing PowerTune by failing this query. Overdrive 6 instead succeeds in
  // ADL_Overdrive6_PowerControl_Caps and reports 0 there.
  if (!info || !envInt("FAKE_ADL_POWERTUNE", 1)) return ADL_ERR;
  info->minValue = -20;
  info->maxValue = 20;
  info->stepValue = 1;
  return ADL_OK;
}

// ===========================================================================
// Overdrive 6

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_FanSpeed_Get(int adapter, AdlOd6FanSpeedInfo* f) {
  ENTER(ADL_Overdrive6_FanSpeed_Get);
  GPU_OR_FAIL(adapter);
  if (!f) return ADL_ERR;
  // Percent and RPM have separate result fields here, unlike Overdrive 5. Only the requested one
  // is written, and the other keeps the caller's value.
  if (f->speedType == ADL_FAN_SPEED_TYPE_PERCENT)
    f->fanSpeedPercent = 44 + 5 * spread(g);
  else if (f->speedType == ADL_FAN_SPEED_TYPE_RPM)
    f->fanSpeedRpm = 1900 + 100 * spread(g);
  else
    return ADL_ERR;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_ThermalController_Caps(int adapter,
                                                               AdlOd6ThermalControllerCaps* c) {
  ENTER(ADL_Overdrive6_ThermalController_Caps);
  GPU_OR_FAIL(adapter);
  if (!c) return ADL_ERR;
  c->capabilities = 1;
  c->fanMaxPercent = 100;
  c->fanMaxRpm = 4000;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_Temperature_Get(int adapter, int* milliDegrees) {
  ENTER(ADL_Overdrive6_Temperature_Get);
  GPU_OR_FAIL(adapter);
  if (!milliDegrees) return ADL_ERR;
  *milliDegrees = 63000 + g * 1000;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_Capabilities_Get(int adapter, AdlOd6Capabilities* c) {
  ENTER(ADL_Overdrive6_Capabilities_Get);
  GPU_OR_FAIL(adapter);
  if (!c) return ADL_ERR;
  c->numberOfPerformanceLevels = 2;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_StateInfo_Get(int adapter, int, AdlOd6StateInfo* s) {
  ENTER(ADL_Overdrive6_StateInfo_Get);
  GPU_OR_FAIL(adapter);
  // Succeeds without writing to the record, so the caller reads back its own initial contents.
  if (!s) return ADL_ERR;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_CurrentStatus_Get(int adapter, AdlOd6CurrentStatus* s) {
  ENTER(ADL_Overdrive6_CurrentStatus_Get);
  GPU_OR_FAIL(adapter);
  if (!s) return ADL_ERR;
  s->engineClock = 115000 + 1000 * spread(g);
  s->memoryClock = 175000 + 2000 * spread(g);
  s->activityPercent = 55 + g;
  s->currentPerformanceLevel = 1;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_PowerControl_Caps(int adapter, int* supported) {
  ENTER(ADL_Overdrive6_PowerControl_Caps);
  GPU_OR_FAIL(adapter);
  if (!supported) return ADL_ERR;
  *supported = envInt("FAKE_ADL_POWERTUNE", 1) ? 1 : 0;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_PowerControlInfo_Get(int adapter,
                                                             AdlPowerControlInfo* info) {
  ENTER(ADL_Overdrive6_PowerControlInfo_Get);
  GPU_OR_FAIL(adapter);
  if (!info) return ADL_ERR;
  info->minValue = -50;
  info->maxValue = 50;
  info->stepValue = 1;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_PowerControl_Get(int adapter, int* current,
                                                         int* defaultValue) {
  ENTER(ADL_Overdrive6_PowerControl_Get);
  GPU_OR_FAIL(adapter);
  if (!current || !defaultValue) return ADL_ERR;
  *current = 10 + spread(g);
  *defaultValue = 0;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_FanSpeed_Set(int adapter, AdlOd6FanSpeedInfo*) {
  ENTER(ADL_Overdrive6_FanSpeed_Set);
  GPU_OR_FAIL(adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_State_Set(int adapter, int, AdlOd6StateInfo*) {
  ENTER(ADL_Overdrive6_State_Set);
  GPU_OR_FAIL(adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_Overdrive6_PowerControl_Set(int adapter, int) {
  ENTER(ADL_Overdrive6_PowerControl_Set);
  GPU_OR_FAIL(adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL_AdapterX2_Caps(int adapter, int* caps) {
  ENTER(ADL_AdapterX2_Caps);
  GPU_OR_FAIL(adapter);
  if (!caps) return ADL_ERR;
  *caps = 0;
  return ADL_OK;
}

#ifndef FAKE_ADL_REDUCED
// ===========================================================================
// ADL2: context, adapters and Overdrive 5 activity

FAKE_EXPORT int ADL_CALL ADL2_Main_Control_Create(AdlAllocCallback alloc, int,
                                                  AdlContext* context) {
  ENTER(ADL2_Main_Control_Create);
  if (!alloc || !context) return ADL_ERR;
  // FAKE_ADL_NO_ADL2 refuses before anything is stored, so the context, the allocator and the
  // counters stay as they were.
  if (envInt("FAKE_ADL_NO_ADL2", 0)) return ADL_ERR;
  gAlloc = alloc;
  *context = &gAdl2Token;
  ++gCounters.adl2Create;
  ++gCounters.adl2Live;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Main_Control_Destroy(AdlContext context) {
  ENTER(ADL2_Main_Control_Destroy);
  if (!validContext(context)) return ADL_ERR;
  ++gCounters.adl2Destroy;
  --gCounters.adl2Live;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Adapter_Active_Get(AdlContext ctx, int adapter, int* active) {
  ENTER(ADL2_Adapter_Active_Get);
  if (!validContext(ctx)) return ADL_ERR;
  GPU_OR_FAIL(adapter);
  if (!active) return ADL_ERR;
  *active = gpuExists(g);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Adapter_NumberOfAdapters_Get(AdlContext ctx, int* count) {
  ENTER(ADL2_Adapter_NumberOfAdapters_Get);
  if (!validContext(ctx) || !count) return ADL_ERR;
  *count = reportedAdapters();
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Adapter_AdapterInfo_Get(AdlContext ctx, AdlAdapterInfo* info,
                                                      int bytes) {
  ENTER(ADL2_Adapter_AdapterInfo_Get);
  if (!validContext(ctx)) return ADL_ERR;
  return fillAdapters(info, bytes);
}

FAKE_EXPORT int ADL_CALL ADL2_Adapter_Graphic_Core_Info_Get(AdlContext ctx, int adapter,
                                                            AdlGraphicCoreInfo* info) {
  ENTER(ADL2_Adapter_Graphic_Core_Info_Get);
  if (!validContext(ctx)) return ADL_ERR;
  GPU_OR_FAIL(adapter);
  if (!info) return ADL_ERR;
  info->numComputeUnits = g == 0 ? 36 : 2;
  info->numRops = g == 0 ? 32 : 4;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Adapter_ObservedClockInfo_Get(AdlContext ctx, int adapter,
                                                            int* core, int* memory) {
  ENTER(ADL2_Adapter_ObservedClockInfo_Get);
  if (!validContext(ctx)) return ADL_ERR;
  GPU_OR_FAIL(adapter);
  if (!core || !memory) return ADL_ERR;
  *core = g == 0 ? 1366 : 650;
  *memory = g == 0 ? 2000 : 800;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Adapter_VideoBiosInfo_Get(AdlContext ctx, int adapter,
                                                        AdlBiosInfo* bios) {
  ENTER(ADL2_Adapter_VideoBiosInfo_Get);
  if (!validContext(ctx)) return ADL_ERR;
  GPU_OR_FAIL(adapter);
  if (!bios) return ADL_ERR;
  if (g == 0) {
    putText(bios->partNumber, "113-1E3871U-O4E");
    putText(bios->version, "015.050.002.001");
    putText(bios->date, "2017/03/21");
  } else {
    putText(bios->partNumber, "xxx-xxx-xxx");
    putText(bios->version, "012.020.000.034");
    // Written directly and not through putText, so the date stays empty even when
    // FAKE_ADL_LONG_TEXTS pads the other texts.
    bios->date[0] = '\0';
  }
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Adapter_RegValueInt_Get(AdlContext ctx, int adapter, int,
                                                      const char*, const char*, int* value) {
  ENTER(ADL2_Adapter_RegValueInt_Get);
  if (!validContext(ctx)) return ADL_ERR;
  GPU_OR_FAIL(adapter);
  // The key names are ignored, so every registry value that is asked for reads as 0.
  if (!value) return ADL_ERR;
  *value = 0;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Overdrive5_CurrentActivity_Get(AdlContext, int adapter,
                                                             AdlPmActivity* a) {
  // Accepts a null context as the Overdrive 5 level reader passes it anyway.
  ENTER(ADL2_Overdrive5_CurrentActivity_Get);
  return fillActivity(adapter, a);
}

FAKE_EXPORT int ADL_CALL ADL2_Overdrive_Caps(AdlContext ctx, int adapter, int* supported,
                                             int* enabled, int* version) {
  ENTER(ADL2_Overdrive_Caps);
  if (!validContext(ctx)) return ADL_ERR;
  GPU_OR_FAIL(adapter);
  if (!supported || !enabled || !version) return ADL_ERR;
  *supported = 1;
  *enabled = 1;
  *version = envInt("FAKE_ADL_OD", 7);
  return ADL_OK;
}

// ===========================================================================
// OverdriveN

#define ODN_ENTER(name, ctx, adapter)        \
  ENTER(name);                               \
  if (!validContext(ctx)) return ADL_ERR;    \
  GPU_OR_FAIL(adapter);

// The fourth numbers of the clock ranges, 140000 and 87500, equal the highest rows that
// fillOdnLevels returns for system and memory clocks.
FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_Capabilities_Get(AdlContext ctx, int adapter,
                                                          AdlOdnCapabilities* c) {
  ODN_ENTER(ADL2_OverdriveN_Capabilities_Get, ctx, adapter);
  if (!c) return ADL_ERR;
  c->maximumNumberOfPerformanceLevels = envInt("FAKE_ADL_ODN_LEVELS", 4);
  c->engineClock = {30000, 150000, 100, 140000};
  c->memoryClock = {30000, 200000, 100, 87500};
  c->power = {-50, 50, 1, 0};
  c->fanSpeed = {0, 4000, 1, 2000};
  return ADL_OK;
}

// Serves both clock lists. The caller sets size, whose first 12 bytes are the header, and the
// number of levels it wants; the smaller of that number and the room is filled. Neither field is
// written back, and a count of zero or less succeeds with no level written.
static int fillOdnLevels(AdlOdnPerformanceLevels* l, bool memory) {
  if (!l || l->size < 12) return ADL_ERR;
  static const AdlOdnPerformanceLevel kSystem[4] = {
      {30000, 800, 1}, {90000, 900, 1}, {120000, 1000, 1}, {140000, 1125, 1}};
  // Rows 1 and 3 are all zero, so a reader of memory levels also meets empty entries between and
  // after the used ones.
  static const AdlOdnPerformanceLevel kMemory[4] = {
      {30000, 800, 1}, {0, 0, 0}, {87500, 950, 1}, {0, 0, 0}};
  const int room = (l->size - 12) / static_cast<int>(sizeof(AdlOdnPerformanceLevel));
  int n = l->numberOfPerformanceLevels < room ? l->numberOfPerformanceLevels : room;
  // The table repeats every four levels, so with six requested, system levels 4 and 5 are 30000
  // and 90000 again. A long list therefore does not rise steadily.
  for (int k = 0; k < n; ++k) l->levels[k] = (memory ? kMemory : kSystem)[k % 4];
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_SystemClocks_Get(AdlContext ctx, int adapter,
                                                          AdlOdnPerformanceLevels* l) {
  ODN_ENTER(ADL2_OverdriveN_SystemClocks_Get, ctx, adapter);
  return fillOdnLevels(l, false);
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_SystemClocks_Set(AdlContext ctx, int adapter,
                                                          AdlOdnPerformanceLevels*) {
  ODN_ENTER(ADL2_OverdriveN_SystemClocks_Set, ctx, adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_MemoryClocks_Get(AdlContext ctx, int adapter,
                                                          AdlOdnPerformanceLevels* l) {
  ODN_ENTER(ADL2_OverdriveN_MemoryClocks_Get, ctx, adapter);
  return fillOdnLevels(l, true);
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_MemoryClocks_Set(AdlContext ctx, int adapter,
                                                          AdlOdnPerformanceLevels*) {
  ODN_ENTER(ADL2_OverdriveN_MemoryClocks_Set, ctx, adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_FanControl_Get(AdlContext ctx, int adapter,
                                                        AdlOdnFanControl* f) {
  ODN_ENTER(ADL2_OverdriveN_FanControl_Get, ctx, adapter);
  if (!f) return ADL_ERR;
  f->currentFanSpeed = 2000 + 100 * spread(g);
  // The default target equals the fan maximum of 4000 in the capabilities and differs from the
  // current speed of 2000, so mixing up the two fields shows.
  f->targetFanSpeed = envInt("FAKE_ADL_ODN_FAN_TARGET", 4000);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_FanControl_Set(AdlContext ctx, int adapter,
                                                        AdlOdnFanControl*) {
  ODN_ENTER(ADL2_OverdriveN_FanControl_Set, ctx, adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_PowerLimit_Get(AdlContext ctx, int adapter,
                                                        AdlOdnPowerLimit* p) {
  ODN_ENTER(ADL2_OverdriveN_PowerLimit_Get, ctx, adapter);
  if (!p) return ADL_ERR;
  p->tdpLimit = 15 + spread(g);
  p->maxOperatingTemperature = 90;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_PowerLimit_Set(AdlContext ctx, int adapter,
                                                        AdlOdnPowerLimit*) {
  ODN_ENTER(ADL2_OverdriveN_PowerLimit_Set, ctx, adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_Temperature_Get(AdlContext ctx, int adapter, int type,
                                                         int* milliDegrees) {
  ODN_ENTER(ADL2_OverdriveN_Temperature_Get, ctx, adapter);
  if (!milliDegrees || type != ADL_ODN_TEMPERATURE_TYPE_CORE) return ADL_ERR;
  *milliDegrees = 65000 + g * 1000;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_OverdriveN_PerformanceStatus_Get(AdlContext ctx, int adapter,
                                                               AdlOdnPerformanceStatus* s) {
  ODN_ENTER(ADL2_OverdriveN_PerformanceStatus_Get, ctx, adapter);
  if (!s) return ADL_ERR;
  s->coreClock = 140000 + 1000 * spread(g);
  s->memoryClock = 87500 + 2000 * spread(g);
  s->gpuActivityPercent = 71 + g;
  // This index lies beyond the four levels, 0 to 3, advertised by default, so a reader must check
  // the range before using it to pick a level.
  s->currentCorePerformanceLevel = 7;
  s->vddc = 1125 + 10 * spread(g);
  return ADL_OK;
}

// ===========================================================================
// Overdrive 8

FAKE_EXPORT int ADL_CALL ADL2_Overdrive8_Init_Setting_Get(AdlContext ctx, int adapter,
                                                          AdlOd8InitSetting* s) {
  ODN_ENTER(ADL2_Overdrive8_Init_Setting_Get, ctx, adapter);
  if (!s) return ADL_ERR;
  s->capabilities = 0x3FF;
  // The fourth number, k * 50, is also what the current-setting queries return for item k, so
  // settings read as unchanged: item 5 is {5, 50, 500, 250} with a current value of 250.
  for (int k = 0; k < ADL_OD8_MAX_ITEMS; ++k) s->items[k] = {k, k * 10, k * 100, k * 50};
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Overdrive8_Current_Setting_Get(AdlContext ctx, int adapter,
                                                             AdlOd8CurrentSetting* s) {
  ODN_ENTER(ADL2_Overdrive8_Current_Setting_Get, ctx, adapter);
  if (!s) return ADL_ERR;
  for (int k = 0; k < ADL_OD8_MAX_ITEMS; ++k) s->values[k] = k * 50;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Overdrive8_Setting_Set(AdlContext ctx, int adapter,
                                                     AdlOd8SetSetting*, AdlOd8CurrentSetting*) {
  // Neither record is touched, so the current-setting output keeps whatever the caller put there.
  ODN_ENTER(ADL2_Overdrive8_Setting_Set, ctx, adapter);
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_New_QueryPMLogData_Get(AdlContext ctx, int adapter,
                                                     AdlPmLogData* d) {
  ODN_ENTER(ADL2_New_QueryPMLogData_Get, ctx, adapter);
  if (!d) return ADL_ERR;
  fillPmLog(d, g);
  return ADL_OK;
}

// The X2 lists are allocated through the caller's callback; the caller
// frees them. The count the list reports may exceed 29 (FAKE_ADL_OD8_COUNT);
// the list then really holds that many items.
FAKE_EXPORT int ADL_CALL ADL2_Overdrive8_Init_SettingX2_Get(AdlContext ctx, int adapter,
                                                            int* caps, int* count,
                                                            AdlOd8InitItem** list) {
  ODN_ENTER(ADL2_Overdrive8_Init_SettingX2_Get, ctx, adapter);
  if (!caps || !count || !list || !gAlloc) return ADL_ERR;
  const int n = envInt("FAKE_ADL_OD8_COUNT", ADL_OD8_MAX_ITEMS);
  // Rejecting the count before allocating leaves the caller nothing to free, and the cap of 4096
  // keeps the byte count passed to the callback small enough for an int.
  if (n <= 0 || n > 4096) return ADL_ERR;
  auto* items = static_cast<AdlOd8InitItem*>(gAlloc(n * static_cast<int>(sizeof(AdlOd8InitItem))));
  if (!items) return ADL_ERR;
  // The outputs are assigned only once the list is complete, so every failure leaves caps, count
  // and list unchanged.
  for (int k = 0; k < n; ++k) items[k] = {k, k * 10, k * 100, k * 50};
  *caps = 0x3FF;
  *count = n;
  *list = items;
  return ADL_OK;
}

FAKE_EXPORT int ADL_CALL ADL2_Overdrive8_Current_SettingX2_Get(AdlContext ctx, int adapter,
                                                               int* count, int** list) {
  ODN_ENTER(ADL2_Overdrive8_Current_SettingX2_Get, ctx, adapter);
  if (!count || !list || !gAlloc) return ADL_ERR;
  const int n = envInt("FAKE_ADL_OD8_COUNT", ADL_OD8_MAX_ITEMS);
  // Uses the same variable and limits as the init query, so under one scenario both lists have
  // equal length and can be matched by index.
  if (n <= 0 || n > 4096) return ADL_ERR;
  int* values = static_cast<int*>(gAlloc(n * static_cast<int>(sizeof(int))));
  if (!values) return ADL_ERR;
  for (int k = 0; k < n; ++k) values[k] = k * 50;
  *count = n;
  *list = values;
  return ADL_OK;
}
#endif  // FAKE_ADL_REDUCED

// Every export has the signature the back-end's table expects.
#define FAKE_CHECK_SIGNATURE(name)                                          \
  static_assert(std::is_same<decltype(&::name), AdlFn_##name>::value, #name);
#define FAKE_CHECK_NONE(name)
#ifndef FAKE_ADL_REDUCED
// Compiled for the complete library only, because the reduced one lacks some of these functions.
// Entry points are bound by name at run time, where a differing signature would go unnoticed; here
// it stops the build and names the function.
ADL_ENTRY_POINTS(FAKE_CHECK_SIGNATURE, FAKE_CHECK_SIGNATURE, FAKE_CHECK_SIGNATURE)
FAKE_CHECK_SIGNATURE(ADL2_Adapter_Graphic_Core_Info_Get)
FAKE_CHECK_SIGNATURE(ADL2_Adapter_ObservedClockInfo_Get)
#endif
