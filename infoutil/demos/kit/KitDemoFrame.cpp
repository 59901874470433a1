/*
 * Runs a kit demo from its host window to its end: it creates the OpenGL window, checks the
 * context version, picks the shader version line, and lets the demo and then the logo build their
 * objects. The loop then draws the demo with the logo over it, counts failed frames and feeds the
 * statistics. KitFrame carries the window, size, projection and version line to the demo's
 * methods. Demo and logo are released before the window is destroyed, because their objects live
 * in its context.
 */
#include "kit/KitDemoFrame.h"

#include <GL/glew.h>

#include <cstdio>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "BenchmarkResult.h"
#include "DemoDrawableSize.h"
#include "DemoLaunch.h"
#include "DemoLogo.h"
#include "RenderWindow.h"
#include "demos/DemoContext.h"
#include "kit/GlMesh.h"
#include "kit/GlTexture.h"
#include "kit/kit_shaders.h"

namespace {

const int kLogoSize = 128;

// The logo in the bottom-right corner, drawn additively over the demo.
struct KitLogo {
  GlGpuShader shader;
  GlMesh quad;
  GlTexture texture;
  GlMatrix4 projection;
  bool hasTexture = false;

  // The stagesApi path loads each stage by its own call, and runKitDemo chooses it for demos with
  // a fixed version line. Both paths end with the program bound, which the uniform calls below
  // need.
  bool setUp(KitFrame& frame, bool stagesApi) {
    projection.setOrtho(0, 1, 0, 1, -1, 1);
    if (stagesApi) {
      const std::string vs = frame.source(kitshaders::logo_vert_src(), false);
      const std::string fs = frame.source(kitshaders::logo_frag_src(), true);
      if (!shader.loadShaderFromMemory(GL_SHADER_STAGE_VERTEX, vs.c_str(), static_cast<int>(vs.size()) + 1)) {
        showErrorBox("Vertex shader creation failed: %s", orEmpty(shader.getLastLog()));
        return false;
      }
      if (!shader.loadShaderFromMemory(GL_SHADER_STAGE_PIXEL, fs.c_str(), static_cast<int>(fs.size()) + 1)) {
        showErrorBox("Pixel shader creation failed: %s", orEmpty(shader.getLastLog()));
        return false;
      }
      if (!shader.bind()) {
        showErrorBox("Shader program creation failed: %s", orEmpty(shader.getLastLog()));
        return false;
      }
    } else if (!frame.loadProgram(shader, kitshaders::logo_vert_src(), kitshaders::logo_frag_src())) {
      return false;
    }
    shader.setUniform1i("colorMap", 0);
    shader.setUniformMatrix4fv("WorldViewProjectionMatrix", projection.m);
    quad.positionLocation = shader.getAttribLocation("In_Position");
    quad.texCoordLocation = shader.getAttribLocation("In_UV");
    shader.unbind();
    quad.makeQuad();
    // A logo that does not decode is simply not drawn.
    hasTexture = texture.loadFromMemory(demoLogoJpeg(), demoLogoJpegSize());
    if (hasTexture) texture.upload();
    return true;
  }

  void draw(const KitFrame& frame) {
    if (!hasTexture) return;
    // In a window 800 pixels wide the logo covers x from 672 to 799, and y from 0, the bottom in
    // OpenGL.
    glViewport(frame.width - kLogoSize, 0, kLogoSize, kLogoSize);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The source is added to what is already there, so black logo pixels leave the demo's picture
    // unchanged.
    glBlendFunc(GL_ONE, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    shader.bind();
    shader.setUniformMatrix4fv("WorldViewProjectionMatrix", projection.m);
    quad.positionLocation = shader.getAttribLocation("In_Position");
    quad.texCoordLocation = shader.getAttribLocation("In_UV");
    // The logo has to be filled whatever polygon mode the demo worked in.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GlMeshDrawOptions options;
    options.withTexCoords = true;
    quad.draw(options);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // A depth mask left off would also stop the demo's next glClear from clearing the depth
    // buffer.
    glDepthMask(GL_TRUE);
  }

  void release() {
    texture.destroy();
    shader.destroy();
    quad.releaseBuffers();
    quad.destroy();
  }

  static const char* orEmpty(const char* s) { return s ? s : ""; }
};

void setCaption(HWND host, const char* text) { SetWindowTextA(host, text); }

// Ends a demo whose set-up failed: no result row.
DWORD abandon(DemoContext* ctx, KitFrame& frame, bool closeApp = false) {
  // Used before demo.setUp has run, so there is nothing of the demo's to release.
  frame.window.destroy();
  finishDemoThread(ctx, closeApp);
  return 0;
}

}  // namespace

std::string KitFrame::source(const char* body, bool fragment, const char* defines) const {
  // GLSL wants #version ahead of everything but comments and white space, so the defines can only
  // follow it.
  std::string s = versionLine;
  s += '\n';
  if (fragment && std::string(versionLine) == "#version 140") s += "precision highp float;\n";
  s += defines;
  s += body;
  return s;
}

// On success the program stays bound, and callers set their uniforms straight after without
// binding again.
bool KitFrame::loadProgram(GlGpuShader& shader, const char* vertexBody, const char* pixelBody,
                           const char* defines) {
  const std::string vs = source(vertexBody, false, defines);
  const std::string fs = source(pixelBody, true, defines);
  // getLastLog may give null, which must not reach a %s.
  auto log = [&shader]() { return shader.getLastLog() ? shader.getLastLog() : ""; };
  if (!shader.loadVertexShaderFromMemory(vs.c_str(), static_cast<int>(vs.size()) + 1)) {
    showErrorBox("Vertex shader creation failed: %s", log());
    return false;
  }
  if (!shader.loadPixelShaderFromMemory(fs.c_str(), static_cast<int>(fs.size()) + 1)) {
    showErrorBox("Pixel shader creation failed: %s", log());
    return false;
  }
  if (!shader.bind()) {
    showErrorBox("Shader program creation failed: %s", log());
    return false;
  }
  return true;
}

void KitDemo::formatTitle(char* out, size_t size, int fps, const KitFrame& frame) const {
  snprintf(out, size, titleFormat, fps, frame.major, frame.minor, "Spectrine");
}

std::string failedFrameResultName(const char* resultName) {
  return std::string(resultName) + " (frame ERROR)";
}

// Failures before the set-up go through abandon; a failed set-up releases demo and logo first.
// Only a run that reached the loop writes a result row.
DWORD runKitDemo(DemoContext* ctx, KitDemo& demo) {
  KitFrame frame;
  frame.ctx = ctx;
  RECT client = {};
  GetClientRect(ctx->hostWindow, &client);
  ctx->width = frame.width = client.right - client.left;
  ctx->height = frame.height = client.bottom - client.top;

  if (!frame.window.create(ctx->hostWindow, frame.width, frame.height, ctx->msaaSamples, demo.versionCode)) {
    showErrorBox("%s", demo.windowMessage);
    return abandon(ctx, frame);
  }
  char sizeMessage[256];
  if (!demoWindowDrawable(frame.width, frame.height, sizeMessage, sizeof(sizeMessage))) {
    showErrorBox("%s", sizeMessage);
    // Like a size the OpenCL demos refuse: an unattended run ends here.
    return abandon(ctx, frame, gAppState.closeAppAtEndOfDemo != 0);
  }
  const DemoInfo* info = launchedDemoInfo(ctx);
  char title[128];
  snprintf(title, sizeof(title), "%s - %s - [ThreadID=%d]", "Spectrine", info ? info->name : "",
           static_cast<int>(GetCurrentThreadId()));
  setCaption(ctx->hostWindow, title);
  ctx->eraseSuppress = 1;

  // An unreadable version counts as 1.0, which the default minimum of 3.1 refuses.
  if (!getOpenGLVersion(&frame.major, &frame.minor)) frame.major = 1, frame.minor = 0;
  // With a minimum of 3.1, 3.0 is refused while 3.1 and 4.0 pass.
  const bool newEnough = frame.major > demo.minMajor || (frame.major == demo.minMajor && frame.minor >= demo.minMinor);
  if (!newEnough) {
    showErrorBox("%s", demo.versionMessage);
    return abandon(ctx, frame);
  }
  frame.versionLine = demo.fixedVersionLine ? demo.fixedVersionLine
                                            : (frame.minor < 2 ? "#version 140" : "#version 150 core");
  // A height of 0 would divide by zero, so the width alone stands in for the ratio.
  const float aspect = frame.height >= 1 ? static_cast<float>(frame.width) / static_cast<float>(frame.height)
                                         : static_cast<float>(frame.width);
  frame.projection.setPerspective(60.0f, aspect, 1.0f, 500.0f);

  KitLogo logo;
  // When the demo's set-up fails the logo's is not tried, yet both are released below, so each
  // release must cope with objects that were never made.
  const bool ready = demo.setUp(frame) && logo.setUp(frame, demo.fixedVersionLine != nullptr);
  if (!ready) {
    demo.release(frame);
    logo.release();
    frame.window.destroy();
    finishDemoThread(ctx, demo.closeAppAfterFailedSetUp && gAppState.closeAppAtEndOfDemo != 0);
    return 0;
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);

  DemoFrameStats& stats = ctx->stats;
  const uint32_t duration = static_cast<uint32_t>(gAppState.benchDurationMs);
  ctx->timer.reset();
  stats.begin(ctx->timer.getElapsedMs());
  int32_t previous = stats.lastFrameMs;
  uint32_t drawn = 0, failedInARow = 0;
  bool errorLogged = false;
  while (!ctx->stopRequested) {
    if (!stats.beginFrame(ctx->timer.getElapsedMs(), duration)) break;
    // Time between the last two frames in seconds: 16 ms gives 0.016, which keeps a demo's motion
    // independent of the frame rate.
    const float dt = static_cast<float>(stats.lastFrameMs - previous) * 0.001f;
    previous = stats.lastFrameMs;
    // Without a current context nothing is drawn, and the frame counts as failed.
    bool ok = frame.window.makeCurrent();
    if (ok) {
      glViewport(0, 0, frame.width, frame.height);
      ok = demo.draw(frame, dt);
      logo.draw(frame);
      // Read once after both draws, so an error raised by the logo fails the frame too.
      const GLenum error = glGetError();
      if (error != GL_NO_ERROR) {
        ok = false;
        if (!errorLogged) gAppLog.print("%s: OpenGL error %d in a frame", demo.resultName, static_cast<int>(error));
        errorLogged = true;
      }
    }
    frame.window.swapBuffers();
    ++drawn;
    // One good frame resets the count: fail, fail, good ends at 0 and keeps the plain result name,
    // while good, fail ends at 1 and marks the row.
    failedInARow = ok ? 0 : failedInARow + 1;
    if (stats.endFrame()) {
      demo.formatTitle(title, sizeof(title), static_cast<int>(stats.currentFps), frame);
      setCaption(ctx->hostWindow, title);
    }
    Sleep(static_cast<DWORD>(gAppState.demoFrameSleepMs));
  }

  // A run whose frames failed until its end has no figures worth comparing:
  // its row says so in place of the plain result name.
  const bool framesFailed = drawn > 0 && failedInARow > 0;
  writeBenchmarkResult(ctx, framesFailed ? failedFrameResultName(demo.resultName).c_str() : demo.resultName);
  // The releases delete OpenGL objects, so they come before the window and its context go.
  demo.release(frame);
  logo.release();
  ctx->finished = 1;
  frame.window.destroy();
  finishDemoThread(ctx, gAppState.closeAppAtEndOfDemo != 0);
  return 0;
}
