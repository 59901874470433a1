/*
 * Compares a demo window's size with what the current OpenGL context can draw and words the
 * refusal. The limits are read first, which needs a context current on the calling thread; the
 * comparison itself makes no OpenGL calls.
 */
#include "DemoDrawableSize.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "RenderWindow.h"

namespace {

// A value of 0 or less is unknown and gives way: 16384 and 0 give 16384, 16384 and 8192 give 8192.
// Two unknowns stay unknown.
int smallerKnown(int a, int b) {
  if (a <= 0) return b;
  if (b <= 0) return a;
  return a < b ? a : b;
}

bool hasExtension(const char* name) {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!all) return false;
  const size_t n = strlen(name);
  // strstr also hits inside longer names, so a match counts only between spaces or the ends of the
  // string.
  for (const char* p = strstr(all, name); p; p = strstr(p + n, name))
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

}  // namespace

DrawableLimits currentDrawableLimits() {
  DrawableLimits limits;
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  limits.maxViewportWidth = dims[0];
  limits.maxViewportHeight = dims[1];
  // The enum is an error on a context without framebuffer objects, which
  // would then show up as a failed frame.
  int major = 1, minor = 0;
  // An unreadable version counts as 1, which leaves the decision to the extension string.
  if (!getOpenGLVersion(&major, &minor)) major = 1;
  bool framebufferObjects = major >= 3;
  // Core profiles have no GL_EXTENSIONS string, but are 3.0 or newer.
  if (!framebufferObjects)
    framebufferObjects = hasExtension("GL_ARB_framebuffer_object") || hasExtension("GL_EXT_framebuffer_object");
  if (framebufferObjects) {
    GLint size = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &size);
    limits.maxRenderbufferSize = size;
  }
  return limits;
}

bool drawableSizeFits(int width, int height, const DrawableLimits& limits, char* message, size_t messageSize) {
  const int maxWidth = smallerKnown(limits.maxViewportWidth, limits.maxRenderbufferSize);
  const int maxHeight = smallerKnown(limits.maxViewportHeight, limits.maxRenderbufferSize);
  const bool fits = (maxWidth <= 0 || width <= maxWidth) && (maxHeight <= 0 || height <= maxHeight);
  // With a size of 0 the message is never written, so it may then be null.
  if (messageSize) message[0] = '\0';
  if (!fits)
    snprintf(message, messageSize,
             "The demo window (%d x %d) is larger than this OpenGL context can draw (at most %d x %d).\n\rBye...",
             width, height, maxWidth, maxHeight);
  return fits;
}

bool demoWindowDrawable(int width, int height, char* message, size_t messageSize) {
  return drawableSizeFits(width, height, currentDrawableLimits(), message, messageSize);
}
