// The type check: a literal used as an int and as a real becomes two leaves
// (the real one a conversion of the shared int leaf), and expressions a
// million levels deep are checked on a small stack.
#include "network/net_check.h"

#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "reader_fixture.h"

using brindle_test::ReadNet;

TEST(NetCheck, LiteralUsedAsIntAndAsReal) {
  ReadNet r(
      "node n (x : real; i : int) returns (a : bool; b : int; c : real);\n"
      "let a = x >= 2; b = i + 2; c = -2; tel\n",
      true);
  ASSERT_EQ(r.status, 0) << r.fatal;
  Exp* a = r.def("a");
  Exp* b = r.def("b");
  Exp* c = r.def("c");
  Exp* leaf = b->args[1];  // the int literal, shared by its uses
  EXPECT_EQ(leaf->nature, CONST_n);
  EXPECT_EQ(leaf->type, r.net.int_type);
  ASSERT_EQ(a->args[1]->nature, CALL_n);  // x >= int2real(2)
  EXPECT_STREQ(r.net.symbol(a->args[1]->index), "int2real");
  EXPECT_EQ(a->args[1]->args[0], leaf);
  EXPECT_EQ(r.net.type(a->args[1]), r.net.real_type);
  ASSERT_EQ(c->nature, UMINUS_n);  // -(int2real(2))
  EXPECT_EQ(c->args[0]->nature, CALL_n);
  EXPECT_EQ(r.net.type(c), r.net.real_type);
}

TEST(NetCheck, MillionDeepExpressionOnASmallStack) {
  const int depth = 1000000;
  std::string text = "node n (x : real) returns (y : real; z : bool);\nlet\n  y = x";
  text.reserve(text.size() + 4 * static_cast<size_t>(depth) + 100);
  for (int k = 0; k < depth; k++) text += " + 1";  // left-deep: ((x + 1) + 1) ...
  text += ";\n  z = y > 0.5;\ntel\n";
  std::string fatal;
  int status = -1;
  int calls = 0;
  small_stack::on_small_stack([&] {
    ReadNet r(text, true);
    status = r.status;
    fatal = r.fatal;
    for (Exp* e = r.def("y"); e->nature == PLUS_n; e = e->args[0])
      calls += e->args[1]->nature == CALL_n;
  });
  EXPECT_EQ(status, 0) << fatal;
  EXPECT_EQ(calls, depth);
}

TEST(NetCheck, DeepTypeErrorIsFoundAtTheBottom) {
  std::string text = "node n (x : int) returns (y : int);\nlet\n  y = true";
  for (int k = 0; k < 100000; k++) text += " + 1";
  text += ";\ntel\n";
  ReadNet r(text, true);
  EXPECT_EQ(r.fatal,
            "  Error :\ntype error in the equation of 'y' (line 3): operands of '+' are bool and "
            "int\n");
}
