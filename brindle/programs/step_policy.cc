// The run-time error policy and the step that applies it (see step_policy.h).
#include "programs/step_policy.h"

#include <cstdio>
#include <cstring>

const char* const ON_ERROR_NAMES[NB_ON_ERROR] = {"dialog", "abort", "continue", "error"};

int on_error_of(const char* word) {
  for (int p = 0; p < NB_ON_ERROR; p++)
    if (strcmp(word, ON_ERROR_NAMES[p]) == 0) return p;
  return -1;
}

// The kind of a failing status code, or null for a good one.
static const char* kind_of(int code) {
  switch (code) {
    case RP_NIL: return "nil";
    case RP_DIVBYZERO: return "divbyzero";
    case RP_FALSE: return "false";
    default: return nullptr;
  }
}

StepEnd StepPolicy::step(const std::vector<std::string>& bad_inputs) {
  failures.clear();
  failure_message.clear();
  last_number = steps_done + 1;
  if (policy == ON_ERROR_ERROR && !bad_inputs.empty()) {
    for (const std::string& input : bad_inputs) failures.push_back({"input", input, "badinput"});
    return fail("");
  }
  return program->allows_eval_outputs() ? detailed_step() : basic_step();
}

void StepPolicy::reset() {
  steps_done = last_number = 0;
  failures.clear();
  failure_message.clear();
}

// Outputs, then assertions (numbered from 1), with a failing status.
void StepPolicy::collect_failures() {
  for (int j = 0; j < program->nb_outputs(); j++)
    if (const char* kind = kind_of(program->output_status(j)))
      failures.push_back({"output", program->output_ident(j), kind});
  for (int i = 0; i < program->nb_assertions(); i++)
    if (const char* kind = kind_of(program->assert_status(i)))
      failures.push_back({"assertion", std::to_string(i + 1), kind});
}

// The dialogs, assertions first and then outputs, until one is answered
// "abort step".
bool StepPolicy::asks_abort() {
  char text[128];
  for (int i = 0; i < program->nb_assertions(); i++) {
    const char* kind = kind_of(program->assert_status(i));
    if (!kind) continue;
    snprintf(text, sizeof text, "%dth assert raised %s", i + 1, kind);
    if (!ask || ask(text, true)) return true;
  }
  for (int j = 0; j < program->nb_outputs(); j++) {
    const char* kind = kind_of(program->output_status(j));
    if (!kind) continue;
    snprintf(text, sizeof text, "%dth output raised %s", j + 1, kind);
    if (!ask || ask(text, true)) return true;
  }
  return false;
}

// A step stopped by a fault of the program (already undone): a nil clock.
StepEnd StepPolicy::stopped(const StepFault& fault) {
  failures.assign(1, fault.nil_clock ? RunError{"clock", fault.clock, "nilclock"}
                                      : RunError{"step", "", "failed"});
  return fail(fault.text + (fault.clock.empty() ? "" : " (clock '" + fault.clock + "')"));
}

StepEnd StepPolicy::detailed_step() {
  program->init_step();
  program->eval_outputs();
  if (const StepFault* fault = program->step_fault()) return stopped(*fault);
  collect_failures();
  bool abort = policy == ON_ERROR_DIALOG     ? asks_abort()
               : policy == ON_ERROR_CONTINUE ? false
                                             : !failures.empty();
  if (abort) {
    program->abort_step();
    return policy == ON_ERROR_ERROR ? fail("") : STEP_ABORTED;
  }
  program->end_step();
  if (const StepFault* fault = program->step_fault()) return stopped(*fault);
  steps_done++;
  return STEP_DONE;
}

// A compiled program has a single failure; what it did to its own state
// cannot be undone.
StepEnd StepPolicy::basic_step() {
  if (program->step() == 0) {
    steps_done++;
    return STEP_DONE;
  }
  failures.push_back({"step", "", "failed"});
  switch (policy) {
    case ON_ERROR_DIALOG:
      if (ask) ask("step aborted", false);
      return STEP_ABORTED;
    case ON_ERROR_ABORT: return STEP_ABORTED;
    case ON_ERROR_CONTINUE: steps_done++; return STEP_DONE;
    default: return fail("");
  }
}

// "step 3 of counter aborted: " and why, or the failures one by one.
StepEnd StepPolicy::fail(const std::string& why) {
  failure_message = "step " + std::to_string(last_number) + " of " + program->name() + " aborted: ";
  if (!why.empty()) {
    failure_message += why;
    return STEP_FAILED;
  }
  for (size_t k = 0; k < failures.size(); k++) {
    const RunError& f = failures[k];
    if (k > 0) failure_message += ", ";
    failure_message += f.what + (f.name.empty() ? "" : " " + f.name) + " " + f.kind;
  }
  return STEP_FAILED;
}
