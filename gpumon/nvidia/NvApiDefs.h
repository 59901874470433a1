#pragma once
// Our declarations of the NVIDIA driver interface (NVAPI): status codes,
// interface identifiers, argument lists and the records the back-end passes.
// Shared by the library's loader layer (NvApi.h) and the project's fake
// nvapi.dll, so both sides check records against one set of definitions.
//
// Conventions of the driver interface:
// - every call returns a 32-bit status, 0 on success;
// - every record starts with a version word: the record size in bytes in the
//   low 16 bits, the record version in the high 16 bits;
// - texts are 64-byte buffers (63 characters and a terminating zero);
// - frequencies in kHz, voltages in micro-volts (P-states 2.0) or milli-volts
//   (legacy P-states), power in per cent mille of TDP and in mW.
// Only the words the back-end reads are named; the rest is reserved space.

#include <cstddef>
#include <cstdint>

#include <windows.h>

// Every driver entry uses the C calling convention.
#define NVAPI_CALL __cdecl

namespace nvapi {

// ---- status -----------------------------------------------------------------

typedef int32_t NvStatus;
enum : NvStatus {
  kOk = 0,
  kError = -1,
  kNoImplementation = -3,  // the driver has no entry for the identifier
  kApiNotInitialized = -4,
  kInvalidArgument = -5,
  kDeviceNotFound = -6,
  kEndEnumeration = -7,
  kInvalidHandle = -8,
  kIncompatibleStructVersion = -9,
  kLibraryNotFound = -2,  // nvapi.dll absent or without nvapi_QueryInterface
};

// ---- handles ------------------------------------------------------------------

struct DisplayHandleTag;
struct PhysicalGpuHandleTag;
struct LogicalGpuHandleTag;
typedef DisplayHandleTag* DisplayHandle;
typedef PhysicalGpuHandleTag* PhysicalGpuHandle;
typedef LogicalGpuHandleTag* LogicalGpuHandle;

constexpr int kMaxDisplayHandles = 128;
constexpr int kMaxGpuHandles = 64;
constexpr int kShortStringSize = 64;
typedef char ShortString[kShortStringSize];

constexpr uint32_t versionWord(uint32_t size, uint32_t version) {
  return (size & 0xFFFFu) | (version << 16);
}
template <typename T>
constexpr uint32_t versionOf(uint32_t version) {
  return versionWord(static_cast<uint32_t>(sizeof(T)), version);
}
constexpr uint32_t versionSize(uint32_t word) { return word & 0xFFFFu; }
constexpr uint32_t versionNumber(uint32_t word) { return word >> 16; }

// ---- records ------------------------------------------------------------------

// Display-driver version of a display (version 1).
struct DisplayDriverVersion {
  uint32_t version;
  uint32_t driverVersion;  // times 100
  uint32_t buildChangeList;
  ShortString buildBranch;
  ShortString adapterName;
};
static_assert(sizeof(DisplayDriverVersion) == 140, "display driver version record");
static_assert(offsetof(DisplayDriverVersion, buildBranch) == 12, "branch at 12");
static_assert(offsetof(DisplayDriverVersion, adapterName) == 76, "adapter at 76");
constexpr uint32_t kDisplayDriverVersionVer = versionOf<DisplayDriverVersion>(1);

constexpr int kMaxCoolers = 32;
// One cooler description as the driver gives it: id, flags (bit 0 = has a
// tachometer), minimum and maximum level, then words we pass on unread.
struct CoolerInfoEntry {
  uint32_t words[12];
};
static_assert(sizeof(CoolerInfoEntry) == 48, "cooler info entry");
struct CoolerStatusEntry {
  uint32_t words[13];
};
static_assert(sizeof(CoolerStatusEntry) == 52, "cooler status entry");

// Fan-cooler information (version 1).
struct CoolerInfo {
  uint32_t version;
  uint32_t reserved0;
  uint8_t coolerCount;
  uint8_t reserved1[35];
  CoolerInfoEntry coolers[kMaxCoolers];
};
static_assert(sizeof(CoolerInfo) == 1580, "cooler info record");
static_assert(offsetof(CoolerInfo, coolerCount) == 8, "count at 8");
static_assert(offsetof(CoolerInfo, coolers) == 44, "coolers at 44");
constexpr uint32_t kCoolerInfoVer = versionOf<CoolerInfo>(1);

// Fan-cooler status (version 1).
struct CoolerStatus {
  uint32_t version;
  uint32_t coolerCount;
  uint32_t reserved[8];
  CoolerStatusEntry coolers[kMaxCoolers];
};
static_assert(sizeof(CoolerStatus) == 1704, "cooler status record");
static_assert(offsetof(CoolerStatus, coolers) == 40, "coolers at 40");
constexpr uint32_t kCoolerStatusVer = versionOf<CoolerStatus>(1);

// Thermal settings (version 1), asked with sensor index 15 (all sensors).
constexpr uint32_t kThermalSensorAll = 15;
constexpr int kMaxThermalSensors = 3;
enum ThermalTarget : int32_t {
  kThermalTargetGpu = 1,
  kThermalTargetMemory = 2,
  kThermalTargetPowerSupply = 4,
  kThermalTargetBoard = 8,
};
struct ThermalSensor {
  int32_t controller;
  int32_t defaultMinTemp;
  int32_t defaultMaxTemp;
  int32_t currentTemp;  // degrees C
  int32_t target;       // ThermalTarget
};
struct ThermalSettings {
  uint32_t version;
  uint32_t count;
  ThermalSensor sensor[kMaxThermalSensors];
};
static_assert(sizeof(ThermalSensor) == 20, "thermal sensor");
static_assert(sizeof(ThermalSettings) == 68, "thermal settings record");
static_assert(offsetof(ThermalSettings, sensor) == 8, "sensors at 8");
static_assert(offsetof(ThermalSensor, currentTemp) == 12 && offsetof(ThermalSensor, target) == 16,
              "sensor words");
constexpr uint32_t kThermalSettingsVer = versionOf<ThermalSettings>(1);

// Clock frequencies (version 3); the clock type goes in the low 4 bits of
// word 1.
constexpr int kMaxClockDomains = 32;
enum ClockDomain : uint32_t {
  kDomainGraphics = 0,
  kDomainMemory = 4,
  kDomainProcessor = 7,
};
enum ClockType : uint32_t {
  kClockCurrent = 0,
  kClockBase = 1,
  kClockBoost = 2,
};
struct ClockDomainEntry {
  uint32_t flags;  // bit 0: present
  uint32_t frequencyKHz;
};
struct ClockFrequencies {
  uint32_t version;
  uint32_t clockType;
  ClockDomainEntry domain[kMaxClockDomains];
};
static_assert(sizeof(ClockFrequencies) == 264, "clock frequencies record");
static_assert(offsetof(ClockFrequencies, domain) == 8, "domains at 8");
constexpr uint32_t kClockFrequenciesVer = versionOf<ClockFrequencies>(3);

// P-states 2.0 (versions 1 and 3; version 1 lacks the over-voltage tail).
constexpr int kMaxPstates = 16;
constexpr int kMaxPstate20Clocks = 8;
constexpr int kMaxPstate20BaseVoltages = 4;
struct Pstate20Clock {
  uint32_t domainId;
  uint32_t typeId;  // 1: a range
  uint32_t editable;
  int32_t frequencyDeltaKHz;
  int32_t frequencyDeltaMinKHz;
  int32_t frequencyDeltaMaxKHz;
  uint32_t frequencyKHz;
  uint32_t minFrequencyKHz;
  uint32_t maxFrequencyKHz;
  uint32_t voltageDomainId;
  uint32_t minVoltageUV;
};
struct Pstate20Voltage {
  uint32_t domainId;
  uint32_t editable;
  uint32_t voltageUV;
  int32_t voltageDeltaUV;
  int32_t voltageDeltaMinUV;
  int32_t voltageDeltaMaxUV;
};
struct Pstate20Entry {
  uint32_t pstateId;
  uint32_t flags;
  Pstate20Clock clocks[kMaxPstate20Clocks];
  Pstate20Voltage baseVoltages[kMaxPstate20BaseVoltages];
};
struct Pstate20OverVoltage {
  uint32_t voltageCount;
  Pstate20Voltage voltages[4];
};
struct Pstates20 {
  uint32_t version;
  uint32_t flags;
  uint32_t pstateCount;
  uint32_t clockCount;
  uint32_t baseVoltageCount;
  Pstate20Entry pstates[kMaxPstates];
  Pstate20OverVoltage overVoltage;  // version 3 only
};
static_assert(sizeof(Pstate20Clock) == 44, "P-state 2.0 clock entry");
static_assert(offsetof(Pstate20Clock, frequencyDeltaKHz) == 12, "delta at 12");
static_assert(offsetof(Pstate20Clock, frequencyKHz) == 24, "frequency at 24");
static_assert(sizeof(Pstate20Voltage) == 24, "P-state 2.0 voltage entry");
static_assert(offsetof(Pstate20Voltage, voltageUV) == 8, "voltage at 8");
static_assert(sizeof(Pstate20Entry) == 456, "P-state 2.0 entry");
static_assert(sizeof(Pstate20OverVoltage) == 100, "over-voltage tail");
static_assert(sizeof(Pstates20) == 7416, "P-states 2.0 record");
static_assert(offsetof(Pstates20, pstates) == 20, "P-states at 20");
constexpr uint32_t kPstates20Ver3 = versionOf<Pstates20>(3);
constexpr uint32_t kPstates20Ver1 =
    versionWord(static_cast<uint32_t>(offsetof(Pstates20, overVoltage)), 1);
static_assert(versionSize(kPstates20Ver1) == 7316, "P-states 2.0 version 1 size");

// Legacy P-state table (version 3).
constexpr int kMaxLegacyClocks = 32;
constexpr int kMaxLegacyVoltages = 16;
struct LegacyPstateClock {
  uint32_t domainId;
  uint32_t flags;
  uint32_t frequencyKHz;
};
struct LegacyPstateVoltage {
  uint32_t domainId;
  uint32_t flags;
  uint32_t milliVolts;
};
struct LegacyPstateEntry {
  uint32_t pstateId;
  uint32_t flags;
  LegacyPstateClock clocks[kMaxLegacyClocks];
  LegacyPstateVoltage voltages[kMaxLegacyVoltages];
};
struct LegacyPstates {
  uint32_t version;
  uint32_t flags;
  uint32_t pstateCount;
  uint32_t clockCount;
  uint32_t voltageCount;
  LegacyPstateEntry pstates[kMaxPstates];
};
static_assert(sizeof(LegacyPstateEntry) == 584, "legacy P-state entry");
static_assert(sizeof(LegacyPstates) == 9364, "legacy P-state record");
constexpr uint32_t kLegacyPstatesVer = versionOf<LegacyPstates>(3);

// Current core voltage (version 1).
struct CoreVoltage {
  uint32_t version;
  uint32_t flags;
  uint32_t reserved0[7];
  uint32_t status;  // 0: the value is valid
  uint32_t valueUV;
  uint32_t reserved1[8];
};
static_assert(sizeof(CoreVoltage) == 76, "core voltage record");
static_assert(offsetof(CoreVoltage, status) == 36 && offsetof(CoreVoltage, valueUV) == 40,
              "core voltage words");
constexpr uint32_t kCoreVoltageVer = versionOf<CoreVoltage>(1);

// Voltages by domain (version 1).
constexpr int kMaxVoltageDomains = 16;
struct VoltageDomainEntry {
  uint32_t domainId;
  uint32_t valueUV;
};
struct VoltageDomains {
  uint32_t version;
  uint32_t flags;
  uint32_t mode;  // 0
  VoltageDomainEntry entries[kMaxVoltageDomains];
};
static_assert(sizeof(VoltageDomains) == 140, "voltage domains record");
static_assert(offsetof(VoltageDomains, entries) == 12, "entries at 12");
constexpr uint32_t kVoltageDomainsVer = versionOf<VoltageDomains>(1);

// Cooler settings (version 4), asked with cooler index 7 (all coolers).
constexpr uint32_t kCoolerIndexAll = 7;
constexpr int kMaxCoolerSettings = 20;
constexpr uint32_t kCoolerTypeFan = 1;
struct CoolerSetting {
  uint32_t type;
  uint32_t controller;
  uint32_t defaultMinLevel;
  uint32_t defaultMaxLevel;
  uint32_t currentMinLevel;
  uint32_t currentMaxLevel;
  uint32_t currentLevel;  // percent
  uint32_t reserved[10];
};
struct CoolerSettings {
  uint32_t version;
  uint32_t count;
  CoolerSetting cooler[kMaxCoolerSettings];
};
static_assert(sizeof(CoolerSetting) == 68, "cooler setting");
static_assert(offsetof(CoolerSetting, currentLevel) == 24, "level at 24");
static_assert(sizeof(CoolerSettings) == 1368, "cooler settings record");
constexpr uint32_t kCoolerSettingsVer = versionOf<CoolerSettings>(4);

// Power channels (version 1).
constexpr int kMaxPowerChannels = 4;
struct PowerChannel {
  uint32_t reserved0;
  uint32_t reserved1;
  uint32_t perCentMille;
  uint32_t milliWatts;
};
struct PowerChannels {
  uint32_t version;
  uint8_t channelCount;
  uint8_t reserved[3];
  PowerChannel channel[kMaxPowerChannels];
};
static_assert(sizeof(PowerChannels) == 72, "power channels record");
static_assert(offsetof(PowerChannels, channel) + offsetof(PowerChannel, perCentMille) == 16 &&
                  offsetof(PowerChannels, channel) + offsetof(PowerChannel, milliWatts) == 20,
              "channel 0 words");
constexpr uint32_t kPowerChannelsVer = versionOf<PowerChannels>(1);

// Power policies information (version 2).
constexpr int kMaxPowerPolicies = 4;
constexpr uint32_t kPolicyTotalGpuPower = 0;
struct PowerPolicyInfoEntry {
  uint32_t policyId;
  uint32_t reserved0[3];
  uint32_t minPerCentMille;
  uint32_t minMilliWatts;
  uint32_t reserved1;
  uint32_t defaultPerCentMille;
  uint32_t defaultMilliWatts;
  uint32_t reserved2;
  uint32_t maxPerCentMille;
  uint32_t maxMilliWatts;
  uint8_t reserved3[512];
};
struct PowerPoliciesInfo {
  uint32_t version;
  uint8_t valid;
  uint8_t policyCount;  // the second byte of the word at 4
  uint8_t reserved[2];
  PowerPolicyInfoEntry policy[kMaxPowerPolicies];
};
static_assert(sizeof(PowerPolicyInfoEntry) == 560, "power policy entry");
static_assert(offsetof(PowerPolicyInfoEntry, minPerCentMille) == 16 &&
                  offsetof(PowerPolicyInfoEntry, minMilliWatts) == 20 &&
                  offsetof(PowerPolicyInfoEntry, defaultPerCentMille) == 28 &&
                  offsetof(PowerPolicyInfoEntry, defaultMilliWatts) == 32 &&
                  offsetof(PowerPolicyInfoEntry, maxPerCentMille) == 40 &&
                  offsetof(PowerPolicyInfoEntry, maxMilliWatts) == 44,
              "power policy words");
static_assert(sizeof(PowerPoliciesInfo) == 2248, "power policies record");
static_assert(offsetof(PowerPoliciesInfo, policy) == 8, "policies at 8");
constexpr uint32_t kPowerPoliciesInfoVer = versionOf<PowerPoliciesInfo>(2);

// Power policy status, i.e. the power target (version 2).
struct PowerPolicyStatusEntry {
  uint32_t policyId;
  uint32_t reserved0[2];
  uint32_t perCentMille;
  uint32_t milliWatts;
  uint8_t reserved1[320];
};
struct PowerPolicyStatus {
  uint32_t version;
  uint8_t count;
  uint8_t reserved[3];
  PowerPolicyStatusEntry entry[kMaxPowerPolicies];
};
static_assert(sizeof(PowerPolicyStatusEntry) == 340, "power policy status entry");
static_assert(offsetof(PowerPolicyStatusEntry, perCentMille) == 12 &&
                  offsetof(PowerPolicyStatusEntry, milliWatts) == 16,
              "power policy status words");
static_assert(sizeof(PowerPolicyStatus) == 1368, "power policy status record");
constexpr uint32_t kPowerPolicyStatusVer = versionOf<PowerPolicyStatus>(2);

// Running 3D applications (version 2), a table of 128.
constexpr int kMaxActiveApps = 128;
constexpr uint32_t kActiveAppFilter = 0x8FFFFFFFu;
struct ActiveApp {
  uint32_t version;
  uint32_t processId;
  char processName[256];
};
static_assert(sizeof(ActiveApp) == 264, "active application entry");
constexpr uint32_t kActiveAppVer = versionOf<ActiveApp>(2);
static_assert(kActiveAppVer == 0x00020108u, "active application version word");

// GPU usages (version 1): 33 words, of which three are read.
constexpr int kUsageWords = 33;
constexpr int kUsageGpu = 2;          // word at offset 12
constexpr int kUsageFrameBuffer = 6;  // word at offset 28
constexpr int kUsageVideoEngine = 10; // word at offset 44
struct Usages {
  uint32_t version;
  uint32_t usage[kUsageWords];
};
static_assert(sizeof(Usages) == 136, "usages record");
static_assert(offsetof(Usages, usage) + kUsageGpu * 4 == 12 &&
                  offsetof(Usages, usage) + kUsageFrameBuffer * 4 == 28 &&
                  offsetof(Usages, usage) + kUsageVideoEngine * 4 == 44,
              "usage words");
constexpr uint32_t kUsagesVer = versionOf<Usages>(1);

// Performance-limit (perf policy) information (version 1). The word at 8 is
// handed on, unread, to the status query.
struct PerfPoliciesInfo {
  uint32_t version;
  uint32_t reserved0;
  uint32_t infoWord;
  uint32_t reserved1[16];
};
static_assert(sizeof(PerfPoliciesInfo) == 76, "perf policies information record");
static_assert(offsetof(PerfPoliciesInfo, infoWord) == 8, "information word at 8");
constexpr uint32_t kPerfPoliciesInfoVer = versionOf<PerfPoliciesInfo>(1);

// Performance-limit status (version 1): word 1 carries the information word;
// bit k of the limit mask is set while the GPU is held back by reason k
// (0 power, 1 temperature, 2 voltage, 3 over-voltage, 4 utilisation, 5 boost
// synchronisation; the driver may set higher bits).
struct PerfPoliciesStatus {
  uint32_t version;
  uint32_t infoWord;
  uint32_t reserved0[2];
  uint32_t limitMask;
  uint8_t reserved1[1340];
};
static_assert(sizeof(PerfPoliciesStatus) == 1360, "perf policies status record");
static_assert(offsetof(PerfPoliciesStatus, infoWord) == 4 &&
                  offsetof(PerfPoliciesStatus, limitMask) == 16,
              "perf policies status words");
constexpr uint32_t kPerfPoliciesStatusVer = versionOf<PerfPoliciesStatus>(1);

// Driver memory figures of a display's GPU (version 2), in KB.
struct MemoryInfo {
  uint32_t version;
  uint32_t dedicatedKB;
  uint32_t availableDedicatedKB;
  uint32_t systemKB;
  uint32_t sharedSystemKB;
  uint32_t currentAvailableDedicatedKB;
};
static_assert(sizeof(MemoryInfo) == 24, "memory info record");
static_assert(offsetof(MemoryInfo, dedicatedKB) == 4 &&
                  offsetof(MemoryInfo, currentAvailableDedicatedKB) == 20,
              "memory info words");
constexpr uint32_t kMemoryInfoVer = versionOf<MemoryInfo>(2);

// Clocks of one P-state (version 2), asked with the word at 16 set to 4:
// 32 entries of a domain id and a raw value (kHz).
constexpr int kMaxPstateClockEntries = 32;
constexpr uint32_t kPstateClocksQuery = 4;
struct PstateClockEntry {
  uint32_t domainId;
  uint32_t reserved0;
  uint32_t value;
  uint32_t reserved1[4];
};
struct PstateClockTable {
  uint32_t version;
  uint32_t reserved0[3];
  uint32_t query;  // kPstateClocksQuery
  uint32_t reserved1[2];
  PstateClockEntry entries[kMaxPstateClockEntries];
  uint8_t reserved2[9944];
};
static_assert(sizeof(PstateClockEntry) == 28 && offsetof(PstateClockEntry, value) == 8,
              "P-state clock entry");
static_assert(sizeof(PstateClockTable) == 10868, "P-state clock record");
static_assert(offsetof(PstateClockTable, query) == 16 && offsetof(PstateClockTable, entries) == 28,
              "P-state clock words");
constexpr uint32_t kPstateClockTableVer = versionOf<PstateClockTable>(2);

// ---- interface identifiers and argument lists -------------------------------
//
// One row per driver entry: name, identifier, parameter list, argument list.
// Expanded once for the function types, once for the library's callers and
// once in the fake driver, which must answer every row. New rows go at the end.
#define NVAPI_INTERFACE_LIST(X)                                                                   \
  X(Initialize, 0x0150E828u, (), ())                                                             \
  X(GetInterfaceVersionString, 0x01053FA5u, (char* text), (text))                                \
  X(GetDisplayDriverVersion, 0xF951A4D1u, (DisplayHandle display, DisplayDriverVersion* rec),    \
    (display, rec))                                                                              \
  X(SYS_GetDriverAndBranchVersion, 0x2926AAADu, (uint32_t * version, char* branch),             \
    (version, branch))                                                                           \
  X(EnumNvidiaDisplayHandle, 0x9ABDD40Du, (uint32_t index, DisplayHandle* display),              \
    (index, display))                                                                            \
  X(EnumLogicalGPUs, 0x48B3EA59u, (LogicalGpuHandle * handles, uint32_t* count),                 \
    (handles, count))                                                                            \
  X(EnumPhysicalGPUs, 0xE5AC921Fu, (PhysicalGpuHandle * handles, uint32_t* count),               \
    (handles, count))                                                                            \
  X(SetDisplayOutputs, 0x3092AC32u,                                                             \
    (DisplayHandle display, uint32_t outputMask, uint32_t value, uint32_t flag),                 \
    (display, outputMask, value, flag))                                                          \
  X(GPU_GetPhysicalFrameBufferSize, 0x46FBEB03u, (PhysicalGpuHandle gpu, uint32_t * kb),        \
    (gpu, kb))                                                                                   \
  X(GPU_SetActive, 0xFA579A0Fu, (PhysicalGpuHandle gpu, uint32_t value), (gpu, value))           \
  X(GetPhysicalGPUsFromDisplay, 0x34EF9506u,                                                    \
    (DisplayHandle display, PhysicalGpuHandle * handles, uint32_t * count),                     \
    (display, handles, count))                                                                   \
  X(GPU_GetBusId, 0x1BE0B8E5u, (PhysicalGpuHandle gpu, uint32_t * busId), (gpu, busId))         \
  X(GPU_GetPCIIdentifiers, 0x2DDFB66Eu,                                                         \
    (PhysicalGpuHandle gpu, uint32_t * deviceWord, uint32_t * subsystemWord,                    \
     uint32_t * revision, uint32_t * extDeviceId),                                              \
    (gpu, deviceWord, subsystemWord, revision, extDeviceId))                                     \
  X(GPU_GetBrandType, 0x052D0709u, (PhysicalGpuHandle gpu, uint32_t * brand), (gpu, brand))     \
  X(GPU_GetCoolerInfo, 0xFB85B01Eu, (PhysicalGpuHandle gpu, CoolerInfo * rec), (gpu, rec))      \
  X(GPU_GetCoolerStatus, 0x35AED5E8u, (PhysicalGpuHandle gpu, CoolerStatus * rec), (gpu, rec))  \
  X(GPU_GetFullName, 0xCEEE8E9Fu, (PhysicalGpuHandle gpu, char* name), (gpu, name))             \
  X(GPU_GetThermalSettings, 0xE3640A56u,                                                        \
    (PhysicalGpuHandle gpu, uint32_t sensorIndex, ThermalSettings * rec),                       \
    (gpu, sensorIndex, rec))                                                                     \
  X(GPU_GetMemoryBusWidth, 0x11104158u,                                                         \
    (PhysicalGpuHandle gpu, uint32_t * width, uint32_t * location), (gpu, width, location))     \
  X(GPU_GetMemoryType, 0x57F7CAACu, (PhysicalGpuHandle gpu, uint32_t * type), (gpu, type))      \
  X(GPU_GetGpuCoreCount, 0xC7026A87u, (PhysicalGpuHandle gpu, uint32_t * n), (gpu, n))          \
  X(GPU_GetRopCount, 0xFDC129FAu, (PhysicalGpuHandle gpu, uint32_t * n), (gpu, n))              \
  X(GPU_GetTpcCount, 0x4E2F76A8u, (PhysicalGpuHandle gpu, uint32_t * n), (gpu, n))              \
  X(GPU_GetTpcMask, 0x4A35DF54u, (PhysicalGpuHandle gpu, uint32_t * n), (gpu, n))               \
  X(GPU_GetShaderPipeCount, 0xB6D62591u, (PhysicalGpuHandle gpu, uint32_t * n), (gpu, n))       \
  X(GPU_GetVbiosVersionString, 0xA561FD7Du, (PhysicalGpuHandle gpu, char* text), (gpu, text))   \
  X(GPU_GetMemoryVendor, 0x42AEA16Au, (PhysicalGpuHandle gpu, uint32_t * vendor), (gpu, vendor)) \
  X(GPU_GetAllClockFrequencies, 0xDCB616C3u, (PhysicalGpuHandle gpu, ClockFrequencies * rec),   \
    (gpu, rec))                                                                                  \
  X(GPU_GetCurrentPstate, 0x927DA4F6u, (PhysicalGpuHandle gpu, uint32_t * pstateId),            \
    (gpu, pstateId))                                                                             \
  X(GPU_GetPstates20, 0x6FF81213u, (PhysicalGpuHandle gpu, Pstates20 * rec), (gpu, rec))        \
  X(GPU_GetPstatesLegacy, 0xBA94C56Eu, (PhysicalGpuHandle gpu, LegacyPstates * rec),            \
    (gpu, rec))                                                                                  \
  X(GPU_GetCurrentVoltage, 0x465F9BCFu, (PhysicalGpuHandle gpu, CoreVoltage * rec), (gpu, rec)) \
  X(GPU_GetVoltageDomains, 0xC16C7E2Cu, (PhysicalGpuHandle gpu, VoltageDomains * rec),          \
    (gpu, rec))                                                                                  \
  X(GPU_GetTachReading, 0x5F608315u, (PhysicalGpuHandle gpu, uint32_t * rpm), (gpu, rpm))       \
  X(GPU_GetCoolerSettings, 0xDA141340u,                                                         \
    (PhysicalGpuHandle gpu, uint32_t coolerIndex, CoolerSettings * rec),                        \
    (gpu, coolerIndex, rec))                                                                     \
  X(GPU_GetPowerChannels, 0xEDCF624Eu, (PhysicalGpuHandle gpu, PowerChannels * rec), (gpu, rec)) \
  X(GPU_GetPowerPoliciesInfo, 0x34206D86u, (PhysicalGpuHandle gpu, PowerPoliciesInfo * rec),    \
    (gpu, rec))                                                                                  \
  X(GPU_GetPowerPoliciesStatus, 0x70916171u, (PhysicalGpuHandle gpu, PowerPolicyStatus * rec),  \
    (gpu, rec))                                                                                  \
  X(GetActiveApps, 0x655DCD32u,                                                                  \
    (PhysicalGpuHandle gpu, uint32_t filter, ActiveApp * apps, uint32_t * count),              \
    (gpu, filter, apps, count))                                                                  \
  X(GetActiveAppsLegacy, 0x65B1C5F5u, (PhysicalGpuHandle gpu, ActiveApp * apps, uint32_t * count), \
    (gpu, apps, count))                                                                          \
  X(GPU_GetUsages, 0x189A1FDFu, (PhysicalGpuHandle gpu, Usages * rec), (gpu, rec))            \
  X(GPU_GetPerfPoliciesInfo, 0x409D9841u, (PhysicalGpuHandle gpu, PerfPoliciesInfo * rec),      \
    (gpu, rec))                                                                                  \
  X(GPU_GetPerfPoliciesStatus, 0x3D358A0Cu, (PhysicalGpuHandle gpu, PerfPoliciesStatus * rec),  \
    (gpu, rec))                                                                                  \
  X(GPU_GetMemoryInfo, 0x774AA982u, (DisplayHandle display, MemoryInfo * rec), (display, rec))  \
  X(GPU_GetPstateClocks, 0x1EA54A3Bu,                                                           \
    (PhysicalGpuHandle gpu, uint32_t pstateId, PstateClockTable * rec), (gpu, pstateId, rec))

// Function types and identifiers: PFN_<name> and kId_<name>.
#define NVAPI_DECLARE_TYPE(name, id, params, args) \
  typedef NvStatus(NVAPI_CALL* PFN_##name) params;  \
  constexpr uint32_t kId_##name = id;
NVAPI_INTERFACE_LIST(NVAPI_DECLARE_TYPE)
#undef NVAPI_DECLARE_TYPE

// The one export of nvapi.dll.
typedef void*(NVAPI_CALL* PFN_QueryInterface)(uint32_t id);
constexpr const char* kQueryInterfaceExport = "nvapi_QueryInterface";

}  // namespace nvapi

// ---- the legacy control-panel library "nvcpl.dll" ----------------------------

namespace nvcpl {

// Display information record of NvGetDisplayInfo: its first word is its own
// size, the words at 4 and 12 are -1 on input.
struct DisplayInfo {
  uint32_t size;
  int32_t word1;
  uint32_t word2;
  int32_t word3;
  uint8_t reserved0[520];
  char driverText[256];
  uint8_t reserved1[1524];
};
static_assert(sizeof(DisplayInfo) == 2316, "control-panel display info record");
static_assert(offsetof(DisplayInfo, driverText) == 536, "driver text at 536");

// NvCplGetDataInt items.
constexpr long kItemVideoMemoryMB = 2;
constexpr long kItemGpuCount = 7;

// Both entries return non-zero on success.
typedef int(WINAPI* PFN_NvGetDisplayInfo)(const char* display, DisplayInfo* info);
typedef int(WINAPI* PFN_NvCplGetDataInt)(long item, long* value);

}  // namespace nvcpl
