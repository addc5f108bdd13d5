// Flattening: what the golden cases cannot show (deep expressions on a
// small stack, names past _flat_999, the source node left untouched).
#include "Flat.h"

#include <gtest/gtest.h>

#include "front_helpers.h"
#include "trans_helpers.h"

using namespace XecAst;
using front_test::parse_file;
using front_test::term;

namespace {

// Declares no locals, so the locals found in a flattened node come from flattening itself. Each
// test appends its own body from "let" to "tel".
const char* const header = "node n (a : int; b : int) returns (y : int; z : int);\n";

}  // namespace

TEST(FlatTest, DeepExpressionNeedsNoDeepStack) {
  XecParser::parsed_file file = parse_file(std::string(header) + "let y = a; z = b; tel");
  node_info& n = file.pack.opers.at("n").node;
  const int depth = 100000;
  // Replaces y's right side after parsing with a + (a + (...)), 100,000 operators deep; z = b has
  // no operator to move.
  n.equations[0].rhs = trans_test::right_nested(PLUS_n, "a", depth);

  node_info flat;
  trans_test::on_small_stack([&] { flat = Flat::flat_this_node(file.pack, n); });

  // depth - 1 operators move, innermost first; y and z come last, in order.
  ASSERT_EQ(flat.locals.size(), std::size_t(depth - 1));
  ASSERT_EQ(flat.equations.size(), std::size_t(depth + 1));
  // Numbers start at 0 and are padded to three digits, then simply grow wider: index 999 gives
  // _flat_999 and index 1000 gives _flat_1000. With 99,999 locals the last index is 99,998.
  EXPECT_EQ(flat.locals[0].name, "_flat_000");
  EXPECT_EQ(flat.locals[999].name, "_flat_999");
  EXPECT_EQ(flat.locals[1000].name, "_flat_1000");
  EXPECT_EQ(flat.locals.back().name, "_flat_99998");
  EXPECT_EQ(flat.locals.back().type.kind, IntType);
  EXPECT_FALSE(flat.locals.back().clock);
  EXPECT_EQ(term(flat.equations[0].rhs), "PLUS(a, a)");
  EXPECT_EQ(term(flat.equations[1].rhs), "PLUS(a, _flat_000)");
  // The outermost operator stays in y's own equation, at index 99,999 after the 99,999 moved ones,
  // and refers to the last local made.
  EXPECT_EQ(flat.equations[depth - 1].lefts[0].id, "y");
  EXPECT_EQ(term(flat.equations[depth - 1].rhs), "PLUS(a, _flat_99998)");
  EXPECT_EQ(flat.equations[depth].lefts[0].id, "z");
}

TEST(FlatTest, SourceNodeIsLeftAsItWas) {
  XecParser::parsed_file file = parse_file(
      std::string(header) + "let y = (a + b) * pre (a - b); z = -(-a); assert a + b > 0; tel");
  const node_info& n = file.pack.opers.at("n").node;
  // The terms are rendered to text before flattening, since comparing pointers alone would not
  // reveal a tree altered in place.
  std::vector<std::string> before;
  for (const equation& eq : n.equations) before.push_back(term(eq.rhs));
  const val_exp* y_rhs = n.equations[0].rhs;

  node_info flat = Flat::flat_this_node(file.pack, n);

  EXPECT_EQ(n.equations[0].rhs, y_rhs);
  for (std::size_t i = 0; i < n.equations.size(); i++)
    EXPECT_EQ(term(n.equations[i].rhs), before[i]);
  EXPECT_TRUE(n.locals.empty());
  // Assertions are shared, not flattened.
  ASSERT_EQ(flat.asserts.size(), 1u);
  // Compares pointers: the flattened node refers to the same assertion tree, so a + b stays nested
  // inside it.
  EXPECT_EQ(flat.asserts[0], n.asserts[0]);
  std::vector<std::string> got;
  for (const equation& eq : flat.equations)
    got.push_back(eq.lefts[0].id.str() + " = " + term(eq.rhs));
  // Operands come before the operator that uses them: a + b takes 000, a - b takes 001 and pre
  // takes 002, while the outer product stays with y. Numbering carries on into the next equation,
  // where the inner minus takes 003.
  EXPECT_EQ(got, (std::vector<std::string>{"_flat_000 = PLUS(a, b)", "_flat_001 = MINUS(a, b)",
                                           "_flat_002 = PRE(_flat_001)",
                                           "y = TIMES(_flat_000, _flat_002)",
                                           "_flat_003 = UMINUS(a)", "z = UMINUS(_flat_003)"}));
}
