// Evaluation items: the run-time graph of a compiled ec program.
//
// Each distinct normalised expression becomes one EvalItem holding an 8-byte
// value slot, a status word (0 = valid) and the number of the step it was last
// computed for.  A consumer brings an operand up to date with update(m): the
// mark is set before compute(m) runs, so an item is computed at most once per
// step however many consumers it has.  Memories (INIT, BLAST) never compute
// their operands in compute(); they read them at the end of the step in two
// passes, compute_next() for every memory and then rewrite() for every memory,
// so each memory sees the values of the finished step.
//
// Every class computes in one non-virtual eval(ops), which reads operands
// that are already up to date.  compute(m) is update() of each operand, then
// eval(operands).  The engine's step loop (run_items) instead walks the
// items, placed in memory in an order where operands always come first, in
// runs of items of one code: one switch per run, then per item only its own
// mark test and an inlined eval(), with no virtual call and no mark test per
// operand.  reset() and reset_mark() walk the graph with an explicit stack,
// so deep graphs need no deep recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

enum { STATUS_NIL = 1, STATUS_DIVBYZERO = 4 };

enum EvalItemType : uint8_t { EI_BOOL = 1, EI_INT = 2, EI_DOUBLE = 3, EI_EXTERN = 4 };

// The 8-byte value slot: bool and int use the first four bytes (i), real the
// whole slot as a double (d), extern values are opaque 64-bit words (w).
union EvalValue {
  int32_t i;
  double d;
  uint64_t w;
};

// How an item computes: one code per eval(), shared by the classes that
// compute alike (the four CONST classes, the four BLAST classes, ...).
// run_items switches on it; the compiler warns when a code has no case.
enum ItemCode : uint8_t {
  IC_NONE,  // the bare base class: computing it is an error
  IC_CONST,
  IC_INPUT,
  IC_INIT,
  IC_BLAST,
  IC_OUTPUT,
  IC_NOT,
  IC_EQ_BOOL,
  IC_NE_BOOL,
  IC_AND,
  IC_OR,
  IC_IMPL,
  IC_DIESE,
  IC_NOR,
  IC_COND,
  IC_EQ_INT,
  IC_NE_INT,
  IC_LT_INT,
  IC_LE_INT,
  IC_GT_INT,
  IC_GE_INT,
  IC_PLUS_INT,
  IC_MINUS_INT,
  IC_TIMES_INT,
  IC_DIV_INT,
  IC_MOD_INT,
  IC_UMINUS_INT,
  IC_REAL2INT,
  IC_BFUNC_INT,
  IC_EQ_DOUBLE,
  IC_NE_DOUBLE,
  IC_LT_DOUBLE,
  IC_LE_DOUBLE,
  IC_GT_DOUBLE,
  IC_GE_DOUBLE,
  IC_PLUS_DOUBLE,
  IC_MINUS_DOUBLE,
  IC_TIMES_DOUBLE,
  IC_DIV_DOUBLE,
  IC_UMINUS_DOUBLE,
  IC_INT2REAL,
  IC_UFUNC_DOUBLE,
  IC_BFUNC_DOUBLE,
  IC_EQ_EXTERN,
  IC_NE_EXTERN,
  IC_UFUNC_BOOL,
  NB_ITEM_CODES
};

// Placement (see also ItemStore).  An item made alone (new T(), or a local
// object) allocates its operand array and frees it when destroyed.  An item
// of a compiled program is constructed in place in its program's ItemStore
// and is handed its operand array as the last constructor argument.
class EvalItem {
 public:
  // The fields a step touches come first.
  EvalItem** operands;
  EvalValue value;
  int32_t mark;
  uint32_t status;
  int32_t nb_operands;
  EvalItemType type;
  uint8_t code;        // ItemCode
  bool absent;         // OUTPUT classes: the clock was false at the last computation
  bool owns_operands;  // the operand array was allocated by the constructor

  // ops: the operand array to use, or null to allocate one (nb_operands null entries).
  EvalItem(EvalItemType type, int nb_operands, EvalItem** ops = nullptr);
  EvalItem(const EvalItem&) = delete;
  EvalItem& operator=(const EvalItem&) = delete;
  virtual ~EvalItem();

  virtual void local_reset();
  virtual void compute(int mark);
  virtual void compute_next(int mark);
  virtual void rewrite();
  virtual int extern_type_name();

  // Non-zero when the item has no value at this instant because its clock
  // is false (only the OUTPUT classes ever set absent).
  int is_bottom() const { return absent; }

  // Step-mark rule: compute for step m unless already done.
  void update(int m) {
    if (mark != m) {
      mark = m;
      compute(m);
    }
  }
  void update_operands(int m) {
    for (int k = 0; k < nb_operands; k++) operands[k]->update(m);
  }
  void reset();
  void reset_mark(int m);
};

// The items of one compiled program, and their one placement mechanism:
//  - the compiler fixes every item's class, operand count and place before
//    any item exists, and the store takes one block for all of them;
//  - each item is constructed exactly once, by placement new, at its final
//    address, items in step order (the roots' order, then the end of step's,
//    then the rest), each followed by its operand array, which is handed to
//    the constructor;
//  - items are never moved, copied or deleted one by one: the store's
//    destructor runs each item's destructor once and frees the block.
// `items` lists every item in that order; the first nb_root are what the
// roots need, the next nb_next what the memories need beyond them.
class ItemStore {
 public:
  // A stretch of consecutive items of one code, items[begin, end), lying
  // `stride` bytes apart from items[begin] on, each with its operand array
  // `ops_at` bytes after it.
  struct Run {
    uint32_t begin, end;
    ItemCode code;
    uint32_t stride, ops_at;
  };
  std::vector<EvalItem*> items;
  size_t nb_root = 0;
  size_t nb_next = 0;
  std::vector<Run> root_runs, next_runs;  // the two phases, cut into runs

  ItemStore() = default;
  ItemStore(const ItemStore&) = delete;
  ItemStore& operator=(const ItemStore&) = delete;
  ~ItemStore();

  // Takes the block (once) for `bytes` of items and operand arrays.
  char* allocate(size_t bytes);
  size_t bytes() const { return size; }
  // Room an item of `object` bytes takes with its operand array.
  static size_t footprint(size_t object, int nb_operands) {
    return ((object + 7) & ~size_t(7)) + sizeof(EvalItem*) * (nb_operands > 0 ? nb_operands : 0);
  }
  // Cuts the phases into runs once the items are in place.
  void cut_runs();

 private:
  char* block = nullptr;
  size_t size = 0;
};

// Part of the process reset (programs/process_state.h): gives back the
// memory of the stack the item walks share.
void release_walk_stack();

// Brings the items of runs[0..n) up to date for step m, in order, by the
// step-mark rule.  Needs every operand of an item that is not a memory to be
// up to date for m or to come earlier.  `fresh` tells that no item of the
// runs has been computed for m yet, so their marks need no test.
void run_items(EvalItem* const* items, const ItemStore::Run* runs, size_t n, int m, bool fresh);
// The end-of-step update: compute_next(m) of every memory of mems[0..n),
// then rewrite() of every one.  `ready` tells that every operand of every
// memory is up to date for m already, so only the nil clock checks of
// compute_next remain.
void update_memories(EvalItem* const* mems, size_t n, int m, bool ready);

// Built-in functions applied by the UFUNC and BFUNC items.
typedef double (*DoubleFn)(double);
typedef int (*BoolFn)(int);
typedef long (*IntFn2)(long, long);
typedef double (*DoubleFn2)(double, double);

long random_int(long a, long b);
int random_bool(int x);

// Raises the NIL_CLOCK failure "clock takes on nil" (see support/errors.h).
[[noreturn]] void clock_takes_on_nil();

// Gives each class its code and its virtual compute(): update of every
// operand, then eval().
template <class Self, ItemCode CODE>
class Item : public EvalItem {
 public:
  static constexpr ItemCode kCode = CODE;
  Item(EvalItemType t, int n, EvalItem** ops) : EvalItem(t, n, ops) { code = CODE; }
  void compute(int m) override {
    update_operands(m);
    static_cast<Self*>(this)->eval(operands);
  }
};

// The bool, int and double classes of a family: the family with its type.
template <class Family, EvalItemType T>
class Typed : public Family {
 public:
  explicit Typed(EvalItem** ops = nullptr) : Family(T, ops) {}
};

// The extern class of a family: it also knows the symbol of the name of its
// abstract type.
template <class Family>
class Extern : public Family {
 public:
  int extern_type;
  explicit Extern(int ext, EvalItem** ops = nullptr) : Family(EI_EXTERN, ops), extern_type(ext) {}
  int extern_type_name() override { return extern_type; }
};

// The four classes NAME_bool_EI, NAME_int_EI, NAME_double_EI and
// NAME_extern_EI of a family.
#define EI_FAMILY(NAME, Family)                      \
  using NAME##_bool_EI = Typed<Family, EI_BOOL>;     \
  using NAME##_int_EI = Typed<Family, EI_INT>;       \
  using NAME##_double_EI = Typed<Family, EI_DOUBLE>; \
  using NAME##_extern_EI = Extern<Family>;

// ---- Leaves ------------------------------------------------------------------

class ConstItem : public Item<ConstItem, IC_CONST> {
 public:
  uint32_t initial_status;
  ConstItem(EvalItemType t, uint32_t st, EvalItem** ops) : Item(t, 0, ops), initial_status(st) {
    status = st;
  }
  void eval(EvalItem**) {}
  void local_reset() override;
};
// A bool, int or double constant: v in the field F of the value.
template <EvalItemType T, class V, auto F>
class TypedConst : public ConstItem {
 public:
  TypedConst(V v, uint32_t st, EvalItem** ops = nullptr) : ConstItem(T, st, ops) { value.*F = v; }
};
using CONST_bool_EI = TypedConst<EI_BOOL, int, &EvalValue::i>;
using CONST_int_EI = TypedConst<EI_INT, int, &EvalValue::i>;
using CONST_double_EI = TypedConst<EI_DOUBLE, double, &EvalValue::d>;
class CONST_extern_EI : public ConstItem {
 public:
  int extern_type;
  CONST_extern_EI(const char* name, int ext, EvalItem** ops = nullptr)
      : ConstItem(EI_EXTERN, 0, ops), extern_type(ext) {
    value.w = reinterpret_cast<uintptr_t>(name);
  }
  int extern_type_name() override { return extern_type; }
};

class InputItem : public Item<InputItem, IC_INPUT> {
 public:
  InputItem(EvalItemType t, EvalItem** ops) : Item(t, 0, ops) {}
  void eval(EvalItem**) { status = 0; }
};
EI_FAMILY(INPUT, InputItem)

// ---- Memories ----------------------------------------------------------------

// True up to and including the first step at which its clock (operand 0) is true.
class INIT_bool_EI : public Item<INIT_bool_EI, IC_INIT> {
 public:
  bool first = true;
  explicit INIT_bool_EI(EvalItem** ops = nullptr) : Item(EI_BOOL, 1, ops) {}
  void eval(EvalItem**) {
    value.i = first;
    status = 0;
  }
  void compute(int) override { eval(operands); }
  void local_reset() override { first = true; }
  void compute_next(int mark) override;
  void rewrite() override { rewrite_now(); }
  void check_clock() {
    if (operands[0]->status != 0) clock_takes_on_nil();
  }
  void rewrite_now() {
    if (value.i) first = !operands[0]->value.i;
  }
};

// The value of operand 0 at the last step where the clock (operand 1) was true.
class BlastItem : public Item<BlastItem, IC_BLAST> {
 public:
  uint32_t mem_status = STATUS_NIL;
  EvalValue mem_value;
  BlastItem(EvalItemType t, EvalItem** ops) : Item(t, 2, ops) { mem_value.w = 0; }
  void eval(EvalItem**) {
    status = mem_status;
    if (mem_status == 0) value = mem_value;
  }
  void compute(int) override { eval(operands); }
  void local_reset() override { mem_status = STATUS_NIL; }
  void compute_next(int mark) override;
  void rewrite() override { rewrite_now(); }
  void check_clock() {
    if (operands[1]->status != 0) clock_takes_on_nil();
  }
  // Needs check_clock() first (compute_next does it).
  void rewrite_now() {
    EvalItem* clock = operands[1];
    if (!clock->value.i) return;
    EvalItem* v = operands[0];
    if (v->status != 0) {
      mem_status = v->status;
    } else {
      mem_status = 0;
      mem_value = v->value;
    }
  }
};
EI_FAMILY(BLAST, BlastItem)

// ---- Roots (outputs and assertions) ------------------------------------------

// Operand 0 is the value, operand 1 the clock.
class OutputItem : public Item<OutputItem, IC_OUTPUT> {
 public:
  OutputItem(EvalItemType t, EvalItem** ops) : Item(t, 2, ops) {}
  void eval(EvalItem** o) {
    EvalItem* v = o[0];
    EvalItem* clock = o[1];
    if (clock->status != 0) clock_takes_on_nil();
    if (!clock->value.i) {
      absent = true;
      return;
    }
    absent = false;
    status = v->status;
    if (status == 0) value = v->value;
  }
};
EI_FAMILY(OUTPUT, OutputItem)

// ---- Operators ---------------------------------------------------------------

// Operators with a fixed operation on the operand values: Op::apply reads the
// valid operand values and writes the result, returning the status to take
// (0, or STATUS_DIVBYZERO for a division by zero, which leaves the value).
template <class Op, EvalItemType R, int N>
class OpItem : public Item<OpItem<Op, R, N>, Op::CODE> {
 public:
  explicit OpItem(EvalItem** ops = nullptr) : Item<OpItem, Op::CODE>(R, N, ops) {}
  void eval(EvalItem** o) {
    uint32_t s = 0;
    for (int k = 0; k < N; k++) s |= o[k]->status;
    if (s == 0) s = Op::apply(o, this->value);
    this->status = s;
  }
};

// The same with the extern type symbol of the operands' abstract type.
template <class Op, EvalItemType R, int N>
class ExternOpItem : public OpItem<Op, R, N> {
 public:
  int extern_type;
  explicit ExternOpItem(int ext, EvalItem** ops = nullptr)
      : OpItem<Op, R, N>(ops), extern_type(ext) {}
  int extern_type_name() override { return extern_type; }
};

#define EI_BINOP(NAME, CODE_, FIELD, RFIELD, EXPR)      \
  struct NAME##_op {                                    \
    static constexpr ItemCode CODE = CODE_;             \
    static uint32_t apply(EvalItem** o, EvalValue& r) { \
      auto a = o[0]->value.FIELD;                       \
      auto b = o[1]->value.FIELD;                       \
      r.RFIELD = (EXPR);                                \
      return 0;                                         \
    }                                                   \
  }
#define EI_UNOP(NAME, CODE_, FIELD, RFIELD, EXPR)       \
  struct NAME##_op {                                    \
    static constexpr ItemCode CODE = CODE_;             \
    static uint32_t apply(EvalItem** o, EvalValue& r) { \
      auto a = o[0]->value.FIELD;                       \
      r.RFIELD = (EXPR);                                \
      return 0;                                         \
    }                                                   \
  }

#define EI_WRAP(OP) static_cast<int32_t>(static_cast<uint32_t>(a) OP static_cast<uint32_t>(b))

namespace ei_ops {
EI_BINOP(eq_bool, IC_EQ_BOOL, i, i, a == b);
EI_BINOP(ne_bool, IC_NE_BOOL, i, i, a != b);
EI_BINOP(eq_int, IC_EQ_INT, i, i, a == b);
EI_BINOP(ne_int, IC_NE_INT, i, i, a != b);
EI_BINOP(lt_int, IC_LT_INT, i, i, a < b);
EI_BINOP(le_int, IC_LE_INT, i, i, a <= b);
EI_BINOP(gt_int, IC_GT_INT, i, i, a > b);
EI_BINOP(ge_int, IC_GE_INT, i, i, a >= b);
EI_BINOP(plus_int, IC_PLUS_INT, i, i, EI_WRAP(+));
EI_BINOP(minus_int, IC_MINUS_INT, i, i, EI_WRAP(-));
EI_BINOP(times_int, IC_TIMES_INT, i, i, EI_WRAP(*));
EI_BINOP(eq_double, IC_EQ_DOUBLE, d, i, a == b);
EI_BINOP(ne_double, IC_NE_DOUBLE, d, i, a != b);
EI_BINOP(lt_double, IC_LT_DOUBLE, d, i, a < b);
EI_BINOP(le_double, IC_LE_DOUBLE, d, i, a <= b);
EI_BINOP(gt_double, IC_GT_DOUBLE, d, i, a > b);
EI_BINOP(ge_double, IC_GE_DOUBLE, d, i, a >= b);
EI_BINOP(plus_double, IC_PLUS_DOUBLE, d, d, a + b);
EI_BINOP(minus_double, IC_MINUS_DOUBLE, d, d, a - b);
EI_BINOP(times_double, IC_TIMES_DOUBLE, d, d, a* b);
EI_BINOP(eq_extern, IC_EQ_EXTERN, w, i, a == b);
EI_BINOP(ne_extern, IC_NE_EXTERN, w, i, a != b);
EI_UNOP(not_bool, IC_NOT, i, i, !a);
EI_UNOP(uminus_int, IC_UMINUS_INT, i, i, static_cast<int32_t>(0u - static_cast<uint32_t>(a)));
EI_UNOP(uminus_double, IC_UMINUS_DOUBLE, d, d, -a);
EI_UNOP(int2real, IC_INT2REAL, i, d, a);

// Quotient truncated toward zero; INT_MIN / -1 wraps to INT_MIN instead of trapping.
struct div_int_op {
  static constexpr ItemCode CODE = IC_DIV_INT;
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    int32_t a = o[0]->value.i, b = o[1]->value.i;
    if (b == 0) return STATUS_DIVBYZERO;
    r.i = (b == -1) ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b;
    return 0;
  }
};
// Remainder with the sign of a; INT_MIN % -1 is 0.
struct mod_int_op {
  static constexpr ItemCode CODE = IC_MOD_INT;
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    int32_t a = o[0]->value.i, b = o[1]->value.i;
    if (b == 0) return STATUS_DIVBYZERO;
    r.i = (b == -1) ? 0 : a % b;
    return 0;
  }
};
struct div_double_op {
  static constexpr ItemCode CODE = IC_DIV_DOUBLE;
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    double b = o[1]->value.d;
    if (b == 0.0) return STATUS_DIVBYZERO;
    r.d = o[0]->value.d / b;
    return 0;
  }
};
// Truncation toward zero; NaN and values outside the 32-bit range give INT_MIN.
struct real2int_op {
  static constexpr ItemCode CODE = IC_REAL2INT;
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    double a = o[0]->value.d;
    r.i = (a > -2147483649.0 && a < 2147483648.0) ? static_cast<int32_t>(a) : INT32_MIN;
    return 0;
  }
};
}  // namespace ei_ops
#undef EI_BINOP
#undef EI_UNOP
#undef EI_WRAP

using NOT_bool_EI = OpItem<ei_ops::not_bool_op, EI_BOOL, 1>;
using EQ_bool_EI = OpItem<ei_ops::eq_bool_op, EI_BOOL, 2>;
using NE_bool_EI = OpItem<ei_ops::ne_bool_op, EI_BOOL, 2>;
using EQ_int_EI = OpItem<ei_ops::eq_int_op, EI_BOOL, 2>;
using NE_int_EI = OpItem<ei_ops::ne_int_op, EI_BOOL, 2>;
using LT_int_EI = OpItem<ei_ops::lt_int_op, EI_BOOL, 2>;
using LE_int_EI = OpItem<ei_ops::le_int_op, EI_BOOL, 2>;
using GT_int_EI = OpItem<ei_ops::gt_int_op, EI_BOOL, 2>;
using GE_int_EI = OpItem<ei_ops::ge_int_op, EI_BOOL, 2>;
using PLUS_int_EI = OpItem<ei_ops::plus_int_op, EI_INT, 2>;
using MINUS_int_EI = OpItem<ei_ops::minus_int_op, EI_INT, 2>;
using TIMES_int_EI = OpItem<ei_ops::times_int_op, EI_INT, 2>;
using DIV_int_EI = OpItem<ei_ops::div_int_op, EI_INT, 2>;
using MOD_int_EI = OpItem<ei_ops::mod_int_op, EI_INT, 2>;
using UMINUS_int_EI = OpItem<ei_ops::uminus_int_op, EI_INT, 1>;
using REAL2INT_int_EI = OpItem<ei_ops::real2int_op, EI_INT, 1>;
using EQ_double_EI = OpItem<ei_ops::eq_double_op, EI_BOOL, 2>;
using NE_double_EI = OpItem<ei_ops::ne_double_op, EI_BOOL, 2>;
using LT_double_EI = OpItem<ei_ops::lt_double_op, EI_BOOL, 2>;
using LE_double_EI = OpItem<ei_ops::le_double_op, EI_BOOL, 2>;
using GT_double_EI = OpItem<ei_ops::gt_double_op, EI_BOOL, 2>;
using GE_double_EI = OpItem<ei_ops::ge_double_op, EI_BOOL, 2>;
using PLUS_double_EI = OpItem<ei_ops::plus_double_op, EI_DOUBLE, 2>;
using MINUS_double_EI = OpItem<ei_ops::minus_double_op, EI_DOUBLE, 2>;
using TIMES_double_EI = OpItem<ei_ops::times_double_op, EI_DOUBLE, 2>;
using DIV_double_EI = OpItem<ei_ops::div_double_op, EI_DOUBLE, 2>;
using UMINUS_double_EI = OpItem<ei_ops::uminus_double_op, EI_DOUBLE, 1>;
using INT2REAL_double_EI = OpItem<ei_ops::int2real_op, EI_DOUBLE, 1>;
using EQ_extern_EI = ExternOpItem<ei_ops::eq_extern_op, EI_BOOL, 2>;
using NE_extern_EI = ExternOpItem<ei_ops::ne_extern_op, EI_BOOL, 2>;

// and / or / implies: a valid operand holding its dominant value (DA for
// operand 0, DB for operand 1) gives the result R whatever the other one;
// otherwise the statuses combine and a valid result is not R.
template <ItemCode CODE, int DA, int DB, int R>
class DominantItem : public Item<DominantItem<CODE, DA, DB, R>, CODE> {
 public:
  explicit DominantItem(EvalItem** ops = nullptr) : Item<DominantItem, CODE>(EI_BOOL, 2, ops) {}
  void eval(EvalItem** o) {
    EvalItem* a = o[0];
    EvalItem* b = o[1];
    if ((a->status == 0 && (a->value.i != 0) == DA) ||
        (b->status == 0 && (b->value.i != 0) == DB)) {
      this->status = 0;
      this->value.i = R;
    } else {
      this->status = a->status | b->status;
      if (this->status == 0) this->value.i = !R;
    }
  }
};
using AND_bool_EI = DominantItem<IC_AND, 0, 0, 0>;
using OR_bool_EI = DominantItem<IC_OR, 1, 1, 1>;
using IMPL_bool_EI = DominantItem<IC_IMPL, 0, 1, 1>;

// The OR of the operands' statuses, and in *trues the number of true operands.
inline uint32_t count_true(EvalItem** o, int nb, int* trues) {
  uint32_t s = 0;
  int n = 0;
  for (int k = 0; k < nb; k++) {
    s |= o[k]->status;
    n += o[k]->value.i != 0;
  }
  *trues = n;
  return s;
}

// n-ary: at most one operand true (DIESE), no operand true (NOR).
class DIESE_bool_EI : public Item<DIESE_bool_EI, IC_DIESE> {
 public:
  explicit DIESE_bool_EI(int n, EvalItem** ops = nullptr) : Item(EI_BOOL, n, ops) {}
  void eval(EvalItem** o) {
    int trues;
    status = count_true(o, nb_operands, &trues);
    if (status == 0) value.i = trues < 2;
  }
};
class NOR_bool_EI : public Item<NOR_bool_EI, IC_NOR> {
 public:
  explicit NOR_bool_EI(int n, EvalItem** ops = nullptr) : Item(EI_BOOL, n, ops) {}
  void eval(EvalItem** o) {
    int trues;
    status = count_true(o, nb_operands, &trues);
    if (status == 0) value.i = trues == 0;
  }
};

// if operand 0 then operand 1 else operand 2; all three are computed.
class CondItem : public Item<CondItem, IC_COND> {
 public:
  CondItem(EvalItemType t, EvalItem** ops) : Item(t, 3, ops) {}
  void eval(EvalItem** o) {
    EvalItem* c = o[0];
    if (c->status != 0) {
      status = c->status;
      return;
    }
    EvalItem* branch = c->value.i ? o[1] : o[2];
    status = branch->status;
    if (status == 0) value = branch->value;
  }
};
EI_FAMILY(COND, CondItem)

// Built-in function applications: fn of the field F of the N operand values.
template <ItemCode CODE, EvalItemType R, class Fn, auto F, int N>
class FuncItem : public Item<FuncItem<CODE, R, Fn, F, N>, CODE> {
 public:
  using Field = std::remove_reference_t<decltype(std::declval<EvalValue&>().*F)>;
  Fn fn;
  explicit FuncItem(Fn f, EvalItem** ops = nullptr) : Item<FuncItem, CODE>(R, N, ops), fn(f) {}
  void eval(EvalItem** o) {
    uint32_t s = o[0]->status;
    if constexpr (N == 2) s |= o[1]->status;
    this->status = s;
    if (s != 0) return;
    if constexpr (N == 1)
      this->value.*F = fn(o[0]->value.*F);
    else
      this->value.*F = static_cast<Field>(fn(o[0]->value.*F, o[1]->value.*F));
  }
};
using UFUNC_bool_EI = FuncItem<IC_UFUNC_BOOL, EI_BOOL, BoolFn, &EvalValue::i, 1>;
using UFUNC_double_EI = FuncItem<IC_UFUNC_DOUBLE, EI_DOUBLE, DoubleFn, &EvalValue::d, 1>;
using BFUNC_int_EI = FuncItem<IC_BFUNC_INT, EI_INT, IntFn2, &EvalValue::i, 2>;
using BFUNC_double_EI = FuncItem<IC_BFUNC_DOUBLE, EI_DOUBLE, DoubleFn2, &EvalValue::d, 2>;
#undef EI_FAMILY
