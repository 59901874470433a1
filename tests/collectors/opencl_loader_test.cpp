// OpenCL entry-point loader: failure values without the entry point, the
// cache, the GL-sharing loader and the reset.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OpenCLLoader.h"

namespace {

// No answer of partial_opencl.cpp has this value, and its error code on success is 0. Finding
// 12345 afterwards shows that the error argument was not written.
const cl_int kUntouched = 12345;

// The library handle and the cached entry points outlast a single test, so every test starts and
// ends with no library and an empty table.
class OpenCLLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests can use partial without
    // checking it.
    partial = LoadLibraryA("partial_opencl.dll");
    ASSERT_NE(nullptr, partial);
    oclSetLibrary(nullptr);
    oclResetFunctionTable();
  }
  void TearDown() override {
    // Handle and table are dropped before FreeLibrary, because entry points cached from partial
    // would point into code that is no longer mapped.
    oclSetLibrary(nullptr);
    oclResetFunctionTable();
    FreeLibrary(partial);
  }
  HMODULE partial = nullptr;
};

// Every wrapper without its entry point: no call, out parameters untouched,
// null for the seven creating wrappers and -1 for the others.
TEST_F(OpenCLLoaderTest, MissingEntryPointsGiveTheFailureValue) {
  // Two ways to lack an entry point: no library at all, and a loaded module that exports no OpenCL
  // names. GetModuleHandleA takes no reference, so there is nothing to free.
  for (HMODULE library : {static_cast<HMODULE>(nullptr), GetModuleHandleA("kernel32.dll")}) {
    oclSetLibrary(library);
    cl_int err = kUntouched;
    cl_uint count = 99;
    size_t size = 77;
    // The handle is only compared and not followed, so any recognisable value serves.
    cl_event event = reinterpret_cast<cl_event>(0x42);
    struct Status {
      const char *name;
      // std::function lets wrappers with different signatures share one table. The lambdas capture
      // by reference, so the calls share the same out parameters, which are checked once after
      // both tables have run.
      std::function<cl_int()> call;
    } statusCalls[] = {
        {"oclBuildProgram", [] { return oclBuildProgram(nullptr, 0, nullptr, "", nullptr, nullptr); }},
        {"oclEnqueueAcquireGLObjects",
         [&] { return oclEnqueueAcquireGLObjects(nullptr, 0, nullptr, 0, nullptr, &event); }},
        {"oclEnqueueCopyBufferToImage",
         [&] {
           return oclEnqueueCopyBufferToImage(nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0,
                                              nullptr, &event);
         }},
        {"oclEnqueueNDRangeKernel",
         [&] {
           return oclEnqueueNDRangeKernel(nullptr, nullptr, 1, nullptr, nullptr, nullptr, 0,
                                          nullptr, &event);
         }},
        {"oclEnqueueReadBuffer",
         [&] {
           return oclEnqueueReadBuffer(nullptr, nullptr, CL_TRUE, 0, 0, nullptr, 0, nullptr,
                                       &event);
         }},
        {"oclEnqueueReleaseGLObjects",
         [&] { return oclEnqueueReleaseGLObjects(nullptr, 0, nullptr, 0, nullptr, &event); }},
        {"oclEnqueueWriteBuffer",
         [&] {
           return oclEnqueueWriteBuffer(nullptr, nullptr, CL_TRUE, 0, 0, nullptr, 0, nullptr,
                                        &event);
         }},
        {"oclGetDeviceIDs",
         [&] { return oclGetDeviceIDs(nullptr, CL_DEVICE_TYPE_ALL, 0, nullptr, &count); }},
        {"oclGetDeviceInfo",
         [&] { return oclGetDeviceInfo(nullptr, CL_DEVICE_NAME, 0, nullptr, &size); }},
        {"oclGetKernelInfo",
         [&] { return oclGetKernelInfo(nullptr, CL_KERNEL_NUM_ARGS, 0, nullptr, &size); }},
        {"oclGetKernelWorkGroupInfo",
         [&] {
           return oclGetKernelWorkGroupInfo(nullptr, nullptr, CL_KERNEL_WORK_GROUP_SIZE, 0,
                                            nullptr, &size);
         }},
        {"oclGetPlatformIDs", [&] { return oclGetPlatformIDs(0, nullptr, &count); }},
        {"oclGetPlatformInfo",
         [&] { return oclGetPlatformInfo(nullptr, CL_PLATFORM_NAME, 0, nullptr, &size); }},
        {"oclGetProgramBuildInfo",
         [&] {
           return oclGetProgramBuildInfo(nullptr, nullptr, CL_PROGRAM_BUILD_LOG, 0, nullptr,
                                         &size);
         }},
        {"oclReleaseCommandQueue", [] { return oclReleaseCommandQueue(nullptr); }},
        {"oclReleaseContext", [] { return oclReleaseContext(nullptr); }},
        {"oclReleaseMemObject", [] { return oclReleaseMemObject(nullptr); }},
        {"oclReleaseProgram", [] { return oclReleaseProgram(nullptr); }},
        {"oclSetKernelArg", [] { return oclSetKernelArg(nullptr, 0, 0, nullptr); }},
    };
    // Every failure would point at the same line, so the streamed name tells which wrapper it was.
    for (const Status &s : statusCalls)
      EXPECT_EQ(-1, s.call()) << s.name;

    struct Create {
      const char *name;
      // The creating wrappers return different handle types. These are pointers and convert to
      // void*, so one comparison with null fits them all.
      std::function<void *()> call;
    } createCalls[] = {
        {"oclCreateBuffer", [&] { return oclCreateBuffer(nullptr, 0, 16, nullptr, &err); }},
        {"oclCreateCommandQueue", [&] { return oclCreateCommandQueue(nullptr, nullptr, 0, &err); }},
        {"oclCreateContext",
         [&] { return oclCreateContext(nullptr, 0, nullptr, nullptr, nullptr, &err); }},
        {"oclCreateFromGLBuffer", [&] { return oclCreateFromGLBuffer(nullptr, 0, 1, &err); }},
        {"oclCreateFromGLTexture2D",
         [&] { return oclCreateFromGLTexture2D(nullptr, 0, 0x0DE1, 0, 1, &err); }},
        {"oclCreateKernel", [&] { return oclCreateKernel(nullptr, "k", &err); }},
        {"oclCreateProgramWithSource",
         [&] { return oclCreateProgramWithSource(nullptr, 0, nullptr, nullptr, &err); }},
    };
    for (const Create &c : createCalls)
      EXPECT_EQ(nullptr, c.call()) << c.name;

    // One check covers both tables: a write by any call in this round would have replaced the
    // marker.
    EXPECT_EQ(kUntouched, err);
    EXPECT_EQ(99u, count);
    EXPECT_EQ(77u, size);
    EXPECT_EQ(reinterpret_cast<cl_event>(0x42), event);
  }
}

// The count is set back to 0 before each call whose answer could otherwise be a 7 left by the call
// before.
TEST_F(OpenCLLoaderTest, EntryPointsAreCachedUntilReset) {
  oclSetLibrary(partial);
  cl_uint count = 0;
  EXPECT_EQ(CL_SUCCESS, oclGetPlatformIDs(0, nullptr, &count));
  EXPECT_EQ(7u, count);

  // The cache answers without the library...
  oclSetLibrary(nullptr);
  count = 0;
  EXPECT_EQ(CL_SUCCESS, oclGetPlatformIDs(0, nullptr, &count));
  EXPECT_EQ(7u, count);

  // ...until it is reset: then the next call looks the entry point up again.
  oclResetFunctionTable();
  count = 0;
  // The library is still null after the reset, so the lookup fails and count keeps its 0.
  EXPECT_EQ(-1, oclGetPlatformIDs(0, nullptr, &count));
  EXPECT_EQ(0u, count);
  oclSetLibrary(partial);
  EXPECT_EQ(CL_SUCCESS, oclGetPlatformIDs(0, nullptr, &count));
  EXPECT_EQ(7u, count);
}

// No reset lies between the two calls, so the second can succeed only if the failed first lookup
// was not remembered.
TEST_F(OpenCLLoaderTest, FailedLookupIsRetriedOnTheNextCall) {
  cl_int err = kUntouched;
  EXPECT_EQ(nullptr, oclCreateContext(nullptr, 0, nullptr, nullptr, nullptr, &err));
  EXPECT_EQ(kUntouched, err);
  oclSetLibrary(partial);
  // This is the marker clCreateContext returns in the partial library, not a usable context.
  EXPECT_EQ(reinterpret_cast<cl_context>(0x5678),
            oclCreateContext(nullptr, 0, nullptr, nullptr, nullptr, &err));
  EXPECT_EQ(CL_SUCCESS, err);
}

// The partial library lacks clCreateFromGLTexture2D, so the loader reports false although the
// other three names are found.
TEST_F(OpenCLLoaderTest, GLSharingNeedsAllFour) {
  oclSetLibrary(partial);
  EXPECT_FALSE(oclLoadGLSharingFunctions());

  // The three that exist were cached by the call above and work even once
  // the library handle is gone.
  oclSetLibrary(nullptr);
  cl_int err = kUntouched;
  EXPECT_EQ(reinterpret_cast<cl_mem>(0x1234), oclCreateFromGLBuffer(nullptr, 0, 1, &err));
  EXPECT_EQ(CL_SUCCESS, err);
  // Acquire answers 11 and release 12, so two swapped slots would show.
  EXPECT_EQ(11, oclEnqueueAcquireGLObjects(nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(12, oclEnqueueReleaseGLObjects(nullptr, 0, nullptr, 0, nullptr, nullptr));
  err = kUntouched;
  // The slot is empty and there is no library to search, so the wrapper fails without writing err.
  EXPECT_EQ(nullptr, oclCreateFromGLTexture2D(nullptr, 0, 0x0DE1, 0, 1, &err));
  EXPECT_EQ(kUntouched, err);

  // Looked up afresh every time: without a library all four slots go empty.
  EXPECT_FALSE(oclLoadGLSharingFunctions());
  // A slot that still held the old address would answer 0x1234 here.
  EXPECT_EQ(nullptr, oclCreateFromGLBuffer(nullptr, 0, 1, &err));
  EXPECT_EQ(-1, oclEnqueueAcquireGLObjects(nullptr, 0, nullptr, 0, nullptr, nullptr));
}

} // namespace
