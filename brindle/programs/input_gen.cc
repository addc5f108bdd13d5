// The input generator (see input_gen.h).
#include "programs/input_gen.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "programs/rpEcexe.h"

// ---- Tcl's sequence --------------------------------------------------------------

// srand keeps the low 31 bits (0 and 2^31 - 1 would stall the recurrence)
// and, as Tcl's srand() answers a first draw, takes one.
void TclRand::srand(int64_t seed) {
  // Going through uint64_t lets a negative seed be masked like a positive one: -1 becomes
  // 0x7fffffff, one of the two stalling values.
  state = static_cast<int64_t>(static_cast<uint64_t>(seed) & 0x7fffffff);
  // The xor turns 0 into 123459876 and 2^31 - 1 into 2024023771, both inside 1..m-1, the range the
  // recurrence never leaves.
  if (state == 0 || state == 0x7fffffff) state ^= 123459876;
  next();
}

// state := 16807 * state mod (2^31 - 1), by Schrage's method.
double TclRand::next() {
  // q and r are the quotient and remainder of m by a, so the difference below lies strictly
  // between -m and m and a single addition of m brings it back. With seed 1, srand leaves state at
  // 16807; the next call makes it 282475249 and returns about 0.1315.
  const int64_t a = 16807, m = 2147483647, q = 127773, r = 2836;
  int64_t tmp = state / q;
  state = a * (state - tmp * q) - r * tmp;
  if (state < 0) state += m;
  // state is never 0 or m here, so the result is never 0 or 1, and below(n) relies on that to stay
  // under n. Dividing instead of multiplying by the reciprocal could change the last bit, and with
  // it a draw.
  return static_cast<double>(state) * (1.0 / static_cast<double>(m));
}

// ---- The generator ----------------------------------------------------------------

static EvalItemType kind_of_type(const char* type) {
  if (!strcmp(type, "bool")) return EI_BOOL;
  if (!strcmp(type, "int")) return EI_INT;
  if (!strcmp(type, "real") || !strcmp(type, "double") || !strcmp(type, "float")) return EI_DOUBLE;
  return EI_EXTERN;
}

InputGen::InputGen(RPExe* program, int64_t seed, Mode mode)
    : program(program), rng(seed), mode(mode) {
  for (int i = 0; i < program->nb_inputs(); i++)
    ins.push_back({program->input_ident(i), kind_of_type(program->input_type(i))});
  // A program that is not an ec one leaves both constant lists empty, so its pools hold just 0, 1,
  // -1 and the edges.
  if (auto* ec = dynamic_cast<RPEcExe*>(program)) {
    for (EvalItem* it : ec->exe->store.items) {
      if (it->code != IC_CONST || it->status != 0) continue;
      if (it->type == EI_INT) program_ints.push_back(it->value.i);
      if (it->type == EI_DOUBLE) program_reals.push_back(it->value.d);
    }
  }
  // The pools come last because fill_pool reads the inputs and both constant lists. Bool and
  // extern inputs keep an empty pool.
  pool.resize(ins.size());
  for (size_t i = 0; i < ins.size(); i++) fill_pool(i);
}

static bool read_number(const std::string& text, double& out) {
  // strtod consumes nothing of an empty text and would leave end on the final 0, so "" would pass
  // as the number 0.
  if (text.empty()) return false;
  char* end;
  out = strtod(text.c_str(), &end);
  return *end == 0 && std::isfinite(out);
}

std::string InputGen::add_range(const std::string& spec) {
  size_t eq = spec.find('=');
  // The dots are looked for after the '='. In "x=1.5..2.5" the single point of 1.5 does not match,
  // so LO is "1.5" and HI is "2.5".
  size_t dots = spec.find("..", eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos || dots == std::string::npos)
    return "-range takes NAME=LO..HI, not '" + spec + "'";
  std::string name = spec.substr(0, eq);
  auto it = std::find_if(ins.begin(), ins.end(), [&](const GenInput& g) { return g.name == name; });
  if (it == ins.end()) return "-range: no input '" + name + "'";
  double lo = 0, hi = 0;
  if (!read_number(spec.substr(eq + 1, dots - eq - 1), lo) ||
      !read_number(spec.substr(dots + 2), hi) || lo > hi)
    return "-range: '" + spec + "' needs two numbers LO <= HI";
  // Bounds that pass are whole and fit 32 bits, which the casts to integers in fill_pool and
  // draw_one depend on.
  if (it->kind != EI_DOUBLE && (lo != std::floor(lo) || hi != std::floor(hi) || lo < INT_MIN ||
                                hi > INT_MAX || (it->kind == EI_BOOL && (lo < 0 || hi > 1))))
    return "-range: '" + spec + "' is not a range of " +
           (it->kind == EI_BOOL ? "bool (0..1)" : "int");
  // Nothing is changed before every check has passed, so a refused spec leaves an earlier range
  // and its pool in force.
  it->ranged = true;
  it->lo = lo;
  it->hi = hi;
  fill_pool(static_cast<size_t>(it - ins.begin()));
  return "";
}

// The values that matter: the program's constants and their neighbours, 0,
// 1, -1 and the edges, kept within the input's range, without repeats.
void InputGen::fill_pool(size_t i) {
  const GenInput& g = ins[i];
  std::vector<EvalValue>& p = pool[i];
  p.clear();
  auto in_range = [&](double v) { return !g.ranged || (v >= g.lo && v <= g.hi); };
  if (g.kind == EI_INT) {
    // Candidates are 64-bit so that the neighbours of INT_MIN and INT_MAX do not overflow; the
    // loop below drops those that leave int. With the constant 10 and the range 0..10 the pool
    // becomes 0, 1, 10, 9.
    std::vector<int64_t> c = {0, 1, -1, INT_MIN, INT_MAX};
    if (g.ranged) c.insert(c.end(), {static_cast<int64_t>(g.lo), static_cast<int64_t>(g.hi)});
    for (int k : program_ints) c.insert(c.end(), {int64_t{k} - 1, int64_t{k}, int64_t{k} + 1});
    for (double d : program_reals)
      if (std::fabs(d) < 2e9) c.push_back(static_cast<int64_t>(std::floor(d)));
    for (int64_t v : c) {
      if (v < INT_MIN || v > INT_MAX || !in_range(static_cast<double>(v))) continue;
      EvalValue e{};
      e.i = static_cast<int32_t>(v);
      if (std::none_of(p.begin(), p.end(), [&](const EvalValue& x) { return x.i == e.i; }))
        p.push_back(e);
    }
  } else if (g.kind == EI_DOUBLE) {
    std::vector<double> c = {0.0, 1.0, -1.0, -DBL_MAX, DBL_MAX};
    if (g.ranged) c.insert(c.end(), {g.lo, g.hi});
    // The adjacent doubles on each side of a constant tell a strict comparison from a loose one; d
    // - 1 and d + 1 lie clearly on either side unless d is too large for the step to show.
    for (double d : program_reals)
      c.insert(c.end(), {d, std::nextafter(d, -DBL_MAX), std::nextafter(d, DBL_MAX), d - 1, d + 1});
    for (int k : program_ints) c.insert(c.end(), {double(k), double(k) - 1, double(k) + 1});
    for (double v : c) {
      if (!in_range(v)) continue;
      EvalValue e{};
      e.d = v;
      if (std::none_of(p.begin(), p.end(), [&](const EvalValue& x) { return x.d == e.d; }))
        p.push_back(e);
    }
  }
}

EvalValue InputGen::draw_one(size_t i) {
  const GenInput& g = ins[i];
  EvalValue v{};
  // The order of the tests matters: in RANDOM mode, or with an empty pool, no number is taken for
  // the coin, which keeps the plain draws aligned with Tcl's sequence.
  if (mode == PROGRAM && !pool[i].empty() && rng.next() < 0.5) {
    return pool[i][rng.below(static_cast<uint32_t>(pool[i].size()))];
  }
  switch (g.kind) {
    case EI_BOOL:
      if (g.ranged)
        v.i = static_cast<int32_t>(g.lo) + static_cast<int32_t>(rng.next() * (g.hi - g.lo + 1));
      else
        v.i = rng.next() < 0.5;
      break;
    case EI_INT:
      // The offset is computed in 64 bits because a full int range is 2^32 values wide. For -2..2
      // a draw of 0.9 gives 0.9 * 5 = 4.5, cut to 4, hence 2.
      if (g.ranged)
        v.i = static_cast<int32_t>(static_cast<int64_t>(g.lo) +
                                   static_cast<int64_t>(rng.next() * (g.hi - g.lo + 1)));
      else
        v.i = static_cast<int32_t>(rng.next() * 201) - 100;
      break;
    case EI_DOUBLE:
      v.d = g.ranged ? g.lo + rng.next() * (g.hi - g.lo) : rng.next() * 200.0 - 100.0;
      break;
    default: break;
  }
  return v;
}

// Unlike draw_one, this takes from the pool whatever the mode, with one number of the sequence.
EvalValue InputGen::special(size_t i) {
  if (pool[i].empty()) return draw_one(i);
  return pool[i][rng.below(static_cast<uint32_t>(pool[i].size()))];
}

void InputGen::draw(std::vector<EvalValue>& out) {
  out.resize(ins.size());
  // Inputs share one sequence, so their order is part of what a seed reproduces.
  for (size_t i = 0; i < ins.size(); i++) out[i] = draw_one(i);
}

void InputGen::store(const std::vector<EvalValue>& v) {
  // A vector shorter than the inputs leaves the remaining ones at their current values.
  for (size_t i = 0; i < ins.size() && i < v.size(); i++) {
    void* loc = program->input_loc(static_cast<int>(i));
    if (!loc) continue;
    if (ins[i].kind == EI_DOUBLE)
      *static_cast<double*>(loc) = v[i].d;
    else if (ins[i].kind != EI_EXTERN)
      *static_cast<int32_t*>(loc) = v[i].i;
  }
}

bool assertions_hold(RPExe* program) {
  for (int a = 0; a < program->nb_assertions(); a++) {
    int s = program->assert_status(a);
    // An absent assertion counts as holding, while nil and division by zero count as failing, just
    // like false.
    if (s != RP_OK && s != RP_ABSENT) return false;
  }
  return true;
}

bool InputGen::draw_assumed(std::vector<EvalValue>& out, int tries) {
  for (int k = 0; k < tries; k++) {
    draw(out);
    store(out);
    program->init_step();
    program->eval_outputs();
    // A fault can stop eval_outputs before it has refreshed the assertion statuses, so they are
    // consulted only when there is none.
    bool ok = !program->step_fault() && assertions_hold(program);
    program->abort_step();
    // On success the accepted vector is still stored in the program's inputs; after a failure the
    // last rejected one is.
    if (ok) return true;
  }
  return false;
}

std::string InputGen::text(size_t i, EvalValue v) const {
  char buffer[40];
  if (ins[i].kind == EI_DOUBLE) {
    // Seventeen digits are enough for any finite double to read back, so the loop ends with an
    // exact text: 0.1 stops at precision 1, one third at 16.
    for (int precision = 1; precision <= 17; precision++) {
      snprintf(buffer, sizeof buffer, "%.*g", precision, v.d);
      if (strtod(buffer, nullptr) == v.d) break;
    }
    return buffer;
  }
  snprintf(buffer, sizeof buffer, "%d", ins[i].kind == EI_BOOL ? (v.i != 0) : v.i);
  return buffer;
}
