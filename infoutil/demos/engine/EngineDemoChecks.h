#pragma once
// What each engine demo needs of the OpenGL implementation, checked before
// the demo makes any engine call: a demo that cannot run shows its own
// message and makes no window. The answers come from the monitoring
// library's reading of the implementation at start-up.

// The questions the checks ask.
struct EngineDemoFeatures {
  bool (*feature)(int flag);  // GLFeature flags of the library
  bool (*extension)(const char* name);
  int (*maxDrawBuffers)();
  int (*maxVertexTextureUnits)();
  int (*glMajor)();
  int (*glMinor)();
};
// The monitoring library's answers.
const EngineDemoFeatures& libraryEngineDemoFeatures();

// The message of the first check of the demo of a glDemoTable row that
// features fails, or null when the demo can run (rows without checks too).
const char* engineDemoFailedCheck(int row, const EngineDemoFeatures& features);
