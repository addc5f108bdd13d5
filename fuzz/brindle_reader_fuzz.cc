// Fuzz target: arbitrary bytes as an ec file through the whole loading
// path of the simulator (reader, types and clocks, normalisation,
// minimisation, interface), then the control analysis and the printers.
// Fatal errors are turned into exceptions so that one input's error does
// not end the run.
//
// A loaded network is never freed by design (it lives as long as its
// program), so this target tracks every operator new made during one input
// and releases what is left at the end, with the network pool; the blocks
// still come from malloc, so the sanitizers keep watching them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "network/net_interface.h"
#include "support/errors.h"
#include "support/pty.h"

namespace {

// Header in front of every block: tracked blocks form a ring around `ring`.
struct alignas(16) Block {
  Block* prev;
  Block* next;
};
Block ring = {&ring, &ring};
bool tracking = false;

__attribute__((noinline)) void* allocate(size_t size) {
  Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
  if (!b) return nullptr;
  if (tracking) {
    b->prev = &ring;
    b->next = ring.next;
    ring.next->prev = b;
    ring.next = b;
  } else {
    b->prev = b->next = nullptr;
  }
  return b + 1;
}

__attribute__((noinline)) void release(void* p) {
  if (!p) return;
  Block* b = static_cast<Block*>(p) - 1;
  if (b->prev) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
  }
  std::free(b);
}

// Frees every tracked block still alive.
void release_all() {
  while (ring.next != &ring) {
    Block* b = ring.next;
    ring.next = b->next;
    std::free(b);
  }
  ring.prev = &ring;
}

std::string input_path() { return "/tmp/brindle_reader_fuzz." + std::to_string(getpid()) + ".ec"; }

void load(const char* path, int no_min, int bool_opt) {
  SymbolTable* symbols = new SymbolTable();
  NetInterface ni;
  if (ni.init(path, symbols, no_min, bool_opt)) return;
  ni.find_control(1);
  ni.net->print_ec();
  ni.net->print_lus();
  ni.net->print();
  ni.net->print_classes();
  for (int i = 0; i < ni.nb_outputs; i++) ni.print_exp(ni.output_exps[i]);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = input_path();
  static bool ready = false;
  if (!ready) {
    set_fatal_handler(fatal_throw);
    PtyStream::of_stdout();
    PtyStream::of_stderr();
    std::freopen("/dev/null", "w", stdout);
    ready = true;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  tracking = true;
  for (int mode = 0; mode < 2; mode++) {
    try {
      load(path.c_str(), mode, mode);
    } catch (const FatalError&) {
    }
  }
  tracking = false;
  release_all();
  net_pool_release();  // the nodes, annotations and list cells of the networks
  std::remove(path.c_str());
  return 0;
}
