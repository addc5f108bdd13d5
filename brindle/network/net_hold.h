// Holding the ports of a declared type.
//
// A port whose type is declared in the program (an enumeration, or an
// abstract type without values) cannot be connected to a script variable,
// and a program not fully connected can neither step nor reset. The hold
// pass makes such ports locals, so that the rest of the program runs:
//   - an input becomes a local defined by a constant: the first value of
//     its enumeration, or a fresh constant of its abstract type (whose value
//     is nil), sampled on the input's clock when it has one;
//   - an output becomes a local with its own equation, which nothing reads.
// The other ports keep their order; the moved ones follow the declared
// locals in declaration order.
#pragma once

#include <string>
#include <vector>

#include "network/net.h"

// One port the pass moved: value is the enumeration value an input holds,
// or "nil" for the constant of an abstract type; empty for an output.
struct HeldPort {
  std::string name;
  std::string type;
  std::string value;
  bool input;
};

// Needs a network filled and checked by the reader (EcParse, or EcRead
// and EcCheck), before normalisation. Changes: the moved ports'
// declarations (mode, position, definition of a held input; the INPUT_n
// leaf of an input becomes a reference), the input, output and local lists
// and counts, and adds one constant per abstract type held. Answers the
// ports moved, inputs first.
std::vector<HeldPort> hold_declared_ports(Net* net);
