#pragma once
// Model files read into plain data, without OpenGL: the chunked 3D-studio
// mesh format (".3ds"). hvObjectMgr::createAndLoadModel (hvModel.h) turns the
// result into engine meshes and materials. A static library of its own
// (halvrend_modelfile), so its users and tests need no render window.
//
// The reader takes files from anywhere, so it trusts nothing in them: every
// chunk must fit its parent, every count the bytes left, every face index
// its vertex list, the meshes and materials no more than the engine's caps;
// a file that breaks a rule gives no model at all (never a part of one) and
// the reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvio_nsp {

struct hvModelFileMaterial {
  std::string name;
  // RGB in 0..1 (alpha 1); the engine's material defaults where the file
  // gives none.
  float ambient[3] = {0.2f, 0.2f, 0.2f};
  float diffuse[3] = {0.8f, 0.8f, 0.8f};
  float specular[3] = {0.0f, 0.0f, 0.0f};
};

struct hvModelFileMesh {
  std::string name;
  std::vector<float> positions; // xyz per vertex
  std::vector<float> texCoords; // uv per vertex, or empty
  std::vector<uint32_t> indices; // three per face, each below the vertex count
  // Name of the material of the mesh's faces (its first face group), or
  // empty. Always the name of a material of the file.
  std::string material;
  int vertexCount() const { return static_cast<int>(positions.size() / 3); }
  int faceCount() const { return static_cast<int>(indices.size() / 3); }
};

struct hvModelFile {
  std::vector<hvModelFileMesh> meshes;
  std::vector<hvModelFileMaterial> materials;
};

// Files larger than this are refused before anything is read.
constexpr size_t kHvMaxModelFileSize = 16u << 20;
// Longest mesh or material name; the engine's names hold 127 characters.
constexpr size_t kHvMaxModelNameLength = 127;
// Most meshes and most materials in one file. The demos' models have one of
// each; a scene of a thousand draw calls per model is already far beyond
// what the engine draws at speed, and every part becomes an engine object.
constexpr size_t kHvMaxModelMeshes = 1024;
constexpr size_t kHvMaxModelMaterials = 1024;

// Parses a whole .3ds image. True with at least one mesh in out; false with
// out emptied and the reason (with the byte offset where it applies) in
// error.
bool hvParse3ds(const unsigned char* data, size_t size, hvModelFile& out, std::string& error);

// Reads a model file whole (at most kHvMaxModelFileSize bytes) and parses it
// by the format its extension names (".3ds", in any case). Same results as
// hvParse3ds; an unknown extension or an unreadable file is an error too.
bool hvReadModelFile(const char* path, hvModelFile& out, std::string& error);

} // namespace Halvio_nsp
