// The asteroid belt: a planet and a plane drawn as meshes, and 10,000
// asteroids drawn from one small sphere with instanced draws, each batch
// sending its instances' positions and rotations as uniform arrays.

#include "GeometryInstancingScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "EngineDemoCommon.h"
#include "EngineDemoMedia.h"
#include "InstancingBatches.h"
#include "halvrend/hvGpuShader.h"
#include "halvrend/hvMath.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

namespace {

constexpr int kSkyFaces = 6;
// The faces' corners lie about 866 from the eye, inside the camera's range of 0.1 to 4000, so the
// sky is not clipped.
constexpr float kSkyHalfSize = 500.0f;

enum GiSlot {
  GI_SHADER_INSTANCING,
  GI_SHADER_PHONG,
  GI_SHADER_BELT,
  GI_PLANET,
  GI_SATELLITE,
  GI_PLANE,
  GI_SAT_MATERIAL,
  GI_SKY_FACE0, // six meshes, one per face
};
// GI_SKY_FACE0 is 7, so the six faces take slots 7 to 12.
static_assert(GI_SKY_FACE0 + kSkyFaces <= kEngineLogoSlot, "slots fit before the logo's");
// Indices into perDemo.values, the same array the other scenes number in their own way.
enum { GI_VALUE_TRIANGLES, GI_VALUE_CAMERA_ANGLE, GI_VALUE_RENDER_CALLS };

// Gives initAsteroidBelt a plain function to call. No seed is set in this file, so the belt's
// layout follows the state the generator is in.
int crtRandom() { return rand(); }

const char kNeedsHardware[] =
    "OpenGL HW Geometry Instancing requires a GeForce 8 (and higher), a Radeon HD 2000 (or higher) or a S3 Graphics "
    "Chrome 400 Series.";

// Copies up to the first zero byte, so the embedded text has to end with one.
std::string embedded(const unsigned char* text) { return reinterpret_cast<const char*>(text); }

// The instanced vertex stage for arrays of perBatch entries. Vendor 2's
// compiler takes the body as GLSL 1.10; the others get GLSL 1.20 with the
// extensions that give gl_InstanceID.
std::string instancingVertexSource(int vendorCode, int perBatch) {
  // GLSL wants #version before any other statement, so the head goes first, then the batch size,
  // then the body, which must carry no #version of its own. A batch of 100 gives "#define
  // INSTANCE_COUNT 100", a size the uniform uploads of the draw have to respect.
  std::string head;
  if (vendorCode != HV_VENDOR_AMD)
    head = "#version 120\n#extension GL_EXT_gpu_shader4 : enable\n#extension GL_EXT_draw_instanced : enable\n";
  return head + "#define INSTANCE_COUNT " + std::to_string(perBatch) + "\n" + embedded(k_instancing_vert);
}

// Binds the shader, reads its program error, sets its constant uniforms. An
// empty text when it links.
std::string initialiseShader(hvGPUShader* s, const DemoContext& ctx, bool lit) {
  const bool bound = s->bind();
  // Any text here counts as an error for the caller, even when the bind worked; a failed bind
  // without a text gets one below, so an empty result means that the program could be bound.
  std::string programError = s->getProgramErrorText();
  if (bound) {
    if (lit) {
      // Two entries each from perDemo.arrayA and arrayB, which the set-up must have filled by now;
      // they are not sent again later.
      s->setUniform4fv("light_position", ctx.perDemo.arrayA, 2);
      s->setUniform4fv("light_diffuse", ctx.perDemo.arrayB, 2);
    }
    s->setUniform1i("colorMap", 0);
    s->unbind();
  } else if (programError.empty()) {
    programError = "the program cannot be used";
  }
  return programError;
}

bool createInstancingShaders(DemoContext& ctx, char* error, size_t errorSize) {
  const hvHardwareCaps* caps = hvRenderer::getInstance()->getHardwareCaps();
  char stageError[1024] = {};
  hvGPUShader* instancing = nullptr;
  // The batch size is compiled into the shader, so without one there is nothing to build; the null
  // shader then fails the set-up below.
  if (ctx.perDemo.instanceBatchSize > 0) {
    const std::string vs = instancingVertexSource(caps->vendorCode, ctx.perDemo.instanceBatchSize);
    instancing = createEngineGpuShader("GIEffectInstancing", vs.c_str(), embedded(k_gi_phong_frag).c_str(),
                                       stageError, sizeof(stageError));
  }
  hvGPUShader* phong = createEngineGpuShader("GIEffectPhong", embedded(k_gi_phong_vert).c_str(),
                                             embedded(k_gi_phong_frag).c_str(), stageError, sizeof(stageError));
  hvGPUShader* belt = createEngineGpuShader("GIEffectBelt", embedded(k_gi_belt_vert).c_str(),
                                            embedded(k_gi_belt_frag).c_str(), stageError, sizeof(stageError));
  ctx.perDemo.objects[GI_SHADER_INSTANCING] = instancing;
  ctx.perDemo.objects[GI_SHADER_PHONG] = phong;
  ctx.perDemo.objects[GI_SHADER_BELT] = belt;
  // The test stops at the first failure, so the instancing shader is initialised only when all
  // three exist. An error in its program ends the set-up here, unlike one in the two below.
  if (!instancing || !phong || !belt || !initialiseShader(instancing, ctx, true).empty())
    return setupFailed(error, errorSize, "Could not create effect shaders.");
  // The planet's and the plane's link errors are told and the demo goes on.
  struct Named {
    const char* name;
    hvGPUShader* shader;
    bool lit;
  } const others[] = {{"GIEffectPhong", phong, true}, {"GIEffectBelt", belt, false}};
  for (const Named& o : others) {
    // Run before the test for an earlier error, so that both shaders get their uniforms; only the
    // first message is kept.
    const std::string text = initialiseShader(o.shader, ctx, o.lit);
    if (text.empty() || error[0]) continue;
    snprintf(error, errorSize, "[%s] GPU Shader Error: %s", o.name, text.c_str());
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "%s", error);
  }
  return true;
}

// A face of the sky seen from inside: the direction it lies in, and the
// directions of its image's right and up as the viewer sees them.
struct SkyFace {
  const char* file;
  hvVector4 forward, right, up;
};
const SkyFace kSkyFaceLayouts[kSkyFaces] = {
    {"right.jpg", {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}},
    {"left.jpg", {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}},
    {"top.jpg", {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}},
    {"bottom.jpg", {0, -1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}},
    {"front.jpg", {0, 0, 1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}},
    {"back.jpg", {0, 0, -1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},
};
constexpr int kSkyTopFace = 2;

// Places a face (a plane built facing +y, texture u along +x and v along
// -z) around centre: u to the right, v up, its front toward the centre.
hvMatrix4 skyFaceTransform(const SkyFace& f, const hvVector4& centre) {
  // Mesh x goes to the face's right, y to the reverse of its direction and z to the reverse of its
  // up. For "right.jpg" around the origin the columns are (0, 0, 1), (-1, 0, 0) and (0, -1, 0),
  // with the face's centre at (500, 0, 0). The last row is left as the matrix's constructor makes
  // it.
  hvMatrix4 m;
  const hvVector4 columns[3] = {f.right, hvVector4(-f.forward.x, -f.forward.y, -f.forward.z, 0),
                                hvVector4(-f.up.x, -f.up.y, -f.up.z, 0)};
  for (int c = 0; c < 3; ++c) {
    m.at(0, c) = columns[c].x;
    m.at(1, c) = columns[c].y;
    m.at(2, c) = columns[c].z;
  }
  m.at(0, 3) = centre.x + f.forward.x * kSkyHalfSize;
  m.at(1, 3) = centre.y + f.forward.y * kSkyHalfSize;
  m.at(2, 3) = centre.z + f.forward.z * kSkyHalfSize;
  return m;
}

// The format and anisotropy are set before the upload. Null means the file gave no texture; the
// caller tests its three textures together.
hvTexture* loadTexture(const std::string& path, float anisotropy) {
  hvTexture* t = hvTextureMgr::createTexture2D(path.c_str());
  if (!t) return nullptr;
  t->setFormat(HV_TEXFMT_RGB8);
  t->setAnisotropy(anisotropy);
  t->upload();
  return t;
}

bool createSkybox(DemoContext& ctx, const std::string& folder, char* error, size_t errorSize) {
  // The first missing image ends the set-up; faces already made stay in their slots.
  for (int i = 0; i < kSkyFaces; ++i) {
    const SkyFace& f = kSkyFaceLayouts[i];
    hvTexture* texture = hvTextureMgr::createTexture2D((folder + "media\\textures\\space_skybox\\" + f.file).c_str());
    if (!texture) return setupFailed(error, errorSize, "Could not load skybox.");
    // Clamping keeps the edge texels from blending with the opposite edge, which would show as
    // seams between faces.
    texture->setAddressing(HV_ADDRESS_CLAMP);
    texture->setTextureFunction(HV_TEXFUNC_REPLACE);
    hvMaterial* mat = hvMaterialMgr::createMaterial(engineObjectName("sky_face_mat_%d", i).c_str());
    mat->setRenderState(HV_STATE_LIGHTING, false);
    mat->setRenderState(HV_STATE_DEPTH_WRITE, false);
    mat->setRenderState(HV_STATE_TEXTURE_2D, true);
    mat->addTexture(texture);
    hvMesh* face = hvObjectMgr::createMesh(engineObjectName("sky_%d", i).c_str());
    face->buildPlane(2 * kSkyHalfSize, 2 * kSkyHalfSize, 1, 1);
    face->assignMaterialToFaces(mat);
    if (i == kSkyTopFace) {
      // The top face gets its own corner coordinates in place of the plane's. One segment each way
      // gives the plane four vertices, the ones set here.
      const float uv[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
      for (int v = 0; v < 4; ++v) face->setTexCoord(v, uv[v][0], uv[v][1]);
    }
    ctx.perDemo.objects[GI_SKY_FACE0 + i] = face;
  }
  return true;
}

// Drawn first around the eye without depth writes, so it is behind all else.
void drawSkybox(DemoContext& ctx, const hvVector4& eye) {
  hvRenderer* rd = hvRenderer::getInstance();
  for (int i = 0; i < kSkyFaces; ++i) {
    hvMesh* face = demoSlot<hvMesh>(ctx, GI_SKY_FACE0 + i);
    rd->applyMaterial(face->getMaterial());
    // The transform is built anew each frame around the eye, so the camera never gets closer to a
    // face.
    rd->pushModelTransform(skyFaceTransform(kSkyFaceLayouts[i], eye));
    rd->bindMeshData(face);
    rd->drawMeshGeometry(face);
    rd->unbindMeshData();
    rd->popModelTransform();
    rd->unbindMaterial(face->getMaterial());
  }
}

bool createInstancingMaterials(DemoContext& ctx, const std::string& folder, char* error, size_t errorSize) {
  const std::string textures = folder + "media\\textures\\";
  hvTexture* planetTexture = loadTexture(textures + "rock019.jpg", 4);
  hvTexture* satTexture = loadTexture(textures + "rock029.jpg", 16);
  hvTexture* planeTexture = loadTexture(textures + "pwave.jpg", 4);
  if (!planetTexture || !satTexture || !planeTexture) return setupFailed(error, errorSize, "Could not load textures.");

  // The satellites' material has no shader of its own, because the draw binds the instancing
  // shader by hand around its batches.
  struct Rock {
    const char* name;
    hvTexture* texture;
    hvGPUShader* shader;
  } const rocks[] = {{"gi_demo_planet_mat", planetTexture, demoSlot<hvGPUShader>(ctx, GI_SHADER_PHONG)},
                     {"gi_demo_sat_mat", satTexture, nullptr}};
  for (const Rock& r : rocks) {
    hvMaterial* m = hvMaterialMgr::createMaterial(r.name);
    m->setAmbient(0.4f, 0.4f, 0.4f, 1);
    m->setDiffuse(0.8f, 0.8f, 0.8f, 1);
    m->setSpecular(0.8f, 0.8f, 0.8f, 1);
    m->setShininess(120);
    m->setRenderState(HV_STATE_LIGHTING, true);
    m->setRenderState(HV_STATE_CULL_FACE, true);
    m->setRenderState(HV_STATE_TEXTURE_2D, true);
    m->addTexture(r.texture);
    if (r.shader) m->setGpuShader(r.shader);
  }
  // Looked up by the name given in the table above; the meshes find their materials the same way,
  // so createInstancingMaterials has to run before createInstancingMeshes.
  ctx.perDemo.objects[GI_SAT_MATERIAL] = hvMaterialMgr::findMaterial("gi_demo_sat_mat");

  hvMaterial* plane = hvMaterialMgr::createMaterial("gi_demo_plane_mat");
  plane->setRenderState(HV_STATE_LIGHTING, false);
  plane->setRenderState(HV_STATE_CULL_FACE, false);
  plane->setRenderState(HV_STATE_TEXTURE_2D, true);
  plane->addTexture(planeTexture);
  // Added onto what is behind: the belt and the sky show through the plane.
  plane->setRenderState(HV_STATE_BLEND, true);
  plane->setBlendFactors(HV_BLEND_ONE, HV_BLEND_ONE);
  plane->setGpuShader(demoSlot<hvGPUShader>(ctx, GI_SHADER_BELT));
  return true;
}

// None of these meshes joins the scene: the draw reaches them through their slots, in its own
// order.
void createInstancingMeshes(DemoContext& ctx) {
  hvMesh* planet = hvObjectMgr::createMesh("gi_demo_planet");
  planet->buildSphere(50, 30, 30);
  planet->assignMaterialToFaces(hvMaterialMgr::findMaterial("gi_demo_planet_mat"));
  planet->setPosition(0, 0, 0);
  planet->setRotation(90, 0, 0);
  planet->setAutoSpinAngles(0, 5, 0);
  ctx.perDemo.objects[GI_PLANET] = planet;

  hvMesh* sat = hvObjectMgr::createMesh("gi_demo_satellite");
  sat->buildSphere(1.1f, 20, 20);
  sat->assignMaterialToFaces(hvMaterialMgr::findMaterial("gi_demo_sat_mat"));
  sat->setPosition(0, 0, 80);
  ctx.perDemo.objects[GI_SATELLITE] = sat;
  // The total for the whole belt, not for one sphere. A float holds whole numbers exactly up to
  // 16,777,216.
  ctx.perDemo.values[GI_VALUE_TRIANGLES] = static_cast<float>(sat->getNumFaces()) * kAsteroidCount;

  initAsteroidBelt(ctx.perDemo.arrays.block().v, crtRandom);

  hvMesh* plane = hvObjectMgr::createMesh("gi_demo_plane");
  plane->buildPlane(300, 300, 4, 4);
  plane->assignMaterialToFaces(hvMaterialMgr::findMaterial("gi_demo_plane_mat"));
  plane->setPosition(0, 0, 0);
  plane->setVertexColor(0.4f, 0.4f, 0.6f, 1);
  ctx.perDemo.objects[GI_PLANE] = plane;
}

} // namespace

bool geometryInstancingDemoSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize) {
  hvRenderer* rd = hvRenderer::getInstance();
  const hvHardwareCaps* caps = rd->getHardwareCaps();
  // Both hardware checks come before anything is allocated or created.
  if (!caps->getGPUCap(HV_CAP_HW_INSTANCING)) {
    return setupFailed(error, errorSize, "This demo requires the support of hardware geometry instancing.\n\r%s",
                       kNeedsHardware);
  }
  // Read from the demo's own context: some drivers offer it only in
  // compatibility contexts.
  if (!rd->isExtensionSupported("GL_EXT_gpu_shader4")) {
    return setupFailed(error, errorSize, "This demo requires the support of GL_EXT_gpu_shader4.\n\r%s", kNeedsHardware);
  }
  if (!ctx.perDemo.arrays.allocate()) return setupFailed(error, errorSize, "not enough memory for the asteroid belt.");
  // Found before the shaders are made, since it becomes INSTANCE_COUNT in the vertex source and
  // the step of the draw loop; the two must agree or an upload could exceed the batch the shader
  // was built for.
  ctx.perDemo.instanceBatchSize = instancesPerBatch(caps->vendorCode, caps->getMaxVertexUniformComponents());

  hvScene* scene = hvSceneMgr::createScene(engineObjectName("Scene_%d", ctx.engineId).c_str());
  if (!scene) return setupFailed(error, errorSize, "could not create a render window.");
  scene->setBkgColor(0.4f, 0.4f, 0.4f, 1);
  ctx.scene = scene;

  const float aspect = ctx.height >= 1 ? static_cast<float>(ctx.width) / static_cast<float>(ctx.height) : 1.0f;
  hvCamera* camera = hvCameraMgr::createCameraPerspective(engineObjectName("Camera_%d", ctx.engineId).c_str(), 90, aspect, 1, 2000);
  if (!camera) return setupFailed(error, errorSize, "could not create a render window.");
  scene->addObject(camera);
  camera->setViewport(0, 0, ctx.width, ctx.height);
  camera->setProjPerspParams(80, aspect, 0.1f, 4000);
  camera->setViewParams(hvVector4(0, 50, 180, 1), hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 1));
  ctx.camera = camera;
  // Light positions and, in arrayB, their colours. They are set before createInstancingShaders,
  // which uploads them once.
  ctx.perDemo.arrayA[0] = hvVector4(-460, 100, -460, 1);
  ctx.perDemo.arrayA[1] = hvVector4(460, 100, 460, 1);
  ctx.perDemo.arrayB[0] = hvVector4(0.6f, 0.6f, 0.9f, 1);
  ctx.perDemo.arrayB[1] = hvVector4(0.9f, 0.6f, 0.6f, 1);
  ctx.perDemo.values[GI_VALUE_CAMERA_ANGLE] = 0;
  ctx.perDemo.values[GI_VALUE_RENDER_CALLS] = 0;

  if (!createInstancingShaders(ctx, error, errorSize)) return false;
  // A warning left by the shaders is kept; the later failures replace it.
  std::string folder = env.moduleFolder ? env.moduleFolder : "";
  if (!createSkybox(ctx, folder, error, errorSize)) return false;
  if (!createInstancingMaterials(ctx, folder, error, errorSize)) return false;
  createInstancingMeshes(ctx);
  return true;
}

void geometryInstancingSceneAnimate(DemoContext& ctx, float dt) {
  float& angle = ctx.perDemo.values[GI_VALUE_CAMERA_ANGLE];
  // One degree for each unit of dt, wrapped below 360: 359.5 with dt = 1 gives 360.5, stored as
  // 0.5.
  angle = std::fmod(angle + dt, 360.0f);
  const float a = hvDegToRad(angle);
  // The eye circles the planet at radius 140 and height 20.
  static_cast<hvCamera*>(ctx.camera)
      ->setViewParams(hvVector4(140 * std::cos(a), 20, 140 * std::sin(a), 1), hvVector4(0, 0, 0, 1),
                      hvVector4(0, 1, 0, 1));
}

void geometryInstancingSceneDraw(DemoContext& ctx, float dt) {
  hvRenderer* rd = hvRenderer::getInstance();
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  hvCamera* camera = static_cast<hvCamera*>(ctx.camera);
  rd->beginFrame();
  const hvVector4 bkg = scene->getBkgColor();
  rd->setClearColor(bkg.x, bkg.y, bkg.z, bkg.w);
  rd->clear();
  camera->apply();
  // Done once while the flag is set; later frames skip it.
  if (ctx.scenePrepare) {
    hvMaterialMgr::classifyMaterials();
    scene->prepare(camera);
    ctx.scenePrepare = 0;
  }
  drawSkybox(ctx, camera->getPosition());

  // Taken after the animate step has moved the camera, and sent to both the planet's and the
  // belt's shader so that they share one view.
  const hvMatrix4 view = camera->getViewMatrix();
  hvGPUShader* phong = demoSlot<hvGPUShader>(ctx, GI_SHADER_PHONG);
  if (phong->bind()) {
    phong->setUniformMatrix4("ViewMat4x4", view);
    phong->unbind();
  }
  demoSlot<hvMesh>(ctx, GI_PLANET)->updateAndDraw(dt);

  int renderCalls = 0;
  hvGPUShader* instancing = demoSlot<hvGPUShader>(ctx, GI_SHADER_INSTANCING);
  const int perBatch = ctx.perDemo.instanceBatchSize;
  // If this test fails, or the bind below does, the belt is left out and the render call count
  // stays 0.
  if (rd->getHardwareCaps()->getGPUCap(HV_CAP_HW_INSTANCING) && instancing && perBatch > 0) {
    hvMesh* sat = demoSlot<hvMesh>(ctx, GI_SATELLITE);
    hvMaterial* satMat = demoSlot<hvMaterial>(ctx, GI_SAT_MATERIAL);
    rd->applyMaterial(satMat);
    rd->bindMeshData(sat);
    if (instancing->bind()) {
      instancing->setUniformMatrix4("ViewMat4x4", view);
      renderCalls = instancingBatchCount(kAsteroidCount, perBatch);
      AsteroidArrays& belt = ctx.perDemo.arrays.block().v;
      // Steps through the belt in blocks. With 10,000 asteroids and 300 in a batch, 33 draws are
      // full and the last has 100, 34 in all.
      for (int first = 0; first < kAsteroidCount; first += perBatch) {
        const int n = std::min(perBatch, kAsteroidCount - first);
        // Moves just the block about to be sent; the blocks do not overlap, so each asteroid is
        // advanced once a frame.
        advanceAsteroids(belt, first, n, dt);
        instancing->setUniform4fv("position", &belt[ASTEROID_POSITIONS][first], n);
        instancing->setUniform4fv("rotation", &belt[ASTEROID_ROTATIONS][first], n);
        // Set for every batch, because the last one may be smaller.
        sat->setNumDrawInstances(n);
        rd->drawMeshGeometry(sat);
      }
    }
    rd->unbindMeshData();
    instancing->unbind();
    rd->unbindMaterial(satMat);
  }
  ctx.perDemo.values[GI_VALUE_RENDER_CALLS] = static_cast<float>(renderCalls);

  // Drawn last, because its additive blending needs the planet, belt and sky already in the frame.
  demoSlot<hvMesh>(ctx, GI_PLANE)->updateAndDraw(dt);
}

void geometryInstancingSceneExtraLine(const DemoContext& ctx, char* text, size_t textSize) {
  // The triangle total dates from the set-up, the render calls from the latest draw.
  snprintf(text, textSize, "Asteroid Belt: Num Triangles=%d - num Instances=%d - Render Calls=%d",
           static_cast<int>(ctx.perDemo.values[GI_VALUE_TRIANGLES]), kAsteroidCount,
           static_cast<int>(ctx.perDemo.values[GI_VALUE_RENDER_CALLS]));
}

// Meaningful only after the set-up has chosen the batch size.
int geometryInstancingPerBatch(const DemoContext& ctx) { return ctx.perDemo.instanceBatchSize; }
