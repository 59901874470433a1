// C entry points over the core library's ImGui context, for hosts without
// an import library of the core. Every call is safe without a context, and
// a panel call outside a frame does nothing: a host's mistake must not reach
// ImGui's assertions.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "imgui.h"
#include "vorc/vorc.h"

namespace {

// Between vorc_ui_new_frame and vorc_ui_render.
bool gInFrame = false;
// Panels begun and not yet ended in this frame.
int gOpenPanels = 0;
// Panels without a title begun so far in this frame.
int gUntitledPanels = 0;

float atLeast(float value, float smallest) { return std::isfinite(value) ? std::max(value, smallest) : smallest; }

// ImGui slides between bounds within half the float range, so that their
// difference stays finite.
bool slidable(float min, float max) { return min >= -FLT_MAX / 2 && max <= FLT_MAX / 2 && min < max; }

// ImGui names a window by its title; a panel without one gets a name whose
// "##" hides it. One such name for all would merge them into one window that
// each moves in turn: the n-th untitled panel of a frame is named by n, so
// it keeps its own window (and ImGui its state) from frame to frame.
const char* panelName(const char* title, char (&hidden)[32]) {
  if (title && title[0]) return title;
  snprintf(hidden, sizeof(hidden), "##vorc_ui_panel_%d", gUntitledPanels++);
  return hidden;
}

} // namespace

bool __cdecl vorc_ui_create() {
  if (!ImGui::GetCurrentContext()) {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
  }
  return ImGui::GetCurrentContext() != nullptr;
}

void __cdecl vorc_ui_destroy() {
  if (!ImGui::GetCurrentContext()) return;
  if (gInFrame) {
    while (gOpenPanels > 0) vorc_ui_end_panel();
    ImGui::EndFrame();
  }
  gInFrame = false;
  gOpenPanels = 0;
  ImGui::DestroyContext();
}

void __cdecl vorc_ui_new_frame(float width, float height, float dt, float mouseX, float mouseY, bool leftDown) {
  if (!ImGui::GetCurrentContext()) return;
  if (gInFrame) {  // a frame the host never rendered
    while (gOpenPanels > 0) vorc_ui_end_panel();
    ImGui::EndFrame();
  }
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(atLeast(width, 1.0f), atLeast(height, 1.0f));
  io.DeltaTime = atLeast(dt, 1.0e-4f);
  io.MousePos = (std::isfinite(mouseX) && std::isfinite(mouseY)) ? ImVec2(mouseX, mouseY)
                                                                 : ImVec2(-FLT_MAX, -FLT_MAX);
  io.MouseDown[0] = leftDown;
  // The renderer normally builds the atlas when it uploads it; a frame
  // needs it built either way.
  if (!io.Fonts->IsBuilt()) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ImGui::NewFrame();
  gInFrame = true;
  gOpenPanels = 0;
  gUntitledPanels = 0;
}

bool __cdecl vorc_ui_begin_panel(const char* title, float right, float top, float width) {
  if (!gInFrame) return false;
  ImGui::SetNextWindowPos(ImVec2(right, top), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(atLeast(width, 32.0f), 0.0f), ImGuiCond_Always);
  ++gOpenPanels;
  char hidden[32];
  return ImGui::Begin(panelName(title, hidden), nullptr,
                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
}

void __cdecl vorc_ui_end_panel() {
  if (!gInFrame || gOpenPanels <= 0) return;
  --gOpenPanels;
  ImGui::End();
}

bool __cdecl vorc_ui_checkbox(const char* label, bool* value) {
  if (!gInFrame || gOpenPanels <= 0 || !label || !value) return false;
  return ImGui::Checkbox(label, value);
}

bool __cdecl vorc_ui_slider_float(const char* label, float* value, float min, float max) {
  if (!gInFrame || gOpenPanels <= 0 || !label || !value || !slidable(min, max)) return false;
  return ImGui::SliderFloat(label, value, min, max, "%.2f", ImGuiSliderFlags_AlwaysClamp);
}

void __cdecl vorc_ui_text(const char* text) {
  if (!gInFrame || gOpenPanels <= 0 || !text) return;
  ImGui::TextUnformatted(text);
}

void __cdecl vorc_ui_render() {
  if (!gInFrame) return;
  while (gOpenPanels > 0) vorc_ui_end_panel();
  gInFrame = false;
  vorc::imgui_render();
}

bool __cdecl vorc_ui_wants_mouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }
