// The engine over whole programs: loading, status codes, steps, aborts and
// resets, through the ec-backed program.
#include "engine/ec_exec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "programs/rpEcexe.h"

namespace {

// An ec program written to a temporary file and loaded into an RPEcExe.
struct Loaded {
  std::string path;
  SymbolTable table;
  RPEcExe prog;
  int status;
  explicit Loaded(const std::string& text) {
    char name[] = "/tmp/ec_exec_testXXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path = name;
    std::ofstream(path) << text;
    status = prog.init(path.c_str(), &table);
  }
  ~Loaded() { unlink(path.c_str()); }
  int& in_int(int i) { return *static_cast<int*>(prog.input_loc(i)); }
  int out_int(int j) { return *static_cast<int*>(prog.output_loc(j)); }
  double out_double(int j) { return *static_cast<double*>(prog.output_loc(j)); }
};

TEST(EcExec, StatusCodesAndCounts) {
  Loaded p(
      "node n(x : int; y : int; c : bool) returns (q : int; r : int; (w : int) when c);\n"
      "let assert x > 0; assert pre x > 0 or true; q = 10 div y; r = pre x; w = x when c; tel.\n");
  ASSERT_EQ(p.status, 0);
  EXPECT_STREQ(p.prog.name(), "n");
  EXPECT_EQ(p.prog.allows_eval_outputs(), 1);
  p.in_int(0) = 0;
  p.in_int(1) = 0;
  p.in_int(2) = 0;
  p.prog.init_step();
  // assertion false, q divbyzero, r nil; w absent does not count
  EXPECT_EQ(p.prog.eval_outputs(), 3);
  EXPECT_EQ(p.prog.assert_status(0), RP_FALSE);
  EXPECT_EQ(p.prog.assert_status(1), RP_OK);
  EXPECT_EQ(p.prog.output_status(0), RP_DIVBYZERO);
  EXPECT_EQ(p.prog.output_status(1), RP_NIL);
  EXPECT_EQ(p.prog.output_status(2), RP_ABSENT);
  p.prog.end_step();
  p.in_int(0) = 4;
  p.in_int(1) = 5;
  p.in_int(2) = 1;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(0), 2);
  EXPECT_EQ(p.out_int(1), 0);
  EXPECT_EQ(p.out_int(2), 4);
}

TEST(EcExec, DivisionBitWinsOverNil) {
  Loaded p("node n(x : int) returns (q : int); let q = (pre x) + 10 div x; tel.\n");
  ASSERT_EQ(p.status, 0);
  p.in_int(0) = 0;
  EXPECT_EQ(p.prog.step(), 1);
  EXPECT_EQ(p.prog.output_status(0), RP_DIVBYZERO);
}

TEST(EcExec, FailedStepKeepsMemoriesAndAbortKeepsTheNumber) {
  Loaded p("node n(x : int) returns (s : int); let assert x > 0; s = x -> pre s + x; tel.\n");
  ASSERT_EQ(p.status, 0);
  EcExec* e = p.prog.exe;
  p.in_int(0) = 1;
  EXPECT_EQ(p.prog.step(), 0);  // s = 1
  p.in_int(0) = -5;
  EXPECT_EQ(p.prog.step(), 1);  // unfinished: memory still 1
  p.in_int(0) = 2;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(0), 3);
  EXPECT_EQ(e->step_count, 3);
  EXPECT_EQ(e->abort_step(), 1);  // no step in progress
  p.prog.init_step();
  p.prog.eval_outputs();
  EXPECT_EQ(e->abort_step(), 0);
  EXPECT_EQ(e->step_count, 3);
  p.in_int(0) = 4;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(e->step_count, 4);
  EXPECT_EQ(p.out_int(0), 7);
  p.prog.reset_history();
  EXPECT_EQ(e->step_count, 0);
  p.in_int(0) = 9;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(0), 9);
}

TEST(EcExec, LocalsShareItemsAndUnusedLocalsAreAbsent) {
  Loaded p(
      "node n(x : int) returns (a : int; b : int);\n"
      "var used : int; unused : int; copy : int;\n"
      "let used = x * 2; unused = x * 3; copy = x; a = used; b = used + 1; tel.\n");
  ASSERT_EQ(p.status, 0);
  ASSERT_EQ(p.prog.nb_locals(), 2);  // copy normalises to the input: not listed
  EXPECT_STREQ(p.prog.local_ident(0), "used");
  EXPECT_STREQ(p.prog.local_type(1), "int");
  // a, b and used share the item of x * 2
  EcExec* e = p.prog.exe;
  EXPECT_EQ(e->local_items[0], e->output_items[0]->operands[0]);
  EXPECT_EQ(e->local_items[0], e->output_items[1]->operands[0]->operands[0]);
  p.in_int(0) = 3;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.prog.local_status(0), RP_OK);
  EXPECT_EQ(*static_cast<int*>(p.prog.local_loc(0)), 6);
  EXPECT_EQ(p.prog.local_loc(1), nullptr);
  EXPECT_EQ(p.prog.local_status(1), RP_ABSENT);
}

TEST(EcExec, RealLiteralsKeepSinglePrecision) {
  Loaded p("node n(x : real) returns (d : real; i : int); let d = 0.1; i = int (x * 2.0); tel.\n");
  ASSERT_EQ(p.status, 0);
  *static_cast<double*>(p.prog.input_loc(0)) = -1.4;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_double(0), 0.100000001490116119384765625);
  EXPECT_EQ(p.out_int(1), -2);
  EXPECT_STREQ(p.prog.output_type(0), "real");
}

// Enumerated values are checked by the Tcl scenarios (tests/tcl/ecload.test).
TEST(EcExec, ExternValuesAndAbstractConstants) {
  Loaded p(
      "type tok;\nconst a : tok; const b : tok; const k : int;\n"
      "node n(t : tok; x : bool) returns (same : bool; kk : int);\n"
      "let same = t = (if x then a else b); kk = k; tel.\n");
  ASSERT_EQ(p.status, 0);
  EXPECT_STREQ(p.prog.input_type(0), "tok");
  EXPECT_EQ(p.prog.exe->input_items[0]->extern_type_name(), p.table.find("tok"));
  *static_cast<int*>(p.prog.input_loc(1)) = 1;
  p.prog.init_step();
  EXPECT_EQ(p.prog.eval_outputs(), 1);  // only kk, of an abstract constant, is nil
  EXPECT_EQ(p.prog.output_status(0), RP_OK);
  EXPECT_EQ(*static_cast<int*>(p.prog.output_loc(0)), 0);  // t holds no constant's word
  EXPECT_EQ(p.prog.output_status(1), RP_NIL);
}

TEST(EcExec, LoadFailures) {
  struct Row {
    const char* text;
    int status;
    const char* message;
  } rows[] = {
      {"node n(x : int) returns (o : int); let assert x + 1; o = x; tel.\n", 1,
       "Assertions must be boolean expressions"},
      {"node n(i : int) returns (x : int); var y : int; let x = y + 1; y = x + i; tel.\n", 1,
       "instantaneous dependency cycle through '"},
      {"", 1, ""},  // no node
  };
  for (const Row& r : rows) {
    testing::internal::CaptureStderr();
    Loaded p(r.text);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.status, r.status) << r.text;
    EXPECT_NE(err.find(r.message), std::string::npos) << err;
  }
}

TEST(EcExec, UnsupportedFunctionIsFatal) {
  EXPECT_EXIT(
      {
        Loaded p(
            "function sqrt (x : int) returns (y : int);\n"
            "node n(i : int) returns (x : int); let x = sqrt(i); tel.\n");
      },
      testing::ExitedWithCode(1), "Unsupported function :\n\nfunction sqrt \\(x : int\\)");
}

// A clock that takes on nil stops the step, which is undone: same number
// next time, memories as before; step_fault names the clock.
TEST(EcExec, NilClockStopsTheStep) {
  Loaded p(
      "node n(x : int) returns ((o : int) when c; m : int); var c : bool;\n"
      "let c = pre (x > 0); o = x when c; m = 0 -> pre x; tel.\n");
  ASSERT_EQ(p.status, 0);
  p.in_int(0) = 5;
  EXPECT_NE(p.prog.step(), 0);
  const StepFault* fault = p.prog.step_fault();
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->text, "clock takes on nil");
  EXPECT_EQ(fault->clock, "c");
  EXPECT_EQ(p.prog.exe->step_count, 0);
  EXPECT_EQ(p.prog.exe->in_step, 0);
  p.prog.reset_history();
  EXPECT_EQ(p.prog.step_fault(), nullptr);
}

// A step stopped by a nil clock at its end is taken again from scratch:
// what it computed for the memories before the clock was found nil (x * 2
// here) is computed again with the new inputs, not kept from the stopped
// attempt.
TEST(EcExec, StoppedStepComputesAgainWhatItComputed) {
  Loaded p(
      "const KB : bool;\n"
      "node n(x : int; k : int) returns (o : int; v : int); var c : bool; (y : int) when c;\n"
      "let c = if k = 4 then KB else true; y = x when c; o = 0 -> pre (x * 2);\n"
      "v = if x > 100 then current y else 0; tel.\n");
  ASSERT_EQ(p.status, 0);
  p.in_int(0) = 1;
  p.in_int(1) = 4;  // the clock of z's memory is nil
  EXPECT_NE(p.prog.step(), 0);
  ASSERT_NE(p.prog.step_fault(), nullptr);
  EXPECT_EQ(p.prog.exe->step_count, 0);
  p.in_int(0) = 5;
  p.in_int(1) = 0;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(0), 0);
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(0), 10);
}

// The step loop computes each item at most once per step whatever the order
// of the calls: a second evaluation of the roots draws no new random number,
// and an end of step without any evaluation still feeds the memories.
TEST(EcExec, ItemsComputedOncePerStepWhateverTheCalls) {
  Loaded p(
      "function random_int (a : int; b : int) returns (r : int);\n"
      "node n(x : int) returns (r : int; s : int);\n"
      "let r = random_int(0, 1000000000); s = x -> pre s + x; tel.\n");
  ASSERT_EQ(p.status, 0);
  EcExec* e = p.prog.exe;
  p.in_int(0) = 1;
  p.prog.init_step();
  p.prog.eval_outputs();
  int drawn = p.out_int(0);
  srandom(7);
  long first = random();
  srandom(7);
  p.prog.eval_outputs();
  EXPECT_EQ(p.out_int(0), drawn);
  EXPECT_EQ(random(), first);  // the second evaluation drew nothing
  p.prog.end_step();
  p.in_int(0) = 2;
  p.prog.init_step();
  e->end_step();  // no evaluation: s = pre s + x is still computed for the memory
  p.in_int(0) = 3;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(1), 1 + 2 + 3);
}

// A chain of a million dependent equations loads and steps without deep
// recursion (the default 8 MB stack would not hold a recursive walk).
TEST(EcExec, MillionEquationChain) {
  const int n = 1000000;
  std::string text = "node chain(x : int) returns (o : int);\nvar";
  for (int k = 1; k < n; k++) text += " v" + std::to_string(k) + " : int;";
  text += "\nlet\n v1 = x + 1;\n";
  for (int k = 2; k < n; k++)
    text += " v" + std::to_string(k) + " = v" + std::to_string(k - 1) + " + 1;\n";
  text += " o = v" + std::to_string(n - 1) + " + 1;\ntel.\n";
  Loaded p(text);
  ASSERT_EQ(p.status, 0);
  p.in_int(0) = 5;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(0), 5 + n);
  p.prog.reset_history();
  p.in_int(0) = 6;
  EXPECT_EQ(p.prog.step(), 0);
  EXPECT_EQ(p.out_int(0), 6 + n);
}

}  // namespace
