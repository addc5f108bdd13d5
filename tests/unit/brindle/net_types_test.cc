// Types and clocks of network expressions (Net::type, Net::clock, net_types.cc):
// by nature, through projections and calls, cached, on deep chains. The
// messages for a projection beyond the last member and an unnamed clock are
// in the golden group netdump/errors.
#include <gtest/gtest.h>

#include <string>

#include "network/net.h"
#include "reader_fixture.h"

using brindle_test::HEADER;
using brindle_test::ReadNet;

namespace {

TEST(NetTypes, TypesByNature) {
  ReadNet r(std::string(HEADER) +
            "  assert (a < b) = c;\n  assert (a + b) = y;\n  assert (if c then r else r) = r;\n"
            "  assert #(c, d);\n  assert (pre a) = a;\ntel\n");
  ASSERT_EQ(r.status, 0) << r.out << r.fatal;
  EcType* expected[] = {r.net.bool_type, r.net.int_type, r.net.real_type, nullptr, r.net.int_type};
  for (int k = 0; k < 5; k++) {
    Exp* e = r.def(("__assert_" + std::to_string(k)).c_str());
    if (expected[k])
      EXPECT_EQ(r.net.type(e->args[0]), expected[k]) << k;
    else
      EXPECT_EQ(r.net.type(e), r.net.bool_type) << k;
  }
}

TEST(NetTypes, ClocksByNature) {
  ReadNet r(
      "node N (c : bool; (e : bool) when c; a : int; (k : int) when e)\n"
      "returns (x1, x2, x3, x4, x5 : int);\nlet\n"
      "  x1 = a when c; x2 = current (a when c); x3 = current a;\n"
      "  x4 = if c then a else a; x5 = current (k + 1);\ntel\n");
  ASSERT_EQ(r.status, 0) << r.out << r.fatal;
  auto clock_of = [&](const char* v) {
    Exp* e = r.def(v);
    e->clock = -1;  // forget the declared clock the reader stamped
    return std::string(r.table.symbol(r.net.clock(e)));
  };
  EXPECT_EQ(clock_of("x1"), "c");
  EXPECT_EQ(clock_of("x2"), "true");
  EXPECT_EQ(clock_of("x3"), "true");
  EXPECT_EQ(clock_of("x4"), "true");
  EXPECT_EQ(clock_of("x5"), "c");  // k runs on e, e on c
}

TEST(NetTypes, ProjectionsAndCalls) {
  ReadNet r(std::string(HEADER) + "  (x, o) = g(a);\ntel\n");
  ASSERT_EQ(r.status, 0);
  Exp* call = r.def("x")->args[0];
  EXPECT_TRUE(r.net.type(call)->is_tuple);
  Exp proj2(PROJ_n, call, 2);
  EXPECT_EQ(r.net.type(&proj2), r.net.bool_type);
  brindle_test::ThrowingFatal guard;
  Exp bad_proj(PROJ_n, r.info("a")->reference, 1);
  EXPECT_EQ(brindle_test::fatal_text([&] { r.net.type(&bad_proj); }),
            "Sorry, Internal Error :\nfile net.cc\n EcType::member() called on non tuple type\n\n");
  Exp box(ERROR_n, 0, nullptr, -1);
  EXPECT_EQ(brindle_test::fatal_text([&] { r.net.type(&box); }),
            "Sorry, Internal Error :\nfile net_types:\nNet::type 'ERROR_n' is not implemented\n\n");
}

TEST(NetTypes, ComputedOnceAndCached) {
  ReadNet r(std::string(HEADER) + "  x = a + b;\ntel\n");
  Exp* sum = r.def("x");
  sum->type = nullptr;
  EcType* t = r.net.type(sum);
  EXPECT_EQ(t, r.net.int_type);
  sum->args[0] = nullptr;  // a second computation would crash
  EXPECT_EQ(r.net.type(sum), t);
}

// A million-deep first-operand chain types and clocks without recursion.
TEST(NetTypes, DeepChains) {
  ReadNet r("node N (a : int) returns (x : int); let x = a; tel");
  Exp* e = r.info("a")->reference;
  for (int i = 0; i < 1000000; i++) e = new Exp(i % 2 ? PRE_n : TUPLE_n, e);
  Exp* top = new Exp(PLUS_n, e, e);
  EXPECT_EQ(r.net.clock(top), r.net.base_clock);
  EXPECT_EQ(r.net.type(top), r.net.int_type);
}

}  // namespace
