#pragma once
// Test-only exports of the fake ADL library (atiadlxx.dll / atiadlxy.dll).
//
// Scenarios, read from the environment at every call, so a test can switch
// them with SetEnvironmentVariableA between two initialisations:
//   FAKE_ADL_OD=5|6|7|8       Overdrive version reported (default 7)
//   FAKE_ADL_POWERTUNE=0      no PowerTune (Overdrive 5 and 6)
//   FAKE_ADL_NO_ADL2=1        ADL2_Main_Control_Create fails
//   FAKE_ADL_FAIL=<name>      that entry point returns -1 and writes nothing
//   FAKE_ADL_ADAPTERS=<n>     adapter count reported (default 4: see below)
//   FAKE_ADL_ODN_LEVELS=<n>   OverdriveN performance-level count (default 4)
//   FAKE_ADL_OD5_LEVELS=<n>   Overdrive 5 performance-level count (default 3)
//   FAKE_ADL_OD8_COUNT=<n>    count the Overdrive 8 X2 lists report (default 29)
//   FAKE_ADL_PMLOG_NO_RPM=1   PMLog fan-RPM sensor unsupported
//   FAKE_ADL_LONG_TEXTS=1     every adapter text is 255 characters long
//   FAKE_ADL_SPREAD=1         every live reading of GPU g differs from GPU A's
//                             by a step of g: fans (+5 % and +100 RPM), clocks
//                             (+10 MHz core, +20 MHz memory; Overdrive 8 memory
//                             +10 MHz), voltages (+10 mV), PowerTune current
//                             and TDP limit (+1), Overdrive 8 temperatures,
//                             powers and activities (memory +1 degree, hotspot
//                             +1, SOC +1 W, ASIC +10 W, graphics activity -10,
//                             memory activity +3); the GPU temperature and
//                             activity differ by g in every scenario
//   FAKE_ADL_IDENTICAL=1      GPUs B and C are identical boards to GPU A (its
//                             PCI ids), on their own buses, and C exists
//
// Adapters: 0 and 1 are two outputs of GPU A (bus 3, 0x1002:0x67DF), 2 is
// GPU B (bus 5, 0x1002:0x68F9, subsystem 0x1787:0x2126), 3 is GPU C (bus 7,
// 0x1002:0x6798) whose adapter does not exist.

#define FAKE_ADL_CALL __cdecl

struct FakeAdlCounters {
  int mainCreate;    // successful ADL_Main_Control_Create
  int mainDestroy;
  int adl2Create;    // successful ADL2_Main_Control_Create
  int adl2Destroy;
  int adl2Live;      // ADL2 contexts not destroyed yet
};

typedef void(FAKE_ADL_CALL* FakeAdl_GetCounters_Fn)(FakeAdlCounters* counters);
typedef int(FAKE_ADL_CALL* FakeAdl_CallCount_Fn)(const char* entryPoint);
typedef void(FAKE_ADL_CALL* FakeAdl_Reset_Fn)();
typedef int(FAKE_ADL_CALL* FakeAdl_LastInfoBytes_Fn)();
