#pragma once
// AMD GPU Services kit: enumerates the AMD GPUs of the machine through the
// AMD Display Library. Compiled into both programs, which also export its
// four entry points (agsInit, agsDeInit, agsCheckDriverVersion,
// agsSetDisplayMode) under these undecorated names.

#include <windows.h>

#define AGS_CALL __cdecl

// Exported from every program that links the kit.
#define AGS_API extern "C" __declspec(dllexport)

enum AGSReturnCode {
  AGS_SUCCESS = 0,
  AGS_FAILURE = 1,
  AGS_INVALID_ARGS = 2,
  AGS_OUT_OF_MEMORY = 3,
  AGS_MISSING_ADL = 4,       // neither ADL library could be loaded
  AGS_ADL_FAILURE = 5,       // ADL lacks an entry point the kit needs, or a call failed
};

enum AGSDriverVersionResult {
  AGS_SOFTWAREVERSIONCHECK_OK = 0,
  AGS_SOFTWAREVERSIONCHECK_OLDER = 1,
  AGS_SOFTWAREVERSIONCHECK_UNDEFINED = 2,
};

// Packed driver version for agsCheckDriverVersion.
#define AGS_MAKE_VERSION(major, minor, patch) \
  ((static_cast<unsigned>(major) << 22) | (static_cast<unsigned>(minor) << 12) | \
   static_cast<unsigned>(patch))

typedef void*(AGS_CALL* AGS_ALLOC_CALLBACK)(size_t bytes);
typedef void(AGS_CALL* AGS_FREE_CALLBACK)(void* block);

// Both callbacks may be null: the kit then uses the C heap.
struct AGSConfiguration {
  AGS_ALLOC_CALLBACK allocCallback;
  AGS_FREE_CALLBACK freeCallback;
};

struct AGSContext;

// One GPU. Byte offsets on the 32-bit build are given; the 64-bit test build
// has a wider pointer at 0 and so other offsets.
struct AGSDeviceInfo {
  const char* adapterString;          // 0: ADL adapter name, owned by the context
  int busNumber;                      // 4
  int numAdlAdapters;                 // 8: ADL adapters (outputs) of this GPU
  int vendorId;                       // 12
  int deviceId;                       // 16
  int revisionId;                     // 20
  int numComputeUnits;                // 24 (0 when unknown)
  int adapterExists;                  // 28: ADL's exist flag of the adapter
  int numROPs;                        // 32 (0 when unknown)
  int coreClock;                      // 36: MHz (0 when unknown)
  int memoryClock;                    // 40: MHz (0 when unknown)
  int reserved[15];                   // 44..103
  int adlAdapterIndex;                // 104: first ADL adapter of the GPU
  int reserved2;                      // 108
};
#if defined(_M_IX86) || defined(__i386__)
static_assert(sizeof(AGSDeviceInfo) == 112, "AGS device entry is 112 bytes on x86");
static_assert(__builtin_offsetof(AGSDeviceInfo, adlAdapterIndex) == 104, "ADL index at 104");
static_assert(__builtin_offsetof(AGSDeviceInfo, memoryClock) == 40, "memory clock at 40");
#endif

struct AGSGPUInfo {
  int numDevices;
  AGSDeviceInfo* devices;             // owned by the context, valid until agsDeInit
};
#if defined(_M_IX86) || defined(__i386__)
static_assert(sizeof(AGSGPUInfo) == 8, "AGS GPU information is a count and a pointer on x86");
static_assert(__builtin_offsetof(AGSGPUInfo, devices) == 4, "device array at 4");
static_assert(sizeof(AGSConfiguration) == 8, "AGS configuration is two null words on x86");
#endif

// Display settings for agsSetDisplayMode.
struct AGSDisplaySettings {
  int mode;
  int flags;
};

AGS_API AGSReturnCode AGS_CALL agsInit(AGSContext** context, const AGSConfiguration* config,
                                       AGSGPUInfo* gpuInfo);
AGS_API AGSReturnCode AGS_CALL agsDeInit(AGSContext* context);
AGS_API AGSDriverVersionResult AGS_CALL agsCheckDriverVersion(
    const char* radeonSoftwareVersionReported, unsigned int radeonSoftwareVersionRequired);
AGS_API AGSReturnCode AGS_CALL agsSetDisplayMode(AGSContext* context, int deviceIndex,
                                                 int displayIndex,
                                                 const AGSDisplaySettings* settings);
