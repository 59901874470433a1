// Facade methods of the OpenGL capabilities: the current render window's
// HardwareCaps, its limit table, and the summary copies.
#include <cstring>

#include "GLCaps.h"
#include "Probelux.h"
#include "RenderWindow.h"

// Reads the stored summary in gGlobals directly, so the getters built on it need no render window
// and no null check.
static const PrimaryGpuSummary& summary() { return gGlobals.mSummary; }

// Null for a negative or too large index. The sign is tested first, so the cast to unsigned never
// sees a negative number.
static const GLCapsEntry* capsEntry(const HardwareCaps& caps, int i) {
  if (i < 0 || static_cast<uint32_t>(i) >= caps.mGLCapsList.getCount()) return nullptr;
  return static_cast<const GLCapsEntry*>(caps.mGLCapsList.getAt(static_cast<uint32_t>(i)));
}

const char* Probelux::getOpenGLVendor() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  // Without a render window the answer is an empty string, not null, so callers can print it
  // directly.
  return caps ? caps->mGLVendor : "";
}
const char* Probelux::getOpenGLRenderer() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mGLRenderer : "";
}
bool Probelux::isOpenGLExtensionSupported(const char* name) {
  HardwareCaps* caps = getCurrentHardwareCaps();
  // False means either that the name is not supported or that no render window exists; the caller
  // cannot tell the two apart here.
  return caps && caps->isOpenGLExtensionSupported(name);
}
bool Probelux::isOpenGLFeatureSupported(int flagId) {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps && caps->isOpenGLFeatureSupported(flagId);
}
int Probelux::getNumGLExtensions() { return summary().glExtensionCount; }
int Probelux::getNumWGLExtensions() { return summary().wglExtensionCount; }
unsigned int Probelux::getNumOpenGLSpirvExtensions() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mSpirvExtensionNames.getCount() : 0;
}
const char* Probelux::getOpenGLSpirvExtensionName(unsigned int i) {
  HardwareCaps* caps = getCurrentHardwareCaps();
  // The index is unsigned, so the upper bound is the only range test needed. Null covers both a
  // missing window and an index past the end.
  if (!caps || i >= caps->mSpirvExtensionNames.getCount()) return nullptr;
  return static_cast<const char*>(caps->mSpirvExtensionNames.getAt(i));
}

// ---- limit table ----

int Probelux::getNumGLCaps() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? static_cast<int>(caps->mGLCapsList.getCount()) : 0;
}

// Counts matching records over the whole list, adjacent or not. With groups A, B, B, A a call for
// B returns 2 and sets *firstIndex to 1. When nothing matches, *firstIndex is left as it was, so
// test the result before using it.
int Probelux::countGLCapsByGroup(const char* group, int* firstIndex) {
  HardwareCaps* caps = getCurrentHardwareCaps();
  if (!caps) return 0;
  int count = 0;
  int index = 0;
  // The index advances in the loop header so that skipped records count too; the position reported
  // is therefore one that getGLCap accepts.
  for (ItemListNode* node = caps->mGLCapsList.getHead(); node; node = node->next, ++index) {
    const GLCapsEntry* e = static_cast<const GLCapsEntry*>(node->item);
    if (!e) continue;
    // A null group counts the records without one: the separator.
    const bool match = group ? std::strncmp(e->group, group, 127) == 0 : e->group[0] == '\0';
    if (!match) continue;
    if (count == 0 && firstIndex) *firstIndex = index;
    ++count;
  }
  return count;
}

// Linear search in list order, so the first of several equal names wins. *index is written only on
// success.
bool Probelux::findGLCap(const char* name, int* index) {
  HardwareCaps* caps = getCurrentHardwareCaps();
  if (!caps || !name || !index) return false;
  int i = 0;
  for (ItemListNode* node = caps->mGLCapsList.getHead(); node; node = node->next, ++i) {
    const GLCapsEntry* e = static_cast<const GLCapsEntry*>(node->item);
    // The comparison covers whole names up to 127 characters, which is what fits a 128-byte buffer
    // with its terminator; names that differ only beyond that count as equal.
    if (e && std::strncmp(e->name, name, 127) == 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

// Copies one record out. Any output pointer may be null, and the two text buffers must hold 128
// bytes.
bool Probelux::getGLCap(int i, char* name128, int* kind, int* value, int* values3, int64_t* value64,
                        float* valueFloat, char* group128) {
  HardwareCaps* caps = getCurrentHardwareCaps();
  const GLCapsEntry* e = caps ? capsEntry(*caps, i) : nullptr;
  if (!e) return false;
  if (name128) copyText(name128, 128, e->name);
  if (kind) *kind = e->kind;
  // Just the output that belongs to the record's kind is written; the others keep their old
  // contents. Callers should read kind first and then look at the matching value.
  switch (e->kind) {
    case GLCapsInt:
      if (value) *value = e->value;
      break;
    case GLCapsFloat:
      if (valueFloat) *valueFloat = e->valueFloat;
      break;
    case GLCapsInt64:
      if (value64) *value64 = e->value64;
      break;
    case GLCapsInt3:
      // The size is taken from the record's own field, so the caller's buffer must be at least
      // that large.
      if (values3) std::memcpy(values3, e->values3, sizeof(e->values3));
      break;
    // A record of another kind still succeeds, with its name, kind and group but no value.
    default: break;
  }
  if (group128) copyText(group128, 128, e->group);
  return true;
}

// ---- named limits ----

int Probelux::getMaxTextureSize() { return summary().glMaxTextureSize; }
int Probelux::getMaxTextureUnits() { return summary().glTextureUnits; }
int Probelux::getMaxPixelTextureUnits() { return summary().glTextureImageUnits; }
int Probelux::getMaxTextureImageUnits() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  // This limit lives in HardwareCaps and not in the summary, so it is 0 while there is no render
  // window.
  return caps ? caps->mMaxTextureImageUnits : 0;
}
int Probelux::getMaxVertexTextureUnits() { return summary().glVertexTextureImageUnits; }
int Probelux::getMaxGeometryTextureUnits() { return summary().glGeometryTextureImageUnits; }
float Probelux::getMaxAnisotropy() { return summary().glMaxAnisotropy; }
float Probelux::getMaxPointSpriteSize() { return summary().glMaxPointSize; }
int Probelux::getMaxLights() { return summary().glLights; }
// The width alone stands for the viewport limit: 16384 by 8192 would be reported as 16384.
int Probelux::getMaxViewportSize() { return summary().glMaxViewportWidth; }
int Probelux::getMaxDrawBuffers() { return summary().glDrawBuffers; }
int Probelux::getMaxVertexUniformComponents() { return summary().glVertexUniformComponents; }
int Probelux::getMaxFragmentUniformComponents() { return summary().glFragmentUniformComponents; }
int Probelux::getMaxGeometryUniformComponents() { return summary().glGeometryUniformComponents; }
int Probelux::getMaxVaryingFloats() { return summary().glVaryingFloats; }
int Probelux::getMaxVertexBindableUniforms() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mMaxVertexBindableUniforms : 0;
}
int Probelux::getMaxFragmentBindableUniforms() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mMaxFragmentBindableUniforms : 0;
}
int Probelux::getMaxGeometryBindableUniforms() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mMaxGeometryBindableUniforms : 0;
}
float Probelux::getMaxTessGenLevel() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mMaxTessGenLevel : 0.0f;
}
