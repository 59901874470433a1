/*
 * Compiles GLSL vertex and pixel stages from memory, links them into one program and sets its
 * uniforms by name. Loading a stage only clears m_linked; the link itself waits for the next bind,
 * so both stages can be replaced at the cost of one link. Uniforms go to the program in use, so
 * the order is load, bind, then set: until a link succeeds, location gives -1 and the setters do
 * nothing.
 */
#include "halvrend/hvGpuShader.h"

#include "hvGLCalls.h"
#include "hvInternal.h"

#include <cstring>

namespace Halvio_nsp {

hvGPUShader::hvGPUShader(const char* name) : hvResource(HV_RES_SHADER, name) {}

hvGPUShader::~hvGPUShader() {
  // GL names mean something only in the context that made them, so without it they are left
  // undeleted.
  if (!ownerContextCurrent()) return;
  if (m_program) glDeleteProgram(m_program);
  if (m_vs) glDeleteShader(m_vs);
  if (m_ps) glDeleteShader(m_ps);
}

// Returns 0 on success and 1 on failure. The error buffer must hold 1024 bytes, and stage is
// replaced in place.
int hvGPUShader::loadStage(unsigned type, const char* source, int sourceSize, unsigned& stage, char* error) {
  error[0] = '\0';
  if (!hvCurrentGLSupport().glsl) {
    copyText(error, 1024, "GPU shaders are not supported by this OpenGL implementation");
    return 1;
  }
  if (!source || sourceSize <= 0) {
    copyText(error, 1024, "no shader source");
    return 1;
  }
  // The size counts a terminating zero; the text ends at the first zero byte.
  const char* end = static_cast<const char*>(memchr(source, 0, static_cast<size_t>(sourceSize)));
  // A size of 4 for "abc" and its zero gives 3; four bytes without a zero give 4.
  GLint length = static_cast<GLint>(end ? end - source : sourceSize);
  // The old stage goes before the new one compiles, so a failed compile leaves 0 here, while the
  // early returns above keep the old stage.
  if (stage) glDeleteShader(stage);
  stage = glCreateShader(type);
  glShaderSource(stage, 1, &source, &length);
  glCompileShader(stage);
  GLint ok = GL_FALSE;
  glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
  m_linked = false;
  if (ok) return 0;
  GLsizei written = 0;
  glGetShaderInfoLog(stage, 1024, &written, error);
  if (written <= 0) copyText(error, 1024, "compilation failed");
  hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "shader \"%s\": %s", getName(), error);
  glDeleteShader(stage);
  stage = 0;
  return 1;
}

int hvGPUShader::loadVertexShaderFromMemory(const char* source, int sourceSize) {
  return loadStage(GL_VERTEX_SHADER, source, sourceSize, m_vs, m_vsError);
}

int hvGPUShader::loadPixelShaderFromMemory(const char* source, int sourceSize) {
  return loadStage(GL_FRAGMENT_SHADER, source, sourceSize, m_ps, m_psError);
}

bool hvGPUShader::bind() {
  if (!hvCurrentGLSupport().glsl || (!m_vs && !m_ps)) {
    copyText(m_programError, sizeof(m_programError), "no compiled shader stage");
    return false;
  }
  // A failed link leaves m_linked false, so the next bind tries again.
  if (!m_linked) {
    if (m_program) glDeleteProgram(m_program);
    m_program = glCreateProgram();
    if (m_vs) glAttachShader(m_program, m_vs);
    if (m_ps) glAttachShader(m_program, m_ps);
    glLinkProgram(m_program);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    m_programError[0] = '\0';
    if (!ok) {
      GLsizei written = 0;
      glGetProgramInfoLog(m_program, sizeof(m_programError), &written, m_programError);
      if (written <= 0) copyText(m_programError, sizeof(m_programError), "link failed");
      hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "shader \"%s\": %s", getName(), m_programError);
      return false;
    }
    m_linked = true;
  }
  glUseProgram(m_program);
  return true;
}

void hvGPUShader::unbind() {
  hvUseNoProgram();
}

int hvGPUShader::location(const char* name) {
  // After a reload the old program may still exist, but its locations are not handed out.
  if (!m_linked || !name) return -1;
  return glGetUniformLocation(m_program, name);
}

void hvGPUShader::setUniform1i(const char* name, int v) {
  int l = location(name);
  if (l >= 0) glUniform1i(l, v);
}
void hvGPUShader::setUniform1f(const char* name, float v) {
  int l = location(name);
  if (l >= 0) glUniform1f(l, v);
}
void hvGPUShader::setUniform2f(const char* name, float x, float y) {
  int l = location(name);
  if (l >= 0) glUniform2f(l, x, y);
}
void hvGPUShader::setUniform3f(const char* name, float x, float y, float z) {
  int l = location(name);
  if (l >= 0) glUniform3f(l, x, y, z);
}
void hvGPUShader::setUniform4f(const char* name, float x, float y, float z, float w) {
  int l = location(name);
  if (l >= 0) glUniform4f(l, x, y, z, w);
}
void hvGPUShader::setUniform4fv(const char* name, const hvVector4* values, int count) {
  int l = location(name);
  // Reads count * 4 consecutive floats, so hvVector4 must be four packed floats starting at x.
  if (l >= 0 && values && count > 0) glUniform4fv(l, count, &values[0].x);
}
void hvGPUShader::setUniformMatrix4(const char* name, const hvMatrix4& matrix) {
  int l = location(name);
  // GL_FALSE means no transposing: matrix.m must already be in column-major order.
  if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, matrix.m);
}

hvGPUShader* hvShaderMgr::createGPUShader(const char* name) {
  return adoptIntoCurrent(new hvGPUShader(name), "GPU shader");
}

bool hvShaderMgr::killGpuShader(hvGPUShader* shader) { return releaseLive(shader, HV_RES_SHADER); }

} // namespace Halvio_nsp
