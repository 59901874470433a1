/*
 * Builds and removes what the engine demos share around their own scenes: GPU shaders, the logo
 * HUD, the text overlay and the common teardown. What is made here is kept in the DemoContext, the
 * HUD in its perDemo.objects slot and the font in ctx.font, and the draw and release functions
 * fetch it from there. Creation has to come before drawing, and releaseEngineDemo ends the
 * sequence.
 */
#include "EngineDemoCommon.h"

#include <cstdio>
#include <cstring>

#include "DemoLogo.h"
#include "halvrend/Halvio.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvScene.h"
#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

bool setupFailed(char* error, size_t errorSize, const char* format, const char* detail) {
  snprintf(error, errorSize, format, detail);
  return false;
}

std::string engineObjectName(const char* format, int engineId) {
  char name[128];
  snprintf(name, sizeof(name), format, engineId);
  return name;
}

hvGPUShader* createEngineGpuShader(const char* name, const char* vertexSource, const char* pixelSource, char* error,
                                   size_t errorSize) {
  if (errorSize) error[0] = '\0';
  hvGPUShader* s = hvShaderMgr::createGPUShader(name);
  if (!s) return nullptr;
  const char* what = nullptr;
  const char* text = nullptr;
  if (s->loadVertexShaderFromMemory(vertexSource, static_cast<int>(strlen(vertexSource) + 1)) != 0) {
    what = "Vertex";
    // The pixel stage is not tried after a vertex failure, so the message concerns one stage only.
    text = s->getVertexShaderErrorText();
  } else if (s->loadPixelShaderFromMemory(pixelSource, static_cast<int>(strlen(pixelSource) + 1)) != 0) {
    what = "Pixel";
    text = s->getPixelShaderErrorText();
  }
  if (!what) return s;
  // The text was obtained from the shader object, so it is copied into error before that object is
  // killed.
  snprintf(error, errorSize, "[%s] %s Shader Error: %s", name, what, text);
  hvTraceMgr::getInstance()->logTrace(HV_TRACE_WARNING, "%s", error);
  hvShaderMgr::killGpuShader(s);
  return nullptr;
}

bool createEngineLogoHud(DemoContext& ctx) {
  char name[64];
  snprintf(name, sizeof(name), "SpectrineLogoTex_%d", ctx.engineId);
  hvTexture* logo = hvTextureMgr::createTexture2D(name, demoLogoJpeg(), demoLogoJpegSize());
  if (!logo) return false;
  hvHud* hud = hvObjectMgr::createHud("", 128, 128);
  if (!hud) return false;
  // Half the HUD's 128 pixels keeps it just inside the corner: in an 800 x 600 window its centre
  // is (336, -236), counted from the middle of the window with y upwards.
  hud->setPosition2D(ctx.width / 2 - 64, -ctx.height / 2 + 64);
  hvMaterial* m = hud->getMaterial();
  m->setRenderState(HV_STATE_LIGHTING, false);
  m->setRenderState(HV_STATE_BLEND, true);
  // Source and destination are simply added, so black parts of the logo leave the scene unchanged.
  m->setBlendFactors(HV_BLEND_ONE, HV_BLEND_ONE);
  m->setRenderState(HV_STATE_TEXTURE_2D, true);
  m->setTexture(0, logo);
  if (ctx.scene) static_cast<hvScene*>(ctx.scene)->addObject(hud);
  ctx.perDemo.objects[kEngineLogoSlot] = hud;
  return true;
}

void drawEngineLogoHud(DemoContext& ctx, float dt) {
  hvHud* hud = static_cast<hvHud*>(ctx.perDemo.objects[kEngineLogoSlot]);
  // The slot gets a HUD only when createEngineLogoHud succeeds, hence the test before drawing.
  if (hvResource::isLive(hud)) hud->updateAndDraw(dt);
}

bool createEngineOverlayFont(DemoContext& ctx) {
  return hvRenderer::getInstance()->createFont(ctx.font, "Verdana", 10);
}

void drawEngineOverlay(DemoContext& ctx, const char* rendererName, bool green, const char* extraLine) {
  hvRenderer* r = hvRenderer::getInstance();
  hvFont& f = ctx.font;
  const DemoFrameStats& s = ctx.stats;
  r->beginOverlay();
  if (green) f.setColor(0.4f, 0.8f, 0.2f);
  else f.setColor(1, 1, 1);
  f.setText("Current FPS: %d", static_cast<int>(s.currentFps));
  f.setPosition2D(5, 10);
  r->drawFont(f);
  f.setText("FPS: Max: %d - Min: %d - Avg: %d", static_cast<int>(s.maxFps), static_cast<int>(s.minFps),
            static_cast<int>(s.avgFps));
  f.setPosition2D(5, 25);
  r->drawFont(f);
  f.setText("Renderer: %s - MSAA=%dX", rendererName ? rendererName : "", r->getCurrentSampleCount());
  f.setPosition2D(5, 40);
  r->drawFont(f);
  f.setText("Frames=%d - Elapsed time=%4.1f sec", static_cast<int>(s.frames), s.elapsedMs * 0.001);
  f.setPosition2D(5, 55);
  r->drawFont(f);
  if (extraLine) {
    // Passing the line as an argument keeps a percent sign in it from being read as a format.
    f.setText("%s", extraLine);
    f.setPosition2D(5, 70);
    r->drawFont(f);
  }
  r->endOverlay();
}

void releaseEngineDemo(DemoContext& ctx) {
  // renderWindow is cleared below, so a second call ends here.
  if (!ctx.renderWindow) return;
  hvRenderWindow* w = static_cast<hvRenderWindow*>(ctx.renderWindow);
  // The font and the scene are released while their own window is current, and the window itself
  // goes last.
  Halvio::getInstance()->setCurrentRenderWindow(w);
  hvRenderer::getInstance()->releaseFont(ctx.font);
  hvSceneMgr::destroyScene(static_cast<hvScene*>(ctx.scene));
  ctx.scene = nullptr;
  Halvio::getInstance()->destroyRenderWindow(w);
  ctx.renderWindow = nullptr;
  // Everything else the demo made went with its window.
  ctx.camera = nullptr;
}
