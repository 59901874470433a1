#pragma once
// The renderer kit's mesh: four vertex arrays of four floats per vertex,
// triangle indices (16-bit up to 65,535 faces, 32-bit above), and the GL
// buffers they are copied into once, on the first draw.

#include <cstdint>

struct GlMeshDrawOptions {
  bool withNormals = false;
  bool withTexCoords = false;
  bool withColours = false;
  bool asPatches = false;
};

class GlMesh {
public:
  GlMesh() = default;
  ~GlMesh();
  GlMesh(const GlMesh&) = delete;
  GlMesh& operator=(const GlMesh&) = delete;

  static const int32_t kMax16BitFaces = 65535;

  // count elements of (0, 0, 0, 1) in each of the four arrays.
  void allocVertices(int32_t count);
  // 16-bit indices up to kMax16BitFaces faces, 32-bit above.
  void allocFaces(int32_t count);
  void makeQuad();      // the unit square, 4 vertices, 2 faces
  void makeTriangle();  // red, green and blue corners
  // A plane in y = 0 centred on the origin; segment counts below 1 become 1.
  void makeGrid(float width, float depth, int segmentsX, int segmentsZ);
  // Tube circle of radius tubeRadius in the xy-plane at ringRadius, swept
  // around the y axis; (segments + 1)^2 vertices, 2 segments^2 faces.
  void makeTorus(float ringRadius, float tubeRadius, int segments);
  // Frees the arrays; the GL buffers stay (releaseBuffers frees them).
  void destroy();
  // Deletes the GL buffers; the kit context must be current.
  void releaseBuffers();
  void draw(const GlMeshDrawOptions& options);

  // Index of face f's corner k, whichever index width is in use.
  uint32_t index(int32_t face, int corner) const;

  float* positions = nullptr;
  float* normals = nullptr;
  float* colours = nullptr;
  float* texCoords = nullptr;
  int32_t vertexCount = 0;
  uint32_t positionBuffer = 0, normalBuffer = 0, colourBuffer = 0, texCoordBuffer = 0;
  int32_t positionLocation = 0, normalLocation = 1, colourLocation = 1, texCoordLocation = 3;
  uint16_t* indices16 = nullptr;
  uint32_t* indices32 = nullptr;
  float* faceData = nullptr;
  int32_t faceCount = 0;
  int32_t indexType = 1;  // 1: 16-bit, 2: 32-bit
  uint32_t indexBuffer = 0;

private:
  void setFace(int32_t face, uint32_t a, uint32_t b, uint32_t c);
};
