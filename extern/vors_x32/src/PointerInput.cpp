/*
 * Passes the mouse from one thread to another under a lock: move and button record the latest
 * state, button also queues its press or release, and next hands out one queued change per call
 * before it falls back to the latest state.
 */
#include "PointerInput.h"

namespace vors {

namespace {

class Exclusive {
public:
  explicit Exclusive(SRWLOCK* lock) : m_lock(lock) { AcquireSRWLockExclusive(m_lock); }
  ~Exclusive() { ReleaseSRWLockExclusive(m_lock); }
  Exclusive(const Exclusive&) = delete;
  Exclusive& operator=(const Exclusive&) = delete;

private:
  SRWLOCK* m_lock;
};

} // namespace

void PointerInput::move(int x, int y) {
  Exclusive hold(&m_lock);
  m_latest.known = true;
  m_latest.x = x;
  m_latest.y = y;
}

void PointerInput::button(bool pressed, int x, int y) {
  Exclusive hold(&m_lock);
  m_latest.known = true;
  m_latest.x = x;
  m_latest.y = y;
  m_latest.leftDown = pressed;
  // A change that finds the queue full is dropped, but m_latest already holds it, so next still
  // ends on the right button state.
  if (m_changes.size() < kMaxQueued) m_changes.push_back(Change{pressed, x, y});
}

PointerState PointerInput::next() {
  Exclusive hold(&m_lock);
  while (!m_changes.empty()) {
    const Change c = m_changes.front();
    m_changes.pop_front();
    if (c.pressed == m_handedDown) continue;  // no change for the frames
    m_handedDown = c.pressed;
    PointerState s;
    s.known = true;
    s.x = c.x;
    s.y = c.y;
    s.leftDown = c.pressed;
    return s;
  }
  // Nothing queued (or changes were dropped): the frames catch up with the
  // button as it is now.
  m_handedDown = m_latest.leftDown;
  return m_latest;
}

void PointerInput::clear() {
  Exclusive hold(&m_lock);
  m_latest = PointerState();
  m_handedDown = false;
  m_changes.clear();
}

} // namespace vors
