// Vulkan scenes: drawn through the Vulkan renderer plug-in, which the core
// library (vorc_x32.dll, loaded here when a Vulkan scene starts) loads as it
// loads every renderer plug-in.
//
// The renderer runs the host's sequence of vorc.h on the demo's thread: the
// GPU chosen by index, a render window on the demo's window, gpu_init, then
// per frame acquire, record, submit and present. What a scene records inside
// the frame's render pass is its effect's business (VkEffect): today every
// effect draws a turning triangle through a program and pipeline state of
// the plug-in over an animated clear colour (the plug-in has no meshes or
// textures for the scenes yet); the tessellated one splits it in a
// tessellation program.

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "SceneRenderer.h"
#include "SdkInternal.h"
#include "vk_split_patch_tesc.h"
#include "vk_split_patch_tese.h"
#include "vk_turning_triangle_vert.h"
#include "vk_vertex_colour_frag.h"
#include "vors/vors.h"
#include "vorc/vorc.h"

namespace vors {

namespace {

const char kVulkanPlugin[] = "plugin_vorc_vulkan_x32.dll";
const char kCoreLibrary[] = "vorc_x32.dll";

typedef vorc::Renderer*(__cdecl* PluginLoadFn)(const char* path);
typedef bool(__cdecl* PluginUnloadFn)(vorc::Renderer* renderer);
typedef void(__cdecl* SetLogSinkFn)(vorc::LogSink sink, void* user);

// The core library's entry points; loaded for as long as a Vulkan scene runs.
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

// ---- effects ------------------------------------------------------------------------------
// What one scene draws. The renderer opens the frame's render pass with the
// effect's clear colour, lets it record its draws, and closes the pass.
class VkEffect {
public:
  virtual ~VkEffect() = default;
  // GPU objects (pipelines, buffers) are made here, after gpu_init.
  virtual bool init(vorc::Renderer*, vorc::RendererGpu*, const SceneDesc&, std::string&) { return true; }
  virtual void resize(int, int) {}
  // Animates to time seconds and gives the pass's clear colour.
  virtual void update(float time, float* rgba) = 0;
  // Draws inside the open render pass.
  virtual void record(vorc::Renderer*, vorc::GpuCommandList*) {}
};

// A clear colour that walks round the colour wheel, never dark, so that a
// frame is visibly drawn and visibly changes.
class AnimatedClear : public VkEffect {
public:
  bool init(vorc::Renderer*, vorc::RendererGpu*, const SceneDesc& scene, std::string&) override {
    m_speed = scene.number("speed", 1.5f);
    return true;
  }
  void update(float time, float* rgba) override {
    const float phase = time * m_speed;
    for (int i = 0; i < 3; ++i) rgba[i] = 0.55f + 0.35f * std::sin(phase + 2.0944f * static_cast<float>(i));
    rgba[3] = 1.0f;
  }

private:
  float m_speed = 1.5f;
};

// Shader stages as the plug-in numbers them (VkShaderStageFlagBits).
const unsigned int kStageVertex = 0x1, kStageTessControl = 0x2;

// A red-green-blue triangle drawn from the vertex index (no mesh) through a
// program and pipeline state of the plug-in, turned by a push constant, over
// the animated clear. Tessellated, its patch is split by the scene's levels
// and drawn as lines.
class TurningTriangle : public AnimatedClear {
public:
  explicit TurningTriangle(bool tessellated) : m_tessellated(tessellated) {}
  ~TurningTriangle() override {
    if (!m_r) return;
    if (m_state) m_r->gpu_pipeline_state_kill(m_state);
    if (m_set > 0) m_r->descriptorset_kill(m_set);
    m_r->gpu_program_cleanup(&m_program);
  }

  bool init(vorc::Renderer* r, vorc::RendererGpu* gpu, const SceneDesc& scene, std::string& error) override {
    AnimatedClear::init(r, gpu, scene, error);
    m_r = r;
    m_gpu = gpu;
    m_spin = scene.number("spin", 0.5f);
    m_levels[0] = scene.number("outer", 8.0f);
    m_levels[1] = scene.number("inner", 4.0f);
    m_program.set_gpu_program_name(scene.effect.c_str());
    struct Stage {
      int slot;
      const uint32_t* code;
      unsigned int size;
    };
    const Stage stages[] = {
        {vorc::GPU_SHADER_VERTEX, kVk_turning_triangle_vert, sizeof(kVk_turning_triangle_vert)},
        {vorc::GPU_SHADER_FRAGMENT, kVk_vertex_colour_frag, sizeof(kVk_vertex_colour_frag)},
        {vorc::GPU_SHADER_TESS_CONTROL, kVk_split_patch_tesc, sizeof(kVk_split_patch_tesc)},
        {vorc::GPU_SHADER_TESS_EVALUATION, kVk_split_patch_tese, sizeof(kVk_split_patch_tese)},
    };
    for (const Stage& st : stages) {
      if (!m_tessellated && st.slot >= vorc::GPU_SHADER_TESS_CONTROL) break;
      if (!r->gpu_program_shader_create(gpu, &m_program, st.slot, st.code, st.size, "main")) {
        error = std::string("the Vulkan renderer plug-in could not make the ") +
                vorc::GpuProgramData::shader_type_to_string(st.slot) + " shader";
        return false;
      }
    }
    // The turn (and the levels) reach the shaders as push constants.
    m_set = r->descriptorset_create(gpu);
    if (m_set <= 0 ||
        !r->descriptorset_add_push_constant_range(m_set, pushSize(), 0,
                                                  m_tessellated ? kStageVertex | kStageTessControl
                                                                : kStageVertex) ||
        !r->descriptorset_build(m_set)) {
      error = "the Vulkan renderer plug-in could not make the scene's descriptor set";
      return false;
    }
    m_state = r->gpu_pipeline_state_create(gpu);
    if (!m_state) {
      error = "the Vulkan renderer plug-in could not make a pipeline state";
      return false;
    }
    m_state->set_name(scene.effect.c_str());
    m_state->program = &m_program;
    m_state->cull_mode = vorc::CULL_NONE;
    if (m_tessellated) m_state->fill_mode = vorc::FILL_LINES;
    if (!r->gpu_pipeline_state_build_with_descriptorset(m_state, m_set)) {
      error = "the Vulkan renderer plug-in could not build the scene's pipeline";
      return false;
    }
    return true;
  }

  void resize(int width, int height) override {
    m_width = width;
    m_height = height;
  }

  void update(float time, float* rgba) override {
    AnimatedClear::update(time, rgba);
    m_angle = time * m_spin;
  }

  void record(vorc::Renderer* r, vorc::GpuCommandList*) override {
    if (m_width <= 0 || m_height <= 0 || !r->gpu_pipeline_state_bind(m_state)) return;
    r->set_viewport_scissor(m_gpu, 0, 0, m_width, m_height);
    const float push[8] = {m_angle, static_cast<float>(m_width) / static_cast<float>(m_height), 0.0f, 0.0f,
                           m_levels[0], m_levels[1], 0.0f, 0.0f};
    r->descriptorset_push_constants(m_set, push, pushSize(), 0,
                                    m_tessellated ? kStageVertex | kStageTessControl : kStageVertex);
    r->draw_arrays_triangles(3, 0);
  }

private:
  unsigned int pushSize() const { return m_tessellated ? 32u : 16u; }

  bool m_tessellated;
  vorc::Renderer* m_r = nullptr;
  vorc::RendererGpu* m_gpu = nullptr;
  vorc::GpuProgramData m_program;
  vorc::GpuPipelineStateData* m_state = nullptr;
  int m_set = -1;
  float m_spin = 0.5f, m_angle = 0.0f;
  float m_levels[2] = {8.0f, 4.0f};
  int m_width = 0, m_height = 0;
};

// Every Vulkan scene's effect, by the name its scene file gives.
struct VkEffectEntry {
  const char* name;
  VkEffect* (*create)();
};

VkEffect* makeTriangle() { return new TurningTriangle(false); }
VkEffect* makeTessellated() { return new TurningTriangle(true); }

const VkEffectEntry kVkEffects[] = {
    {"rgb_triangle", makeTriangle},   {"phong_torus", makeTriangle},
    {"normal_mapping", makeTriangle}, {"tessellated_patch", makeTessellated},
    {"shader_scene", makeTriangle},   {"post_fx", makeTriangle},
};

const VkEffectEntry* findVkEffect(const std::string& name) {
  for (const VkEffectEntry& e : kVkEffects)
    if (name == e.name) return &e;
  return nullptr;
}

// ---- the renderer -------------------------------------------------------------------------
class VkSceneRenderer : public SceneRenderer {
public:
  ~VkSceneRenderer() override {
    if (m_renderer) {
      m_effect.reset();
      // gpu_terminate waits for the GPU and frees the command lists.
      if (m_gpu) m_renderer->gpu_terminate(m_gpu, m_window);
      if (m_window) m_renderer->render_window_kill(m_window);
      m_renderer->terminate();
      m_renderer->gpu_killall();
      m_core.unload(m_renderer);
    }
    if (m_core.setLogSink) m_core.setLogSink(nullptr, nullptr);
  }

  bool init(const SceneDesc& scene, HWND window, int width, int height, unsigned int gpuIndex,
            std::string& error) {
    const VkEffectEntry* entry = findVkEffect(scene.effect);
    if (!entry) {
      error = "unknown Vulkan effect \"" + scene.effect + "\"";
      return false;
    }
    if (!m_core.open()) {
      error = std::string("the scene engine's core library ") + kCoreLibrary + " could not be loaded";
      return false;
    }
    m_core.setLogSink(forwardCoreLog, nullptr);
    m_renderer = loadVulkanPlugin(m_core);
    if (!m_renderer) {
      error = std::string(kVulkanPlugin) + " could not be loaded";
      return false;
    }
    vorc::Renderer* r = m_renderer;
    char text[256];
    if (!r->initialize()) {
      error = "the Vulkan renderer plug-in could not start Vulkan";
      return false;
    }
    if (r->gpu_get_count() <= 0) {
      error = "the Vulkan renderer plug-in found no Vulkan GPU";
      return false;
    }
    if (gpuIndex >= static_cast<unsigned int>(r->gpu_get_count())) {
      std::snprintf(text, sizeof(text), "there is no Vulkan GPU %u (the plug-in found %d)", gpuIndex,
                    r->gpu_get_count());
      error = text;
      return false;
    }
    vorc::RendererGpu* gpu = r->gpu_get_by_index(gpuIndex);
    if (!gpu) {
      error = "the Vulkan renderer plug-in gave no GPU for its index";
      return false;
    }
    r->gpu_set_current(gpu);

    m_hwnd = window;  // render_window_init reads the handle through desc.native_window
    m_window = r->render_window_create();
    vorc::RenderWindowDesc desc;
    desc.native_window = &m_hwnd;
    desc.width = width;
    desc.height = height;
    desc.vsync = 0;  // the benchmark measures how fast frames are made
    if (!m_window || !r->render_window_init(m_window, &desc, nullptr)) {
      error = "the Vulkan renderer plug-in could not make a render window on the demo's window";
      return false;
    }
    if (!r->gpu_init(gpu, m_window)) {
      std::snprintf(text, sizeof(text), "the Vulkan renderer plug-in could not initialise GPU %u", gpuIndex);
      error = text;
      return false;
    }
    m_gpu = gpu;
    m_width = width;
    m_height = height;

    model = r->gpu_get_name(gpu);
    int raw = 0, major = 0, minor = 0, patch = 0;
    if (r->gpu_info_get_api_version(gpu, static_cast<int>(gpuIndex), &raw, &major, &minor, &patch)) {
      std::snprintf(text, sizeof(text), "Vulkan %d.%d.%d", major, minor, patch);
      apiVersion = text;
    } else {
      apiVersion = "Vulkan";
    }
    sdkLog("Vulkan renderer plug-in \"%s\" drawing on GPU %u: %s", r->get_name(), gpuIndex, model.c_str());

    m_effect.reset(entry->create());
    if (!m_effect->init(r, gpu, scene, error)) return false;
    m_effect->resize(width, height);
    return true;
  }

  void resize(int width, int height) override {
    // Minimised (0 x 0): the swapchain stays as it is until the next resize.
    // The same size again (the window's first WM_SIZE): nothing to rebuild.
    if (width <= 0 || height <= 0 || (width == m_width && height == m_height)) return;
    if (!m_renderer->swapchain_resize(m_gpu, m_window))
      sdkLog("the Vulkan swapchain could not follow a resize to %dx%d", width, height);
    m_width = width;
    m_height = height;
    m_effect->resize(width, height);
  }

  void frame(float dt) override {
    m_time += dt;
    vorc::Renderer* r = m_renderer;
    // False: the swapchain was rebuilt (or could not be) and this frame is skipped.
    if (!r->swapchain_acquire_image(m_gpu, m_window)) return;
    const int image = r->swapchain_get_image_index(m_gpu);
    vorc::GpuCommandList* list = listFor(image);
    float clear[4];
    m_effect->update(m_time, clear);
    r->set_clear_color_vec4(clear);
    bool recorded = list && r->command_list_open(list);
    if (recorded) {
      r->command_list_set_frame_index(list, image);
      recorded = r->command_list_render_pass_begin(list, 0);
      if (recorded) {
        m_effect->record(r, list);
        recorded = r->command_list_render_pass_end(list);
      }
      recorded = r->command_list_present_barrier(list) && recorded;
      recorded = r->command_list_close(list) && recorded;
      recorded = recorded && r->command_list_submit(list);
    }
    if (!recorded && !m_recordFailureLogged) {
      sdkLog("a Vulkan frame could not be recorded or submitted");
      m_recordFailureLogged = true;
    }
    r->swapchain_present(m_gpu, m_window);
  }

private:
  // The primary list for a swapchain image, made on its first use.
  vorc::GpuCommandList* listFor(int image) {
    if (image < 0) return nullptr;
    while (static_cast<int>(m_lists.size()) <= image)
      m_lists.push_back(m_renderer->command_list_create(m_gpu, vorc::COMMAND_LIST_PRIMARY));
    return m_lists[image];
  }

  CoreLibrary m_core;
  vorc::Renderer* m_renderer = nullptr;
  vorc::RendererGpu* m_gpu = nullptr;
  vorc::RenderWindow* m_window = nullptr;
  HWND m_hwnd = nullptr;
  std::vector<vorc::GpuCommandList*> m_lists;
  std::unique_ptr<VkEffect> m_effect;
  int m_width = 0, m_height = 0;
  float m_time = 0.0f;
  bool m_recordFailureLogged = false;
};

} // namespace

SceneRenderer* createVkRenderer(const SceneDesc& scene, HWND window, int width, int height, unsigned int gpuIndex,
                                std::string& error) {
  VkSceneRenderer* r = new VkSceneRenderer();
  if (!r->init(scene, window, width, height, gpuIndex, error)) {
    delete r;
    return nullptr;
  }
  return r;
}

} // namespace vors
