// Network data model: NetInit numbering, symbol-info chunks, expression
// lists, nature tables, types, enumerations, literals, assertions, names
// declared twice, annotations.
#include "network/net.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

using brindle_test::fatal_text;

namespace {

using NetTest = brindle_test::ThreeInputs;

TEST_F(NetTest, NetInitEntersSymbolsOneToSeven) {
  const char* names[] = {"bool", "int", "real", "true", "false", "bottom", "nil"};
  // Symbol numbers start at 1, so names[i] is symbol i + 1. The 4 expected below for the base
  // clock and for true_exp is therefore the symbol "true", and 7 is "nil".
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
  // This access does the growing, so it must come before the checks below. Index 450 falls in the
  // third chunk, 400 to 599. The size becomes the highest index reached plus one, 451, not the
  // capacity of 600.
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
  // Linking by hand bypasses append, so l still has its old count and last cell until uplast
  // brings them up to date: 3 + 2 cells, ending at m's last.
  l->last->next = m;  // join, then refresh
  l->uplast();
  EXPECT_EQ(l->count, 5);
  EXPECT_EQ(l->last, m->last);
  Exp t(TUPLE_n, l);
  EXPECT_EQ(t.nb_args, 5);
  // The joined order is x, y, x, y, y and args counts from 0, so args[3] is the first cell that
  // came from m.
  EXPECT_EQ(t.args[3], &y);
}

TEST_F(NetTest, NatureTables) {
  EXPECT_EQ(NB_NATURES, 39);
  EXPECT_STREQ(nodekey(PLUS_n), "PLUS_n");
  EXPECT_STREQ(opkey(PLUS_n), "+");
  EXPECT_STREQ(nodekey(EXACTONE), "EXACTONE");
  EXPECT_STREQ(opkey(EXACTONE), "&");
  EXPECT_EQ(CALL_n, 38);
  EXPECT_STREQ(opkey(IF_n), "");
}

TEST_F(NetTest, Types) {
  int i = table.find("int"), bo = table.find("bool");
  EXPECT_EQ(net.define_type(i), net.int_type);
  // A list of one type yields that type itself, not a tuple of one.
  int one[] = {i};
  EXPECT_EQ(net.define_type(one, 1), net.int_type);
  int ib[] = {i, bo}, bi[] = {bo, i};
  EcType* t1 = net.define_type(ib, 2);
  EXPECT_TRUE(t1->is_tuple);
  // Equal member lists give the same object, so types can be compared by pointer; the order of
  // members counts.
  EXPECT_EQ(net.define_type(ib, 2), t1);
  EXPECT_NE(net.define_type(bi, 2), t1);
  EXPECT_EQ(net.define_type(new IntList(ib, 2)), t1);
  EXPECT_EQ(t1->member(1), i);
  EXPECT_EQ(t1->member(2), bo);
  // Members count from 1, and asking a tuple for one past the last gives 0 instead of a fatal
  // error.
  EXPECT_EQ(t1->member(3), 0);
}

TEST_F(NetTest, EnumerationIndicesCountFromTheEnd) {
  int vals[] = {table.add("red"), table.add("green"), table.add("blue")};
  net.add_usr_type(table.add("color"), new IntList(vals, 3));
  EcType* color = net.define_type(table.find("color"));
  EXPECT_EQ(color->number, 1);
  EXPECT_EQ(color->nb_values, 3);
  const char* names[] = {"red", "green", "blue"};
  for (int k = 0; k < 3; k++) {
    IdentInfo* info = net.get_ident_info(vals[k]);
    EXPECT_EQ(info->mode, ENUM_CONST_m);
    // Position and datum run in opposite directions: red has position 2 and datum 0, blue position
    // 0 and datum 2. The values array is indexed by position.
    EXPECT_EQ(info->position, 2 - k) << names[k];
    EXPECT_EQ(info->datum.i, k);
    EXPECT_EQ(color->values[2 - k], info);
  }
  EXPECT_EQ(net.nb_consts, 3);
}

TEST_F(NetTest, LiteralsAreSharedByText) {
  EXPECT_EQ(net.get_int_const(table.add("3")), net.get_int_const(table.add("3")));
  // Sharing goes by spelling, not value: "3" and "03" stay separate constants.
  EXPECT_NE(net.get_int_const(table.add("3")), net.get_int_const(table.add("03")));
  EXPECT_EQ(net.get_ident_info(table.find("3"))->datum.i, 3);
  Exp* r = net.get_real_const(table.add("2.5"));
  EXPECT_FLOAT_EQ(net.get_ident_info(r->ident)->datum.f, 2.5f);
  EXPECT_EQ(r->type, net.real_type);
}

TEST_F(NetTest, AssertionsAreNumberedFromZero) {
  for (int k = 0; k < 3; k++) net.add_assertion(new Exp(NOT_n, c));
  IdentInfo* third = net.get_ident_info(table.find("__assert_2"));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->mode, ASSERT_m);
  EXPECT_EQ(third->definition->type, net.bool_type);
  EXPECT_EQ(net.nb_assertions, 3);
  net.fix_lists();
  EXPECT_EQ(net.assertions->length, 3);
  // After fix_lists each cell's length counts the cells from itself to the end, hence 3, then 2.
  EXPECT_EQ(net.assertions->next->length, 2);
}

TEST_F(NetTest, DeclaringANameTwiceIsFatal) {
  // The fixture has already entered "a" as an input, so a local of that name clashes with it.
  EXPECT_EQ(fatal_text([&] { net.add_local(table.find("a"), net.int_type, net.base_clock); }),
            "  Error :\necnet : 'a' is declared twice\n");
}

TEST_F(NetTest, AnnotationsKeepDecreasingKeys) {
  Exp e(NOT_n, c);
  int k1 = take_a_key(), k2 = take_a_key(), k3 = take_a_key();
  EXPECT_EQ(k2, k1 + 1);
  e.put_int_info(k2, 20);
  e.put_int_info(k1, 10);
  e.put_int_info(k3, 30);
  // Putting a key again replaces its value, so the list keeps three entries.
  e.put_int_info(k2, 21);
  std::vector<int> keys;
  for (ExpInfo* i = e.infos; i; i = i->next) keys.push_back(i->key);
  EXPECT_EQ(keys, (std::vector<int>{k3, k2, k1}));
  EXPECT_EQ(e.get_int_info(k2), 21);
  // An absent key reads as 0 or null, the same as a stored 0 or null. The two keys tried lie just
  // above the largest and just below the smallest.
  EXPECT_EQ(e.get_int_info(k3 + 1), 0);
  EXPECT_EQ(e.get_ptr_info(k1 - 1), nullptr);
}

}  // namespace
