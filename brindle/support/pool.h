// Pools: the memory of one loaded program's network (expression nodes,
// operand arrays, annotations, lists, types, declarations), bumped from
// large zeroed chunks and given back all at once when the pool goes.
//
// The parts of a network are allocated everywhere by plain `new`, so the
// pool they go to is the current one: a PoolScope makes its pool current for
// its life (the loader opens one around a load, and around anything that may
// still add a type or a node afterwards). Outside any scope the pool of the
// thread is used; it lives as long as the thread, which suits the tests and
// tools that build networks by hand.
#pragma once

#include <cstddef>

class Pool {
 public:
  Pool() = default;
  ~Pool() { release(); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // n zeroed bytes, 16-byte aligned; ends the process through the fatal
  // handler when memory runs out.
  void* alloc(size_t n);
  // Gives back every chunk; what was allocated must no longer be used.
  void release();
  size_t bytes() const { return total; }

 private:
  struct Chunk;
  char* cursor = nullptr;
  size_t room = 0;
  size_t total = 0;
  Chunk* chunks = nullptr;
  char* take_chunk(size_t n);
};

// n zeroed bytes from the current pool.
void* pool_alloc(size_t n);

// The current pool: the innermost scope's, or the thread's own.
Pool* current_pool();

// Makes pool the current one for the scope's life (scopes nest).
class PoolScope {
 public:
  explicit PoolScope(Pool* pool);
  ~PoolScope();
  PoolScope(const PoolScope&) = delete;
  PoolScope& operator=(const PoolScope&) = delete;

 private:
  Pool* previous;
};

// Frees the chunks of this thread's own pool: only when nothing allocated
// outside a scope by this thread is used any more (a harness between inputs).
void release_thread_pool();
