// The ec-backed program from C++: loading from text or a file with
// exceptions, the run-time error policy, and loads that give back all their
// memory (the Reload tests run again under LeakSanitizer, see
// tests/CMakeLists.txt).
#include "programs/rpEcexe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/step_policy.h"
#include "support/errors.h"

namespace {

const char FAULTS[] =
    "const KN : int; KB : bool;\n"
    "node faults (k : int) returns (count : int; n : int; (w : int) when c);\n"
    "var c : bool;\n"
    "let\n"
    "  count = 0 -> pre count + 1;\n"
    "  c = if k = 4 then KB else true;\n"
    "  n = if k = 1 then KN else k;\n"
    "  w = k when c;\n"
    "  assert k <> 3;\n"
    "tel\n";

std::unique_ptr<RPEcExe> load(const std::string& text) {
  return RPEcExe::load_text(text.data(), text.size());
}

// The detail of the LoadError that loading text raises (what it prints is
// captured and dropped).
std::string load_failure(const std::string& text) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string detail = "<loaded>";
  try {
    load(text);
  } catch (const LoadError& e) {
    detail = e.detail;
  }
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return detail;
}

int& input(RPExe& p, int i) { return *static_cast<int*>(p.input_loc(i)); }
int output(RPExe& p, int j) { return *static_cast<int*>(p.output_loc(j)); }

}  // namespace

TEST(RPEcExe, LoadFailuresThrowAndLeaveTheProcessClean) {
  struct Case {
    const char* text;
    const char* detail;
  } cases[] = {
      {"node n (x : int) returns (y : int); let y = x + ; tel", "syntax error     - at line 1"},
      {"node n (x : int) returns (y : int); let y = z; tel",
       "ecnet::GetIdentInfo : undeclared ident 'z'"},
      {"node n (x : int) returns (y : bool); let y = x; tel",
       "type error in the equation of 'y' (line 1): int expression for a bool variable"},
      {"node n (x : int) returns (y : int); let y = x; assert x; tel",
       "Assertions must be boolean expressions"},
      {"\x01", "plenth lex error : unknown char '1' (\x01), line '1'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load_failure(c.text), c.detail) << c.text;
    EXPECT_EQ(GErrors(), 0);
    EXPECT_EQ(last_diagnostic(), "");
  }
  EXPECT_NE(load_failure("").find("no node in ec file '/proc/self/fd/"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_THROW(RPEcExe::load_file("/no/such/file.ec"), LoadError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "EcParse : Can't open file '/no/such/file.ec'\nsyntax errors...\n");
}

// The policy from C++: each policy against a nil output, a false assertion
// and a nil clock; count tells whether the fault step was committed.
TEST(RPEcExe, StepPolicyFromCxx) {
  struct Case {
    OnError policy;
    int k;
    StepEnd end;
    const char* errors;  // what:name:kind ...
    int count_after;     // after one more good step
  } cases[] = {
      {ON_ERROR_ERROR, 1, STEP_FAILED, "output:n:nil", 1},
      {ON_ERROR_ERROR, 3, STEP_FAILED, "assertion:1:false", 1},
      {ON_ERROR_ABORT, 1, STEP_ABORTED, "output:n:nil", 1},
      {ON_ERROR_CONTINUE, 1, STEP_DONE, "output:n:nil", 2},
      {ON_ERROR_CONTINUE, 4, STEP_FAILED, "clock:c:nilclock", 1},
      {ON_ERROR_DIALOG, 3, STEP_ABORTED, "assertion:1:false", 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RPEcExe> p = load(FAULTS);
    StepPolicy steps(p.get());
    steps.policy = c.policy;
    std::vector<std::string> asked;
    steps.ask = [&](const char* text, bool) {
      asked.push_back(text);
      return true;
    };
    input(*p, 0) = 0;
    ASSERT_EQ(steps.step(), STEP_DONE);
    input(*p, 0) = c.k;
    EXPECT_EQ(steps.step(), c.end) << c.policy << " " << c.k;
    std::string errors;
    for (const RunError& e : steps.errors()) errors += e.what + ":" + e.name + ":" + e.kind;
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(steps.step_number(), 2);
    EXPECT_EQ(asked.size(), c.policy == ON_ERROR_DIALOG ? 1u : 0u);
    input(*p, 0) = 0;
    ASSERT_EQ(steps.step(), STEP_DONE);
    EXPECT_EQ(output(*p, 0), c.count_after) << c.policy << " " << c.k;
  }
}

TEST(RPEcExe, FailedStepMessage) {
  std::unique_ptr<RPEcExe> p = load(FAULTS);
  StepPolicy steps(p.get());
  steps.policy = ON_ERROR_ERROR;
  input(*p, 0) = 4;
  EXPECT_EQ(steps.step(), STEP_FAILED);
  EXPECT_EQ(steps.message(), "step 1 of faults aborted: clock takes on nil (clock 'c')");
  EXPECT_EQ(steps.step({"k"}), STEP_FAILED);
  EXPECT_EQ(steps.message(), "step 1 of faults aborted: input k badinput");
}

// Loads and deletes, good and failing at every stage: nothing is left
// behind, in the process (LeakSanitizer) or in the thread's own pool.
TEST(Reload, LoadDeleteLeavesNothing) {
  const char* failing[] = {
      "node n (x : int) returns (y : int); let y = x + ; tel",
      "node n (x : int) returns (y : int); let y = 1e ; tel",
      "node n (x : int) returns (y : int; z : int); let y = x; tel",
      "node n (x : int) returns (y : bool); let y = x; tel",
      "node n (x : int) returns (y : int); var a : int; let a = y + 1; y = a; tel",
      "function sqrt (x : int) returns (y : int);\n"
      "node n (x : int) returns (y : int); let y = sqrt(x); tel",
      "",
  };
  size_t own = current_pool()->bytes();
  for (int round = 0; round < 3; round++) {
    std::unique_ptr<RPEcExe> p = load(FAULTS);
    input(*p, 0) = 1;
    p->step();
    input(*p, 0) = 4;
    p->step();
    p->nb_declared_locals();
    p->declared_local(0);
    for (const char* text : failing) load_failure(text);
  }
  EXPECT_EQ(current_pool()->bytes(), own);
}
