/*
 * Builds column-major matrices, links GL programs from the embedded shader sources, and owns the
 * buffers, quads and render targets the effects draw with. A mesh generator fills vertex and index
 * arrays on the CPU and hands them to one upload step, after which drawing needs only the stored
 * GL names. With a vertex array object the attribute layout is recorded once at creation; without
 * one it is set before each draw and switched off afterwards. Creation and drawing leave zero
 * bound rather than what was bound before, so callers must not count on their own bindings
 * surviving.
 */
#include "GlKit.h"

#include <cmath>
#include <cstring>

namespace vors {

namespace {
const float kPi = 3.14159265f;
}

// ---- matrices ---------------------------------------------------------------

Mat4 Mat4::identity() {
  Mat4 r = {};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

// Dividing by 360 turns the full angle in degrees into half of it in radians: 90 degrees gives
// tan(45°) = 1, so f = 1. The -1 in m[11] puts -z into w for the perspective divide. With near 1
// and far 3, m[10] is -2 and m[14] is -3, so z = -1 lands on depth -1 and z = -3 on 3/3 = 1. nearZ
// and farZ must differ, and an aspect of zero or less counts as 1.
Mat4 Mat4::perspective(float fovyDegrees, float aspect, float nearZ, float farZ) {
  Mat4 r = {};
  float f = 1.0f / std::tan(fovyDegrees * kPi / 360.0f);
  r.m[0] = f / (aspect > 0.0f ? aspect : 1.0f);
  r.m[5] = f;
  r.m[10] = (farZ + nearZ) / (nearZ - farZ);
  r.m[11] = -1.0f;
  r.m[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
  return r;
}

Mat4 Mat4::translation(float x, float y, float z) {
  Mat4 r = identity();
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

// Turns counter-clockwise about the axis, which need not have unit length. A zero axis has no
// direction and gives the identity instead of a division by zero. For 90 degrees about z, c = 0
// and s = 1, so the first column becomes (0, 1, 0) and x turns into y.
Mat4 Mat4::rotation(float degrees, float x, float y, float z) {
  float len = std::sqrt(x * x + y * y + z * z);
  if (len <= 0.0f) return identity();
  x /= len;
  y /= len;
  z /= len;
  float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a), t = 1.0f - c;
  Mat4 r = identity();
  r.m[0] = t * x * x + c;
  r.m[1] = t * x * y + s * z;
  r.m[2] = t * x * z - s * y;
  r.m[4] = t * x * y - s * z;
  r.m[5] = t * y * y + c;
  r.m[6] = t * y * z + s * x;
  r.m[8] = t * x * z + s * y;
  r.m[9] = t * y * z - s * x;
  r.m[10] = t * z * z + c;
  return r;
}

// The right-hand matrix acts first on a column vector: translation * rotation turns a point and
// then moves it.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r = {};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * o.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  return r;
}

// ---- programs ---------------------------------------------------------------

Program::~Program() {
  if (m_id) glDeleteProgram(m_id);
}

// The program name stays in m_id even on failure, and the destructor frees it. The first stage
// that is missing or does not compile ends the loop, so error describes that one alone.
bool Program::build(const std::vector<std::pair<GLenum, const char*>>& stages, std::string& error,
                    const std::vector<const char*>& attributes) {
  m_id = glCreateProgram();
  std::vector<GLuint> shaders;
  bool ok = true;
  for (const auto& stage : stages) {
    const char* source = findShader(stage.second);
    if (!source) {
      error = std::string("shader ") + stage.second + " is not built in";
      ok = false;
      break;
    }
    GLuint shader = glCreateShader(stage.first);
    // The null length array makes GL read the source up to its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      char log[1024] = "";
      glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
      error = std::string("shader ") + stage.second + " does not compile: " + log;
      // This shader has not reached the list yet, so the clean-up at the end would miss it.
      glDeleteShader(shader);
      ok = false;
      break;
    }
    glAttachShader(m_id, shader);
    shaders.push_back(shader);
  }
  if (ok) {
    // Attribute locations take effect at link time, so they have to be bound before glLinkProgram.
    for (size_t i = 0; i < attributes.size(); ++i)
      glBindAttribLocation(m_id, static_cast<GLuint>(i), attributes[i]);
    glLinkProgram(m_id);
    GLint linked = 0;
    glGetProgramiv(m_id, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[1024] = "";
      glGetProgramInfoLog(m_id, sizeof(log), nullptr, log);
      error = std::string("program does not link: ") + log;
      ok = false;
    }
  }
  // Deleting an attached shader only marks it; GL keeps it until the program itself is deleted.
  // The same loop thus serves success and failure.
  for (GLuint s : shaders) glDeleteShader(s);
  return ok;
}

// ---- meshes -----------------------------------------------------------------

Mesh::~Mesh() {
  if (m_vao) glDeleteVertexArrays(1, &m_vao);
  if (m_vbo) glDeleteBuffers(1, &m_vbo);
  if (m_ibo) glDeleteBuffers(1, &m_ibo);
}

// outer is the distance from the centre to the middle of the tube, inner the tube's own radius.
// The loops run one step past the last ring and side, repeating the seam's positions so that u and
// w can reach 1 there instead of jumping back to 0. With 2 rings and 3 sides that makes 3 * 4 = 12
// vertices and 2 * 3 * 6 = 36 indices. Both counts must be at least 1, as they are divisors.
void Mesh::torus(float outer, float inner, int rings, int sides, bool useVao) {
  std::vector<float> v;
  std::vector<GLuint> idx;
  for (int i = 0; i <= rings; ++i) {
    float u = float(i) / rings, a = u * 2.0f * kPi;
    for (int j = 0; j <= sides; ++j) {
      float w = float(j) / sides, b = w * 2.0f * kPi;
      float nx = std::cos(a) * std::cos(b), ny = std::sin(b), nz = std::sin(a) * std::cos(b);
      float cx = std::cos(a) * outer, cz = std::sin(a) * outer;
      float vals[] = {cx + inner * nx, inner * ny, cz + inner * nz, nx, ny, nz, u, w};
      v.insert(v.end(), vals, vals + 8);
    }
  }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      // A row holds sides + 1 vertices. With 3 sides, the cell i = 1, j = 2 has a = 6 and b = 10,
      // giving triangles 6, 7, 10 and 10, 7, 11, counter-clockwise seen from outside.
      GLuint a = GLuint(i * (sides + 1) + j), b = GLuint((i + 1) * (sides + 1) + j);
      GLuint q[] = {a, a + 1, b, b, a + 1, b + 1};
      idx.insert(idx.end(), q, q + 6);
    }
  upload(v, idx, useVao);
}

// h is half the edge length. Each face gets four vertices of its own, 24 in all, because corners
// shared between faces would need three different normals.
void Mesh::cube(float h, bool useVao) {
  std::vector<float> v;
  std::vector<GLuint> idx;
  // One face per axis direction: normal n, tangents s and t.
  const float faces[6][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},  {-1, 0, 0, 0, 0, 1, 0, 1, 0},
                             {0, 1, 0, 0, 0, 1, 1, 0, 0},  {0, -1, 0, 1, 0, 0, 0, 0, 1},
                             {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, 0, 1, 0, 1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    const float* n = faces[f];
    const float* s = faces[f] + 3;
    const float* t = faces[f] + 6;
    GLuint base = GLuint(v.size() / 8);
    for (int k = 0; k < 4; ++k) {
      // Bit 0 of k picks the side along s and bit 1 the side along t, so k = 2 is the corner at
      // -s, +t with uv (0, 1).
      float a = (k & 1) ? 1.0f : -1.0f, b = (k & 2) ? 1.0f : -1.0f;
      float vals[] = {h * (n[0] + a * s[0] + b * t[0]), h * (n[1] + a * s[1] + b * t[1]),
                      h * (n[2] + a * s[2] + b * t[2]), n[0], n[1], n[2], a * 0.5f + 0.5f,
                      b * 0.5f + 0.5f};
      v.insert(v.end(), vals, vals + 8);
    }
    // In each row of the table s cross t equals n, which makes this order counter-clockwise from
    // outside. A new row must keep that, or back-face culling removes its face.
    GLuint q[] = {base, base + 1, base + 3, base, base + 3, base + 2};
    idx.insert(idx.end(), q, q + 6);
  }
  upload(v, idx, useVao);
}

// The vertex array has to be bound before the buffers, since it records the element buffer binding
// and the attribute setup made while it is current.
void Mesh::upload(const std::vector<float>& vertices, const std::vector<GLuint>& indices, bool useVao) {
  if (useVao) {
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
  }
  glGenBuffers(1, &m_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m_ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
               GL_STATIC_DRAW);
  m_indexCount = GLsizei(indices.size());
  if (useVao) {
    bind();
    // Unbinding the vertex array must come before the element buffer is set to zero; the other way
    // round, the zero would be recorded in it and indexed draws would lose their indices.
    glBindVertexArray(0);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Attribute pointers refer to whichever array buffer is bound when they are set, so the vertex
// buffer goes first. The stride is 32 bytes, with offsets 0, 12 and 24.
void Mesh::bind() const {
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
  const GLsizei stride = 8 * sizeof(float);
  const GLint sizes[] = {3, 3, 2};
  size_t offset = 0;
  for (GLuint i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += sizes[i] * sizeof(float);
  }
}

void Mesh::unbind() const {
  for (GLuint i = 0; i < 3; ++i) glDisableVertexAttribArray(i);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Mesh::draw() const { drawInstanced(1); }

// A count of 1 takes the plain call, so ordinary drawing does not depend on instancing support. A
// count of 0 goes to the instanced call and draws nothing.
void Mesh::drawInstanced(int count) const {
  if (m_vao) {
    glBindVertexArray(m_vao);
  } else {
    bind();
  }
  if (count == 1)
    glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
  else
    glDrawElementsInstanced(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr, count);
  if (m_vao) {
    glBindVertexArray(0);
  } else {
    unbind();
  }
}

// ---- full-screen quad -------------------------------------------------------

FullscreenQuad::~FullscreenQuad() {
  if (m_vao) glDeleteVertexArrays(1, &m_vao);
  if (m_vbo) glDeleteBuffers(1, &m_vbo);
}

void FullscreenQuad::create(bool useVao) {
  // Both triangles wind counter-clockwise and share the diagonal from top left to bottom right.
  const float corners[] = {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1};
  if (useVao) {
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
  }
  glGenBuffers(1, &m_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  if (useVao) {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FullscreenQuad::draw() const {
  if (m_vao) {
    glBindVertexArray(m_vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    return;
  }
  // Without a vertex array object, attribute 0 is set up for this draw and disabled after it, so
  // that later draws do not read this buffer.
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- render textures --------------------------------------------------------

RenderTexture::~RenderTexture() { release(); }

// Releasing first lets this be called again for a new size. There is no depth attachment, so depth
// testing has no effect while drawing into it. On false the names are still held, until release or
// the destructor.
bool RenderTexture::create(int width, int height) {
  release();
  glGenTextures(1, &m_texture);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps; with only level 0 filled, the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &m_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return ok;
}

// Zeroing the names makes a second call do nothing, which create and the destructor rely on.
void RenderTexture::release() {
  if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
  if (m_texture) glDeleteTextures(1, &m_texture);
  m_fbo = m_texture = 0;
}

// The viewport is left alone, so the caller has to match it to the texture's size.
void RenderTexture::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, m_fbo); }

} // namespace vors
