// Evaluation items: the base protocol (marks, reset), the memories' end of
// step, the step loop's dispatch and the random functions (see eval_items.h).
#include "engine/eval_items.h"

#include <cstdlib>
#include <vector>

#include "support/errors.h"

void clock_takes_on_nil() {
  raise_failure(FailureKind::NIL_CLOCK, "clock takes on nil\n", "clock takes on nil");
}

// ---- Base item ---------------------------------------------------------------

EvalItem::EvalItem(EvalItemType t, int n, EvalItem** ops)
    : operands(ops),
      mark(0),
      status(STATUS_NIL),
      nb_operands(n),
      type(t),
      code(IC_NONE),
      absent(false),
      owns_operands(false) {
  value.w = 0;
  if (n <= 0) {
    operands = nullptr;
    return;
  }
  if (!operands) {
    operands = new EvalItem*[n];
    owns_operands = true;
  }
  for (int k = 0; k < n; k++) operands[k] = nullptr;
}

EvalItem::~EvalItem() {
  if (owns_operands) delete[] operands;
}

void EvalItem::local_reset() {}
void EvalItem::compute(int) { Error("EvalItem::compute is only virtual\n"); }
void EvalItem::compute_next(int) { Error("EvalItem::compute_next only virtual\n"); }
void EvalItem::rewrite() { Error("EvalItem::rewrite only virtual\n"); }
int EvalItem::extern_type_name() {
  Warning("EvalItem:extern_type_name: called on non extern type");
  return -1;
}

// The walks below use one reusable stack so that deep graphs need no
// recursion (and, after the first walk, no allocation).
static std::vector<EvalItem*> shared_walk_stack;

static std::vector<EvalItem*>& walk_stack() {
  shared_walk_stack.clear();
  return shared_walk_stack;
}

void release_walk_stack() { std::vector<EvalItem*>().swap(shared_walk_stack); }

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

ItemStore::~ItemStore() {
  for (EvalItem* it : items) it->~EvalItem();
  free(block);
}

char* ItemStore::allocate(size_t bytes) {
  if (block) IError("ItemStore::allocate: the store has its block already\n");
  block = static_cast<char*>(malloc(bytes > 0 ? bytes : 1));
  if (!block) fatal("out of memory\n");
  size = bytes;
  return block;
}

void ConstItem::local_reset() { status = initial_status; }

// ---- Memories ------------------------------------------------------------------

void INIT_bool_EI::compute_next(int m) {
  operands[0]->update(m);
  check_clock();
}

// The clock is checked here, before any memory is rewritten, so that a nil
// clock aborts the step whole.
void BlastItem::compute_next(int m) {
  operands[0]->update(m);
  operands[1]->update(m);
  check_clock();
}

// ---- The step loop ---------------------------------------------------------------

// Runs `body` on every item of the run that is not up to date for m, as a
// T: one switch per run, and per item only the mark test and eval().
// Runs eval() of every item of the run that is not up to date for m, as a
// T: one switch per run, and per item only the mark test and eval().
#define RUN_AS(CODE, T)                                                       \
  case CODE:                                                                  \
    for (uint32_t k = r.begin; k < r.end; k++, at += r.stride) {              \
      EvalItem* it = reinterpret_cast<EvalItem*>(at);                         \
      if (CHECKED && it->mark == m) continue;                                 \
      it->mark = m;                                                           \
      static_cast<T*>(it)->eval(reinterpret_cast<EvalItem**>(at + r.ops_at)); \
    }                                                                         \
    break;

template <bool CHECKED>
static void run(EvalItem* const* items, const ItemStore::Run* runs, size_t n, int m) {
  for (size_t j = 0; j < n; j++) {
    const ItemStore::Run& r = runs[j];
    char* at = reinterpret_cast<char*>(items[r.begin]);
    switch (r.code) {
      case IC_NONE:  // the base class: its compute() is the error
        for (uint32_t k = r.begin; k < r.end; k++) items[k]->update(m);
        break;
      case IC_CONST:
        for (uint32_t k = r.begin; k < r.end; k++) items[k]->mark = m;
        break;
        RUN_AS(IC_INPUT, InputItem)
        RUN_AS(IC_INIT, INIT_bool_EI)
        RUN_AS(IC_BLAST, BlastItem)
        RUN_AS(IC_OUTPUT, OutputItem)
        RUN_AS(IC_NOT, NOT_bool_EI)
        RUN_AS(IC_EQ_BOOL, EQ_bool_EI)
        RUN_AS(IC_NE_BOOL, NE_bool_EI)
        RUN_AS(IC_AND, AND_bool_EI)
        RUN_AS(IC_OR, OR_bool_EI)
        RUN_AS(IC_IMPL, IMPL_bool_EI)
        RUN_AS(IC_DIESE, DIESE_bool_EI)
        RUN_AS(IC_NOR, NOR_bool_EI)
        RUN_AS(IC_COND, CondItem)
        RUN_AS(IC_EQ_INT, EQ_int_EI)
        RUN_AS(IC_NE_INT, NE_int_EI)
        RUN_AS(IC_LT_INT, LT_int_EI)
        RUN_AS(IC_LE_INT, LE_int_EI)
        RUN_AS(IC_GT_INT, GT_int_EI)
        RUN_AS(IC_GE_INT, GE_int_EI)
        RUN_AS(IC_PLUS_INT, PLUS_int_EI)
        RUN_AS(IC_MINUS_INT, MINUS_int_EI)
        RUN_AS(IC_TIMES_INT, TIMES_int_EI)
        RUN_AS(IC_DIV_INT, DIV_int_EI)
        RUN_AS(IC_MOD_INT, MOD_int_EI)
        RUN_AS(IC_UMINUS_INT, UMINUS_int_EI)
        RUN_AS(IC_REAL2INT, REAL2INT_int_EI)
        RUN_AS(IC_BFUNC_INT, BFUNC_int_EI)
        RUN_AS(IC_EQ_DOUBLE, EQ_double_EI)
        RUN_AS(IC_NE_DOUBLE, NE_double_EI)
        RUN_AS(IC_LT_DOUBLE, LT_double_EI)
        RUN_AS(IC_LE_DOUBLE, LE_double_EI)
        RUN_AS(IC_GT_DOUBLE, GT_double_EI)
        RUN_AS(IC_GE_DOUBLE, GE_double_EI)
        RUN_AS(IC_PLUS_DOUBLE, PLUS_double_EI)
        RUN_AS(IC_MINUS_DOUBLE, MINUS_double_EI)
        RUN_AS(IC_TIMES_DOUBLE, TIMES_double_EI)
        RUN_AS(IC_DIV_DOUBLE, DIV_double_EI)
        RUN_AS(IC_UMINUS_DOUBLE, UMINUS_double_EI)
        RUN_AS(IC_INT2REAL, INT2REAL_double_EI)
        RUN_AS(IC_UFUNC_DOUBLE, UFUNC_double_EI)
        RUN_AS(IC_BFUNC_DOUBLE, BFUNC_double_EI)
        RUN_AS(IC_EQ_EXTERN, EQ_extern_EI)
        RUN_AS(IC_NE_EXTERN, NE_extern_EI)
        RUN_AS(IC_UFUNC_BOOL, UFUNC_bool_EI)
      case NB_ITEM_CODES: break;
    }
  }
}
#undef RUN_AS

void run_items(EvalItem* const* items, const ItemStore::Run* runs, size_t n, int m, bool fresh) {
  if (fresh)
    run<false>(items, runs, n, m);
  else
    run<true>(items, runs, n, m);
}

void update_memories(EvalItem* const* mems, size_t n, int m, bool ready) {
  for (size_t k = 0; k < n; k++) {
    EvalItem* it = mems[k];
    if (!ready)
      it->compute_next(m);
    else if (it->code == IC_INIT)
      static_cast<INIT_bool_EI*>(it)->check_clock();
    else if (it->code == IC_BLAST)
      static_cast<BlastItem*>(it)->check_clock();
  }
  for (size_t k = 0; k < n; k++) {
    EvalItem* it = mems[k];
    if (it->code == IC_BLAST)
      static_cast<BlastItem*>(it)->rewrite_now();
    else if (it->code == IC_INIT)
      static_cast<INIT_bool_EI*>(it)->rewrite_now();
    else
      it->rewrite();
  }
}

// A run ends where the code, the distance between items or the place of
// the operand array changes.
void ItemStore::cut_runs() {
  auto addr = [&](size_t k) { return reinterpret_cast<char*>(items[k]); };
  auto ops_at = [&](size_t k) {
    EvalItem* it = items[k];
    return it->operands ? static_cast<uint32_t>(reinterpret_cast<char*>(it->operands) - addr(k))
                        : 0u;
  };
  auto cut = [&](size_t begin, size_t end, std::vector<Run>& runs) {
    runs.clear();
    for (size_t k = begin; k < end; k++) {
      ItemCode c = static_cast<ItemCode>(items[k]->code);
      if (!runs.empty()) {
        Run& r = runs.back();
        uint32_t gap = static_cast<uint32_t>(addr(k) - addr(k - 1));
        bool fits =
            r.code == c && r.ops_at == ops_at(k) && (r.end - r.begin == 1 || r.stride == gap);
        if (fits) {
          r.stride = gap;
          r.end = static_cast<uint32_t>(k + 1);
          continue;
        }
      }
      runs.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1), c, 0, ops_at(k)});
    }
  };
  cut(0, nb_root, root_runs);
  cut(nb_root, nb_root + nb_next, next_runs);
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
