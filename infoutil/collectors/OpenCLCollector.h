// OpenCL collector: loads "OpenCL.dll" by name, reads every platform and
// every device into plain records and keeps the library loaded for the
// entry-point loader (OpenCLLoader.h) and the OpenCL demos until
// releaseOpenCL. Collection and release run on the main thread; the query
// functions only read and may be called from the demo threads.
#pragma once

#include <windows.h>

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CollectorLog.h"

// Longest text kept in a fixed field or an extension name.
constexpr std::size_t kOpenCLTextChars = 127;

struct OpenCLDeviceInfo {
  cl_device_id deviceId = nullptr;
  char name[128] = {};
  uint64_t type = 0; // CL_DEVICE_TYPE bit field
  char vendor[128] = {};
  char version[128] = {};
  char driverVersion[128] = {};
  char profile[128] = {};
  uint32_t vendorId = 0;
  uint32_t maxComputeUnits = 0;
  uint32_t maxClockFrequency = 0; // MHz
  uint32_t maxWorkItemDimensions = 0;
  size_t workItemMaxSizes[3] = {};
  size_t maxWorkGroupSize = 0;
  uint32_t addressBits = 0;
  uint64_t maxMemAllocSize = 0; // bytes
  uint64_t globalMemBytes = 0;  // bytes
  size_t maxParameterSize = 0;
  uint32_t globalMemCachelineSize = 0; // bytes
  uint64_t globalMemCacheSize = 0;     // bytes
  uint32_t errorCorrectionSupport = 0;
  char localMemType[32] = {}; // "Local (scratchpad)" or "Global", empty when not read
  uint64_t localMemBytes = 0;
  uint64_t maxConstantBufferSize = 0;
  uint64_t queueProperties = 0;
  uint32_t executeNative = 0; // 1 when native kernels can run
  uint32_t imageSupport = 0;
  uint32_t maxReadImageArgs = 0;
  uint32_t maxWriteImageArgs = 0;
  size_t image2dMaxWidth = 0;
  size_t image2dMaxHeight = 0;
  size_t image3dMaxWidth = 0;
  size_t image3dMaxHeight = 0;
  size_t image3dMaxDepth = 0;
  uint32_t maxSamplers = 0;
  uint32_t nvComputeCapabilityMajor = 0;
  uint32_t nvComputeCapabilityMinor = 0;
  uint32_t nvRegistersPerBlock = 0;
  uint32_t nvWarpSize = 0;
  uint32_t nvGpuOverlap = 0;
  uint32_t nvKernelExecTimeout = 0;
  uint32_t nvIntegratedMemory = 0;
  uint32_t preferredVectorWidthChar = 0;
  uint32_t preferredVectorWidthShort = 0;
  uint32_t preferredVectorWidthInt = 0;
  uint32_t preferredVectorWidthLong = 0;
  uint32_t preferredVectorWidthFloat = 0;
  uint32_t preferredVectorWidthDouble = 0;
  int32_t amdPcieId = -1; // -1: no AMD attribute extension; 0: query failed
  int32_t pciBusId = -1;  // -1: not read
  std::vector<std::string> extensions;
};

struct OpenCLPlatformInfo {
  char name[128] = {};
  char version[128] = {};
  char profile[128] = {};
  char vendor[128] = {};
  std::vector<std::string> extensions;
  cl_platform_id platformId = nullptr; // set only when the vendor query succeeded
  std::vector<OpenCLDeviceInfo> devices;
  uint32_t deviceCount = 0; // always devices.size()
};

// What the collector found. The OpenCL library handle itself is the loader's
// (oclGetLibrary): it is held exactly while platformCount is not 0.
struct OpenCLInventory {
  int platformCount = 0;
  std::vector<OpenCLPlatformInfo> platforms;
};

struct OpenCLScanOptions {
  bool readPlatformExtensions = true; // off with "/disable_cl_platform_extensions_reading"
};

// Scans the platforms and devices into an empty inventory; does nothing
// while the inventory still holds platforms (release first).
void detectOpenCL(OpenCLInventory &inventory, const OpenCLScanOptions &options,
                  CollectorLogSink log);

// Frees the records and the library and clears the loader's cache; false
// (nothing done) when no platform was found.
bool releaseOpenCL(OpenCLInventory &inventory);

bool isOpenCLAvailable(const OpenCLInventory &inventory);
int getOpenCLPlatformCount(const OpenCLInventory &inventory);
cl_platform_id getOpenCLPlatformId(const OpenCLInventory &inventory, int platform);
// The first device whose type is exactly CPU (GPU); null when none.
const OpenCLDeviceInfo *findOpenCLCpuDevice(const OpenCLInventory &inventory, int platform);
const OpenCLDeviceInfo *findOpenCLGpuDevice(const OpenCLInventory &inventory, int platform);
int countOpenCLCpuDevices(const OpenCLInventory &inventory, int platform);
int countOpenCLGpuDevices(const OpenCLInventory &inventory, int platform);
bool hasOpenCLCpuDevice(const OpenCLInventory &inventory, int platform);
bool hasOpenCLGpuDevice(const OpenCLInventory &inventory, int platform);
bool openCLDeviceHasExtension(const OpenCLDeviceInfo *device, const char *name);
bool openCLDeviceHasExtensionAt(const OpenCLInventory &inventory, int platform, int device,
                                const char *name);

// Splits a space-separated extension string: tokens shorter than three
// characters are dropped, longer ones cut to kOpenCLTextChars.
std::vector<std::string> splitOpenCLExtensions(const char *text);

// Names of the set type bits joined by " / " (CPU, GPU, ACCELERATOR, DEFAULT).
std::string openCLDeviceTypeText(uint64_t type);

// ---- "OpenCL detailed information" dialog (IDD_OPENCL_DETAILS) ----

// What the dialog shows; passed as the dialog's creation parameter.
struct OpenCLDetailsRequest {
  const OpenCLInventory *inventory;
  int platform;
  int device;
};

INT_PTR CALLBACK openclDetailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the dialog's list box with the device's lines; does nothing for a
// platform or device out of range.
void buildOpenCLDetailsText(HWND dialog, const OpenCLInventory &inventory, int platform,
                            int device);

// The lines buildOpenCLDetailsText puts into the list box.
std::vector<std::string> openCLDetailsLines(const OpenCLInventory &inventory, int platform,
                                            int device);

// Opens the dialog modally (from the module's IDD_OPENCL_DETAILS template).
INT_PTR showOpenCLDetailsDialog(HINSTANCE instance, HWND owner, const OpenCLInventory &inventory,
                                int platform, int device);
