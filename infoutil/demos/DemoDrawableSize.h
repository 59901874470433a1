#pragma once
// The window size a demo's OpenGL context can draw into. A window's back
// buffer is allocated by the driver at the window's size; beyond the
// context's viewport or renderbuffer limits the driver cannot allocate it,
// and the first swap of such a window ends the process. Both demo frames
// (the renderer kit's and the engine's) refuse such a window right after
// their context is made, before anything is drawn.

#include <cstddef>

struct DrawableLimits {
  int maxViewportWidth = 0, maxViewportHeight = 0; // GL_MAX_VIEWPORT_DIMS
  int maxRenderbufferSize = 0;                     // 0 before OpenGL 3.0 without framebuffer objects
};

// The limits of the OpenGL context current on this thread.
DrawableLimits currentDrawableLimits();

// True when width x height fits the limits (a limit of 0 or less is not
// known and not checked); otherwise false with the message for the user.
bool drawableSizeFits(int width, int height, const DrawableLimits& limits, char* message, size_t messageSize);

// The frames' hook: drawableSizeFits with the current context's limits.
bool demoWindowDrawable(int width, int height, char* message, size_t messageSize);
