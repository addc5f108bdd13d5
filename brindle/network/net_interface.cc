// Program interface of a loaded ec node and control analysis (see
// net_interface.h).
//
// Expression graphs can be a million levels deep, so the order and control
// walks run on explicit stacks of their own.
#include "network/net_interface.h"

#include <algorithm>
#include <cstdlib>

#include "network/ec.h"
#include "support/errors.h"
#include "support/pty.h"

// --- interface ---------------------------------------------------------------

PNetInterface::PNetInterface() : interface_key(take_a_key()) {}

InterfaceInfo* PNetInterface::find_info(Exp* e) {
  return static_cast<InterfaceInfo*>(e->get_ptr_info(interface_key));
}

InterfaceInfo* PNetInterface::info(Exp* e) {
  InterfaceInfo* r = find_info(e);
  if (!r) {
    r = new InterfaceInfo();
    e->put_info(interface_key, r);
  }
  return r;
}

// The new cell goes first into append, so the latest position heads the list, as the position
// lists of InterfaceInfo require.
static void push_front(IntList*& list, int v) {
  IntList* cell = new IntList(&v, 1);
  list = IntList::append(cell, list);
}

// Slots count from 0 and positions from 1: the first input fills slot 0 and records position 1, so
// a position of 0 means the expression is no input. The arrays must already have room, since
// nothing here checks the bound.
void PNetInterface::add_input(Exp* e, int v) {
  input_exps[nb_inputs] = e;
  input_syms[nb_inputs] = v;
  info(e)->input_position = ++nb_inputs;
}

// Minimisation can give several outputs one expression, hence a list of positions rather than a
// single one. If outputs 1 and 3 share an expression, its record holds 3, then 1.
void PNetInterface::add_output(Exp* e, int v) {
  output_exps[nb_outputs] = e;
  output_syms[nb_outputs] = v;
  push_front(info(e)->output_positions, ++nb_outputs);
}

void PNetInterface::add_local(Exp* e, int v) {
  local_exps[nb_locals] = e;
  local_syms[nb_locals] = v;
  push_front(info(e)->local_positions, ++nb_locals);
  // The first local to reach a shared expression names it; later ones, and an identifier already
  // present, leave the name alone.
  if (!e->ident) e->ident = v;
}

void PNetInterface::add_assert(Exp* e) {
  assert_exps[nb_asserts] = e;
  info(e)->assert_position = ++nb_asserts;
}

NetInterface::NetInterface() = default;

// During construction the virtual calls in init reach the empty observe and compile of this class,
// and hold is still false. A derived engine, or a load that holds ports, must therefore construct
// with the default constructor and call init afterwards.
NetInterface::NetInterface(const char* path, int no_min, int bool_opt) {
  if (init(path, new SymbolTable(1000, 5041), no_min, bool_opt)) fatal("", 1);
}

NetInterface::NetInterface(const char* path, SymbolTable* t, int no_min, int bool_opt) {
  if (init(path, t, no_min, bool_opt)) fatal("", 1);
}

NetInterface::~NetInterface() { delete net; }

// Interface arrays live in the network's pool, like the expressions.
template <typename T>
static T* new_array(int n) {
  return net_array<T>(n);
}

// The whole load, pass by pass; each pass states what it needs and
// changes where it is declared.  A fatal error of any pass leaves through
// the fatal handler.
int NetInterface::init(const char* path, SymbolTable* t, int no_min, int bool_opt) {
  CheckSource source;
  if (read(path, t, &source) != 0) return 1;
  net->clock_constants();
  EcCheck(net, source);
  // Moving ports changes definitions and the interface lists, so it has to come before build reads
  // them.
  if (hold) held = hold_declared_ports(net);
  // Both settings must precede build: bool_opt steers each node creation, and mode selects
  // minimisation (0) or one class per node (3).
  net->bool_opt = bool_opt;
  net->mode = no_min ? 3 : 0;
  net->build();
  register_interface();
  if (observe() != 0) return 1;
  return compile();
}

int NetInterface::read(const char* path, SymbolTable* t, CheckSource* source) {
  delete net;
  net = new NormNet();
  net->NetInit(t);
  net->ctr.clear(net);
  if (EcRead(net, t, path, source) != 0) {
    if (!QUIET) std::fputs("syntax errors...\n", stderr);
    return 1;
  }
  return 0;
}

void NetInterface::register_interface() {
  // Each array is sized by a count but filled by walking a list, so count and list must agree.
  input_exps = new_array<Exp*>(net->nb_inputs);
  input_syms = new_array<int>(net->nb_inputs);
  for (IntList* l = net->inputs; l; l = l->next) add_input(net->norm(l->value), l->value);
  output_exps = new_array<Exp*>(net->nb_outputs);
  output_syms = new_array<int>(net->nb_outputs);
  for (IntList* l = net->outputs; l; l = l->next) add_output(net->norm(l->value), l->value);
  assert_exps = new_array<Exp*>(net->nb_assertions);
  for (IntList* l = net->assertions; l; l = l->next) add_assert(net->norm(l->value));
  local_exps = new_array<Exp*>(net->nb_locals);
  local_syms = new_array<int>(net->nb_locals);
  for (IntList* l = net->locals; l; l = l->next) {
    Exp* e = net->norm(l->value);
    // A local on a slower clock is normalised to IF_n(clock condition, value, bottom). Only the
    // value is registered: IF_n(c, v, bottom) is recorded as v.
    if (e->nature == IF_n && e->args[2] == net->bottom_exp) e = e->args[1];
    // Locals that reduce to a leaf, such as a constant or an input, are left out, so nb_locals may
    // end below net->nb_locals.
    if (e->nb_args > 0) add_local(e, l->value);
  }
}

// --- control analysis --------------------------------------------------------

bool PNetInterface::is_comp(Exp* e) {
  switch (e->nature) {
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n: return true;
    case EQUAL_n:
    // Equality between booleans is an ordinary boolean operator, whereas equality on another type
    // yields a boolean from non-boolean data and counts as a comparison.
    case NEQ_n: return net->type(e->args[0]) != net->bool_type;
    default: return false;
  }
}

bool PNetInterface::is_bool_mem(Exp* e) {
  return (e->nature == LAST_n || e->nature == INIT_n) && net->type(e) == net->bool_type;
}

bool PNetInterface::is_non_ev_bool(Exp* e) {
  if (net->type(e) != net->bool_type) return false;
  return e->nature == PROJ_n || e->nature == CALL_n || e->nature == INPUT_n || is_comp(e);
}

// Order of an expression, computed over its operands on an explicit stack
// and cached under order_key as order + 1.  A node met again while its own
// order is being computed (an instantaneous cycle) counts as 0.
int PNetInterface::rec_check_order(Exp* root) {
  // An unseen node reads as 0, so busy needs a negative value to differ from both unseen and
  // finished nodes.
  const int busy = -1;
  struct Frame {
    Exp* e;
    int next;
    long long sum;
  };
  // A memory or condition weighs 1 whatever lies beneath it. An AND_n of a boolean input and a
  // comparison thus has order 1 + 1 = 2.
  auto own_order = [&](Exp* e) -> int {
    if (is_bool_mem(e) || is_non_ev_bool(e)) return 1;
    if (e->nature == LAST_n || e->nb_args == 0) return 0;
    return -1;  // the sum of the operands
  };
  if (int c = root->get_int_info(order_key); c > 0) return c - 1;
  std::vector<Frame> stack{{root, 0, 0}};
  root->put_int_info(order_key, busy);
  int result = 0;
  while (!stack.empty()) {
    // This reference dies when push_back grows the stack, so it is taken again on each turn and
    // not used after a push.
    Frame& f = stack.back();
    if (f.next < f.e->nb_args) {
      Exp* a = f.e->args[f.next++];
      int c = a->get_int_info(order_key);
      if (c == 0) {
        a->put_int_info(order_key, busy);
        stack.push_back({a, 0, 0});
      } else if (c > 0) {
        f.sum += c - 1;
      }
      continue;
    }
    int own = own_order(f.e);
    // Shared operands count once per use, so 31 levels that each use the level below twice turn 1
    // into 2147483648. The cap leaves room for the + 1 of the cached form.
    long long order = own >= 0 ? own : std::min<long long>(f.sum, 2147483646LL);
    f.e->put_int_info(order_key, static_cast<int>(order) + 1);
    result = static_cast<int>(order);
    stack.pop_back();
    if (!stack.empty()) stack.back().sum += order;
  }
  return result;
}

void PNetInterface::check_order() {
  order_key = take_a_key();
  for (int i = 0; i < nb_outputs; i++) rec_check_order(output_exps[i]);
  for (int i = 0; i < nb_asserts; i++) rec_check_order(assert_exps[i]);
}

// Depth-first visit in pre-order; operands of binary and ternary nodes go
// lower order first (stable on ties), others in order.
void PNetInterface::rec_find_control(Exp* root) {
  std::vector<Exp*> stack{root};
  std::vector<Exp*> ops;
  while (!stack.empty()) {
    Exp* e = stack.back();
    stack.pop_back();
    // Nodes are marked when popped, not when pushed, so one may wait on the stack several times;
    // only its first pop counts, which keeps the order a true pre-order.
    if (e->mark == find_key) continue;
    e->mark = find_key;
    if (is_bool_mem(e))
      add_statevar(e);
    else if (is_non_ev_bool(e))
      add_cond(e);
    // The sort works on a copy because operand positions carry meaning, as in IF_n. Operands of
    // memories and conditions are visited too, so controls beneath them are also numbered.
    ops.assign(e->args, e->args + e->nb_args);
    if (e->nb_args == 2 || e->nb_args == 3)
      std::stable_sort(ops.begin(), ops.end(),
                       [&](Exp* a, Exp* b) { return rec_check_order(a) < rec_check_order(b); });
    // Pushing in reverse makes the first operand pop first: orders 3, 0, 1 are visited as 0, 1, 3.
    for (size_t i = ops.size(); i-- > 0;) stack.push_back(ops[i]);
  }
}

void PNetInterface::add_statevar(Exp* e) {
  InterfaceInfo* r = info(e);
  // Numbers start at 1, so a non-zero control_no means the expression is already listed.
  if (r->control_no) IError("PNetInterface::add_statevar::unexpected case");
  r->statevar_no = ++nb_statevars;
  r->control_no = ++nb_controls;
  statevar_list.push_back(e);
  control_list.push_back(e);
}

void PNetInterface::add_cond(Exp* e) {
  InterfaceInfo* r = info(e);
  if (r->control_no) IError("PNetInterface::add_cond::unexpected case");
  r->cond_no = ++nb_conds;
  // Conditions and state variables share the control numbering: a condition followed by a memory
  // gives the memory statevar_no 1 but control_no 2.
  r->control_no = ++nb_controls;
  cond_list.push_back(e);
  control_list.push_back(e);
}

void NetInterface::find_control(int add_dummy) {
  find_key = take_a_key();
  nb_conds = nb_statevars = nb_controls = 0;
  cond_list.clear();
  statevar_list.clear();
  control_list.clear();
  // Orders must be cached before the walks below, whose sorting looks them up.
  check_order();
  // Assertions go first, so controls they share with outputs take their numbers from here.
  for (int i = 0; i < nb_asserts; i++) rec_find_control(assert_exps[i]);
  for (int i = 0; i < nb_outputs; i++) rec_find_control(output_exps[i]);
  // Added after the walks, the dummy takes the last control number: with three conditions it gets
  // control_no 4 and statevar_no 1.
  if (nb_statevars == 0 && add_dummy) add_statevar(net->ctr(INIT_n, net->false_exp));
  auto to_array = [](const std::vector<Exp*>& v) {
    // The array has one slot more than the list, so even an empty list asks for a non-zero size;
    // the nb_ counts give the filled length.
    Exp** a = net_array<Exp*>(static_cast<int>(v.size()) + 1);
    std::copy(v.begin(), v.end(), a);
    return a;
  };
  conds = to_array(cond_list);
  statevars = to_array(statevar_list);
  controls = to_array(control_list);
}
