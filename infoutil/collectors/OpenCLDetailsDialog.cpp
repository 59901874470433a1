// "OpenCL detailed information" dialog: every collected value of one device.
#include <cstdarg>
#include <cstdio>

#include "OpenCLCollector.h"
#include "collectors_res.h"

namespace {

const char kProductName[] = "Spectrine";

// The attribute makes the compiler check the variadic values against the format: parameter 2 is
// the format and 3 the first value. It sits on its own declaration because GCC rejects such an
// attribute on a definition.
void addLine(std::vector<std::string> &lines, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Formats one line and appends it. vsnprintf keeps at most 511 characters plus the terminator, so
// longer text is cut, while a 127-character device field and its label fit whole.
void addLine(std::vector<std::string> &lines, const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  lines.emplace_back(line);
}

// 64-bit sizes are shown shifted, as their low 32 bits.
int low32(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// Any nonzero value reads YES. A field still at its default 0 reads NO, the same as a property the
// device reported as false.
const char *yesNo(uint32_t value) { return value ? "YES" : "NO"; }

} // namespace

// Works from the stored records alone and makes no OpenCL call. A valid index pair yields at least
// the platform block, so an empty result means that an index was out of range.
std::vector<std::string> openCLDetailsLines(const OpenCLInventory &inventory, int platform,
                                            int device) {
  std::vector<std::string> lines;
  // Negative values are rejected before the cast, since -1 as size_t would be a huge number. The
  // index must pass both the count and the vector size, so a mismatch between the two cannot cause
  // a read past the end.
  if (platform < 0 || platform >= inventory.platformCount ||
      static_cast<size_t>(platform) >= inventory.platforms.size())
    return lines;
  const OpenCLPlatformInfo &p = inventory.platforms[static_cast<size_t>(platform)];
  // Index 0 is refused here too when the platform has no devices.
  if (device < 0 || static_cast<uint32_t>(device) >= p.deviceCount ||
      static_cast<size_t>(device) >= p.devices.size())
    return lines;
  const OpenCLDeviceInfo &d = p.devices[static_cast<size_t>(device)];

  addLine(lines, "--------------------------------------");
  addLine(lines, "- CL_PLATFORM_NAME: %s", p.name);
  addLine(lines, "- CL_PLATFORM_VENDOR: %s", p.vendor);
  addLine(lines, "- CL_PLATFORM_VERSION: %s", p.version);
  addLine(lines, "- CL_PLATFORM_PROFILE: %s", p.profile);
  addLine(lines, "--------------------------------------");

  addLine(lines, "- CL_DEVICE_NAME: %s", d.name);
  addLine(lines, "- CL_DEVICE_VENDOR: %s", d.vendor);
  addLine(lines, "- CL_DRIVER_VERSION: %s", d.driverVersion);
  addLine(lines, "- CL_DEVICE_PROFILE: %s", d.profile);
  addLine(lines, "- CL_DEVICE_VERSION: %s", d.version);
  addLine(lines, "- CL_DEVICE_TYPE: %s", openCLDeviceTypeText(d.type).c_str());
  // The precision pads to at least four hex digits and never cuts: 0x2A prints as 0x002A, and a
  // longer ID prints in full.
  addLine(lines, "- CL_DEVICE_VENDOR_ID: 0x%.4X", d.vendorId);
  addLine(lines, "- CL_DEVICE_MAX_COMPUTE_UNITS: %d", static_cast<int>(d.maxComputeUnits));
  addLine(lines, "- CL_DEVICE_MAX_CLOCK_FREQUENCY: %dMHz", static_cast<int>(d.maxClockFrequency));

  addLine(lines, "- CL_DEVICE_EXTENSIONS:");
  addLine(lines, "\t- Number: %d", static_cast<int>(d.extensions.size()));
  for (const std::string &ext : d.extensions)
    addLine(lines, "\t- %s", ext.c_str());

  // The NV fields stay 0 on devices without this extension, so their lines are left out rather
  // than shown as zeros that look like real readings.
  if (openCLDeviceHasExtension(&d, "cl_nv_device_attribute_query")) {
    addLine(lines, "- CL_NV_DEVICE_COMPUTE_CAPABILITY_MAJOR: %d",
            static_cast<int>(d.nvComputeCapabilityMajor));
    addLine(lines, "- CL_NV_DEVICE_COMPUTE_CAPABILITY_MINOR: %d",
            static_cast<int>(d.nvComputeCapabilityMinor));
    addLine(lines, "- CL_NV_DEVICE_REGISTERS_PER_BLOCK: %d",
            static_cast<int>(d.nvRegistersPerBlock));
    addLine(lines, "- CL_NV_DEVICE_WARP_SIZE: %d", static_cast<int>(d.nvWarpSize));
    addLine(lines, "- CL_NV_DEVICE_GPU_OVERLAP: %d", static_cast<int>(d.nvGpuOverlap));
    addLine(lines, "- CL_NV_DEVICE_KERNEL_EXEC_TIMEOUT: %d",
            static_cast<int>(d.nvKernelExecTimeout));
    addLine(lines, "- CL_NV_DEVICE_INTEGRATED_MEMORY: %d", static_cast<int>(d.nvIntegratedMemory));
  }

  addLine(lines, "- CL_DEVICE_ADDRESS_BITS: %d", static_cast<int>(d.addressBits));
  // Shifting by 10 gives KB and by 20 MB, rounded down: 8589934592 bytes of global memory become
  // 8192MB. The shift has to come before low32, because the low 32 bits of that byte count are 0.
  addLine(lines, "- CL_DEVICE_MAX_MEM_ALLOC_SIZE: %dKB", low32(d.maxMemAllocSize >> 10));
  addLine(lines, "- CL_DEVICE_GLOBAL_MEM_SIZE: %dMB", low32(d.globalMemBytes >> 20));
  addLine(lines, "- CL_DEVICE_MAX_PARAMETER_SIZE: %d", static_cast<int>(d.maxParameterSize));
  addLine(lines, "- CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE: %d Bytes",
          static_cast<int>(d.globalMemCachelineSize));
  addLine(lines, "- CL_DEVICE_GLOBAL_MEM_CACHE_SIZE: %d KB", low32(d.globalMemCacheSize >> 10));
  addLine(lines, "- CL_DEVICE_ERROR_CORRECTION_SUPPORT: %s", yesNo(d.errorCorrectionSupport));
  addLine(lines, "- CL_DEVICE_LOCAL_MEM_TYPE: %s", d.localMemType);
  addLine(lines, "- CL_DEVICE_LOCAL_MEM_SIZE: %dKB", low32(d.localMemBytes >> 10));
  addLine(lines, "- CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE: %dKB",
          low32(d.maxConstantBufferSize >> 10));

  addLine(lines, "- CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS: %d",
          static_cast<int>(d.maxWorkItemDimensions));
  addLine(lines, "- CL_DEVICE_MAX_WORK_ITEM_SIZES: [%d ; %d ; %d]",
          static_cast<int>(d.workItemMaxSizes[0]), static_cast<int>(d.workItemMaxSizes[1]),
          static_cast<int>(d.workItemMaxSizes[2]));
  addLine(lines, "- CL_DEVICE_MAX_WORK_GROUP_SIZE: %d", static_cast<int>(d.maxWorkGroupSize));
  // Tests for exactly 1, the value the record documents for native kernels, where yesNo would
  // accept any nonzero number.
  addLine(lines, "- Execute native functions: %s", d.executeNative == 1 ? "YES" : "NO");

  addLine(lines, "- CL_DEVICE_QUEUE_PROPERTIES:");
  // Each bit is tested separately, so the heading may be followed by two lines, one or none.
  if (d.queueProperties & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE)
    addLine(lines, "\t- CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE");
  if (d.queueProperties & CL_QUEUE_PROFILING_ENABLE)
    addLine(lines, "\t- CL_QUEUE_PROFILING_ENABLE");

  addLine(lines, "- CL_DEVICE_IMAGE_SUPPORT: %s", yesNo(d.imageSupport));
  addLine(lines, "- CL_DEVICE_MAX_READ_IMAGE_ARGS: %d", static_cast<int>(d.maxReadImageArgs));
  addLine(lines, "- CL_DEVICE_MAX_WRITE_IMAGE_ARGS: %d", static_cast<int>(d.maxWriteImageArgs));
  addLine(lines, "- CL_DEVICE_IMAGE2D_MAX_WIDTH: %d", static_cast<int>(d.image2dMaxWidth));
  addLine(lines, "- CL_DEVICE_IMAGE2D_MAX_HEIGHT: %d", static_cast<int>(d.image2dMaxHeight));
  addLine(lines, "- CL_DEVICE_IMAGE3D_MAX_WIDTH: %d", static_cast<int>(d.image3dMaxWidth));
  addLine(lines, "- CL_DEVICE_IMAGE3D_MAX_HEIGHT: %d", static_cast<int>(d.image3dMaxHeight));
  addLine(lines, "- CL_DEVICE_IMAGE3D_MAX_DEPTH: %d", static_cast<int>(d.image3dMaxDepth));
  addLine(lines, "- CL_DEVICE_MAX_SAMPLERS: %d", static_cast<int>(d.maxSamplers));

  addLine(lines, "- CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR: %d",
          static_cast<int>(d.preferredVectorWidthChar));
  addLine(lines, "- CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT: %d",
          static_cast<int>(d.preferredVectorWidthShort));
  addLine(lines, "- CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT: %d",
          static_cast<int>(d.preferredVectorWidthInt));
  addLine(lines, "- CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG: %d",
          static_cast<int>(d.preferredVectorWidthLong));
  addLine(lines, "- CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT: %d",
          static_cast<int>(d.preferredVectorWidthFloat));
  addLine(lines, "- CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE: %d",
          static_cast<int>(d.preferredVectorWidthDouble));
  return lines;
}

void buildOpenCLDetailsText(HWND dialog, const OpenCLInventory &inventory, int platform,
                            int device) {
  std::vector<std::string> lines = openCLDetailsLines(inventory, platform, device);
  // Leaves the list box as it was when the indexes were out of range.
  if (lines.empty())
    return;
  HWND list = GetDlgItem(dialog, IDC_OPENCL_DETAILS_LIST);
  // Clearing first lets a repeated call replace the lines instead of adding to them.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Sets the scrollable width in pixels; a list box does not work this out from its strings.
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 400, 0);
  // Reserves room for 200 items and 25600 bytes of text, 128 bytes a line, to save reallocations
  // during the loop. It is no limit: longer lists still grow.
  SendMessageA(list, LB_INITSTORAGE, 200, 25600);
  // SendMessageA returns only after the list box has handled the message, so each c_str pointer is
  // valid for as long as it is used.
  for (const std::string &line : lines)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// Fills the dialog once on creation and closes it on OK or Cancel. TRUE means handled; FALSE
// leaves the message to the default dialog handling.
INT_PTR CALLBACK openclDetailsDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    char caption[128];
    std::snprintf(caption, sizeof(caption), "%s - OpenCL Information", kProductName);
    SetWindowTextA(dialog, caption);
    // This is the pointer showOpenCLDetailsDialog passed as the creation parameter. It is read
    // only during this message and not stored; without a request or inventory the dialog opens
    // with no lines added.
    const OpenCLDetailsRequest *request = reinterpret_cast<const OpenCLDetailsRequest *>(lParam);
    if (request && request->inventory)
      buildOpenCLDetailsText(dialog, *request->inventory, request->platform, request->device);
    // TRUE lets Windows give the focus to the default control.
    return TRUE;
  }
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      // The button ID becomes the result of DialogBoxParamA, so the caller can tell OK from
      // Cancel.
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    }
    break;
  }
  return FALSE;
}

INT_PTR showOpenCLDetailsDialog(HINSTANCE instance, HWND owner, const OpenCLInventory &inventory,
                                int platform, int device) {
  // The request can live on the stack because DialogBoxParamA returns only after the dialog has
  // closed. The inventory is borrowed by pointer and must stay unchanged while the dialog reads
  // it.
  OpenCLDetailsRequest request = {&inventory, platform, device};
  // Returns the ID given to EndDialog, or -1 when the dialog could not be created.
  return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_OPENCL_DETAILS), owner,
                         openclDetailsDialogProc, reinterpret_cast<LPARAM>(&request));
}
