// Vulkan scenes: drawn through the Vulkan renderer plug-in, which the core
// library loads as it loads every renderer plug-in.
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

void __cdecl forwardCoreLog(int level, const char* line, void*) {
  static const char* const kLevel[] = {"", "warning: ", "error: ", "debug: "};
  sdkLog("vorc: %s%s", (level >= 0 && level <= 3) ? kLevel[level] : "", line);
}

// The plug-in from the plug-in folder, else from the program's folder.
vorc::Renderer* loadVulkanPlugin() {
  std::string paths[2] = {pluginsDirCopy() + kVulkanPlugin, std::string(get_app_directory()) + kVulkanPlugin};
  for (const std::string& path : paths) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (vorc::Renderer* r = vorc::renderer_plugin_load(path.c_str())) return r;
  }
  return nullptr;
}

void unloadVulkanPlugin(vorc::Renderer* r) {
  r->terminate();
  r->gpu_killall();
  vorc::renderer_plugin_unload(r);
}

} // namespace

SceneRenderer* createVkRenderer(const SceneDesc&, HWND, int, int, unsigned int gpuIndex, std::string& error) {
  vorc::LogMgr::get()->set_sink(forwardCoreLog, nullptr);
  vorc::Renderer* r = loadVulkanPlugin();
  if (!r) {
    error = std::string(kVulkanPlugin) + " could not be loaded";
    vorc::LogMgr::get()->set_sink(nullptr, nullptr);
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
  unloadVulkanPlugin(r);
  vorc::LogMgr::get()->set_sink(nullptr, nullptr);
  return nullptr;
}

} // namespace vors
