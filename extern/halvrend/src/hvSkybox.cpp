// Skyboxes: six faces or a cube map around the eye.

#include "halvrend/hvSkybox.h"

#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"
#include "hvGLCalls.h"
#include "hvInternal.h"

#include <cstring>

namespace Halvio_nsp {

namespace {

// Corners of each face of the unit box seen from inside: bottom-left,
// bottom-right, top-right, top-left (hvCubeFace order). Looking at +x the
// right hand is +z; the top face joins the front (+z) face's upper edge.
const float kFaceCorners[6][4][3] = {
    {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},     // +x right
    {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}, // -x left
    {{1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},     // +y top
    {{1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}}, // -y bottom
    {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},     // +z front
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, // -z back
};
const float kUprightUv[8] = {0, 0, 1, 0, 1, 1, 0, 1};

bool validFace(int face) { return face >= HV_CUBE_POS_X && face <= HV_CUBE_NEG_Z; }

// Half the box's edge: halfway into the depth range of a perspective
// projection, so that no corner reaches the far plane and no visible point
// comes near the near one. Other projections get the unit box.
float boxHalfSize() {
  float p[16];
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  if (p[11] == 0.0f) return 1.0f;
  float zNear = p[14] / (p[10] - 1.0f), zFar = p[14] / (p[10] + 1.0f);
  return zFar > zNear && zNear > 0.0f ? zFar * 0.5f : 1.0f;
}

} // namespace

hvSkybox::hvSkybox(const char* name) : hvObject(HV_RES_SKYBOX, name) {
  for (float* uv : m_uv) memcpy(uv, kUprightUv, sizeof(kUprightUv));
}

void hvSkybox::setFaceTexture(int face, hvTexture* texture) {
  if (!validFace(face)) return;
  m_faces[face] = texture;
  if (hvResource::isLive(texture)) texture->setAddressing(HV_ADDRESS_CLAMP);
}

hvTexture* hvSkybox::getFaceTexture(int face) const {
  if (!validFace(face)) return nullptr;
  return hvResource::isLive(m_faces[face]) ? m_faces[face] : nullptr;
}

void hvSkybox::setFaceTexCoords(int face, const float uv[8]) {
  if (validFace(face) && uv) memcpy(m_uv[face], uv, sizeof(m_uv[face]));
}

const float* hvSkybox::getFaceTexCoords(int face) const { return validFace(face) ? m_uv[face] : nullptr; }

hvCubeMap* hvSkybox::getCubeMap() const { return hvResource::isLive(m_cube) ? m_cube : nullptr; }

void hvSkybox::draw(float) {
  float view[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, view);
  view[12] = view[13] = view[14] = 0.0f;
  const float half = boxHalfSize();
  hvCubeMap* cube = getCubeMap();

  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  hvUseNoProgram();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(view);
  glColor4f(1, 1, 1, 1);
  hvSelectTextureUnit(0);
  if (cube && hvCurrentGLSupport().cubeMaps) {
    cube->bind(0);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    for (const auto& face : kFaceCorners)
      for (const auto& c : face) {
        glTexCoord3f(c[0], c[1], c[2]);
        glVertex3f(c[0] * half, c[1] * half, c[2] * half);
      }
    glEnd();
    hvCubeMap::unbind(0);
  } else {
    for (int f = 0; f < 6; ++f) {
      hvTexture* t = getFaceTexture(f);
      if (!t) continue; // a face without a picture shows what was there
      t->bind(0);
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glBegin(GL_QUADS);
      for (int k = 0; k < 4; ++k) {
        const float* c = kFaceCorners[f][k];
        glTexCoord2f(m_uv[f][2 * k], m_uv[f][2 * k + 1]);
        glVertex3f(c[0] * half, c[1] * half, c[2] * half);
      }
      glEnd();
      hvTexture::unbind(0);
    }
  }
  glPopMatrix();
  glPopAttrib();
}

hvSkybox* hvObjectMgr::createSkybox(const char* name) { return adoptIntoCurrent(new hvSkybox(name), "skybox"); }

} // namespace Halvio_nsp
