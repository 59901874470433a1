#pragma once
// The geometry instancing scene: a planet in a space skybox, a belt of
// 10,000 tumbling asteroids drawn with instanced draws in batches sized by
// the GPU's vertex uniform storage, over a translucent plane. Same contract
// as EngineDemoScenes.h: set-up and draw with the render window current and
// demoLock held; animate without the lock.
//
// Set-up fails with the user's message (instancing or GL_EXT_gpu_shader4
// missing from the demo's own context, "Could not create effect shaders.",
// "Could not load skybox.", "Could not load textures."); a program error of
// the planet's or the plane's shader is left in error as a warning while
// set-up goes on. Everything it makes belongs to the render window, so the
// common teardown releases it.

#include <cstddef>

#include "EngineDemoScenes.h"
#include "demos/DemoContext.h"

bool geometryInstancingDemoSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
void geometryInstancingSceneAnimate(DemoContext& ctx, float dt);
void geometryInstancingSceneDraw(DemoContext& ctx, float dt);
// "Asteroid Belt: Num Triangles=%d - num Instances=%d - Render Calls=%d".
void geometryInstancingSceneExtraLine(const DemoContext& ctx, char* text, size_t textSize);
// Instances per batch chosen at set-up (0 before).
int geometryInstancingPerBatch(const DemoContext& ctx);

constexpr int kRowGeometryInstancing = 5;
