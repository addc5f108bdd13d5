// Integer lists: construction from an array, appending and concatenation
// with length upkeep, indexed extraction, comparison and printing.
#include "support/intlist.h"

#include <cstdio>

// The head cell is filled by the initialiser list, so the loop starts at index 1. Each further
// cell comes from a call with n = 1, whose own loop does nothing, and then gets its real length:
// {4, 5, 6} yields lengths 3, 2, 1.
IntList::IntList(int* values, int n) : value(values[0]), length(n), next(nullptr) {
  IntList* last = this;
  for (int i = 1; i < n; i++) {
    IntList* cell = new IntList(values + i, 1);
    cell->length = n - i;
    last->next = cell;
    last = cell;
  }
}

IntList* IntList::concat(IntList* other) {
  // A null other adds 0 to the lengths and leaves the list ended by null.
  int added = other ? other->length : 0;
  IntList* cell = this;
  for (;;) {
    // Every cell counts the cells to the end, so all of them grow, not just the head. The cells of
    // other are linked in, not copied, and keep their lengths.
    cell->length += added;
    if (!cell->next) break;
    cell = cell->next;
  }
  cell->next = other;
  return cell;
}

IntList* IntList::append(IntList* other) {
  concat(other);
  return this;
}

IntList* IntList::append(IntList* list, IntList* other) {
  return list ? list->append(other) : other;
}

void append_list(IntList*& list, int v) {
  IntList* cell = new IntList(&v, 1);
  if (!list)
    list = cell;
  else
    list->concat(cell);
}

int IntList::extract(int i, int* out) {
  IntList* cell = this;
  // Running off the end leaves cell null; a negative i skips the loop and is refused by the next
  // test. In both cases *out stays untouched.
  for (; cell && i > 0; i--) cell = cell->next;
  if (!cell || i < 0) return 1;
  *out = cell->value;
  return 0;
}

bool operator==(IntList& a, IntList& b) {
  if (a.length != b.length) return false;
  for (IntList *x = &a, *y = &b; x && y; x = x->next, y = y->next)
    if (x->value != y->value) return false;
  return true;
}

void IntList::print() {
  int position = 0;
  for (IntList* cell = this; cell; cell = cell->next, position++) {
    if (position == 0)
      printf("{ %d", cell->value);
    else if (position % 10 == 0)
      printf(",\n%d", cell->value);
    else
      printf(", %d", cell->value);
  }
  printf(" }\n");
}
