/*
 * Generates simple indexed shapes in memory and draws them from GL buffers. A make method frees
 * the old arrays, allocates new ones and fills them; draw() uploads an array the first time it
 * needs it and afterwards only binds the buffer. New contents therefore reach the screen only once
 * releaseBuffers() has cleared the buffer names. The destructor frees the arrays alone, so
 * releaseBuffers() has to be called before it, with the context current.
 */
#include "GlMesh.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

const float kPi = 3.14159265358979f;

float* newVec4Array(int32_t count) {
  float* a = new float[static_cast<size_t>(count) * 4];
  for (int32_t i = 0; i < count; ++i) {
    a[4 * i + 0] = a[4 * i + 1] = a[4 * i + 2] = 0.0f;
    a[4 * i + 3] = 1.0f;
  }
  return a;
}

void set4(float* a, int32_t i, float x, float y, float z, float w) {
  a[4 * i + 0] = x;
  a[4 * i + 1] = y;
  a[4 * i + 2] = z;
  a[4 * i + 3] = w;
}

// Binds the attribute's buffer (filling it on the first draw) and points the
// location at four floats per vertex.
void bindAttribute(uint32_t& buffer, const float* data, int32_t vertexCount, int32_t location) {
  if (!buffer) {
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // 16 bytes are the four floats of one vertex.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * 16, data, GL_STATIC_DRAW);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
  }
  // A location of -1, which GL reports for an attribute the shader lacks, still gets its buffer
  // filled but is not enabled.
  if (location < 0) return;
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  // GL records the buffer bound at this moment, so the binding above must come first, and draw()
  // may unbind it afterwards.
  glVertexAttribPointer(static_cast<GLuint>(location), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
}

}  // namespace

GlMesh::~GlMesh() { destroy(); }

// Overwrites the pointers without freeing them, which is why each make method calls destroy()
// first.
void GlMesh::allocVertices(int32_t count) {
  vertexCount = count;
  positions = newVec4Array(count);
  normals = newVec4Array(count);
  colours = newVec4Array(count);
  texCoords = newVec4Array(count);
}

void GlMesh::allocFaces(int32_t count) {
  faceCount = count;
  // The width follows the face count, yet 16 bits suffice for the shapes made here: F faces come
  // with at most F + 2 vertices, so a strip grid of 65,534 faces has 65,536 vertices and a highest
  // index of 65,535.
  if (count > kMax16BitFaces) {
    indices32 = new uint32_t[static_cast<size_t>(count) * 3]();
    indexType = 2;
  } else {
    indices16 = new uint16_t[static_cast<size_t>(count) * 3]();
    indexType = 1;
  }
  faceData = newVec4Array(count);
}

void GlMesh::setFace(int32_t face, uint32_t a, uint32_t b, uint32_t c) {
  if (indexType == 2) {
    uint32_t* f = indices32 + 3 * face;
    f[0] = a, f[1] = b, f[2] = c;
  } else {
    uint16_t* f = indices16 + 3 * face;
    f[0] = static_cast<uint16_t>(a), f[1] = static_cast<uint16_t>(b), f[2] = static_cast<uint16_t>(c);
  }
}

uint32_t GlMesh::index(int32_t face, int corner) const {
  return indexType == 2 ? indices32[3 * face + corner] : indices16[3 * face + corner];
}

void GlMesh::makeQuad() {
  destroy();
  allocVertices(4);
  allocFaces(2);
  const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    set4(positions, i, corners[i][0], corners[i][1], 0.0f, 1.0f);
    set4(colours, i, 1.0f, 1.0f, 1.0f, 1.0f);
    set4(texCoords, i, uv[i][0], uv[i][1], uv[i][0], 1.0f);
  }
  // Seen from +z with y up, both faces run clockwise; a projection that flips y makes them
  // counter-clockwise, which is GL's default front.
  setFace(0, 0, 1, 2);
  setFace(1, 2, 3, 0);
}

void GlMesh::makeTriangle() {
  destroy();
  allocVertices(3);
  allocFaces(1);
  set4(positions, 0, -1.0f, -1.0f, 0.0f, 1.0f);
  set4(positions, 1, 1.0f, -1.0f, 0.0f, 1.0f);
  set4(positions, 2, 0.0f, 1.0f, 0.0f, 1.0f);
  set4(colours, 0, 1.0f, 0.0f, 0.0f, 1.0f);
  set4(colours, 1, 0.0f, 1.0f, 0.0f, 1.0f);
  set4(colours, 2, 0.0f, 0.0f, 1.0f, 1.0f);
  set4(texCoords, 0, 0.0f, 0.0f, 0.0f, 1.0f);
  set4(texCoords, 1, 0.0f, 1.0f, 0.0f, 1.0f);
  set4(texCoords, 2, 1.0f, 1.0f, 1.0f, 1.0f);
  setFace(0, 0, 1, 2);
}

void GlMesh::makeGrid(float width, float depth, int segmentsX, int segmentsZ) {
  destroy();
  const int sx = segmentsX < 1 ? 1 : segmentsX;
  const int sz = segmentsZ < 1 ? 1 : segmentsZ;
  // Cells share their corner points: 4 by 2 segments give 5 * 3 = 15 vertices and 16 faces.
  allocVertices((sx + 1) * (sz + 1));
  allocFaces(2 * sx * sz);
  for (int j = 0; j <= sz; ++j)
    for (int k = 0; k <= sx; ++k) {
      const int i = j * (sx + 1) + k;
      set4(positions, i, width / sx * k - width / 2, 0.0f, depth / sz * j - depth / 2, 1.0f);
      // w is 0 because a normal is a direction, which a translation must not move.
      set4(normals, i, 0.0f, 1.0f, 0.0f, 0.0f);
      // The second coordinate falls from 1 at the -z edge to 0 at the +z edge.
      set4(texCoords, i, static_cast<float>(k) / sx, static_cast<float>(sz - j) / sz, 0.0f, 1.0f);
      set4(colours, i, 1.0f, 1.0f, 1.0f, 1.0f);
    }
  int32_t face = 0;
  for (int j = 0; j < sz; ++j)
    for (int k = 0; k < sx; ++k) {
      // h is the cell's first corner and row the step to the next line of points. With sx = 4,
      // cell j = 1, k = 2 has h = 7 and gives faces 7, 12, 8 and 8, 12, 13, counter-clockwise from
      // above like the upward normal.
      const uint32_t h = static_cast<uint32_t>(j * (sx + 1) + k), row = static_cast<uint32_t>(sx + 1);
      setFace(face++, h, h + row, h + 1);
      setFace(face++, h + 1, h + row, h + row + 1);
    }
}

void GlMesh::makeTorus(float ringRadius, float tubeRadius, int segments) {
  destroy();
  const int s = segments < 1 ? 1 : segments;
  // The last point of each circle repeats the first at 360 degrees, so that the seam can carry
  // both ends of the texture range.
  const int n = s + 1;
  allocVertices(n * n);
  allocFaces(2 * s * s);
  for (int j = 0; j < n; ++j) {
    const float theta = static_cast<float>(j) / s * 2.0f * kPi;
    const float c = std::cos(theta), sn = std::sin(theta);
    set4(positions, j, ringRadius + tubeRadius * c, tubeRadius * sn, 0.0f, 1.0f);
    const float len = std::sqrt(c * c + sn * sn);
    set4(normals, j, c / len, sn / len, 0.0f, 0.0f);
    set4(texCoords, j, 0.0f, static_cast<float>(j) / s, 0.0f, 1.0f);
  }
  for (int i = 1; i < n; ++i) {
    const float phi = static_cast<float>(i) / s * 2.0f * kPi;
    const float c = std::cos(phi), sn = std::sin(phi);
    for (int j = 0; j < n; ++j) {
      // Each ring is turned from the first circle and not from its neighbour, so rounding errors
      // do not build up. At 90 degrees a point (r, y, 0) lands on (0, y, -r).
      const float* p = positions + 4 * j;
      const int v = i * n + j;
      set4(positions, v, p[0] * c + p[2] * sn, p[1], p[2] * c - p[0] * sn, 1.0f);
      // The offset from the tube's centre gives the normal's direction before the same turn is
      // applied.
      const float nx = p[0] - ringRadius, ny = p[1], nz = p[2];
      float rx = nx * c + nz * sn, rz = nz * c - nx * sn;
      const float len = std::sqrt(rx * rx + ny * ny + rz * rz);
      // The length is zero when tubeRadius is 0; the normal then stays zero instead of becoming
      // NaN.
      set4(normals, v, len ? rx / len : 0.0f, len ? ny / len : 0.0f, len ? rz / len : 0.0f, 0.0f);
      // The texture goes twice around the ring and once around the tube.
      set4(texCoords, v, 2.0f * i / s, static_cast<float>(j) / s, 0.0f, 1.0f);
    }
  }
  for (int v = 0; v < n * n; ++v) set4(colours, v, 1.0f, 1.0f, 1.0f, 1.0f);
  int32_t face = 0;
  for (int i = 0; i < s; ++i)
    for (int k = 0; k < s; ++k) {
      const uint32_t a = static_cast<uint32_t>(i * n + k), b = static_cast<uint32_t>((i + 1) * n + k);
      // This order is counter-clockwise from outside the tube, so back-face culling keeps the
      // outer surface.
      setFace(face++, a, b, a + 1);
      setFace(face++, a + 1, b, b + 1);
    }
}

void GlMesh::destroy() {
  // Pointers and counts are reset, so a second call, such as the destructor's, finds nothing to
  // free.
  if (vertexCount != 0 || positions) {
    delete[] positions;
    delete[] normals;
    delete[] colours;
    delete[] texCoords;
    positions = normals = colours = texCoords = nullptr;
    vertexCount = 0;
  }
  if (faceCount != 0 || indices16 || indices32) {
    delete[] indices16;
    delete[] indices32;
    delete[] faceData;
    indices16 = nullptr;
    indices32 = nullptr;
    faceData = nullptr;
    faceCount = 0;
  }
}

void GlMesh::releaseBuffers() {
  for (uint32_t* b : {&positionBuffer, &normalBuffer, &colourBuffer, &texCoordBuffer, &indexBuffer}) {
    // A zero name is what makes the next draw() upload again.
    if (*b) glDeleteBuffers(1, b);
    *b = 0;
  }
}

void GlMesh::draw(const GlMeshDrawOptions& options) {
  if (positions) bindAttribute(positionBuffer, positions, vertexCount, positionLocation);
  // Normals and colours both default to location 1 and colours are bound later, so a draw with
  // both needs one of the locations changed first.
  if (options.withNormals && normals) bindAttribute(normalBuffer, normals, vertexCount, normalLocation);
  if (options.withTexCoords && texCoords) bindAttribute(texCoordBuffer, texCoords, vertexCount, texCoordLocation);
  if (options.withColours && colours) bindAttribute(colourBuffer, colours, vertexCount, colourLocation);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const bool wide = indexType == 2;
  if (!indexBuffer) {
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Three indices per face, of 4 or 2 bytes each.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(faceCount) * (wide ? 12 : 6);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, wide ? static_cast<const void*>(indices32) : indices16,
                 GL_STATIC_DRAW);
  } else {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  }
  glDrawElements(options.asPatches ? GL_PATCHES : GL_TRIANGLES, faceCount * 3,
                 wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // An array left enabled would carry over into the next draw, which may have fewer vertices or
  // not use that location.
  for (int32_t location : {positionLocation, normalLocation, colourLocation, texCoordLocation})
    if (location >= 0) glDisableVertexAttribArray(static_cast<GLuint>(location));
}
