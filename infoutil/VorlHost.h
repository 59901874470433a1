#pragma once
// The scene engine's host SDK as spectrine runs it: started at program start,
// ended at exit.

// Starts the host SDK: host name and version, the log callback into the
// application log, the libraries and plug-ins folders under the program's
// folder, and the monitoring plug-in. False when the SDK cannot be used (no
// scene-engine demos then).
bool initVorlDemos();
// Starts the scene-engine demo id alone in its own window. True when its
// window and render thread run.
bool startVorlDemoById(const char* id, int width, int height, const char* msaaLabel,
                       bool fullscreen, int vkGpuIndex);
// Unloads the plug-in and ends the SDK. Always false (the result is not used).
bool terminateVorlDemos();
// Number of scene-engine demos found.
int getVorlDemoCount();
// The SDK log lines go here.
void vorsLogCallback(const char* text, void* user);
