// Type check of a network the ec reader has filled.
//
// The reader trusts its input, and the inference of net_types.cc reads a
// node's type off one operand without comparing the others, so an
// ill-typed program would load and compute garbage. This check runs once
// the whole program is read, before normalisation, and stops at the first
// error with a one-line message naming the equation, the types and the line:
//   type error in the equation of 'y' (line 4): int expression for a bool variable
// It checks the operand types of every operator, each variable's declared
// type against its right-hand side (and the members of a tuple equation),
// that conditions and clocks are bool, and that the flow and the clock of a
// `when` are on one clock unless the flow is a constant.
//
// Integer literals where a real is expected are read as that real: an
// operand of an arithmetic operator, a comparison, a branch of `if` or an
// operand of `->` whose other side is real, the right-hand side of a real
// variable, and through unary minus, `if` branches and `->` operands down
// to the literals (`x = if c then 0 else -1` for a real x). Each such
// literal becomes a call of "int2real" on its integer leaf, so its value is
// the exact double of the integer and the leaf stays an integer for its
// other uses. Any other mix of int and real is an error.
//
// Checks left to later stages keep their own messages: an assertion that is
// not boolean ("Assertions must be boolean expressions"), the arguments of
// calls ("Unsupported function :"), undeclared clocks and unnamed `when`
// clocks. Every walk uses an explicit stack: expressions nested a million
// levels deep are checked like any other.
#pragma once

#include <functional>
#include <vector>

#include "network/net.h"

// What the reader tells the check about the program it read.
struct CheckSource {
  // Lines by symbol, 0 where there is none (lines count from 1): a
  // variable's equation and its declaration.
  std::vector<int> equation_line;
  std::vector<int> declaration_line;
  std::vector<int> assertion_line;  // in assertion order
  struct Tuple {
    IntList* vars;
    Exp* e;
    int line;
  };
  std::vector<Tuple> tuples;          // tuple equations, in source order
  std::function<Exp*(Exp*)> to_real;  // the real of an integer literal leaf

  static void set_line(std::vector<int>& lines, int sym, int line) {
    if (static_cast<size_t>(sym) >= lines.size()) lines.resize(static_cast<size_t>(sym) * 2 + 64);
    lines[static_cast<size_t>(sym)] = line;
  }
  static int line_of(const std::vector<int>& lines, int sym) {
    return static_cast<size_t>(sym) < lines.size() ? lines[static_cast<size_t>(sym)] : 0;
  }
};

// Needs a network filled by the reader (declarations, equations and
// assertions in place, lists fixed). Raises the first type error through
// Error. Changes: integer literals in real positions become conversion
// calls (see above); caches the clocks of the flows of `when`. Leaves every
// other type cache as it was.
void check_types(Net* net, const CheckSource& source);
