// Type check of a network read from ec text (see net_check.h).
//
// Each right-hand side is walked bottom-up on an explicit stack; a node is
// combined once the results of its operands are on the result stack. The
// parser makes one node per occurrence (only leaves are shared), so an
// operand slot can be rewritten in place when its literal is read as a real.
#include "network/net_check.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "support/errors.h"

namespace {

// What the check knows of a checked expression.
struct Typed {
  EcType* type;
  bool literal;   // int, made of integer literals through -, if branches and ->
  bool constant;  // no variable in it
};

class Checker {
 public:
  Checker(Net* n, const CheckSource& s) : net(n), source(s) {}
  void run();

 private:
  Net* net;
  const CheckSource& source;
  // What is being checked, put in words only for a message ("the equation
  // of 'y' (line 4)"): most programs have no type error.
  enum { DECLARATION, EQUATION, TUPLE, ASSERTION } where_kind = EQUATION;
  int where_index = 0;  // the symbol, the tuple's index or the assertion's
  int where_line = 0;
  struct Frame {
    Exp* e;
    int next;
  };
  std::vector<Frame> stack;  // of check, kept from one root to the next
  std::vector<Typed> results;

  void set_where(decltype(where_kind) kind, int index, int line) {
    where_kind = kind;
    where_index = index;
    where_line = line;
  }
  std::string where();

  [[noreturn]] void fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  std::string name(EcType* t);
  const char* op_name(Exp* e);
  bool is_number(EcType* t) { return t == net->int_type || t == net->real_type; }

  Typed check(Exp* root);
  Typed leaf(Exp* e);
  Typed combine(Exp* e, Typed* ops);
  void make_real(Exp** slot);
  void unify(Exp* e, int a, int b, Typed* ops);
  void need(Exp* e, Typed* ops, int k, EcType* t);
  Typed same_operands(Exp* e, Typed* ops, bool numbers_only, EcType* result);
  Typed when(Exp* e, Typed* ops);

  void check_declarations();
  void check_equation(int var, int line);
  void check_tuple(int index);
  void check_assertion(int k, int sym, int line);
};

void Checker::fail(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string what = vformat(fmt, args);
  va_end(args);
  Error("type error in %s: %s", where().c_str(), what.c_str());
}

std::string Checker::where() {
  switch (where_kind) {
    case DECLARATION:
      return format("the declaration of '%s' (line %d)", net->symbol(where_index), where_line);
    case EQUATION:
      return format("the equation of '%s' (line %d)", net->symbol(where_index), where_line);
    case TUPLE: {
      std::string vars;
      int n = 0;
      for (IntList* v = source.tuples[static_cast<size_t>(where_index)].vars; v; v = v->next, n++) {
        if (n) vars += ", ";
        vars += net->symbol(v->value);
      }
      return format("the equation of '%s' (line %d)", vars.c_str(), where_line);
    }
    case ASSERTION: return format("assertion %d (line %d)", where_index + 1, where_line);
  }
  return "";
}

std::string Checker::name(EcType* t) {
  if (!t) return "?";
  if (!t->is_tuple) return net->symbol(t->name);
  std::string text = "(";
  for (IntList* m = t->members; m; m = m->next) {
    if (m != t->members) text += ", ";
    text += net->symbol(m->value);
  }
  return text + ")";
}

const char* Checker::op_name(Exp* e) {
  switch (e->nature) {
    case IF_n: return "if";
    case TUPLE_n: return "tuple";
    default: return opkey(e->nature);
  }
}

// ---------------------------------------------------------------- expressions

Typed Checker::leaf(Exp* e) {
  bool literal = false;
  if (e->nature == CONST_n) {
    IdentInfo* info = net->get_ident_info(e->ident);
    literal = info && info->mode == INT_CONST_m;
  }
  return {e->type, literal, e->nature == CONST_n};
}

// Post-order on an explicit stack; returns the result of root.
Typed Checker::check(Exp* root) {
  stack.assign(1, {root, 0});
  results.clear();
  while (!stack.empty()) {
    Frame& f = stack.back();
    Exp* e = f.e;
    if (e->nb_args == 0) {
      results.push_back(leaf(e));
      stack.pop_back();
    } else if (f.next < e->nb_args) {
      stack.push_back({e->args[f.next++], 0});
    } else {
      size_t base = results.size() - static_cast<size_t>(e->nb_args);
      Typed t = combine(e, &results[base]);
      results.resize(base);
      results.push_back(t);
      stack.pop_back();
    }
  }
  return results.back();
}

// Rewrites the literal expression in *slot as a real: each integer literal
// leaf under -, if branches and -> becomes a call of int2real on it.
void Checker::make_real(Exp** slot) {
  std::vector<Exp**> todo{slot};
  while (!todo.empty()) {
    Exp** s = todo.back();
    todo.pop_back();
    Exp* e = *s;
    switch (e->nature) {
      case CONST_n:
        *s = source.to_real(e);
        (*s)->type = net->real_type;
        (*s)->clock = EXP_CLOCK_FREE;  // a constant still, on the clock of its place
        break;
      case UMINUS_n: todo.push_back(&e->args[0]); break;
      case IF_n:
        todo.push_back(&e->args[1]);
        todo.push_back(&e->args[2]);
        break;
      case ARROW_n:
        todo.push_back(&e->args[0]);
        todo.push_back(&e->args[1]);
        break;
      default: break;
    }
  }
}

// Operands a and b of e, when one is real and the other an integer literal
// expression: the literal becomes real.
void Checker::unify(Exp* e, int a, int b, Typed* ops) {
  for (int k : {a, b}) {
    int other = k == a ? b : a;
    if (ops[k].literal && ops[other].type == net->real_type) {
      make_real(&e->args[k]);
      ops[k] = {net->real_type, false, ops[k].constant};
    }
  }
}

void Checker::need(Exp* e, Typed* ops, int k, EcType* t) {
  if (ops[k].type == t) return;
  if (e->nature == IF_n)
    fail("condition of 'if' is %s, %s expected", name(ops[k].type).c_str(), name(t).c_str());
  if (e->nb_args == 1)
    fail("operand of '%s' is %s, %s expected", op_name(e), name(ops[k].type).c_str(),
         name(t).c_str());
  fail("operand %d of '%s' is %s, %s expected", k + 1, op_name(e), name(ops[k].type).c_str(),
       name(t).c_str());
}

// Two operands of one named type (numbers_only: int or real), after the
// literal rule; the result type is result, or the operands' type when null.
Typed Checker::same_operands(Exp* e, Typed* ops, bool numbers_only, EcType* result) {
  unify(e, 0, 1, ops);
  EcType* a = ops[0].type;
  EcType* b = ops[1].type;
  bool named = a && b && !a->is_tuple && !b->is_tuple;
  if (a != b || !named || (numbers_only && !is_number(a))) {
    if (numbers_only && a == b && named)
      fail("operands of '%s' are %s and %s, int or real expected", op_name(e), name(a).c_str(),
           name(b).c_str());
    fail("operands of '%s' are %s and %s", op_name(e), name(a).c_str(), name(b).c_str());
  }
  return {result ? result : a, false, ops[0].constant && ops[1].constant};
}

// x when c: c is a bool on the clock of x (any clock for a constant x).
Typed Checker::when(Exp* e, Typed* ops) {
  Exp* c = e->args[1];
  if (ops[1].type != net->bool_type)
    fail("clock of 'when' is %s, bool expected", name(ops[1].type).c_str());
  if (c->ident && !ops[0].constant) {
    int flow_clock = net->clock(e->args[0]);
    int c_clock = net->clock(c);
    if (flow_clock != c_clock)
      fail("'when' samples a flow on clock '%s' by '%s', which is on clock '%s'",
           net->symbol(flow_clock), net->symbol(c->ident), net->symbol(c_clock));
  }
  return {ops[0].type, false, false};
}

Typed Checker::combine(Exp* e, Typed* ops) {
  EcType* b = net->bool_type;
  switch (e->nature) {
    case NOT_n: need(e, ops, 0, b); return {b, false, ops[0].constant};
    case UMINUS_n:
      if (!is_number(ops[0].type))
        fail("operand of '-' is %s, int or real expected", name(ops[0].type).c_str());
      return ops[0];
    case PRE_n:
    case CURRENT_n: return {ops[0].type, false, ops[0].constant};
    case ARROW_n: {
      unify(e, 0, 1, ops);
      if (ops[0].type != ops[1].type)
        fail("operands of '->' are %s and %s", name(ops[0].type).c_str(),
             name(ops[1].type).c_str());
      bool literal = ops[0].literal && ops[1].literal;
      return {ops[0].type, literal, ops[0].constant && ops[1].constant};
    }
    case WHEN_n: return when(e, ops);
    case AND_n:
    case OR_n:
    case XOR_n:
    case IMPL_n:
      need(e, ops, 0, b);
      need(e, ops, 1, b);
      return {b, false, ops[0].constant && ops[1].constant};
    case EQUAL_n:
    case NEQ_n: return same_operands(e, ops, false, b);
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n: return same_operands(e, ops, true, b);
    case PLUS_n:
    case MINUS_n:
    case TIMES_n:
    case SLASH_n:
    case POWER_n: return same_operands(e, ops, true, nullptr);
    case DIV_n:
    case MOD_n:
      if (ops[0].type != net->int_type || ops[1].type != net->int_type)
        fail("operands of '%s' are %s and %s, int and int expected", op_name(e),
             name(ops[0].type).c_str(), name(ops[1].type).c_str());
      return {net->int_type, false, ops[0].constant && ops[1].constant};
    case IF_n: {
      need(e, ops, 0, b);
      unify(e, 1, 2, ops);
      if (ops[1].type != ops[2].type)
        fail("branches of 'if' are %s and %s", name(ops[1].type).c_str(),
             name(ops[2].type).c_str());
      bool literal = ops[1].literal && ops[2].literal;
      return {ops[1].type, literal, ops[0].constant && ops[1].constant && ops[2].constant};
    }
    case NOR_n:
    case DIESE_n:
    case EXACTONE: {
      bool constant = true;
      for (int k = 0; k < e->nb_args; k++) {
        need(e, ops, k, b);
        constant = constant && ops[k].constant;
      }
      return {b, false, constant};
    }
    case TUPLE_n: {
      std::vector<int> names(static_cast<size_t>(e->nb_args));
      bool constant = true;
      for (int k = 0; k < e->nb_args; k++) {
        if (!ops[k].type || ops[k].type->is_tuple)
          fail("member %d of a tuple is %s", k + 1, name(ops[k].type).c_str());
        names[static_cast<size_t>(k)] = ops[k].type->name;
        constant = constant && ops[k].constant;
      }
      return {net->define_type(names.data(), e->nb_args), false, constant};
    }
    case CALL_n: {
      // The arguments are the engine's to judge (built-in functions only).
      FuncInfo* f = net->get_func_info(e->index);
      return {f ? f->out_type : nullptr, false, ops[0].constant};
    }
    default: return {e->type, false, false};
  }
}

// ---------------------------------------------------------------- roots

void Checker::check_declarations() {
  for (IntList* list : {net->inputs, net->outputs, net->locals}) {
    for (IntList* l = list; l; l = l->next) {
      IdentInfo* info = net->get_ident_info(l->value);
      if (!info || info->clock == net->base_clock) continue;
      IdentInfo* c = net->get_ident_info(info->clock);
      if (!c || c->type == net->bool_type) continue;  // undeclared: the normaliser says so
      set_where(DECLARATION, l->value, CheckSource::line_of(source.declaration_line, l->value));
      fail("clock '%s' is %s, bool expected", net->symbol(info->clock), name(c->type).c_str());
    }
  }
}

void Checker::check_equation(int var, int line) {
  IdentInfo* info = net->get_ident_info(var);
  if (!info || !info->definition || (info->datum.list && info->definition->nature == PROJ_n))
    return;
  set_where(EQUATION, var, line);
  Typed t = check(info->definition);
  if (t.type == info->type) return;
  if (t.literal && info->type == net->real_type) {
    make_real(&info->definition);
    info->definition->type = info->type;
    info->definition->clock = info->clock;
    return;
  }
  std::string declared = name(info->type);
  const char* article = strchr("aeiou", declared[0]) ? "an" : "a";
  fail("%s expression for %s %s variable", name(t.type).c_str(), article, declared.c_str());
}

void Checker::check_tuple(int index) {
  const CheckSource::Tuple& tuple = source.tuples[static_cast<size_t>(index)];
  int n = 0;
  for (IntList* v = tuple.vars; v; v = v->next) n++;
  set_where(TUPLE, index, tuple.line);
  Typed t = check(tuple.e);
  if (!t.type || !t.type->is_tuple || t.type->nb_members() != n)
    fail("%s expression for %d variables", name(t.type).c_str(), n);
  int k = 1;
  for (IntList* v = tuple.vars; v; v = v->next, k++) {
    IdentInfo* info = net->get_ident_info(v->value);
    if (info && info->type && !info->type->is_tuple && info->type->name != t.type->member(k))
      fail("member %d is %s, but '%s' is %s", k, net->symbol(t.type->member(k)),
           net->symbol(v->value), name(info->type).c_str());
  }
}

// A non-boolean assertion is left to the engine, which has its own message.
void Checker::check_assertion(int k, int sym, int line) {
  IdentInfo* info = net->get_ident_info(sym);
  if (!info || !info->definition) return;
  set_where(ASSERTION, k, line);
  check(info->definition);
}

// Declarations, then equations and assertions in source order.
void Checker::run() {
  check_declarations();
  struct Root {
    int line;
    int kind;  // 0 equation, 1 tuple equation, 2 assertion
    int index;
  };
  std::vector<Root> roots;
  for (IntList* list : {net->outputs, net->locals})
    for (IntList* l = list; l; l = l->next) {
      int line = CheckSource::line_of(source.equation_line, l->value);
      if (line) roots.push_back({line, 0, l->value});
    }
  for (size_t i = 0; i < source.tuples.size(); i++)
    roots.push_back({source.tuples[i].line, 1, static_cast<int>(i)});
  int k = 0;
  for (IntList* l = net->assertions; l; l = l->next, k++)
    if (static_cast<size_t>(k) < source.assertion_line.size())
      roots.push_back({source.assertion_line[static_cast<size_t>(k)], 2, k});
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Root& a, const Root& b) { return a.line < b.line; });
  std::vector<int> assertion_syms;
  for (IntList* l = net->assertions; l; l = l->next) assertion_syms.push_back(l->value);
  for (const Root& r : roots) {
    if (r.kind == 0) check_equation(r.index, r.line);
    if (r.kind == 1) check_tuple(r.index);
    if (r.kind == 2) check_assertion(r.index, assertion_syms[static_cast<size_t>(r.index)], r.line);
  }
}

}  // namespace

void check_types(Net* net, const CheckSource& source) { Checker(net, source).run(); }
