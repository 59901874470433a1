#pragma once
// A Vulkan scene's control panel: a few controls of its effect drawn with
// the core library's Dear ImGui context through the Vulkan renderer
// plug-in's ImGui overlay, inside the frame's render pass, at the frame's
// top-right corner, worked with the mouse over the demo's window.

#include <windows.h>

#include <string>

#include "PointerInput.h"
#include "vorc/vorc.h"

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
  // The core library's entry points, typed by its header.
  vorc::Renderer* m_r = nullptr;
  decltype(&vorc_ui_create) m_create = nullptr;
  decltype(&vorc_ui_destroy) m_destroy = nullptr;
  decltype(&vorc_ui_end_panel) m_endPanel = nullptr;
  decltype(&vorc_ui_render) m_render = nullptr;
  decltype(&vorc_ui_new_frame) m_newFrame = nullptr;
  decltype(&vorc_ui_begin_panel) m_beginPanel = nullptr;
  decltype(&vorc_ui_checkbox) m_checkbox = nullptr;
  decltype(&vorc_ui_slider_float) m_slider = nullptr;
  bool m_open = false;  // between begin and record
};

} // namespace vors
