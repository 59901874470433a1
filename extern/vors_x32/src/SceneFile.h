#pragma once
// Scene files: a small XML format of the SDK's own.
//
//   <vorl_scene renderer="gl" gl_version="3.2" profile="core" osi="on">
//     <effect name="rgb_triangle">
//       <param name="spin" value="0.5"/>
//     </effect>
//     <require extension="GL_ARB_gl_spirv"/>
//   </vorl_scene>
//
// renderer is "gl" or "vk". gl_version is the OpenGL version the scene is
// written for; profile "core" asks for a core context (3.2 and later), any
// other value or none for a compatibility one. osi, "on" (the default) or
// "off", switches the on-screen information: lines over the frame with its
// frames per second, renderer, API version and size. Each <require> names an
// extension the scene cannot run without. Comments and the <?xml ...?>
// declaration are allowed; entities are not decoded.

#include <string>
#include <utility>
#include <vector>

namespace vors {

struct SceneDesc {
  std::string renderer;  // "gl" or "vk"
  int glMajor = 0, glMinor = 0;
  bool coreProfile = false;
  bool onScreenInfo = true;  // osi="on"
  std::string effect;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::string> requiredExtensions;

  // A parameter as a number or a text; fallback when absent or unreadable.
  float number(const char* name, float fallback) const;
  // A parameter as a whole number in min ... max, its fraction dropped;
  // fallback when absent or unreadable. Every scene number that becomes an
  // int goes through here: it is clamped before the conversion, since a
  // number past an int has none.
  int integer(const char* name, int fallback, int min, int max) const;
  std::string text(const char* name, const char* fallback) const;
};

// Largest scene file read, in bytes.
const size_t kMaxSceneFileSize = 64 * 1024;

// Parses scene text. False with a reason in error when it is not a scene.
bool parseScene(const std::string& xml, SceneDesc& scene, std::string& error);
// Reads and parses a scene file (SceneFileRead.cpp, so that the parsing
// builds without Windows).
bool loadSceneFile(const char* path, SceneDesc& scene, std::string& error);

} // namespace vors
