#pragma once
// Small OpenGL building blocks of the built-in effects: matrices, programs
// from the embedded shader sources, meshes, a full-screen quad, render
// targets. Every object frees its GL names when it goes; they are made and
// freed on the demo thread with the context current.

#include <GL/glew.h>

#include <string>
#include <vector>

namespace vors {

// ---- matrices (column-major, as GL reads them) ------------------------------
struct Mat4 {
  float m[16];
  static Mat4 identity();
  static Mat4 perspective(float fovyDegrees, float aspect, float nearZ, float farZ);
  static Mat4 translation(float x, float y, float z);
  static Mat4 rotation(float degrees, float x, float y, float z);
  Mat4 operator*(const Mat4& o) const;
};

// ---- programs -----------------------------------------------------------------
// Embedded shader source by file name (null when there is none).
const char* findShader(const char* name);

class Program {
public:
  ~Program();
  // Stages as (GL stage, shader file name) pairs; attribute names bound to
  // locations 0, 1, 2 in order (for GLSL 1.20 sources). False with the
  // compiler's or linker's log in error.
  bool build(const std::vector<std::pair<GLenum, const char*>>& stages, std::string& error,
             const std::vector<const char*>& attributes = {"position", "normal", "uv"});
  void use() const { glUseProgram(m_id); }
  GLint uniform(const char* name) const { return glGetUniformLocation(m_id, name); }
  void set(const char* name, float v) const { glUniform1f(uniform(name), v); }
  void set(const char* name, float x, float y) const { glUniform2f(uniform(name), x, y); }
  void set(const char* name, float x, float y, float z) const { glUniform3f(uniform(name), x, y, z); }
  void set(const char* name, int v) const { glUniform1i(uniform(name), v); }
  void set(const char* name, const Mat4& v) const { glUniformMatrix4fv(uniform(name), 1, GL_FALSE, v.m); }
  GLuint id() const { return m_id; }

private:
  GLuint m_id = 0;
};

// ---- meshes -----------------------------------------------------------------
// Interleaved position (3), normal (3), uv (2) at attribute locations 0, 1, 2,
// indexed triangles.
class Mesh {
public:
  ~Mesh();
  // With a vertex array object (needed by core profiles) when useVao.
  void torus(float outer, float inner, int rings, int sides, bool useVao);
  void cube(float half, bool useVao);
  void draw() const;
  void drawInstanced(int count) const;

private:
  void upload(const std::vector<float>& vertices, const std::vector<GLuint>& indices, bool useVao);
  void bind() const;
  void unbind() const;
  GLuint m_vao = 0, m_vbo = 0, m_ibo = 0;
  GLsizei m_indexCount = 0;
};

// Two triangles covering the viewport, 2D positions at attribute location 0.
class FullscreenQuad {
public:
  ~FullscreenQuad();
  void create(bool useVao);
  void draw() const;

private:
  GLuint m_vao = 0, m_vbo = 0;
};

// A colour texture to render into (framebuffer object).
class RenderTexture {
public:
  ~RenderTexture();
  bool create(int width, int height);
  void release();
  void bind() const;  // draw into it
  GLuint texture() const { return m_texture; }

private:
  GLuint m_fbo = 0, m_texture = 0;
};

} // namespace vors
