// vorc_x32: the core library's log, ids, registration base classes, render
// targets and the ImGui draw-data hook.

#include "vorc/vorc.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imgui.h"

namespace vorc {

// The slot counts in renderer_slots.h must match the list itself.
#define VORC_COUNT_OP(ret, name, params, fail) +1
#define VORC_COUNT_NONE3(ret, name, params)
#define VORC_COUNT_NONE4(ret, name, params, fail)
#define VORC_COUNT_CORE(ret, name, params) +1
#define VORC_COUNT_UNSUP(kind, n) +1
#define VORC_COUNT_NONE2(kind, n)
static_assert(0 VORC_RENDERER_SLOTS(VORC_COUNT_OP, VORC_COUNT_NONE3, VORC_COUNT_NONE2) ==
                  VORC_RENDERER_SLOT_OPS,
              "VORC_RENDERER_SLOT_OPS is out of step with the slot list");
static_assert(0 VORC_RENDERER_SLOTS(VORC_COUNT_NONE4, VORC_COUNT_CORE, VORC_COUNT_NONE2) ==
                  VORC_RENDERER_SLOT_CORE,
              "VORC_RENDERER_SLOT_CORE is out of step with the slot list");
static_assert(0 VORC_RENDERER_SLOTS(VORC_COUNT_NONE4, VORC_COUNT_NONE3, VORC_COUNT_UNSUP) ==
                  VORC_RENDERER_SLOT_UNSUPPORTED,
              "VORC_RENDERER_SLOT_UNSUPPORTED is out of step with the slot list");
// Together with the seven operations of Plugin the table has 580 slots.
static_assert(kRendererSlotCount + 7 == 580, "the renderer table has 580 slots");

const char* get_version() { return "0.1.0"; }

// ---------------------------------------------------------------------------
// Log

LogMgr* LogMgr::get() {
  static LogMgr log;
  return &log;
}

void LogMgr::set_sink(LogSink sink, void* user) {
  m_sink = sink;
  m_sinkUser = user;
}

void LogMgr::vtrace(int level, const char* fmt, va_list args) {
  if (!fmt) return;
  char line[2048];
  vsnprintf(line, sizeof(line), fmt, args);
  if (m_sink) {
    m_sink(level, line, m_sinkUser);
    return;
  }
  static const char* const kPrefix[] = {"", "warning: ", "error: ", "debug: "};
  const char* prefix = (level >= 0 && level <= LOG_DEBUG) ? kPrefix[level] : "";
  char out[2100];
  snprintf(out, sizeof(out), "[vorc] %s%s\n", prefix, line);
  OutputDebugStringA(out);
}

#define VORC_LOG_FORWARD(level)   \
  va_list args;                   \
  va_start(args, fmt);            \
  vtrace(level, fmt, args);       \
  va_end(args)

void LogMgr::tracef(const char* fmt, ...) { VORC_LOG_FORWARD(LOG_INFO); }
void LogMgr::tracef_warning(const char* fmt, ...) { VORC_LOG_FORWARD(LOG_WARNING); }
void LogMgr::tracef_error(const char* fmt, ...) { VORC_LOG_FORWARD(LOG_ERROR); }
void LogMgr::tracef_debug(const char* fmt, ...) { VORC_LOG_FORWARD(LOG_DEBUG); }
#undef VORC_LOG_FORWARD

// ---------------------------------------------------------------------------
// Helpers

namespace utils {
int gen_id() {
  static volatile LONG next = 0;
  return static_cast<int>(InterlockedIncrement(&next));
}
} // namespace utils

void mat4::identity() {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

bool mat4::is_identity() const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Plugin

Plugin::Plugin() = default;
Plugin::~Plugin() = default;

#define VORC_PLUGIN_FORWARD(level)               \
  va_list args;                                  \
  va_start(args, fmt);                           \
  LogMgr::get()->vtrace(level, fmt, args);       \
  va_end(args)

void Plugin::tracef(const char* fmt, ...) { VORC_PLUGIN_FORWARD(LOG_INFO); }
void Plugin::tracef_warning(const char* fmt, ...) { VORC_PLUGIN_FORWARD(LOG_WARNING); }
void Plugin::tracef_error(const char* fmt, ...) { VORC_PLUGIN_FORWARD(LOG_ERROR); }
void Plugin::tracef_debug(const char* fmt, ...) { VORC_PLUGIN_FORWARD(LOG_DEBUG); }
#undef VORC_PLUGIN_FORWARD

bool Plugin::initialize() { return true; }
bool Plugin::terminate() { return true; }

void Plugin::set_version(int major, int minor, int patch) {
  m_version[0] = major;
  m_version[1] = minor;
  m_version[2] = patch;
}

void Plugin::get_version(int* major, int* minor, int* patch) const {
  if (major) *major = m_version[0];
  if (minor) *minor = m_version[1];
  if (patch) *patch = m_version[2];
}

// ---------------------------------------------------------------------------
// GPUs, windows, render targets

RendererGpu::RendererGpu() : m_id(utils::gen_id()) {}
RendererGpu::~RendererGpu() = default;

RenderWindow::RenderWindow() = default;
RenderWindow::~RenderWindow() = default;

void RenderWindow::update_size(int width, int height) {
  m_width = width;
  m_height = height;
  desc.width = width;
  desc.height = height;
}

GpuCommandList::GpuCommandList() : m_id(utils::gen_id()) {}
GpuCommandList::~GpuCommandList() = default;

GpuBuffer::GpuBuffer() : m_id(utils::gen_id()) {}
GpuBuffer::~GpuBuffer() {
  // Still on a GPU's list: the renderer takes it off before it goes.
  if (renderer) renderer->gpu_buffer_kill(this);
}

TextureSampler::TextureSampler() : m_id(utils::gen_id()) {}
TextureSampler::~TextureSampler() = default;

GpuRenderTarget::GpuRenderTarget() : m_id(utils::gen_id()) {}
GpuRenderTarget::~GpuRenderTarget() = default;

// ---------------------------------------------------------------------------
// Renderer: the operations the core library implements itself.

Renderer::Renderer() = default;

Renderer::~Renderer() {
  // The renderer's own cleanup has run by now (its destructor comes first);
  // only the core's records are left.
  for (GpuRenderTarget* rt : m_renderTargets) delete rt;
  m_renderTargets.clear();
}

GpuRenderTarget* Renderer::gpu_render_target_get_current() { return m_currentRenderTarget; }

void Renderer::gpu_render_target_set_current(GpuRenderTarget* rt) { m_currentRenderTarget = rt; }

GpuRenderTarget* Renderer::gpu_render_target_alloc() {
  GpuRenderTarget* rt = new GpuRenderTarget();
  m_renderTargets.push_back(rt);
  return rt;
}

void Renderer::gpu_render_target_free(GpuRenderTarget* rt) {
  auto it = std::find(m_renderTargets.begin(), m_renderTargets.end(), rt);
  if (it == m_renderTargets.end()) return;
  // The renderer lists an initialised target on its GPU: it lets go of it
  // before the record is deleted.
  if (rt->renderer_data) gpu_render_target_cleanup(nullptr, rt);
  it = std::find(m_renderTargets.begin(), m_renderTargets.end(), rt);
  if (it != m_renderTargets.end()) m_renderTargets.erase(it);
  if (m_currentRenderTarget == rt) m_currentRenderTarget = nullptr;
  delete rt;
}

bool Renderer::gpu_render_target_kill(GpuRenderTarget* rt) {
  if (!rt || std::find(m_renderTargets.begin(), m_renderTargets.end(), rt) == m_renderTargets.end())
    return false;
  gpu_render_target_cleanup(nullptr, rt);
  gpu_render_target_free(rt);
  return true;
}

bool Renderer::gpu_render_target_killall() {
  while (!m_renderTargets.empty()) gpu_render_target_kill(m_renderTargets.back());
  return true;
}

GpuRenderTarget* Renderer::gpu_render_target_get(int id) {
  for (GpuRenderTarget* rt : m_renderTargets)
    if (rt->get_id() == id) return rt;
  return nullptr;
}

GpuRenderTarget* Renderer::create_render_target(RendererGpu* gpu, int kind, int width, int height,
                                                int layers, int format, int numColor, bool depth) {
  if (width <= 0 || height <= 0) return nullptr;
  GpuRenderTarget* rt = gpu_render_target_alloc();
  rt->kind = kind;
  rt->width = width;
  rt->height = height;
  rt->layers = layers;
  rt->pixel_format = format;
  rt->num_color_attachments = numColor;
  rt->has_depth = depth;
  if (!gpu_render_target_initialize_2d(gpu, rt, width, height, format, numColor, depth, false,
                                       false, 0, nullptr)) {
    // A failed initialisation may leave a partial record on the GPU.
    gpu_render_target_cleanup(gpu, rt);
    gpu_render_target_free(rt);
    return nullptr;
  }
  return rt;
}

GpuRenderTarget* Renderer::gpu_render_target_create_2d(RendererGpu* gpu, int width, int height,
                                                       int format, int numColor, bool depth) {
  return create_render_target(gpu, RT_KIND_2D, width, height, 1, format, numColor, depth);
}

GpuRenderTarget* Renderer::gpu_render_target_create_rb(RendererGpu* gpu, int width, int height,
                                                       int format, int numColor, bool depth) {
  return create_render_target(gpu, RT_KIND_RB, width, height, 1, format, numColor, depth);
}

GpuRenderTarget* Renderer::gpu_render_target_create_rect(RendererGpu* gpu, int width, int height,
                                                         int format, int numColor, bool depth) {
  return create_render_target(gpu, RT_KIND_RECT, width, height, 1, format, numColor, depth);
}

GpuRenderTarget* Renderer::gpu_render_target_create_cube(RendererGpu* gpu, int size, int format,
                                                         bool depth) {
  return create_render_target(gpu, RT_KIND_CUBE, size, size, 6, format, 1, depth);
}

GpuRenderTarget* Renderer::gpu_render_target_create_depth_2d(RendererGpu* gpu, int width,
                                                             int height) {
  return create_render_target(gpu, RT_KIND_DEPTH_2D, width, height, 1, 0, 0, true);
}

GpuRenderTarget* Renderer::gpu_render_target_create_depth_rect(RendererGpu* gpu, int width,
                                                               int height) {
  return create_render_target(gpu, RT_KIND_DEPTH_RECT, width, height, 1, 0, 0, true);
}

GpuRenderTarget* Renderer::gpu_render_target_create_2d_array(RendererGpu* gpu, int width,
                                                             int height, int layers, int format) {
  if (layers <= 0) return nullptr;
  return create_render_target(gpu, RT_KIND_2D_ARRAY, width, height, layers, format, 1, false);
}

int Renderer::get_render_state_1i(int state) {
  switch (state) {
    case RS_API_TYPE: return m_apiType;
    case RS_NUM_GPUS: return gpu_get_count();
    case RS_NUM_RENDER_TARGETS: return static_cast<int>(m_renderTargets.size());
    default: return 0;
  }
}

// Immediate-mode triangles exist only for OpenGL 2 renderers; others draw
// nothing here.
void Renderer::render_triangle_gl2() {}

// ---------------------------------------------------------------------------
// Renderer plug-ins

namespace {

struct LoadedPlugin {
  HMODULE module;
  Renderer* renderer;
  PFN_vorc_plugin_destroy destroy;
};

// Plug-ins are loaded and unloaded by the host's demo thread, one at a time,
// but the list is kept whole under a lock all the same.
SRWLOCK gPluginLock = SRWLOCK_INIT;
std::vector<LoadedPlugin> gPlugins;

} // namespace

Renderer* renderer_plugin_load(const char* path) {
  if (!path || !*path) return nullptr;
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    LogMgr::get()->tracef_error("renderer plug-in %s could not be loaded (error %lu)", path,
                                static_cast<unsigned long>(GetLastError()));
    return nullptr;
  }
  auto create = reinterpret_cast<PFN_vorc_plugin_create>(
      reinterpret_cast<void*>(GetProcAddress(module, VORC_PLUGIN_CREATE_NAME)));
  auto destroy = reinterpret_cast<PFN_vorc_plugin_destroy>(
      reinterpret_cast<void*>(GetProcAddress(module, VORC_PLUGIN_DESTROY_NAME)));
  Renderer* renderer = (create && destroy) ? create() : nullptr;
  if (!renderer) {
    LogMgr::get()->tracef_error("%s is not a renderer plug-in", path);
    FreeLibrary(module);
    return nullptr;
  }
  AcquireSRWLockExclusive(&gPluginLock);
  gPlugins.push_back({module, renderer, destroy});
  ReleaseSRWLockExclusive(&gPluginLock);
  return renderer;
}

bool renderer_plugin_unload(Renderer* renderer) {
  LoadedPlugin found = {};
  AcquireSRWLockExclusive(&gPluginLock);
  for (auto it = gPlugins.begin(); it != gPlugins.end(); ++it)
    if (renderer && it->renderer == renderer) {
      found = *it;
      gPlugins.erase(it);
      break;
    }
  ReleaseSRWLockExclusive(&gPluginLock);
  if (!found.module) return false;
  found.destroy(renderer);
  FreeLibrary(found.module);
  return true;
}

} // namespace vorc

vorc::Renderer* __cdecl vorc_renderer_plugin_load(const char* path) { return vorc::renderer_plugin_load(path); }

bool __cdecl vorc_renderer_plugin_unload(vorc::Renderer* renderer) {
  return vorc::renderer_plugin_unload(renderer);
}

void __cdecl vorc_set_log_sink(vorc::LogSink sink, void* user) { vorc::LogMgr::get()->set_sink(sink, user); }

namespace vorc {

// ---------------------------------------------------------------------------
// ImGui draw-data hook

static ImGuiRenderDrawListsFn gRenderDrawListsFn = nullptr;

void imgui_set_render_draw_lists_fn(ImGuiRenderDrawListsFn fn) { gRenderDrawListsFn = fn; }

ImGuiRenderDrawListsFn imgui_get_render_draw_lists_fn() { return gRenderDrawListsFn; }

void imgui_render() {
  if (!ImGui::GetCurrentContext()) return;
  ImGui::Render();
  if (gRenderDrawListsFn) gRenderDrawListsFn(ImGui::GetDrawData());
}

} // namespace vorc
