// Fake CUDA driver library "nvcuda.dll" with devices described by the
// environment, read afresh on every call:
//
//   FAKE_NVCUDA_DEVICES  devices separated by ';', each
//                        "major.minor,multiprocessors,memoryClockKHz,busWidthBits"
//                        with an optional ",coreClockKHz" (default: 1500000 +
//                        the ordinal); default: one device "7.5,40,7000000,256"
//   FAKE_NVCUDA_COUNT    device count to report instead of the list's length
//   FAKE_NVCUDA_FAIL     calls that fail, separated by ',': "cuInit",
//                        "cuDeviceGetCount", "cuDeviceGetProperties",
//                        "cuDeviceGet=<ordinal>", "attr=<attribute number>"
//
// The other values are fixed functions of the device ordinal, so a test can
// predict every field (see the expected values in tests/collectors).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int kMaxDevices = 16;

struct FakeDevice {
  int major, minor, multiprocessors, memoryClock, busWidth;
  int coreClock; // 0: the ordinal's default
};

int envText(const char *name, char *out, DWORD size) {
  DWORD n = GetEnvironmentVariableA(name, out, size);
  if (n == 0 || n >= size) {
    out[0] = '\0';
    return 0;
  }
  return 1;
}

int loadDevices(FakeDevice *devices) {
  char text[1024];
  if (!envText("FAKE_NVCUDA_DEVICES", text, sizeof(text)))
    std::strcpy(text, "7.5,40,7000000,256");
  int count = 0;
  char *save = nullptr;
  for (char *entry = strtok_r(text, ";", &save); entry && count < kMaxDevices;
       entry = strtok_r(nullptr, ";", &save)) {
    FakeDevice d = {};
    if (std::sscanf(entry, "%d.%d,%d,%d,%d,%d", &d.major, &d.minor, &d.multiprocessors,
                    &d.memoryClock, &d.busWidth, &d.coreClock) >= 5)
      devices[count++] = d;
  }
  return count;
}

bool fails(const char *token) {
  char text[512];
  if (!envText("FAKE_NVCUDA_FAIL", text, sizeof(text)))
    return false;
  char *save = nullptr;
  for (char *t = strtok_r(text, ",", &save); t; t = strtok_r(nullptr, ",", &save))
    if (std::strcmp(t, token) == 0)
      return true;
  return false;
}

bool validDevice(int dev, FakeDevice *out) {
  FakeDevice devices[kMaxDevices];
  int count = loadDevices(devices);
  if (dev < 0 || dev >= count)
    return false;
  if (out)
    *out = devices[dev];
  return true;
}

const int kSuccess = 0;
const int kInvalidValue = 1;
const int kNotInitialized = 3;
const int kInvalidDevice = 101;

} // namespace

extern "C" {

int __stdcall cuInit(unsigned int flags) {
  if (flags != 0)
    return kInvalidValue;
  return fails("cuInit") ? kNotInitialized : kSuccess;
}

int __stdcall cuDeviceGetCount(int *count) {
  if (!count)
    return kInvalidValue;
  if (fails("cuDeviceGetCount"))
    return kNotInitialized;
  char text[64];
  if (envText("FAKE_NVCUDA_COUNT", text, sizeof(text))) {
    *count = std::atoi(text);
    return kSuccess;
  }
  FakeDevice devices[kMaxDevices];
  *count = loadDevices(devices);
  return kSuccess;
}

int __stdcall cuDeviceGet(int *device, int ordinal) {
  char token[32];
  std::snprintf(token, sizeof(token), "cuDeviceGet=%d", ordinal);
  if (!device || fails(token) || !validDevice(ordinal, nullptr))
    return kInvalidDevice;
  *device = ordinal;
  return kSuccess;
}

int __stdcall cuDeviceGetName(char *name, int len, int dev) {
  if (!name || len <= 0 || !validDevice(dev, nullptr))
    return kInvalidValue;
  std::snprintf(name, static_cast<size_t>(len), "Fake CUDA Device %d", dev);
  return kSuccess;
}

int __stdcall cuDeviceTotalMem(unsigned int *bytes, int dev) {
  if (!bytes || !validDevice(dev, nullptr))
    return kInvalidValue;
  *bytes = 0x80000000u + static_cast<unsigned int>(dev) * 0x100000u;
  return kSuccess;
}

int __stdcall cuDeviceGetPCIBusId(char *busId, int len, int dev) {
  if (!busId || len <= 0 || !validDevice(dev, nullptr))
    return kInvalidValue;
  std::snprintf(busId, static_cast<size_t>(len), "0000:%02X:00.0", dev + 1);
  return kSuccess;
}

struct FakeDeviceProperties {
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

int __stdcall cuDeviceGetProperties(FakeDeviceProperties *prop, int dev) {
  if (!prop || fails("cuDeviceGetProperties") || !validDevice(dev, nullptr))
    return kInvalidValue;
  *prop = FakeDeviceProperties{1024, {1024, 1024, 64}, {2147483647, 65535, 65535}, 49152,
                               65536, 32, 2147483647, 65536, 1500000, 512 + dev};
  return kSuccess;
}

int __stdcall cuDeviceGetAttribute(int *value, int attribute, int dev) {
  FakeDevice d;
  char token[32];
  std::snprintf(token, sizeof(token), "attr=%d", attribute);
  if (!value || fails(token) || !validDevice(dev, &d))
    return kInvalidValue;
  switch (attribute) {
  case 1: *value = 1024; break;                    // max threads per block
  case 2: *value = 1024; break;                    // max block dim x
  case 3: *value = 1024; break;                    // max block dim y
  case 4: *value = 64; break;                      // max block dim z
  case 5: *value = 2147483647; break;              // max grid dim x
  case 6: *value = 65535; break;                   // max grid dim y
  case 7: *value = 65535; break;                   // max grid dim z
  case 8: *value = 49152; break;                   // shared memory per block
  case 9: *value = 65536; break;                   // total constant memory
  case 10: *value = 32; break;                     // warp size
  case 13: *value = d.coreClock ? d.coreClock : 1500000 + dev; break; // clock rate, kHz
  case 16: *value = d.multiprocessors; break;      // multiprocessor count
  case 33: *value = dev + 1; break;                // PCI bus id
  case 36: *value = d.memoryClock; break;          // memory clock, kHz
  case 37: *value = d.busWidth; break;             // bus width, bits
  case 38: *value = 4194304; break;                // L2 cache size
  case 39: *value = 2048; break;                   // max threads per multiprocessor
  case 40: *value = 2; break;                      // async engines
  case 75: *value = d.major; break;                // compute capability major
  case 76: *value = d.minor; break;                // compute capability minor
  case 81: *value = 65536 + dev; break;            // shared memory per multiprocessor
  default: return kInvalidValue;
  }
  return kSuccess;
}

} // extern "C"
