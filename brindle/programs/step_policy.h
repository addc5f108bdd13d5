// The run-time error policy of one program and the step that applies it.
//
// A step of an ec program can fail in its outputs (nil, division by zero),
// its assertions (nil, division by zero, false) and its clocks (a clock that
// takes on nil); a compiled program (DRO) has a single failure, a step that
// returns non-zero. The policy says what a failure does:
//   dialog    ask, failure by failure, whether to abort the step (the
//             simulator's dialogs: the caller supplies the asking)
//   abort     abort the step: no output is written, the memories stay
//   continue  commit the step anyway, outputs and memories
//   error     abort the step, and fail it with a message that names the
//             program, the step and every failure with its kind
// A nil clock fails the step under every policy (the step is undone). An
// input value that cannot be converted keeps the input's previous value;
// under `error` it fails the step before it runs.
//
// Failures are kept as RunError records whose text form is the list a Tcl
// script reads in errorCode: {output count nil} {assertion 2 false}
// {input x badinput} {clock c nilclock} {step failed}. Assertions are
// numbered from 1.
//
// No Tcl here: the Tcl object command, a test or a fuzz target drives a
// program with the same StepPolicy.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "programs/rpexe_virtual.h"

// ORDER ON_ERROR: the names below follow the enumeration.
enum OnError { ON_ERROR_DIALOG, ON_ERROR_ABORT, ON_ERROR_CONTINUE, ON_ERROR_ERROR, NB_ON_ERROR };
extern const char* const ON_ERROR_NAMES[NB_ON_ERROR];
// The policy named word, or -1.
int on_error_of(const char* word);

// One failure of a step: what failed ("output", "assertion", "input",
// "clock", "step"), its name (empty for a failed DRO step) and its kind
// ("nil", "divbyzero", "false", "badinput", "nilclock", "failed").
struct RunError {
  std::string what;
  std::string name;
  std::string kind;
};

// How a step ended.
enum StepEnd {
  STEP_DONE,     // committed: the caller writes the outputs
  STEP_ABORTED,  // aborted by the policy or the dialog: "step aborted"
  STEP_FAILED,   // failed with message(): the error policy, a nil clock
};

class StepPolicy {
 public:
  OnError policy = ON_ERROR_DIALOG;
  // Under `dialog`, asked for each failure of an ec step in turn with the
  // dialog's text ("1th assert raised false"): true aborts the step. For a
  // failed DRO step, told "step aborted" (the step is aborted whatever the
  // answer). Unset: the step is aborted without asking.
  std::function<bool(const char* text, bool can_continue)> ask;

  explicit StepPolicy(RPExe* program) : program(program) {}

  // Runs one step of the program under the policy. The caller has written
  // the inputs; bad_inputs names those whose value could not be converted.
  StepEnd step(const std::vector<std::string>& bad_inputs = {});
  // Forgets the steps done (after the program's reset_history).
  void reset();

  // The last step's failures, in the order: inputs, outputs, assertions (or
  // the nil clock, or the failed DRO step).
  const std::vector<RunError>& errors() const { return failures; }
  // The number of the last step run (its number again if it was aborted or
  // failed: only committed steps count).
  int step_number() const { return last_number; }
  // The message of a STEP_FAILED step: "step 3 of counter aborted: output
  // count nil, assertion 2 false".
  const std::string& message() const { return failure_message; }

 private:
  RPExe* program;
  int steps_done = 0;
  int last_number = 0;
  std::vector<RunError> failures;
  std::string failure_message;

  StepEnd detailed_step();
  StepEnd basic_step();
  void collect_failures();
  bool asks_abort();
  StepEnd fail(const std::string& why);
  StepEnd stopped(const StepFault& fault);
};
