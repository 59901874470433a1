/*
 * Scans CUDA devices through a driver library loaded at run time and copies what it learns into
 * plain records. detectCUDA loads the library, initialises the driver, takes the device count and
 * turns each index into a device handle, which readDevice then queries entry point by entry point.
 * Failures stay local to a device: a missing function or a refused query leaves its values at 0
 * and the scan goes on. cuInit has to succeed before the other calls, and the entry points held by
 * CudaDriver are valid just until detectCUDA returns and frees the library.
 */
#include "CudaCollector.h"

#include <windows.h>

#include <cstring>

namespace {

// Our own declarations of the driver interface pieces the scan uses.
typedef int CUresult;
typedef int CUdevice;
// On 32-bit x86 the callee removes the arguments under this convention, so a mismatch with the
// driver would unbalance the stack.
#define CUDAAPI __stdcall

// The driver's legacy device property block: fourteen ints.
struct CudaDeviceProperties {
  // The driver writes straight into this block, so the order and type of the fields are fixed: 1 +
  // 3 + 3 + 7 ints of 4 bytes make the 56 asserted below.
  int maxThreadsPerBlock;
  int maxThreadsDim[3];
  int maxGridSize[3];
  int sharedMemPerBlock;
  int totalConstantMemory;
  int SIMDWidth;
  int memPitch;
  int regsPerBlock;
  int clockRate;
  int textureAlign;
};
static_assert(sizeof(CudaDeviceProperties) == 56, "device property block is 14 ints");

// These signatures must match the driver's exports exactly, since GetProcAddress gives an untyped
// address that the compiler cannot check. A result of 0 means success.
typedef CUresult(CUDAAPI *PFN_cuInit)(unsigned int flags);
typedef CUresult(CUDAAPI *PFN_cuDeviceGetCount)(int *count);
typedef CUresult(CUDAAPI *PFN_cuDeviceGet)(CUdevice *device, int ordinal);
typedef CUresult(CUDAAPI *PFN_cuDeviceGetName)(char *name, int len, CUdevice dev);
typedef CUresult(CUDAAPI *PFN_cuDeviceTotalMem)(unsigned int *bytes, CUdevice dev);
typedef CUresult(CUDAAPI *PFN_cuDeviceGetPCIBusId)(char *busId, int len, CUdevice dev);
typedef CUresult(CUDAAPI *PFN_cuDeviceGetProperties)(CudaDeviceProperties *prop, CUdevice dev);
typedef CUresult(CUDAAPI *PFN_cuDeviceGetAttribute)(int *value, int attribute, CUdevice dev);

// Device attribute numbers of the driver interface.
enum CudaAttribute {
  kAttrMaxThreadsPerBlock = 1,
  kAttrMaxBlockDimX = 2,
  kAttrMaxBlockDimY = 3,
  kAttrMaxBlockDimZ = 4,
  kAttrMaxGridDimX = 5,
  kAttrMaxGridDimY = 6,
  kAttrMaxGridDimZ = 7,
  kAttrMaxSharedMemoryPerBlock = 8,
  kAttrTotalConstantMemory = 9,
  kAttrWarpSize = 10,
  kAttrClockRate = 13,
  kAttrMultiprocessorCount = 16,
  kAttrPciBusId = 33,
  kAttrMemoryClockRate = 36,
  kAttrGlobalMemoryBusWidth = 37,
  kAttrL2CacheSize = 38,
  kAttrMaxThreadsPerMultiprocessor = 39,
  kAttrAsyncEngineCount = 40,
  kAttrComputeCapabilityMajor = 75,
  kAttrComputeCapabilityMinor = 76,
  kAttrMaxSharedMemoryPerMultiprocessor = 81,
};

// Each entry point is looked up once per scan, the first time it is needed.
class CudaDriver {
public:
  explicit CudaDriver(HMODULE module) : m_module(module) {}

  // The separate flag remembers a failed lookup too: a null slot alone could not tell a missing
  // export from one not yet asked for.
  template <typename Fn> Fn get(const char *name, Fn &slot, bool &looked) {
    if (!looked) {
      slot = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(m_module, name)));
      looked = true;
    }
    return slot;
  }

// Makes a getter, a cache slot and a flag from one name. The name is also the export string, so
// the entry cuInit looks up "cuInit" and needs a typedef called PFN_cuInit.
#define CUDA_ENTRY(fn)                                                                   \
  PFN_##fn fn() { return get(#fn, m_##fn, m_looked_##fn); }                              \
  PFN_##fn m_##fn = nullptr;                                                             \
  bool m_looked_##fn = false;
  CUDA_ENTRY(cuInit)
  CUDA_ENTRY(cuDeviceGetCount)
  CUDA_ENTRY(cuDeviceGet)
  CUDA_ENTRY(cuDeviceGetName)
  CUDA_ENTRY(cuDeviceTotalMem)
  CUDA_ENTRY(cuDeviceGetPCIBusId)
  CUDA_ENTRY(cuDeviceGetProperties)
  CUDA_ENTRY(cuDeviceGetAttribute)
#undef CUDA_ENTRY

private:
  // Not owned: the guard in detectCUDA frees it.
  HMODULE m_module;
};

// A failed read stores 0.
int readAttribute(PFN_cuDeviceGetAttribute getAttribute, int attribute, CUdevice dev) {
  int value = 0;
  if (getAttribute(&value, attribute, dev) != 0)
    value = 0;
  return value;
}

void readAttributes(PFN_cuDeviceGetAttribute getAttribute, CUdevice dev, CudaDeviceInfo &d,
                    CollectorLogSink log) {
  // Binds the entry point and the device, so the lines below name just the attribute. A refused
  // attribute is logged and stored as 0.
  auto read = [&](int attribute) { return readAttribute(getAttribute, attribute, dev); };

  d.clockRate = read(kAttrClockRate);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_CLOCK_RATE => %d", d.clockRate);
  d.memoryClockRate = read(kAttrMemoryClockRate);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MEMORY_CLOCK_RATE => %d", d.memoryClockRate);
  d.memoryBusWidth = read(kAttrGlobalMemoryBusWidth);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_GLOBAL_MEMORY_BUS_WIDTH => %d", d.memoryBusWidth);
  // Needs the clock and the bus width read just above; if either failed and is 0, the bandwidth is
  // 0 as well.
  d.memoryBandwidth = cudaMemoryBandwidth(d.memoryClockRate, d.memoryBusWidth);

  d.pciBusId = read(kAttrPciBusId);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_PCI_BUS_ID => %d", d.pciBusId);
  d.l2CacheSize = read(kAttrL2CacheSize);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_L2_CACHE_SIZE => %d", d.l2CacheSize);

  d.computeCapabilityMajor = read(kAttrComputeCapabilityMajor);
  d.computeCapabilityMinor = read(kAttrComputeCapabilityMinor);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_COMPUTE_CAPABILITY_{MAJOR|MINOR} => %d.%d",
               d.computeCapabilityMajor, d.computeCapabilityMinor);

  d.multiprocessorCount = read(kAttrMultiprocessorCount);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT => %d", d.multiprocessorCount);
  // Derived from the compute capability, so major and minor must be read first: capability 6.1
  // with 20 multiprocessors gives 128 x 20 = 2560 total cores.
  d.coresPerMultiprocessor =
      cudaCoresPerMultiprocessor(d.computeCapabilityMajor, d.computeCapabilityMinor);
  d.totalCores = d.coresPerMultiprocessor * d.multiprocessorCount;

  d.asyncEngineCount = read(kAttrAsyncEngineCount);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_ASYNC_ENGINE_COUNT => %d", d.asyncEngineCount);
  d.totalConstantMemory = read(kAttrTotalConstantMemory);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_TOTAL_CONSTANT_MEMORY => %d", d.totalConstantMemory);
  d.sharedMemPerBlock = read(kAttrMaxSharedMemoryPerBlock);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MAX_SHARED_MEMORY_PER_BLOCK => %d",
               d.sharedMemPerBlock);
  d.sharedMemPerMultiprocessor = read(kAttrMaxSharedMemoryPerMultiprocessor);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MAX_SHARED_MEMORY_PER_MULTIPROCESSOR => %d",
               d.sharedMemPerMultiprocessor);
  d.maxThreadsPerBlock = read(kAttrMaxThreadsPerBlock);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MAX_THREADS_PER_BLOCK => %d", d.maxThreadsPerBlock);
  d.warpSize = read(kAttrWarpSize);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_WARP_SIZE => %d", d.warpSize);
  d.maxThreadsPerMultiprocessor = read(kAttrMaxThreadsPerMultiprocessor);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MAX_THREADS_PER_MULTIPROCESSOR => %d",
               d.maxThreadsPerMultiprocessor);

  d.maxGridDim[0] = read(kAttrMaxGridDimX);
  d.maxGridDim[1] = read(kAttrMaxGridDimY);
  d.maxGridDim[2] = read(kAttrMaxGridDimZ);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MAX_GRID_DIM_{X|Y|Z} => %d | %d | %d", d.maxGridDim[0],
               d.maxGridDim[1], d.maxGridDim[2]);
  d.maxBlockDim[0] = read(kAttrMaxBlockDimX);
  d.maxBlockDim[1] = read(kAttrMaxBlockDimY);
  d.maxBlockDim[2] = read(kAttrMaxBlockDimZ);
  collectorLog(log, "\tCU_DEVICE_ATTRIBUTE_MAX_BLOCK_DIM_{X|Y|Z} => %d | %d | %d",
               d.maxBlockDim[0], d.maxBlockDim[1], d.maxBlockDim[2]);
}

void readDevice(CudaDriver &driver, int index, CUdevice dev, CudaDeviceInfo &d,
                CollectorLogSink log) {
  if (PFN_cuDeviceGetName getName = driver.cuDeviceGetName()) {
    // The zeroed buffer is offered with one byte less than its size, 127 of 128, so its last byte
    // stays zero and the text is terminated.
    char name[sizeof(d.name)] = {};
    if (getName(name, static_cast<int>(sizeof(name)) - 1, dev) == 0)
      copyBoundedText(d.name, sizeof(d.name) - 1, name);
  }
  collectorLog(log, "CUDA device %d => %s", index, d.name);

  if (PFN_cuDeviceTotalMem totalMem = driver.cuDeviceTotalMem()) {
    unsigned int bytes = 0;
    if (totalMem(&bytes, dev) == 0)
      d.totalMem = bytes;
  }

  if (PFN_cuDeviceGetPCIBusId getBusId = driver.cuDeviceGetPCIBusId()) {
    char busId[256] = {};
    getBusId(busId, 255, dev);
    copyBoundedText(d.pciBusIdText, sizeof(d.pciBusIdText) - 1, busId);
  }

  if (PFN_cuDeviceGetProperties getProperties = driver.cuDeviceGetProperties()) {
    CudaDeviceProperties prop = {};
    // Just the values that readAttributes does not fill are taken from this block; clock rate,
    // shared memory and the other limits come from the attributes.
    if (getProperties(&prop, dev) == 0) {
      std::memcpy(d.maxThreadsDim, prop.maxThreadsDim, sizeof(d.maxThreadsDim));
      d.simdWidth = prop.SIMDWidth;
      d.memPitch = prop.memPitch;
      d.regsPerBlock = prop.regsPerBlock;
      d.textureAlign = prop.textureAlign;
    }
  }

  if (PFN_cuDeviceGetAttribute getAttribute = driver.cuDeviceGetAttribute())
    readAttributes(getAttribute, dev, d, log);
}

} // namespace

int cudaCoresPerMultiprocessor(int major, int minor) {
  struct Row {
    int key;
    int cores;
  };
  static const Row kCores[] = {
      {0x10, 8},   {0x11, 8},   {0x12, 8},   {0x13, 8},   {0x20, 32},  {0x21, 48},
      {0x30, 192}, {0x32, 192}, {0x35, 192}, {0x37, 192}, {0x50, 128}, {0x52, 128},
      {0x60, 64},  {0x61, 128}, {0x62, 128}, {0x70, 64},  {0x72, 64},  {0x75, 64},
  };
  // Major and minor share one key, one hex digit each: 6.1 gives 6 x 16 + 1 = 97 = 0x61, so 128
  // cores. 8.0 gives 0x80, which has no row and falls through to the last one.
  const int key = major * 16 + minor;
  for (const Row &row : kCores)
    if (row.key == key)
      return row.cores;
  // The last row doubles as the default, so appending a row also changes the answer for
  // capabilities the table does not list.
  return kCores[sizeof(kCores) / sizeof(kCores[0]) - 1].cores;
}

int cudaMemoryBandwidth(int memoryClockRateKHz, int memoryBusWidthBits) {
  // 384 bits make 48 bytes; with a clock of 3004000 kHz the result is 3004000 x 2 x 48 / 1000000 =
  // 288.384, cut to 288. The product is formed in double, where a high clock on a wide bus does
  // not overflow.
  const int busBytes = memoryBusWidthBits / 8;
  return static_cast<int>(static_cast<double>(memoryClockRateKHz) * 2.0 *
                          static_cast<double>(busBytes) / 1000000.0);
}

bool detectCUDA(CudaDeviceInfo **devices, int *deviceCount, CollectorLogSink log) {
  HMODULE module = LoadLibraryA("nvcuda.dll");
  if (!module) {
    collectorLog(log, "Could not find nvcuda.dll.");
    return false;
  }
  // From here on every path frees the library: no entry point outlives it.
  struct ModuleGuard {
    HMODULE module;
    ~ModuleGuard() { FreeLibrary(module); }
  } guard{module};

  CudaDriver driver(module);
  PFN_cuInit init = driver.cuInit();
  // A missing cuInit and a refused one both end the scan with false, and the guard frees the
  // library.
  if (!init || init(0) != 0)
    return false;

  int count = 0;
  if (PFN_cuDeviceGetCount getCount = driver.cuDeviceGetCount()) {
    int reported = 0;
    if (getCount(&reported) == 0) {
      collectorLog(log, "Found %d CUDA-capable devices.", reported);
      count = reported;
    }
  }
  // The count comes from the driver: anything negative is no device, and a
  // count beyond any real machine is cut rather than trusted with memory.
  if (count < 0)
    count = 0;
  if (count > kMaxCudaDevices)
    count = kMaxCudaDevices;
  if (count == 0)
    return true;

  // A caller that keeps no records still gets the log lines.
  CudaDeviceInfo *records = nullptr;
  if (devices && deviceCount) {
    // The trailing parentheses zero the records, which skipped queries rely on. The caller becomes
    // the owner of the array.
    records = new CudaDeviceInfo[count]();
    *devices = records;
    *deviceCount = count;
  }

  PFN_cuDeviceGet getDevice = driver.cuDeviceGet();
  if (getDevice) {
    for (int i = 0; i < count; ++i) {
      CUdevice dev = 0;
      // A device without a handle is skipped but keeps its zeroed record, so record i still
      // belongs to device i.
      if (getDevice(&dev, i) != 0)
        continue;
      CudaDeviceInfo scratch = {};
      readDevice(driver, i, dev, records ? records[i] : scratch, log);
    }
  }
  return true;
}

void freeCudaDevices(CudaDeviceInfo *devices) { delete[] devices; }
