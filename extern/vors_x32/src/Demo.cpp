// The demo operations: one scene at a time, loaded from its file, drawn by
// the renderer it names into the host's window, on the thread that called
// demo_init.

#include <windows.h>

#include <cstring>
#include <memory>

#include "PointerInput.h"
#include "SceneFile.h"
#include "SceneRenderer.h"
#include "SdkInternal.h"
#include "vors/vors.h"

namespace vors {

namespace {

struct RunningDemo {
  std::unique_ptr<SceneRenderer> renderer;
  DWORD threadId = 0;
  std::string model, apiVersion;
};

// Claimed by demo_init, given back by demo_terminate; only the owning thread
// touches gDemo in between.
volatile LONG gDemoClaimed = 0;
RunningDemo gDemo;

// The mouse over the demo's window, from the window's thread.
PointerInput gPointer;

bool onDemoThread() { return gDemo.renderer && gDemo.threadId == GetCurrentThreadId(); }

} // namespace

int msaaSamples(const char* label) {
  if (!label) return 0;
  int samples = 0;
  for (const char* p = label; *p >= '0' && *p <= '9' && samples < 64; ++p) samples = samples * 10 + (*p - '0');
  return (samples == 2 || samples == 4 || samples == 8 || samples == 16) ? samples : 0;
}

bool demo_init(const char* scene_path, void* window, int width, int height, const char* msaa,
               unsigned int gpu_index) {
  if (!is_initialized()) return false;
  if (InterlockedCompareExchange(&gDemoClaimed, 1, 0) != 0) {
    sdkLog("demo_init: another demo is running");
    return false;
  }
  const char* path = scene_path ? scene_path : "";
  HWND hwnd = window ? *static_cast<HWND*>(window) : nullptr;
  SceneDesc scene;
  std::string error;
  SceneRenderer* renderer = nullptr;
  gPointer.clear();  // nothing of an earlier demo's window
  if (!loadSceneFile(path, scene, error)) {
    error = "scene " + std::string(path) + ": " + error;
  } else if (scene.renderer == "vk") {
    renderer = createVkRenderer(scene, hwnd, width, height, gpu_index, error);
  } else {
    renderer = createGlRenderer(scene, hwnd, width, height, msaaSamples(msaa), error);
  }
  if (!renderer) {
    sdkLog("demo_init refused %s: %s", path, error.c_str());
    InterlockedExchange(&gDemoClaimed, 0);
    return false;
  }
  gDemo.renderer.reset(renderer);
  gDemo.threadId = GetCurrentThreadId();
  sdkLog("demo %s started (%s renderer, effect %s, %dx%d, MSAA %s): %s, %s", path, scene.renderer.c_str(),
         scene.effect.c_str(), width, height, msaa ? msaa : "Off", renderer->model.c_str(),
         renderer->apiVersion.c_str());
  return true;
}

void demo_resize(int width, int height) {
  if (onDemoThread()) gDemo.renderer->resize(width, height);
}

void demo_frame(float dt) {
  if (onDemoThread()) gDemo.renderer->frame(dt);
}

void demo_terminate() {
  if (!onDemoThread()) return;
  gDemo.renderer.reset();
  gDemo.threadId = 0;
  sdkLog("demo terminated");
  InterlockedExchange(&gDemoClaimed, 0);
}

const char* renderer_get_model() { return gDemo.renderer ? gDemo.renderer->model.c_str() : ""; }

const char* renderer_get_opengl_version() { return gDemo.renderer ? gDemo.renderer->apiVersion.c_str() : ""; }

// Input arrives on the window's thread; the demo reads it on its own.
void event_mouse_move(int x, int y) { gPointer.move(x, y); }

void event_mouse_button(int button, bool pressed, int x, int y) {
  if (button == 1) gPointer.button(pressed, x, y);
}

PointerState nextPointerState() { return gPointer.next(); }

void endDemoAtTerminate() {
  // A demo left running belongs to its thread and its context to that
  // thread: it cannot be released from here.
  if (gDemoClaimed) sdkLog("a demo is still set up while the SDK terminates");
}

} // namespace vors
