// Meshes and their builders. Triangles wind counter-clockwise seen from the
// outside, so back faces are the inner ones.

#include "halvrend/hvMesh.h"

#include "halvrend/hvMaterial.h"
#include "halvrend/hvRenderer.h"
#include "hvGLCalls.h"
#include "hvInternal.h"

#include <cmath>
#include <cstring>

namespace Halvio_nsp {

namespace {

// The builders divide by their segment counts, so a count of zero or less becomes 1, which also
// gives every lattice at least one cell.
int atLeastOne(int n) { return n < 1 ? 1 : n; }

// Fixes the interleaved layout: position in floats 0 to 2, normal in 3 to 5, texture coordinates
// in 6 and 7. getBounds and setTexCoord use these offsets directly and must change with it.
void putVertex(float* v, const hvVector4& p, const hvVector4& n, float s, float t) {
  v[0] = p.x; v[1] = p.y; v[2] = p.z;
  v[3] = n.x; v[4] = n.y; v[5] = n.z;
  v[6] = s; v[7] = t;
}

// Quads of a (cols + 1) × (rows + 1) vertex lattice starting at vertex base,
// as two triangles each; (a, b, c, d) are the lattice corners in the order
// that winds counter-clockwise.
uint32_t* putLatticeQuads(uint32_t* idx, uint32_t base, int cols, int rows, bool uFirst) {
  uint32_t row = static_cast<uint32_t>(cols + 1);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      // With base 0 and 2 columns a row holds 3 vertices, so the cell at i = 1, j = 0 gets a = 1,
      // b = 2, c = 5, d = 4.
      uint32_t a = base + j * row + i, b = a + 1, c = a + row + 1, d = a + row;
      // True suits lattices where the column direction crossed with the row direction points
      // outwards (box, plane, torus). The sphere's rows run downwards, which turns that product
      // inwards, so it passes false.
      if (uFirst) { // a → b is the first edge
        *idx++ = a; *idx++ = b; *idx++ = c;
        *idx++ = a; *idx++ = c; *idx++ = d;
      } else {
        *idx++ = a; *idx++ = d; *idx++ = c;
        *idx++ = a; *idx++ = c; *idx++ = b;
      }
    }
  return idx;
}

// A flat face: origin corner, the two edge vectors (their cross product is
// the outward normal), segments along each.
struct FaceSpec {
  hvVector4 origin, u, v;
  int segU, segV;
};

} // namespace

hvMesh::hvMesh(const char* name)
    : hvObject(HV_RES_MESH, name), m_singleTextureUnit(hvCurrentGLSupport().multitexture == HV_GL_NONE) {}

void hvMesh::setOption(int option, bool on) {
  if (option == HV_MESH_SINGLE_TEXTURE_UNIT) m_singleTextureUnit = on;
}

bool hvMesh::getOption(int option) const { return option == HV_MESH_SINGLE_TEXTURE_UNIT && m_singleTextureUnit; }

hvMesh::~hvMesh() {
  freeBuffers();
  delete[] m_vertices;
  delete[] m_indices;
}

// Buffer names mean something only in the context that made them; with another one current,
// deleting them could hit unrelated buffers. In that case the names are left as they are.
void hvMesh::freeBuffers() {
  if (!ownerContextCurrent()) return;
  if (m_vbo) hvDeleteBuffers(1, &m_vbo);
  if (m_ibo) hvDeleteBuffers(1, &m_ibo);
  m_vbo = m_ibo = 0;
}

// Drops the old geometry and allocates zeroed arrays for the builder to fill. Buffer objects are
// kept: the dirty flag makes the next uploadBuffers refill them under the same names.
void hvMesh::resize(int vertices, int indices, int primitive) {
  delete[] m_vertices;
  delete[] m_indices;
  m_vertices = new float[static_cast<size_t>(vertices) * kHvVertexFloats]();
  m_indices = new uint32_t[static_cast<size_t>(indices)]();
  m_vertexCount = vertices;
  m_indexCount = indices;
  m_primitive = primitive;
  m_buffersDirty = true;
}

void hvMesh::buildBox(float width, float height, float depth, int segX, int segY, int segZ) {
  segX = atLeastOne(segX);
  segY = atLeastOne(segY);
  segZ = atLeastOne(segZ);
  float x = width * 0.5f, y = height * 0.5f, z = depth * 0.5f;
  // In each row u × v must point out of the box, since both the normal and the winding come from
  // it. For +x, (0, 0, -depth) × (0, height, 0) gives a positive x.
  const FaceSpec faces[] = {
      {{x, -y, z, 1}, {0, 0, -depth, 0}, {0, height, 0, 0}, segZ, segY},   // +x
      {{-x, -y, -z, 1}, {0, 0, depth, 0}, {0, height, 0, 0}, segZ, segY},  // -x
      {{-x, y, z, 1}, {width, 0, 0, 0}, {0, 0, -depth, 0}, segX, segZ},    // +y
      {{-x, -y, -z, 1}, {width, 0, 0, 0}, {0, 0, depth, 0}, segX, segZ},   // -y
      {{-x, -y, z, 1}, {width, 0, 0, 0}, {0, height, 0, 0}, segX, segY},   // +z
      {{x, -y, -z, 1}, {-width, 0, 0, 0}, {0, height, 0, 0}, segX, segY},  // -z
  };
  // Sizes are summed first because resize allocates once for all faces. Faces share no vertices,
  // so each corner can carry its face's own normal: one segment per side gives 6 × 4 = 24 vertices
  // and 36 indices.
  int vertices = 0, indices = 0;
  for (const FaceSpec& f : faces) {
    vertices += (f.segU + 1) * (f.segV + 1);
    indices += 6 * f.segU * f.segV;
  }
  resize(vertices, indices, HV_PRIM_TRIANGLES);
  float* v = m_vertices;
  uint32_t* idx = m_indices;
  uint32_t base = 0;
  for (const FaceSpec& f : faces) {
    hvVector4 n = hvNormalize3(hvCross3(f.u, f.v));
    for (int j = 0; j <= f.segV; ++j)
      for (int i = 0; i <= f.segU; ++i) {
        float s = static_cast<float>(i) / f.segU, t = static_cast<float>(j) / f.segV;
        hvVector4 p(f.origin.x + f.u.x * s + f.v.x * t, f.origin.y + f.u.y * s + f.v.y * t,
                    f.origin.z + f.u.z * s + f.v.z * t, 1.0f);
        putVertex(v, p, n, s, t);
        v += kHvVertexFloats;
      }
    idx = putLatticeQuads(idx, base, f.segU, f.segV, true);
    // Moves past this face's vertices, since its indices count from the start of the whole array:
    // with one segment per side the faces start at 0, 4, 8 and so on.
    base += static_cast<uint32_t>((f.segU + 1) * (f.segV + 1));
  }
}

void hvMesh::buildPlane(float width, float depth, int segX, int segZ) {
  segX = atLeastOne(segX);
  segZ = atLeastOne(segZ);
  resize((segX + 1) * (segZ + 1), 6 * segX * segZ, HV_PRIM_TRIANGLES);
  float* v = m_vertices;
  hvVector4 n(0, 1, 0, 0);
  for (int j = 0; j <= segZ; ++j)
    for (int i = 0; i <= segX; ++i) {
      float s = static_cast<float>(i) / segX, t = static_cast<float>(j) / segZ;
      // Rows run from +depth / 2 towards -depth / 2; with columns along +x this makes the winding
      // agree with the upward normal.
      putVertex(v, hvVector4(-width * 0.5f + width * s, 0.0f, depth * 0.5f - depth * t, 1.0f), n, s, t);
      v += kHvVertexFloats;
    }
  putLatticeQuads(m_indices, 0, segX, segZ, true);
}

void hvMesh::buildSphere(float radius, int slices, int stacks) {
  slices = atLeastOne(slices);
  stacks = atLeastOne(stacks);
  // The extra column repeats the first one's positions with s = 1 instead of 0, so the texture
  // does not run backwards across the seam. 4 slices and 2 stacks give 5 × 3 = 15 vertices and 48
  // indices.
  resize((slices + 1) * (stacks + 1), 6 * slices * stacks, HV_PRIM_TRIANGLES);
  float* v = m_vertices;
  // Rows of the lattice run from the north pole (j = 0) down to the south.
  for (int j = 0; j <= stacks; ++j) {
    float phi = kHvPi * j / stacks;
    // The poles exactly on the axis (sin(pi) in floats is not 0).
    float sinPhi = (j == 0 || j == stacks) ? 0.0f : std::sin(phi);
    float cosPhi = j == 0 ? 1.0f : (j == stacks ? -1.0f : std::cos(phi));
    for (int i = 0; i <= slices; ++i) {
      float theta = 2.0f * kHvPi * i / slices;
      hvVector4 n(sinPhi * std::cos(theta), cosPhi, -sinPhi * std::sin(theta), 0.0f);
      putVertex(v, hvVector4(n.x * radius, n.y * radius, n.z * radius, 1.0f), n, static_cast<float>(i) / slices,
                1.0f - static_cast<float>(j) / stacks);
      v += kHvVertexFloats;
    }
  }
  putLatticeQuads(m_indices, 0, slices, stacks, false);
}

void hvMesh::buildTorus(float ringRadius, float tubeRadius, int segments) {
  segments = atLeastOne(segments);
  // Both directions close on themselves, so both repeat their first line of vertices for the
  // texture seam: 3 segments give 4 × 4 = 16 vertices and 54 indices.
  resize((segments + 1) * (segments + 1), 6 * segments * segments, HV_PRIM_TRIANGLES);
  float* v = m_vertices;
  // Lattice rows go around the tube, columns around the ring.
  for (int j = 0; j <= segments; ++j) {
    float phi = 2.0f * kHvPi * j / segments;
    for (int i = 0; i <= segments; ++i) {
      float theta = 2.0f * kHvPi * i / segments;
      hvVector4 n(std::cos(phi) * std::cos(theta), std::sin(phi), -std::cos(phi) * std::sin(theta), 0.0f);
      // The tube's centre on the ring plus the normal scaled by the tube radius: ring 2 and tube
      // 0.5 put the vertex at both angles zero at x = 2.5.
      hvVector4 p(ringRadius * std::cos(theta) + tubeRadius * n.x, tubeRadius * n.y,
                  -ringRadius * std::sin(theta) + tubeRadius * n.z, 1.0f);
      putVertex(v, p, n, static_cast<float>(i) / segments, static_cast<float>(j) / segments);
      v += kHvVertexFloats;
    }
  }
  putLatticeQuads(m_indices, 0, segments, segments, true);
}

void hvMesh::buildGrid(float width, float depth, int subdivisions) {
  subdivisions = atLeastOne(subdivisions);
  // One more line than subdivisions in each of the two directions, with two vertices per line: 10
  // subdivisions give 22 lines and 44 vertices.
  int lines = 2 * (subdivisions + 1);
  resize(2 * lines, 2 * lines, HV_PRIM_LINES);
  float* v = m_vertices;
  hvVector4 n(0, 1, 0, 0);
  for (int k = 0; k <= subdivisions; ++k) {
    float s = static_cast<float>(k) / subdivisions;
    float x = -width * 0.5f + width * s, z = -depth * 0.5f + depth * s;
    putVertex(v, hvVector4(x, 0, -depth * 0.5f, 1), n, s, 0); v += kHvVertexFloats;
    putVertex(v, hvVector4(x, 0, depth * 0.5f, 1), n, s, 1); v += kHvVertexFloats;
    putVertex(v, hvVector4(-width * 0.5f, 0, z, 1), n, 0, s); v += kHvVertexFloats;
    putVertex(v, hvVector4(width * 0.5f, 0, z, 1), n, 1, s); v += kHvVertexFloats;
  }
  // No vertex is shared, so the indices simply count up, and each pair written above becomes one
  // line.
  for (int i = 0; i < m_indexCount; ++i) m_indices[i] = static_cast<uint32_t>(i);
}

// Copies interleaved vertices of kHvVertexFloats floats and a triangle list. All checks come
// before resize, so refused input leaves the mesh as it was; an index at or past vertexCount would
// make drawing read beyond the vertices.
bool hvMesh::buildFromArrays(const float* vertices, int vertexCount, const uint32_t* indices, int indexCount) {
  if (!vertices || !indices || vertexCount < 1 || indexCount < 3 || indexCount % 3) return false;
  for (int i = 0; i < indexCount; ++i)
    if (indices[i] >= static_cast<uint32_t>(vertexCount)) return false;
  resize(vertexCount, indexCount, HV_PRIM_TRIANGLES);
  memcpy(m_vertices, vertices, static_cast<size_t>(vertexCount) * kHvVertexFloats * sizeof(float));
  memcpy(m_indices, indices, static_cast<size_t>(indexCount) * sizeof(uint32_t));
  return true;
}

// Bounds in the mesh's own space, without its transform. A mesh without vertices gives both
// corners at the origin.
void hvMesh::getBounds(hvVector4& minCorner, hvVector4& maxCorner) const {
  minCorner = maxCorner = hvVector4(0, 0, 0, 1);
  for (int i = 0; i < m_vertexCount; ++i) {
    const float* p = m_vertices + static_cast<size_t>(i) * kHvVertexFloats;
    // The first vertex seeds both corners; starting from the origin would stretch the box of a
    // mesh that lies away from it.
    if (i == 0) {
      minCorner = maxCorner = hvVector4(p[0], p[1], p[2], 1);
      continue;
    }
    minCorner.x = std::fmin(minCorner.x, p[0]); maxCorner.x = std::fmax(maxCorner.x, p[0]);
    minCorner.y = std::fmin(minCorner.y, p[1]); maxCorner.y = std::fmax(maxCorner.y, p[1]);
    minCorner.z = std::fmin(minCorner.z, p[2]); maxCorner.z = std::fmax(maxCorner.z, p[2]);
  }
}

void hvMesh::setTexCoord(int vertex, float u, float v) {
  if (vertex < 0 || vertex >= m_vertexCount) return;
  float* p = m_vertices + static_cast<size_t>(vertex) * kHvVertexFloats;
  p[6] = u;
  p[7] = v;
  m_buffersDirty = true;
}

bool hvMesh::uploadBuffers() {
  // The name is tested as well as the flag because freeBuffers zeroes the names without marking
  // the data dirty. This path binds nothing, whereas an upload leaves both buffers bound, so
  // callers cannot count on either binding.
  if (!m_buffersDirty && m_vbo) return true;
  // The dirty flag stays set here, so the data still counts as not uploaded.
  if (hvCurrentGLSupport().vertexBuffers == HV_GL_NONE) return false;
  if (!m_vbo) hvGenBuffers(1, &m_vbo);
  if (!m_ibo) hvGenBuffers(1, &m_ibo);
  hvBindArrayBuffer(m_vbo);
  hvArrayBufferData(static_cast<long long>(m_vertexCount) * kHvVertexFloats * sizeof(float), m_vertices);
  hvBindElementBuffer(m_ibo);
  hvElementBufferData(static_cast<long long>(m_indexCount) * sizeof(uint32_t), m_indices);
  m_buffersDirty = false;
  return true;
}

void hvMesh::draw(float) { drawPass(HV_PASS_DEFAULT); }

void hvMesh::drawPass(int pass) {
  hvPassParams params;
  params.pass = pass;
  drawPass(params);
}

void hvMesh::drawPass(const hvPassParams& passParams) {
  if (!m_vertexCount) return;
  hvPassParams params = passParams;
  // Works on a copy of the caller's parameters; the mesh's option can add the limit to the first
  // texture but not lift one the caller set.
  params.firstTextureOnly = params.firstTextureOnly || m_singleTextureUnit;
  hvRenderer* r = hvRenderer::getInstance();
  // A killed material counts as none. With geometryOnly the mesh applies and unbinds no material,
  // so whatever state the caller has set up stays in force.
  hvMaterial* material = hvResource::isLive(m_material) && !params.geometryOnly ? m_material : nullptr;
  if (material) r->applyMaterial(material, params);
  glColor4f(m_color.x, m_color.y, m_color.z, m_color.w);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Multiplied onto the modelview matrix already in place, which the pop below restores. The pop
  // acts on the current matrix mode, so the calls in between must leave that at modelview.
  glMultMatrixf(getAbsoluteTransform().m);
  r->bindMeshData(this);
  r->drawMeshGeometry(this);
  r->unbindMeshData();
  glPopMatrix();
  // Gets the same adjusted parameters as applyMaterial, so that both see the same pass and texture
  // limit.
  if (material) r->unbindMaterial(material, params);
}

} // namespace Halvio_nsp
