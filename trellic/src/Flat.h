// Flat: the -flat transformation. Rewrites one node so that every equation
// applies at most one operator to operands that are names or constants:
// each operator standing as an operand of another one moves into an
// equation of its own that defines a new local "_flat_NNN", typed and
// clocked like the expression it names. Assertions are left as they are.
//
// Subexpressions are not shared: two occurrences of one subexpression get
// two variables. The rewriting walks expressions with an explicit stack,
// so expression depth is bounded by memory only, not by the call stack.
#pragma once

#include <string>

#include "XecAst.h"

namespace Flat {

// Flattens the node `name` of `p` and prints the whole package with the
// flattened node in its place (every other declaration unchanged).
// Needs: a parsed pack. Leaves `p` unchanged.
// Raises Global_error "undeclared node <name>" or "<name> sould be a node
// name"; typing and clock failures of the moved subexpressions pass through
// before anything is printed.
void flat_node_in_package(XecAst::ident name, const XecAst::pack& p);

// The flattened copy of `node`: same name, inputs, outputs, assertions and
// pragmas; its own locals followed by the new ones; the equations in
// creation order (each preceded by those of its own subexpressions).
// Expression nodes of `node` are not modified.
XecAst::node_info flat_this_node(const XecAst::pack& p, const XecAst::node_info& node);

}  // namespace Flat
