#include "EngineDemoChecks.h"

#include "EngineDemoScenes.h"
#include "GLCaps.h"
#include "GeometryInstancingScene.h"
#include "HdrDofScene.h"
#include "PointSpriteScene.h"
#include "Probelux.h"
#include "SoftShadowScene.h"

namespace {

enum CheckKind {
  kFeature,            // value: a GLFeature flag that must hold
  kExtension,          // name: an extension that must be listed
  kDrawBuffersAbove,   // value: more draw buffers than this
  kVertexTextureUnits, // value: at least this many vertex texture units
  kNotBeforeVersion1,  // value: a 1.x implementation below 1.value fails
};

struct EngineDemoCheck {
  int row;
  CheckKind kind;
  int value;
  const char* name;
  const char* message;
};

// In the order each demo runs them; the cel-shading demo has none (it draws
// without its shader where OpenGL 2.0 is missing).
const EngineDemoCheck kChecks[] = {
    {kRowFurryCube, kFeature, GLFeatureVersion20, nullptr, "Fur demo requires the support of OpenGL 2.0."},
    {kRowHdrDof, kFeature, GLFeatureVersion20, nullptr, "HDR DoF demo requires the support of OpenGL 2.0."},
    {kRowHdrDof, kDrawBuffersAbove, 1, nullptr, "HDR DoF demo requires at least 2 render targets."},
    {kRowGeometryInstancing, kFeature, GLFeatureDrawInstanced, nullptr,
     "This demo requires the support of hardware geometry instancing.\n\r"
     "OpenGL HW Geometry Instancing requires a GeForce 8 (and higher), a Radeon HD 2000 (or higher) or a S3 "
     "Graphics Chrome 400 Series."},
    {kRowGeometryInstancing, kExtension, 0, "GL_EXT_gpu_shader4",
     "This demo requires the support of GL_EXT_gpu_shader4.\n\r"
     "OpenGL HW Geometry Instancing requires a GeForce 8 (and higher), a Radeon HD 2000 (or higher) or a S3 "
     "Graphics Chrome 400 Series."},
    {kRowSoftShadows, kFeature, GLFeatureVersion20, nullptr, "Soft Shadows demo requires the support of OpenGL 2.0."},
    {kRowSoftShadows, kFeature, GLFeatureFramebufferObject, nullptr, "Soft Shadows demo requires FBO support."},
    {kRowPointSprite, kFeature, GLFeatureVersion20, nullptr, "ParticleSystem demo requires the support of OpenGL 2.0."},
    {kRowPointSprite, kFeature, GLFeaturePointSprite, nullptr, "ParticleSystem demo requires the support of point sprite."},
    {kRowVertexTextureFetch, kFeature, GLFeatureVersion20, nullptr, "VTF demo requires the support of OpenGL 2.0."},
    {kRowVertexTextureFetch, kVertexTextureUnits, 1, nullptr,
     "This demo requires at least one vertex texture unit.\n\rOpenGL Texture Fetch requires a GeForce 6 (and higher) "
     "or a S3 Graphics Chrome 400 Series."},
    {kRowSimpleTorus, kNotBeforeVersion1, 2, nullptr, "This demo requires the support OpenGL 1.2."},
};

bool passes(const EngineDemoCheck& c, const EngineDemoFeatures& f) {
  switch (c.kind) {
  case kFeature: return f.feature(c.value);
  case kExtension: return f.extension(c.name);
  case kDrawBuffersAbove: return f.maxDrawBuffers() > c.value;
  case kVertexTextureUnits: return f.maxVertexTextureUnits() >= c.value;
  case kNotBeforeVersion1: return !(f.glMajor() == 1 && f.glMinor() < c.value);
  }
  return false;
}

Probelux* library() { return Probelux::getInstance(); }

}  // namespace

const EngineDemoFeatures& libraryEngineDemoFeatures() {
  // Values the library read at start-up: no query of its own runs here, so
  // a demo thread may ask.
  static const EngineDemoFeatures features = {
      [](int flag) { return library()->isOpenGLFeatureSupported(flag); },
      [](const char* name) { return library()->isOpenGLExtensionSupported(name); },
      [] { return library()->getMaxDrawBuffers(); },
      [] { return library()->getMaxVertexTextureUnits(); },
      [] { return library()->getOpenGLMajorVersion(); },
      [] { return library()->getOpenGLMinorVersion(); },
  };
  return features;
}

const char* engineDemoFailedCheck(int row, const EngineDemoFeatures& features) {
  for (const EngineDemoCheck& c : kChecks)
    if (c.row == row && !passes(c, features)) return c.message;
  return nullptr;
}
