#include "Probelux.h"

Probelux* Probelux::getInstance() {
  static Probelux instance;
  return &instance;
}

bool Probelux::startupEx(int, int, int, int, int, int, int, bool) {
  m_started = true;
  return true;
}

void Probelux::shutdown() { m_started = false; }
