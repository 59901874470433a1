#pragma once
// The mouse over a demo's window: written by the window's thread as its
// messages arrive, read once per frame by the demo's thread.

#include <windows.h>

#include <deque>

namespace vors {

struct PointerState {
  bool known = false;  // no position before the first message
  int x = 0, y = 0;    // client pixels
  bool leftDown = false;
};

class PointerInput {
public:
  void move(int x, int y);
  void button(bool pressed, int x, int y);
  // The state for the next frame. Changes of the button are handed out one
  // per frame, each at the place it happened, so that a click made between
  // two frames still reaches the frames as a press and then a release.
  PointerState next();
  void clear();

private:
  // More changes than this between two frames are not clicks worth keeping.
  static const size_t kMaxQueued = 32;
  struct Change {
    bool pressed;
    int x, y;
  };
  SRWLOCK m_lock = SRWLOCK_INIT;
  PointerState m_latest;       // where the mouse is now
  bool m_handedDown = false;   // the button as the frames last saw it
  std::deque<Change> m_changes;
};

} // namespace vors
