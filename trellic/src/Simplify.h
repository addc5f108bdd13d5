// Simplify: static simplification of every node of a pack (-simp).
//
// Each node is rewritten into an equivalent one: literals become computed
// values, a variable defined by a value or by another variable is replaced
// by it, operators are reduced by the rules of SimpFunc, and the node's
// assertions serve as hypotheses. The rewriting is memoised bottom-up: a
// variable's definition is simplified once, and structurally equal
// expressions share one result. Equations and variables are never removed,
// nothing under `pre` is rewritten, the clock operand of `when` stays the
// variable it is, and the pack's constants are not used.
//
// The walk keeps its own stack, so expressions and chains of variable
// definitions of any depth are safe. A variable whose definition needs
// itself without a `pre` in between is an instantaneous cycle: a global
// error naming the variable.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "XecAst.h"

namespace Simplify {

using XecAst::val_exp;

// The simplification state of one node.
struct state {
  // variable -> its result; null while its definition is being simplified
  XecAst::sym_map<val_exp*> var_results;
  XecAst::flat_map<uint32_t, val_exp*> exp_results;  // SimpFunc::exp_id -> result
  XecAst::def_table defs;                            // variable -> definition
  const XecAst::pack* pack = nullptr;                // not used by the rules
  const XecAst::node_info* node = nullptr;
};

// Simplifies every node of `p` and prints the resulting pack with
// XecDump::dump_pack. Needs a parsed pack; leaves `p` unchanged.
void simplify_package(const XecAst::pack& p);

// The simplified copy of `node`: same declarations, assertions and pragmas,
// each equation's right-hand side simplified. Raises Internal_error on a
// structured left-hand side, Global_error on an instantaneous cycle or an
// int conversion, SimpFunc::Division_by_zero on a folded division by zero.
XecAst::node_info simplify_node(const XecAst::pack& p, const XecAst::node_info& node);

// Simplified form of `e` in the node of `st`.
val_exp* simplify_exp(state& st, val_exp* e);

// Simplified definition of variable `x`, computed once per node.
val_exp* simplify_var_def(state& st, XecAst::ident x);

}  // namespace Simplify
