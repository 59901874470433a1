#pragma once
// The monitoring thread and its table of readings, one GpuMonitorRecord per
// GPU of the library's list.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "GpuInfo.h" // PstateReading

struct MinMaxReading {
  float current; // degrees C; 0 = never read
  float minimum; // 1000.0 until a reading
  float maximum; // 0.0 until a reading
};

struct MonitorActiveApp {
  char name[256];
  int32_t pid;
};

constexpr int kMaxMonitorApps = 128;

struct GpuMonitorRecord {
  bool temperatureAvailable;
  int32_t vendorId, deviceId, subsystemVendorId, subsystemDeviceId, revision;
  char name[128];          // board name shown in the view
  char codename[128];
  char memoryVendor[128];  // NVIDIA
  char brand[128];         // NVIDIA
  int32_t busId;
  char boardVendor[128];
  char driverVersion[128];
  char nvDriverBranch[128];
  char operatingSystem[128];
  bool radeonSoftwareEdition;
  char radeonSoftwareEditionText[128];
  char catalystVersion[128];
  char releaseVersion[128];
  char driverDate[128];
  char biosVersion[128];
  int32_t memorySizeMB;
  MinMaxReading gpuTemp, pcbTemp, memoryTemp, vrmTemp, hotspotTemp;
  int32_t memoryBusWidth; // bits
  char memoryLocation[128];
  char memoryType[128];
  int32_t shaderCores, rops, textureUnits, vertexPipes, pixelPipes;
  int32_t tpcCount, tpcMask, smCount, spCount; // NVIDIA
  int32_t tdpW;
  uint32_t pstateCount;
  PstateReading* pstates; // pstateCount entries, owned
  int32_t currentPstateId;
  float currentPstateGpuMHz, currentPstateMemoryMHz, currentPstateProcessorMHz,
      currentPstateVoltageV;
  float currentGpuClockMHz, currentMemoryClockMHz, currentClockZero;
  float coreVoltageV;
  float baseGpuClockMHz, baseMemoryClockMHz, baseZero[2];
  float boostGpuClockMHz, boostMemoryClockMHz, boostZero[2];
  float gpuClockOffsetMHz, memoryClockOffsetMHz, voltageOffsetV; // NVIDIA
  int32_t agsCoreClockMHz, agsMemoryClockMHz;                    // AMD
  float fan1Percent, fan1Rpm; // -1.0 = unknown
  int32_t fanCount;
  float fan2Percent, fan2Rpm;
  int32_t glMemoryTotalMB, glMemoryCurrentMB, glMemoryUsedMB; // first record only, -1 = not read
  float gpuUsage, maxGpuUsage, memoryUsage, memoryControllerUsage; // percent
  MonitorActiveApp activeApps[kMaxMonitorApps];                    // NVIDIA
  int32_t activeAppCount; // never above kMaxMonitorApps
  bool baseBoostKnown;
  // current %, current mW, min %, min mW, max %, max mW, default %, default mW,
  // target %, target mW (NVIDIA)
  float power[10];
  int32_t powerTuneLimit, powerTuneMax, powerTuneMin; // percent of TDP, -1000 = unknown
  int32_t overdriveVersion;
  int32_t socPowerW, asicPowerW; // AMD Overdrive 8
};

// Table of records (null before the first pass and after the thread ended)
// and its size. The monitoring thread builds each record's new readings
// aside and stores them under gRecordsLock; readers hold the lock while they
// read, so no half-written record is ever seen.
extern GpuMonitorRecord* gGpuRecords;
extern int gGpuRecordCount;
extern CRITICAL_SECTION gRecordsLock;

extern std::atomic<bool> gMonitorStop;  // set by the GUI thread
extern std::atomic<bool> gMonitorReady; // set after each complete pass

// Creates the locks and the stop event; once, before the thread starts.
void initMonitor();
// Asks the thread to end now (it waits on this, not on a plain sleep).
void requestMonitorStop();
// Takes the stop request back, so that the thread can be started again (the
// program starts it once; tests start it once per case).
void clearMonitorStop();

DWORD WINAPI monitorThread(LPVOID);

// The reset command: minimum and maximum become the current reading.
void resetMinMaxValues();
// Timer 2: the OpenGL memory figures of the first record.
void refreshGlMemoryFigures();

class RecordsLock {
public:
  RecordsLock() { EnterCriticalSection(&gRecordsLock); }
  ~RecordsLock() { LeaveCriticalSection(&gRecordsLock); }
  RecordsLock(const RecordsLock&) = delete;
  RecordsLock& operator=(const RecordsLock&) = delete;
};
