// plxinfo: starts the GPU monitoring library exactly as both programs do and
// prints what it found. Options:
//   --cpu-speed   also measure the CPU speed (one second)
//   --restart     shut down, start again and print again
#include <cstdio>
#include <cstring>

#include <windows.h>

#include <GL/gl.h>

#include "Probelux.h"

// Prints system, OpenGL and GPU data to standard output as a readable report. main starts the
// library, printAll writes the general part and calls printGpu for each GPU, and main then shuts
// the library down, twice over with --restart so that both reports can be compared. printAll has
// to run between start-up and shutdown, because it also queries OpenGL directly and needs the
// library's context current.
static void printGpu(Probelux* plx, int i) {
  int ven = 0, dev = 0, subVen = 0, subDev = 0, rev = 0;
  // The result is ignored: if the query fails and leaves its outputs alone, the zeros set above
  // are printed.
  plx->getGpuPciIds(i, &ven, &dev, &subVen, &subDev, &rev);
  // Needs i below getNumGpus(), since the text queries return null for other indexes and %s
  // requires a string.
  printf("GPU %d: %s\n", i, plx->getGpuName(i));
  printf("  PCI ids: %04X:%04X subsystem %04X:%04X rev %02X\n", ven, dev, subVen, subDev, rev);
  printf("  codename: %s\n", plx->getGpuCodename(i));
  printf("  display device: %s\n", plx->getGpuDisplayDeviceId(i));
  printf("  description: %s\n", plx->getGpuDisplayDeviceString(i));
  printf("  bus id: %d\n", plx->getGpuBusId(i));
  printf("  memory: %d MB\n", plx->getGpuMemorySize(i));
  printf("  driver version: %s\n", plx->getGpuDriverVersion(i));
  printf("  BIOS: %s\n", plx->getGpuBiosVersion(i));
  // Values are printed raw, so unknown texture or ROP units can appear as -1.
  printf("  shader cores: %d, texture units: %d, ROP units: %d, TDP: %d W\n",
         plx->getGpuShaderCores(i), plx->getGpuTextureUnits(i), plx->getGpuRopUnits(i),
         plx->getGpuTdp(i));
  float t = 0;
  // Only the first temperature is wanted, hence the null pointers. The return value decides what
  // is printed, so a failed read does not appear as 0.0 C.
  if (plx->getGpuTemperatures(i, &t, nullptr, nullptr, nullptr))
    printf("  temperature: %.1f C\n", t);
  else
    printf("  temperature: not read\n");
}

static void printAll(Probelux* plx) {
  printf("OS: %s\n", plx->getOsDescription());
  printf("CPU: %s\n", plx->getCpuName());
  printf("CPU family %d model %d stepping %d, %d logical cores\n", plx->getCpuFamily(),
         plx->getCpuModel(), plx->getCpuStepping(), plx->getCpuLogicalCores());
  printf("Memory: %d MB installed, %d KB physical\n", plx->getPhysicalMemoryMB(),
         plx->getPhysicalMemoryKB());
  printf("OpenGL version: %d.%d\n", plx->getOpenGLMajorVersion(), plx->getOpenGLMinorVersion());
  printf("OpenGL version string: %s\n", plx->getOpenGLVersionString());
  printf("OpenGL vendor: %s\n", plx->getOpenGLVendor());
  printf("OpenGL renderer: %s\n", plx->getOpenGLRenderer());
  printf("GLSL: %s\n", plx->getGlslVersion());
  // The library's context is current on this thread: show how it was made.
  if (plx->getOpenGLMajorVersion() >= 3) {
    // The zeros matter: OpenGL leaves the variable unchanged when it rejects a query. The profile
    // mask came with 3.2, so a 3.0 context keeps 0 and prints "none".
    GLint flags = 0, profile = 0;
    // Numeric values are used because the Windows GL/gl.h stops at OpenGL 1.1 and lacks these
    // names.
    glGetIntegerv(0x821E, &flags);    // GL_CONTEXT_FLAGS
    glGetIntegerv(0x9126, &profile);  // GL_CONTEXT_PROFILE_MASK
    // Bit 2 of flags marks a debug context, so flags of 2 prints "flags 2 (debug)". In the profile
    // mask, 2 is compatibility and 1 is core.
    printf("OpenGL context: %d.%d flags %d%s, profile %s\n", plx->getOpenGLMajorVersion(),
           plx->getOpenGLMinorVersion(), flags, (flags & 2) ? " (debug)" : "",
           (profile & 2) ? "compatibility" : (profile & 1) ? "core" : "none");
  } else {
    printf("OpenGL context: %d.%d legacy\n", plx->getOpenGLMajorVersion(),
           plx->getOpenGLMinorVersion());
  }
  printf("OpenGL extensions: %u\n", plx->getNumOpenGLExtensions());
  printf("Display mode: %dx%d %d bpp %d Hz\n", plx->getDisplayWidth(), plx->getDisplayHeight(),
         plx->getDisplayBitsPerPixel(), plx->getDisplayFrequency());
  printf("Primary adapter: %s\n", plx->getPrimaryAdapterName());
  printf("Primary ids: %04X:%04X vendor code %d\n", plx->getPrimaryVendorId(),
         plx->getPrimaryDeviceId(), plx->getPrimaryAdapterVendor());
  printf("Primary codename: %s\n", plx->getPrimaryGpuCodename());
  printf("Driver: %s\n", plx->getPrimaryDriverDescription());
  printf("GPUs: %u\n", plx->getNumGpus());
  for (unsigned int i = 0; i < plx->getNumGpus(); ++i)
    printGpu(plx, static_cast<int>(i));
}

int main(int argc, char** argv) {
  bool cpuSpeed = false, restart = false;
  // Starts at 1 to skip the program name. The options work in any order, and unknown ones are
  // ignored.
  for (int k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "--cpu-speed") == 0)
      cpuSpeed = true;
    else if (strcmp(argv[k], "--restart") == 0)
      restart = true;
  }
  int rounds = restart ? 2 : 1;
  for (int round = 0; round < rounds; ++round) {
    // getInstance() is called afresh at each use, because shutdown releases the old state and a
    // pointer kept from the first round should not be reused.
    if (!Probelux::getInstance()->startupEx(1, 0, 0, 32, 32, 4, 6, true)) {
      fprintf(stderr, "plxinfo: start-up failed\n");
      return 1;
    }
    printAll(Probelux::getInstance());
    // Runs after the report, so the one-second measurement does not delay it; with --restart it is
    // repeated in the second round.
    if (cpuSpeed)
      printf("CPU speed: %d MHz\n", Probelux::getInstance()->getCpuSpeed());
    Probelux::getInstance()->shutdown();
  }
  return 0;
}
