#pragma once
// Singly linked list of untyped item pointers. The list owns its nodes, never
// its items: whoever puts an item in frees it.
#include <cstdint>

struct ItemListNode {
  ItemListNode* next;
  void* item;
};

class ItemList {
public:
  ItemList() { init(); }
  ~ItemList() { clear(); }
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;

  // Empty header; does not free nodes (use clear for that).
  void init();
  // Frees every node (not the items) and leaves the empty header.
  void clear();
  // Item of the i-th node from the head, or null when i is not below the
  // count. Callers that must tell a null item from an index out of range
  // compare i with getCount() first.
  void* getAt(uint32_t i) const;
  void pushBack(void* item);
  // n = 0: cursor to the head, returned. n at or above the count: the tail,
  // cursor unchanged. Otherwise the cursor advances n nodes (null when it runs
  // off the end). The cursor is shared by every caller of the list.
  ItemListNode* moveCursor(uint32_t n);

  uint32_t getCount() const { return m_count; }
  ItemListNode* getHead() const { return m_head; }

private:
  ItemListNode* m_head;
  ItemListNode* m_tail;
  ItemListNode* m_cursor;
  uint32_t m_count;
};
