// The HDR knot and its post-processing chain. Every pass draws a screen quad
// into a render target with one small shader; the window only receives the
// tone-mapped picture.

#include "HdrDofScene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "EngineDemoCommon.h"
#include "EngineDemoMedia.h"
#include "halvrend/hvCubeMap.h"
#include "halvrend/hvGpuShader.h"
#include "halvrend/hvMath.h"
#include "halvrend/hvModel.h"
#include "halvrend/hvRenderTarget.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

namespace {

// Renders a spinning knot and its surrounding environment into a float target, runs the result
// through full-screen passes and puts the final picture on the window. Set-up stores one state
// record in the demo context; animate moves the camera and focus values in it, draw uploads them
// and runs the passes, and release frees the record. Within a frame the order matters, because a
// pass samples a target that an earlier pass filled. Sampler units are fixed at set-up, so draw
// has to bind its textures to those same units.
enum PostShader { POST_TONE_MAPPING, POST_FINAL_VIEWER, POST_BLOOM, POST_BLUR, POST_DOF, POST_COUNT };

// Everything the scene keeps between frames; engine objects belong to the
// render window and go with it.
struct HdrDofState {
  // Side of the square full-size targets, independent of the window. With 1024 the blur levels are
  // 512, 256, 128 and 64 wide.
  int targetSize = 1024;
  // This and the other tone-mapping values below are sent to the shader once, at set-up; changing
  // them afterwards has no effect on a running scene.
  float exposure = 0.99f;
  float radialBlurFactor = 0.6f;
  float brightThreshold = 4.0f;
  float blurStart = 1.0f, blurWidth = -0.5f;
  int blurSamples = 60;
  float blurCenter[2] = {0.5f, 0.5f};
  // Starting value only: animate replaces it with the camera's distance from the origin, and the
  // range below with 150.
  float focalDistance = 200.0f;
  float focalRange = 100.0f;
  // Halved on its way to the shader, so 10 arrives as 5.
  float maxCoC = 10.0f;
  float cameraAngle = 0.0f; // degrees

  // Indexed by HdrTarget. A slot is null before set-up reaches the targets, or where creation
  // failed.
  hvRenderTarget* targets[HDR_TARGET_COUNT] = {};
  hvGPUShader* post[POST_COUNT] = {};
  hvGPUShader* chromatic = nullptr;
  hvGPUShader* sky = nullptr;
  hvCubeMap* environment = nullptr;
  // The mesh whose absolute transform draw sends to the chromatic shader; it comes from the model
  // or from the torus.
  hvMesh* knot = nullptr;
};

constexpr int kStateSlot = 0;

// Gives null once release has cleared the slot. Animate and draw use the result unchecked, so they
// need a set-up that succeeded.
HdrDofState* stateOf(const DemoContext& ctx) { return static_cast<HdrDofState*>(ctx.perDemo.objects[kStateSlot]); }

const char kCubeMapPath[] = "media/textures/galileo_cross.hdr";
const char kKnotTexturePath[] = "media/textures/hdr_dof_tex.jpg";
const char kKnotModelPath[] = "media/models/knot.3DS";
// Distance of the orbiting camera from the origin, in scene units. It takes over from the set-up
// position at the first animate call.
const float kOrbitRadius = 360.0f;

// The post-processing shaders, made in this order.
const struct {
  const char* name;
  // Fragment source only; the five shaders share the vertex source k_hdr_quad_vert.
  const unsigned char* pixelSource;
} kPostShaders[POST_COUNT] = {
    {"ToneMapping", k_hdr_tonemap_frag}, {"FinalViewer", k_hdr_copy_frag}, {"Bloom", k_hdr_bloom_frag},
    {"Blur", k_hdr_blur_frag},           {"DOF", k_hdr_dof_frag},
};

// Depth-of-field taps on the unit disc, in window pixels.
const float kFilterTaps[12][2] = {
    {-0.326212f, -0.405805f}, {-0.840144f, -0.07358f}, {-0.695914f, 0.457137f}, {-0.203345f, 0.620716f},
    {0.96234f, -0.194983f},   {0.473434f, -0.480026f}, {0.519456f, 0.767022f},  {0.185461f, -0.893124f},
    {0.507431f, 0.064425f},   {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}, {-0.791559f, -0.597705f},
};

// Rows are looked up by HdrTarget value, so they must stay in the order of that enum.
const struct {
  const char* name;
  int divisor;      // of the full size
  // The scene target's two buffers are why set-up refuses hardware with fewer than two draw
  // buffers.
  int colorBuffers;
  int format;
  // Only the scene target holds real geometry that must be depth-sorted; the others receive flat
  // quads.
  bool depth;
} kTargets[HDR_TARGET_COUNT] = {
    {"HdrSceneRT", 1, 2, HV_RT_RGBA16F, true}, {"HdrDofRT", 1, 1, HV_RT_RGBA16F, false},
    {"HdrBrightRT", 1, 1, HV_RT_RGBA16F, false}, {"HdrFinalRT", 1, 1, HV_RT_RGBA8, false},
    {"HdrBlur1RT", 2, 1, HV_RT_RGBA16F, false}, {"HdrBlur2RT", 4, 1, HV_RT_RGBA16F, false},
    {"HdrBlur3RT", 8, 1, HV_RT_RGBA16F, false}, {"HdrBlur4RT", 16, 1, HV_RT_RGBA16F, false},
};

// A shader from embedded sources, bound once to check that it links. False
// with the stage's or the program's error text (traced) in detail; a shader
// that cannot be created leaves detail empty.
hvGPUShader* makeShader(const char* name, const unsigned char* vs, const unsigned char* ps, char* detail,
                        size_t detailSize) {
  hvGPUShader* s = createEngineGpuShader(name, reinterpret_cast<const char*>(vs), reinterpret_cast<const char*>(ps),
                                         detail, detailSize);
  if (!s) return nullptr;
  // The program has to be bound before its error state is read. On failure it is unbound and
  // destroyed here, so the caller never holds a half-working shader.
  if (!s->bind() || s->hasProgramError()) {
    snprintf(detail, detailSize, "[%s] GPU Shader Error: %s", name, s->getProgramErrorText());
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "%s", detail);
    s->unbind();
    hvShaderMgr::killGpuShader(s);
    return nullptr;
  }
  return s; // left bound for its uniforms
}

// The step's message after the shader's own text, when there is one.
bool failWithDetail(char* error, size_t errorSize, const char* detail, const char* message) {
  // A detail of "A" and a message of "B" give "A", a blank line, then "B". Returning false lets a
  // caller report and leave in one statement.
  if (detail[0]) snprintf(error, errorSize, "%s\n\n%s", detail, message);
  else snprintf(error, errorSize, "%s", message);
  return false;
}

// Stops at the first shader that fails. Those already made stay in the state and go with the
// render window. The values in the state must be final before this call, since most are uploaded
// only here.
bool createPostProcessingShaders(HdrDofState& s, const DemoContext& ctx, char* detail, size_t detailSize) {
  for (int i = 0; i < POST_COUNT; ++i) {
    hvGPUShader* sh = makeShader(kPostShaders[i].name, k_hdr_quad_vert, kPostShaders[i].pixelSource, detail, detailSize);
    if (!sh) return false;
    s.post[i] = sh;
    switch (i) {
    case POST_TONE_MAPPING:
      sh->setUniform1i("tex", 0);
      sh->setUniform1f("exposure", s.exposure);
      sh->setUniform1f("brightThreshold", s.brightThreshold);
      sh->setUniform1f("blurStart", s.blurStart);
      sh->setUniform1f("blurWidth", s.blurWidth);
      sh->setUniform1i("blurSamples", s.blurSamples);
      sh->setUniform2f("blurCenter", s.blurCenter[0], s.blurCenter[1]);
      sh->setUniform1f("radialBlurFactor", s.radialBlurFactor);
      break;
    case POST_BLOOM:
      sh->setUniform1i("tex", 0);
      sh->setUniform1f("brightThreshold", s.brightThreshold);
      break;
    case POST_DOF: {
      sh->setUniform1i("SceneColorSampler", 0);
      sh->setUniform1i("DepthBlurSampler", 1);
      sh->setUniform1f("fMaxCoC", s.maxCoC * 0.5f);
      // A zero width or height counts as 1, which keeps the tap division below finite.
      const float w = ctx.width < 1 ? 1.0f : static_cast<float>(ctx.width);
      const float h = ctx.height < 1 ? 1.0f : static_cast<float>(ctx.height);
      for (int t = 0; t < 12; ++t) {
        char name[32];
        snprintf(name, sizeof(name), "vFilterTaps[%d]", t);
        // Turns a tap from pixels into a fraction of the window. In a window 800 wide, the first
        // tap's x of -0.326212 becomes about -0.00041.
        sh->setUniform2f(name, kFilterTaps[t][0] / w, kFilterTaps[t][1] / h);
      }
      break;
    }
    // Covers the viewer and the blur. The blur also needs w and h, which draw sets for each level
    // because they depend on the target.
    default: sh->setUniform1i("tex", 0); break;
    }
    // makeShader returned the program bound, so it is released here before the next one is made.
    sh->unbind();
  }
  return true;
}

bool createEffectShaders(HdrDofState& s, char* detail, size_t detailSize) {
  s.chromatic = makeShader("ChromaticEffect", k_hdr_chromatic_vert, k_hdr_chromatic_frag, detail, detailSize);
  if (!s.chromatic) return false;
  // Unit 0 matches the material's base texture and unit 1 the cube map that draw binds; change
  // either side and the other must follow.
  s.chromatic->setUniform1i("tex", 0);
  s.chromatic->setUniform1i("env", 1);
  s.chromatic->setUniform1f("reflectionFactor", 0.7f);
  s.chromatic->setUniform3f("IoR_Values", 1.14f, 1.12f, 1.10f);
  s.chromatic->setUniform3f("fresnelValues", 0.15f, 2.0f, 0.0f);
  s.chromatic->unbind();
  s.sky = makeShader("HdrSky", k_hdr_sky_vert, k_hdr_sky_frag, detail, detailSize);
  if (!s.sky) return false;
  // Same unit as the chromatic shader, so one cube map binding in draw serves both.
  s.sky->setUniform1i("env", 1);
  s.sky->unbind();
  return true;
}

// The knot's stand-in: a torus pitched upright, spinning slowly.
hvMesh* createHdrDofFallbackMesh(hvScene* scene) {
  // Uses the same material and mesh names that the loader looks for in the model file.
  hvMaterial* mat = hvMaterialMgr::createMaterial("knot_mat");
  hvMesh* knot = hvObjectMgr::createMesh("knot");
  // Leaves before anything is added to the scene, so a failure puts no incomplete mesh there.
  if (!mat || !knot) return nullptr;
  mat->setRenderState(HV_STATE_LIGHTING, false);
  mat->setRenderState(HV_STATE_CULL_FACE, true);
  mat->setRenderState(HV_STATE_TEXTURE_2D, true);
  knot->buildTorus(130, 60, 30);
  knot->assignMaterialToFaces(mat);
  knot->setRotation(90, 0, 0);
  knot->setAutoSpinAngles(11, 7, 3);
  scene->addObject(knot);
  return knot;
}

// The knot from its model file, textured, unlit and with back faces culled;
// the torus stands in only when the file does not load. knot_mat (the
// model's or the torus's) takes the base texture and the effect shader; a
// model without it keeps its own material.
bool loadHdrDofModel(HdrDofState& s, hvScene* scene, char* error, size_t errorSize) {
  hvModel* model = hvObjectMgr::createAndLoadModel("knot_model", kKnotModelPath);
  hvMaterial* mat = nullptr;
  if (model) {
    model->setRenderState(HV_STATE_TEXTURE_2D, true);
    model->setRenderState(HV_STATE_LIGHTING, false);
    model->setRenderState(HV_STATE_CULL_FACE, true);
    scene->addObject(model);
    s.knot = model->findMesh("knot");
    // Falls back to the model's first mesh when none is called "knot".
    if (!s.knot) s.knot = model->getMesh(0); // the shader's transform needs a mesh
    mat = model->findMaterial("knot_mat");
  } else {
    s.knot = createHdrDofFallbackMesh(scene);
    if (!s.knot) return setupFailed(error, errorSize, "could not create a render window.");
    mat = s.knot->getMaterial();
  }
  // Without knot_mat there is nothing to attach the shader or texture to, so the texture file is
  // not even opened.
  if (!mat) return true;
  mat->setGpuShader(s.chromatic);
  hvTexture* base = hvTextureMgr::createTexture2D(kKnotTexturePath);
  if (!base) {
    // The same missing file is fatal for the model but not for the torus.
    if (model) return setupFailed(error, errorSize, "Could not load the mesh.");
    // Only the torus's base colour is missing: the environment still shows
    // on it, so the demo goes on after telling.
    snprintf(error, errorSize, "Could not load the knot texture %s. The knot shows the environment only.",
             kKnotTexturePath);
    // Returns true with text in error, so a caller must test the result, not the text, to tell a
    // warning from a failure.
    return true;
  }
  // The format is chosen before upload() so that the upload can use it.
  base->setFormat(HV_TEXFMT_RGB32F);
  base->upload();
  mat->setTexture(0, base);
  return true;
}

// The box the environment is seen on, large enough to hold the camera's orbit.
bool createSky(HdrDofState& s, hvScene* scene) {
  hvMaterial* mat = hvMaterialMgr::createMaterial("sky_mat");
  hvMesh* box = hvObjectMgr::createMesh("sky");
  if (!mat || !box) return false;
  mat->setRenderState(HV_STATE_LIGHTING, false);
  mat->setRenderState(HV_STATE_CULL_FACE, true);
  mat->setCullSide(HV_CULL_FRONT); // seen from inside
  mat->setGpuShader(s.sky);
  // With a side of 3000 centred on the origin, the walls are 1500 away, well beyond the orbit
  // radius of 360. The farthest corner is then under 3000 from the camera, inside the far plane of
  // 4000.
  box->buildBox(3000, 3000, 3000, 1, 1, 1);
  box->assignMaterialToFaces(mat);
  scene->addObject(box);
  return true;
}

// Binds a shader and draws a quad of the target's size into it, with the
// colour buffer of source on unit 0.
void drawPass(hvRenderTarget* target, hvRenderTarget* source, hvGPUShader* shader) {
  hvRenderer* rd = hvRenderer::getInstance();
  target->activate();
  rd->clear();
  source->bindColorTexture(0, 0);
  shader->bind();
  rd->drawScreenQuad(target->getWidth(), target->getHeight());
  shader->unbind();
  // Unbinding matters because a source may be a render target again later in the frame, and
  // sampling a texture while drawing into it is undefined in OpenGL.
  hvRenderTarget::unbindTexture(0);
  target->deactivate();
}

// Clears states the scene's materials may have left on. With blending off, a pass replaces the
// target's contents instead of mixing with them.
void screenSpaceStates(hvRenderer* rd) {
  rd->disable(HV_STATE_LIGHTING);
  rd->disable(HV_STATE_CULL_FACE);
  rd->disable(HV_STATE_BLEND);
}

} // namespace

// Carries on after a failure so that each slot is written, with null marking the ones that failed.
// Sides use integer division, so a size below 16 would give the smallest level a side of 0.
bool createHdrRenderTargets(int size, hvRenderTarget* targets[HDR_TARGET_COUNT]) {
  bool all = true;
  for (int i = 0; i < HDR_TARGET_COUNT; ++i) {
    const int side = size / kTargets[i].divisor;
    targets[i] = hvRenderTargetMgr::createRenderTarget(kTargets[i].name, side, side, kTargets[i].colorBuffers,
                                                       kTargets[i].format, kTargets[i].depth);
    if (!targets[i]) all = false;
  }
  return all;
}

// An index out of range or a missing state gives null, so callers need no check of their own
// beforehand.
hvRenderTarget* hdrDofSceneTarget(const DemoContext& ctx, int which) {
  const HdrDofState* s = stateOf(ctx);
  return s && which >= 0 && which < HDR_TARGET_COUNT ? s->targets[which] : nullptr;
}

bool hdrDofSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize) {
  if (!env.openGL20) return setupFailed(error, errorSize, "HDR DoF demo requires the support of OpenGL 2.0.");
  hvRenderer* rd = hvRenderer::getInstance();
  const hvHardwareCaps* caps = rd->getHardwareCaps();
  if (caps->maxDrawBuffers <= 1) return setupFailed(error, errorSize, "HDR DoF demo requires at least 2 render targets.");

  // The engine id in the name keeps scenes of different demos apart; the camera does the same.
  hvScene* scene = hvSceneMgr::createScene(engineObjectName("Scene_%d", ctx.engineId).c_str());
  if (!scene) return setupFailed(error, errorSize, "could not create a render window.");
  scene->setBkgColor(0.4f, 0.4f, 0.4f, 1.0f);
  ctx.scene = scene;

  // A height of zero would divide by zero, so the width alone serves as the aspect then.
  const float aspect = ctx.height < 1 ? static_cast<float>(ctx.width)
                                      : static_cast<float>(ctx.width) / static_cast<float>(ctx.height);
  hvCamera* camera = hvCameraMgr::createCameraPerspective(engineObjectName("Camera_%d", ctx.engineId).c_str(), 60, aspect, 1, 2000);
  if (!camera) return setupFailed(error, errorSize, "could not create a render window.");
  scene->addObject(camera);
  camera->setViewport(0, 0, ctx.width, ctx.height);
  // Replaces the clip range given at creation: the far plane of 2000 would cut off the corners of
  // the sky box.
  camera->setProjPerspParams(60, aspect, 0.1f, 4000);
  camera->setViewParams(hvVector4(0, 20, 400, 1), hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 1));
  ctx.camera = camera;

  HdrDofState* s = new HdrDofState;
  // Stored before the steps that can still fail, so release finds and frees the record after a
  // failed set-up too.
  ctx.perDemo.objects[kStateSlot] = s;
  // Has to come before the post-processing shaders are made, as the factor is uploaded during
  // their creation.
  if (caps->vendorCode == HV_VENDOR_NVIDIA) s->radialBlurFactor = 0.2f;

  char detail[1024] = "";
  if (!createPostProcessingShaders(*s, ctx, detail, sizeof(detail)))
    return failWithDetail(error, errorSize, detail, "Could not create post-processing shaders.");
  if (!createEffectShaders(*s, detail, sizeof(detail)))
    return failWithDetail(error, errorSize, detail, "Could not create effects shaders.");
  if (!createHdrRenderTargets(s->targetSize, s->targets))
    return setupFailed(error, errorSize, "Could not create render targets.");

  s->environment = hvTextureMgr::loadRGBECubeMap(kCubeMapPath);
  if (!s->environment) return setupFailed(error, errorSize, "Could not load HRD cubemap.");
  if (!createSky(*s, scene)) return setupFailed(error, errorSize, "could not create a render window.");

  // The knot comes last because its material takes the chromatic shader made above.
  return loadHdrDofModel(*s, scene, error, errorSize);
}

void hdrDofSceneAnimate(DemoContext& ctx, float dt) {
  HdrDofState* s = stateOf(ctx);
  // Advances 10 degrees per unit of dt and wraps at a full circle: 355 with a dt of 1 gives 365,
  // which becomes 5. Wrapping keeps the float small and so precise.
  s->cameraAngle = std::fmod(s->cameraAngle + 10 * dt, 360.0f);
  const float a = hvDegToRad(s->cameraAngle);
  hvCamera* camera = static_cast<hvCamera*>(ctx.camera);
  // Circles in the horizontal plane: angle 0 is (360, 0, 0) and 90 degrees is (0, 0, 360), looking
  // at the origin throughout.
  camera->setViewParams(hvVector4(kOrbitRadius * std::cos(a), 0, kOrbitRadius * std::sin(a), 1),
                        hvVector4(0, 0, 0, 1), hvVector4(0, 1, 0, 1));
  // The camera looks at the origin, so its distance from there, about 360, keeps the focus on the
  // middle of the scene.
  s->focalDistance = hvLength3(camera->getPosition());
  s->focalRange = 150.0f;
}

void hdrDofSceneDraw(DemoContext& ctx, float dt) {
  HdrDofState* s = stateOf(ctx);
  hvRenderer* rd = hvRenderer::getInstance();
  hvScene* scene = static_cast<hvScene*>(ctx.scene);
  hvCamera* camera = static_cast<hvCamera*>(ctx.camera);
  hvRenderTarget** t = s->targets;
  const int full = s->targetSize;
  rd->beginFrame();
  rd->setClearColor(0.4f, 0.4f, 0.4f, 1.0f);
  rd->clear();

  // The scene into its float target: colour, and depth with blur.
  t[HDR_TARGET_SCENE]->activate();
  // The viewport covers the square target, while the projection parameters from set-up, with the
  // window's aspect, are not set again. The last quad stretches the square picture to the window's
  // shape.
  camera->setViewport(0, 0, full, full);
  camera->apply();
  rd->clear();
  const hvVector4 eye = camera->getPosition();
  // Both shaders draw into the scene target, so both need the current focus values. Uniforms stay
  // with their program after unbind and still hold when the scene draws.
  for (hvGPUShader* sh : {s->chromatic, s->sky}) {
    sh->bind();
    sh->setUniform1f("focalDistance", s->focalDistance);
    sh->setUniform1f("focalRange", s->focalRange);
    sh->unbind();
  }
  s->chromatic->bind();
  s->chromatic->setUniform3f("eyePos", eye.x, eye.y, eye.z);
  // Sent afresh each frame because the knot can be turning.
  s->chromatic->setUniformMatrix4("ModelWorld4x4", s->knot->getAbsoluteTransform());
  s->chromatic->unbind();
  s->environment->bind(1);
  scene->draw(dt);
  // Frees unit 1, which the depth-of-field pass needs for the scene's second colour buffer.
  hvCubeMap::unbind(1);
  t[HDR_TARGET_SCENE]->deactivate();

  screenSpaceStates(rd);
  // Depth of field from both scene buffers.
  t[HDR_TARGET_DOF]->activate();
  rd->clear();
  // Units 0 and 1 match SceneColorSampler and DepthBlurSampler as assigned at set-up.
  t[HDR_TARGET_SCENE]->bindColorTexture(0, 0);
  t[HDR_TARGET_SCENE]->bindColorTexture(1, 1);
  s->post[POST_DOF]->bind();
  s->post[POST_DOF]->setUniform1f("fMaxCoC", s->maxCoC * 0.5f);
  rd->drawScreenQuad(full, full);
  s->post[POST_DOF]->unbind();
  hvRenderTarget::unbindTexture(1);
  hvRenderTarget::unbindTexture(0);
  t[HDR_TARGET_DOF]->deactivate();

  // Bright pass, then each blur level from the one before.
  drawPass(t[HDR_TARGET_BRIGHT], t[HDR_TARGET_SCENE], s->post[POST_BLOOM]);
  // Relies on the blur targets being consecutive in HdrTarget, so that level - 1 is the next
  // larger one. The first level reads the 1024 bright target and writes 512; the last reads 128
  // and writes 64.
  for (int level = HDR_TARGET_BLUR1; level <= HDR_TARGET_BLUR4; ++level) {
    hvRenderTarget* target = t[level];
    hvGPUShader* blur = s->post[POST_BLUR];
    blur->bind();
    // The size sent is that of the target being written, not of the source being read.
    blur->setUniform1f("w", static_cast<float>(target->getWidth()));
    blur->setUniform1f("h", static_cast<float>(target->getHeight()));
    blur->unbind();
    drawPass(target, level == HDR_TARGET_BLUR1 ? t[HDR_TARGET_BRIGHT] : t[level - 1], blur);
  }

  // The blur levels summed into the bright target.
  t[HDR_TARGET_BRIGHT]->activate();
  // Discards the bright pass, which the first blur level has already consumed, so the target can
  // be reused.
  rd->clear();
  rd->enable(HV_STATE_BLEND);
  // One plus one adds each quad to what is already there; without blending only the last level
  // would remain.
  rd->setBlendFactors(HV_BLEND_ONE, HV_BLEND_ONE);
  rd->disable(HV_STATE_DEPTH_TEST);
  s->post[POST_FINAL_VIEWER]->bind();
  for (int level = HDR_TARGET_BLUR1; level <= HDR_TARGET_BLUR4; ++level) {
    t[level]->bindColorTexture(0, 0);
    // A full-size quad enlarges the smaller level to cover the whole target.
    rd->drawScreenQuad(full, full);
  }
  s->post[POST_FINAL_VIEWER]->unbind();
  hvRenderTarget::unbindTexture(0);
  rd->enable(HV_STATE_DEPTH_TEST);
  rd->disable(HV_STATE_BLEND);
  t[HDR_TARGET_BRIGHT]->deactivate();

  // Radial blur and tone mapping of the depth-of-field picture.
  rd->setClearColor(0, 0, 0, 0);
  drawPass(t[HDR_TARGET_FINAL], t[HDR_TARGET_DOF], s->post[POST_TONE_MAPPING]);

  // The picture onto the window, then the camera back for the overlay.
  screenSpaceStates(rd);
  rd->disable(HV_STATE_DEPTH_TEST);
  t[HDR_TARGET_FINAL]->bindColorTexture(0, 0);
  s->post[POST_FINAL_VIEWER]->bind();
  rd->drawScreenQuad(ctx.width, ctx.height);
  s->post[POST_FINAL_VIEWER]->unbind();
  hvRenderTarget::unbindTexture(0);
  rd->enable(HV_STATE_DEPTH_TEST);
  // The viewport was set to the target's size for the scene pass, and whatever is drawn next
  // expects the window's.
  camera->setViewport(0, 0, ctx.width, ctx.height);
  camera->apply();
}

void hdrDofSceneRelease(DemoContext& ctx) {
  HdrDofState* s = stateOf(ctx);
  hvRenderTargetMgr::killAllRenderTargets();
  // Deleting null is harmless, so this also works when set-up failed before making the record.
  // Shaders, meshes and textures are not touched here.
  delete s;
  // Makes later target lookups return null instead of reading freed memory.
  ctx.perDemo.objects[kStateSlot] = nullptr;
}

