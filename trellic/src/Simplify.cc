// Simplify: static simplification of the nodes of a pack. See Simplify.h.
//
// simplify_exp and simplify_var_def share one engine, `run`, a depth-first
// walk over an explicit stack of tasks. An expression task simplifies its
// operands one by one (each a child task), then applies the rule of its
// kind; an identifier with a definition waits for a variable task, which
// simplifies the definition once and records it. A variable met again while
// its own definition is on the stack closes an instantaneous cycle.
#include "Simplify.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Errors.h"
#include "SimpFunc.h"
#include "Verbose.h"
#include "XecDump.h"

namespace Simplify {

using namespace XecAst;
using SimpFunc::exp_id;
using SimpFunc::exp_list;

namespace {

// Variables simplified so far, over every node of the run (progress only).
int simplified_vars = 0;

struct task {
  val_exp* e = nullptr;      // expression task: the unsimplified expression
  uint32_t id = 0;           //   and its structural number
  bool is_var = false;       // variable task:
  ident var;                 //   the variable
  val_exp* def = nullptr;    //   its definition
  val_exp** slot = nullptr;  //   where its result goes
  bool started = false;
  bool waiting_var = false;  // identifier waiting for its definition
  size_t next = 0;           // next operand to simplify
  exp_list done;             // operands simplified so far
};

task exp_task(val_exp* e) {
  task t;
  t.e = e;
  return t;
}

task var_task(ident x, val_exp* def) {
  task t;
  t.is_var = true;
  t.var = x;
  t.def = def;
  return t;
}

// A copy of `e` with other operands, or `e` itself when they are the same.
val_exp* rebuild(val_exp* e, const exp_list& ops) {
  if (std::equal(ops.begin(), ops.end(), e->ops().begin(), e->ops().end())) return e;
  return rebuild_exp(e, ops);
}

// Each step function works on the top task, given whether a child has just
// handed back `result`; it returns true when the task is finished (its
// result in `result`), false after pushing a child.
using task_stack = std::vector<task>;

bool finish(state& st, const task& t, val_exp* r, val_exp*& result) {
  st.exp_results[t.id] = r;
  result = r;
  return true;
}

// A variable's result is looked up once: a null result marks a definition
// being simplified, so meeting it again closes a cycle.
bool step_var(state& st, task_stack& stack, val_exp*& result, bool resumed) {
  task& t = stack.back();
  if (resumed) {
    *t.slot = result;
    return true;
  }
  auto [slot, fresh] = st.var_results.try_emplace(t.var, nullptr);
  if (!fresh) {
    if (!slot->second)
      throw Errors::Global_error("instantaneous dependency cycle through variable " + t.var.str());
    result = slot->second;
    return true;
  }
  Verbose::printf(2, "\rsimp var %4d", ++simplified_vars);
  t.slot = &slot->second;
  stack.push_back(exp_task(t.def));
  return false;
}

// First visit of an expression: a stored result, a leaf, or an identifier
// that needs its variable's definition. Returns false with `pending` set
// when the operands are to be walked.
bool start_exp(state& st, task_stack& stack, val_exp*& result, bool& pending) {
  task& t = stack.back();
  t.started = true;
  pending = false;
  t.id = exp_id(t.e);
  if (val_exp** known = st.exp_results.find(t.id)) {
    result = *known;
    return true;
  }
  switch (t.e->nat) {
    case PRE_n: return finish(st, t, t.e, result);
    case ICONST_n:
      return finish(st, t, SimpFunc::ival_exp(int_of_ecint(t.e->name().str())), result);
    case RCONST_n:
      return finish(st, t, SimpFunc::rval_exp(float_of_ecreal(t.e->name().str())), result);
    case IDENT_n: {
      val_exp** def = st.defs.find(t.e->name());
      if (!def) return finish(st, t, t.e, result);
      t.waiting_var = true;
      stack.push_back(var_task(t.e->name(), *def));
      return false;
    }
    default: pending = true; return false;
  }
}

// Walks the operands left to right; the clock operand of `when` is kept as
// it is. Then applies the kind's rule, or rebuilds the node.
bool step_operands(state& st, task_stack& stack, val_exp*& result) {
  task& t = stack.back();
  exp_span ops = t.e->ops();
  while (t.next < ops.size()) {
    val_exp* op = ops[t.next++];
    if (t.e->nat == WHEN_n && t.next == 2) {
      t.done.push_back(op);
      continue;
    }
    stack.push_back(exp_task(op));
    return false;
  }
  exp_nature nat = t.e->nat;
  val_exp* r = SimpFunc::has_rule(nat) ? SimpFunc::apply_rule(nat, t.done) : rebuild(t.e, t.done);
  return finish(st, t, r, result);
}

bool step_exp(state& st, task_stack& stack, val_exp*& result, bool resumed) {
  task& t = stack.back();
  if (!t.started) {
    bool pending;
    if (start_exp(st, stack, result, pending)) return true;
    if (!pending) return false;
  } else if (t.waiting_var) {
    val_exp* d = result;  // an operand-free definition replaces the identifier
    return finish(st, t, d->nops == 0 ? d : t.e, result);
  } else if (resumed) {
    t.done.push_back(result);
  }
  return step_operands(st, stack, result);
}

val_exp* run(state& st, task first) {
  task_stack stack;
  stack.push_back(std::move(first));
  val_exp* result = nullptr;
  bool resumed = false;
  while (!stack.empty()) {
    bool finished = stack.back().is_var ? step_var(st, stack, result, resumed)
                                        : step_exp(st, stack, result, resumed);
    if (finished) stack.pop_back();
    resumed = finished;
  }
  return result;
}

bool is_free(const state& st, const val_exp* e) {
  return e->nat == IDENT_n && !st.defs.contains(e->name());
}

// Hypotheses from one assertion: `not x` makes x false; `l = r` with l (or
// else r) a variable without definition makes it the other side; any other
// assertion is true.
void treat_assert(state& st, val_exp* a) {
  if (a->nat == NOT_n && a->nops == 1) {
    st.exp_results[exp_id(a->op(0))] = SimpFunc::false_exp();
    return;
  }
  if (a->nat == EQUAL_n && a->nops == 2) {
    val_exp *l = a->op(0), *r = a->op(1);
    if (is_free(st, l)) {
      val_exp* v = simplify_exp(st, r);
      st.exp_results[exp_id(l)] = v;
      return;
    }
    if (is_free(st, r)) {
      val_exp* v = simplify_exp(st, l);
      st.exp_results[exp_id(r)] = v;
      return;
    }
  }
  st.exp_results[exp_id(a)] = SimpFunc::true_exp();
}

equation simplify_equation(state& st, const equation& eq) {
  equation out = eq;
  if (eq.lefts.size() == 1 && eq.lefts[0].kind == LeftId)
    out.rhs = simplify_var_def(st, eq.lefts[0].id);
  else
    out.rhs = simplify_exp(st, eq.rhs);
  return out;
}

}  // namespace

val_exp* simplify_exp(state& st, val_exp* e) { return run(st, exp_task(e)); }

val_exp* simplify_var_def(state& st, ident x) {
  auto known = st.var_results.find(x);
  if (known != st.var_results.end() && known->second) return known->second;
  val_exp** def = st.defs.find(x);
  if (!def) throw Errors::Global_error("no definition for" + x.str());
  return run(st, var_task(x, *def));
}

node_info simplify_node(const pack& p, const node_info& node) {
  state st;
  st.defs = make_def_table(node);
  st.pack = &p;
  st.node = &node;
  for (val_exp* a : node.asserts) treat_assert(st, a);
  node_info out = node;
  out.equations.clear();
  for (const equation& eq : node.equations) out.equations.push_back(simplify_equation(st, eq));
  return out;
}

void simplify_package(const pack& p) {
  pack out;
  out.consts = p.consts;
  out.types = p.types;
  out.items = p.items;
  for (const def_item& item : p.items) {
    if (item.kind != OperItem) continue;
    oper_info oper = p.opers.at(item.name);
    if (oper.kind == NodeOper) oper.node = simplify_node(p, oper.node);
    out.opers.emplace(item.name, std::move(oper));
  }
  XecDump::dump_pack(out);
}

}  // namespace Simplify
