/*
 * Holds a material's on/off render states, its texture units and one shader slot per pass, and
 * passes itself to the renderer when applied. Textures and shaders are kept as plain pointers that
 * may outlive what they point to, so the getters test them for being live and give null for a
 * killed one. Creation and lookup work on the calling thread's current render window and return
 * null without one.
 */
#include "halvrend/hvMaterial.h"

#include "halvrend/hvGpuShader.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvTexture.h"
#include "hvInternal.h"

#include <algorithm>

namespace Halvio_nsp {

hvMaterial::hvMaterial(const char* name) : hvResource(HV_RES_MATERIAL, name) {
  for (bool& s : m_states) s = false;
  m_states[HV_STATE_LIGHTING] = true;
  m_states[HV_STATE_DEPTH_TEST] = true;
  m_states[HV_STATE_DEPTH_WRITE] = true;
  m_states[HV_STATE_COLOR_WRITE] = true;
}

void hvMaterial::setRenderState(int state, bool on) {
  if (state >= 0 && state < HV_STATE_COUNT) m_states[state] = on;
}

bool hvMaterial::getRenderState(int state) const { return state >= 0 && state < HV_STATE_COUNT && m_states[state]; }

// Takes the lowest unit whose pointer is null and returns it, or -1 when none is. Passing null
// leaves that unit free, so the next call gets the same one.
int hvMaterial::addTexture(hvTexture* texture) {
  for (int unit = 0; unit < kHvMaxTextureUnits; ++unit)
    if (!m_textures[unit]) {
      m_textures[unit] = texture;
      return unit;
    }
  return -1;
}

void hvMaterial::setTexture(int unit, hvTexture* texture) {
  if (unit >= 0 && unit < kHvMaxTextureUnits) m_textures[unit] = texture;
}

// A texture killed since it was given is never handed out.
hvTexture* hvMaterial::getTexture(int unit) const {
  if (unit < 0 || unit >= kHvMaxTextureUnits) return nullptr;
  return hvResource::isLive(m_textures[unit]) ? m_textures[unit] : nullptr;
}

void hvMaterial::setGpuShader(hvGPUShader* shader, int pass) {
  if (pass >= 0 && pass < HV_PASS_COUNT) m_shaders[pass] = shader;
}

hvGPUShader* hvMaterial::getGpuShader(int pass) const {
  if (pass < 0 || pass >= HV_PASS_COUNT) return nullptr;
  return hvResource::isLive(m_shaders[pass]) ? m_shaders[pass] : nullptr;
}

void hvMaterial::apply(int pass) { hvRenderer::getInstance()->applyMaterial(this, pass); }

hvMaterial* hvMaterialMgr::createMaterial(const char* name) {
  return adoptIntoCurrent(new hvMaterial(name), "material");
}

hvMaterial* hvMaterialMgr::findMaterial(const char* name) {
  hvRenderWindow* w = currentWindow();
  return w ? static_cast<hvMaterial*>(w->findResource(HV_RES_MATERIAL, name)) : nullptr;
}

bool hvMaterialMgr::killMaterial(hvMaterial* material) { return releaseLive(material, HV_RES_MATERIAL); }

void hvMaterialMgr::classifyMaterials() {
  hvRenderWindow* w = currentWindow();
  if (!w) return;
  for (hvResource* r : w->impl()->resources) {
    if (r->getKind() != HV_RES_MATERIAL) continue;
    hvMaterial* m = static_cast<hvMaterial*>(r);
    // A snapshot of the blend state: setRenderState does not touch it, so a material switched to
    // blending keeps its old order until this runs again.
    m->m_drawOrder = m->getRenderState(HV_STATE_BLEND) ? 1 : 0;
  }
}

} // namespace Halvio_nsp
