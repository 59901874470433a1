/*
 * Gives the OpenCL demos their shared parts: a session that opens platform, device, context, queue
 * and program in that order, a texture that shows a computed image in the window, and the error
 * messages and result rows around both. runClDemo first checks that OpenCL is there and then hands
 * over to runKitDemo, whose set-up step is where a demo calls openCL, creates its kernel and
 * prepares the image. The session owns its handles and buffers until release, which open also
 * calls first, so a failed open may leave part of them for release to clear.
 */
#include "opencl/ClDemoFrame.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "BenchmarkResult.h"
#include "DemoLaunch.h"
#include "OpenCLCollector.h"
#include "OpenCLLoader.h"
#include "demos/DemoContext.h"
#include "kit/kit_shaders.h"

// A relative path, so it is looked up from the process's working directory.
const char kJuliaKernelFile[] = "media/qjulia_kernel.cl";

namespace {

const char* typeName(int deviceType) { return deviceType == kClDeviceTypeGpu ? "GPU" : "CPU"; }

bool hasDeviceOfType(const OpenCLInventory& inventory, int platform, int deviceType) {
  return deviceType == kClDeviceTypeGpu ? hasOpenCLGpuDevice(inventory, platform)
                                        : hasOpenCLCpuDevice(inventory, platform);
}

// Next multiple of step, which must not be 0: 1000 with step 16 gives 63 * 16 = 1008.
size_t roundUp(size_t size, size_t step) { return (size + step - 1) / step * step; }

// The library test: "OpenCL.dll" loads by name (and is freed at once; the
// OpenCL calls use the library the collector keeps loaded).
bool openCLLibraryLoads() {
  HMODULE library = LoadLibraryA("OpenCL.dll");
  if (!library) return false;
  FreeLibrary(library);
  return true;
}

}  // namespace

// Splits a work group into a local size and rounds the global size up to whole groups, as OpenCL
// 1.x requires. For 800 by 600 in two dimensions with a group of 256, the local size is 8 by 32
// and the global size becomes 800 by 608.
ClWorkSizes clDemoWorkSizes(bool explicitGroup, size_t groupSize, int dims, size_t width, size_t height) {
  ClWorkSizes sizes;
  sizes.global[0] = width;
  sizes.global[1] = dims == 2 ? height : 1;
  // No local size is set on this path, and run() then leaves the choice to the OpenCL runtime.
  if (!explicitGroup) return sizes;
  // kernelWorkGroupSize() answers 0 when its query fails; that becomes a group of one.
  const size_t group = groupSize ? groupSize : 1;
  // Groups of fewer than 32 work items would give a local size of 0: they
  // run as one row instead.
  size_t localX = group > 1 ? group / 32 : group;
  // A group of 16 gives 16 / 32 = 0 and so becomes 16 by 1.
  if (localX == 0) localX = group;
  sizes.local[0] = localX;
  // The division rounds down, so the product never exceeds the group: 100 gives 3 by 33, which is
  // 99.
  sizes.local[1] = dims == 2 ? group / localX : 1;
  sizes.hasLocal = true;
  sizes.global[0] = roundUp(width, sizes.local[0]);
  if (dims == 2) sizes.global[1] = roundUp(height, sizes.local[1]);
  return sizes;
}

// The choice rests on words in the platform's version text. Null, also returned for an index out
// of range, means building without options.
const char* clFastMathOptions(const OpenCLInventory& inventory, int platform) {
  if (platform < 0 || platform >= static_cast<int>(inventory.platforms.size())) return nullptr;
  const char* version = inventory.platforms[static_cast<size_t>(platform)].version;
  return (strstr(version, "NVIDIA") || strstr(version, "CUDA")) ? "-cl-fast-relaxed-math" : nullptr;
}

// The caller's text is replaced only when the whole file was read within the cap; a read error is
// reported as Missing.
ClSourceFile readClSourceFile(const char* path, std::string* text) {
  FILE* f = fopen(path, "rb");
  if (!f) return ClSourceFile::Missing;
  // Read up to one byte past the cap: the file's own size is not trusted.
  std::string data;
  char chunk[4096];
  size_t n = 0;
  while (data.size() <= kMaxClSourceFileSize && (n = fread(chunk, 1, sizeof(chunk), f)) > 0) data.append(chunk, n);
  // The error flag has to be read before fclose ends the stream.
  const bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return ClSourceFile::Missing;
  // A file of exactly the cap is accepted; the extra data read is what reveals a longer one.
  if (data.size() > kMaxClSourceFileSize) return ClSourceFile::TooLarge;
  *text = data;
  return ClSourceFile::Read;
}

// ---- ClDemoSession ----------------------------------------------------------

ClOpenResult ClDemoSession::open(const ClSessionRequest& request, std::string* message) {
  release();  // a session opened again starts from nothing
  char text[512];
  // Hands over whatever was last formatted into text, so each failure formats its message first.
  auto fail = [&](ClOpenResult result) {
    if (message) *message = text;
    return result;
  };
  const OpenCLInventory& inventory = *request.inventory;
  const int type = request.deviceType;
  if (request.platformIndex < 0) {
    // Takes the first platform with a device of the wanted type. The loop relies on platformIndex
    // being -1, which release() has just set.
    for (int i = 0; i < getOpenCLPlatformCount(inventory) && platformIndex < 0; ++i)
      if (hasDeviceOfType(inventory, i, type)) platformIndex = i;
    if (platformIndex < 0) {
      snprintf(text, sizeof(text), "Unable to find a OpenCL %s platform. Bye...", typeName(type));
      return fail(ClOpenResult::Failed);
    }
  } else {
    // A platform that was asked for is never swapped for another one; lacking the device type is
    // an error.
    if (!hasDeviceOfType(inventory, request.platformIndex, type)) {
      snprintf(text, sizeof(text),
               "OpenCL %s support not available with the current platform.\n\rSelect another platform (if "
               "available) in the OpenCL panel.",
               typeName(type));
      return fail(ClOpenResult::Failed);
    }
    platformIndex = request.platformIndex;
  }
  platform = getOpenCLPlatformId(inventory, platformIndex);

  cl_uint count = 0;
  // The usual two calls: the first asks for the number of devices, the second fills a list of that
  // size.
  if (oclGetDeviceIDs(platform, static_cast<cl_device_type>(type), 0, nullptr, &count) != CL_SUCCESS || count == 0) {
    snprintf(text, sizeof(text), "Unable to find a OpenCL %s platform. Bye...", typeName(type));
    return fail(ClOpenResult::Failed);
  }
  devices.assign(count, nullptr);
  if (oclGetDeviceIDs(platform, static_cast<cl_device_type>(type), count, devices.data(), nullptr) != CL_SUCCESS) {
    snprintf(text, sizeof(text), "Unable to find a OpenCL %s platform. Bye...", typeName(type));
    return fail(ClOpenResult::Failed);
  }
  // An index past the end falls back to the first device: with two devices, 5 selects device 0.
  device = devices[request.deviceIndex < count ? request.deviceIndex : 0];

  // A list of name and value pairs that ends with 0.
  const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platform),
                                              0};
  cl_int error = CL_SUCCESS;
  context = oclCreateContext(properties, 1, &device, nullptr, nullptr, &error);
  if (!context) {
    snprintf(text, sizeof(text), "OpenCL %s context creation failed (CL error = %d). Bye...", typeName(type),
             static_cast<int>(error));
    return fail(ClOpenResult::Failed);
  }
  queue = oclCreateCommandQueue(context, device, 0, &error);
  if (!queue) {
    snprintf(text, sizeof(text), "OpenCL %s command queue creation failed (CL error = %d). Bye...", typeName(type),
             static_cast<int>(error));
    return fail(ClOpenResult::Failed);
  }
  const char* sources[] = {request.source};
  // The length is passed explicitly, so the source text needs no terminating zero.
  const size_t lengths[] = {request.sourceLength};
  program = oclCreateProgramWithSource(context, 1, sources, lengths, &error);
  if (!program) {
    snprintf(text, sizeof(text), "OpenCL program creation failed (CL error = %d). Bye...", static_cast<int>(error));
    return fail(ClOpenResult::Failed);
  }
  // With no device list the program is built for the devices of its context, here the single one
  // chosen above.
  if (oclBuildProgram(program, 0, nullptr, request.buildOptions, nullptr, nullptr) != CL_SUCCESS) {
    size_t logSize = 0;
    oclGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize);
    // One byte more than the reported size keeps the log a terminated string, even when the size
    // query left 0.
    std::vector<char> log(logSize + 1, '\0');
    oclGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, logSize, log.data(), nullptr);
    // Copied directly, because a build log can be much longer than the text buffer.
    if (message) *message = log.data();
    return ClOpenResult::BuildFailed;
  }
  return ClOpenResult::Ok;
}

// Without a built program the kernel stays null, and setArg and run then report failure instead of
// calling OpenCL.
bool ClDemoSession::createKernel(const char* name) {
  cl_int error = CL_SUCCESS;
  kernel = program ? oclCreateKernel(program, name, &error) : nullptr;
  return kernel != nullptr;
}

// Gives 0 when the query fails, which clDemoWorkSizes treats as a group of one.
size_t ClDemoSession::kernelWorkGroupSize() const {
  size_t size = 0;
  if (oclGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE, sizeof(size), &size, nullptr) != CL_SUCCESS)
    return 0;
  return size;
}

// 0 stands for no kernel and a failed query as well as for a kernel without arguments.
cl_uint ClDemoSession::kernelArgCount() const {
  cl_uint count = 0;
  if (!kernel || oclGetKernelInfo(kernel, CL_KERNEL_NUM_ARGS, sizeof(count), &count, nullptr) != CL_SUCCESS) return 0;
  return count;
}

// The session keeps every buffer it makes and frees it in release(), so callers must not release
// the handle themselves.
cl_mem ClDemoSession::createBuffer(cl_mem_flags flags, size_t size, void* hostMemory) {
  if (!context || size == 0) return nullptr;
  cl_int error = CL_SUCCESS;
  cl_mem buffer = oclCreateBuffer(context, flags, size, hostMemory, &error);
  if (buffer) buffers.push_back(buffer);
  return buffer;
}

bool ClDemoSession::setArg(cl_uint index, size_t size, const void* value) {
  return kernel && oclSetKernelArg(kernel, index, size, value) == CL_SUCCESS;
}

// Only queues the work and does not wait for it. The queue was created without out-of-order
// execution, so a later read() sees the finished result.
bool ClDemoSession::run(int dims, const ClWorkSizes& sizes) {
  return kernel && oclEnqueueNDRangeKernel(queue, kernel, static_cast<cl_uint>(dims), nullptr, sizes.global,
                                           sizes.hasLocal ? sizes.local : nullptr, 0, nullptr, nullptr) == CL_SUCCESS;
}

// The blocking call returns once the bytes are in out, after the work queued before it.
bool ClDemoSession::read(cl_mem buffer, size_t size, void* out) {
  return queue && oclEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, size, out, 0, nullptr, nullptr) == CL_SUCCESS;
}

// Blocking as well, so the caller may reuse data as soon as this returns.
bool ClDemoSession::write(cl_mem buffer, size_t size, const void* data) {
  return queue && oclEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, size, data, 0, nullptr, nullptr) == CL_SUCCESS;
}

void ClDemoSession::release() {
  // The loader has no kernel release: the program's release frees the
  // kernel's program, and the kernel goes with the context.
  kernel = nullptr;
  // Each handle is tested and then cleared, so release() works after an open that stopped halfway
  // and may be called twice.
  if (program) oclReleaseProgram(program);
  if (queue) oclReleaseCommandQueue(queue);
  for (cl_mem b : buffers) oclReleaseMemObject(b);
  buffers.clear();
  if (context) oclReleaseContext(context);
  program = nullptr;
  queue = nullptr;
  context = nullptr;
  devices.clear();
  device = nullptr;
  platform = nullptr;
  // open() searches for a platform only while this is negative.
  platformIndex = -1;
}

// ---- ClWindowImage -----------------------------------------------------------

bool ClWindowImage::setUp(KitFrame& frame, int imageWidth, int imageHeight) {
  // Reuses the logo's shaders, since the job is the same: one textured quad.
  if (!frame.loadProgram(shader, kitshaders::logo_vert_src(), kitshaders::logo_frag_src())) return false;
  projection.setOrtho(0, 1, 0, 1, -1, 1);
  shader.setUniform1i("colorMap", 0);
  shader.setUniformMatrix4fv("WorldViewProjectionMatrix", projection.m);
  quad.positionLocation = shader.getAttribLocation("In_Position");
  quad.texCoordLocation = shader.getAttribLocation("In_UV");
  // The uniforms above needed the program that loadProgram left bound; show() binds it again for
  // drawing.
  shader.unbind();
  quad.makeQuad();
  std::string failure;
  if (createTexture(imageWidth, imageHeight, &failure)) return true;
  showErrorBox("%s\n\rBye...", failure.c_str());
  return false;
}

// Refuses sizes OpenGL cannot hold before creating anything, then checks the result. On failure
// the reason goes to failure and setUp shows it.
bool ClWindowImage::createTexture(int imageWidth, int imageHeight, std::string* failure) {
  width = imageWidth;
  height = imageHeight;
  // A bounded drain: without a current context glGetError may never clear.
  for (int i = 0; i < 32; ++i) {
    // Older errors must be gone, or the check after the upload would blame this texture for them.
    const GLenum pending = glGetError();
    if (pending == GL_NO_ERROR) break;
    gAppLog.print("OpenCL demo image: OpenGL error 0x%04X was pending before its texture", pending);
  }
  char text[256];
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  // A maximum of 0 means the query gave nothing, so only the lower limit is applied.
  if (width < 1 || height < 1 || (maxSide > 0 && (width > maxSide || height > maxSide))) {
    snprintf(text, sizeof(text),
             "The OpenCL demo image of %d by %d pixels cannot be shown: OpenGL textures are 1 to %d pixels on a "
             "side here.",
             width, height, maxSide);
    *failure = text;
    return false;
  }
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A null pointer reserves storage without filling it; show() supplies the pixels.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLenum error = glGetError();
  if (texture != 0 && error == GL_NO_ERROR) return true;
  snprintf(text, sizeof(text), "The OpenCL demo image texture of %d by %d pixels could not be created (OpenGL error 0x%04X).",
           width, height, error);
  *failure = text;
  return false;
}

void ClWindowImage::show(const KitFrame& frame, const void* pixels, int rowLength) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Needed when rows in memory are longer than the image: with rowLength 1008 and width 1000 the
  // last 8 pixels of each row are skipped. 0 means the rows follow each other directly.
  if (rowLength) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  // This is context-wide state and would skew the next texture upload if it stayed set.
  if (rowLength) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glViewport(0, 0, frame.width, frame.height);
  glDisable(GL_DEPTH_TEST);
  // The image is a flat background, so it neither tests nor writes depth; both are restored below
  // for later drawing.
  glDepthMask(GL_FALSE);
  shader.bind();
  GlMeshDrawOptions options;
  options.withTexCoords = true;
  quad.draw(options);
  shader.unbind();
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

void ClWindowImage::release() {
  // A set-up that failed before the texture was made leaves 0 here, and runKitDemo still calls for
  // a release.
  if (texture) glDeleteTextures(1, &texture);
  texture = 0;
  shader.destroy();
  quad.releaseBuffers();
  quad.destroy();
}

// ---- ClDemo -----------------------------------------------------------------

ClDemo::ClDemo() {
  versionCode = GL_VERSION_CODE_3_2;
  minMajor = 3;
  minMinor = 1;
  versionMessage = "Ouch! This demo requires at least an OpenGL 3.1 support.\n\rBye...";
}

// The title names the device type in place of the OpenGL version, so clTitle takes a number and
// two strings.
void ClDemo::formatTitle(char* out, size_t size, int fps, const KitFrame&) const {
  snprintf(out, size, clTitle, fps, typeName(gAppState.clDemoDeviceType), "Spectrine");
}

// Builds the session request from the program's settings, opens the session and shows the message
// of a failure. On success the program is built but no kernel exists yet; createKernel comes next.
bool ClDemo::openCL(KitFrame& frame, const char* source, size_t sourceLength, bool fastMath, bool selectedPlatform) {
  if (!isOpenCLAvailable(gAppState.openclInventory)) {
    showErrorBox("OpenCL is not supported on this system.\n\rBye...");
    return false;
  }
  // From here on a failure also ends an unattended run.
  closeAppAfterFailedSetUp = true;
  const int type = gAppState.clDemoDeviceType;
  ClSessionRequest request;
  request.inventory = &gAppState.openclInventory;
  request.deviceType = type;
  // -1 makes open() search for the first fitting platform.
  request.platformIndex = selectedPlatform ? gAppState.clDemoPlatformIndex : -1;
  // An index given explicitly wins; otherwise the one kept for the chosen device type is used.
  request.deviceIndex = static_cast<unsigned>(gAppState.clDeviceIndexGiven ? gAppState.clDeviceIndex
                                              : type == kClDeviceTypeGpu   ? gAppState.clDemoGpuDeviceIndex
                                                                           : gAppState.clDemoCpuDeviceIndex);
  request.source = source;
  request.sourceLength = sourceLength;
  // The fast-math rule reads the platform that will be chosen.
  if (fastMath) {
    // Must search in the same order as ClDemoSession::open, or the options would be chosen for a
    // different platform.
    int platform = request.platformIndex;
    for (int i = 0; platform < 0 && i < getOpenCLPlatformCount(gAppState.openclInventory); ++i)
      if (hasDeviceOfType(gAppState.openclInventory, i, type)) platform = i;
    request.buildOptions = clFastMathOptions(gAppState.openclInventory, platform);
  }
  std::string message;
  switch (cl.open(request, &message)) {
  case ClOpenResult::Ok:
    return true;
  case ClOpenResult::BuildFailed:
    // A kernel that does not build still leaves a row in the results, but only when this demo's
    // start flag is set.
    if (gAppState.startDemo[startFlag]) writeBenchmarkResult(frame.ctx, buildErrorResult);
    showErrorBox("CL kernel compil error: %s", message.c_str());
    return false;
  case ClOpenResult::Failed:
    break;
  }
  showErrorBox("%s", message.c_str());
  return false;
}

bool ClDemo::createKernel(const char* name) {
  if (cl.createKernel(name)) return true;
  showErrorBox("OpenCL kernel %s could not be created. Bye...", name);
  return false;
}

// A missing file gives false without a message, so the caller can decide what to do; one that is
// too large shows its message here and sets tooLarge, so it is not reported twice.
bool ClDemo::readKernelFile(const char* path, std::string* text, bool* tooLarge) {
  *tooLarge = false;
  switch (readClSourceFile(path, text)) {
  case ClSourceFile::Read:
    return true;
  case ClSourceFile::Missing:
    return false;
  case ClSourceFile::TooLarge:
    break;
  }
  *tooLarge = true;
  closeAppAfterFailedSetUp = true;
  showErrorBox("The OpenCL kernel file %s is larger than %u KB.\n\rBye...", path,
               static_cast<unsigned>(kMaxClSourceFileSize / 1024));
  return false;
}

// Makes no comparison itself: the caller has already found the value out of range. The constant
// false lets a set-up return this call directly.
bool ClDemo::refuseSize(const char* what, long long value, long long limit) {
  closeAppAfterFailedSetUp = true;
  showErrorBox("%s must be from 1 to %lld (it is %lld).\n\rBye...", what, limit, value);
  return false;
}

// Runs its check before any OpenGL window is made. A refusal shows its message and ends the thread
// without a result row and without closing the program.
DWORD runClDemo(DemoContext* ctx, ClDemo& demo, ClFirstCheck check) {
  const char* refusal = nullptr;
  if (check == ClFirstCheck::Platform) {
    if (getOpenCLPlatformCount(gAppState.openclInventory) < 1)
      refusal = "Oooooops! No OpenCL plafform found on this system.\n\rBye...";
  } else if (!openCLLibraryLoads()) {
    refusal = "Oooooops! OpenCL is not installed on this system.\n\rBye...";
  } else if (check == ClFirstCheck::LibraryAndJulia) {
    // Opened only to prove that the file is there; nothing is read from it at this point.
    FILE* f = fopen(kJuliaKernelFile, "rb");
    if (f)
      fclose(f);
    else
      refusal = "Ouch! Where is the OpenCL kernel for Julia demo????\n\rBye...";
  }
  if (refusal) {
    showErrorBox("%s", refusal);
    finishDemoThread(ctx, false);
    return 0;
  }
  return runKitDemo(ctx, demo);
}
