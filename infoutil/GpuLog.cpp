/*
 * Writes a report on display devices and graphics cards to gAppLog, with the values read through a
 * Probelux object. logGpus lists the display devices first and then calls logGpu for each card,
 * which adds the NVIDIA section when the PCI vendor id matches. Numeric results start at zero, or
 * at -1 for the performance state id, and several lines are printed only when a value came back
 * positive.
 */
#include "GpuLog.h"

#include <cstdint>

#include "AppLog.h"
#include "Probelux.h"

namespace {

const int kNvidiaVendorId = 0x10DE;

bool hasText(const char* s) { return s && *s; }

void logNvidiaDetails(Probelux* plx, int i) {
  float baseGpu = 0, baseMemory = 0, boostGpu = 0, boostMemory = 0;
  plx->getGpuClocks(i, 1, &baseGpu, &baseMemory);
  plx->getGpuClocks(i, 2, &boostGpu, &boostMemory);
  float usagePercent = 0;
  int usageMw = 0;
  plx->getGpuPowerUsage(i, &usagePercent, &usageMw);
  float targetPercent = 0;
  int targetMw = 0;
  plx->getGpuPowerTarget(i, &targetPercent, &targetMw);
  float minPercent = 0, maxPercent = 0, defPercent = 0;
  int minMw = 0, maxMw = 0, defMw = 0;
  plx->getGpuPowerLimits(i, &minPercent, &minMw, &maxPercent, &maxMw, &defPercent, &defMw);

  // Zero stands for no reading, so the line needs both GPU clocks. The casts cut fractions: 1607.9
  // MHz prints as 1607.
  if (baseGpu > 0 && boostGpu > 0)
    gAppLog.print("----> GPU base clock: %d MHz, boost clock: %d MHz, memory: %d Mhz",
                  static_cast<int>(baseGpu), static_cast<int>(boostGpu), static_cast<int>(baseMemory));
  if (targetPercent > 0)
    gAppLog.print("----> GPU power target: %d %% TDP, min: %d %% TDP, max: %d %% TDP",
                  static_cast<int>(targetPercent), static_cast<int>(minPercent),
                  static_cast<int>(maxPercent));
  if (const char* brand = plx->getGpuBrand(i)) gAppLog.print("----> GPU brand type: %s", brand);

  int coolers = plx->getGpuNumFanCoolers(i);
  gAppLog.print("----> # fan coolers: %d", coolers);
  for (int c = 0; c < coolers; ++c) {
    // Declared inside the loop so that a cooler whose query writes nothing shows zeros and not the
    // previous cooler's values.
    int id = 0, minimum = 0, maximum = 0;
    bool tach = false;
    plx->getGpuFanCoolerInfo(i, static_cast<uint8_t>(c), &id, &minimum, &maximum, &tach);
    gAppLog.print("----> # fan cooler %d", c);
    gAppLog.print("---->   cooler ID: %d", id);
    gAppLog.print("---->   RPM (min/max): %d / %d", minimum, maximum);
    gAppLog.print("---->   is tach supported: %s", tach ? "YES" : "NO");
  }
}

void logGpu(Probelux* plx, int i) {
  const char* name = plx->getGpuName(i);
  // The log counts GPUs from 1 while the queries count from 0. A null name is replaced because %s
  // must not receive one.
  gAppLog.print("- GPU %d: %s", i + 1, name ? name : "");

  int vendor = 0, device = 0, subVendor = 0, subDevice = 0, revision = 0;
  plx->getGpuPciIds(i, &vendor, &device, &subVendor, &subDevice, &revision);
  // %4X pads with blanks, not zeros: 0x2E2 is printed as 2E2 with one blank before it.
  gAppLog.print("----> DeviceID: %4X-%4X - SubdeviceID: %4X-%4X - RevisionID: %2X", vendor, device,
                subVendor, subDevice, revision);
  gAppLog.print("----> Bus ID: %d", plx->getGpuBusId(i));
  gAppLog.print("----> Config: cores:%d, TMUs:%d, ROPs:%d", plx->getGpuShaderCores(i),
                plx->getGpuTextureUnits(i), plx->getGpuRopUnits(i));
  gAppLog.print("----> TDP: %dW", plx->getGpuTdp(i));

  float gpuTemp = 0, t2 = 0, t3 = 0, t4 = 0;
  plx->getGpuTemperatures(i, &gpuTemp, &t2, &t3, &t4);
  // The literal is split because a hex escape takes every hex digit that follows: joined, the C
  // would become part of the escape.
  if (gpuTemp > 0) gAppLog.print("----> GPU temperature: %.1f\xB0" "C", gpuTemp);

  if (const char* driver = plx->getGpuDriverVersion(i)) gAppLog.print("----> Graphics driver: %s", driver);

  if (vendor == kNvidiaVendorId) logNvidiaDetails(plx, i);

  // The id keeps its last value when a query fails.
  int pstateId = -1;
  int states = plx->getGpuNumPerformanceStates(i);
  for (int j = 0; j < states; ++j) {
    float gpuMHz = 0, memoryMHz = 0, processorMHz = 0, voltage = 0;
    // A failed query skips its own state without ending the loop, so later states are still
    // logged.
    if (!plx->getGpuPerformanceState(i, j, &pstateId, &gpuMHz, &memoryMHz, &processorMHz, &voltage))
      continue;
    gAppLog.print("----> PState %d, GPU clock %d MHz, memory clock: %d MHz, VDDC: %.3fV:", pstateId,
                  static_cast<int>(gpuMHz), static_cast<int>(memoryMHz), voltage);
  }

  float percent = 0, rpm = 0;
  if (plx->getGpuFanSpeed(i, &percent, &rpm))
    gAppLog.print("----> Fan speed: %d%% / %d RPM", static_cast<int>(percent), static_cast<int>(rpm));
}

} // namespace

void logGpus(Probelux* plx, int gpuCount) {
  for (int i = 0; i < 10; ++i) {
    const char* id = plx->getGpuDisplayDeviceId(i);
    const char* text = plx->getGpuDisplayDeviceString(i);
    // The list ends at the first index lacking either text, or after ten entries. It comes before
    // the gpuCount test, so it is logged even when the count is zero.
    if (!hasText(id) || !hasText(text)) break;
    gAppLog.print("- Device ID string (%d): %s", i, id);
    gAppLog.print("- Display device string (%d): %s", i, text);
  }
  if (gpuCount == 0) return;
  gAppLog.print("Detected graphics cards and GPUs:");
  for (int i = 0; i < gpuCount; ++i) logGpu(plx, i);
}
