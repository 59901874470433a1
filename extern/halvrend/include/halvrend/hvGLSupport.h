#pragma once
// What an OpenGL context can be asked to do, as the engine reads it when a
// render window is made. A 1.x context may hand out addresses for newer
// functions (and GLEW, probing every address, may then claim newer
// versions), so the version string and the extension list decide, and an
// address is only the last condition.

#include "halvrend/hvApi.h"

namespace Halvio_nsp {

// Which set of names a feature is reached through.
enum hvGLEntrySet { HV_GL_NONE = 0, HV_GL_CORE, HV_GL_ARB, HV_GL_EXT };

struct hvGLSupport {
  int major = 1, minor = 0;   // from the version string
  int multitexture = HV_GL_NONE;   // 1.3, or GL_ARB_multitexture
  int vertexBuffers = HV_GL_NONE;  // 1.5, or GL_ARB_vertex_buffer_object
  int instancedDraw = HV_GL_NONE;  // 3.1, GL_ARB_draw_instanced, GL_EXT_draw_instanced
  bool glsl = false;               // 2.0: shaders, programs, several draw buffers
  bool framebuffers = false;       // 3.0 or GL_ARB_framebuffer_object (core names)
  bool generateMipmap = false;     // with framebuffers
  bool cubeMaps = false;           // 1.3 or GL_ARB_texture_cube_map
  bool floatTextures = false;      // 3.0 or GL_ARB_texture_float
  bool pointSprites = false;       // 2.0 or GL_ARB_point_sprite
  bool nonPowerOfTwo = false;      // 2.0 or GL_ARB_texture_non_power_of_two
  bool anisotropy = false;         // GL_EXT_texture_filter_anisotropic

  bool atLeast(int maj, int min) const { return major > maj || (major == maj && minor >= min); }
};

// Reads the support from the version text ("1.3 Mesa ...", "4.5 (...)"),
// a test for listed extensions and a test for non-null entry points by name.
// Pure: the engine passes the current context's answers.
HALVREND_API hvGLSupport hvDetectGLSupport(const char* versionText, bool (*hasExtension)(const char* name),
                              bool (*hasEntry)(const char* name));

} // namespace Halvio_nsp
