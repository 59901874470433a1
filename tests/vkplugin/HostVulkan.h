/*
 * Loads the Vulkan loader at run time and queries each device once, in the constructor, so gpus is
 * a snapshot that tests read without further calls. Functions are looked up by name, after
 * instance creation through proc(). A failed load or instance creation returns early and leaves
 * gpus empty, so check ok() before using the rest. The device handles are valid only while the
 * object lives.
 */
#pragma once
// What the test host reads from Vulkan itself, to compare with the plug-in's
// answers: its own loader handle and 1.0 instance, and per physical device
// the properties, features, memory heaps and device extensions.

#include <windows.h>
#include <vulkan/vulkan.h>

#include <string>
#include <vector>

struct HostGpu {
  VkPhysicalDevice device = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties props = {};
  VkPhysicalDeviceFeatures features = {};
  VkPhysicalDeviceMemoryProperties memory = {};
  std::vector<std::string> extensions;
};

class HostVulkan {
public:
  HostVulkan() {
    lib = LoadLibraryA("vulkan-1.dll");
    if (!lib) return;
    gipa = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
        reinterpret_cast<void*>(GetProcAddress(lib, "vkGetInstanceProcAddr")));
    // Looked up with a null instance, as none exists yet; Vulkan allows that only for the few
    // functions that work without one.
    auto create = reinterpret_cast<PFN_vkCreateInstance>(gipa(nullptr, "vkCreateInstance"));
    VkApplicationInfo app = {};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.apiVersion = VK_MAKE_VERSION(1, 0, 0);
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    if (create(&info, nullptr, &instance) != VK_SUCCESS) return;
    auto enumDevices = proc<PFN_vkEnumeratePhysicalDevices>("vkEnumeratePhysicalDevices");
    auto getProps = proc<PFN_vkGetPhysicalDeviceProperties>("vkGetPhysicalDeviceProperties");
    auto getFeatures = proc<PFN_vkGetPhysicalDeviceFeatures>("vkGetPhysicalDeviceFeatures");
    auto getMemory =
        proc<PFN_vkGetPhysicalDeviceMemoryProperties>("vkGetPhysicalDeviceMemoryProperties");
    auto enumExt =
        proc<PFN_vkEnumerateDeviceExtensionProperties>("vkEnumerateDeviceExtensionProperties");
    uint32_t count = 0;
    // Called twice: with a null array it only reports the count, then it fills an array of that
    // size. The extensions below are read the same way.
    enumDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    enumDevices(instance, &count, devices.data());
    for (VkPhysicalDevice d : devices) {
      HostGpu g;
      g.device = d;
      getProps(d, &g.props);
      getFeatures(d, &g.features);
      getMemory(d, &g.memory);
      uint32_t n = 0;
      enumExt(d, nullptr, &n, nullptr);
      std::vector<VkExtensionProperties> ext(n);
      enumExt(d, nullptr, &n, ext.data());
      for (uint32_t i = 0; i < n; ++i) g.extensions.push_back(ext[i].extensionName);
      gpus.push_back(g);
    }
  }

  ~HostVulkan() {
    // The instance goes before the library, whose code is needed to destroy it.
    if (instance) proc<PFN_vkDestroyInstance>("vkDestroyInstance")(instance, nullptr);
    if (lib) FreeLibrary(lib);
  }

  template <typename T>
  T proc(const char* name) const {
    return reinterpret_cast<T>(gipa(instance, name));
  }

  // An instance without a device counts as a failure too.
  bool ok() const { return instance != VK_NULL_HANDLE && !gpus.empty(); }

  HMODULE lib = nullptr;
  PFN_vkGetInstanceProcAddr gipa = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  std::vector<HostGpu> gpus;
};
