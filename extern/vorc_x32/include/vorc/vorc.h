#pragma once
// vorc_x32: the scene engine's core library. It loads renderer plug-ins and
// drives them through vorc::Renderer; it also exports Dear ImGui, whose
// context belongs to the core library.
//
// Index:
//   LogMgr          the global log (plug-ins without a renderer at hand)
//   utils, mat4     resource ids and the matrix type
//   Plugin          registration values, flags, trace functions
//   RendererGpu     one GPU as the core library sees it
//   RenderWindow    one host window a renderer draws into
//   GpuCommandList  one command list a renderer records a frame into
//   GpuBuffer       one buffer of uniform or storage data
//   GpuRenderTarget render targets managed by the core library
//   TextureSampler  one texture sampler, made by the renderer
//   Renderer        the renderer interface (slots from renderer_slots.h)
//   PFN_vorc_plugin_create / _destroy  the two exports of a renderer plug-in
//   imgui_*         the render-draw-lists hook around ImGui::Render
//
// Driving a renderer plug-in (what a host does, in this order):
//   1. LoadLibrary the plug-in, GetProcAddress VORC_PLUGIN_CREATE_NAME and
//      VORC_PLUGIN_DESTROY_NAME, create the renderer.
//   2. initialize(); the first GPU is current (gpu_get_current()).
//   3. render_window_create(), then render_window_init(window, &desc, nullptr)
//      with a RenderWindowDesc whose native_window points at the host's HWND.
//   4. gpu_init(gpu, window): device, swapchain, passes, framebuffers.
//   5. Per frame: swapchain_acquire_image(gpu, window); open a command list
//      (one per swapchain image, made once with command_list_create: a list
//      opened again waits until its last submission has finished), set its
//      frame index to swapchain_get_image_index(gpu),
//      command_list_render_pass_begin, draws,
//      command_list_render_pass_end, command_list_close, command_list_submit;
//      framebuffer_capture here when wanted; swapchain_present(gpu, window).
//      When acquire returns false the swapchain was rebuilt (or could not
//      be): skip the frame. swapchain_check_resized() tells the host once
//      after every rebuild.
//   6. On a host resize: swapchain_resize(gpu, window).
//   7. gpu_terminate(gpu, window), render_window_kill(window), terminate(),
//      then the destroy export.
// Every call is made from one thread.

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "vorc/renderer_slots.h"

#ifdef VORC_BUILD
#define VORC_API __declspec(dllexport)
#else
#define VORC_API __declspec(dllimport)
#endif

// printf-style checks of the trace calls' arguments, with the indexes of the
// format and of its first argument (a member function's `this` is 1). GNU
// formats: the library formats through mingw's own printf (%zu, %lld).
#if defined(__GNUC__)
#define VORC_PRINTF(fmtIndex, firstArg) __attribute__((__format__(__gnu_printf__, fmtIndex, firstArg)))
#else
#define VORC_PRINTF(fmtIndex, firstArg)
#endif

struct ImDrawData;

namespace vorc {

VORC_API const char* get_version();

// ---------------------------------------------------------------------------
// Log

enum LogLevel { LOG_INFO = 0, LOG_WARNING = 1, LOG_ERROR = 2, LOG_DEBUG = 3 };

// Receives every finished log line (without a trailing newline).
typedef void(__cdecl* LogSink)(int level, const char* line, void* user);

class VORC_API LogMgr {
public:
  static LogMgr* get();

  void tracef(const char* fmt, ...) VORC_PRINTF(2, 3);
  void tracef_warning(const char* fmt, ...) VORC_PRINTF(2, 3);
  void tracef_error(const char* fmt, ...) VORC_PRINTF(2, 3);
  void tracef_debug(const char* fmt, ...) VORC_PRINTF(2, 3);
  void vtrace(int level, const char* fmt, va_list args) VORC_PRINTF(3, 0);

  // A null sink restores the default (the debugger output).
  void set_sink(LogSink sink, void* user);

private:
  LogMgr() = default;
  LogSink m_sink = nullptr;
  void* m_sinkUser = nullptr;
};

// ---------------------------------------------------------------------------
// Small helpers

namespace utils {
// A fresh resource id: positive, never given twice in one process.
VORC_API int gen_id();
} // namespace utils

struct VORC_API mat4 {
  float m[16]; // column-major
  void identity();
  bool is_identity() const;
};

// ---------------------------------------------------------------------------
// Plugin: what every plug-in registers with the core library.

class VORC_API Plugin {
public:
  Plugin();
  virtual ~Plugin();

  virtual void tracef(const char* fmt, ...) VORC_PRINTF(2, 3);
  virtual void tracef_warning(const char* fmt, ...) VORC_PRINTF(2, 3);
  virtual void tracef_error(const char* fmt, ...) VORC_PRINTF(2, 3);
  virtual void tracef_debug(const char* fmt, ...) VORC_PRINTF(2, 3);

  // Base steps: overrides run them first (initialize) and last (terminate).
  virtual bool initialize();
  virtual bool terminate();

  void set_type(int type) { m_type = type; }
  void set_name(const char* name) { m_name = name ? name : ""; }
  void set_description(const char* text) { m_description = text ? text : ""; }
  void set_author(const char* text) { m_author = text ? text : ""; }
  void set_build_info(const char* text) { m_buildInfo = text ? text : ""; }
  void set_version(int major, int minor, int patch);

  int get_type() const { return m_type; }
  const char* get_name() const { return m_name.c_str(); }
  const char* get_description() const { return m_description.c_str(); }
  const char* get_author() const { return m_author.c_str(); }
  const char* get_build_info() const { return m_buildInfo.c_str(); }
  void get_version(int* major, int* minor, int* patch) const;

  bool is_initialized() const { return m_initialized; }
  void set_initialized(bool on) { m_initialized = on; }
  bool is_verbose() const { return m_verbose; }
  void set_verbose(bool on) { m_verbose = on; }

private:
  int m_type = 0;
  std::string m_name, m_description, m_author, m_buildInfo;
  int m_version[3] = {0, 0, 0};
  bool m_initialized = false;
  bool m_verbose = false;
};

class Renderer;

// ---------------------------------------------------------------------------
// GPUs and windows

class VORC_API RendererGpu {
public:
  RendererGpu();
  virtual ~RendererGpu();

  int get_id() const { return m_id; }
  int get_gpu_index() const { return m_gpuIndex; }
  void set_gpu_index(int index) { m_gpuIndex = index; }
  // The renderer's own description of this GPU; the core never reads it.
  void* get_renderer_data() const { return m_rendererData; }
  void set_renderer_data(void* data) { m_rendererData = data; }

private:
  int m_id;
  int m_gpuIndex = -1;
  void* m_rendererData = nullptr;
};

// What the host tells the core library about one of its windows. The host
// keeps the HWND variable that native_window points at alive until
// render_window_init has read it.
struct RenderWindowDesc {
  HWND* native_window = nullptr; // points at the host's window handle
  int width = 0;                 // client size in pixels
  int height = 0;
  unsigned char vsync = 1;       // non-zero: present at vertical blank (FIFO)
  unsigned int no_immediate = 0; // zero: tearing (IMMEDIATE) presents are allowed
};

class VORC_API RenderWindow {
public:
  RenderWindow();
  virtual ~RenderWindow();

  void update_size(int width, int height);
  bool is_size_valid() const { return m_width > 0 && m_height > 0; }
  int get_width() const { return m_width; }
  int get_height() const { return m_height; }

  RenderWindowDesc desc;          // copy of the host's description
  void* renderer_data = nullptr;  // the renderer's per-window record
  unsigned char surface_created = 0;
  HDC dc = nullptr;               // from GetDC(hwnd); the renderer releases it
  HWND hwnd = nullptr;

private:
  int m_width = 0;
  int m_height = 0;
};

// ---------------------------------------------------------------------------
// Render targets: allocated and listed by the core library, filled by the
// renderer's gpu_render_target_initialize_2d.

class VORC_API GpuRenderTarget {
public:
  GpuRenderTarget();
  virtual ~GpuRenderTarget();

  int get_id() const { return m_id; }

  int kind = 0; // RT_KIND_* below
  int width = 0, height = 0, layers = 1;
  int pixel_format = 0;
  int num_color_attachments = 0;
  bool has_depth = false;
  // As the renderer's initialisation was given them; a resize passes them
  // back. Read-back is refused for a positive creation parameter.
  bool create_flags[3] = {false, false, false};
  int create_param = 0;
  void* renderer_data = nullptr;

private:
  int m_id;
};

enum RenderTargetKind {
  RT_KIND_2D = 1, RT_KIND_RB, RT_KIND_RECT, RT_KIND_CUBE, RT_KIND_DEPTH_2D,
  RT_KIND_DEPTH_RECT, RT_KIND_2D_ARRAY
};

// ---------------------------------------------------------------------------
// Command lists: made by the renderer's command_list_create and deleted by its
// command_list_kill / command_list_killall (or with their GPU); a host keeps
// only the pointer.

enum CommandListKind { COMMAND_LIST_PRIMARY = 0, COMMAND_LIST_SECONDARY = 1 };

class VORC_API GpuCommandList {
public:
  GpuCommandList();
  virtual ~GpuCommandList();

  int get_id() const { return m_id; }

  int kind = COMMAND_LIST_PRIMARY; // written by the renderer at creation
  void* renderer_data = nullptr;   // the renderer's record of this list

private:
  int m_id;
};

// ---------------------------------------------------------------------------
// GPU buffers: the host allocates the object, the renderer's gpu_buffer_create
// gives it GPU memory and gpu_buffer_kill takes that away again.

enum GpuBufferKind { GPU_BUFFER_UNIFORM = 3, GPU_BUFFER_STORAGE = 4 };

class VORC_API GpuBuffer {
public:
  GpuBuffer();
  virtual ~GpuBuffer();
  // One renderer record per buffer: not copied.
  GpuBuffer(const GpuBuffer&) = delete;
  GpuBuffer& operator=(const GpuBuffer&) = delete;

  int get_id() const { return m_id; }

  unsigned int size = 0;           // bytes, written at creation
  int kind = GPU_BUFFER_UNIFORM;
  unsigned char memory_bound = 0;
  void* mapped = nullptr;          // null when not mapped
  unsigned int usage = 0;          // as the host gave it
  void* renderer_data = nullptr;   // the renderer's record of this buffer
  // The renderer whose GPU lists this buffer while it has GPU memory. A
  // buffer deleted before gpu_buffer_kill has that renderer kill it first.
  Renderer* renderer = nullptr;

private:
  int m_id;
};

// ---------------------------------------------------------------------------
// Texture samplers: made, owned and deleted by the renderer
// (texture_sampler_create / _kill / _killall, or with their GPU).

enum SamplerFilter { SAMPLER_FILTER_NEAREST = 1, SAMPLER_FILTER_LINEAR = 2, SAMPLER_FILTER_TRILINEAR = 3 };
enum SamplerAddressing { SAMPLER_ADDRESS_REPEAT = 1, SAMPLER_ADDRESS_CLAMP = 2, SAMPLER_ADDRESS_MIRROR = 3 };

class VORC_API TextureSampler {
public:
  TextureSampler();
  virtual ~TextureSampler();

  int get_id() const { return m_id; }

  int filter = 0;                 // SAMPLER_FILTER_*; others are nearest
  int address_u = 0, address_v = 0, address_w = 0; // SAMPLER_ADDRESS_*
  float anisotropy = 1.0f;        // as asked; the renderer clamps what it uses
  int user_value = 0;             // passed through unchanged
  void* renderer_data = nullptr;  // the renderer's record of this sampler

private:
  int m_id;
};

// Records of the renderer operations not built yet; their layouts come with
// the operations that use them.
class GpuPipelineStateData;
class GpuProgramData;
class TextureData;
class GeometryCore;
struct MeshRange;

enum VORC_API3D {
  API3D_NONE = 0, API3D_OPENGL = 1, API3D_OPENGL_ES = 2, API3D_DIRECT3D11 = 3,
  API3D_DIRECT3D12 = 4, API3D_VULKAN = 5
};

enum PluginType { PLUGIN_TYPE_GENERIC = 0, PLUGIN_TYPE_RENDERER = 1 };

// Render states read by get_render_state_1i.
enum RenderState { RS_API_TYPE = 1, RS_NUM_GPUS = 2, RS_NUM_RENDER_TARGETS = 3 };

// ---------------------------------------------------------------------------
// Renderer: the interface a renderer plug-in implements.

#define VORC_VOID
#define VORC_UNSUP_TYPE_T bool
#define VORC_UNSUP_TYPE_F bool
#define VORC_UNSUP_TYPE_0 int
#define VORC_UNSUP_TYPE_D float
#define VORC_UNSUP_TYPE_V void
#define VORC_UNSUP_VALUE_T true
#define VORC_UNSUP_VALUE_F false
#define VORC_UNSUP_VALUE_0 0
#define VORC_UNSUP_VALUE_D 0.0f
#define VORC_UNSUP_VALUE_V

class VORC_API Renderer : public Plugin {
public:
  Renderer();
  ~Renderer() override;

#define VORC_DECLARE_OP(ret, name, params, fail) \
  virtual ret name params { return fail; }
#define VORC_DECLARE_CORE(ret, name, params) virtual ret name params;
#define VORC_DECLARE_UNSUP(kind, n) virtual VORC_UNSUP_TYPE_##kind reserved_##n() = 0;
  VORC_RENDERER_SLOTS(VORC_DECLARE_OP, VORC_DECLARE_CORE, VORC_DECLARE_UNSUP)
#undef VORC_DECLARE_OP
#undef VORC_DECLARE_CORE
#undef VORC_DECLARE_UNSUP

  void set_api_name(const char* name) { m_apiName = name ? name : ""; }
  void set_api_type(int type) { m_apiType = type; }
  const char* get_api_name() const { return m_apiName.c_str(); }
  int get_api_type() const { return m_apiType; }

  void set_current_render_window(RenderWindow* window) { m_currentWindow = window; }
  RenderWindow* get_current_render_window() const { return m_currentWindow; }

private:
  GpuRenderTarget* create_render_target(RendererGpu* gpu, int kind, int width, int height,
                                        int layers, int format, int numColor, bool depth);

  std::string m_apiName;
  int m_apiType = API3D_NONE;
  RenderWindow* m_currentWindow = nullptr;
  std::vector<GpuRenderTarget*> m_renderTargets;
  GpuRenderTarget* m_currentRenderTarget = nullptr;
};

// Every slot of the table, as counted from the list.
constexpr int kRendererSlotCount =
    VORC_RENDERER_SLOT_OPS + VORC_RENDERER_SLOT_CORE + VORC_RENDERER_SLOT_UNSUPPORTED;

// ---------------------------------------------------------------------------
// The two exports of a renderer plug-in (C names, looked up by these names).
// The core library owns the renderer from create until destroy; destroy
// answers 0 for null and 1 after deleting the renderer.

#define VORC_PLUGIN_CREATE_NAME "vorc_plugin_create"
#define VORC_PLUGIN_DESTROY_NAME "vorc_plugin_destroy"
typedef Renderer*(__cdecl* PFN_vorc_plugin_create)();
typedef int(__cdecl* PFN_vorc_plugin_destroy)(Renderer* renderer);

// Renderer plug-ins: DLLs exporting vorc_plugin_create and
// vorc_plugin_destroy (__cdecl). The core library keeps the module of every
// renderer it made until that renderer is unloaded.

// Loads the DLL at path and creates its renderer (not initialised yet). Null
// when the file cannot be loaded, lacks an export or makes no renderer; the
// reason is logged.
VORC_API Renderer* renderer_plugin_load(const char* path);
// Destroys a renderer of renderer_plugin_load and frees its DLL. The caller
// terminates it first. False for a renderer the core library did not load.
VORC_API bool renderer_plugin_unload(Renderer* renderer);

} // namespace vorc

// The plug-in operations and the log sink under C names, for hosts that load
// the core library at run time (by name, with GetProcAddress).
extern "C" {
VORC_API vorc::Renderer* __cdecl vorc_renderer_plugin_load(const char* path);
VORC_API bool __cdecl vorc_renderer_plugin_unload(vorc::Renderer* renderer);
VORC_API void __cdecl vorc_set_log_sink(vorc::LogSink sink, void* user);
}

namespace vorc {

// ---------------------------------------------------------------------------
// ImGui: the draw-data hook. The core library calls ImGui::Render and then
// hands the draw data to the renderer that registered the hook.

typedef void(__cdecl* ImGuiRenderDrawListsFn)(ImDrawData* drawData);

VORC_API void imgui_set_render_draw_lists_fn(ImGuiRenderDrawListsFn fn);
VORC_API ImGuiRenderDrawListsFn imgui_get_render_draw_lists_fn();
// ImGui::Render, then the hook (when set) with ImGui::GetDrawData().
VORC_API void imgui_render();

} // namespace vorc

#include "vorc/geometry.h"
#include "vorc/gpu_program.h"
#include "vorc/gpu_pipeline_state.h"
#include "vorc/font.h"
#include "vorc/texture.h"
#include "vorc/host_objects.h"
#include "vorc/host_ui.h"
