// Base behaviour of the reactive program interface: counts of optional
// parts are zero, and everything an implementation must provide is fatal.
#include "programs/rpexe_virtual.h"

#include "support/errors.h"

// Defaults that let an implementation override just what it supports: nb_assertions() returning 0
// keeps StepPolicy's loops away from the fatal assert_status(), and allows_eval_outputs()
// returning 0 sends it to step() instead of the init_step(), eval_outputs(), end_step() sequence.
static const char ONLY_VIRTUAL[] = "RPExe only virtual";

// The header declares this noreturn, which is why the value-returning stubs below need no return
// statement; fatal() must not come back.
void RPExe::Error(const char* text) { fatal(text, 1); }

RPExe::~RPExe() {}
const char* RPExe::name() { Error(ONLY_VIRTUAL); }
int RPExe::nb_inputs() { Error(ONLY_VIRTUAL); }
const char* RPExe::input_ident(int) { Error(ONLY_VIRTUAL); }
const char* RPExe::input_type(int) { Error(ONLY_VIRTUAL); }
int RPExe::nb_outputs() { Error(ONLY_VIRTUAL); }
const char* RPExe::output_ident(int) { Error(ONLY_VIRTUAL); }
const char* RPExe::output_type(int) { Error(ONLY_VIRTUAL); }
void* RPExe::input_loc(int) { Error(ONLY_VIRTUAL); }
void* RPExe::output_loc(int) { Error(ONLY_VIRTUAL); }
int RPExe::step() { Error(ONLY_VIRTUAL); }
int RPExe::output_status(int) { Error(ONLY_VIRTUAL); }
int RPExe::reset_history() { Error(ONLY_VIRTUAL); }
int RPExe::nb_assertions() { return 0; }
int RPExe::assert_status(int) { Error(ONLY_VIRTUAL); }
int RPExe::nb_locals() { return 0; }
const char* RPExe::local_ident(int) { return nullptr; }
const char* RPExe::local_type(int) { return nullptr; }
void* RPExe::local_loc(int) { return nullptr; }
int RPExe::local_status(int) { return RP_NIL; }
int RPExe::allows_eval_outputs() { return 0; }
int RPExe::eval_outputs() { Error(ONLY_VIRTUAL); }
void RPExe::init_step() { Error("RPExe::init_step() not available for this instance"); }
void RPExe::end_step() { Error("RPExe::end_step() not available for this instance"); }
void RPExe::abort_step() {}
const StepFault* RPExe::step_fault() { return nullptr; }
int RPExe::nb_declared_locals() { return nb_locals(); }
const std::vector<HeldPort>* RPExe::held_ports() { return nullptr; }
// These calls dispatch virtually, so overriding the local_* methods is enough while k counts the
// same locals as nb_locals(). An implementation with a different numbering must override this
// together with nb_declared_locals().
LocalState RPExe::declared_local(int k) {
  return {local_ident(k), local_type(k), local_loc(k), local_status(k)};
}
