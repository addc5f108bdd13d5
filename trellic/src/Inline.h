// Inline: the -inline transformation. Expands every call of a node made by
// one node, recursively, into a single node, and prints it in the flat
// dialect of brindle's ec reader, so that a program of several nodes can be
// simulated.
//
// Each call site gets an instance of its callee: the callee's inputs,
// outputs and locals become locals of the result under fresh names made
// from the call site ("_i3_count_x" for x of the third instance, of node
// count), so every instance keeps memories of its own. An instance starts
// with a "--" comment naming the callee and the line of the call, then the
// equations of its inputs (each bound to its argument), its assertions and
// its equations; the call itself stands for the instance's outputs. A call
// whose arguments are on a clock c runs on c: the instance's flows are
// declared on c and every constant inside it is written (k when c), since
// the reader puts a constant on the base clock.
//
// The reader's dialect, which trellic's printer does not write as such:
// named constants replaced by their values, type aliases expanded, the
// abstract types, constants and functions the node uses declared before
// it, const inputs as plain inputs, no pragmas, tuple equations in
// parentheses (or one equation per output where the right-hand side is a
// tuple), reals with a digit before the point, and names the reader cannot
// take ("a::b", its keywords) renamed. The replacement options (-usrint,
// ...) do not apply.
#pragma once

#include <vector>

#include "XecAst.h"
#include "XecParser.h"

namespace Inline {

// One line of the expanded node's body, in order.
struct body_item {
  enum kind_t : unsigned char { Equation, Assert, Comment } kind = Equation;
  std::vector<XecAst::ident> lefts;  // Equation
  XecAst::val_exp* exp = nullptr;    // Equation, Assert
  std::string text;                  // Comment, without its "-- "
  int line = 0;                      // Equation, Assert: its line in the source (0: none)
};

// The result of an expansion: the node and what must be declared before it
// (in source order, each kind apart).
struct expanded {
  XecAst::node_info node;  // inputs, outputs and locals; its body is `body`
  std::vector<body_item> body;
  std::vector<XecAst::type_info> types;
  std::vector<XecAst::const_info> consts;
  std::vector<XecAst::func_info> funcs;
};

// The node that "-inline -" expands: the one whose body holds --%MAIN,
// else the only node of the file. Raises Global_error "no node to expand:
// the file declares a, b and none holds --%MAIN" or "several nodes hold
// --%MAIN: a, b".
XecAst::ident main_node(const XecParser::parsed_file& file);

// Expands the node `name` of `file`.
// Needs: a parsed file. Leaves it unchanged.
// Before expanding, counts the instances the expansion would make and
// refuses more than max_instances.
// Raises Global_error: "undeclared node <name> (the file declares ...)", "<name> is not a node",
// "recursive call of node <f>", "enumerate types not implemented", the
// structures and arrays, arguments of one call on different clocks, a name
// longer than the reader's 255 characters, a call with the wrong number of
// arguments or results, undeclared names. Declaration errors of get_env and clock
// failures of call arguments pass through.
expanded expand(const XecParser::parsed_file& file, XecAst::ident name);

inline constexpr long max_instances = 1000000;

// Expands the node `name` ("-": main_node), checks the types of the result
// with the simulator's rules (InlineCheck.h) and prints it with its
// declarations.
void inline_node_in_file(const XecParser::parsed_file& file, XecAst::ident name);

}  // namespace Inline
