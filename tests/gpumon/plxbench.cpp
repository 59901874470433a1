// Times the library: start-up to ready (without the CPU-speed measurement)
// and one full pass over the per-GPU facade queries.
//   plxbench [rounds]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "Probelux.h"

// Times the library with the performance counter and reports the best and mean over several
// rounds. Each round in main starts the library, repeats queryPass to get a measurable duration,
// and shuts down again so that the next round pays for a complete start-up. The shutdown and the
// printing stay outside both timed spans.
static double nowMs() {
  static LARGE_INTEGER frequency = {};
  // The counter frequency is fixed while the system runs, so it is read on the first call only;
  // zero marks it as not yet read.
  if (frequency.QuadPart == 0)
    QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  // Converting to double before multiplying keeps ticks times 1000 from overflowing 64 bits. At
  // 10,000,000 ticks per second, 25,000 ticks give 2.5 ms.
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Adds 1 for each query that answers, summed over the GPUs. The value that means no answer depends
// on the query: false, null, 0 or -1. The output buffers are scratch space and are never read, so
// they need no initial values.
static int queryPass(Probelux* plx) {
  int answered = 0;
  int n[6];
  float f[6];
  char text[64];
  bool flag;
  for (unsigned int g = 0; g < plx->getNumGpus(); ++g) {
    int i = static_cast<int>(g);
    answered += plx->getGpuName(i) != nullptr;
    answered += plx->getGpuCodename(i) != nullptr;
    answered += plx->getGpuBrand(i) != nullptr;
    answered += plx->getGpuDisplayDeviceId(i) != nullptr;
    answered += plx->getGpuDisplayDeviceString(i) != nullptr;
    answered += plx->getGpuPciIds(i, &n[0], &n[1], &n[2], &n[3], &n[4]);
    // Tested against -1 because 0 is a valid PCI bus number.
    answered += plx->getGpuBusId(i) != -1;
    answered += plx->getGpuDriverVersion(i) != nullptr;
    answered += plx->getGpuCatalystVersion(i) != nullptr;
    answered += plx->getGpuBiosVersion(i) != nullptr;
    answered += plx->hasGpuRadeonSoftwareEdition(i);
    answered += plx->getGpuRadeonSoftwareEdition(i) != nullptr;
    answered += plx->getGpuMemorySize(i) != 0;
    answered += plx->getGpuMemoryType(i) != nullptr;
    answered += plx->getGpuMemoryBusWidth(i, &n[0], text, sizeof(text));
    answered += plx->getGpuMemoryVendor(i, text);
    answered += plx->getGpuShaderCores(i) != 0;
    answered += plx->getGpuNumVertexPipes(i) != 0;
    answered += plx->getGpuNumPixelPipes(i) != 0;
    answered += plx->getGpuTdp(i) != 0;
    answered += plx->getGpuTextureUnits(i) != -1;
    answered += plx->getGpuRopUnits(i) != -1;
    answered += plx->isGpuTemperatureAvailable(i);
    answered += plx->getGpuTemperatures(i, &f[0], &f[1], &f[2], &f[3]);
    answered += plx->getGpuUsage(i, &f[0], &f[1]);
    answered += plx->getGpuFanSpeed(i, &f[0], &f[1]);
    answered += plx->getGpuNumFanCoolers(i) != 0;
    answered += plx->getGpuFanCoolerInfo(i, 0, &n[0], &n[1], &n[2], &flag);
    answered += plx->updateGpuFanCoolerStatus(i);
    answered += plx->getGpuFanCoolerStatus(i, 0, &n[0], &n[1], &n[2], &n[3], &n[4]);
    answered += plx->getGpuClocks(i, 0, &f[0], &f[1]);
    answered += plx->getGpuAgsClocks(i, &n[0], &n[1]);
    answered += plx->getGpuCurrentPerformanceState(i, &n[0], &f[0], &f[1], &f[2], &f[3]);
    answered += plx->getGpuNumPerformanceStates(i) != 0;
    answered += plx->getGpuPerformanceState(i, 0, &n[0], &f[0], &f[1], &f[2], &f[3]);
    answered += plx->getGpuCurrentVoltage(i, &f[0]);
    answered += plx->getGpuCoreVoltageFromDomains(i, &f[0]);
    answered += plx->getGpuPowerUsage(i, &f[0], &n[0]);
    answered += plx->getGpuPowerLimits(i, &f[0], &n[0], &f[1], &n[1], &f[2], &n[2]);
    answered += plx->getGpuPowerTarget(i, &f[0], &n[0]);
    answered += plx->getGpuNumActiveApplications(i) != 0;
    answered += plx->getGpuActiveApplicationPid(i, 0) != 0;
    answered += plx->getGpuActiveApplicationName(i, 0) != nullptr;
    answered += plx->getGpuOverdriveVersion(i) != 0;
    answered += plx->getGpuPowerTuneInfo(i, &n[0], &n[1], &n[2], &n[3]);
    answered += plx->getGpuAsicPower(i, &f[0], &f[1]);
  }
  return answered;
}

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  // atoi gives 0 for text that is not a number, so "plxbench abc" runs one round. The means below
  // divide by rounds, which must therefore not be 0.
  if (rounds < 1)
    rounds = 1;
  // Larger than any real measurement, so the first round always replaces it.
  double bestStart = 1e30, totalStart = 0.0;
  double bestPass = 1e30, totalPass = 0.0;
  const int passes = 1000;
  for (int r = 0; r < rounds; ++r) {
    // Taken before getInstance(), so creating the facade counts as part of the start-up time.
    double t0 = nowMs();
    if (!Probelux::getInstance()->startupEx(1, 0, 0, 32, 32, 4, 6, true)) {
      fprintf(stderr, "plxbench: start-up failed\n");
      return 1;
    }
    double startMs = nowMs() - t0;
    bestStart = startMs < bestStart ? startMs : bestStart;
    totalStart += startMs;

    Probelux* plx = Probelux::getInstance();
    int answered = 0;
    double t1 = nowMs();
    for (int p = 0; p < passes; ++p)
      answered += queryPass(plx);
    // The average for one pass: 12 ms for 1000 passes is 0.012 ms, printed below as 12.000 us.
    double passMs = (nowMs() - t1) / passes;
    bestPass = passMs < bestPass ? passMs : bestPass;
    totalPass += passMs;
    // Printed for the first round only. The integer division gives back the count of a single pass
    // when the passes agree, for example 23000 / 1000 = 23.
    if (r == 0)
      printf("GPUs: %u, queries answered per pass: %d\n", plx->getNumGpus(), answered / passes);
    // Ends the use of plx; the next round fetches the instance anew.
    plx->shutdown();
  }
  printf("startupEx to ready: best %.2f ms, mean %.2f ms over %d rounds\n", bestStart,
         totalStart / rounds, rounds);
  printf("one pass over the per-GPU queries: best %.3f us, mean %.3f us\n", bestPass * 1000.0,
         totalPass / rounds * 1000.0);
  return 0;
}
