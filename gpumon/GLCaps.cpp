// replaced by the GL capability/database module
// Minimal OpenGL reading steps: version, vendor, renderer, extension names.
#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

#include "RenderWindow.h"

using Probeluxnm::RenderWindow;

static void appendName(ItemList& list, const char* name) {
  char* copy = static_cast<char*>(calloc(128, 1));
  if (!copy)
    return;
  copyText(copy, 128, name);
  list.pushBack(copy);
}

bool RenderWindow::buildOpenGLExtensionsList() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  if (!glGetStringi)
    return false;
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (name)
      appendName(caps.mExtensionNames, name);
  }
  caps.mGLExtensionCount = static_cast<int32_t>(caps.mExtensionNames.getCount());
  caps.mWGLExtensionCount = 0;
  return true;
}

bool RenderWindow::buildOpenGLSpirvExtensionsList() { return false; }

bool RenderWindow::detectOpenGLApiVersion() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  int major = 0, minor = 0;
  if (!getOpenGLVersion(&major, &minor))
    return false;
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  copyText(caps.mGLVersionText, text);
  caps.mGLVersion = static_cast<float>(atof(caps.mGLVersionText));
  caps.mGLMajor = major;
  caps.mGLMinor = minor;
  return true;
}

bool RenderWindow::initOpenGLRendererData() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  copyText(caps.mGLVendor, vendor ? vendor : "n.a.");
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  copyText(caps.mGLRenderer, renderer ? renderer : "n.a.");
  return vendor && renderer;
}

bool RenderWindow::readOpenGLCaps() {
  HardwareCaps& caps = m_pRWCtx->mHardwareCaps;
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  caps.mMaxViewportWidth = dims[0];
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.mMaxTextureSize);
  const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  copyText(caps.mGlslVersion, glsl ? glsl : "n.a.");
  return true;
}

bool HardwareCaps::isOpenGLExtensionSupported(const char* name) const {
  if (!name)
    return false;
  for (ItemListNode* node = mExtensionNames.getHead(); node; node = node->next)
    if (node->item && strncmp(static_cast<const char*>(node->item), name, 127) == 0)
      return true;
  return false;
}

bool HardwareCaps::isGLVersionAtLeast(int major, int minor) const {
  return mGLMajor > major || (mGLMajor == major && mGLMinor >= minor);
}

bool HardwareCaps::isOpenGLFeatureSupported(int id) const {
  return id >= 0 && id < GLFeatureFlagCount && mGLFeatures[id] != 0;
}

static void freeItems(ItemList& list) {
  for (ItemListNode* node = list.getHead(); node; node = node->next)
    free(node->item);
  list.clear();
}

void HardwareCaps::releaseOpenGLData() {
  freeItems(mGLCapsList);
  freeItems(mExtensionNames);
  freeItems(mSpirvExtensionNames);
}
