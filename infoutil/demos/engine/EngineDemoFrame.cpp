/*
 * Runs an engine demo from start to end on its own thread: set-up, frame loop, result row,
 * teardown and thread end. A row of kEngineDemos drives the run, its function pointers supplying
 * the demo's own scene work. demoLock is held for set-up, for the drawing of each frame and for
 * teardown, but not for animation, scene updates, sleeping, error boxes or the result row, so
 * running demos take turns on the one engine. A failed set-up skips the loop and the result, yet
 * still goes through teardown and finishDemoThread.
 */
#include "EngineDemoFrame.h"

#include <cstdio>
#include <cstring>

#include "AppState.h"
#include "AppUtils.h"
#include "BenchmarkResult.h"
#include "DemoDrawableSize.h"
#include "DemoLaunch.h"
#include "EngineDemoChecks.h"
#include "EngineDemoCommon.h"
#include "GLCaps.h"
#include "GeometryInstancingScene.h"
#include "HdrDofScene.h"
#include "PointSpriteScene.h"
#include "RenderWindow.h"
#include "SoftShadowScene.h"
#include "demos/DemoContext.h"
#include "halvrend/Halvio.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"

using namespace Halvio_nsp;

namespace {

const size_t kErrorSize = 1024;

// The lock is held across the whole set-up and every frame's drawing; an
// error box is only ever shown after it has been released, so a box waiting
// for the user never holds up the other running demos.
class DemoLockGuard {
public:
  DemoLockGuard() { EnterCriticalSection(&gAppState.demoLock); }
  ~DemoLockGuard() { release(); }
  void release() {
    // held_ makes the destructor do nothing after an early release; leaving a critical section the
    // thread does not own can block other threads for good.
    if (held_) LeaveCriticalSection(&gAppState.demoLock);
    held_ = false;
  }

private:
  bool held_ = true;
};

// Rows are found by their row number, so their order here is free. A null animate or release is
// skipped, but setUp and draw are called without a test and must be present. The lambdas drop the
// total running time for scenes whose draw takes only the frame time.
const EngineDemo kEngineDemos[] = {
    {kRowFurryCube, "GL_Furry_Cube", true, true, true, false, furryCubeSceneSetup, nullptr,
     [](DemoContext& ctx, float dt, float) { furryCubeSceneDraw(ctx, dt); }, furryCubeSceneRelease},
    {kRowHdrDof, "GL_HDR_DoF", true, false, true, false, hdrDofSceneSetup, hdrDofSceneAnimate,
     [](DemoContext& ctx, float dt, float) { hdrDofSceneDraw(ctx, dt); }, hdrDofSceneRelease},
    {kRowGeometryInstancing, "GL_GeometryInstancing", true, true, true, false, geometryInstancingDemoSetup,
     geometryInstancingSceneAnimate, [](DemoContext& ctx, float dt, float) { geometryInstancingSceneDraw(ctx, dt); },
     nullptr},
    {kRowSoftShadows, "GL_SoftShadows", true, false, false, false, softShadowsSceneSetup, softShadowsSceneAnimate,
     [](DemoContext& ctx, float dt, float) { softShadowsSceneDraw(ctx, dt); }, releaseSoftShadowsDemo},
    {kRowPointSprite, "GL_PointSprite", true, false, false, false, pointSpriteSceneSetup, pointSpriteSceneAnimate,
     [](DemoContext& ctx, float dt, float) { pointSpriteSceneDraw(ctx, dt); }, pointSpriteSceneRelease},
    {kRowVertexTextureFetch, "GL_VertexTextureFetch", true, false, false, true, vertexTextureFetchSceneSetup, nullptr,
     vertexTextureFetchSceneDraw, nullptr},
    {kRowToonShading, "GL_ToonShading", true, false, false, false, toonShadingSceneSetup, nullptr, toonShadingSceneDraw,
     nullptr},
    {kRowSimpleTorus, "GL_SimpleTorus", false, false, false, false, simpleTorusSceneSetup, simpleTorusSceneAnimate,
     [](DemoContext& ctx, float dt, float) { simpleTorusSceneDraw(ctx, dt); }, nullptr},
};

// The demo's own release comes first, because releaseEngineDemo destroys the scene and window that
// its objects belong to. It also runs when setUp failed halfway or was not reached after the
// window was made, so a release function must cope with objects that do not exist.
void teardown(DemoContext* ctx, const EngineDemo& demo) {
  if (ctx->renderWindow) {
    Halvio::getInstance()->setCurrentRenderWindow(static_cast<hvRenderWindow*>(ctx->renderWindow));
    if (demo.release) demo.release(*ctx);
  }
  releaseEngineDemo(*ctx);
}

// The set-up under the lock: the demo's checks, engine start, render window,
// the demo's scene, logo, font and title. False with error set when the demo
// cannot run (an empty error: nothing to tell); a warning may be left in
// error on success.
bool setUpEngineDemo(DemoContext* ctx, const EngineDemo& demo, char* error, size_t errorSize) {
  // Cleared first because the caller tests error[0] after a successful set-up too.
  error[0] = '\0';
  // Before any engine call: a demo the implementation cannot run makes no
  // window.
  const EngineDemoFeatures& features = libraryEngineDemoFeatures();
  if (const char* missing = engineDemoFailedCheck(demo.row, features)) {
    snprintf(error, errorSize, "%s", missing);
    return false;
  }
  if (ctx->renderWindow) return false;
  RECT client = {};
  GetClientRect(ctx->hostWindow, &client);
  ctx->width = client.right - client.left;
  ctx->height = client.bottom - client.top;

  Halvio* engine = Halvio::getInstance();
  // The flag is tested and set under demoLock, so two demo threads cannot both start the engine.
  // After a failed start it stays 0 and the next demo tries again.
  if (!gAppState.engineStarted) {
    if (!engine->startup(gAppState.engineGLMajor, gAppState.engineGLMinor, nullptr)) {
      snprintf(error, errorSize, "3D engine startup failed.");
      return false;
    }
    gAppState.engineStarted = 1;
  }
  hvRenderWindow* window =
      engine->createRenderWindow(ctx->hostWindow, ctx->width, ctx->height, 32, 24, 8, ctx->msaaSamples, 2, 0, 1);
  if (!window) {
    snprintf(error, errorSize, "could not create a render window.");
    return false;
  }
  // Stored before the steps that can still fail, since teardown finds the window only through this
  // field.
  ctx->renderWindow = window;
  if (!demoWindowDrawable(ctx->width, ctx->height, error, errorSize)) return false;
  char name[64];
  snprintf(name, sizeof(name), "Scene_%d", ctx->engineId);
  window->setName(name);

  // The version of the context the demo draws with.
  int major = 1, minor = 0;
  // An unreadable version counts as 1.0, which makes the major >= 2 entry of env false.
  if (!getOpenGLVersion(&major, &minor)) major = 1, minor = 0;
  const EngineDemoEnv env = {gAppState.moduleFolder, major >= 2, features.feature(GLFeatureVertexBufferObject),
                             features.feature(GLFeatureMultitexture)};
  if (!demo.setUp(*ctx, env, error, errorSize)) return false;

  createEngineLogoHud(*ctx);  // a logo that does not load is simply not shown
  createEngineOverlayFont(*ctx);
  ctx->scenePrepare = 1;
  const DemoInfo* info = launchedDemoInfo(ctx);
  char title[512];
  snprintf(title, sizeof(title), "%s - %s - [ThreadID=%d]", "Spectrine", info ? info->name : "",
           static_cast<int>(GetCurrentThreadId()));
  SetWindowTextA(ctx->hostWindow, title);
  ctx->eraseSuppress = 1;
  return true;
}

// Readings of one run are subtracted from each other, so they must all come from the same clock.
// restart affects the tick clock only; runEngineDemo resets the counter clock itself.
int32_t readClock(DemoContext* ctx, const EngineDemo& demo, bool restart = false) {
  return demo.tickClock ? ctx->timer.getTickElapsedMs(restart) : ctx->timer.getElapsedMs();
}

}  // namespace

// The result points into the constant table, so it stays valid while the program runs; it is null
// for a row that has no engine demo.
const EngineDemo* findEngineDemo(int row) {
  for (const EngineDemo& d : kEngineDemos)
    if (d.row == row) return &d;
  return nullptr;
}

DWORD_PTR engineDemoAffinityMask(long runs, int cpuCount) {
  if (cpuCount < 1) cpuCount = 1;
  return static_cast<DWORD_PTR>(runs % cpuCount) + 1;
}

DWORD runEngineDemo(DemoContext* ctx, const EngineDemo& demo) {
  char error[kErrorSize];
  DemoLockGuard lock;
  if (demo.setsAffinity) {
    SetThreadAffinityMask(GetCurrentThread(), engineDemoAffinityMask(gAppState.engineDemoRuns, gAppState.cpuCount));
    InterlockedIncrement(&gAppState.engineDemoRuns);
  }
  const bool ready = setUpEngineDemo(ctx, demo, error, sizeof(error));
  // A set-up that failed writes no result row: nothing was measured.
  if (!ready) teardown(ctx, demo);
  lock.release();
  if (error[0]) showErrorBox("%s", error);
  if (!ready) {
    // A demo that could not start leaves the program open, even when closing at the end of a demo
    // is set.
    finishDemoThread(ctx, false);
    return 0;
  }
  if (demo.yieldAfterSetUp) Sleep(0);

  DemoFrameStats& stats = ctx->stats;
  const uint32_t duration = static_cast<uint32_t>(gAppState.benchDurationMs);
  // The clock starts only now, so time spent on set-up or on a warning box counts neither in the
  // first frame nor towards the benchmark duration.
  if (!demo.tickClock) ctx->timer.reset();
  stats.begin(readClock(ctx, demo, true));
  int32_t previous = stats.lastFrameMs;
  hvRenderWindow* window = static_cast<hvRenderWindow*>(ctx->renderWindow);
  hvScene* scene = static_cast<hvScene*>(ctx->scene);
  char extra[128];
  while (!ctx->stopRequested) {
    if (!stats.beginFrame(readClock(ctx, demo), duration)) break;
    // beginFrame has just moved lastFrameMs to the new reading: with previous at 1000 and a
    // reading of 1016, dt is 0.016 seconds.
    const float dt = static_cast<float>(stats.lastFrameMs - previous) * 0.001f;
    previous = stats.lastFrameMs;
    if (demo.animate) demo.animate(*ctx, dt);
    scene->update(dt);
    {
      DemoLockGuard frameLock;
      Halvio* engine = Halvio::getInstance();
      // Another demo may have made its own window current since the last frame, so this is set
      // again under each lock.
      engine->setCurrentRenderWindow(window);
      demo.draw(*ctx, dt, static_cast<float>(stats.elapsedMs) * 0.001f);
      drawEngineLogoHud(*ctx, dt);
      const bool hasExtra = engineDemoExtraLine(*ctx, demo.row, extra, sizeof(extra));
      // The frame count and FPS shown do not include this frame yet; stats.endFrame adds it after
      // the image is presented.
      drawEngineOverlay(*ctx, gAppState.primaryAdapterName, demo.greenOverlay, hasExtra ? extra : nullptr);
      hvRenderer::getInstance()->endFrame();
      engine->displayCurrentRenderWindow();
    }
    stats.endFrame();
    // The lock is already free here, so other demos can draw during the pause; a value of 0 still
    // offers the rest of the time slice to ready threads.
    Sleep(static_cast<DWORD>(gAppState.demoFrameSleepMs));
  }

  // Without the lock: the demo's context is still current on this thread for
  // the row's sample count.
  writeBenchmarkResult(ctx, demo.resultName);
  {
    DemoLockGuard endLock;
    ctx->finished = 1;
    teardown(ctx, demo);
  }
  // This closes the host window, so it comes after teardown has destroyed the render window made
  // on it.
  finishDemoThread(ctx, gAppState.closeAppAtEndOfDemo != 0);
  return 0;
}

namespace {

// The lookup is used without a null test, so a row passed by a thread routine below must be
// present in kEngineDemos.
DWORD runRow(LPVOID ctx, int row) { return runEngineDemo(static_cast<DemoContext*>(ctx), *findEngineDemo(row)); }

}  // namespace

DWORD WINAPI furryCubeDemoThread(LPVOID ctx) { return runRow(ctx, kRowFurryCube); }
DWORD WINAPI softShadowsDemoThread(LPVOID ctx) { return runRow(ctx, kRowSoftShadows); }
DWORD WINAPI hdrDofDemoThread(LPVOID ctx) { return runRow(ctx, kRowHdrDof); }
DWORD WINAPI vertexTextureFetchDemoThread(LPVOID ctx) { return runRow(ctx, kRowVertexTextureFetch); }
DWORD WINAPI toonShadingDemoThread(LPVOID ctx) { return runRow(ctx, kRowToonShading); }
DWORD WINAPI simpleTorusDemoThread(LPVOID ctx) { return runRow(ctx, kRowSimpleTorus); }
DWORD WINAPI geometryInstancingDemoThread(LPVOID ctx) { return runRow(ctx, kRowGeometryInstancing); }
DWORD WINAPI pointSpriteDemoThread(LPVOID ctx) { return runRow(ctx, kRowPointSprite); }
