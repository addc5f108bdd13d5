// Helpers for the transformation unit tests: deep expressions, and running
// a pass on a thread whose stack is far too small for recursion over them.
#pragma once

#include <string>

#include "../small_stack.h"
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

using small_stack::on_small_stack;

}  // namespace trans_test
