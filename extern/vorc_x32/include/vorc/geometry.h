#pragma once
// vorc_x32 meshes: the vertex and index data of one mesh (GeometryCore), the
// scene node that owns it (Mesh) and the range of a mesh that one draw covers
// (MeshRange).
//
// Vertex layout: every vertex has four attributes of four floats each,
// position (attribute 0), texture coordinate (1), normal (2) and colour (3).
// A geometry keeps them interleaved (64 bytes a vertex, the attributes in
// that order), in four separate attribute arrays, or both. When both are
// kept the interleaved array is the one a renderer uploads; write vertices
// through the Mesh or GeometryCore setters, which keep the two equal.
//
// Indices: three a face, 16 or 32 bits each (any other index size is stored
// as 32 bits).

#include <cstdint>
#include <vector>

#include "vorc/vorc.h"

namespace vorc {

struct vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

enum VertexAttrib {
  VERTEX_ATTRIB_POSITION = 0,
  VERTEX_ATTRIB_TEXCOORD = 1,
  VERTEX_ATTRIB_NORMAL = 2,
  VERTEX_ATTRIB_COLOR = 3,
  VERTEX_ATTRIB_COUNT = 4
};

// Bytes of one interleaved vertex: four vec4.
constexpr unsigned int kVertexStride = VERTEX_ATTRIB_COUNT * 4 * sizeof(float);
static_assert(kVertexStride == 64, "an interleaved vertex is four vec4");

// One attribute of every vertex, as vec4 elements.
class VORC_API VertexAttribArray {
public:
  VertexAttribArray();
  ~VertexAttribArray();

  unsigned int get_num_elements() const { return static_cast<unsigned int>(m_elements.size()); }
  // Element i; zeros outside the array.
  vec4 get_element_vec4(unsigned int i) const;
  // False outside the array. Marks the array for update.
  bool set_element_vec4(unsigned int i, const vec4& value);

  bool is_update_needed() const { return m_updateNeeded; }
  void update_needed(bool on) { m_updateNeeded = on; }

  void resize(unsigned int count); // new elements are zero

private:
  std::vector<vec4> m_elements;
  bool m_updateNeeded = false;
};

// How a mesh allocates its vertices. The layout is fixed: the flags are the
// first two bytes, so a record can be read back and changed field by field.
struct MeshDataVertexAttribsAllocParams {
  uint8_t interleaved = 1;     // byte 0: keep one interleaved array
  uint8_t separate_arrays = 1; // byte 1: keep the four attribute arrays
  uint8_t reserved[2] = {0, 0};
  uint32_t num_vertices = 0;
};
static_assert(sizeof(MeshDataVertexAttribsAllocParams) == 8, "alloc params are 8 bytes");

// The vertices and indices of one mesh, with the flags that tell a renderer
// which of its GPU copies are out of date, and the renderer's record of those
// copies. Made and owned by a Mesh (or by a host directly).
class VORC_API GeometryCore {
public:
  GeometryCore();
  ~GeometryCore();
  GeometryCore(const GeometryCore&) = delete;
  GeometryCore& operator=(const GeometryCore&) = delete;

  // The id messages name the mesh by.
  int get_mesh_id() const { return m_meshId; }

  // (Re)allocates count zeroed vertices in the chosen arrays; at least one of
  // the two must be kept. Marks every kept array for update, sets the vertex
  // count to draw to count and the base vertex to 0.
  bool alloc_vertices(unsigned int count, bool interleaved, bool separateArrays);
  // (Re)allocates count zeroed faces of the given index size in bits (16,
  // otherwise 32). Marks the faces list for update.
  bool alloc_faces(unsigned int count, int indexSizeBits);

  unsigned int get_num_vertices() const { return m_numVertices; }
  unsigned int get_num_faces() const { return m_numFaces; }
  int get_index_size() const { return m_indexSize; } // bits, as allocated

  // Vertices a whole-mesh draw uses, from the base vertex on. Kept within
  // the allocated vertices.
  unsigned int get_num_vertices_to_draw() const { return m_numVerticesToDraw; }
  void set_num_vertices_to_draw(unsigned int count);
  int get_base_vertex() const { return m_baseVertex; }
  void set_base_vertex(int vertex) { m_baseVertex = vertex; }

  // Writes attribute attrib of one vertex into every kept array and marks
  // them for update. False outside the vertices or attributes.
  bool set_vertex_attrib(unsigned int vertex, int attrib, const vec4& value);
  vec4 get_vertex_attrib(unsigned int vertex, int attrib) const;
  // Writes the three indices of one face; false outside the faces.
  bool set_face(unsigned int face, uint32_t a, uint32_t b, uint32_t c);
  uint32_t get_index(unsigned int position) const; // 0 outside the indices

  // Interleaved array: null when the geometry keeps separate arrays only.
  float* get_interleaved_vertex_array();
  const float* get_interleaved_vertex_array() const;
  unsigned int get_interleaved_vertex_array_size() const; // bytes; 0 without one
  // Attribute array 0 to 3; null outside them or when not kept.
  VertexAttribArray* get_vertex_attrib_array(int attrib);

  // What the GPU copies need: every vertex at 64 bytes, three indices a face.
  unsigned int get_total_vertex_buffer_size() const { return m_numVertices * kVertexStride; }
  unsigned int get_total_index_buffer_size() const;
  const void* get_index_buffer_data_ptr() const; // null without faces

  bool is_update_interleaved_vertex_array_needed() const { return m_interleavedUpdate; }
  void update_interleaved_vertex_array_set_state(bool on) { m_interleavedUpdate = on; }
  // True when any kept attribute array is marked for update.
  bool is_update_separate_vertex_arrays_needed() const;
  bool is_ib_update_faces_list_needed() const { return m_facesUpdate; }
  void ib_update_faces_list_set_state(bool on) { m_facesUpdate = on; }

  void* renderer_data = nullptr; // the renderer's record of the GPU copies

private:
  int m_meshId;
  unsigned int m_numVertices = 0;
  unsigned int m_numVerticesToDraw = 0;
  int m_baseVertex = 0;
  unsigned int m_numFaces = 0;
  int m_indexSize = 32;
  bool m_hasInterleaved = false;
  bool m_hasSeparate = false;
  std::vector<float> m_interleaved;
  VertexAttribArray m_attribs[VERTEX_ATTRIB_COUNT];
  std::vector<uint8_t> m_indices;
  bool m_interleavedUpdate = false;
  bool m_facesUpdate = false;
};

// The part of a mesh one draw covers: from a vertex offset (added to the
// geometry's base vertex) and a first face. A count of 0 means every face
// (or vertex) from there to the end.
struct MeshRange {
  GeometryCore* geometry = nullptr;
  unsigned int vertex_start = 0;
  unsigned int first_face = 0;
  unsigned int num_faces = 0;    // indexed draws
  unsigned int num_vertices = 0; // draws without indices
};

// A scene object. release() is the one way to delete one.
class VORC_API Node {
public:
  Node();
  int get_id() const { return m_id; }
  // Releases what the renderer made for the node (renderer may be null when
  // it made nothing) and deletes the node. Nodes keep no links to a parent
  // yet, so parent is only passed along.
  virtual void release(Renderer* renderer, Node* parent);

protected:
  virtual ~Node();

private:
  int m_id;
};

// A node with geometry. Allocation goes in two steps: set the parameters,
// then alloc_vertex_data().
class VORC_API Mesh : public Node {
public:
  Mesh();

  void get_vertex_alloc_params(MeshDataVertexAttribsAllocParams* params) const;
  void set_vertex_alloc_params(const MeshDataVertexAttribsAllocParams* params);
  void set_vertex_alloc_params_num_vertices(unsigned int count);
  // Allocates the vertices the parameters describe; false when they keep no
  // array at all.
  bool alloc_vertex_data();
  // Allocates count faces of 16- or 32-bit indices.
  bool alloc_face_data(unsigned int count, int indexSizeBits);

  bool set_vertex_position(unsigned int vertex, float x, float y, float z, float w = 1.0f);
  bool set_vertex_texcoord(unsigned int vertex, float s, float t, float p = 0.0f, float q = 1.0f);
  bool set_vertex_normal(unsigned int vertex, float x, float y, float z, float w = 0.0f);
  bool set_vertex_color(unsigned int vertex, float r, float g, float b, float a = 1.0f);
  bool set_face(unsigned int face, uint32_t a, uint32_t b, uint32_t c);

  GeometryCore* get_mesh_data() { return &m_geometry; }

  // Frees the renderer's buffers of the geometry first (when a renderer is
  // given and it made some), then deletes the mesh.
  void release(Renderer* renderer, Node* parent) override;

protected:
  ~Mesh() override;

private:
  MeshDataVertexAttribsAllocParams m_params;
  GeometryCore m_geometry;
};

} // namespace vorc
