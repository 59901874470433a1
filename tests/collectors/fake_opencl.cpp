// Fake "OpenCL.dll" for the collector's vendor and failure paths: one
// platform with an NVIDIA-like and an AMD-like GPU. FAKE_OPENCL_SCENARIO
// (read on every call, words separated by ','):
//   no_platforms        the platform count is 0
//   vendor_fails        CL_PLATFORM_VENDOR fails
//   device_count_fails  the device count query fails and leaves junk behind
//   nv_bus_fails        the NVIDIA bus-id query fails
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

// Answers the OpenCL platform and device queries from fixed values, so the collector meets
// vendor-specific and failing drivers without real hardware. An exported call first checks the
// handle it is given, then picks a reply by the numeric parameter and sends it through one helper
// that applies the size and capacity rules. The handles are addresses of static variables. Nothing
// is remembered between calls, as the scenario is looked up in the environment each time, so a
// test can change it without reloading the library.
const int kSuccess = 0;
const int kDeviceNotFound = -1;
const int kInvalidValue = -30;

// Only the addresses of these serve as handles; their contents are not used.
int gPlatform;
int gDevices[2];

// True when the word stands in the list as a whole item: both ends must be a comma or an end of
// the text, so "bus_fails" does not match inside "nv_bus_fails".
bool scenario(const char *word) {
  char text[256];
  DWORD n = GetEnvironmentVariableA("FAKE_OPENCL_SCENARIO", text, sizeof(text));
  // 0 means unset or empty. A value too long for the buffer returns the size it needs and leaves
  // no usable text, so it counts as no scenario.
  if (n == 0 || n >= sizeof(text))
    return false;
  const size_t len = std::strlen(word);
  for (const char *p = text; (p = std::strstr(p, word)) != nullptr; p += len)
    if ((p == text || p[-1] == ',') && (p[len] == ',' || p[len] == '\0'))
      return true;
  return false;
}

// Follows OpenCL's two-step query: a call with a null buffer learns the size, and a second call
// fetches the data. The size is reported even when the buffer turns out too small, in which case
// nothing is copied.
int answer(const void *value, size_t size, size_t capacity, void *out, size_t *sizeRet) {
  if (sizeRet)
    *sizeRet = size;
  if (out) {
    if (capacity < size)
      return kInvalidValue;
    std::memcpy(out, value, size);
  }
  return kSuccess;
}

// The size includes the terminator, so "1.0" reports 4 bytes.
int text(const char *s, size_t capacity, void *out, size_t *sizeRet) {
  return answer(s, std::strlen(s) + 1, capacity, out, sizeRet);
}

// Callers name T explicitly because its width is the reported size: value<uint64_t>(4) answers 8
// bytes, a plain int only 4.
template <typename T> int value(T v, size_t capacity, void *out, size_t *sizeRet) {
  return answer(&v, sizeof(v), capacity, out, sizeRet);
}

} // namespace

extern "C" {

int WINAPI clGetPlatformIDs(unsigned entries, void **platforms, unsigned *count) {
  // Count and handle both follow from n, so they agree; having no platform is still a success.
  const unsigned n = scenario("no_platforms") ? 0 : 1;
  if (count)
    *count = n;
  if (platforms && entries > 0 && n > 0)
    platforms[0] = &gPlatform;
  return kSuccess;
}

int WINAPI clGetPlatformInfo(void *platform, unsigned param, size_t capacity, void *out,
                             size_t *sizeRet) {
  if (platform != &gPlatform)
    return kInvalidValue;
  switch (param) {
  case 0x0900: return text("FULL_PROFILE", capacity, out, sizeRet);
  case 0x0901: return text("OpenCL 1.1 Fake", capacity, out, sizeRet);
  case 0x0902: return text("Fake CL Platform", capacity, out, sizeRet);
  case 0x0903:
    if (scenario("vendor_fails"))
      return kInvalidValue;
    return text("Fake Vendor", capacity, out, sizeRet);
  // A two-letter name and a trailing space give code that splits this list a very short item and
  // an empty tail.
  case 0x0904: return text("cl_khr_icd ab cl_khr_gl_sharing ", capacity, out, sizeRet);
  }
  return kInvalidValue;
}

// The device type is ignored, so both GPUs are returned for any type asked. The count is the full
// 2 even when fewer entries fit.
int WINAPI clGetDeviceIDs(void *platform, uint64_t, unsigned entries, void **devices,
                          unsigned *count) {
  if (platform != &gPlatform)
    return kInvalidValue;
  if (scenario("device_count_fails")) {
    if (count)
      *count = 1000000; // junk a careless caller would believe
    return kDeviceNotFound;
  }
  if (count)
    *count = 2;
  for (unsigned i = 0; devices && i < entries && i < 2; ++i)
    devices[i] = &gDevices[i];
  return kSuccess;
}

int WINAPI clGetDeviceInfo(void *device, unsigned param, size_t capacity, void *out,
                           size_t *sizeRet) {
  // Finds the device by comparing addresses; any other pointer is refused.
  int index = device == &gDevices[0] ? 0 : device == &gDevices[1] ? 1 : -1;
  if (index < 0)
    return kInvalidValue;
  const bool nv = index == 0;
  switch (param) {
  // A bit mask: 4 is GPU and 1 is default, so the AMD device answers 5 and a test for equality
  // with GPU would miss it.
  case 0x1000: return value<uint64_t>(nv ? 4 : 4 | 1, capacity, out, sizeRet); // type
  case 0x1001: return value<unsigned>(nv ? 0x10DE : 0x1002, capacity, out, sizeRet);
  case 0x1002: return value<unsigned>(nv ? 30 : 36, capacity, out, sizeRet);
  case 0x1003: return value<unsigned>(4, capacity, out, sizeRet); // four dimensions
  case 0x1004: return value<size_t>(1024, capacity, out, sizeRet);
  // Four sizes to match the four dimensions above. A buffer for only three is refused by the
  // capacity check.
  case 0x1005: {
    const size_t sizes[4] = {1024, 512, 64, 8};
    return answer(sizes, sizeof(sizes), capacity, out, sizeRet);
  }
  case 0x100C: return value<unsigned>(1500, capacity, out, sizeRet);
  case 0x100D: return value<unsigned>(64, capacity, out, sizeRet);
  case 0x1010: return value<uint64_t>(1ull << 30, capacity, out, sizeRet);
  // 4 GiB is one more than 32 bits can hold, so the shift needs a 64-bit operand.
  case 0x101F: return value<uint64_t>(4ull << 30, capacity, out, sizeRet);
  case 0x1022: return value<unsigned>(1, capacity, out, sizeRet); // CL_LOCAL
  case 0x102B: return text(nv ? "Fake NV GPU" : "Fake AMD GPU", capacity, out, sizeRet);
  case 0x102C: return text(nv ? "NVIDIA Corporation" : "Advanced Micro Devices, Inc.", capacity, out, sizeRet);
  case 0x102D: return text("1.0", capacity, out, sizeRet);
  case 0x102E: return text("FULL_PROFILE", capacity, out, sizeRet);
  case 0x102F: return text("OpenCL 1.1 Fake", capacity, out, sizeRet);
  // Each device lists only its own vendor's attribute extension, which tells a reader which of the
  // vendor queries below apply.
  case 0x1030:
    return text(nv ? "cl_khr_icd cl_nv_device_attribute_query"
                   : "cl_khr_icd cl_amd_device_attribute_query",
                capacity, out, sizeRet);
  case 0x4000: return value<unsigned>(7, capacity, out, sizeRet);
  case 0x4001: return value<unsigned>(5, capacity, out, sizeRet);
  case 0x4002: return value<unsigned>(65536, capacity, out, sizeRet);
  case 0x4003: return value<unsigned>(32, capacity, out, sizeRet);
  case 0x4004: return value<unsigned>(1, capacity, out, sizeRet);
  case 0x4005: return value<unsigned>(1, capacity, out, sizeRet);
  case 0x4006: return value<unsigned>(0, capacity, out, sizeRet);
  // The bus id is answered for the NVIDIA device alone; the AMD device gives its bus in the
  // topology record below.
  case 0x4008:
    if (!nv || scenario("nv_bus_fails"))
      return kInvalidValue;
    return value<unsigned>(5, capacity, out, sizeRet);
  case 0x4034:
    if (nv)
      return kInvalidValue;
    return value<int>(0x687F, capacity, out, sizeRet);
  case 0x4037: {
    if (nv)
      return kInvalidValue;
    // 24 bytes: a four-byte type, 17 unused bytes, then bus, device and function. The function
    // stays 0 from the initialiser. Read as a signed char, bus 0x83 would come out as -125 instead
    // of 131.
    unsigned char topology[24] = {};
    topology[0] = 1;         // PCIe
    topology[21] = 0x83;     // bus 131, above the signed byte's range
    topology[22] = 2;        // device
    return answer(topology, sizeof(topology), capacity, out, sizeRet);
  }
  }
  return kInvalidValue; // every other query fails: the record keeps its start value
}

} // extern "C"
