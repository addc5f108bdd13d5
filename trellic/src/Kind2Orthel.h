// Kind2Orthel: the -k2l transformation. A node written for a model checker
// states its properties in pragmas "PROPERTY <exp>;". This module adds to
// the pack a verification node: a copy of the first node (in source order)
// that has such pragmas, under a new name id, with one more boolean output
// id_ok, defined first, as the conjunction of the properties. The verifier
// then only has to prove that id_ok is always true.
#pragma once

#include <string>
#include <vector>

#include "XecAst.h"

namespace Kind2Orthel {

// Builds the verification node `id` in `p` (placed first in the declaration
// order) and prints the whole pack.
// Needs: a parsed pack. Changes: p.opers and p.items.
// Raises Global_error "#NO MAIN PRAGMA" when no node has a property, and a
// Global_error when `id` already names an operator (the pack could not hold
// both); a property that is not an expression is a syntax error.
void doit(XecAst::pack& p, XecAst::ident id);

// The properties of a node's pragma texts, in pragma order. A text counts
// when it starts with "PROPERTY ", then has no ";" up to a ";"; the text in
// between is parsed as an expression (the last property first, so of several
// bad ones the last is reported). At verbosity 2 each raw property text is
// written on the standard error stream and its tokens dumped on the
// standard output.
std::vector<XecAst::val_exp*> filter_property_pragmas(const std::vector<XecAst::pragma>& pragmas);

// p1 and (p2 and (... and pn)); p1 itself for one property. `ps` is not empty.
// The property text of a pragma text ("PROPERTY x > 0; ..." gives "x > 0"),
// or false when the pragma is not a property. A name in quotes before the
// expression is left out ("PROPERTY \"pos\" x > 0;" gives " x > 0").
bool property_text(const std::string& pragma, std::string& text);

XecAst::val_exp* make_and(const std::vector<XecAst::val_exp*>& ps);

}  // namespace Kind2Orthel
