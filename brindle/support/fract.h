// Exact fractions with 64-bit numerator and denominator.
//
// A Fract is always in normal form (positive denominator, no common divisor,
// zero is 0/1), so equality is equality of the components. Arithmetic is
// plain 64-bit arithmetic followed by normalisation; it wraps silently on
// overflow. Only the decimal reading `atofract` checks its result.
#pragma once

#include <cstdint>
#include <cstdio>

int64_t pgcd(int64_t a, int64_t b);
int64_t ppcm(int64_t a, int64_t b);

struct Fract {
  int64_t num;
  int64_t den;

  Fract() : num(0), den(1) {}
  Fract(int64_t n) : num(n), den(1) {}  // NOLINT: integers convert to n/1
  Fract(int64_t n, int64_t d);
  Fract(int n) : num(n), den(1) {}  // NOLINT
  Fract(const Fract&) = default;
  Fract& operator=(const Fract&) = default;
  Fract& operator=(int64_t n) {
    num = n;
    den = 1;
    return *this;
  }

  double todouble() const;
  void print(FILE* f) const;
  void print() const { print(stdout); }
};

Fract atofract(const char* text);

Fract uminus(const Fract& a);
Fract abs(const Fract& a);
Fract plus(const Fract& a, const Fract& b);
Fract minus(const Fract& a, const Fract& b);
Fract times(const Fract& a, const Fract& b);
Fract slash(const Fract& a, const Fract& b);

bool operator==(const Fract& a, const Fract& b);
bool operator==(const Fract& a, int64_t k);
bool operator==(int64_t k, const Fract& a);
bool operator!=(const Fract& a, const Fract& b);
bool operator!=(const Fract& a, int64_t k);
bool operator!=(int64_t k, const Fract& a);
bool operator<(const Fract& a, const Fract& b);
bool operator<(const Fract& a, int64_t k);
bool operator<(int64_t k, const Fract& a);
bool operator<=(const Fract& a, const Fract& b);
bool operator<=(const Fract& a, int64_t k);
bool operator<=(int64_t k, const Fract& a);
bool operator>(const Fract& a, const Fract& b);
bool operator>(const Fract& a, int64_t k);
bool operator>(int64_t k, const Fract& a);
bool operator>=(const Fract& a, const Fract& b);
bool operator>=(const Fract& a, int64_t k);
bool operator>=(int64_t k, const Fract& a);
