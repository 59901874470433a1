#pragma once
// What the four OpenCL demos share on the OpenCL side: the first checks, the
// platform and device, context, queue, program and kernel (ClDemoSession),
// the work sizes, and the demo frame around the kit's (ClDemo, runClDemo).
// The OpenGL side is the kit demo frame's (KitDemoFrame.h).

#include <windows.h>

#include <CL/cl.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kit/KitDemoFrame.h"
#include "kit/GlMesh.h"

struct OpenCLInventory;

// Global and local work sizes of a one- or two-dimensional kernel run.
struct ClWorkSizes {
  size_t global[2] = {1, 1};
  size_t local[2] = {1, 1};
  bool hasLocal = false;  // false: the OpenCL implementation chooses
};

// With explicitGroup: local x = groupSize / 32, or the whole group when it
// holds fewer than 32 work items; in two dimensions local y = groupSize /
// local x; each global size is the size rounded up to a multiple of its
// local size. Without it: the exact sizes and no local size. A group size of
// 0 (not read) counts as 1.
ClWorkSizes clDemoWorkSizes(bool explicitGroup, size_t groupSize, int dims, size_t width, size_t height);

// What opening a session needs.
struct ClSessionRequest {
  const OpenCLInventory* inventory = nullptr;
  int deviceType = 2;         // 4 GPU, 2 CPU
  int platformIndex = -1;     // -1: the first platform with a device of the type
  unsigned deviceIndex = 0;   // out of range: the first device
  const char* source = nullptr;
  size_t sourceLength = 0;
  const char* buildOptions = nullptr;
};

enum class ClOpenResult { Ok, Failed, BuildFailed };

// One demo's OpenCL objects, released in reverse order by release() (also on
// destruction). Every call reports failure through its return value.
class ClDemoSession {
public:
  ClDemoSession() = default;
  ~ClDemoSession() { release(); }
  ClDemoSession(const ClDemoSession&) = delete;
  ClDemoSession& operator=(const ClDemoSession&) = delete;

  // Platform, device, context, queue, program and build. On Failed message
  // holds the text to show; on BuildFailed the build log.
  ClOpenResult open(const ClSessionRequest& request, std::string* message);
  bool createKernel(const char* name);
  // CL_KERNEL_WORK_GROUP_SIZE of the kernel on the device (0 when not read).
  size_t kernelWorkGroupSize() const;
  // CL_KERNEL_NUM_ARGS of the kernel (0 when not read).
  cl_uint kernelArgCount() const;
  // A buffer released with the session; null on failure.
  cl_mem createBuffer(cl_mem_flags flags, size_t size, void* hostMemory = nullptr);
  bool setArg(cl_uint index, size_t size, const void* value);
  template <typename T> bool setArg(cl_uint index, const T& value) { return setArg(index, sizeof(T), &value); }
  bool run(int dims, const ClWorkSizes& sizes);
  bool read(cl_mem buffer, size_t size, void* out);
  bool write(cl_mem buffer, size_t size, const void* data);
  void release();

  int platformIndex = -1;
  cl_platform_id platform = nullptr;
  std::vector<cl_device_id> devices;
  cl_device_id device = nullptr;
  cl_context context = nullptr;
  cl_command_queue queue = nullptr;
  cl_program program = nullptr;
  cl_kernel kernel = nullptr;
  std::vector<cl_mem> buffers;
};

// "-cl-fast-relaxed-math" on the platforms whose version names NVIDIA or
// CUDA, none elsewhere.
const char* clFastMathOptions(const OpenCLInventory& inventory, int platform);

// Kernel files are small texts; anything larger is refused rather than
// handed to the OpenCL compiler.
const size_t kMaxClSourceFileSize = 64 * 1024;

enum class ClSourceFile { Read, Missing, TooLarge };

// A whole kernel file read in binary mode. Missing: it cannot be opened or
// read; TooLarge: it holds more than kMaxClSourceFileSize bytes. text is set
// only when Read.
ClSourceFile readClSourceFile(const char* path, std::string* text);

// An image of width by height 32-bit BGRA words shown over the whole window
// (the Julia image, the post-processed frame).
class ClWindowImage {
public:
  // Makes the shader, the quad and the texture; false with the failure
  // shown (the shader's by KitFrame::loadProgram, the texture's here).
  bool setUp(KitFrame& frame, int width, int height);
  // The texture alone; false with the reason in *failure. OpenGL errors that
  // earlier calls left pending are not the texture's and are cleared first.
  bool createTexture(int width, int height, std::string* failure);
  // Replaces the image from pixels (null: from the bound pixel-unpack
  // buffer) whose rows are rowLength pixels apart (0: the image's width), and
  // draws it over the window.
  void show(const KitFrame& frame, const void* pixels, int rowLength = 0);
  void release();

private:
  GlGpuShader shader;
  GlMesh quad;
  GlMatrix4 projection;
  unsigned texture = 0;
  int width = 0, height = 0;
};

// One OpenCL demo on the kit frame. Its setUp builds its OpenGL objects, then
// calls openCL and sets its kernel up.
class ClDemo : public KitDemo {
public:
  ClDemo();
  void formatTitle(char* out, size_t size, int fps, const KitFrame& frame) const override;

protected:
  // Steps from the platform to the build. A failed build writes
  // buildErrorResult when the demo was started from the command line and
  // shows the build log. False when anything failed (its message shown).
  bool openCL(KitFrame& frame, const char* source, size_t sourceLength, bool fastMath, bool selectedPlatform);
  // The kernel by name; false with a message shown when it cannot be made.
  bool createKernel(const char* name);
  // A kernel file beside the program: true with its text when it was read,
  // false when it is missing, false with a message shown (and tooLarge set)
  // when it is over the size cap.
  bool readKernelFile(const char* path, std::string* text, bool* tooLarge);
  // Shows that a size option or the window size is outside 1..limit, so no
  // buffer is made from it; returns false. An unattended run then ends.
  bool refuseSize(const char* what, long long value, long long limit);

  ClDemoSession cl;
  const char* clTitle = "";          // "%dFPS, OpenCL %s <name> - %s"
  const char* buildErrorResult = ""; // "<result>(kernel ERROR)"
  int startFlag = 0;                 // the demo's "/start_demo_" flag
};

// What an OpenCL demo checks before its window is made.
enum class ClFirstCheck {
  Library,          // "OpenCL.dll" loads
  LibraryAndJulia,  // and "media/qjulia_kernel.cl" opens
  Platform,         // at least one OpenCL platform was found
};

// The thread body of an OpenCL demo: its first check, then the kit frame
// runs demo.
DWORD runClDemo(DemoContext* ctx, ClDemo& demo, ClFirstCheck check);

// The Julia demo's kernel file, relative to the current folder.
extern const char kJuliaKernelFile[];

// Thread routines of the OpenCL demos.
DWORD WINAPI clParticlesDemoThread(LPVOID ctx);
DWORD WINAPI clPostFXDemoThread(LPVOID ctx);
DWORD WINAPI clJuliaDemoThread(LPVOID ctx);
DWORD WINAPI clSurfaceDeformerDemoThread(LPVOID ctx);
