// Cleanup: the -clean and -cleanall transformations. For every node of a
// pack, removes the locals, equations and assertions that cannot influence
// the node's outputs (with -cleanall also the unused inputs) and prints the
// cleaned node; nothing else of the pack is printed.
//
// A name is useful when an output is, or when it occurs in the definition
// of a useful name or in an assertion that mentions a useful name. So that
// the printed node stays well-formed, the clock of a useful variable is
// useful too, and so are the variables of a tuple equation (which is always
// kept). Marking walks expressions with an explicit stack.
#pragma once

#include "XecAst.h"

namespace Cleanup {

// With true, unused inputs are removed too. False at start.
void set_cleanall(bool b);

// Prints the cleaned copy of every node of `p`, in source order.
// Needs: a parsed pack. Leaves `p` unchanged. Declaration errors of a
// node's environment stop the run after the nodes printed before it.
void cleanup_package(const XecAst::pack& p);

// Cleans one node and prints it in the environment of `p` and the cleaned node.
void cleanup_node(const XecAst::pack& p, const XecAst::node_info& node);

// The cleaned copy of `node` under the current switch, without printing.
// Raises Internal_error "make_def_table::treat_equation" on a structured
// left-hand side.
XecAst::node_info clean_node(const XecAst::node_info& node);

}  // namespace Cleanup
