// Cleanup: the usefulness closure on small nodes (a table), and long chains
// and deep expressions on a small stack.
#include "Cleanup.h"

#include <gtest/gtest.h>

#include "front_helpers.h"
#include "trans_helpers.h"

using namespace XecAst;
using front_test::parse_file;
using front_test::term;

namespace {

// "in a b | var x | assert GT(y, x) | eq x y p,q" (empty var and assert
// sections left out)
std::string summary(const node_info& n) {
  // Names appear in the order the node stores them. "in" and "eq" are written even when nothing
  // follows, so a node stripped of its inputs would start with "in | eq".
  std::string s = "in";
  for (const input& i : n.inputs) s += " " + i.id.name.str();
  if (!n.locals.empty()) s += " | var";
  for (const typed_clocked_ident& v : n.locals) s += " " + v.name.str();
  if (!n.asserts.empty()) s += " | assert";
  for (const val_exp* a : n.asserts) s += " " + term(a);
  s += " | eq";
  for (const equation& eq : n.equations) {
    s += " ";
    // Shows the variables an equation defines and not its right side: p, q = f2(s) becomes "p,q".
    // A row that needs to see inside a right side cannot do so through this text.
    for (std::size_t i = 0; i < eq.lefts.size(); i++) s += (i ? "," : "") + eq.lefts[i].id.str();
  }
  return s;
}

// The flag is set through a static call and outlives a single clean_node call, so the destructor
// puts it back to false even when parsing or cleaning throws. Nested use would not restore an
// outer true.
struct cleanall_switch {
  explicit cleanall_switch(bool b) { Cleanup::set_cleanall(b); }
  ~cleanall_switch() { Cleanup::set_cleanall(false); }
};

// The switch has to stay alive until clean_node returns. The program must declare a node called n,
// because that is the one looked up.
std::string cleaned(const std::string& program, bool all) {
  cleanall_switch sw(all);
  XecParser::parsed_file file = parse_file(program);
  return summary(Cleanup::clean_node(file.pack.opers.at("n").node));
}

}  // namespace

// In the first row y is an output, so y > x is kept and brings in x; x = z then brings in z, and z
// > 0 follows. The assertions stand in the reverse of that order, so one forward pass would miss
// two of them. w and v touch just each other and disappear, while the kept assertions come out in
// source order.
TEST(CleanupTest, UsefulnessClosure) {
  struct row {
    const char* what;
    const char* program;
    bool all;
    const char* expected;
  } rows[] = {
      {"assertions become concerned one pass after another",
       "node n (a : int; b : int) returns (y : int);"
       "var x, z, w, v : int;"
       "let assert z > 0; assert x = z; assert y > x; assert w > 0; assert v = w;"
       "x = a; z = b; w = a; v = b; y = a; tel",
       false, "in a b | var x z | assert GT(z, ICONST 0) EQUAL(x, z) GT(y, x) | eq x z y"},
      {"an assertion on inputs only stays when an input is used",
       "node n (a : int; b : int) returns (y : int);"
       "let assert a > 0; assert b > 0; y = a; tel",
       true, "in a | assert GT(a, ICONST 0) | eq y"},
      {"structurally equal assertions go together",
       "node n (a : int) returns (y : int); var d : int;"
       "let assert d > 0; assert y > 0; assert d > 0; d = a; y = a; tel",
       false, "in a | assert GT(y, ICONST 0) | eq y"},
      {"the clock of a kept local is kept with its definition and assertions",
       "node n (a : int; b : int) returns (y : int); var d : bool; (w : int) when d;"
       "let assert d or true; d = b > 0; w = f(a); y = current w; tel",
       true, "in a b | var d w | assert OR(d, TRUE()) | eq d w y"},
      {"the clock of an output or an input counts even with -cleanall",
       "node n (c : bool; e : bool; (x : int) when c; u : int) returns ((y : int) when e);"
       "let y = g(x); tel",
       true, "in c e x | eq y"},
      {"a tuple equation keeps its variables and what its right side uses",
       "node n (a : int; b : int) returns (y : int); var p, q, s : int;"
       "let p, q = f2(s); s = b; y = a; tel",
       true, "in a b | var p q s | eq p,q s y"},
      {"a constant input is removed by -cleanall like any other",
       "node n (const k : int; a : int) returns (y : int); let y = a; tel", true, "in a | eq y"},
      {"names of constants and calls are recorded without harm",
       "node n (a : int) returns (y : int); var l : int; let l = K + f(a); y = l; tel", false,
       "in a | var l | eq l y"},
  };
  for (const row& r : rows) EXPECT_EQ(cleaned(r.program, r.all), r.expected) << r.what;
}

TEST(CleanupTest, LongChainsAndDeepExpressionsNeedNoDeepStack) {
  // l0 = a; l1 = l0 + 1; ... ; y = l<n-1> (or y = a, which makes the whole
  // chain useless); one more equation nests 100,000 operators deep.
  const int n = 100000;
  // With used true, y depends on the end of the chain and everything stays. With used false, y = a
  // and the whole chain goes, though its links still use one another.
  for (bool used : {true, false}) {
    XecParser::parsed_file file = parse_file(
        "node n (a : int) returns (y : int; z : int); var l0 : int; let l0 = a; y = a; z = a; tel");
    // The parsed equations 0, 1 and 2 define l0, y and z. The edits below rely on those positions,
    // and the chain is appended after them.
    node_info& node = file.pack.opers.at("n").node;
    // A copy, not a reference: push_back below may move the vector's elements and leave a
    // reference dangling.
    equation eq = node.equations[0];
    for (int i = 1; i < n; i++) {
      node.locals.push_back({"l" + std::to_string(i), {IntType, {}}, std::nullopt});
      eq.lefts = single_left("l" + std::to_string(i));
      eq.rhs = make_val_exp(PLUS_n, {ident_exp("l" + std::to_string(i - 1)), int_exp(1)});
      node.equations.push_back(eq);
    }
    if (used) node.equations[1].rhs = ident_exp("l" + std::to_string(n - 1));
    // z is an output, so this deep expression is kept and has to be walked in both rounds.
    node.equations[2].rhs = trans_test::right_nested(PLUS_n, "a", n);

    node_info out;
    trans_test::on_small_stack([&] { out = Cleanup::clean_node(node); });
    // n locals are l0 to l99999. Their n equations plus those of y and z make n + 2; without the
    // chain, y and z alone leave 2.
    EXPECT_EQ(out.locals.size(), used ? std::size_t(n) : 0u);
    EXPECT_EQ(out.equations.size(), used ? std::size_t(n + 2) : 2u);
  }
}
