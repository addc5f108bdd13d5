// Helpers for the transformation unit tests: deep expressions, and running
// a pass on a thread whose stack is far too small for recursion over them.
#pragma once

#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "XecAst.h"

namespace trans_test {

// op(leaf, op(leaf, ... op(leaf, leaf))) with `depth` operator nodes, each
// nesting the next as its right operand.
inline XecAst::val_exp* right_nested(XecAst::exp_nature op, const std::string& leaf, int depth) {
  XecAst::val_exp* e = XecAst::ident_exp(leaf);
  for (int i = 0; i < depth; i++)
    e = XecAst::make_val_exp(op, std::vector<XecAst::val_exp*>{XecAst::ident_exp(leaf), e});
  return e;
}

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

}  // namespace trans_test
