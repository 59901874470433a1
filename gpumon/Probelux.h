#pragma once
// Public facade of the GPU monitoring library.
//
// Use: Probelux::getInstance()->method(...) for every call. Start once with
// startupEx(1, 0, 0, 32, 32, 4, 6, true) on the main thread and end with
// shutdown() on the same thread. After shutdown call getInstance() again
// before anything else.
//
// GPU i is the i-th record of the library's GPU list: NVIDIA GPUs first, then
// AMD GPUs, then every other display adapter. An index that addresses no GPU
// gives the failure value listed with the method and writes no out parameter.
// Out parameters may be null; a failing call leaves them untouched. Texts are
// owned by the library and stay valid until shutdown(); copy, never free.
//
// THREADS. The library takes no lock of its own. Callers must make sure that
// no two calls overlap:
//   - startupEx/startup/shutdown must not overlap any other call;
//   - every per-GPU query (getGpu*, isGpu*, hasGpu*, updateGpu*) writes the
//     GPU's record in place and may walk the GPU list's shared cursor, so two
//     of them must never run at the same time on different threads;
//   - the CPU speed is measured (one second) on a thread of the library's
//     own, started by startCpuSpeedMeasurement or the first getCpuSpeed;
//     getCpuSpeed waits for that result and may be called from any thread;
//     postWhenCpuSpeedMeasured tells a window when it is there, and
//     getKeptCpuSpeed takes it without measuring again;
//     Only the measuring thread is pinned to a processor;
//   - the "live GL" queries (getCurrentContextSamples, getNvx*, getAtiFree*,
//     getAmd*VideoMemory, getNvShaderThreadGroupInfo) read the OpenGL context
//     that is current on the calling thread: on the start-up thread that is
//     the library's hidden context.
// The summary getters (getPrimary*, getOpenGL*, getMax*, getCpu*, getOs*) only
// read data written at start-up and may be called from any thread between
// startupEx and shutdown.
#include <cstddef>
#include <cstdint>

struct GpuInfo;

class Probelux {
public:
  // ---- library ----
  static Probelux* getInstance();
  static void releaseInstance();
  // Starts the CPU-speed measurement in the background, so that getCpuSpeed
  // later finds its result; needs no start-up and may be called any time.
  static void startCpuSpeedMeasurement();
  // True when getCpuSpeed would answer at once, without measuring or waiting.
  static bool isCpuSpeedMeasured();
  // Posts message to window (a HWND) once getCpuSpeed can answer at once:
  // when the measurement ends, or now. A null window cancels.
  static void postWhenCpuSpeedMeasured(void* window, unsigned message);
  // MHz: the kept result, 0 too, as a window told by postWhenCpuSpeedMeasured
  // takes it; waits for a measurement that runs (and starts one when none is
  // kept) but never measures a kept 0 again, as getCpuSpeed does.
  static int getKeptCpuSpeed();
  bool startupEx(int ignored, int x, int y, int width, int height, int glMajor, int glMinor,
                 bool debugContext);
  bool startup(int x, int y, int width, int height, int glMajor, int glMinor, bool debugContext);
  bool shutdown();
  bool scanGraphicsHardware();
  bool isStarted() const;

  // ---- summary and display ----
  bool hasGraphicsHardware();
  bool isPhysXOnGpu();
  int getPhysXVersion();
  bool isWindowsVista();
  const char* getPrimaryAdapterName();
  const char* getPrimaryDriverDescription();
  const char* getPrimaryGpuCodename();
  const char* getPrimaryBiosVersion();
  int getPrimaryTdp();
  int getPrimaryVertexPipes();
  int getPrimaryPixelPipes();
  int getPrimaryShaderCores();
  int getPrimaryMemorySize();
  bool hasTextureArrayAndBufferSupport();
  int getPrimaryVendorId();
  int getPrimaryDeviceId();
  int getPrimarySubsystemVendorId();
  int getPrimarySubsystemDeviceId();
  int getPrimaryAdapterVendor();  // PrimaryAdapterVendor
  const char* getDisplayDriverVersion();
  const char* getDisplayDriverDate();
  const char* getDisplayBiosString();
  int getNumLogicalGpus();
  int getNumAmdGpus();
  int getNumCrossFireGpus();
  unsigned int getNvidiaDriverVersion();  // times 100
  const char* getNvidiaDriverBranch();
  int getDisplayWidth();
  int getDisplayHeight();
  int getDisplayBitsPerPixel();
  int getDisplayFrequency();
  const char* getBoardVendorName(int pciVendorId);

  // ---- CPU, memory, operating system ----
  const char* getCpuName();
  int getCpuFamily();
  int getCpuModel();
  int getCpuStepping();
  int getCpuLogicalCores();
  // MHz; waits for the measurement (one second from its start) when its
  // result is not there yet. A result of 0 is measured again next time.
  int getCpuSpeed();
  int getPhysicalMemoryMB();
  int getPhysicalMemoryKB();
  const char* getOsDescription();

  // ---- OpenGL: summary copies and live context ----
  const char* getOpenGLVersionString();
  const char* getGlslVersion();
  int getOpenGLMajorVersion();
  int getOpenGLMinorVersion();
  unsigned int getNumOpenGLExtensions();
  const char* getOpenGLExtensionName(unsigned int i);
  unsigned int getNumMsaaModes();
  int getMsaaSamples(unsigned int i);
  int getCurrentContextSamples();         // live GL
  int getNvxTotalAvailableVideoMemory();  // KB, live GL
  int getNvxCurrentAvailableVideoMemory();
  void getNvShaderThreadGroupInfo(int* warpSize, int* warpsPerSm, int* smCount);
  int getAtiFreeTextureMemory();          // KB, live GL
  int getAmdTotalVideoMemory();           // KB; -1 without the AMD WGL entry points
  int getAmdUsedVideoMemory();            // KB, live GL

  // ==== OpenGL capabilities: defined by the GL capability module
  // ==== (ProbeluxGL.cpp) ====
  const char* getOpenGLVendor();
  const char* getOpenGLRenderer();
  bool isOpenGLExtensionSupported(const char* name);
  bool isOpenGLFeatureSupported(int flagId);
  int getNumGLExtensions();
  int getNumWGLExtensions();
  unsigned int getNumOpenGLSpirvExtensions();
  const char* getOpenGLSpirvExtensionName(unsigned int i);
  int getNumGLCaps();
  int countGLCapsByGroup(const char* group, int* firstIndex);
  bool findGLCap(const char* name, int* index);
  bool getGLCap(int i, char* name128, int* kind, int* value, int* values3, int64_t* value64,
                float* valueFloat, char* group128);
  int getMaxTextureSize();
  int getMaxTextureUnits();
  int getMaxPixelTextureUnits();
  int getMaxTextureImageUnits();
  int getMaxVertexTextureUnits();
  int getMaxGeometryTextureUnits();
  float getMaxAnisotropy();
  float getMaxPointSpriteSize();
  int getMaxLights();
  int getMaxViewportSize();
  int getMaxDrawBuffers();
  int getMaxVertexUniformComponents();
  int getMaxFragmentUniformComponents();
  int getMaxGeometryUniformComponents();
  int getMaxVaryingFloats();
  int getMaxVertexBindableUniforms();
  int getMaxFragmentBindableUniforms();
  int getMaxGeometryBindableUniforms();
  float getMaxTessGenLevel();
  // ==== end of the GL capability module's methods ====

  // ---- per GPU ----
  unsigned int getNumGpus();
  const char* getGpuName(int i);
  const char* getGpuCodename(int i);
  const char* getGpuBrand(int i);
  const char* getGpuDisplayDeviceId(int i);
  const char* getGpuDisplayDeviceString(int i);
  bool getGpuPciIds(int i, int* vendorId, int* deviceId, int* subsystemVendorId,
                    int* subsystemDeviceId, int* revisionId);
  int getGpuBusId(int i);
  const char* getGpuDriverVersion(int i);
  // The GPU's own display-driver version and date from its adapter's registry
  // key (empty when the GPU has none); unlike getGpuDriverVersion, the
  // version is kept for NVIDIA GPUs too.
  const char* getGpuDisplayDriverVersion(int i);
  const char* getGpuDriverDate(int i);
  const char* getGpuCatalystVersion(int i);
  const char* getGpuBiosVersion(int i);
  bool hasGpuRadeonSoftwareEdition(int i);
  const char* getGpuRadeonSoftwareEdition(int i);
  int getGpuMemorySize(int i);
  const char* getGpuMemoryType(int i);
  // text gets "GPU dedicated", "Sys shared", "Sys dedicated" or "".
  bool getGpuMemoryBusWidth(int i, int* width, char* text, size_t textSize = 64);
  bool getGpuMemoryVendor(int i, char* text64);
  int getGpuShaderCores(int i);
  int getGpuNumVertexPipes(int i);
  int getGpuNumPixelPipes(int i);
  int getGpuTdp(int i);
  int getGpuTextureUnits(int i);
  int getGpuRopUnits(int i);
  bool isGpuTemperatureAvailable(int i);
  bool getGpuTemperatures(int i, float* gpu, float* second, float* third, float* fourth);
  bool getGpuUsage(int i, float* usage, float* secondUsage);
  bool getGpuFanSpeed(int i, float* percent, float* rpm);
  uint8_t getGpuNumFanCoolers(int i);
  bool getGpuFanCoolerInfo(int i, uint8_t cooler, int* id, int* minimum, int* maximum,
                           bool* tachometer);
  bool updateGpuFanCoolerStatus(int i);
  bool getGpuFanCoolerStatus(int i, uint8_t cooler, int* word0, int* word1, int* word2,
                             int* word3, int* word4);
  bool getGpuClocks(int i, int clockType, float* gpuMHz, float* memoryMHz);
  bool getGpuAgsClocks(int i, int* coreMHz, int* memoryMHz);
  bool getGpuCurrentPerformanceState(int i, int* pstateId, float* gpuMHz, float* memoryMHz,
                                     float* processorMHz, float* voltageV);
  int getGpuNumPerformanceStates(int i);
  bool getGpuPerformanceState(int i, int n, int* pstateId, float* gpuMHz, float* memoryMHz,
                              float* processorMHz, float* voltageV);
  bool getGpuCurrentVoltage(int i, float* voltageV);
  bool getGpuCoreVoltageFromDomains(int i, float* voltageV);
  bool getGpuPowerUsage(int i, float* percentOfTdp, int* milliwatts);
  bool getGpuPowerLimits(int i, float* minPercent, int* minMilliwatts, float* maxPercent,
                         int* maxMilliwatts, float* defaultPercent, int* defaultMilliwatts);
  bool getGpuPowerTarget(int i, float* percentOfTdp, int* milliwatts);
  int getGpuNumActiveApplications(int i);
  int getGpuActiveApplicationPid(int i, int j);
  const char* getGpuActiveApplicationName(int i, int j);
  int getGpuOverdriveVersion(int i);
  bool getGpuPowerTuneInfo(int i, int* current, int* tdpLimit, int* minimum, int* maximum);
  bool getGpuAsicPower(int i, float* socW, float* asicW);

#ifdef PROBELUX_MONITOR_BUILD
  // ---- monitor build only (ProbeluxMonitor.cpp) ----
  bool getGpuClockOffsets(int i, float* gpuOffsetMHz, float* memoryOffsetMHz, float* voltageOffsetV);
  const char* getGpuReleaseVersion(int i);
  // Slot k (0..3) of the performance-limit reasons; label gets at most 127
  // characters (buffer of 128).
  bool getGpuPerfLimitReason(int i, int k, int* value, char* label128);
  bool updateGpuLimitingPolicies(int i);
  bool getGpuUsageDetails(int i, int* dedicatedKB, int* availableKB, float* memoryUsagePercent);
  // NVIDIA physical GPU i, P-state id p: the driver's raw clock values (kHz)
  // of the graphics, memory and processor domains; all three outputs required.
  bool getGpuPerformanceStateClocks(int i, int pstateId, float* gpuValue, float* memoryValue,
                                    float* processorValue);
  int getNumMonitorableGpus();
  int getGpuNvTpcCount(int i);
  int getGpuNvTpcMask(int i);
  int getGpuNvSpCount(int i);
  int getGpuNvSmCount(int i);
  bool getGpuAmdTemperatures(int i, float* gpuTemp, float* hotspotTemp, float* memoryTemp);
  int getNvxDedicatedVideoMemory();  // KB, live GL
  int getNvxEvictedMemory();         // KB, live GL
  int getNvxEvictionCount();         // live GL
  bool isNvxGpuMemoryInfoSupported();
#endif

private:
  Probelux() = default;
};
