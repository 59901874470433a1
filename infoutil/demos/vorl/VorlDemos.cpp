/*
 * Builds a list of Vulkan and OpenGL demos from a fixed catalogue and runs each chosen one in its
 * own window, with a render thread driving the SDK. initVorlDemos must come first, since it
 * readies the SDK and fills the list. Starting by index creates a window thread that pumps
 * messages and starts the render thread; starting by id makes the window on the calling thread.
 * Both threads share the demo's record: the window side sets the stop and resize fields, the
 * render loop polls them. liveThreads counts the threads still using a record, and a demo is
 * neither restarted nor deleted by terminateVorlDemos until they have ended.
 */
#include "vorl/VorlDemos.h"

#include <share.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "VulkanCollector.h"
#include "version.h"
#include "vors/vors.h"

#define SPECTRINE_VERSION_ARGS \
  SPECTRINE_VERSION_MAJOR, SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD, SPECTRINE_VERSION_REVISION

// The columns must keep the order in which formatVorlBenchmarkRow writes its fields; the score
// column holds the frame count.
const char kVorlBenchmarkHeader[] =
    "renderer,api_version,demo_name,width,height,msaa,fullscreen,avg_fps,score,duration_ms\n";
// The 1 taken off is the terminating zero, which fputs does not write.
static_assert(sizeof(kVorlBenchmarkHeader) - 1 == 86, "the result file header is 86 bytes");

namespace {

const char kWindowClass[] = "VORL_WinClass";
const char kResultFile[] = "./_vorl_benchmark_results.csv";
const int kSmallIconId = 170;
// Without the terminating zero: caption buffers have 128 bytes, and snprintf cuts a longer text to
// fit.
const size_t kMaxCaption = 127;

// The pointers refer to string literals, and the scene path is relative to the SDK's application
// directory.
struct CatalogueEntry {
  const char* title;
  const char* id;
  const char* scenePath;
};

// Entries without a scene file are left out of the list, so a position here is not always the
// index that getVorlDemo takes. The Vulkan check depends on the texts: startVorlDemo looks for
// "Vulkan" in the title, startVorlDemoById for "vk_" in the id. Both pick the first nine entries.
const CatalogueEntry kCatalogue[] = {
    {"Vulkan - Shadertoy > Geomechanical", "vk_shadertoy_geomechanical", "vorldemos/vk-shadertoy/main02.xml"},
    {"Vulkan - Shadertoy > Seascape", "vk_shadertoy_seascape", "vorldemos/vk-shadertoy/main01.xml"},
    {"Vulkan - Tessellation v2", "vk_tessellation_v2", "vorldemos/vk-tessellation/main_vk.xml"},
    {"Vulkan - Normal Mapping", "vk_normal_mapping", "vorldemos/vk-normal-mapping/main.xml"},
    {"Vulkan - Phong Lighting", "vk_phong_lighting", "vorldemos/vk-lighting/main.xml"},
    {"Vulkan - Phong Lighting (no OSI)", "vk_phong_lighting2", "vorldemos/vk-lighting/main2.xml"},
    {"Vulkan - PostFX v1", "vk_postfx01", "vorldemos/vk-postfx-v1/main.xml"},
    {"Vulkan - RGB Triangle v2", "vk_triangle_v2", "vorldemos/vk-triangle-v2/main.xml"},
    {"Vulkan - RGB Triangle", "vk_triangle", "vorldemos/vk-triangle/main.xml"},
    {"OpenGL 4.6 - GL_ARB_gl_spirv", "gl46_spirv", "vorldemos/gl46-spirv/main.xml"},
    {"OpenGL 4.3 - Compute Shaders", "gl43_compte_shaders", "vorldemos/gl43-compute-shaders-particles/main.xml"},
    {"OpenGL 4.3 - GL_NV_shader_thread_group", "gl43_nv_shader_thread_group",
     "vorldemos/gl43-nv-shader-thread-group/main.xml"},
    {"OpenGL 4.0 - Tessellation v3", "gl40_tessellation_v3", "vorldemos/gl40-tessellation/main_02.xml"},
    {"OpenGL 4.0 - Tessellation v2", "gl40_tessellation_v2", "vorldemos/vk-tessellation/main_gl4.xml"},
    {"OpenGL 4.0 - Tessellation v1", "gl40_tessellation_v1", "vorldemos/gl40-tessellation/main.xml"},
    {"OpenGL 3.2 - Shadertoy > Seascape", "gl32_shadertoy_seascape", "vorldemos/gl-shadertoy/gl32-seascape.xml"},
    {"OpenGL 3.2 - Phong Lighting (no OSI)", "gl32_phong_lighting", "vorldemos/gl32-lighting/main.xml"},
    {"OpenGL 3.2 - RGB Triangle", "gl32_triangle", "vorldemos/gl32-triangle/main.xml"},
    {"OpenGL 3.2 - Geometry Instancing", "gl32_geometry_instancing", "vorldemos/gl32-geometry-instancing/main.xml"},
    {"OpenGL 3.2 - GS Mesh Exploder", "gl32_gs_mesh_exploder", "vorldemos/gl32-arb-gs-mesh-exploder/main.xml"},
    {"OpenGL 3.2 - Env Sphere Mapping ", "gl32_env_sphere_mapping", "vorldemos/gl32-sphere-mapping/main.xml"},
    {"OpenGL 2.1 - Cell Shading", "gl21_cellshading", "vorldemos/gl21-cell-shading/main.xml"},
    {"OpenGL 2.1 - Shadertoy > Multipass > Alien Corridor", "gl21_shadertoy_mp_alien_corridor",
     "vorldemos/gl-shadertertoy-multipass/gl21-alien-corridor/main.xml"},
    {"OpenGL 2.1 - Shadertoy > Multipass > Rain Forest", "gl21_shadertoy_mp_rainforest",
     "vorldemos/gl-shadertertoy-multipass/gl21-rainforest/main.xml"},
    {"OpenGL 2.1 - Shadertoy > Multipass > Radial Blur", "gl21_shadertoy_mp_radialblur",
     "vorldemos/gl-shadertertoy-multipass/gl21-full-scene-radial-blur/main.xml"},
    {"OpenGL 2.1 - Shadertoy > Multipass > Rhodium", "gl21_shadertoy_mp_rhodium",
     "vorldemos/gl-shadertertoy-multipass/gl21-rhodium-liquid-carbon/main.xml"},
    {"OpenGL 1.1 - RGB Triangle", "gl11_triangle", "vorldemos/gl11-triangle/main.xml"},
};
static_assert(sizeof(kCatalogue) / sizeof(kCatalogue[0]) == 27, "the catalogue has 27 demos");

// Owns its records through plain pointers. Only initVorlDemos adds to it and only
// terminateVorlDemos empties it, so indexes stay valid in between.
std::vector<VorlDemo*> vorlDemoList;
bool gSdkReady = false;
int gPluginHandle = 0;

// A record's window is set only after CreateWindowExA has returned, so messages sent during
// creation find no record and the caller must accept null.
VorlDemo* findDemoByWindow(HWND wnd) {
  for (VorlDemo* d : vorlDemoList)
    if (d->window == wnd) return d;
  return nullptr;
}

// Waits for a thread of a demo for at most kVorlThreadWaitMs; logs when the
// bound is hit. True when the thread has ended.
bool waitForThread(HANDLE thread, const VorlDemo& demo, const char* which) {
  // A thread that was never created counts as ended.
  if (!thread) return true;
  if (WaitForSingleObject(thread, kVorlThreadWaitMs) == WAIT_OBJECT_0) return true;
  gAppLog.print("VORL DEMO - %s: the %s thread did not end within %lu ms", demo.id.c_str(), which,
                static_cast<unsigned long>(kVorlThreadWaitMs));
  return false;
}

void setCaption(VorlDemo* demo, const char* text) {
  // The render thread calls this, while the window's thread may be waiting for the render thread
  // to end and not handling messages. A plain SetWindowText would then leave each waiting for the
  // other; the 100 ms limit prevents that.
  SendMessageTimeoutA(demo->window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 100,
                      nullptr);
}

// ---- the window -------------------------------------------------------------

LRESULT CALLBACK vorlDemoWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  VorlDemo* demo = findDemoByWindow(wnd);
  switch (msg) {
    // A minimised window reports 0 x 0, which the render loop takes as a pause in drawing.
    case WM_SIZE:
      if (demo) {
        // The size first, then the flag the render thread reads first.
        demo->newWidth = LOWORD(lParam);
        demo->newHeight = HIWORD(lParam);
        demo->resizeRequested = 1;
      }
      return 1;
    // A nonzero answer to WM_ERASEBKGND tells Windows that the background is done, so nothing is
    // painted over the rendered frames.
    case WM_CREATE:
    case WM_ERASEBKGND:
    case WM_COMMAND:
      return 1;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostQuitMessage(0);
      return 1;
    // The default handling would destroy the window at once, under a render thread still drawing
    // into it. Posting a quit instead ends the message loop, and the window thread then stops
    // rendering before it destroys the window.
    case WM_CLOSE:
      PostQuitMessage(0);
      return 1;
    case WM_MOUSEMOVE:
      // The casts to short keep the sign: 0xFFF6 is -10, a point left of or above the client area,
      // not 65526.
      vors::event_mouse_move(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      vors::event_mouse_button(1, msg == WM_LBUTTONDOWN, static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam)));
      return 1;
    default:
      return DefWindowProcA(wnd, msg, wParam, lParam);
  }
}

// Must run on the thread that will pump the window's messages, because Windows ties a window to
// the thread that created it. On failure a changed display mode is put back and demo->window stays
// unset.
bool createVorlDemoWindow(VorlDemo* demo) {
  if (demo->fullscreen) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(demo->width);
    mode.dmPelsHeight = static_cast<DWORD>(demo->height);
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
      showErrorBox("Unable to switch to fullscreen mode (%dx%d)! Try with another resolution.", demo->width,
                   demo->height);
      return false;
    }
  }
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = vorlDemoWindowProc;
  wc.hInstance = demo->moduleInstance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIconSm = LoadIconA(demo->moduleInstance, MAKEINTRESOURCEA(kSmallIconId));
  wc.lpszClassName = kWindowClass;
  RegisterClassExA(&wc);  // a class left by an earlier demo is fine

  // A popup has no frame, so AdjustWindowRect leaves its rectangle as it is; the overlapped style
  // adds the borders and the title bar.
  DWORD style = demo->fullscreen ? (WS_POPUP | WS_VISIBLE) : WS_OVERLAPPEDWINDOW;
  RECT rc = {0, 0, demo->width, demo->height};
  // The window has no menu: its client area is exactly the requested size.
  AdjustWindowRect(&rc, style, FALSE);
  int x = demo->fullscreen ? 0 : 20, y = demo->fullscreen ? 0 : 20;
  HWND wnd = CreateWindowExA(0, kWindowClass, "Spectrine", style, x, y, rc.right - rc.left, rc.bottom - rc.top,
                             nullptr, nullptr, demo->moduleInstance, nullptr);
  if (!wnd) {
    // A null mode returns the display to the settings stored in the registry.
    if (demo->fullscreen) ChangeDisplaySettingsA(nullptr, 0);
    return false;
  }
  // Set before the window is shown, so that the messages sent by ShowWindow and UpdateWindow
  // already find the record.
  demo->window = wnd;
  ShowWindow(wnd, SW_SHOWNORMAL);
  UpdateWindow(wnd);
  char caption[kMaxCaption + 1];
  std::snprintf(caption, sizeof(caption), "%s | Spectrine %d.%d.%d.%d (Vorlune SDK)", demo->title.c_str(),
                SPECTRINE_VERSION_ARGS);
  SetWindowTextA(wnd, caption);
  // The WM_QUIT after a benchmark goes to this thread. For a demo started by id that is the thread
  // which called startVorlDemoById.
  demo->windowThreadId = GetCurrentThreadId();
  return true;
}

// Has to run on the thread that created the window, since DestroyWindow fails from another one.
// The handle is cleared last, so messages sent during the destruction still find the record, and a
// second call does nothing.
void destroyVorlDemoWindow(VorlDemo* demo) {
  if (!demo->window) return;
  if (demo->fullscreen) ChangeDisplaySettingsA(nullptr, 0);
  DestroyWindow(demo->window);
  demo->window = nullptr;
}

// ---- the threads ------------------------------------------------------------

void writeVorlBenchmarkResult(const VorlDemo* demo);

// Runs one demo from loading its scene to demo_terminate, all on this thread. The loop ends when
// stop is set, either from outside or by the benchmark itself.
DWORD WINAPI vorlDemoRenderThread(void* param) {
  VorlDemo* demo = static_cast<VorlDemo*>(param);
  demo->running = 1;
  const std::string scene = std::string(vors::get_app_directory()) + demo->scenePath;
  if (!vors::demo_init(scene.c_str(), &demo->window, demo->width, demo->height, demo->msaaLabel.c_str(),
                       demo->vkGpuIndex)) {
    // When the scene does not load, WM_CLOSE makes the window's message loop quit, so the window
    // does not stay open empty.
    demo->running = 0;
    PostMessageA(demo->window, WM_CLOSE, 0, 0);
    InterlockedDecrement(&demo->liveThreads);
    return 0;
  }
  const DWORD self = GetCurrentThreadId();
  // Shares the input state with the main thread; the call after the loop detaches the same pair.
  AttachThreadInput(self, gAppState.mainThreadId, TRUE);
  demo->rendererModel = vors::renderer_get_model();
  demo->apiVersion = vors::renderer_get_opengl_version();
  demo->frameCount = 0;
  vors::timer_reset();
  bool benchmarkEnded = false;
  // Zero turns the benchmark off, and the loop then runs until it is stopped.
  const uint32_t durationMs = static_cast<uint32_t>(gAppState.vorlBenchDurationMs);

  while (!demo->stop) {
    vors::timer_update();
    float dt = vors::timer_get_dt();
    demo->totalTime += dt;
    demo->captionTime += dt;
    if (demo->resizeRequested) {
      vors::demo_resize(demo->newWidth, demo->newHeight);
      demo->width = demo->newWidth;
      demo->height = demo->newHeight;
      demo->resizeRequested = 0;
    }
    // While either side is 0 no frame is drawn, but totalTime keeps growing. A benchmark whose
    // time runs out meanwhile therefore ends on the first frame after the window is restored.
    if (demo->width > 0 && demo->height > 0) {
      vors::demo_frame(dt);
      ++demo->frameCount;
      // The time is added up in seconds: with a duration of 60000, the first frame at or after
      // 60.0 ends the run.
      if (durationMs != 0 && static_cast<uint32_t>(demo->totalTime * 1000.0f) >= durationMs) {
        // Taken here because the result row is written only after demo_terminate.
        demo->avgFps = vors::timer_get_avg_fps();
        demo->stop = 1;
        demo->benchmarkDone = 1;
        demo->quitWindowThread = 1;
        benchmarkEnded = true;
        gAppLog.print("VORL DEMO - benchmark completed");
      } else if (demo->captionTime >= 1.0f) {
        demo->captionTime = 0.0f;
        char caption[kMaxCaption + 1];
        std::snprintf(caption, sizeof(caption), "%s | %dFPS (%.3fms/frame) | Spectrine %d.%d.%d.%d (Vorlune SDK)",
                      demo->title.c_str(), vors::timer_get_fps(), dt * 1000.0f, SPECTRINE_VERSION_ARGS);
        setCaption(demo, caption);
      }
    }
    Sleep(0);
  }

  AttachThreadInput(self, gAppState.mainThreadId, FALSE);
  vors::demo_terminate();
  demo->running = 0;
  if (benchmarkEnded) writeVorlBenchmarkResult(demo);
  // The flag is set only by a finished benchmark. A loop stopped from outside posts nothing, as
  // its stopper deals with the window.
  if (demo->quitWindowThread) PostThreadMessageA(demo->windowThreadId, WM_QUIT, 0, 0);
  InterlockedDecrement(&demo->liveThreads);  // the record is not touched after this
  return 0;
}

// False means either that there was no render thread or that it did not end in time. Callers tell
// the two apart by renderThread, which keeps its handle after a timeout so that a later call can
// wait again.
bool stopVorlDemo(VorlDemo* demo) {
  demo->stop = 1;
  if (!demo->renderThread) return false;
  if (!waitForThread(demo->renderThread, *demo, "render")) return false;
  CloseHandle(demo->renderThread);
  demo->renderThread = nullptr;
  return true;
}

bool startRenderThread(VorlDemo* demo) {
  demo->stop = 0;
  // Counted before the thread exists: a thread that ended quickly could otherwise lower the count
  // first and make a running demo look finished. A failed creation takes the count back.
  InterlockedIncrement(&demo->liveThreads);
  demo->renderThread = CreateThread(nullptr, 0, vorlDemoRenderThread, demo, 0, nullptr);
  if (!demo->renderThread) InterlockedDecrement(&demo->liveThreads);
  return demo->renderThread != nullptr;
}

DWORD WINAPI vorlDemoWindowThread(void* param) {
  VorlDemo* demo = static_cast<VorlDemo*>(param);
  demo->windowThreadId = GetCurrentThreadId();
  if (!createVorlDemoWindow(demo)) {
    InterlockedDecrement(&demo->liveThreads);
    return 0;
  }
  // If the render thread cannot be created, the loop is skipped; renderThread is then null, which
  // lets the window be destroyed below.
  if (startRenderThread(demo)) {
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 for an error, and both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // A render thread that does not end keeps the window it draws into.
  if (stopVorlDemo(demo) || !demo->renderThread) destroyVorlDemoWindow(demo);
  InterlockedDecrement(&demo->liveThreads);  // the record is not touched after this
  return 0;
}

// ---- results ------------------------------------------------------------------

std::string csvField(const std::string& text) {
  // Text without special characters passes unchanged. Otherwise it is quoted and inner quotes are
  // doubled, so a"b,c becomes "a""b,c"; line breaks turn into spaces to keep each result on one
  // line.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return out + "\"";
}

void writeVorlBenchmarkResult(const VorlDemo* demo) {
  if (!gAppState.vorlBenchLogResults) return;
  // The mode r+b opens the file only if it exists and does not empty it, so the header is written
  // just when the file is new.
  FILE* f = std::fopen(kResultFile, "r+b");
  if (!f) {
    f = std::fopen(kResultFile, "wb");
    if (!f) {
      gAppLog.print("unable to open _vorl_benchmark_results.csv");
      return;
    }
    std::fputs(kVorlBenchmarkHeader, f);
  }
  std::fclose(f);
  // Sharing is left open, so another program may have the results open while a row is appended.
  f = _fsopen(kResultFile, "ab", _SH_DENYNO);
  if (!f) {
    gAppLog.print("unable to open _vorl_benchmark_results.csv");
    return;
  }
  std::string row = formatVorlBenchmarkRow(*demo, gAppState.vorlBenchDurationMs);
  std::fprintf(f, "%s\n", row.c_str());
  std::fflush(f);
  std::fclose(f);
}

// ---- the Vulkan check of a start ------------------------------------------------

bool checkVulkanDevice(VorlDemo* demo, int vkGpuIndex) {
  // A negative index and a device without a name are refused alike.
  const char* name = vkGpuIndex >= 0 ? getVulkanDeviceName(vkGpuIndex) : nullptr;
  if (!name) {
    showErrorBox("This demo requires a Vulkan API support.");
    return false;
  }
  // reset leaves this and apiVersion alone, so they survive applySettings; the render thread sets
  // both again once the scene has loaded.
  demo->rendererModel = name;
  if (const char* version = getVulkanDeviceApiVersionText(vkGpuIndex)) demo->apiVersion = version;
  return true;
}

void applySettings(VorlDemo* demo, int width, int height, const char* msaaLabel, uint8_t fullscreen,
                   uint32_t vkGpuIndex) {
  // Comes first because it restores the defaults: a null msaaLabel then leaves "Off". It also
  // zeroes liveThreads, so callers check beforehand that the last run has ended.
  demo->reset();
  if (msaaLabel) demo->msaaLabel = msaaLabel;
  demo->width = width;
  demo->height = height;
  demo->fullscreen = fullscreen;
  demo->vkGpuIndex = vkGpuIndex;
}

// The scene file as the render thread will load it.
bool sceneFileExists(const char* scenePath) {
  const std::string path = std::string(vors::get_app_directory()) + scenePath;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void addVorlDemo(const char* title, const char* id, const char* scenePath) {
  // Demos whose scene file is not installed are dropped silently. gSdkReady has to be set before
  // the catalogue is walked, or nothing would be added.
  if (!scenePath || !*scenePath || !gSdkReady || !sceneFileExists(scenePath)) return;
  VorlDemo* demo = new VorlDemo();
  vorlDemoList.push_back(demo);
  demo->title = title;
  demo->id = id;
  demo->scenePath = scenePath;
}

} // namespace

// ---- VorlDemo -------------------------------------------------------------------

VorlDemo::~VorlDemo() {
  // Closing a handle does not stop its thread, so a record may be deleted only after its threads
  // have ended.
  if (renderThread) CloseHandle(renderThread);
  if (windowThread) CloseHandle(windowThread);
}

void VorlDemo::reset() {
  // Handles of a finished run are closed here, not dropped.
  if (renderThread) CloseHandle(renderThread);
  if (windowThread) CloseHandle(windowThread);
  window = nullptr;
  moduleInstance = GetModuleHandleA(nullptr);
  windowThreadId = 0;
  running = 0;
  liveThreads = 0;
  width = 800;
  height = 600;
  fullscreen = 0;
  renderThread = nullptr;
  windowThread = nullptr;
  stop = 0;
  label = "Vorlune SDK demo";
  resizeRequested = 0;
  newWidth = newHeight = 0;
  msaaLabel = "Off";
  totalTime = captionTime = 0.0f;
  vkGpuIndex = 0;
  benchmarkDone = 0;
  quitWindowThread = 0;
  avgFps = 0;
  frameCount = 0;
}

std::string formatVorlBenchmarkRow(const VorlDemo& demo, int durationMs) {
  // The row must fit kMaxVorlBenchmarkRow. Cutting the finished row could
  // leave a quote open and shift every later column, so the texts are cut
  // (the longest first) and quoted again until it fits.
  std::string texts[] = {demo.rendererModel, demo.apiVersion, demo.id, demo.msaaLabel};
  // The longer text, the tail, needs at most 40 characters: ",yes,", three numbers of up to 11 and
  // two commas.
  char numbers[80];
  std::snprintf(numbers, sizeof(numbers), "%d,%d,", demo.width, demo.height);
  const std::string size = numbers;
  std::snprintf(numbers, sizeof(numbers), ",%s,%d,%d,%d", demo.fullscreen ? "yes" : "no", demo.avgFps,
                demo.frameCount, durationMs);
  const std::string tail = numbers;
  for (;;) {
    std::string row = csvField(texts[0]) + "," + csvField(texts[1]) + "," + csvField(texts[2]) + "," + size +
                      csvField(texts[3]) + tail;
    if (row.size() <= kMaxVorlBenchmarkRow) return row;
    // On equal lengths the earlier text is cut, as only a strictly longer one replaces it.
    std::string* longest = &texts[0];
    for (std::string& t : texts)
      if (t.size() > longest->size()) longest = &t;
    if (longest->empty()) return row;  // the numbers alone never come near the limit
    // Each character cut shortens the row by at least one.
    const size_t excess = row.size() - kMaxVorlBenchmarkRow;
    // A row 10 over the limit cuts a text of 40 to 30. A text no longer than the excess becomes
    // empty, and the next pass cuts another one.
    longest->resize(longest->size() > excess ? longest->size() - excess : 0);
  }
}

// ---- entry points ---------------------------------------------------------------

void vorsLogCallback(const char* text, void*) {
  // The text is passed as an argument, not as the format, so percent signs in it are printed as
  // they are.
  if (text) gAppLog.print("[VORS] - %s", text);
}

bool initVorlDemos() {
  vors::set_host_app_name_and_version("Spectrine", SPECTRINE_VERSION_ARGS);
  // On failure the list gets no demos and gSdkReady stays unset.
  if (!vors::initialize_v2(nullptr, vorsLogCallback, nullptr)) return false;
  const std::string appDir = vors::get_app_directory();
  vors::set_libs_dir((appDir + "vorldemos/libs/").c_str());
  vors::set_plugins_dir((appDir + "vorcplugins/").c_str());
  // A plugin that does not load does not fail the start; terminateVorlDemos unloads only a handle
  // above 0.
  gPluginHandle = vors::load_plugin("plugin_vorc_gpumon_x32.dll");
  gSdkReady = true;
  for (const CatalogueEntry& e : kCatalogue) addVorlDemo(e.title, e.id, e.scenePath);
  return true;
}

// Creates the window on the calling thread, so the caller has to pump messages for it. With
// startVorlDemo a separate thread does this.
bool startVorlDemoById(const char* id, int width, int height, const char* msaaLabel, bool fullscreen,
                       int vkGpuIndex) {
  VorlDemo* demo = nullptr;
  for (VorlDemo* d : vorlDemoList)
    if (id && d->id == id) {
      demo = d;
      break;
    }
  if (!id || !*id || !demo) {
    gAppLog.print("unable to start demo: %s", id ? id : "");
    return false;
  }
  if (demo->liveThreads > 0) return false;  // its last run has not ended yet
  if (demo->id.find("vk_") != std::string::npos && !checkVulkanDevice(demo, vkGpuIndex)) return false;
  applySettings(demo, width, height, msaaLabel, fullscreen ? 1 : 0, static_cast<uint32_t>(vkGpuIndex));
  if (!createVorlDemoWindow(demo)) {
    showErrorBox("Unable to create a 3D window.");
    return false;
  }
  return startRenderThread(demo);
}

// True means only that the window thread was created. A failure to open the window or load the
// scene comes later and does not reach the caller.
bool startVorlDemo(int index, int width, int height, const char* msaaLabel, uint8_t fullscreen,
                   uint32_t vkGpuIndex) {
  VorlDemo* demo = getVorlDemo(index);
  if (!demo || demo->liveThreads > 0) return false;
  // The cast turns 4294967295 into -1, which checkVulkanDevice refuses.
  if (demo->title.find("Vulkan") != std::string::npos &&
      !checkVulkanDevice(demo, static_cast<int>(vkGpuIndex)))
    return false;
  applySettings(demo, width, height, msaaLabel, fullscreen, vkGpuIndex);
  InterlockedIncrement(&demo->liveThreads);
  demo->windowThread = CreateThread(nullptr, 0, vorlDemoWindowThread, demo, 0, nullptr);
  if (!demo->windowThread) InterlockedDecrement(&demo->liveThreads);
  return demo->windowThread != nullptr;
}

bool isVorlDemoRunning() {
  // liveThreads also covers the time before a new render thread sets running and the time after it
  // clears it.
  for (const VorlDemo* d : vorlDemoList)
    if (d->running || d->liveThreads > 0) return true;
  return false;
}

int getVorlDemoCount() { return static_cast<int>(vorlDemoList.size()); }

VorlDemo* getVorlDemo(int index) {
  if (index < 0 || index >= getVorlDemoCount()) return nullptr;
  // The list keeps ownership; the pointer must not be used after terminateVorlDemos.
  return vorlDemoList[static_cast<size_t>(index)];
}

bool terminateVorlDemos() {
  for (VorlDemo* demo : vorlDemoList) {
    bool ended = true;
    // Set before any message is posted, so the render loop can finish while the window thread is
    // still reaching its own stop.
    demo->stop = 1;
    if (demo->windowThread) {
      // The window belongs to that thread: ask it to close the window, and
      // it stops the render thread and destroys the window itself.
      if (demo->window)
        PostMessageA(demo->window, WM_CLOSE, 0, 0);
      else
        PostThreadMessageA(demo->windowThreadId, WM_QUIT, 0, 0);
      // A window thread from a finished run has already ended, and the wait then returns at once.
      ended = waitForThread(demo->windowThread, *demo, "window");
    } else {
      ended = !demo->renderThread || stopVorlDemo(demo);
      if (ended && demo->window) {
        // Only the creating thread can destroy the window; from another thread a close request is
        // all that can be sent.
        if (demo->windowThreadId == GetCurrentThreadId())
          destroyVorlDemoWindow(demo);
        else
          PostMessageA(demo->window, WM_CLOSE, 0, 0);
      }
    }
    // A thread that is still running uses its record: it is left alone.
    if (ended) delete demo;
  }
  // Also drops the records left alive for threads that did not end; their windows no longer find a
  // record from here on.
  vorlDemoList.clear();
  if (gSdkReady) {
    if (gPluginHandle > 0) vors::unload_plugin(gPluginHandle);
    gPluginHandle = 0;
    gSdkReady = false;
    vors::terminate();
  }
  return false;
}
