// XecTyping: the meaning of the declarations of a pack, and the types and
// clocks of expressions on demand.
//
// get_env checks every declaration of a pack (and of one node, when given)
// and returns the typing environment: the effective type of each named type
// that something refers to, the type and clock of each visible flow, and the
// signature of each operator. exp_type and exp_clock then compute the type
// list and the clock of one expression in such an environment; they are
// called only where a consumer needs them (user operators of the printer,
// flattening, constants declared without a type).
//
// Declarations of one table are taken in source order (the pack's item
// list), so the first error reported is always the first in the file.
//
// Types of expressions with operands are remembered per node within an
// environment (a node whose operands are all leaves is cheap to type again
// and is not remembered): typing every operand of every printed expression
// stays linear in the size of the expression. Flows are only ever added to
// an environment, so a remembered type never goes stale.
//
// Effective types are records made once and shared by pointer; they live
// until Program::reset.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Errors.h"
#include "XecAst.h"

namespace XecTyping {

// ---- Failures the entry does not handle (status 2) --------------------------
struct Type_error : Errors::Fatal {
  std::string msg;
  explicit Type_error(std::string m)
      : Errors::Fatal("XecTyping.Type_error", Errors::quoted(m)), msg(std::move(m)) {}
};

struct Clock_error : Errors::Fatal {
  std::string msg;
  explicit Clock_error(std::string m)
      : Errors::Fatal("XecTyping.Clock_error", Errors::quoted(m)), msg(std::move(m)) {}
};

// ---- Effective types ---------------------------------------------------------
enum type_eff_kind : unsigned char {
  BoolEff, IntEff, RealEff, ExternEff, EnumEff, StructEff, MachineEff
};

struct type_eff_rec;
using type_eff = const type_eff_rec*;

struct field_eff {
  XecAst::ident name;
  type_eff type;
};

struct type_eff_rec {
  type_eff_kind kind = BoolEff;
  XecAst::ident name;                 // extern, enum and struct types
  std::vector<XecAst::ident> consts;  // enum: constant names in order
  std::vector<field_eff> fields;      // struct: fields in declared order
  XecAst::type_kind machine = XecAst::BoolType;  // MachineEff: which one
};

// A new record, kept until Program::reset.
type_eff_rec* new_type_eff(type_eff_kind kind, XecAst::ident name);

type_eff bool_eff();
type_eff int_eff();
type_eff real_eff();
// The machine integer type k (Int8Type ... Uint64Type).
type_eff machine_eff(XecAst::type_kind k);

// Structural equality.
bool same_type(type_eff a, type_eff b);

// One effective type per value an expression produces.
using type_list = std::vector<type_eff>;
bool same_types(const type_list& a, const type_list& b);

// "int", "pt", ... for diagnostics and tests.
std::string type_eff_name(type_eff t);

// ---- Clocks --------------------------------------------------------------------
// The base clock (on empty) or the instants where the boolean flow `on` holds.
struct clock {
  XecAst::ident on;
  bool is_base() const { return on.empty(); }
  bool operator==(const clock& other) const { return on == other.on; }
};
inline clock base_clock() { return clock{}; }
inline clock on_clock(XecAst::ident c) { return clock{c}; }

// ---- Environment ------------------------------------------------------------------
struct signature {
  type_list ins;
  type_list outs;
};

// A declared flow.
struct flow {
  type_eff type;
  clock clk;
};

struct env {
  // Resolved named types: null means resolution is in progress.
  XecAst::sym_map<type_eff> named;
  std::vector<XecAst::ident> named_order;  // first recording order, for iter_on_types
  XecAst::flat_map<XecAst::ident, flow> flows;
  XecAst::sym_map<signature> opers;
  // Types of nodes with operands already computed in this environment.
  mutable XecAst::flat_map<const XecAst::val_exp*, type_list> memo;
  // Names of the enumerated types whose constants are declared.
  XecAst::sym_map<bool> enums_declared;
};

// The module-wide environment that stays empty (expressions printed outside
// any node are typed in it).
const env& empty_env();

// Builds and checks the environment of `p`, and of `node` when given:
// every type declaration, then the constants, then the node's inputs,
// outputs and locals, then the operator signatures. Raises Global_error on
// the first bad declaration; never modifies the pack.
env get_env(const XecAst::pack& p, const XecAst::node_info* node = nullptr);

// Type list of `e`; Type_error "bad type combination", Global_error for
// undeclared flows and operators, Internal_error "Typing.exp_type" for the
// kinds without a typing rule.
type_list exp_type(const env& en, const XecAst::val_exp* e);

// Type of a declared flow; Global_error "Typing.ident_type: undeclared flow: x".
type_eff ident_type(const env& en, XecAst::ident name);

// True when `name` is a declared flow.
bool has_flow(const env& en, XecAst::ident name);

// Declares a flow; Global_error "flow declared twice: x" if it exists.
void declare_flow(env& en, type_eff t, const clock& c, XecAst::ident name);

// Source form of an effective type: bool/int/real, else TypeId of its name.
XecAst::type_exp type_exp_of_type_eff(type_eff t);

// Effective type of a type expression in a built environment (a named type
// not resolved yet is looked up as resolved only).
type_eff type_eff_of_type_exp(const env& en, const XecAst::type_exp& t);

// Calls visit(name, type) for every resolved named type, in the order the
// names were first recorded; names still in progress are skipped.
template <typename Visit>
void iter_on_types(const env& en, Visit visit) {
  for (XecAst::ident name : en.named_order) {
    type_eff slot = en.named.at(name);
    if (slot) visit(name, slot);
  }
}

// ---- Clocks of expressions ----------------------------------------------------------
// Clock of `e`: Clock_error "operands not on same clock" or "snd operand of
// when must be a var", Global_error for undeclared flows and malformed nodes.
clock exp_clock(const env& en, const XecAst::val_exp* e);

// Declared clock of a flow; Global_error "exp_clock:  undeclared flow: x".
clock ident_clock(const env& en, XecAst::ident name);

// Part of Program::reset: drops the types remembered by the empty
// environment and every effective type record.
void release_types();

}  // namespace XecTyping
