// Bringing the Vulkan side up and down: the loader library, the instance with
// its layers and extensions, and the instance-level information queries.

#include "VulkanPLugin.h"

#include <cstdio>
#include <cstring>

// Loads the Vulkan library, creates the instance and later takes both down again, together with
// the GPU contexts in between. Initialisation resolves the global entry points, lists what layers
// and extensions exist, creates the instance with the wanted names found in those lists, loads the
// instance entry points and then enumerates the GPUs. The instance context carries the entry
// points, the handle and the name lists through all of this, and the query functions at the end
// read the same lists. Teardown runs from the inside out: devices, window surfaces, instance, and
// finally the library whose code all of those calls need.
static const char* const kVulkanLibraryName = "vulkan-1.dll";

// ---------------------------------------------------------------------------
// Result text

const char* vk_result_to_string(VkResult result) {
  struct Row {
    int value;
    const char* name;
  };
  // Values as numbers: the newest headers renumber some of these names (the
  // buffer-device-address error moved to -1000257000), while drivers of the
  // plug-in's generation report the values below.
  static const Row kRows[] = {
      {0, "VK_SUCCESS"},
      {1, "VK_NOT_READY"},
      {2, "VK_TIMEOUT"},
      {3, "VK_EVENT_SET"},
      {4, "VK_EVENT_RESET"},
      {5, "VK_INCOMPLETE"},
      {1000001003, "VK_SUBOPTIMAL_KHR"},
      {-1, "VK_ERROR_OUT_OF_HOST_MEMORY"},
      {-2, "VK_ERROR_OUT_OF_DEVICE_MEMORY"},
      {-3, "VK_ERROR_INITIALIZATION_FAILED"},
      {-4, "VK_ERROR_DEVICE_LOST"},
      {-5, "VK_ERROR_MEMORY_MAP_FAILED"},
      {-6, "VK_ERROR_LAYER_NOT_PRESENT"},
      {-7, "VK_ERROR_EXTENSION_NOT_PRESENT"},
      {-8, "VK_ERROR_FEATURE_NOT_PRESENT"},
      {-9, "VK_ERROR_INCOMPATIBLE_DRIVER"},
      {-10, "VK_ERROR_TOO_MANY_OBJECTS"},
      {-11, "VK_ERROR_FORMAT_NOT_SUPPORTED"},
      {-1000000000, "VK_ERROR_SURFACE_LOST_KHR"},
      {-1000000001, "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR"},
      {-1000001004, "VK_ERROR_OUT_OF_DATE_KHR"},
      {-1000003001, "VK_ERROR_INCOMPATIBLE_DISPLAY_KHR"},
      {-1000011001, "VK_ERROR_VALIDATION_FAILED_EXT"},
      {-1000012000, "VK_ERROR_INVALID_SHADER_NV"},
      {-1000158000, "VK_ERROR_INVALID_DRM_FORMAT_MODIFIER_PLANE_LAYOUT_EXT"},
      {-1000161000, "VK_ERROR_FRAGMENTATION_EXT"},
      {-1000174001, "VK_ERROR_NOT_PERMITTED_EXT"},
      {-1000244000, "VK_ERROR_INVALID_DEVICE_ADDRESS_EXT"},
      {-1000255000, "VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT"},
  };
  // Stays in place when no row matches, so a result of -13 reads "VK_ERROR_UNKNOWN (-13)"; the
  // number is printed in either case.
  const char* name = "VK_ERROR_UNKNOWN";
  for (const Row& row : kRows)
    if (row.value == static_cast<int>(result)) name = row.name;
  // One buffer shared by all calls: the next call overwrites the text, so a caller must use or
  // copy it first, and two results cannot be formatted for one message. The longest name with its
  // number takes 67 characters and fits.
  static char text[96];
  snprintf(text, sizeof(text), "%s (%d)", name, static_cast<int>(result));
  return text;
}

// ---------------------------------------------------------------------------
// Name lookups

static bool has_name(const std::vector<std::string>& names, const char* name) {
  // Comparing a std::string with a null pointer is undefined, so a null name counts as not found.
  if (!name) return false;
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

bool vk_instance_has_extension(const VulkanInstanceContext* ctx, const char* name) {
  // Answers from the list of available names, which says nothing about whether the extension was
  // enabled. A null context gives false.
  return ctx && has_name(ctx->extension_names, name);
}

bool vk_instance_has_layer(const VulkanInstanceContext* ctx, const char* name) {
  return ctx && has_name(ctx->layer_names, name);
}

// ---------------------------------------------------------------------------
// Instance layers and extensions

bool VulkanPLugin::vk_instance_extensions_list(VulkanInstanceContext* ctx) {
  // Asks for the count first and then for the entries. Names are appended to the context's list,
  // so vk_instance_create empties it beforehand.
  if (!ctx || !ctx->vk.vkEnumerateInstanceExtensionProperties) return false;
  uint32_t count = 0;
  // The null layer name asks for the extensions of the Vulkan implementation and of implicitly
  // enabled layers; those that an explicit layer adds are not listed.
  if (ctx->vk.vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr) != VK_SUCCESS) {
    tracef_error("unable to list the instance extensions.");
    return false;
  }
  // Having no extensions is a valid answer and not a failure.
  if (count == 0) {
    if (is_verbose()) tracef("# instance extensions: 0");
    return true;
  }
  // Bounds the allocation whatever count was reported. If more exist, the second call fills the
  // array and returns VK_INCOMPLETE, which is accepted below.
  if (count > kVkMaxEnumerated) count = kVkMaxEnumerated;
  std::vector<VkExtensionProperties> props(count);
  VkResult r = ctx->vk.vkEnumerateInstanceExtensionProperties(nullptr, &count, props.data());
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) {
    tracef_error("unable to read the instance extensions.");
    return false;
  }
  // The second call writes back how many entries it filled, which can be fewer than asked for; the
  // unused tail is dropped.
  if (count > props.size()) count = static_cast<uint32_t>(props.size());
  props.resize(count);
  if (is_verbose()) tracef("Instance extensions: %u", count);
  for (uint32_t i = 0; i < count; ++i) {
    if (is_verbose())
      tracef("- %u/ %s (spec version: %d)", i + 1, props[i].extensionName,
             static_cast<int>(props[i].specVersion));
    // The name sits in a fixed-size array, so the length search is bounded by that array's size.
    ctx->extension_names.emplace_back(props[i].extensionName,
                                      strnlen(props[i].extensionName, VK_MAX_EXTENSION_NAME_SIZE));
  }
  return true;
}

bool VulkanPLugin::vk_instance_layers_list(VulkanInstanceContext* ctx) {
  // Works like the extension list: count, cap, read, and append to a list that the caller has
  // emptied.
  if (!ctx || !ctx->vk.vkEnumerateInstanceLayerProperties) return false;
  uint32_t count = 0;
  if (ctx->vk.vkEnumerateInstanceLayerProperties(&count, nullptr) != VK_SUCCESS) {
    tracef_error("unable to list the instance layers.");
    return false;
  }
  if (count == 0) {
    if (is_verbose()) tracef("# instance layers: 0");
    return true;
  }
  if (count > kVkMaxEnumerated) count = kVkMaxEnumerated;
  std::vector<VkLayerProperties> props(count);
  VkResult r = ctx->vk.vkEnumerateInstanceLayerProperties(&count, props.data());
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) {
    tracef_error("unable to read the instance layers.");
    return false;
  }
  if (count > props.size()) count = static_cast<uint32_t>(props.size());
  props.resize(count);
  if (is_verbose()) tracef("Instance layers: %u", count);
  for (uint32_t i = 0; i < count; ++i) {
    // A packed Vulkan version: major from bit 22 up, minor in the 10 bits from bit 12, patch in
    // the low 12. The value 4206842 splits into 1, 3 and 250.
    const uint32_t v = props[i].specVersion;
    if (is_verbose())
      tracef("- %u/ %s (spec version: %d.%d.%d)", i + 1, props[i].layerName,
             static_cast<int>(v >> 22), static_cast<int>((v >> 12) & 0x3FF),
             static_cast<int>(v & 0xFFF));
    ctx->layer_names.emplace_back(props[i].layerName,
                                  strnlen(props[i].layerName, VK_MAX_EXTENSION_NAME_SIZE));
  }
  return true;
}

// Appends a name to a list bound for vkCreateInstance; the list holds at most
// kVkMaxNames entries, a name beyond that is left out with a warning.
static void push_bounded(VulkanPLugin* r, std::vector<const char*>& list, const char* name,
                         const char* what) {
  // Names pushed earlier win when the list fills up, so the surface extensions, which go in first,
  // are not displaced by requested ones.
  if (static_cast<int>(list.size()) >= kVkMaxNames) {
    r->tracef_warning("too many instance %s: %s left out (at most %d).", what, name, kVkMaxNames);
    return;
  }
  // The list keeps the pointer and not a copy, so the string must live until vkCreateInstance
  // returns. The literals and the request objects' names do.
  list.push_back(name);
}

bool VulkanPLugin::vk_instance_create(VulkanInstanceContext* ctx) {
  if (!ctx || !ctx->vk.vkCreateInstance) return false;
  // An existing instance is kept as it is, and its name lists are not read again.
  if (ctx->instance) return true;

  // The list functions append, so without clearing a repeated attempt would hold each name twice.
  ctx->extension_names.clear();
  ctx->layer_names.clear();
  // The results are ignored on purpose of flow: a failed listing leaves its list empty, no name
  // passes the checks below, and creation is still tried without extensions or layers.
  vk_instance_extensions_list(ctx);
  vk_instance_layers_list(ctx);

  VkApplicationInfo app = {};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "Vorlune";
  app.applicationVersion = 1;
  app.pEngineName = "Vorlune";
  app.engineVersion = 1;
  // The instance asks for Vulkan 1.0, where the extended physical device queries are not core;
  // that is why their extension is among the names below.
  app.apiVersion = VK_MAKE_VERSION(1, 0, 0);

  std::vector<const char*> extensions;
  std::vector<const char*> layers;
  // vkCreateInstance fails as a whole if one name is unknown, so each name is checked against the
  // available list first. A missing one is left out without a message.
  for (const char* name : {VK_KHR_SURFACE_EXTENSION_NAME,
                           VK_KHR_GET_PHYSICAL_DEVICE_PROPERTIES_2_EXTENSION_NAME,
                           VK_KHR_WIN32_SURFACE_EXTENSION_NAME})
    if (vk_instance_has_extension(ctx, name)) push_bounded(this, extensions, name, "extensions");
  // Requested layers and extensions go through the same check. The request objects must not be
  // changed or freed before the instance is created, as their strings are used directly.
  for (const VulkanNameRequest* req : m_reqInstanceLayers)
    if (vk_instance_has_layer(ctx, req->name.c_str()))
      push_bounded(this, layers, req->name.c_str(), "layers");
  for (const VulkanNameRequest* req : m_reqInstanceExtensions)
    if (vk_instance_has_extension(ctx, req->name.c_str()))
      push_bounded(this, extensions, req->name.c_str(), "extensions");

  VkInstanceCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.empty() ? nullptr : extensions.data();
  info.enabledLayerCount = static_cast<uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.empty() ? nullptr : layers.data();

  VkInstance instance = VK_NULL_HANDLE;
  VkResult r = ctx->vk.vkCreateInstance(&info, nullptr, &instance);
  if (r == VK_SUCCESS) {
    // Stored only after success, so a non-null handle means a live instance, both for the early
    // return above and for teardown.
    ctx->instance = instance;
    ctx->vk.load_global();
    // Instance-level entry points are looked up through the instance, so they can be loaded no
    // earlier than here.
    ctx->vk.load_instance(instance);
    tracef_debug("Vulkan instance created ok. Entry points initialized ok.");
    return true;
  }
  if (r == VK_ERROR_INCOMPATIBLE_DRIVER)
    tracef_error("Vulkan instance creation failed (code: VK_ERROR_INCOMPATIBLE_DRIVER).");
  else
    tracef_error("Vulkan instance creation failed: unknown error (%d).", static_cast<int>(r));
  return false;
}

// ---------------------------------------------------------------------------
// Initialise and terminate

bool VulkanPLugin::initialize() {
  // A repeated call must not load the library again or replace the instance context.
  if (is_initialized()) return true;
  vorc::Plugin::initialize();

  m_vulkanLib = LoadLibraryA(kVulkanLibraryName);
  // Nothing but the base class has been set up at this point, so there is no instance context to
  // release.
  if (!m_vulkanLib) {
    tracef_error("unable to load Vulkan core library.");
    return false;
  }
  if (is_verbose()) tracef("Vulkan core library (%s) loaded ok.", kVulkanLibraryName);

  m_instanceContext = new VulkanInstanceContext();
  // Cleared before the library handle is stored, so that the handle is not wiped again.
  // load_global comes after both and supplies vkCreateInstance and the listing functions.
  m_instanceContext->vk.clear();
  m_instanceContext->vk.library = m_vulkanLib;
  m_instanceContext->vk.load_global();

  if (!vk_instance_create(m_instanceContext)) {
    // Undo exactly what this call made, so that another initialize starts
    // from the same state and nothing is kept twice.
    release_instance_context();
    return false;
  }

  // Needs the instance entry points that vk_instance_create loaded. No result is checked here, so
  // initialisation also succeeds when no GPU turns up.
  vk_gpus_enumerate(m_instanceContext);
  // Set last. Until then terminate returns without doing anything, which is why the failure path
  // above has to release the context by itself.
  set_initialized(true);
  return true;
}

void vk_gpu_context_release(VulkanGpuContext* ctx) {
  // The device handle doubles as the sign that something is left to release; it is nulled at the
  // end, so a second call does nothing. The context object itself is not deleted here.
  if (!ctx || !ctx->device) return;
  VulkanEntryPoints& vk = ctx->vk;
  // Vulkan forbids destroying pools or the device while submitted work still uses them.
  if (vk.vkDeviceWaitIdle) vk.vkDeviceWaitIdle(ctx->device);
  // Both pools are children of the device and go before it. Destroying them also frees the
  // descriptor sets and command buffers allocated from them.
  if (ctx->descriptor_pool && vk.vkDestroyDescriptorPool)
    vk.vkDestroyDescriptorPool(ctx->device, ctx->descriptor_pool, nullptr);
  ctx->descriptor_pool = VK_NULL_HANDLE;
  if (ctx->command_pool && vk.vkDestroyCommandPool)
    vk.vkDestroyCommandPool(ctx->device, ctx->command_pool, nullptr);
  ctx->command_pool = VK_NULL_HANDLE;
  if (vk.vkDestroyDevice) vk.vkDestroyDevice(ctx->device, nullptr);
  ctx->device = VK_NULL_HANDLE;
  // Queues belong to the device and have no destroy call; the handles are merely forgotten.
  ctx->graphics_queue = VK_NULL_HANDLE;
  ctx->present_queue = VK_NULL_HANDLE;
}

void VulkanPLugin::release_instance_context() {
  // Runs for terminate and for a failed initialize, so the context may be without an instance or
  // GPUs, and each step copes with that.
  VulkanInstanceContext* ctx = m_instanceContext;
  if (ctx) {
    // GPU objects must not keep pointing at descriptions deleted below.
    for (vorc::RendererGpu* gpu : m_gpus) gpu->set_renderer_data(nullptr);
    // Logical devices first (with everything made on them), then the
    // windows' surfaces: neither may outlive the instance.
    for (VulkanGpuDesc* desc : ctx->gpus) {
      while (!desc->contexts.empty()) vk_gpu_context_destroy(desc, desc->contexts.back());
      // The loop before this runs until the list is empty, so it relies on vk_gpu_context_destroy
      // taking the context it is given out of desc->contexts.
      desc->current_context = nullptr;
      delete desc;
    }
    ctx->gpus.clear();
    for (vorc::RenderWindow* window : m_renderWindows) {
      // Must come before vkDestroyInstance, as a surface is a child of the instance.
      render_window_release(window);
      // A window may keep its surface record after the release; its pointer to the context deleted
      // below is cut so that it does not dangle.
      if (VulkanWindowSurface* ws = static_cast<VulkanWindowSurface*>(window->renderer_data))
        ws->instance_context = nullptr;
    }
    // A failed creation arrives here with a null instance, and then there is nothing to destroy.
    if (ctx->instance && ctx->vk.vkDestroyInstance) {
      ctx->vk.vkDestroyInstance(ctx->instance, nullptr);
      tracef_debug("Vulkan instance cleaned up.");
    }
    ctx->instance = VK_NULL_HANDLE;
    ctx->vk.clear();
    delete ctx;
    m_instanceContext = nullptr;
  }
  // The map's values point to GPU contexts that no longer exist, so none may be found by id from
  // here on.
  gpu_context_by_id.clear();
  // The library goes last, because the destroy functions called above are code inside it. After
  // this, initialize can load it again.
  if (m_vulkanLib) {
    FreeLibrary(m_vulkanLib);
    m_vulkanLib = nullptr;
  }
}

bool VulkanPLugin::terminate() {
  // Without a completed initialize there is nothing to undo, and this still counts as success.
  if (!is_initialized()) return true;
  clear_requested_names();
  release_instance_context();
  vorc::Plugin::terminate();
  // Cleared at the end, which lets a later initialize run in full again.
  set_initialized(false);
  return true;
}

// ---------------------------------------------------------------------------
// Instance information

int VulkanPLugin::instance_get_num_layers(vorc::RendererGpu*) {
  // The GPU argument plays no part, since layers belong to the instance. This counts the available
  // layers, not the enabled ones, and gives 0 before initialisation.
  return m_instanceContext ? static_cast<int>(m_instanceContext->layer_names.size()) : 0;
}

const char* VulkanPLugin::instance_get_layer_name(vorc::RendererGpu*, int index) {
  // Valid indices run from 0 to the layer count minus 1; others, or a missing instance context,
  // give null.
  if (!m_instanceContext || index < 0 ||
      index >= static_cast<int>(m_instanceContext->layer_names.size()))
    return nullptr;
  // The text belongs to the context's list and is valid only until that context is released, so a
  // caller that keeps it longer needs a copy.
  return m_instanceContext->layer_names[index].c_str();
}

int VulkanPLugin::instance_get_num_extensions(vorc::RendererGpu*) {
  // Counts what vk_instance_extensions_list stored, so at most kVkMaxEnumerated entries even if
  // the system reports more.
  return m_instanceContext ? static_cast<int>(m_instanceContext->extension_names.size()) : 0;
}

const char* VulkanPLugin::instance_get_extension_name(vorc::RendererGpu*, int index) {
  // The same range rule as for layer names, and the returned text has the same limited lifetime.
  if (!m_instanceContext || index < 0 ||
      index >= static_cast<int>(m_instanceContext->extension_names.size()))
    return nullptr;
  return m_instanceContext->extension_names[index].c_str();
}
