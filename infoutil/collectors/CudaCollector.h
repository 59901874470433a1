// CUDA collector: reads every CUDA device once through the CUDA driver
// library "nvcuda.dll", loaded by name and freed again before the scan ends.
#pragma once

#include <cstdint>

#include "CollectorLog.h"

// One CUDA device. A new record is all zero (empty texts, every number 0);
// a value whose entry point or query is missing stays 0.
struct CudaDeviceInfo {
  char name[128];
  char pciBusIdText[256];
  uint32_t totalMem; // bytes
  int32_t maxThreadsDim[3];
  int32_t simdWidth;
  int32_t memPitch;
  int32_t regsPerBlock;
  int32_t textureAlign;
  int32_t clockRate;       // kHz
  int32_t memoryClockRate; // kHz
  int32_t memoryBusWidth;  // bits
  int32_t memoryBandwidth; // GB/s
  int32_t pciBusId;
  int32_t l2CacheSize; // bytes
  int32_t asyncEngineCount;
  int32_t totalConstantMemory;        // bytes
  int32_t sharedMemPerBlock;          // bytes
  int32_t sharedMemPerMultiprocessor; // bytes
  int32_t maxThreadsPerBlock;
  int32_t maxThreadsPerMultiprocessor;
  int32_t warpSize;
  int32_t multiprocessorCount;
  int32_t coresPerMultiprocessor;
  int32_t totalCores;
  int32_t maxGridDim[3];
  int32_t maxBlockDim[3];
  int32_t computeCapabilityMajor;
  int32_t computeCapabilityMinor;
};

// Upper bound on the device count accepted from the driver.
constexpr int kMaxCudaDevices = 64;

// Scans the CUDA devices. On return *devices holds a new array of *deviceCount
// records (free it with freeCudaDevices), or null with a count of 0. True when
// the driver library was found and cuInit(0) succeeded, also with no device.
// Neither out parameter is touched unless the scan counted devices.
bool detectCUDA(CudaDeviceInfo **devices, int *deviceCount, CollectorLogSink log);

void freeCudaDevices(CudaDeviceInfo *devices);

// CUDA cores per multiprocessor for a compute capability; capabilities the
// table does not know count as the newest row (64).
int cudaCoresPerMultiprocessor(int major, int minor);

// Peak memory bandwidth in GB/s: clock (kHz) x 2 x bytes per transfer.
int cudaMemoryBandwidth(int memoryClockRateKHz, int memoryBusWidthBits);
