#pragma once
// halvrend: the 3D engine used by spectrine's engine demos and, through its
// trace log, by spectrine's message boxes.

#include "halvrend/hvApi.h"
#include "halvrend/hvUtils.h"

namespace Halvio_nsp {

// The engine singleton. Started once per process by the first engine demo and
// shut down by the program at exit.
class HALVREND_API Halvio {
public:
  static Halvio* getInstance();

  // Starts the engine for the given OpenGL version. The third argument is
  // reserved and must be null. True on success, also when already started.
  bool startup(int glMajor = 4, int glMinor = 5, void* reserved = nullptr);
  // Releases the engine. renderWindow is reserved (null: every window).
  void shutdown(void* renderWindow = nullptr);
  bool isStarted() const;
  int getGLMajor() const;
  int getGLMinor() const;

private:
  Halvio() = default;
  volatile long m_started = 0;
  int m_glMajor = 0;
  int m_glMinor = 0;
};

} // namespace Halvio_nsp
