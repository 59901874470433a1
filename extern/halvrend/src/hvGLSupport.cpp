/*
 * Works out which OpenGL entry points serve each feature in a context, then sends the engine's
 * calls through them. Detection tests a table of routes against the version, the extensions and
 * the resolved functions, and records the result in an hvGLSupport. The wrappers look up the
 * current window's record on each call and switch on the set it names. The right window must
 * therefore be current before they are used; where no set is available, buffer calls do nothing
 * and drawing falls back to a single instance.
 */
#include "hvGLCalls.h"

#include "hvInternal.h"

#include <cstdlib>
#include <cstring>

namespace Halvio_nsp {

namespace {

// The values index the sets array in hvDetectGLSupport, so F_COUNT has to stay last.
enum Feature { F_MULTITEXTURE, F_VERTEX_BUFFERS, F_INSTANCED_DRAW, F_GLSL, F_FRAMEBUFFERS, F_COUNT };

// One way to reach a feature: the version that has it in core or the
// extension that adds it, and the entry points the engine then calls. The
// first route a context meets is the one taken.
struct Route {
  Feature feature;
  hvGLEntrySet set;
  int major, minor;       // core from this version (0: not core)
  const char* extension;  // or this extension (null: none)
  // Unused places are null and skipped by routeMet. A route needing more than six names needs a
  // larger array.
  const char* entries[6]; // every one must resolve
};

// Order is preference: a feature's core row stands before its extension rows. The set tells the
// wrappers which names to call, not how the feature was found, so GL_ARB_framebuffer_object
// carries HV_GL_CORE because its functions have no suffix. Every name used here also needs a row
// in currentHasEntry, or its route is never met.
const Route kRoutes[] = {
    {F_MULTITEXTURE, HV_GL_CORE, 1, 3, nullptr, {"glActiveTexture", "glClientActiveTexture"}},
    {F_MULTITEXTURE, HV_GL_ARB, 0, 0, "GL_ARB_multitexture", {"glActiveTextureARB", "glClientActiveTextureARB"}},
    {F_VERTEX_BUFFERS, HV_GL_CORE, 1, 5, nullptr, {"glGenBuffers", "glBindBuffer", "glBufferData", "glDeleteBuffers"}},
    {F_VERTEX_BUFFERS, HV_GL_ARB, 0, 0, "GL_ARB_vertex_buffer_object",
     {"glGenBuffersARB", "glBindBufferARB", "glBufferDataARB", "glDeleteBuffersARB"}},
    {F_INSTANCED_DRAW, HV_GL_CORE, 3, 1, nullptr, {"glDrawElementsInstanced"}},
    {F_INSTANCED_DRAW, HV_GL_ARB, 0, 0, "GL_ARB_draw_instanced", {"glDrawElementsInstancedARB"}},
    {F_INSTANCED_DRAW, HV_GL_EXT, 0, 0, "GL_EXT_draw_instanced", {"glDrawElementsInstancedEXT"}},
    {F_GLSL, HV_GL_CORE, 2, 0, nullptr,
     {"glCreateShader", "glCreateProgram", "glLinkProgram", "glUseProgram", "glGetUniformLocation", "glDrawBuffers"}},
    {F_FRAMEBUFFERS, HV_GL_CORE, 3, 0, nullptr,
     {"glGenFramebuffers", "glBindFramebuffer", "glFramebufferTexture2D", "glCheckFramebufferStatus",
      "glDeleteFramebuffers", "glGenerateMipmap"}},
    {F_FRAMEBUFFERS, HV_GL_CORE, 0, 0, "GL_ARB_framebuffer_object",
     {"glGenFramebuffers", "glBindFramebuffer", "glFramebufferTexture2D", "glCheckFramebufferStatus",
      "glDeleteFramebuffers", "glGenerateMipmap"}},
};

bool routeMet(const Route& r, const hvGLSupport& s, bool (*hasExtension)(const char*),
              bool (*hasEntry)(const char*)) {
  // The test on major keeps extension-only rows, marked 0.0, from counting as core in every
  // version.
  const bool offered = (r.major > 0 && s.atLeast(r.major, r.minor)) || (r.extension && hasExtension(r.extension));
  if (!offered) return false;
  // An announced version or extension is not enough: one unresolved function rejects the route,
  // since the wrappers call through these pointers without testing them.
  for (const char* e : r.entries)
    if (e && !hasEntry(e)) return false;
  return true;
}

// The engine's entry points by name, as GLEW resolved them for the current
// context.
struct Entry {
  const char* name;
  const void* address;
};

bool currentHasEntry(const char* name) {
  // The table is built on each call because GLEW's pointers are globals that another glewInit can
  // change. A static table would keep the addresses of the first context.
  const Entry entries[] = {
      {"glActiveTexture", reinterpret_cast<const void*>(glActiveTexture)},
      {"glClientActiveTexture", reinterpret_cast<const void*>(glClientActiveTexture)},
      {"glActiveTextureARB", reinterpret_cast<const void*>(glActiveTextureARB)},
      {"glClientActiveTextureARB", reinterpret_cast<const void*>(glClientActiveTextureARB)},
      {"glGenBuffers", reinterpret_cast<const void*>(glGenBuffers)},
      {"glBindBuffer", reinterpret_cast<const void*>(glBindBuffer)},
      {"glBufferData", reinterpret_cast<const void*>(glBufferData)},
      {"glDeleteBuffers", reinterpret_cast<const void*>(glDeleteBuffers)},
      {"glGenBuffersARB", reinterpret_cast<const void*>(glGenBuffersARB)},
      {"glBindBufferARB", reinterpret_cast<const void*>(glBindBufferARB)},
      {"glBufferDataARB", reinterpret_cast<const void*>(glBufferDataARB)},
      {"glDeleteBuffersARB", reinterpret_cast<const void*>(glDeleteBuffersARB)},
      {"glDrawElementsInstanced", reinterpret_cast<const void*>(glDrawElementsInstanced)},
      {"glDrawElementsInstancedARB", reinterpret_cast<const void*>(glDrawElementsInstancedARB)},
      {"glDrawElementsInstancedEXT", reinterpret_cast<const void*>(glDrawElementsInstancedEXT)},
      {"glCreateShader", reinterpret_cast<const void*>(glCreateShader)},
      {"glCreateProgram", reinterpret_cast<const void*>(glCreateProgram)},
      {"glLinkProgram", reinterpret_cast<const void*>(glLinkProgram)},
      {"glUseProgram", reinterpret_cast<const void*>(glUseProgram)},
      {"glGetUniformLocation", reinterpret_cast<const void*>(glGetUniformLocation)},
      {"glDrawBuffers", reinterpret_cast<const void*>(glDrawBuffers)},
      {"glGenFramebuffers", reinterpret_cast<const void*>(glGenFramebuffers)},
      {"glBindFramebuffer", reinterpret_cast<const void*>(glBindFramebuffer)},
      {"glFramebufferTexture2D", reinterpret_cast<const void*>(glFramebufferTexture2D)},
      {"glCheckFramebufferStatus", reinterpret_cast<const void*>(glCheckFramebufferStatus)},
      {"glDeleteFramebuffers", reinterpret_cast<const void*>(glDeleteFramebuffers)},
      {"glGenerateMipmap", reinterpret_cast<const void*>(glGenerateMipmap)},
  };
  for (const Entry& e : entries)
    if (strcmp(e.name, name) == 0) return e.address != nullptr;
  // A name missing from the table counts as unresolved.
  return false;
}

// Gives hvCurrentGLSupport something to refer to when the thread has no current window.
const hvGLSupport kNoSupport;

} // namespace

// Asks about extensions and functions only through the two callbacks, so it makes no OpenGL call
// itself. Both callbacks must be non-null; versionText may be null.
hvGLSupport hvDetectGLSupport(const char* versionText, bool (*hasExtension)(const char*),
                              bool (*hasEntry)(const char*)) {
  hvGLSupport s;
  // "major.minor" leads the text; anything unreadable counts as 1.0.
  if (versionText) {
    char* end = nullptr;
    long major = strtol(versionText, &end, 10);
    // For "4.6.0" the first number stops at the dot and gives 4, and the second gives 6. Text that
    // starts with letters yields no number, so the defaults stay.
    if (end && *end == '.' && major >= 1 && major < 100) {
      s.major = static_cast<int>(major);
      s.minor = static_cast<int>(strtol(end + 1, nullptr, 10));
    }
  }
  // The zero fill stands for "no route yet", which relies on HV_GL_NONE being zero.
  int sets[F_COUNT] = {};
  for (const Route& r : kRoutes)
    if (sets[r.feature] == HV_GL_NONE && routeMet(r, s, hasExtension, hasEntry)) sets[r.feature] = r.set;
  s.multitexture = sets[F_MULTITEXTURE];
  s.vertexBuffers = sets[F_VERTEX_BUFFERS];
  s.instancedDraw = sets[F_INSTANCED_DRAW];
  s.glsl = sets[F_GLSL] != HV_GL_NONE;
  s.framebuffers = sets[F_FRAMEBUFFERS] != HV_GL_NONE;
  // Both framebuffer routes require glGenerateMipmap, so no separate test is needed.
  s.generateMipmap = s.framebuffers;
  // From here on, version or extension alone decides; no function is looked up.
  s.cubeMaps = s.atLeast(1, 3) || hasExtension("GL_ARB_texture_cube_map");
  s.floatTextures = s.atLeast(3, 0) || hasExtension("GL_ARB_texture_float");
  s.pointSprites = s.atLeast(2, 0) || hasExtension("GL_ARB_point_sprite");
  s.nonPowerOfTwo = s.atLeast(2, 0) || hasExtension("GL_ARB_texture_non_power_of_two");
  s.anisotropy = hasExtension("GL_EXT_texture_filter_anisotropic");
  return s;
}

// Reads the current context; called by createRenderWindow once GLEW has
// resolved its entry points.
hvGLSupport hvReadCurrentGLSupport() {
  // glGetString returns null without a current context, which the detection accepts. The lambda
  // captures nothing, so it converts to the plain function pointer expected.
  return hvDetectGLSupport(
      reinterpret_cast<const char*>(glGetString(GL_VERSION)),
      [](const char* name) { return hvRenderer::getInstance()->isExtensionSupported(name); }, currentHasEntry);
}

// The reference points into the current window's own data, so it must not be kept past that
// window's destruction.
const hvGLSupport& hvCurrentGLSupport() {
  hvRenderWindow* w = currentWindow();
  return w ? w->impl()->caps.gl : kNoSupport;
}

// The unit's range is the caller's to check, as hvCubeMap::bind does against kHvMaxTextureUnits.
bool hvSelectTextureUnit(int unit) {
  switch (hvCurrentGLSupport().multitexture) {
  case HV_GL_CORE: glActiveTexture(GL_TEXTURE0 + unit); return true;
  case HV_GL_ARB: glActiveTextureARB(GL_TEXTURE0_ARB + unit); return true;
  // Without multitexture there is just one unit, which is already the selected one.
  default: return unit == 0;
  }
}

// The client unit governs texture-coordinate arrays and is separate state from the unit textures
// are bound to, so selecting one does not move the other.
bool hvSelectClientTextureUnit(int unit) {
  switch (hvCurrentGLSupport().multitexture) {
  case HV_GL_CORE: glClientActiveTexture(GL_TEXTURE0 + unit); return true;
  case HV_GL_ARB: glClientActiveTextureARB(GL_TEXTURE0_ARB + unit); return true;
  default: return unit == 0;
  }
}

// Without buffer support ids is left unwritten, so a caller that tests for a name must set it to 0
// beforehand.
void hvGenBuffers(int count, unsigned* ids) {
  switch (hvCurrentGLSupport().vertexBuffers) {
  case HV_GL_CORE: glGenBuffers(count, ids); break;
  case HV_GL_ARB: glGenBuffersARB(count, ids); break;
  default: break;
  }
}

// The context that made the buffers must be current, since the same numbers may name other buffers
// in another one.
void hvDeleteBuffers(int count, const unsigned* ids) {
  switch (hvCurrentGLSupport().vertexBuffers) {
  case HV_GL_CORE: glDeleteBuffers(count, ids); break;
  case HV_GL_ARB: glDeleteBuffersARB(count, ids); break;
  default: break;
  }
}

namespace {

// An id of 0 unbinds, after which array or index pointers mean client memory again.
void bindBuffer(GLenum target, unsigned id) {
  switch (hvCurrentGLSupport().vertexBuffers) {
  case HV_GL_CORE: glBindBuffer(target, id); break;
  case HV_GL_ARB: glBindBufferARB(target, id); break;
  default: break;
  }
}

// Fills whichever buffer is bound to target, replacing its earlier contents, so the matching bind
// has to come first. Null data reserves the space without filling it.
void bufferData(GLenum target, long long bytes, const void* data) {
  switch (hvCurrentGLSupport().vertexBuffers) {
  case HV_GL_CORE: glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW); break;
  case HV_GL_ARB: glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB); break;
  default: break;
  }
}

} // namespace

void hvBindArrayBuffer(unsigned id) { bindBuffer(GL_ARRAY_BUFFER, id); }
void hvBindElementBuffer(unsigned id) { bindBuffer(GL_ELEMENT_ARRAY_BUFFER, id); }
void hvArrayBufferData(long long bytes, const void* data) { bufferData(GL_ARRAY_BUFFER, bytes, data); }
void hvElementBufferData(long long bytes, const void* data) { bufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, data); }

// With an element buffer bound, indices is a byte offset into it; otherwise it is a pointer to the
// indices.
void hvDrawElements(unsigned mode, int count, const void* indices, int instances) {
  if (instances > 1) {
    switch (hvCurrentGLSupport().instancedDraw) {
    case HV_GL_CORE: glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, indices, instances); return;
    case HV_GL_ARB: glDrawElementsInstancedARB(mode, count, GL_UNSIGNED_INT, indices, instances); return;
    case HV_GL_EXT: glDrawElementsInstancedEXT(mode, count, GL_UNSIGNED_INT, indices, instances); return;
    default: break;
    }
  }
  // Reached for an instance count of 1 or less, and for larger counts without instancing: asking
  // for 5 then draws one.
  glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
}

void hvUseNoProgram() {
  // The flag is set only when glUseProgram was resolved, so the pointer is not null here.
  if (hvCurrentGLSupport().glsl) glUseProgram(0);
}

} // namespace Halvio_nsp
