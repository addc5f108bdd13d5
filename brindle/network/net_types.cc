// Types and clocks of expressions, inferred on demand and cached in the
// nodes. The result is read off one designated operand or fixed by the
// nature; operands are not compared with each other. Both walks use an
// explicit stack, so expressions nested a million levels deep are fine.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "network/net.h"
#include "support/errors.h"

// The natures whose result is a bool whatever their operands.
static bool gives_bool(ExpNature n) {
  switch (n) {
    case EQUAL_n:
    case NEQ_n:
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n:
    case NOR_n:
    case DIESE_n:
    case EXACTONE: return true;
    default: return false;
  }
}

// Operand number i (from 0) among those the type of e is computed from:
// none (fixed by the nature), the first, the second (IF_n) or all of them
// (TUPLE_n). Null past the last.
static Exp* type_need(Exp* e, int i) {
  if (gives_bool(e->nature)) return nullptr;
  switch (e->nature) {
    case RCL_n:
    case ICL_n:
    case CALL_n: return nullptr;
    case IF_n: return i == 0 && e->nb_args > 1 ? e->args[1] : nullptr;
    case TUPLE_n: return i < e->nb_args ? e->args[i] : nullptr;
    default: return i == 0 && e->nb_args > 0 ? e->args[0] : nullptr;
  }
}

// Type of a tuple of the given operands, whose types are known.
static EcType* tuple_type(Net* net, Exp* e) {
  std::vector<int> names(e->nb_args > 0 ? e->nb_args : 1);
  for (int i = 0; i < e->nb_args; i++) {
    EcType* t = e->args[i]->type;
    if (t->is_tuple) Error("Net::type : a tuple cannot hold a tuple");
    names[i] = t->name;
  }
  return net->define_type(names.data(), e->nb_args);
}

static EcType* projection_type(Net* net, Exp* e) {
  EcType* t = e->args[0]->type;
  if (!t->is_tuple) IError("file net.cc\n EcType::member() called on non tuple type\n");
  int name = t->member(e->index);
  if (!name) Error("Net::type : projection %d of a tuple of %d members", e->index, t->nb_members());
  return net->define_type(name);
}

static EcType* call_type(Net* net, Exp* e) {
  FuncInfo* f = net->get_func_info(e->index);
  if (!f) Error("Net::type : call of undeclared function '%s'", net->symbol(e->index));
  return f->out_type;
}

// The type of e once the operands it needs have theirs.
static EcType* type_of(Net* net, Exp* e) {
  if (gives_bool(e->nature)) return net->bool_type;
  switch (e->nature) {
    case IF_n: return e->args[1]->type;
    case TUPLE_n: return tuple_type(net, e);
    case RCL_n: return net->real_type;
    case ICL_n: return net->int_type;
    case PROJ_n: return projection_type(net, e);
    case CALL_n: return call_type(net, e);
    default:
      if (e->nb_args > 0) return e->args[0]->type;
      IError("file net_types:\nNet::type '%s' is not implemented\n", nodekey(e->nature));
  }
}

// Depth-first with an explicit stack holding the current path: a node marked
// busy that is needed again is its own ancestor.
EcType* Net::type(Exp* root) {
  if (root->type == EXP_TYPE_BUSY) IError("Net::type : infinite loop");
  if (root->type) return root->type;
  // Most often the operands it needs have their types already.
  bool ready = true;
  for (int i = 0; Exp* o = type_need(root, i); i++)
    if (!o->type || o->type == EXP_TYPE_BUSY) ready = false;
  if (ready) return root->type = type_of(this, root);
  struct Frame {
    Exp* e;
    int next;  // next needed operand to look at
  };
  std::vector<Frame> stack{{root, 0}};
  root->type = EXP_TYPE_BUSY;
  while (!stack.empty()) {
    Frame& f = stack.back();
    Exp* o = type_need(f.e, f.next);
    if (o) {
      f.next++;
      if (o->type == EXP_TYPE_BUSY) IError("Net::type : infinite loop");
      if (!o->type) {
        o->type = EXP_TYPE_BUSY;
        stack.push_back({o, 0});
      }
      continue;
    }
    Exp* e = f.e;
    e->type = nullptr;
    e->type = type_of(this, e);
    stack.pop_back();
  }
  return root->type;
}

// The clock on which the clock variable c itself runs.
static int clock_of_clock(Net* net, int c) {
  IdentInfo* info = net->get_ident_info(c);
  if (!info) Error("Net::clock : undeclared clock '%s'", net->symbol(c));
  return info->clock;
}

// A constant operand (a literal or a declared constant) does not give an
// operator its clock: the operator takes the clock of its first operand that
// is not a constant, and one made only of constants is free (EXP_CLOCK_FREE
// in the cache), to take the clock of where it is used (see
// Net::clock_constants). Operands are looked at in order, each down to
// where its clock is known, with an explicit stack.
static bool is_constant(const Exp* e) { return e->nature == CONST_n; }

// The clock of e from its operands' clocks, known from index `from` on;
// -1 with `from` at the first operand still to be computed.
static int clock_from_operands(Net* net, Exp* e, int& from) {
  if (e->nature == WHEN_n) {
    int c = e->args[1]->ident;
    if (c == 0) Error("The clock operand of 'when' operator must be named\n");
    return c;
  }
  if (e->nb_args == 0)
    IError("file net_types:\nNet::clock '%s' is not implemented\n", nodekey(e->nature));
  for (; from < e->nb_args; from++) {
    Exp* o = e->args[from];
    if (is_constant(o) || o->clock == EXP_CLOCK_FREE) continue;
    if (o->clock == -1) return -1;
    return e->nature == CURRENT_n ? clock_of_clock(net, o->clock) : o->clock;
  }
  return EXP_CLOCK_FREE;
}

int Net::clock(Exp* root) {
  if (root->clock == -1) {
    struct Frame {
      Exp* e;
      int next;  // next operand to look at
    };
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      int c = clock_from_operands(this, f.e, f.next);
      if (c == -1) {
        stack.push_back({f.e->args[f.next], 0});
        continue;
      }
      f.e->clock = c;
      stack.pop_back();
    }
  }
  return root->clock == EXP_CLOCK_FREE ? base_clock : root->clock;
}

// The clock that the operands of e which are free take: the clock on which
// the clock of a `when` runs for its sampled flow, e's own clock otherwise.
static int context_of_operands(Net* net, Exp* e, int i) {
  if (e->nature == WHEN_n && i == 0) return clock_of_clock(net, net->clock(e));
  return net->clock(e);
}

void Net::clock_constants() {
  std::vector<Exp*> todo;
  for (IntList* lists[] = {outputs, locals, assertions}; IntList* l : lists)
    for (; l; l = l->next)
      if (IdentInfo* info = get_ident_info(l->value))
        if (info->definition) todo.push_back(info->definition);
  // Every node once; a free node met again in another context is copied.
  std::unordered_map<Exp*, int> given;  // free nodes and the clock given to each
  std::unordered_set<Exp*> seen;
  while (!todo.empty()) {
    Exp* e = todo.back();
    todo.pop_back();
    if (is_leaf(e->nature) || !seen.insert(e).second) continue;
    clock(e);
    for (int i = 0; i < e->nb_args; i++) {
      Exp* o = e->args[i];
      if (is_leaf(o->nature)) continue;
      clock(o);
      auto at = given.find(o);
      if (o->clock != EXP_CLOCK_FREE && at == given.end()) {
        todo.push_back(o);
        continue;
      }
      int c = context_of_operands(this, e, i);
      if (at != given.end() && at->second != c) {
        Exp* copy = new Exp(*o);
        copy->infos = nullptr;
        copy->args = net_array<Exp*>(o->nb_args);
        std::copy(o->args, o->args + o->nb_args, copy->args);
        e->args[i] = o = copy;
        at = given.end();
      }
      if (at == given.end()) {
        given.emplace(o, c);
        o->clock = c;
        todo.push_back(o);
      }
    }
  }
}
