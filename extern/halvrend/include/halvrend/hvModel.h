#pragma once
// Models: the named meshes and materials of one model file, made by
// hvObjectMgr::createAndLoadModel (hvScene.h) in the current render window.
// Adding a model to a scene adds its meshes. The meshes and materials belong
// to the render window like any other; the model lists them.

#include "halvrend/hvMesh.h"
#include "halvrend/hvObject.h"

namespace Halvio_nsp {

class hvMaterial;

class HALVREND_API hvModel : public hvObject {
public:
  // Meshes in the file's order, each with its own material (the material of
  // its faces in the file, else one the model made).
  int getNumMeshes() const;
  hvMesh* getMesh(int index) const;
  // The first mesh of that name, or null.
  hvMesh* findMesh(const char* name) const;
  // The file's materials, in its order.
  int getNumMaterials() const;
  hvMaterial* getMaterial(int index) const;
  hvMaterial* findMaterial(const char* name) const;
  int getNumFaces() const;
  // Sets a render state on the material of every mesh.
  void setRenderState(int state, bool on);
  // Frees the model's meshes and materials (hvObjectMgr::killObject does it
  // for a model before freeing the model itself).
  void killParts();

  // Internal: made by hvObjectMgr::createAndLoadModel only.
  explicit hvModel(const char* name);
  ~hvModel() override;
  void addMesh(hvMesh* mesh);
  void addMaterial(hvMaterial* material);

private:
  struct Impl;
  Impl* m_impl;
};

} // namespace Halvio_nsp
