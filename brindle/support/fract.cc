// Exact fractions: normalisation, arithmetic, comparisons, decimal reading.
// Component arithmetic wraps on overflow (two's complement, never undefined
// behaviour); callers that need exactness check their inputs.
#include "support/fract.h"

#include <cmath>
#include <cstdlib>

#include "support/errors.h"

// Does rational arithmetic on 64-bit numerators and denominators. The four operations build an
// unreduced result with the wrapping helpers and hand it to the constructor, which moves the sign
// to the numerator and divides by the gcd; equality can therefore compare components, while
// ordering uses cross products. atofract turns decimal text into a numerator over a power of ten
// and checks the quotient against strtod. A zero denominator or a failed check goes to fatal,
// which does not return.
static int64_t wrap_mul(int64_t a, int64_t b) {
  int64_t r;
  __builtin_mul_overflow(a, b, &r);
  return r;
}

static int64_t wrap_add(int64_t a, int64_t b) {
  int64_t r;
  __builtin_add_overflow(a, b, &r);
  return r;
}

// INT64_MIN has no positive counterpart and comes back unchanged.
static int64_t wrap_neg(int64_t a) { return wrap_mul(a, -1); }

static uint64_t magnitude(int64_t a) {
  // Subtracting as unsigned gives 2^63 for INT64_MIN, where a signed negation would overflow.
  return a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
}

// Euclid on magnitudes; both arguments must be non-zero.
static uint64_t gcd_u(uint64_t x, uint64_t y) {
  if (x == 0 || y == 0) return x | y ? x | y : 1;
  for (;;) {
    // For 12 and 18: swap to 18, 12; the remainder 6 swaps to 12, 6; the next remainder is 0, so
    // the result is 6.
    if (x < y) {
      uint64_t t = x;
      x = y;
      y = t;
    } else {
      x %= y;
      if (x == 0) return y;
    }
  }
}

int64_t pgcd(int64_t a, int64_t b) {
  return static_cast<int64_t>(gcd_u(magnitude(a), magnitude(b)));
}

int64_t ppcm(int64_t a, int64_t b) {
  int64_t g = pgcd(a, b);
  if (g == 0 || g == -1) return wrap_mul(a, b);  // only for INT64_MIN magnitudes
  // Dividing before multiplying keeps the intermediates small: for 4 and 6, g is 2 and the result
  // is 4 * 3 = 12. The sign follows the arguments, so -4 and 6 give -12.
  return wrap_mul(wrap_mul(a / g, g), b / g);
}

Fract::Fract(int64_t n, int64_t d) {
  if (d == 0) fatal("Fract::Fract: division by zero\n");
  // Zero has the single form 0/1, whatever the denominator, so that zeros compare equal.
  if (n == 0) {
    num = 0;
    den = 1;
    return;
  }
  if (d < 0) {
    n = wrap_neg(n);
    d = wrap_neg(d);
  }
  // These are already in lowest terms, so the gcd is skipped.
  if (n == 1 || n == -1 || d == 1) {
    num = n;
    den = d;
    return;
  }
  // The division is done on magnitudes and the sign put back after: -6/4 has g = 2 and becomes
  // -3/2.
  uint64_t g = gcd_u(magnitude(n), magnitude(d));
  // A magnitude of 2^63 divided by g stays representable once g > 1.
  num = g > 1 ? static_cast<int64_t>(n < 0 ? 0 - magnitude(n) / g : magnitude(n) / g) : n;
  den = g > 1 ? static_cast<int64_t>(magnitude(d) / g) : d;
}

double Fract::todouble() const {
  if (den == 0) fatal("Fract::todouble() : division by zero\n");
  // Each component is rounded to a double first, so one beyond 2^53 may lose low bits before the
  // division.
  return static_cast<double>(num) / static_cast<double>(den);
}

void Fract::print(FILE* f) const {
  fprintf(f, "%lld", static_cast<long long>(num));
  if (den != 1) fprintf(f, "/%lld", static_cast<long long>(den));
}

// 10 to the power e as a 64-bit integer, truncated from double precision; a
// power beyond the 64-bit range gives the most negative value, which fails
// the caller's check unless the numerator is zero.
static int64_t power_of_ten(int e) {
  double p = std::pow(10.0, e);
  // The bound is 2^63; converting a double that large to int64_t would be undefined. 10^18 is the
  // largest power that passes.
  if (p >= 9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(p);
}

// Appends the decimal digits [from, to) to m.
static int64_t append_digits(int64_t m, const char* from, const char* to) {
  for (; from < to; from++) m = wrap_add(wrap_mul(m, 10), *from - '0');
  return m;
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exponent part after 'e'/'E': adds the signed value to *exponent.
static void read_exponent(const char* p, int* exponent) {
  int sign = 1;
  if (*p == '-' || *p == '+') sign = *p++ == '-' ? -1 : 1;
  // An exponent mark without digits adds nothing, so "1e" reads as 1, as strtod reads it.
  if (!is_digit(*p)) return;
  int v = 0;
  for (; is_digit(*p); p++)
    if (v < 100000) v = v * 10 + (*p - '0');  // saturate: the check rejects huge ones
  *exponent += sign * v;
}

// "-1.250" gives m = 125 and exponent -2, hence -125/100, which the constructor reduces to -5/4.
// Reading stops at the first character that does not fit, and a leading '+' is not accepted as a
// sign.
Fract atofract(const char* text) {
  const char* p = text;
  int sign = 1, exponent = 0;
  if (*p == '-') {
    sign = -1;
    p++;
  }
  const char* start = p;
  while (is_digit(*p)) p++;
  int64_t m = append_digits(0, start, p);
  if (*p == '.') {
    const char* first = ++p;
    // Points just past the last non-zero decimal, so trailing zeros neither enlarge m nor the
    // power of ten.
    const char* last_nonzero = first;
    for (; is_digit(*p); p++)
      if (*p != '0') last_nonzero = p + 1;
    if (p > first) {
      // A fraction of zeros keeps one digit: "1.0" becomes 10/10, then 1/1.
      if (last_nonzero == first) last_nonzero = first + 1;
      m = append_digits(m, first, last_nonzero);
      exponent = -static_cast<int>(last_nonzero - first);
    }
  }
  if (*p == 'e' || *p == 'E') read_exponent(p + 1, &exponent);
  int64_t d = 1;
  if (exponent >= 0)
    m = wrap_mul(m, power_of_ten(exponent));
  else
    d = power_of_ten(-exponent);
  m = wrap_mul(m, sign);
  // Wrapped digits or an out-of-range power show up as a quotient that differs from strtod's. Zero
  // passes with any exponent, since its quotient still compares equal to 0.
  double reading = static_cast<double>(m) / static_cast<double>(d);
  if (!(reading == strtod(text, nullptr)))
    fatal_format("Fract::operator=(char*) : arithmetic overflow while parsing '%s'\n", text);
  return Fract(m, d);
}

Fract uminus(const Fract& a) { return Fract(wrap_neg(a.num), a.den); }
Fract abs(const Fract& a) { return a.num < 0 ? Fract(wrap_neg(a.num), a.den) : a; }

Fract plus(const Fract& a, const Fract& b) {
  // 1/6 + 1/4 is (6 + 4)/24, reduced to 5/12. The products before reduction must fit in 64 bits
  // too, not just the result.
  return Fract(wrap_add(wrap_mul(a.den, b.num), wrap_mul(b.den, a.num)), wrap_mul(a.den, b.den));
}

Fract minus(const Fract& a, const Fract& b) {
  return Fract(wrap_add(wrap_mul(b.den, a.num), wrap_neg(wrap_mul(a.den, b.num))),
               wrap_mul(a.den, b.den));
}

Fract times(const Fract& a, const Fract& b) {
  return Fract(wrap_mul(a.num, b.num), wrap_mul(a.den, b.den));
}

Fract slash(const Fract& a, const Fract& b) {
  // A zero b makes the denominator 0, which the constructor refuses. A negative b leaves a
  // negative denominator for it to turn round: 1/2 over -3/4 is 4/-6, then -2/3.
  return Fract(wrap_mul(a.num, b.den), wrap_mul(a.den, b.num));
}

// Sign of a - b through cross products (denominators are positive).
static int cmp(const Fract& a, const Fract& b) {
  // 1/3 against 2/5 compares 5 with 6, giving -1. The order holds only while both products fit in
  // 64 bits.
  int64_t l = wrap_mul(a.num, b.den), r = wrap_mul(b.num, a.den);
  return l < r ? -1 : l > r ? 1 : 0;
}

// Correct only because both sides are in lowest terms: 2/4 is stored as 1/2.
bool operator==(const Fract& a, const Fract& b) { return a.num == b.num && a.den == b.den; }
bool operator==(const Fract& a, int64_t k) { return a.num == k && a.den == 1; }
bool operator==(int64_t k, const Fract& a) { return a == k; }
bool operator!=(const Fract& a, const Fract& b) { return !(a == b); }
bool operator!=(const Fract& a, int64_t k) { return !(a == k); }
bool operator!=(int64_t k, const Fract& a) { return !(a == k); }
bool operator<(const Fract& a, const Fract& b) { return cmp(a, b) < 0; }
bool operator<(const Fract& a, int64_t k) { return cmp(a, Fract(k)) < 0; }
bool operator<(int64_t k, const Fract& a) { return cmp(Fract(k), a) < 0; }
bool operator<=(const Fract& a, const Fract& b) { return cmp(a, b) <= 0; }
bool operator<=(const Fract& a, int64_t k) { return cmp(a, Fract(k)) <= 0; }
bool operator<=(int64_t k, const Fract& a) { return cmp(Fract(k), a) <= 0; }
bool operator>(const Fract& a, const Fract& b) { return cmp(a, b) > 0; }
bool operator>(const Fract& a, int64_t k) { return cmp(a, Fract(k)) > 0; }
bool operator>(int64_t k, const Fract& a) { return cmp(Fract(k), a) > 0; }
bool operator>=(const Fract& a, const Fract& b) { return cmp(a, b) >= 0; }
bool operator>=(const Fract& a, int64_t k) { return cmp(a, Fract(k)) >= 0; }
bool operator>=(int64_t k, const Fract& a) { return cmp(Fract(k), a) >= 0; }
