#pragma once
// spectrine's one global record: the command-line options with their
// defaults, window and thread handles, the collected API data, page state,
// the built-in demos' contexts and lock, and the report buffers.
//
// gAppState is a static object that lives for the whole process;
// initAppDefaults() (first step of WinMain) brings every field to its start
// value. Subsystems read and write the fields directly; the comment of each
// group names who writes it.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "CudaCollector.h"
#include "OpenCLCollector.h"
#include "demos/DemoContext.h"
#include "demos/DemoTimer.h"

struct DemoInfo;

// The fifteen built-in demos, one DemoContext and host-window slot each.
enum DemoSlot {
  DEMO_GL4_TESSELLATION,
  DEMO_GL3_TORUS,
  DEMO_GL3_TRIANGLE,
  DEMO_GL2_FURRY_CUBE,
  DEMO_GL2_HDR_DOF,
  DEMO_GL2_GEOMETRY_INSTANCING,
  DEMO_GL2_SOFT_SHADOWS,
  DEMO_GL2_POINT_SPRITE,
  DEMO_GL2_VERTEX_TEXTURE_FETCH,
  DEMO_GL2_TOON_SHADING,
  DEMO_GL2_SIMPLE_TORUS,
  DEMO_CL_PARTICLES,
  DEMO_CL_POSTFX,
  DEMO_CL_JULIA,
  DEMO_CL_SURFACE_DEFORMER,
  DEMO_SLOT_COUNT
};

// One flag per "/start_demo_" option, in the order in which the main dialog
// looks at them (the first one set is started).
enum StartDemoFlag {
  START_DEMO_CL_DEFORMER,
  START_DEMO_CL_POSTFX,
  START_DEMO_CL_PARTICLES,
  START_DEMO_CL_JULIA,
  START_DEMO_GL4_TESSELLATION,
  START_DEMO_GL3_TORUS,
  START_DEMO_GL3_TRIANGLE,
  START_DEMO_GL2_FURRY_CUBE,
  START_DEMO_GL2_HDR_DOF,
  START_DEMO_GL2_GI,
  START_DEMO_GL2_SOFT_SHADOWS,
  START_DEMO_GL2_POINT_SPRITE,
  START_DEMO_GL2_VTF,
  START_DEMO_GL2_TOON,
  START_DEMO_GL2_SIMPLE_TORUS,
  START_DEMO_FLAG_COUNT
};

// OpenCL device types of the command-line demo start (CL_DEVICE_TYPE_*).
const int kClDeviceTypeCpu = 2;
const int kClDeviceTypeGpu = 4;

// Size of each report buffer in bytes.
const size_t kReportBufferSize = 1000000;
// Longest texts the options keep (characters, without the terminating zero).
const size_t kMaxVorlDemoNameLength = 1023;
const size_t kMaxReportPathLength = 2047;

// Identifier of the main dialog's one-second timer.
const UINT_PTR kMainTimerId = 2400;

struct AppState {
  AppState();
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  // Frees the fur texture array and the report buffers, deletes demoLock.
  void releaseBuffers();

  // ---- process and start-up (WinMain) -------------------------------------------
  HINSTANCE hInstance{};
  DWORD mainThreadId{};
  DemoTimer appTimer;  // read through getAppElapsedMs()
  int cpuCount{};  // logical processors
  char moduleFolder[1024]{};  // drive + directory of the program, with separator
  int gpuCount{};
  int cpuSpeedMhz{};
  int physXVersion{};

  // ---- options (parseCommandLine) ----------------------------------------------
  uint8_t logEnabled{};
  uint8_t onlineCheckEnabled{};
  int engineGLMajor{}, engineGLMinor{};
  uint8_t glTorusRadeonFix{};
  uint8_t glRenderInCLDemos{};
  int demoMsaa{};
  std::string demoMsaaLabel;
  int demoWindowWidth{}, demoWindowHeight{};
  uint8_t benchLogResults{};
  int benchDurationMs{};  // 0: until closed
  int vorlBenchDurationMs{};
  uint8_t vorlBenchLogResults{};
  uint8_t demoFullscreen{};
  uint8_t vkSupportEnabled{};
  uint8_t vkReadAmdShaderCoreProps{}, vkReadKhrDriverProps{}, vkReadExtPciBusInfo{};
  int vkGpuIndex{};  // -1: none chosen
  std::string vorlDemoName;  // at most kMaxVorlDemoNameLength characters
  uint8_t closeAppAtEndOfDemo{};
  uint8_t startDemo[START_DEMO_FLAG_COUNT]{};
  uint8_t clSupportEnabled{};
  uint8_t clReadPlatformExtensions{};
  int clDemoDeviceType{};  // kClDeviceTypeGpu or kClDeviceTypeCpu
  int clDeviceIndex{};
  uint8_t clDeviceIndexGiven{};
  int clKernelWorkloadSin{};
  uint8_t clKernelWorkloadSinCheck{};
  uint8_t clDemoGLInterop{};
  uint8_t clDemoExplicitWorkgroup{};
  uint8_t clDemoNativeSin{};
  int clKernelWorkloadMad{};
  uint8_t clDemoUseLocalMem{};
  int clParticlesGpu{}, clParticlesCpu{};
  uint8_t clParticlesSin{};
  uint8_t clJuliaAnimated{};
  int clJuliaRttSize{};
  int clSurfaceSegsX{}, clSurfaceSegsZ{};
  float tessLevelOuter{}, tessLevelInner{};
  uint8_t tessLevelAnimated{};
  uint8_t exportXml{}, exportTxt{};
  uint8_t reportDeveloperSection{};
  uint8_t reportAppendTimestamp{};
  std::string reportPath;  // at most kMaxReportPathLength characters; empty: default

  // ---- collected data (the CUDA and OpenCL collectors; the Vulkan collector
  //      keeps its own block, see VulkanCollector.h) ---------------------------
  CudaDeviceInfo* cudaDevices{};  // freeCudaDevices
  int cudaDeviceCount{};
  OpenCLInventory openclInventory;  // platforms and devices; the loader holds "OpenCL.dll"
  int openclDetailsPlatform{}, openclDetailsDevice{};

  // ---- windows, threads and page state (main dialog and pages) -----------------
  HWND mainDialog{}, tabControl{};
  HWND gpuPage{}, openglPage{}, cudaPage{}, openclPage{}, vulkanPage{}, demosPage{}, toolsPage{};
  // Set to 1 by each page's one-time filler.
  int gpuPageReady{}, openglPageReady{}, cudaPageReady{}, openclPageReady{};
  int vulkanPageReady{}, demosPageReady{}, toolsPageReady{};
  HWND splashWindow{};
  HWND glCapsDialog{};
  HWND vulkanOutputDialog{};
  UINT_PTR mainTimerId{};
  HANDLE updateThread{};
  int selectedGpuIndex{};
  int temperatureRefresh{};
  char primaryAdapterName[256]{};
  char gpuDriverText[256]{};
  int clDemoPlatformIndex{};
  int clDemoGpuDeviceIndex{}, clDemoCpuDeviceIndex{};
  char toolsCpuName[512]{};
  char toolsMemoryText[256]{};
  char toolsOsText[256]{};
  int glExtensionSelection{};
  char glExtensionSelectionName[128]{};
  // The update check keeps its result itself (updateCheckState(), SpectrineUpdate.h).

  // ---- built-in demos -------------------------------------------------------------
  DemoContext demoContexts[DEMO_SLOT_COUNT];
  HWND demoHostWindows[DEMO_SLOT_COUNT]{};
  int currentDemoCode{};
  const DemoInfo* currentDemoCatalogue{};
  int demoOptionsWidth{}, demoOptionsHeight{};
  volatile int demoMouseX{}, demoMouseY{};
  volatile int demoFrameSleepMs{}; // 50 while the main dialog is minimised, else 0
  CRITICAL_SECTION demoLock{};  // serialises the engine demos' use of the 3D engine
  bool demoLockReady{};
  uint8_t engineStarted{};
  volatile LONG engineDemoRuns{};
  float furLength{};
  int furShells{}, furTextureCount{}, furTextureSize{}, furHairs{};
  void** furTextures{};  // ten texture pointers

  // ---- report ---------------------------------------------------------------------
  char* reportDisplayText{};  // CR LF line ends, for the report dialog
  size_t reportDisplayLength{};
  char* reportFileText{};  // LF line ends, for files
  size_t reportFileLength{};
  char* reportXmlBody{};
  size_t reportXmlLength{};
};

extern AppState gAppState;

// Brings every field of gAppState to its start value, initialises demoLock
// and allocates the fur texture array and the report buffers. First step of
// WinMain, on the main thread. False when a buffer cannot be allocated.
bool initAppDefaults();
// Frees what initAppDefaults allocated and deletes demoLock (last steps of
// the shutdown).
void releaseAppBuffers();
