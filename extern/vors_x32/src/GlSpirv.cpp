#include "GlSpirv.h"

#include <cstdio>
#include <vector>

#include "GlContext.h"

namespace vors {

namespace {

typedef PFNGLSPECIALIZESHADERPROC SpecializeFn;

// The 4.6 entry point where there is one, else the extension's.
SpecializeFn specializeFunction() {
  if (glSpecializeShader) return glSpecializeShader;
  return glSpecializeShaderARB;
}

std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return "the driver gave no log";
  std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log.data();
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return "the driver gave no log";
  std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  return log.data();
}

// A SPIR-V module starts with its magic number and a five-word header.
const uint32_t kSpirvMagic = 0x07230203;
const size_t kHeaderWords = 5;
const uint32_t kOpEntryPoint = 15, kOpFunction = 54, kOpFunctionEnd = 56;

// The SPIR-V execution model of a GL stage; ~0u for none.
uint32_t executionModel(GLenum stage) {
  switch (stage) {
    case GL_VERTEX_SHADER: return 0;
    case GL_TESS_CONTROL_SHADER: return 1;
    case GL_TESS_EVALUATION_SHADER: return 2;
    case GL_GEOMETRY_SHADER: return 3;
    case GL_FRAGMENT_SHADER: return 4;
    case GL_COMPUTE_SHADER: return 5;
    default: return ~0u;
  }
}

// Drivers differ in how much of a module they read before linking (a
// module cut short can link): the host checks that the instructions fill
// the module exactly, that its functions are closed, and that it has a
// "main" entry point for the stage. Empty when it does, else the problem.
std::string moduleProblem(const SpirvStage& s) {
  if (s.size < kHeaderWords * 4 || s.size % 4 != 0 || s.code[0] != kSpirvMagic) return "is not a SPIR-V module";
  const size_t count = s.size / 4;
  const uint32_t model = executionModel(s.stage);
  bool hasMain = false;
  int openFunctions = 0;
  uint32_t lastOp = 0;
  std::string entries;
  for (size_t i = kHeaderWords; i < count;) {
    const uint32_t words = s.code[i] >> 16, op = s.code[i] & 0xFFFFu;
    if (words == 0 || words > count - i) return "is cut short or damaged (an instruction runs past its end)";
    if (op == kOpEntryPoint && words >= 4) {
      // The name is a zero-terminated string in the instruction's words.
      const char* name = reinterpret_cast<const char*>(&s.code[i + 3]);
      const size_t room = (words - 3) * 4;
      size_t length = 0;
      while (length < room && name[length]) ++length;
      const std::string entry(name, length);
      if (entry == "main" && s.code[i + 1] == model) hasMain = true;
      char text[32];
      std::snprintf(text, sizeof(text), "%s%u:", entries.empty() ? "" : ", ", s.code[i + 1]);
      entries += text + entry;
    }
    if (op == kOpFunction) ++openFunctions;
    if (op == kOpFunctionEnd && --openFunctions < 0) return "is damaged (a function ends twice)";
    lastOp = op;
    i += words;
  }
  if (openFunctions != 0 || lastOp != kOpFunctionEnd) return "is cut short (its last function is not closed)";
  if (!hasMain)
    return "has no entry point \"main\" for this stage (execution model:name of those it has: " +
           (entries.empty() ? std::string("none") : entries) + ")";
  return std::string();
}

} // namespace

bool currentGlTakesSpirv() {
  int major = 0, minor = 0;
  currentGlVersion(major, minor);
  if (major * 10 + minor >= 46) return specializeFunction() != nullptr;
  return currentGlHasExtension("GL_ARB_gl_spirv") && specializeFunction() != nullptr;
}

bool buildSpirvProgram(const SpirvStage* stages, size_t count, GLuint& program, std::string& error) {
  const SpecializeFn specialize = specializeFunction();
  if (!specialize) {
    error = "the OpenGL driver has no glSpecializeShader";
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  std::vector<GLuint> shaders;
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    const SpirvStage& s = stages[i];
    const std::string what = std::string("the SPIR-V ") + s.name + " module";
    const std::string problem = moduleProblem(s);
    if (!problem.empty()) {
      error = what + " " + problem;
      ok = false;
      break;
    }
    const GLuint shader = glCreateShader(s.stage);
    shaders.push_back(shader);
    glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, s.code, static_cast<GLsizei>(s.size));
    const GLenum binaryError = glGetError();
    if (binaryError != GL_NO_ERROR) {
      char code[16];
      std::snprintf(code, sizeof(code), "0x%04X", binaryError);
      error = what + " was refused by glShaderBinary (OpenGL error " + code + ")";
      ok = false;
      break;
    }
    specialize(shader, "main", 0, nullptr, nullptr);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
      error = what + " could not be specialised: " + shaderLog(shader);
      ok = false;
    }
  }
  GLuint linked = 0;
  if (ok) {
    linked = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(linked, shader);
    glLinkProgram(linked);
    GLint status = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
      error = "the SPIR-V program could not be linked: " + programLog(linked);
      glDeleteProgram(linked);
      linked = 0;
      ok = false;
    }
  }
  // Linked programs keep what they need of their shaders.
  for (GLuint shader : shaders) glDeleteShader(shader);
  while (glGetError() != GL_NO_ERROR) {
  }
  if (ok) program = linked;
  return ok;
}

} // namespace vors
