// Network data model and shared-expression constructor: NetInit numbering,
// types, constants, annotations; sharing by operand identity, commutative
// matching, unsafe calls, linear combinations, negation, boxes, growth.
#include "network/net_ctr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

using brindle_test::fatal_text;

namespace {

struct NetFixture : testing::Test {
  SymbolTable table;
  Net net;
  NetCtr ctr;
  Exp* a;
  Exp* b;
  Exp* c;

  NetFixture() {
    net.NetInit(&table);
    ctr.clear(&net);
    net.add_input(table.add("a"), net.int_type, net.base_clock);
    net.add_input(table.add("b"), net.int_type, net.base_clock);
    net.add_input(table.add("c"), net.bool_type, net.base_clock);
    a = net.get_ident_info(table.find("a"))->reference;
    b = net.get_ident_info(table.find("b"))->reference;
    c = net.get_ident_info(table.find("c"))->reference;
  }
  int declare_function(const char* name, int unsafe) {
    int f = table.add("%s", name);
    net.add_usr_func(f, unsafe, net.int_type, net.int_type, nullptr, nullptr);
    return f;
  }
};

TEST_F(NetFixture, NetInitEntersSymbolsOneToSeven) {
  const char* names[] = {"bool", "int", "real", "true", "false", "bottom", "nil"};
  for (int i = 0; i < 7; i++) EXPECT_STREQ(table.symbol(i + 1), names[i]);
  EXPECT_EQ(net.base_clock, 4);
  EXPECT_EQ(net.true_exp->nature, CONST_n);
  EXPECT_EQ(net.true_exp->ident, 4);
  EXPECT_EQ(net.nil_exp->ident, 7);
  EXPECT_EQ(net.get_ident_info(5)->mode, BOOL_CONST_m);
  EXPECT_EQ(net.bool_type->name, 1);
}

TEST(SymbolInfoArray, ChunksOfTwoHundredZeroFilled) {
  SymbolInfoArray infos;
  EXPECT_EQ(infos.size(), 0);
  EXPECT_EQ(*infos[450], nullptr);
  EXPECT_EQ(infos.nb_chunks(), 3);
  EXPECT_EQ(infos.size(), 451);
  EXPECT_EQ(infos.last_used, 199);
  EXPECT_EQ(infos.next->base, 200);
  EXPECT_EQ(infos.next->next->base, 400);
}

TEST(ExpListTest, AppendAndJoin) {
  Exp x(ERROR_n, 0, nullptr, -1), y(ERROR_n, 0, nullptr, -1);
  ExpList* l = new ExpList(&x);
  l->append(&y)->append(&x);
  EXPECT_EQ(l->count, 3);
  EXPECT_EQ(l->last->exp, &x);
  ExpList* m = new ExpList(&y);
  m->append(&y);
  l->last->next = m;  // join, then refresh
  l->uplast();
  EXPECT_EQ(l->count, 5);
  EXPECT_EQ(l->last, m->last);
  Exp t(TUPLE_n, l);
  EXPECT_EQ(t.nb_args, 5);
  EXPECT_EQ(t.args[3], &y);
}

TEST_F(NetFixture, NatureTables) {
  EXPECT_EQ(NB_NATURES, 39);
  EXPECT_STREQ(nodekey(PLUS_n), "PLUS_n");
  EXPECT_STREQ(opkey(PLUS_n), "+");
  EXPECT_STREQ(nodekey(EXACTONE), "EXACTONE");
  EXPECT_STREQ(opkey(EXACTONE), "&");
  EXPECT_EQ(CALL_n, 38);
  EXPECT_STREQ(opkey(IF_n), "");
}

TEST_F(NetFixture, Types) {
  int i = table.find("int"), bo = table.find("bool");
  EXPECT_EQ(net.define_type(i), net.int_type);
  int one[] = {i};
  EXPECT_EQ(net.define_type(one, 1), net.int_type);
  int ib[] = {i, bo}, bi[] = {bo, i};
  EcType* t1 = net.define_type(ib, 2);
  EXPECT_TRUE(t1->is_tuple);
  EXPECT_EQ(net.define_type(ib, 2), t1);
  EXPECT_NE(net.define_type(bi, 2), t1);
  EXPECT_EQ(net.define_type(new IntList(ib, 2)), t1);
  EXPECT_EQ(t1->member(1), i);
  EXPECT_EQ(t1->member(2), bo);
  EXPECT_EQ(t1->member(3), 0);
}

TEST_F(NetFixture, EnumerationIndicesCountFromTheEnd) {
  int vals[] = {table.add("red"), table.add("green"), table.add("blue")};
  net.add_usr_type(table.add("color"), new IntList(vals, 3));
  EcType* color = net.define_type(table.find("color"));
  EXPECT_EQ(color->number, 1);
  EXPECT_EQ(color->nb_values, 3);
  const char* names[] = {"red", "green", "blue"};
  for (int k = 0; k < 3; k++) {
    IdentInfo* info = net.get_ident_info(vals[k]);
    EXPECT_EQ(info->mode, ENUM_CONST_m);
    EXPECT_EQ(info->position, 2 - k) << names[k];
    EXPECT_EQ(info->datum.i, k);
    EXPECT_EQ(color->values[2 - k], info);
  }
  EXPECT_EQ(net.nb_consts, 3);
}

TEST_F(NetFixture, LiteralsAreSharedByText) {
  EXPECT_EQ(net.get_int_const(table.add("3")), net.get_int_const(table.add("3")));
  EXPECT_NE(net.get_int_const(table.add("3")), net.get_int_const(table.add("03")));
  EXPECT_EQ(net.get_ident_info(table.find("3"))->datum.i, 3);
  Exp* r = net.get_real_const(table.add("2.5"));
  EXPECT_FLOAT_EQ(net.get_ident_info(r->ident)->datum.f, 2.5f);
  EXPECT_EQ(r->type, net.real_type);
}

TEST_F(NetFixture, AssertionsAreNumberedFromZero) {
  for (int k = 0; k < 3; k++) net.add_assertion(new Exp(NOT_n, c));
  IdentInfo* third = net.get_ident_info(table.find("__assert_2"));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->mode, ASSERT_m);
  EXPECT_EQ(third->definition->type, net.bool_type);
  EXPECT_EQ(net.nb_assertions, 3);
  net.fix_lists();
  EXPECT_EQ(net.assertions->length, 3);
  EXPECT_EQ(net.assertions->next->length, 2);
}

TEST_F(NetFixture, DeclaringANameTwiceIsFatal) {
  EXPECT_EQ(fatal_text([&] { net.add_local(table.find("a"), net.int_type, net.base_clock); }),
            "  Error :\necnet : 'a' is declared twice\n");
}

TEST_F(NetFixture, AnnotationsKeepDecreasingKeys) {
  Exp e(NOT_n, c);
  int k1 = take_a_key(), k2 = take_a_key(), k3 = take_a_key();
  EXPECT_EQ(k2, k1 + 1);
  e.put_int_info(k2, 20);
  e.put_int_info(k1, 10);
  e.put_int_info(k3, 30);
  e.put_int_info(k2, 21);
  std::vector<int> keys;
  for (ExpInfo* i = e.infos; i; i = i->next) keys.push_back(i->key);
  EXPECT_EQ(keys, (std::vector<int>{k3, k2, k1}));
  EXPECT_EQ(e.get_int_info(k2), 21);
  EXPECT_EQ(e.get_int_info(k3 + 1), 0);
  EXPECT_EQ(e.get_ptr_info(k1 - 1), nullptr);
}

TEST_F(NetFixture, SharingByOperandIdentity) {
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
  EXPECT_EQ(ctr(TUPLE_n, 2, ab), ctr(TUPLE_n, 2, ab));
  EXPECT_NE(ctr(TUPLE_n, 2, ab), ctr(TUPLE_n, 2, ba));
  EXPECT_NE(ctr(TUPLE_n, 2, ab), ctr(NOR_n, 2, ab));
  EXPECT_EQ(ctr(TUPLE_n, 0, nullptr), ctr(TUPLE_n, 0, nullptr));
}

TEST_F(NetFixture, UnsafeCallsAreNeverShared) {
  int safe = declare_function("f", 0), unsafe = declare_function("g", 1);
  EXPECT_EQ(ctr(CALL_n, a, safe), ctr(CALL_n, a, safe));
  EXPECT_NE(ctr(CALL_n, a, unsafe), ctr(CALL_n, a, unsafe));
}

TEST_F(NetFixture, Constants) {
  Exp* k = ctr(3);
  EXPECT_EQ(k, ctr(3));
  EXPECT_STREQ(table.symbol(k->ident), "3");
  Exp* r = ctr(2.5f);
  EXPECT_STREQ(table.symbol(r->ident), "2.500000");
  EXPECT_NE(r, net.get_real_const(table.add("2.5")));
}

TEST_F(NetFixture, Negation) {
  EXPECT_EQ(ctr.neg(net.true_exp), net.false_exp);
  EXPECT_EQ(ctr.neg(net.false_exp), net.true_exp);
  EXPECT_EQ(ctr.neg(net.nil_exp), net.nil_exp);
  EXPECT_EQ(ctr.neg(ctr.neg(c)), c);
  Exp* nb = ctr.neg(net.bottom_exp);
  EXPECT_EQ(nb->nature, NOT_n);
  EXPECT_EQ(nb, ctr(NOT_n, net.bottom_exp));
}

TEST_F(NetFixture, RationalCombinationsMergeTerms) {
  Exp* args[] = {a, a};
  Fract halves[] = {Fract(1, 2), Fract(1, 2)};
  Exp* x = ctr(RCL_n, 2, args, halves, Fract(0));
  ASSERT_EQ(x->nb_args, 1);
  EXPECT_EQ(x->args[0], a);
  EXPECT_EQ(x->rcoefs[0], Fract(1));
  Exp* args2[] = {a, a};
  Fract cancel[] = {Fract(1, 2), Fract(-1, 2)};
  Exp* empty = ctr(RCL_n, 2, args2, cancel, Fract(0));
  EXPECT_EQ(empty->nb_args, 0);
  EXPECT_EQ(ctr(RCL_n, 0, nullptr, static_cast<Fract*>(nullptr), Fract(0)), empty);
  EXPECT_NE(ctr(RCL_n, 0, nullptr, static_cast<Fract*>(nullptr), Fract(1)), empty);
  // Order of the request does not matter once sorted.
  Exp* ab[] = {a, b};
  Exp* ba[] = {b, a};
  Fract c12[] = {Fract(1), Fract(2)}, c21[] = {Fract(2), Fract(1)};
  EXPECT_EQ(ctr(RCL_n, 2, ab, c12, Fract(5)), ctr(RCL_n, 2, ba, c21, Fract(5)));
}

TEST_F(NetFixture, IntegerCombinations) {
  Exp* args[] = {b, a, b};
  int coefs[] = {2, 3, -2};
  Exp* x = ctr(ICL_n, 3, args, coefs, 7);
  ASSERT_EQ(x->nb_args, 1);
  EXPECT_EQ(x->args[0], a);
  EXPECT_EQ(x->icoefs[0], 3);
  EXPECT_EQ(x->iconst, 7);
  EXPECT_EQ(args[0], a);  // the caller's arrays are compacted
  EXPECT_EQ(coefs[0], 3);
}

TEST_F(NetFixture, InternalErrors) {
  Fract f[] = {Fract(1)};
  int k[] = {1};
  Exp* args[] = {a};
  EXPECT_EQ(fatal_text([&] { ctr(ICL_n, 1, args, f, Fract(0)); }),
            "Sorry, Internal Error :\nNetCtr::operator() RCL_n was expected\n");
  EXPECT_EQ(fatal_text([&] { ctr(RCL_n, 1, args, k, 0); }),
            "Sorry, Internal Error :\nNetCtr::operator() ICL_n was expected\n");
  EXPECT_EQ(fatal_text([&] { ctr.put_in_hash_tab(a); }),
            "Sorry, Internal Error :\nfile 'netctr.cc' :\nNetCtr::put_in_hash_tab : unexpected "
            "'INPUT_n' expression\n");
  EXPECT_EQ(fatal_text([&] { ctr.put_in_hash_tab(ctr.getabox()); }),
            "Sorry, Internal Error :\nfile 'netctr.cc' :\nNetCtr::put_in_hash_tab : unexpected "
            "'ERROR_n' expression\n");
}

// A cycle x = pre(x) + a built through a box, as the normaliser does.
TEST_F(NetFixture, BoxesBuildCycles) {
  Exp* box = ctr.getabox();
  EXPECT_EQ(box->nature, ERROR_n);
  EXPECT_EQ(box->clock, -1);
  EXPECT_EQ(box->nb_args, 0);
  Exp* pre = ctr(PRE_n, box);
  Exp tmpl(PLUS_n, pre, a);
  ctr.update(box, &tmpl);
  ctr.put_in_hash_tab(box);
  EXPECT_EQ(ctr(PLUS_n, pre, a), box);
  EXPECT_EQ(ctr(PLUS_n, a, pre), box);
  EXPECT_EQ(fatal_text([&] { ctr.update(box, &tmpl); }),
            "Sorry, Internal Error :\nfile 'netctr.cc':\nbuild_net : NetCtr::update : already "
            "updated expression\n");
}

// Chains stay short: the table grows, and every node is still found.
TEST_F(NetFixture, GrowsOnLargeNetworks) {
  std::vector<Exp*> made;
  Exp* e = a;
  for (int i = 0; i < 40000; i++) {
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
  for (int k = 1; k <= 2000; k++) EXPECT_EQ(ctr(PROJ_n, a, k), made[made.size() - 2001 + k]);
}

}  // namespace
