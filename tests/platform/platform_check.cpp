// Proves on a clean machine that programs under Wine reach the real driver
// stacks: Mesa's llvmpipe through WGL, lavapipe through vulkan-1.dll and pocl
// through OpenCL.dll. Each failure names the package that provides the stack.

#include <windows.h>

#include <CL/cl.h>
#include <GL/gl.h>
#include <vulkan/vulkan.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDriver.h"

namespace {

// WGL_ARB_create_context values.
constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB = 0x2;
using PfnCreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

// The three package lists end up in the failure messages, so that a red test on a fresh machine
// already says what to install.
constexpr const char* kGlPackages = "libgl1:i386, libgl1-mesa-dri:i386 and libglx-mesa0:i386";
constexpr const char* kVulkanPackages = "libvulkan1:i386 and mesa-vulkan-drivers:i386";
constexpr const char* kOpenClPackages = "ocl-icd-libopencl1:i386 and pocl-opencl-icd:i386";

} // namespace

// Works in two stages: a plain WGL context shows which renderer answers, then a second context on
// the same device context is asked for by version and profile.
TEST(PlatformCheck, OpenGLIsLlvmpipe45) {
  testdrv::GLWindow w;
  ASSERT_TRUE(w.current()) << "no WGL context: OpenGL under Wine needs " << kGlPackages;
  EXPECT_NE(testdrv::glText(GL_RENDERER).find("llvmpipe"), std::string::npos)
      << "renderer \"" << testdrv::glText(GL_RENDERER) << "\": Mesa's llvmpipe comes with " << kGlPackages;

  // wglGetProcAddress finds extension functions only while a context is current, which is why
  // w.current() is asserted first. The step through void* keeps GCC from warning about a cast
  // between unlike function types.
  auto createAttribs = reinterpret_cast<PfnCreateContextAttribs>(
      reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  ASSERT_NE(createAttribs, nullptr) << "no wglCreateContextAttribsARB: " << kGlPackages;
  // The list is made of name and value pairs, and the single 0 at the end closes it.
  const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 5,
                         WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0};
  HGLRC rc45 = createAttribs(w.dc, nullptr, attribs);
  ASSERT_NE(rc45, nullptr) << "no OpenGL 4.5 compatibility context: " << kGlPackages;
  // glText is meant to describe the new context from here on, so the switch has to come before
  // GL_VERSION is read.
  ASSERT_TRUE(wglMakeCurrent(w.dc, rc45));
  // rfind with position 0 matches at the very start only, so "4.5 (Compatibility Profile)" passes
  // and "4.6" or a later "4.5" in the text does not.
  EXPECT_EQ(testdrv::glText(GL_VERSION).rfind("4.5", 0), 0u) << "version " << testdrv::glText(GL_VERSION);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc45);
}

// The loader is opened at run time rather than linked, so a missing vulkan-1.dll becomes a failed
// assertion with the package names and not a program that cannot start.
TEST(PlatformCheck, VulkanFindsOneLavapipeDevice) {
  HMODULE lib = LoadLibraryA("vulkan-1.dll");
  ASSERT_NE(lib, nullptr) << "vulkan-1.dll did not load: Wine's Vulkan needs " << kVulkanPackages;
  auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
      reinterpret_cast<void*>(GetProcAddress(lib, "vkGetInstanceProcAddr")));
  ASSERT_NE(getProc, nullptr);
  // vkCreateInstance can be looked up with a null instance. The functions fetched further down
  // belong to an instance and are looked up with the one just created.
  auto createInstance =
      reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance"));
  ASSERT_NE(createInstance, nullptr);

  VkApplicationInfo app = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "platform_check";
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo ci = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ci.pApplicationInfo = &app;
  VkInstance instance = VK_NULL_HANDLE;
  ASSERT_EQ(createInstance(&ci, nullptr, &instance), VK_SUCCESS)
      << "no Vulkan instance: " << kVulkanPackages;

  auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
      getProc(instance, "vkEnumeratePhysicalDevices"));
  auto properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
      getProc(instance, "vkGetPhysicalDeviceProperties"));
  auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(getProc(instance, "vkDestroyInstance"));
  uint32_t count = 0;
  // With a null array the call only writes the number of devices into count.
  enumerate(instance, &count, nullptr);
  EXPECT_EQ(count, 1u) << "lavapipe is in " << kVulkanPackages;
  // One handle has room for one device, so the details are read only when the count is exactly 1.
  // count then goes back in as the capacity of that one-element array.
  if (count == 1) {
    VkPhysicalDevice device = VK_NULL_HANDLE;
    enumerate(instance, &count, &device);
    VkPhysicalDeviceProperties props = {};
    properties(device, &props);
    EXPECT_EQ(props.vendorID, 0x10005u) << props.deviceName;
    // The Vulkan driver is lavapipe, but its device name carries llvmpipe, the rasterizer it is
    // built on. The name holds more than that word, hence the search.
    EXPECT_NE(std::string(props.deviceName).find("llvmpipe"), std::string::npos) << props.deviceName;
  }
  destroy(instance, nullptr);
  FreeLibrary(lib);
}

// Counts the platforms, fetches their handles, then picks pocl by its platform name, because other
// OpenCL platforms may be installed beside it.
TEST(PlatformCheck, OpenCLFindsPoclWithOneDevice) {
  HMODULE lib = LoadLibraryA("OpenCL.dll");
  ASSERT_NE(lib, nullptr) << "OpenCL.dll did not load: " << kOpenClPackages;
  using GetPlatformIDs = cl_int(CL_API_CALL*)(cl_uint, cl_platform_id*, cl_uint*);
  using GetPlatformInfo = cl_int(CL_API_CALL*)(cl_platform_id, cl_platform_info, size_t, void*, size_t*);
  using GetDeviceIDs = cl_int(CL_API_CALL*)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
  auto getPlatforms = reinterpret_cast<GetPlatformIDs>(
      reinterpret_cast<void*>(GetProcAddress(lib, "clGetPlatformIDs")));
  auto getPlatformInfo = reinterpret_cast<GetPlatformInfo>(
      reinterpret_cast<void*>(GetProcAddress(lib, "clGetPlatformInfo")));
  auto getDevices = reinterpret_cast<GetDeviceIDs>(
      reinterpret_cast<void*>(GetProcAddress(lib, "clGetDeviceIDs")));
  ASSERT_TRUE(getPlatforms && getPlatformInfo && getDevices);

  cl_uint platforms = 0;
  // An OpenCL loader that knows no platform usually returns an error instead of success with a
  // count of 0, so both the result and the count are checked.
  ASSERT_EQ(getPlatforms(0, nullptr, &platforms), CL_SUCCESS) << "no OpenCL platform: " << kOpenClPackages;
  ASSERT_GE(platforms, 1u) << kOpenClPackages;
  std::vector<cl_platform_id> ids(platforms);
  getPlatforms(platforms, ids.data(), nullptr);

  // The loop passes over other platforms silently, so this flag is what makes a missing pocl a
  // failure.
  bool foundPocl = false;
  for (cl_platform_id id : ids) {
    // The zeroed buffer together with the size less one keeps the last byte as the terminator.
    char name[256] = {};
    getPlatformInfo(id, CL_PLATFORM_NAME, sizeof(name) - 1, name, nullptr);
    if (std::string(name) != "Portable Computing Language") continue;
    foundPocl = true;
    cl_uint devices = 0;
    EXPECT_EQ(getDevices(id, CL_DEVICE_TYPE_ALL, 0, nullptr, &devices), CL_SUCCESS);
    EXPECT_EQ(devices, 1u);
  }
  EXPECT_TRUE(foundPocl) << "the \"Portable Computing Language\" platform is in " << kOpenClPackages;
  FreeLibrary(lib);
}
