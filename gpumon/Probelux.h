#pragma once
// Public facade of the GPU monitoring library.

class Probelux {
public:
  static Probelux* getInstance();

  bool startupEx(int unused, int x, int y, int width, int height, int glMajor, int glMinor,
                 bool debugContext);
  void shutdown();
  bool isStarted() const { return m_started; }

private:
  Probelux() = default;
  bool m_started = false;
};
