// replaced by the GL capability/database module
// Facade methods of the OpenGL capabilities: summary copies and HardwareCaps.
#include "Probelux.h"
#include "RenderWindow.h"

static const PrimaryGpuSummary& summary() { return gGlobals.mSummary; }

const char* Probelux::getOpenGLVendor() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mGLVendor : "";
}
const char* Probelux::getOpenGLRenderer() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mGLRenderer : "";
}
bool Probelux::isOpenGLExtensionSupported(const char* name) {
  HardwareCaps* caps = getCurrentHardwareCaps();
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
  if (!caps || i >= caps->mSpirvExtensionNames.getCount())
    return nullptr;
  return static_cast<const char*>(caps->mSpirvExtensionNames.getAt(i));
}
int Probelux::getNumGLCaps() { return 0; }
int Probelux::countGLCapsByGroup(const char*, int*) { return 0; }
bool Probelux::findGLCap(const char*, int*) { return false; }
bool Probelux::getGLCap(int, char*, int*, int*, int*, int64_t*, float*, char*) { return false; }
int Probelux::getMaxTextureSize() { return summary().glMaxTextureSize; }
int Probelux::getMaxTextureUnits() { return summary().glTextureUnits; }
int Probelux::getMaxPixelTextureUnits() { return summary().glTextureImageUnits; }
int Probelux::getMaxTextureImageUnits() {
  HardwareCaps* caps = getCurrentHardwareCaps();
  return caps ? caps->mMaxTextureImageUnits : 0;
}
int Probelux::getMaxVertexTextureUnits() { return summary().glVertexTextureImageUnits; }
int Probelux::getMaxGeometryTextureUnits() { return summary().glGeometryTextureImageUnits; }
float Probelux::getMaxAnisotropy() { return summary().glMaxAnisotropy; }
float Probelux::getMaxPointSpriteSize() { return summary().glMaxPointSize; }
int Probelux::getMaxLights() { return summary().glLights; }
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
