// Models: a model file read by the reader (hvModelFile.h) becomes engine
// meshes and materials of the current render window.

#include "halvrend/hvModel.h"

#include "halvrend/hvMaterial.h"
#include "halvrend/hvModelFile.h"
#include "halvrend/hvScene.h"
#include "hvInternal.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

namespace Halvio_nsp {

// The lists hold plain pointers, and deleting this struct frees no mesh or material. A part can be
// killed on its own while its pointer stays here, so readers go through getMesh and getMaterial,
// which test that it is live.
struct hvModel::Impl {
  std::vector<hvMesh*> meshes;
  std::vector<hvMaterial*> materials;
};

hvModel::hvModel(const char* name) : hvObject(HV_RES_MODEL, name), m_impl(new Impl) {}
hvModel::~hvModel() { delete m_impl; }

void hvModel::addMesh(hvMesh* mesh) { m_impl->meshes.push_back(mesh); }
void hvModel::addMaterial(hvMaterial* material) { m_impl->materials.push_back(material); }

// Parts freed since (with their own kill calls) are never handed out.
int hvModel::getNumMeshes() const { return static_cast<int>(m_impl->meshes.size()); }

// Null means either an index out of range or a part no longer live. Dead entries keep their place,
// so the other indices stay valid, and a loop up to getNumMeshes must test each result.
hvMesh* hvModel::getMesh(int index) const {
  if (index < 0 || index >= getNumMeshes()) return nullptr;
  hvMesh* m = m_impl->meshes[static_cast<size_t>(index)];
  return hvResource::isLive(m) ? m : nullptr;
}

hvMesh* hvModel::findMesh(const char* name) const {
  // The name test sits in the loop condition, so a null name runs no pass and falls through to the
  // null return. Of several meshes with one name, the lowest live index wins.
  for (int i = 0; name && i < getNumMeshes(); ++i)
    if (hvMesh* m = getMesh(i))
      if (strcmp(m->getName(), name) == 0) return m;
  return nullptr;
}

int hvModel::getNumMaterials() const { return static_cast<int>(m_impl->materials.size()); }

hvMaterial* hvModel::getMaterial(int index) const {
  if (index < 0 || index >= getNumMaterials()) return nullptr;
  hvMaterial* m = m_impl->materials[static_cast<size_t>(index)];
  return hvResource::isLive(m) ? m : nullptr;
}

hvMaterial* hvModel::findMaterial(const char* name) const {
  for (int i = 0; name && i < getNumMaterials(); ++i)
    if (hvMaterial* m = getMaterial(i))
      if (strcmp(m->getName(), name) == 0) return m;
  return nullptr;
}

// Sums live meshes only, so the total can drop after a mesh is killed although getNumMeshes stays
// the same.
int hvModel::getNumFaces() const {
  int n = 0;
  for (int i = 0; i < getNumMeshes(); ++i)
    if (hvMesh* m = getMesh(i)) n += m->getNumFaces();
  return n;
}

// Materials are reached through the meshes, not through the material list. One that no mesh uses
// is left alone, and one shared by two meshes is set twice.
void hvModel::setRenderState(int state, bool on) {
  for (int i = 0; i < getNumMeshes(); ++i) {
    hvMesh* m = getMesh(i);
    if (m && hvResource::isLive(m->getMaterial())) m->getMaterial()->setRenderState(state, on);
  }
}

// Clearing both lists after the kills leaves the model empty but usable: the counts become 0 and
// the look-ups return null.
void hvModel::killParts() {
  for (hvMesh* m : m_impl->meshes) hvObjectMgr::killObject(m);
  for (hvMaterial* m : m_impl->materials) hvMaterialMgr::killMaterial(m);
  m_impl->meshes.clear();
  m_impl->materials.clear();
}

namespace {

// Interleaved vertices with smooth normals: each face's normal, weighted by
// its area, summed at its corners. Vertices at the same position (the seams
// where texture coordinates start again) share one normal, so the surface
// shows no seam in its shading.
std::vector<float> interleaveWithNormals(const hvModelFileMesh& mesh) {
  const size_t count = static_cast<size_t>(mesh.vertexCount());
  std::vector<float> normals(count * 3, 0.0f);
  const float* p = mesh.positions.data();
  // The bound f + 2 skips an incomplete last triple: with 5 indices only the face at 0 is taken,
  // since 3 + 2 is not below 5.
  for (size_t f = 0; f + 2 < mesh.indices.size(); f += 3) {
    const uint32_t a = mesh.indices[f], b = mesh.indices[f + 1], c = mesh.indices[f + 2];
    const float e1[3] = {p[b * 3] - p[a * 3], p[b * 3 + 1] - p[a * 3 + 1], p[b * 3 + 2] - p[a * 3 + 2]};
    const float e2[3] = {p[c * 3] - p[a * 3], p[c * 3 + 1] - p[a * 3 + 1], p[c * 3 + 2] - p[a * 3 + 2]};
    // The cross product is left at its own length, twice the face's area, which gives the
    // weighting. Corners (0,0,0), (2,0,0), (0,2,0) give (0,0,4) for an area of 2.
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    for (uint32_t v : {a, b, c})
      for (int k = 0; k < 3; ++k) normals[v * 3 + k] += n[k];
  }
  // Positions are matched exactly, with no tolerance. NaN would break the map's ordering, but the
  // reader has already refused values that are not finite.
  std::map<std::array<float, 3>, std::array<float, 3>> shared;
  for (size_t v = 0; v < count; ++v) {
    // A new key starts with a zero sum, so the addition needs no first-time case.
    std::array<float, 3>& sum = shared[{p[v * 3], p[v * 3 + 1], p[v * 3 + 2]}];
    for (int k = 0; k < 3; ++k) sum[k] += normals[v * 3 + k];
  }
  std::vector<float> out(count * kHvVertexFloats);
  for (size_t v = 0; v < count; ++v) {
    const std::array<float, 3>& n = shared[{p[v * 3], p[v * 3 + 1], p[v * 3 + 2]}];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Each vertex is laid out as position in 0 to 2, normal in 3 to 5 and texture coordinates in 6
    // and 7.
    float* o = &out[v * kHvVertexFloats];
    o[0] = p[v * 3];
    o[1] = p[v * 3 + 1];
    o[2] = p[v * 3 + 2];
    // A sum of zero length, from a vertex no face uses or from faces without area, would divide by
    // zero. Such a vertex gets the normal (0,0,1) instead.
    o[3] = length > 0.0f ? n[0] / length : 0.0f;
    o[4] = length > 0.0f ? n[1] / length : 0.0f;
    o[5] = length > 0.0f ? n[2] / length : 1.0f;
    // The reader lets through either no texture coordinates or exactly one pair per vertex, so
    // testing for empty is enough to index by v.
    o[6] = mesh.texCoords.empty() ? 0.0f : mesh.texCoords[v * 2];
    o[7] = mesh.texCoords.empty() ? 0.0f : mesh.texCoords[v * 2 + 1];
  }
  return out;
}

} // namespace

hvModel* hvObjectMgr::createAndLoadModel(const char* name, const char* path) {
  hvTraceMgr* trace = hvTraceMgr::getInstance();
  if (!name) name = "";
  if (!currentWindow()) {
    trace->logTrace(HV_TRACE_ERROR, "model \"%s\": no current render window", name);
    return nullptr;
  }
  hvModelFile file;
  std::string error;
  // The file is read and checked in full before any engine object is made, so a bad file leaves
  // nothing to undo.
  if (!hvReadModelFile(path, file, error)) {
    trace->logTrace(HV_TRACE_ERROR, "model \"%s\" from %s not loaded: %s", name, path ? path : "(no path)",
                    error.c_str());
    return nullptr;
  }

  hvModel* model = adoptIntoCurrent(new hvModel(name), "model");
  if (!model) return nullptr;
  // Once this turns false the mesh loop stops or does not start, and the whole model is given up
  // below.
  bool made = true;
  // Meshes find their material by name here, not through findMaterial: a
  // walk of every material per mesh is quadratic in the file's parts. The
  // first material of a name wins, as findMaterial would have it.
  std::unordered_map<std::string, hvMaterial*> byName;
  for (const hvModelFileMaterial& m : file.materials) {
    hvMaterial* mat = hvMaterialMgr::createMaterial(m.name.c_str());
    if (!mat) {
      made = false;
      break;
    }
    // emplace keeps an existing entry, which is how the first material of a name wins. A later
    // duplicate is still created and added to the model.
    byName.emplace(m.name, mat);
    mat->setAmbient(m.ambient[0], m.ambient[1], m.ambient[2], 1.0f);
    mat->setDiffuse(m.diffuse[0], m.diffuse[1], m.diffuse[2], 1.0f);
    mat->setSpecular(m.specular[0], m.specular[1], m.specular[2], 1.0f);
    model->addMaterial(mat);
  }
  // Made at the first mesh that needs it and then shared by the rest. A model named "ship" gets
  // "ship_mat".
  hvMaterial* ownMaterial = nullptr; // for meshes the file gives none
  for (size_t i = 0; made && i < file.meshes.size(); ++i) {
    const hvModelFileMesh& m = file.meshes[i];
    // An empty name means the file gave the mesh no material, so it is not looked up. Other names
    // are known to exist, because the reader refuses a mesh whose material is missing.
    const auto named = m.material.empty() ? byName.end() : byName.find(m.material);
    hvMaterial* mat = named == byName.end() ? nullptr : named->second;
    if (!mat) {
      if (!ownMaterial) {
        ownMaterial = hvMaterialMgr::createMaterial((std::string(name) + "_mat").c_str());
        if (ownMaterial) model->addMaterial(ownMaterial);
      }
      mat = ownMaterial;
    }
    hvMesh* mesh = hvObjectMgr::createMesh(m.name.c_str());
    // Added before it is built, so that killParts can reach a mesh whose build fails.
    if (mesh) model->addMesh(mesh);
    const std::vector<float> vertices = interleaveWithNormals(m);
    made = mat && mesh &&
           mesh->buildFromArrays(vertices.data(), m.vertexCount(), m.indices.data(), static_cast<int>(m.indices.size()));
    if (mesh) mesh->assignMaterialToFaces(mat);
  }
  if (!made) {
    trace->logTrace(HV_TRACE_ERROR, "model \"%s\" from %s not loaded: its meshes could not be made", name, path);
    hvObjectMgr::killObject(model);
    return nullptr;
  }
  // The material count is the file's own and leaves out the shared fallback, so a file without
  // materials reports 0 although the model holds one.
  trace->logTrace(HV_TRACE_INFO, "model \"%s\" from %s: %d meshes, %d faces, %d materials", name, path,
                  model->getNumMeshes(), model->getNumFaces(), static_cast<int>(file.materials.size()));
  return model;
}

} // namespace Halvio_nsp
