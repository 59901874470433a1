/*
 * Resets a demo's state between launches and ends demo threads while the window thread keeps
 * handling its messages. A launcher asks isIdle, then calls reset and stores the new thread
 * handle. Both stopping functions set stopRequested and go through isIdle, which is the one place
 * that closes an ended thread's handle.
 */
#include "DemoContext.h"

#include <cstring>
#include <new>

DemoVectorArrays::Block* DemoVectorArrays::allocate() {
  if (!m_block) m_block = new (std::nothrow) Block();
  return m_block;
}

void DemoVectorArrays::release() {
  delete m_block;
  m_block = nullptr;
}

DemoPerDemoArea::DemoPerDemoArea()
    : objects(), values(), arrayA(), arrayB(), instanceBatchSize(0) {}

void DemoPerDemoArea::reset() {
  std::memset(objects, 0, sizeof(objects));
  std::memset(values, 0, sizeof(values));
  vector = Halvio_nsp::hvVector4(0.0f, 0.0f, 0.0f, 1.0f);
  list.clear();
  for (auto& v : arrayA) v = Halvio_nsp::hvVector4();
  for (auto& v : arrayB) v = Halvio_nsp::hvVector4();
  arrays.release();
  instanceBatchSize = 0;
}

DemoContext::DemoContext()
    : threadId(0), thread(nullptr), engineId(0), stopRequested(0), finished(0), closing(0),
      hostWindow(nullptr), width(0), height(0), renderWindow(nullptr), scene(nullptr),
      camera(nullptr), font(), msaaSamples(0), scenePrepare(0), eraseSuppress(0), stats() {}

void DemoContext::reset() {
  timer.reset();
  threadId = 0;
  thread = nullptr;
  engineId = 0;
  stopRequested = 0;
  finished = 0;
  closing = 0;
  hostWindow = nullptr;
  width = height = 0;
  renderWindow = scene = camera = nullptr;
  font = Halvio_nsp::hvFont();
  msaaSamples = 0;
  scenePrepare = 0;
  eraseSuppress = 0;
  stats = DemoFrameStats{};
  perDemo.reset();
}

bool DemoContext::isIdle() {
  if (!thread) return true;
  // A timeout of 0 only tests whether the thread has ended.
  if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return false;
  CloseHandle(thread);
  thread = nullptr;
  return true;
}

bool stopDemo(DemoContext* ctx, DWORD waitMs) {
  if (!ctx || !ctx->thread) return false;
  ctx->stopRequested = 1;
  // A closing thread is blocked in SendMessage until this window thread returns from its handler,
  // so waiting for it here would never finish.
  if (ctx->closing) {
    ctx->isIdle();
    return true;
  }
  waitForDemoThreads(ctx, 1, waitMs);
  return true;
}

int waitForDemoThreads(DemoContext* contexts, int count, DWORD timeoutMs) {
  if (!contexts || count <= 0) return 0;
  DWORD start = GetTickCount();
  for (;;) {
    // MsgWaitForMultipleObjects takes one handle fewer than MAXIMUM_WAIT_OBJECTS.
    HANDLE running[MAXIMUM_WAIT_OBJECTS - 1];
    DWORD n = 0;
    for (int i = 0; i < count; ++i) {
      DemoContext& c = contexts[i];
      if (c.isIdle()) continue;
      c.stopRequested = 1;
      if (n < MAXIMUM_WAIT_OBJECTS - 1) running[n++] = c.thread;
    }
    if (n == 0) return 0;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    DWORD waited = GetTickCount() - start;
    if (timeoutMs != INFINITE && waited >= timeoutMs) return static_cast<int>(n);
    DWORD slice = timeoutMs == INFINITE ? INFINITE : timeoutMs - waited;
    DWORD r = MsgWaitForMultipleObjects(n, running, FALSE, slice, QS_ALLINPUT);
    // This result means input, not an ended thread; the queue is emptied before the next wait.
    if (r == WAIT_OBJECT_0 + n) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (r == WAIT_FAILED) {
      // The pause keeps a failing wait from spinning.
      Sleep(10);
    }
  }
}
