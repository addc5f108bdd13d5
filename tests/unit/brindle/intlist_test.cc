// IntList: construction, lengths after concatenation, extraction, equality, printing.
#include "support/intlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that each IntList node stores the length of the list from itself onwards, and that
// joining, extracting, comparing and printing lists behave accordingly. The helper follows next
// and collects the stored lengths, so a three-element list gives 3, 2, 1 and a null list gives an
// empty vector.
std::vector<int> lengths(IntList* l) {
  std::vector<int> out;
  for (; l; l = l->next) out.push_back(l->length);
  return out;
}

TEST(IntList, LengthsFollowConcatenation) {
  int a[] = {1, 2, 3}, b[] = {4, 5};
  IntList* x = new IntList(a, 3);
  IntList* y = new IntList(b, 2);
  EXPECT_EQ(lengths(x), (std::vector<int>{3, 2, 1}));
  // concat links y behind x in place and returns x's old last node; each length in x grows by 2.
  IntList* last = x->concat(y);
  EXPECT_EQ(last->value, 3);
  EXPECT_EQ(lengths(x), (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(IntList::append(nullptr, y), y);
  EXPECT_EQ(IntList::append(y, nullptr), y);
  EXPECT_EQ(y->length, 2);
}

TEST(IntList, AppendListBuildsFromEmpty) {
  IntList* l = nullptr;
  // append_list must update l itself, which starts null.
  for (int v : {7, 8, 9}) append_list(l, v);
  EXPECT_EQ(lengths(l), (std::vector<int>{3, 2, 1}));
  int out = -1;
  EXPECT_EQ(l->extract(2, &out), 0);
  EXPECT_EQ(out, 9);
}

TEST(IntList, Extract) {
  int a[] = {42};
  IntList l(a, 1);
  int out = -1;
  EXPECT_EQ(l.extract(0, &out), 0);
  EXPECT_EQ(out, 42);
  // Reset, so the last check shows that a failed extract leaves out untouched.
  out = -1;
  EXPECT_EQ(l.extract(1, &out), 1);
  EXPECT_EQ(l.extract(-1, &out), 1);
  EXPECT_EQ(out, -1);
}

TEST(IntList, Equality) {
  int a[] = {1, 2, 3}, b[] = {1, 2, 3}, c[] = {1, 2, 4};
  IntList x(a, 3), y(b, 3), z(c, 3), w(a, 2);
  EXPECT_TRUE(x == y);
  EXPECT_FALSE(x == z);
  EXPECT_FALSE(x == w);
}

TEST(IntList, PrintTenPerLine) {
  int a[12];
  for (int i = 0; i < 12; i++) a[i] = i + 1;
  IntList l(a, 12);
  testing::internal::CaptureStdout();
  l.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n11, 12 }\n");
  IntList one(a, 1);
  testing::internal::CaptureStdout();
  one.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "{ 1 }\n");
}

}  // namespace
