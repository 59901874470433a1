#pragma once
// A running demo's renderer, as the demo operations drive it.

#include <windows.h>

#include <string>

#include "SceneFile.h"

namespace vors {

class SceneRenderer {
public:
  virtual ~SceneRenderer() = default;
  virtual void resize(int width, int height) = 0;
  // Animates by dt seconds and draws one frame.
  virtual void frame(float dt) = 0;

  std::string model;       // the renderer's GPU
  std::string apiVersion;  // the API version it runs
};

// Samples per pixel of an MSAA label ("Off", "2X MSAA", "4X", ...): 0 for off.
int msaaSamples(const char* label);

// Null with the reason in error when the scene cannot run here.
SceneRenderer* createGlRenderer(const SceneDesc& scene, HWND window, int width, int height,
                                int samples, std::string& error);
SceneRenderer* createVkRenderer(const SceneDesc& scene, HWND window, int width, int height,
                                unsigned int gpuIndex, std::string& error);

} // namespace vors
