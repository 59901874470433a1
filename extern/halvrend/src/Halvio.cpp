/*
 * Keeps one process-wide engine object whose started flag changes by atomic exchange, so a
 * repeated startup or shutdown returns early without tracing again. Startup stores the requested
 * OpenGL version for the getters and makes no context here.
 */
#include "halvrend/Halvio.h"

#include <windows.h>

namespace Halvio_nsp {

Halvio* Halvio::getInstance() {
  static Halvio instance;
  return &instance;
}

bool Halvio::startup(int glMajor, int glMinor, void*) {
  if (InterlockedCompareExchange(&m_started, 1, 0) != 0) return true;
  m_glMajor = glMajor;
  m_glMinor = glMinor;
  hvTraceMgr::getInstance()->logTrace(HV_TRACE_INFO, "Halvio startup (OpenGL %d.%d) ok", glMajor,
                                      glMinor);
  return true;
}

void Halvio::shutdown(void*) {
  if (InterlockedExchange(&m_started, 0) == 0) return;
  hvTraceMgr::getInstance()->logTrace(HV_TRACE_INFO, "Halvio shutdown ok");
}

bool Halvio::isStarted() const { return m_started != 0; }
int Halvio::getGLMajor() const { return m_glMajor; }
int Halvio::getGLMinor() const { return m_glMinor; }

} // namespace Halvio_nsp
