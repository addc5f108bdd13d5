// Pools of zeroed memory released as a whole (see pool.h).
#include "support/pool.h"

#include <cstdlib>

#include "support/errors.h"

namespace {
const size_t CHUNK = size_t(1) << 20;

thread_local Pool thread_pool;
thread_local Pool* current = nullptr;
}  // namespace

// Every chunk starts with the link to the chunk taken before it.
struct alignas(16) Pool::Chunk {
  Chunk* older;
};

char* Pool::take_chunk(size_t n) {  // fresh pages come zeroed
  Chunk* c = static_cast<Chunk*>(calloc(1, sizeof(Chunk) + n));
  if (!c) fatal("out of memory\n");
  c->older = chunks;
  chunks = c;
  total += n;
  return reinterpret_cast<char*>(c + 1);
}

void* Pool::alloc(size_t n) {
  n = (n + 15) & ~size_t(15);
  if (n > CHUNK / 4) return take_chunk(n);  // a block of its own
  if (n > room) {
    cursor = take_chunk(CHUNK);
    room = CHUNK;
  }
  void* p = cursor;
  cursor += n;
  room -= n;
  return p;
}

void Pool::release() {
  while (Chunk* c = chunks) {
    chunks = c->older;
    free(c);
  }
  cursor = nullptr;
  room = 0;
  total = 0;
}

Pool* current_pool() { return current ? current : &thread_pool; }

void* pool_alloc(size_t n) { return current_pool()->alloc(n); }

PoolScope::PoolScope(Pool* pool) : previous(current) { current = pool; }
PoolScope::~PoolScope() { current = previous; }

void release_thread_pool() { thread_pool.release(); }
