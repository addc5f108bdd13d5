// RPExe: the reactive program interface through which the simulator drives
// every loaded program, compiled (DRO) or ec-backed. A program has numbered
// inputs and outputs, each with an identifier, a type name and a location
// (the address of the cell holding its current value). The host writes the
// inputs at their locations, runs a step and reads the outputs back.
//
// Operations an implementation does not provide are fatal with the texts
// below, through the process-wide fatal handler (errors.h).
#pragma once

#include <string>
#include <vector>

struct HeldPort;  // network/net_hold.h

// Status of an output, assertion or local after a step.
enum RPStatus {
  RP_OK = 0,      // valid value (assertion: valid and true)
  RP_ABSENT = 1,  // clock false, or a local without item
  RP_NIL = 2,
  RP_DIVBYZERO = 3,
  RP_FALSE = 4,   // a false assertion
  RP_UNUSED = 5,  // inspection only: a declared local that nothing needs (no item)
};

// What stopped the last step beyond what the status codes tell
// (RPExe::step_fault).
struct StepFault {
  std::string text;   // "clock takes on nil"
  std::string clock;  // the variable of a nil clock; empty when unknown
  bool nil_clock = false;  // the step stopped on a nil clock
};

// What the inspection of a declared local finds (RPExe::declared_local).
struct LocalState {
  const char* ident;
  const char* type;
  void* loc;   // null when the local has no value cell
  int status;  // an RPStatus
};

class RPExe {
 public:
  virtual ~RPExe();
  virtual const char* name();
  virtual int nb_inputs();
  virtual const char* input_ident(int i);
  virtual const char* input_type(int i);
  virtual int nb_outputs();
  virtual const char* output_ident(int i);
  virtual const char* output_type(int i);
  virtual void* input_loc(int i);
  virtual void* output_loc(int i);
  virtual int step();  // 0: correct reaction
  virtual int output_status(int i);
  virtual int reset_history();
  virtual int nb_assertions();
  virtual int assert_status(int i);
  virtual int nb_locals();
  virtual const char* local_ident(int i);
  virtual const char* local_type(int i);
  virtual void* local_loc(int i);
  virtual int local_status(int i);
  // Detailed step: init_step, eval_outputs (number of failures), inspect the
  // statuses, then end_step to commit or nothing to discard.
  virtual int allows_eval_outputs();
  virtual int eval_outputs();
  virtual void init_step();
  virtual void end_step();
  // Undoes a detailed step begun by init_step and not ended: the next step
  // has the same number again and starts from the same memories. The base
  // has nothing to undo.
  virtual void abort_step();
  // Why the last step was stopped beyond what the status codes tell (for
  // an ec program, a clock that takes on nil), or null. Such a step is
  // already undone. The base never has one.
  virtual const StepFault* step_fault();
  // Inspection of every local the program declares, in declaration order,
  // even those the interface leaves out; the base answers from the
  // interface's locals.
  virtual int nb_declared_locals();
  // The ports a loader held (network/net_hold.h), or null: the base holds
  // none.
  virtual const std::vector<HeldPort>* held_ports();
  virtual LocalState declared_local(int k);

  // Writes text (no line end added) and ends the process with status 1.
  [[noreturn]] static void Error(const char* text);
};
