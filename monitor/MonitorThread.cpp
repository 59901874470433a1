/*
 * Runs the thread that polls the GPU library and publishes the readings for the GUI. monitorThread
 * fills a private record per GPU, with readStatic once and readLive on each pass, and commit
 * copies it into the shared table under gRecordsLock. The thread makes its library calls outside
 * that lock, so the GUI can get at the table while a pass is running. initMonitor must come first;
 * requestMonitorStop ends the loop through a flag and an event. resetMinMaxValues and
 * refreshGlMemoryFigures write straight into the table, so commit has to preserve what they
 * changed.
 */
#include "MonitorThread.h"

#include <cstdlib>
#include <cstring>

#include "LibraryLock.h"
#include "ShMem.h"

// Null except between monitorThread's publishing of its table and its clean-up. Hold gRecordsLock
// for as long as a record is in use, because the thread frees the table when it ends.
GpuMonitorRecord* gGpuRecords = nullptr;
int gGpuRecordCount = 0;
CRITICAL_SECTION gRecordsLock;
std::atomic<bool> gMonitorStop{false};
// Set after the first complete pass, cleared when the table is withdrawn.
std::atomic<bool> gMonitorReady{false};

namespace {

constexpr DWORD kPollIntervalMs = 1000;
constexpr int kVendorNvidia = 0x10DE;
constexpr int kVendorAmd = 0x1002;

// Lets a stop cut the pause between passes short; the flag alone would be noticed only once the
// pause is over.
HANDLE gStopEvent = nullptr;

// Copies at most N - 1 characters and zeroes the rest, so dst is always terminated and keeps no
// tail of a longer, older text: "abcdefgh" into char[6] gives "abcde". A null src gives an empty
// text.
template <size_t N>
void copyText(char (&dst)[N], const char* src) {
  size_t len = src ? strnlen(src, N - 1) : 0;
  if (len) memcpy(dst, src, len);
  memset(dst + len, 0, N - len);
}

// Meaningful only once readStatic has stored vendorId.
bool isNvidia(const GpuMonitorRecord& r) { return r.vendorId == kVendorNvidia; }
bool isAmd(const GpuMonitorRecord& r) { return r.vendorId == kVendorAmd; }

// These limits make the first reading set both ends: 45 is below 1000 and above 0, so track stores
// it as minimum and maximum.
void initTriple(MinMaxReading& t) {
  t.current = 0.0f;
  t.minimum = 1000.0f;
  t.maximum = 0.0f;
}

void track(MinMaxReading& t, float value) {
  if (value < t.minimum) t.minimum = value;
  if (value > t.maximum) t.maximum = value;
}

// The reset command: minimum and maximum become the reading, or, for a
// sensor that gave none (0), go back to "no reading yet" so that the next
// real reading sets them.
void restart(MinMaxReading& t, float value) {
  if (value > 0.0f) {
    t.minimum = t.maximum = value;
  } else {
    t.minimum = 1000.0f;
    t.maximum = 0.0f;
  }
}

// Which readings of a pass were taken; they update minimum and maximum when
// the pass is stored.
struct PassReads {
  bool gpu, pcb, memory, vrm, hotspot, usage;
};

// PowerTune values are stored plus 100 (percent of TDP); -1000 stays.
void storePowerTune(int i, GpuMonitorRecord& r) {
  // -1000 stands for "no value": a limit of 20 is stored as 120, while one still at -1000 leaves
  // the field alone. Callers therefore set the three fields to -1000 beforehand.
  int current = -1000, limit = -1000, minimum = -1000, maximum = -1000;
  if (plx()->getGpuPowerTuneInfo(i, &current, &limit, &minimum, &maximum)) {
    if (limit != -1000) r.powerTuneLimit = limit + 100;
    if (maximum != -1000) r.powerTuneMax = maximum + 100;
    if (minimum != -1000) r.powerTuneMin = minimum + 100;
  }
}

// The calls' results are not checked, so a figure that a call does not write is stored as 0.
void readPower(int i, GpuMonitorRecord& r) {
  float pct = 0, minPct = 0, maxPct = 0, defPct = 0, targetPct = 0;
  int mw = 0, minMw = 0, maxMw = 0, defMw = 0, targetMw = 0;
  plx()->getGpuPowerUsage(i, &pct, &mw);
  plx()->getGpuPowerTarget(i, &targetPct, &targetMw);
  plx()->getGpuPowerLimits(i, &minPct, &minMw, &maxPct, &maxMw, &defPct, &defMw);
  // The position is the meaning: percent and mW alternate for usage, minimum, maximum, default and
  // target. readLive relies on power[0] being the usage percentage.
  const float values[10] = {pct, float(mw), minPct, float(minMw), maxPct,
                            float(maxMw), defPct, float(defMw), targetPct, float(targetMw)};
  memcpy(r.power, values, sizeof(values));
}

// Expects a zeroed record, since many fields are written only when their read succeeds and
// otherwise stay 0 or empty. The PCI ids come first because isNvidia and isAmd steer the later
// steps.
void readStatic(int i, GpuMonitorRecord& r) {
  plx()->getGpuPciIds(i, &r.vendorId, &r.deviceId, &r.subsystemVendorId, &r.subsystemDeviceId,
                      &r.revision);
  shMemWriteIds(i, r.vendorId, r.deviceId);
  r.temperatureAvailable = plx()->isGpuTemperatureAvailable(i);
  // -1 means no figure yet; refreshGlMemoryFigures later fills these for record 0 only.
  r.glMemoryTotalMB = r.glMemoryCurrentMB = r.glMemoryUsedMB = -1;
  initTriple(r.gpuTemp);
  initTriple(r.pcbTemp);
  initTriple(r.memoryTemp);
  initTriple(r.vrmTemp);
  initTriple(r.hotspotTemp);

  if (isNvidia(r)) {
    plx()->getGpuClocks(i, 1, &r.baseGpuClockMHz, &r.baseMemoryClockMHz);
    plx()->getGpuClocks(i, 2, &r.boostGpuClockMHz, &r.boostMemoryClockMHz);
    readPower(i, r);
    r.baseBoostKnown = r.baseGpuClockMHz > 0 && r.boostGpuClockMHz > 0;
  }
  r.powerTuneLimit = r.powerTuneMax = r.powerTuneMin = -1000;
  if (isAmd(r)) {
    r.overdriveVersion = plx()->getGpuOverdriveVersion(i);
    storePowerTune(i, r);
  }
  if (isNvidia(r)) {
    const char* brand = plx()->getGpuBrand(i);
    if (brand) copyText(r.brand, brand);
  }
  if (const char* name = plx()->getGpuName(i)) {
    // Two boards, recognised by device and subsystem ids, get a fixed name in the record; shared
    // memory still receives the library's own name.
    if (isNvidia(r) && r.deviceId == 0x1080 && r.subsystemVendorId == 0x1043 &&
        r.subsystemDeviceId == 0x83BB)
      copyText(r.name, "ASUS ROG MATRIX GTX 580");
    else if (isNvidia(r) && r.deviceId == 0x1199 && r.subsystemVendorId == 0x1458 &&
             r.subsystemDeviceId == 0xD001)
      copyText(r.name, "GIGABYTE BRIX GTX 760");
    else
      copyText(r.name, name);
    shMemWriteName(i, name);
  }
  if (const char* codename = plx()->getGpuCodename(i)) {
    copyText(r.codename, codename);
    shMemWriteCodename(i, codename);
  }
  r.busId = plx()->getGpuBusId(i);
  // No null check is needed here, as copyText turns null into an empty text.
  copyText(r.boardVendor, plx()->getBoardVendorName(r.subsystemVendorId));
  const char* driver = plx()->getGpuDriverVersion(i);
  if (driver && *driver) {
    copyText(r.driverVersion, driver);
    if (isNvidia(r)) {
      const char* branch = plx()->getNvidiaDriverBranch();
      if (branch) copyText(r.nvDriverBranch, branch);
    }
  }
  copyText(r.operatingSystem, plx()->getOsDescription());
  if (isAmd(r)) {
    r.radeonSoftwareEdition = plx()->hasGpuRadeonSoftwareEdition(i);
    if (r.radeonSoftwareEdition) {
      const char* edition = plx()->getGpuRadeonSoftwareEdition(i);
      if (edition) copyText(r.radeonSoftwareEditionText, edition);
    }
    copyText(r.catalystVersion, plx()->getGpuCatalystVersion(i));
    copyText(r.releaseVersion, plx()->getGpuReleaseVersion(i));
    copyText(r.driverDate, plx()->getGpuDriverDate(i));
  }
  copyText(r.biosVersion, plx()->getGpuBiosVersion(i));
  r.memorySizeMB = plx()->getGpuMemorySize(i);
  char location[128] = {};
  int width = 0;
  if (plx()->getGpuMemoryBusWidth(i, &width, location, sizeof(location))) {
    r.memoryBusWidth = width;
    copyText(r.memoryLocation, location);
  }
  if (const char* type = plx()->getGpuMemoryType(i)) copyText(r.memoryType, type);
  char vendor[128] = {};
  if (plx()->getGpuMemoryVendor(i, vendor)) copyText(r.memoryVendor, vendor);

  int cores = plx()->getGpuShaderCores(i);
  // Without a shader core count the vertex and pixel pipes are read instead, so only one of the
  // two groups is filled.
  if (cores != 0) {
    r.shaderCores = cores;
  } else {
    r.vertexPipes = plx()->getGpuNumVertexPipes(i);
    r.pixelPipes = plx()->getGpuNumPixelPipes(i);
  }
  if (int tmus = plx()->getGpuTextureUnits(i)) r.textureUnits = tmus;
  if (int rops = plx()->getGpuRopUnits(i)) r.rops = rops;
  if (isNvidia(r)) {
    if (int v = plx()->getGpuNvTpcCount(i)) r.tpcCount = v;
    if (int v = plx()->getGpuNvTpcMask(i)) r.tpcMask = v;
    if (int v = plx()->getGpuNvSmCount(i)) r.smCount = v;
    if (int v = plx()->getGpuNvSpCount(i)) r.spCount = v;
  }
  r.tdpW = plx()->getGpuTdp(i);
  int pstates = plx()->getGpuNumPerformanceStates(i);
  // A negative count becomes 0 before the cast; -1 would otherwise turn into 4294967295 entries.
  r.pstateCount = pstates > 0 ? static_cast<uint32_t>(pstates) : 0;
  r.pstates = r.pstateCount
                  ? static_cast<PstateReading*>(calloc(r.pstateCount, sizeof(PstateReading)))
                  : nullptr;
  // The count must drop to 0 with the array, because readLive writes one entry per counted state.
  if (!r.pstates) r.pstateCount = 0;
  r.fan1Percent = r.fan1Rpm = -1.0f;
  r.fan2Percent = r.fan2Rpm = -1.0f;
  plx()->getGpuFanSpeed(i, &r.fan1Percent, &r.fan1Rpm);
  // Not read until the driver gives it (a GPU without figures of its own
  // shows no memory usage rather than 0 %).
  r.memoryUsage = -1.0f;
}

// One polling pass over GPU i, into w (a copy of its record).
PassReads readLive(int i, GpuMonitorRecord& w, bool firstNvidiaOfPass) {
  PassReads reads = {};
  plx()->updateGpuLimitingPolicies(i);

  if (isAmd(w) && w.overdriveVersion >= 8) {
    // Only readings the driver gave count: a failed read or a sensor without
    // a value must not pin a minimum at 0.
    float gpu = 0, hotspot = 0, memory = 0;
    if (plx()->getGpuAmdTemperatures(i, &gpu, &hotspot, &memory)) {
      if (gpu > 0) {
        w.gpuTemp.current = gpu;
        reads.gpu = true;
        shMemWriteTemperature(i, gpu);
      }
      if (hotspot > 0) w.hotspotTemp.current = hotspot, reads.hotspot = true;
      if (memory > 0) w.memoryTemp.current = memory, reads.memory = true;
    }
  } else {
    float gpu = 0, pcb = 0, memory = 0, vrm = 0;
    if (plx()->getGpuTemperatures(i, &gpu, &pcb, &memory, &vrm)) {
      if (gpu > 0) {
        w.gpuTemp.current = gpu;
        reads.gpu = true;
        shMemWriteTemperature(i, gpu);
      }
      if (pcb > 0) w.pcbTemp.current = pcb, reads.pcb = true;
      if (memory > 0) w.memoryTemp.current = memory, reads.memory = true;
      if (vrm > 0) w.vrmTemp.current = vrm, reads.vrm = true;
    }
  }

  if (isAmd(w)) {
    int core = 0, memory = 0;
    // Clocks the call does not write are stored as 0, whereas the performance states below keep
    // their last values when a read fails.
    plx()->getGpuAgsClocks(i, &core, &memory);
    w.agsCoreClockMHz = core;
    w.agsMemoryClockMHz = memory;
  }

  for (uint32_t p = 0; p < w.pstateCount; ++p) {
    int id = -1;
    float gpu = 0, memory = 0, processor = 0, voltage = 0;
    if (plx()->getGpuPerformanceState(i, static_cast<int>(p), &id, &gpu, &memory, &processor,
                                      &voltage))
      w.pstates[p] = {id, gpu, memory, processor, voltage};
  }

  if (isNvidia(w) || isAmd(w)) {
    int id = -1;
    float gpu = 0, memory = 0, processor = 0, voltage = 0;
    if (plx()->getGpuCurrentPerformanceState(i, &id, &gpu, &memory, &processor, &voltage)) {
      w.currentPstateId = id;
      w.currentPstateGpuMHz = gpu;
      w.currentPstateMemoryMHz = memory;
      w.currentPstateProcessorMHz = processor;
      w.currentPstateVoltageV = voltage;
    }
    float volts = 0;
    // The second source is asked only when the first fails; if both fail, the previous voltage
    // stays.
    if (plx()->getGpuCurrentVoltage(i, &volts) || plx()->getGpuCoreVoltageFromDomains(i, &volts))
      w.coreVoltageV = volts;
    float g = 0, m = 0;
    if (plx()->getGpuClocks(i, 0, &g, &m)) {
      w.currentGpuClockMHz = g;
      w.currentMemoryClockMHz = m;
      w.currentClockZero = 0;
      shMemWriteClocks(i, g, m);
    }
    if (plx()->getGpuClocks(i, 1, &g, &m)) w.baseGpuClockMHz = g, w.baseMemoryClockMHz = m;
    if (plx()->getGpuClocks(i, 2, &g, &m)) w.boostGpuClockMHz = g, w.boostMemoryClockMHz = m;
    float go = 0, mo = 0, vo = 0;
    if (plx()->getGpuClockOffsets(i, &go, &mo, &vo)) {
      w.gpuClockOffsetMHz = go;
      w.memoryClockOffsetMHz = mo;
      w.voltageOffsetV = vo;
    }
  }

  // Each pass starts from -1, "no reading", so a fan that stops answering does not keep its old
  // speed.
  w.fan1Percent = w.fan1Rpm = w.fan2Percent = w.fan2Rpm = -1.0f;
  w.fanCount = 0;
  // The cooler entries are the last ones read: after a failed status read
  // they are old, and the fan-speed reader (tachometer) answers instead.
  const bool statusRead = plx()->updateGpuFanCoolerStatus(i);
  int s[5] = {};
  bool cooler0 =
      statusRead && plx()->getGpuFanCoolerStatus(i, 0, &s[0], &s[1], &s[2], &s[3], &s[4]);
  if (cooler0) {
    ++w.fanCount;
    // Of the five status values only s[1], the speed, and s[4], the percentage, are used.
    w.fan1Rpm = float(uint32_t(s[1]));
    w.fan1Percent = float(uint32_t(s[4]));
  }
  if (statusRead && plx()->getGpuFanCoolerStatus(i, 1, &s[0], &s[1], &s[2], &s[3], &s[4])) {
    ++w.fanCount;
    w.fan2Rpm = float(uint32_t(s[1]));
    w.fan2Percent = float(uint32_t(s[4]));
  }
  if (!cooler0) {
    float pct = -1.0f, rpm = -1.0f;
    if (plx()->getGpuFanSpeed(i, &pct, &rpm)) {
      w.fan1Percent = pct;
      w.fan1Rpm = rpm;
      // A successful call that leaves both values at -1 does not count as a fan.
      if (pct != -1.0f || rpm != -1.0f) w.fanCount = 1;
    }
  }
  shMemWriteFan(i, w.fan1Percent);

  float usage = 0, second = 0;
  if (plx()->getGpuUsage(i, &usage, &second)) {
    w.gpuUsage = usage;
    w.memoryControllerUsage = second;
    reads.usage = true;
    shMemWriteUsage(i, usage, second);
  }

  readPower(i, w);
  shMemWritePower(i, w.power[0]);

  // Cleared on each pass so that a failed read shows no value. From overdrive version 8 on they
  // stay at -1000, and the SoC and ASIC power are read instead.
  w.powerTuneLimit = w.powerTuneMax = w.powerTuneMin = -1000;
  if (isAmd(w) && w.overdriveVersion >= 8) {
    float soc = 0, asic = 0;
    plx()->getGpuAsicPower(i, &soc, &asic);
    w.socPowerW = static_cast<int32_t>(soc);
    w.asicPowerW = static_cast<int32_t>(asic);
  } else if (isAmd(w)) {
    storePowerTune(i, w);
  }

  float memoryUsage = 0;
  if (plx()->getGpuUsageDetails(i, nullptr, nullptr, &memoryUsage)) w.memoryUsage = memoryUsage;

  // Only the first NVIDIA GPU of a pass gets the application list; the other records keep a count
  // of 0.
  if (isNvidia(w) && firstNvidiaOfPass) {
    int m = plx()->getGpuNumActiveApplications(i);
    if (m < 0) m = 0;
    if (m > kMaxMonitorApps) m = kMaxMonitorApps; // the table holds no more
    for (int j = 0; j < m; ++j) {
      w.activeApps[j].pid = plx()->getGpuActiveApplicationPid(i, j);
      if (const char* name = plx()->getGpuActiveApplicationName(i, j))
        copyText(w.activeApps[j].name, name);
    }
    w.activeAppCount = m;
  }
  return reads;
}

// Stores a pass's readings. Minimum, maximum and the OpenGL figures may have
// been changed by the GUI thread meanwhile (reset, timer 2): they are kept
// and then updated with this pass's readings.
void commit(GpuMonitorRecord& shared, const GpuMonitorRecord& w, const PassReads& reads) {
  RecordsLock lock;
  GpuMonitorRecord keep = shared;
  // The table and the working copy each own a pstates array. The assignment below also copies the
  // working pointer, so the table's own is put back and only the contents are copied; otherwise
  // monitorThread would free one array twice and lose the other.
  PstateReading* pstates = shared.pstates;
  shared = w;
  shared.pstates = pstates;
  if (pstates && w.pstates && w.pstates != pstates)
    memcpy(pstates, w.pstates, sizeof(PstateReading) * w.pstateCount);
  // The working copy still holds the -1 from readStatic here, so the table's figures have to be
  // restored.
  shared.glMemoryTotalMB = keep.glMemoryTotalMB;
  shared.glMemoryCurrentMB = keep.glMemoryCurrentMB;
  shared.glMemoryUsedMB = keep.glMemoryUsedMB;
  struct {
    MinMaxReading GpuMonitorRecord::*field;
    bool read;
  } triples[] = {{&GpuMonitorRecord::gpuTemp, reads.gpu},
                 {&GpuMonitorRecord::pcbTemp, reads.pcb},
                 {&GpuMonitorRecord::memoryTemp, reads.memory},
                 {&GpuMonitorRecord::vrmTemp, reads.vrm},
                 {&GpuMonitorRecord::hotspotTemp, reads.hotspot}};
  for (auto& t : triples) {
    MinMaxReading& m = shared.*t.field;
    // The working copy's limits stay as readStatic set them; the running ones live in the table.
    // With 40 and 70 kept, a reading of 72 gives 40 and 72.
    m.minimum = (keep.*t.field).minimum;
    m.maximum = (keep.*t.field).maximum;
    // Without a reading in this pass, current is an old value, and tracking it could undo a reset.
    if (t.read) track(m, m.current);
  }
  shared.maxGpuUsage = keep.maxGpuUsage;
  if (reads.usage && w.gpuUsage > shared.maxGpuUsage) shared.maxGpuUsage = w.gpuUsage;
}

// With waitMs 0 this only looks at the flag; otherwise it also serves as the pause, which the
// event can end early.
bool stopRequested(DWORD waitMs) {
  if (gMonitorStop.load()) return true;
  if (waitMs && WaitForSingleObject(gStopEvent, waitMs) == WAIT_OBJECT_0) return true;
  return gMonitorStop.load();
}

} // namespace

// Must run before the thread starts and before either lock is used.
void initMonitor() {
  InitializeCriticalSection(&gRecordsLock);
  initLibraryLock();
  // Manual reset: once set, the event stays set until clearMonitorStop, so a stop requested before
  // the wait begins still ends it at once.
  gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Only asks for the stop and does not wait for the thread to end. The flag is set before the
// event, so a woken thread finds it set.
void requestMonitorStop() {
  gMonitorStop = true;
  if (gStopEvent) SetEvent(gStopEvent);
}

// Prepares for another run. Call it only after the earlier thread has ended, or a stop that thread
// has not yet noticed is lost and it goes on polling.
void clearMonitorStop() {
  if (gStopEvent) ResetEvent(gStopEvent);
  gMonitorStop = false;
}

DWORD WINAPI monitorThread(LPVOID) {
  const int n = static_cast<int>(plx()->getNumGpus());
  shMemWriteGpuCount(n);
  if (n <= 0) return 0;

  // The thread's own working copy; the shared table gets each GPU's record
  // whole, under gRecordsLock.
  GpuMonitorRecord* work = static_cast<GpuMonitorRecord*>(calloc(n, sizeof(GpuMonitorRecord)));
  GpuMonitorRecord* table = static_cast<GpuMonitorRecord*>(calloc(n, sizeof(GpuMonitorRecord)));
  if (!work || !table) {
    free(work);
    free(table);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    readStatic(i, work[i]);
    // This copies the pstates pointer too, so the table gets an array of its own below.
    table[i] = work[i];
    if (work[i].pstateCount) {
      table[i].pstates =
          static_cast<PstateReading*>(calloc(work[i].pstateCount, sizeof(PstateReading)));
      // Both counts become 0, so readLive skips the states; the working array is still freed at
      // the end.
      if (!table[i].pstates) table[i].pstateCount = work[i].pstateCount = 0;
    }
  }
  {
    // Published only after every static read, so the GUI sees either no table or one with all its
    // records filled.
    RecordsLock lock;
    gGpuRecordCount = n;
    gGpuRecords = table;
  }

  while (!stopRequested(0)) {
    // With an AMD card followed by two NVIDIA cards, only index 1 is read with this flag true and
    // receives the application list.
    bool firstNvidia = true;
    // Checking the flag between GPUs limits the delay of a stop to the reading of one GPU.
    for (int i = 0; i < n && !gMonitorStop.load(); ++i) {
      PassReads reads = readLive(i, work[i], firstNvidia);
      if (isNvidia(work[i])) firstNvidia = false;
      commit(table[i], work[i], reads);
    }
    // A pass cut short by a stop must not mark the monitor as ready.
    if (gMonitorStop.load()) break;
    gMonitorReady = true;
    // The pause follows the pass, so passes start one second plus their own duration apart.
    if (stopRequested(kPollIntervalMs)) break;
  }

  {
    // The table is withdrawn under the lock before it is freed: a reader holding the lock finishes
    // first, and later ones find null.
    RecordsLock lock;
    gGpuRecords = nullptr;
    gGpuRecordCount = 0;
    gMonitorReady = false;
  }
  for (int i = 0; i < n; ++i) {
    free(work[i].pstates);
    free(table[i].pstates);
  }
  free(work);
  free(table);
  return 0;
}

// Takes gRecordsLock first and the library lock inside it. The monitoring thread makes no library
// call while holding gRecordsLock and does not take it during one, which rules out a deadlock;
// keep that order.
void resetMinMaxValues() {
  RecordsLock lock;
  if (!gGpuRecords) return;
  const int n = static_cast<int>(plx()->getNumGpus());
  for (int i = 0; i < n && i < gGpuRecordCount; ++i) {
    GpuMonitorRecord& r = gGpuRecords[i];
    // Starting from 0 makes a sensor that the call does not fill restart as "no reading yet".
    float gpu = 0, pcb = 0, memory = 0, vrm = 0;
    if (plx()->getGpuTemperatures(i, &gpu, &pcb, &memory, &vrm)) {
      restart(r.gpuTemp, gpu);
      restart(r.pcbTemp, pcb);
      restart(r.memoryTemp, memory);
      restart(r.vrmTemp, vrm);
    }
    float g = 0, h = 0, m = 0;
    // For these cards the values replace the GPU and memory restarts made just above, matching the
    // source readLive uses for them.
    if (r.overdriveVersion >= 8 && plx()->getGpuAmdTemperatures(i, &g, &h, &m)) {
      restart(r.gpuTemp, g);
      restart(r.hotspotTemp, h);
      restart(r.memoryTemp, m);
    }
    float usage = 0;
    // The maximum restarts at the present usage; if the read fails, the old maximum stays.
    if (plx()->getGpuUsage(i, &usage, nullptr)) r.maxGpuUsage = usage;
  }
}

// Updates the first record only. An unrecognised vendor leaves the figures as they were, at first
// the -1 from readStatic.
void refreshGlMemoryFigures() {
  RecordsLock lock;
  if (!gGpuRecords) return;
  GpuMonitorRecord& r = gGpuRecords[0];
  switch (plx()->getPrimaryAdapterVendor()) {
  case 1: // NVIDIA
    // Dividing by 1024 gives MB: 8388608 becomes 8192. Used memory is derived here, so 8192 total
    // and 6144 available give 2048.
    r.glMemoryTotalMB = plx()->getNvxTotalAvailableVideoMemory() / 1024;
    r.glMemoryCurrentMB = plx()->getNvxCurrentAvailableVideoMemory() / 1024;
    r.glMemoryUsedMB = r.glMemoryTotalMB - r.glMemoryCurrentMB;
    break;
  case 2: // AMD
    // Unlike the NVIDIA case, used memory is read directly, so total minus current need not equal
    // it.
    r.glMemoryTotalMB = plx()->getAmdTotalVideoMemory() / 1024;
    r.glMemoryCurrentMB = plx()->getAtiFreeTextureMemory() / 1024;
    r.glMemoryUsedMB = plx()->getAmdUsedVideoMemory() / 1024;
    break;
  default:
    break;
  }
}
