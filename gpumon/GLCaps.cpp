// The OpenGL reading steps of the render window (extension names, SPIR-V
// extensions, version, vendor and renderer, feature flags and limits, the
// limit table) and the HardwareCaps queries on what they read. Every step
// works on the render window's current context.
#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstdlib>
#include <cstring>

#include "GLCaps.h"
#include "RenderWindow.h"

using Probeluxnm::RenderWindow;

namespace {

// GL 4.6 / ARB_gl_spirv query names.
constexpr GLenum kGlSpirvExtensions = 0x9553;
constexpr GLenum kGlNumSpirvExtensions = 0x9554;

// glGetIntegerv/glGetFloatv may write more than one value (GL_MAX_VIEWPORT_DIMS
// writes two): every read goes through a buffer with room for the longest
// answer a limit gives.
constexpr int kQueryBufferValues = 16;

// Stores a heap copy of name in a block of 128 zeroed bytes that the list owns from then on;
// freeItems gives it back. The fixed size leaves room for 127 characters, the same length
// isOpenGLExtensionSupported compares. When the allocation fails the list is left as it was.
bool appendName(ItemList& list, const char* name) {
  char* copy = static_cast<char*>(calloc(128, 1));
  if (!copy) return false;
  copyText(copy, 128, name);
  list.pushBack(copy);
  return true;
}

// Items are freed before clear, because the walk still needs the nodes. The items must come from
// calloc and hold no pointers that need releasing, which is true of both the name copies and the
// GLCapsEntry records put in these lists.
void freeItems(ItemList& list) {
  for (ItemListNode* node = list.getHead(); node; node = node->next) free(node->item);
  list.clear();
}

// Returns the first value of the query, or keep when GL rejects it: glGetIntegerv writes nothing
// on an error, so the prefilled buffer comes back unchanged. Passing a field's present value as
// keep therefore leaves that field as it was. The error itself stays queued in GL.
GLint readInt(GLenum e, GLint keep) {
  GLint values[kQueryBufferValues];
  for (GLint& v : values) v = keep;
  glGetIntegerv(e, values);
  return values[0];
}

GLfloat readFloat(GLenum e, GLfloat keep) {
  GLfloat values[kQueryBufferValues];
  for (GLfloat& v : values) v = keep;
  glGetFloatv(e, values);
  return values[0];
}

// Null when GL has no answer, for instance without a current context. The text belongs to GL, so
// it is copied where it must be kept and is not freed.
const char* glText(GLenum e) { return reinterpret_cast<const char*>(glGetString(e)); }

// Carries the whole HardwareCaps through the void pointer of forEachExtensionName, since
// addWglName needs the duplicate lookup as well as the list.
struct WglMerge {
  HardwareCaps* caps;
};

// Skips names already listed. The WGL count is worked out from the length of the list, so a name
// reported by both WGL strings, or by GL too, would otherwise be counted twice.
void addWglName(const char* name, void* ctx) {
  HardwareCaps* caps = static_cast<WglMerge*>(ctx)->caps;
  if (!caps->isOpenGLExtensionSupported(name)) appendName(caps->mExtensionNames, name);
}

void addGlName(const char* name, void* ctx) {
  appendName(*static_cast<ItemList*>(ctx), name);
}

// Needs mGLMajor and mGLMinor to be set already, as the comparisons read them.
void setVersionFlags(HardwareCaps& caps) {
  caps.mGLFeatures[GLFeatureMajor2] = caps.mGLMajor >= 2;
  static const int kVersions[][2] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 1},
                                     {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}};
  // The table order must match the consecutive flag ids from GLFeatureVersion30 (42) on: index 0
  // is 3.0 and id 42, index 4 is 4.0 and id 46, index 10 is 4.6 and id 52. A 4.1 context sets ids
  // 42 to 47 and clears 48 to 52.
  for (int i = 0; i < 11; ++i) {
    caps.mGLFeatures[GLFeatureVersion30 + i] =
        caps.isGLVersionAtLeast(kVersions[i][0], kVersions[i][1]);
  }
}

// Queries one limit and appends its record. False means that no record was added, because the
// entry point is missing or memory ran out; a limit that GL rejects still gets a record, with the
// value 0.
bool addCapsEntry(HardwareCaps& caps, const GLCapsLimit& limit, const char* group) {
  // GLEW leaves the pointer of a function the driver lacks null, and calling it would crash.
  if (limit.kind == GLCapsInt64 && !glGetInteger64v) return false;
  if (limit.kind == GLCapsInt3 && !glGetIntegeri_v) return false;
  GLCapsEntry* entry = static_cast<GLCapsEntry*>(calloc(1, sizeof(GLCapsEntry)));
  if (!entry) return false;
  entry->glEnum = limit.glEnum;
  entry->kind = limit.kind;
  copyText(entry->name, limit.name);
  copyText(entry->group, group);
  // The kind picks both the GL call and the field that receives the answer; the other value fields
  // keep the zeros from calloc.
  switch (limit.kind) {
    case GLCapsInt: entry->value = readInt(limit.glEnum, 0); break;
    case GLCapsFloat: entry->valueFloat = readFloat(limit.glEnum, 0.0f); break;
    case GLCapsInt64: {
      GLint64 values[kQueryBufferValues] = {};
      glGetInteger64v(limit.glEnum, values);
      entry->value64 = values[0];
      break;
    }
    case GLCapsInt3:
      // The indexed query answers one component per call, so three calls fill values3. The buffer
      // is zeroed each time, so a rejected index gives 0 and not the value of the previous one.
      for (GLuint i = 0; i < 3; ++i) {
        GLint values[kQueryBufferValues] = {};
        glGetIntegeri_v(limit.glEnum, i, values);
        entry->values3[i] = values[0];
      }
      break;
    default: break;
  }
  caps.mGLCapsList.pushBack(entry);
  return true;
}

}  // namespace

// The name handed to add lives in a local buffer that the next name overwrites, so the callback
// must copy what it wants to keep. A null text gives no calls.
void forEachExtensionName(const char* text, void (*add)(const char* name, void* ctx), void* ctx) {
  if (!text) return;
  char name[128];
  size_t len = 0;
  // The loop has no end condition because the terminator must first pass through the same branch
  // as a blank, which delivers the last name.
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      // Leading, doubled and trailing blanks give no empty names: "GL_A  GL_B " calls add twice.
      if (len > 0) {
        name[len] = '\0';
        add(name, ctx);
      }
      len = 0;
      if (*p == '\0') break;
    } else if (len < sizeof(name) - 1) {
      // Characters beyond the 127th are dropped, so an overlong name arrives shortened and the
      // rest does not turn into a second name.
      name[len++] = *p;
    }
  }
}

// ---------------------------------------------------------------------------
// Reading steps

bool RenderWindow::buildOpenGLExtensionsList() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  // Emptying the list and counts first means that a failed read leaves no names of an earlier
  // context behind.
  freeItems(caps.mExtensionNames);
  caps.mGLExtensionCount = 0;
  caps.mWGLExtensionCount = 0;
  // Core profiles reject glGetString(GL_EXTENSIONS), so the indexed query is preferred and the
  // single string serves only contexts without glGetStringi.
  if (glGetStringi) {
    const GLint n = readInt(GL_NUM_EXTENSIONS, 0);
    if (n <= 0) return false;
    int wglNames = 0;
    for (GLint i = 0; i < n; ++i) {
      const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
      if (!name) continue;
      appendName(caps.mExtensionNames, name);
      // A GL list can contain WGL names too. They stay in the list but are taken out of the GL
      // count, so that the subtraction below assigns them to WGL.
      if (std::strncmp(name, "WGL", 3) == 0) ++wglNames;
    }
    caps.mGLExtensionCount = n - wglNames;
  } else {
    const char* text = glText(GL_EXTENSIONS);
    if (!text) return false;
    forEachExtensionName(text, addGlName, &caps.mExtensionNames);
    caps.mGLExtensionCount = static_cast<int32_t>(caps.mExtensionNames.getCount());
  }
  // The GL count must be final before this merge, because the merge lengthens the same list.
  WglMerge merge{&caps};
  if (wglGetExtensionsStringEXT) forEachExtensionName(wglGetExtensionsStringEXT(), addWglName, &merge);
  // Unlike the EXT call, the ARB call needs a device context.
  if (m_pRWCtx->deviceContext && wglGetExtensionsStringARB) {
    forEachExtensionName(wglGetExtensionsStringARB(m_pRWCtx->deviceContext), addWglName, &merge);
  }
  // With 300 GL strings, 2 of them WGL names, and 20 new names from the merge, the list holds 320,
  // the GL count is 298 and the WGL count 22.
  caps.mWGLExtensionCount =
      static_cast<int32_t>(caps.mExtensionNames.getCount()) - caps.mGLExtensionCount;
  m_nvxGpuMemoryInfo = caps.isOpenGLExtensionSupported("GL_NVX_gpu_memory_info");
  return true;
}

// False with an empty list when the context has no glGetStringi, does not know the query or
// reports no SPIR-V extensions. There is no fallback, as these names are available only by index.
bool RenderWindow::buildOpenGLSpirvExtensionsList() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  freeItems(caps.mSpirvExtensionNames);
  if (!glGetStringi) return false;
  const GLint n = readInt(kGlNumSpirvExtensions, 0);
  if (n <= 0) return false;
  for (GLint i = 0; i < n; ++i) {
    const char* name = reinterpret_cast<const char*>(glGetStringi(kGlSpirvExtensions, i));
    if (name) appendName(caps.mSpirvExtensionNames, name);
  }
  return true;
}

// On failure the earlier version and flags stay untouched. The numbers must be stored before
// setVersionFlags, which compares against them.
bool RenderWindow::detectOpenGLApiVersion() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  int major = 0, minor = 0;
  if (!getOpenGLVersion(&major, &minor)) return false;
  copyText(caps.mGLVersionText, glText(GL_VERSION));
  caps.mGLMajor = major;
  caps.mGLMinor = minor;
  setVersionFlags(caps);
  // atof stops at the second dot, so a text starting with "4.6.0" gives 4.6.
  caps.mGLVersion = static_cast<float>(atof(caps.mGLVersionText));
  return true;
}

// Stops at the first missing string: without a vendor the renderer field is not touched, and
// without a renderer the vendor already stored stays.
bool RenderWindow::initOpenGLRendererData() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  const char* vendor = glText(GL_VENDOR);
  if (!vendor) {
    copyText(caps.mGLVendor, "n.a.");
    return false;
  }
  copyText(caps.mGLVendor, vendor);
  // The matches are case-sensitive, and that matters: "Intel Corporation" contains "ati" in lower
  // case and would be taken for AMD if case were ignored.
  if (caps.mPrimaryVendor == PrimaryVendorNone) {
    // No primary display device: the GL vendor is the best guess left.
    if (strstr(vendor, "NVIDIA")) caps.mPrimaryVendor = PrimaryVendorNvidia;
    else if (strstr(vendor, "ATI") || strstr(vendor, "AMD")) caps.mPrimaryVendor = PrimaryVendorAmd;
    else if (strstr(vendor, "S3")) caps.mPrimaryVendor = PrimaryVendorS3;
    else if (strstr(vendor, "Intel")) caps.mPrimaryVendor = PrimaryVendorIntel;
    else caps.mPrimaryVendor = PrimaryVendorOther;
  }
  const char* renderer = glText(GL_RENDERER);
  if (!renderer) {
    copyText(caps.mGLRenderer, "n.a.");
    return false;
  }
  copyText(caps.mGLRenderer, renderer);
  return true;
}

bool buildOpenGLCapsTable(HardwareCaps& caps) {
  // The table is rebuilt from nothing, so calling again does not double the records.
  freeItems(caps.mGLCapsList);
  int groupCount = 0;
  const GLCapsGroup* groups = glCapsGroups(&groupCount);
  for (int g = 0; g < groupCount; ++g) {
    const GLCapsGroup& group = groups[g];
    // Added on reaching the first extension group, before the support test below, so the separator
    // is there even when none of the extensions is supported.
    if (g == GLCapsCoreGroupCount) {
      GLCapsEntry* separator = static_cast<GLCapsEntry*>(calloc(1, sizeof(GLCapsEntry)));
      if (separator) {
        separator->kind = GLCapsSeparator;
        copyText(separator->name, kGLCapsSeparatorName);
        caps.mGLCapsList.pushBack(separator);
      }
    }
    // From this index on, a group's name is the extension name and can be looked up; the names of
    // core groups are not extensions.
    if (g >= GLCapsCoreGroupCount && !caps.isOpenGLExtensionSupported(group.name)) continue;
    for (int i = 0; i < group.count; ++i) {
      const GLCapsLimit& limit = group.limits[i];
      if (limit.minMajor && !caps.isGLVersionAtLeast(limit.minMajor, limit.minMinor)) continue;
      // The result is ignored on purpose of the table: a limit that cannot be recorded is left out
      // and the rest still follow.
      addCapsEntry(caps, limit, group.name);
    }
  }
  return true;
}

// Needs the extension list and the version read beforehand, since both decide flags and which
// limits are queried. Most limits pass their present value to readInt or readFloat, so a query the
// context rejects does not overwrite them.
bool RenderWindow::readOpenGLCaps() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  uint8_t* f = caps.mGLFeatures;
  buildOpenGLCapsTable(caps);

  if (caps.isOpenGLExtensionSupported("GL_ARB_tessellation_shader")) {
    f[GLFeatureTessellationShader] = 1;
    caps.mMaxTessGenLevel = static_cast<float>(readInt(GL_MAX_TESS_GEN_LEVEL, 0));
  }
  // The query answers width and height; readInt returns the first, the width.
  caps.mMaxViewportWidth = readInt(GL_MAX_VIEWPORT_DIMS, caps.mMaxViewportWidth);

  f[GLFeatureMultitexture] = GLEW_ARB_multitexture;
  caps.mMaxTextureUnits = readInt(GL_MAX_TEXTURE_UNITS, caps.mMaxTextureUnits);
  caps.mMaxTextureSize = readInt(GL_MAX_TEXTURE_SIZE, caps.mMaxTextureSize);
  caps.mMaxVertexTextureImageUnits =
      readInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, caps.mMaxVertexTextureImageUnits);
  caps.mMaxTextureImageUnits = readInt(GL_MAX_TEXTURE_IMAGE_UNITS, caps.mMaxTextureImageUnits);

  f[GLFeatureAnisotropicFiltering] = GLEW_EXT_texture_filter_anisotropic;
  // An anisotropy of 1 means no anisotropic filtering, the right answer without the extension.
  caps.mMaxAnisotropy = f[GLFeatureAnisotropicFiltering]
                            ? readFloat(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f)
                            : 1.0f;

  f[GLFeatureVersion14] = caps.isGLVersionAtLeast(1, 4);
  f[GLFeatureVersion13] = caps.isGLVersionAtLeast(1, 3);
  // Must follow the read of mMaxTextureUnits: both extensions with only 2 units still give 0.
  f[GLFeatureTexEnvCombineDot3] =
      GLEW_ARB_texture_env_combine && GLEW_ARB_texture_env_dot3 && caps.mMaxTextureUnits >= 3;

  f[GLFeatureSeparateSpecularColor] = GLEW_EXT_separate_specular_color;
  if (f[GLFeatureSeparateSpecularColor]) {
    // This changes the context's lighting state and does not just read it: specular colour is kept
    // separate from the texture stage and both sides of faces are lit.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  }

  f[GLFeatureVertexBufferObject] = GLEW_ARB_vertex_buffer_object;
  f[GLFeatureVersion20] = caps.isGLVersionAtLeast(2, 0);
  f[GLFeatureGlsl100] = GLEW_ARB_shading_language_100;
  // Both conditions are needed: a 1.5 context with the GLSL extension sets the flag but keeps its
  // earlier uniform limits.
  if (f[GLFeatureGlsl100] && f[GLFeatureVersion20]) {
    caps.mMaxVertexUniformComponents =
        readInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS, caps.mMaxVertexUniformComponents);
    caps.mMaxFragmentUniformComponents =
        readInt(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, caps.mMaxFragmentUniformComponents);
    caps.mMaxGeometryUniformComponents =
        readInt(GL_MAX_GEOMETRY_UNIFORM_COMPONENTS, caps.mMaxGeometryUniformComponents);
    caps.mMaxVaryingFloats = readInt(GL_MAX_VARYING_FLOATS, caps.mMaxVaryingFloats);
  }

  const char* glsl = glText(GL_SHADING_LANGUAGE_VERSION);
  copyText(caps.mGlslVersion, glsl ? glsl : "n.a.");

  f[GLFeatureStencilWrap] = GLEW_EXT_stencil_wrap;
  f[GLFeatureStencilTwoSide] = GLEW_EXT_stencil_two_side;
  f[GLFeatureAtiSeparateStencil] = GLEW_ATI_separate_stencil;
  f[GLFeatureDepthClamp] = GLEW_NV_depth_clamp;

  f[GLFeaturePointSprite] = GLEW_ARB_point_sprite;
  if (f[GLFeaturePointSprite]) {
    // Read before the writes below, which set the same parameter to the value just read.
    caps.mMaxPointSize = readFloat(GL_POINT_SIZE_MAX, caps.mMaxPointSize);
    if (glPointParameterf) {
      glPointParameterf(GL_POINT_SIZE_MIN, 1.0f);
      glPointParameterf(GL_POINT_SIZE_MAX, caps.mMaxPointSize);
    }
  }

  f[GLFeaturePixelBufferObject] = GLEW_ARB_pixel_buffer_object;
  f[GLFeatureFramebufferObject] = GLEW_EXT_framebuffer_object;
  f[GLFeatureTextureCompression] = GLEW_ARB_texture_compression;
  f[GLFeatureS3tc] = GLEW_EXT_texture_compression_s3tc;
  f[GLFeature3dc] = caps.isOpenGLExtensionSupported("GL_ATI_texture_compression_3dc");
  f[GLFeatureNonPowerOfTwo] = GLEW_ARB_texture_non_power_of_two;
  f[GLFeatureTextureRectangle] = GLEW_NV_texture_rectangle || GLEW_ARB_texture_rectangle;
  f[GLFeatureFloatTextures] = GLEW_ARB_texture_float || GLEW_ATI_texture_float || GLEW_NV_float_buffer;

  f[GLFeatureBindableUniform] = GLEW_EXT_bindable_uniform;
  if (f[GLFeatureBindableUniform]) {
    caps.mMaxVertexBindableUniforms =
        readInt(GL_MAX_VERTEX_BINDABLE_UNIFORMS_EXT, caps.mMaxVertexBindableUniforms);
    caps.mMaxFragmentBindableUniforms =
        readInt(GL_MAX_FRAGMENT_BINDABLE_UNIFORMS_EXT, caps.mMaxFragmentBindableUniforms);
    caps.mMaxGeometryBindableUniforms =
        readInt(GL_MAX_GEOMETRY_BINDABLE_UNIFORMS_EXT, caps.mMaxGeometryBindableUniforms);
  }

  // The flag reports the extension alone, while the limit is also read by version: a 3.3 context
  // without the extension has flag 0 and still gets its limit.
  f[GLFeatureGeometryShader4] = GLEW_EXT_geometry_shader4;
  // Geometry shaders are core from OpenGL 3.2 on, and drivers of that
  // version need not list the old extension.
  if (f[GLFeatureGeometryShader4] || caps.isGLVersionAtLeast(3, 2)) {
    caps.mMaxGeometryTextureImageUnits =
        readInt(GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS, caps.mMaxGeometryTextureImageUnits);
  }

  f[GLFeatureTextureArray] = GLEW_EXT_texture_array;
  f[GLFeatureTextureBufferObject] = GLEW_EXT_texture_buffer_object;
  f[GLFeatureDrawInstanced] = GLEW_EXT_draw_instanced || GLEW_ARB_draw_instanced;
  f[GLFeatureGpuShader4] = GLEW_EXT_gpu_shader4;
  f[GLFeatureGpuShader5] = caps.isOpenGLExtensionSupported("GL_ARB_gpu_shader5");

  caps.mMaxDrawBuffers = readInt(GL_MAX_DRAW_BUFFERS, caps.mMaxDrawBuffers);
  // Depends on the limit read just above: a single draw buffer gives 0 even with the extension.
  f[GLFeatureDrawBuffers] =
      GLEW_ARB_draw_buffers && caps.mMaxDrawBuffers > 1 && glDrawBuffers != nullptr;

  f[GLFeatureOcclusionQuery] = GLEW_ARB_occlusion_query;
  // The EXT variant works on the query objects of the occlusion extension and so needs both; the
  // ARB variant is enough alone.
  if ((GLEW_ARB_occlusion_query && GLEW_EXT_timer_query) ||
      caps.isOpenGLExtensionSupported("GL_ARB_timer_query")) {
    f[GLFeatureTimerQuery] = 1;
  }

  caps.mMaxLights = readInt(GL_MAX_LIGHTS, caps.mMaxLights);
  // Queries the context does not know (core profiles reject the
  // fixed-function ones) leave errors behind; do not hand them to the caller.
  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // The cap of 64 reads keeps a context that reports errors without end from hanging the caller.
  // True means that the steps ran, not that each limit was answered.
  return true;
}

// ---------------------------------------------------------------------------
// HardwareCaps queries

bool HardwareCaps::isOpenGLExtensionSupported(const char* name) const {
  // The whole name must match, not a prefix: strncmp also compares the terminator, so "GL_ARB_tex"
  // does not find "GL_ARB_texture_float". The limit of 127 lets a longer name still match its
  // shortened copy. Before the list is built the answer is false.
  if (!name) return false;
  for (ItemListNode* node = mExtensionNames.getHead(); node; node = node->next) {
    if (node->item && strncmp(static_cast<const char*>(node->item), name, 127) == 0) return true;
  }
  return false;
}

// The minor number counts only when the majors are equal, so 4.0 satisfies a request for 3.3.
bool HardwareCaps::isGLVersionAtLeast(int major, int minor) const {
  return mGLMajor > major || (mGLMajor == major && mGLMinor >= minor);
}

bool HardwareCaps::isOpenGLFeatureSupported(int id) const {
  return id >= 0 && id < GLFeatureFlagCount && mGLFeatures[id] != 0;
}

// Frees the records and both name lists; pointers taken from them are invalid afterwards, and
// extension lookups answer false until the list is rebuilt. Version, flags and limits stay.
void HardwareCaps::releaseOpenGLData() {
  freeItems(mGLCapsList);
  freeItems(mExtensionNames);
  freeItems(mSpirvExtensionNames);
}
