#pragma once
// OpenGL programs from SPIR-V modules (OpenGL 4.6, or GL_ARB_gl_spirv on
// an older context): each stage's binary handed to glShaderBinary and
// specialised at its entry point, then linked.

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vors {

struct SpirvStage {
  GLenum stage;          // GL_VERTEX_SHADER, ...
  const uint32_t* code;  // the module's words
  size_t size;           // bytes
  const char* name;      // for messages: "vertex", ...
};

// Whether the current context takes SPIR-V: OpenGL 4.6, or GL_ARB_gl_spirv.
bool currentGlTakesSpirv();

// Builds a program from the stages, specialised at "main". False with the
// driver's log in error, and nothing made, when a module is refused or the
// program does not link.
bool buildSpirvProgram(const SpirvStage* stages, size_t count, GLuint& program, std::string& error);

} // namespace vors
