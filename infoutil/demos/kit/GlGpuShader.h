#pragma once
// The renderer kit's shader program: compiles sources held in memory,
// attaches them to one program, links it on first use and sets uniforms by
// name. A kit render window must be current on the calling thread.

#include <cstdint>

// Stages of loadShaderFromMemory.
enum GlShaderStage {
  GL_SHADER_STAGE_VERTEX,
  GL_SHADER_STAGE_PIXEL,
  GL_SHADER_STAGE_GEOMETRY,
  GL_SHADER_STAGE_TESS_CONTROL,
  GL_SHADER_STAGE_TESS_EVALUATION,
  GL_SHADER_STAGE_COUNT
};

class GlGpuShader {
public:
  GlGpuShader() = default;
  ~GlGpuShader();
  GlGpuShader(const GlGpuShader&) = delete;
  GlGpuShader& operator=(const GlGpuShader&) = delete;

  // length counts the bytes including the terminating zero (text length + 1).
  bool loadVertexShaderFromMemory(const char* source, int length);
  bool loadPixelShaderFromMemory(const char* source, int length);
  // The source is used in place; length only has to be non-zero.
  bool loadShaderFromMemory(int stage, const char* source, int length);
  // Links on first use (a failed link is tried again next time).
  bool bind();
  void unbind();
  void destroy();
  const char* getLastLog() const { return lastLog; }
  int getAttribLocation(const char* name);
  // Each looks the uniform up by name and does nothing when it is absent.
  void setUniform1f(const char* name, float value);
  void setUniform1i(const char* name, int value);
  void setUniform4f(const char* name, float x, float y, float z, float w);
  void setUniform4fv(const char* name, int count, const float* values);
  void setUniformMatrix4fv(const char* name, const float* matrix);

  uint32_t program = 0;
  int32_t linked = 0;
  uint32_t vertexShader = 0;
  int32_t vertexAttached = 0;
  uint32_t pixelShader = 0;
  int32_t pixelAttached = 0;
  uint32_t stageShaders[GL_SHADER_STAGE_COUNT] = {};
  char* vertexSource = nullptr;
  int32_t vertexSourceLength = 0;
  char* pixelSource = nullptr;
  int32_t pixelSourceLength = 0;
  char* lastLog = nullptr;

private:
  bool loadCopied(unsigned type, const char* source, int length, char** copy, int32_t* copyLength,
                  uint32_t* shader, int32_t* attached, const char* logFormat);
  void ensureProgram();
  void takeShaderLog(uint32_t shader);
};
