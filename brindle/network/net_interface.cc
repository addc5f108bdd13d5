// Program interface of a loaded ec node, network printers and control
// analysis (see net_interface.h).
//
// Expression graphs can be a million levels deep, so every walk here runs
// on an explicit stack: the printer pushes the pieces of a form in reverse
// order, the order and control walks keep their own frames.
#include "network/net_interface.h"

#include <algorithm>
#include <cstdlib>

#include "network/ec.h"
#include "support/errors.h"
#include "support/pty.h"

int Iprint_current_mark = 0;

// --- expression printing -----------------------------------------------------

namespace {

// One pending piece of output.
struct PrintStep {
  enum Kind { EXP, DEF, TEXT, UNMARK, TERM, CONSTANT } kind;
  Exp* e;
  const char* text;
  int term;
};

class ExpPrinter {
 public:
  ExpPrinter(PtyStream* s, SymbolTable* symbols, bool guarded)
      : s(s), symbols(symbols), guarded(guarded) {}

  void run(Exp* e, bool def) {
    todo.push_back({def ? PrintStep::DEF : PrintStep::EXP, e, nullptr, 0});
    while (!todo.empty()) {
      PrintStep step = todo.back();
      todo.pop_back();
      perform(step);
    }
  }

 private:
  PtyStream* s;
  SymbolTable* symbols;
  bool guarded;
  std::vector<PrintStep> todo;
  std::vector<PrintStep> form;  // the pieces of one form, in order

  void text(const char* t) { form.push_back({PrintStep::TEXT, nullptr, t, 0}); }
  void exp(Exp* e) { form.push_back({PrintStep::EXP, e, nullptr, 0}); }
  void piece(PrintStep::Kind k, Exp* e, int term) { form.push_back({k, e, nullptr, term}); }

  void perform(const PrintStep& step) {
    switch (step.kind) {
      case PrintStep::TEXT: s->put("%s", step.text); break;
      case PrintStep::UNMARK: step.e->put_int_info(Iprint_current_mark, 0); break;
      case PrintStep::EXP: print(step.e); break;
      case PrintStep::DEF: expand(step.e); break;
      case PrintStep::TERM: term(step.e, step.term); break;
      case PrintStep::CONSTANT: constant(step.e); break;
    }
  }

  // print / Iprint: the name, else the defining form (guarded: once per path).
  void print(Exp* e) {
    if (e->ident) {
      s->put("%s", symbols->symbol(e->ident));
      return;
    }
    if (guarded) {
      if (e->get_int_info(Iprint_current_mark)) {
        s->put("WARNING : RECURSION ");
        return;
      }
      e->put_int_info(Iprint_current_mark, 1);
      todo.push_back({PrintStep::UNMARK, e, nullptr, 0});
    }
    expand(e);
  }

  // Pushes the pieces of the defining form of e.
  void expand(Exp* e) {
    form.clear();
    describe(e);
    for (size_t i = form.size(); i-- > 0;) todo.push_back(form[i]);
  }

  void describe(Exp* e) {
    int n = e->nature;
    if (is_leaf(n)) {
      if (!e->ident)
        IError(guarded ? "file 'net.cc':\nExp::Iprint_def : '%s' Exp must have an identifier\n"
                       : "file 'net.cc':\nExp::print_def : '%s' Exp must have an identifier\n",
               nodekey(n));
      text(symbols->symbol(e->ident));
    } else if (is_unary(n)) {
      text(opkey(n));
      text("(");
      exp(e->args[0]);
      text(")");
    } else if (is_binary(n)) {
      text("(");
      exp(e->args[0]);
      text(")");
      text(opkey(n));
      text("(");
      exp(e->args[1]);
      text(")");
    } else if (n == IF_n) {
      text(" if (");
      exp(e->args[0]);
      text(") then (");
      exp(e->args[1]);
      text(") else (");
      exp(e->args[2]);
      text(")");
    } else if (is_nary(n)) {
      text(opkey(n));
      list(e->nb_args, e->args);
    } else if (n == RCL_n || n == ICL_n) {
      for (int i = 0; i < e->nb_args; i++) {
        piece(PrintStep::TERM, e, i);
        exp(e->args[i]);
      }
      piece(PrintStep::CONSTANT, e, 0);
    } else if (n == PROJ_n) {
      text("proj(");
      piece(PrintStep::CONSTANT, e, 0);  // the index
      text(")(");
      exp(e->args[0]);
      text(")");
    } else if (n == CALL_n && e->nb_args == 1) {
      text(symbols->symbol(e->index));
      Exp* a = e->args[0];
      if (a->nature == TUPLE_n)
        list(a->nb_args, a->args);
      else
        list(1, e->args);
    } else {
      IError(guarded ? "file 'net.cc':\nExp::Iprint_def '%s' is not implemented\n"
                     : "file 'net.cc':\nExp::print_def '%s' is not implemented\n",
             nodekey(n));
    }
  }

  void list(int count, Exp** args) {
    text("(");
    for (int i = 0; i < count; i++) {
      if (i > 0) text(", ");
      exp(args[i]);
    }
    text(")");
  }

  // Linear combinations: fractions go straight to the stream's file,
  // integers through the stream.
  void number(const Fract& v, bool fract) {
    if (fract)
      v.print(s->file);
    else
      s->put("%lld", static_cast<long long>(v.num));
  }

  // Coefficient of term i of a linear combination, with its sign.
  void term(Exp* e, int i) {
    bool fract = e->nature == RCL_n;
    Fract c = fract ? e->rcoefs[i] : Fract(static_cast<int64_t>(e->icoefs[i]));
    if (i == 0) {
      if (c == 1) return;
      if (c == -1) {
        s->put("-");
        return;
      }
      number(c, fract);
      s->put("*");
      return;
    }
    s->put(c < 0 ? " -" : " +");
    Fract a = abs(c);
    if (a == 1) return;
    number(a, fract);
    s->put("*");
  }

  // The constant term, or (for a projection) the member index.
  void constant(Exp* e) {
    if (e->nature == PROJ_n) {
      s->put(e->index);
      return;
    }
    bool fract = e->nature == RCL_n;
    Fract k = fract ? e->rconst() : Fract(static_cast<int64_t>(e->iconst));
    if (e->nb_args > 0 && k == 0) return;
    if (e->nb_args > 0) s->put(k > 0 ? " +" : " ");
    number(k, fract);
  }
};

}  // namespace

void Exp::print(PtyStream* s, SymbolTable* symbols) {
  ExpPrinter(s, symbols, false).run(this, false);
}
void Exp::print_def(PtyStream* s, SymbolTable* symbols) {
  ExpPrinter(s, symbols, false).run(this, true);
}
void Exp::Iprint(PtyStream* s, SymbolTable* symbols) {
  ExpPrinter(s, symbols, true).run(this, false);
}
void Exp::Iprint_def(PtyStream* s, SymbolTable* symbols) {
  ExpPrinter(s, symbols, true).run(this, true);
}

void Net::print_exp(PtyStream* s, Exp* e) {
  Iprint_current_mark = take_a_key();
  e->Iprint(s, symbols);
}

void Net::print_exp(Exp* e) {
  PtyStream s(80, nullptr);
  print_exp(&s, e);
}

void Net::print_exp_def(PtyStream* s, Exp* e) {
  Iprint_current_mark = take_a_key();
  e->Iprint_def(s, symbols);
}

void Net::print_exp_def(Exp* e) {
  PtyStream s(80, nullptr);
  print_exp_def(&s, e);
}

// --- declarations ------------------------------------------------------------

// name1 : type1; name2 : type2 ...
void FuncInfo::print_params(IntList* params, SymbolTable* symbols, PtyStream* s) {
  for (IntList* l = params; l && l->next; l = l->next->next) {
    if (l != params) s->put("; ");
    s->put("%s : %s", symbols->symbol(l->value), symbols->symbol(l->next->value));
  }
}

void Net::print_func_decl(int f, PtyStream* s) {
  FuncInfo* info = get_func_info(f);
  if (!info) Error("Net::print_func_decl : undeclared function `%s`\n", symbol(f));
  s->put("\nfunction %s (", symbol(f));
  FuncInfo::print_params(info->in_params, symbols, s);
  s->put(")\nreturns (");
  FuncInfo::print_params(info->out_params, symbols, s);
  s->put(");");
}

void Net::print_func_list(IntList* l, PtyStream* s) {
  for (; l; l = l->next) {
    print_func_decl(l->value, s);
    s->put("\n");
  }
}

namespace {
// How a declaration list writes each variable.
enum ClockForm { NO_CLOCK, CLOCK_IF_NOT_BASE, ALWAYS_CLOCK };

const char* type_name(Net* net, IdentInfo* info) {
  if (!info || !info->type) return "?";
  if (info->type->is_tuple) return "?";
  return net->symbol(info->type->name);
}

void print_decls(Net* net, IntList* l, PtyStream* s, ClockForm form) {
  for (IntList* p = l; p; p = p->next) {
    if (p != l) s->put(";");
    IdentInfo* info = net->get_ident_info(p->value);
    const char* name = net->symbol(p->value);
    bool clocked = form == ALWAYS_CLOCK ||
                   (form == CLOCK_IF_NOT_BASE && info && info->clock != net->base_clock);
    if (clocked)
      s->put("\n( %s : %s ) when %s", name, type_name(net, info),
             info ? net->symbol(info->clock) : "?");
    else
      s->put("\n%s : %s", name, type_name(net, info));
  }
}
}  // namespace

void Net::print_ident_list(IntList* l, PtyStream* s) { print_decls(this, l, s, NO_CLOCK); }
void Net::print_clocked_ident_list(IntList* l, PtyStream* s) {
  print_decls(this, l, s, CLOCK_IF_NOT_BASE);
}
void Net::print_all_clocked_ident_list(IntList* l, PtyStream* s) {
  print_decls(this, l, s, ALWAYS_CLOCK);
}

void Net::print_ident_def(IntList* l, PtyStream* s) {
  for (; l; l = l->next) {
    IdentInfo* info = get_ident_info(l->value);
    if (!info || !info->definition) continue;
    Exp* def = info->definition;
    IntList* vars = info->mode == OUTPUT_m || info->mode == LOCAL_m ? info->datum.list : nullptr;
    if (!vars) {
      s->put("\n%s = ", symbol(l->value));
      def->print_def(s, symbols);
      s->put(";");
      continue;
    }
    if (def->nature != PROJ_n)
      IError("file 'net.h':\nExp::projection_order called on '%s' operator", nodekey(def->nature));
    if (def->index != 1) continue;
    s->put("\n");
    for (IntList* v = vars; v; v = v->next) s->put(v == vars ? "%s" : ", %s", symbol(v->value));
    s->put(" = ");
    def->args[0]->print_def(s, symbols);
    s->put(";");
  }
}

void Net::print_assert_def(IntList* l, PtyStream* s) {
  for (; l; l = l->next) {
    IdentInfo* info = get_ident_info(l->value);
    if (!info || !info->definition) continue;
    s->put("\nassert ");
    info->definition->print(s, symbols);
    s->put(";");
  }
}

namespace {
// The two whole-network printers differ only in these choices.
struct NetForm {
  const char* types_end;
  bool plain_consts_and_locals;
  const char* last_word;
};

void print_net(Net* net, const NetForm& f) {
  PtyStream s(80, nullptr);
  auto decls = [&](IntList* l, bool plain) {
    if (plain)
      net->print_ident_list(l, &s);
    else if (f.plain_consts_and_locals)
      net->print_clocked_ident_list(l, &s);
    else
      net->print_all_clocked_ident_list(l, &s);
  };
  if (net->usr_types) {
    s.put("type");
    s.tab();
    s.put("\n");
    for (IntList* l = net->usr_types; l; l = l->next)
      s.put(l == net->usr_types ? "%s" : ",%s", net->symbol(l->value));
    s.put("\n%s", f.types_end);
    s.untab();
  }
  if (net->constants) {
    s.put("\nconst");
    s.tab();
    decls(net->constants, f.plain_consts_and_locals);
    s.put(";\n");
    s.untab();
  }
  net->print_func_list(net->functions, &s);
  net->print_func_list(net->procedures, &s);
  s.put("\nnode %s( ", net->symbol(net->node_name));
  s.tab();
  decls(net->inputs, false);
  s.untab();
  s.put("\n) returns (");
  s.tab();
  decls(net->outputs, false);
  s.untab();
  s.put("\n);\n");
  if (net->locals) {
    s.put("var");
    s.tab();
    decls(net->locals, f.plain_consts_and_locals);
    s.put(";\n");
    s.untab();
  }
  s.put("\nlet");
  s.tab();
  net->print_assert_def(net->assertions, &s);
  net->print_ident_def(net->outputs, &s);
  net->print_ident_def(net->locals, &s);
  s.untab();
  s.put("\n%s", f.last_word);
}
}  // namespace

void Net::print_ec() { print_net(this, {".", false, "tel."}); }
void Net::print_lus() { print_net(this, {";", true, "tel"}); }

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

static void push_front(IntList*& list, int v) {
  IntList* cell = new IntList(&v, 1);
  list = IntList::append(cell, list);
}

void PNetInterface::add_input(Exp* e, int v) {
  input_exps[nb_inputs] = e;
  input_syms[nb_inputs] = v;
  info(e)->input_position = ++nb_inputs;
}

void PNetInterface::add_output(Exp* e, int v) {
  output_exps[nb_outputs] = e;
  output_syms[nb_outputs] = v;
  push_front(info(e)->output_positions, ++nb_outputs);
}

void PNetInterface::add_local(Exp* e, int v) {
  local_exps[nb_locals] = e;
  local_syms[nb_locals] = v;
  push_front(info(e)->local_positions, ++nb_locals);
  if (!e->ident) e->ident = v;
}

void PNetInterface::add_assert(Exp* e) {
  assert_exps[nb_asserts] = e;
  info(e)->assert_position = ++nb_asserts;
}

NetInterface::NetInterface() = default;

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

int NetInterface::init(const char* path, SymbolTable* t, int no_min, int bool_opt) {
  delete net;
  net = new NormNet();
  net->NetInit(t);
  net->ctr.clear(net);
  net->bool_opt = bool_opt;
  net->mode = no_min ? 3 : 0;
  if (EcParse(net, t, path) != 0) {
    if (!QUIET) std::fputs("syntax errors...\n", stderr);
    return 1;
  }
  if (hold) held = hold_declared_ports(net);
  net->build();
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
    if (e->nature == IF_n && e->args[2] == net->bottom_exp) e = e->args[1];
    if (e->nb_args > 0) add_local(e, l->value);
  }
  return 0;
}

// --- control analysis --------------------------------------------------------

bool PNetInterface::is_comp(Exp* e) {
  switch (e->nature) {
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n: return true;
    case EQUAL_n:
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
  const int busy = -1;
  struct Frame {
    Exp* e;
    int next;
    long long sum;
  };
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
    if (e->mark == find_key) continue;
    e->mark = find_key;
    if (is_bool_mem(e))
      add_statevar(e);
    else if (is_non_ev_bool(e))
      add_cond(e);
    ops.assign(e->args, e->args + e->nb_args);
    if (e->nb_args == 2 || e->nb_args == 3)
      std::stable_sort(ops.begin(), ops.end(),
                       [&](Exp* a, Exp* b) { return rec_check_order(a) < rec_check_order(b); });
    for (size_t i = ops.size(); i-- > 0;) stack.push_back(ops[i]);
  }
}

void PNetInterface::add_statevar(Exp* e) {
  InterfaceInfo* r = info(e);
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
  check_order();
  for (int i = 0; i < nb_asserts; i++) rec_find_control(assert_exps[i]);
  for (int i = 0; i < nb_outputs; i++) rec_find_control(output_exps[i]);
  if (nb_statevars == 0 && add_dummy) add_statevar(net->ctr(INIT_n, net->false_exp));
  auto to_array = [](const std::vector<Exp*>& v) {
    Exp** a = net_array<Exp*>(static_cast<int>(v.size()) + 1);
    std::copy(v.begin(), v.end(), a);
    return a;
  };
  conds = to_array(cond_list);
  statevars = to_array(statevar_list);
  controls = to_array(control_list);
}
