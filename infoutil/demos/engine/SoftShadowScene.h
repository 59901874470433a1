#pragma once
// The soft-shadow scene: a ground slab, four spheres and two spinning tori
// lit by two coloured point lights that circle them. Each frame draws an
// ambient pass, then per light a shadow map into a depth target and an
// additive lit pass that compares against it with 12 spread taps. Same
// contract as EngineDemoScenes.h: set-up and draw with the render window
// current and demoLock held; animate without the lock.
//
// Set-up fails with the user's message ("Soft Shadows demo requires ...",
// "SSAmbientPassShader ... Error: %s", "Could not create depth render
// targer!", "Could not load soft shadows textures!"). releaseSoftShadowsDemo
// deletes the shadow render target and forgets the lights; call it before
// releaseEngineDemo, also after a failed set-up.

#include <cstddef>

#include "EngineDemoScenes.h"
#include "demos/DemoContext.h"

bool softShadowsSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
// The camera and the two lights circling; without the lock.
void softShadowsSceneAnimate(DemoContext& ctx, float dt);
void softShadowsSceneDraw(DemoContext& ctx, float dt);
void releaseSoftShadowsDemo(DemoContext& ctx);

// Where the lights stand for a light angle in degrees: both circle at
// radius 400 and height 200, the second mirrored across the plane x = z.
void softShadowsLightPositions(float angleDegrees, float light1[3], float light2[3]);

constexpr int kRowSoftShadows = 6;
