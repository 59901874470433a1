#pragma once
// Cube-map textures, read from a cross image: a vertical cross of square
// faces, 3 faces wide and 4 high:
//
//        +y
//    -x  +z  +x
//        -y
//        -z   (stored upside down)
//
// Each face keeps its float RGB(A) texels, high dynamic range values as
// they are, rows from the top in the orientation OpenGL samples them.

#include "halvrend/Halvio.h"

namespace Halvio_nsp {

enum hvCubeFace { HV_CUBE_POS_X, HV_CUBE_NEG_X, HV_CUBE_POS_Y, HV_CUBE_NEG_Y, HV_CUBE_POS_Z, HV_CUBE_NEG_Z };

class HALVREND_API hvCubeMap : public hvResource {
public:
  int getFaceSize() const { return m_size; }
  unsigned getGLId() const { return m_glId; }
  // RGBA texels of a face, size × size × 4; null for a face out of range.
  const float* getFaceTexels(int face) const;
  // Sends the six faces to the GPU as RGB32F, linear filtering, clamped.
  // False (traced) when the driver refuses them.
  bool upload();
  void bind(int unit);
  static void unbind(int unit);

  // Internal: made by hvTextureMgr::loadRGBECubeMap only. Takes texels (the
  // six faces one after the other, from new[]).
  hvCubeMap(const char* name, int size, float* texels);
  ~hvCubeMap() override;

private:
  int m_size;
  float* m_texels;
  unsigned m_glId = 0;
};

// Cuts a cross image (RGBA floats, rows from the top, width × height) into
// six faces written to faces (6 × size × size × 4 floats, in hvCubeFace
// order). False when the image is not a 3 × 4 cross of square faces.
HALVREND_API bool hvSplitCubeCross(const float* rgba, int width, int height, int& size, float* faces);

} // namespace Halvio_nsp
