// The furry cube, vertex displacement, cel shading and simple mesh scenes.

#include "EngineDemoScenes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "EngineDemoCommon.h"
#include "EngineDemoMedia.h"
#include "FurTextures.h"
#include "SoftShadowScene.h"
#include "GeometryInstancingScene.h"
#include "PointSpriteScene.h"
#include "halvrend/hvGpuShader.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

namespace {

// ---- shared steps ----------------------------------------------------------------

constexpr int kFurShells = 100;
// With 100 shells and ten textures, ten neighbouring shells share each texture; furTextureForShell
// does the mapping during the draw.
constexpr int kFurTextureCount = 10;
constexpr int kFurTextureSize = 512;
constexpr int kFurHairs = 350000;
// Length at the outermost shell: shell k gets 20 * k / 100, so shell 1 gets 0.2 and shell 100 the
// full 20.
constexpr float kFurLength = 20.0f;

// perDemo.objects slots of each scene.
enum FurSlot { FUR_MESH, FUR_INNER_MESH, FUR_SHADER, FUR_BKG_IMAGE, FUR_MATERIAL, FUR_TEXTURE0 };
// FUR_TEXTURE0 is 5, so the ten textures take slots 5 to 14 and the logo's slot must be 15 or
// higher; otherwise a texture and the logo would overwrite each other.
static_assert(FUR_TEXTURE0 + kFurTextureCount <= kEngineLogoSlot, "fur slots fit before the logo's");
// Each scene numbers the same perDemo.objects array from 0, so a slot has meaning only together
// with the scene that filled it.
enum VtfSlot { VTF_SHADER, VTF_DISPLACEMENT, VTF_COLOR, VTF_MESH };
enum ToonSlot { TOON_SHADER, TOON_MATERIAL, TOON_MESH };
enum TorusSlot { TORUS_GRID, TORUS_LIGHT1, TORUS_LIGHT2, TORUS_MESH };
// perDemo.values
enum { VALUE_TRIANGLES, VALUE_CAMERA_ANGLE };

// The scene "Scene_<id>" with its background colour.
bool makeScene(DemoContext& ctx, float r, float g, float b, char* error, size_t errorSize) {
  hvScene* scene = hvSceneMgr::createScene(engineObjectName("Scene_%d", ctx.engineId).c_str());
  if (!scene) return setupFailed(error, errorSize, "could not create a render window.");
  scene->setBkgColor(r, g, b, 1.0f);
  ctx.scene = scene;
  return true;
}

// Fields are filled by position in the braces: the furry cube's {50, 1, 2000, 60, 1, 4000, ...}
// creates the camera with a field of view of 50 and then sets it to 60, with the far plane moved
// from 2000 to 4000.
struct CameraSpec {
  float fov, zNear, zFar;             // created with
  float projFov, projNear, projFar;   // projection set afterwards
  hvVector4 eye, target;
};

// Needs makeScene first, since the camera is added to ctx.scene. A false return writes no message:
// the caller passes its own to setupFailed.
bool makeCamera(DemoContext& ctx, const CameraSpec& c) {
  // A height below 1 could divide by zero, so the width is then taken over a height of 1; 1280 x
  // 720 gives about 1.78.
  float aspect = ctx.height < 1 ? static_cast<float>(ctx.width)
                                : static_cast<float>(ctx.width) / static_cast<float>(ctx.height);
  hvCamera* camera =
      hvCameraMgr::createCameraPerspective(engineObjectName("Camera_%d", ctx.engineId).c_str(), c.fov, aspect, c.zNear, c.zFar);
  if (!camera) return false;
  static_cast<hvScene*>(ctx.scene)->addObject(camera);
  camera->setViewport(0, 0, ctx.width, ctx.height);
  camera->setProjPerspParams(c.projFov, aspect, c.projNear, c.projFar);
  camera->setViewParams(c.eye, c.target, hvVector4(0, 1, 0, 1));
  ctx.camera = camera;
  return true;
}

// A shader from two embedded sources; the messages name the failing stage.
hvGPUShader* makeShader(const char* name, const unsigned char* vs, size_t vsSize, const unsigned char* ps,
                        size_t psSize, const char* vsFormat, const char* psFormat, char* error, size_t errorSize) {
  hvGPUShader* s = hvShaderMgr::createGPUShader(name);
  if (!s) {
    setupFailed(error, errorSize, vsFormat, "the shader could not be created");
    return nullptr;
  }
  // The length passed is one more than the source's, so the byte after the counted text is handed
  // over too; each embedded array has to hold that extra byte.
  if (s->loadVertexShaderFromMemory(reinterpret_cast<const char*>(vs), static_cast<int>(vsSize + 1)) != 0) {
    setupFailed(error, errorSize, vsFormat, s->getVertexShaderErrorText());
    // The text is read from the shader, so the message is built before the shader is killed.
    hvShaderMgr::killGpuShader(s);
    return nullptr;
  }
  if (s->loadPixelShaderFromMemory(reinterpret_cast<const char*>(ps), static_cast<int>(psSize + 1)) != 0) {
    setupFailed(error, errorSize, psFormat, s->getPixelShaderErrorText());
    hvShaderMgr::killGpuShader(s);
    return nullptr;
  }
  return s;
}

// The light joins the scene only after its colours and position are set. Null means it could not
// be created, and the scene is then unchanged.
hvLight* makeLight(hvScene* scene, const char* name, const hvVector4& ambient, const hvVector4& diffuse,
                   const hvVector4& specular, float x, float y, float z) {
  hvLight* l = hvLightMgr::createLightPoint(name);
  if (!l) return nullptr;
  l->setAmbient(ambient.x, ambient.y, ambient.z, ambient.w);
  l->setDiffuse(diffuse.x, diffuse.y, diffuse.z, diffuse.w);
  l->setSpecular(specular.x, specular.y, specular.z, specular.w);
  l->setPosition(x, y, z);
  l->setLookAtPoint(0, 0, 0);
  scene->addObject(l);
  return l;
}

// Opens the frame for three of the scenes and leaves it open: the caller of the scene's draw ends
// it. The clear colour is set before clear, which uses it, and the camera is applied last so that
// what follows is drawn from its view.
void beginDemoFrame(DemoContext& ctx, float r, float g, float b, float a) {
  hvRenderer* rd = hvRenderer::getInstance();
  rd->beginFrame();
  rd->setClearColor(r, g, b, a);
  rd->clear();
  static_cast<hvCamera*>(ctx.camera)->apply();
}

} // namespace

// ---- furry cube --------------------------------------------------------------------

bool furryCubeSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize) {
  if (!env.openGL20) return setupFailed(error, errorSize, "Fur demo requires the support of OpenGL 2.0.");
  if (!makeScene(ctx, 0.4f, 0.4f, 0.4f, error, errorSize)) return false;
  hvScene* scene = static_cast<hvScene*>(ctx.scene);

  hvGPUShader* shader = makeShader("FurShader", k_fur_vert, k_fur_vert_size, k_fur_frag, k_fur_frag_size,
                                   "Fur Vertex Shader Error: %s", "Fur Pixel Shader Error: %s", error, errorSize);
  if (!shader) return false;
  ctx.perDemo.objects[FUR_SHADER] = shader;
  // Uniforms go to the bound program and stay with it after unbind, so constants are sent once
  // here. tigerMap stays on unit 0; furMap reads unit 1, which the draw fills anew for each shell.
  if (shader->bind()) {
    shader->setUniform1f("UVScale", 1.0f);
    shader->setUniform1i("tigerMap", 0);
    shader->setUniform1i("furMap", 1);
    shader->unbind();
  }

  // The count returned is not needed: a texture that failed leaves a null slot, its shells are
  // drawn with nothing on unit 1, and the demo goes on. A missing colour texture, in contrast,
  // ends the set-up.
  createFurTextures(&ctx.perDemo.objects[FUR_TEXTURE0], kFurTextureCount, kFurTextureSize, kFurHairs);

  // The program folder, never the process's current directory.
  std::string colorPath = std::string(env.moduleFolder ? env.moduleFolder : "") + "media\\textures\\fur_color.jpg";
  hvTexture* color = hvTextureMgr::createTexture2D(colorPath.c_str());
  if (!color) return setupFailed(error, errorSize, "Could not load fur color texture. Fur Benchmark startup failed.");

  if (!makeCamera(ctx, {50, 1, 2000, 60, 1, 4000, {0, 20, 140, 1}, {0, 0, 0, 1}}))
    return setupFailed(error, errorSize, "could not create a render window.");

  const hvVector4 ambient(0.3f, 0.3f, 0.3f, 1), diffuse(0.8f, 0.8f, 0.6f, 1), specular(0, 0, 0, 1);
  makeLight(scene, engineObjectName("FurLight01_%d", ctx.engineId).c_str(), ambient, diffuse, specular, -20, 50, 100);
  makeLight(scene, engineObjectName("FurLight02_%d", ctx.engineId).c_str(), ambient, diffuse, specular, 20, -50, 100);

  hvMaterial* furMat = hvMaterialMgr::createMaterial("fur_box_mat");
  furMat->setAmbient(0.4f, 0.3f, 0.2f, 1);
  furMat->setDiffuse(0.9f, 0.8f, 0.8f, 1);
  furMat->setRenderState(HV_STATE_LIGHTING, true);
  furMat->setRenderState(HV_STATE_CULL_FACE, true);
  // The shells overlap, so each is blended by its alpha over what is already drawn, which lets the
  // shells below show through.
  furMat->setRenderState(HV_STATE_BLEND, true);
  furMat->setBlendFactors(HV_BLEND_SRC_ALPHA, HV_BLEND_ONE_MINUS_SRC_ALPHA);
  furMat->setRenderState(HV_STATE_TEXTURE_2D, true);
  furMat->addTexture(color);
  furMat->setGpuShader(shader);
  ctx.perDemo.objects[FUR_MATERIAL] = furMat;

  hvMesh* fur = hvObjectMgr::createMesh(engineObjectName("FurMesh_%d", ctx.engineId).c_str());
  fur->buildBox(80, 80, 80, 8, 8, 8);
  scene->addObject(fur);
  fur->assignMaterialToFaces(furMat);
  fur->setVertexColor(1, 1, 0, 1);
  // The inner box is given the same spin; different angles would turn it out through the fur.
  fur->setAutoSpinAngles(11, 7, 3);
  ctx.perDemo.objects[FUR_MESH] = fur;

  hvMaterial* innerMat = hvMaterialMgr::createMaterial("inner_box_mat");
  innerMat->setAmbient(0.4f, 0.4f, 0.4f, 1);
  innerMat->setDiffuse(0.8f, 0.8f, 0.8f, 1);
  innerMat->setSpecular(0.1f, 0.1f, 0.1f, 1);
  innerMat->setShininess(1);
  innerMat->setRenderState(HV_STATE_CULL_FACE, true);
  innerMat->setRenderState(HV_STATE_TEXTURE_2D, true);
  innerMat->addTexture(color);
  hvMesh* inner = hvObjectMgr::createMesh(engineObjectName("FurMeshInner_%d", ctx.engineId).c_str());
  // One unit smaller than the fur box, which leaves half a unit on every side, so the solid box
  // does not share a plane with the fur box's own faces.
  inner->buildBox(79, 79, 79, 4, 4, 4);
  inner->assignMaterialToFaces(innerMat);
  inner->setVertexColor(1, 1, 0, 1);
  inner->setAutoSpinAngles(11, 7, 3);
  scene->addObject(inner);
  ctx.perDemo.objects[FUR_INNER_MESH] = inner;

  hvBkgImage* bkg = hvObjectMgr::createBkgImage(engineObjectName("FurBkgImg_%d", ctx.engineId).c_str(), ctx.width, ctx.height);
  hvMaterial* bkgMat = hvMaterialMgr::createMaterial("bkg_img_mat");
  bkgMat->setRenderState(HV_STATE_LIGHTING, false);
  bkgMat->setRenderState(HV_STATE_TEXTURE_2D, true);
  bkgMat->addTexture(hvTextureMgr::createTexture2D("fur_bkg_texture", k_fur_bkg_texture_jpg, k_fur_bkg_texture_jpg_size));
  bkg->setMaterial(bkgMat);
  scene->addObject(bkg);
  ctx.perDemo.objects[FUR_BKG_IMAGE] = bkg;
  return true;
}

void furryCubeSceneDraw(DemoContext& ctx, float dt) {
  hvRenderer* r = hvRenderer::getInstance();
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  hvCamera* camera = static_cast<hvCamera*>(ctx.camera);
  hvGPUShader* shader = demoSlot<hvGPUShader>(ctx, FUR_SHADER);
  beginDemoFrame(ctx, 0, 0, 0, 0);
  // A one-shot step: with the flag set, the frame classifies the materials and prepares the scene,
  // then clears the flag so that later frames skip it.
  if (ctx.scenePrepare) {
    hvMaterialMgr::classifyMaterials();
    scene->prepare(camera);
    ctx.scenePrepare = 0;
    if (shader->bind()) { // the camera stands still: its view is set once
      shader->setUniformMatrix4("mv", camera->getViewMatrix());
      shader->unbind();
    }
  }
  scene->drawPre(dt);
  // The solid box is drawn before the shells, because the blended shells need something behind
  // them to blend over.
  demoSlot<hvMesh>(ctx, FUR_INNER_MESH)->draw(dt);

  hvMesh* fur = demoSlot<hvMesh>(ctx, FUR_MESH);
  hvMaterial* furMat = demoSlot<hvMaterial>(ctx, FUR_MATERIAL);
  // Material, transform and mesh data are set once and shared by all 100 draws; only two uniforms
  // and texture unit 1 change between shells.
  r->applyMaterial(furMat);
  r->pushModelTransform(fur->getAbsoluteTransform());
  r->bindMeshData(fur);
  if (shader->bind()) {
    // Shells run from the inside out, the order blending needs. For k = 50 the length is 10, the
    // layer 0.5 and the texture trunc(0.49 * 10) = 4.
    for (int k = 1; k <= kFurShells; ++k) {
      shader->setUniform1f("FurLength", kFurLength * k / kFurShells);
      shader->setUniform1f("Layer", static_cast<float>(k) / kFurShells);
      // A slot whose texture could not be made binds nothing.
      int t = furTextureForShell(k, kFurShells, kFurTextureCount);
      r->setTextureUnit(1, static_cast<hvTexture*>(ctx.perDemo.objects[FUR_TEXTURE0 + t]));
      r->drawMeshGeometry(fur);
    }
    shader->unbind();
  }
  // Leaves unit 1 empty and undoes the mesh, transform and material set above the loop, so that
  // drawPost and what the caller draws next start without them.
  r->setTextureUnit(1, nullptr);
  r->unbindMeshData();
  r->popModelTransform();
  r->unbindMaterial(furMat);
  scene->drawPost(dt);
}

// Only the fur textures need this; the scene's other objects go with the render window.
void furryCubeSceneRelease(DemoContext& ctx) { releaseFurTextures(&ctx.perDemo.objects[FUR_TEXTURE0], kFurTextureCount); }

// ---- vertex displacement -------------------------------------------------------------

bool vertexTextureFetchSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize) {
  if (!env.openGL20) return setupFailed(error, errorSize, "VTF demo requires the support of OpenGL 2.0.");
  // The vertex shader samples the displacement map, which needs a vertex texture unit; hardware
  // can offer OpenGL 2.0 and still report none.
  if (hvRenderer::getInstance()->getHardwareCaps()->maxVertexTextureUnits < 1)
    return setupFailed(error, errorSize,
                "This demo requires at least one vertex texture unit.\n\rOpenGL Texture Fetch requires a GeForce 6 "
                "(and higher) or a S3 Graphics Chrome 400 Series.");
  if (!makeScene(ctx, 0, 0, 0, error, errorSize)) return false;
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  hvGPUShader* shader = makeShader("VTFShader", k_vtf_vert, k_vtf_vert_size, k_vtf_frag, k_vtf_frag_size,
                                   "Vertex Shader Error: %s", "Pixel Shader Error: %s", error, errorSize);
  if (!shader) return false;
  ctx.perDemo.objects[VTF_SHADER] = shader;
  if (shader->bind()) {
    // These units must match the ones given to setTexture below: displacement on 0, colour on 1.
    shader->setUniform1i("displacementMap", 0);
    shader->setUniform1i("colorMap", 1);
    shader->unbind();
  }
  if (!makeCamera(ctx, {50, 1, 2000, 50, 1, 4000, {0, 250, 350, 1}, {0, 0, 0, 1}}))
    return setupFailed(error, errorSize, "could not create a render window.");

  // Both textures are made from the same image under two names, because the displacement copy gets
  // a format and filtering that the colour copy does not.
  hvTexture* displacement = hvTextureMgr::createTexture2D("vtf_displacement_map", k_vtf_displacement_map_jpg,
                                                          k_vtf_displacement_map_jpg_size);
  hvTexture* color =
      hvTextureMgr::createTexture2D("vtf_color_map", k_vtf_displacement_map_jpg, k_vtf_displacement_map_jpg_size);
  if (displacement) {
    // Early vertex texture hardware, such as the GeForce 6, fetches only from 32-bit float
    // textures without filtering; clamping keeps lookups at the edge from wrapping to the opposite
    // side.
    displacement->setFormat(HV_TEXFMT_RGBA32F);
    displacement->setFiltering(HV_FILTER_NEAREST);
    displacement->setAddressing(HV_ADDRESS_CLAMP);
    displacement->upload();
  }
  ctx.perDemo.objects[VTF_DISPLACEMENT] = displacement;
  ctx.perDemo.objects[VTF_COLOR] = color;

  hvMaterial* mat = hvMaterialMgr::createMaterial("vtf_mesh_mat");
  mat->setRenderState(HV_STATE_LIGHTING, false);
  mat->setRenderState(HV_STATE_CULL_FACE, true);
  mat->setRenderState(HV_STATE_TEXTURE_2D, true);
  mat->setTexture(0, displacement);
  mat->setTexture(1, color);
  mat->setGpuShader(shader);

  hvMesh* mesh = hvObjectMgr::createMesh(engineObjectName("VTF_Mesh_%d", ctx.engineId).c_str());
  mesh->buildPlane(400, 400, 500, 500);
  scene->addObject(mesh);
  mesh->assignMaterialToFaces(mat);
  mesh->setAutoSpinAngles(0, 10, 0);
  ctx.perDemo.objects[VTF_MESH] = mesh;
  ctx.perDemo.values[VALUE_TRIANGLES] = static_cast<float>(mesh->getNumFaces());
  return true;
}

void vertexTextureFetchSceneDraw(DemoContext& ctx, float dt, float elapsedSeconds) {
  beginDemoFrame(ctx, 0, 0, 0, 0);
  hvGPUShader* shader = demoSlot<hvGPUShader>(ctx, VTF_SHADER);
  if (shader->bind()) {
    // The time has to be set before the scene is drawn; it stays in the program after unbind, and
    // the mesh's material then uses that program.
    shader->setUniform1f("time", elapsedSeconds);
    shader->unbind();
  }
  static_cast<hvScene*>(ctx.scene)->draw(dt);
}

// ---- cel shading ----------------------------------------------------------------------

bool toonShadingSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize) {
  if (!makeScene(ctx, 0.2f, 0.4f, 0.6f, error, errorSize)) return false;
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  hvGPUShader* shader = nullptr;
  if (env.openGL20) {
    // Without its shader the torus is drawn with fixed-function lighting; the
    // message is still shown.
    shader = makeShader("ToonShader", k_toon_vert, k_toon_vert_size, k_toon_frag, k_toon_frag_size,
                        "Vertex Shader Error: %s", "Pixel Shader Error: %s", error, errorSize);
    if (shader && shader->bind()) {
      shader->setUniform1f("silhouetteThreshold", 0.3f);
      shader->unbind();
    }
  }
  // Null when OpenGL 2.0 is absent or the shader failed; the material below is then given no
  // shader.
  ctx.perDemo.objects[TOON_SHADER] = shader;
  if (!makeCamera(ctx, {60, 1, 2000, 60, 1, 4000, {0, 40, 50, 1}, {0, 0, 0, 1}}))
    return setupFailed(error, errorSize, "could not create a render window.");
  makeLight(scene, engineObjectName("Light_%d", ctx.engineId).c_str(), hvVector4(0.2f, 0.2f, 0.2f, 1),
            hvVector4(0.8f, 0.8f, 0.8f, 1), hvVector4(0.9f, 0.9f, 0.9f, 1), -40, 60, 40);

  hvMaterial* mat = hvMaterialMgr::createMaterial(engineObjectName("ToonMat_%d", ctx.engineId).c_str());
  mat->setAmbient(0.2f, 0.2f, 0.2f, 1);
  mat->setShininess(60);
  mat->setRenderState(HV_STATE_CULL_FACE, true);
  mat->setGpuShader(shader);
  ctx.perDemo.objects[TOON_MATERIAL] = mat;

  hvMesh* torus = hvObjectMgr::createMesh(engineObjectName("MeshTorus_%d", ctx.engineId).c_str());
  torus->buildTorus(30, 10, 80);
  scene->addObject(torus);
  torus->assignMaterialToFaces(mat);
  // Old drivers: client arrays without the buffer extension, and the
  // texture units of multitexture only where it is offered.
  torus->setUseVertexBuffers(env.vertexBuffers);
  if (env.multitexture) torus->setOption(HV_MESH_SINGLE_TEXTURE_UNIT, false);
  torus->setAutoSpinAngles(10, 4, -8);
  ctx.perDemo.objects[TOON_MESH] = torus;
  return true;
}

void toonShadingSceneDraw(DemoContext& ctx, float dt, float t) {
  hvMaterial* mat = demoSlot<hvMaterial>(ctx, TOON_MATERIAL);
  hvVector4& c = ctx.perDemo.vector; // its alpha stays as the launcher left it
  // Each colour part swings between 0 and 1 at its own rate: at t = 0 the colour is (1, 0.5, 1).
  // The specular colour adds 0.1, so it can reach 1.1.
  c.x = (std::cos(0.9f * t) + 1) / 2;
  c.y = (std::sin(1.1f * t) + 1) / 2;
  c.z = (std::cos(-1.2f * t) + 1) / 2;
  mat->setDiffuse(c.x, c.y, c.z, c.w);
  mat->setSpecular(c.x + 0.1f, c.y + 0.1f, c.z + 0.1f, c.w);
  beginDemoFrame(ctx, 0.2f, 0.4f, 0.6f, 0);
  static_cast<hvScene*>(ctx.scene)->draw(dt);
}

// ---- simple mesh ------------------------------------------------------------------------

bool simpleTorusSceneSetup(DemoContext& ctx, const EngineDemoEnv&, char* error, size_t errorSize) {
  if (!makeScene(ctx, 0, 0, 0, error, errorSize)) return false;
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  if (!makeCamera(ctx, {50, 1, 2000, 50, 1, 4000, {0, 20, 150, 1}, {0, 0, 0, 1}}))
    return setupFailed(error, errorSize, "could not create a render window.");
  hvMesh* grid = hvObjectMgr::createGrid("refGrid", 400, 400, 20);
  scene->addObject(grid);
  ctx.perDemo.objects[TORUS_GRID] = grid;
  ctx.perDemo.objects[TORUS_LIGHT1] = makeLight(scene, "Light01", hvVector4(0.2f, 0.1f, 0.1f, 1),
                                                hvVector4(0.8f, 0.4f, 0.4f, 1), hvVector4(0.9f, 0.2f, 0.2f, 1), 100, 200, 200);
  ctx.perDemo.objects[TORUS_LIGHT2] = makeLight(scene, "Light02", hvVector4(0.1f, 0.1f, 0.2f, 1),
                                                hvVector4(0.4f, 0.4f, 0.8f, 1), hvVector4(0.2f, 0.2f, 0.9f, 1), -100, 200, -200);
  hvTexture* tex = hvTextureMgr::createTexture2D("torus_stack_color_texture", k_torus_stack_color_texture_jpg,
                                                 k_torus_stack_color_texture_jpg_size);
  // A missing texture does not stop this scene: texturing is switched off in the material below
  // and the torus is drawn without it.
  if (tex) {
    tex->setAnisotropy(1);
    tex->setTextureFunction(HV_TEXFUNC_MODULATE);
    tex->upload();
  }
  hvMaterial* mat = hvMaterialMgr::createMaterial("torus_mat");
  mat->setAmbient(0.4f, 0.4f, 0.4f, 1);
  mat->setDiffuse(0.8f, 0.8f, 0.8f, 1);
  mat->setSpecular(0.7f, 0.7f, 0.7f, 1);
  mat->setShininess(90);
  mat->setRenderState(HV_STATE_CULL_FACE, true);
  mat->setRenderState(HV_STATE_TEXTURE_2D, tex != nullptr);
  mat->addTexture(tex);
  hvMesh* torus = hvObjectMgr::createMesh("Torus01");
  torus->buildTorus(50, 15, 100);
  torus->assignMaterialToFaces(mat);
  torus->setUseVertexBuffers(false);
  torus->setVertexColor(1, 1, 0, 1);
  ctx.perDemo.values[VALUE_TRIANGLES] = static_cast<float>(torus->getNumFaces());
  scene->addObject(torus);
  ctx.perDemo.objects[TORUS_MESH] = torus;
  ctx.perDemo.values[VALUE_CAMERA_ANGLE] = 0;
  // Prepared during the set-up, so this scene's draw has no scenePrepare step. It comes last, when
  // the scene already holds its grid, lights and torus.
  scene->prepare(static_cast<hvCamera*>(ctx.camera));
  return true;
}

void simpleTorusSceneAnimate(DemoContext& ctx, float dt) {
  float& angle = ctx.perDemo.values[VALUE_CAMERA_ANGLE];
  // Ten degrees for each unit of dt, wrapped so that the angle stays below 360 and keeps its float
  // precision: 355 with dt = 1 gives 365, stored as 5.
  angle = std::fmod(angle + 10 * dt, 360.0f);
  float a = hvDegToRad(angle);
  // The eye circles the origin at radius 150 and height 60, starting near (150, 60, 0); this
  // replaces the view given at set-up from the first call on.
  static_cast<hvCamera*>(ctx.camera)
      ->setViewParams(hvVector4(150 * std::cos(a), 60, 150 * std::sin(a), 1), hvVector4(0, 0, 0, 1),
                      hvVector4(0, 1, 0, 1));
}

void simpleTorusSceneDraw(DemoContext& ctx, float dt) {
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  scene->beginFrame();
  scene->draw(dt);
}

bool engineDemoExtraLine(const DemoContext& ctx, int demoRow, char* text, size_t textSize) {
  // The soft shadow scene shares a case below, so it has to keep its count in the same value slot,
  // 0. The instancing and point sprite scenes write their own lines, and for other rows text is
  // left untouched.
  int count = static_cast<int>(ctx.perDemo.values[VALUE_TRIANGLES]);
  switch (demoRow) {
  case kRowVertexTextureFetch:
  case kRowSoftShadows: snprintf(text, textSize, "Triangles=%d", count); return true;
  case kRowSimpleTorus: snprintf(text, textSize, "Polygons=%d", count); return true;
  case kRowGeometryInstancing: geometryInstancingSceneExtraLine(ctx, text, textSize); return true;
  case kRowPointSprite: pointSpriteSceneExtraLine(ctx, text, textSize); return true;
  default: return false;
  }
}
