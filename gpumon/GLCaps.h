#pragma once
// OpenGL capabilities of the render window's context: the limit table, the
// feature-flag ids and the helpers of the reading steps (GLCaps.cpp).
#include <cstdint>

// Kinds of a limit record.
enum GLCapsKind : int32_t {
  GLCapsSeparator = 0,  // the one record between core-version and extension entries
  GLCapsInt = 1,
  GLCapsFloat = 2,
  GLCapsInt64 = 4,
  GLCapsInt3 = 5,
};

// One OpenGL limit (owned by HardwareCaps::mGLCapsList). Values the query
// does not write stay 0.
struct GLCapsEntry {
  uint32_t glEnum;
  int32_t kind;          // GLCapsKind
  int32_t value;         // kind 1
  int32_t values3[3];    // kind 5, indices 0 to 2
  int64_t value64;       // kind 4
  float valueFloat;      // kind 2
  char name[128];        // "GL_MAX_TEXTURE_SIZE"
  char group[128];       // "GL_VERSION_1_1" or the extension; empty for the separator
};

// Name of the separator record.
extern const char kGLCapsSeparatorName[];

// The limit list the table is built from, in table order.
struct GLCapsLimit {
  const char* name;
  uint32_t glEnum;
  int32_t kind;
  int32_t minMajor;  // 0: queried on every context
  int32_t minMinor;
};
struct GLCapsGroup {
  const char* name;  // "GL_VERSION_x_y" or an extension name
  const GLCapsLimit* limits;
  int count;
};
enum {
  GLCapsCoreGroupCount = 15,       // GL_VERSION_1_1 .. GL_VERSION_4_5
  GLCapsExtensionGroupCount = 78,
  GLCapsCoreLimitCount = 179,
  GLCapsLimitCount = 409,          // the table holds at most these and the separator
};
const GLCapsGroup* glCapsGroups(int* count);

// Feature-flag ids of HardwareCaps::isOpenGLFeatureSupported.
enum GLFeature : int {
  GLFeatureAnisotropicFiltering = 2,
  GLFeatureSeparateSpecularColor = 3,
  GLFeatureMultitexture = 5,
  GLFeatureVersion13 = 6,
  GLFeatureTexEnvCombineDot3 = 7,
  GLFeatureStencilTwoSide = 8,
  GLFeatureDepthClamp = 9,
  GLFeatureTextureCompression = 10,
  GLFeatureS3tc = 11,
  GLFeatureVersion14 = 13,
  GLFeatureStencilWrap = 14,
  GLFeatureNonPowerOfTwo = 15,
  GLFeatureGlsl100 = 17,
  GLFeatureOcclusionQuery = 18,
  GLFeatureVertexBufferObject = 19,
  GLFeatureFramebufferObject = 20,
  GLFeatureTextureRectangle = 21,
  GLFeatureFloatTextures = 22,
  GLFeatureMajor2 = 23,
  GLFeaturePointSprite = 24,
  GLFeatureVersion20 = 25,
  GLFeaturePixelBufferObject = 26,
  GLFeatureDrawBuffers = 27,
  GLFeatureTimerQuery = 28,
  GLFeatureDrawInstanced = 29,
  GLFeatureTextureArray = 30,
  GLFeatureTextureBufferObject = 31,
  GLFeatureGeometryShader4 = 32,
  GLFeatureBindableUniform = 33,
  GLFeatureGpuShader4 = 36,
  GLFeatureGpuShader5 = 37,
  GLFeatureAtiSeparateStencil = 38,
  GLFeature3dc = 39,
  GLFeatureTessellationShader = 41,
  GLFeatureVersion30 = 42,  // 42 .. 45: 3.0 .. 3.3
  GLFeatureVersion40 = 46,  // 46 .. 52: 4.0 .. 4.6
};

// Splits a blank-separated extension string and calls add for each name (at
// most 127 characters). The last name counts with or without a blank after it.
void forEachExtensionName(const char* text, void (*add)(const char* name, void* ctx), void* ctx);

class HardwareCaps;
// Builds the limit table of HardwareCaps::mGLCapsList on the current context
// (the first thing RenderWindow::readOpenGLCaps does): the core-version groups
// whatever the context's version (a limit it rejects stays 0; the three that
// need a newer version are left out), the separator, then the groups of the
// extensions the context lists. Needs the extension list and the version.
bool buildOpenGLCapsTable(HardwareCaps& caps);
