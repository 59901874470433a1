#pragma once
// The scenes of four engine demos (furry cube, vertex displacement, cel
// shading, simple mesh): their engine objects and the drawing of a frame.
// They know nothing of launchers, host windows or result files: the demo
// frame calls them.
//
// Set-up: with the demo's render window current on the calling thread (and
// the caller holding demoLock), builds the scene "Scene_<engineId>", its
// shaders, camera "Camera_<engineId>", textures, materials, meshes and lights
// into ctx (scene, camera, perDemo.objects). On failure, error receives the
// message the user is shown, and false is returned; what was made stays in
// the render window and goes with it. The frame adds the logo, the font and
// the title afterwards.
//
// Animate: the per-frame placement done without the lock (before the scene's
// update). Draw: under the lock, with the render window current, begins the
// frame and draws the demo; the caller then draws the logo HUD and the
// overlay and ends the frame.

#include <cstddef>

#include "demos/DemoContext.h"

// What the scenes need from the program.
struct EngineDemoEnv {
  const char* moduleFolder; // absolute program folder with a trailing separator
  bool openGL20;            // GLSL shaders usable
  bool vertexBuffers = true; // GL_ARB_vertex_buffer_object (library flag 19)
  bool multitexture = true;  // GL_ARB_multitexture (library flag 5)
};

bool furryCubeSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
void furryCubeSceneDraw(DemoContext& ctx, float dt);
// Kills the fur textures and clears their slots (before releaseEngineDemo).
void furryCubeSceneRelease(DemoContext& ctx);

bool vertexTextureFetchSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
void vertexTextureFetchSceneDraw(DemoContext& ctx, float dt, float elapsedSeconds);

bool toonShadingSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
// Also sets the material's colour for elapsedSeconds (under the lock, as the
// material is engine state).
void toonShadingSceneDraw(DemoContext& ctx, float dt, float elapsedSeconds);

bool simpleTorusSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
// The camera circling the torus; without the lock.
void simpleTorusSceneAnimate(DemoContext& ctx, float dt);
void simpleTorusSceneDraw(DemoContext& ctx, float dt);

// The demo's own fifth overlay line ("Triangles=%d" ...); false when it has
// none.
bool engineDemoExtraLine(const DemoContext& ctx, int demoRow, char* text, size_t textSize);

// Rows of glDemoTable these scenes belong to.
enum EngineDemoRow { kRowFurryCube = 3, kRowVertexTextureFetch = 8, kRowToonShading = 9, kRowSimpleTorus = 10 };
