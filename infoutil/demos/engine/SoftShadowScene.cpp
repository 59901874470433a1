// The soft-shadow scene and its passes: ambient, then for each light its
// shadow map and its lit pass added on top.

#include "SoftShadowScene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "EngineDemoCommon.h"
#include "EngineDemoMedia.h"
#include "halvrend/hvGpuShader.h"
#include "halvrend/hvMath.h"
#include "halvrend/hvRenderTarget.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

namespace {

// perDemo.objects slots; perDemo.list holds the lights in order.
enum SsSlot { SS_AMBIENT_SHADER, SS_PHONG_SHADER, SS_LIGHT1, SS_LIGHT2, SS_SHADOW_CAMERA, SS_SHADOW_TARGET };
// perDemo.values (the triangle count first, where the overlay reads it).
enum { SS_VALUE_TRIANGLES, SS_VALUE_CAMERA_ANGLE, SS_VALUE_LIGHT_ANGLE };

constexpr int kShadowMapSize = 1024;
constexpr float kFilterScale = 0.002f;

// What both passes of a light need, built every frame.
struct PassRecord {
  hvCamera* camera;
  hvCamera* shadowCamera;
  const hvLinkedList* lights;
  hvRenderTarget* shadowTarget;
  unsigned depthTexture;
  hvVector4 ambient;
  hvVector4 lightPosition;  // w = 1
  hvVector4 lightDirection; // w = 0
};

// A shader from its two embedded sources, with its own messages.
hvGPUShader* loadPassShader(const char* name, const unsigned char* vs, size_t vsSize, const unsigned char* ps,
                            size_t psSize, char* error, size_t errorSize) {
  std::string vsFormat = std::string(name) + " Vertex Shader Error: %s";
  std::string psFormat = std::string(name) + " Pixel Shader Error: %s";
  hvGPUShader* s = hvShaderMgr::createGPUShader(name);
  if (!s) {
    setupFailed(error, errorSize, vsFormat.c_str(), "the shader could not be created");
    return nullptr;
  }
  if (s->loadVertexShaderFromMemory(reinterpret_cast<const char*>(vs), static_cast<int>(vsSize + 1)) != 0) {
    setupFailed(error, errorSize, vsFormat.c_str(), s->getVertexShaderErrorText());
    return nullptr;
  }
  if (s->loadPixelShaderFromMemory(reinterpret_cast<const char*>(ps), static_cast<int>(psSize + 1)) != 0) {
    setupFailed(error, errorSize, psFormat.c_str(), s->getPixelShaderErrorText());
    return nullptr;
  }
  if (!s->bind()) {
    setupFailed(error, errorSize, (std::string(name) + " GPU Shader Error: %s").c_str(), s->getProgramErrorText());
    return nullptr;
  }
  return s;
}

hvLight* makeLight(hvScene* scene, const char* name, const hvVector4& ambient, const hvVector4& diffuse,
                   const hvVector4& specular) {
  hvLight* l = hvLightMgr::createLightPoint(name);
  if (!l) return nullptr;
  l->setAmbient(ambient.x, ambient.y, ambient.z, ambient.w);
  l->setDiffuse(diffuse.x, diffuse.y, diffuse.z, diffuse.w);
  l->setSpecular(specular.x, specular.y, specular.z, specular.w);
  l->setLookAtPoint(0, 0, 0);
  scene->addObject(l);
  return l;
}

hvTexture* loadRgbTexture(const std::string& path, float anisotropy) {
  hvTexture* t = hvTextureMgr::createTexture2D(path.c_str());
  if (!t) return nullptr;
  t->setFormat(HV_TEXFMT_RGB8);
  t->setAnisotropy(anisotropy);
  t->upload();
  return t;
}

// Lit by both passes: the Phong shader lights it, the ambient shader gives
// its floor of light.
hvMaterial* makeMaterial(const char* name, hvTexture* texture, const hvVector4& ambient, const hvVector4& diffuse,
                         const hvVector4& specular, float shininess, hvGPUShader* lit, hvGPUShader* ambientPass) {
  hvMaterial* m = hvMaterialMgr::createMaterial(name);
  if (!m) return nullptr;
  m->setRenderState(HV_STATE_LIGHTING, true);
  m->setRenderState(HV_STATE_CULL_FACE, true);
  m->setCullSide(HV_CULL_BACK);
  m->setRenderState(HV_STATE_TEXTURE_2D, true);
  m->addTexture(texture);
  m->setAmbient(ambient.x, ambient.y, ambient.z, ambient.w);
  m->setDiffuse(diffuse.x, diffuse.y, diffuse.z, diffuse.w);
  m->setSpecular(specular.x, specular.y, specular.z, specular.w);
  m->setShininess(shininess);
  m->setGpuShader(lit, HV_PASS_DEFAULT);
  m->setGpuShader(ambientPass, HV_PASS_AMBIENT);
  return m;
}

void addMesh(DemoContext& ctx, hvMesh* mesh) {
  static_cast<hvScene*>(ctx.scene)->addObject(mesh);
  ctx.perDemo.values[SS_VALUE_TRIANGLES] += static_cast<float>(mesh->getNumFaces());
}

// The slab the others stand on, its picture tiled 4 × 4.
hvMesh* createShadowGround(DemoContext& ctx, hvMaterial* material) {
  hvMesh* m = hvObjectMgr::createMesh("ss_GroundMesh");
  if (!m) return nullptr;
  m->buildBox(600, 10, 600, 10, 10, 4);
  const float* v = m->getVertexData();
  for (int i = 0; i < m->getNumVertices(); ++i)
    m->setTexCoord(i, v[i * kHvVertexFloats + 6] * 4, v[i * kHvVertexFloats + 7] * 4);
  m->assignMaterialToFaces(material);
  m->setVertexColor(1, 1, 1, 1);
  m->setPosition(0, 0, 0);
  addMesh(ctx, m);
  return m;
}

hvMesh* createShadowSphere(DemoContext& ctx, const char* name, hvMaterial* material, float x, float y, float z) {
  hvMesh* m = hvObjectMgr::createMesh(name);
  if (!m) return nullptr;
  m->buildSphere(50, 40, 40);
  m->assignMaterialToFaces(material);
  m->setPosition(x, y, z);
  addMesh(ctx, m);
  return m;
}

// Standing upright (its ring turned into the xy plane) and spinning about
// the vertical.
hvMesh* createShadowTorus(DemoContext& ctx, const char* name, hvMaterial* material, float ringRadius,
                          float tubeRadius, float spinDegreesPerSecond) {
  hvMesh* m = hvObjectMgr::createMesh(name);
  if (!m) return nullptr;
  m->buildTorus(ringRadius, tubeRadius, 80);
  m->assignMaterialToFaces(material);
  m->setPosition(0, 125, 0);
  m->setRotation(90, 0, 0);
  m->setAutoSpinAngles(0, spinDegreesPerSecond, 0);
  addMesh(ctx, m);
  return m;
}

// Depth of the scene seen from the light into the shadow target.
void renderShadowMap(DemoContext& ctx, float dt, PassRecord& pass, hvLight* light) {
  hvRenderer* rd = hvRenderer::getInstance();
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  pass.shadowTarget->activate();
  int vx, vy, vw, vh;
  rd->getViewport(vx, vy, vw, vh);

  hvCamera* cam = pass.shadowCamera;
  cam->setViewport(0, 0, pass.shadowTarget->getWidth(), pass.shadowTarget->getHeight());
  cam->setProjPerspParams(light->getShadowFov(), 1.0f, light->getShadowNear(), light->getShadowFar());
  const hvVector4& d = pass.lightDirection;
  cam->setViewParams(pass.lightPosition, hvVector4(d.x, d.y, d.z, 1), hvVector4(0, 1, 0, 0));
  cam->update(dt);
  cam->apply();
  light->setShadowMatrices(cam->getViewMatrix(), cam->getProjectionMatrix());

  rd->enable(HV_STATE_DEPTH_TEST);
  rd->enable(HV_STATE_DEPTH_WRITE);
  rd->setClearDepth(1.0f);
  rd->clear(HV_CLEAR_DEPTH);
  rd->disable(HV_STATE_LIGHTING);
  rd->disable(HV_STATE_BLEND);
  rd->disable(HV_STATE_COLOR_WRITE);
  // The faces turned away from the light go into the map, so the lit faces
  // never shade themselves; the bias keeps the far sides clean too.
  rd->enable(HV_STATE_CULL_FACE);
  rd->setCullSide(HV_CULL_FRONT);
  rd->setDepthBias(1.5f, 4.0f);
  scene->prepare(cam);
  hvPassParams depthOnly;
  depthOnly.geometryOnly = true;
  scene->drawObjects(dt, depthOnly);
  rd->setDepthBias(0.0f, 0.0f);
  rd->setCullSide(HV_CULL_BACK);
  rd->enable(HV_STATE_COLOR_WRITE);
  rd->setViewport(vx, vy, vw, vh);
  pass.shadowTarget->deactivate();
}

// The light's share added over what is drawn, where its shadow map lets it.
void renderLightPass(DemoContext& ctx, float dt, PassRecord& pass, hvLight* light) {
  hvRenderer* rd = hvRenderer::getInstance();
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  pass.camera->apply();
  rd->setGlobalAmbient(0, 0, 0, 1);
  light->apply(0);

  rd->enable(HV_STATE_DEPTH_TEST);
  rd->disable(HV_STATE_DEPTH_WRITE);
  rd->setDepthCompare(HV_DEPTH_LEQUAL);
  rd->enable(HV_STATE_BLEND);
  rd->setBlendFactors(HV_BLEND_ONE, HV_BLEND_ONE);

  pass.shadowTarget->bindDepthTexture(0, true);
  hvMatrix4 bias = hvMatrix4::translation(0.5f, 0.5f, 0.5f) * hvMatrix4::scaling(0.5f, 0.5f, 0.5f);
  rd->setTextureMatrix(0, bias * light->getShadowProjectionMatrix() * light->getShadowViewMatrix() *
                              pass.camera->getViewMatrix().inverse());

  scene->prepare(pass.camera);
  hvPassParams lit;
  lit.pass = HV_PASS_DEFAULT;
  lit.passStates = (1u << HV_STATE_DEPTH_TEST) | (1u << HV_STATE_DEPTH_WRITE) | (1u << HV_STATE_BLEND) |
                   (1u << HV_STATE_COLOR_WRITE);
  lit.firstTextureUnit = 1; // unit 0 holds the shadow map
  scene->drawObjects(dt, lit);

  hvRenderTarget::unbindTexture(0);
  rd->resetTextureMatrix(0);
  rd->enable(HV_STATE_DEPTH_WRITE);
  rd->disable(HV_STATE_BLEND);
  hvLight::disable(0);
}

} // namespace

void softShadowsLightPositions(float angleDegrees, float light1[3], float light2[3]) {
  const float b = hvDegToRad(angleDegrees);
  light1[0] = 400 * std::cos(b);
  light1[1] = 200;
  light1[2] = 400 * std::sin(b);
  light2[0] = 400 * std::sin(b);
  light2[1] = 200;
  light2[2] = 400 * std::cos(b);
}

bool softShadowsSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize) {
  if (!env.openGL20) return setupFailed(error, errorSize, "Soft Shadows demo requires the support of OpenGL 2.0.");
  hvRenderer* rd = hvRenderer::getInstance();
  if (!rd->getHardwareCaps()->getGPUCap(HV_CAP_FRAMEBUFFER_OBJECTS))
    return setupFailed(error, errorSize, "Soft Shadows demo requires FBO support.");

  hvScene* scene = hvSceneMgr::createScene(engineObjectName("Scene_%d", ctx.engineId).c_str());
  if (!scene) return setupFailed(error, errorSize, "could not create a render window.");
  scene->setBkgColor(0, 0, 0, 1);
  ctx.scene = scene;

  hvGPUShader* ambient = loadPassShader("SSAmbientPassShader", k_softshadow_ambient_vert, k_softshadow_ambient_vert_size,
                                        k_softshadow_ambient_frag, k_softshadow_ambient_frag_size, error, errorSize);
  if (!ambient) return false;
  ctx.perDemo.objects[SS_AMBIENT_SHADER] = ambient;
  ambient->setUniform1i("colorMap", 0);
  ambient->unbind();
  hvGPUShader* phong = loadPassShader("SSPhongPassShader", k_softshadow_phong_vert, k_softshadow_phong_vert_size,
                                      k_softshadow_phong_frag, k_softshadow_phong_frag_size, error, errorSize);
  if (!phong) return false;
  ctx.perDemo.objects[SS_PHONG_SHADER] = phong;
  phong->setUniform1i("shadowMap", 0);
  phong->setUniform1i("colorMap", 1);
  phong->setUniform1f("filter_scale", kFilterScale);
  phong->unbind();

  hvRenderTarget* target = hvRenderTargetMgr::createDepthTarget("shadow_rt", kShadowMapSize, kShadowMapSize);
  if (!target) return setupFailed(error, errorSize, "Could not create depth render targer!");
  ctx.perDemo.objects[SS_SHADOW_TARGET] = target;

  hvCamera* shadowCamera =
      hvCameraMgr::createCameraPerspective(engineObjectName("ss_ShadowMapCamera_%d", ctx.engineId).c_str(), 90, 1, 1, 2000);
  if (!shadowCamera) return setupFailed(error, errorSize, "could not create a render window.");
  ctx.perDemo.objects[SS_SHADOW_CAMERA] = shadowCamera;
  const float aspect = ctx.height < 1 ? static_cast<float>(ctx.width)
                                      : static_cast<float>(ctx.width) / static_cast<float>(ctx.height);
  hvCamera* camera = hvCameraMgr::createCameraPerspective(engineObjectName("ss_Camera_%d", ctx.engineId).c_str(), 60, aspect, 1, 2000);
  if (!camera) return setupFailed(error, errorSize, "could not create a render window.");
  scene->addObject(camera);
  camera->setViewport(0, 0, ctx.width, ctx.height);
  camera->setProjPerspParams(60, aspect, 1, 4000);
  camera->setViewParams(hvVector4(0, 200, 350, 1), hvVector4(0, 50, 0, 1), hvVector4(0, 1, 0, 0));
  ctx.camera = camera;

  hvLight* light1 = makeLight(scene, "ss_Light01", hvVector4(0.3f, 0.2f, 0.1f, 1), hvVector4(0.9f, 0.4f, 0.2f, 1),
                              hvVector4(0.6f, 0.2f, 0.1f, 1));
  hvLight* light2 = makeLight(scene, "ss_Light02", hvVector4(0.1f, 0.2f, 0.3f, 1), hvVector4(0.2f, 0.4f, 0.9f, 1),
                              hvVector4(0.1f, 0.2f, 0.6f, 1));
  if (!light1 || !light2) return setupFailed(error, errorSize, "could not create a render window.");
  ctx.perDemo.objects[SS_LIGHT1] = light1;
  ctx.perDemo.objects[SS_LIGHT2] = light2;
  ctx.perDemo.list.clear();
  ctx.perDemo.list.addTail(light1);
  ctx.perDemo.list.addTail(light2);
  float p1[3], p2[3];
  softShadowsLightPositions(0.0f, p1, p2);
  light1->setPosition(p1[0], p1[1], p1[2]);
  light2->setPosition(p2[0], p2[1], p2[2]);

  const std::string folder = env.moduleFolder ? env.moduleFolder : "";
  if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
  hvTexture* sphereTex = loadRgbTexture(folder + "media\\textures\\ss_color1.jpg", 1);
  hvTexture* torusTex = loadRgbTexture(folder + "media\\textures\\ss_color2.jpg", 1);
  hvTexture* groundTex = loadRgbTexture(folder + "media\\textures\\ss_color3.jpg", 16);
  if (!sphereTex || !torusTex || !groundTex) return setupFailed(error, errorSize, "Could not load soft shadows textures!");

  const hvVector4 grey4(0.4f, 0.4f, 0.4f, 1), grey8(0.8f, 0.8f, 0.8f, 1), grey2(0.2f, 0.2f, 0.2f, 1);
  hvMaterial* sphereMat = makeMaterial("ss_sphere_mat", sphereTex, grey4, grey8, grey8, 120, phong, ambient);
  hvMaterial* torusMat = makeMaterial("ss_torus_mat", torusTex, grey4, grey8, grey8, 120, phong, ambient);
  hvMaterial* groundMat = makeMaterial("ss_ground_mat", groundTex, grey8, grey8, grey2, 60, phong, ambient);

  ctx.perDemo.values[SS_VALUE_TRIANGLES] = 0;
  const float spheres[4][3] = {{-200, 55, -200}, {200, 55, -200}, {200, 55, 200}, {-200, 55, 200}};
  for (int i = 0; i < 4; ++i) {
    char name[32];
    snprintf(name, sizeof(name), "ss_Sphere%d", i + 1);
    createShadowSphere(ctx, name, sphereMat, spheres[i][0], spheres[i][1], spheres[i][2]);
  }
  createShadowTorus(ctx, "ss_TorusOuter", torusMat, 100, 20, 20);
  createShadowTorus(ctx, "ss_TorusInner", torusMat, 65, 15, -60);
  createShadowGround(ctx, groundMat);

  // The lights' shadow maps reach across the whole scene from where they
  // circle.
  hvVector4 lo, hi;
  if (scene->getBounds(lo, hi)) {
    const float largest = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    for (hvLight* l : {light1, light2}) l->setShadowProjection(100, 100, 100 + 2 * largest);
  }
  ctx.perDemo.values[SS_VALUE_CAMERA_ANGLE] = 0;
  ctx.perDemo.values[SS_VALUE_LIGHT_ANGLE] = 0;
  return true;
}

void softShadowsSceneAnimate(DemoContext& ctx, float dt) {
  float& cameraAngle = ctx.perDemo.values[SS_VALUE_CAMERA_ANGLE];
  cameraAngle = std::fmod(cameraAngle + 10 * dt, 360.0f);
  const float a = hvDegToRad(cameraAngle);
  static_cast<hvCamera*>(ctx.camera)
      ->setViewParams(hvVector4(500 * std::cos(a), 200, 500 * std::sin(a), 1), hvVector4(0, 50, 0, 1),
                      hvVector4(0, 1, 0, 0));
  float& lightAngle = ctx.perDemo.values[SS_VALUE_LIGHT_ANGLE];
  lightAngle = std::fmod(lightAngle + 20 * dt, 360.0f);
  float p[2][3];
  softShadowsLightPositions(lightAngle, p[0], p[1]);
  for (int i = 0; i < 2; ++i) {
    hvLight* l = demoSlot<hvLight>(ctx, SS_LIGHT1 + i);
    l->setPosition(p[i][0], p[i][1], p[i][2]);
    l->setLookAtPoint(0, 0, 0);
  }
}

void softShadowsSceneDraw(DemoContext& ctx, float dt) {
  hvRenderer* rd = hvRenderer::getInstance();
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  hvCamera* camera = static_cast<hvCamera*>(ctx.camera);
  rd->beginFrame();
  rd->setClearColor(0, 0, 0, 0);
  rd->clear();
  if (ctx.scenePrepare) {
    hvMaterialMgr::classifyMaterials();
    ctx.scenePrepare = 0;
  }
  scene->prepare(camera);

  hvRenderTarget* target = demoSlot<hvRenderTarget>(ctx, SS_SHADOW_TARGET);
  PassRecord pass = {camera,
                     demoSlot<hvCamera>(ctx, SS_SHADOW_CAMERA),
                     &ctx.perDemo.list,
                     target,
                     target->getDepthTextureGLId(),
                     hvVector4(0.1f, 0.1f, 0.1f, 1),
                     hvVector4(0, 0, 0, 1),
                     hvVector4(0, 0, 0, 0)};
  camera->apply();
  rd->setGlobalAmbient(pass.ambient.x, pass.ambient.y, pass.ambient.z, pass.ambient.w);
  rd->enable(HV_STATE_DEPTH_TEST);
  rd->enable(HV_STATE_DEPTH_WRITE);
  scene->drawObjects(dt, HV_PASS_AMBIENT);

  for (const hvLinkedList::Node* n = pass.lights->first(); n; n = n->next) {
    hvLight* light = static_cast<hvLight*>(n->item);
    if (!hvResource::isLive(light)) continue;
    pass.lightPosition = light->getAbsoluteTransform().transform(hvVector4(0, 0, 0, 1));
    pass.lightDirection = light->getDirection();
    renderShadowMap(ctx, dt, pass, light);
    renderLightPass(ctx, dt, pass, light);
  }
}

void releaseSoftShadowsDemo(DemoContext& ctx) {
  hvRenderTargetMgr::killRenderTarget(demoSlot<hvRenderTarget>(ctx, SS_SHADOW_TARGET));
  ctx.perDemo.objects[SS_SHADOW_TARGET] = nullptr;
  ctx.perDemo.list.clear();
}
