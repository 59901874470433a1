// VulkanPLugin: construction, registration values, the id map, the host's
// layer and extension requests, and the GPU objects.

#include "VulkanPLugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

VulkanPLugin::VulkanPLugin() {
  m_matrix.identity();
  set_type(vorc::PLUGIN_TYPE_RENDERER);
  set_name("Vulkan");
  set_description("Vulkan renderer (Windows, Linux)");
  set_author("Wexlo / Brennick");
  char buildInfo[128];
  snprintf(buildInfo, sizeof(buildInfo), "BUILD_DATE: [%s] - BUILD_TIME: [%s]", __DATE__,
           __TIME__);
  set_build_info(buildInfo);
  set_version(0, 1, 0);
  set_api_name("Vulkan");
  set_api_type(vorc::API3D_VULKAN);
}

VulkanPLugin::~VulkanPLugin() {
  // The core library terminates a renderer before destroying it; when it did
  // not, the instance and its devices are released here rather than leaked.
  if (is_initialized()) VulkanPLugin::terminate();
  render_window_killall();
  gpu_killall();
  clear_requested_names();
  gpu_context_by_id.clear();
  m_descriptorSets.clear();
  m_renderWindows.clear();
  m_gpus.clear();
}

// ---------------------------------------------------------------------------
// Id map

void VulkanPLugin::register_gpu_resource_id(int id, VulkanGpuContext* ctx) {
  VulkanGpuContext*& slot = gpu_context_by_id[id];
  if (!slot) slot = ctx;
}

VulkanGpuContext* VulkanPLugin::gpu_context_by_id_get(int id) {
  // Like an indexing lookup: an unknown id leaves an empty entry, which a
  // later registration fills.
  return gpu_context_by_id[id];
}

void VulkanPLugin::unregister_gpu_resource_id(int id) { gpu_context_by_id.erase(id); }

// ---------------------------------------------------------------------------
// Host requests

void VulkanPLugin::add_request(std::vector<VulkanNameRequest*>& list, const char* what,
                               const char* name, int gpuIndex) {
  if (!name || !*name) return;
  // A Vulkan layer or extension name is shorter than VK_MAX_EXTENSION_NAME_SIZE;
  // a longer text can match nothing and is not kept.
  if (strnlen(name, VK_MAX_EXTENSION_NAME_SIZE) >= VK_MAX_EXTENSION_NAME_SIZE) {
    tracef_warning("%s request ignored: the name is longer than %d characters.", what,
                   VK_MAX_EXTENSION_NAME_SIZE - 1);
    return;
  }
  if (static_cast<int>(list.size()) >= kVkMaxNames) {
    tracef_warning("%s request %s ignored: at most %d requests are kept.", what, name,
                   kVkMaxNames);
    return;
  }
  VulkanNameRequest* req = new VulkanNameRequest();
  req->name = name;
  req->gpu_index = gpuIndex;
  list.push_back(req);
}

void VulkanPLugin::add_instance_layer(const char* name) {
  add_request(m_reqInstanceLayers, "instance layer", name, -1);
}

void VulkanPLugin::add_device_layer(const char* name, int gpuIndex) {
  add_request(m_reqDeviceLayers, "device layer", name, gpuIndex);
}

void VulkanPLugin::add_instance_extension(const char* name) {
  add_request(m_reqInstanceExtensions, "instance extension", name, -1);
}

void VulkanPLugin::add_device_extension(const char* name, int gpuIndex) {
  add_request(m_reqDeviceExtensions, "device extension", name, gpuIndex);
}

void VulkanPLugin::clear_requested_names() {
  for (auto* list : {&m_reqInstanceLayers, &m_reqDeviceLayers, &m_reqInstanceExtensions,
                     &m_reqDeviceExtensions}) {
    for (VulkanNameRequest* req : *list) delete req;
    list->clear();
  }
}

// ---------------------------------------------------------------------------
// GPU objects

vorc::RendererGpu* VulkanPLugin::gpu_create() {
  vorc::RendererGpu* gpu = new vorc::RendererGpu();
  m_gpus.push_back(gpu);
  m_currentGpu = gpu;
  return gpu;
}

bool VulkanPLugin::gpu_kill(vorc::RendererGpu* gpu) {
  auto it = std::find(m_gpus.begin(), m_gpus.end(), gpu);
  if (!gpu || it == m_gpus.end()) return false;
  if (m_currentGpu == gpu) m_currentGpu = nullptr;
  m_gpus.erase(it);
  delete gpu; // its description stays with the instance context
  return true;
}

bool VulkanPLugin::gpu_killall() {
  for (vorc::RendererGpu* gpu : m_gpus) delete gpu;
  m_gpus.clear();
  m_currentGpu = nullptr;
  return true;
}

void VulkanPLugin::gpu_set_current(vorc::RendererGpu* gpu) { m_currentGpu = gpu; }

vorc::RendererGpu* VulkanPLugin::gpu_get_current() { return m_currentGpu; }

vorc::RendererGpu* VulkanPLugin::gpu_get(int id) {
  for (vorc::RendererGpu* gpu : m_gpus)
    if (gpu->get_id() == id) return gpu;
  return nullptr;
}

int VulkanPLugin::gpu_get_count() { return static_cast<int>(m_gpus.size()); }

vorc::RendererGpu* VulkanPLugin::gpu_get_by_index(unsigned int index) {
  return index < m_gpus.size() ? m_gpus[index] : nullptr;
}
