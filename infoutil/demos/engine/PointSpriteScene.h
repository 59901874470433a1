#pragma once
// The point-sprite fountain's scene: a spinning ground plane and up to
// 40,100 particles drawn as textured point sprites in one point draw. Same
// contract as EngineDemoScenes.h: set-up and draw with the render window
// current and demoLock held; animate without the lock.
//
// Set-up fails with the user's message ("ParticleSystem demo requires ...",
// "PSShader ... Error: %s", "Could not load particle system textures!").
// Release frees the pool and kills the particle texture; call it before
// releaseEngineDemo (which destroys the scene), and also after a failed
// set-up.

#include <cstddef>

#include "EngineDemoScenes.h"
#include "demos/DemoContext.h"

bool pointSpriteSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
void pointSpriteSceneAnimate(DemoContext& ctx, float dt);
void pointSpriteSceneDraw(DemoContext& ctx, float dt);
void pointSpriteSceneRelease(DemoContext& ctx);
// "Particles=%d" with the number drawn in the last frame.
void pointSpriteSceneExtraLine(const DemoContext& ctx, char* text, size_t textSize);

constexpr int kRowPointSprite = 7;
