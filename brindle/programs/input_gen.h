// The input generator of random runs and of the property checker: one
// value per input of a program at each step.
//
// Draws follow Tcl's own rand() sequence after srand(seed), so that with no
// option a run draws exactly what a script drawing with rand() draws: a bool
// is rand() < 0.5, an int int(rand() * 201) - 100, a real
// rand() * 200.0 - 100.0.  Options change the draws:
//  - a range NAME=LO..HI bounds an input: an int is drawn in [LO, HI], a
//    real in [LO, HI), a bool in {LO, ..., HI} within {0, 1};
//  - drawing "program" takes, half of the time, one of the values that
//    matter to the program instead: its int and real constants, their
//    neighbours, 0, 1, -1 and the edges of the type (or of the range);
//  - assume (draw_assumed) redraws a vector that makes an assertion false,
//    trying it on the program without committing the step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/eval_items.h"
#include "programs/rpexe_virtual.h"

// Tcl's rand(): a minimal standard generator, seeded as srand() seeds it.
class TclRand {
 public:
  explicit TclRand(int64_t seed = 1) { srand(seed); }
  void srand(int64_t seed);
  double next();  // in (0, 1)
  // An integer in [0, n) drawn with one next().
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() * n); }

 private:
  int64_t state = 1;
};

// One input as the generator sees it.
struct GenInput {
  std::string name;
  EvalItemType kind = EI_INT;  // EI_EXTERN: never drawn
  bool ranged = false;
  double lo = 0, hi = 0;
};

class InputGen {
 public:
  enum Mode { RANDOM, PROGRAM };
  // The inputs of program; the values that matter from its constants when
  // it is an ec program.
  InputGen(RPExe* program, int64_t seed, Mode mode = RANDOM);

  // Applies "NAME=LO..HI"; an error message, or "" when it is applied.
  std::string add_range(const std::string& spec);

  // A fresh vector, one value per input (EvalValue.i for bool and int).
  void draw(std::vector<EvalValue>& out);
  // A fresh value for input i.
  EvalValue draw_one(size_t i);
  // A value that matters for input i (from the program's values), or a
  // fresh one when there is none.
  EvalValue special(size_t i);
  // Draws up to tries vectors until one keeps every assertion of the program
  // true (tried on the program, the step undone); false when none did.
  bool draw_assumed(std::vector<EvalValue>& out, int tries = 100);

  const std::vector<GenInput>& inputs() const { return ins; }
  // The values that matter for input i, within its range.
  const std::vector<EvalValue>& specials(size_t i) const { return pool[i]; }
  TclRand& rand() { return rng; }

  // Writes a vector into the program's inputs.
  void store(const std::vector<EvalValue>& v);
  // Canonical text of a value of input i: 0/1, a decimal int, the shortest
  // real that reads back the same.
  std::string text(size_t i, EvalValue v) const;

 private:
  RPExe* program;
  TclRand rng;
  Mode mode;
  std::vector<GenInput> ins;
  std::vector<int> program_ints;
  std::vector<double> program_reals;
  std::vector<std::vector<EvalValue>> pool;
  void fill_pool(size_t i);
};

// Whether every assertion holds (or is absent) at the step evaluated last.
bool assertions_hold(RPExe* program);
