// GPU device initialisation and termination: queue families, the logical
// device with its queues and pools, the frame semaphores and fences, and the
// one teardown order every GPU context goes through.

#include "VulkanChoosers.h"
#include "VulkanPLugin.h"

#include <algorithm>

// A driver answering more queue families than this is not believed.
static const uint32_t kVkMaxQueueFamilies = 64;

// Without a description the index is still set to 0, so the caller's variable is defined even when
// the result is false. The memory properties searched here are filled in by
// vk_queue_family_select, which therefore has to run first.
bool vk_find_memory_type(const VulkanGpuDesc* desc, uint32_t typeBits,
                         VkMemoryPropertyFlags flags, uint32_t* index) {
  if (!desc) {
    if (index) *index = 0;
    return false;
  }
  return vk_choose_memory_type(desc->memory_properties, typeBits, flags, index);
}

// Asks the driver about each candidate and hands the answers on in the same order, so entry i of
// the features belongs to candidate i.
bool vk_find_depth_format(const VulkanGpuDesc* desc, VkFormat* format) {
  if (!desc || !desc->vk.vkGetPhysicalDeviceFormatProperties) return false;
  VkFormatFeatureFlags features[kVkDepthCandidateCount];
  for (int i = 0; i < kVkDepthCandidateCount; ++i) {
    VkFormatProperties props = {};
    desc->vk.vkGetPhysicalDeviceFormatProperties(desc->physical_device, kVkDepthCandidates[i],
                                                 &props);
    // Only the optimal-tiling features are passed on: a format that works as depth with linear
    // tiling alone does not count.
    features[i] = props.optimalTilingFeatures;
  }
  return vk_choose_depth_format(features, format);
}

// Gives null both when no GPU description is found and when the GPU has no context yet, that is
// before gpu_init or after gpu_terminate, so callers have to test the result.
VulkanGpuContext* VulkanPLugin::context_of(vorc::RendererGpu* gpu) {
  VulkanGpuDesc* desc = desc_or_current(gpu);
  return desc ? desc->current_context : nullptr;
}

// ---------------------------------------------------------------------------
// Queue families

bool VulkanPLugin::vk_queue_family_select(VulkanGpuDesc* desc, vorc::RenderWindow* window) {
  // Besides choosing the families, this fills in the device and memory properties and the family
  // list of the description. It has to run before vk_device_create, which refuses a graphics
  // family below 0.
  if (!desc || !desc->physical_device) return false;
  VulkanEntryPoints& vk = desc->vk;
  if (!vk.vkGetPhysicalDeviceQueueFamilyProperties) return false;
  if (vk.vkGetPhysicalDeviceProperties)
    vk.vkGetPhysicalDeviceProperties(desc->physical_device, &desc->properties);
  if (vk.vkGetPhysicalDeviceMemoryProperties)
    vk.vkGetPhysicalDeviceMemoryProperties(desc->physical_device, &desc->memory_properties);

  // The first call asks only for the number, the second fills the array. The count passed in is
  // the room available and comes back as the number written: if a driver reports 70 families, 64
  // are asked for, and the list is then cut to what was really written.
  uint32_t count = 0;
  vk.vkGetPhysicalDeviceQueueFamilyProperties(desc->physical_device, &count, nullptr);
  if (count == 0) return false;
  if (count > kVkMaxQueueFamilies) count = kVkMaxQueueFamilies;
  desc->queue_families.assign(count, VkQueueFamilyProperties{});
  vk.vkGetPhysicalDeviceQueueFamilyProperties(desc->physical_device, &count,
                                              desc->queue_families.data());
  desc->queue_families.resize(count);
  desc->queue_family_count = count;

  // Whether a family can present is a question about a particular surface, so the window's surface
  // is made now if it does not exist yet. Without a window the surface stays null and no family is
  // marked as able to present.
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (window) {
    VulkanWindowSurface* ws = static_cast<VulkanWindowSurface*>(window->renderer_data);
    if (ws && !ws->surface) vk_present_surface_create(window);
    if (ws) surface = ws->surface;
  }
  // Every family starts as unable to present, and a failed query puts it back to that, so an error
  // can never make a family look usable.
  std::vector<VkBool32> presents(count, VK_FALSE);
  if (surface && vk.vkGetPhysicalDeviceSurfaceSupportKHR) {
    for (uint32_t i = 0; i < count; ++i)
      if (vk.vkGetPhysicalDeviceSurfaceSupportKHR(desc->physical_device, i, surface,
                                                  &presents[i]) != VK_SUCCESS)
        presents[i] = VK_FALSE;
  }
  // The value -1 stands for not found and is tested for below.
  int graphics = -1, present = -1;
  vk_choose_queue_families(desc->queue_families.data(), count, presents.data(), &graphics,
                           &present);
  const int index = desc->gpu_index;
  // A missing present family is an error only when there is a surface to present to.
  if (window && surface && (graphics < 0 || present < 0)) {
    tracef_error("could not find a graphics or a present queue for GPU %d. Initialization of GPU "
                 "%d failed.",
                 index, index);
    return false;
  }
  // A device without a graphics family cannot run anything the renderer
  // records, window or not.
  if (graphics < 0) {
    tracef_error("could not find a graphics queue for GPU %d. Initialization of GPU %d failed.",
                 index, index);
    return false;
  }
  desc->graphics_family = graphics;
  // Without a window nothing is presented, so the graphics family is entered for both. With a
  // window but no surface this may stay -1, and vk_device_create then falls back to the graphics
  // family.
  desc->present_family = window ? present : graphics;
  return true;
}

// ---------------------------------------------------------------------------
// Device

// Reads one extension record through vkGetPhysicalDeviceProperties2.
template <typename T>
static bool read_properties2(VulkanGpuDesc* desc, T* record, VkStructureType type) {
  // The record is hung on the query's pNext chain, and the driver recognises it by sType, so the
  // type passed in must match T. When the entry point is absent the record is left untouched and
  // the result is false. Callers first check that the device lists the extension.
  if (!desc->vk.vkGetPhysicalDeviceProperties2) return false;
  *record = T{};
  record->sType = type;
  VkPhysicalDeviceProperties2 props = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  props.pNext = record;
  desc->vk.vkGetPhysicalDeviceProperties2(desc->physical_device, &props);
  record->pNext = nullptr;
  return true;
}

// Compares the text of the names, not the pointers, and the whole name must match.
static bool has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Makes the logical device and fills the context from it: own entry points, queue, command pool
// and descriptor pool. The graphics family must have been selected before. The extension reports
// at the end only log and store values and cannot make the call fail.
bool VulkanPLugin::vk_device_create(VulkanGpuDesc* desc, VulkanGpuContext* ctx) {
  if (!desc || !ctx || !desc->vk.vkCreateDevice || desc->graphics_family < 0) return false;
  std::vector<const char*> extensions;
  // These are enabled when the device lists them and silently left out otherwise, since
  // vkCreateDevice fails as a whole if asked for an extension it does not have.
  for (const char* name : {"VK_KHR_swapchain", "VK_NV_ray_tracing", "VK_KHR_get_memory_requirements2",
                           "VK_EXT_pci_bus_info", "VK_KHR_driver_properties",
                           "VK_AMD_shader_core_properties"})
    if (has(desc->extension_names, name)) extensions.push_back(name);
  std::vector<const char*> layers;
  // A request with GPU index -1 applies to every GPU; one with index 1 is skipped while GPU 0 is
  // being set up. The list holds pointers into the request's own string, so the requests must stay
  // unchanged until vkCreateDevice returns.
  for (const VulkanNameRequest* req : m_reqDeviceLayers)
    if ((req->gpu_index == -1 || req->gpu_index == desc->gpu_index) &&
        has(desc->layer_names, req->name.c_str()) && static_cast<int>(layers.size()) < kVkMaxNames)
      layers.push_back(req->name.c_str());
  // Same filter as for the layers, and a name already in the list is not added twice: a request
  // for VK_KHR_swapchain adds nothing when the list above has already taken it.
  for (const VulkanNameRequest* req : m_reqDeviceExtensions)
    if ((req->gpu_index == -1 || req->gpu_index == desc->gpu_index) &&
        has(desc->extension_names, req->name.c_str()) &&
        static_cast<int>(extensions.size()) < kVkMaxNames &&
        std::find_if(extensions.begin(), extensions.end(), [&](const char* n) {
          return req->name == n;
        }) == extensions.end())
      extensions.push_back(req->name.c_str());

  // Priorities only rank the queues of a device against each other, and there is just one queue
  // here, so 0 costs nothing. The variable has to live until vkCreateDevice has read it through
  // the pointer.
  const float priority = 0.0f;
  VkDeviceQueueCreateInfo queue = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = static_cast<uint32_t>(desc->graphics_family);
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkDeviceCreateInfo info = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.empty() ? nullptr : extensions.data();
  info.enabledLayerCount = static_cast<uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.empty() ? nullptr : layers.data();
  // Everything switched on in desc->features is requested, and a feature that the device lacks
  // makes vkCreateDevice fail.
  info.pEnabledFeatures = &desc->features;

  VkDevice device = VK_NULL_HANDLE;
  VkResult r = desc->vk.vkCreateDevice(desc->physical_device, &info, nullptr, &device);
  if (r != VK_SUCCESS || !device) {
    vorc::LogMgr::get()->tracef_error("[Vulkan] unable to create a device (err: %s).",
                                      vk_result_to_string(r));
    return false;
  }
  // The context gets a table of entry points of its own, because device functions looked up for
  // one device are valid only for that device. The three loads must keep this order: the instance
  // level is looked up through vkGetInstanceProcAddr, and the device level through
  // vkGetDeviceProcAddr, which must already be set when load_device starts.
  ctx->device = device;
  ctx->physical_device = desc->physical_device;
  ctx->instance = desc->instance;
  ctx->vk.library = desc->vk.library;
  ctx->vk.load_global();
  ctx->vk.load_instance(desc->instance);
  ctx->vk.load_device(desc->instance, device);
  VulkanEntryPoints& vk = ctx->vk;

  // A present family of -1 becomes the graphics family, so with graphics 0 and present -1 both end
  // up as 0 and share one queue.
  ctx->graphics_family = static_cast<uint32_t>(desc->graphics_family);
  ctx->present_family = static_cast<uint32_t>(
      desc->present_family >= 0 ? desc->present_family : desc->graphics_family);
  vk.vkGetDeviceQueue(device, ctx->graphics_family, 0, &ctx->graphics_queue);
  // The device was made with queues of the graphics family only; another
  // present family gets no queue of its own (everything presents on the
  // graphics queue).
  ctx->present_queue =
      ctx->present_family == ctx->graphics_family ? ctx->graphics_queue : VK_NULL_HANDLE;

  // The reset flag lets a single command buffer be recorded again without resetting the whole
  // pool. Buffers from this pool can be submitted only to queues of the graphics family.
  VkCommandPoolCreateInfo pool = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = ctx->graphics_family;
  r = vk.vkCreateCommandPool(device, &pool, nullptr, &ctx->command_pool);
  if (r != VK_SUCCESS) {
    ctx->command_pool = VK_NULL_HANDLE;
    tracef_error("unable to create a command pool for a logical device (err: %s).",
                 vk_result_to_string(r));
    return false;
  }

  // The core descriptor types are numbered 0 to 10 without gaps, so the loop index can serve as
  // the type. Each type gets 100 descriptors, 11 * 100 = 1100 in all, and maxSets below is the
  // same number: even sets holding a single descriptor each run out of descriptors no sooner than
  // of sets.
  VkDescriptorPoolSize sizes[11];
  for (int i = 0; i < 11; ++i) {
    sizes[i].type = static_cast<VkDescriptorType>(i);
    sizes[i].descriptorCount = 100;
  }
  VkDescriptorPoolCreateInfo dp = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // Without this flag sets could be given back only by resetting the whole pool, and release_set
  // frees them one at a time.
  dp.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  dp.maxSets = 1100;
  dp.poolSizeCount = 11;
  dp.pPoolSizes = sizes;
  if (vk.vkCreateDescriptorPool(device, &dp, nullptr, &ctx->descriptor_pool) != VK_SUCCESS)
    ctx->descriptor_pool = VK_NULL_HANDLE;

  if (has(desc->extension_names, "VK_NV_ray_tracing") &&
      read_properties2(desc, &desc->nv_ray_tracing,
                       VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PROPERTIES_NV)) {
    const VkPhysicalDeviceRayTracingPropertiesNV& p = desc->nv_ray_tracing;
    tracef("- VK_NV_ray_tracing:");
    tracef("  - shaderGroupHandleSize => %lu", static_cast<unsigned long>(p.shaderGroupHandleSize));
    tracef("  - maxRecursionDepth => %lu", static_cast<unsigned long>(p.maxRecursionDepth));
    tracef("  - maxShaderGroupStride => %lu", static_cast<unsigned long>(p.maxShaderGroupStride));
    tracef("  - shaderGroupBaseAlignment => %lu",
           static_cast<unsigned long>(p.shaderGroupBaseAlignment));
    tracef("  - maxGeometryCount => %lu", static_cast<unsigned long>(p.maxGeometryCount));
    tracef("  - maxInstanceCount => %lu", static_cast<unsigned long>(p.maxInstanceCount));
    tracef("  - maxTriangleCount => %lu", static_cast<unsigned long>(p.maxTriangleCount));
    tracef("  - maxDescriptorSetAccelerationStructures => %lu",
           static_cast<unsigned long>(p.maxDescriptorSetAccelerationStructures));
  }
  // This record is only logged and then dropped, while the other three are kept in the GPU
  // description.
  VkPhysicalDevicePCIBusInfoPropertiesEXT pci;
  if (has(desc->extension_names, "VK_EXT_pci_bus_info") &&
      read_properties2(desc, &pci, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT)) {
    tracef("- VK_EXT_pci_bus_info:");
    tracef("  - pciDomain => %d", static_cast<int>(pci.pciDomain));
    tracef("  - pciBus => %d", static_cast<int>(pci.pciBus));
    tracef("  - pciDevice => %d", static_cast<int>(pci.pciDevice));
    tracef("  - pciFunction => %d", static_cast<int>(pci.pciFunction));
  }
  if (has(desc->extension_names, "VK_KHR_driver_properties") &&
      read_properties2(desc, &desc->driver,
                       VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES_KHR)) {
    const VkPhysicalDeviceDriverPropertiesKHR& d = desc->driver;
    tracef("- VK_KHR_driver_properties:");
    // The length is measured within the fixed array and passed as the precision, so printing stops
    // at the array's end even if the driver wrote no terminator.
    tracef("  - driver name: %.*s", static_cast<int>(strnlen(d.driverName, VK_MAX_DRIVER_NAME_SIZE)),
           d.driverName);
    // The number is printed beside the name so that an ID without a known name can still be told
    // apart.
    tracef("  - driver ID: %s (%d)", vk_driver_id_name(static_cast<uint32_t>(d.driverID)),
           static_cast<int>(d.driverID));
    tracef("  - driver conformance version: %d.%d.%d.%d:", d.conformanceVersion.major,
           d.conformanceVersion.minor, d.conformanceVersion.patch, d.conformanceVersion.subminor);
    tracef("  - driver info: %.*s", static_cast<int>(strnlen(d.driverInfo, VK_MAX_DRIVER_INFO_SIZE)),
           d.driverInfo);
  }
  if (has(desc->extension_names, "VK_AMD_shader_core_properties") &&
      read_properties2(desc, &desc->amd_shader_core,
                       VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_CORE_PROPERTIES_AMD)) {
    const VkPhysicalDeviceShaderCorePropertiesAMD& a = desc->amd_shader_core;
    tracef("- VK_AMD_shader_core_properties:");
    tracef("  - shader engines: %d", static_cast<int>(a.shaderEngineCount));
    tracef("  - compute units per shader engine: %d", static_cast<int>(a.computeUnitsPerShaderArray));
    tracef("  - SIMD per compute unit: %d", static_cast<int>(a.simdPerComputeUnit));
    tracef("  - wavefronts per SIMD: %d", static_cast<int>(a.wavefrontsPerSimd));
    tracef("  - threads per wavefront: %d", static_cast<int>(a.wavefrontSize));
    tracef("  - scalar registers per SIMD: %d", static_cast<int>(a.sgprsPerSimd));
    tracef("  - vector registers per SIMD: %d", static_cast<int>(a.vgprsPerSimd));
  }
  return true;
}

// Creates only what is missing, so a second gpu_init after a half-finished one keeps the semaphore
// that already exists. A failed handle is set back to null, which is what the teardown tests
// before destroying it. Only a context with a window gets these.
bool VulkanPLugin::vk_semaphores_init(VulkanGpuContext* ctx) {
  if (!ctx || !ctx->device) return false;
  VkSemaphoreCreateInfo info = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  if (!ctx->present_complete) {
    VkResult r = ctx->vk.vkCreateSemaphore(ctx->device, &info, nullptr, &ctx->present_complete);
    if (r != VK_SUCCESS) {
      ctx->present_complete = VK_NULL_HANDLE;
      tracef_error("unable to create the present_complete semaphore for a logical device (err: %s).",
                   vk_result_to_string(r));
      return false;
    }
  }
  if (!ctx->render_complete) {
    VkResult r = ctx->vk.vkCreateSemaphore(ctx->device, &info, nullptr, &ctx->render_complete);
    if (r != VK_SUCCESS) {
      ctx->render_complete = VK_NULL_HANDLE;
      tracef_error("unable to create the render_complete semaphore for a logical device (err: %s).",
                   vk_result_to_string(r));
      return false;
    }
  }
  return true;
}

// The fences start signaled, so waiting on one that was never submitted returns at once instead of
// blocking forever. Fences that already exist are kept, but their pending flags are cleared too.
// If one fails, those made before it remain for the teardown to destroy.
static bool frame_fences_init(VulkanGpuContext* ctx) {
  VkFenceCreateInfo info = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  for (int i = 0; i < kVkFrameFences; ++i) {
    ctx->frame_pending[i] = false;
    if (ctx->frame_fences[i]) continue;
    if (ctx->vk.vkCreateFence(ctx->device, &info, nullptr, &ctx->frame_fences[i]) != VK_SUCCESS) {
      ctx->frame_fences[i] = VK_NULL_HANDLE;
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Initialise, terminate, wait

bool VulkanPLugin::gpu_init(vorc::RendererGpu* gpu, vorc::RenderWindow* window) {
  VulkanGpuDesc* desc = desc_of(gpu);
  if (!desc) return false;
  // A second call is a success without any work, and the window passed to it is ignored.
  if (desc->initialized) return true;
  const int index = desc->gpu_index;
  tracef("--- initializing GPU %d...", index);

  // Without a graphics family there is nothing to create a device for.
  if (!vk_queue_family_select(desc, window)) return false;

  // A context left by an earlier attempt that failed after the device was made is taken up again,
  // so the device is not created twice.
  VulkanGpuContext* ctx = desc->current_context;
  if (!ctx) {
    ctx = new VulkanGpuContext();
    // The context is not in the description's list yet, so no one else can reach it and it has to
    // be deleted here.
    if (!vk_device_create(desc, ctx)) {
      vk_gpu_context_release(ctx);
      delete ctx;
      return false;
    }
    ctx->gpu_index = index;
    desc->contexts.push_back(ctx);
    desc->current_context = ctx;
  }

  // From here a failure leaves the context in place; gpu_terminate takes
  // down whatever was made.
  if (window) {
    // The steps depend on one another: framebuffers need the render pass and the image views of
    // the swapchain and the depth buffer, so they come after these. The chain below stops at the
    // first failure and leaves the later objects null.
    ctx->window = window;
    if (!vk_swapchain_create(desc, ctx, window)) {
      tracef_error("unable to create the swapchain for GPU %d.", index);
      return false;
    }
    const int width = window->get_width(), height = window->get_height();
    if (!vk_depth_buffer_init(desc, ctx, width, height) || !vk_render_pass_init(ctx) ||
        !vk_framebuffers_init(ctx, width, height) || !vk_semaphores_init(ctx))
      return false;
  }
  // Lists are submitted with a frame fence, window or not.
  if (!frame_fences_init(ctx)) {
    tracef_error("unable to create the frame fences for GPU %d.", index);
    return false;
  }
  // Set only after every step has succeeded, so a failed call can be repeated.
  desc->initialized = true;
  tracef("--- GPU %d initialized ok", index);
  return true;
}

// Takes apart one context and removes every reference to it. The context may have no device, in
// which case only the bookkeeping is done, and desc may be null. The pointer is invalid
// afterwards.
void VulkanPLugin::vk_gpu_context_destroy(VulkanGpuDesc* desc, VulkanGpuContext* ctx) {
  if (!ctx) return;
  VulkanEntryPoints& vk = ctx->vk;
  if (ctx->device) {
    // The release calls below destroy objects without waiting themselves, as
    // vk_descriptor_sets_killall does, so the GPU must have finished all submitted work first.
    vk.vkDeviceWaitIdle(ctx->device);
    // Whatever records commands or draws into the frame goes first, then
    // the objects sized by the swapchain, the swapchain, the frame's
    // synchronisation, and the device last.
    vk_overlays_release(ctx);
    vk_render_targets_release(ctx);
    vk_command_lists_killall(ctx);
    vk_pipelines_release(ctx);
    vk_descriptor_sets_killall(ctx);
    vk_gpu_buffers_release(ctx);
    vk_meshes_release(ctx);
    vk_textures_release(ctx);
    vk_samplers_killall(ctx);
    vk_framebuffers_cleanup(ctx);
    vk_render_pass_cleanup(ctx);
    vk_depth_buffer_cleanup(ctx);
    vk_swapchain_destroy(ctx);
    if (ctx->present_complete) vk.vkDestroySemaphore(ctx->device, ctx->present_complete, nullptr);
    if (ctx->render_complete) vk.vkDestroySemaphore(ctx->device, ctx->render_complete, nullptr);
    ctx->present_complete = ctx->render_complete = VK_NULL_HANDLE;
    for (int i = 0; i < kVkFrameFences; ++i) {
      if (ctx->frame_fences[i]) vk.vkDestroyFence(ctx->device, ctx->frame_fences[i], nullptr);
      ctx->frame_fences[i] = VK_NULL_HANDLE;
      ctx->frame_pending[i] = false;
    }
  }
  // Any id still mapped to this context would lead to freed memory on the next lookup, so those
  // entries go as well. Erasing returns the following iterator, which keeps the walk valid.
  for (auto it = gpu_context_by_id.begin(); it != gpu_context_by_id.end();)
    it = (it->second == ctx) ? gpu_context_by_id.erase(it) : std::next(it);
  // If this was the current context, the first remaining one takes over: with A and B in the list,
  // destroying A makes B current, and destroying B then leaves null. The loop in gpu_terminate
  // ends because of this.
  if (desc) {
    desc->contexts.erase(std::remove(desc->contexts.begin(), desc->contexts.end(), ctx),
                         desc->contexts.end());
    if (desc->current_context == ctx)
      desc->current_context = desc->contexts.empty() ? nullptr : desc->contexts.front();
  }
  vk_gpu_context_release(ctx);
  delete ctx;
}

// Destroys the current context again and again until none is left, each round promoting the next
// one. The window argument is not used. A GPU that was never initialised counts as a success; only
// an unknown GPU gives false.
bool VulkanPLugin::gpu_terminate(vorc::RendererGpu* gpu, vorc::RenderWindow*) {
  VulkanGpuDesc* desc = desc_of(gpu);
  if (!desc) return false;
  // A GPU whose initialisation failed half-way is not marked initialised but
  // may hold a device: that is taken down too.
  if (!desc->initialized && !desc->current_context) return true;
  if (desc->initialized) desc->clear_feature_and_limit_lists();
  while (desc->current_context) vk_gpu_context_destroy(desc, desc->current_context);
  // Lets gpu_init start afresh with a new device.
  desc->initialized = false;
  return true;
}

// Waits for all work on the current context's device, not just for the pending frame fences as
// wait_for_frames does. The result starts as not ready, so a GPU without a device is logged and
// reported as a failure, not as idle.
bool VulkanPLugin::wait_for_gpu(vorc::RendererGpu* gpu) {
  VulkanGpuDesc* desc = desc_of(gpu);
  if (!desc) return false;
  VkResult r = VK_NOT_READY;
  VulkanGpuContext* ctx = desc->current_context;
  if (ctx && ctx->device) r = ctx->vk.vkDeviceWaitIdle(ctx->device);
  if (r == VK_SUCCESS) return true;
  tracef_error("wait_for_gpu failed - GPU: %s - err: %s.", desc->name.c_str(),
               vk_result_to_string(r));
  return false;
}

// A target is set on the context that its own id belongs to, which need not be the current GPU's,
// and an unknown id changes nothing. Null carries no id, so it clears the target on the context
// that context_of picks for a null GPU.
void VulkanPLugin::gpu_render_target_set_current_on_gpu(vorc::GpuRenderTarget* rt) {
  if (rt) {
    if (VulkanGpuContext* ctx = gpu_context_by_id_get(rt->get_id())) ctx->current_render_target = rt;
    return;
  }
  if (VulkanGpuContext* ctx = context_of(nullptr)) ctx->current_render_target = nullptr;
}
