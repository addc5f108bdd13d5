// XecDump: writes a pack, or parts of it, back as ec text.
//
// The layout is fixed: three-space indentation inside nodes, one item,
// assertion or equation per line, every operation fully parenthesised, so
// the text needs no precedence rules to read back. Every expression is
// printed in a typing environment, used only to resolve field accesses to
// positions and to type operands for the user-operator replacement.
//
// With the flags usrint, usrreal, usrbool on, the built-in type, constants
// and operators of that kind are written as user names ("UsrInt",
// "UsrInt_3", "UsrIntPlus (a, b)"); nothing declares those names.
//
// Output goes to one module-wide sink: the standard output (buffered by
// stdio, flushed by every diagnostic printer before it writes), the
// standard error stream, or a string buffer while string_of_simple_exp runs.
#pragma once

#include <string>
#include <string_view>

#include "XecAst.h"
#include "XecTyping.h"

namespace XecDump {

// Replacement flags, false at start; the entry sets them from the options.
extern bool usrint;
extern bool usrreal;
extern bool usrbool;

// Builds the pack environment (errors there stop before anything is
// printed), then prints every declaration in source order; each node gets
// its own environment, built just before it is printed.
void dump_pack(const XecAst::pack& p);

// One declaration each, in the given environment.
void dump_node_def(const XecTyping::env& en, const XecAst::node_info& node);
void dump_func_def(const XecTyping::env& en, const XecAst::func_info& func);
void dump_const_def(const XecTyping::env& en, const XecAst::const_info& c);
void dump_type_def(const XecTyping::env& en, const XecAst::type_info& t);

// One expression / type expression.
void dump_val_exp(const XecTyping::env& en, const XecAst::val_exp* e);
void dump_type_exp(const XecTyping::env& en, const XecAst::type_exp& t);

// dump_val_exp in the empty environment.
void dump_simple_exp(const XecAst::val_exp* e);
// The text dump_simple_exp would print; prints nothing.
std::string string_of_simple_exp(const XecAst::val_exp* e);
// The text of an infix operator; null for kinds printed otherwise.
const char* infix_text(XecAst::exp_nature nat);

// Sink selection.
void to_stdout();
void to_stderr();

// ---- User-operator replacement ---------------------------------------------------
// Function name replacing `nat` applied to `ops` (typed in `en`), or
// Errors::Failed when the flag is off or no entry matches.
std::string get_usr_int_func(const XecTyping::env& en, XecAst::exp_nature nat,
                             const std::vector<XecAst::val_exp*>& ops);
std::string get_usr_real_func(const XecTyping::env& en, XecAst::exp_nature nat,
                              const std::vector<XecAst::val_exp*>& ops);
std::string get_usr_bool_func(const XecTyping::env& en, XecAst::exp_nature nat,
                              const std::vector<XecAst::val_exp*>& ops);
// Literal texts under the flags ("UsrInt_3", "UsrReal_2_5", "UsrBooltrue").
std::string get_usr_int_const(const std::string& text);
std::string get_usr_real_const(const std::string& text);
std::string get_usr_bool_const(const std::string& text);
// "+" -> "p", "-" -> "m", "." -> "_".
std::string correct_real(const std::string& text);

}  // namespace XecDump
