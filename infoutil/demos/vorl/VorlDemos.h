#pragma once
// Scene-engine demos: the catalogue of the scene engine's demos whose scene
// files are installed, each run in a window of its own with a render thread
// that drives the host SDK, FPS in the caption, and a timed benchmark that
// ends by itself and appends its result to "./_vorl_benchmark_results.csv".

#include <windows.h>

#include <cstdint>
#include <string>

struct VorlDemo {
  VorlDemo() { reset(); }
  ~VorlDemo();
  VorlDemo(const VorlDemo&) = delete;
  VorlDemo& operator=(const VorlDemo&) = delete;

  // Back to the defaults before a start; title, id, scene path, renderer model
  // and API version are kept. Closes a thread handle left from the last run.
  void reset();

  std::string title;
  std::string id;
  std::string label;
  volatile uint8_t running;   // set by the render thread while the demo runs
  // Threads of this run that still use the record: counted by their starter
  // before they exist, given back as each one's last step. A run is over
  // only at 0, so no start can reset the record while one of them works.
  volatile LONG liveThreads;
  HWND window;
  HINSTANCE moduleInstance;
  DWORD windowThreadId;       // owns the window and runs its message loop
  int width, height;          // requested, then current client size
  uint8_t fullscreen;
  HANDLE renderThread = nullptr;
  HANDLE windowThread = nullptr;  // page start only
  volatile uint8_t stop;      // asks the render thread to leave its loop
  volatile uint8_t resizeRequested;
  volatile int newWidth, newHeight;
  std::string scenePath;      // relative to the SDK's application folder
  std::string msaaLabel;
  float totalTime;            // seconds since the loop began
  float captionTime;          // seconds since the last caption update
  uint32_t vkGpuIndex;
  volatile uint8_t benchmarkDone;
  volatile uint8_t quitWindowThread;
  std::string rendererModel;
  std::string apiVersion;
  int avgFps;
  int frameCount;
};

// Header of a new benchmark result file (86 bytes).
extern const char kVorlBenchmarkHeader[];
// Longest row of the result file, line end not counted.
const size_t kMaxVorlBenchmarkRow = 255;
// How long shut-down and stop wait for a demo's thread before giving up.
const DWORD kVorlThreadWaitMs = 10000;

// Starts the host SDK and lists the demos whose scene files exist. False when
// the SDK cannot be used (no demo listed then).
bool initVorlDemos();
// Starts the demo with exactly this id in a window owned by the calling
// thread, which must then run a message loop until WM_QUIT. True when the
// window and the render thread run.
bool startVorlDemoById(const char* id, int width, int height, const char* msaaLabel, bool fullscreen,
                       int vkGpuIndex);
// Starts a listed demo with a window thread of its own ("3D Demos" page).
bool startVorlDemo(int index, int width, int height, const char* msaaLabel, uint8_t fullscreen,
                   uint32_t vkGpuIndex);
bool isVorlDemoRunning();
int getVorlDemoCount();
// Null when index is out of range.
VorlDemo* getVorlDemo(int index);
// Stops every demo, frees the list, unloads the plug-in and ends the SDK.
// Always false (the result is not used).
bool terminateVorlDemos();
// The SDK's log lines, into the application log as "[VORS] - <text>".
void vorsLogCallback(const char* text, void* user);

// A benchmark result row as the file holds it (without the line end). Texts
// with a comma or a double quote are quoted, so that every row keeps its ten
// columns.
std::string formatVorlBenchmarkRow(const VorlDemo& demo, int durationMs);
