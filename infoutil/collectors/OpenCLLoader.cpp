/*
 * Forwards OpenCL calls to a library found at run time, so the program starts even where no OpenCL
 * is installed. The library handle and a table of entry-point addresses are shared atomics; a
 * wrapper takes its address from the table, or looks it up by name on first use, and returns a
 * failure value when there is none. The handle has to be set before calls can succeed. The table
 * is not tied to the handle, so it must be reset whenever the library is released or replaced.
 */
#include "OpenCLLoader.h"

#include <atomic>

namespace {

// One slot per wrapper, in the order of kEntryNames.
enum OclSlot {
  // The values start at 0 and index both kEntryNames and gSlots, so a new entry goes at the same
  // position in the enum and the name list.
  kBuildProgram,
  kCreateBuffer,
  kCreateCommandQueue,
  kCreateContext,
  kCreateFromGLBuffer,
  kCreateFromGLTexture2D,
  kCreateKernel,
  kCreateProgramWithSource,
  kEnqueueAcquireGLObjects,
  kEnqueueCopyBufferToImage,
  kEnqueueNDRangeKernel,
  kEnqueueReadBuffer,
  kEnqueueReleaseGLObjects,
  kEnqueueWriteBuffer,
  kGetDeviceIDs,
  kGetDeviceInfo,
  kGetKernelInfo,
  kGetKernelWorkGroupInfo,
  kGetPlatformIDs,
  kGetPlatformInfo,
  kGetProgramBuildInfo,
  kReleaseCommandQueue,
  kReleaseContext,
  kReleaseMemObject,
  kReleaseProgram,
  kSetKernelArg,
  // Stays last: its value is the number of slots and sizes gSlots.
  kSlotCount
};

// Exact export names as GetProcAddress needs them, case included. A misspelt name still compiles
// and shows up only as a wrapper that returns its failure value.
const char *const kEntryNames[] = {
    "clBuildProgram",
    "clCreateBuffer",
    "clCreateCommandQueue",
    "clCreateContext",
    "clCreateFromGLBuffer",
    "clCreateFromGLTexture2D",
    "clCreateKernel",
    "clCreateProgramWithSource",
    "clEnqueueAcquireGLObjects",
    "clEnqueueCopyBufferToImage",
    "clEnqueueNDRangeKernel",
    "clEnqueueReadBuffer",
    "clEnqueueReleaseGLObjects",
    "clEnqueueWriteBuffer",
    "clGetDeviceIDs",
    "clGetDeviceInfo",
    "clGetKernelInfo",
    "clGetKernelWorkGroupInfo",
    "clGetPlatformIDs",
    "clGetPlatformInfo",
    "clGetProgramBuildInfo",
    "clReleaseCommandQueue",
    "clReleaseContext",
    "clReleaseMemObject",
    "clReleaseProgram",
    "clSetKernelArg",
};
// Catches a name added or dropped on one side only. It cannot see two names swapped, which would
// send a call to a function of another type.
static_assert(sizeof(kEntryNames) / sizeof(kEntryNames[0]) == kSlotCount,
              "one entry-point name per slot");

// Null means no library. The loader neither loads nor frees it, so whoever sets the handle keeps
// ownership.
std::atomic<HMODULE> gLibrary{nullptr};
// Static storage starts out as null. Null means not looked up yet or not found, and both cases
// lead to a new lookup.
std::atomic<void *> gSlots[kSlotCount];

// Reads the library and never touches the table; callers decide whether to store the result. Gives
// null without a library or when the library does not export the name.
void *lookUp(OclSlot slot) {
  HMODULE library = gLibrary.load(std::memory_order_acquire);
  if (!library)
    return nullptr;
  return reinterpret_cast<void *>(GetProcAddress(library, kEntryNames[slot]));
}

// The cached entry point, looked up when the slot is still empty.
template <typename Fn> Fn entry(OclSlot slot) {
  // A filled slot is used without looking at gLibrary, so an address outlives a change of library
  // until the table is reset.
  void *address = gSlots[slot].load(std::memory_order_acquire);
  if (!address) {
    address = lookUp(slot);
    // Only a found address is stored. A call made before the library was set therefore fails once
    // and succeeds later. Two threads may both do the lookup, but with the same library they store
    // the same address.
    if (address)
      gSlots[slot].store(address, std::memory_order_release);
  }
  return reinterpret_cast<Fn>(address);
}

// Has the same value as CL_DEVICE_NOT_FOUND, so a caller cannot tell a missing entry point from
// that driver status by the code alone.
const cl_int kStatusFailure = -1;

} // namespace

// Publishes the handle for lookUp and leaves the table alone. When unloading, set null first and
// then reset the table; in the opposite order a call in between could cache an address from the
// old library again.
void oclSetLibrary(HMODULE library) { gLibrary.store(library, std::memory_order_release); }

// Returns a borrowed handle, or null when no library is set; the reference count of the library is
// unchanged.
HMODULE oclGetLibrary() { return gLibrary.load(std::memory_order_acquire); }

// Tells up front whether OpenCL can share objects with OpenGL, instead of letting the first shared
// call fail. Without a library it empties the four slots and returns false.
bool oclLoadGLSharingFunctions() {
  static const OclSlot kSharing[] = {kCreateFromGLTexture2D, kCreateFromGLBuffer,
                                     kEnqueueAcquireGLObjects, kEnqueueReleaseGLObjects};
  bool all = true;
  for (OclSlot slot : kSharing) {
    void *address = lookUp(slot);
    // Unlike entry, this stores the result even when it is null, so an old address is overwritten
    // too.
    gSlots[slot].store(address, std::memory_order_release);
    // The lookup and store come before this test, so all four slots are refreshed even after a
    // miss. With three found and one missing the result is false, yet the three stay usable.
    all = all && address;
  }
  return all;
}

// Makes the next call of each wrapper look its function up again. No wrapper may be running on
// another thread while the library is being unloaded, since clearing slots does not stop a call
// that already has its address.
void oclResetFunctionTable() {
  for (std::atomic<void *> &slot : gSlots)
    slot.store(nullptr, std::memory_order_release);
}

// Each wrapper: the entry point's exact OpenCL 1.1 type, then one forward.
#define OCL_FORWARD(slot, failure, Ret, params, args)                                    \
  typedef Ret(CL_API_CALL * Fn) params;                                                   \
  Fn fn = entry<Fn>(slot);                                                                \
  return fn ? fn args : (failure)

// Shows the path the other wrappers share: entry reads gSlots[kBuildProgram], asks for
// "clBuildProgram" if the slot is empty, and the call goes through with the arguments unchanged.
// If the entry point is missing, notify is never called, so do not wait for it after a failure
// status.
cl_int oclBuildProgram(cl_program program, cl_uint numDevices, const cl_device_id *deviceList,
                       const char *options, OclBuildNotify notify, void *userData) {
  // The type carries CL_API_CALL because a 32-bit Windows build uses stdcall there; a mismatch
  // would corrupt the stack. The cast from void * hides type errors, so the parameter list must
  // match the OpenCL function exactly.
  OCL_FORWARD(kBuildProgram, kStatusFailure, cl_int,
              (cl_program, cl_uint, const cl_device_id *, const char *, OclBuildNotify, void *),
              (program, numDevices, deviceList, options, notify, userData));
}

// As in the other create wrappers, a missing entry point gives null and leaves errcodeRet
// unwritten. Check the returned handle first, or set the error variable before the call.
cl_mem oclCreateBuffer(cl_context context, cl_mem_flags flags, size_t size, void *hostPtr,
                       cl_int *errcodeRet) {
  OCL_FORWARD(kCreateBuffer, nullptr, cl_mem, (cl_context, cl_mem_flags, size_t, void *, cl_int *),
              (context, flags, size, hostPtr, errcodeRet));
}

cl_command_queue oclCreateCommandQueue(cl_context context, cl_device_id device,
                                       cl_command_queue_properties properties,
                                       cl_int *errcodeRet) {
  OCL_FORWARD(kCreateCommandQueue, nullptr, cl_command_queue,
              (cl_context, cl_device_id, cl_command_queue_properties, cl_int *),
              (context, device, properties, errcodeRet));
}

// OclContextNotify must use the calling convention OpenCL expects, as the driver calls it
// directly. It may do so from another thread and for as long as the context lives, so userData has
// to last that long.
cl_context oclCreateContext(const cl_context_properties *properties, cl_uint numDevices,
                            const cl_device_id *devices, OclContextNotify notify,
                            void *userData, cl_int *errcodeRet) {
  OCL_FORWARD(kCreateContext, nullptr, cl_context,
              (const cl_context_properties *, cl_uint, const cl_device_id *, OclContextNotify,
               void *, cl_int *),
              (properties, numDevices, devices, notify, userData, errcodeRet));
}

// Needs a context created for sharing with the current OpenGL context; a successful lookup of the
// function does not prove that.
cl_mem oclCreateFromGLBuffer(cl_context context, cl_mem_flags flags, cl_GLuint bufobj,
                             cl_int *errcodeRet) {
  OCL_FORWARD(kCreateFromGLBuffer, nullptr, cl_mem, (cl_context, cl_mem_flags, cl_GLuint, cl_int *),
              (context, flags, bufobj, errcodeRet));
}

// oclLoadGLSharingFunctions fills this slot early, but the wrapper works without it through the
// usual lookup.
cl_mem oclCreateFromGLTexture2D(cl_context context, cl_mem_flags flags, cl_GLenum target,
                                cl_GLint miplevel, cl_GLuint texture, cl_int *errcodeRet) {
  OCL_FORWARD(kCreateFromGLTexture2D, nullptr, cl_mem,
              (cl_context, cl_mem_flags, cl_GLenum, cl_GLint, cl_GLuint, cl_int *),
              (context, flags, target, miplevel, texture, errcodeRet));
}

cl_kernel oclCreateKernel(cl_program program, const char *kernelName, cl_int *errcodeRet) {
  OCL_FORWARD(kCreateKernel, nullptr, cl_kernel, (cl_program, const char *, cl_int *),
              (program, kernelName, errcodeRet));
}

cl_program oclCreateProgramWithSource(cl_context context, cl_uint count, const char **strings,
                                      const size_t *lengths, cl_int *errcodeRet) {
  OCL_FORWARD(kCreateProgramWithSource, nullptr, cl_program,
              (cl_context, cl_uint, const char **, const size_t *, cl_int *),
              (context, count, strings, lengths, errcodeRet));
}

// Shared objects must be acquired before a kernel uses them and released with
// oclEnqueueReleaseGLObjects before OpenGL uses them again.
cl_int oclEnqueueAcquireGLObjects(cl_command_queue queue, cl_uint numObjects,
                                  const cl_mem *memObjects, cl_uint numEventsInWaitList,
                                  const cl_event *eventWaitList, cl_event *event) {
  OCL_FORWARD(kEnqueueAcquireGLObjects, kStatusFailure, cl_int,
              (cl_command_queue, cl_uint, const cl_mem *, cl_uint, const cl_event *, cl_event *),
              (queue, numObjects, memObjects, numEventsInWaitList, eventWaitList, event));
}

cl_int oclEnqueueCopyBufferToImage(cl_command_queue queue, cl_mem srcBuffer, cl_mem dstImage,
                                   size_t srcOffset, const size_t *dstOrigin,
                                   const size_t *region, cl_uint numEventsInWaitList,
                                   const cl_event *eventWaitList, cl_event *event) {
  OCL_FORWARD(kEnqueueCopyBufferToImage, kStatusFailure, cl_int,
              (cl_command_queue, cl_mem, cl_mem, size_t, const size_t *, const size_t *, cl_uint,
               const cl_event *, cl_event *),
              (queue, srcBuffer, dstImage, srcOffset, dstOrigin, region, numEventsInWaitList,
               eventWaitList, event));
}

// The size arrays need workDim elements each. A failure status means nothing was queued and event
// was not written, so do not wait on it.
cl_int oclEnqueueNDRangeKernel(cl_command_queue queue, cl_kernel kernel, cl_uint workDim,
                               const size_t *globalWorkOffset, const size_t *globalWorkSize,
                               const size_t *localWorkSize, cl_uint numEventsInWaitList,
                               const cl_event *eventWaitList, cl_event *event) {
  OCL_FORWARD(kEnqueueNDRangeKernel, kStatusFailure, cl_int,
              (cl_command_queue, cl_kernel, cl_uint, const size_t *, const size_t *,
               const size_t *, cl_uint, const cl_event *, cl_event *),
              (queue, kernel, workDim, globalWorkOffset, globalWorkSize, localWorkSize,
               numEventsInWaitList, eventWaitList, event));
}

// With blockingRead false the data arrives after the return, so ptr must stay valid until the
// event completes. If the entry point is missing, the buffer at ptr keeps its old content.
cl_int oclEnqueueReadBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blockingRead,
                            size_t offset, size_t size, void *ptr, cl_uint numEventsInWaitList,
                            const cl_event *eventWaitList, cl_event *event) {
  OCL_FORWARD(kEnqueueReadBuffer, kStatusFailure, cl_int,
              (cl_command_queue, cl_mem, cl_bool, size_t, size_t, void *, cl_uint,
               const cl_event *, cl_event *),
              (queue, buffer, blockingRead, offset, size, ptr, numEventsInWaitList, eventWaitList,
               event));
}

cl_int oclEnqueueReleaseGLObjects(cl_command_queue queue, cl_uint numObjects,
                                  const cl_mem *memObjects, cl_uint numEventsInWaitList,
                                  const cl_event *eventWaitList, cl_event *event) {
  OCL_FORWARD(kEnqueueReleaseGLObjects, kStatusFailure, cl_int,
              (cl_command_queue, cl_uint, const cl_mem *, cl_uint, const cl_event *, cl_event *),
              (queue, numObjects, memObjects, numEventsInWaitList, eventWaitList, event));
}

// For a non-blocking write the source memory must stay unchanged until the command has completed.
cl_int oclEnqueueWriteBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blockingWrite,
                             size_t offset, size_t size, const void *ptr,
                             cl_uint numEventsInWaitList, const cl_event *eventWaitList,
                             cl_event *event) {
  OCL_FORWARD(kEnqueueWriteBuffer, kStatusFailure, cl_int,
              (cl_command_queue, cl_mem, cl_bool, size_t, size_t, const void *, cl_uint,
               const cl_event *, cl_event *),
              (queue, buffer, blockingWrite, offset, size, ptr, numEventsInWaitList,
               eventWaitList, event));
}

// With a missing entry point numDevices is not written, and the status equals the one for no
// matching device. Start the count at 0 so that both cases read as no devices.
cl_int oclGetDeviceIDs(cl_platform_id platform, cl_device_type deviceType, cl_uint numEntries,
                       cl_device_id *devices, cl_uint *numDevices) {
  OCL_FORWARD(kGetDeviceIDs, kStatusFailure, cl_int,
              (cl_platform_id, cl_device_type, cl_uint, cl_device_id *, cl_uint *),
              (platform, deviceType, numEntries, devices, numDevices));
}

// The output buffer and size are left alone when the entry point is missing, so use them only
// after CL_SUCCESS.
cl_int oclGetDeviceInfo(cl_device_id device, cl_device_info paramName, size_t paramValueSize,
                        void *paramValue, size_t *paramValueSizeRet) {
  OCL_FORWARD(kGetDeviceInfo, kStatusFailure, cl_int,
              (cl_device_id, cl_device_info, size_t, void *, size_t *),
              (device, paramName, paramValueSize, paramValue, paramValueSizeRet));
}

cl_int oclGetKernelInfo(cl_kernel kernel, cl_kernel_info paramName, size_t paramValueSize,
                        void *paramValue, size_t *paramValueSizeRet) {
  OCL_FORWARD(kGetKernelInfo, kStatusFailure, cl_int,
              (cl_kernel, cl_kernel_info, size_t, void *, size_t *),
              (kernel, paramName, paramValueSize, paramValue, paramValueSizeRet));
}

cl_int oclGetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device,
                                 cl_kernel_work_group_info paramName, size_t paramValueSize,
                                 void *paramValue, size_t *paramValueSizeRet) {
  OCL_FORWARD(kGetKernelWorkGroupInfo, kStatusFailure, cl_int,
              (cl_kernel, cl_device_id, cl_kernel_work_group_info, size_t, void *, size_t *),
              (kernel, device, paramName, paramValueSize, paramValue, paramValueSizeRet));
}

// Usually called twice, first for the count and then for the IDs. Without a library the first call
// already returns the failure status and leaves numPlatforms as it was.
cl_int oclGetPlatformIDs(cl_uint numEntries, cl_platform_id *platforms, cl_uint *numPlatforms) {
  OCL_FORWARD(kGetPlatformIDs, kStatusFailure, cl_int, (cl_uint, cl_platform_id *, cl_uint *),
              (numEntries, platforms, numPlatforms));
}

cl_int oclGetPlatformInfo(cl_platform_id platform, cl_platform_info paramName,
                          size_t paramValueSize, void *paramValue, size_t *paramValueSizeRet) {
  OCL_FORWARD(kGetPlatformInfo, kStatusFailure, cl_int,
              (cl_platform_id, cl_platform_info, size_t, void *, size_t *),
              (platform, paramName, paramValueSize, paramValue, paramValueSizeRet));
}

cl_int oclGetProgramBuildInfo(cl_program program, cl_device_id device,
                              cl_program_build_info paramName, size_t paramValueSize,
                              void *paramValue, size_t *paramValueSizeRet) {
  OCL_FORWARD(kGetProgramBuildInfo, kStatusFailure, cl_int,
              (cl_program, cl_device_id, cl_program_build_info, size_t, void *, size_t *),
              (program, device, paramName, paramValueSize, paramValue, paramValueSizeRet));
}

// The release wrappers need the library too: once it is gone they return the failure status and
// free nothing. Release OpenCL objects before the library handle is cleared.
cl_int oclReleaseCommandQueue(cl_command_queue queue) {
  OCL_FORWARD(kReleaseCommandQueue, kStatusFailure, cl_int, (cl_command_queue), (queue));
}

cl_int oclReleaseContext(cl_context context) {
  OCL_FORWARD(kReleaseContext, kStatusFailure, cl_int, (cl_context), (context));
}

cl_int oclReleaseMemObject(cl_mem memObject) {
  OCL_FORWARD(kReleaseMemObject, kStatusFailure, cl_int, (cl_mem), (memObject));
}

cl_int oclReleaseProgram(cl_program program) {
  OCL_FORWARD(kReleaseProgram, kStatusFailure, cl_int, (cl_program), (program));
}

// For a memory object argValue points to the cl_mem handle and argSize is sizeof(cl_mem), not the
// size of the buffer.
cl_int oclSetKernelArg(cl_kernel kernel, cl_uint argIndex, size_t argSize, const void *argValue) {
  OCL_FORWARD(kSetKernelArg, kStatusFailure, cl_int, (cl_kernel, cl_uint, size_t, const void *),
              (kernel, argIndex, argSize, argValue));
}
