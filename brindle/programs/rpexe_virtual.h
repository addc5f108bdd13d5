// RPExe: the reactive program interface through which the simulator drives
// every loaded program, compiled (DRO) or ec-backed. A program has numbered
// inputs and outputs, each with an identifier, a type name and a location
// (the address of the cell holding its current value). The host writes the
// inputs at their locations, runs a step and reads the outputs back.
//
// Operations an implementation does not provide are fatal with the texts
// below, through the process-wide fatal handler (errors.h).
#pragma once

// Status of an output, assertion or local after a step.
enum RPStatus {
  RP_OK = 0,      // valid value (assertion: valid and true)
  RP_ABSENT = 1,  // clock false, or a local without item
  RP_NIL = 2,
  RP_DIVBYZERO = 3,
  RP_FALSE = 4,  // a false assertion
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

  // Writes text (no line end added) and ends the process with status 1.
  [[noreturn]] static void Error(const char* text);
};
