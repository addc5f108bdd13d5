// Execution engine of an ec program: the evaluation items (their value and
// status rules, memories, reset) and EcExec, which compiles the normalised
// expressions of a NetInterface into items and ends, aborts and resets steps.
#include "engine/ec_exec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/errors.h"
#include "support/pty.h"

void clock_takes_on_nil() { fatal("clock takes on nil\n"); }

// ---- Base item ---------------------------------------------------------------

ItemArena::~ItemArena() {
  for (int k = 0; k < nb_chunks; k++) free(chunks[k]);
  free(chunks);
}

void* ItemArena::alloc(size_t n) {
  n = (n + 15) & ~static_cast<size_t>(15);
  if (n > size_t(CHUNK) - used) {
    size_t size = n > size_t(CHUNK) ? n : size_t(CHUNK);
    char** more = static_cast<char**>(realloc(chunks, (nb_chunks + 1) * sizeof(char*)));
    char* chunk = static_cast<char*>(malloc(size));
    if (!more || !chunk) fatal("out of memory\n");
    chunks = more;
    chunks[nb_chunks++] = chunk;
    total += size;
    used = n > size_t(CHUNK) ? size_t(CHUNK) : 0;  // an oversized request gets a chunk of its own
    if (n > size_t(CHUNK)) return chunk;
  }
  void* p = chunks[nb_chunks - 1] + used;
  used += n;
  return p;
}

void ItemArena::swap(ItemArena& o) {
  std::swap(chunks, o.chunks);
  std::swap(nb_chunks, o.nb_chunks);
  std::swap(used, o.used);
  std::swap(total, o.total);
}

ItemArena* EvalItem::arena = nullptr;
static size_t last_item_size;  // handed from operator new to the constructor

void* EvalItem::operator new(size_t n) {
  last_item_size = n;
  if (arena) return arena->alloc(n);
  void* p = malloc(n);
  if (!p) fatal("out of memory\n");
  return p;
}

void EvalItem::operator delete(void* p) { free(p); }

EvalItem::EvalItem(EvalItemType t, int n)
    : operands(nullptr),
      mark(0),
      status(STATUS_NIL),
      nb_operands(n),
      type(t),
      in_arena(arena != nullptr),
      alloc_size(static_cast<uint16_t>(last_item_size)) {
  value.w = 0;
  if (n <= 0) return;
  if (in_arena) {
    operands = static_cast<EvalItem**>(arena->alloc(n * sizeof(EvalItem*)));
    for (int k = 0; k < n; k++) operands[k] = nullptr;
  } else {
    operands = new EvalItem*[n]();
  }
}

EvalItem::~EvalItem() {
  if (!in_arena) delete[] operands;
}

void EvalItem::local_reset() {}
void EvalItem::compute(int) { Error("EvalItem::compute is only virtual\n"); }
void EvalItem::compute_next(int) { Error("EvalItem::compute_next only virtual\n"); }
void EvalItem::rewrite() { Error("EvalItem::rewrite only virtual\n"); }
int EvalItem::is_bottom() { return 0; }
int EvalItem::extern_type_name() {
  Warning("EvalItem:extern_type_name: called on non extern type");
  return -1;
}

// The walks below use one reusable stack so that deep graphs need no
// recursion (and, after the first walk, no allocation).
static std::vector<EvalItem*>& walk_stack() {
  static std::vector<EvalItem*> stack;
  stack.clear();
  return stack;
}

// Back to the creation state, through every operand computed since the last
// reset; items with mark 0 stop the walk.
void EvalItem::reset() {
  std::vector<EvalItem*>& stack = walk_stack();
  stack.push_back(this);
  while (!stack.empty()) {
    EvalItem* it = stack.back();
    stack.pop_back();
    if (it->mark == 0) continue;
    it->status = STATUS_NIL;
    it->mark = 0;
    it->local_reset();
    for (int k = it->nb_operands - 1; k >= 0; k--) stack.push_back(it->operands[k]);
  }
}

// Sets the mark to m through every operand whose mark differs from m.
void EvalItem::reset_mark(int m) {
  std::vector<EvalItem*>& stack = walk_stack();
  stack.push_back(this);
  while (!stack.empty()) {
    EvalItem* it = stack.back();
    stack.pop_back();
    if (it->mark == m) continue;
    it->mark = m;
    for (int k = it->nb_operands - 1; k >= 0; k--) stack.push_back(it->operands[k]);
  }
}

// ---- Leaves --------------------------------------------------------------------

void ConstItem::local_reset() { status = initial_status; }
void ConstItem::compute(int) {}
void InputItem::compute(int) { status = 0; }

// ---- Memories ------------------------------------------------------------------

void INIT_bool_EI::compute(int) {
  value.i = first;
  status = 0;
}

void INIT_bool_EI::compute_next(int m) {
  operands[0]->update(m);
  if (operands[0]->status != 0) clock_takes_on_nil();
}

void INIT_bool_EI::rewrite() {
  if (value.i) first = !operands[0]->value.i;
}

void BlastItem::compute(int) {
  status = mem_status;
  if (mem_status == 0) value = mem_value;
}

// The clock is checked here, before any memory is rewritten, so that a nil
// clock aborts the step whole.
void BlastItem::compute_next(int m) {
  operands[0]->update(m);
  operands[1]->update(m);
  if (operands[1]->status != 0) clock_takes_on_nil();
}

void BlastItem::rewrite() {
  EvalItem* clock = operands[1];
  if (clock->status != 0) clock_takes_on_nil();
  if (!clock->value.i) return;
  EvalItem* v = operands[0];
  if (v->status != 0) {
    mem_status = v->status;
  } else {
    mem_status = 0;
    mem_value = v->value;
  }
}

// ---- Roots ---------------------------------------------------------------------

void OutputItem::compute(int m) {
  EvalItem* v = operands[0];
  EvalItem* clock = operands[1];
  v->update(m);
  clock->update(m);
  if (clock->status != 0) clock_takes_on_nil();
  if (!clock->value.i) {
    absent = true;
    return;
  }
  absent = false;
  status = v->status;
  if (status == 0) value = v->value;
}

// ---- Operators -----------------------------------------------------------------

namespace ei_ops {
// Quotient truncated toward zero; INT_MIN / -1 wraps to INT_MIN instead of trapping.
uint32_t div_int_op::apply(EvalItem** o, EvalValue& r) {
  int32_t a = o[0]->value.i, b = o[1]->value.i;
  if (b == 0) return STATUS_DIVBYZERO;
  r.i = (b == -1) ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b;
  return 0;
}

// Remainder with the sign of a; INT_MIN % -1 is 0.
uint32_t mod_int_op::apply(EvalItem** o, EvalValue& r) {
  int32_t a = o[0]->value.i, b = o[1]->value.i;
  if (b == 0) return STATUS_DIVBYZERO;
  r.i = (b == -1) ? 0 : a % b;
  return 0;
}

uint32_t div_double_op::apply(EvalItem** o, EvalValue& r) {
  double b = o[1]->value.d;
  if (b == 0.0) return STATUS_DIVBYZERO;
  r.d = o[0]->value.d / b;
  return 0;
}

// Truncation toward zero; NaN and values outside the 32-bit range give INT_MIN.
uint32_t real2int_op::apply(EvalItem** o, EvalValue& r) {
  double a = o[0]->value.d;
  r.i = (a > -2147483649.0 && a < 2147483648.0) ? static_cast<int32_t>(a) : INT_MIN;
  return 0;
}
}  // namespace ei_ops

// a and b: a valid false operand wins.
void AND_bool_EI::compute(int m) {
  EvalItem* a = operands[0];
  EvalItem* b = operands[1];
  a->update(m);
  b->update(m);
  if ((a->status == 0 && !a->value.i) || (b->status == 0 && !b->value.i)) {
    status = 0;
    value.i = 0;
  } else {
    status = a->status | b->status;
    if (status == 0) value.i = 1;
  }
}

// a or b: a valid true operand wins.
void OR_bool_EI::compute(int m) {
  EvalItem* a = operands[0];
  EvalItem* b = operands[1];
  a->update(m);
  b->update(m);
  if ((a->status == 0 && a->value.i) || (b->status == 0 && b->value.i)) {
    status = 0;
    value.i = 1;
  } else {
    status = a->status | b->status;
    if (status == 0) value.i = 0;
  }
}

// a => b: a valid false a or a valid true b wins.
void IMPL_bool_EI::compute(int m) {
  EvalItem* a = operands[0];
  EvalItem* b = operands[1];
  a->update(m);
  b->update(m);
  if ((a->status == 0 && !a->value.i) || (b->status == 0 && b->value.i)) {
    status = 0;
    value.i = 1;
  } else {
    status = a->status | b->status;
    if (status == 0) value.i = 0;
  }
}

// Brings every operand up to date; returns the OR of their statuses and the
// number of true operands in *trues.
static uint32_t count_true(EvalItem* it, int m, int* trues) {
  uint32_t s = 0;
  int n = 0;
  for (int k = 0; k < it->nb_operands; k++) {
    EvalItem* o = it->operands[k];
    o->update(m);
    s |= o->status;
    n += o->value.i != 0;
  }
  *trues = n;
  return s;
}

void DIESE_bool_EI::compute(int m) {
  int trues;
  status = count_true(this, m, &trues);
  if (status == 0) value.i = trues < 2;
}

void NOR_bool_EI::compute(int m) {
  int trues;
  status = count_true(this, m, &trues);
  if (status == 0) value.i = trues == 0;
}

void CondItem::compute(int m) {
  EvalItem* c = operands[0];
  c->update(m);
  operands[1]->update(m);
  operands[2]->update(m);
  if (c->status != 0) {
    status = c->status;
    return;
  }
  EvalItem* branch = c->value.i ? operands[1] : operands[2];
  status = branch->status;
  if (status == 0) value = branch->value;
}

void UFUNC_bool_EI::compute(int m) {
  EvalItem* a = operands[0];
  a->update(m);
  status = a->status;
  if (status == 0) value.i = fn(a->value.i);
}

void UFUNC_double_EI::compute(int m) {
  EvalItem* a = operands[0];
  a->update(m);
  status = a->status;
  if (status == 0) value.d = fn(a->value.d);
}

void BFUNC_int_EI::compute(int m) {
  EvalItem* a = operands[0];
  EvalItem* b = operands[1];
  a->update(m);
  b->update(m);
  status = a->status | b->status;
  if (status == 0) value.i = static_cast<int32_t>(fn(a->value.i, b->value.i));
}

void BFUNC_double_EI::compute(int m) {
  EvalItem* a = operands[0];
  EvalItem* b = operands[1];
  a->update(m);
  b->update(m);
  status = a->status | b->status;
  if (status == 0) value.d = fn(a->value.d, b->value.d);
}

// ---- Built-in functions --------------------------------------------------------

// A draw in [a, b] from the unseeded C generator.  When b < a the bounds are
// taken in the other order, so the result lies in [b, a]: there is never a
// remainder by zero.
long random_int(long a, long b) {
  long r = random();
  long lo = a < b ? a : b;
  long hi = a < b ? b : a;
  return static_cast<int32_t>(lo + r % (hi - lo + 1));
}

int random_bool(int) { return static_cast<int>(random() & 1); }

const BuiltinFunc builtin_funcs[] = {
    {"real2int", FC_REAL2INT, nullptr},       {"int2real", FC_INT2REAL, nullptr},
    {"cos", FC_UFUNC_DOUBLE, ::cos},          {"sin", FC_UFUNC_DOUBLE, ::sin},
    {"tan", FC_UFUNC_DOUBLE, ::tan},          {"acos", FC_UFUNC_DOUBLE, ::acos},
    {"asin", FC_UFUNC_DOUBLE, ::asin},        {"atan", FC_UFUNC_DOUBLE, ::atan},
    {"cosh", FC_UFUNC_DOUBLE, ::cosh},        {"sinh", FC_UFUNC_DOUBLE, ::sinh},
    {"tanh", FC_UFUNC_DOUBLE, ::tanh},        {"exp", FC_UFUNC_DOUBLE, ::exp},
    {"log", FC_UFUNC_DOUBLE, ::log},          {"log10", FC_UFUNC_DOUBLE, ::log10},
    {"sqrt", FC_UFUNC_DOUBLE, ::sqrt},        {"fabs", FC_UFUNC_DOUBLE, ::fabs},
    {"ceil", FC_UFUNC_DOUBLE, ::ceil},        {"floor", FC_UFUNC_DOUBLE, ::floor},
    {"random_bool", FC_RANDOM_BOOL, nullptr}, {"random_int", FC_RANDOM_INT, nullptr},
};
const int nb_builtin_funcs = sizeof builtin_funcs / sizeof builtin_funcs[0];

// ---- EcExec: compilation --------------------------------------------------------

EcExec::EcExec() {}

EcExec::EcExec(const char* path, SymbolTable* table) {
  if (init(path, table) != 0) fatal("");
}

EcExec::~EcExec() {
  for (EvalItem* it : items) it->~EvalItem();
  delete[] local_items;
  delete[] input_items;
  delete[] output_items;
  delete[] assert_items;
}

int EcExec::init(const char* path, SymbolTable* table) {
  if (NetInterface::init(path, table, 0, 0) != 0) return 1;
  return init_exe();
}

enum { K_BOOL, K_INT, K_DOUBLE, K_EXTERN };

// Which family of classes serves values of type t.
static int kind_of(Net* net, EcType* t) {
  if (t == net->bool_type) return K_BOOL;
  if (t == net->int_type) return K_INT;
  if (t == net->real_type) return K_DOUBLE;
  return K_EXTERN;
}

int EcExec::item_kind(EcType* t) { return kind_of(net, t); }

// The value and clock of a possibly clocked flow: a conditional whose else
// branch is bottom stands for its then branch on the clock of its condition.
static void split_clocked(Net* net, Exp* e, std::vector<Exp*>& ops) {
  if (e->nature == IF_n && e->args[2] == net->bottom_exp) {
    ops.push_back(e->args[1]);
    ops.push_back(e->args[0]);
  } else {
    ops.push_back(e);
    ops.push_back(net->true_exp);
  }
}

// A new constant item for the CONST_n leaf e, or null (message written).
static EvalItem* make_const(Net* net, Exp* e) {
  if (e == net->true_exp) return new CONST_bool_EI(1, 0);
  if (e == net->false_exp) return new CONST_bool_EI(0, 0);
  IdentInfo* info = net->get_ident_info(e->ident);
  IdentMode mode = info ? info->mode : BOOL_CONST_m;
  if (mode == USR_CONST_m || mode == ENUM_CONST_m) {
    switch (kind_of(net, info->type)) {
      case K_BOOL: return new CONST_bool_EI(0, STATUS_NIL);
      case K_INT: return new CONST_int_EI(0, STATUS_NIL);
      case K_DOUBLE: return new CONST_double_EI(0.0, STATUS_NIL);
      default: return new CONST_extern_EI(net->symbol(e->ident), info->type->name);
    }
  }
  if (mode == INT_CONST_m) return new CONST_int_EI(static_cast<int>(info->datum.i), 0);
  if (mode == REAL_CONST_m) return new CONST_double_EI(static_cast<double>(info->datum.f), 0);
  Diagnostic("unexpected constant '%s'\n", net->symbol(e->ident));
  return nullptr;
}

// One class per kind of value, chosen by the type of the expression.
template <class B, class I, class D, class X>
static EvalItem* by_kind(int kind, EcType* t) {
  switch (kind) {
    case K_BOOL: return new B();
    case K_INT: return new I();
    case K_DOUBLE: return new D();
    default: return new X(t->name);
  }
}

// A call of a built-in function (see builtin_funcs); an unsupported call is
// fatal after printing the function's declaration.
EvalItem* EcExec::make_call(Exp* e, std::vector<Exp*>& ops) {
  Exp* arg = e->args[0];
  int r = item_kind(net->type(e));
  bool pair = arg->nature == TUPLE_n && arg->nb_args == 2 &&
              item_kind(net->type(arg->args[0])) == K_INT &&
              item_kind(net->type(arg->args[1])) == K_INT;
  int a = arg->nature == TUPLE_n ? -1 : item_kind(net->type(arg));
  for (int k = 0; k < nb_builtin_funcs; k++) {
    const BuiltinFunc& f = builtin_funcs[k];
    bool fits = (f.cls == FC_REAL2INT && a == K_DOUBLE && r == K_INT) ||
                (f.cls == FC_INT2REAL && a == K_INT && r == K_DOUBLE) ||
                (f.cls == FC_UFUNC_DOUBLE && a == K_DOUBLE && r == K_DOUBLE) ||
                (f.cls == FC_RANDOM_BOOL && a == K_BOOL && r == K_BOOL) ||
                (f.cls == FC_RANDOM_INT && pair && r == K_INT);
    if (!fits || net->symbols->add("%s", f.name) != e->index) continue;
    if (f.cls == FC_RANDOM_INT) {
      ops.push_back(arg->args[0]);
      ops.push_back(arg->args[1]);
    } else {
      ops.push_back(arg);
    }
    switch (f.cls) {
      case FC_REAL2INT: return new REAL2INT_int_EI();
      case FC_INT2REAL: return new INT2REAL_double_EI();
      case FC_UFUNC_DOUBLE: return new UFUNC_double_EI(f.fn);
      case FC_RANDOM_BOOL: return new UFUNC_bool_EI(random_bool);
      case FC_RANDOM_INT: return new BFUNC_int_EI(random_int);
    }
  }
  char* decl = nullptr;  // the declaration, as printed, is the detail of the failure
  size_t size = 0;
  if (FILE* text = open_memstream(&decl, &size)) {
    PtyStream s(text, 80, nullptr);  // closes text
    print_func_decl(e->index, &s);
  }
  Diagnostic("Unsupported function :\n%s", decl ? decl : "");
  free(decl);
  Error("%s", "");
}

// The item for e by its nature, and in ops the expressions of its operands;
// null (message written) for a nature or constant the engine cannot run.
EvalItem* EcExec::make_item(Exp* e, std::vector<Exp*>& ops) {
  int n = e->nature;
  auto all_args = [&] { ops.insert(ops.end(), e->args, e->args + e->nb_args); };
  auto type_of = [&](Exp* x) { return net->type(x); };
  switch (n) {
    case CONST_n: return make_const(net, e);
    case INPUT_n: {
      EcType* t = type_of(e);
      return by_kind<INPUT_bool_EI, INPUT_int_EI, INPUT_double_EI, INPUT_extern_EI>(item_kind(t),
                                                                                    t);
    }
    case NOT_n: all_args(); return new NOT_bool_EI();
    case UMINUS_n:
      all_args();
      if (item_kind(type_of(e)) == K_INT) return new UMINUS_int_EI();
      return new UMINUS_double_EI();
    case LAST_n: {
      split_clocked(net, e->args[0], ops);
      EcType* t = type_of(e);
      EvalItem* it =
          by_kind<BLAST_bool_EI, BLAST_int_EI, BLAST_double_EI, BLAST_extern_EI>(item_kind(t), t);
      memories.push_back(it);
      return it;
    }
    case INIT_n: {
      all_args();
      EvalItem* it = new INIT_bool_EI();
      memories.push_back(it);
      return it;
    }
    case AND_n: all_args(); return new AND_bool_EI();
    case OR_n: all_args(); return new OR_bool_EI();
    case IMPL_n: all_args(); return new IMPL_bool_EI();
    case XOR_n: all_args(); return new NE_bool_EI();
    case EQUAL_n:
    case NEQ_n: {
      all_args();
      EcType* t = type_of(e->args[1]);
      if (n == EQUAL_n)
        return by_kind<EQ_bool_EI, EQ_int_EI, EQ_double_EI, EQ_extern_EI>(item_kind(t), t);
      return by_kind<NE_bool_EI, NE_int_EI, NE_double_EI, NE_extern_EI>(item_kind(t), t);
    }
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n: {
      all_args();
      bool i = item_kind(type_of(e->args[0])) == K_INT;
      if (n == GTE_n) return i ? static_cast<EvalItem*>(new GE_int_EI()) : new GE_double_EI();
      if (n == GT_n) return i ? static_cast<EvalItem*>(new GT_int_EI()) : new GT_double_EI();
      if (n == LTE_n) return i ? static_cast<EvalItem*>(new LE_int_EI()) : new LE_double_EI();
      return i ? static_cast<EvalItem*>(new LT_int_EI()) : new LT_double_EI();
    }
    case DIV_n: all_args(); return new DIV_int_EI();
    case MOD_n: all_args(); return new MOD_int_EI();
    case PLUS_n:
    case MINUS_n:
    case TIMES_n:
    case SLASH_n: {
      all_args();
      bool i = item_kind(type_of(e)) == K_INT;
      if (n == PLUS_n) return i ? static_cast<EvalItem*>(new PLUS_int_EI()) : new PLUS_double_EI();
      if (n == MINUS_n)
        return i ? static_cast<EvalItem*>(new MINUS_int_EI()) : new MINUS_double_EI();
      if (n == TIMES_n)
        return i ? static_cast<EvalItem*>(new TIMES_int_EI()) : new TIMES_double_EI();
      return i ? static_cast<EvalItem*>(new DIV_int_EI()) : new DIV_double_EI();
    }
    case IF_n: {
      all_args();
      EcType* t = type_of(e->args[1]);
      return by_kind<COND_bool_EI, COND_int_EI, COND_double_EI, COND_extern_EI>(item_kind(t), t);
    }
    case NOR_n: all_args(); return new NOR_bool_EI(e->nb_args);
    case DIESE_n: all_args(); return new DIESE_bool_EI(e->nb_args);
    case CALL_n: return make_call(e, ops);
    default: Diagnostic("unexpected operator: %s\n", nodekey(n)); return nullptr;
  }
}

// Creates the item of e, records it as e's annotation before any operand is
// translated, and leaves the operand expressions in ops.
EvalItem* EcExec::new_item(Exp* e, std::vector<Exp*>& ops) {
  EvalItem* it = make_item(e, ops);
  if (!it) return nullptr;
  it->id = static_cast<int32_t>(items.size());
  items.push_back(it);
  item_exps.push_back(e);
  e->put_info(key, it);
  e->mark = key;
  return it;
}

// Enters item as the entry of every registered local that e defines.
void EcExec::register_locals(Exp* e, EvalItem* item) {
  InterfaceInfo* rec = find_info(e);
  if (!rec) return;
  for (IntList* p = rec->local_positions; p; p = p->next) {
    int lcl_index = p->value - 1;
    const char* failed = lcl_index < 0            ? "lcl_index >= 0"
                         : lcl_index >= nb_locals ? "lcl_index < nb_locals()"
                         : local_items[lcl_index] ? "local_items[lcl_index] == NULL"
                                                  : nullptr;
    if (failed)  // the standard assertion failure, whatever NDEBUG says
      fatal(format("%s: brindle/ec_exec.cc:%d: EvalItem* EcExec::exp_to_eval_item(Exp*): "
                   "Assertion `%s' failed.\n",
                   program_invocation_short_name, __LINE__, failed)
                .c_str(),
            ABORT_STATUS);
    local_items[lcl_index] = item;
  }
}

// Translation walks the expression depth first with an explicit stack: an
// item is created (and stored in its consumer) when first met, its locals are
// registered once all its operands are translated.
EvalItem* EcExec::exp_to_eval_item(Exp* e) {
  if (e->mark == key) return static_cast<EvalItem*>(e->get_ptr_info(key));
  struct Frame {
    Exp* e;
    EvalItem* item;
    size_t first, next, end;  // operand expressions in ops[first, end)
  };
  std::vector<Exp*> ops;
  std::vector<Frame> stack;
  EvalItem* top = new_item(e, ops);
  if (!top) return nullptr;
  stack.push_back({e, top, 0, 0, ops.size()});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.end) {
      register_locals(f.e, f.item);
      ops.resize(f.first);
      stack.pop_back();
      continue;
    }
    int k = static_cast<int>(f.next - f.first);
    Exp* o = ops[f.next++];
    if (o->mark == key) {
      f.item->operands[k] = static_cast<EvalItem*>(o->get_ptr_info(key));
      continue;
    }
    size_t first = ops.size();
    EvalItem* it = new_item(o, ops);  // may reallocate ops, not the frames
    if (!it) return nullptr;
    stack.back().item->operands[k] = it;
    stack.push_back({o, it, first, first, ops.size()});
  }
  return top;
}

// The value and clock items of the registered expression e, in vc.
int EcExec::root_operands(Exp* e, EvalItem* vc[2]) {
  std::vector<Exp*> ops;
  split_clocked(net, e, ops);
  for (int k = 0; k < 2; k++)
    if (!(vc[k] = exp_to_eval_item(ops[k]))) return 1;
  return 0;
}

// Makes root (an OUTPUT item) an item of the engine over vc.
EvalItem* EcExec::add_root(Exp* e, EvalItem* root, EvalItem* vc[2]) {
  root->operands[0] = vc[0];
  root->operands[1] = vc[1];
  root->id = static_cast<int32_t>(items.size());
  items.push_back(root);
  item_exps.push_back(e);
  return root;
}

// Places the items created during its life in the engine's arena.
struct ArenaScope {
  explicit ArenaScope(ItemArena* a) { EvalItem::arena = a; }
  ~ArenaScope() { EvalItem::arena = nullptr; }
};

int EcExec::init_exe() {
  ArenaScope scope(&arena);
  key = take_a_key();
  local_items = new EvalItem*[nb_locals > 0 ? nb_locals : 1]();
  input_items = new EvalItem*[nb_inputs > 0 ? nb_inputs : 1]();
  output_items = new EvalItem*[nb_outputs > 0 ? nb_outputs : 1]();
  assert_items = new EvalItem*[nb_asserts > 0 ? nb_asserts : 1]();
  for (int i = 0; i < nb_inputs; i++)
    if (!(input_items[i] = exp_to_eval_item(input_exps[i]))) return 1;
  memories.clear();
  for (int j = 0; j < nb_outputs; j++) {
    Exp* e = output_exps[j];
    EvalItem* vc[2];
    if (root_operands(e, vc)) return 1;
    EcType* t = net->type(e);
    output_items[j] = add_root(
        e,
        by_kind<OUTPUT_bool_EI, OUTPUT_int_EI, OUTPUT_double_EI, OUTPUT_extern_EI>(item_kind(t), t),
        vc);
  }
  for (int i = 0; i < nb_asserts; i++) {
    Exp* e = assert_exps[i];
    EvalItem* vc[2];
    if (root_operands(e, vc)) return 1;
    if (net->type(e) != net->bool_type) {
      Diagnostic("Assertions must be boolean expressions");
      return 1;
    }
    assert_items[i] = add_root(e, new OUTPUT_bool_EI(), vc);
  }
  std::reverse(memories.begin(), memories.end());
  return fix_order();
}

// ---- EcExec: evaluation order -----------------------------------------------------

enum { WHITE, GREY, BLACK };

// Appends to out, operands first, the items that computing start needs and
// that no earlier walk reached; memories are leaves.  Returns 1 on a cycle.
int EcExec::order_from(EvalItem* start, std::vector<EvalItem*>& out, std::vector<uint8_t>& colour,
                       std::vector<std::pair<EvalItem*, int>>& stack) {
  if (colour[start->id] != WHITE) return 0;
  colour[start->id] = GREY;
  stack.push_back({start, 0});
  while (!stack.empty()) {
    auto& [it, next] = stack.back();
    if (it->is_memory || next == it->nb_operands) {
      colour[it->id] = BLACK;
      out.push_back(it);
      stack.pop_back();
      continue;
    }
    EvalItem* o = it->operands[next++];
    if (colour[o->id] == GREY) {
      report_cycle(stack, o);
      return 1;
    }
    if (colour[o->id] == WHITE) {
      colour[o->id] = GREY;
      stack.push_back({o, 0});
    }
  }
  return 0;
}

// Names a variable among the items of the cycle that closes at back.
void EcExec::report_cycle(const std::vector<std::pair<EvalItem*, int>>& stack, EvalItem* back) {
  size_t from = 0;
  while (stack[from].first != back) from++;
  const char* name = nullptr;
  for (size_t k = from; k < stack.size() && !name; k++) {
    Exp* e = item_exps[stack[k].first->id];
    InterfaceInfo* rec = find_info(e);
    if (e->ident > 0)
      name = net->symbol(e->ident);
    else if (rec && rec->output_positions)
      name = net->symbol(output_syms[rec->output_positions->value - 1]);
    else if (rec && rec->local_positions)
      name = net->symbol(local_syms[rec->local_positions->value - 1]);
  }
  if (name)
    Diagnostic("instantaneous dependency cycle through '%s'\n", name);
  else
    Diagnostic("instantaneous dependency cycle\n");
}

// Reorders one phase for speed without changing what it computes: items go
// by dependency level (an item after all its operands of the phase), and
// within a level by class, so that consecutive items mostly run the same
// code.  Items that draw random numbers stay in their order (each is put on
// a level above the previous one), so every draw goes to the same item as in
// the demand-driven order.
static void schedule(std::vector<EvalItem*>& order, size_t nb_items) {
  std::vector<int> level(nb_items, 0);
  int last_random = -1;
  for (EvalItem* it : order) {
    int l = 0;
    if (!it->is_memory)
      for (int k = 0; k < it->nb_operands; k++) l = std::max(l, level[it->operands[k]->id] + 1);
    if (it->draws_random()) l = last_random = std::max(l, last_random + 1);
    level[it->id] = l;
  }
  auto vtable = [](EvalItem* it) { return *reinterpret_cast<uintptr_t*>(it); };
  std::stable_sort(order.begin(), order.end(), [&](EvalItem* a, EvalItem* b) {
    if (level[a->id] != level[b->id]) return level[a->id] < level[b->id];
    return vtable(a) < vtable(b);
  });
}

// Fixes root_order (what the assertions, then the outputs, need) and
// next_order (what the memories' end-of-step update needs beyond it).
// 1 on an instantaneous cycle.
int EcExec::fix_order() {
  std::vector<uint8_t> colour(items.size(), WHITE);
  std::vector<std::pair<EvalItem*, int>> stack;
  for (int i = 0; i < nb_asserts + nb_outputs; i++) {
    EvalItem* root = i < nb_asserts ? assert_items[i] : output_items[i - nb_asserts];
    if (order_from(root, root_order, colour, stack)) return 1;
  }
  for (EvalItem* m : memories)
    for (int k = 0; k < m->nb_operands; k++)
      if (order_from(m->operands[k], next_order, colour, stack)) return 1;
  schedule(root_order, items.size());
  schedule(next_order, items.size());
  relocate();
  return 0;
}

// Moves every item, with its operand array, into a fresh arena in the order
// the steps visit them, so that a step reads memory mostly sequentially, and
// repoints every reference to the items (operands, roots, locals, memories,
// orders, expression annotations).  The items hold no pointer into
// themselves but their operand array, which moves with them.
void EcExec::relocate() {
  ItemArena fresh;
  std::vector<EvalItem*> moved(items.size(), nullptr);
  auto move = [&](EvalItem* it) {
    if (moved[it->id]) return;
    EvalItem* n = static_cast<EvalItem*>(fresh.alloc(it->alloc_size));
    memcpy(static_cast<void*>(n), static_cast<void*>(it), it->alloc_size);
    if (it->nb_operands > 0) {
      n->operands = static_cast<EvalItem**>(fresh.alloc(it->nb_operands * sizeof(EvalItem*)));
      memcpy(n->operands, it->operands, it->nb_operands * sizeof(EvalItem*));
    }
    moved[it->id] = n;
  };
  for (EvalItem* it : root_order) move(it);
  for (EvalItem* it : next_order) move(it);
  for (EvalItem* it : items) move(it);
  std::vector<bool> is_root(items.size(), false);
  for (int i = 0; i < nb_asserts; i++) is_root[assert_items[i]->id] = true;
  for (int j = 0; j < nb_outputs; j++) is_root[output_items[j]->id] = true;
  auto map = [&](EvalItem*& p) {
    if (p) p = moved[p->id];
  };
  for (size_t id = 0; id < items.size(); id++) {
    EvalItem* n = moved[id];
    for (int k = 0; k < n->nb_operands; k++) map(n->operands[k]);
    if (!is_root[id]) item_exps[id]->put_info(key, n);
    items[id] = n;
  }
  for (int i = 0; i < nb_inputs; i++) map(input_items[i]);
  for (int j = 0; j < nb_outputs; j++) map(output_items[j]);
  for (int i = 0; i < nb_asserts; i++) map(assert_items[i]);
  for (int k = 0; k < nb_locals; k++) map(local_items[k]);
  for (EvalItem*& m : memories) map(m);
  for (EvalItem*& it : root_order) map(it);
  for (EvalItem*& it : next_order) map(it);
  arena.swap(fresh);  // the old copies go with fresh, without destruction
}

// ---- EcExec: steps --------------------------------------------------------------

static void run_order(const std::vector<EvalItem*>& order, int m) {
  for (EvalItem* it : order) it->update(m);
}

void EcExec::eval_roots() { run_order(root_order, step_count); }

void EcExec::end_step() {
  run_order(next_order, step_count);
  for (EvalItem* m : memories) m->compute_next(step_count);
  for (EvalItem* m : memories) m->rewrite();
  in_step = 0;
}

int EcExec::abort_step() {
  if (!in_step) return 1;
  step_count--;
  for (int i = 0; i < nb_asserts; i++) assert_items[i]->reset_mark(step_count);
  for (int j = 0; j < nb_outputs; j++) output_items[j]->reset_mark(step_count);
  in_step = 0;
  return 0;
}

void EcExec::reset_history() {
  for (int i = 0; i < nb_asserts; i++) assert_items[i]->reset();
  for (int j = 0; j < nb_outputs; j++) output_items[j]->reset();
  step_count = 0;
  in_step = 0;
}
