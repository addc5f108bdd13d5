// Compilation of a program interface into evaluation items (see
// item_compiler.h): the class tables, the planning walk, the evaluation
// orders and the placement.
#include "engine/item_compiler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>

#include "network/net_print.h"
#include "support/errors.h"
#include "support/pty.h"

namespace {

// ---- Makers --------------------------------------------------------------------

template <class T>
EvalItem* make_plain(void* p, const ItemArgs&, EvalItem** ops) {
  return new (p) T(ops);
}
// Classes built with one integer: the type symbol of an extern class, the
// operand count of an n-ary one.
template <class T>
EvalItem* make_with_int(void* p, const ItemArgs& a, EvalItem** ops) {
  return new (p) T(a.ext, ops);
}
template <class T>
EvalItem* make_const(void* p, const ItemArgs& a, EvalItem** ops) {
  return new (p) T(a.value.i, a.status, ops);
}
EvalItem* make_const_double(void* p, const ItemArgs& a, EvalItem** ops) {
  return new (p) CONST_double_EI(a.value.d, a.status, ops);
}
EvalItem* make_const_extern(void* p, const ItemArgs& a, EvalItem** ops) {
  return new (p) CONST_extern_EI(static_cast<const char*>(a.ptr), a.ext, ops);
}
template <class T, class Fn>
EvalItem* make_fn(void* p, const ItemArgs& a, EvalItem** ops) {
  return new (p) T(reinterpret_cast<Fn>(a.fn), ops);
}

template <class T>
constexpr ItemMaker plain{sizeof(T), make_plain<T>, T::kCode};
template <class T>
constexpr ItemMaker with_int{sizeof(T), make_with_int<T>, T::kCode};

constexpr ItemMaker const_bool{sizeof(CONST_bool_EI), make_const<CONST_bool_EI>, IC_CONST};
constexpr ItemMaker const_int{sizeof(CONST_int_EI), make_const<CONST_int_EI>, IC_CONST};
constexpr ItemMaker const_double{sizeof(CONST_double_EI), make_const_double, IC_CONST};
constexpr ItemMaker const_extern{sizeof(CONST_extern_EI), make_const_extern, IC_CONST};
constexpr ItemMaker ufunc_bool{sizeof(UFUNC_bool_EI), make_fn<UFUNC_bool_EI, BoolFn>,
                               IC_UFUNC_BOOL};
constexpr ItemMaker ufunc_double{sizeof(UFUNC_double_EI), make_fn<UFUNC_double_EI, DoubleFn>,
                                 IC_UFUNC_DOUBLE};
constexpr ItemMaker bfunc_int{sizeof(BFUNC_int_EI), make_fn<BFUNC_int_EI, IntFn2>, IC_BFUNC_INT};

// ---- Classes by nature -----------------------------------------------------------

// Which expression's type picks the column: none (one class), the expression
// itself, or its first or second operand.
enum TypeFrom { ONE_CLASS, OF_SELF, OF_ARG0, OF_ARG1 };
enum Kind { K_BOOL, K_INT, K_DOUBLE, K_EXTERN };

// The class of each nature, by the kind of value of the deciding type:
// {nature, decided by, bool, int, double, extern}.  A memory (LAST_n) takes
// the value and the clock of its clocked flow as operands; every other
// nature takes its arguments.
struct NatureRow {
  ExpNature nature;
  TypeFrom from;
  const ItemMaker* by_kind[4];
};

// ORDER: any; looked up by nature.
const NatureRow nature_table[] = {
    {INPUT_n,
     OF_SELF,
     {&plain<INPUT_bool_EI>, &plain<INPUT_int_EI>, &plain<INPUT_double_EI>,
      &with_int<INPUT_extern_EI>}},
    {NOT_n, ONE_CLASS, {&plain<NOT_bool_EI>}},
    {UMINUS_n,
     OF_SELF,
     {&plain<UMINUS_double_EI>, &plain<UMINUS_int_EI>, &plain<UMINUS_double_EI>,
      &plain<UMINUS_double_EI>}},
    {LAST_n,
     OF_SELF,
     {&plain<BLAST_bool_EI>, &plain<BLAST_int_EI>, &plain<BLAST_double_EI>,
      &with_int<BLAST_extern_EI>}},
    {INIT_n, ONE_CLASS, {&plain<INIT_bool_EI>}},
    {AND_n, ONE_CLASS, {&plain<AND_bool_EI>}},
    {OR_n, ONE_CLASS, {&plain<OR_bool_EI>}},
    {IMPL_n, ONE_CLASS, {&plain<IMPL_bool_EI>}},
    {XOR_n, ONE_CLASS, {&plain<NE_bool_EI>}},
    {EQUAL_n,
     OF_ARG1,
     {&plain<EQ_bool_EI>, &plain<EQ_int_EI>, &plain<EQ_double_EI>, &with_int<EQ_extern_EI>}},
    {NEQ_n,
     OF_ARG1,
     {&plain<NE_bool_EI>, &plain<NE_int_EI>, &plain<NE_double_EI>, &with_int<NE_extern_EI>}},
    {GTE_n,
     OF_ARG0,
     {&plain<GE_double_EI>, &plain<GE_int_EI>, &plain<GE_double_EI>, &plain<GE_double_EI>}},
    {GT_n,
     OF_ARG0,
     {&plain<GT_double_EI>, &plain<GT_int_EI>, &plain<GT_double_EI>, &plain<GT_double_EI>}},
    {LTE_n,
     OF_ARG0,
     {&plain<LE_double_EI>, &plain<LE_int_EI>, &plain<LE_double_EI>, &plain<LE_double_EI>}},
    {LT_n,
     OF_ARG0,
     {&plain<LT_double_EI>, &plain<LT_int_EI>, &plain<LT_double_EI>, &plain<LT_double_EI>}},
    {DIV_n, ONE_CLASS, {&plain<DIV_int_EI>}},
    {MOD_n, ONE_CLASS, {&plain<MOD_int_EI>}},
    {PLUS_n,
     OF_SELF,
     {&plain<PLUS_double_EI>, &plain<PLUS_int_EI>, &plain<PLUS_double_EI>, &plain<PLUS_double_EI>}},
    {MINUS_n,
     OF_SELF,
     {&plain<MINUS_double_EI>, &plain<MINUS_int_EI>, &plain<MINUS_double_EI>,
      &plain<MINUS_double_EI>}},
    {TIMES_n,
     OF_SELF,
     {&plain<TIMES_double_EI>, &plain<TIMES_int_EI>, &plain<TIMES_double_EI>,
      &plain<TIMES_double_EI>}},
    {SLASH_n,
     OF_SELF,
     {&plain<DIV_double_EI>, &plain<DIV_int_EI>, &plain<DIV_double_EI>, &plain<DIV_double_EI>}},
    {IF_n,
     OF_ARG1,
     {&plain<COND_bool_EI>, &plain<COND_int_EI>, &plain<COND_double_EI>,
      &with_int<COND_extern_EI>}},
    {NOR_n, ONE_CLASS, {&with_int<NOR_bool_EI>}},
    {DIESE_n, ONE_CLASS, {&with_int<DIESE_bool_EI>}},
};

const NatureRow* row_of(int nature) {
  static const NatureRow* rows[NB_NATURES];
  static bool filled = false;
  if (!filled) {
    for (const NatureRow& r : nature_table) rows[r.nature] = &r;
    filled = true;
  }
  return nature >= 0 && nature < NB_NATURES ? rows[nature] : nullptr;
}

const ItemMaker output_makers[4] = {plain<OUTPUT_bool_EI>, plain<OUTPUT_int_EI>,
                                    plain<OUTPUT_double_EI>, with_int<OUTPUT_extern_EI>};

// ---- Built-in functions ------------------------------------------------------------

// The functions a program may call, by name and by the kinds of argument and
// result; the mathematical functions are tried in this order.
struct BuiltinFunc {
  const char* name;
  int arg, result;  // kinds; arg -1: a pair of ints
  const ItemMaker* maker;
  DoubleFn fn;
};
const BuiltinFunc builtin_funcs[] = {
    {"real2int", K_DOUBLE, K_INT, &plain<REAL2INT_int_EI>, nullptr},
    {"int2real", K_INT, K_DOUBLE, &plain<INT2REAL_double_EI>, nullptr},
    {"cos", K_DOUBLE, K_DOUBLE, &ufunc_double, ::cos},
    {"sin", K_DOUBLE, K_DOUBLE, &ufunc_double, ::sin},
    {"tan", K_DOUBLE, K_DOUBLE, &ufunc_double, ::tan},
    {"acos", K_DOUBLE, K_DOUBLE, &ufunc_double, ::acos},
    {"asin", K_DOUBLE, K_DOUBLE, &ufunc_double, ::asin},
    {"atan", K_DOUBLE, K_DOUBLE, &ufunc_double, ::atan},
    {"cosh", K_DOUBLE, K_DOUBLE, &ufunc_double, ::cosh},
    {"sinh", K_DOUBLE, K_DOUBLE, &ufunc_double, ::sinh},
    {"tanh", K_DOUBLE, K_DOUBLE, &ufunc_double, ::tanh},
    {"exp", K_DOUBLE, K_DOUBLE, &ufunc_double, ::exp},
    {"log", K_DOUBLE, K_DOUBLE, &ufunc_double, ::log},
    {"log10", K_DOUBLE, K_DOUBLE, &ufunc_double, ::log10},
    {"sqrt", K_DOUBLE, K_DOUBLE, &ufunc_double, ::sqrt},
    {"fabs", K_DOUBLE, K_DOUBLE, &ufunc_double, ::fabs},
    {"ceil", K_DOUBLE, K_DOUBLE, &ufunc_double, ::ceil},
    {"floor", K_DOUBLE, K_DOUBLE, &ufunc_double, ::floor},
    {"random_bool", K_BOOL, K_BOOL, &ufunc_bool, nullptr},
    {"random_int", -1, K_INT, &bfunc_int, nullptr},
};

// The value and clock of a possibly clocked flow: a conditional whose else
// branch is bottom stands for its then branch on the clock of its condition.
void split_clocked(Net* net, Exp* e, std::vector<Exp*>& ops) {
  if (e->nature == IF_n && e->args[2] == net->bottom_exp) {
    ops.push_back(e->args[1]);
    ops.push_back(e->args[0]);
  } else {
    ops.push_back(e);
    ops.push_back(net->true_exp);
  }
}

}  // namespace

// ---- Planning ----------------------------------------------------------------------

int ItemCompiler::kind_of(EcType* t) {
  if (t == net->bool_type) return K_BOOL;
  if (t == net->int_type) return K_INT;
  if (t == net->real_type) return K_DOUBLE;
  return K_EXTERN;
}

// The class of the CONST_n leaf e, or null (message written).
const ItemMaker* ItemCompiler::choose_const(Exp* e, ItemArgs& a) {
  if (e == net->true_exp || e == net->false_exp) {
    a.value.i = e == net->true_exp;
    return &const_bool;
  }
  IdentInfo* info = net->get_ident_info(e->ident);
  IdentMode mode = info ? info->mode : BOOL_CONST_m;
  if (mode == USR_CONST_m || mode == ENUM_CONST_m) {
    a.status = STATUS_NIL;  // an abstract constant has no value
    switch (kind_of(info->type)) {
      case K_BOOL: return &const_bool;
      case K_INT: return &const_int;
      case K_DOUBLE: return &const_double;
    }
    a.status = 0;
    a.ptr = net->symbol(e->ident);
    a.ext = info->type->name;
    return &const_extern;
  }
  if (mode == INT_CONST_m) {
    a.value.i = static_cast<int>(info->datum.i);
    return &const_int;
  }
  if (mode == REAL_CONST_m) {
    a.value.d = static_cast<double>(info->datum.f);
    return &const_double;
  }
  Diagnostic("unexpected constant '%s'\n", net->symbol(e->ident));
  return nullptr;
}

// The symbol of the name of builtin_funcs[k], entered into the program's
// symbol table when first compared.
int ItemCompiler::builtin_symbol(int k) {
  if (builtin_syms.empty()) builtin_syms.assign(std::size(builtin_funcs), 0);
  if (!builtin_syms[k]) builtin_syms[k] = net->symbols->add_text(builtin_funcs[k].name);
  return builtin_syms[k];
}

// A call of a built-in function (see builtin_funcs); an unsupported call is
// fatal after printing the function's declaration.
const ItemMaker* ItemCompiler::choose_call(Exp* e, ItemArgs& a, std::vector<Exp*>& ops) {
  Exp* arg = e->args[0];
  int r = kind_of(net->type(e));
  bool pair = arg->nature == TUPLE_n && arg->nb_args == 2 &&
              kind_of(net->type(arg->args[0])) == K_INT &&
              kind_of(net->type(arg->args[1])) == K_INT;
  int k = arg->nature == TUPLE_n ? (pair ? -1 : -2) : kind_of(net->type(arg));
  for (const BuiltinFunc& f : builtin_funcs) {
    if (f.arg != k || f.result != r || builtin_symbol(&f - builtin_funcs) != e->index) continue;
    if (pair) {
      ops.push_back(arg->args[0]);
      ops.push_back(arg->args[1]);
    } else {
      ops.push_back(arg);
    }
    if (f.maker == &ufunc_double) a.fn = reinterpret_cast<void (*)()>(f.fn);
    if (f.maker == &ufunc_bool) a.fn = reinterpret_cast<void (*)()>(random_bool);
    if (f.maker == &bfunc_int) a.fn = reinterpret_cast<void (*)()>(random_int);
    return f.maker;
  }
  char* decl = nullptr;  // the declaration, as printed, is the detail of the failure
  size_t size = 0;
  if (FILE* text = open_memstream(&decl, &size)) {
    PtyStream s(text, 80, nullptr);  // closes text
    print_func_decl(&s, *exe.net, e->index);
  }
  Diagnostic("Unsupported function :\n%s", decl ? decl : "");
  free(decl);
  Error("%s", "");
}

// The class of e, its construction arguments in a and the expressions of its
// operands in ops; null (message written) for a nature or constant the
// engine cannot run.
const ItemMaker* ItemCompiler::choose(Exp* e, ItemArgs& a, std::vector<Exp*>& ops) {
  if (e->nature == CONST_n) return choose_const(e, a);
  if (e->nature == CALL_n) return choose_call(e, a, ops);
  const NatureRow* row = row_of(e->nature);
  if (!row) {
    Diagnostic("unexpected operator: %s\n", nodekey(e->nature));
    return nullptr;
  }
  if (e->nature == LAST_n)
    split_clocked(net, e->args[0], ops);
  else
    ops.insert(ops.end(), e->args, e->args + e->nb_args);
  if (e->nature == NOR_n || e->nature == DIESE_n) a.ext = e->nb_args;  // n-ary
  if (row->from == ONE_CLASS) return row->by_kind[0];
  EcType* t = net->type(row->from == OF_SELF ? e : e->args[row->from == OF_ARG0 ? 0 : 1]);
  int kind = kind_of(t);
  if (kind == K_EXTERN) a.ext = t->name;
  return row->by_kind[kind];
}

int ItemCompiler::add_plan(const ItemMaker* m, const ItemArgs& a, Exp* e, int nb_ops) {
  int id = static_cast<int>(plans.size());
  int args = -1;
  if (!a.empty()) {
    args = static_cast<int>(plan_args.size());
    plan_args.push_back(a);
  }
  plans.push_back({m, e, static_cast<uint32_t>(op_ids.size()), args});
  op_ids.insert(op_ids.end(), nb_ops, -1);
  if (m->code == IC_INIT || m->code == IC_BLAST) memory_ids.push_back(id);
  return id;
}

const ItemArgs& ItemCompiler::args_of(int id) const {
  static const ItemArgs none;
  return plans[id].args < 0 ? none : plan_args[plans[id].args];
}

// Plans the item of e, records it as e's annotation (the plan's number for
// now) before any operand is planned, and leaves the operand expressions in
// ops; -1 on failure.
int ItemCompiler::new_plan(Exp* e, std::vector<Exp*>& ops) {
  ItemArgs a;
  size_t first = ops.size();
  const ItemMaker* m = choose(e, a, ops);
  if (!m) return -1;
  int id = add_plan(m, a, e, static_cast<int>(ops.size() - first));
  e->put_int_info(exe.key, id);
  e->mark = exe.key;
  return id;
}

// Enters id as the entry of every registered local that e defines.
void ItemCompiler::register_locals(Exp* e, int id) {
  InterfaceInfo* rec = exe.find_info(e);
  if (!rec) return;
  for (IntList* p = rec->local_positions; p; p = p->next) {
    int lcl_index = p->value - 1;
    const char* failed = lcl_index < 0                ? "lcl_index >= 0"
                         : lcl_index >= exe.nb_locals ? "lcl_index < nb_locals()"
                         : local_ids[lcl_index] >= 0  ? "local_items[lcl_index] == NULL"
                                                      : nullptr;
    if (failed)
      internal_assertion("brindle/engine/item_compiler.cc", __LINE__,
                         "EvalItem* EcExec::exp_to_eval_item(Exp*)", failed);
    local_ids[lcl_index] = id;
  }
}

// The plan of e and of everything it needs, depth first with an explicit
// stack: a plan is made when its expression is first met, its locals are
// registered once all its operands are planned.  -1 on failure.
int ItemCompiler::plan_of(Exp* e) {
  if (e->mark == exe.key) return e->get_int_info(exe.key);
  std::vector<Exp*>& ops = walk_ops;
  std::vector<Frame>& stack = walk_stack;
  ops.clear();
  stack.clear();
  int top = new_plan(e, ops);
  if (top < 0) return -1;
  stack.push_back({e, top, 0, 0, static_cast<uint32_t>(ops.size())});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.end) {
      register_locals(f.e, f.id);
      ops.resize(f.first);
      stack.pop_back();
      continue;
    }
    int k = static_cast<int>(f.next - f.first);
    int id = f.id;
    Exp* o = ops[f.next++];
    if (o->mark == exe.key) {
      op_ids[plans[id].first_op + k] = o->get_int_info(exe.key);
      continue;
    }
    uint32_t first = static_cast<uint32_t>(ops.size());
    int oid = new_plan(o, ops);  // may reallocate ops, not the frames
    if (oid < 0) return -1;
    op_ids[plans[id].first_op + k] = oid;
    stack.push_back({o, oid, first, first, static_cast<uint32_t>(ops.size())});
  }
  return top;
}

// The root of a registered output or assertion e: value and clock first.
int ItemCompiler::plan_root(Exp* e, bool assertion) {
  std::vector<Exp*> vc;
  split_clocked(net, e, vc);
  int ids[2];
  for (int k = 0; k < 2; k++)
    if ((ids[k] = plan_of(vc[k])) < 0) return -1;
  EcType* t = net->type(e);
  ItemArgs a;
  int kind = kind_of(t);
  if (assertion) {
    if (t != net->bool_type) {
      Diagnostic("Assertions must be boolean expressions");
      return -1;
    }
  } else if (kind == K_EXTERN) {
    a.ext = t->name;
  }
  int id = add_plan(&output_makers[kind], a, e, 2);
  op_ids[plans[id].first_op] = ids[0];
  op_ids[plans[id].first_op + 1] = ids[1];
  return id;
}

int ItemCompiler::run() {
  exe.local_items = new EvalItem*[exe.nb_locals > 0 ? exe.nb_locals : 1]();
  exe.input_items = new EvalItem*[exe.nb_inputs > 0 ? exe.nb_inputs : 1]();
  exe.output_items = new EvalItem*[exe.nb_outputs > 0 ? exe.nb_outputs : 1]();
  exe.assert_items = new EvalItem*[exe.nb_asserts > 0 ? exe.nb_asserts : 1]();
  local_ids.assign(exe.nb_locals, -1);
  size_t estimate = static_cast<size_t>(net->nb_classes) + exe.nb_inputs + exe.nb_outputs +
                    exe.nb_asserts + 64;  // the boxes, some leaves, the roots
  plans.reserve(estimate);
  op_ids.reserve(2 * estimate);
  for (int i = 0; i < exe.nb_inputs; i++) {
    input_ids.push_back(plan_of(exe.input_exps[i]));
    if (input_ids.back() < 0) return 1;
  }
  for (int j = 0; j < exe.nb_outputs; j++) {
    output_ids.push_back(plan_root(exe.output_exps[j], false));
    if (output_ids.back() < 0) return 1;
  }
  for (int i = 0; i < exe.nb_asserts; i++) {
    assert_ids.push_back(plan_root(exe.assert_exps[i], true));
    if (assert_ids.back() < 0) return 1;
  }
  // Observed locals: the value and the clock of each, like an output's,
  // but without a root item, so that their statuses never count.
  for (int sym : exe.observe_syms) {
    std::vector<Exp*> vc;
    split_clocked(net, net->norm(sym), vc);
    for (Exp* e : vc) {
      int id = plan_of(e);
      if (id < 0) return 1;
      observe_ids.push_back(id);
    }
  }
  std::reverse(memory_ids.begin(), memory_ids.end());  // the most recent first
  if (fix_order()) return 1;
  place();
  return 0;
}

// ---- Evaluation order ---------------------------------------------------------------

bool ItemCompiler::draws_random(int id) const {
  const Plan& p = plans[id];
  void (*fn)() = args_of(id).fn;
  return (p.maker == &ufunc_bool && fn == reinterpret_cast<void (*)()>(random_bool)) ||
         (p.maker == &bfunc_int && fn == reinterpret_cast<void (*)()>(random_int));
}

enum { WHITE, GREY, BLACK };

// Appends to out, operands first, the items that computing start needs and
// that no earlier walk reached; memories are leaves.  Returns 1 on a cycle.
int ItemCompiler::order_from(int start, std::vector<int>& out, std::vector<uint8_t>& colour,
                             std::vector<std::pair<int, int>>& stack) {
  if (colour[start] != WHITE) return 0;
  colour[start] = GREY;
  stack.push_back({start, 0});
  while (!stack.empty()) {
    auto& [id, next] = stack.back();
    const Plan& p = plans[id];
    if (next == nb_ops(id) || is_memory(id)) {
      colour[id] = BLACK;
      out.push_back(id);
      stack.pop_back();
      continue;
    }
    int o = op_ids[p.first_op + next++];
    if (colour[o] == GREY) {
      report_cycle(stack, o);
      return 1;
    }
    if (colour[o] == WHITE) {
      colour[o] = GREY;
      stack.push_back({o, 0});
    }
  }
  return 0;
}

// Names a variable among the items of the cycle that closes at back.
void ItemCompiler::report_cycle(const std::vector<std::pair<int, int>>& stack, int back) {
  size_t from = 0;
  while (stack[from].first != back) from++;
  const char* name = nullptr;
  for (size_t k = from; k < stack.size() && !name; k++) {
    Exp* e = plans[stack[k].first].e;
    InterfaceInfo* rec = exe.find_info(e);
    if (e->ident > 0)
      name = net->symbol(e->ident);
    else if (rec && rec->output_positions)
      name = net->symbol(exe.output_syms[rec->output_positions->value - 1]);
    else if (rec && rec->local_positions)
      name = net->symbol(exe.local_syms[rec->local_positions->value - 1]);
  }
  if (name)
    Diagnostic("instantaneous dependency cycle through '%s'\n", name);
  else
    Diagnostic("instantaneous dependency cycle\n");
}

// Reorders one phase for speed without changing what it computes: an item
// still comes after its operands of the phase, but items of one class are
// gathered into long runs, so that the step loop switches once per run.
// The phase is emptied class by class: each round takes the class with the
// most items ready (ties: the lower code) and emits its ready items, and
// those of that class that become ready meanwhile.  Items that draw random
// numbers keep their order (each waits for the previous one), so every draw
// goes to the same item as in the demand-driven order.
void ItemCompiler::schedule(std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  std::vector<int> pos(plans.size(), -1);
  for (int i = 0; i < n; i++) pos[order[i]] = i;
  // Successors within the phase, as positions (CSR), and waiting counts.
  std::vector<int> waiting(n, 0), first(n + 1, 0), succ;
  auto each_pred = [&](int i, auto&& f) {
    int id = order[i];
    const Plan& p = plans[id];
    if (!is_memory(id))
      for (int k = 0; k < nb_ops(id); k++)
        if (int j = pos[op_ids[p.first_op + k]]; j >= 0) f(j);
  };
  std::vector<int> prev_random(n, -1);
  for (int i = 0, last = -1; i < n; i++)
    if (draws_random(order[i])) {
      prev_random[i] = last;
      last = i;
    }
  for (int i = 0; i < n; i++) {
    each_pred(i, [&](int j) { first[j + 1]++; });
    if (prev_random[i] >= 0) first[prev_random[i] + 1]++;
  }
  for (int i = 0; i < n; i++) first[i + 1] += first[i];
  succ.resize(first[n]);
  std::vector<int> fill(first.begin(), first.end() - 1);
  for (int i = 0; i < n; i++) {
    each_pred(i, [&](int j) {
      succ[fill[j]++] = i;
      waiting[i]++;
    });
    if (prev_random[i] >= 0) {
      succ[fill[prev_random[i]]++] = i;
      waiting[i]++;
    }
  }
  // One ready queue per code; a queue is read from `head` on.
  const int nb_codes = NB_ITEM_CODES;
  std::vector<std::vector<int>> ready(nb_codes);
  std::vector<size_t> head(nb_codes, 0);
  auto code_at = [&](int i) { return static_cast<int>(plans[order[i]].maker->code); };
  for (int i = 0; i < n; i++)
    if (waiting[i] == 0) ready[code_at(i)].push_back(i);
  std::vector<int> out;
  out.reserve(n);
  int last_code = 0;
  while (static_cast<int>(out.size()) < n) {
    int c = last_code;
    for (int k = 1; k <= nb_codes; k++) {
      c = (last_code + k) % nb_codes;
      if (ready[c].size() > head[c]) break;
    }
    last_code = c;
    while (head[c] < ready[c].size()) {
      int i = ready[c][head[c]++];
      out.push_back(order[i]);
      for (int k = first[i]; k < first[i + 1]; k++)
        if (--waiting[succ[k]] == 0) ready[code_at(succ[k])].push_back(succ[k]);
    }
  }
  order.swap(out);
}

// Fixes root_order (what the assertions, then the outputs, then the
// observed locals need) and
// next_order (what the memories' end-of-step update needs beyond it).
// 1 on an instantaneous cycle.
int ItemCompiler::fix_order() {
  std::vector<uint8_t> colour(plans.size(), WHITE);
  std::vector<std::pair<int, int>> stack;
  for (int id : assert_ids)
    if (order_from(id, root_order, colour, stack)) return 1;
  for (int id : output_ids)
    if (order_from(id, root_order, colour, stack)) return 1;
  for (int id : observe_ids)
    if (order_from(id, root_order, colour, stack)) return 1;
  for (int m : memory_ids)
    for (int k = 0; k < nb_ops(m); k++)
      if (order_from(op_ids[plans[m].first_op + k], next_order, colour, stack)) return 1;
  schedule(root_order);
  schedule(next_order);
  return 0;
}

// ---- Placement -------------------------------------------------------------------------

// Constructs every item in the store in step order (see ItemStore), links
// the operands and fills the engine's tables and the annotations.
void ItemCompiler::place() {
  const size_t n = plans.size();
  std::vector<int> order;
  order.reserve(n);
  std::vector<bool> placed(n, false);
  for (const std::vector<int>* phase : {&root_order, &next_order})
    for (int id : *phase) {
      order.push_back(id);
      placed[id] = true;
    }
  for (size_t id = 0; id < n; id++)
    if (!placed[id]) order.push_back(static_cast<int>(id));
  size_t bytes = 0;
  for (int id : order) bytes += ItemStore::footprint(plans[id].maker->size, nb_ops(id));
  ItemStore& store = exe.store;
  char* at = store.allocate(bytes);
  std::vector<EvalItem*> item(n);
  store.items.reserve(n);
  for (int id : order) {
    const Plan& p = plans[id];
    size_t object = ItemStore::footprint(p.maker->size, 0);
    EvalItem** ops = reinterpret_cast<EvalItem**>(at + object);
    int n = nb_ops(id);
    item[id] = p.maker->make(at, args_of(id), n > 0 ? ops : nullptr);
    store.items.push_back(item[id]);
    at += ItemStore::footprint(p.maker->size, n);
  }
  store.nb_root = root_order.size();
  store.nb_next = next_order.size();
  store.cut_runs();
  for (size_t id = 0; id < n; id++) {
    for (int k = 0; k < nb_ops(id); k++)
      item[id]->operands[k] = item[op_ids[plans[id].first_op + k]];
  }
  for (size_t i = 0; i < input_ids.size(); i++) exe.input_items[i] = item[input_ids[i]];
  for (size_t j = 0; j < output_ids.size(); j++) exe.output_items[j] = item[output_ids[j]];
  for (size_t i = 0; i < assert_ids.size(); i++) exe.assert_items[i] = item[assert_ids[i]];
  for (size_t k = 0; k < local_ids.size(); k++)
    if (local_ids[k] >= 0) exe.local_items[k] = item[local_ids[k]];
  exe.observe_items.clear();
  for (int id : observe_ids) exe.observe_items.push_back(item[id]);
  exe.memories.clear();
  for (int id : memory_ids) exe.memories.push_back(item[id]);
  std::vector<bool> is_root(n, false);
  for (int id : output_ids) is_root[id] = true;
  for (int id : assert_ids) is_root[id] = true;
  for (size_t id = 0; id < n; id++)
    if (!is_root[id]) plans[id].e->put_info(exe.key, item[id]);
}
