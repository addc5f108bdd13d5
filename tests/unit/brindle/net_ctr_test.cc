// Shared-expression constructor: sharing by operand identity, commutative
// matching, unsafe calls, constants, negation, linear combinations, internal
// errors, boxes, growth.
#include "network/net_ctr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

using brindle_test::fatal_text;

namespace {

// Checks that the constructor returns the same node for equal requests, so that tests can compare
// expressions by pointer. The fixture adds a NetCtr to the network, symbol table and inputs a, b
// and c of its base, and clears it against that network before each test. Later tests cover
// simplified negations, merged linear combinations, and cycles made by reserving a box, filling it
// and then entering it in the hash table.
struct NetCtrTest : brindle_test::ThreeInputs {
  NetCtr ctr;

  NetCtrTest() { ctr.clear(&net); }
  int declare_function(const char* name, int unsafe) {
    int f = table.add("%s", name);
    net.add_usr_func(f, unsafe, net.int_type, net.int_type, nullptr, nullptr);
    return f;
  }
};

TEST_F(NetCtrTest, SharingByOperandIdentity) {
  EXPECT_EQ(ctr(AND_n, a, b), ctr(AND_n, b, a));
  EXPECT_NE(ctr(MINUS_n, a, b), ctr(MINUS_n, b, a));
  EXPECT_EQ(ctr(MINUS_n, a, b), ctr(MINUS_n, a, b));
  EXPECT_NE(ctr(AND_n, a, b), ctr(OR_n, a, b));
  EXPECT_EQ(ctr(PRE_n, a), ctr(PRE_n, a));
  EXPECT_NE(ctr(PROJ_n, a, 1), ctr(PROJ_n, a, 2));
  EXPECT_EQ(ctr(IF_n, c, a, b), ctr(IF_n, c, a, b));
  EXPECT_NE(ctr(IF_n, c, a, b), ctr(IF_n, c, b, a));
  Exp* ab[] = {a, b};
  Exp* ba[] = {b, a};
  // The operand array is compared by content and order, not by its address: ab and ba hold the
  // same two nodes but give different tuples.
  EXPECT_EQ(ctr(TUPLE_n, 2, ab), ctr(TUPLE_n, 2, ab));
  EXPECT_NE(ctr(TUPLE_n, 2, ab), ctr(TUPLE_n, 2, ba));
  EXPECT_NE(ctr(TUPLE_n, 2, ab), ctr(NOR_n, 2, ab));
  EXPECT_EQ(ctr(TUPLE_n, 0, nullptr), ctr(TUPLE_n, 0, nullptr));
}

TEST_F(NetCtrTest, UnsafeCallsAreNeverShared) {
  int safe = declare_function("f", 0), unsafe = declare_function("g", 1);
  EXPECT_EQ(ctr(CALL_n, a, safe), ctr(CALL_n, a, safe));
  // Two calls of a function declared with unsafe set must stay two nodes, even with the same
  // operand.
  EXPECT_NE(ctr(CALL_n, a, unsafe), ctr(CALL_n, a, unsafe));
}

TEST_F(NetCtrTest, Constants) {
  Exp* k = ctr(3);
  EXPECT_EQ(k, ctr(3));
  EXPECT_STREQ(table.symbol(k->ident), "3");
  Exp* r = ctr(2.5f);
  // The float is turned into text with six decimals. Constants are told apart by their symbol, so
  // "2.500000" and "2.5" are different leaves despite their equal value.
  EXPECT_STREQ(table.symbol(r->ident), "2.500000");
  EXPECT_NE(r, net.get_real_const(table.add("2.5")));
}

TEST_F(NetCtrTest, Negation) {
  EXPECT_EQ(ctr.neg(net.true_exp), net.false_exp);
  EXPECT_EQ(ctr.neg(net.false_exp), net.true_exp);
  EXPECT_EQ(ctr.neg(net.nil_exp), net.nil_exp);
  // Negating a negation gives back the operand instead of a second NOT_n.
  EXPECT_EQ(ctr.neg(ctr.neg(c)), c);
  // bottom has no simplified negation, so an ordinary shared NOT_n node is built.
  Exp* nb = ctr.neg(net.bottom_exp);
  EXPECT_EQ(nb->nature, NOT_n);
  EXPECT_EQ(nb, ctr(NOT_n, net.bottom_exp));
}

TEST_F(NetCtrTest, RationalCombinationsMergeTerms) {
  Exp* args[] = {a, a};
  // Coefficients of the same operand are added: 1/2 + 1/2 leaves the single term 1*a.
  Fract halves[] = {Fract(1, 2), Fract(1, 2)};
  Exp* x = ctr(RCL_n, 2, args, halves, Fract(0));
  ASSERT_EQ(x->nb_args, 1);
  EXPECT_EQ(x->args[0], a);
  EXPECT_EQ(x->rcoefs[0], Fract(1));
  Exp* args2[] = {a, a};
  // A sum of 0 removes the term, which leaves only the constant. The result must be the same node
  // as a combination requested with no terms.
  Fract cancel[] = {Fract(1, 2), Fract(-1, 2)};
  Exp* empty = ctr(RCL_n, 2, args2, cancel, Fract(0));
  EXPECT_EQ(empty->nb_args, 0);
  // The cast selects the Fract overload; a bare nullptr would fit the int coefficients as well.
  EXPECT_EQ(ctr(RCL_n, 0, nullptr, static_cast<Fract*>(nullptr), Fract(0)), empty);
  EXPECT_NE(ctr(RCL_n, 0, nullptr, static_cast<Fract*>(nullptr), Fract(1)), empty);
  // Order of the request does not matter once sorted.
  Exp* ab[] = {a, b};
  Exp* ba[] = {b, a};
  Fract c12[] = {Fract(1), Fract(2)}, c21[] = {Fract(2), Fract(1)};
  EXPECT_EQ(ctr(RCL_n, 2, ab, c12, Fract(5)), ctr(RCL_n, 2, ba, c21, Fract(5)));
}

TEST_F(NetCtrTest, IntegerCombinations) {
  Exp* args[] = {b, a, b};
  // The two b terms cancel, 2 - 2 = 0, and 3*a moves to the front of the arrays.
  int coefs[] = {2, 3, -2};
  Exp* x = ctr(ICL_n, 3, args, coefs, 7);
  ASSERT_EQ(x->nb_args, 1);
  EXPECT_EQ(x->args[0], a);
  EXPECT_EQ(x->icoefs[0], 3);
  EXPECT_EQ(x->iconst, 7);
  EXPECT_EQ(args[0], a);  // the caller's arrays are compacted
  EXPECT_EQ(coefs[0], 3);
}

TEST_F(NetCtrTest, InternalErrors) {
  Fract f[] = {Fract(1)};
  int k[] = {1};
  Exp* args[] = {a};
  // The coefficient type selects the overload, and each overload accepts one nature only: Fract
  // goes with RCL_n, int with ICL_n.
  EXPECT_EQ(fatal_text([&] { ctr(ICL_n, 1, args, f, Fract(0)); }),
            "Sorry, Internal Error :\nNetCtr::operator() RCL_n was expected\n");
  EXPECT_EQ(fatal_text([&] { ctr(RCL_n, 1, args, k, 0); }),
            "Sorry, Internal Error :\nNetCtr::operator() ICL_n was expected\n");
  EXPECT_EQ(fatal_text([&] { ctr.put_in_hash_tab(a); }),
            "Sorry, Internal Error :\nfile 'netctr.cc' :\nNetCtr::put_in_hash_tab : unexpected "
            "'INPUT_n' expression\n");
  // A box that has not been filled still has nature ERROR_n and cannot be entered in the table.
  EXPECT_EQ(fatal_text([&] { ctr.put_in_hash_tab(ctr.getabox()); }),
            "Sorry, Internal Error :\nfile 'netctr.cc' :\nNetCtr::put_in_hash_tab : unexpected "
            "'ERROR_n' expression\n");
}

// A cycle x = pre(x) + a built through a box, as the normaliser does.
TEST_F(NetCtrTest, BoxesBuildCycles) {
  Exp* box = ctr.getabox();
  EXPECT_EQ(box->nature, ERROR_n);
  EXPECT_EQ(box->clock, -1);
  EXPECT_EQ(box->nb_args, 0);
  // The box already serves as an operand here, before its own content is known.
  Exp* pre = ctr(PRE_n, box);
  Exp tmpl(PLUS_n, pre, a);
  // The box takes on the content of tmpl but keeps its address, so pre now points back to the
  // finished sum and the cycle is closed.
  ctr.update(box, &tmpl);
  // Entered only after the update, so that later requests for the same sum, in either operand
  // order, find the box.
  ctr.put_in_hash_tab(box);
  EXPECT_EQ(ctr(PLUS_n, pre, a), box);
  EXPECT_EQ(ctr(PLUS_n, a, pre), box);
  // A box can be filled only once.
  EXPECT_EQ(fatal_text([&] { ctr.update(box, &tmpl); }),
            "Sorry, Internal Error :\nfile 'netctr.cc':\nbuild_net : NetCtr::update : already "
            "updated expression\n");
}

// Chains stay short: the table grows, and every node is still found.
TEST_F(NetCtrTest, GrowsOnLargeNetworks) {
  std::vector<Exp*> made;
  Exp* e = a;
  for (int i = 0; i < 40000; i++) {
    // Each node takes the previous one as operand, so none of the 40000 requests can be answered
    // by an earlier node.
    e = i % 2 ? ctr(PLUS_n, e, b) : ctr(PRE_n, e);
    made.push_back(e);
  }
  // Many projections of one operand used to share one chain.
  for (int k = 1; k <= 2000; k++) made.push_back(ctr(PROJ_n, a, k));
  EXPECT_GT(ctr.hash_size, 5041);
  int longest = 0;
  for (int i = 0; i < ctr.hash_size; i++)
    if (ctr.buckets[i] && ctr.buckets[i]->count > longest) longest = ctr.buckets[i]->count;
  EXPECT_LT(longest, 64);
  // The projections are the last 2000 entries of made: with 42000 entries, k = 1 reads index
  // 40000.
  for (int k = 1; k <= 2000; k++) EXPECT_EQ(ctr(PROJ_n, a, k), made[made.size() - 2001 + k]);
}

}  // namespace
