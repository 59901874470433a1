/*
 * Declares the binary records, constants and function-pointer types through which the program
 * talks to a display library bound at run time. The layouts must match the library byte for byte,
 * so static_assert lines pin the sizes and offsets of many records. A typical path is to create a
 * session, read the adapter count, fill an array of adapter records, and pass an adapterIndex from
 * it to the per-adapter calls. Those come in families, Overdrive 5, 6, N and 8 plus PMLog, with
 * records of their own. ADL_ENTRY_POINTS lists the entry names once, so one macro per group can
 * expand them into whatever the user needs.
 */
#pragma once
// Records and entry points of the AMD Display Library (ADL) as this program
// uses them. The library is loaded by name and every entry point is fetched
// with GetProcAddress; nothing here links against it.
//
// Calling conventions: the ADL entry points are plain C functions (__cdecl);
// the memory-allocation callback that ADL calls back is WINAPI (__stdcall).
//
// It lives with the AGS kit, which reaches ADL too; the back-end (gpumon/amd)
// and the fake library of the tests (tests/fakes/adl) include it from here,
// so every side agrees on every layout and the kit depends on nothing of the
// library that uses it.
//
// Every ADL call returns an int status: 0 is success, anything else failure.

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Matters in 32-bit builds, where a mismatch between caller and callee would unbalance the stack.
// On x64 Windows the compiler accepts the keyword and ignores it.
#define ADL_CALL __cdecl

// Compare a status with this value rather than testing for ADL_ERR, because other nonzero codes
// count as failure too.
constexpr int ADL_OK = 0;
// One failure code among several; a fake or wrapper can return it when no finer reason is needed.
constexpr int ADL_ERR = -1;

// Sizes of ADL's fixed text fields.
constexpr int ADL_MAX_PATH = 256;

// The second-generation calls (ADL2_*) take a context made by
// ADL2_Main_Control_Create.
typedef void* AdlContext;

// Memory handed out by ADL (lists it returns) is allocated through this
// callback; the caller frees it with the matching heap release.
typedef void*(WINAPI* AdlAllocCallback)(int size);

// ---------------------------------------------------------------------------
// Adapter information, one record per ADL adapter (several per GPU: one for
// each output). The caller sets `size` of every record before the call.
struct AdlAdapterInfo {
  // Also the stride of the array: the caller passes one buffer holding count records, and record i
  // starts at i x 1,572.
  int size;                           // 0: 1,572
  // The handle for the per-adapter calls. It is a value given by the driver and need not equal the
  // record's position in the array.
  int adapterIndex;                   // 4
  // The vendor digits start at character 8 and the device digits at 17: "PCI_VEN_" takes 8
  // characters, then four digits and "&DEV_" take 9 more. ags.cpp relies on these two positions.
  char udid[ADL_MAX_PATH];            // 8: "PCI_VEN_vvvv&DEV_dddd&SUBSYS_ssssSSSS&REV_rr..."
  // Shared by the records that belong to one GPU, which makes it the key for folding several
  // outputs into one device.
  int busNumber;                      // 264
  int deviceNumber;                   // 268
  int functionNumber;                 // 272
  int vendorId;                       // 276
  // May fill the whole field without a terminating zero, so copy it and terminate the copy before
  // using string functions. The same holds for the other text fields of the record.
  char adapterName[ADL_MAX_PATH];     // 280
  char displayName[ADL_MAX_PATH];     // 536
  int present;                        // 792
  int exist;                          // 796: 0 when the adapter is not there
  char driverPath[ADL_MAX_PATH];      // 800
  char driverPathExt[ADL_MAX_PATH];   // 1056: class-key suffix "{GUID}\\0000"
  char pnpString[ADL_MAX_PATH];       // 1312: "PCI\\VEN_...&DEV_...&SUBSYS_...&REV_.."
  int osDisplayIndex;                 // 1568
};
// A changed or reordered field would shift the fields after it in every record the library fills,
// so the build stops here instead of reading wrong data at run time.
static_assert(sizeof(AdlAdapterInfo) == 1572, "ADL adapter record is 1,572 bytes");
static_assert(offsetof(AdlAdapterInfo, exist) == 796, "iExist at 796");
static_assert(offsetof(AdlAdapterInfo, pnpString) == 1312, "PNP string at 1312");

// Has no size field, so the library cannot detect a wrong layout. The text is 256 bytes, a
// multiple of 8, so memoryBandwidth falls at offset 264 without padding and the record is 272
// bytes.
struct AdlMemoryInfo {
  long long memorySize;               // bytes
  char memoryType[ADL_MAX_PATH];
  long long memoryBandwidth;          // MB/s
};

// Three text fields in a row, 768 bytes in all, with no size field for the library to check.
struct AdlBiosInfo {
  char partNumber[ADL_MAX_PATH];
  char version[ADL_MAX_PATH];
  char date[ADL_MAX_PATH];
};

// ---------------------------------------------------------------------------
// Overdrive 5
struct AdlTemperature {
  // Set by the caller before the call, like the size fields of the other Overdrive 5 records, so
  // that the library knows which layout it is given.
  int size;                           // 8
  // Divide by 1,000 for degrees: 65000 is 65 degrees C.
  int temperature;                    // milli-degrees C
};

// These two values select the unit of a fan reading, in Overdrive 5 through AdlFanSpeedValue and
// in Overdrive 6 through AdlOd6FanSpeedInfo.
constexpr int ADL_FAN_SPEED_TYPE_PERCENT = 1;
constexpr int ADL_FAN_SPEED_TYPE_RPM = 2;

// One number field serves both units, so fanSpeed means nothing without speedType: 50 is half
// speed under type 1 but 50 turns a minute under type 2.
struct AdlFanSpeedValue {
  int size;                           // 16
  int speedType;                      // ADL_FAN_SPEED_TYPE_*
  int fanSpeed;                       // percent or RPM
  int flags;
};

// Ten ints, filled by both the ADL and the ADL2 form of the Overdrive 5 activity call, so one
// reader can serve either.
struct AdlPmActivity {
  int size;                           // 40
  // Divide by 100 for MHz: 85000 is 850 MHz. The other clocks marked 10 kHz in these records scale
  // the same way.
  int engineClock;                    // 10 kHz
  int memoryClock;                    // 10 kHz
  int vddc;                           // mV
  int activityPercent;
  int currentPerformanceLevel;
  int currentBusSpeed;
  int currentBusLanes;
  int maximumBusLanes;
  int reserved;
};
static_assert(sizeof(AdlPmActivity) == 40, "activity record is 40 bytes");

// Limits without a default value, 12 bytes. OverdriveN has its own 16-byte range, and the two
// cannot be exchanged inside a record.
struct AdlRange {
  int min;
  int max;
  int step;
};

// Five ints and three 12-byte ranges: 20 + 36 = 56 bytes.
struct AdlOd5Parameters {
  int size;                           // 56
  // Needed before the levels can be read, since it gives the count from which the buffer for
  // AdlOd5PerformanceLevels is sized.
  int numberOfPerformanceLevels;
  int activityReportingSupported;
  int discretePerformanceLevels;
  int reserved;
  AdlRange engineClock;
  AdlRange memoryClock;
  AdlRange vddc;
};
static_assert(sizeof(AdlOd5Parameters) == 56, "Overdrive 5 parameters are 56 bytes");

// Exactly 12 bytes, the stride used in the size formula of the list below; a field added here
// would break that formula.
struct AdlOd5PerformanceLevel {
  int engineClock;                    // 10 kHz
  int memoryClock;                    // 10 kHz
  int vddc;                           // mV
};

// Followed in memory by the levels; size = count x 12 + 8.
struct AdlOd5PerformanceLevels {
  // Covers the header and all the levels, not sizeof of this struct, which counts one level only.
  // Three levels need 3 x 12 + 8 = 44 bytes, while sizeof gives 20.
  int size;
  int reserved;
  // Declared with one element but used as the start of a longer array, so the caller must allocate
  // the full size and never copy the list by plain struct assignment.
  AdlOd5PerformanceLevel levels[1];
};

// Shared by the Overdrive 5 and Overdrive 6 power-control calls; a layout change for one family
// would break the other.
struct AdlPowerControlInfo {
  int minValue;
  int maxValue;
  int stepValue;
  int extValue;
  int extMask;
};

// ---------------------------------------------------------------------------
// Overdrive 6
struct AdlOd6FanSpeedInfo {
  // Unlike the Overdrive 5 fan record, this one has separate fields for percent and RPM, so a
  // reader must take the field that matches the type.
  int speedType;                      // in: ADL_FAN_SPEED_TYPE_*
  int fanSpeedPercent;
  int fanSpeedRpm;
  int extValue;
  int extMask;
};
static_assert(sizeof(AdlOd6FanSpeedInfo) == 20, "Overdrive 6 fan record is 20 bytes");

// Takes the place of the Overdrive 5 activity record but has no size field and no voltage, so the
// two layouts cannot be swapped although many field names agree.
struct AdlOd6CurrentStatus {
  int engineClock;                    // 10 kHz
  int memoryClock;                    // 10 kHz
  int activityPercent;
  int currentPerformanceLevel;
  int currentBusSpeed;
  int currentBusLanes;
  int maximumBusLanes;
  int extValue;
  int extMask;
};

// Gives the fan limits in both units, so a percentage and an RPM value each have a range of their
// own to be checked against.
struct AdlOd6ThermalControllerCaps {
  int capabilities;
  int fanMinPercent;
  int fanMaxPercent;
  int fanMinRpm;
  int fanMaxRpm;
  int extValue;
  int extMask;
};

// Carries the level count and the clock ranges, 44 bytes in all, with no size field.
struct AdlOd6Capabilities {
  int capabilities;
  int supportedStates;
  int numberOfPerformanceLevels;
  AdlRange engineClock;
  AdlRange memoryClock;
  int extValue;
  int extMask;
};

// Two ints, 8 bytes, without the voltage that the Overdrive 5 level has, so the strides of the two
// lists differ.
struct AdlOd6PerformanceLevel {
  int engineClock;
  int memoryClock;
};

// A variable-length record with no size field: a 12-byte header and 8 bytes per level, so two
// levels take 28 bytes. The library is not told how large the buffer is, so the caller must
// reserve enough room beforehand.
struct AdlOd6StateInfo {
  int numberOfPerformanceLevels;
  int extValue;
  int extMask;
  AdlOd6PerformanceLevel levels[1];
};

// ---------------------------------------------------------------------------
// OverdriveN (Overdrive 7)
struct AdlOdnRange {
  // The first three fields match AdlRange, and the default makes it 16 bytes.
  int min;
  int max;
  int step;
  int defaultValue;
};

struct AdlOdnCapabilities {
  // An upper bound, useful for sizing the level buffers before the clock calls below.
  int maximumNumberOfPerformanceLevels;
  AdlOdnRange engineClock;
  AdlOdnRange memoryClock;
  AdlOdnRange svddc;
  AdlOdnRange powerTuneTemperature;
  // The offset follows from one int and four 16-byte ranges before it: 4 + 4 x 16 = 68. The
  // assertion below guards it separately, because swapping two ranges would leave the total size
  // unchanged.
  AdlOdnRange power;                  // bytes 68..83: PowerTune range
  AdlOdnRange fanSpeed;
  AdlOdnRange fanTemperature;
  AdlOdnRange memoryVoltage;
  AdlOdnRange minimumPerformanceClock;
  AdlOdnRange reserved;
};
static_assert(sizeof(AdlOdnCapabilities) == 164, "OverdriveN capabilities are 164 bytes");
static_assert(offsetof(AdlOdnCapabilities, power) == 68, "power range at 68");

// Also 12 bytes like the Overdrive 5 level, but the fields differ: the second int here is the
// voltage, not the memory clock.
struct AdlOdnPerformanceLevel {
  int clock;                          // 10 kHz
  int vddc;                           // mV
  int enabled;
};

// Followed in memory by `numberOfPerformanceLevels` levels.
struct AdlOdnPerformanceLevels {
  // Header plus levels: eight levels take 12 + 8 x 12 = 108 bytes. As sizeof counts one level
  // only, it is too small for a longer list.
  int size;                           // bytes of the whole record
  int mode;
  // Set it together with size, since both describe the same buffer and must agree.
  int numberOfPerformanceLevels;
  AdlOdnPerformanceLevel levels[1];
};
static_assert(offsetof(AdlOdnPerformanceLevels, levels) == 12, "levels follow three words");

// Passed to both the Get and the Set call. Reading the record first and changing single fields
// keeps the remaining settings as they were.
struct AdlOdnFanControl {
  int mode;
  int fanControlMode;
  int currentFanSpeedMode;
  int currentFanSpeed;                // RPM
  // Serves as the base for a percentage: a current speed of 1500 against 3000 is 50 %. Check for
  // zero before dividing.
  int targetFanSpeed;                 // RPM at 100 %
  int targetTemperature;
  int minPerformanceClock;
  int minFanLimit;
};
static_assert(sizeof(AdlOdnFanControl) == 32, "OverdriveN fan record is 32 bytes");

// Used for reading and writing alike, so the same read, change and write order as for the fan
// record keeps the other fields intact.
struct AdlOdnPowerLimit {
  int mode;
  int tdpLimit;
  int maxOperatingTemperature;
};

// Eighteen ints without a size field; the assertion below is the only check that the layout is
// complete.
struct AdlOdnPerformanceStatus {
  int coreClock;                      // 10 kHz
  int memoryClock;                    // 10 kHz
  int dcefClock;
  int gfxClock;
  int uvdClock;
  int vceClock;
  int gpuActivityPercent;
  int currentCorePerformanceLevel;
  int currentMemoryPerformanceLevel;
  int currentDcefPerformanceLevel;
  int currentGfxPerformanceLevel;
  int uvdPerformanceLevel;
  int vcePerformanceLevel;
  int currentBusSpeed;
  int currentBusLanes;
  int maximumBusLanes;
  int vddc;                           // mV
  int vddci;
};
static_assert(sizeof(AdlOdnPerformanceStatus) == 72, "OverdriveN status is 72 bytes");

// Passed as temperatureType to ADL2_OverdriveN_Temperature_Get, whose result is in thousandths of
// a degree.
constexpr int ADL_ODN_TEMPERATURE_TYPE_CORE = 1;

// ---------------------------------------------------------------------------
// Overdrive 8
constexpr int ADL_OD8_MAX_ITEMS = 29;

// Describes the limits and default of one setting; the current value comes from a separate call.
struct AdlOd8InitItem {
  int featureId;
  int minValue;
  int maxValue;
  int defaultValue;
};

// Fixed-size form, 8 + 29 x 16 = 472 bytes. The X2 call returns the same items as an allocated
// list instead, whose count need not stop at 29.
struct AdlOd8InitSetting {
  int count;
  int capabilities;
  AdlOd8InitItem items[ADL_OD8_MAX_ITEMS];
};

// Values are plain ints matched to the init items by index, so item 5 here belongs to item 5 of
// the init record.
struct AdlOd8CurrentSetting {
  int count;
  int values[ADL_OD8_MAX_ITEMS];
};

// An item of the value list that ADL2_Overdrive8_Current_SettingX2_Get hands
// out is one int; the list of ADL2_Overdrive8_Init_SettingX2_Get holds
// AdlOd8InitItem entries. Both lists come from the allocation callback.

struct AdlOd8SetSetting {
  int count;
  struct {
    // Marks the items that the call is to apply; zero-fill the record first so that untouched
    // settings are not requested by accident.
    int requested;
    // Asks for the default of this item instead of the value given below.
    int reset;
    int value;
  } items[ADL_OD8_MAX_ITEMS];
};

// The fixed length of the sensor table. The library writes the whole table, so a shorter array
// would be overrun.
constexpr int ADL_PMLOG_MAX_SENSORS = 256;

// Each value is an index into AdlPmLogData::sensors, not a running number, so the gaps must stay.
// The edge temperature, for example, is sensors[8].
enum AdlPmLogSensor {
  ADL_PMLOG_CLK_GFXCLK = 1,           // MHz
  ADL_PMLOG_CLK_MEMCLK = 2,           // MHz
  ADL_PMLOG_TEMPERATURE_EDGE = 8,     // degrees C
  ADL_PMLOG_TEMPERATURE_MEM = 9,
  ADL_PMLOG_FAN_RPM = 14,
  ADL_PMLOG_FAN_PERCENTAGE = 15,
  ADL_PMLOG_SOC_POWER = 17,           // W
  ADL_PMLOG_INFO_ACTIVITY_GFX = 19,   // percent
  ADL_PMLOG_INFO_ACTIVITY_MEM = 20,   // percent
  ADL_PMLOG_GFX_VOLTAGE = 21,         // mV
  ADL_PMLOG_ASIC_POWER = 23,          // W
  ADL_PMLOG_TEMPERATURE_HOTSPOT = 27,
};

struct AdlPmLogSensorValue {
  // Test this before using value: a zero reading is valid data only when the sensor is supported.
  int supported;
  int value;
};

struct AdlPmLogData {
  int size;
  // 256 pairs of 8 bytes after the 4-byte size give 2,052 bytes; sensor 8 starts at 4 + 8 x 8 =
  // 68.
  AdlPmLogSensorValue sensors[ADL_PMLOG_MAX_SENSORS];
};
static_assert(sizeof(AdlPmLogData) == 2052, "PMLog record is 2,052 bytes");

// ---------------------------------------------------------------------------
// Records that only the AGS kit reads.
struct AdlGraphicCoreInfo {
  int generation;
  int numComputeUnits;
  int numProcessingElementsPerCu;
  int numSimds;
  int numRops;
  // Keeps the record at 16 ints, 64 bytes, although only the first five are named. Removing it
  // would let the library write past the end of the caller's variable.
  int reserved[11];
};

// ---------------------------------------------------------------------------
// Entry-point signatures. One typedef per entry point, named AdlFn_<name>.
typedef int(ADL_CALL* AdlFn_ADL_Main_Control_Create)(AdlAllocCallback, int enumConnectedAdapters);
// Takes no context because the first-generation session belongs to the whole process. Call it once
// for each create that succeeded.
typedef int(ADL_CALL* AdlFn_ADL_Main_Control_Destroy)();
typedef int(ADL_CALL* AdlFn_ADL_Main_Control_Refresh)();
typedef int(ADL_CALL* AdlFn_ADL_Adapter_NumberOfAdapters_Get)(int* count);
// bytes is the size of the whole array, not of one record: three adapters give 3 x 1,572 = 4,716.
typedef int(ADL_CALL* AdlFn_ADL_Adapter_AdapterInfo_Get)(AdlAdapterInfo* info, int bytes);
typedef int(ADL_CALL* AdlFn_ADL_Adapter_Active_Get)(int adapter, int* active);
// version reports the Overdrive generation, which tells the caller which family of calls and
// records suits the adapter.
typedef int(ADL_CALL* AdlFn_ADL_Overdrive_Caps)(int adapter, int* supported, int* enabled,
                                                int* version);
// Success is reported by the status and the session by the out-parameter; ags.cpp requires both
// before it uses the context.
typedef int(ADL_CALL* AdlFn_ADL2_Main_Control_Create)(AdlAllocCallback, int enumConnectedAdapters,
                                                      AdlContext* context);
typedef int(ADL_CALL* AdlFn_ADL2_Main_Control_Destroy)(AdlContext context);

typedef int(ADL_CALL* AdlFn_ADL_Adapter_MemoryInfo_Get)(int adapter, AdlMemoryInfo* info);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive5_Temperature_Get)(int adapter, int thermalController,
                                                            AdlTemperature* temperature);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive5_FanSpeed_Get)(int adapter, int thermalController,
                                                         AdlFanSpeedValue* speed);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive5_ODParameters_Get)(int adapter,
                                                             AdlOd5Parameters* parameters);
// A nonzero defaultLevels asks for the default levels, zero for the current ones. The size field
// of the buffer must be set first.
typedef int(ADL_CALL* AdlFn_ADL_Overdrive5_ODPerformanceLevels_Get)(
    int adapter, int defaultLevels, AdlOd5PerformanceLevels* levels);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive5_ODPerformanceLevels_Set)(
    int adapter, AdlOd5PerformanceLevels* levels);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive5_CurrentActivity_Get)(int adapter,
                                                                AdlPmActivity* activity);
typedef int(ADL_CALL* AdlFn_ADL2_Overdrive5_CurrentActivity_Get)(AdlContext, int adapter,
                                                                 AdlPmActivity* activity);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive5_PowerControlInfo_Get)(int adapter,
                                                                 AdlPowerControlInfo* info);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_FanSpeed_Get)(int adapter, AdlOd6FanSpeedInfo* info);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_ThermalController_Caps)(
    int adapter, AdlOd6ThermalControllerCaps* caps);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_Temperature_Get)(int adapter, int* milliDegrees);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_Capabilities_Get)(int adapter,
                                                             AdlOd6Capabilities* caps);
// stateType selects which set of levels is returned; the caller provides the room for them behind
// the header.
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_StateInfo_Get)(int adapter, int stateType,
                                                          AdlOd6StateInfo* info);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_CurrentStatus_Get)(int adapter,
                                                              AdlOd6CurrentStatus* status);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_PowerControl_Caps)(int adapter, int* supported);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_PowerControlInfo_Get)(int adapter,
                                                                 AdlPowerControlInfo* info);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_PowerControl_Get)(int adapter, int* current,
                                                             int* defaultValue);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_FanSpeed_Set)(int adapter, AdlOd6FanSpeedInfo* info);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_State_Set)(int adapter, int stateType,
                                                      AdlOd6StateInfo* info);
typedef int(ADL_CALL* AdlFn_ADL_Overdrive6_PowerControl_Set)(int adapter, int value);
typedef int(ADL_CALL* AdlFn_ADL2_Overdrive_Caps)(AdlContext, int adapter, int* supported,
                                                 int* enabled, int* version);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_Capabilities_Get)(AdlContext, int adapter,
                                                              AdlOdnCapabilities* caps);
// The system-clock and memory-clock calls share one record type, so nothing but the chosen
// function tells which clock a list holds.
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_SystemClocks_Get)(AdlContext, int adapter,
                                                              AdlOdnPerformanceLevels* levels);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_SystemClocks_Set)(AdlContext, int adapter,
                                                              AdlOdnPerformanceLevels* levels);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_MemoryClocks_Get)(AdlContext, int adapter,
                                                              AdlOdnPerformanceLevels* levels);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_MemoryClocks_Set)(AdlContext, int adapter,
                                                              AdlOdnPerformanceLevels* levels);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_FanControl_Get)(AdlContext, int adapter,
                                                            AdlOdnFanControl* fan);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_FanControl_Set)(AdlContext, int adapter,
                                                            AdlOdnFanControl* fan);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_PowerLimit_Get)(AdlContext, int adapter,
                                                            AdlOdnPowerLimit* limit);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_PowerLimit_Set)(AdlContext, int adapter,
                                                            AdlOdnPowerLimit* limit);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_Temperature_Get)(AdlContext, int adapter,
                                                             int temperatureType,
                                                             int* milliDegrees);
typedef int(ADL_CALL* AdlFn_ADL2_OverdriveN_PerformanceStatus_Get)(
    AdlContext, int adapter, AdlOdnPerformanceStatus* status);
typedef int(ADL_CALL* AdlFn_ADL2_Adapter_Active_Get)(AdlContext, int adapter, int* active);
typedef int(ADL_CALL* AdlFn_ADL2_Adapter_NumberOfAdapters_Get)(AdlContext, int* count);
// Same buffer rules as the first-generation call, with the session context put in front.
typedef int(ADL_CALL* AdlFn_ADL2_Adapter_AdapterInfo_Get)(AdlContext, AdlAdapterInfo* info,
                                                          int bytes);
typedef int(ADL_CALL* AdlFn_ADL2_Adapter_VideoBiosInfo_Get)(AdlContext, int adapter,
                                                            AdlBiosInfo* bios);
typedef int(ADL_CALL* AdlFn_ADL_AdapterX2_Caps)(int adapter, int* caps);
// Reads one integer value from the adapter's driver settings in the registry, selected by subKey
// and keyName.
typedef int(ADL_CALL* AdlFn_ADL2_Adapter_RegValueInt_Get)(AdlContext, int adapter,
                                                          int driverPathOption,
                                                          const char* subKey,
                                                          const char* keyName, int* value);
typedef int(ADL_CALL* AdlFn_ADL2_Overdrive8_Init_Setting_Get)(AdlContext, int adapter,
                                                              AdlOd8InitSetting* setting);
typedef int(ADL_CALL* AdlFn_ADL2_Overdrive8_Current_Setting_Get)(AdlContext, int adapter,
                                                                 AdlOd8CurrentSetting* setting);
// Takes the requested changes in setting and reports the resulting values through current, so both
// records must be supplied.
typedef int(ADL_CALL* AdlFn_ADL2_Overdrive8_Setting_Set)(AdlContext, int adapter,
                                                         AdlOd8SetSetting* setting,
                                                         AdlOd8CurrentSetting* current);
typedef int(ADL_CALL* AdlFn_ADL2_New_QueryPMLogData_Get)(AdlContext, int adapter,
                                                         AdlPmLogData* data);
// The library allocates the list and stores its address in *list. The caller owns it afterwards
// and must walk no more than count entries.
typedef int(ADL_CALL* AdlFn_ADL2_Overdrive8_Init_SettingX2_Get)(AdlContext, int adapter,
                                                                int* capabilities, int* count,
                                                                AdlOd8InitItem** list);
typedef int(ADL_CALL* AdlFn_ADL2_Overdrive8_Current_SettingX2_Get)(AdlContext, int adapter,
                                                                   int* count, int** list);

// Used only by the AGS kit.
typedef int(ADL_CALL* AdlFn_ADL2_Adapter_Graphic_Core_Info_Get)(AdlContext, int adapter,
                                                                AdlGraphicCoreInfo* info);
// Delivers whole MHz, unlike the Overdrive records, whose clocks are in units of 10 kHz.
typedef int(ADL_CALL* AdlFn_ADL2_Adapter_ObservedClockInfo_Get)(AdlContext, int adapter,
                                                                int* coreClockMhz,
                                                                int* memoryClockMhz);

// ---------------------------------------------------------------------------
// The entry points the back-end binds, in the order it fetches them.
// ADL_REQUIRED: a missing one ends the initialisation.
// ADL_CONTROL2: the ADL2 context entries, fetched right after.
// ADL_OPTIONAL: fetched after ADL_Main_Control_Create succeeded; a missing one
//               disables only the readers that need it.
#define ADL_ENTRY_POINTS(REQUIRED, CONTROL2, OPTIONAL)        \
  REQUIRED(ADL_Main_Control_Create)                           \
  REQUIRED(ADL_Main_Control_Destroy)                          \
  REQUIRED(ADL_Main_Control_Refresh)                          \
  REQUIRED(ADL_Adapter_NumberOfAdapters_Get)                  \
  REQUIRED(ADL_Adapter_AdapterInfo_Get)                       \
  REQUIRED(ADL_Adapter_Active_Get)                            \
  REQUIRED(ADL_Overdrive_Caps)                                \
  CONTROL2(ADL2_Main_Control_Create)                          \
  CONTROL2(ADL2_Main_Control_Destroy)                         \
  OPTIONAL(ADL_Adapter_MemoryInfo_Get)                        \
  OPTIONAL(ADL_Overdrive5_Temperature_Get)                    \
  OPTIONAL(ADL_Overdrive5_FanSpeed_Get)                       \
  OPTIONAL(ADL_Overdrive5_ODParameters_Get)                   \
  OPTIONAL(ADL_Overdrive5_ODPerformanceLevels_Get)            \
  OPTIONAL(ADL_Overdrive5_ODPerformanceLevels_Set)            \
  OPTIONAL(ADL_Overdrive5_CurrentActivity_Get)                \
  OPTIONAL(ADL2_Overdrive5_CurrentActivity_Get)               \
  OPTIONAL(ADL_Overdrive5_PowerControlInfo_Get)               \
  OPTIONAL(ADL_Overdrive6_FanSpeed_Get)                       \
  OPTIONAL(ADL_Overdrive6_ThermalController_Caps)             \
  OPTIONAL(ADL_Overdrive6_Temperature_Get)                    \
  OPTIONAL(ADL_Overdrive6_Capabilities_Get)                   \
  OPTIONAL(ADL_Overdrive6_StateInfo_Get)                      \
  OPTIONAL(ADL_Overdrive6_CurrentStatus_Get)                  \
  OPTIONAL(ADL_Overdrive6_PowerControl_Caps)                  \
  OPTIONAL(ADL_Overdrive6_PowerControlInfo_Get)               \
  OPTIONAL(ADL_Overdrive6_PowerControl_Get)                   \
  OPTIONAL(ADL_Overdrive6_FanSpeed_Set)                       \
  OPTIONAL(ADL_Overdrive6_State_Set)                          \
  OPTIONAL(ADL_Overdrive6_PowerControl_Set)                   \
  OPTIONAL(ADL2_Overdrive_Caps)                               \
  OPTIONAL(ADL2_OverdriveN_Capabilities_Get)                  \
  OPTIONAL(ADL2_OverdriveN_SystemClocks_Get)                  \
  OPTIONAL(ADL2_OverdriveN_SystemClocks_Set)                  \
  OPTIONAL(ADL2_OverdriveN_MemoryClocks_Get)                  \
  OPTIONAL(ADL2_OverdriveN_MemoryClocks_Set)                  \
  OPTIONAL(ADL2_OverdriveN_FanControl_Get)                    \
  OPTIONAL(ADL2_OverdriveN_FanControl_Set)                    \
  OPTIONAL(ADL2_OverdriveN_PowerLimit_Get)                    \
  OPTIONAL(ADL2_OverdriveN_PowerLimit_Set)                    \
  OPTIONAL(ADL2_OverdriveN_Temperature_Get)                   \
  OPTIONAL(ADL2_OverdriveN_PerformanceStatus_Get)             \
  OPTIONAL(ADL2_Adapter_Active_Get)                           \
  OPTIONAL(ADL2_Adapter_NumberOfAdapters_Get)                 \
  OPTIONAL(ADL2_Adapter_AdapterInfo_Get)                      \
  OPTIONAL(ADL2_Adapter_VideoBiosInfo_Get)                    \
  OPTIONAL(ADL_AdapterX2_Caps)                                \
  OPTIONAL(ADL2_Adapter_RegValueInt_Get)                      \
  OPTIONAL(ADL2_Overdrive8_Init_Setting_Get)                  \
  OPTIONAL(ADL2_Overdrive8_Current_Setting_Get)               \
  OPTIONAL(ADL2_Overdrive8_Setting_Set)                       \
  OPTIONAL(ADL2_New_QueryPMLogData_Get)                       \
  OPTIONAL(ADL2_Overdrive8_Init_SettingX2_Get)                \
  OPTIONAL(ADL2_Overdrive8_Current_SettingX2_Get)
