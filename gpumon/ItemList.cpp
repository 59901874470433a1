/*
 * Keeps head, tail and count in step, so appending takes constant time while reading by index
 * walks the nodes.
 */
#include "ItemList.h"

void ItemList::init() {
  m_head = nullptr;
  m_tail = nullptr;
  m_cursor = nullptr;
  m_count = 0;
}

void ItemList::clear() {
  ItemListNode* node = m_head;
  while (node) {
    // Read before the delete, which frees the node holding it.
    ItemListNode* next = node->next;
    delete node;
    node = next;
  }
  init();
}

void* ItemList::getAt(uint32_t i) const {
  if (i >= m_count)
    return nullptr;
  ItemListNode* node = m_head;
  while (i-- > 0 && node)
    node = node->next;
  return node ? node->item : nullptr;
}

void ItemList::pushBack(void* item) {
  ItemListNode* node = new ItemListNode{nullptr, item};
  if (m_tail)
    m_tail->next = node;
  else
    m_head = node;
  m_tail = node;
  ++m_count;
}

ItemListNode* ItemList::moveCursor(uint32_t n) {
  if (n == 0) {
    m_cursor = m_head;
    return m_cursor;
  }
  if (n >= m_count)
    return m_tail;
  // The move is relative: with three items, n = 2 from the head reaches the last, and n = 2 again
  // gives null.
  while (n-- > 0 && m_cursor)
    m_cursor = m_cursor->next;
  return m_cursor;
}
