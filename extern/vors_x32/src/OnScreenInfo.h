#pragma once
// On-screen information of a Vulkan scene: a few lines over the frame
// (frames per second, renderer, API version, client size) drawn through the
// Vulkan renderer plug-in's text overlay, inside the frame's render pass.

#include <string>

#include "InfoLines.h"

namespace vorc {
class Renderer;
class GpuCommandList;
} // namespace vorc

namespace vors {

class OnScreenInfo {
public:
  ~OnScreenInfo() { release(); }

  // Makes the overlay for the device of `list` with a TrueType font of the
  // system. False with the reason in error when it cannot be made (the
  // scene then runs without the lines).
  bool init(vorc::Renderer* r, vorc::GpuCommandList* list, std::string& error);
  // Counts frames for the frames-per-second line.
  void frame(float dt);
  // Queues the lines and records their draw into the open render pass of
  // `list` for a frame of width x height.
  void record(vorc::GpuCommandList* list, int width, int height, const std::string& model,
              const std::string& apiVersion);
  // Gives the overlay's objects back; the GPU must be idle.
  void release();

private:
  vorc::Renderer* m_r = nullptr;
  InfoLines m_lines;
};

} // namespace vors
