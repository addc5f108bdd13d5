// Evaluation items: value and status rules of each operator class as tables of
// operand statuses and values, memories over several steps, reset and marks.
#include "engine/eval_items.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Statuses are bits: an operator with two bad operands may return both, NIL | DBZ, and 0 means
// that the value can be used.
const uint32_t NIL = STATUS_NIL;
const uint32_t DBZ = STATUS_DIVBYZERO;

// An operand: a constant item with a chosen status and value.
struct Opnd {
  uint32_t status;
  double v;  // int and bool operands hold small integers here
};

// Two constant classes serve for all operand types: a bool operand is an int constant whose type
// field is then overwritten. The caller owns the result.
EvalItem* leaf(EvalItemType t, Opnd o) {
  EvalItem* it;
  if (t == EI_DOUBLE)
    it = new CONST_double_EI(o.v, o.status);
  else
    it = new CONST_int_EI(static_cast<int>(o.v), o.status);
  it->type = t;
  return it;
}

struct Case {
  std::string name;
  // A factory rather than an item, so that run_case builds and owns a fresh one for each row.
  std::function<EvalItem*()> make;
  EvalItemType operand_type;
  std::vector<Opnd> ops;
  uint32_t status;  // expected
  double v;         // expected value when status is 0
};

// Builds the item over its operands, computes it for step 1, checks it.
void run_case(const Case& c) {
  std::unique_ptr<EvalItem> item(c.make());
  std::vector<std::unique_ptr<EvalItem>> leaves;
  // The row must supply exactly as many operands as the item declares, or the loop below would
  // write outside its operand slots or leave some unset. A failure here leaves only this row.
  ASSERT_EQ(item->nb_operands, static_cast<int>(c.ops.size())) << c.name;
  for (size_t k = 0; k < c.ops.size(); k++) {
    // Items with three operands also include DIESE_bool_EI(3), whose operands are already bool, so
    // the special case below changes nothing for it.
    EvalItemType t = c.operand_type;
    // conditionals: the condition is bool whatever the branches are
    if (k == 0 && item->nb_operands == 3) t = EI_BOOL;
    leaves.emplace_back(leaf(t, c.ops[k]));
    item->operands[k] = leaves.back().get();
  }
  // Cleared first so that the comparison never depends on what the new item happened to hold.
  item->value.w = 0;
  item->update(1);
  EXPECT_EQ(item->status, c.status) << c.name;
  // With a status set the value has no meaning, so the v of such a row is only a filler.
  if (c.status != 0) return;
  if (item->type == EI_DOUBLE)
    EXPECT_DOUBLE_EQ(item->value.d, c.v) << c.name;
  else
    EXPECT_EQ(item->value.i, static_cast<int>(c.v)) << c.name;
}

template <class T>
std::function<EvalItem*()> mk() {
  // This covers the classes built without arguments; those that take an operand count or a
  // function are written as lambdas in the tables.
  return [] { return new T(); };
}

// N and Z carry the value 0 under their status, so an operator that ignored the status would read
// them as false and fail the rows where that matters.
const Opnd T{0, 1}, F{0, 0}, N{NIL, 0}, Z{DBZ, 0};

TEST(EvalItems, BooleanOperators) {
  // An operand that settles the result hides a bad one on either side: false for `and`, true for
  // `or`, and for `implies` a false left or a true right. Otherwise the bad status passes through,
  // and two bad operands join their bits. DIESE is true when at most one operand is true, NOR when
  // none is, so both are true with no operands.
  std::vector<Case> cases = {
      {"not true", mk<NOT_bool_EI>(), EI_BOOL, {T}, 0, 0},
      {"not nil", mk<NOT_bool_EI>(), EI_BOOL, {N}, NIL, 0},
      {"eq", mk<EQ_bool_EI>(), EI_BOOL, {T, T}, 0, 1},
      {"ne (xor)", mk<NE_bool_EI>(), EI_BOOL, {T, F}, 0, 1},
      {"eq nil|dbz", mk<EQ_bool_EI>(), EI_BOOL, {N, Z}, NIL | DBZ, 0},
      // and/or/implies: every row of the dominant-value table
      {"and vv", mk<AND_bool_EI>(), EI_BOOL, {T, T}, 0, 1},
      {"and F bad", mk<AND_bool_EI>(), EI_BOOL, {F, N}, 0, 0},
      {"and T bad", mk<AND_bool_EI>(), EI_BOOL, {T, Z}, DBZ, 0},
      {"and bad F", mk<AND_bool_EI>(), EI_BOOL, {N, F}, 0, 0},
      {"and bad T", mk<AND_bool_EI>(), EI_BOOL, {N, T}, NIL, 0},
      {"and bad bad", mk<AND_bool_EI>(), EI_BOOL, {N, Z}, NIL | DBZ, 0},
      {"or vv", mk<OR_bool_EI>(), EI_BOOL, {F, F}, 0, 0},
      {"or F bad", mk<OR_bool_EI>(), EI_BOOL, {F, Z}, DBZ, 0},
      {"or T bad", mk<OR_bool_EI>(), EI_BOOL, {T, N}, 0, 1},
      {"or bad F", mk<OR_bool_EI>(), EI_BOOL, {N, F}, NIL, 0},
      {"or bad T", mk<OR_bool_EI>(), EI_BOOL, {N, T}, 0, 1},
      {"or bad bad", mk<OR_bool_EI>(), EI_BOOL, {Z, N}, NIL | DBZ, 0},
      {"impl vv", mk<IMPL_bool_EI>(), EI_BOOL, {T, F}, 0, 0},
      {"impl F bad", mk<IMPL_bool_EI>(), EI_BOOL, {F, N}, 0, 1},
      {"impl T bad", mk<IMPL_bool_EI>(), EI_BOOL, {T, N}, NIL, 0},
      {"impl bad F", mk<IMPL_bool_EI>(), EI_BOOL, {Z, F}, DBZ, 0},
      {"impl bad T", mk<IMPL_bool_EI>(), EI_BOOL, {N, T}, 0, 1},
      {"impl bad bad", mk<IMPL_bool_EI>(), EI_BOOL, {N, Z}, NIL | DBZ, 0},
      {"diese none", [] { return new DIESE_bool_EI(0); }, EI_BOOL, {}, 0, 1},
      {"diese one", [] { return new DIESE_bool_EI(3); }, EI_BOOL, {F, T, F}, 0, 1},
      {"diese two", [] { return new DIESE_bool_EI(3); }, EI_BOOL, {T, T, F}, 0, 0},
      {"diese nil", [] { return new DIESE_bool_EI(2); }, EI_BOOL, {T, N}, NIL, 0},
      {"nor none", [] { return new NOR_bool_EI(0); }, EI_BOOL, {}, 0, 1},
      {"nor one", [] { return new NOR_bool_EI(2); }, EI_BOOL, {F, T}, 0, 0},
      {"nor dbz", [] { return new NOR_bool_EI(2); }, EI_BOOL, {F, Z}, DBZ, 0},
      // conditionals: the branch not taken does not matter
      {"cond else nil", mk<COND_int_EI>(), EI_INT, {T, {0, 5}, N}, 0, 5},
      {"cond then nil", mk<COND_int_EI>(), EI_INT, {F, N, {0, 6}}, 0, 6},
      {"cond chosen nil", mk<COND_bool_EI>(), EI_BOOL, {T, N, T}, NIL, 0},
      {"cond cond nil", mk<COND_int_EI>(), EI_INT, {N, {0, 1}, {0, 2}}, NIL, 0},
      {"cond double", mk<COND_double_EI>(), EI_DOUBLE, {T, {0, 1.5}, {0, 2.5}}, 0, 1.5},
  };
  for (const Case& c : cases) run_case(c);
}

TEST(EvalItems, IntegerOperators) {
  // Arithmetic wraps to 32 bits: 65536 * 65536 is 2^32, which leaves 0. Division truncates toward
  // zero, so -7 div 2 is -3 and the remainder is -1, as -3 * 2 - 1 = -7. INT_MIN div -1 needs its
  // own handling, since the quotient 2^31 does not fit in an int. A nil dividend over zero gives
  // NIL alone. For real2int, NaN and 3e9 give INT_MIN, while 2147483647.9 still truncates to
  // INT_MAX.
  std::vector<Case> cases = {
      {"eq", mk<EQ_int_EI>(), EI_INT, {{0, 3}, {0, 3}}, 0, 1},
      {"ne", mk<NE_int_EI>(), EI_INT, {{0, 3}, {0, 3}}, 0, 0},
      {"lt", mk<LT_int_EI>(), EI_INT, {{0, -1}, {0, 3}}, 0, 1},
      {"le", mk<LE_int_EI>(), EI_INT, {{0, 3}, {0, 3}}, 0, 1},
      {"gt", mk<GT_int_EI>(), EI_INT, {{0, 3}, {0, 3}}, 0, 0},
      {"ge", mk<GE_int_EI>(), EI_INT, {{0, 2}, {0, 3}}, 0, 0},
      {"plus", mk<PLUS_int_EI>(), EI_INT, {{0, 2}, {0, 3}}, 0, 5},
      {"plus wraps", mk<PLUS_int_EI>(), EI_INT, {{0, INT_MAX}, {0, 1}}, 0, INT_MIN},
      {"minus wraps", mk<MINUS_int_EI>(), EI_INT, {{0, INT_MIN}, {0, 1}}, 0, INT_MAX},
      {"times wraps", mk<TIMES_int_EI>(), EI_INT, {{0, 65536}, {0, 65536}}, 0, 0},
      {"plus nil", mk<PLUS_int_EI>(), EI_INT, {N, {0, 1}}, NIL, 0},
      {"div", mk<DIV_int_EI>(), EI_INT, {{0, -7}, {0, 2}}, 0, -3},
      {"mod", mk<MOD_int_EI>(), EI_INT, {{0, -7}, {0, 2}}, 0, -1},
      {"div zero", mk<DIV_int_EI>(), EI_INT, {{0, 7}, {0, 0}}, DBZ, 0},
      {"mod zero", mk<MOD_int_EI>(), EI_INT, {{0, 7}, {0, 0}}, DBZ, 0},
      {"div nil first", mk<DIV_int_EI>(), EI_INT, {N, {0, 0}}, NIL, 0},
      {"div INT_MIN -1", mk<DIV_int_EI>(), EI_INT, {{0, INT_MIN}, {0, -1}}, 0, INT_MIN},
      {"mod INT_MIN -1", mk<MOD_int_EI>(), EI_INT, {{0, INT_MIN}, {0, -1}}, 0, 0},
      {"uminus wraps", mk<UMINUS_int_EI>(), EI_INT, {{0, INT_MIN}}, 0, INT_MIN},
      {"real2int", mk<REAL2INT_int_EI>(), EI_DOUBLE, {{0, -2.7}}, 0, -2},
      {"real2int NaN", mk<REAL2INT_int_EI>(), EI_DOUBLE, {{0, NAN}}, 0, INT_MIN},
      {"real2int big", mk<REAL2INT_int_EI>(), EI_DOUBLE, {{0, 3e9}}, 0, INT_MIN},
      {"real2int max", mk<REAL2INT_int_EI>(), EI_DOUBLE, {{0, 2147483647.9}}, 0, INT_MAX},
      {"real2int nil", mk<REAL2INT_int_EI>(), EI_DOUBLE, {N}, NIL, 0},
  };
  for (const Case& c : cases) run_case(c);
}

TEST(EvalItems, DoubleOperators) {
  // NaN differs from itself, so `ne` is true where `eq` and `lt` are false. -0.0 compares equal to
  // zero and therefore counts as a zero divisor. As with integers, a nil dividend comes before the
  // zero test, so the result is NIL without the division bit. Function items pass on the status of
  // a bad operand in place of a result.
  std::vector<Case> cases = {
      {"eq", mk<EQ_double_EI>(), EI_DOUBLE, {{0, 1.5}, {0, 1.5}}, 0, 1},
      {"ne NaN", mk<NE_double_EI>(), EI_DOUBLE, {{0, NAN}, {0, NAN}}, 0, 1},
      {"eq NaN", mk<EQ_double_EI>(), EI_DOUBLE, {{0, NAN}, {0, NAN}}, 0, 0},
      {"lt NaN", mk<LT_double_EI>(), EI_DOUBLE, {{0, NAN}, {0, 1}}, 0, 0},
      {"le", mk<LE_double_EI>(), EI_DOUBLE, {{0, 1}, {0, 1}}, 0, 1},
      {"gt", mk<GT_double_EI>(), EI_DOUBLE, {{0, 2}, {0, 1}}, 0, 1},
      {"ge", mk<GE_double_EI>(), EI_DOUBLE, {{0, 0.5}, {0, 1}}, 0, 0},
      {"plus", mk<PLUS_double_EI>(), EI_DOUBLE, {{0, 0.5}, {0, 1}}, 0, 1.5},
      {"minus", mk<MINUS_double_EI>(), EI_DOUBLE, {{0, 0.5}, {0, 1}}, 0, -0.5},
      {"times", mk<TIMES_double_EI>(), EI_DOUBLE, {{0, 0.5}, {0, 3}}, 0, 1.5},
      {"div", mk<DIV_double_EI>(), EI_DOUBLE, {{0, 1}, {0, 4}}, 0, 0.25},
      {"div -0.0", mk<DIV_double_EI>(), EI_DOUBLE, {{0, 1}, {0, -0.0}}, DBZ, 0},
      {"div nil and zero", mk<DIV_double_EI>(), EI_DOUBLE, {N, {0, 0}}, NIL, 0},
      {"uminus", mk<UMINUS_double_EI>(), EI_DOUBLE, {{0, 2}}, 0, -2},
      {"int2real", mk<INT2REAL_double_EI>(), EI_INT, {{0, -3}}, 0, -3},
      {"sqrt", [] { return new UFUNC_double_EI(::sqrt); }, EI_DOUBLE, {{0, 2.25}}, 0, 1.5},
      {"ufunc nil", [] { return new UFUNC_double_EI(::sqrt); }, EI_DOUBLE, {N}, NIL, 0},
      {"bfunc", [] { return new BFUNC_double_EI(::pow); }, EI_DOUBLE, {{0, 2}, {0, 3}}, 0, 8},
      {"bfunc nil", [] { return new BFUNC_double_EI(::pow); }, EI_DOUBLE, {{0, 2}, Z}, DBZ, 0},
  };
  for (const Case& c : cases) run_case(c);
}

TEST(EvalItems, UminusDoubleFlipsTheSignBit) {
  UMINUS_double_EI u;
  CONST_double_EI zero(0.0, 0);
  u.operands[0] = &zero;
  u.update(1);
  // The sign bit is tested because -0.0 == 0.0: an equality check would also accept 0.0 - x, which
  // gives +0.0 here.
  EXPECT_TRUE(std::signbit(u.value.d));
}

TEST(EvalItems, ExternEqualityComparesWords) {
  // The value of an extern constant is the address of its string, so a and b are equal because
  // they share the pointer red, not because the characters match.
  static const char red[] = "red", blue[] = "blue";
  CONST_extern_EI a(red, 9), b(red, 9), c(blue, 9);
  EQ_extern_EI eq(9);
  NE_extern_EI ne(9);
  // One constant feeds both comparisons; an operand may have several consumers, and each item only
  // points to it.
  eq.operands[0] = ne.operands[0] = &a;
  eq.operands[1] = &b;
  ne.operands[1] = &c;
  eq.update(1);
  ne.update(1);
  EXPECT_EQ(eq.status, 0u);
  EXPECT_EQ(eq.value.i, 1);
  EXPECT_EQ(ne.value.i, 1);
  EXPECT_EQ(a.status, 0u);
  EXPECT_EQ(eq.extern_type_name(), 9);
  EXPECT_EQ(a.value.w, reinterpret_cast<uintptr_t>(red));
}

TEST(EvalItems, NonExternTypeNameWarns) {
  CONST_int_EI k(1, 0);
  testing::internal::CaptureStderr();
  // Asking a non-extern item for its type name is answered with -1 and a warning, and the program
  // goes on.
  EXPECT_EQ(k.extern_type_name(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  Warning :\nEvalItem:extern_type_name: called on non extern type\n");
}

TEST(EvalItems, RandomFunctions) {
  // Equal bounds leave a single possible value, which checks that both ends belong to the range.
  for (int k = 0; k < 50; k++) EXPECT_EQ(random_int(5, 5), 5);
  for (int k = 0; k < 50; k++) {
    long r = random_int(-2, 3);
    EXPECT_TRUE(r >= -2 && r <= 3) << r;
    long s = random_int(3, -2);  // reversed bounds: same range, no trap
    EXPECT_TRUE(s >= -2 && s <= 3) << s;
    // The full range holds 2^32 values, one more than a 32-bit unsigned count can express, so a
    // width computed in int arithmetic would overflow.
    long t = random_int(INT_MIN, INT_MAX);
    EXPECT_TRUE(t >= INT_MIN && t <= INT_MAX) << t;
    int b = random_bool(0);
    EXPECT_TRUE(b == 0 || b == 1);
  }
  // a nil argument gives a nil result
  UFUNC_bool_EI rb(random_bool);
  CONST_bool_EI nil(0, NIL);
  // The function takes an int and knows nothing of statuses; it is the item around it that turns a
  // nil operand into a nil result.
  rb.operands[0] = &nil;
  rb.update(1);
  EXPECT_EQ(rb.status, NIL);
  BFUNC_int_EI ri(random_int);
  CONST_int_EI five(5, 0);
  ri.operands[0] = ri.operands[1] = &five;
  ri.update(1);
  EXPECT_EQ(ri.status, 0u);
  EXPECT_EQ(ri.value.i, 5);
}

// pre x on a clock: x is an input, c the clock; steps driven by hand.
struct MemoryRig {
  INPUT_int_EI x;
  INPUT_bool_EI c;
  BLAST_int_EI pre;
  INIT_bool_EI init;
  PLUS_int_EI sum;  // x + pre x: a root-side consumer of the memory
  int m = 0;
  MemoryRig() {
    // A memory has two operands: the value that feeds it, then the clock that says whether it
    // takes that value. The init item has only the clock.
    pre.operands[0] = &x;
    pre.operands[1] = &c;
    init.operands[0] = &c;
    sum.operands[0] = &x;
    sum.operands[1] = &pre;
  }
  void step(int xv, int cv) {
    // The number must grow before anything is updated, because an item whose mark already equals
    // the step number is not computed again and would keep its old value.
    m++;
    x.value.i = xv;
    c.value.i = cv;
    sum.update(m);
    init.update(m);
    // The next values are all computed before any memory is rewritten. In a single loop, a memory
    // fed by another one could read that one's new value one step too early.
    EvalItem* mems[] = {&pre, &init};
    for (EvalItem* it : mems) it->compute_next(m);
    for (EvalItem* it : mems) it->rewrite();
  }
};

TEST(EvalItems, MemoriesAcrossSteps) {
  MemoryRig r;
  // The memory's content at the end of each step runs 10, 10, 30, 40: step 2 has a false clock and
  // leaves 10 in place. What pre shows in a step is the content from the step before, so the sum
  // at step 2 is 20 + 10 = 30.
  r.step(10, 1);
  EXPECT_EQ(r.pre.status, NIL);  // pre is nil at the first step
  EXPECT_EQ(r.sum.status, NIL);
  EXPECT_EQ(r.init.value.i, 1);
  r.step(20, 0);  // clock false: the memory does not take 20
  EXPECT_EQ(r.pre.status, 0u);
  EXPECT_EQ(r.pre.value.i, 10);
  EXPECT_EQ(r.sum.value.i, 30);
  EXPECT_EQ(r.init.value.i, 0);  // clock was true at step 1
  r.step(30, 1);
  EXPECT_EQ(r.pre.value.i, 10);
  r.step(40, 1);
  EXPECT_EQ(r.pre.value.i, 30);
  // reset: memories nil again, INIT true again, mark 0
  r.sum.reset();
  // Reset goes down through the operands: from sum it reaches x, pre and the clock. Nothing under
  // sum leads to init, so init needs its own call.
  r.init.reset();
  EXPECT_EQ(r.sum.mark, 0);
  EXPECT_EQ(r.pre.status, NIL);
  EXPECT_EQ(r.x.status, NIL);
  // The rig's number starts over together with the marks, as for a program that has run no step.
  r.m = 0;
  // With a false clock in this first step, pre stays nil and init stays true for the step after as
  // well.
  r.step(1, 0);
  EXPECT_EQ(r.pre.status, NIL);
  EXPECT_EQ(r.init.value.i, 1);
}

TEST(EvalItems, InitWithFalseClockStaysTrue) {
  MemoryRig r;
  for (int k = 0; k < 3; k++) {
    // The item turns false only after a step whose clock was true, not after the first step that
    // is run.
    r.step(k, 0);
    EXPECT_EQ(r.init.value.i, 1);
  }
}

TEST(EvalItems, MemoryFedNilBecomesNil) {
  MemoryRig r;
  r.step(1, 1);
  r.x.status = 0;
  // feed a nil value at a true clock: bypass the input's compute
  r.m++;
  // This marks x as computed for step 2. The status forced to NIL afterwards then survives, since
  // compute_next with the same number finds x already done and reads it as it stands.
  r.sum.update(r.m);
  r.x.status = NIL;
  r.pre.compute_next(r.m);
  r.pre.rewrite();
  r.m++;
  r.pre.update(r.m);
  // The memory held 1 after the first step; a nil value taken at a true clock replaces it, and the
  // old value is not kept.
  EXPECT_EQ(r.pre.status, NIL);
}

TEST(EvalItems, ConstantsResetToTheirCreationStatus) {
  CONST_int_EI abstract(0, NIL), literal(3, 0);
  PLUS_int_EI p;
  // The two constants differ only in creation status: the abstract one is nil from the start,
  // which makes the sum nil, and the literal is usable.
  p.operands[0] = &abstract;
  p.operands[1] = &literal;
  p.update(1);
  EXPECT_EQ(p.status, NIL);
  abstract.status = 0;  // whatever happened to it, reset brings back the creation state
  literal.status = NIL;
  abstract.mark = literal.mark = 1;
  p.reset();
  EXPECT_EQ(abstract.status, NIL);
  EXPECT_EQ(literal.status, 0u);
}

TEST(EvalItems, SharedItemComputedOncePerStepAndMarkRollback) {
  INPUT_int_EI x;
  // The function counts its own calls, so a changed value reveals a new computation. Its counter
  // is static and outlives the item, which is why the checks compare with v and not with fixed
  // numbers.
  UFUNC_bool_EI counter([](int) {
    static int calls;
    return ++calls;
  });
  CONST_bool_EI t(1, 0);
  counter.operands[0] = &t;
  NOT_bool_EI a, b;
  a.operands[0] = b.operands[0] = &counter;
  // Both items reach the counter in step 1; the first update marks it and the second finds the
  // mark and only reads the value.
  a.update(1);
  b.update(1);
  EXPECT_EQ(counter.mark, 1);
  int v = counter.value.i;
  b.update(1);
  EXPECT_EQ(counter.value.i, v);
  // Setting the marks back reaches the shared operand, so the same step number computes it again
  // and the result goes from v to v + 1. This is what lets a stopped step be taken again with new
  // inputs.
  a.reset_mark(0);
  EXPECT_EQ(counter.mark, 0);
  a.update(1);
  EXPECT_EQ(counter.value.i, v + 1);
}

TEST(EvalItems, DeepChainsResetWithoutRecursion) {
  const int n = 1000000;
  std::vector<std::unique_ptr<EvalItem>> chain;
  chain.emplace_back(new INPUT_int_EI());
  for (int k = 1; k < n; k++) {
    chain.emplace_back(new UMINUS_int_EI());
    chain.back()->operands[0] = chain[k - 1].get();
  }
  // In this order each item finds its operand already marked, so an update goes one level down.
  // Starting from the last item would nest a million calls.
  for (int k = 0; k < n; k++) chain[k]->update(1);  // bottom-up: no deep recursion
  // 7 only has to differ from the current mark 1; seeing it on the first item shows that the walk
  // went through the whole chain.
  chain.back()->reset_mark(7);
  EXPECT_EQ(chain.front()->mark, 7);
  chain.back()->reset();
  EXPECT_EQ(chain.front()->mark, 0);
  // The input at the far end is nil again, so reset too reached it through a million operands.
  EXPECT_EQ(chain.front()->status, NIL);
}

}  // namespace
