#pragma once
// The HDR, depth-of-field and radial-blur scene: a torus knot reflecting and
// refracting an HDR cube map is drawn into a float render target, then
// post-processed (depth of field, bright pass and blur chain, radial blur and
// tone mapping) through seven more targets onto the window. Same contract as
// EngineDemoScenes.h: set-up and draw with the render window current and
// demoLock held; animate without the lock.
//
// Media are opened relative to the current directory: "media/textures/
// galileo_cross.hdr" (required), "media/models/knot.3DS" (the knot; a torus
// stands in when it does not load) and "media/textures/hdr_dof_tex.jpg" (the
// knot's base texture: the model's knot fails the set-up without it, the
// torus goes on after a warning). Release
// frees the render targets and the scene's own record; call it before
// releaseEngineDemo, also after a failed set-up.

#include <cstddef>

#include "EngineDemoScenes.h"
#include "demos/DemoContext.h"

namespace Halvio_nsp {
class hvRenderTarget;
}

bool hdrDofSceneSetup(DemoContext& ctx, const EngineDemoEnv& env, char* error, size_t errorSize);
void hdrDofSceneAnimate(DemoContext& ctx, float dt);
void hdrDofSceneDraw(DemoContext& ctx, float dt);
void hdrDofSceneRelease(DemoContext& ctx);

// The eight render targets, in this order.
enum HdrTarget {
  HDR_TARGET_SCENE,  // two float colour buffers (colour; depth and blur) and depth
  HDR_TARGET_DOF,
  HDR_TARGET_BRIGHT, // bright pass, then the summed blur levels
  HDR_TARGET_FINAL,  // tone-mapped picture
  HDR_TARGET_BLUR1,  // size / 2, / 4, / 8, / 16
  HDR_TARGET_BLUR2,
  HDR_TARGET_BLUR3,
  HDR_TARGET_BLUR4,
  HDR_TARGET_COUNT
};

// Makes the eight targets with full size `size` into targets (null where one
// could not be made); false unless all were made. With the render window
// current.
bool createHdrRenderTargets(int size, Halvio_nsp::hvRenderTarget* targets[HDR_TARGET_COUNT]);
// A target of a running (or failed) scene, or null.
Halvio_nsp::hvRenderTarget* hdrDofSceneTarget(const DemoContext& ctx, int which);

constexpr int kRowHdrDof = 4;
