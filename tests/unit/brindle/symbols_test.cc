// Symbol table: numbering, look-ups without insertion, formatting, the
// nibble-sum hash and its groups, chunks of 1000 slots, pages, growth.
#include "support/symbols.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

using brindle_test::fatal_text;

namespace {

// Adds names to small tables and checks the numbers handed out, the texts given back and the
// layout underneath: linked chunks of names, pages of characters and the counters of the hash.
// Numbers start at 1 and a repeated name gets its first number again, which leaves 0 free to mean
// not found. The tests read fields such as names.next and tape.coll_max directly, so a change of
// layout fails here even when look-ups still work.
TEST(Symbols, NumberingFromOne) {
  SymbolTable t;
  EXPECT_EQ(t.add("alpha"), 1);
  EXPECT_EQ(t.add("beta"), 2);
  EXPECT_EQ(t.add("alpha"), 1);
  EXPECT_EQ(t.nb_symbols, 2);
  EXPECT_EQ(t.tape.nb_strings, 2);
  EXPECT_STREQ(t.symbol(1), "alpha");
  EXPECT_STREQ(t[2], "beta");
  EXPECT_STREQ(t.symbol(0), "");
  EXPECT_STREQ(t.symbol(3), "");
}

// The return value tells what was there before the call, and the number goes through the pointer.
// A miss in find_then_get leaves the 42 alone, while a miss in find_then_add also returns 0 but
// inserts the name and stores its new number.
TEST(Symbols, LookupsThatDoNotInsert) {
  SymbolTable t;
  EXPECT_EQ(t.find("x"), 0);
  EXPECT_EQ(t.nb_symbols, 0);
  int out = 42;
  EXPECT_EQ(t.find_then_get(&out, "x"), 0);
  EXPECT_EQ(out, 42);
  EXPECT_EQ(t.find_then_add(&out, "x"), 0);
  EXPECT_EQ(out, 1);
  // Cleared so that the 1 checked below must have been written by the second call.
  out = 0;
  EXPECT_EQ(t.find_then_add(&out, "x"), 1);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(t.find_then_get(&out, "x"), 1);
  EXPECT_EQ(t.find("x"), 1);
}

// Names go through printf-style formatting first, so "x%d" with 3 and the literal x3 are one
// symbol.
TEST(Symbols, FormattingBeforeLookup) {
  SymbolTable t;
  int x3 = t.add("x%d", 3);
  EXPECT_EQ(t.add("x3"), x3);
  EXPECT_EQ(t.find("%s%d", "x", 3), x3);
}

TEST(Symbols, OverlongNamesAreFatalNeverCut) {
  SymbolTable t;
  // One name exactly at the limit of add and one a single character over it.
  std::string fits(10239, 'a'), too_long(10240, 'a');
  EXPECT_GT(t.add("%s", fits.c_str()), 0);
  EXPECT_EQ(fatal_text([&] { t.add("%s", too_long.c_str()); }),
            "  Error :\nsymbol table : name longer than 10239 characters\n");
  // The limit of find is lower: add would take this name of 1024 characters, find refuses it.
  std::string over_1023(1024, 'b');
  EXPECT_EQ(fatal_text([&] { t.find("%s", over_1023.c_str()); }),
            "  Error :\nsymbol table : name longer than 1023 characters\n");
  // Only the name that fitted was counted; the refused one left no entry.
  EXPECT_EQ(t.nb_symbols, 1);
}

// Each character gives its low four bits, packed into a number per group, and the groups are
// added. For example a is 0x61 and q is 0x71, both giving 1, so "aq" packs to 0x11.
TEST(Symbols, HashGroupsOfSevenThenEight) {
  StringTape tape;
  tape.init(5041);
  struct Case {
    const char* s;
    uint32_t code;
  } cases[] = {
      {"", 0},
      {"a", 0x1},
      {"abcdefg", 0x1234567},                       // one group of 7
      {"abcdefgh", 0x1234567 + 0x8},                // second group: only the last character
      {"abcdefghijklmno", 0x1234567 + 0x89ABCDEF},  // groups of 7 and 8
      {"aq", 0x11},                                 // only low nibbles count
  };
  // The remainder is taken unsigned: the code of the 15-letter case is 0x8ACF1356, which is above
  // the largest int and would turn negative if converted first.
  for (const Case& c : cases)
    EXPECT_EQ(tape.hash_code(c.s), static_cast<int>(c.code % 5041u)) << c.s;
}

TEST(Symbols, CollisionStatistics) {
  SymbolTable t;
  // "a" and "q" share their low nibble, hence their bucket.
  t.add("a");
  EXPECT_EQ(t.tape.occupied, 1);
  EXPECT_EQ(t.tape.coll_max, 0);
  t.add("q");
  EXPECT_EQ(t.tape.occupied, 1);
  EXPECT_EQ(t.tape.coll_max, 2);  // one item walked: n + 1
  char* buf = nullptr;
  size_t size = 0;
  // The buffer and size of a memory stream are settled once it is flushed or closed, so they are
  // read after fclose; the buffer is then the caller's to free.
  FILE* m = open_memstream(&buf, &size);
  t.print_statistics(m);
  fclose(m);
  EXPECT_EQ(std::string(buf, size),
            "hash size  :  5041\noccupied   :     1\ncoll max   :     2\nnb strings :     2\n");
  free(buf);
}

// A symbol's number is the chunk's base plus its slot plus one: 1001 is base 1000, slot 0. The
// first chunk must be full, with last slot 999, before a second one is linked.
TEST(Symbols, ChunksOfAThousand) {
  SymbolTable t;
  for (int i = 1; i <= 1000; i++) t.add("s%d", i);
  EXPECT_EQ(t.names.next, nullptr);
  EXPECT_EQ(t.add("s1001"), 1001);
  ASSERT_NE(t.names.next, nullptr);
  EXPECT_EQ(t.names.next->base, 1000);
  EXPECT_EQ(t.names.last_used, 999);
  EXPECT_EQ(t.names.next->last_used, 0);
  EXPECT_STREQ(t.names.next->items[0], "s1001");
  EXPECT_STREQ(t.symbol(1001), "s1001");
}

TEST(Symbols, StringsOutlivePageChanges) {
  SymbolTable t;
  // The pointer is kept from before the table grows; the long names below must neither move nor
  // free the characters it points to.
  const char* first = t.symbol(t.add("first"));
  std::string big(5000, 'z');
  for (int i = 0; i < 4; i++) t.add("%s%d", big.c_str(), i);  // more than one page
  EXPECT_NE(t.tape.pages->next, nullptr);
  EXPECT_STREQ(first, "first");
  EXPECT_STREQ(t.symbol(1), "first");
  EXPECT_EQ(t.symbol(2), std::string(big) + "0");
}

// The order is that of insertion, not of the alphabet, so b comes first. A null pointer ends the
// iteration.
TEST(Symbols, IterateAndPrintInSymbolOrder) {
  SymbolTable t;
  t.add("b");
  t.add("a");
  t.init_iterate();
  EXPECT_STREQ(t.iterate(), "b");
  EXPECT_STREQ(t.iterate(), "a");
  EXPECT_EQ(t.iterate(), nullptr);
  testing::internal::CaptureStdout();
  t.print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "symbol[  1]= \"b\"\nsymbol[  2]= \"a\"\n");
}

// Names that all share one bucket under the nibble sum: the table grows
// instead of walking ever longer chains, and every name stays found.
TEST(Symbols, GrowsWhenChainsGetLong) {
  SymbolTable t;
  const int n = 30000;
  for (int i = 0; i < n; i++) t.add("v%d", i);
  // 'a' + 16 is 'q', so these 200 calls add just two new names. They come after the numbered ones
  // and do not shift them.
  for (int i = 0; i < 200; i++) t.add("%c", 'a' + 16 * (i % 2));  // same-bucket pair
  EXPECT_GT(t.tape.hash_size, 5041);
  // v0 was added first and is symbol 1, so the name with index i must still be i + 1 after the
  // table has grown.
  for (int i = 0; i < n; i += 997) EXPECT_EQ(t.find("v%d", i), i + 1);
  EXPECT_EQ(t.find("v%d", n), 0);
}

}  // namespace
