// The scene-engine demo runner in-process, started the way the "3D Demos"
// page starts it: the catalogue as listed, a demo on a window thread of its
// own, a zero-height window that stops drawing, and shut-down that has the
// window's own thread close it.

#include <gtest/gtest.h>

#include <windows.h>

#include "AppState.h"
#include "demos/vorl/VorlDemos.h"

namespace {

// Polls cond every 20 ms for at most timeoutMs, pumping this thread's
// messages (the render thread attaches its input to this thread).
template <class Cond>
bool waitFor(Cond cond, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - start > timeoutMs) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  return true;
}

class VorlRunner : public ::testing::Test {
protected:
  void SetUp() override {
    gAppState.mainThreadId = GetCurrentThreadId();
    gAppState.vorlBenchDurationMs = 0;
    ASSERT_TRUE(initVorlDemos());
  }
  void TearDown() override { terminateVorlDemos(); }

  static int indexOf(const char* id) {
    for (int i = 0; i < getVorlDemoCount(); ++i)
      if (getVorlDemo(i)->id == id) return i;
    return -1;
  }
};

TEST_F(VorlRunner, CatalogueListsEveryInstalledSceneInOrder) {
  ASSERT_EQ(getVorlDemoCount(), 27);
  EXPECT_EQ(getVorlDemo(0)->id, "vk_shadertoy_geomechanical");
  EXPECT_EQ(getVorlDemo(8)->id, "vk_triangle");
  EXPECT_EQ(getVorlDemo(20)->title, "OpenGL 3.2 - Env Sphere Mapping ");
  EXPECT_EQ(getVorlDemo(26)->id, "gl11_triangle");
  EXPECT_EQ(getVorlDemo(26)->label, "Vorlune SDK demo");
  EXPECT_EQ(getVorlDemo(26)->msaaLabel, "Off");
  EXPECT_EQ(getVorlDemo(27), nullptr);
  EXPECT_EQ(getVorlDemo(-1), nullptr);
  EXPECT_FALSE(startVorlDemo(27, 320, 240, nullptr, 0, 0));
  EXPECT_FALSE(isVorlDemoRunning());
}

TEST_F(VorlRunner, PageStartDrawsOnItsOwnThreadsAndShutdownHasThatThreadCloseTheWindow) {
  const int index = indexOf("gl32_triangle");
  ASSERT_GE(index, 0);
  VorlDemo* demo = getVorlDemo(index);
  ASSERT_TRUE(startVorlDemo(index, 320, 240, "Off", 0, 0));
  ASSERT_TRUE(waitFor([&] { return demo->running && demo->frameCount > 5; }, 30000)) << "no frames drawn";
  EXPECT_TRUE(isVorlDemoRunning());
  HWND wnd = demo->window;
  ASSERT_NE(wnd, nullptr);
  EXPECT_NE(demo->windowThreadId, GetCurrentThreadId());
  EXPECT_EQ(GetWindowThreadProcessId(wnd, nullptr), demo->windowThreadId);
  EXPECT_EQ(demo->width, 320);
  EXPECT_EQ(demo->height, 240);
  EXPECT_NE(demo->rendererModel, "");

  // A window without height draws nothing until it has a size again.
  PostMessageA(wnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 0));
  ASSERT_TRUE(waitFor([&] { return demo->height == 0; }, 5000));
  Sleep(100);
  int frozen = demo->frameCount;
  Sleep(400);
  EXPECT_EQ(demo->frameCount, frozen) << "frames counted at zero height";
  PostMessageA(wnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  EXPECT_TRUE(waitFor([&] { return demo->frameCount > frozen + 3; }, 10000));
  EXPECT_EQ(demo->width, 300);

  DWORD start = GetTickCount();
  terminateVorlDemos();
  EXPECT_LT(GetTickCount() - start, kVorlThreadWaitMs) << "shut-down waited out its bound";
  EXPECT_FALSE(IsWindow(wnd)) << "the window thread destroys its window";
  EXPECT_EQ(getVorlDemoCount(), 0);
}

TEST_F(VorlRunner, ClosingTheWindowEndsTheDemoAndItCanStartAgain) {
  const int index = indexOf("gl11_triangle");
  ASSERT_GE(index, 0);
  VorlDemo* demo = getVorlDemo(index);
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(startVorlDemo(index, 200, 150, "Off", 0, 0)) << run;
    ASSERT_TRUE(waitFor([&] { return demo->running && demo->frameCount > 0 && demo->window; }, 30000)) << run;
    HWND wnd = demo->window;
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(demo->windowThread, 20000), WAIT_OBJECT_0) << run;
    EXPECT_FALSE(demo->running);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(demo->renderThread, nullptr) << "the render thread's handle is closed when it ends";
    EXPECT_EQ(demo->benchmarkDone, 0);
  }
}

TEST_F(VorlRunner, ARunCountsAsRunningFromItsStartUntilBothThreadsAreDone) {
  const int index = indexOf("gl11_triangle");
  ASSERT_GE(index, 0);
  VorlDemo* demo = getVorlDemo(index);
  ASSERT_TRUE(startVorlDemo(index, 200, 150, "Off", 0, 0));
  // Before its threads have made the window or drawn anything.
  EXPECT_TRUE(isVorlDemoRunning()) << "running from the start";
  EXPECT_FALSE(startVorlDemo(index, 200, 150, "Off", 0, 0)) << "a second start resets a live record";
  ASSERT_TRUE(waitFor([&] { return demo->running && demo->frameCount > 0 && demo->window; }, 30000));

  HWND wnd = demo->window;
  HANDLE windowThread = demo->windowThread;
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  const DWORD start = GetTickCount();
  while (isVorlDemoRunning()) ASSERT_LT(GetTickCount() - start, 20000u) << "the run never ends";
  // Over means over: the window thread has destroyed its window and closed
  // the render thread's handle, and touches the record no more.
  EXPECT_FALSE(IsWindow(wnd)) << "the window thread still works";
  EXPECT_EQ(demo->renderThread, nullptr) << "the window thread still works";
  EXPECT_EQ(WaitForSingleObject(windowThread, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(startVorlDemo(index, 200, 150, "Off", 0, 0)) << "and it can start again";
  ASSERT_TRUE(waitFor([&] { return demo->frameCount > 0; }, 30000));
}

} // namespace
