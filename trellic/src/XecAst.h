// XecAst: the in-memory form of an ec program, shared by every stage of
// trellic: the parser builds it, the checkers read it, the transformations
// rewrite it and the printer writes it back.
//
// A parsed file is one `pack` (three name-keyed tables and the declaration
// order) plus a `lexeme_store` giving source positions of the strings the
// parser made. Expression nodes (`val_exp`) are allocated by make_val_exp in
// one process-wide pool and never freed one by one: they may be shared, and
// operands are plain pointers, so deep expressions cost no recursive
// destruction. Numeric literals stay text (`ecint`, `ecreal`) until a stage
// needs their value.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Lexeme.h"

namespace XecAst {

using ident = std::string;
using ecint = std::string;
using ecreal = std::string;

// ---- Numeric constants --------------------------------------------------
// Decimal value of an integer literal (digits, optional leading '-');
// raises Errors::Failure("int_of_string") when out of the int64 range.
int64_t int_of_ecint(const ecint& s);
// Value of a real literal that survives a round trip through "%E";
// else Errors::Global_error "(float_of_ecreal) \"s\" is not a valid numerical notation".
double float_of_ecreal(const ecreal& s);
// "%d" text of n.
ecint ecint_of_int(int64_t n);
// "%E" text of f; warns on a small round error, Global_error on a large one.
ecreal ecreal_of_float(double f);

// ---- Type expressions ----------------------------------------------------
enum type_kind : unsigned char { BoolType, IntType, RealType, TypeId };

struct type_exp {
  type_kind kind = BoolType;
  ident id;  // the type name, for TypeId only
};

// ---- Expressions ---------------------------------------------------------
// ORDER: the names table in XecAst.cc is generated from this same list.
#define XEC_EXP_NATURES(X)                                                                      \
  X(TRUE_n)                                                                                     \
  X(FALSE_n) X(PRE_n) X(CURRENT_n) X(NOT_n) X(UMINUS_n) X(REAL_n) X(INT_n) X(ARROW_n) X(WHEN_n) \
      X(AND_n) X(OR_n) X(XOR_n) X(IMPL_n) X(EQUAL_n) X(NEQ_n) X(GTE_n) X(GT_n) X(LTE_n) X(LT_n) \
          X(DIV_n) X(MOD_n) X(MINUS_n) X(PLUS_n) X(SLASH_n) X(TIMES_n) X(IF_n) X(DIESE_n)       \
              X(TUPLE_n) X(ICONST_n) X(RCONST_n) X(IVAL_n) X(RVAL_n) X(IDENT_n) X(CALL_n)       \
                  X(FIELD_n) X(PROJ_n) X(STRUCT_n)

#define XEC_ENUM_ITEM(name) name,
enum exp_nature : unsigned char { XEC_EXP_NATURES(XEC_ENUM_ITEM) };
#undef XEC_ENUM_ITEM
inline constexpr int exp_nature_count = STRUCT_n + 1;

// "PLUS_n" for PLUS_n.
const char* exp_nature_name(exp_nature nat);

// One expression node. Which payload member is meaningful depends on nat:
//   name   ICONST_n (ecint text), RCONST_n (ecreal text), IDENT_n, CALL_n
//          (operator name), FIELD_n (field name), STRUCT_n (type name);
//   fields STRUCT_n: field names, one per operand, same order;
//   ival   IVAL_n value, PROJ_n position (from 0);
//   rval   RVAL_n value (shares its place with ival).
// ops: the operands, in order (see the kinds' comments in the data model).
struct val_exp {
  exp_nature nat = TRUE_n;
  ident name;
  std::vector<ident> fields;
  union {
    int64_t ival = 0;
    double rval;
  };
  std::vector<val_exp*> ops;
};

// A new node in the pool, with no payload set.
val_exp* make_val_exp(exp_nature nat, std::vector<val_exp*> ops = {});
// make_val_exp with the name payload set (ICONST_n, RCONST_n, IDENT_n,
// CALL_n, FIELD_n, STRUCT_n).
val_exp* make_named_exp(exp_nature nat, ident name, std::vector<val_exp*> ops = {});
// ICONST_n (ecint_of_int n).
val_exp* int_exp(int64_t n);
// IDENT_n x.
val_exp* ident_exp(const ident& x);
inline exp_nature exp_nat(const val_exp* e) { return e->nat; }
inline const std::vector<val_exp*>& exp_ops(const val_exp* e) { return e->ops; }

// Frees every node made so far. Only for tests and the fuzz target, which
// parse many inputs in one process; no node may be used afterwards.
void release_val_exps();

// ---- Left-hand sides and equations ----------------------------------------
enum left_kind : unsigned char { LeftId, LeftField, LeftIndex, LeftSlice };

struct slice {
  val_exp* from = nullptr;
  val_exp* to = nullptr;
  val_exp* step = nullptr;  // absent when null
};

struct left {
  left_kind kind = LeftId;
  ident id;                  // LeftId: the variable; LeftField: the field name
  left* base = nullptr;      // LeftField, LeftIndex, LeftSlice: the left it applies to
  val_exp* index = nullptr;  // LeftIndex
  slice sl;                  // LeftSlice
};

struct equation {
  std::vector<left> lefts;  // at least one
  val_exp* rhs = nullptr;
};

// ---- Variable declarations --------------------------------------------------
struct typed_ident {
  ident name;
  type_exp type;
};

struct typed_clocked_ident {
  ident name;
  type_exp type;
  std::optional<ident> clock;
};

enum input_kind : unsigned char { VarInput, ConstInput };

struct input {
  input_kind kind = VarInput;
  typed_clocked_ident id;  // clock always absent for ConstInput
};

// ---- Declarations -------------------------------------------------------------
enum const_kind : unsigned char { ExternConst, DefConst };

struct const_info {
  const_kind kind = ExternConst;
  ident name;
  std::optional<type_exp> type;  // always present for ExternConst
  val_exp* exp = nullptr;        // DefConst only
};

struct field_info {
  ident name;
  type_exp type;
  val_exp* def = nullptr;  // the default value, absent when null
};

using field_table = std::unordered_map<ident, field_info>;

struct struct_info {
  ident name;
  std::vector<ident> fields;  // declaration order
  field_table table;
};

enum type_info_kind : unsigned char { ExternType, AliasType, EnumType, StructType };

struct type_info {
  type_info_kind kind = ExternType;
  ident name;
  type_exp alias;            // AliasType
  std::vector<ident> enums;  // EnumType, source order
  struct_info st;            // StructType
};

struct func_info {
  bool unsafe = false;
  ident name;
  std::vector<typed_ident> inputs;
  std::vector<typed_ident> outputs;
};

struct node_info {
  ident name;
  std::vector<input> inputs;
  std::vector<typed_clocked_ident> outputs;
  std::vector<typed_clocked_ident> locals;
  std::vector<val_exp*> asserts;
  std::vector<equation> equations;
  std::vector<std::string> pragmas;  // texts without their "--%"
};

enum oper_kind : unsigned char { FuncOper, NodeOper };

struct oper_info {
  oper_kind kind = FuncOper;
  func_info func;  // FuncOper
  node_info node;  // NodeOper
  const ident& name() const { return kind == FuncOper ? func.name : node.name; }
};

enum item_kind : unsigned char { ConstItem, TypeItem, OperItem };

struct def_item {
  item_kind kind = ConstItem;
  ident name;
};

// The three tables are separate name spaces; `items` keeps the source order
// of declarations across them (iterate items, not the tables, for output).
struct pack {
  std::unordered_map<ident, const_info> consts;
  std::unordered_map<ident, type_info> types;
  std::unordered_map<ident, oper_info> opers;
  std::vector<def_item> items;
};

// ---- Source positions ----------------------------------------------------------
// Identity-keyed: maps the address of a string object the parser made (an
// identifier, literal or pragma text in its final place) to its lexeme.
// Registration only appends; the first lookup builds the index.
class lexeme_store {
 public:
  lexeme_store() = default;
  // Registers `key`, whose text is the lexeme's text, with the place of `lex`.
  void add(const std::string* key, const Lexeme::lexeme& lex);
  // The lexeme registered for exactly this object (its text read from the
  // object), else the dummy lexeme.
  Lexeme::lexeme find(const std::string* key) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct entry {
    const std::string* key;
    int line, cstart, cend;
  };
  std::deque<entry> entries_;  // growing never copies the entries made
  mutable std::unordered_map<const std::string*, std::size_t> index_;
  mutable std::size_t indexed_ = 0;
};

// ---- Definition table -----------------------------------------------------------
using def_table = std::unordered_map<ident, val_exp*>;

// Maps each variable defined by an equation of `node` to its defining
// expression (PROJ_n i of the rhs for the i-th left of a tuple equation).
// Raises Internal_error "make_def_table::treat_equation" / "not implemented"
// on a structured left-hand side.
def_table make_def_table(const node_info& node);

}  // namespace XecAst
