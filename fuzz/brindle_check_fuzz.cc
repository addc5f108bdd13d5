// Fuzz target: an ec text -> the property checker's search and shrinking
// (Checker, what the object's `check` operation runs).
//
// The text is loaded from memory as brindle_run_fuzz loads it
// (RPEcExe::load_text), with every local observed; a load failure is the
// LoadError the simulator turns into a Tcl error, and ends the input.
// Every bool local is a property (the first eight). The search is bounded
// by runs, not by time, so that an input always does the same work: 10
// runs of at most 20 steps, seed 1; then each counterexample is shrunk.
//
// A finding is a crash, a sanitizer report, an exception other than
// LoadError out of the load or any exception out of the check, or a
// counterexample that does not fail when replayed from the initial state:
// it must fail at the step reported, with the verdict reported, with every
// assumption holding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "programs/checker.h"
#include "programs/rpEcexe.h"

namespace {

constexpr size_t kProperties = 8;

const char* verdict_of(int kind) {
  switch (kind) {
    case RP_FALSE: return "falsified";
    case RP_NIL: return "nil";
    case RP_DIVBYZERO: return "divbyzero";
    default: return "?";
  }
}

[[noreturn]] void finding(const CheckFinding& f, const Checker::Outcome& got) {
  std::fprintf(stderr,
               "counterexample of %s (%s at step %d, %zu steps) replays as: fail_step %d, %s%s\n",
               f.name.c_str(), f.verdict.c_str(), f.step, f.cex.size(), got.fail_step,
               verdict_of(got.kind), got.invalid ? ", invalid" : "");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Observe all;
  all.all = true;
  std::unique_ptr<RPEcExe> p;
  try {
    p = RPEcExe::load_text(reinterpret_cast<const char*>(data), size, &all);
  } catch (const LoadError&) {
    return 0;
  }
  CheckOptions options;
  for (int k = 0; k < p->nb_declared_locals() && options.properties.size() < kProperties; k++) {
    LocalState l = p->declared_local(k);
    if (!std::strcmp(l.type, "bool")) options.properties.push_back(l.ident);
  }
  if (options.properties.empty()) return 0;
  options.depth = 20;
  options.runs = 10;
  options.seconds = 0;
  options.seed = 1;
  Checker checker(p.get(), options);
  std::vector<CheckFinding> found = checker.run();
  for (const CheckFinding& f : found) {
    if (f.verdict == "none") continue;
    size_t k = 0;
    while (k < options.properties.size() && options.properties[k] != f.name) k++;
    if (k == options.properties.size()) std::abort();
    Checker::Outcome got = checker.replay(f.cex, k);
    if (got.invalid || got.fail_step != f.step || f.verdict != verdict_of(got.kind))
      finding(f, got);
  }
  return 0;
}
