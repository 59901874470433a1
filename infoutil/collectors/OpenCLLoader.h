// OpenCL entry-point loader. spectrine does not link against OpenCL: every
// OpenCL call goes through one of these wrappers, named after the entry point
// with "ocl" in place of "cl". A wrapper looks its entry point up by name in
// the OpenCL library set with oclSetLibrary, caches the address and forwards
// the call. Without the entry point it calls nothing, leaves every out
// parameter alone and returns its failure value: null for the seven wrappers
// that create an object, -1 for the others.
//
// The cache is shared by every thread without a lock: the only write is the
// store of a looked-up address into its own pointer-sized slot.
#pragma once

#include <windows.h>

#include <CL/cl.h>
#include <CL/cl_gl.h>

// The OpenCL library the wrappers read from (null: every wrapper fails).
// Changing it does not clear the cache: whoever frees the library calls
// oclResetFunctionTable before any wrapper runs again.
void oclSetLibrary(HMODULE library);
HMODULE oclGetLibrary();

// Looks the four OpenCL/OpenGL sharing entry points up afresh and caches
// them (null included); true only when all four exist.
bool oclLoadGLSharingFunctions();

// Clears every cached entry point.
void oclResetFunctionTable();

typedef void(CL_CALLBACK *OclBuildNotify)(cl_program program, void *userData);
typedef void(CL_CALLBACK *OclContextNotify)(const char *errorInfo, const void *privateInfo,
                                            size_t cb, void *userData);

cl_int oclBuildProgram(cl_program program, cl_uint numDevices, const cl_device_id *deviceList,
                       const char *options, OclBuildNotify notify, void *userData);
cl_mem oclCreateBuffer(cl_context context, cl_mem_flags flags, size_t size, void *hostPtr,
                       cl_int *errcodeRet);
cl_command_queue oclCreateCommandQueue(cl_context context, cl_device_id device,
                                       cl_command_queue_properties properties,
                                       cl_int *errcodeRet);
cl_context oclCreateContext(const cl_context_properties *properties, cl_uint numDevices,
                            const cl_device_id *devices, OclContextNotify notify,
                            void *userData, cl_int *errcodeRet);
cl_mem oclCreateFromGLBuffer(cl_context context, cl_mem_flags flags, cl_GLuint bufobj,
                             cl_int *errcodeRet);
cl_mem oclCreateFromGLTexture2D(cl_context context, cl_mem_flags flags, cl_GLenum target,
                                cl_GLint miplevel, cl_GLuint texture, cl_int *errcodeRet);
cl_kernel oclCreateKernel(cl_program program, const char *kernelName, cl_int *errcodeRet);
cl_program oclCreateProgramWithSource(cl_context context, cl_uint count, const char **strings,
                                      const size_t *lengths, cl_int *errcodeRet);
cl_int oclEnqueueAcquireGLObjects(cl_command_queue queue, cl_uint numObjects,
                                  const cl_mem *memObjects, cl_uint numEventsInWaitList,
                                  const cl_event *eventWaitList, cl_event *event);
cl_int oclEnqueueCopyBufferToImage(cl_command_queue queue, cl_mem srcBuffer, cl_mem dstImage,
                                   size_t srcOffset, const size_t *dstOrigin,
                                   const size_t *region, cl_uint numEventsInWaitList,
                                   const cl_event *eventWaitList, cl_event *event);
cl_int oclEnqueueNDRangeKernel(cl_command_queue queue, cl_kernel kernel, cl_uint workDim,
                               const size_t *globalWorkOffset, const size_t *globalWorkSize,
                               const size_t *localWorkSize, cl_uint numEventsInWaitList,
                               const cl_event *eventWaitList, cl_event *event);
cl_int oclEnqueueReadBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blockingRead,
                            size_t offset, size_t size, void *ptr, cl_uint numEventsInWaitList,
                            const cl_event *eventWaitList, cl_event *event);
cl_int oclEnqueueReleaseGLObjects(cl_command_queue queue, cl_uint numObjects,
                                  const cl_mem *memObjects, cl_uint numEventsInWaitList,
                                  const cl_event *eventWaitList, cl_event *event);
cl_int oclEnqueueWriteBuffer(cl_command_queue queue, cl_mem buffer, cl_bool blockingWrite,
                             size_t offset, size_t size, const void *ptr,
                             cl_uint numEventsInWaitList, const cl_event *eventWaitList,
                             cl_event *event);
cl_int oclGetDeviceIDs(cl_platform_id platform, cl_device_type deviceType, cl_uint numEntries,
                       cl_device_id *devices, cl_uint *numDevices);
cl_int oclGetDeviceInfo(cl_device_id device, cl_device_info paramName, size_t paramValueSize,
                        void *paramValue, size_t *paramValueSizeRet);
cl_int oclGetKernelInfo(cl_kernel kernel, cl_kernel_info paramName, size_t paramValueSize,
                        void *paramValue, size_t *paramValueSizeRet);
cl_int oclGetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device,
                                 cl_kernel_work_group_info paramName, size_t paramValueSize,
                                 void *paramValue, size_t *paramValueSizeRet);
cl_int oclGetPlatformIDs(cl_uint numEntries, cl_platform_id *platforms, cl_uint *numPlatforms);
cl_int oclGetPlatformInfo(cl_platform_id platform, cl_platform_info paramName,
                          size_t paramValueSize, void *paramValue, size_t *paramValueSizeRet);
cl_int oclGetProgramBuildInfo(cl_program program, cl_device_id device,
                              cl_program_build_info paramName, size_t paramValueSize,
                              void *paramValue, size_t *paramValueSizeRet);
cl_int oclReleaseCommandQueue(cl_command_queue queue);
cl_int oclReleaseContext(cl_context context);
cl_int oclReleaseMemObject(cl_mem memObject);
cl_int oclReleaseProgram(cl_program program);
cl_int oclSetKernelArg(cl_kernel kernel, cl_uint argIndex, size_t argSize, const void *argValue);
