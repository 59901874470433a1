/*
 * Collects the OpenCL platforms and their devices into an OpenCLInventory and answers questions
 * from it without asking the runtime again. detectOpenCL loads the library, counts the platforms
 * and has readPlatform fill one record each; readPlatform hands over to readDevices, and that to
 * readDevice. The generic query helpers leave a field alone when the runtime refuses. A platform
 * count other than 0 means the library is held, so a second detectOpenCL does nothing until
 * releaseOpenCL has cleared the records and freed it. Device pointers from the find functions
 * point into the inventory and end with its records.
 */
#include "OpenCLCollector.h"

#include <cstring>
#include <memory>

#include "OpenCLLoader.h"

// ============================================================================
// Index
//   - text helpers (extension split, type names)
//   - device queries
//   - platform scan: detectOpenCL, releaseOpenCL
//   - query functions used by the pages, the report and the demos
// The detail dialog lives in OpenCLDetailsDialog.cpp.
// ============================================================================

namespace {

// Vendor attribute queries (cl_nv_device_attribute_query,
// cl_amd_device_attribute_query).
const cl_device_info kNvComputeCapabilityMajor = 0x4000;
const cl_device_info kNvComputeCapabilityMinor = 0x4001;
const cl_device_info kNvRegistersPerBlock = 0x4002;
const cl_device_info kNvWarpSize = 0x4003;
const cl_device_info kNvGpuOverlap = 0x4004;
const cl_device_info kNvKernelExecTimeout = 0x4005;
const cl_device_info kNvIntegratedMemory = 0x4006;
const cl_device_info kNvPciBusId = 0x4008;
const cl_device_info kAmdPcieId = 0x4034;
const cl_device_info kAmdTopology = 0x4037;
const cl_uint kAmdTopologyTypePcie = 1;

// The AMD topology answer: a type word, then (for PCIe) bus, device and
// function as bytes at the end of 24 bytes. PCI numbers them from 0 to 255:
// read as unsigned, so that bus 128 and above match the GPU's bus id.
struct AmdTopology {
  cl_uint type;
  // 4 + 17 bytes put bus, device and function at offsets 21, 22 and 23.
  char unused[17];
  unsigned char bus;
  unsigned char device;
  unsigned char function;
};
static_assert(sizeof(AmdTopology) == 24, "AMD topology answer is 24 bytes");

// Counts and string sizes come from the runtime; beyond these they are not
// believed.
const cl_uint kMaxPlatforms = 64;
const cl_uint kMaxDevicesPerPlatform = 256;
const size_t kMaxExtensionStringBytes = 1u << 20;
const size_t kMaxWorkItemDimensions = 16;

const size_t kTextBufferBytes = 1024;

// Reads a fixed-size value; the field keeps its value when the query fails.
template <typename T> bool queryDevice(cl_device_id device, cl_device_info param, T &field) {
  // The answer goes to a local first, so a failed call cannot leave a half-written field.
  // sizeof(T) is the size offered to the runtime, so the type of the record's field must be as
  // large as the one OpenCL defines for that parameter; a smaller one makes the query fail.
  T value{};
  if (oclGetDeviceInfo(device, param, sizeof(T), &value, nullptr) != CL_SUCCESS)
    return false;
  field = value;
  return true;
}

// field must hold kOpenCLTextChars + 1 characters, since copyBoundedText adds the terminator after
// the limit. A text that needs more than 1024 bytes is refused by the runtime, and field stays as
// it was.
bool queryDeviceText(cl_device_id device, cl_device_info param, char *field) {
  char text[kTextBufferBytes] = {};
  if (oclGetDeviceInfo(device, param, sizeof(text), text, nullptr) != CL_SUCCESS)
    return false;
  text[sizeof(text) - 1] = '\0';
  copyBoundedText(field, kOpenCLTextChars, text);
  return true;
}

// Reads a string of any length (size query first) and splits it.
template <typename Query> std::vector<std::string> readExtensionList(Query query) {
  size_t size = 0;
  // A size of 0 or above 1048576 gives an empty list, just as a failed query does.
  if (query(0, nullptr, &size) != CL_SUCCESS || size == 0 || size > kMaxExtensionStringBytes)
    return {};
  // The extra byte guarantees an end for the splitter even if the runtime's text has none.
  std::unique_ptr<char[]> text(new char[size + 1]());
  if (query(size, text.get(), nullptr) != CL_SUCCESS)
    return {};
  text[size] = '\0';
  return splitOpenCLExtensions(text.get());
}

void readWorkItemSizes(cl_device_id device, OpenCLDeviceInfo &d) {
  // A device with more than three dimensions answers with more entries; the
  // record keeps the first three.
  size_t sizes[kMaxWorkItemDimensions] = {};
  size_t bytes = 0;
  // Offering just three entries would make the runtime refuse a device with more dimensions.
  if (oclGetDeviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_SIZES, sizeof(sizes), sizes, &bytes) !=
      CL_SUCCESS)
    return;
  std::memcpy(d.workItemMaxSizes, sizes, sizeof(d.workItemMaxSizes));
}

void readAmdAttributes(cl_device_id device, OpenCLDeviceInfo &d, CollectorLogSink log) {
  cl_int pcieId = 0;
  if (oclGetDeviceInfo(device, kAmdPcieId, sizeof(pcieId), &pcieId, nullptr) != CL_SUCCESS)
    pcieId = 0;
  d.amdPcieId = pcieId;
  collectorLog(log, "    CL_DEVICE_PCIE_ID_AMD => %d", d.amdPcieId);

  AmdTopology topology = {};
  // The bus bytes have a meaning just for the PCIe type; for another type, or a failed query,
  // pciBusId stays as it was.
  if (oclGetDeviceInfo(device, kAmdTopology, sizeof(topology), &topology, nullptr) ==
          CL_SUCCESS &&
      topology.type == kAmdTopologyTypePcie) {
    d.pciBusId = topology.bus;
    collectorLog(log, "    CL_DEVICE_TOPOLOGY_TYPE_PCIE_AMD");
    collectorLog(log, "    - bus => %d", topology.bus);
    collectorLog(log, "    - device => %d", topology.device);
  }
}

void readNvAttributes(cl_device_id device, OpenCLDeviceInfo &d, CollectorLogSink log) {
  queryDevice(device, kNvComputeCapabilityMajor, d.nvComputeCapabilityMajor);
  queryDevice(device, kNvComputeCapabilityMinor, d.nvComputeCapabilityMinor);
  queryDevice(device, kNvRegistersPerBlock, d.nvRegistersPerBlock);
  queryDevice(device, kNvWarpSize, d.nvWarpSize);
  queryDevice(device, kNvGpuOverlap, d.nvGpuOverlap);
  queryDevice(device, kNvKernelExecTimeout, d.nvKernelExecTimeout);
  queryDevice(device, kNvIntegratedMemory, d.nvIntegratedMemory);
  // -1 stands for an unknown bus, because 0 is a valid bus number.
  cl_int busId = -1;
  if (oclGetDeviceInfo(device, kNvPciBusId, sizeof(busId), &busId, nullptr) != CL_SUCCESS)
    busId = -1;
  d.pciBusId = busId;
  collectorLog(log, "    CL_DEVICE_PCI_BUS_ID_NV => %d", d.pciBusId);
}

// The order matters in one place: the extension list must be read before the AMD and NVIDIA
// attributes, whose codes are asked for just when the matching extension is listed.
void readDevice(cl_device_id device, OpenCLDeviceInfo &d, CollectorLogSink log) {
  d.deviceId = device;

  queryDeviceText(device, CL_DEVICE_NAME, d.name);
  collectorLog(log, "- CL_DEVICE_NAME => %s", d.name);
  queryDeviceText(device, CL_DEVICE_VENDOR, d.vendor);
  collectorLog(log, "    CL_DEVICE_VENDOR => %s", d.vendor);
  queryDeviceText(device, CL_DRIVER_VERSION, d.driverVersion);
  queryDeviceText(device, CL_DEVICE_PROFILE, d.profile);
  queryDeviceText(device, CL_DEVICE_VERSION, d.version);
  collectorLog(log, "    CL_DEVICE_VERSION => %s", d.version);

  // The bit fields go through locals of the OpenCL type, so the size offered to the runtime does
  // not depend on the type the record uses.
  cl_device_type type = 0;
  if (queryDevice(device, CL_DEVICE_TYPE, type))
    d.type = type;
  queryDevice(device, CL_DEVICE_VENDOR_ID, d.vendorId);
  queryDevice(device, CL_DEVICE_MAX_COMPUTE_UNITS, d.maxComputeUnits);
  queryDevice(device, CL_DEVICE_MAX_CLOCK_FREQUENCY, d.maxClockFrequency);
  queryDevice(device, CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, d.maxWorkItemDimensions);
  readWorkItemSizes(device, d);
  queryDevice(device, CL_DEVICE_MAX_WORK_GROUP_SIZE, d.maxWorkGroupSize);
  queryDevice(device, CL_DEVICE_ADDRESS_BITS, d.addressBits);
  queryDevice(device, CL_DEVICE_MAX_MEM_ALLOC_SIZE, d.maxMemAllocSize);
  queryDevice(device, CL_DEVICE_GLOBAL_MEM_SIZE, d.globalMemBytes);
  queryDevice(device, CL_DEVICE_MAX_PARAMETER_SIZE, d.maxParameterSize);
  queryDevice(device, CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE, d.globalMemCachelineSize);
  queryDevice(device, CL_DEVICE_GLOBAL_MEM_CACHE_SIZE, d.globalMemCacheSize);
  queryDevice(device, CL_DEVICE_ERROR_CORRECTION_SUPPORT, d.errorCorrectionSupport);
  cl_device_local_mem_type localType = 0;
  if (queryDevice(device, CL_DEVICE_LOCAL_MEM_TYPE, localType))
    copyBoundedText(d.localMemType, sizeof(d.localMemType) - 1,
                    localType == CL_LOCAL ? "Local (scratchpad)" : "Global");
  queryDevice(device, CL_DEVICE_LOCAL_MEM_SIZE, d.localMemBytes);
  queryDevice(device, CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE, d.maxConstantBufferSize);
  cl_device_exec_capabilities exec = 0;
  if (queryDevice(device, CL_DEVICE_EXECUTION_CAPABILITIES, exec))
    d.executeNative = (exec & CL_EXEC_NATIVE_KERNEL) ? 1 : 0;
  cl_command_queue_properties queue = 0;
  if (queryDevice(device, CL_DEVICE_QUEUE_PROPERTIES, queue))
    d.queueProperties = queue;
  queryDevice(device, CL_DEVICE_IMAGE_SUPPORT, d.imageSupport);
  queryDevice(device, CL_DEVICE_MAX_READ_IMAGE_ARGS, d.maxReadImageArgs);
  queryDevice(device, CL_DEVICE_MAX_WRITE_IMAGE_ARGS, d.maxWriteImageArgs);
  queryDevice(device, CL_DEVICE_IMAGE2D_MAX_WIDTH, d.image2dMaxWidth);
  queryDevice(device, CL_DEVICE_IMAGE2D_MAX_HEIGHT, d.image2dMaxHeight);
  queryDevice(device, CL_DEVICE_IMAGE3D_MAX_WIDTH, d.image3dMaxWidth);
  queryDevice(device, CL_DEVICE_IMAGE3D_MAX_HEIGHT, d.image3dMaxHeight);
  queryDevice(device, CL_DEVICE_IMAGE3D_MAX_DEPTH, d.image3dMaxDepth);
  queryDevice(device, CL_DEVICE_MAX_SAMPLERS, d.maxSamplers);

  // The lambda fixes device and parameter, so readExtensionList can run the same query twice, once
  // for the size and once for the text.
  d.extensions = readExtensionList([device](size_t size, void *value, size_t *sizeRet) {
    return oclGetDeviceInfo(device, CL_DEVICE_EXTENSIONS, size, value, sizeRet);
  });

  if (openCLDeviceHasExtension(&d, "cl_amd_device_attribute_query"))
    readAmdAttributes(device, d, log);
  if (openCLDeviceHasExtension(&d, "cl_nv_device_attribute_query"))
    readNvAttributes(device, d, log);

  queryDevice(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR, d.preferredVectorWidthChar);
  queryDevice(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT, d.preferredVectorWidthShort);
  queryDevice(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT, d.preferredVectorWidthInt);
  queryDevice(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG, d.preferredVectorWidthLong);
  queryDevice(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT, d.preferredVectorWidthFloat);
  queryDevice(device, CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE, d.preferredVectorWidthDouble);
}

// Asks the library itself, so a runtime that lacks an entry point is noticed before the call is
// made. False as well when no library is set.
bool libraryExports(const char *name) {
  HMODULE library = oclGetLibrary();
  return library && GetProcAddress(library, name) != nullptr;
}

void readDevices(cl_platform_id id, OpenCLPlatformInfo &p, CollectorLogSink log) {
  // A failed count query means no device, whatever the runtime left behind.
  cl_uint count = 0;
  if (oclGetDeviceIDs(id, CL_DEVICE_TYPE_ALL, 0, nullptr, &count) != CL_SUCCESS)
    count = 0;
  if (count == 0)
    return;
  if (count > kMaxDevicesPerPlatform)
    count = kMaxDevicesPerPlatform;
  // p.name has to be read by now, which readPlatform does before it calls here.
  collectorLog(log, "Found %d OpenCL-capable devices for platform %s.", static_cast<int>(count),
               p.name);
  // The records are made before the ids are fetched: should the next call fail, the platform still
  // reports its count, with the records as constructed.
  p.devices.assign(count, OpenCLDeviceInfo());
  p.deviceCount = count;

  std::vector<cl_device_id> ids(count, nullptr);
  cl_uint returned = 0;
  if (oclGetDeviceIDs(id, CL_DEVICE_TYPE_ALL, count, ids.data(), &returned) !=
          CL_SUCCESS ||
      !libraryExports("clGetDeviceInfo"))
    return;
  // Only as many ids as the runtime wrote are real.
  if (returned < count)
    count = returned;
  // ids and devices share the index. With 4 devices counted and 3 ids returned, the loop fills
  // three records and the fourth stays as constructed.
  for (cl_uint i = 0; i < count; ++i)
    readDevice(ids[i], p.devices[i], log);
}

void readPlatform(cl_platform_id id, OpenCLPlatformInfo &p, const OpenCLScanOptions &options,
                  CollectorLogSink log) {
  char text[kTextBufferBytes] = {};
  // Clears the shared buffer before each query, so the text of an earlier one cannot show through,
  // and offers 1023 of its 1024 bytes to keep the last one zero.
  auto queryText = [&](cl_platform_info param, char *field) {
    std::memset(text, 0, sizeof(text));
    if (oclGetPlatformInfo(id, param, sizeof(text) - 1, text, nullptr) != CL_SUCCESS)
      return false;
    copyBoundedText(field, kOpenCLTextChars, text);
    return true;
  };

  if (queryText(CL_PLATFORM_VENDOR, p.vendor))
    p.platformId = id;
  queryText(CL_PLATFORM_NAME, p.name);
  queryText(CL_PLATFORM_PROFILE, p.profile);
  queryText(CL_PLATFORM_VERSION, p.version);
  collectorLog(log, "CL_PLATFORM_VERSION => %s", p.version);

  if (options.readPlatformExtensions)
    p.extensions = readExtensionList([id](size_t size, void *value, size_t *sizeRet) {
      return oclGetPlatformInfo(id, CL_PLATFORM_EXTENSIONS, size, value, sizeRet);
    });

  // Devices are asked for by the platform's id even when the vendor query
  // failed and the record's id stays null.
  if (libraryExports("clGetDeviceIDs"))
    readDevices(id, p, log);
}

// Frees the library and empties the loader's cache, which pointed into it.
void dropLibrary() {
  // The handle is fetched before it is cleared, and the cached function pointers go before
  // FreeLibrary, so that none is left pointing into unloaded code.
  HMODULE library = oclGetLibrary();
  oclSetLibrary(nullptr);
  oclResetFunctionTable();
  if (library)
    FreeLibrary(library);
}

// Compares the whole mask: a type of GPU (4) alone matches CL_DEVICE_TYPE_GPU, while GPU with
// DEFAULT (4 + 1 = 5) does not.
bool isType(const OpenCLDeviceInfo &d, uint64_t type) { return d.type == type; }

// The bounds check behind the lookups that take a platform index: a negative index, one past the
// end or an empty inventory gives null.
const OpenCLPlatformInfo *platformAt(const OpenCLInventory &inventory, int platform) {
  if (platform < 0 || platform >= inventory.platformCount ||
      static_cast<size_t>(platform) >= inventory.platforms.size())
    return nullptr;
  return &inventory.platforms[static_cast<size_t>(platform)];
}

// Returns the first match in the runtime's order; the pointer goes stale when releaseOpenCL clears
// the records.
const OpenCLDeviceInfo *findDevice(const OpenCLInventory &inventory, int platform,
                                   uint64_t type) {
  const OpenCLPlatformInfo *p = platformAt(inventory, platform);
  if (!p)
    return nullptr;
  for (const OpenCLDeviceInfo &d : p->devices)
    if (isType(d, type))
      return &d;
  return nullptr;
}

int countDevices(const OpenCLInventory &inventory, int platform, uint64_t type) {
  const OpenCLPlatformInfo *p = platformAt(inventory, platform);
  if (!p)
    return 0;
  int n = 0;
  for (const OpenCLDeviceInfo &d : p->devices)
    if (isType(d, type))
      ++n;
  return n;
}

} // namespace

// Splits at spaces; a null text gives an empty list. Pieces under three characters are dropped,
// which also removes the empty ones between two spaces: "cl_khr_icd  ab cl_khr_fp64" gives two
// names.
std::vector<std::string> splitOpenCLExtensions(const char *text) {
  std::vector<std::string> names;
  if (!text)
    return names;
  const char *start = text;
  // The loop has no end test of its own, because the terminator must first close the last name.
  for (const char *c = text;; ++c) {
    if (*c == ' ' || *c == '\0') {
      size_t length = static_cast<size_t>(c - start);
      if (length >= 3)
        names.emplace_back(start, length < kOpenCLTextChars ? length : kOpenCLTextChars);
      if (*c == '\0')
        break;
      start = c + 1;
    }
  }
  return names;
}

// Joins the names of the set bits in table order, so 5 (GPU 4 + DEFAULT 1) gives "GPU / DEFAULT".
// Bits without a row are passed over, and 0 gives an empty text.
std::string openCLDeviceTypeText(uint64_t type) {
  static const struct {
    uint64_t bit;
    const char *name;
  } kTypes[] = {{CL_DEVICE_TYPE_CPU, "CPU"},
                {CL_DEVICE_TYPE_GPU, "GPU"},
                {CL_DEVICE_TYPE_ACCELERATOR, "ACCELERATOR"},
                {CL_DEVICE_TYPE_DEFAULT, "DEFAULT"}};
  std::string text;
  for (const auto &t : kTypes) {
    if (!(type & t.bit))
      continue;
    if (!text.empty())
      text += " / ";
    text += t.name;
  }
  return text;
}

// When a step up to the platform count fails, or the count is 0, the inventory keeps its count of
// 0 and the library is not held, so a later call may try again.
void detectOpenCL(OpenCLInventory &inventory, const OpenCLScanOptions &options,
                  CollectorLogSink log) {
  // One collection per release: a second one would take a second reference
  // to the library and overwrite records the demos may be reading.
  if (inventory.platformCount != 0)
    return;
  // The first load only proves the library is there; the second one is the
  // reference held until releaseOpenCL.
  HMODULE library = LoadLibraryA("OpenCL.dll");
  if (library) {
    FreeLibrary(library);
    library = LoadLibraryA("OpenCL.dll");
  }
  if (!library) {
    collectorLog(log, "Could not find OpenCL.dll.");
    return;
  }
  oclSetLibrary(library);
  if (!libraryExports("clGetPlatformIDs")) {
    dropLibrary();
    return;
  }

  inventory.platformCount = 0;
  cl_uint count = 0;
  if (oclGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS) {
    dropLibrary();
    return;
  }
  collectorLog(log, "Found %d OpenCL-capable platform.", static_cast<int>(count));
  if (count == 0) {
    dropLibrary();
    return;
  }
  if (count > kMaxPlatforms)
    count = kMaxPlatforms;

  // From here the library stays loaded, even if clGetPlatformInfo turns out to be absent, and
  // releaseOpenCL is what frees it.
  inventory.platformCount = static_cast<int>(count);
  inventory.platforms.assign(count, OpenCLPlatformInfo());
  std::vector<cl_platform_id> ids(count, nullptr);
  oclGetPlatformIDs(count, ids.data(), nullptr);

  if (!libraryExports("clGetPlatformInfo"))
    return;
  for (cl_uint i = 0; i < count; ++i)
    readPlatform(ids[i], inventory.platforms[i], options, log);
}

// Resetting the count lets detectOpenCL run again. A second call in a row finds 0, returns false
// and leaves the library alone, so the reference is given back once.
bool releaseOpenCL(OpenCLInventory &inventory) {
  if (inventory.platformCount == 0)
    return false;
  inventory.platforms.clear();
  // clear keeps the vector's capacity; this asks for the memory back.
  inventory.platforms.shrink_to_fit();
  inventory.platformCount = 0;
  dropLibrary();
  return true;
}

// Judges by the first platform alone; devices on platform 1 do not count.
bool isOpenCLAvailable(const OpenCLInventory &inventory) {
  const OpenCLPlatformInfo *first = platformAt(inventory, 0);
  return first && first->deviceCount != 0;
}

int getOpenCLPlatformCount(const OpenCLInventory &inventory) { return inventory.platformCount; }

cl_platform_id getOpenCLPlatformId(const OpenCLInventory &inventory, int platform) {
  const OpenCLPlatformInfo *p = platformAt(inventory, platform);
  // Null also when the platform exists but its vendor query failed, as readPlatform then does not
  // store the id.
  return p ? p->platformId : nullptr;
}

const OpenCLDeviceInfo *findOpenCLCpuDevice(const OpenCLInventory &inventory, int platform) {
  return findDevice(inventory, platform, CL_DEVICE_TYPE_CPU);
}

const OpenCLDeviceInfo *findOpenCLGpuDevice(const OpenCLInventory &inventory, int platform) {
  return findDevice(inventory, platform, CL_DEVICE_TYPE_GPU);
}

int countOpenCLCpuDevices(const OpenCLInventory &inventory, int platform) {
  return countDevices(inventory, platform, CL_DEVICE_TYPE_CPU);
}

int countOpenCLGpuDevices(const OpenCLInventory &inventory, int platform) {
  return countDevices(inventory, platform, CL_DEVICE_TYPE_GPU);
}

bool hasOpenCLCpuDevice(const OpenCLInventory &inventory, int platform) {
  return findOpenCLCpuDevice(inventory, platform) != nullptr;
}

bool hasOpenCLGpuDevice(const OpenCLInventory &inventory, int platform) {
  return findOpenCLGpuDevice(inventory, platform) != nullptr;
}

// Compares whole names, case included, up to kOpenCLTextChars, the length at which
// splitOpenCLExtensions cuts, so a longer name still matches its stored form. A null device or
// name gives false.
bool openCLDeviceHasExtension(const OpenCLDeviceInfo *device, const char *name) {
  if (!device || !name)
    return false;
  for (const std::string &ext : device->extensions)
    if (std::strncmp(ext.c_str(), name, kOpenCLTextChars) == 0)
      return true;
  return false;
}

// device is an index within the platform, not a handle. Both indices are checked, and an invalid
// one reads as an extension that is not there.
bool openCLDeviceHasExtensionAt(const OpenCLInventory &inventory, int platform, int device,
                                const char *name) {
  const OpenCLPlatformInfo *p = platformAt(inventory, platform);
  if (!p || !name || device < 0 || static_cast<size_t>(device) >= p->devices.size())
    return false;
  return openCLDeviceHasExtension(&p->devices[static_cast<size_t>(device)], name);
}
