// IntList: a singly linked list of 32-bit integers whose cells know the
// length of the list from them to its end. Used for every list of symbols of
// a network (declared variables, parameters). Cells are shared after
// concatenation and never freed one by one: they live in the current pool
// (pool.h) and go with it.
#pragma once

#include <cstddef>

#include "support/pool.h"

class IntList {
 public:
  int value;
  int length;  // cells from this one to the end
  IntList* next;

  IntList(int* values, int n);  // n >= 1
  static void* operator new(size_t n) { return pool_alloc(n); }
  static void* operator new[](size_t n) { return pool_alloc(n); }
  static void operator delete(void*) {}
  static void operator delete[](void*) {}
  IntList* concat(IntList* other);  // returns the former last cell
  IntList* append(IntList* other);  // concat(other), returns this
  // The null-safe form for a list that may still be empty: null gives other.
  static IntList* append(IntList* list, IntList* other);
  int extract(int i, int* out);  // 0 and *out, or 1 when no position i
  void print();                  // "{ 1, 2, ... }" on stdout, ten per line
};

void append_list(IntList*& list, int v);
bool operator==(IntList& a, IntList& b);
