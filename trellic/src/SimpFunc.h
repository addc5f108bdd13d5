// SimpFunc: the per-operator rewriting rules of static simplification.
//
// Simplify rewrites an expression bottom-up; once the operands of a node are
// simplified it asks here for the rule of the node's kind and applies it to
// the operand list. A rule folds integer arithmetic and comparisons of
// values, removes neutral and absorbing elements of the logical and
// arithmetic operators, cancels double negations and reduces conditionals
// with constant branches. Rules look at the operands only: never at flows,
// types or the pack.
//
// Rules compare operands by structural equality. To keep that cheap on large
// shared expressions, every expression seen gets a structural number
// (hash-consing): structurally equal expressions get the same number, which
// is computed once per node and remembered by address. Simplify keys its
// expression-results table by the same numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "Errors.h"
#include "XecAst.h"

namespace SimpFunc {

using XecAst::val_exp;
using exp_list = std::vector<val_exp*>;

// A division (div, mod, /) by a folded zero. Not reported by the entry: the
// run ends with "Fatal error: exception Division_by_zero", status 2.
struct Division_by_zero : Errors::Fatal {
  Division_by_zero() : Fatal("Division_by_zero", "") {}
};

// The shared constant expressions true and false.
val_exp* true_exp();
val_exp* false_exp();

// New IVAL_n and RVAL_n values.
val_exp* ival_exp(int64_t n);
val_exp* rval_exp(double x);

// True when kind `nat` has a rule.
bool has_rule(XecAst::exp_nature nat);

// Applies the rule of `nat` to already simplified operands. Needs has_rule.
// An operand list of another length than the kind expects gives the node
// rebuilt unchanged. Raises Global_error "int of real casting forbiden" for
// INT_n (but for kind2's int of a machine integer) and Division_by_zero for
// a division by a folded zero. Machine integer constants (a conversion of a
// value) fold with wrap-around at their type's width.
val_exp* apply_rule(XecAst::exp_nature nat, const exp_list& ops);

// The NOT and UMINUS rules on a one-element list, also used by other rules.
val_exp* apply_not(const exp_list& ops);
val_exp* apply_uminus(const exp_list& ops);

// Structural number of `e`: equal for structurally equal expressions (same
// kind, payload and operands; values compared with their own equality, so
// real 0.0 and -0.0 are equal). Iterative: deep expressions are fine.
uint32_t exp_id(const val_exp* e);
bool same_exp(const val_exp* a, const val_exp* b);

// Part of Program::reset: forgets every structural number (numbers are
// remembered by node address, and the nodes are released with them).
void forget_ids();

}  // namespace SimpFunc
