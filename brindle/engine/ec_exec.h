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
// The engine (ec_exec) computes an evaluation order once at load so that a step
// walks the items in a flat loop; update() inside compute() then only checks
// marks and never recurses deeply.  reset() and reset_mark() walk the graph
// with an explicit stack for the same reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "network/net_interface.h"

enum { STATUS_NIL = 1, STATUS_DIVBYZERO = 4 };

enum EvalItemType { EI_BOOL = 1, EI_INT = 2, EI_DOUBLE = 3, EI_EXTERN = 4 };

// The 8-byte value slot: bool and int use the first four bytes (i), real the
// whole slot as a double (d), extern values are opaque 64-bit words (w).
union EvalValue {
  int32_t i;
  double d;
  uint64_t w;
};

// A bump allocator for the items of one engine and their operand arrays, so
// that a step walks dense memory.  Items in an arena are destroyed by their
// engine and released with the arena, never deleted one by one.
class ItemArena {
 public:
  ItemArena() = default;
  ItemArena(const ItemArena&) = delete;
  ItemArena& operator=(const ItemArena&) = delete;
  ~ItemArena();
  void* alloc(size_t n);
  size_t bytes() const { return total; }
  void swap(ItemArena& other);

 private:
  enum { CHUNK = 1 << 18 };
  char** chunks = nullptr;
  int nb_chunks = 0;
  size_t used = CHUNK, total = 0;
};

class EvalItem {
 public:
  // The fields a step touches come first.
  EvalItem** operands;
  EvalValue value;
  int32_t mark;
  uint32_t status;
  int32_t nb_operands;
  EvalItemType type;
  // Not part of the evaluation itself: the item's index among its engine's
  // items, whether compute() leaves the operands alone (memories), and
  // whether the item lives in an arena.
  int32_t id = 0;
  bool is_memory = false;
  bool in_arena;
  uint16_t alloc_size;  // size of the whole object, for the engine's relocation

  // While set, new items and their operand arrays are placed in this arena.
  static ItemArena* arena;
  static void* operator new(size_t n);
  static void operator delete(void* p);

  EvalItem(EvalItemType type, int nb_operands);
  EvalItem(const EvalItem&) = delete;
  EvalItem& operator=(const EvalItem&) = delete;
  virtual ~EvalItem();

  virtual void local_reset();
  virtual void compute(int mark);
  virtual void compute_next(int mark);
  virtual void rewrite();
  virtual int is_bottom();
  virtual int extern_type_name();
  // Whether compute() draws from the random generator.
  virtual bool draws_random() { return false; }

  // Step-mark rule: compute for step m unless already done.
  void update(int m) {
    if (mark != m) {
      mark = m;
      compute(m);
    }
  }
  void reset();
  void reset_mark(int m);
};

// Built-in functions applied by the UFUNC and BFUNC items.
typedef double (*DoubleFn)(double);
typedef int (*BoolFn)(int);
typedef long (*IntFn2)(long, long);
typedef double (*DoubleFn2)(double, double);

long random_int(long a, long b);
int random_bool(int x);

// One entry of the built-in function table.
enum FuncClass { FC_REAL2INT, FC_INT2REAL, FC_UFUNC_DOUBLE, FC_RANDOM_BOOL, FC_RANDOM_INT };
struct BuiltinFunc {
  const char* name;
  FuncClass cls;
  DoubleFn fn;  // the mathematical function of FC_UFUNC_DOUBLE entries
};
extern const BuiltinFunc builtin_funcs[];
extern const int nb_builtin_funcs;

// Writes "clock takes on nil" and ends the process (through the fatal handler).
[[noreturn]] void clock_takes_on_nil();

// ---- Leaves ------------------------------------------------------------------

class ConstItem : public EvalItem {
 public:
  uint32_t initial_status;
  ConstItem(EvalItemType t, uint32_t st) : EvalItem(t, 0), initial_status(st) { status = st; }
  void local_reset() override;
  void compute(int mark) override;
};
class CONST_bool_EI : public ConstItem {
 public:
  CONST_bool_EI(int v, uint32_t st) : ConstItem(EI_BOOL, st) { value.i = v; }
};
class CONST_int_EI : public ConstItem {
 public:
  CONST_int_EI(int v, uint32_t st) : ConstItem(EI_INT, st) { value.i = v; }
};
class CONST_double_EI : public ConstItem {
 public:
  CONST_double_EI(double v, uint32_t st) : ConstItem(EI_DOUBLE, st) { value.d = v; }
};
class CONST_extern_EI : public ConstItem {
 public:
  int extern_type;
  CONST_extern_EI(const char* name, int ext) : ConstItem(EI_EXTERN, 0), extern_type(ext) {
    value.w = reinterpret_cast<uintptr_t>(name);
  }
  int extern_type_name() override { return extern_type; }
};

class InputItem : public EvalItem {
 public:
  explicit InputItem(EvalItemType t) : EvalItem(t, 0) {}
  void compute(int mark) override;
};
class INPUT_bool_EI : public InputItem {
 public:
  INPUT_bool_EI() : InputItem(EI_BOOL) {}
};
class INPUT_int_EI : public InputItem {
 public:
  INPUT_int_EI() : InputItem(EI_INT) {}
};
class INPUT_double_EI : public InputItem {
 public:
  INPUT_double_EI() : InputItem(EI_DOUBLE) {}
};
class INPUT_extern_EI : public InputItem {
 public:
  int extern_type;
  explicit INPUT_extern_EI(int ext) : InputItem(EI_EXTERN), extern_type(ext) {}
  int extern_type_name() override { return extern_type; }
};

// ---- Memories ----------------------------------------------------------------

// True up to and including the first step at which its clock (operand 0) is true.
class INIT_bool_EI : public EvalItem {
 public:
  bool first = true;
  INIT_bool_EI() : EvalItem(EI_BOOL, 1) { is_memory = true; }
  void local_reset() override { first = true; }
  void compute(int mark) override;
  void compute_next(int mark) override;
  void rewrite() override;
};

// The value of operand 0 at the last step where the clock (operand 1) was true.
class BlastItem : public EvalItem {
 public:
  uint32_t mem_status = STATUS_NIL;
  EvalValue mem_value;
  explicit BlastItem(EvalItemType t) : EvalItem(t, 2) {
    is_memory = true;
    mem_value.w = 0;
  }
  void local_reset() override { mem_status = STATUS_NIL; }
  void compute(int mark) override;
  void compute_next(int mark) override;
  void rewrite() override;
};
class BLAST_bool_EI : public BlastItem {
 public:
  BLAST_bool_EI() : BlastItem(EI_BOOL) {}
};
class BLAST_int_EI : public BlastItem {
 public:
  BLAST_int_EI() : BlastItem(EI_INT) {}
};
class BLAST_double_EI : public BlastItem {
 public:
  BLAST_double_EI() : BlastItem(EI_DOUBLE) {}
};
class BLAST_extern_EI : public BlastItem {
 public:
  int extern_type;
  explicit BLAST_extern_EI(int ext) : BlastItem(EI_EXTERN), extern_type(ext) {}
  int extern_type_name() override { return extern_type; }
};

// ---- Roots (outputs and assertions) ------------------------------------------

class OutputItem : public EvalItem {
 public:
  bool absent = false;
  explicit OutputItem(EvalItemType t) : EvalItem(t, 2) {}
  void compute(int mark) override;
  int is_bottom() override { return absent; }
};
class OUTPUT_bool_EI : public OutputItem {
 public:
  OUTPUT_bool_EI() : OutputItem(EI_BOOL) {}
};
class OUTPUT_int_EI : public OutputItem {
 public:
  OUTPUT_int_EI() : OutputItem(EI_INT) {}
};
class OUTPUT_double_EI : public OutputItem {
 public:
  OUTPUT_double_EI() : OutputItem(EI_DOUBLE) {}
};
class OUTPUT_extern_EI : public OutputItem {
 public:
  int extern_type;
  explicit OUTPUT_extern_EI(int ext) : OutputItem(EI_EXTERN), extern_type(ext) {}
  int extern_type_name() override { return extern_type; }
};

// ---- Operators ---------------------------------------------------------------

// Operators with a fixed operation on the operand values: Op::apply reads the
// valid operand values and writes the result, returning the status to take
// (0, or STATUS_DIVBYZERO for a division by zero, which leaves the value).
template <class Op, EvalItemType R, int N>
class OpItem : public EvalItem {
 public:
  OpItem() : EvalItem(R, N) {}
  void compute(int m) override {
    uint32_t s = 0;
    for (int k = 0; k < N; k++) {
      operands[k]->update(m);
      s |= operands[k]->status;
    }
    if (s == 0) s = Op::apply(operands, value);
    status = s;
  }
};

// The same with the extern type symbol of the operands' abstract type.
template <class Op, EvalItemType R, int N>
class ExternOpItem : public OpItem<Op, R, N> {
 public:
  int extern_type;
  explicit ExternOpItem(int ext) : extern_type(ext) {}
  int extern_type_name() override { return extern_type; }
};

#define EI_BINOP(NAME, FIELD, RFIELD, EXPR)             \
  struct NAME##_op {                                    \
    static uint32_t apply(EvalItem** o, EvalValue& r) { \
      auto a = o[0]->value.FIELD;                       \
      auto b = o[1]->value.FIELD;                       \
      r.RFIELD = (EXPR);                                \
      return 0;                                         \
    }                                                   \
  }

#define EI_WRAP(OP) static_cast<int32_t>(static_cast<uint32_t>(a) OP static_cast<uint32_t>(b))

namespace ei_ops {
EI_BINOP(eq_bool, i, i, a == b);
EI_BINOP(ne_bool, i, i, a != b);
EI_BINOP(eq_int, i, i, a == b);
EI_BINOP(ne_int, i, i, a != b);
EI_BINOP(lt_int, i, i, a < b);
EI_BINOP(le_int, i, i, a <= b);
EI_BINOP(gt_int, i, i, a > b);
EI_BINOP(ge_int, i, i, a >= b);
EI_BINOP(plus_int, i, i, EI_WRAP(+));
EI_BINOP(minus_int, i, i, EI_WRAP(-));
EI_BINOP(times_int, i, i, EI_WRAP(*));
EI_BINOP(eq_double, d, i, a == b);
EI_BINOP(ne_double, d, i, a != b);
EI_BINOP(lt_double, d, i, a < b);
EI_BINOP(le_double, d, i, a <= b);
EI_BINOP(gt_double, d, i, a > b);
EI_BINOP(ge_double, d, i, a >= b);
EI_BINOP(plus_double, d, d, a + b);
EI_BINOP(minus_double, d, d, a - b);
EI_BINOP(times_double, d, d, a* b);
EI_BINOP(eq_extern, w, i, a == b);
EI_BINOP(ne_extern, w, i, a != b);
struct div_int_op {
  static uint32_t apply(EvalItem** o, EvalValue& r);
};
struct mod_int_op {
  static uint32_t apply(EvalItem** o, EvalValue& r);
};
struct div_double_op {
  static uint32_t apply(EvalItem** o, EvalValue& r);
};
struct not_bool_op {
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    r.i = !o[0]->value.i;
    return 0;
  }
};
struct uminus_int_op {
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    r.i = static_cast<int32_t>(0u - static_cast<uint32_t>(o[0]->value.i));
    return 0;
  }
};
struct uminus_double_op {
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    r.d = -o[0]->value.d;
    return 0;
  }
};
struct int2real_op {
  static uint32_t apply(EvalItem** o, EvalValue& r) {
    r.d = o[0]->value.i;
    return 0;
  }
};
struct real2int_op {
  static uint32_t apply(EvalItem** o, EvalValue& r);
};
}  // namespace ei_ops
#undef EI_BINOP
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

// and / or / implies: a valid dominant operand value wins over an invalid one.
class AND_bool_EI : public EvalItem {
 public:
  AND_bool_EI() : EvalItem(EI_BOOL, 2) {}
  void compute(int mark) override;
};
class OR_bool_EI : public EvalItem {
 public:
  OR_bool_EI() : EvalItem(EI_BOOL, 2) {}
  void compute(int mark) override;
};
class IMPL_bool_EI : public EvalItem {
 public:
  IMPL_bool_EI() : EvalItem(EI_BOOL, 2) {}
  void compute(int mark) override;
};

// n-ary: at most one operand true (DIESE), no operand true (NOR).
class DIESE_bool_EI : public EvalItem {
 public:
  explicit DIESE_bool_EI(int n) : EvalItem(EI_BOOL, n) {}
  void compute(int mark) override;
};
class NOR_bool_EI : public EvalItem {
 public:
  explicit NOR_bool_EI(int n) : EvalItem(EI_BOOL, n) {}
  void compute(int mark) override;
};

// if operand 0 then operand 1 else operand 2; all three are computed.
class CondItem : public EvalItem {
 public:
  explicit CondItem(EvalItemType t) : EvalItem(t, 3) {}
  void compute(int mark) override;
};
class COND_bool_EI : public CondItem {
 public:
  COND_bool_EI() : CondItem(EI_BOOL) {}
};
class COND_int_EI : public CondItem {
 public:
  COND_int_EI() : CondItem(EI_INT) {}
};
class COND_double_EI : public CondItem {
 public:
  COND_double_EI() : CondItem(EI_DOUBLE) {}
};
class COND_extern_EI : public CondItem {
 public:
  int extern_type;
  explicit COND_extern_EI(int ext) : CondItem(EI_EXTERN), extern_type(ext) {}
  int extern_type_name() override { return extern_type; }
};

// Built-in function applications.
class UFUNC_bool_EI : public EvalItem {
 public:
  BoolFn fn;
  explicit UFUNC_bool_EI(BoolFn f) : EvalItem(EI_BOOL, 1), fn(f) {}
  void compute(int mark) override;
  bool draws_random() override { return fn == random_bool; }
};
class UFUNC_double_EI : public EvalItem {
 public:
  DoubleFn fn;
  explicit UFUNC_double_EI(DoubleFn f) : EvalItem(EI_DOUBLE, 1), fn(f) {}
  void compute(int mark) override;
};
class BFUNC_int_EI : public EvalItem {
 public:
  IntFn2 fn;
  explicit BFUNC_int_EI(IntFn2 f) : EvalItem(EI_INT, 2), fn(f) {}
  void compute(int mark) override;
  bool draws_random() override { return fn == random_int; }
};
class BFUNC_double_EI : public EvalItem {
 public:
  DoubleFn2 fn;
  explicit BFUNC_double_EI(DoubleFn2 f) : EvalItem(EI_DOUBLE, 2), fn(f) {}
  void compute(int mark) override;
};

// ---- The engine ----------------------------------------------------------------

// EcExec compiles the normalised expressions of a program interface into items
// (one per distinct expression, shared by all its uses) and keeps the roots:
// one item per input, output and assertion, one entry per local, and the
// memories.  The caller starts a step (step_count + 1, in_step = 1), brings the
// roots up to date with eval_roots, then calls end_step or abort_step.
//
// At load the engine also fixes two evaluation orders: what the roots need,
// and what the memories' end-of-step update needs beyond that.  Each is a
// topological order (operands first) grouped by class, with the random draws
// kept in their demand-driven order, and the items are moved in memory into
// that order.  Running an order computes exactly the items, values and
// statuses that the demand-driven rule would, without deep recursion.  The
// same walk rejects an instantaneous cycle (one that passes through no
// memory).
class EcExec : public NetInterface {
 public:
  int key = 0;
  EvalItem** local_items = nullptr;
  EvalItem** input_items = nullptr;
  EvalItem** output_items = nullptr;
  EvalItem** assert_items = nullptr;
  std::vector<EvalItem*> memories;  // the most recently created first
  int step_count = 0;
  int in_step = 0;

  EcExec();
  EcExec(const char* path, SymbolTable* table);
  ~EcExec() override;

  // Reads, normalises and compiles path; 0 on success, 1 on failure.
  int init(const char* path, SymbolTable* table);
  // Compiles the registered expressions into items and fixes the order.
  // Needs a loaded interface; 0 on success, 1 on failure (message written).
  int init_exe();
  // The item of e, created with its operands on first request; null on failure.
  EvalItem* exp_to_eval_item(Exp* e);

  // Brings every assertion and output root up to date for the current step.
  void eval_roots();
  void end_step();
  int abort_step();
  void reset_history();

  int nb_items() const { return static_cast<int>(items.size()); }
  size_t arena_bytes() const { return arena.bytes(); }

 private:
  ItemArena arena;               // holds every item
  std::vector<EvalItem*> items;  // every item, by id
  std::vector<Exp*> item_exps;   // the expression of each item, by id
  std::vector<EvalItem*> root_order, next_order;

  EvalItem* new_item(Exp* e, std::vector<Exp*>& ops);
  EvalItem* make_item(Exp* e, std::vector<Exp*>& ops);
  EvalItem* make_call(Exp* e, std::vector<Exp*>& ops);
  int root_operands(Exp* e, EvalItem* vc[2]);
  EvalItem* add_root(Exp* e, EvalItem* root, EvalItem* vc[2]);
  int item_kind(EcType* t);
  void register_locals(Exp* e, EvalItem* item);
  int fix_order();
  void relocate();
  int order_from(EvalItem* start, std::vector<EvalItem*>& out, std::vector<uint8_t>& colour,
                 std::vector<std::pair<EvalItem*, int>>& stack);
  void report_cycle(const std::vector<std::pair<EvalItem*, int>>& stack, EvalItem* back);
};
