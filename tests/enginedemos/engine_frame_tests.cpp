// The engine demo frame in the test's own process: two demos running at once
// each with its own engine objects, and the affinity masks of successive runs.

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "AppState.h"
#include "DemoLaunch.h"
#include "Probelux.h"
#include "TestDriver.h"
#include "demos/DemoContext.h"
#include "demos/engine/EngineDemoFrame.h"
#include "demos/engine/GeometryInstancingScene.h"
#include "demos/engine/HdrDofScene.h"
#include "demos/engine/PointSpriteScene.h"
#include "demos/engine/SoftShadowScene.h"
#include "halvrend/Halvio.h"
#include "vors/vors.h"

namespace {

TEST(EngineDemoFrame, AffinityMasksCountUpFromOneAndWrap) {
  const struct {
    long runs;
    int cpus;
    DWORD_PTR mask;
  } cases[] = {{0, 4, 1}, {1, 4, 2}, {3, 4, 4}, {4, 4, 1}, {5, 1, 1}, {2, 0, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(engineDemoAffinityMask(c.runs, c.cpus), c.mask) << c.runs << " runs on " << c.cpus;
}

TEST(EngineDemoFrame, EveryEngineRowHasItsDemoAndOthersHaveNone) {
  const int rows[] = {kRowFurryCube,          kRowHdrDof,     kRowGeometryInstancing, kRowSoftShadows,
                      kRowPointSprite,        kRowVertexTextureFetch, kRowToonShading, kRowSimpleTorus};
  for (int row : rows) {
    const EngineDemo* d = findEngineDemo(row);
    ASSERT_NE(d, nullptr) << row;
    EXPECT_EQ(d->row, row);
  }
  EXPECT_EQ(findEngineDemo(GL_DEMO_TRIANGLE), nullptr);
  EXPECT_FALSE(findEngineDemo(kRowSimpleTorus)->setsAffinity) << "the simple mesh demo is not counted";
}

// Dispatches this thread's messages until every thread has ended, calling
// watch between rounds.
template <class F> bool pumpUntilEnded(std::vector<HANDLE> threads, DWORD timeoutMs, F watch) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    // (Waiting for all handles and input at once would also wait for input.)
    if (WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 0) == WAIT_OBJECT_0)
      return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    watch();
  }
  return false;
}

TEST(EngineDemoFrame, TwoDemosAtOnceFinishWithTheirRowsAndDistinctEngineNames) {
  ASSERT_TRUE(initAppDefaults());
  gAppState.hInstance = GetModuleHandleA(nullptr);
  gAppState.benchLogResults = 1;
  gAppState.benchDurationMs = 2000;
  gAppState.demoWindowWidth = 320;
  gAppState.demoWindowHeight = 240;
  const std::string path = std::string(vors::get_app_directory()) + "bench_result.csv";
  DeleteFileA(path.c_str());
  // The demos' checks read the monitoring library, started as the program
  // starts it.
  ASSERT_TRUE(Probelux::getInstance()->startupEx(1, 0, 0, 32, 32, 4, 6, true));

  const long runsBefore = gAppState.engineDemoRuns;
  DemoContext& toon = gAppState.demoContexts[DEMO_GL2_TOON_SHADING];
  DemoContext& torus = gAppState.demoContexts[DEMO_GL2_SIMPLE_TORUS];
  ASSERT_TRUE(startGLDemo(nullptr, &toon, GL_DEMO_TOON_SHADING, toonShadingDemoThread,
                          &gAppState.demoHostWindows[DEMO_GL2_TOON_SHADING], false));
  ASSERT_TRUE(startGLDemo(nullptr, &torus, GL_DEMO_SIMPLE_TORUS, simpleTorusDemoThread,
                          &gAppState.demoHostWindows[DEMO_GL2_SIMPLE_TORUS], false));
  EXPECT_NE(toon.engineId, torus.engineId);

  // The names of both render windows while both run, read under the lock the
  // demos draw under; only tried, as a demo holding it may be sending this
  // thread a message.
  std::set<std::string> names;
  auto watch = [&]() {
    bool held = false;
    for (DWORD start = GetTickCount(); !held && GetTickCount() - start < 50; SwitchToThread())
      held = TryEnterCriticalSection(&gAppState.demoLock) != FALSE;
    if (!held) return;
    for (DemoContext* c : {&toon, &torus})
      if (c->renderWindow && !c->finished)
        names.insert(static_cast<Halvio_nsp::hvRenderWindow*>(c->renderWindow)->getName());
    LeaveCriticalSection(&gAppState.demoLock);
  };
  ASSERT_TRUE(pumpUntilEnded({toon.thread, torus.thread}, 60000, watch));
  EXPECT_EQ(names, (std::set<std::string>{"Scene_" + std::to_string(toon.engineId),
                                          "Scene_" + std::to_string(torus.engineId)}));
  EXPECT_EQ(toon.finished, 1);
  EXPECT_EQ(torus.finished, 1);
  EXPECT_EQ(toon.renderWindow, nullptr) << "torn down";
  EXPECT_EQ(torus.renderWindow, nullptr);
  EXPECT_EQ(gAppState.engineDemoRuns, runsBefore + 1) << "only the cel-shading run counts";
  EXPECT_EQ(Halvio_nsp::Halvio::getInstance()->getRenderWindowCount(), 0);

  const auto lines = testdrv::splitLines(testdrv::readFile(path));
  ASSERT_EQ(lines.size(), 3u) << testdrv::readFile(path);
  std::set<std::string> tests;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t a = [&] {
      size_t p = 0;
      for (int k = 0; k < 7; ++k) p = lines[i].find(',', p) + 1;
      return p;
    }();
    tests.insert(lines[i].substr(a, lines[i].find(',', a) - a));
  }
  EXPECT_EQ(tests, (std::set<std::string>{"GL_ToonShading", "GL_SimpleTorus"}));
  for (DemoContext* c : {&toon, &torus}) {
    CloseHandle(c->thread);
    c->thread = nullptr;
  }
  DeleteFileA(path.c_str());
  Halvio_nsp::Halvio::getInstance()->shutdown(nullptr);
  gAppState.engineStarted = 0;
  Probelux::getInstance()->shutdown();
}

// On a driver without OpenGL 2.0 (Mesa told to offer 1.3; the ctest entry
// engine_frame_tests_old_driver sets it) the fur demo shows its message
// before any engine call: the engine is not even started, no render window
// is made and no row is written.
TEST(OldDriverFrame, AnOpenGL2DemoTellsWhatIsMissingBeforeTheEngineStarts) {
  char version[16] = {};
  if (!GetEnvironmentVariableA("MESA_GL_VERSION_OVERRIDE", version, sizeof(version)) || version[0] != '1')
    GTEST_SKIP() << "needs Mesa told to offer OpenGL 1.x (engine_frame_tests_old_driver)";
  ASSERT_TRUE(initAppDefaults());
  gAppState.hInstance = GetModuleHandleA(nullptr);
  gAppState.benchLogResults = 1;
  gAppState.benchDurationMs = 2000;
  const std::string path = std::string(vors::get_app_directory()) + "bench_result.csv";
  DeleteFileA(path.c_str());
  ASSERT_TRUE(Probelux::getInstance()->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  ASSERT_EQ(Probelux::getInstance()->getOpenGLMajorVersion(), 1);

  DemoContext& fur = gAppState.demoContexts[DEMO_GL2_FURRY_CUBE];
  ASSERT_TRUE(startGLDemo(nullptr, &fur, GL_DEMO_FURRY_CUBE, furryCubeDemoThread,
                          &gAppState.demoHostWindows[DEMO_GL2_FURRY_CUBE], false));
  std::string message;
  auto closeBox = [&]() {
    if (HWND box = testdrv::findMessageBox(GetCurrentProcessId(), "Spectrine Error")) {
      message = testdrv::controlText(box, 0xFFFF);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
  };
  ASSERT_TRUE(pumpUntilEnded({fur.thread}, 30000, closeBox));
  EXPECT_EQ(message, "Fur demo requires the support of OpenGL 2.0.");
  EXPECT_FALSE(Halvio_nsp::Halvio::getInstance()->isStarted()) << "no engine call before the checks";
  EXPECT_EQ(gAppState.engineStarted, 0);
  EXPECT_EQ(Halvio_nsp::Halvio::getInstance()->getRenderWindowCount(), 0);
  EXPECT_EQ(fur.renderWindow, nullptr);
  EXPECT_EQ(fur.finished, 0);
  EXPECT_FALSE(testdrv::fileExists(path)) << testdrv::readFile(path);
  CloseHandle(fur.thread);
  fur.thread = nullptr;
  Probelux::getInstance()->shutdown();
}

}  // namespace
