// Runs a piece of work on a thread whose stack is far too small for a
// recursion over deep expressions: shared by the trellic and brindle tests.
#pragma once

#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace small_stack {

// Runs `work` on a thread with a 256 KiB stack and rethrows what it threw.
// A pass that recursed once per level of a 100,000-level expression would
// overflow it.
inline void on_small_stack(const std::function<void()>& work) {
  struct job {
    const std::function<void()>* work;
    std::exception_ptr error;
  } j{&work, nullptr};
  auto run = [](void* arg) -> void* {
    auto* jb = static_cast<job*>(arg);
    try {
      (*jb->work)();
    } catch (...) {
      jb->error = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, run, &j) != 0) throw std::runtime_error("no thread");
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  if (j.error) std::rethrow_exception(j.error);
}

}  // namespace small_stack
