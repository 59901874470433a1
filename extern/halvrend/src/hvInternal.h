#pragma once
// What the engine's modules share and its users do not see: the OpenGL
// headers, the render window's record and the calling thread's current
// window.

#include <GL/glew.h>
#include <windows.h>

#include <vector>

#include "halvrend/Halvio.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvUtils.h"

namespace Halvio_nsp {

struct hvRenderWindow::Impl {
  HWND hwnd = nullptr;
  HDC hdc = nullptr;
  HGLRC context = nullptr;
  char name[128] = {};
  int width = 0, height = 0;
  int samples = 0;
  bool doubleBuffered = true;
  hvHardwareCaps caps;
  std::vector<hvResource*> resources; // in creation order
  hvMesh* boundMesh = nullptr;        // between bindMeshData and unbindMeshData
  bool boundMeshBuffers = false;      // it draws from its buffer objects
  int viewport[4] = {0, 0, 0, 0};
};

// The render window current on the calling thread, or null.
hvRenderWindow* currentWindow();
// Adopts res into the current window; without one, res is freed and null is
// returned (traced as an error naming what).
template <class T> T* adoptIntoCurrent(T* res, const char* what) {
  hvRenderWindow* w = currentWindow();
  if (!w) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "%s \"%s\": no current render window", what,
                                        res->getName());
    delete res;
    return nullptr;
  }
  w->adopt(res);
  return res;
}
// Frees res through its owner when it is a live object of the kind.
bool releaseLive(void* res, hvResourceKind kind);

// Copies text into a fixed field, cut and zero-terminated.
void copyText(char* dst, size_t dstSize, const char* src);

} // namespace Halvio_nsp
