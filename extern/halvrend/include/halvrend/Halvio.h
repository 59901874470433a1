#pragma once
// halvrend: the 3D engine used by spectrine's engine demos.

#ifdef HALVREND_BUILD
#define HALVREND_API __declspec(dllexport)
#else
#define HALVREND_API __declspec(dllimport)
#endif

namespace Halvio_nsp {

// The engine singleton.
class HALVREND_API Halvio {
public:
  static Halvio* getInstance();

  bool startup();
  void shutdown();
  bool isStarted() const { return m_started; }

private:
  Halvio() = default;
  bool m_started = false;
};

} // namespace Halvio_nsp
