// InlineCheck: the simulator's typing rules over -inline's result. See
// InlineCheck.h.
//
// Types are small numbers (unknown, bool, int, real, then the abstract
// types and the tuples met, by their text), so an expression is checked on
// an explicit stack of plain values: expressions a million levels deep are
// checked like any other.
#include "InlineCheck.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Errors.h"
#include "XecDump.h"

namespace InlineCheck {

using namespace XecAst;

namespace {

// These numbers index names and members, so their order must match the first four entries there.
// Unknown being 0 also lets it serve as "no value given": same_operands reads it as "result type
// is the operands'", builtin as "no second argument".
enum : int { Unknown, Bool, Int, Real };

// What is known of a checked expression.
struct typed {
  int type;
  bool literal;   // int, made of integer literals through -, if branches and ->
  bool constant;  // no variable in it
};

// The constructor numbers the types of the declarations, then run checks the body against them and
// throws at the first error. It keeps a reference to the expansion, which must outlive it.
class checker {
 public:
  explicit checker(const Inline::expanded& x);
  void run();

 private:
  const Inline::expanded& x;
  // Indexed by type number, in step with members: named appends to both, and nothing is removed,
  // so a number stays valid for the life of the checker.
  std::vector<std::string> names{"?", "bool", "int", "real"};
  // An empty list is what marks a type as not a tuple, which is how is_tuple decides.
  std::vector<std::vector<int>> members{{}, {}, {}, {}};  // of tuples
  std::unordered_map<std::string, int> by_name;
  flat_map<sym, int> flows;
  sym_map<std::vector<int>> results;  // of each function
  flat_map<sym, sym> clocks;          // of each flow declared on a clock
  const sym base{"true"};
  // Read by fail. It stays 0 while run checks the declarations' clocks, so those errors show "?"
  // as their line.
  int line = 0;

  int named(const std::string& name);
  int tuple(const std::vector<int>& types);
  int of(const type_exp& t);
  bool is_number(int t) const { return t == Int || t == Real; }
  bool is_tuple(int t) const { return !members[static_cast<std::size_t>(t)].empty(); }
  const std::string& name(int t) const { return names[static_cast<std::size_t>(t)]; }

  [[noreturn]] void fail(const std::string& what) const;
  typed check(const val_exp* root);
  typed leaf(const val_exp* e);
  typed combine(const val_exp* e, typed* ops);
  void need(const val_exp* e, typed* ops, std::size_t k, int t);
  typed same_operands(const val_exp* e, typed* ops, bool numbers_only, int result);
  static void unify(typed* ops, std::size_t a, std::size_t b);
  static const char* op_name(exp_nature nat);
  void check_equation(const Inline::body_item& item);
  void builtin(const val_exp* e, const typed* ops, int result);
  sym declared_clock(sym flow) const;
  sym clock_of(const val_exp* e) const;
};

// A constant declared without a type gets no entry in flows, so leaf reports it as Unknown. A flow
// without a clock gets no entry in clocks, which declared_clock reads as the base clock.
checker::checker(const Inline::expanded& ex) : x(ex) {
  for (const input& in : x.node.inputs) {
    flows[in.id.name] = of(in.id.type);
    if (in.id.clock) clocks[in.id.name] = *in.id.clock;
  }
  for (const auto* vars : {&x.node.outputs, &x.node.locals})
    for (const typed_clocked_ident& v : *vars) {
      flows[v.name] = of(v.type);
      if (v.clock) clocks[v.name] = *v.clock;
    }
  for (const const_info& c : x.consts)
    if (c.type) flows[c.name] = of(*c.type);
  for (const func_info& f : x.funcs) {
    // The reference stays valid through the loop because of() may add type names but never touches
    // results.
    std::vector<int>& r = results[f.name];
    for (const typed_ident& out : f.outputs) r.push_back(of(out.type));
  }
}

// Gives each distinct text one number, so that two types are the same exactly when their numbers
// are equal.
int checker::named(const std::string& text) {
  auto found = by_name.find(text);
  if (found != by_name.end()) return found->second;
  names.push_back(text);
  members.emplace_back();
  int t = static_cast<int>(names.size() - 1);
  by_name.emplace(text, t);
  return t;
}

// Tuples are numbered by their text: an int and a bool always give "(int, bool)" and so the same
// number. The argument must not refer into members, since named can grow that vector and move its
// elements.
int checker::tuple(const std::vector<int>& types) {
  std::string text = "(";
  for (std::size_t i = 0; i < types.size(); i++) text += (i ? ", " : "") + name(types[i]);
  text += ")";
  int t = named(text);
  members[static_cast<std::size_t>(t)] = types;
  return t;
}

int checker::of(const type_exp& t) {
  switch (t.kind) {
    case BoolType: return Bool;
    case IntType: return Int;
    case RealType: return Real;
    // The machine integers the expansion keeps are those the simulator's
    // int holds (narrower ones wrapped into it).
    case Int8Type:
    case Int16Type:
    case Int32Type:
    case Int64Type:
    case Uint8Type:
    case Uint16Type:
    case Uint32Type:
    case Uint64Type: return Int;
    case TypeId: break;
    default: break;  // a machine integer type: -inline has written it as int
  }
  // Reached by an abstract type, which is known by its name alone: two uses of one name compare
  // equal, and two names never do.
  return named(t.id.str());
}

void checker::fail(const std::string& what) const {
  throw Errors::Global_error("type error (line " + (line ? std::to_string(line) : "?") +
                             "): " + what);
}

const char* checker::op_name(exp_nature nat) {
  switch (nat) {
    case PRE_n: return "pre";
    case CURRENT_n: return "current";
    case NOT_n: return "not";
    case UMINUS_n: return "-";
    case IF_n: return "if";
    case REAL_n: return "real";
    case INT_n: return "int";
    case DIESE_n: return "#";
    case TUPLE_n: return "tuple";
    default: {
      const char* infix = XecDump::infix_text(nat);
      return infix ? infix : "?";
    }
  }
}

// Called by check for nodes without operands, and by combine for the declared result type of a
// call. An identifier counts as neither literal nor constant, even when it names a declared
// constant, so it never stands for a real.
typed checker::leaf(const val_exp* e) {
  switch (e->nat) {
    case TRUE_n:
    case FALSE_n: return {Bool, false, true};
    case ICONST_n:
    case IVAL_n: return {Int, true, true};
    case RCONST_n:
    case RVAL_n: return {Real, false, true};
    case IDENT_n: {
      const int* t = flows.find(e->name());
      return {t ? *t : Unknown, false, false};
    }
    case CALL_n: {
      auto found = results.find(e->name());
      // The Unknown result matches no entry of builtin's table, so a call with arguments to such a
      // function is refused there.
      if (found == results.end() || found->second.empty()) return {Unknown, false, false};
      const std::vector<int>& r = found->second;
      return {r.size() == 1 ? r[0] : tuple(r), false, false};
    }
    default: return {Unknown, false, false};
  }
}

// Post-order on an explicit stack; returns the result of root.
typed checker::check(const val_exp* root) {
  struct frame {
    const val_exp* e;
    std::size_t next;
  };
  // Each frame holds a node and the index of its next operand to visit. For x + y * 2 with ints,
  // done grows to x, y, 2, shrinks to x and the product, and ends as the one sum.
  std::vector<frame> stack{{root, 0}};
  std::vector<typed> done;
  while (!stack.empty()) {
    frame& f = stack.back();
    const val_exp* e = f.e;
    if (e->nops == 0) {
      done.push_back(leaf(e));
      stack.pop_back();
    } else if (f.next < e->nops) {
      // f.next is advanced before push_back runs, which matters because the push may move the
      // frames and leave f dangling.
      stack.push_back({e->op(f.next++), 0});
    } else {
      // The operands' results are the last nops entries of done, in operand order. combine may
      // overwrite them, as unify does, because they are dropped right after.
      std::size_t base = done.size() - e->nops;
      typed t = combine(e, &done[base]);
      done.resize(base);
      done.push_back(t);
      stack.pop_back();
    }
  }
  return done.back();
}

// Operands a and b, when one is real and the other an integer literal
// expression: the literal stands for a real.
void checker::unify(typed* ops, std::size_t a, std::size_t b) {
  // At most one side changes: a literal has type int, so both cannot qualify, and the rewritten
  // one is no longer a literal. In 1 + 2.5 the first operand becomes real and the pair then
  // compares equal.
  for (std::size_t k : {a, b}) {
    std::size_t other = k == a ? b : a;
    if (ops[k].literal && ops[other].type == Real) ops[k] = {Real, false, ops[k].constant};
  }
}

// Requires operand k to have exactly type t. No literal is converted here, and the wording follows
// the operator: for 'if' only the condition is tested this way.
void checker::need(const val_exp* e, typed* ops, std::size_t k, int t) {
  if (ops[k].type == t) return;
  if (e->nat == IF_n)
    fail("condition of 'if' is " + name(ops[k].type) + ", " + name(t) + " expected");
  if (e->nops == 1)
    fail(std::string("operand of '") + op_name(e->nat) + "' is " + name(ops[k].type) + ", " +
         name(t) + " expected");
  fail("operand " + std::to_string(k + 1) + " of '" + op_name(e->nat) + "' is " +
       name(ops[k].type) + ", " + name(t) + " expected");
}

typed checker::same_operands(const val_exp* e, typed* ops, bool numbers_only, int result) {
  unify(ops, 0, 1);
  int a = ops[0].type, b = ops[1].type;
  // Equal numbers are not enough: two Unknown operands, or two tuples of the same type, are
  // refused as well. Values of one abstract type pass for = and <>, but not where numbers_only is
  // set.
  bool is_named = a != Unknown && b != Unknown && !is_tuple(a) && !is_tuple(b);
  std::string both =
      std::string("operands of '") + op_name(e->nat) + "' are " + name(a) + " and " + name(b);
  if (a != b || !is_named || (numbers_only && !is_number(a))) {
    if (numbers_only && a == b && is_named) fail(both + ", int or real expected");
    fail(both);
  }
  // The result is never a literal, so 1 + 2 stays an int and adding it to a real is refused,
  // although 1 alone would be accepted.
  return {result ? result : a, false, ops[0].constant && ops[1].constant};
}

typed checker::combine(const val_exp* e, typed* ops) {
  switch (e->nat) {
    case NOT_n: need(e, ops, 0, Bool); return {Bool, false, ops[0].constant};
    case UMINUS_n:
      if (!is_number(ops[0].type))
        fail("operand of '-' is " + name(ops[0].type) + ", int or real expected");
      // Returning the operand's entry unchanged keeps its literal mark, so -1 can still stand for
      // a real.
      return ops[0];
    case PRE_n:
    case CURRENT_n: return {ops[0].type, false, ops[0].constant};
    case REAL_n: need(e, ops, 0, Int); return {Real, false, ops[0].constant};
    case INT_n: need(e, ops, 0, Real); return {Int, false, ops[0].constant};
    case ARROW_n:
      // Must come before the comparison, so that 0 -> 1.5 is real. When both sides are literals,
      // as in 0 -> 1, the result stays a literal and can still become real further up.
      unify(ops, 0, 1);
      if (ops[0].type != ops[1].type)
        fail("operands of '->' are " + name(ops[0].type) + " and " + name(ops[1].type));
      return {ops[0].type, ops[0].literal && ops[1].literal, ops[0].constant && ops[1].constant};
    case WHEN_n: {
      if (ops[1].type != Bool) fail("clock of 'when' is " + name(ops[1].type) + ", bool expected");
      const val_exp* c = e->op(1);
      // The clocks are compared only when the sampling clock is a plain name and the operand has a
      // variable in it. A constant has no clock of its own to disagree, so 1 when c is accepted
      // whatever clock c is on.
      if (c->nat == IDENT_n && !ops[0].constant) {
        // With c on the base clock, x when c needs x on the base clock too. In (x when c) when d
        // the inner flow is on c, so d must be declared on c.
        sym flow_clock = clock_of(e->op(0)), c_clock = declared_clock(c->name());
        if (!(flow_clock == c_clock))
          fail("'when' samples a flow on clock '" + flow_clock.str() + "' by '" + c->name().str() +
               "', which is on clock '" + c_clock.str() + "'");
      }
      // A sampled constant is on a clock from here on, so it loses both marks: a further when
      // compares its clock, and 1 when c no longer stands for a real.
      return {ops[0].type, false, false};
    }
    case AND_n:
    case OR_n:
    case XOR_n:
    case IMPL_n:
      need(e, ops, 0, Bool);
      need(e, ops, 1, Bool);
      return {Bool, false, ops[0].constant && ops[1].constant};
    case EQUAL_n:
    case NEQ_n: return same_operands(e, ops, false, Bool);
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n: return same_operands(e, ops, true, Bool);
    case PLUS_n:
    case MINUS_n:
    case TIMES_n:
    case SLASH_n: return same_operands(e, ops, true, Unknown);
    case DIV_n:
    case MOD_n:
      if (ops[0].type != Int || ops[1].type != Int)
        fail(std::string("operands of '") + op_name(e->nat) + "' are " + name(ops[0].type) +
             " and " + name(ops[1].type) + ", int and int expected");
      return {Int, false, ops[0].constant && ops[1].constant};
    case IF_n:
      need(e, ops, 0, Bool);
      // Only the branches are unified, operands 1 and 2. The condition has already been required
      // to be bool.
      unify(ops, 1, 2);
      if (ops[1].type != ops[2].type)
        fail("branches of 'if' are " + name(ops[1].type) + " and " + name(ops[2].type));
      return {ops[1].type, ops[1].literal && ops[2].literal,
              ops[0].constant && ops[1].constant && ops[2].constant};
    case DIESE_n: {
      bool constant = true;
      for (std::size_t k = 0; k < e->nops; k++) {
        need(e, ops, k, Bool);
        constant = constant && ops[k].constant;
      }
      return {Bool, false, constant};
    }
    case TUPLE_n: {
      std::vector<int> types;
      bool constant = true;
      for (std::size_t k = 0; k < e->nops; k++) {
        // Tuples never nest, and this is what lets builtin flatten its arguments by a single
        // level.
        if (ops[k].type == Unknown || is_tuple(ops[k].type))
          fail("member " + std::to_string(k + 1) + " of a tuple is " + name(ops[k].type));
        types.push_back(ops[k].type);
        constant = constant && ops[k].constant;
      }
      return {tuple(types), false, constant};
    }
    case CALL_n: {
      // ops[0] exists here, since check sends a call without operands straight to leaf.
      typed t = leaf(e);
      builtin(e, ops, t.type);
      t.constant = ops[0].constant;
      return t;
    }
    default: return {Unknown, false, false};
  }
}

sym checker::declared_clock(sym flow) const {
  const sym* c = clocks.find(flow);
  return c ? *c : base;
}

// The clock of e as the simulator reads it off e: that of its first
// operand down to a flow, a `when` or a `current`.
sym checker::clock_of(const val_exp* e) const {
  for (;;) {
    switch (e->nat) {
      case IDENT_n: return declared_clock(e->name());
      case WHEN_n: return e->op(1)->nat == IDENT_n ? e->op(1)->name() : base;
      // current moves a flow up to the clock of its own clock: if e is on c and c is declared on
      // d, current e is on d. On the base clock it stays there.
      case CURRENT_n: return declared_clock(clock_of(e->op(0)));
      default: break;
    }
    // A bare literal ends the descent on the base clock. In (1 when c) + x the first operand gives
    // c, which is why the constants of a clocked instance are written with their when.
    if (e->nops == 0) return base;
    e = e->op(0);
  }
}

// A call of a function the simulator has: one of its built-in functions,
// with their argument and result types.
void checker::builtin(const val_exp* e, const typed* ops, int result) {
  struct known {
    const char* name;
    int arg, arg2, result;  // arg2: Unknown for one argument
  };
  static const known functions[] = {
      {"real2int", Real, Unknown, Int},     {"int2real", Int, Unknown, Real},
      {"cos", Real, Unknown, Real},         {"sin", Real, Unknown, Real},
      {"tan", Real, Unknown, Real},         {"acos", Real, Unknown, Real},
      {"asin", Real, Unknown, Real},        {"atan", Real, Unknown, Real},
      {"cosh", Real, Unknown, Real},        {"sinh", Real, Unknown, Real},
      {"tanh", Real, Unknown, Real},        {"exp", Real, Unknown, Real},
      {"log", Real, Unknown, Real},         {"log10", Real, Unknown, Real},
      {"sqrt", Real, Unknown, Real},        {"fabs", Real, Unknown, Real},
      {"ceil", Real, Unknown, Real},        {"floor", Real, Unknown, Real},
      {"random_bool", Bool, Unknown, Bool}, {"random_int", Int, Int, Int},
  };
  // Tuple arguments are spread out, so random_int is matched the same way whether its two ints
  // come as two operands or as one tuple.
  std::vector<int> args;
  for (std::size_t k = 0; k < e->nops; k++) {
    int t = ops[k].type;
    if (is_tuple(t))
      for (int m : members[static_cast<std::size_t>(t)]) args.push_back(m);
    else
      args.push_back(t);
  }
  for (const known& f : functions) {
    // The declared result must match the table too, so a sqrt declared to return an int is
    // refused. Arguments are compared without unify, so sqrt(4) is refused and sqrt(4.0) accepted.
    if (e->name().str() != f.name || result != f.result) continue;
    std::size_t n = f.arg2 == Unknown ? 1 : 2;
    if (args.size() != n) continue;
    if (args[0] != f.arg) continue;
    if (n == 2 && args[1] != f.arg2) continue;
    return;
  }
  std::string list;
  for (const known& f : functions) list += (list.empty() ? "" : ", ") + std::string(f.name);
  fail("function " + e->name().str() + " is not one the simulator has (" + list +
       ", with their types)");
}

void checker::check_equation(const Inline::body_item& item) {
  typed t = check(item.exp);
  if (item.lefts.size() == 1) {
    const int* declared = flows.find(item.lefts[0]);
    if (!declared || t.type == *declared) return;
    // The variable plays the part of the other operand in unify: r = 0 -> 1 is accepted for a real
    // r, while r = 1 + 2 is not.
    if (t.literal && *declared == Real) return;
    const std::string& d = name(*declared);
    fail(name(t.type) + " expression for " + (std::strchr("aeiou", d[0]) ? "an " : "a ") + d +
         " variable");
  }
  const std::size_t n = item.lefts.size();
  if (!is_tuple(t.type) || members[static_cast<std::size_t>(t.type)].size() != n)
    fail(name(t.type) + " expression for " + std::to_string(n) + " variables");
  // Members carry no literal mark, so each type must match exactly: (1, 2.0) for two real
  // variables fails on member 1.
  for (std::size_t k = 0; k < n; k++) {
    int member = members[static_cast<std::size_t>(t.type)][k];
    const int* declared = flows.find(item.lefts[k]);
    if (declared && *declared != member)
      fail("member " + std::to_string(k + 1) + " is " + name(member) + ", but '" +
           item.lefts[k].str() + "' is " + name(*declared));
  }
}

void checker::run() {
  // A clock that is not in flows passes here; only one whose type is known and is not bool is
  // refused.
  auto clock_of = [&](const typed_clocked_ident& v) {
    if (!v.clock) return;
    const int* t = flows.find(*v.clock);
    if (t && *t != Bool) fail("clock '" + v.clock->str() + "' is " + name(*t) + ", bool expected");
  };
  for (const input& in : x.node.inputs) clock_of(in.id);
  for (const auto* vars : {&x.node.outputs, &x.node.locals})
    for (const typed_clocked_ident& v : *vars) clock_of(v);
  for (const Inline::body_item& item : x.body) {
    // Set before the item is checked, because fail takes the line from here.
    line = item.line;
    switch (item.kind) {
      case Inline::body_item::Comment: break;
      case Inline::body_item::Assert: check(item.exp); break;
      case Inline::body_item::Equation: check_equation(item); break;
    }
  }
}

}  // namespace

void check_types(const Inline::expanded& x) { checker(x).run(); }

}  // namespace InlineCheck
