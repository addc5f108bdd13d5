// XecTyping: environment building, expression typing and clocks.
// See XecTyping.h for the contracts; the rules are in the tables below.
#include "XecTyping.h"

#include <array>
#include <deque>

#include "Stack.h"

namespace XecTyping {

using namespace XecAst;

// ---- Effective types -----------------------------------------------------------

namespace {
// Records of the named types; a deque never moves them.
std::deque<type_eff_rec>& records() {
  // The pool is allocated once and never deleted, so its records are not destroyed with the static
  // objects at exit. Only release_types empties it.
  static auto* pool = new std::deque<type_eff_rec>();
  return *pool;
}
}  // namespace

// Each call makes a new record, even for a name seen before. Two pointers to the same declared
// type may therefore differ, and types have to be compared with same_type rather than by address.
type_eff_rec* new_type_eff(type_eff_kind kind, ident name) {
  return &records().emplace_back(type_eff_rec{kind, name, {}, {}});
}

// The base types are not in the pool: they outlive every reset.
type_eff bool_eff() {
  static const type_eff_rec t{BoolEff, {}, {}, {}};
  return &t;
}
type_eff int_eff() {
  static const type_eff_rec t{IntEff, {}, {}, {}};
  return &t;
}
type_eff real_eff() {
  static const type_eff_rec t{RealEff, {}, {}, {}};
  return &t;
}

// The kind must be one of the eight that start at Int8Type, which have to stay consecutive: the
// table is indexed by the distance from the first. Int8Type + 3 gives entry 3, and any other kind
// would index outside the table.
type_eff machine_eff(type_kind k) {
  static const auto table = [] {
    std::array<type_eff_rec, 8> t;
    for (int i = 0; i < 8; i++) {
      t[i].kind = MachineEff;
      t[i].machine = static_cast<type_kind>(Int8Type + i);
    }
    return t;
  }();
  return &table[k - Int8Type];
}

// Equal pointers settle the common case; otherwise the contents are compared. Names count, so two
// structures with the same fields but different names are different types. The recursion through
// fields ends because of_type_id refuses recursive types.
bool same_type(type_eff a, type_eff b) {
  if (a == b) return true;
  if (a->kind != b->kind || a->name != b->name || a->consts != b->consts) return false;
  if (a->machine != b->machine) return false;
  if (a->fields.size() != b->fields.size()) return false;
  for (std::size_t i = 0; i < a->fields.size(); i++) {
    if (a->fields[i].name != b->fields[i].name) return false;
    if (!same_type(a->fields[i].type, b->fields[i].type)) return false;
  }
  return true;
}

bool same_types(const type_list& a, const type_list& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++)
    if (!same_type(a[i], b[i])) return false;
  return true;
}

std::string type_eff_name(type_eff t) {
  switch (t->kind) {
    case BoolEff: return "bool";
    case IntEff: return "int";
    case RealEff: return "real";
    case MachineEff: return machine_type_name(t->machine);
    default: return t->name.str();
  }
}

// One shared environment with no declarations. It is const, but its memo still fills up as
// expressions are typed in it, which is why release_types has to clear it.
const env& empty_env() {
  static const env* e = new env();
  return *e;
}

// Remembered types in the shared environment may point into the pool, so both are emptied
// together. Environments from get_env and pointers to named types must not be used afterwards; the
// base and machine types stay valid.
void release_types() {
  empty_env().memo.clear();
  records().clear();
}

// ---- Flows ------------------------------------------------------------------------

void declare_flow(env& en, type_eff t, const clock& c, ident name) {
  // Enumerated constants, constants and node variables share this one table, so a local with the
  // name of a constant is an error too. try_emplace leaves the first entry untouched.
  if (!en.flows.try_emplace(name, flow{t, c}).second)
    throw Errors::Global_error("flow declared twice: " + name.str());
}

bool has_flow(const env& en, ident name) { return en.flows.contains(name); }

type_eff ident_type(const env& en, ident name) {
  const flow* f = en.flows.find(name);
  if (!f) throw Errors::Global_error("Typing.ident_type: undeclared flow: " + name.str());
  return f->type;
}

clock ident_clock(const env& en, ident name) {
  const flow* f = en.flows.find(name);
  if (!f) throw Errors::Global_error("exp_clock:  undeclared flow: " + name.str());
  return f->clk;
}

// An alias does not come back under its own name, since it was resolved to its target: an alias of
// int gives IntType.
type_exp type_exp_of_type_eff(type_eff t) {
  switch (t->kind) {
    case BoolEff: return type_exp{BoolType, {}};
    case IntEff: return type_exp{IntType, {}};
    case RealEff: return type_exp{RealType, {}};
    case MachineEff: return type_exp{t->machine, {}};
    default: return type_exp{TypeId, t->name};
  }
}

// ---- Declarations -------------------------------------------------------------------

namespace {

// State of one get_env run: the environment being built and its pack.
struct builder {
  env en;
  const pack& p;

  type_eff of_type_exp(const type_exp& t);
  type_eff of_type_id(ident name);
  type_eff of_type_info(const type_info& info);
  void declare_enum(type_eff t);
  void declare_const(const const_info& c);
  void declare_var(const typed_clocked_ident& v);
  void declare_oper(const oper_info& op);
  type_list of_typed_idents(const std::vector<typed_ident>& ids);
};

// Every kind not listed goes to machine_eff, so a new built-in kind needs its own case here and in
// type_eff_of_type_exp, or it would index the machine table wrongly.
type_eff builder::of_type_exp(const type_exp& t) {
  switch (t.kind) {
    case BoolType: return bool_eff();
    case IntType: return int_eff();
    case RealType: return real_eff();
    case TypeId: break;
    default: return machine_eff(t.kind);
  }
  return of_type_id(t.id);
}

// A name is marked in progress while its declaration is evaluated, so a
// type that needs itself (through any number of names) is caught.
type_eff builder::of_type_id(ident name) {
  auto slot = en.named.find(name);
  if (slot != en.named.end()) {
    if (slot->second) return slot->second;
    throw Errors::Global_error("recursive definition of type " + name.str());
  }
  // The null entry is the in-progress mark. For a structure T with a field of type T, the inner
  // lookup finds the null and raises the recursion error instead of recursing without end.
  en.named.emplace(name, nullptr);
  // The name is noted before its declaration is evaluated, so in this order a type comes ahead of
  // the types it needs.
  en.named_order.push_back(name);
  auto info = p.types.find(name);
  if (info == p.types.end()) throw Errors::Global_error("undeclared type " + name.str());
  type_eff t = of_type_info(info->second);
  // Looked up afresh, because evaluating the declaration can insert other names and invalidate an
  // iterator taken earlier.
  en.named[name] = t;
  return t;
}

type_eff builder::of_type_info(const type_info& info) {
  switch (info.kind) {
    case ExternType: return new_type_eff(ExternEff, info.name);
    case AliasType: return of_type_exp(info.alias);
    case EnumType: {
      type_eff_rec* rec = new_type_eff(EnumEff, info.name);
      rec->consts = info.enums;
      declare_enum(rec);
      return rec;
    }
    case StructType: {
      type_eff_rec* rec = new_type_eff(StructEff, info.name);
      // Fields are visited through the ordered name list, not the table, because same_type
      // compares them by position.
      for (ident f : info.st.fields)
        rec->fields.push_back(field_eff{f, of_type_exp(info.st.table.at(f).type)});
      return rec;
    }
  }
  return nullptr;
}

// Both the pass over every type declaration and a resolution of the name
// evaluate an enumerated type; its constants are declared the first time only.
void builder::declare_enum(type_eff t) {
  // Keyed by name, as a repeated evaluation brings a different record. The constants keep the
  // first record as their type, and it still matches later ones through same_type.
  if (!en.enums_declared.emplace(t->name, true).second) return;
  for (ident c : t->consts) declare_flow(en, t, base_clock(), c);
}

// A written type is taken as it stands, without typing the value. Otherwise the value is typed
// with what is declared so far: a constant declared further down is still an undeclared flow, and
// since operators come last, a call is an undeclared operator.
void builder::declare_const(const const_info& c) {
  type_eff t;
  if (c.type) {
    t = of_type_exp(*c.type);
  } else {
    type_list l = exp_type(en, c.exp);
    if (l.size() != 1) throw Errors::Global_error("tuple const not supported");
    t = l[0];
  }
  declare_flow(en, t, base_clock(), c.name);
}

void builder::declare_var(const typed_clocked_ident& v) {
  declare_flow(en, of_type_exp(v.type), v.clock ? on_clock(*v.clock) : base_clock(), v.name);
}

type_list builder::of_typed_idents(const std::vector<typed_ident>& ids) {
  type_list l;
  for (const typed_ident& id : ids) l.push_back(of_type_exp(id.type));
  return l;
}

// The signature keeps types only, in declaration order; the clocks of a node's parameters are not
// part of it.
void builder::declare_oper(const oper_info& op) {
  signature sig;
  if (op.kind == FuncOper) {
    sig.ins = of_typed_idents(op.func.inputs);
    sig.outs = of_typed_idents(op.func.outputs);
  } else {
    for (const input& in : op.node.inputs) sig.ins.push_back(of_type_exp(in.id.type));
    for (const typed_clocked_ident& out : op.node.outputs)
      sig.outs.push_back(of_type_exp(out.type));
  }
  if (en.opers.count(op.name()))
    throw Errors::Global_error("operator declared twice: " + op.name().str());
  en.opers.emplace(op.name(), std::move(sig));
}

}  // namespace

// Builds in a fixed order: types, constants, the node's variables, then operators. With a null
// node only the pack-level declarations are entered. Any error is thrown and the partial
// environment is lost.
env get_env(const pack& p, const node_info* node) {
  builder b{env{}, p};
  // A size hint only; enumerated constants also go into this table and are not counted.
  std::size_t flows = p.consts.size() +
                      (node ? node->inputs.size() + node->outputs.size() + node->locals.size() : 0);
  b.en.flows.reserve(flows);
  // The declaration list is walked rather than the tables, so the order of evaluation, and with it
  // the first error reported, follows the source. This pass does not enter the type's own name in
  // en.named; of_type_id does that when something refers to it.
  for (const def_item& item : p.items) {
    auto t = p.types.find(item.name);
    if (item.kind == TypeItem && t != p.types.end()) b.of_type_info(t->second);
  }
  for (const def_item& item : p.items) {
    auto c = p.consts.find(item.name);
    if (item.kind == ConstItem && c != p.consts.end()) b.declare_const(c->second);
  }
  if (node) {
    for (const input& in : node->inputs) b.declare_var(in.id);
    for (const typed_clocked_ident& v : node->outputs) b.declare_var(v);
    for (const typed_clocked_ident& v : node->locals) b.declare_var(v);
  }
  for (const def_item& item : p.items) {
    auto op = p.opers.find(item.name);
    if (item.kind == OperItem && op != p.opers.end()) b.declare_oper(op->second);
  }
  // The environment is a member of a local object, so without the move it would be copied.
  return std::move(b.en);
}

// Read-only counterpart of the builder's of_type_exp: it evaluates nothing and finds only names
// resolved while the environment was built. A null entry counts as undeclared.
type_eff type_eff_of_type_exp(const env& en, const type_exp& t) {
  switch (t.kind) {
    case BoolType: return bool_eff();
    case IntType: return int_eff();
    case RealType: return real_eff();
    case TypeId: break;
    default: return machine_eff(t.kind);
  }
  auto slot = en.named.find(t.id);
  if (slot == en.named.end() || !slot->second)
    throw Errors::Global_error("undeclared type " + t.id.str());
  return slot->second;
}

// ---- Expression typing ------------------------------------------------------------------

namespace {

[[noreturn]] void bad_types() { throw Type_error("bad type combination"); }

// Checks both the number of types and each position, so an operand that yields a tuple does not
// pass for a single one.
bool is(const type_list& l, std::initializer_list<type_eff> want) {
  if (l.size() != want.size()) return false;
  std::size_t i = 0;
  for (const type_eff& t : want)
    if (!same_type(l[i++], t)) return false;
  return true;
}

// The two-alternative rules "[int...], else [real...]" with `arity`
// operands: the result is `fixed` when given (comparisons), else the type
// of the alternative that holds. Only the second failure is an error.
type_list numeric(const type_list& l, std::size_t arity, type_eff fixed) {
  // Machine integers are tried first and never mix: all operands must have the very type of the
  // first. An int8 with an int16, or with an int variable, is refused.
  if (!l.empty() && l[0]->kind == MachineEff) {
    if (l.size() != arity) bad_types();
    for (type_eff x : l)
      if (!same_type(x, l[0])) bad_types();
    return {fixed ? fixed : l[0]};
  }
  // All operands must be int, or all real. For [int, real] both rounds fail and the error below is
  // raised; a wrong operand count leaves the loop at once.
  for (const type_eff& t : {int_eff(), real_eff()}) {
    if (l.size() != arity) break;
    bool all = true;
    for (type_eff x : l) all = all && same_type(x, t);
    if (all) return {fixed ? fixed : t};
  }
  bad_types();
}

// Two equal types t, t: the result is `fixed` when given, else t.
type_list two_equal(const type_list& l, type_eff fixed) {
  // The list is the flat concatenation of operand types, so comparing two pairs arrives here as
  // four types and is refused. Structures and enumerated types are accepted as long as both sides
  // are the same.
  if (l.size() != 2 || !same_type(l[0], l[1])) bad_types();
  return {fixed ? fixed : l[0]};
}

type_list call_type(const env& en, const val_exp* e, const type_list& l) {
  // The arguments are compared as one flat list, so f((a, b)) matches the same signature as f(a,
  // b). An operator with several outputs yields several types, just like a tuple.
  auto sig = en.opers.find(e->name());
  if (sig == en.opers.end()) throw Errors::Global_error("undeclared operator" + e->name().str());
  if (!same_types(sig->second.ins, l)) bad_types();
  return sig->second.outs;
}

// An integer literal, possibly negated: it takes the type of the operand
// it meets.
bool is_int_literal(const val_exp* e) {
  while (e->nat == UMINUS_n && e->nops == 1) e = e->op(0);
  // Minus signs have been stripped by now, so -3 and -(-3) both count. A named constant does not,
  // even when its value is a literal.
  return e->nat == ICONST_n || e->nat == IVAL_n;
}

// Operand types of a binary operator (or the branches of an if) with an
// integer literal facing a machine integer: the literal takes that type.
type_list literals_adapted(const val_exp* e, const type_list& l) {
  // An if has its condition at position 0, so its branches are operands 1 and 2.
  std::size_t first = e->nat == IF_n ? 1 : 0;
  // Requiring as many types as operands keeps position i of the type list in step with operand i,
  // which a tuple among the operands would upset.
  if (e->nops != first + 2 || l.size() != first + 2) return l;
  type_list out = l;
  for (std::size_t i = first; i < first + 2; i++) {
    // The index of the opposite operand. With first = 0 this is 1 - i, pairing 0 with 1; for an if
    // it is 3 - i, pairing 1 with 2.
    std::size_t other = 2 * first + 1 - i;
    if (out[other]->kind == MachineEff && out[i]->kind == IntEff && is_int_literal(e->op(i)))
      out[i] = out[other];
  }
  return out;
}

// The rule of e's kind applied to the concatenated operand types l.
type_list apply_rule(const env& en, const val_exp* e, const type_list& operand_types) {
  // Literals are adapted before any rule is applied, so the rules below can insist on equal types:
  // for an int8 x, "x + 1" arrives as two int8.
  const type_list l = literals_adapted(e, operand_types);
  switch (e->nat) {
    case TRUE_n:
    case FALSE_n: return {bool_eff()};
    case ICONST_n:
    case IVAL_n: return {int_eff()};
    case RCONST_n:
    case RVAL_n: return {real_eff()};
    case IDENT_n: return {ident_type(en, e->name())};
    case PRE_n:
    case CURRENT_n:
      // One type exactly, so a tuple cannot be delayed or sampled as a whole.
      if (l.size() != 1) bad_types();
      return l;
    case NOT_n:
      if (!is(l, {bool_eff()})) bad_types();
      return l;
    case UMINUS_n: return numeric(l, 1, nullptr);
    case REAL_n:
      if (!is(l, {int_eff()})) bad_types();
      return {real_eff()};
    case INT_n:
      // Accepts any machine integer or a real; a plain int is refused, as there is nothing to
      // convert.
      if (l.size() == 1 && l[0]->kind == MachineEff) return {int_eff()};
      if (!is(l, {real_eff()})) bad_types();
      return {int_eff()};
    case INT8_n:
    case INT16_n:
    case INT32_n:
    case INT64_n:
    case UINT8_n:
    case UINT16_n:
    case UINT32_n:
    case UINT64_n:
      // Converts from int or from any machine integer, but not from real, which has to go through
      // INT_n first.
      if (l.size() != 1 || !(l[0]->kind == IntEff || l[0]->kind == MachineEff)) bad_types();
      return {machine_eff(conversion_type(e->nat))};
    case ARROW_n: return two_equal(l, nullptr);
    case AND_n:
    case OR_n:
    case XOR_n:
    case IMPL_n:
      if (!is(l, {bool_eff(), bool_eff()})) bad_types();
      return {bool_eff()};
    case EQUAL_n:
    case NEQ_n: return two_equal(l, bool_eff());
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n: return numeric(l, 2, bool_eff());
    case DIV_n:
    case MOD_n:
      // Integers only, unlike SLASH_n, which also takes two reals.
      if (l.size() == 2 && l[0]->kind == MachineEff && same_type(l[0], l[1])) return {l[0]};
      if (!is(l, {int_eff(), int_eff()})) bad_types();
      return {int_eff()};
    case MINUS_n:
    case PLUS_n:
    case SLASH_n:
    case TIMES_n: return numeric(l, 2, nullptr);
    case IF_n:
      if (l.size() != 3 || !same_type(l[0], bool_eff())) bad_types();
      return two_equal(type_list{l[1], l[2]}, nullptr);
    case DIESE_n:
      if (l.empty()) bad_types();
      for (type_eff t : l)
        if (!same_type(t, bool_eff())) bad_types();
      return {bool_eff()};
    // Tuples are flat in their types: ((a, b), c) has the same type list as (a, b, c).
    case TUPLE_n: return l;
    case CALL_n: return call_type(en, e, l);
    case WHEN_n:
    case FIELD_n:
    case PROJ_n:
    case STRUCT_n: break;
  }
  throw Errors::Internal_error("Typing.exp_type", "operator not implemented");
}

}  // namespace

// A node with a few operands that are all leaves is typed again each time:
// that costs no more than a lookup of a remembered type.
static bool worth_remembering(const val_exp* e) {
  // "a + b" is typed again each time, while "(a + b) * c" is remembered because its first operand
  // has operands of its own.
  if (e->nops > 3) return true;
  for (const val_exp* op : e->ops())
    if (op->nops) return true;
  return false;
}

type_list exp_type(const env& en, const val_exp* e) {
  Stack::check();
  if (e->nops == 0) return apply_rule(en, e, {});
  const bool remember = worth_remembering(e);
  if (remember) {
    // The memo is keyed by the node's address and belongs to one environment, since the same
    // expression can have other types under other declarations.
    if (const type_list* known = en.memo.find(e)) return *known;
  }
  type_list l;
  for (const val_exp* op : e->ops()) {
    type_list t = exp_type(en, op);
    l.insert(l.end(), t.begin(), t.end());
  }
  type_list result = apply_rule(en, e, l);
  // Stored only once the rule has succeeded, so an expression that fails is evaluated again and
  // raises its error each time.
  if (remember) en.memo.try_emplace(e, result);
  return result;
}

// ---- Clocks -------------------------------------------------------------------------------

// The operands' clocks are all computed (an undeclared flow anywhere is
// reported first), then the kind's rule checks them.
clock exp_clock(const env& en, const val_exp* e) {
  // Literals are on the base clock, so an operator that joins one directly with a flow on another
  // clock fails the same-clock test below.
  Stack::check();
  switch (e->nat) {
    case TRUE_n:
    case FALSE_n:
    case ICONST_n:
    case RCONST_n:
    case IVAL_n:
    case RVAL_n: return base_clock();
    case IDENT_n: return ident_clock(en, e->name());
    default: break;
  }
  clock first;
  bool same = true;
  // The loop does not stop at the first mismatch, so that every operand is visited before a clock
  // error can be raised.
  for (std::size_t i = 0; i < e->nops; i++) {
    clock c = exp_clock(en, e->op(i));
    if (i == 0)
      first = c;
    else
      same = same && c == first;
  }
  // Both operands must share a clock, and the result is on the second one: with x and c on the
  // base clock, "x when c" is on c.
  if (e->nat == WHEN_n) {
    if (e->nops != 2) throw Errors::Global_error("exp_clock : unexpected case in WHEN_n");
    if (!same) throw Clock_error("operands not on same clock");
    if (e->op(1)->nat != IDENT_n) throw Clock_error("snd operand of when must be a var");
    return on_clock(e->op(1)->name());
  }
  // Goes one step back up: if y is on c and c is on the base clock, "current y" is on the base
  // clock. A clock holds just the name of its variable, so the enclosing clock is looked up
  // through that flow.
  if (e->nat == CURRENT_n) {
    if (e->nops != 1 || first.is_base())
      throw Errors::Global_error("exp_clock : unexpected case in CURRENT_n");
    return ident_clock(en, first.on);
  }
  // A call without operands ends up here, as it has nothing to take a clock from. For other calls
  // the result is on the common clock of the operands.
  if (e->nops == 0) throw Errors::Global_error("exp_clock : unexpected case");
  if (!same) throw Clock_error("operands not on same clock");
  return first;
}

}  // namespace XecTyping
