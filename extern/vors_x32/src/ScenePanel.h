#pragma once
// A Vulkan scene's control panel: a few controls of its effect drawn with
// the core library's Dear ImGui context through the Vulkan renderer
// plug-in's ImGui overlay, inside the frame's render pass, at the frame's
// top-right corner, worked with the mouse over the demo's window.

#include <windows.h>

#include <string>

#include "PointerInput.h"

namespace vorc {
class Renderer;
} // namespace vorc

namespace vors {

// What an effect offers to change while it runs.
class SceneControls {
public:
  virtual ~SceneControls() = default;
  // True when the user changed the value in this frame.
  virtual bool checkbox(const char* label, bool& value) = 0;
  virtual bool slider(const char* label, float& value, float min, float max) = 0;
};

class ScenePanel : public SceneControls {
public:
  // The panel's width and its distance from the frame's top and right.
  static const int kWidth = 230, kMargin = 8;

  ~ScenePanel() override { release(); }

  // Makes the core library's ImGui context and the renderer's ImGui overlay
  // for its current GPU (after gpu_init). False with the reason in error.
  bool init(HMODULE core, vorc::Renderer* r, std::string& error);
  bool ready() const { return m_r != nullptr; }

  // Starts the frame's panel for a frame of width x height, dt seconds
  // after the last, with the mouse as the frames see it now.
  bool begin(const char* title, int width, int height, float dt, const PointerState& pointer);
  // Ends the panel and records its draws into the open render pass of the
  // renderer's current list.
  void record();
  // Shuts the overlay down (it waits for the frames that use it) and
  // destroys the context.
  void release();

  bool checkbox(const char* label, bool& value) override;
  bool slider(const char* label, float& value, float min, float max) override;

private:
  typedef bool(__cdecl* CreateFn)();
  typedef void(__cdecl* VoidFn)();
  typedef void(__cdecl* NewFrameFn)(float, float, float, float, float, bool);
  typedef bool(__cdecl* BeginPanelFn)(const char*, float, float, float);
  typedef bool(__cdecl* CheckboxFn)(const char*, bool*);
  typedef bool(__cdecl* SliderFn)(const char*, float*, float, float);

  vorc::Renderer* m_r = nullptr;
  CreateFn m_create = nullptr;
  VoidFn m_destroy = nullptr, m_endPanel = nullptr, m_render = nullptr;
  NewFrameFn m_newFrame = nullptr;
  BeginPanelFn m_beginPanel = nullptr;
  CheckboxFn m_checkbox = nullptr;
  SliderFn m_slider = nullptr;
  bool m_open = false;  // between begin and record
};

} // namespace vors
