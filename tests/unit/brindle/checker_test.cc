// The input generator's sequence and the property checker from C++: the
// draws of Tcl's rand(), the depth and the inputs of a shrunk
// counterexample, overflows noted and rejected, nil properties.
#include "programs/checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// names lists the identifiers to observe; the tests put the local OK there because it is the
// property they check. The caller owns the program and lends it to check() as a raw pointer.
std::unique_ptr<RPEcExe> load(const std::string& text, const std::vector<std::string>& observe) {
  Observe o;
  o.names = observe;
  return RPEcExe::load_text(text.data(), text.size(), &o);
}

// Builds a new Checker for each call, so one loaded program can be checked several times. The seed
// is left at the default of CheckOptions, which the repeatability test relies on.
std::vector<CheckFinding> check(RPEcExe* p, const std::string& property, int64_t runs,
                                bool reject = false) {
  CheckOptions opt;
  opt.properties = {property};
  opt.runs = runs;
  opt.seconds = 0;
  opt.reject_overflow = reject;
  return Checker(p, opt).run();
}

TEST(TclRand, DrawsWhatTclDrawsAfterSrand) {
  struct Case {
    int64_t seed;
    double draws[3];
  };
  // tclsh: expr {srand(S)}; rand(); rand(); rand()
  const Case cases[] = {
      {1, {0.13153778814316625, 0.75560532219503318, 0.45865013192344928}},
      {42, {0.5245871020129822, 0.73542353219139556, 0.26330554078487006}},
      {-5, {0.47384884742733502, 0.97757871121986706, 0.16539947230620286}},
  };
  // Each seed gets its own generator, and the three draws are compared in sequence because next()
  // advances its state.
  for (const Case& c : cases) {
    TclRand r(c.seed);
    for (double d : c.draws) EXPECT_DOUBLE_EQ(r.next(), d) << "seed " << c.seed;
  }
}

// c is 0 at step 1 whatever inc is, then grows by one at each step where inc holds. OK fails once
// c reaches 3, which takes three increments after the first step: step 4 at the earliest.
const char COUNTER[] =
    "node counter (inc : bool; k : int) returns (c : int);\n"
    "var OK : bool;\n"
    "let\n"
    "  c = 0 -> if inc then pre c + 1 else pre c;\n"
    "  OK = c < 3;\n"
    "tel\n";

// The inc at step 1 has no effect on c, so shrinking must bring it to 0, while the three later
// ones must stay at 1.
TEST(Checker, ShrinksToTheShortestAndSimplest) {
  auto p = load(COUNTER, {"OK"});
  std::vector<CheckFinding> f = check(p.get(), "OK", 500);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].verdict, "falsified");
  EXPECT_EQ(f[0].step, 4);
  ASSERT_EQ(f[0].cex.size(), 4u);
  // inc only where it counts; k, which nothing reads, at 0.
  const int inc[] = {0, 1, 1, 1};
  for (size_t t = 0; t < 4; t++) {
    EXPECT_EQ(f[0].cex[t][0].i, inc[t]) << "step " << t + 1;
    EXPECT_EQ(f[0].cex[t][1].i, 0) << "step " << t + 1;
  }
}

// Equal run counts show that both searches stopped at the same run, not merely at similar
// counterexamples.
TEST(Checker, SameSeedSameCounterexample) {
  auto p = load(COUNTER, {"OK"});
  auto a = check(p.get(), "OK", 200);
  auto b = check(p.get(), "OK", 200);
  ASSERT_EQ(a[0].cex.size(), b[0].cex.size());
  EXPECT_EQ(a[0].runs, b[0].runs);
  for (size_t t = 0; t < a[0].cex.size(); t++) EXPECT_EQ(a[0].cex[t][0].i, b[0].cex[t][0].i);
}

// With b held true, acc goes 1, 1000, 1000000, 1000000000, and the product at step 5 is 10^12.
// Wrapped to 32 bits that is -727379968, so OK fails at the very step that overflows. Without an
// overflow acc stays positive, so rejecting such runs leaves no counterexample and all 500 runs
// are used.
TEST(Checker, OverflowNotedOrRejected) {
  const char text[] =
      "node ovf (b : bool) returns (acc : int);\n"
      "var OK : bool;\n"
      "let\n"
      "  acc = 1 -> pre acc * (if b then 1000 else 1);\n"
      "  OK = acc > 0;\n"
      "tel\n";
  auto p = load(text, {"OK"});
  auto noted = check(p.get(), "OK", 500);
  EXPECT_EQ(noted[0].verdict, "falsified");
  EXPECT_EQ(noted[0].step, 5);
  EXPECT_EQ(noted[0].overflow_step, 5);
  auto rejected = check(p.get(), "OK", 500, true);
  EXPECT_EQ(rejected[0].verdict, "none");
  EXPECT_EQ(rejected[0].runs, 500);
}

// The property fails at x = 2147483647, where x * 100000 would overflow but the other branch is
// taken. The finding must survive reject_overflow, and an overflow_step of 0 says that none was
// noted.
TEST(Checker, NoOverflowInTheBranchNotTaken) {
  const char text[] =
      "node u (x : int) returns (y : int);\n"
      "var OK : bool;\n"
      "let\n"
      "  y = if x >= 0 then x else x * 100000;\n"
      "  OK = x <> 2147483647;\n"
      "tel\n";
  auto p = load(text, {"OK"});
  auto f = check(p.get(), "OK", 2000, true);
  EXPECT_EQ(f[0].verdict, "falsified");
  EXPECT_EQ(f[0].step, 1);
  EXPECT_EQ(f[0].overflow_step, 0);
}

// pre x has no value at step 1, so OK is nil there and the verdict is "nil" rather than
// "falsified". z is observed as well, so that its refusal comes from its type and not from a
// missing name.
TEST(Checker, NilPropertyAndBadProperties) {
  const char text[] =
      "node n (x : int) returns (y : int);\n"
      "var OK : bool; z : int;\n"
      "let\n"
      "  y = x;\n"
      "  z = x + 1;\n"
      "  OK = pre x > -1000;\n"
      "tel\n";
  auto p = load(text, {"OK", "z"});
  auto f = check(p.get(), "OK", 10);
  EXPECT_EQ(f[0].verdict, "nil");
  EXPECT_EQ(f[0].step, 1);
  EXPECT_THROW(check(p.get(), "z", 10), std::runtime_error);     // not bool
  EXPECT_THROW(check(p.get(), "nosuch", 10), std::runtime_error);  // no local
}

}  // namespace
