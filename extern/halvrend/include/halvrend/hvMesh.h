#pragma once
// Meshes: indexed triangles (or lines for grids) with a position, a normal
// and one texture coordinate per vertex, built by the box, plane, sphere,
// torus and grid builders. A mesh draws with one material.

#include "halvrend/hvMaterial.h"
#include "halvrend/hvObject.h"

#include <cstdint>

namespace Halvio_nsp {

class hvMaterial;

// Floats per vertex: position xyz, normal xyz, texture coordinate uv.
constexpr int kHvVertexFloats = 8;

enum hvPrimitive { HV_PRIM_TRIANGLES, HV_PRIM_LINES };

// Mesh options (setOption).
enum hvMeshOption {
  // The mesh draws through texture unit 0 alone: its material's first
  // texture only, and its coordinates without selecting a client unit. On
  // from the start for a mesh made where the context has no multitexture.
  HV_MESH_SINGLE_TEXTURE_UNIT = 3,
};

class HALVREND_API hvMesh : public hvObject {
public:
  // Builders replace the geometry. Segment counts below 1 count as 1.
  // Box centred on the origin; each face is a grid of the segments of its
  // two axes, a × b segments giving (a + 1)(b + 1) vertices and 2ab
  // triangles.
  void buildBox(float width, float height, float depth, int segX, int segY, int segZ);
  // Plane in y = 0 facing +y: (segX + 1)(segZ + 1) vertices, 2 segX segZ
  // triangles.
  void buildPlane(float width, float depth, int segX, int segZ);
  // UV sphere: (slices + 1)(stacks + 1) vertices, 2 slices stacks triangles
  // (those at the poles have no area).
  void buildSphere(float radius, int slices, int stacks);
  // Torus about the y axis: segments around the ring and around the tube,
  // (segments + 1)² vertices, 2 segments² triangles.
  void buildTorus(float ringRadius, float tubeRadius, int segments);
  // Lines in y = 0: subdivisions + 1 along each axis, 4 (subdivisions + 1)
  // vertices, no triangles.
  void buildGrid(float width, float depth, int subdivisions);
  // Triangles from interleaved vertices (kHvVertexFloats each) and three
  // indices a face; false, the mesh unchanged, when an index is not below
  // vertexCount or a count is not positive.
  bool buildFromArrays(const float* vertices, int vertexCount, const uint32_t* indices, int indexCount);

  int getNumVertices() const { return m_vertexCount; }
  int getNumFaces() const { return m_primitive == HV_PRIM_TRIANGLES ? m_indexCount / 3 : 0; }
  int getNumIndices() const { return m_indexCount; }
  int getPrimitive() const { return m_primitive; }
  const float* getVertexData() const { return m_vertices; }
  const uint32_t* getIndexData() const { return m_indices; }
  // Axis-aligned bounds of the vertices (object space, w = 1).
  void getBounds(hvVector4& minCorner, hvVector4& maxCorner) const;
  // Changes one vertex's texture coordinate.
  void setTexCoord(int vertex, float u, float v);

  // One material for every face.
  void assignMaterialToFaces(hvMaterial* material) { m_material = material; }
  hvMaterial* getMaterial() const { return m_material; }
  void setVertexColor(float r, float g, float b, float a) { m_color = hvVector4(r, g, b, a); }
  hvVector4 getVertexColor() const { return m_color; }
  // Vertex buffers on the GPU (default) or client arrays.
  void setUseVertexBuffers(bool on) { m_useVbo = on; }
  bool getUseVertexBuffers() const { return m_useVbo; }
  void setOption(int option, bool on);
  bool getOption(int option) const;
  // Instances each draw makes (1: a plain draw; also where the context has
  // no instanced draw).
  void setNumDrawInstances(int count) { m_instances = count < 1 ? 1 : count; }
  int getNumDrawInstances() const { return m_instances; }

  // Material, transform and geometry with the current camera.
  void draw(float dt) override;
  // The same with the material's shader of a given pass.
  void drawPass(int pass);
  void drawPass(const hvPassParams& params);

  // Internal: the renderer's view of the GPU copy.
  unsigned vbo() const { return m_vbo; }
  unsigned ibo() const { return m_ibo; }
  // Sends the geometry to buffer objects; false where the context has none.
  bool uploadBuffers();

  // Internal: made by hvObjectMgr only.
  explicit hvMesh(const char* name);
  ~hvMesh() override;

private:
  void resize(int vertices, int indices, int primitive);
  void freeBuffers();
  float* m_vertices = nullptr;
  uint32_t* m_indices = nullptr;
  int m_vertexCount = 0, m_indexCount = 0;
  int m_primitive = HV_PRIM_TRIANGLES;
  hvMaterial* m_material = nullptr;
  hvVector4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
  bool m_useVbo = true;
  bool m_buffersDirty = true;
  int m_instances = 1;
  bool m_singleTextureUnit = false;
  unsigned m_vbo = 0, m_ibo = 0;
};

} // namespace Halvio_nsp
