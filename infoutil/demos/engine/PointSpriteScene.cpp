// The point-sprite fountain: the CPU walks the pool once per frame; the
// vertex shader moves and fades each particle from its start values.

#include "PointSpriteScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "EngineDemoCommon.h"
#include "EngineDemoMedia.h"
#include "PointSpriteParticles.h"
#include "halvrend/hvGpuShader.h"
#include "halvrend/hvMath.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

namespace {

enum PsSlot { PS_SHADER, PS_GROUND_TEXTURE, PS_GROUND_MATERIAL, PS_GROUND_MESH, PS_PARTICLE_TEXTURE, PS_POOL };
enum { PS_VALUE_CAMERA_ANGLE, PS_VALUE_DRAWN };

int crtRandom() { return rand(); }

hvTexture* loadRgbTexture(const std::string& path) {
  hvTexture* t = hvTextureMgr::createTexture2D(path.c_str());
  if (!t) return nullptr;
  t->setFormat(HV_TEXFMT_RGB8);
  t->setAnisotropy(1);
  t->upload();
  return t;
}

} // namespace

bool pointSpriteSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize) {
  if (!env.openGL20) return setupFailed(error, errorSize, "ParticleSystem demo requires the support of OpenGL 2.0.");
  hvRenderer* rd = hvRenderer::getInstance();
  if (!rd->getHardwareCaps()->getGPUCap(HV_CAP_POINT_SPRITES))
    return setupFailed(error, errorSize, "ParticleSystem demo requires the support of point sprite.");

  hvScene* scene = hvSceneMgr::createScene(engineObjectName("Scene_%d", ctx.engineId).c_str());
  if (!scene) return setupFailed(error, errorSize, "could not create a render window.");
  scene->setBkgColor(0, 0, 0, 1);
  ctx.scene = scene;

  hvGPUShader* shader = hvShaderMgr::createGPUShader("PSShader");
  if (!shader) return setupFailed(error, errorSize, "PSShader Vertex Shader Error: %s", "the shader could not be created");
  ctx.perDemo.objects[PS_SHADER] = shader;
  if (shader->loadVertexShaderFromMemory(reinterpret_cast<const char*>(k_pointsprite_vert),
                                         static_cast<int>(k_pointsprite_vert_size + 1)) != 0)
    return setupFailed(error, errorSize, "PSShader Vertex Shader Error: %s", shader->getVertexShaderErrorText());
  if (shader->loadPixelShaderFromMemory(reinterpret_cast<const char*>(k_pointsprite_frag),
                                        static_cast<int>(k_pointsprite_frag_size + 1)) != 0)
    return setupFailed(error, errorSize, "PSShader Pixel Shader Error: %s", shader->getPixelShaderErrorText());
  if (!shader->bind())
    return setupFailed(error, errorSize, "PSShader Shader Program Error: %s", shader->getProgramErrorText());
  shader->setUniform1i("colorMap", 0);
  shader->unbind();

  float aspect = ctx.height < 1 ? 1.0f : static_cast<float>(ctx.width) / static_cast<float>(ctx.height);
  hvCamera* camera = hvCameraMgr::createCameraPerspective(engineObjectName("Camera_%d", ctx.engineId).c_str(), 50, aspect, 1, 2000);
  if (!camera) return setupFailed(error, errorSize, "could not create a render window.");
  scene->addObject(camera);
  camera->setViewport(0, 0, ctx.width, ctx.height);
  camera->setProjPerspParams(50, aspect, 1, 4000);
  camera->setViewParams(hvVector4(0, 250, 350, 1), hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 1));
  ctx.camera = camera;

  std::string folder = env.moduleFolder ? env.moduleFolder : "";
  hvTexture* ground = loadRgbTexture(folder + "media\\textures\\ps_color2.jpg");
  ctx.perDemo.objects[PS_GROUND_TEXTURE] = ground;
  hvMaterial* mat = hvMaterialMgr::createMaterial("ps_ground_mat");
  mat->setRenderState(HV_STATE_LIGHTING, false);
  mat->setRenderState(HV_STATE_CULL_FACE, true);
  mat->setRenderState(HV_STATE_TEXTURE_2D, true);
  if (ground) mat->addTexture(ground);
  ctx.perDemo.objects[PS_GROUND_MATERIAL] = mat;
  hvMesh* plane = hvObjectMgr::createMesh("ps_ground_mesh");
  plane->buildPlane(1000, 1000, 4, 4);
  scene->addObject(plane);
  plane->assignMaterialToFaces(mat);
  plane->setPosition(0, 0, 0);
  plane->setVertexColor(1, 1, 1, 1);
  plane->setAutoSpinAngles(0, -100, 0);
  ctx.perDemo.objects[PS_GROUND_MESH] = plane;

  hvTexture* sprite = loadRgbTexture(folder + "media\\textures\\ps_color1.jpg");
  ctx.perDemo.objects[PS_PARTICLE_TEXTURE] = sprite;
  if (!ground || !sprite) return setupFailed(error, errorSize, "Could not load particle system textures!");

  PointSpritePool* pool = new PointSpritePool;
  initPointSpritePool(*pool, 40100, 10000, 4.0f);
  ctx.perDemo.objects[PS_POOL] = pool;
  if (shader->bind()) {
    shader->setUniform1f("timelife", pool->lifetime);
    shader->unbind();
  }
  ctx.perDemo.values[PS_VALUE_CAMERA_ANGLE] = 0;
  ctx.perDemo.values[PS_VALUE_DRAWN] = 0;
  return true;
}

void pointSpriteSceneAnimate(DemoContext& ctx, float dt) {
  float& angle = ctx.perDemo.values[PS_VALUE_CAMERA_ANGLE];
  angle = std::fmod(angle + 10 * dt, 360.0f);
  float a = hvDegToRad(angle);
  static_cast<hvCamera*>(ctx.camera)
      ->setViewParams(hvVector4(400 * std::cos(a), 200, 400 * std::sin(a), 1), hvVector4(0, 50, 0, 1),
                      hvVector4(0, 1, 0, 1));
}

void pointSpriteSceneDraw(DemoContext& ctx, float dt) {
  hvRenderer* rd = hvRenderer::getInstance();
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  rd->beginFrame();
  rd->setClearColor(0, 0, 0, 0);
  rd->clear();
  static_cast<hvCamera*>(ctx.camera)->apply();
  scene->draw(dt);

  PointSpritePool* pool = demoSlot<PointSpritePool>(ctx, PS_POOL);
  int drawn = updatePointSpritePool(*pool, dt, crtRandom);
  ctx.perDemo.values[PS_VALUE_DRAWN] = static_cast<float>(drawn);

  hvGPUShader* shader = demoSlot<hvGPUShader>(ctx, PS_SHADER);
  rd->disable(HV_STATE_DEPTH_WRITE);
  rd->disable(HV_STATE_LIGHTING);
  rd->enable(HV_STATE_BLEND);
  rd->setBlendFactors(HV_BLEND_SRC_ALPHA, HV_BLEND_ONE);
  shader->bind();
  rd->setTextureUnit(0, demoSlot<hvTexture>(ctx, PS_PARTICLE_TEXTURE));
  rd->enable(HV_STATE_POINT_SPRITE);
  rd->drawPointArrays(pool->positions.data(), pool->colors.data(), pool->texCoords.data(), drawn);
  rd->disable(HV_STATE_POINT_SPRITE);
  rd->setTextureUnit(0, nullptr);
  shader->unbind();
  rd->disable(HV_STATE_BLEND);
  rd->enable(HV_STATE_DEPTH_WRITE);
}

void pointSpriteSceneRelease(DemoContext& ctx) {
  delete demoSlot<PointSpritePool>(ctx, PS_POOL);
  ctx.perDemo.objects[PS_POOL] = nullptr;
  hvTextureMgr::killTexture(demoSlot<hvTexture>(ctx, PS_PARTICLE_TEXTURE));
  ctx.perDemo.objects[PS_PARTICLE_TEXTURE] = nullptr;
}

void pointSpriteSceneExtraLine(const DemoContext& ctx, char* text, size_t textSize) {
  snprintf(text, textSize, "Particles=%d", static_cast<int>(ctx.perDemo.values[PS_VALUE_DRAWN]));
}
