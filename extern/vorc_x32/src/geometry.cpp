// vorc_x32 meshes: geometry storage, the update flags renderers read, and the
// mesh node that allocates it.

#include "vorc/geometry.h"

#include <cstring>

namespace vorc {

// ---------------------------------------------------------------------------
// VertexAttribArray

VertexAttribArray::VertexAttribArray() = default;
VertexAttribArray::~VertexAttribArray() = default;

vec4 VertexAttribArray::get_element_vec4(unsigned int i) const {
  return i < m_elements.size() ? m_elements[i] : vec4();
}

bool VertexAttribArray::set_element_vec4(unsigned int i, const vec4& value) {
  if (i >= m_elements.size()) return false;
  m_elements[i] = value;
  m_updateNeeded = true;
  return true;
}

void VertexAttribArray::resize(unsigned int count) {
  m_elements.assign(count, vec4());
  m_updateNeeded = count > 0;
}

// ---------------------------------------------------------------------------
// GeometryCore

static const unsigned int kFloatsPerVertex = kVertexStride / sizeof(float);

// Bytes of one index for an index size in bits.
static unsigned int index_bytes(int indexSizeBits) { return indexSizeBits == 16 ? 2u : 4u; }

GeometryCore::GeometryCore() : m_meshId(utils::gen_id()) {}
GeometryCore::~GeometryCore() = default;

bool GeometryCore::alloc_vertices(unsigned int count, bool interleaved, bool separateArrays) {
  if (!interleaved && !separateArrays) return false;
  // The GPU copies are sized in 32 bits: refuse counts whose bytes wrap.
  if (count > 0xFFFFFFFFu / kVertexStride) return false;
  m_hasInterleaved = interleaved;
  m_hasSeparate = separateArrays;
  m_interleaved.assign(interleaved ? size_t(count) * kFloatsPerVertex : 0, 0.0f);
  for (VertexAttribArray& a : m_attribs) a.resize(separateArrays ? count : 0);
  m_numVertices = count;
  m_numVerticesToDraw = count;
  m_baseVertex = 0;
  m_interleavedUpdate = interleaved && count > 0;
  return true;
}

bool GeometryCore::alloc_faces(unsigned int count, int indexSizeBits) {
  if (count > 0xFFFFFFFFu / (3u * index_bytes(indexSizeBits))) return false;
  m_indexSize = indexSizeBits;
  m_numFaces = count;
  m_indices.assign(size_t(count) * 3u * index_bytes(indexSizeBits), 0);
  m_facesUpdate = count > 0;
  return true;
}

void GeometryCore::set_num_vertices_to_draw(unsigned int count) {
  m_numVerticesToDraw = count < m_numVertices ? count : m_numVertices;
}

bool GeometryCore::set_vertex_attrib(unsigned int vertex, int attrib, const vec4& value) {
  if (vertex >= m_numVertices || attrib < 0 || attrib >= VERTEX_ATTRIB_COUNT) return false;
  if (m_hasInterleaved) {
    float* v = &m_interleaved[size_t(vertex) * kFloatsPerVertex + size_t(attrib) * 4u];
    v[0] = value.x;
    v[1] = value.y;
    v[2] = value.z;
    v[3] = value.w;
    m_interleavedUpdate = true;
  }
  if (m_hasSeparate) m_attribs[attrib].set_element_vec4(vertex, value);
  return true;
}

vec4 GeometryCore::get_vertex_attrib(unsigned int vertex, int attrib) const {
  vec4 out;
  if (vertex >= m_numVertices || attrib < 0 || attrib >= VERTEX_ATTRIB_COUNT) return out;
  if (!m_hasInterleaved) return m_attribs[attrib].get_element_vec4(vertex);
  const float* v = &m_interleaved[size_t(vertex) * kFloatsPerVertex + size_t(attrib) * 4u];
  out.x = v[0];
  out.y = v[1];
  out.z = v[2];
  out.w = v[3];
  return out;
}

bool GeometryCore::set_face(unsigned int face, uint32_t a, uint32_t b, uint32_t c) {
  if (face >= m_numFaces) return false;
  const uint32_t idx[3] = {a, b, c};
  const unsigned int size = index_bytes(m_indexSize);
  uint8_t* dst = &m_indices[size_t(face) * 3u * size];
  for (int i = 0; i < 3; ++i) {
    if (size == 2) {
      const uint16_t v = static_cast<uint16_t>(idx[i]);
      std::memcpy(dst + i * 2, &v, 2);
    } else {
      std::memcpy(dst + i * 4, &idx[i], 4);
    }
  }
  m_facesUpdate = true;
  return true;
}

uint32_t GeometryCore::get_index(unsigned int position) const {
  if (position >= m_numFaces * 3u) return 0;
  if (index_bytes(m_indexSize) == 2) {
    uint16_t v = 0;
    std::memcpy(&v, &m_indices[size_t(position) * 2u], 2);
    return v;
  }
  uint32_t v = 0;
  std::memcpy(&v, &m_indices[size_t(position) * 4u], 4);
  return v;
}

float* GeometryCore::get_interleaved_vertex_array() {
  return m_hasInterleaved && !m_interleaved.empty() ? m_interleaved.data() : nullptr;
}

const float* GeometryCore::get_interleaved_vertex_array() const {
  return m_hasInterleaved && !m_interleaved.empty() ? m_interleaved.data() : nullptr;
}

unsigned int GeometryCore::get_interleaved_vertex_array_size() const {
  return m_hasInterleaved ? m_numVertices * kVertexStride : 0u;
}

VertexAttribArray* GeometryCore::get_vertex_attrib_array(int attrib) {
  if (!m_hasSeparate || attrib < 0 || attrib >= VERTEX_ATTRIB_COUNT) return nullptr;
  return &m_attribs[attrib];
}

unsigned int GeometryCore::get_total_index_buffer_size() const {
  return static_cast<unsigned int>(m_indices.size());
}

const void* GeometryCore::get_index_buffer_data_ptr() const {
  return m_indices.empty() ? nullptr : m_indices.data();
}

bool GeometryCore::is_update_separate_vertex_arrays_needed() const {
  if (!m_hasSeparate) return false;
  for (const VertexAttribArray& a : m_attribs)
    if (a.is_update_needed()) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Node and Mesh

Node::Node() : m_id(utils::gen_id()) {}
Node::~Node() = default;

void Node::release(Renderer*, Node*) { delete this; }

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

void Mesh::get_vertex_alloc_params(MeshDataVertexAttribsAllocParams* params) const {
  if (params) *params = m_params;
}

void Mesh::set_vertex_alloc_params(const MeshDataVertexAttribsAllocParams* params) {
  if (params) m_params = *params;
}

void Mesh::set_vertex_alloc_params_num_vertices(unsigned int count) {
  m_params.num_vertices = count;
}

bool Mesh::alloc_vertex_data() {
  return m_geometry.alloc_vertices(m_params.num_vertices, m_params.interleaved != 0,
                                   m_params.separate_arrays != 0);
}

bool Mesh::alloc_face_data(unsigned int count, int indexSizeBits) {
  return m_geometry.alloc_faces(count, indexSizeBits);
}

static vec4 make_vec4(float x, float y, float z, float w) {
  vec4 v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = w;
  return v;
}

bool Mesh::set_vertex_position(unsigned int vertex, float x, float y, float z, float w) {
  return m_geometry.set_vertex_attrib(vertex, VERTEX_ATTRIB_POSITION, make_vec4(x, y, z, w));
}

bool Mesh::set_vertex_texcoord(unsigned int vertex, float s, float t, float p, float q) {
  return m_geometry.set_vertex_attrib(vertex, VERTEX_ATTRIB_TEXCOORD, make_vec4(s, t, p, q));
}

bool Mesh::set_vertex_normal(unsigned int vertex, float x, float y, float z, float w) {
  return m_geometry.set_vertex_attrib(vertex, VERTEX_ATTRIB_NORMAL, make_vec4(x, y, z, w));
}

bool Mesh::set_vertex_color(unsigned int vertex, float r, float g, float b, float a) {
  return m_geometry.set_vertex_attrib(vertex, VERTEX_ATTRIB_COLOR, make_vec4(r, g, b, a));
}

bool Mesh::set_face(unsigned int face, uint32_t a, uint32_t b, uint32_t c) {
  return m_geometry.set_face(face, a, b, c);
}

void Mesh::release(Renderer* renderer, Node* parent) {
  if (renderer && m_geometry.renderer_data) renderer->mesh_buffers_free(&m_geometry);
  Node::release(renderer, parent);
}

} // namespace vorc
