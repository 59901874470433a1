#pragma once
// What a scene's on-screen information says, and where it stands: the same
// four lines over the Vulkan scenes (through the plug-in's text overlay) and
// the OpenGL ones (GlOnScreenInfo).

#include <string>

namespace vors {

class InfoLines {
public:
  static const int kCount = 4;
  // Size of the text in pixels, and where its lines start in the client area.
  static const int kFontSize = 15;
  static const int kLeft = 8, kTop = 6, kLineHeight = 18;
  // The text's colour, a pale yellow.
  static constexpr float kRed = 1.0f, kGreen = 1.0f, kBlue = 0.85f;

  InfoLines() { reset(); }
  void reset();
  // Counts a frame of dt seconds; the frames-per-second figure is taken
  // once a second.
  void frame(float dt);
  // Fills the lines for a frame of width x height. True when a line
  // differs from what the last call gave.
  bool update(int width, int height, const std::string& model, const std::string& apiVersion);
  const char* line(int i) const { return m_lines[i]; }

private:
  float m_elapsed = 0.0f;  // seconds since the figure was last taken
  int m_frames = 0;        // frames since then
  int m_fps = -1;          // not measured yet
  char m_lines[kCount][160];
};

} // namespace vors
