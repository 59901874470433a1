/*
 * Maps a demo, given as a start flag or a catalogue row, to the call that launches it. OpenCL
 * flags go through a switch to their own start functions, while OpenGL demos are looked up in one
 * table that serves both entry points. The table's slot picks the context and the host-window
 * entry in gAppState, so an OpenGL demo uses the same state whichever way it is started.
 */
#include "DemoStart.h"

#include "demos/DemoLaunch.h"
#include "demos/kit/KitDemoFrame.h"
#include "demos/engine/EngineDemoFrame.h"

namespace {

// The OpenGL demos a "/start_demo_" flag starts: catalogue row, context slot
// and thread routine (null while the demo is not built).
struct GlStart {
  StartDemoFlag flag;
  int row;
  DemoSlot slot;
  LPTHREAD_START_ROUTINE routine;
};

// A flag or row missing here makes the searches below return false; with duplicates the first
// match would be taken.
const GlStart kGlStarts[] = {
    {START_DEMO_GL4_TESSELLATION, GL_DEMO_TESSELLATION, DEMO_GL4_TESSELLATION, tessellationDemoThread},
    {START_DEMO_GL3_TORUS, GL_DEMO_TORUS, DEMO_GL3_TORUS, illuminatedTorusDemoThread},
    {START_DEMO_GL3_TRIANGLE, GL_DEMO_TRIANGLE, DEMO_GL3_TRIANGLE, triangleOfDeathDemoThread},
    {START_DEMO_GL2_FURRY_CUBE, GL_DEMO_FURRY_CUBE, DEMO_GL2_FURRY_CUBE, furryCubeDemoThread},
    {START_DEMO_GL2_HDR_DOF, GL_DEMO_HDR_DOF, DEMO_GL2_HDR_DOF, hdrDofDemoThread},
    {START_DEMO_GL2_GI, GL_DEMO_GEOMETRY_INSTANCING, DEMO_GL2_GEOMETRY_INSTANCING, geometryInstancingDemoThread},
    {START_DEMO_GL2_SOFT_SHADOWS, GL_DEMO_SOFT_SHADOWS, DEMO_GL2_SOFT_SHADOWS, softShadowsDemoThread},
    {START_DEMO_GL2_POINT_SPRITE, GL_DEMO_POINT_SPRITE, DEMO_GL2_POINT_SPRITE, pointSpriteDemoThread},
    {START_DEMO_GL2_VTF, GL_DEMO_VERTEX_TEXTURE_FETCH, DEMO_GL2_VERTEX_TEXTURE_FETCH, vertexTextureFetchDemoThread},
    {START_DEMO_GL2_TOON, GL_DEMO_TOON_SHADING, DEMO_GL2_TOON_SHADING, toonShadingDemoThread},
    {START_DEMO_GL2_SIMPLE_TORUS, GL_DEMO_SIMPLE_TORUS, DEMO_GL2_SIMPLE_TORUS, simpleTorusDemoThread},
};

}  // namespace

StartDemoFlag firstStartDemoFlag(const AppState& state) {
  // With several flags set only the lowest index wins; their order on the command line plays no
  // part.
  for (int i = 0; i < START_DEMO_FLAG_COUNT; ++i)
    if (state.startDemo[i]) return static_cast<StartDemoFlag>(i);
  return START_DEMO_FLAG_COUNT;
}

bool startCommandLineDemo(HWND mainDialog, StartDemoFlag flag) {
  // /cl_gpu and /cl_cpu choose this value; only the four OpenCL starts use it.
  const int type = gAppState.clDemoDeviceType;
  switch (flag) {
  case START_DEMO_CL_DEFORMER: return startCLSurfaceDeformerDemo(mainDialog, type, false);
  case START_DEMO_CL_POSTFX: return startCLPostFXDemo(mainDialog, type, false);
  case START_DEMO_CL_PARTICLES: return startCLParticlesDemo(mainDialog, type, false);
  case START_DEMO_CL_JULIA: return startCLJuliaDemo(mainDialog, type, false);
  default: break;
  }
  for (const GlStart& s : kGlStarts)
    if (s.flag == flag)
      return startGLDemo(mainDialog, &gAppState.demoContexts[s.slot], s.row, s.routine,
                         &gAppState.demoHostWindows[s.slot], false);
  // Reached for a flag without a table row, including START_DEMO_FLAG_COUNT, so the result of
  // firstStartDemoFlag can be passed in without a check.
  return false;
}

bool startGLDemoOfRow(HWND parent, int row, bool askOptions) {
  for (const GlStart& s : kGlStarts)
    if (s.row == row)
      return startGLDemo(parent, &gAppState.demoContexts[s.slot], s.row, s.routine,
                         &gAppState.demoHostWindows[s.slot], askOptions);
  return false;
}
