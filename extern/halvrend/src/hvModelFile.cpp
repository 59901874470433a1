// The 3D-studio mesh reader. A .3ds file is a tree of chunks: a 16-bit id and
// a 32-bit length (header included), little-endian, then the chunk's own data
// and its child chunks. Only the branches that hold meshes and materials are
// walked; every other chunk is stepped over by its length once that length is
// known to fit.
//
//   0x4D4D main
//     0x3D3D editor
//       0xAFFF material: 0xA000 name; 0xA010/0xA020/0xA030 ambient, diffuse
//              and specular, each holding a 0x0011 (3 bytes) or 0x0010
//              (3 floats) colour
//       0x4000 named object: name, then
//         0x4100 triangle mesh
//           0x4110 vertex list: u16 count, count × 3 floats
//           0x4140 texture coordinates: u16 count, count × 2 floats
//           0x4120 face list: u16 count, count × (3 u16 indices, u16 flags),
//                  then 0x4130 face groups: material name, u16 count, count
//                  u16 face numbers

#include "halvrend/hvModelFile.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace Halvio_nsp {

namespace {

enum ChunkId : uint16_t {
  CHUNK_MAIN = 0x4D4D,
  CHUNK_EDITOR = 0x3D3D,
  CHUNK_OBJECT = 0x4000,
  CHUNK_TRIANGLE_MESH = 0x4100,
  CHUNK_VERTEX_LIST = 0x4110,
  CHUNK_FACE_LIST = 0x4120,
  CHUNK_FACE_MATERIAL = 0x4130,
  CHUNK_TEXCOORD_LIST = 0x4140,
  CHUNK_MATERIAL = 0xAFFF,
  CHUNK_MATERIAL_NAME = 0xA000,
  CHUNK_AMBIENT = 0xA010,
  CHUNK_DIFFUSE = 0xA020,
  CHUNK_SPECULAR = 0xA030,
  CHUNK_COLOR_FLOAT = 0x0010,
  CHUNK_COLOR_24 = 0x0011,
};

constexpr size_t kHeaderSize = 6;

struct Chunk {
  uint16_t id = 0;
  size_t start = 0; // offset of the header
  size_t data = 0;  // first byte after the header
  size_t end = 0;   // one past the last byte
};

class Parser {
public:
  Parser(const unsigned char* data, size_t size, std::string& error) : m_data(data), m_size(size), m_error(error) {}

  bool parse(hvModelFile& out) {
    if (m_size < kHeaderSize) return fail(0, "%lu bytes, less than a chunk header", ul(m_size));
    Chunk main;
    if (!readChunk(0, m_size, 0, main)) return false;
    if (main.id != CHUNK_MAIN) return fail(0, "not a 3D-studio file (first chunk 0x%04X)", main.id);
    Chunk c;
    for (size_t pos = main.data; pos < main.end; pos = c.end) {
      if (!readChunk(pos, main.end, main.id, c)) return false;
      if (c.id == CHUNK_EDITOR && !parseEditor(c, out)) return false;
    }
    if (out.meshes.empty()) return fail(main.start, "no triangle mesh");
    // By name in a hash set: a look-up per mesh in every material is
    // quadratic in what a file can hold under its size cap.
    std::unordered_set<std::string> materials;
    for (const hvModelFileMaterial& mat : out.materials) materials.insert(mat.name);
    for (const hvModelFileMesh& m : out.meshes) {
      if (!m.material.empty() && !materials.count(m.material))
        return fail(main.start, "mesh \"%s\" uses the unknown material \"%s\"", m.name.c_str(), m.material.c_str());
    }
    return true;
  }

private:
  static unsigned long ul(size_t v) { return static_cast<unsigned long>(v); }

  bool fail(size_t offset, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
  {
    char text[512];
    va_list args;
    va_start(args, format);
    if (vsnprintf(text, sizeof(text), format, args) < 0) text[0] = '\0';
    va_end(args);
    char line[600];
    snprintf(line, sizeof(line), "offset %lu: %s", ul(offset), text);
    m_error = line;
    return false;
  }

  uint16_t u16(size_t at) const { return static_cast<uint16_t>(m_data[at] | m_data[at + 1] << 8); }
  uint32_t u32(size_t at) const {
    return static_cast<uint32_t>(m_data[at]) | static_cast<uint32_t>(m_data[at + 1]) << 8 |
           static_cast<uint32_t>(m_data[at + 2]) << 16 | static_cast<uint32_t>(m_data[at + 3]) << 24;
  }
  float f32(size_t at) const {
    uint32_t bits = u32(at);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
  }

  // The chunk whose header is at pos, which must lie whole inside its
  // parent's bytes [.., parentEnd) (the file for the main chunk). A chunk of
  // the same id as the container it sits in is refused: no branch of the
  // format nests in itself, and a file that does so is built to recurse.
  bool readChunk(size_t pos, size_t parentEnd, uint16_t parentId, Chunk& c) {
    if (parentEnd - pos < kHeaderSize)
      return fail(pos, "%lu bytes left in chunk 0x%04X, less than a chunk header", ul(parentEnd - pos), parentId);
    c.id = u16(pos);
    const uint32_t length = u32(pos + 2);
    if (length < kHeaderSize) return fail(pos, "chunk 0x%04X of length %lu, shorter than its header", c.id, ul(length));
    if (length > parentEnd - pos) {
      if (parentId == 0)
        return fail(pos, "chunk 0x%04X of length %lu runs past the end of the file (%lu bytes)", c.id, ul(length),
                    ul(m_size));
      return fail(pos, "chunk 0x%04X of length %lu runs past the end of its parent 0x%04X (%lu bytes left)", c.id,
                  ul(length), parentId, ul(parentEnd - pos));
    }
    if (parentId != 0 && c.id == parentId) return fail(pos, "chunk 0x%04X nested in itself", c.id);
    c.start = pos;
    c.data = pos + kHeaderSize;
    c.end = pos + length;
    return true;
  }

  // A zero-terminated name starting at pos inside [pos, end); pos is moved
  // past its terminator.
  bool readName(size_t& pos, size_t end, const char* what, std::string& name) {
    const void* zero = memchr(m_data + pos, 0, end - pos);
    if (!zero) return fail(pos, "%s name without its terminating zero", what);
    const size_t length = static_cast<const unsigned char*>(zero) - (m_data + pos);
    if (length > kHvMaxModelNameLength)
      return fail(pos, "%s name of %lu characters, longer than %lu", what, ul(length), ul(kHvMaxModelNameLength));
    name.assign(reinterpret_cast<const char*>(m_data + pos), length);
    pos += length + 1;
    return true;
  }

  // A u16 element count at the chunk's start and that many elements of
  // elementSize bytes after it, all within the chunk. pos is moved past them.
  bool readCount(const Chunk& c, size_t& pos, size_t elementSize, const char* what, size_t& count) {
    if (c.end - pos < 2) return fail(pos, "%s without its count", what);
    count = u16(pos);
    pos += 2;
    if (count > (c.end - pos) / elementSize)
      return fail(c.start, "%s of %lu entries needs %lu bytes, the chunk has %lu", what, ul(count),
                  ul(count * elementSize), ul(c.end - pos));
    return true;
  }

  bool readFloats(size_t pos, size_t count, const char* what, std::vector<float>& out) {
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
      out[i] = f32(pos + 4 * i);
      if (!std::isfinite(out[i])) return fail(pos + 4 * i, "%s holds a value that is not a finite number", what);
    }
    return true;
  }

  bool parseEditor(const Chunk& editor, hvModelFile& out) {
    Chunk c;
    for (size_t pos = editor.data; pos < editor.end; pos = c.end) {
      if (!readChunk(pos, editor.end, editor.id, c)) return false;
      if (c.id == CHUNK_MATERIAL && !parseMaterial(c, out)) return false;
      if (c.id == CHUNK_OBJECT && !parseObject(c, out)) return false;
    }
    return true;
  }

  bool parseColor(const Chunk& parent, float rgb[3]) {
    Chunk c;
    for (size_t pos = parent.data; pos < parent.end; pos = c.end) {
      if (!readChunk(pos, parent.end, parent.id, c)) return false;
      if (c.id == CHUNK_COLOR_24) {
        if (c.end - c.data < 3) return fail(c.start, "colour of %lu bytes, needs 3", ul(c.end - c.data));
        for (int i = 0; i < 3; ++i) rgb[i] = m_data[c.data + i] / 255.0f;
        return true;
      }
      if (c.id == CHUNK_COLOR_FLOAT) {
        if (c.end - c.data < 12) return fail(c.start, "colour of %lu bytes, needs 12", ul(c.end - c.data));
        std::vector<float> f;
        if (!readFloats(c.data, 3, "colour", f)) return false;
        for (int i = 0; i < 3; ++i) rgb[i] = f[i] < 0.0f ? 0.0f : (f[i] > 1.0f ? 1.0f : f[i]);
        return true;
      }
    }
    return true; // no colour the reader knows: the default stays
  }

  bool parseMaterial(const Chunk& material, hvModelFile& out) {
    if (out.materials.size() >= kHvMaxModelMaterials)
      return fail(material.start, "more than %lu materials, the most a model may have", ul(kHvMaxModelMaterials));
    hvModelFileMaterial m;
    bool named = false;
    Chunk c;
    for (size_t pos = material.data; pos < material.end; pos = c.end) {
      if (!readChunk(pos, material.end, material.id, c)) return false;
      size_t at = c.data;
      switch (c.id) {
      case CHUNK_MATERIAL_NAME:
        if (named) return fail(c.start, "material with two names");
        if (!readName(at, c.end, "material", m.name)) return false;
        named = true;
        break;
      case CHUNK_AMBIENT: if (!parseColor(c, m.ambient)) return false; break;
      case CHUNK_DIFFUSE: if (!parseColor(c, m.diffuse)) return false; break;
      case CHUNK_SPECULAR: if (!parseColor(c, m.specular)) return false; break;
      default: break;
      }
    }
    if (!named) return fail(material.start, "material without a name");
    out.materials.push_back(m);
    return true;
  }

  bool parseObject(const Chunk& object, hvModelFile& out) {
    size_t pos = object.data;
    std::string name;
    if (!readName(pos, object.end, "object", name)) return false;
    bool hasMesh = false;
    Chunk c;
    for (; pos < object.end; pos = c.end) {
      if (!readChunk(pos, object.end, object.id, c)) return false;
      if (c.id != CHUNK_TRIANGLE_MESH) continue; // lights and cameras
      if (hasMesh) return fail(c.start, "object \"%s\" with a second triangle mesh", name.c_str());
      if (out.meshes.size() >= kHvMaxModelMeshes)
        return fail(c.start, "more than %lu meshes, the most a model may have", ul(kHvMaxModelMeshes));
      hasMesh = true;
      hvModelFileMesh mesh;
      mesh.name = name;
      if (!parseTriangleMesh(c, mesh)) return false;
      out.meshes.push_back(std::move(mesh));
    }
    return true;
  }

  bool parseTriangleMesh(const Chunk& trimesh, hvModelFileMesh& mesh) {
    bool hasVertices = false, hasTexCoords = false, hasFaces = false;
    size_t vertexListAt = 0, faceListAt = 0;
    std::vector<uint16_t> faceIndices;
    Chunk c;
    for (size_t pos = trimesh.data; pos < trimesh.end; pos = c.end) {
      if (!readChunk(pos, trimesh.end, trimesh.id, c)) return false;
      size_t at = c.data, count = 0;
      switch (c.id) {
      case CHUNK_VERTEX_LIST:
        if (hasVertices) return fail(c.start, "mesh \"%s\" with a second vertex list", mesh.name.c_str());
        hasVertices = true;
        vertexListAt = c.start;
        if (!readCount(c, at, 12, "vertex list", count) || !readFloats(at, count * 3, "vertex list", mesh.positions))
          return false;
        break;
      case CHUNK_TEXCOORD_LIST:
        if (hasTexCoords) return fail(c.start, "mesh \"%s\" with a second texture-coordinate list", mesh.name.c_str());
        hasTexCoords = true;
        if (!readCount(c, at, 8, "texture-coordinate list", count) ||
            !readFloats(at, count * 2, "texture-coordinate list", mesh.texCoords))
          return false;
        break;
      case CHUNK_FACE_LIST:
        if (hasFaces) return fail(c.start, "mesh \"%s\" with a second face list", mesh.name.c_str());
        hasFaces = true;
        faceListAt = c.start;
        if (!readCount(c, at, 8, "face list", count)) return false;
        faceIndices.resize(count * 3);
        for (size_t f = 0; f < count; ++f)
          for (size_t k = 0; k < 3; ++k) faceIndices[f * 3 + k] = u16(at + f * 8 + k * 2);
        if (!parseFaceGroups(c, at + count * 8, count, mesh)) return false;
        break;
      default: break;
      }
    }
    if (!hasVertices || mesh.positions.empty())
      return fail(trimesh.start, "mesh \"%s\" without vertices", mesh.name.c_str());
    if (!hasFaces || faceIndices.empty()) return fail(trimesh.start, "mesh \"%s\" without faces", mesh.name.c_str());
    const size_t vertices = mesh.positions.size() / 3;
    if (hasTexCoords && mesh.texCoords.size() / 2 != vertices)
      return fail(vertexListAt, "mesh \"%s\" has %lu texture coordinates for %lu vertices", mesh.name.c_str(),
                  ul(mesh.texCoords.size() / 2), ul(vertices));
    for (size_t i = 0; i < faceIndices.size(); ++i)
      if (faceIndices[i] >= vertices)
        return fail(faceListAt, "face %lu of mesh \"%s\" uses vertex %u of %lu", ul(i / 3), mesh.name.c_str(),
                    faceIndices[i], ul(vertices));
    mesh.indices.assign(faceIndices.begin(), faceIndices.end());
    return true;
  }

  // The face list's child chunks, from pos to its end. The mesh takes the
  // material of its first group; every group's face numbers must be faces.
  bool parseFaceGroups(const Chunk& faceList, size_t pos, size_t faces, hvModelFileMesh& mesh) {
    Chunk c;
    for (; pos < faceList.end; pos = c.end) {
      if (!readChunk(pos, faceList.end, faceList.id, c)) return false;
      if (c.id != CHUNK_FACE_MATERIAL) continue;
      size_t at = c.data, count = 0;
      std::string material;
      if (!readName(at, c.end, "face-group material", material) || !readCount(c, at, 2, "face group", count))
        return false;
      for (size_t i = 0; i < count; ++i)
        if (u16(at + 2 * i) >= faces)
          return fail(c.start, "face group \"%s\" names face %u of %lu", material.c_str(), u16(at + 2 * i), ul(faces));
      if (mesh.material.empty()) mesh.material = material;
    }
    return true;
  }

  const unsigned char* m_data;
  size_t m_size;
  std::string& m_error;
};

} // namespace

bool hvParse3ds(const unsigned char* data, size_t size, hvModelFile& out, std::string& error) {
  out = hvModelFile();
  error.clear();
  if (!data) size = 0;
  Parser parser(data, size, error);
  if (parser.parse(out)) return true;
  out = hvModelFile();
  return false;
}

} // namespace Halvio_nsp
