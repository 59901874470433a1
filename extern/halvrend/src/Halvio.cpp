#include "halvrend/Halvio.h"

namespace Halvio_nsp {

Halvio* Halvio::getInstance() {
  static Halvio instance;
  return &instance;
}

bool Halvio::startup() {
  m_started = true;
  return true;
}

void Halvio::shutdown() { m_started = false; }

} // namespace Halvio_nsp
