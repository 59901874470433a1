#pragma once
// Skyboxes: a box of six pictures (or one cube map) around the eye, drawn
// before everything else of the scene and behind it.

#include "halvrend/hvCubeMap.h"
#include "halvrend/hvObject.h"

namespace Halvio_nsp {

class hvTexture;

// The box is always centred on the eye: only the turn of the current view
// counts, so its position may follow the camera or stay anywhere. It is
// drawn unlit, without depth test or depth writes, with the far half of
// the projection's depth range as its size, so every other object lands in
// front of it. A cube map, when set, is used in place of the six textures.
class HALVREND_API hvSkybox : public hvObject {
public:
  // A face's picture (hvCubeFace: +x right, -x left, +y top, -y bottom, +z
  // front, -z back); it is clamped at its edges so that faces meet without
  // seams.
  void setFaceTexture(int face, hvTexture* texture);
  hvTexture* getFaceTexture(int face) const;
  // The texture coordinates of a face's four corners, in the order
  // bottom-left, bottom-right, top-right, top-left as seen from inside with
  // the top face above the front and the bottom face below it. Faces start
  // with (0, 0), (1, 0), (1, 1), (0, 1): each picture upright.
  void setFaceTexCoords(int face, const float uv[8]);
  const float* getFaceTexCoords(int face) const;
  void setCubeMap(hvCubeMap* cube) { m_cube = cube; }
  hvCubeMap* getCubeMap() const;

  void draw(float dt) override;

  // Internal: made by hvObjectMgr::createSkybox only.
  explicit hvSkybox(const char* name);

private:
  hvTexture* m_faces[6] = {};
  float m_uv[6][8];
  hvCubeMap* m_cube = nullptr;
};

} // namespace Halvio_nsp
