#pragma once
// GPU shaders: a vertex and a pixel stage in the OpenGL shading language,
// linked into one program at the first bind.

#include "halvrend/Halvio.h"
#include "halvrend/hvMath.h"

namespace Halvio_nsp {

class HALVREND_API hvGPUShader : public hvResource {
public:
  // source holds at most sourceSize bytes and ends at its first zero byte or
  // there (callers pass the text length + 1). 0 when the stage compiled,
  // non-zero otherwise, with the compiler's text in the error text.
  int loadVertexShaderFromMemory(const char* source, int sourceSize);
  int loadPixelShaderFromMemory(const char* source, int sourceSize);
  const char* getVertexShaderErrorText() const { return m_vsError; }
  const char* getPixelShaderErrorText() const { return m_psError; }
  // Link errors, known after the first bind; empty when there is none.
  const char* getProgramErrorText() const { return m_programError; }
  bool hasProgramError() const { return m_programError[0] != '\0'; }

  // Makes the program current (links it first when needed). False when it
  // cannot be used.
  bool bind();
  void unbind();

  // Uniforms of the bound program; a name the program lacks is ignored.
  void setUniform1i(const char* name, int v);
  void setUniform1f(const char* name, float v);
  void setUniform2f(const char* name, float x, float y);
  void setUniform3f(const char* name, float x, float y, float z);
  void setUniform4f(const char* name, float x, float y, float z, float w);
  void setUniform4fv(const char* name, const hvVector4* values, int count);
  void setUniformMatrix4(const char* name, const hvMatrix4& matrix);
  unsigned getProgramId() const { return m_program; }

  // Internal: made by hvShaderMgr only.
  explicit hvGPUShader(const char* name);
  ~hvGPUShader() override;

private:
  int loadStage(unsigned type, const char* source, int sourceSize, unsigned& stage, char* error);
  int location(const char* name);
  unsigned m_program = 0, m_vs = 0, m_ps = 0;
  bool m_linked = false;
  char m_vsError[1024] = {};
  char m_psError[1024] = {};
  char m_programError[1024] = {};
};

class HALVREND_API hvShaderMgr {
public:
  // An empty shader in the current render window, or null.
  static hvGPUShader* createGPUShader(const char* name);
  // Frees the shader; false for a pointer that is not a live shader.
  static bool killGpuShader(hvGPUShader* shader);
};

} // namespace Halvio_nsp
