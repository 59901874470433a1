// Fake "nvapi.dll": a driver interface that simulates NVIDIA GPUs with known
// values, for tests that run the library's real loading path.
//
// It exports nvapi_QueryInterface (undecorated, see nvapi.def) and answers
// every identifier of NVAPI_INTERFACE_LIST; to add an identifier, add its row
// to the list and a Fake_<name> function here (the build fails until the fake
// answers every row). Every record-taking call checks the version word against
// the shared definitions (a wrong one gets kIncompatibleStructVersion) and that
// the caller zero-filled the rest of the record (else kInvalidArgument).
//
// The scenario comes from the environment variable FAKE_NVAPI_SCENARIO, read on
// every call, so one test program can switch between them:
//   one       (default) one "GeForce GTX 1080" (device 0x1B80), values below
//   none      the driver initialises but finds no GPU
//   initfail  the driver's initialise fails
//   two       two identical GTX 1080 boards (bus 1 and 2; GPU temperature 54, 57)
//   three     three identical GTX 1080 boards (bus 1, 2 and 4; 54, 57, 60)
//   unknown   one board with device id 0xFFF0 that no database knows, named
//             "NVIDIA Fakeforce 9000" by the driver; brand 0, memory type 15,
//             first power policy not the total-power one, no thermal sensor,
//             no P-state table, no tachometer or cooler settings, no domain-0
//             voltage, no memory clock, no driver-and-branch version (the
//             display-driver version still answers), active applications
//             only through the older query
//   oldpstate one GTX 1080 whose driver rejects the version-3 P-states 2.0
//             record (it takes only version 1)
//   changing  one GTX 1080 whose live readings change on every call
//   noboost   one GTX 1080 whose driver gives no base or boost clock (clock
//             types 1 and 2 answer without a graphics domain)
//   notarget  one GTX 1080 whose driver gives no power-policy status
//   hostile   one GTX 1080 whose driver reports counts larger than every
//             array of the records (sensors, coolers, P-states, clocks,
//             voltages, channels, policies, applications) and every
//             performance-limit bit
//   six       six GTX 1080 boards (bus 1 to 6; GPU temperature 54, 57, 60, 63,
//             then 48 and 0 in turn on the fifth board (48 first after each
//             initialise), and always 0 on the sixth)
//   bigmemory one GTX 1080 whose driver reports 48 GB of dedicated memory with
//             44 GB available (x 100 does not fit 32 bits)
//   hotlimit  one GTX 1080 held back by its temperature only (limit mask 0x2)
//   brix      one board known by its four PCI ids: device 0x1199, subsystem
//             vendor 0x1458, subsystem device 0xD001, "GeForce GTX 760"
//   cold      one GTX 1080 whose GPU sensor reads 0 degrees
//   stalecooler one GTX 1080 whose cooler status answers only the first call
//             after each initialise (1 cooler, 999 RPM at level 99) and fails
//             from then on; tachometer and cooler settings answer as usual
//   pair      two identical GTX 1080 boards, each with a display of its own and
//             each its own logical GPU (no SLI), whose every reading differs
//             (see "spread" below)
//   headless  the "pair" boards, but only the first drives a display: the
//             second has none
//   sli       the "pair" boards in one SLI group: one logical GPU and one
//             display that both drive
//
// GTX 1080 values: device word 0x1B8010DE, subsystem word 0x37021462, revision
// 0xA1, bus 1, brand 1, frame buffer 8,388,608 KB, memory type 10, bus width
// 256 in location 1, memory vendor 10, cores 2560, ROPs 64, TPCs 20 (mask
// 0xFFFFF), shader pipes 20, VBIOS "86.04.17.00.80"; sensors GPU 54, board 41,
// memory 62; 2 coolers (levels 40 and 45), tachometer 1650 RPM; clocks in kHz
// current 1500500/5005000, base 1607000/5005000, boost 1733000/5005000, type 3
// 1822000/5505000; current P-state 0; P-states 2.0: P0 1607000/5005000/3214000
// kHz 1050000 uV, P8 139000/405000 kHz (no processor clock) 650000 uV; legacy
// table the same clocks with 1062 mV and 650 mV; core voltage 1043000 uV;
// voltage domains {2: 900000, 0: 1031000}; power channel 0 45000 pcm 81000 mW;
// policy 0 (total power) min 50000/90000, default 100000/180000, max
// 120000/216000; power target 100000 pcm 180000 mW; usages GPU 37, frame
// buffer 12, video engine 5; applications 4242 "C:\Games\demo.exe" and 777
// "spectrine.exe". Driver 44161, branch "r440_00", interface "NVAPI fake 441.61".
//
// Monitor readers (see "monitor readers" below): perf-limit mask 0x5 (power
// and voltage); in "changing" it alternates between 0x8002 (temperature and
// bit 15) and 0x1 (power); in "unknown" the perf-policy queries are missing.
// Driver memory of display i: dedicated 8,388,608 KB, currently available
// 6,291,456 KB (25 % used), the other words distinct; "unknown" reports 0 KB
// dedicated. P-state clocks (raw kHz): P0 graphics 1607000, memory 5005000,
// processor 3214000; P8 139000 and 405000 without a processor clock; other ids
// kInvalidArgument. P-states 2.0 deltas of P0: graphics +100000 kHz, memory
// +200000 kHz, base voltage +25000 uV (offsets 100 MHz, 200 MHz, 0.025 V).
// Like the real driver, the memory query answers a null display handle with
// the default display (that of the first board).
//
// Spread: in "pair", "headless" and "sli" board k (0 or 1) reads, besides its
// bus (1, 2) and GPU temperature (54, 57): frame buffer 8 GB + k GB; memory
// type 10 / 8 (GDDR5X, GDDR5), bus width 256 / 384, vendor 10 / 6 (MICRON,
// Hynix); cores 2560 + 128k, ROPs 64 - 8k, TPCs and shader pipes 20 - k; VBIOS
// "86.04.17.00.80" / "86.04.17.00.81"; board 41 + 3k and memory 62 + 3k
// degrees; cooler levels 40 + 7k and 45 + 7k at 1650 + 100k and 1660 + 100k
// RPM (tachometer 1650 + 100k); every clock + 11 MHz k (memory + 22 MHz k);
// current P-state 0 / 8; P-state voltages + 10 mV k and P0 deltas + 10 MHz k
// (graphics), + 20 MHz k (memory); core voltage + 20 mV k; power 45 % + 5 k
// at 81 W + 9 W k; policy limits + 1 % k; power target 100 % - 10 k at 180 W -
// 18 W k; usages GPU 37 + 10k, frame buffer 12 + 3k, video 5 + k; limit mask
// 0x5 / 0x2 (power and voltage / temperature); driver memory 8 GB + k GB
// dedicated with 6 GB - k GB available (25 % and 44.4 % used).

#include "nvidia/NvApiDefs.h"

#include <cstring>

using namespace nvapi;

namespace {

// ---- scenarios ------------------------------------------------------------------

struct FakeGpu {
  uint32_t deviceWord;
  uint32_t subsystemWord;
  uint32_t busId;
  uint32_t brand;
  const char* name;
  uint32_t frameBufferKB;
  uint32_t memoryType;
  int32_t gpuTemp;
  bool known;  // false: the "unknown" board with its missing readings
};

const FakeGpu kGtx1080 = {0x1B8010DEu, 0x37021462u, 1, 1, "GeForce GTX 1080", 8388608, 10, 54, true};
const FakeGpu kGtx1080Second = {0x1B8010DEu, 0x37021462u, 2, 1, "GeForce GTX 1080", 8388608, 10, 57,
                                true};
const FakeGpu kGtx1080Third = {0x1B8010DEu, 0x37021462u, 4, 1, "GeForce GTX 1080", 8388608, 10, 60,
                               true};
const FakeGpu kSixBoards[6] = {
    {0x1B8010DEu, 0x37021462u, 1, 1, "GeForce GTX 1080", 8388608, 10, 54, true},
    {0x1B8010DEu, 0x37021462u, 2, 1, "GeForce GTX 1080", 8388608, 10, 57, true},
    {0x1B8010DEu, 0x37021462u, 3, 1, "GeForce GTX 1080", 8388608, 10, 60, true},
    {0x1B8010DEu, 0x37021462u, 4, 1, "GeForce GTX 1080", 8388608, 10, 63, true},
    {0x1B8010DEu, 0x37021462u, 5, 1, "GeForce GTX 1080", 8388608, 10, 48, true},
    {0x1B8010DEu, 0x37021462u, 6, 1, "GeForce GTX 1080", 8388608, 10, 0, true}};
// The fifth board's GPU sensor answers 48 and 0 in turn, 48 first after each
// initialise (the library's start-up reads it once).
uint32_t gFifthBoardReads = 0;
// Cooler-status reads since the last initialise ("stalecooler").
uint32_t gCoolerStatusReads = 0;
const FakeGpu kBrixBoard = {0x119910DEu, 0xD0011458u, 1, 1, "GeForce GTX 760", 2097152, 10, 48, true};
const FakeGpu kGtx1080Cold = {0x1B8010DEu, 0x37021462u, 1, 1, "GeForce GTX 1080", 8388608, 10, 0, true};
const FakeGpu kUnknownBoard = {0xFFF010DEu, 0x00000000u, 3, 0, "NVIDIA Fakeforce 9000", 4194304, 15, 0,
                               false};

enum class Kind {
  One, None, InitFail, Two, Three, Unknown, OldPstate, Changing, Hostile, NoBoost, NoTarget, Six,
  BigMemory, Brix, Cold, HotLimit, Pair, Headless, Sli, StaleCooler
};

constexpr int kMaxFakeGpus = 6;

struct Scenario {
  Kind kind;
  int gpuCount;
  const FakeGpu* gpus[kMaxFakeGpus];
};

Scenario currentScenario() {
  char value[32] = {};
  DWORD n = GetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", value, sizeof(value));
  if (n == 0 || n >= sizeof(value)) return {Kind::One, 1, {&kGtx1080}};
  if (!strcmp(value, "none")) return {Kind::None, 0, {}};
  if (!strcmp(value, "initfail")) return {Kind::InitFail, 0, {}};
  if (!strcmp(value, "two")) return {Kind::Two, 2, {&kGtx1080, &kGtx1080Second}};
  if (!strcmp(value, "three"))
    return {Kind::Three, 3, {&kGtx1080, &kGtx1080Second, &kGtx1080Third}};
  if (!strcmp(value, "unknown")) return {Kind::Unknown, 1, {&kUnknownBoard}};
  if (!strcmp(value, "oldpstate")) return {Kind::OldPstate, 1, {&kGtx1080}};
  if (!strcmp(value, "changing")) return {Kind::Changing, 1, {&kGtx1080}};
  if (!strcmp(value, "hostile")) return {Kind::Hostile, 1, {&kGtx1080}};
  if (!strcmp(value, "noboost")) return {Kind::NoBoost, 1, {&kGtx1080}};
  if (!strcmp(value, "notarget")) return {Kind::NoTarget, 1, {&kGtx1080}};
  if (!strcmp(value, "six"))
    return {Kind::Six,
            6,
            {&kSixBoards[0], &kSixBoards[1], &kSixBoards[2], &kSixBoards[3], &kSixBoards[4],
             &kSixBoards[5]}};
  if (!strcmp(value, "bigmemory")) return {Kind::BigMemory, 1, {&kGtx1080}};
  if (!strcmp(value, "hotlimit")) return {Kind::HotLimit, 1, {&kGtx1080}};
  if (!strcmp(value, "brix")) return {Kind::Brix, 1, {&kBrixBoard}};
  if (!strcmp(value, "cold")) return {Kind::Cold, 1, {&kGtx1080Cold}};
  if (!strcmp(value, "stalecooler")) return {Kind::StaleCooler, 1, {&kGtx1080}};
  if (!strcmp(value, "pair")) return {Kind::Pair, 2, {&kGtx1080, &kGtx1080Second}};
  if (!strcmp(value, "headless")) return {Kind::Headless, 2, {&kGtx1080, &kGtx1080Second}};
  if (!strcmp(value, "sli")) return {Kind::Sli, 2, {&kGtx1080, &kGtx1080Second}};
  return {Kind::One, 1, {&kGtx1080}};
}

bool gInitialized = false;
uint32_t gCalls = 0;  // live readings of the "changing" scenario move with it

// The value that changes per call in the "changing" scenario, 0 otherwise.
uint32_t drift(const Scenario& s) { return s.kind == Kind::Changing ? (++gCalls % 10) + 1 : 0; }
bool hostile(const Scenario& s) { return s.kind == Kind::Hostile; }

// Handles are addresses inside these arrays; their position is the index.
char gGpuTags[kMaxFakeGpus];
char gDisplayTags[kMaxFakeGpus];
char gLogicalTags[kMaxFakeGpus];

PhysicalGpuHandle gpuHandle(int i) { return reinterpret_cast<PhysicalGpuHandle>(&gGpuTags[i]); }
DisplayHandle displayHandle(int i) { return reinterpret_cast<DisplayHandle>(&gDisplayTags[i]); }

// Scenarios whose boards each read differently in everything.
bool spreads(const Scenario& s) {
  return s.kind == Kind::Pair || s.kind == Kind::Headless || s.kind == Kind::Sli;
}
// Displays of the scenario: one per board, except where boards share one or
// have none.
int displayCount(const Scenario& s) {
  return (s.kind == Kind::Headless || s.kind == Kind::Sli) ? 1 : s.gpuCount;
}
// Logical GPUs: the "pair" boards stand alone, all others form one group.
int logicalCount(const Scenario& s) {
  if (s.gpuCount == 0) return 0;
  return (s.kind == Kind::Pair || s.kind == Kind::Headless) ? s.gpuCount : 1;
}

// The board behind a handle, or null for a handle this scenario does not have.
const FakeGpu* gpuOf(const Scenario& s, PhysicalGpuHandle h) {
  for (int i = 0; i < s.gpuCount; ++i)
    if (h == gpuHandle(i)) return s.gpus[i];
  return nullptr;
}

// The spread step k of the board behind a handle (0 outside the spreading
// scenarios).
uint32_t spreadOf(const Scenario& s, PhysicalGpuHandle h) {
  if (!spreads(s)) return 0;
  for (int i = 0; i < s.gpuCount; ++i)
    if (h == gpuHandle(i)) return static_cast<uint32_t>(i);
  return 0;
}

void copyText(char* dst, const char* src, size_t size) {
  strncpy(dst, src, size - 1);
  dst[size - 1] = 0;
}

// True when every byte of the record from offset `from` on is zero.
bool zeroFrom(const void* rec, size_t from, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(rec);
  for (size_t i = from; i < size; ++i)
    if (p[i]) return false;
  return true;
}

// Common checks of a record-taking call on a GPU.
template <typename T>
NvStatus checkRecord(const Scenario& s, PhysicalGpuHandle h, const T* rec, uint32_t version,
                     size_t zeroFromOffset = 4) {
  if (!gInitialized) return kApiNotInitialized;
  if (!gpuOf(s, h)) return kInvalidHandle;
  if (!rec) return kInvalidArgument;
  if (rec->version != version) return kIncompatibleStructVersion;
  if (!zeroFrom(rec, zeroFromOffset, versionSize(version))) return kInvalidArgument;
  return kOk;
}

#define FAKE_GPU_CALL(out)                            \
  const Scenario s = currentScenario();               \
  if (!gInitialized) return kApiNotInitialized;       \
  const FakeGpu* g = gpuOf(s, gpu);                   \
  if (!g) return kInvalidHandle;                      \
  if (!(out)) return kInvalidArgument;                \
  const uint32_t k = spreadOf(s, gpu);                \
  (void)k;

// ---- start-up and enumeration ------------------------------------------------------

NvStatus NVAPI_CALL Fake_Initialize() {
  gInitialized = currentScenario().kind != Kind::InitFail;
  gFifthBoardReads = 0;
  gCoolerStatusReads = 0;
  return gInitialized ? kOk : kError;
}

NvStatus NVAPI_CALL Fake_GetInterfaceVersionString(char* text) {
  if (!text) return kInvalidArgument;
  copyText(text, "NVAPI fake 441.61", kShortStringSize);
  return kOk;
}

NvStatus NVAPI_CALL Fake_GetDisplayDriverVersion(DisplayHandle display, DisplayDriverVersion* rec) {
  if (!gInitialized) return kApiNotInitialized;
  if (display != nullptr) return kInvalidHandle;  // only the default display is asked
  if (!rec) return kInvalidArgument;
  if (rec->version != kDisplayDriverVersionVer) return kIncompatibleStructVersion;
  if (!zeroFrom(rec, 4, sizeof(*rec))) return kInvalidArgument;
  const Scenario s = currentScenario();
  if (s.gpuCount == 0) return kDeviceNotFound;
  rec->driverVersion = 44161;
  rec->buildChangeList = 27573071;
  copyText(rec->buildBranch, "r440_00", kShortStringSize);
  copyText(rec->adapterName, s.gpus[0]->name, kShortStringSize);
  return kOk;
}

NvStatus NVAPI_CALL Fake_SYS_GetDriverAndBranchVersion(uint32_t* version, char* branch) {
  if (!gInitialized) return kApiNotInitialized;
  if (!version || !branch) return kInvalidArgument;
  if (currentScenario().kind == Kind::Unknown) return kNoImplementation;
  *version = 44161;
  copyText(branch, "r440_00-27573071", kShortStringSize);
  return kOk;
}

NvStatus NVAPI_CALL Fake_EnumNvidiaDisplayHandle(uint32_t index, DisplayHandle* display) {
  if (!gInitialized) return kApiNotInitialized;
  if (!display) return kInvalidArgument;
  const Scenario s = currentScenario();
  // The hostile driver claims displays without end: the caller must stop at 128.
  if (hostile(s)) {
    *display = displayHandle(0);
    return kOk;
  }
  if (index >= static_cast<uint32_t>(displayCount(s))) return kEndEnumeration;
  *display = displayHandle(static_cast<int>(index));
  return kOk;
}

NvStatus NVAPI_CALL Fake_EnumLogicalGPUs(LogicalGpuHandle* handles, uint32_t* count) {
  if (!gInitialized) return kApiNotInitialized;
  if (!handles || !count) return kInvalidArgument;
  const Scenario s = currentScenario();
  *count = static_cast<uint32_t>(logicalCount(s));
  for (uint32_t i = 0; i < *count; ++i)
    handles[i] = reinterpret_cast<LogicalGpuHandle>(&gLogicalTags[i]);
  return s.gpuCount > 0 ? kOk : kDeviceNotFound;
}

NvStatus NVAPI_CALL Fake_EnumPhysicalGPUs(PhysicalGpuHandle* handles, uint32_t* count) {
  if (!gInitialized) return kApiNotInitialized;
  if (!handles || !count) return kInvalidArgument;
  const Scenario s = currentScenario();
  *count = static_cast<uint32_t>(s.gpuCount);
  for (int i = 0; i < s.gpuCount; ++i) handles[i] = gpuHandle(i);
  return s.gpuCount > 0 ? kOk : kDeviceNotFound;
}

NvStatus NVAPI_CALL Fake_SetDisplayOutputs(DisplayHandle display, uint32_t mask, uint32_t value,
                                           uint32_t flag) {
  if (!gInitialized) return kApiNotInitialized;
  return display == nullptr && mask == 0xFFFFFFFFu && value == 0 && flag == 0 ? kOk
                                                                               : kInvalidArgument;
}

NvStatus NVAPI_CALL Fake_GPU_GetPhysicalFrameBufferSize(PhysicalGpuHandle gpu, uint32_t* kb) {
  FAKE_GPU_CALL(kb);
  *kb = g->frameBufferKB + k * 1048576u;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_SetActive(PhysicalGpuHandle gpu, uint32_t value) {
  FAKE_GPU_CALL(value == 1);
  return kOk;
}

NvStatus NVAPI_CALL Fake_GetPhysicalGPUsFromDisplay(DisplayHandle display, PhysicalGpuHandle* handles,
                                                    uint32_t* count) {
  if (!gInitialized) return kApiNotInitialized;
  if (!handles || !count) return kInvalidArgument;
  const Scenario s = currentScenario();
  if (s.kind == Kind::Sli && display == displayHandle(0)) {
    handles[0] = gpuHandle(0);
    handles[1] = gpuHandle(1);
    *count = 2;
    return kOk;
  }
  for (int i = 0; i < kMaxFakeGpus; ++i) {
    if (display == displayHandle(i) && (i < displayCount(s) || hostile(s))) {
      handles[0] = gpuHandle(i);
      *count = 1;
      return kOk;
    }
  }
  return kInvalidHandle;
}

// ---- static data of a GPU ----------------------------------------------------------

NvStatus NVAPI_CALL Fake_GPU_GetBusId(PhysicalGpuHandle gpu, uint32_t* busId) {
  FAKE_GPU_CALL(busId);
  *busId = g->busId;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPCIIdentifiers(PhysicalGpuHandle gpu, uint32_t* deviceWord,
                                               uint32_t* subsystemWord, uint32_t* revision,
                                               uint32_t* extDeviceId) {
  FAKE_GPU_CALL(deviceWord && subsystemWord && revision && extDeviceId);
  *deviceWord = g->deviceWord;
  *subsystemWord = g->subsystemWord;
  *revision = 0xA1;
  *extDeviceId = g->deviceWord >> 16;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetBrandType(PhysicalGpuHandle gpu, uint32_t* brand) {
  FAKE_GPU_CALL(brand);
  *brand = g->brand;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetCoolerInfo(PhysicalGpuHandle gpu, CoolerInfo* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kCoolerInfoVer);
  if (st != kOk) return st;
  rec->coolerCount = hostile(s) ? 200 : 2;
  for (uint32_t c = 0; c < 2; ++c) {
    uint32_t* w = rec->coolers[c].words;
    w[0] = c + 1;  // id
    w[1] = 1;      // has a tachometer
    w[2] = 30;     // minimum level
    w[3] = 100;    // maximum level
  }
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetCoolerStatus(PhysicalGpuHandle gpu, CoolerStatus* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kCoolerStatusVer);
  if (st != kOk) return st;
  if (s.kind == Kind::StaleCooler) {
    if (gCoolerStatusReads++ > 0) return kError;
    rec->coolerCount = 1;
    rec->coolers[0].words[0] = 1;
    rec->coolers[0].words[1] = 999;
    rec->coolers[0].words[4] = 99;
    return kOk;
  }
  uint32_t d = drift(s);
  const uint32_t k = spreadOf(s, gpu);
  rec->coolerCount = hostile(s) ? 99 : 2;
  for (uint32_t c = 0; c < 2; ++c) {
    uint32_t* w = rec->coolers[c].words;
    w[0] = c + 1;
    w[1] = 1650 + 10 * c + d + 100 * k;  // RPM
    w[2] = 30;
    w[3] = 100;
    w[4] = 40 + 5 * c + d + 7 * k;  // level
  }
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetFullName(PhysicalGpuHandle gpu, char* name) {
  FAKE_GPU_CALL(name);
  copyText(name, g->name, kShortStringSize);
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetThermalSettings(PhysicalGpuHandle gpu, uint32_t sensorIndex,
                                                ThermalSettings* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kThermalSettingsVer);
  if (st != kOk) return st;
  if (sensorIndex != kThermalSensorAll) return kInvalidArgument;
  const FakeGpu* g = gpuOf(s, gpu);
  if (!g->known) return kOk;  // no sensor: count 0
  int32_t d = static_cast<int32_t>(drift(s));
  const int32_t k = static_cast<int32_t>(spreadOf(s, gpu));
  rec->count = hostile(s) ? 255 : 3;
  int32_t gpuTemp = g->gpuTemp + d;
  if (g == &kSixBoards[4] && (++gFifthBoardReads % 2) == 0) gpuTemp = 0;
  rec->sensor[0] = {1, 0, 127, gpuTemp, kThermalTargetGpu};
  rec->sensor[1] = {1, 0, 127, 41 + d + 3 * k, kThermalTargetBoard};
  rec->sensor[2] = {0, 0, 127, 62 + d + 3 * k, kThermalTargetMemory};
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetMemoryBusWidth(PhysicalGpuHandle gpu, uint32_t* width,
                                               uint32_t* location) {
  FAKE_GPU_CALL(width && location);
  *width = g->known ? 256 + 128 * k : 128;
  *location = 1;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetMemoryType(PhysicalGpuHandle gpu, uint32_t* type) {
  FAKE_GPU_CALL(type);
  *type = g->memoryType - 2 * k;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetGpuCoreCount(PhysicalGpuHandle gpu, uint32_t* n) {
  FAKE_GPU_CALL(n);
  *n = g->known ? 2560 + 128 * k : 1024;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetRopCount(PhysicalGpuHandle gpu, uint32_t* n) {
  FAKE_GPU_CALL(n);
  *n = g->known ? 64 - 8 * k : 32;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetTpcCount(PhysicalGpuHandle gpu, uint32_t* n) {
  FAKE_GPU_CALL(n);
  *n = g->known ? 20 - k : 8;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetTpcMask(PhysicalGpuHandle gpu, uint32_t* n) {
  FAKE_GPU_CALL(n);
  *n = g->known ? 0xFFFFFu : 0xFFu;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetShaderPipeCount(PhysicalGpuHandle gpu, uint32_t* n) {
  FAKE_GPU_CALL(n);
  *n = g->known ? 20 - k : 8;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetVbiosVersionString(PhysicalGpuHandle gpu, char* text) {
  FAKE_GPU_CALL(text);
  copyText(text, !g->known ? "90.00.01.00.01" : k ? "86.04.17.00.81" : "86.04.17.00.80",
           kShortStringSize);
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetMemoryVendor(PhysicalGpuHandle gpu, uint32_t* vendor) {
  FAKE_GPU_CALL(vendor);
  *vendor = g->known ? 10 - 4 * k : 42;
  return kOk;
}

// ---- live readings -------------------------------------------------------------------

NvStatus NVAPI_CALL Fake_GPU_GetAllClockFrequencies(PhysicalGpuHandle gpu, ClockFrequencies* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kClockFrequenciesVer, 8);
  if (st != kOk) return st;
  static const uint32_t kGpuKHz[4] = {1500500, 1607000, 1733000, 1822000};
  static const uint32_t kMemKHz[4] = {5005000, 5005000, 5005000, 5505000};
  if (rec->clockType > 3) return kInvalidArgument;
  const FakeGpu* g = gpuOf(s, gpu);
  const bool baseOrBoost = rec->clockType == 1 || rec->clockType == 2;
  if (s.kind == Kind::NoBoost && baseOrBoost) return kOk;  // no domain present
  const uint32_t k = spreadOf(s, gpu);
  rec->domain[kDomainGraphics] = {1, kGpuKHz[rec->clockType] + drift(s) * 1000 + k * 11000};
  if (g->known) rec->domain[kDomainMemory] = {1, kMemKHz[rec->clockType] + k * 22000};
  rec->domain[kDomainProcessor] = {1, 3000000};
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetCurrentPstate(PhysicalGpuHandle gpu, uint32_t* pstateId) {
  FAKE_GPU_CALL(pstateId);
  *pstateId = ((s.kind == Kind::Changing && (++gCalls & 1)) || k == 1) ? 8 : 0;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPstates20(PhysicalGpuHandle gpu, Pstates20* rec) {
  const Scenario s = currentScenario();
  if (!rec) return kInvalidArgument;
  bool v3 = rec->version == kPstates20Ver3;
  bool v1 = rec->version == kPstates20Ver1;
  if (!v3 && !v1) return kIncompatibleStructVersion;
  if (v3 && s.kind == Kind::OldPstate) return kIncompatibleStructVersion;
  NvStatus st = checkRecord(s, gpu, rec, rec->version);
  if (st != kOk) return st;
  if (!gpuOf(s, gpu)->known) return kNoImplementation;
  const uint32_t k = spreadOf(s, gpu);
  const int32_t ki = static_cast<int32_t>(k);
  rec->pstateCount = hostile(s) ? 40 : 2;
  rec->clockCount = hostile(s) ? 99 : 3;
  rec->baseVoltageCount = hostile(s) ? 77 : 1;
  Pstate20Entry& p0 = rec->pstates[0];
  p0.pstateId = 0;
  p0.clocks[0] = {kDomainGraphics, 1, 1, 100000 + 10000 * ki, -200000, 200000, 1607000 + 11000 * k,
                  0, 0, 0, 0};
  p0.clocks[1] = {kDomainMemory, 1, 1, 200000 + 20000 * ki, -500000, 500000, 5005000 + 22000 * k,
                  0, 0, 0, 0};
  p0.clocks[2] = {kDomainProcessor, 0, 0, 0, 0, 0, 3214000 + 11000 * k, 0, 0, 0, 0};
  p0.baseVoltages[0] = {0, 1, 1050000 + 10000 * k, 25000, 0, 100000};
  Pstate20Entry& p8 = rec->pstates[1];
  p8.pstateId = 8;
  p8.clocks[0] = {kDomainGraphics, 0, 0, 0, 0, 0, 139000 + 11000 * k, 0, 0, 0, 0};
  p8.clocks[1] = {kDomainMemory, 0, 0, 0, 0, 0, 405000 + 22000 * k, 0, 0, 0, 0};
  p8.clocks[2] = {1, 0, 0, 0, 0, 0, 708000, 0, 0, 0, 0};  // a video clock: no processor clock
  p8.baseVoltages[0] = {0, 0, 650000 + 10000 * k, 0, 0, 0};
  if (hostile(s)) {
    // Entries past the real ones name domains nobody reads.
    for (int i = 0; i < kMaxPstates; ++i) {
      if (i >= 2) {
        rec->pstates[i] = p8;
        rec->pstates[i].pstateId = static_cast<uint32_t>(i);
      }
      for (int c = 3; c < kMaxPstate20Clocks; ++c) rec->pstates[i].clocks[c].domainId = 99;
      for (int v = 1; v < kMaxPstate20BaseVoltages; ++v)
        rec->pstates[i].baseVoltages[v].domainId = 99;
    }
  }
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPstatesLegacy(PhysicalGpuHandle gpu, LegacyPstates* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kLegacyPstatesVer);
  if (st != kOk) return st;
  if (!gpuOf(s, gpu)->known) return kNoImplementation;
  const uint32_t k = spreadOf(s, gpu);
  rec->pstateCount = hostile(s) ? 40 : 2;
  rec->clockCount = hostile(s) ? 99 : 3;
  rec->voltageCount = hostile(s) ? 77 : 1;
  LegacyPstateEntry& p0 = rec->pstates[0];
  p0.pstateId = 0;
  p0.clocks[0] = {kDomainGraphics, 1, 1607000 + 11000 * k};
  p0.clocks[1] = {kDomainMemory, 1, 5005000 + 22000 * k};
  p0.clocks[2] = {kDomainProcessor, 1, 3214000 + 11000 * k};
  p0.voltages[0] = {0, 1, 1062 + 10 * k};
  LegacyPstateEntry& p8 = rec->pstates[1];
  p8.pstateId = 8;
  p8.clocks[0] = {kDomainGraphics, 1, 139000 + 11000 * k};
  p8.clocks[1] = {kDomainMemory, 1, 405000 + 22000 * k};
  p8.clocks[2] = {1, 1, 708000};
  p8.voltages[0] = {0, 1, 650 + 10 * k};
  if (hostile(s)) {
    for (int i = 0; i < kMaxPstates; ++i) {
      for (int c = 3; c < kMaxLegacyClocks; ++c) rec->pstates[i].clocks[c].domainId = 99;
      for (int v = 1; v < kMaxLegacyVoltages; ++v) rec->pstates[i].voltages[v].domainId = 99;
    }
  }
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetCurrentVoltage(PhysicalGpuHandle gpu, CoreVoltage* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kCoreVoltageVer);
  if (st != kOk) return st;
  rec->status = 0;
  rec->valueUV = 1043000 + drift(s) * 1000 + spreadOf(s, gpu) * 20000;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetVoltageDomains(PhysicalGpuHandle gpu, VoltageDomains* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kVoltageDomainsVer);
  if (st != kOk) return st;
  for (auto& e : rec->entries) e = {0xFF, 0};  // unused entries name no domain
  rec->entries[0] = {2, 900000};
  if (gpuOf(s, gpu)->known) rec->entries[1] = {0, 1031000 + spreadOf(s, gpu) * 20000};
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetTachReading(PhysicalGpuHandle gpu, uint32_t* rpm) {
  FAKE_GPU_CALL(rpm);
  if (!g->known) return kNoImplementation;
  *rpm = 1650 + drift(s) + 100 * k;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetCoolerSettings(PhysicalGpuHandle gpu, uint32_t coolerIndex,
                                               CoolerSettings* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kCoolerSettingsVer);
  if (st != kOk) return st;
  if (coolerIndex != kCoolerIndexAll) return kInvalidArgument;
  if (!gpuOf(s, gpu)->known) return kNoImplementation;
  uint32_t d = drift(s) + 7 * spreadOf(s, gpu);
  rec->count = hostile(s) ? 999 : 2;
  rec->cooler[0].type = kCoolerTypeFan;
  rec->cooler[0].currentLevel = 40 + d;
  rec->cooler[1].type = kCoolerTypeFan;
  rec->cooler[1].currentLevel = 45 + d;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPowerChannels(PhysicalGpuHandle gpu, PowerChannels* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kPowerChannelsVer);
  if (st != kOk) return st;
  const uint32_t k = spreadOf(s, gpu);
  rec->channelCount = hostile(s) ? 255 : 1;
  rec->channel[0].perCentMille = 45000 + drift(s) * 100 + k * 5000;
  rec->channel[0].milliWatts = 81000 + k * 9000;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPowerPoliciesInfo(PhysicalGpuHandle gpu, PowerPoliciesInfo* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kPowerPoliciesInfoVer);
  if (st != kOk) return st;
  rec->valid = 1;
  rec->policyCount = hostile(s) ? 255 : 1;
  PowerPolicyInfoEntry& p = rec->policy[0];
  const uint32_t k = spreadOf(s, gpu);
  p.policyId = gpuOf(s, gpu)->known ? kPolicyTotalGpuPower : 1;
  p.minPerCentMille = 50000 + k * 1000;
  p.minMilliWatts = 90000 + k * 1000;
  p.defaultPerCentMille = 100000 + k * 1000;
  p.defaultMilliWatts = 180000 + k * 1000;
  p.maxPerCentMille = 120000 + k * 1000;
  p.maxMilliWatts = 216000 + k * 1000;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPowerPoliciesStatus(PhysicalGpuHandle gpu, PowerPolicyStatus* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kPowerPolicyStatusVer);
  if (st != kOk) return st;
  if (s.kind == Kind::NoTarget) return kNoImplementation;
  const uint32_t k = spreadOf(s, gpu);
  rec->count = hostile(s) ? 255 : 1;
  rec->entry[0].perCentMille = 100000 - k * 10000;
  rec->entry[0].milliWatts = 180000 - k * 18000;
  return kOk;
}

// Both application queries: no GPU handle, a zero-filled table of 128 entries
// each carrying its version word.
NvStatus fillApps(const Scenario& s, ActiveApp* apps, uint32_t* count) {
  if (!gInitialized) return kApiNotInitialized;
  if (!apps || !count) return kInvalidArgument;
  for (int j = 0; j < kMaxActiveApps; ++j) {
    if (apps[j].version != kActiveAppVer) return kIncompatibleStructVersion;
    if (!zeroFrom(&apps[j], 4, sizeof(ActiveApp))) return kInvalidArgument;
  }
  apps[0].processId = 4242;
  copyText(apps[0].processName, "C:\\Games\\demo.exe", sizeof(apps[0].processName));
  apps[1].processId = 777;
  copyText(apps[1].processName, "spectrine.exe", sizeof(apps[1].processName));
  *count = 2;
  if (hostile(s)) {
    for (int j = 2; j < kMaxActiveApps; ++j) apps[j].processId = 1000u + static_cast<uint32_t>(j);
    *count = 500;
  }
  return kOk;
}

NvStatus NVAPI_CALL Fake_GetActiveApps(PhysicalGpuHandle gpu, uint32_t filter, ActiveApp* apps,
                                       uint32_t* count) {
  const Scenario s = currentScenario();
  if (gpu != nullptr || filter != kActiveAppFilter) return kInvalidArgument;
  if (s.kind == Kind::Unknown) return kNoImplementation;
  return fillApps(s, apps, count);
}

NvStatus NVAPI_CALL Fake_GetActiveAppsLegacy(PhysicalGpuHandle gpu, ActiveApp* apps, uint32_t* count) {
  const Scenario s = currentScenario();
  if (gpu != nullptr) return kInvalidArgument;
  NvStatus st = fillApps(s, apps, count);
  if (st == kOk && s.kind == Kind::Unknown) {
    apps[1] = ActiveApp{kActiveAppVer, 0, {}};
    *count = 1;
  }
  return st;
}

NvStatus NVAPI_CALL Fake_GPU_GetUsages(PhysicalGpuHandle gpu, Usages* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kUsagesVer);
  if (st != kOk) return st;
  uint32_t d = drift(s);
  const uint32_t k = spreadOf(s, gpu);
  rec->usage[0] = 1;  // the usages are valid
  rec->usage[kUsageGpu] = 37 + d + 10 * k;
  rec->usage[kUsageFrameBuffer] = 12 + 3 * k;
  rec->usage[kUsageVideoEngine] = 5 + k;
  return kOk;
}

// ---- monitor readers --------------------------------------------------------------------

constexpr uint32_t kFakePerfInfoWord = 0x00030001u;
uint32_t gPerfCalls = 0;  // the "changing" limit mask alternates with it

NvStatus NVAPI_CALL Fake_GPU_GetPerfPoliciesInfo(PhysicalGpuHandle gpu, PerfPoliciesInfo* rec) {
  const Scenario s = currentScenario();
  NvStatus st = checkRecord(s, gpu, rec, kPerfPoliciesInfoVer);
  if (st != kOk) return st;
  if (s.kind == Kind::Unknown) return kNoImplementation;
  rec->infoWord = kFakePerfInfoWord;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPerfPoliciesStatus(PhysicalGpuHandle gpu, PerfPoliciesStatus* rec) {
  const Scenario s = currentScenario();
  // Word 1 must carry the information query's word; the rest is zero.
  NvStatus st = checkRecord(s, gpu, rec, kPerfPoliciesStatusVer, 8);
  if (st != kOk) return st;
  if (s.kind == Kind::Unknown) return kNoImplementation;
  if (rec->infoWord != kFakePerfInfoWord) return kInvalidArgument;
  if (hostile(s))
    rec->limitMask = 0xFFFFFFFFu;
  else if (s.kind == Kind::Changing)
    rec->limitMask = (++gPerfCalls & 1) ? 0x8002u : 0x1u;
  else
    rec->limitMask = (s.kind == Kind::HotLimit || spreadOf(s, gpu) == 1) ? 0x2u : 0x5u;
  return kOk;
}

// Asked with a display handle: that of the GPU's own display. A null handle
// is the default display, as with the real driver.
NvStatus NVAPI_CALL Fake_GPU_GetMemoryInfo(DisplayHandle display, MemoryInfo* rec) {
  const Scenario s = currentScenario();
  if (!gInitialized) return kApiNotInitialized;
  int index = display == nullptr && displayCount(s) > 0 ? 0 : -1;
  for (int i = 0; i < displayCount(s); ++i)
    if (display == displayHandle(i)) index = i;
  if (index < 0) return kInvalidHandle;
  if (!rec) return kInvalidArgument;
  if (rec->version != kMemoryInfoVer) return kIncompatibleStructVersion;
  if (!zeroFrom(rec, 4, sizeof(*rec))) return kInvalidArgument;
  if (s.kind == Kind::Unknown) return kOk;  // the driver knows no figure: all 0
  if (s.kind == Kind::BigMemory) {
    rec->dedicatedKB = 50331648u;                  // 48 GB
    rec->availableDedicatedKB = 50000000u;
    rec->currentAvailableDedicatedKB = 46137344u;  // 44 GB: 8.33 % used
  } else {
    // A display's figures are those of the board that drives it.
    const uint32_t k = spreads(s) ? static_cast<uint32_t>(index) : 0;
    rec->dedicatedKB = 8388608u + k * 1048576u;
    rec->availableDedicatedKB = 8300000u;
    rec->currentAvailableDedicatedKB = 6291456u - k * 1048576u;  // 25 % (44.4 %) used
  }
  rec->systemKB = 111u;
  rec->sharedSystemKB = 222u;
  return kOk;
}

NvStatus NVAPI_CALL Fake_GPU_GetPstateClocks(PhysicalGpuHandle gpu, uint32_t pstateId,
                                             PstateClockTable* rec) {
  const Scenario s = currentScenario();
  if (!rec) return kInvalidArgument;
  if (rec->query != kPstateClocksQuery) return kInvalidArgument;
  rec->query = 0;  // everything but the version and the query word is zero
  NvStatus st = checkRecord(s, gpu, rec, kPstateClockTableVer);
  rec->query = kPstateClocksQuery;
  if (st != kOk) return st;
  if (!gpuOf(s, gpu)->known) return kNoImplementation;
  // Entry order: a video clock first, then the clocks the reader keeps.
  const uint32_t k = spreadOf(s, gpu);
  if (pstateId == 0) {
    rec->entries[0] = {1, 0, 708000, {}};
    rec->entries[1] = {kDomainGraphics, 0, 1607000 + 11000 * k, {}};
    rec->entries[2] = {kDomainMemory, 0, 5005000 + 22000 * k, {}};
    rec->entries[3] = {kDomainProcessor, 0, 3214000 + 11000 * k, {}};
    rec->entries[4] = {kDomainGraphics, 0, 999, {}};  // past the point where all three are known
  } else if (pstateId == 8) {
    rec->entries[0] = {kDomainGraphics, 0, 139000 + 11000 * k, {}};
    rec->entries[1] = {kDomainMemory, 0, 405000 + 22000 * k, {}};
    rec->entries[2] = {kDomainProcessor, 0, 0, {}};  // no processor clock
  } else {
    return kInvalidArgument;
  }
  return kOk;
}

}  // namespace

// ---- the export ------------------------------------------------------------------------

extern "C" __declspec(dllexport) void* NVAPI_CALL nvapi_QueryInterface(uint32_t id) {
  switch (id) {
#define FAKE_ANSWER(name, idValue, params, args) \
  case idValue:                                  \
    return reinterpret_cast<void*>(static_cast<PFN_##name>(&Fake_##name));
    NVAPI_INTERFACE_LIST(FAKE_ANSWER)
#undef FAKE_ANSWER
    default:
      return nullptr;
  }
}
