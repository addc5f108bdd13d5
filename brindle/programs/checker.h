// The property checker: searches input sequences of an ec program, from its
// initial state, for one that makes a property (a bool local computed every
// step, see ecload -observe) false, nil or a division by zero; then shrinks
// what it found.
//
// An input of an abstract type keeps the value it has at creation.
// The search draws inputs with the input generator (input_gen.h) in its
// "program" mode, so values that matter to the program come often; a bool
// keeps its value for several steps as often as it flips.  It is guided by
// coverage, as a fuzzer is: a run whose prefix reaches a condition value or
// a memory state not seen before keeps that prefix in a corpus, and later
// runs start from a corpus prefix, mutate some of its inputs and extend it.
// Assertions are assumptions: a step whose draw makes one false is drawn
// again (up to 100 times, then the run ends), never reported.
//
// The int arithmetic wraps at 32 bits as in every step; the search loop
// notes each overflow (+, -, *, unary -, INT_MIN div -1, int of an
// out-of-range real).  A counterexample found after an overflow says at
// which step it was; with reject_overflow a run ends at its first overflow.
//
// A counterexample is shrunk: first made as short as it can be (the earliest
// step at which the property fails), then as simple (each input moved toward
// 0 or false, toward the program's constants or the previous step's value),
// every candidate checked by running it.  The same seed and the same run
// budget give the same result (unless the program draws random numbers
// itself); a time budget may stop the search at another run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/input_gen.h"
#include "programs/rpEcexe.h"

struct CheckOptions {
  std::vector<std::string> properties;  // local names; empty: none (the caller lists them)
  std::vector<std::string> ranges;      // NAME=LO..HI
  int depth = 50;                       // longest run
  int64_t runs = -1;                    // run budget; -1: none
  double seconds = 10;                  // time budget; <= 0: none
  int64_t seed = 1;
  bool reject_overflow = false;
};

using InputVector = std::vector<EvalValue>;

struct CheckFinding {
  std::string name;
  std::string verdict = "none";  // falsified, nil, divbyzero or none
  int step = 0;                  // the step that fails (1-based), 0 for none
  int overflow_step = 0;         // the first overflow before it, 0 for none
  int64_t runs = 0;              // runs made until found (or in all)
  double seconds = 0;
  std::vector<InputVector> cex;  // one vector per step
};

class Checker {
 public:
  // Throws std::runtime_error with a message for a bad option or property.
  Checker(RPEcExe* program, const CheckOptions& options);
  std::vector<CheckFinding> run();
  InputGen& generator() { return gen; }
  // Steps evaluated by the search (redrawn ones included), not by shrinking.
  int64_t steps = 0;
  int max_depth() const { return opt.depth; }

  // What running seq from the initial state shows for property p.
  struct Outcome {
    int fail_step = 0;  // 0: never failed
    int kind = 0;       // RP_FALSE, RP_NIL or RP_DIVBYZERO
    int overflow_step = 0;
    bool invalid = false;  // an assumption was false, a clock nil, or an overflow rejected
  };
  Outcome replay(const std::vector<InputVector>& seq, size_t p);

 private:
  RPEcExe* program;
  CheckOptions opt;
  InputGen gen;
  struct Property {
    int declared;  // index of the declared local
    EvalItem* item;
    EvalItem* condition;
  };
  std::vector<Property> props;
  std::vector<EvalItem*> arith;       // the items whose overflow is noted
  std::vector<EvalItem*> conditions;  // bool items, for coverage
  std::vector<uint64_t> seen;         // coverage features, open addressing
  size_t nb_seen = 0;
  // The int and real comparisons of an input with another value: that
  // value is a good draw for the input later in the run.
  struct Comparison {
    EvalItem* item;
    int side;  // the input's operand
    size_t input;
  };
  std::vector<Comparison> comparisons;
  std::vector<std::vector<EvalValue>> compared;  // by input, the last 64
  std::vector<std::vector<InputVector>> corpus;  // prefixes that reached new coverage
  std::vector<InputVector> seq;                  // the run in progress
  std::chrono::steady_clock::time_point start;

  double elapsed() const;
  bool out_of_budget(int64_t r) const;
  void search_run(int depth, int64_t r, std::vector<CheckFinding>& found, std::vector<bool>& done,
                  size_t& open);
  void note_comparisons();
  void solve_comparison(InputVector& v);
  void shorter(CheckFinding& f, size_t p);

  int property_code(size_t p) const;
  int overflow_now() const;
  bool note_feature(uint64_t f);
  bool note_coverage();
  void fresh_step(const InputVector* previous, InputVector& out);
  void shrink(CheckFinding& f, size_t p);
  bool still_fails(const std::vector<InputVector>& seq, size_t p, int kind, Outcome& got);
};
