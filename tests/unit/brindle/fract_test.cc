// Fractions: normal form, printing, decimal reading with its overflow check,
// arithmetic and comparisons.
#include "support/fract.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

using brindle_test::fatal_text;

namespace {

// Checks that fractions stay exact, by comparing their stored num and den and their printed text
// with expected values. The helper prints into a memory stream and returns the text for the normal
// form test. It closes the stream before reading buf and size, because open_memstream only brings
// them up to date on a flush or close, and then frees the buffer, which belongs to the caller.
std::string printed(const Fract& f) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* m = open_memstream(&buf, &size);
  f.print(m);
  fclose(m);
  std::string s(buf, size);
  free(buf);
  return s;
}

TEST(Fract, NormalForm) {
  struct Case {
    int64_t n, d;
    const char* text;
  } cases[] = {
      {6, -4, "-3/2"}, {0, -7, "0"},    {-1, -5, "1/5"}, {2, 4, "1/2"},
      {5, 1, "5"},     {-3, 2, "-3/2"}, {10, -5, "-2"},  {1, -3, "-1/3"},
  };
  for (const Case& c : cases) {
    // The sign moves to the numerator and the common factor goes: 6/-4 has gcd 2 and becomes -3/2.
    Fract f(c.n, c.d);
    EXPECT_EQ(printed(f), c.text) << c.n << "/" << c.d;
    EXPECT_GT(f.den, 0);
    // Zero has a single form, 0/1, so 0/-7 must not keep its 7.
    if (f.num == 0)
      EXPECT_EQ(f.den, 1);
    else
      EXPECT_EQ(pgcd(f.num, f.den), 1);
  }
}

TEST(Fract, ZeroDenominatorIsFatal) {
  EXPECT_EQ(fatal_text([] { Fract(1, 0); }), "Fract::Fract: division by zero\n");
  // Fract(0) is a valid value; the division fails because it builds a fraction whose denominator
  // is 0, hence the constructor's message.
  EXPECT_EQ(fatal_text([] { slash(Fract(1), Fract(0)); }), "Fract::Fract: division by zero\n");
}

TEST(Fract, Atofract) {
  struct Case {
    const char* text;
    int64_t num, den;
  } cases[] = {
      {"1.250", 5, 4},
      {"2.5e3", 2500, 1},
      {"12e-3", 3, 250},
      {"12.", 12, 1},
      {"-0.0", 0, 1},
      {"1.0", 1, 1},
      {"0.000", 0, 1},
      {"-7.5E+1", -75, 1},
      {"3x", 3, 1},
      {"1e", 1, 1},
      {"9223372036854775807", INT64_MAX, 1},
      {"0.1", 1, 10},
      {"0e400", 0, 1},
  };
  for (const Case& c : cases) {
    // Decimals are read as exact ratios: "12e-3" is 12/1000, reduced to 3/250. Reading stops at
    // the first character that does not fit, so "3x" gives 3 and "1e" gives 1.
    Fract f = atofract(c.text);
    EXPECT_EQ(f.num, c.num) << c.text;
    EXPECT_EQ(f.den, c.den) << c.text;
  }
}

TEST(Fract, AtofractRejectsWhatItCannotReadExactly) {
  const char* bad[] = {
      "+1",   " 1",           "1e30", "99999999999999999999", "0.0000000000000000000001",
      "0x10", "1e99999999999"};
  // One message covers both malformed and too large input. The long decimal would need a
  // denominator of 10^22, beyond the int64_t limit of about 9.2 * 10^18.
  for (const char* text : bad)
    EXPECT_EQ(
        fatal_text([&] { atofract(text); }),
        std::string("Fract::operator=(char*) : arithmetic overflow while parsing '") + text + "'\n")
        << text;
}

TEST(Fract, Arithmetic) {
  Fract a(1, 2), b(1, 3);
  EXPECT_EQ(plus(a, b), Fract(5, 6));
  EXPECT_EQ(minus(a, b), Fract(1, 6));
  EXPECT_EQ(minus(b, a), Fract(-1, 6));
  EXPECT_EQ(times(a, b), Fract(1, 6));
  EXPECT_EQ(slash(a, b), Fract(3, 2));
  EXPECT_EQ(uminus(a), Fract(-1, 2));
  EXPECT_EQ(abs(Fract(-3, 4)), Fract(3, 4));
  EXPECT_EQ(abs(a), a);
  EXPECT_DOUBLE_EQ(Fract(3, 4).todouble(), 0.75);
  EXPECT_EQ(ppcm(4, 6), 12);
  EXPECT_EQ(ppcm(-4, 6), -12);
  EXPECT_EQ(pgcd(-12, 18), 6);
}

TEST(Fract, Comparisons) {
  EXPECT_TRUE(Fract(1, 3) < Fract(1, 2));
  EXPECT_TRUE(Fract(2, 4) == Fract(1, 2));
  // An int may stand on either side of a comparison.
  EXPECT_TRUE(Fract(3, 1) == 3);
  EXPECT_TRUE(3 == Fract(3, 1));
  EXPECT_TRUE(Fract(7, 2) != 3);
  EXPECT_TRUE(Fract(7, 2) > 3);
  EXPECT_TRUE(3 < Fract(7, 2));
  EXPECT_TRUE(Fract(-1, 2) < 0);
  EXPECT_TRUE(Fract(1, 2) >= Fract(2, 4));
  EXPECT_TRUE(Fract(1, 2) <= Fract(2, 4));
  EXPECT_FALSE(Fract(1, 2) > Fract(1, 2));
  EXPECT_TRUE(-1 >= Fract(-3, 2));
}

}  // namespace
