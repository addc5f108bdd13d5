// InlineCheck: the type check of what -inline prints, with the rules of
// the simulator's ec reader, so that a program the simulator would refuse
// is refused by trellic in the terms of its source.
//
// The rules: the operands of and, or, xor, =>, not and # are bool; those of
// = and <> one type; those of the other comparisons and of +, -, *, / one
// type, int or real; div and mod take ints; if takes a bool condition and
// two branches of one type; -> two operands of one type; the clock of when
// and of a declaration is bool, and when samples a flow (not a constant)
// that is on the clock's own clock; a variable's equation has its type. An
// integer literal (through unary minus, if branches and ->) stands for a
// real where the other operand, or the variable, is real. real e takes an
// int and int e a real. A function called must be one of the simulator's
// built-in functions, with their types (sqrt of a real, random_int of two
// ints, ...).
#pragma once

#include "Inline.h"

namespace InlineCheck {

// Raises Global_error "type error (line 31): operand 2 of 'and' is int,
// bool expected" at the first ill-typed line of x, in body order; the line
// is that of the source equation or assertion ("?" when unknown).
void check_types(const Inline::expanded& x);

}  // namespace InlineCheck
