// SimpFunc: the operator rules applied to already simplified operands, the
// wrapping integer folding, the failures, and the structural numbering.
#include "SimpFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace XecAst;
using SimpFunc::exp_list;

// ---- Building and showing small expressions --------------------------------

val_exp* I(int64_t n) { return SimpFunc::ival_exp(n); }
val_exp* R(double x) { return SimpFunc::rval_exp(x); }
// A row that needs two equal operands calls this twice, as in a against V("a"), so that the rule
// has to recognise equality by structure and not by one local pointer passed in both places.
val_exp* V(const char* name) { return ident_exp(name); }
val_exp* N(exp_nature nat, exp_list ops) { return make_val_exp(nat, std::move(ops)); }
val_exp* T() { return SimpFunc::true_exp(); }
val_exp* F() { return SimpFunc::false_exp(); }

// Compact text: values as numbers (reals with an 'r'), operators as the
// lower-case kind name with their operands.
std::string show(const val_exp* e) {
  // Leaf kinds return from inside the switch; the operator kinds fall out of it to the shared code
  // below, which prints the kind name and the operands.
  switch (e->nat) {
    case TRUE_n: return "true";
    case FALSE_n: return "false";
    case IVAL_n: return std::to_string(e->ival());
    // The trailing r keeps the real 3 ("3r") apart from the integer 3 ("3"). The %g format also
    // prints the sign of a negative zero, so "-0r" and "0r" are different expectations, which the
    // rows on sign handling depend on.
    case RVAL_n: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%gr", e->rval());
      return buf;
    }
    case IDENT_n: return e->name().str();
    case ICONST_n:
    // Quotes mark a constant that is still held as text, so a named literal '7' cannot be mistaken
    // in an expected string for the computed value 7.
    case RCONST_n: return "'" + e->name().str() + "'";
    default: break;
  }
  std::string s = exp_nature_name(e->nat);
  // Cuts the two-character suffix that kind names carry, so PLUS_n becomes PLUS here and plus
  // after the next line. A kind name without such a suffix would lose its last two letters.
  s = s.substr(0, s.size() - 2);
  for (char& c : s) c = static_cast<char>(std::tolower(c));
  s += "(";
  // Recurses once per operand and revisits shared nodes each time, so it is fit for small results
  // only. A deep chain would exhaust the stack, and a heavily shared graph would take exponential
  // time.
  for (size_t k = 0; k < e->nops; ++k) s += (k ? "," : "") + show(e->op(k));
  return s + ")";
}

// Applies the rules to one node whose operands are taken as they are given. Comparing the shown
// text instead of pointers lets a row state its result without owning the node that the rule
// returns.
std::string apply(exp_nature nat, const exp_list& ops) {
  return show(SimpFunc::apply_rule(nat, ops));
}

// The expected text is an owning string because the wrapping test assembles some of its
// expectations at run time from the integer limits. The field what is used only to name the row in
// a failure message.
struct rule_case {
  const char* what;
  exp_nature nat;
  exp_list ops;
  std::string want;
};

// The cases in each kind's order; where two cases could match, the first
// in order must decide.
TEST(SimpFunc, RulesFollowTheirCaseOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // These nodes are shared by many rows of the table, which relies on apply_rule leaving its
  // operands unchanged.
  val_exp *a = V("a"), *b = V("b"), *x = V("x"), *c = V("c");
  // Specific rows guard the general ones: "if c then true else false" must give c, where the rule
  // for "then true" alone would give or(c,false). Some results are themselves simplified, as in
  // "not a => false", which gives a and not not(not(a)). Rows whose result equals the input pin
  // what must stay unfolded: real sums and products, x - x, and x / x, although x div x gives 1.
  // The last three rows have the wrong number of operands and must come back untouched, even when
  // the first operand is true.
  const rule_case cases[] = {
      {"true", TRUE_n, {}, "true"},
      {"false", FALSE_n, {}, "false"},
      {"not true", NOT_n, {T()}, "false"},
      {"not false", NOT_n, {F()}, "true"},
      {"not not", NOT_n, {N(NOT_n, {a})}, "a"},
      {"not x", NOT_n, {a}, "not(a)"},
      {"- -x", UMINUS_n, {N(UMINUS_n, {x})}, "x"},
      {"- literal", UMINUS_n, {make_named_exp(ICONST_n, "007")}, "-7"},
      {"- real literal", UMINUS_n, {make_named_exp(RCONST_n, "2.5")}, "-2.5r"},
      {"- value", UMINUS_n, {I(4)}, "-4"},
      {"- real value", UMINUS_n, {R(2.5)}, "-2.5r"},
      {"- zero flips sign", UMINUS_n, {R(0.0)}, "-0r"},
      {"- x", UMINUS_n, {x}, "uminus(x)"},
      {"true and b", AND_n, {T(), b}, "b"},
      {"true and false", AND_n, {T(), F()}, "false"},
      {"a and false", AND_n, {a, F()}, "false"},
      {"a and true", AND_n, {a, T()}, "a"},
      {"false and b", AND_n, {F(), b}, "false"},
      {"a and a", AND_n, {a, V("a")}, "a"},
      {"a and b", AND_n, {a, b}, "and(a,b)"},
      {"true or b", OR_n, {T(), b}, "true"},
      {"a or false", OR_n, {a, F()}, "a"},
      {"false or b", OR_n, {F(), b}, "b"},
      {"a or true", OR_n, {a, T()}, "true"},
      {"a or a", OR_n, {a, V("a")}, "a"},
      {"a or b", OR_n, {a, b}, "or(a,b)"},
      {"true => b", IMPL_n, {T(), b}, "b"},
      {"a => false", IMPL_n, {a, F()}, "not(a)"},
      {"not a => false", IMPL_n, {N(NOT_n, {a}), F()}, "a"},
      {"a => true", IMPL_n, {a, T()}, "true"},
      {"false => b", IMPL_n, {F(), b}, "true"},
      {"a => a", IMPL_n, {a, V("a")}, "true"},
      {"a => b", IMPL_n, {a, b}, "impl(a,b)"},
      {"true xor b", XOR_n, {T(), b}, "not(b)"},
      {"true xor true", XOR_n, {T(), T()}, "false"},
      {"a xor true", XOR_n, {a, T()}, "not(a)"},
      {"false xor b", XOR_n, {F(), b}, "b"},
      {"a xor false", XOR_n, {a, F()}, "a"},
      {"a xor a", XOR_n, {a, V("a")}, "false"},
      {"a xor b", XOR_n, {a, b}, "xor(a,b)"},
      {"if true", IF_n, {T(), a, b}, "a"},
      {"if false", IF_n, {F(), a, b}, "b"},
      {"if c then true else false", IF_n, {c, T(), F()}, "c"},
      {"if c then true else b", IF_n, {c, T(), b}, "or(c,b)"},
      {"if c then false else true", IF_n, {c, F(), T()}, "not(c)"},
      {"if c then false else b", IF_n, {c, F(), b}, "and(not(c),b)"},
      {"if not c then false else b", IF_n, {N(NOT_n, {c}), F(), b}, "and(c,b)"},
      {"if c then a else true", IF_n, {c, a, T()}, "or(not(c),a)"},
      {"if c then a else false", IF_n, {c, a, F()}, "and(c,a)"},
      {"if c then x else x", IF_n, {c, x, V("x")}, "x"},
      {"if c then a else b", IF_n, {c, a, b}, "if(c,a,b)"},
      {"true = false", EQUAL_n, {T(), F()}, "false"},
      {"3 = 3", EQUAL_n, {I(3), I(3)}, "true"},
      {"3 = 4", EQUAL_n, {I(3), I(4)}, "false"},
      {"0.0 = -0.0", EQUAL_n, {R(0.0), R(-0.0)}, "true"},
      {"nan = nan", EQUAL_n, {R(nan), R(nan)}, "false"},
      {"a = true", EQUAL_n, {a, T()}, "a"},
      {"false = b", EQUAL_n, {F(), b}, "not(b)"},
      {"a = false", EQUAL_n, {a, F()}, "not(a)"},
      {"x = x", EQUAL_n, {x, V("x")}, "true"},
      {"a = b", EQUAL_n, {a, b}, "equal(a,b)"},
      {"true <> b", NEQ_n, {T(), b}, "not(b)"},
      {"nan <> nan", NEQ_n, {R(nan), R(nan)}, "true"},
      {"1.5 <> 1.5", NEQ_n, {R(1.5), R(1.5)}, "false"},
      {"3 <> 4", NEQ_n, {I(3), I(4)}, "true"},
      {"a <> true", NEQ_n, {a, T()}, "not(a)"},
      {"false <> b", NEQ_n, {F(), b}, "b"},
      {"a <> false", NEQ_n, {a, F()}, "a"},
      {"x <> x", NEQ_n, {x, V("x")}, "false"},
      {"a <> b", NEQ_n, {a, b}, "neq(a,b)"},
      {"1.5 >= 2.5", GTE_n, {R(1.5), R(2.5)}, "false"},
      {"2 > 1", GT_n, {I(2), I(1)}, "true"},
      {"2 <= 2", LTE_n, {I(2), I(2)}, "true"},
      {"nan < 1.0", LT_n, {R(nan), R(1.0)}, "false"},
      {"nan >= nan", GTE_n, {R(nan), R(nan)}, "false"},
      {"x >= x", GTE_n, {x, V("x")}, "true"},
      {"x > x", GT_n, {x, V("x")}, "false"},
      {"x <= x", LTE_n, {x, V("x")}, "true"},
      {"x < x", LT_n, {x, V("x")}, "false"},
      {"x < 3", LT_n, {x, I(3)}, "lt(x,3)"},
      {"7 div 2", DIV_n, {I(7), I(2)}, "3"},
      {"-7 div 2", DIV_n, {I(-7), I(2)}, "-3"},
      {"x div 1", DIV_n, {x, I(1)}, "x"},
      {"x div x", DIV_n, {N(PLUS_n, {x, I(1)}), N(PLUS_n, {V("x"), I(1)})}, "1"},
      {"x div 2", DIV_n, {x, I(2)}, "div(x,2)"},
      {"-7 mod 2", MOD_n, {I(-7), I(2)}, "-1"},
      {"7 mod -2", MOD_n, {I(7), I(-2)}, "1"},
      {"x mod 1", MOD_n, {x, I(1)}, "0"},
      {"x mod x", MOD_n, {x, V("x")}, "0"},
      {"x mod 2", MOD_n, {x, I(2)}, "mod(x,2)"},
      {"2 + 3", PLUS_n, {I(2), I(3)}, "5"},
      {"x + 0", PLUS_n, {x, I(0)}, "x"},
      {"0 + x", PLUS_n, {I(0), x}, "x"},
      {"x + -0.0", PLUS_n, {x, R(-0.0)}, "x"},
      {"0.0 + x", PLUS_n, {R(0.0), x}, "x"},
      {"1.5 + 2.5", PLUS_n, {R(1.5), R(2.5)}, "plus(1.5r,2.5r)"},
      {"5 - 7", MINUS_n, {I(5), I(7)}, "-2"},
      {"x - 0", MINUS_n, {x, I(0)}, "x"},
      {"0 - x", MINUS_n, {I(0), x}, "uminus(x)"},
      {"0 - -x", MINUS_n, {I(0), N(UMINUS_n, {x})}, "x"},
      {"x - -3", MINUS_n, {x, I(-3)}, "plus(x,3)"},
      {"x - 3", MINUS_n, {x, I(3)}, "minus(x,3)"},
      {"x - 0.0", MINUS_n, {x, R(0.0)}, "x"},
      {"0.0 - x", MINUS_n, {R(0.0), x}, "uminus(x)"},
      {"x - -2.5", MINUS_n, {x, R(-2.5)}, "plus(x,2.5r)"},
      {"x - 2.5", MINUS_n, {x, R(2.5)}, "minus(x,2.5r)"},
      {"x - x", MINUS_n, {x, V("x")}, "minus(x,x)"},
      {"7 / 2", SLASH_n, {I(7), I(2)}, "3"},
      {"x / 1", SLASH_n, {x, I(1)}, "x"},
      {"x / 3", SLASH_n, {x, I(3)}, "slash(x,3)"},
      {"x / 1.0", SLASH_n, {x, R(1.0)}, "x"},
      {"x / 2.0", SLASH_n, {x, R(2.0)}, "slash(x,2r)"},
      {"x / x", SLASH_n, {x, V("x")}, "slash(x,x)"},
      {"3 * 4", TIMES_n, {I(3), I(4)}, "12"},
      {"0 * x", TIMES_n, {I(0), x}, "0"},
      {"x * 0", TIMES_n, {x, I(0)}, "0"},
      {"x * 1", TIMES_n, {x, I(1)}, "x"},
      {"1 * x", TIMES_n, {I(1), x}, "x"},
      {"0.0 * x", TIMES_n, {R(0.0), x}, "0r"},
      {"x * -0.0", TIMES_n, {x, R(-0.0)}, "-0r"},
      {"x * 1.0", TIMES_n, {x, R(1.0)}, "x"},
      {"1.0 * x", TIMES_n, {R(1.0), x}, "x"},
      {"1.5 * 2.0", TIMES_n, {R(1.5), R(2.0)}, "times(1.5r,2r)"},
      {"real 3", REAL_n, {I(3)}, "3r"},
      {"real x", REAL_n, {x}, "real(x)"},
      {"not with two operands", NOT_n, {a, b}, "not(a,b)"},
      {"and with three operands", AND_n, {T(), a, b}, "and(true,a,b)"},
      {"if with two operands", IF_n, {T(), a}, "if(true,a)"},
  };
  // EXPECT_EQ does not stop at a mismatch, so one run reports each wrong row, and the label tells
  // which one it was.
  for (const rule_case& k : cases) EXPECT_EQ(apply(k.nat, k.ops), k.want) << k.what;
}

// Folding is exact without overflow and wraps modulo 2^64 on overflow; the
// most negative integer divided by -1 does not trap.
TEST(SimpFunc, IntegerFoldingWraps) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  // The range is not symmetric: the magnitude of min is one more than max, so negating min, or
  // dividing it by -1, has no representable result. In C++ both are undefined for signed integers,
  // which is why these rows exist.
  const int64_t min = std::numeric_limits<int64_t>::min();
  const std::string smin = std::to_string(min);
  // Worked values: max + 1 is 2^63, which wraps to -2^63; max * 2 is 2^64 - 2, which wraps to -2.
  // The square of 3037000499 is still below max, so it must come out exact. Subtracting min
  // becomes adding its negation, which wraps back to min, hence plus(x,min). For min div 7 the
  // quotient is truncated toward zero, leaving a remainder of -1.
  const rule_case cases[] = {
      {"max + 1", PLUS_n, {I(max), I(1)}, smin},
      {"min - 1", MINUS_n, {I(min), I(1)}, std::to_string(max)},
      {"max * 2", TIMES_n, {I(max), I(2)}, "-2"},
      {"min div -1", DIV_n, {I(min), I(-1)}, smin},
      {"min / -1", SLASH_n, {I(min), I(-1)}, smin},
      {"min mod -1", MOD_n, {I(min), I(-1)}, "0"},
      {"- min", UMINUS_n, {I(min)}, smin},
      {"x - min", MINUS_n, {V("x"), I(min)}, "plus(x," + smin + ")"},
      {"large product", TIMES_n, {I(3037000499), I(3037000499)}, "9223372030926249001"},
      {"min div 7", DIV_n, {I(min), I(7)}, "-1317624576693539401"},
  };
  for (const rule_case& k : cases) EXPECT_EQ(apply(k.nat, k.ops), k.want) << k.what;
}

TEST(SimpFunc, DivisionByZeroAndIntConversionFail) {
  // There is no expected text here, since a row passes only when the rule throws.
  struct failing {
    const char* what;
    exp_nature nat;
    exp_list ops;
  };
  // Each integer operator appears with a constant and with a variable on the left, because a zero
  // divisor is enough for the failure whatever the dividend is. Both signs of real zero are listed
  // since they compare equal, and either must be refused.
  const failing divisions[] = {
      {"3 div 0", DIV_n, {I(3), I(0)}},       {"x div 0", DIV_n, {V("x"), I(0)}},
      {"3 mod 0", MOD_n, {I(3), I(0)}},       {"x mod 0", MOD_n, {V("x"), I(0)}},
      {"3 / 0", SLASH_n, {I(3), I(0)}},       {"x / 0", SLASH_n, {V("x"), I(0)}},
      {"x / 0.0", SLASH_n, {V("x"), R(0.0)}}, {"x / -0.0", SLASH_n, {V("x"), R(-0.0)}},
  };
  for (const failing& k : divisions) {
    try {
      SimpFunc::apply_rule(k.nat, k.ops);
      // Reached only when apply_rule returns normally. Without this line a rule that stopped
      // throwing would let the test pass unnoticed.
      ADD_FAILURE() << k.what << " did not fail";
    } catch (const SimpFunc::Division_by_zero& e) {
      EXPECT_EQ(e.fatal_text(), "Fatal error: exception Division_by_zero") << k.what;
    }
  }
  // mod by one is decided before the divisor is checked
  EXPECT_EQ(apply(MOD_n, {V("x"), I(1)}), "0");
  // A variable, a real value and an integer value all fail alike, so the conversion is refused
  // whatever its operand is, even one that is already an integer.
  for (val_exp* op : {V("x"), R(1.5), I(3)}) {
    try {
      SimpFunc::apply_rule(INT_n, {op});
      ADD_FAILURE() << "int conversion did not fail";
    } catch (const Errors::Global_error& e) {
      // The text is matched exactly, spelling included, so a correction of the wording in the
      // message has to be made here as well.
      EXPECT_EQ(e.msg, "int of real casting forbiden");
    }
  }
}

TEST(SimpFunc, StructuralNumbersFollowStructure) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto call = [](const char* f, exp_list ops) { return make_named_exp(CALL_n, f, std::move(ops)); };
  // Takes the index before the operand, the reverse of make_proj, so that a row reads proj(0, t).
  auto proj = [](int64_t i, val_exp* e) { return make_proj(e, i); };
  // The type name is fixed to "pt", so two records can differ only in their field names, the order
  // of those names, or their operands.
  auto record = [](std::vector<ident> fields, exp_list ops) {
    return make_struct_exp("pt", fields, ops);
  };
  // The flag same states whether a and b must receive the same structural number.
  struct pair_case {
    const char* what;
    val_exp *a, *b;
    bool same;
  };
  // Reals follow numeric equality here: zeros of both signs match, while a NaN does not match even
  // another NaN. Literals are compared by their text, so 007 and 7 differ, and a literal 7 also
  // differs from the computed value 7. The remaining false rows change one part of a node at a
  // time: operand order, kind, name, arity, index or field order.
  const pair_case cases[] = {
      {"same tree, other nodes", N(PLUS_n, {V("x"), I(1)}), N(PLUS_n, {V("x"), I(1)}), true},
      {"operand order", N(PLUS_n, {V("x"), I(1)}), N(PLUS_n, {I(1), V("x")}), false},
      {"kind", N(PLUS_n, {V("x"), I(1)}), N(MINUS_n, {V("x"), I(1)}), false},
      {"zeros of both signs", R(0.0), R(-0.0), true},
      {"nan", R(nan), R(nan), false},
      {"literal text", make_named_exp(ICONST_n, "007"), make_named_exp(ICONST_n, "7"), false},
      {"literal and value", make_named_exp(ICONST_n, "7"), I(7), false},
      {"call name", call("f", {V("a")}), call("g", {V("a")}), false},
      {"call arity", call("f", {V("a")}), call("f", {V("a"), V("a")}), false},
      {"projection", proj(0, V("t")), proj(1, V("t")), false},
      {"record fields", record({"x", "y"}, {I(1), I(2)}), record({"y", "x"}, {I(1), I(2)}), false},
      {"record", record({"x", "y"}, {I(1), I(2)}), record({"x", "y"}, {I(1), I(2)}), true},
  };
  for (const pair_case& k : cases) EXPECT_EQ(SimpFunc::same_exp(k.a, k.b), k.same) << k.what;
}

// Two separately built DAGs of 200 levels, each level the sum of the level
// below with itself: as trees they are astronomically large, so equality
// must come from the numbering, not from walking the trees.
TEST(SimpFunc, SharedExpressionsCompareInLinearTime) {
  // Each call builds its own graph from a new leaf. Both operands of a level are the same pointer,
  // so 200 operator nodes stand for a tree with 2^200 leaves.
  auto tower = [] {
    val_exp* e = V("x");
    for (int k = 0; k < 200; ++k) e = N(PLUS_n, {e, e});
    return e;
  };
  EXPECT_TRUE(SimpFunc::same_exp(tower(), tower()));
  // The x div x rule has to find the two towers equal and answer with the value 1. If it kept the
  // operands instead, show would walk the whole tree and the test would hang rather than report a
  // mismatch.
  EXPECT_EQ(apply(DIV_n, {tower(), tower()}), "1");
}

// 300,000 nested operators are numbered without recursion.
TEST(SimpFunc, DeepExpressionsAreNumbered) {
  auto chain = [] {
    val_exp* e = V("x");
    // Nodes are made directly, without going through apply_rule, so the pairs of NOT are not
    // cancelled and the chain keeps its full depth.
    for (int k = 0; k < 300000; ++k) e = N(NOT_n, {e});
    return e;
  };
  val_exp *a = chain(), *b = chain();
  EXPECT_TRUE(SimpFunc::same_exp(a, b));
  // The operand of b is the same chain with one level fewer, 299,999 instead of 300,000, so the
  // numbering must still tell depths apart at the far end of a long chain.
  EXPECT_FALSE(SimpFunc::same_exp(a, b->op(0)));
}

}  // namespace
