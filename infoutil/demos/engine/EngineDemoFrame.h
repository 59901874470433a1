#pragma once
// The frame shared by the demos drawn through the 3D engine: the engine's
// start-up once per process, the render window on the host window, the
// processor affinity, the frame loop with its timing and statistics, the
// overlay and the logo, the result row and the teardown. demoLock serialises
// every use of the engine. Each demo gives only what is its own (an
// EngineDemo); the table of engine demos maps catalogue rows to them.

#include <windows.h>

#include <cstddef>

#include "EngineDemoScenes.h"

class DemoContext;

struct EngineDemo {
  int row;                 // row of glDemoTable
  const char* resultName;  // test name of its row in "bench_result.csv"
  bool setsAffinity;       // pins the thread to a processor and counts the run
  bool tickClock;          // times itself with the tick count (else the counter)
  bool yieldAfterSetUp;    // gives up its time slice once after the set-up
  bool greenOverlay;       // overlay text in green instead of white
  // Builds the scene under the lock with the render window current. False
  // with error set when the demo cannot run; true with a non-empty error is
  // a warning to show while the demo goes on.
  bool (*setUp)(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
  // Moves cameras and lights without the lock (may be null).
  void (*animate)(DemoContext& ctx, float dt);
  // Begins the frame and draws the demo, under the lock.
  void (*draw)(DemoContext& ctx, float dt, float elapsedSeconds);
  // Releases what goes beyond the render window's own objects (may be null).
  void (*release)(DemoContext& ctx);
};

// The engine demo of a catalogue row, or null.
const EngineDemo* findEngineDemo(int row);

// The thread routine's body: runs demo in ctx and returns the thread's exit
// code (0).
DWORD runEngineDemo(DemoContext* ctx, const EngineDemo& demo);

// The processor mask an engine demo run gets from the count of earlier runs:
// used as the mask itself, 1 .. cpuCount.
DWORD_PTR engineDemoAffinityMask(long runs, int cpuCount);

// Thread routines of the engine demos.
DWORD WINAPI furryCubeDemoThread(LPVOID ctx);
DWORD WINAPI softShadowsDemoThread(LPVOID ctx);
DWORD WINAPI hdrDofDemoThread(LPVOID ctx);
DWORD WINAPI vertexTextureFetchDemoThread(LPVOID ctx);
DWORD WINAPI toonShadingDemoThread(LPVOID ctx);
DWORD WINAPI simpleTorusDemoThread(LPVOID ctx);
DWORD WINAPI geometryInstancingDemoThread(LPVOID ctx);
DWORD WINAPI pointSpriteDemoThread(LPVOID ctx);
