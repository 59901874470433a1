// A small OpenCL-like library for the loader tests: it has the GL-sharing
// entry points except "clCreateFromGLTexture2D", and a few others, each
// answering with a value the test can recognise. Plain types on purpose:
// only the calling convention and the argument sizes have to match.
#include <windows.h>

#include <cstdint>

extern "C" {

int WINAPI clGetPlatformIDs(unsigned, void **, unsigned *numPlatforms) {
  if (numPlatforms)
    *numPlatforms = 7;
  return 0;
}

void *WINAPI clCreateContext(const intptr_t *, unsigned, void *const *, void *, void *,
                             int *errcode) {
  if (errcode)
    *errcode = 0;
  return reinterpret_cast<void *>(0x5678);
}

void *WINAPI clCreateFromGLBuffer(void *, uint64_t, unsigned, int *errcode) {
  if (errcode)
    *errcode = 0;
  return reinterpret_cast<void *>(0x1234);
}

int WINAPI clEnqueueAcquireGLObjects(void *, unsigned, void *const *, unsigned, void *const *,
                                     void **) {
  return 11;
}

int WINAPI clEnqueueReleaseGLObjects(void *, unsigned, void *const *, unsigned, void *const *,
                                     void **) {
  return 12;
}

} // extern "C"
