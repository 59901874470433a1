#pragma once
// Engine utilities: the trace log, identifiers, vectors, fonts and the
// engine's linked list.

#include "halvrend/hvApi.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace Halvio_nsp {

// ---- trace log ----------------------------------------------------------------

// Trace levels.
enum hvTraceLevel { HV_TRACE_ERROR = 1, HV_TRACE_WARNING = 2, HV_TRACE_INFO = 4 };

// Called with each trace line (level, text) while set.
typedef void(__cdecl* hvTraceSink)(int level, const char* text, void* user);

// The engine's trace log. Safe to use from any thread; each call is one whole
// line. Enabled at start; once disabled, lines are dropped.
class HALVREND_API hvTraceMgr {
public:
  static hvTraceMgr* getInstance();

  // printf-style; a text longer than 4,095 characters is cut.
  void logTrace(int level, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  void disable();
  void enable();
  bool isEnabled() const;
  // Lines written since start-up (dropped lines do not count).
  unsigned getLineCount() const;
  // Receives every written line (null: none). Lines also go to the debugger
  // output.
  void setSink(hvTraceSink sink, void* user);

private:
  hvTraceMgr() = default;
};

// ---- identifiers --------------------------------------------------------------

class HALVREND_API hvKma {
public:
  // A process-wide unique, positive identifier; thread-safe.
  static int genId();
};

// ---- small value types --------------------------------------------------------

struct hvVector4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  hvVector4() = default;
  hvVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// An overlay font of the renderer, held by value by its user, with the line
// it draws next. id 0: not created (hvRenderer::createFont makes it).
struct hvFont {
  int id = 0;
  int height = 0;  // requested size
  char name[64] = {};
  char text[256] = {};
  int x = 0, y = 0;  // top-left of the text, pixels from the window's top-left
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

  // printf-style; a longer text is cut at 255 characters.
  void setText(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
  {
    va_list args;
    va_start(args, format);
    if (vsnprintf(text, sizeof(text), format, args) < 0) text[0] = '\0';
    va_end(args);
  }
  void setPosition2D(int px, int py) {
    x = px;
    y = py;
  }
  void setColor(float r, float g, float b, float a = 1.0f) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
  }
};

// ---- linked list ----------------------------------------------------------------

// A doubly linked list of untyped pointers. Owns its nodes, never its items.
// Not thread-safe; not copyable.
class hvLinkedList {
public:
  struct Node {
    void* item;
    Node* prev;
    Node* next;
  };

  hvLinkedList() = default;
  ~hvLinkedList() { clear(); }
  hvLinkedList(const hvLinkedList&) = delete;
  hvLinkedList& operator=(const hvLinkedList&) = delete;

  void addTail(void* item) {
    Node* n = new Node{item, m_tail, nullptr};
    if (m_tail) m_tail->next = n;
    else m_head = n;
    m_tail = n;
    ++m_count;
  }
  void addHead(void* item) {
    Node* n = new Node{item, nullptr, m_head};
    if (m_head) m_head->prev = n;
    else m_tail = n;
    m_head = n;
    ++m_count;
  }
  // Removes the first node holding item; false when there is none.
  bool remove(void* item) {
    for (Node* n = m_head; n; n = n->next) {
      if (n->item != item) continue;
      (n->prev ? n->prev->next : m_head) = n->next;
      (n->next ? n->next->prev : m_tail) = n->prev;
      delete n;
      --m_count;
      return true;
    }
    return false;
  }
  // Item at position index, null when out of range.
  void* getAt(size_t index) const {
    for (Node* n = m_head; n; n = n->next, --index)
      if (index == 0) return n->item;
    return nullptr;
  }
  void clear() {
    while (m_head) {
      Node* next = m_head->next;
      delete m_head;
      m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
  }
  size_t getCount() const { return m_count; }
  const Node* first() const { return m_head; }

private:
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  size_t m_count = 0;
};

} // namespace Halvio_nsp
