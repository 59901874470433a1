// Vulkan scenes: drawn through the Vulkan renderer plug-in, which the core
// library (vorc_x32.dll, loaded here when a Vulkan scene starts) loads as it
// loads every renderer plug-in.
//
// The plug-in today brings up Vulkan and lists its GPUs; its windows,
// swapchains and command lists come later. Until it can make a render window
// a Vulkan scene is refused with that reason.

#include <cstdio>

#include "SceneRenderer.h"
#include "SdkInternal.h"
#include "vors/vors.h"
#include "vorc/vorc.h"

namespace vors {

namespace {

const char kVulkanPlugin[] = "plugin_vorc_vulkan_x32.dll";
const char kCoreLibrary[] = "vorc_x32.dll";

typedef vorc::Renderer*(__cdecl* PluginLoadFn)(const char* path);
typedef bool(__cdecl* PluginUnloadFn)(vorc::Renderer* renderer);
typedef void(__cdecl* SetLogSinkFn)(vorc::LogSink sink, void* user);

// The core library's entry points while a Vulkan scene starts.
struct CoreLibrary {
  HMODULE module = nullptr;
  PluginLoadFn load = nullptr;
  PluginUnloadFn unload = nullptr;
  SetLogSinkFn setLogSink = nullptr;

  bool open() {
    module = LoadLibraryExA((std::string(get_app_directory()) + kCoreLibrary).c_str(), nullptr,
                            LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    load = reinterpret_cast<PluginLoadFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "vorc_renderer_plugin_load")));
    unload = reinterpret_cast<PluginUnloadFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "vorc_renderer_plugin_unload")));
    setLogSink = reinterpret_cast<SetLogSinkFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "vorc_set_log_sink")));
    return load && unload && setLogSink;
  }
  ~CoreLibrary() {
    if (module) FreeLibrary(module);
  }
};

void __cdecl forwardCoreLog(int level, const char* line, void*) {
  static const char* const kLevel[] = {"", "warning: ", "error: ", "debug: "};
  sdkLog("vorc: %s%s", (level >= 0 && level <= 3) ? kLevel[level] : "", line);
}

// The plug-in from the plug-in folder, else from the program's folder.
vorc::Renderer* loadVulkanPlugin(const CoreLibrary& core) {
  std::string paths[2] = {pluginsDirCopy() + kVulkanPlugin, std::string(get_app_directory()) + kVulkanPlugin};
  for (const std::string& path : paths) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (vorc::Renderer* r = core.load(path.c_str())) return r;
  }
  return nullptr;
}

void unloadVulkanPlugin(const CoreLibrary& core, vorc::Renderer* r) {
  r->terminate();
  r->gpu_killall();
  core.unload(r);
}

} // namespace

SceneRenderer* createVkRenderer(const SceneDesc&, HWND, int, int, unsigned int gpuIndex, std::string& error) {
  CoreLibrary core;
  if (!core.open()) {
    error = std::string("the scene engine's core library ") + kCoreLibrary + " could not be loaded";
    return nullptr;
  }
  core.setLogSink(forwardCoreLog, nullptr);
  vorc::Renderer* r = loadVulkanPlugin(core);
  if (!r) {
    error = std::string(kVulkanPlugin) + " could not be loaded";
    core.setLogSink(nullptr, nullptr);
    return nullptr;
  }
  char text[256];
  if (!r->initialize()) {
    error = "the Vulkan renderer plug-in could not start Vulkan";
  } else if (r->gpu_get_count() <= 0) {
    error = "the Vulkan renderer plug-in found no Vulkan GPU";
  } else if (gpuIndex >= static_cast<unsigned int>(r->gpu_get_count())) {
    std::snprintf(text, sizeof(text), "there is no Vulkan GPU %u (the plug-in found %d)", gpuIndex,
                  r->gpu_get_count());
    error = text;
  } else {
    vorc::RendererGpu* gpu = r->gpu_get_by_index(gpuIndex);
    sdkLog("Vulkan renderer plug-in %s started on GPU %u: %s", r->get_name(), gpuIndex,
           gpu ? r->gpu_get_name(gpu) : "?");
    vorc::RenderWindow* window = r->render_window_create();
    if (!window) {
      error = "the Vulkan renderer cannot draw yet: the plug-in makes no render window";
    } else {
      r->render_window_kill(window);
      error = "the Vulkan renderer cannot draw yet: scenes are not drawn through the plug-in in this SDK";
    }
  }
  unloadVulkanPlugin(core, r);
  core.setLogSink(nullptr, nullptr);
  return nullptr;
}

} // namespace vors
