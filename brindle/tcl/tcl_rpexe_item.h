// RPExeItem: one simulation object, bound to its own Tcl command. Through the
// command a script inspects the program's interface, connects each input and
// output (by position) to a global Tcl variable, steps and resets it. It
// drives any program through the RPExe interface only.
//
// A step follows the object's run-time error policy (programs/step_policy.h):
// the dialogs by default, or abort, continue, error without any dialog.
// After a step the state is there as values: `statuses`, `locals` and
// `errors` answer without printing anything.
//
// `trace` records every committed step to a file (programs/trace_recorder.h)
// and `replay` drives the inputs from a CSV scenario (tcl_rpexe_trace.cc).
//
// Lifetime: the object owns its program and connectors. Deleting the command
// releases them, but only once a step of the object that is waiting in a
// dialog has returned (Tcl_Preserve around the step). While such a step
// waits, or a variable trace or a timer runs inside a step, a nested step,
// reset or replay of the same object is refused.
#pragma once

#include <tcl.h>

#include <memory>
#include <string>
#include <vector>

#include "programs/rpexe_virtual.h"
#include "programs/step_policy.h"
#include "programs/trace_recorder.h"
#include "support/scenario.h"
#include "tcl/tcl_rpexe_var.h"

class RPExeMng;
struct Observe;
struct Side;

class RPExeItem {
 public:
  TCV** in_tab = nullptr;
  int in_tab_cpt = 0;
  TCV** out_tab = nullptr;
  int out_tab_cpt = 0;
  int unconnected = -1;
  Tcl_Command command = nullptr;
  RPExeMng* mng;
  RPExe* program = nullptr;
  int in_step = 0;                       // a step is running (possibly in a dialog)
  std::string deleted_name;              // the command's last name, once it is deleted
  std::unique_ptr<StepPolicy> steps;     // made by init_tabs
  std::unique_ptr<TraceRecorder> trace;  // while a trace is on
  std::string trace_failure;             // the trace file a step could not write

  explicit RPExeItem(RPExeMng* mng);
  ~RPExeItem();
  RPExeItem(const RPExeItem&) = delete;
  RPExeItem& operator=(const RPExeItem&) = delete;

  void init_tabs();
  // Loading steps: 0 on success, otherwise TCL_ERROR with the result set.
  int load_dro(const char* path);
  int load_ec(const char* path, bool hold = false, const Observe* observe = nullptr);

  const char* command_name();
  // Sets the two-line object error ("=> " then fmt) and returns TCL_ERROR.
  int call_error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  int add_in(const char* var, const char* type);
  int add_out(const char* var, const char* type);
  // Queries of the interface; each sets the result or the object error.
  // op is the operation word, params its parameters.
  int name(const char* op, int nparams);
  int nb_elts(const char* op, int nparams);                            // nb_ins, nb_outs
  int var_info(const char* op, int nparams, Tcl_Obj* const params[]);  // in_/out_ name, type
  void dump();
  void print_profile();
  int do_step();
  int do_reset();
  // on_error ?policy?, statuses, locals, errors, connect ?prefix?
  int on_error(int nparams, Tcl_Obj* const params[]);
  int statuses();
  int locals();
  int held();
  int errors();
  int connect_all(const char* prefix);
  // trace start|stop|convert ..., replay <file.csv> ?-steps <n>? ?-missing ...?
  int trace_op(int nparams, Tcl_Obj* const params[]);
  int replay(int nparams, Tcl_Obj* const params[]);
  // check -property {names} ?options?: the property search (tcl_check.cc).
  int check(int nparams, Tcl_Obj* const params[]);
  // Stops the trace, if one is on: the files complete; "" or its first
  // write error, as 'writing "FILE" failed: REASON'.
  std::string stop_trace();
  // After a committed step: TCL_ERROR with errorCode TESSARY TRACE FILE
  // REASON, the trace stopped, when the step's row could not be written;
  // TCL_OK otherwise.
  int trace_written(const std::string& prefix);

 private:
  int connect(Side& side, const char* var, const char* type);
  int nb_ins();
  int nb_outs();
  // An output of the last committed step that could not be written.
  struct Unwritten {
    std::string output, var, reason;
  };
  std::unique_ptr<Unwritten> unwritten;
  void write_outputs();
  // The error of a committed step whose output could not be written:
  // "step 4 of p: output y not written to ::a::y: <reason> (the step has
  // happened)" after prefix, errorCode TESSARY OUTPUT <step> <output> <reason>.
  int output_failed(const std::string& prefix);
  // Why var cannot take a connector (Tcl's own globals, arrays), or null.
  const char* refusal(const std::string& var);
  std::vector<std::string> update_inputs(const std::vector<bool>& bad);
  Tcl_Obj* error_list();
  // One step, for step and replay: the connected inputs are read (bad marks
  // by index those already known not to convert; empty, none), the step runs
  // under the policy, a committed one is recorded and written to the
  // connected outputs.
  StepEnd run_step(const std::vector<bool>& bad);
  // The error of a failed step: its message after prefix, and errorCode
  // TESSARY RUNTIME <step> {<failures>}.
  int step_failed(const std::string& prefix);
  // reset_history, the step count, and the trace's marker.
  void reset_program();
  // An input connector of input i's own type on no variable, to store
  // values directly; null for an abstract type.
  TCV* direct_input(int i);
  int trace_start(int nparams, Tcl_Obj* const params[]);
  int trace_convert(int nparams, Tcl_Obj* const params[]);
  int replay_rows(ScenarioReader& reader, const std::vector<TraceVar>& columns,
                  std::vector<std::unique_ptr<TCV>>& direct, Tcl_WideInt limit);
  // The object error "replay: <message>" with errorCode TESSARY SCENARIO ...
  int scenario_failed(const ScenarioError& e);
  // TCL_ERROR with errorCode TESSARY SIGNAL <name> when a signal came since
  // the last step (the message after prefix); 0 otherwise.
  int signal_pending(const std::string& prefix);
};

int RPExeItem_callback(ClientData item, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
void RPExeItem_delete(ClientData item);
