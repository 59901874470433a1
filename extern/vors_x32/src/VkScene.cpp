// Vulkan scenes: drawn through the Vulkan renderer plug-in, which the core
// library (vorc_x32.dll, loaded here when a Vulkan scene starts) loads as it
// loads every renderer plug-in.
//
// The renderer runs the host's sequence of vorc.h on the demo's thread: the
// GPU chosen by index, a render window on the demo's window, gpu_init, then
// per frame acquire, record, submit and present. What a scene records inside
// the frame's render pass is its effect's business (VkEffect). With the
// scene's on-screen information on, an effect's controls (ScenePanel) and
// then the information lines (OnScreenInfo) are drawn last in the pass,
// over the effect.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "OnScreenInfo.h"
#include "ScenePanel.h"
#include "SceneRenderer.h"
#include "SdkInternal.h"
#include "vk_fullscreen_vert.h"
#include "vk_geomechanical_frag.h"
#include "vk_lit_mesh_vert.h"
#include "vk_normal_mapped_frag.h"
#include "vk_phong_frag.h"
#include "vk_postfx_frag.h"
#include "vk_seascape_frag.h"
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
typedef vorc::GpuBuffer*(__cdecl* BufferNewFn)();
typedef void(__cdecl* BufferDeleteFn)(vorc::GpuBuffer* buffer);
typedef vorc::Mesh*(__cdecl* MeshNewFn)(unsigned int numVertices, const float* vertices, unsigned int numFaces,
                                        const uint32_t* indices);
typedef vorc::TextureData*(__cdecl* TextureNewFn)(int width, int height, int pixelFormat, const void* pixels);
typedef void(__cdecl* TextureDeleteFn)(vorc::TextureData* texture);

// The core library's entry points; loaded for as long as a Vulkan scene runs.
struct CoreLibrary {
  HMODULE module = nullptr;
  PluginLoadFn load = nullptr;
  PluginUnloadFn unload = nullptr;
  SetLogSinkFn setLogSink = nullptr;
  // The records the effects hand to the renderer.
  BufferNewFn bufferNew = nullptr;
  BufferDeleteFn bufferDelete = nullptr;
  MeshNewFn meshNew = nullptr;
  TextureNewFn textureNew = nullptr;
  TextureDeleteFn textureDelete = nullptr;

  bool open() {
    module = LoadLibraryExA((std::string(get_app_directory()) + kCoreLibrary).c_str(), nullptr,
                            LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    return lookUp(module, "vorc_renderer_plugin_load", load) &&
           lookUp(module, "vorc_renderer_plugin_unload", unload) &&
           lookUp(module, "vorc_set_log_sink", setLogSink) && lookUp(module, "vorc_gpu_buffer_new", bufferNew) &&
           lookUp(module, "vorc_gpu_buffer_delete", bufferDelete) && lookUp(module, "vorc_mesh_new", meshNew) &&
           lookUp(module, "vorc_texture_2d_new", textureNew) &&
           lookUp(module, "vorc_texture_delete", textureDelete);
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
struct EffectHost {
  vorc::Renderer* r;
  vorc::RendererGpu* gpu;
  const CoreLibrary* core;
  int width, height;  // the frame's size at the start
};

class VkEffect {
public:
  virtual ~VkEffect() = default;
  // GPU objects (pipelines, buffers) are made here, after gpu_init.
  virtual bool init(const EffectHost&, const SceneDesc&, std::string&) { return true; }
  virtual void resize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  // Animates to time seconds and gives the pass's clear colour.
  virtual void update(float time, float* rgba) = 0;
  // Work outside the frame's render pass (an off-screen pass), on the
  // frame's open command list.
  virtual bool prepare(vorc::Renderer*, vorc::GpuCommandList*) { return true; }
  // Draws inside the open render pass.
  virtual void record(vorc::Renderer*, vorc::GpuCommandList*) {}
  // The title of the effect's control panel; null for an effect without
  // controls.
  virtual const char* controlsTitle() const { return nullptr; }
  // The effect's controls, once per frame before update().
  virtual void controls(SceneControls&) {}

protected:
  float aspect() const { return static_cast<float>(m_width) / static_cast<float>(m_height); }
  int m_width = 0, m_height = 0;
};

// Shader stages as the plug-in numbers them (VkShaderStageFlagBits).
const unsigned int kStageVertex = 0x1, kStageTessControl = 0x2, kStageFragment = 0x10;

struct ShaderCode {
  int slot;
  const uint32_t* code;
  unsigned int size;
};

// An effect that draws with one program and one pipeline state of the
// plug-in, over a descriptor set that the effect fills before the build.
class PipelineEffect : public VkEffect {
public:
  // Pipelines built from now on draw into that render target's own pass
  // rather than the frame's.
  void drawInto(int renderTargetId) { m_renderTarget = renderTargetId; }

  ~PipelineEffect() override {
    if (!m_r) return;
    if (m_state) m_r->gpu_pipeline_state_kill(m_state);
    if (m_set > 0) m_r->descriptorset_kill(m_set);
    m_r->gpu_program_cleanup(&m_program);
  }

protected:
  bool makeProgram(const EffectHost& host, const SceneDesc& scene, const ShaderCode* stages, size_t count,
                   std::string& error) {
    m_r = host.r;
    m_gpu = host.gpu;
    m_program.set_gpu_program_name(scene.effect.c_str());
    for (size_t i = 0; i < count; ++i) {
      if (!m_r->gpu_program_shader_create(m_gpu, &m_program, stages[i].slot, stages[i].code, stages[i].size,
                                          "main")) {
        error = std::string("the Vulkan renderer plug-in could not make the ") +
                vorc::GpuProgramData::shader_type_to_string(stages[i].slot) + " shader";
        return false;
      }
    }
    m_set = m_r->descriptorset_create(m_gpu);
    if (m_set <= 0) {
      error = "the Vulkan renderer plug-in could not make the scene's descriptor set";
      return false;
    }
    return true;
  }

  // Builds the descriptor set filled so far and writes its bindings, then
  // a pipeline state for it that configure() has set up.
  template <class Configure>
  bool buildPipeline(const SceneDesc& scene, std::string& error, Configure configure) {
    if (!m_r->descriptorset_build(m_set) || !m_r->descriptorset_update(m_set)) {
      error = "the Vulkan renderer plug-in could not build the scene's descriptor set";
      return false;
    }
    m_state = m_r->gpu_pipeline_state_create(m_gpu);
    if (!m_state) {
      error = "the Vulkan renderer plug-in could not make a pipeline state";
      return false;
    }
    m_state->set_name(scene.effect.c_str());
    m_state->program = &m_program;
    m_state->cull_mode = vorc::CULL_NONE;
    configure(*m_state);
    const bool built = m_renderTarget
                           ? m_r->gpu_pipeline_state_build_for_render_target(m_state, m_set, m_renderTarget)
                           : m_r->gpu_pipeline_state_build_with_descriptorset(m_state, m_set);
    if (!built) {
      error = "the Vulkan renderer plug-in could not build the scene's pipeline";
      return false;
    }
    return true;
  }

  // Binds the pipeline and the set and sets the frame's viewport; false
  // when there is nothing to draw into.
  bool bindPipeline() {
    if (m_width <= 0 || m_height <= 0 || !m_r->gpu_pipeline_state_bind(m_state) || !m_r->descriptorset_bind(m_set))
      return false;
    m_r->set_viewport_scissor(m_gpu, 0, 0, m_width, m_height);
    return true;
  }

  vorc::Renderer* m_r = nullptr;
  vorc::RendererGpu* m_gpu = nullptr;
  vorc::GpuProgramData m_program;
  vorc::GpuPipelineStateData* m_state = nullptr;
  int m_set = -1;
  int m_renderTarget = 0;
};

// A clear colour that walks round the colour wheel, never dark, so that a
// frame is visibly drawn and visibly changes.
void animatedClear(float time, float speed, float* rgba) {
  const float phase = time * speed;
  for (int i = 0; i < 3; ++i) rgba[i] = 0.55f + 0.35f * std::sin(phase + 2.0944f * static_cast<float>(i));
  rgba[3] = 1.0f;
}

// A red-green-blue triangle drawn from the vertex index (no mesh), turned by
// a push constant, over the animated clear. Tessellated, its patch is split
// by the scene's levels and drawn as lines.
class TurningTriangle : public PipelineEffect {
public:
  explicit TurningTriangle(bool tessellated) : m_tessellated(tessellated) {}

  bool init(const EffectHost& host, const SceneDesc& scene, std::string& error) override {
    m_speed = scene.number("speed", 1.5f);
    m_spin = scene.number("spin", 0.5f);
    m_levels[0] = scene.number("outer", 8.0f);
    m_levels[1] = scene.number("inner", 4.0f);
    const ShaderCode stages[] = {
        {vorc::GPU_SHADER_VERTEX, kVk_turning_triangle_vert, sizeof(kVk_turning_triangle_vert)},
        {vorc::GPU_SHADER_FRAGMENT, kVk_vertex_colour_frag, sizeof(kVk_vertex_colour_frag)},
        {vorc::GPU_SHADER_TESS_CONTROL, kVk_split_patch_tesc, sizeof(kVk_split_patch_tesc)},
        {vorc::GPU_SHADER_TESS_EVALUATION, kVk_split_patch_tese, sizeof(kVk_split_patch_tese)},
    };
    if (!makeProgram(host, scene, stages, m_tessellated ? 4 : 2, error)) return false;
    // The turn (and the levels) reach the shaders as push constants.
    if (!m_r->descriptorset_add_push_constant_range(m_set, pushSize(), 0, pushStages())) {
      error = "the Vulkan renderer plug-in could not make the scene's descriptor set";
      return false;
    }
    return buildPipeline(scene, error, [this](vorc::GpuPipelineStateData& state) {
      if (m_tessellated) state.fill_mode = vorc::FILL_LINES;
    });
  }

  void update(float time, float* rgba) override {
    animatedClear(time, m_speed, rgba);
    m_angle = time * m_spin;
  }

  void record(vorc::Renderer* r, vorc::GpuCommandList*) override {
    if (!bindPipeline()) return;
    const float push[8] = {m_angle, aspect(), 0.0f, 0.0f, m_levels[0], m_levels[1], 0.0f, 0.0f};
    r->descriptorset_push_constants(m_set, push, pushSize(), 0, pushStages());
    r->draw_arrays_triangles(3, 0);
  }

private:
  unsigned int pushSize() const { return m_tessellated ? 32u : 16u; }
  unsigned int pushStages() const { return m_tessellated ? kStageVertex | kStageTessControl : kStageVertex; }

  bool m_tessellated;
  float m_speed = 1.5f, m_spin = 0.5f, m_angle = 0.0f;
  float m_levels[2] = {8.0f, 4.0f};
};

// ---- lit meshes -------------------------------------------------------------------------
// The uniform block of the lit-mesh shaders (std140: two matrices, then
// four vec4).
struct LitSceneBlock {
  float view[16];
  float projection[16];
  float lightPosition[4];
  float lightColour[4];
  float ambient[4];
  float specular[4];  // rgb, shininess in w
};
static_assert(sizeof(LitSceneBlock) == 192, "the shaders' uniform block is 192 bytes");

// A camera distance away on +z looking down -z, with a vertical field of
// view of fovY radians, for a square frame: Vulkan's clip space (y down,
// depth 0 to 1), column-major.
void litCamera(LitSceneBlock& block, float distance, float fovY) {
  const float nearZ = 0.1f, farZ = 50.0f, f = 1.0f / std::tan(fovY * 0.5f);
  std::memset(block.view, 0, sizeof(block.view));
  std::memset(block.projection, 0, sizeof(block.projection));
  block.view[0] = block.view[5] = block.view[10] = block.view[15] = 1.0f;
  block.view[14] = -distance;
  block.projection[0] = f;
  block.projection[5] = -f;
  block.projection[10] = farZ / (nearZ - farZ);
  block.projection[11] = -1.0f;
  block.projection[14] = nearZ * farZ / (nearZ - farZ);
}

// One interleaved vertex: position, texture coordinate, normal, colour.
struct MeshVertex {
  float position[4], texcoord[4], normal[4], colour[4];
};
static_assert(sizeof(MeshVertex) == 64, "an interleaved vertex is 64 bytes");

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

MeshVertex meshVertex(float x, float y, float z, float u, float v, float nx, float ny, float nz,
                      const float* rgb) {
  MeshVertex m = {{x, y, z, 1.0f}, {u, v, 0.0f, 1.0f}, {nx, ny, nz, 0.0f}, {rgb[0], rgb[1], rgb[2], 1.0f}};
  return m;
}

// A torus round the y axis: ring radius major, tube radius minor; u runs
// round the ring, v round the tube.
MeshData makeTorus(float major, float minor, unsigned int ringSteps, unsigned int tubeSteps, const float* rgb) {
  MeshData mesh;
  const float kTwoPi = 6.2831853f;
  for (unsigned int i = 0; i <= ringSteps; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(ringSteps);
    const float cu = std::cos(u * kTwoPi), su = std::sin(u * kTwoPi);
    for (unsigned int j = 0; j <= tubeSteps; ++j) {
      const float v = static_cast<float>(j) / static_cast<float>(tubeSteps);
      const float cv = std::cos(v * kTwoPi), sv = std::sin(v * kTwoPi);
      const float ring = major + minor * cv;
      mesh.vertices.push_back(meshVertex(ring * cu, minor * sv, ring * su, u, v, cv * cu, sv, cv * su, rgb));
    }
  }
  const uint32_t row = tubeSteps + 1;
  for (uint32_t i = 0; i < ringSteps; ++i)
    for (uint32_t j = 0; j < tubeSteps; ++j) {
      const uint32_t a = i * row + j, b = a + row;
      mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return mesh;
}

// A square of side size in the xy plane facing +z, its texture repeated
// `repeat` times across it (v grows downwards).
MeshData makeSquare(float size, float repeat, const float* rgb) {
  MeshData mesh;
  const float h = size * 0.5f;
  mesh.vertices.push_back(meshVertex(-h, h, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, rgb));
  mesh.vertices.push_back(meshVertex(h, h, 0.0f, repeat, 0.0f, 0.0f, 0.0f, 1.0f, rgb));
  mesh.vertices.push_back(meshVertex(-h, -h, 0.0f, 0.0f, repeat, 0.0f, 0.0f, 1.0f, rgb));
  mesh.vertices.push_back(meshVertex(h, -h, 0.0f, repeat, repeat, 0.0f, 0.0f, 1.0f, rgb));
  mesh.indices = {0, 2, 1, 1, 2, 3};
  return mesh;
}

// A tangent-space normal map of round studs, one per tile (RGBA, stored as
// 0.5 + 0.5 * n; rows downwards, so a row's step is -y of the surface).
std::vector<unsigned char> makeStudNormalMap(int size, int tiles) {
  std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4);
  const float tile = static_cast<float>(size) / static_cast<float>(tiles), radius = 0.8f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Position inside the tile, -1 to 1.
      const float lx = std::fmod(static_cast<float>(x) + 0.5f, tile) / tile * 2.0f - 1.0f;
      const float ly = std::fmod(static_cast<float>(y) + 0.5f, tile) / tile * 2.0f - 1.0f;
      const float r2 = lx * lx + ly * ly;
      float n[3] = {0.0f, 0.0f, 1.0f};
      if (r2 < radius * radius) {
        const float h = std::sqrt(radius * radius - r2);
        n[0] = lx / radius;
        n[1] = -ly / radius;
        n[2] = h / radius;
      }
      unsigned char* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::lround((0.5f + 0.5f * n[c]) * 255.0f));
      p[3] = 255;
    }
  return pixels;
}

// A mesh lit by one point light through the Phong model: the turning torus,
// or (normal mapped) a square of studs from a generated normal map under a
// light that circles in front of it. Matrices and light stay in a uniform
// buffer; the turn, the frame's shape and the light's movement are push
// constants.
class LitMesh : public PipelineEffect {
public:
  explicit LitMesh(bool normalMapped) : m_normalMapped(normalMapped) {}
  ~LitMesh() override {
    if (!m_r) return;
    if (m_mesh) m_mesh->release(m_r, nullptr);
    if (m_buffer) {
      m_r->gpu_buffer_kill(m_buffer);
      m_core->bufferDelete(m_buffer);
    }
    if (m_texture) {
      m_r->texture_unload(m_texture);
      m_core->textureDelete(m_texture);
    }
    if (m_sampler) m_r->texture_sampler_kill(m_sampler);
  }

  bool init(const EffectHost& host, const SceneDesc& scene, std::string& error) override {
    m_core = host.core;
    m_spin = scene.number("spin", 0.6f);
    // The torus turns at its spin; the light over the studs circles at its
    // own pace.
    m_speed = m_normalMapped ? 1.3f : m_spin;
    const ShaderCode stages[] = {
        {vorc::GPU_SHADER_VERTEX, kVk_lit_mesh_vert, sizeof(kVk_lit_mesh_vert)},
        m_normalMapped ? ShaderCode{vorc::GPU_SHADER_FRAGMENT, kVk_normal_mapped_frag, sizeof(kVk_normal_mapped_frag)}
                       : ShaderCode{vorc::GPU_SHADER_FRAGMENT, kVk_phong_frag, sizeof(kVk_phong_frag)},
    };
    if (!makeProgram(host, scene, stages, 2, error)) return false;
    vorc::Renderer* r = host.r;

    static const float kOrange[3] = {1.0f, 0.45f, 0.12f}, kStone[3] = {0.75f, 0.7f, 0.62f};
    MeshData data = m_normalMapped ? makeSquare(2.6f, 4.0f, kStone) : makeTorus(1.0f, 0.42f, 64, 32, kOrange);
    m_mesh = m_core->meshNew(static_cast<unsigned int>(data.vertices.size()), &data.vertices[0].position[0],
                             static_cast<unsigned int>(data.indices.size() / 3), data.indices.data());
    // Buffers first, then the vertices and faces copied into them.
    if (!m_mesh || !r->mesh_buffers_create(host.gpu, m_mesh->get_mesh_data()) ||
        !r->mesh_vb_update(m_mesh->get_mesh_data()) || !r->mesh_ib_update(m_mesh->get_mesh_data())) {
      error = "the Vulkan renderer plug-in could not make the scene's mesh";
      return false;
    }

    LitSceneBlock block;
    litCamera(block, 3.8f, 0.9f);
    const float light[4] = {-2.5f, 2.5f, 2.0f, 1.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float ambient[4] = {0.1f, 0.1f, 0.12f, 1.0f}, specular[4] = {0.9f, 0.9f, 0.9f, 48.0f};
    std::memcpy(block.lightPosition, light, sizeof(light));
    std::memcpy(block.lightColour, white, sizeof(white));
    std::memcpy(block.ambient, ambient, sizeof(ambient));
    std::memcpy(block.specular, specular, sizeof(specular));
    if (m_normalMapped) block.lightPosition[0] = block.lightPosition[1] = 0.0f;  // the circle's centre
    m_buffer = m_core->bufferNew();
    if (!m_buffer || !r->gpu_buffer_create(host.gpu, m_buffer, vorc::GPU_BUFFER_UNIFORM, 0, sizeof(block), 0) ||
        !r->gpu_buffer_write(m_buffer, 0, sizeof(block), &block) ||
        r->descriptorset_add_gpu_buffer(m_set, m_buffer, 0, kStageVertex | kStageFragment) < 0) {
      error = "the Vulkan renderer plug-in could not make the scene's uniform buffer";
      return false;
    }
    if (m_normalMapped) {
      const int kSize = 256;
      std::vector<unsigned char> pixels = makeStudNormalMap(kSize, 2);
      m_texture = m_core->textureNew(kSize, kSize, vorc::PIXEL_FORMAT_RGBA_U8, pixels.data());
      m_sampler = r->texture_sampler_create(host.gpu, vorc::SAMPLER_FILTER_LINEAR, vorc::SAMPLER_ADDRESS_REPEAT,
                                            1.0f, 0);
      if (!m_texture || !m_sampler || !r->texture_2d_load(host.gpu, m_texture, 0) ||
          r->descriptorset_add_texture(m_set, m_texture, m_sampler, 1, kStageFragment) < 0) {
        error = "the Vulkan renderer plug-in could not make the scene's normal map";
        return false;
      }
    }
    if (!r->descriptorset_add_push_constant_range(m_set, sizeof(m_push), 0, kStageVertex | kStageFragment)) {
      error = "the Vulkan renderer plug-in could not make the scene's descriptor set";
      return false;
    }
    return buildPipeline(scene, error, [](vorc::GpuPipelineStateData& state) {
      state.depth_test = true;
      state.depth_func = vorc::DEPTH_LESS_OR_EQUAL;
    });
  }

  const char* controlsTitle() const override { return m_normalMapped ? "Normal mapping" : "Phong lighting"; }

  void controls(SceneControls& ui) override {
    if (m_normalMapped) {
      ui.checkbox("Light circles", m_animate);
      ui.slider("Light speed", m_speed, 0.0f, 4.0f);
    } else {
      ui.checkbox("Turn", m_animate);
      ui.slider("Speed", m_speed, 0.0f, 3.0f);
      ui.slider("Tilt", m_tilt, -1.5f, 1.5f);
    }
  }

  void update(float time, float* rgba) override {
    static const float kBackground[4] = {0.26f, 0.3f, 0.38f, 1.0f};
    std::memcpy(rgba, kBackground, sizeof(kBackground));
    // The movement runs on at the speed of the moment, from where it is.
    if (m_animate && time > m_lastTime) m_phase += (time - m_lastTime) * m_speed;
    m_lastTime = time;
    if (m_normalMapped) {
      // The square sways a little and the light circles in front of it.
      m_push[0] = 0.35f * std::sin(time * m_spin);
      m_push[2] = -0.35f;
      m_push[4] = 1.6f * std::cos(m_phase);
      m_push[5] = 1.6f * std::sin(m_phase);
    } else {
      m_push[0] = m_phase;
      m_push[2] = m_tilt;
    }
  }

  void record(vorc::Renderer* r, vorc::GpuCommandList*) override {
    if (!bindPipeline()) return;
    m_push[1] = aspect();
    r->descriptorset_push_constants(m_set, m_push, sizeof(m_push), 0, kStageVertex | kStageFragment);
    vorc::GeometryCore* geometry = m_mesh->get_mesh_data();
    if (r->mesh_buffers_bind(geometry)) r->mesh_draw(geometry);
  }

private:
  bool m_normalMapped;
  const CoreLibrary* m_core = nullptr;
  vorc::Mesh* m_mesh = nullptr;
  vorc::GpuBuffer* m_buffer = nullptr;
  vorc::TextureData* m_texture = nullptr;
  vorc::TextureSampler* m_sampler = nullptr;
  float m_spin = 0.6f;
  // What the controls change: whether the torus turns (or the light
  // circles), how fast, and the torus's tilt towards the camera.
  bool m_animate = true;
  float m_speed = 0.6f, m_tilt = 0.9f;
  float m_phase = 0.0f, m_lastTime = 0.0f;
  // turn: angle, width / height, tilt, unused; the light's offset.
  float m_push[8] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

// ---- full-screen shader scenes ------------------------------------------------------------
// A procedural image drawn by one fragment shader over the whole frame,
// chosen by the scene's "image" parameter, with the frame's size and the
// time as push constants.
struct ShaderImage {
  const char* name;
  const uint32_t* code;
  unsigned int size;
};

const ShaderImage kShaderImages[] = {
    {"seascape", kVk_seascape_frag, sizeof(kVk_seascape_frag)},
    {"geomechanical", kVk_geomechanical_frag, sizeof(kVk_geomechanical_frag)},
};

class ShaderScene : public PipelineEffect {
public:
  bool init(const EffectHost& host, const SceneDesc& scene, std::string& error) override {
    const std::string image = scene.text("image", "seascape");
    const ShaderImage* found = nullptr;
    for (const ShaderImage& i : kShaderImages)
      if (image == i.name) found = &i;
    if (!found) {
      error = "unknown shader image \"" + image + "\"";
      return false;
    }
    const ShaderCode stages[] = {
        {vorc::GPU_SHADER_VERTEX, kVk_fullscreen_vert, sizeof(kVk_fullscreen_vert)},
        {vorc::GPU_SHADER_FRAGMENT, found->code, found->size},
    };
    if (!makeProgram(host, scene, stages, 2, error)) return false;
    if (!m_r->descriptorset_add_push_constant_range(m_set, sizeof(m_push), 0, kStageFragment)) {
      error = "the Vulkan renderer plug-in could not make the scene's descriptor set";
      return false;
    }
    return buildPipeline(scene, error, [](vorc::GpuPipelineStateData&) {});
  }

  void update(float time, float* rgba) override {
    rgba[0] = rgba[1] = rgba[2] = 0.0f;
    rgba[3] = 1.0f;
    m_push[2] = time;
  }

  void record(vorc::Renderer* r, vorc::GpuCommandList*) override {
    if (!bindPipeline()) return;
    m_push[0] = static_cast<float>(m_width);
    m_push[1] = static_cast<float>(m_height);
    r->descriptorset_push_constants(m_set, m_push, sizeof(m_push), 0, kStageFragment);
    r->draw_arrays_triangles(3, 0);
  }

private:
  float m_push[4] = {1.0f, 1.0f, 0.0f, 0.0f};  // width, height, time
};

// ---- post effect --------------------------------------------------------------------------
// The lit torus drawn off screen into a render target of the frame's size
// (at the start), with a pipeline built for the target's own pass; then
// sampled over the whole frame through an old photograph's look (sepia,
// vignette, scan lines).
class PostFx : public PipelineEffect {
public:
  ~PostFx() override {
    m_scene.reset();
    if (!m_r) return;
    if (m_target) m_r->gpu_render_target_kill(m_target);
    if (m_sampler) m_r->texture_sampler_kill(m_sampler);
  }

  bool init(const EffectHost& host, const SceneDesc& scene, std::string& error) override {
    m_r = host.r;  // the target is killed with the effect whatever fails below
    const int kFrameColourFormat = 100;  // the swapchain's colour format
    m_target = host.r->gpu_render_target_create_2d(host.gpu, host.width, host.height, kFrameColourFormat, 1, true);
    if (!m_target) {
      error = "the Vulkan renderer plug-in could not make the scene's render target";
      return false;
    }
    m_scene.reset(new LitMesh(false));
    m_scene->drawInto(m_target->get_id());
    if (!m_scene->init(host, scene, error)) return false;
    m_scene->resize(host.width, host.height);
    const ShaderCode stages[] = {
        {vorc::GPU_SHADER_VERTEX, kVk_fullscreen_vert, sizeof(kVk_fullscreen_vert)},
        {vorc::GPU_SHADER_FRAGMENT, kVk_postfx_frag, sizeof(kVk_postfx_frag)},
    };
    if (!makeProgram(host, scene, stages, 2, error)) return false;
    m_sampler = m_r->texture_sampler_create(host.gpu, vorc::SAMPLER_FILTER_LINEAR, vorc::SAMPLER_ADDRESS_CLAMP,
                                            1.0f, 0);
    if (!m_sampler) {
      error = "the Vulkan renderer plug-in could not make the scene's sampler";
      return false;
    }
    if (m_r->descriptorset_add_render_target(m_set, m_target, 0, m_sampler, 0, kStageFragment) < 0 ||
        !m_r->descriptorset_add_push_constant_range(m_set, sizeof(m_push), 0, kStageFragment)) {
      error = "the Vulkan renderer plug-in could not make the scene's descriptor set";
      return false;
    }
    return buildPipeline(scene, error, [](vorc::GpuPipelineStateData&) {});
  }

  void update(float time, float* rgba) override {
    m_scene->update(time, rgba);  // the clear colour of the off-screen pass
    m_push[2] = time;
  }

  // The torus into the render target, run to the end before the frame
  // samples it. Frames in flight still sample the target: they finish first.
  bool prepare(vorc::Renderer* r, vorc::GpuCommandList* list) override {
    if (!r->wait_for_gpu(m_gpu) || !r->gpu_render_target_bind(m_target)) return false;
    m_scene->record(r, list);
    return r->gpu_render_target_unbind(m_target) && r->gpu_render_target_submit(m_target);
  }

  void record(vorc::Renderer* r, vorc::GpuCommandList*) override {
    if (!bindPipeline()) return;
    m_push[0] = static_cast<float>(m_width);
    m_push[1] = static_cast<float>(m_height);
    r->descriptorset_push_constants(m_set, m_push, sizeof(m_push), 0, kStageFragment);
    r->draw_arrays_triangles(3, 0);
  }

private:
  std::unique_ptr<LitMesh> m_scene;
  vorc::GpuRenderTarget* m_target = nullptr;
  vorc::TextureSampler* m_sampler = nullptr;
  float m_push[4] = {1.0f, 1.0f, 0.0f, 0.0f};  // width, height, time
};

// Every Vulkan scene's effect, by the name its scene file gives.
struct VkEffectEntry {
  const char* name;
  VkEffect* (*create)();
};

VkEffect* makeTriangle() { return new TurningTriangle(false); }
VkEffect* makeTessellated() { return new TurningTriangle(true); }
VkEffect* makePhongTorus() { return new LitMesh(false); }
VkEffect* makeNormalMapped() { return new LitMesh(true); }
VkEffect* makeShaderScene() { return new ShaderScene(); }
VkEffect* makePostFx() { return new PostFx(); }

const VkEffectEntry kVkEffects[] = {
    {"rgb_triangle", makeTriangle},       {"phong_torus", makePhongTorus},
    {"normal_mapping", makeNormalMapped}, {"tessellated_patch", makeTessellated},
    {"shader_scene", makeShaderScene},    {"post_fx", makePostFx},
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
      // The effect's objects may still be used by frames in flight.
      if (m_gpu) m_renderer->wait_for_gpu(m_gpu);
      m_panel.release();
      m_info.release();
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
    const EffectHost host = {r, gpu, &m_core, width, height};
    if (!m_effect->init(host, scene, error)) return false;
    m_effect->resize(width, height);
    // The overlay is made for the device of the frames' lists. Without it
    // the scene still runs.
    std::string infoError;
    if (scene.onScreenInfo && !m_info.init(r, listFor(0), infoError))
      sdkLog("no on-screen information: %s", infoError.c_str());
    // The effect's controls go with the information; without the overlay
    // the scene runs as it is.
    if (scene.onScreenInfo && m_effect->controlsTitle()) {
      std::string panelError;
      if (m_panel.init(m_core.module, r, panelError))
        sdkLog("control panel \"%s\" on", m_effect->controlsTitle());
      else
        sdkLog("no control panel: %s", panelError.c_str());
    }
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
    m_info.frame(dt);
    vorc::Renderer* r = m_renderer;
    // False: the swapchain was rebuilt (or could not be) and this frame is skipped.
    if (!r->swapchain_acquire_image(m_gpu, m_window)) return;
    const int image = r->swapchain_get_image_index(m_gpu);
    vorc::GpuCommandList* list = listFor(image);
    if (m_panel.ready() && m_panel.begin(m_effect->controlsTitle(), m_width, m_height, dt, nextPointerState()))
      m_effect->controls(m_panel);
    float clear[4];
    m_effect->update(m_time, clear);
    r->set_clear_color_vec4(clear);
    bool recorded = list && r->command_list_open(list);
    if (recorded) {
      r->command_list_set_frame_index(list, image);
      recorded = m_effect->prepare(r, list) && r->command_list_render_pass_begin(list, 0);
      if (recorded) {
        m_effect->record(r, list);
        m_panel.record();
        m_info.record(list, m_width, m_height, model, apiVersion);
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
  ScenePanel m_panel;   // the effect's controls, when the scene wants the information
  OnScreenInfo m_info;  // over the effect's draws, when the scene wants it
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
