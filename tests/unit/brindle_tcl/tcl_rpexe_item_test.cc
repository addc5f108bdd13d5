// The object command's detailed step (the one ec programs use), driven in
// an embedded interpreter with a scripted tk_dialog, over a program whose
// statuses each case sets: dialog texts and order, abort and continue,
// commit, nested calls and deletion during a dialog.
#include "tcl/tcl_rpexe_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/errors.h"
#include "tcl/tcl_rpexe_mng.h"

// Runs an object command named p in a real interpreter, on top of a fake program whose values and
// statuses are plain fields. The fixture replaces tk_dialog with a procedure that logs its
// arguments, runs the script in action, then takes the next entry of answers. A test sets
// statuses, answers and action, evaluates a step, and compares the logged dialogs, the Tcl
// variables and the fake's counters. The connections of a, x and y must be made before the first
// step, which the fixture does.
extern "C" int Brindle_Init(Tcl_Interp* interp);

namespace {

// Kept outside the object because it is read once the program is gone.
bool fake_destroyed = false;

// Inputs a:int; outputs x:int, y:real; assertions and statuses as set.
struct FakeProgram : RPExe {
  // With a at 6, as the fixture sets it, a step gives x = 12 and y = 1.5.
  int a = 0, x = 0;
  double y = 0;
  std::vector<int> asserts, outs{RP_OK, RP_OK};
  // The first counts steps begun and the second steps committed; an aborted step raises only the
  // first.
  int init_steps = 0, end_steps = 0;

  ~FakeProgram() override { fake_destroyed = true; }
  const char* name() override { return "fake"; }
  int nb_inputs() override { return 1; }
  const char* input_ident(int) override { return "a"; }
  const char* input_type(int) override { return "int"; }
  void* input_loc(int) override { return &a; }
  int nb_outputs() override { return 2; }
  const char* output_ident(int i) override { return i ? "y" : "x"; }
  const char* output_type(int i) override { return i ? "real" : "int"; }
  void* output_loc(int i) override { return i ? (void*)&y : (void*)&x; }
  int nb_assertions() override { return (int)asserts.size(); }
  int assert_status(int i) override { return asserts[i]; }
  int output_status(int i) override { return outs[i]; }
  int allows_eval_outputs() override { return 1; }
  void init_step() override { init_steps++; }
  // Computes the outputs without committing anything. That leaves room to ask the user about bad
  // statuses before end_step is called.
  int eval_outputs() override {
    x = a * 2;
    y = a / 4.0;
    return 0;
  }
  void end_step() override { end_steps++; }
  int reset_history() override { return 0; }
};

class DetailedStep : public testing::Test {
 protected:
  Tcl_Interp* interp = nullptr;
  FakeProgram* program = nullptr;

  void SetUp() override {
    interp = Tcl_CreateInterp();
    ASSERT_EQ(Brindle_Init(interp), TCL_OK);
    RPExeMng* mng = new RPExeMng(interp);
    RPExeItem* item = new RPExeItem(mng);
    program = new FakeProgram();
    item->program = program;
    item->init_tabs();
    // The delete callback ties the item to the command: renaming p to nothing, redefining it or
    // deleting the interpreter ends the item and, with it, the program.
    item->command = Tcl_CreateObjCommand(interp, "p", RPExeItem_callback, item, RPExeItem_delete);
    // The previous test's teardown destroyed its own program and left this set.
    fake_destroyed = false;
    // The log drops the first argument, the window name. The action runs at global level while the
    // dialog is still open, which is how tests act in the middle of a step. When the answers run
    // out the reply is 1, the continue button.
    eval(R"(
      proc tk_dialog {args} {
          lappend ::dialogs [lrange $args 1 end]
          uplevel #0 $::action
          set answer [lindex $::answers 0]
          set ::answers [lrange $::answers 1 end]
          if {$answer eq ""} { return 1 }
          return $answer
      }
      set dialogs {}; set answers {}; set action {}
      p add_in a int; p add_out x int; p add_out y real
      set a 6
    )");
  }
  void TearDown() override { Tcl_DeleteInterp(interp); }

  // Without a code pointer the script is expected to succeed; with one, the caller judges the
  // outcome. The result is returned as a copy, since the next script replaces the interpreter's
  // own.
  std::string eval(const char* script, int* code = nullptr) {
    int c = Tcl_Eval(interp, script);
    if (code)
      *code = c;
    else
      EXPECT_EQ(c, TCL_OK) << Tcl_GetStringResult(interp);
    return Tcl_GetStringResult(interp);
  }
};

const char* const D = "{RUN TIME ERROR} ";
// One logged dialog as Tcl prints the list: title, text, empty bitmap, default button 0, then the
// two buttons. Button 0 aborts and button 1 continues.
std::string dialog(const char* text) {
  return std::string("{") + D + "{" + text + "} {} 0 {abort step} {continue step}}";
}

struct Case {
  const char* name;
  std::vector<int> asserts, outs;
  const char* answers;  // button indices, in order; missing = continue
  std::vector<const char*> dialogs;
  int code;  // of the step command
};

// Assertions are asked about before outputs, both numbered from 1, and an absent status opens no
// dialog. Any answer other than 1 aborts, such as -1 or 5.
TEST_F(DetailedStep, DialogsAndOutcomes) {
  const Case cases[] = {
      {"clean step", {RP_OK, RP_OK}, {RP_OK, RP_ABSENT}, "", {}, TCL_OK},
      {"every failure, continued",
       {RP_FALSE, RP_DIVBYZERO, RP_NIL, RP_ABSENT},
       {RP_NIL, RP_DIVBYZERO},
       "",
       {"1th assert raised false", "2th assert raised divbyzero", "3th assert raised nil",
        "1th output raised nil", "2th output raised divbyzero"},
       TCL_OK},
      {"aborted at the second dialog",
       {RP_FALSE},
       {RP_NIL, RP_NIL},
       "1 0",
       {"1th assert raised false", "1th output raised nil"},
       TCL_ERROR},
      {"a destroyed dialog (-1) aborts",
       {},
       {RP_OK, RP_NIL},
       "-1",
       {"2th output raised nil"},
       TCL_ERROR},
      {"an answer that names no button aborts",
       {RP_NIL},
       {},
       "5",
       {"1th assert raised nil"},
       TCL_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program->asserts = c.asserts;
    // An empty list keeps the outputs of the previous case. In the last case that does not matter,
    // as the step aborts at its assertion, before the outputs are asked about.
    if (!c.outs.empty()) program->outs = c.outs;
    // The program is shared by all the cases, so commits are counted as a difference.
    int ends = program->end_steps;
    Tcl_SetVar(interp, "answers", c.answers, 0);
    // With x and y unset, their existence after the step shows whether the outputs were delivered.
    eval("set dialogs {}; unset -nocomplain x y");
    int code;
    std::string result = eval("p step", &code);
    EXPECT_EQ(code, c.code) << result;
    std::string expected;
    for (const char* d : c.dialogs) expected += (expected.empty() ? "" : " ") + dialog(d);
    EXPECT_EQ(eval("set dialogs"), expected);
    bool committed = c.code == TCL_OK;
    EXPECT_EQ(program->end_steps - ends, committed ? 1 : 0);
    EXPECT_EQ(eval("list [info exists x] [info exists y]"), committed ? "1 1" : "0 0");
    if (committed)
      EXPECT_EQ(eval("list $x $y"), "12 1.5");
    else
      EXPECT_EQ(result, "RPExeMng: bad `p' call\n=> step aborted");
  }
}

TEST_F(DetailedStep, NestedStepIsRefusedWhileADialogWaits) {
  program->outs = {RP_NIL, RP_OK};
  // While the dialog is open, step and reset must both fail, but a plain query such as nb_ins
  // still answers, here with 1.
  eval("set action {lappend ::nested [catch {p step} m] $m [catch {p reset}] [p nb_ins]}");
  eval("p step");
  EXPECT_EQ(eval("set nested"),
            "1 {RPExeMng: bad `p' call\n=> step refused: a step of this object is in progress "
            "(called from a variable trace or a timer)} 1 1");
  // A single begun step shows that the nested one was refused before it reached the program.
  EXPECT_EQ(program->init_steps, 1);
  eval("set action {}; p step");  // usable again afterwards
  EXPECT_EQ(program->end_steps, 2);
}

TEST_F(DetailedStep, DeletionDuringADialogWaitsForTheStep) {
  program->outs = {RP_NIL, RP_OK};
  // Deletes the command from inside its own step. The program has to live until the step is over,
  // which is why the flag is still 0 here and x still receives 12.
  eval("set action {rename p {}; set ::gone_during $::destroyed_flag}");
  Tcl_LinkVar(interp, "destroyed_flag", (char*)&fake_destroyed, TCL_LINK_BOOLEAN);
  eval("p step");  // continues after the dialog, with the command gone
  EXPECT_EQ(eval("set gone_during"), "0");
  EXPECT_TRUE(fake_destroyed);
  EXPECT_EQ(eval("list [info commands p] $x"), "{} 12");
  Tcl_UnlinkVar(interp, "destroyed_flag");
}

// The verbose texts of a call (above level 3), of a connection and of the
// deletion of the command, which any creation under the same name causes.
TEST_F(DetailedStep, VerboseTextsAndReplacement) {
  char loc[32];
  // The address is cut to 32 bits and printed in upper-case hexadecimal, to match the text that
  // the connection writes.
  snprintf(loc, sizeof loc, "%X", (unsigned)(uintptr_t)&program->a);
  std::string update = std::string("RPExeItem_callback: p step\nTCV_InInt::update tclvar=a cloc=") +
                       loc + "\nTCV_InInt::update val=6 cloc=" + loc + "\n";
  const struct {
    int level;
    const char* script;
    std::string written;
  } cases[] = {
      {3, "p nb_ins", ""},
      {4, "p nb_ins", "RPExeItem_callback: p nb_ins\n"},
      {4, "catch {p add_in b int}",
       "RPExeItem_callback: p add_in b int\nRPExeItem::add_in(b,int) in_tab_cpt==1\n"},
      {4, "p step", update},
      {1, "proc p {} {}", "delete of : p\n"},
  };
  for (const auto& c : cases) {
    VERBOSE = c.level;
    testing::internal::CaptureStderr();
    eval(c.script);
    // Lowered again at once, so that the level does not carry over into later tests.
    VERBOSE = 0;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.script;
  }
  EXPECT_TRUE(fake_destroyed);
}

}  // namespace
