#pragma once
// The state record of one built-in demo, and stopping and joining the demo
// threads.

#include <windows.h>

#include <cstdint>

#include "DemoTimer.h"
#include "halvrend/hvUtils.h"

// Five arrays of 10,000 vectors (800 KB), used by the geometry-instancing
// demo alone. Made on first use: held in place, the arrays of the fifteen
// contexts in AppState would have start-up write 12 MB before WinMain.
class DemoVectorArrays {
public:
  typedef Halvio_nsp::hvVector4 Array[10000];
  struct Block {
    Array v[5];
  };

  DemoVectorArrays() = default;
  ~DemoVectorArrays() { release(); }
  DemoVectorArrays(const DemoVectorArrays&) = delete;
  DemoVectorArrays& operator=(const DemoVectorArrays&) = delete;

  // The arrays, zero vectors when first made; null when there is no memory.
  Block* allocate();
  void release();
  // Array i; only once allocate has succeeded.
  Array& operator[](int i) { return m_block->v[i]; }
  Block& block() { return *m_block; }

private:
  Block* m_block = nullptr;
};

// Fields of the engine demos (each demo uses the ones its own code names).
struct DemoPerDemoArea {
  void* objects[16];               // engine objects (meshes, materials, shaders, textures)
  float values[16];                // per-demo scalars
  Halvio_nsp::hvVector4 vector{0.0f, 0.0f, 0.0f, 1.0f};
  Halvio_nsp::hvLinkedList list;
  Halvio_nsp::hvVector4 arrayA[2];
  Halvio_nsp::hvVector4 arrayB[2];
  DemoVectorArrays arrays;
  int instanceBatchSize;           // geometry-instancing demo

  DemoPerDemoArea();
  // Back to the constructed state (the list emptied, the vector (0, 0, 0, 1),
  // the arrays given back).
  void reset();
};

class DemoContext {
public:
  DemoContext();
  ~DemoContext() = default;
  DemoContext(const DemoContext&) = delete;
  DemoContext& operator=(const DemoContext&) = delete;

  // Brings every field back to its start state: zero, null or empty, the
  // timer reset on the calling thread. Only for an idle context.
  void reset();
  // True when no demo thread is known: a launcher may use the context. A
  // thread that was asked to stop but has not ended yet keeps the context
  // busy; once it has ended its handle is closed here and the context is idle.
  bool isIdle();

  DemoTimer timer;
  uint32_t threadId;
  HANDLE thread;                 // the demo thread; null when none is known
  int32_t engineId;              // hvKma::genId() of the current launch
  volatile int32_t stopRequested;
  volatile int32_t finished;     // the frame loop ended normally
  // The thread has released everything it used and only closes its host
  // window before it ends (finishDemoThread).
  volatile int32_t closing;
  HWND hostWindow;
  int32_t width, height;         // client size of the host window
  void* renderWindow;            // engine demos
  void* scene;
  void* camera;
  Halvio_nsp::hvFont font;       // overlay font of an engine demo
  int32_t msaaSamples;           // copied from demoMsaa at launch
  int32_t scenePrepare;
  int32_t eraseSuppress;         // the demo draws into the host window
  DemoFrameStats stats;
  DemoPerDemoArea perDemo;
};

// Asks the demo of ctx to stop and waits until its thread has ended, the same
// way the shutdown does (waitForDemoThreads), so nothing the thread uses is
// released under it. A thread that is already closing (it has released
// everything and is closing its host window, which may be what called
// stopDemo) is not waited for. When the thread has ended its handle is closed
// and the context is idle again; otherwise the context stays busy (its handle
// kept) until the thread ends, so no launch can reset it while the thread
// still runs. False when ctx is null or has no thread.
bool stopDemo(DemoContext* ctx, DWORD waitMs = INFINITE);

// Waits until the threads of every context have ended, dispatching this
// thread's messages meanwhile (a demo thread that is ending sends WM_CLOSE to
// its host window, which this thread owns). Closes the handles. Returns the
// number of threads that were still running after timeoutMs (0: all ended).
int waitForDemoThreads(DemoContext* contexts, int count, DWORD timeoutMs = INFINITE);
