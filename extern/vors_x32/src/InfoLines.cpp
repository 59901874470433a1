/*
 * Averages the frame rate over spans of at least one second and formats it with the scene's facts
 * into fixed-size lines, reporting whether any byte of them changed.
 */
#include "InfoLines.h"

#include <cstdio>
#include <cstring>

namespace vors {

void InfoLines::reset() {
  m_elapsed = 0.0f;
  m_frames = 0;
  m_fps = -1;
  std::memset(m_lines, 0, sizeof(m_lines));
}

void InfoLines::frame(float dt) {
  m_elapsed += dt;
  ++m_frames;
  if (m_elapsed >= 1.0f) {
    // Adding 0.5 rounds to nearest: 61 frames in 1.02 s give 59.8, shown as 60.
    m_fps = static_cast<int>(static_cast<float>(m_frames) / m_elapsed + 0.5f);
    m_elapsed = 0.0f;
    m_frames = 0;
  }
}

bool InfoLines::update(int width, int height, const std::string& model, const std::string& apiVersion) {
  char lines[kCount][sizeof(m_lines[0])] = {};  // whole, for the comparison
  if (m_fps < 0)
    std::snprintf(lines[0], sizeof(lines[0]), "FPS: measuring");
  else
    std::snprintf(lines[0], sizeof(lines[0]), "FPS: %d", m_fps);
  std::snprintf(lines[1], sizeof(lines[1]), "Renderer: %s", model.c_str());
  std::snprintf(lines[2], sizeof(lines[2]), "API: %s", apiVersion.c_str());
  std::snprintf(lines[3], sizeof(lines[3]), "Size: %dx%d", width, height);
  // Bytes after the terminators count too, so both arrays must start zeroed.
  if (std::memcmp(lines, m_lines, sizeof(lines)) == 0) return false;
  std::memcpy(m_lines, lines, sizeof(lines));
  return true;
}

} // namespace vors
