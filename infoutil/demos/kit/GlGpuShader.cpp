/*
 * Builds one GL program out of shader sources held in memory. The vertex and pixel loaders go
 * through loadCopied, which keeps its own copy of the text, while loadShaderFromMemory compiles
 * straight from the caller's buffer; both create the program on demand and attach what compiles.
 * The first successful bind() links it, and a shader attached after that has no effect until the
 * program is built anew. The setters look a name up in this program but write to the one in use,
 * so they belong after bind(). destroy() needs the context current.
 */
#include "GlGpuShader.h"

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

#include "AppLog.h"

namespace {

// Indexed by GlShaderStage, so the rows must keep the enum's order.
const struct {
  GLenum type;
  const char* name;
} kStages[GL_SHADER_STAGE_COUNT] = {
    {GL_VERTEX_SHADER, "Vertex"},
    {GL_FRAGMENT_SHADER, "Pixel"},
    {GL_GEOMETRY_SHADER, "Geometry"},
    {GL_TESS_CONTROL_SHADER, "Tessellation control"},
    {GL_TESS_EVALUATION_SHADER, "Tessellation evaluation"},
};

}  // namespace

GlGpuShader::~GlGpuShader() {
  // The GL objects belong to the demo's context and go with destroy(); the
  // copies are ours.
  std::free(vertexSource);
  std::free(pixelSource);
  std::free(lastLog);
}

// glIsProgram is false for 0, so this covers a new object as well as one that destroy() has
// emptied.
void GlGpuShader::ensureProgram() {
  if (!glIsProgram(program)) program = glCreateProgram();
}

// Replaces lastLog, so a pointer taken from getLastLog earlier is dead after this. When GL reports
// no log at all, the older text stays.
void GlGpuShader::takeShaderLog(uint32_t shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return;
  std::free(lastLog);
  lastLog = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
  if (lastLog) glGetShaderInfoLog(shader, length, nullptr, lastLog);
}

bool GlGpuShader::loadCopied(unsigned type, const char* source, int length, char** copy, int32_t* copyLength,
                             uint32_t* shader, int32_t* attached, const char* logFormat) {
  if (!source || length <= 0) return false;
  std::free(*copy);
  // One byte more than asked, always zero, so the copy is a terminated text
  // even when length leaves the source's own zero out.
  *copy = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
  // The old copy is already freed, but calloc has overwritten the pointer with null, so nothing
  // dangles here.
  if (!*copy) return false;
  std::memcpy(*copy, source, static_cast<size_t>(length));
  *copyLength = length;
  ensureProgram();
  *shader = glCreateShader(type);
  const GLchar* text = *copy;
  // Without a length array GL reads up to the terminating zero, which the extra byte guarantees: 5
  // bytes without a zero become a 6-byte copy that ends in one.
  glShaderSource(*shader, 1, &text, nullptr);
  glCompileShader(*shader);
  GLint ok = 0;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
  if (ok) {
    *attached = 1;
    glAttachShader(program, *shader);
    return true;
  }
  GLint logLength = 0;
  glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &logLength);
  // The failed shader keeps its name in *shader and is not marked attached, so destroy() deletes
  // it without detaching it.
  if (logLength <= 0) return false;
  takeShaderLog(*shader);
  gAppLog.print(logFormat, lastLog ? lastLog : "");
  return false;
}

bool GlGpuShader::loadVertexShaderFromMemory(const char* source, int length) {
  return loadCopied(GL_VERTEX_SHADER, source, length, &vertexSource, &vertexSourceLength, &vertexShader,
                    &vertexAttached, "Vertex Shader Error: %s");
}

bool GlGpuShader::loadPixelShaderFromMemory(const char* source, int length) {
  return loadCopied(GL_FRAGMENT_SHADER, source, length, &pixelSource, &pixelSourceLength, &pixelShader,
                    &pixelAttached, "Pixel Shader Error: %s");
}

bool GlGpuShader::loadShaderFromMemory(int stage, const char* source, int length) {
  if (!source || length == 0 || stage < 0 || stage >= GL_SHADER_STAGE_COUNT) return false;
  ensureProgram();
  GLuint shader = glCreateShader(kStages[stage].type);
  stageShaders[stage] = shader;
  // GL reads to the terminating zero here too, so the caller's text must have one; length plays no
  // part.
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) {
    glAttachShader(program, shader);
    return true;
  }
  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength > 0) {
    takeShaderLog(shader);
    gAppLog.print("%s shader error: %s", kStages[stage].name, lastLog ? lastLog : "");
  }
  // Unlike loadCopied, this drops a failed shader at once; the zeroed slot makes destroy() pass
  // over it.
  glDeleteShader(shader);
  stageShaders[stage] = 0;
  return false;
}

bool GlGpuShader::bind() {
  if (!linked) {
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      GLint length = 0;
      glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
      if (length > 0) {
        std::free(lastLog);
        lastLog = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
        if (lastLog) glGetProgramInfoLog(program, length, nullptr, lastLog);
        gAppLog.print("Shader program Error: %s", lastLog ? lastLog : "");
      }
      // glUseProgram has not been reached, so whatever program was in use before stays in use.
      return false;
    }
    linked = 1;
  }
  glUseProgram(program);
  return true;
}

void GlGpuShader::unbind() { glUseProgram(0); }

void GlGpuShader::destroy() {
  // The loaders create the program before any shader, so without a program there are no shaders to
  // delete either.
  if (program) {
    for (uint32_t& s : stageShaders) {
      if (!s) continue;
      // Detached first because glDeleteShader only marks a shader that is still attached and
      // leaves it alive.
      glDetachShader(program, s);
      glDeleteShader(s);
      s = 0;
    }
    // A shader that did not compile was never attached.
    if (vertexShader) {
      if (vertexAttached) glDetachShader(program, vertexShader);
      glDeleteShader(vertexShader);
      vertexShader = 0;
      vertexAttached = 0;
      std::free(vertexSource);
      vertexSource = nullptr;
      vertexSourceLength = 0;
    }
    if (pixelShader) {
      if (pixelAttached) glDetachShader(program, pixelShader);
      glDeleteShader(pixelShader);
      pixelShader = 0;
      pixelAttached = 0;
      std::free(pixelSource);
      pixelSource = nullptr;
      pixelSourceLength = 0;
    }
    glDeleteProgram(program);
    program = 0;
    linked = 0;
  }
  std::free(lastLog);
  lastLog = nullptr;
}

int GlGpuShader::getAttribLocation(const char* name) { return glGetAttribLocation(program, name); }

// The location is -1 for a uniform the linker dropped as unused as well as for a misspelt name, so
// neither shows up as an error.
void GlGpuShader::setUniform1f(const char* name, float value) {
  GLint at = glGetUniformLocation(program, name);
  if (at >= 0) glUniform1f(at, value);
}

void GlGpuShader::setUniform1i(const char* name, int value) {
  GLint at = glGetUniformLocation(program, name);
  if (at >= 0) glUniform1i(at, value);
}

void GlGpuShader::setUniform4f(const char* name, float x, float y, float z, float w) {
  GLint at = glGetUniformLocation(program, name);
  if (at >= 0) glUniform4f(at, x, y, z, w);
}

// count is in vectors, not floats: a count of 12 reads 48 floats from values.
void GlGpuShader::setUniform4fv(const char* name, int count, const float* values) {
  GLint at = glGetUniformLocation(program, name);
  if (at >= 0) glUniform4fv(at, count, values);
}

// GL_FALSE means no transposing, which fits the column-major order of GlMatrix4.
void GlGpuShader::setUniformMatrix4fv(const char* name, const float* matrix) {
  GLint at = glGetUniformLocation(program, name);
  if (at >= 0) glUniformMatrix4fv(at, 1, GL_FALSE, matrix);
}
