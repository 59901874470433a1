#pragma once
// Materials: colours, render states, textures per unit and the GPU shader of
// each drawing pass.

#include "halvrend/Halvio.h"
#include "halvrend/hvMath.h"

namespace Halvio_nsp {

class hvTexture;
class hvGPUShader;

enum hvRenderState {
  HV_STATE_LIGHTING,
  HV_STATE_CULL_FACE,
  HV_STATE_BLEND,
  HV_STATE_TEXTURE_2D,
  HV_STATE_DEPTH_TEST,
  HV_STATE_DEPTH_WRITE,
  HV_STATE_COLOR_WRITE,
  HV_STATE_POINT_SPRITE,
  HV_STATE_COUNT
};
enum hvBlendFactor {
  HV_BLEND_ZERO,
  HV_BLEND_ONE,
  HV_BLEND_SRC_ALPHA,
  HV_BLEND_ONE_MINUS_SRC_ALPHA,
  HV_BLEND_SRC_COLOR,
  HV_BLEND_ONE_MINUS_SRC_COLOR,
  HV_BLEND_DST_COLOR,
  HV_BLEND_DST_ALPHA
};
enum hvCullSide { HV_CULL_BACK, HV_CULL_FRONT };
// Drawing passes that may use a shader of their own (the lit pass is the
// default one).
enum hvPass { HV_PASS_DEFAULT, HV_PASS_AMBIENT, HV_PASS_COUNT };

// How one pass of a multi-pass drawing uses the materials of its meshes.
// The defaults are a plain draw: every state, texture and the pass's shader
// from the material.
struct hvPassParams {
  int pass = HV_PASS_DEFAULT;
  // Only the geometry: no material, shader or texture is touched (depth-only
  // passes, whose states the caller has set).
  bool geometryOnly = false;
  // States (bits 1 << hvRenderState) the pass has set itself and the
  // materials leave alone; with HV_STATE_CULL_FACE also the culled side.
  unsigned passStates = 0;
  // The material's texture unit 0 is bound on this unit, 1 on the next...;
  // the units below it hold the pass's own textures (a shadow map).
  int firstTextureUnit = 0;
  // Only the material's first texture is bound (a mesh drawn through one
  // texture unit).
  bool firstTextureOnly = false;
};

constexpr int kHvMaxTextureUnits = 8;

class HALVREND_API hvMaterial : public hvResource {
public:
  void setAmbient(float r, float g, float b, float a) { m_ambient = hvVector4(r, g, b, a); }
  void setDiffuse(float r, float g, float b, float a) { m_diffuse = hvVector4(r, g, b, a); }
  void setSpecular(float r, float g, float b, float a) { m_specular = hvVector4(r, g, b, a); }
  void setEmissive(float r, float g, float b, float a) { m_emissive = hvVector4(r, g, b, a); }
  void setShininess(float s) { m_shininess = s; }
  hvVector4 getAmbient() const { return m_ambient; }
  hvVector4 getDiffuse() const { return m_diffuse; }
  hvVector4 getSpecular() const { return m_specular; }
  hvVector4 getEmissive() const { return m_emissive; }
  float getShininess() const { return m_shininess; }

  void setRenderState(int state, bool on);
  bool getRenderState(int state) const;
  void setBlendFactors(int src, int dst) { m_blendSrc = src; m_blendDst = dst; }
  void setCullSide(int side) { m_cullSide = side; }
  int getBlendSrc() const { return m_blendSrc; }
  int getBlendDst() const { return m_blendDst; }
  int getCullSide() const { return m_cullSide; }

  // Puts the texture on the first free unit; the unit, or -1 when all are
  // taken.
  int addTexture(hvTexture* texture);
  void setTexture(int unit, hvTexture* texture);
  hvTexture* getTexture(int unit) const;
  void setGpuShader(hvGPUShader* shader, int pass = HV_PASS_DEFAULT);
  hvGPUShader* getGpuShader(int pass = HV_PASS_DEFAULT) const;

  // Draw order given by hvMaterialMgr::classifyMaterials: opaque before
  // blended.
  int getDrawOrder() const { return m_drawOrder; }

  // Sets the render states, colours, textures and the pass's shader on the
  // current context. The shader stays bound until the renderer's
  // unbindMaterial.
  void apply(int pass = HV_PASS_DEFAULT);

  // Internal: made by hvMaterialMgr only.
  explicit hvMaterial(const char* name);

private:
  friend class hvMaterialMgr;
  hvVector4 m_ambient{0.2f, 0.2f, 0.2f, 1.0f};
  hvVector4 m_diffuse{0.8f, 0.8f, 0.8f, 1.0f};
  hvVector4 m_specular{0.0f, 0.0f, 0.0f, 1.0f};
  hvVector4 m_emissive{0.0f, 0.0f, 0.0f, 1.0f};
  float m_shininess = 0.0f;
  bool m_states[HV_STATE_COUNT];
  int m_blendSrc = HV_BLEND_SRC_ALPHA, m_blendDst = HV_BLEND_ONE_MINUS_SRC_ALPHA;
  int m_cullSide = HV_CULL_BACK;
  hvTexture* m_textures[kHvMaxTextureUnits] = {};
  hvGPUShader* m_shaders[HV_PASS_COUNT] = {};
  int m_drawOrder = 0;
};

class HALVREND_API hvMaterialMgr {
public:
  // A material in the current render window: lighting, depth test, depth
  // writes and colour writes on; culling, blending and texturing off.
  static hvMaterial* createMaterial(const char* name);
  static hvMaterial* findMaterial(const char* name);
  static bool killMaterial(hvMaterial* material);
  // Orders the current window's materials for drawing (opaque first).
  static void classifyMaterials();
};

} // namespace Halvio_nsp
