#pragma once
// The parts of the engine demo frame that need no launcher or result file:
// GPU shaders from two sources, the logo HUD, the overlay, and the common
// teardown. All run with the demo's render window current and demoLock held.

#include <cstddef>
#include <string>

#include "demos/DemoContext.h"
#include "halvrend/hvGpuShader.h"

// perDemo.objects slot of the logo HUD (the demos' own slots come before it).
constexpr int kEngineLogoSlot = 15;

// The demo's object in perDemo.objects[index].
template <class T> T* demoSlot(DemoContext& ctx, int index) { return static_cast<T*>(ctx.perDemo.objects[index]); }

// A set-up step that failed: error gets format with detail for its "%s";
// false, for the step to return.
bool setupFailed(char* error, size_t errorSize, const char* format, const char* detail = "");

// An engine object's name: format with the render window's engine id.
std::string engineObjectName(const char* format, int engineId);

// A GPU shader from a vertex and a pixel source, or null: a stage that does
// not compile puts "[name] Vertex Shader Error: text" (or Pixel) into error,
// traces it at level 2 and kills the shader. A shader that cannot be created
// gives null and an empty error.
Halvio_nsp::hvGPUShader* createEngineGpuShader(const char* name, const char* vertexSource, const char* pixelSource,
                                               char* error, size_t errorSize);

// Texture "SpectrineLogoTex_<engineId>" from the compiled-in logo and a
// 128 × 128 HUD showing it additively in the bottom-right corner, added to
// the scene. False, without a message, when the logo does not load.
bool createEngineLogoHud(DemoContext& ctx);
void drawEngineLogoHud(DemoContext& ctx, float dt);

// The overlay font, "Verdana" size 10.
bool createEngineOverlayFont(DemoContext& ctx);
// The four common lines (current FPS; max, min and average; renderer and
// MSAA; frames and elapsed time) and extraLine at y 70 when not null, in
// white, or in green for the vertex displacement demo.
void drawEngineOverlay(DemoContext& ctx, const char* rendererName, bool green, const char* extraLine);

// Releases the font, destroys the scene and the render window with every
// engine object of the demo; nothing without a render window.
void releaseEngineDemo(DemoContext& ctx);
