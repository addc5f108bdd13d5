// Execution engine of an ec program: the evaluation items (their value and
// status rules, memories, reset) and EcExe, which compiles the normalised
// expressions of a NetInterface into items and ends, aborts and resets steps.
#include "ecexe.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// ---- Fatal conditions ----------------------------------------------------------

static void ei_fatal(const char* text) {
  fputs(text, stderr);
  fflush(stderr);
  exit(1);
}

void clock_takes_on_nil() {
  ei_fatal("clock takes on nil\n");
  abort();
}

// ---- Base item ---------------------------------------------------------------

EvalItem::EvalItem(EvalItemType t, int n)
    : nb_operands(n), operands(n > 0 ? new EvalItem*[n]() : nullptr), type(t), status(STATUS_NIL),
      mark(0) {
  value.w = 0;
}

EvalItem::~EvalItem() { delete[] operands; }

void EvalItem::local_reset() {}
void EvalItem::compute(int) { ei_fatal("  Error :\nEvalItem::compute is only virtual\n\n"); }
void EvalItem::compute_next(int) { ei_fatal("  Error :\nEvalItem::compute_next only virtual\n\n"); }
void EvalItem::rewrite() { ei_fatal("  Error :\nEvalItem::rewrite only virtual\n\n"); }
int EvalItem::is_bottom() { return 0; }
int EvalItem::extern_type_name() {
  fputs("  Warning :\nEvalItem:extern_type_name: called on non extern type\n", stderr);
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

void BlastItem::compute_next(int m) {
  operands[0]->update(m);
  operands[1]->update(m);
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
    {"real2int", FC_REAL2INT, nullptr},      {"int2real", FC_INT2REAL, nullptr},
    {"cos", FC_UFUNC_DOUBLE, ::cos},         {"sin", FC_UFUNC_DOUBLE, ::sin},
    {"tan", FC_UFUNC_DOUBLE, ::tan},         {"acos", FC_UFUNC_DOUBLE, ::acos},
    {"asin", FC_UFUNC_DOUBLE, ::asin},       {"atan", FC_UFUNC_DOUBLE, ::atan},
    {"cosh", FC_UFUNC_DOUBLE, ::cosh},       {"sinh", FC_UFUNC_DOUBLE, ::sinh},
    {"tanh", FC_UFUNC_DOUBLE, ::tanh},       {"exp", FC_UFUNC_DOUBLE, ::exp},
    {"log", FC_UFUNC_DOUBLE, ::log},         {"log10", FC_UFUNC_DOUBLE, ::log10},
    {"sqrt", FC_UFUNC_DOUBLE, ::sqrt},       {"fabs", FC_UFUNC_DOUBLE, ::fabs},
    {"ceil", FC_UFUNC_DOUBLE, ::ceil},       {"floor", FC_UFUNC_DOUBLE, ::floor},
    {"random_bool", FC_RANDOM_BOOL, nullptr}, {"random_int", FC_RANDOM_INT, nullptr},
};
const int nb_builtin_funcs = sizeof builtin_funcs / sizeof builtin_funcs[0];
