#pragma once
// A demo context with its own render window on a host window, as the demo
// frame makes it, for the scene tests that run a demo without the frame.

#include <memory>

#include "HostWindow.h"
#include "demos/DemoContext.h"
#include "halvrend/Halvio.h"
#include "halvrend/hvUtils.h"

class DemoWindow {
public:
  DemoWindow(const char* className, const char* title, int size) : host(className, title, 20, 20, size) {
    Halvio_nsp::Halvio::getInstance()->startup(4, 5, nullptr);
    ctx->engineId = Halvio_nsp::hvKma::genId();
    ctx->width = size;
    ctx->height = size;
    window = Halvio_nsp::Halvio::getInstance()->createRenderWindow(host.hwnd, size, size, 32, 24, 8, 0, 2, 0, 1);
    ctx->renderWindow = window;
  }
  ~DemoWindow() {
    if (window) Halvio_nsp::Halvio::getInstance()->destroyRenderWindow(window);
  }
  DemoWindow(const DemoWindow&) = delete;
  DemoWindow& operator=(const DemoWindow&) = delete;

  TestHostWindow host;
  std::unique_ptr<DemoContext> ctx = std::make_unique<DemoContext>();
  Halvio_nsp::hvRenderWindow* window = nullptr;
};
