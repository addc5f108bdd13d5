// Types and clocks of expressions, inferred on demand and cached in the
// nodes. The result is read off one designated operand or fixed by the
// nature; operands are not compared with each other. Both walks use an
// explicit stack, so expressions nested a million levels deep are fine.
#include <vector>

#include "network/net.h"
#include "support/errors.h"

// Operand number i (from 0) among those the type of e is computed from:
// none (fixed by the nature), the first, the second (IF_n) or all of them
// (TUPLE_n). Null past the last.
static Exp* type_need(Exp* e, int i) {
  switch (e->nature) {
    case EQUAL_n:
    case NEQ_n:
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n:
    case NOR_n:
    case DIESE_n:
    case EXACTONE:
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
  switch (e->nature) {
    case EQUAL_n:
    case NEQ_n:
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n:
    case NOR_n:
    case DIESE_n:
    case EXACTONE: return net->bool_type;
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

int Net::clock(Exp* root) {
  if (root->clock != -1) return root->clock;
  // Walk down the first operands to a node whose clock is known or fixed by
  // the nature, then give the clocks back up the path (kept in `near` while
  // it is short, which it nearly always is).
  Exp* near[16];
  std::vector<Exp*> far;
  int depth = 0;
  Exp* e = root;
  int c = -1;
  for (;;) {
    if (e->clock != -1) {
      c = e->clock;
      break;
    }
    if (e->nature == WHEN_n) {
      c = e->args[1]->ident;
      if (c == 0) Error("The clock operand of 'when' operator must be named\n");
      e->clock = c;
      break;
    }
    if (e->nb_args == 0)
      IError("file net_types:\nNet::clock '%s' is not implemented\n", nodekey(e->nature));
    if (depth < 16)
      near[depth] = e;
    else
      far.push_back(e);
    depth++;
    e = e->args[0];
  }
  while (depth > 0) {
    depth--;
    e = depth < 16 ? near[depth] : far[depth - 16];
    if (e->nature == CURRENT_n) c = clock_of_clock(this, c);
    e->clock = c;
  }
  return c;
}
