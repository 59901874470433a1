#pragma once
// On-screen information of an OpenGL scene: the lines of InfoLines over the
// frame, top-left. GDI writes them into a small texture only when a line
// changes (the figure once a second, the size on a resize); each frame draws
// that texture as one blended quad, through a tiny shader on core profiles
// and fixed function on older and compatibility contexts, and gives back
// every piece of GL state it touched, so the effects see their own.
//
// Made after the scene's context is current and released before the
// context goes, on the demo thread.

#include <windows.h>

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "GlKit.h"
#include "InfoLines.h"

namespace vors {

class GlOnScreenInfo {
public:
  GlOnScreenInfo() = default;
  ~GlOnScreenInfo() { release(); }
  GlOnScreenInfo(const GlOnScreenInfo&) = delete;
  GlOnScreenInfo& operator=(const GlOnScreenInfo&) = delete;

  // core: the context has a core profile (no fixed function). False with
  // the reason in error; the scene then runs without the lines.
  bool init(bool core, std::string& error);
  // Counts a frame of dt seconds and draws the lines over the window's
  // frame of width x height, which the effect has just drawn.
  void frame(float dt, int width, int height, const std::string& model, const std::string& apiVersion);
  // Frees the GL names (the context must still be current) and GDI objects.
  void release();

private:
  bool renderText();  // GDI writes the lines; the texture takes them
  void drawCore(int width, int height);
  void drawFixed(int width, int height);

  bool m_core = false;
  int m_version = 0;     // of the context, major * 10 + minor
  int m_maxTexture = 0;  // GL_MAX_TEXTURE_SIZE
  bool m_firstFrame = true;
  InfoLines m_lines;

  // GDI: a top-down 32-bit bitmap as wide as the texture.
  HDC m_dc = nullptr;
  HFONT m_font = nullptr;
  HGDIOBJ m_oldFont = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  unsigned char* m_bits = nullptr;  // B, G, R, x per pixel
  std::vector<unsigned char> m_rgba;

  // GL: the texture (power-of-two sizes, for 1.1 drivers) and the part of
  // it the lines use; the shader path's program and empty vertex array.
  GLuint m_texture = 0;
  int m_texWidth = 0, m_texHeight = 0;
  int m_usedWidth = 0, m_usedHeight = 0;
  std::unique_ptr<Program> m_program;
  GLuint m_vao = 0;
  GLint m_uRect = -1, m_uTexEnd = -1, m_uText = -1;
};

} // namespace vors
