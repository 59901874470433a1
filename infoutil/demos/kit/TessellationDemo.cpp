// "GL 4.x - Tessellation": one triangle sent as a three-vertex patch through
// the tessellator and drawn as a wireframe; the subdivision levels come from
// the command line and, by default, swing with time.
#include <GL/glew.h>

#include <cmath>

#include "AppState.h"
#include "AppUtils.h"
#include "kit/KitDemoFrame.h"
#include "demos/DemoContext.h"
#include "halvrend/hvUtils.h"
#include "kit/GlMesh.h"
#include "kit/kit_shaders.h"

namespace {

// With a maximum of 64, a level of 100 becomes 64 and 0.5 becomes 1.
float clampLevel(float level, float maxLevel) {
  if (level > maxLevel) return maxLevel;
  if (level < 1.0f) return 1.0f;
  return level;
}

// The scene and camera stand still, so the matrix is computed once in setUp; only the two
// tessellation levels change from frame to frame.
class TessellationDemo : public KitDemo {
public:
  TessellationDemo() {
    versionCode = GL_VERSION_CODE_4_0;
    windowMessage = "OpenGL 4.0 window creation failed!";
    minMajor = 4;
    minMinor = 0;
    versionMessage = "Ouch! This demo requires at least an OpenGL 4.0 support.\n\rBye...";
    // A fixed line bypasses the choice by context version and also makes the logo load through the
    // per-stage calls.
    fixedVersionLine = "#version 400 core";
    titleFormat = "%dFPS, OpenGL %d.%d Tessellation - %s";
    resultName = "GL4_Tessellation";
  }

  bool setUp(KitFrame& frame) override {
    GLint maxLevel = 0;
    glGetIntegerv(GL_MAX_TESS_GEN_LEVEL, &maxLevel);
    Halvio_nsp::hvTraceMgr::getInstance()->logTrace(1, "GL 4 Tessellation: max_tess_level=%.1f",
                                                    static_cast<double>(maxLevel));
    // The clamped values stay for later runs.
    gAppState.tessLevelOuter = clampLevel(gAppState.tessLevelOuter, static_cast<float>(maxLevel));
    gAppState.tessLevelInner = clampLevel(gAppState.tessLevelInner, static_cast<float>(maxLevel));

    GlMatrix4 view, world, viewWorld;
    view.setLookAt(0, 0, 2, 0, 0, 0, 0, 1, 0);
    world.setIdentity();
    view.multiply(viewWorld, world);
    // Projection times view times world; each multiply puts its product in the first argument.
    frame.projection.multiply(m_wvp, viewWorld);
    mesh.makeTriangle();

    const struct {
      int stage;
      const char* body;
      const char* message;
    } stages[] = {
        {GL_SHADER_STAGE_VERTEX, kitshaders::tess_vert_src(), "Vertex shader creation failed: %s"},
        {GL_SHADER_STAGE_TESS_CONTROL, kitshaders::tess_tesc_src(), "Tessellation control shader creation failed: %s"},
        {GL_SHADER_STAGE_TESS_EVALUATION, kitshaders::tess_tese_src(),
         "Tessellation evaluation shader creation failed: %s"},
        {GL_SHADER_STAGE_PIXEL, kitshaders::tess_frag_src(), "Pixel shader creation failed: %s"},
    };
    // Each stage is compiled with the same version line, and its message must hold exactly one %s
    // for the log. The first failure ends the set-up; release() then cleans up what was loaded.
    for (const auto& s : stages) {
      const std::string text = frame.source(s.body, s.stage == GL_SHADER_STAGE_PIXEL);
      if (!shader.loadShaderFromMemory(s.stage, text.c_str(), static_cast<int>(text.size()) + 1)) {
        showErrorBox(s.message, shader.getLastLog() ? shader.getLastLog() : "");
        return false;
      }
    }
    if (!shader.bind()) {
      showErrorBox("Shader program creation failed: %s", shader.getLastLog() ? shader.getLastLog() : "");
      return false;
    }
    shader.setUniformMatrix4fv("WorldViewProjectionMatrix", m_wvp.m);
    // Without animation draw() never sends the levels again, so these values hold for the whole
    // run.
    shader.setUniform1f("tessLevelOuter", gAppState.tessLevelOuter);
    shader.setUniform1f("tessLevelInner", gAppState.tessLevelInner);
    mesh.positionLocation = shader.getAttribLocation("In_Position");
    return true;
  }

  bool draw(KitFrame& frame, float) override {
    glClearColor(0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Line mode turns the generated triangles into a wireframe; it is put back to fill below so
    // that later drawing is not outlined too.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (!shader.bind()) return false;
    shader.setUniformMatrix4fv("WorldViewProjectionMatrix", m_wvp.m);
    if (gAppState.tessLevelAnimated) {
      const float t = static_cast<float>(frame.ctx->stats.elapsedMs) * 0.001f;
      // The outer level swings between 4 and 60 and the inner one between 2 and 62, a quarter
      // period apart: at t = 0 they are 32 and 62. Both stay below 64, the least maximum that
      // OpenGL 4.0 allows.
      shader.setUniform1f("tessLevelOuter", std::sin(t) * 28.0f + 32.0f);
      shader.setUniform1f("tessLevelInner", std::cos(t) * 30.0f + 32.0f);
    }
    mesh.positionLocation = shader.getAttribLocation("In_Position");
    // The patch size has to match the triangle's three vertices, or the patches would be cut
    // differently.
    glPatchParameteri(GL_PATCH_VERTICES, 3);
    GlMeshDrawOptions options;
    options.asPatches = true;
    options.withColours = true;
    mesh.draw(options);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    return true;
  }

  void release(KitFrame&) override {
    shader.destroy();
    mesh.releaseBuffers();
    mesh.destroy();
  }

private:
  GlGpuShader shader;
  GlMesh mesh;
  GlMatrix4 m_wvp;
};

}  // namespace

// The demo object lives on this thread's stack; runKitDemo returns only after the demo has been
// released.
DWORD WINAPI tessellationDemoThread(LPVOID ctx) {
  TessellationDemo demo;
  return runKitDemo(static_cast<DemoContext*>(ctx), demo);
}
