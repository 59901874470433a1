#include "DemoStart.h"

StartDemoFlag firstStartDemoFlag(const AppState& state) {
  for (int i = 0; i < START_DEMO_FLAG_COUNT; ++i)
    if (state.startDemo[i]) return static_cast<StartDemoFlag>(i);
  return START_DEMO_FLAG_COUNT;
}

// The demo launchers join here; until then no demo starts.
bool startCommandLineDemo(HWND, StartDemoFlag) { return false; }
