/*
 * Runs a small control panel through function pointers looked up in the core library, with the
 * renderer drawing it. A successful init must come first; then each frame goes begin, controls,
 * record, and release ends it. The open flag ties the frame's calls together: controls report no
 * change and record does nothing unless begin has started a frame.
 */
#include "ScenePanel.h"

#include "SdkInternal.h"

namespace vors {

bool ScenePanel::init(HMODULE core, vorc::Renderer* r, std::string& error) {
  // Must precede the lookups, which overwrite the destroy pointer that an earlier context still
  // needs.
  release();
  if (!core || !lookUp(core, "vorc_ui_create", m_create) || !lookUp(core, "vorc_ui_destroy", m_destroy) ||
      !lookUp(core, "vorc_ui_new_frame", m_newFrame) || !lookUp(core, "vorc_ui_begin_panel", m_beginPanel) ||
      !lookUp(core, "vorc_ui_end_panel", m_endPanel) || !lookUp(core, "vorc_ui_checkbox", m_checkbox) ||
      !lookUp(core, "vorc_ui_slider_float", m_slider) || !lookUp(core, "vorc_ui_render", m_render)) {
    error = "the scene engine's core library has no user-interface entry points";
    return false;
  }
  if (!m_create()) {
    error = "the scene engine's core library could not make its ImGui context";
    return false;
  }
  // The overlay uploads the context's font atlas and registers its draws as
  // the core library's draw-data hook.
  if (!r->imgui_init(nullptr)) {
    m_destroy();
    error = "the Vulkan renderer plug-in could not make its ImGui overlay";
    return false;
  }
  // Set last, so a failed init leaves the panel not ready and release with nothing to undo.
  m_r = r;
  return true;
}

bool ScenePanel::begin(const char* title, int width, int height, float dt, const PointerState& pointer) {
  if (!m_r || width <= 0 || height <= 0) return false;
  // A mouse never seen over the window is nowhere.
  const float x = pointer.known ? static_cast<float>(pointer.x) : -1.0e30f;
  const float y = pointer.known ? static_cast<float>(pointer.y) : -1.0e30f;
  m_newFrame(static_cast<float>(width), static_cast<float>(height), dt, x, y, pointer.leftDown);
  // Set before the panel call, so record still ends and renders the frame when that call returns
  // false.
  m_open = true;
  // For a frame 1280 wide this passes x 1272, y 8 and width 230.
  return m_beginPanel(title, static_cast<float>(width - kMargin), static_cast<float>(kMargin),
                      static_cast<float>(kWidth));
}

void ScenePanel::record() {
  if (!m_open) return;
  m_open = false;
  m_endPanel();
  m_render();
}

void ScenePanel::release() {
  if (!m_r) return;
  // The overlay goes before the context whose font atlas and draws it uses.
  m_r->imgui_shutdown();
  m_destroy();
  m_r = nullptr;
  m_open = false;
}

bool ScenePanel::checkbox(const char* label, bool& value) { return m_open && m_checkbox(label, &value); }

bool ScenePanel::slider(const char* label, float& value, float min, float max) {
  return m_open && m_slider(label, &value, min, max);
}

} // namespace vors
