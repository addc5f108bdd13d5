// The simulation object command: the operation table and each operation,
// the connections (one by one, or all by name), the step under the object's
// run-time error policy, and the state after a step as Tcl values.
#include "tcl/tcl_rpexe_item.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "network/net_hold.h"
#include "programs/droload.h"
#include "support/errors.h"
#include "tcl/tcl_rpexe_mng.h"
#include "tcl/tcl_signal.h"

static const char NOT_CONNECTED[] = " inputs/outputs not properly connected";
static const char ABORT[] = "abort step";
static const char CONTINUE[] = "continue step";
// Names of the RP status codes, as statuses and locals give them.
static const char* const STATUS_NAMES[] = {"valid",     "absent", "nil",
                                           "divbyzero", "false",  "unused"};

RPExeItem::RPExeItem(RPExeMng* m) : mng(m) {}

static int text_result(Tcl_Interp* interp, const char* text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text ? text : "", -1));
  return TCL_OK;
}

RPExeItem::~RPExeItem() {
  std::string failure = stop_trace();  // the file complete
  if (!failure.empty()) fprintf(stderr, "trace: %s\n", failure.c_str());
  for (int i = 0; in_tab && i < nb_ins(); i++) delete in_tab[i];
  for (int i = 0; out_tab && i < nb_outs(); i++) delete out_tab[i];
  delete[] in_tab;
  delete[] out_tab;
  delete program;
}

// Counts as the tables were sized: a descriptor's negative count is none.
int RPExeItem::nb_ins() {
  int n = program ? program->nb_inputs() : 0;
  return n > 0 ? n : 0;
}

int RPExeItem::nb_outs() {
  int n = program ? program->nb_outputs() : 0;
  return n > 0 ? n : 0;
}

void RPExeItem::init_tabs() {
  in_tab = new TCV*[nb_ins()]();
  in_tab_cpt = 0;
  out_tab = new TCV*[nb_outs()]();
  out_tab_cpt = 0;
  unconnected = nb_ins() + nb_outs();
  steps.reset(new StepPolicy(program));
  // The dialog policy's question: the two-button dialog, or for a failed
  // DRO step the one-button one.
  steps->ask = [this](const char* text, bool can_continue) {
    if (!can_continue) {
      mng->dialog("RUN TIME ERROR", text, 1, "CLOSE");
      return true;
    }
    return strcmp(mng->dialog("RUN TIME ERROR", text, 2, ABORT, CONTINUE), ABORT) == 0;
  };
}

// The loader's text is the result; its fatal errors, if any, are caught.
int RPExeItem::load_dro(const char* path) {
  DROLoad* dro = new DROLoad();
  program = dro;
  const char* error;
  try {
    FatalScope scope(FatalScope::PRINT);
    error = dro->load(path);
  } catch (const FatalError& e) {
    return mng->load_error("can't load DRO file", e.detail);
  }
  if (!error) return 0;
  std::string detail = error;
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  return mng->load_error(error, detail);
}

const char* RPExeItem::command_name() {
  if (!command) return deleted_name.c_str();
  return Tcl_GetCommandName(mng->interp, command);
}

int RPExeItem::call_error(const char* fmt, ...) {
  char buffer[1024];
  int n = snprintf(buffer, sizeof buffer, "RPExeMng: bad `%s' call\n=> ", command_name());
  if (n >= 0 && n < (int)sizeof buffer) {
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer + n, sizeof buffer - n, fmt, args);
    va_end(args);
  }
  Tcl_SetObjResult(mng->interp, Tcl_NewStringObj(buffer, -1));
  return TCL_ERROR;
}

// --- Connections ----------------------------------------------------------

// 0 when a variable the user calls user_type may connect to one the program
// calls program_type.
static int type_incompat(const char* user_type, const char* program_type) {
  if (strcmp(user_type, program_type) == 0) return 0;
  if (strcmp(user_type, "real") == 0 &&
      (strcmp(program_type, "double") == 0 || strcmp(program_type, "float") == 0))
    return 0;
  if (strcmp(user_type, "double") == 0 && strcmp(program_type, "real") == 0) return 0;
  return 1;
}

static bool is_real(const char* type) { return !strcmp(type, "real") || !strcmp(type, "double"); }

// The connector for the user's type name; a real stored by the program as
// a 32-bit float gets a float connector. Null for no connector type.
static TCV* new_input(const char* type, const char* program_type, void* loc, const char* var) {
  if (!strcmp(type, "bool")) return new TCV_InBool(loc, var);
  if (!strcmp(type, "int")) return new TCV_InInt(loc, var);
  if (is_real(type) && !strcmp(program_type, "float")) return new TCV_InFloat(loc, var);
  if (is_real(type)) return new TCV_InDouble(loc, var);
  return nullptr;
}

static TCV* new_output(const char* type, const char* program_type, void* loc, const char* var) {
  if (!strcmp(type, "bool") || !strcmp(type, "int")) return new TCV_OutInt(loc, var);
  if (is_real(type) && !strcmp(program_type, "float")) return new TCV_OutFloat(loc, var);
  if (is_real(type)) return new TCV_OutDouble(loc, var);
  return nullptr;
}

// One direction of the connections, for connect().
struct Side {
  const char* word;  // "input" or "output"
  TCV** tab;
  int& cpt;
  int count;
  const char* (RPExe::*type)(int);
  void* (RPExe::*loc)(int);
  TCV* (*make)(const char*, const char*, void*, const char*);
};

// Tcl's own globals, which a connector must not overwrite.
static bool is_tcl_global(const std::string& name) {
  for (const char* own : {"env", "argc", "argv", "argv0", "errorCode", "errorInfo"})
    if (name == own) return true;
  for (const char* prefix : {"tcl_", "tk_", "auto_"})
    if (name.compare(0, strlen(prefix), prefix) == 0) return true;
  return false;
}

// True when var names one of Tcl's own globals however it is written: Tcl
// reads a leading run of two colons or more as the global namespace
// ("::argv", "::::argv"), and "env(HOME)" is an element of one.
static bool names_tcl_global(const std::string& var) {
  size_t colons = var.find_first_not_of(':');
  std::string name = colons >= 2 && colons != std::string::npos ? var.substr(colons) : var;
  size_t open = name.find('(');
  if (open != std::string::npos && name.back() == ')') name.resize(open);
  return name.find("::") == std::string::npos && is_tcl_global(name);
}

// True when var is an array now (the array as a whole: an element is a
// plain variable). The result is left empty.
static bool is_array(Tcl_Interp* interp, const std::string& var) {
  Tcl_Obj* words[] = {Tcl_NewStringObj("::array", -1), Tcl_NewStringObj("exists", -1),
                      Tcl_NewStringObj(var.data(), static_cast<int>(var.size()))};
  for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
  int exists = 0;
  if (Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL) == TCL_OK)
    Tcl_GetBooleanFromObj(nullptr, Tcl_GetObjResult(interp), &exists);
  for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
  Tcl_ResetResult(interp);
  return exists != 0;
}

// Why var cannot take a connector, or null. A variable in a namespace that
// does not exist yet is accepted: the script may create it before a step,
// and a step that cannot write it fails then.
const char* RPExeItem::refusal(const std::string& var) {
  if (names_tcl_global(var)) return "Tcl's own variable";
  if (is_array(mng->interp, var)) return "an array";
  return nullptr;
}

// Connects the next variable of side to var, checking the type first.
int RPExeItem::connect(Side& side, const char* var, const char* type) {
  if (side.cpt >= side.count) return call_error("too much %ss declared", side.word);
  if (const char* why = refusal(var))
    return call_error("add_%s: '%s' is %s", side.word[0] == 'i' ? "in" : "out", var, why);
  const char* program_type = (program->*side.type)(side.cpt);
  if (type_incompat(type, program_type))
    return call_error("bad data type '%s' for %s %d, '%s' expected", type, side.word, side.cpt,
                      program_type);
  TCV* c = side.make(type, program_type, (program->*side.loc)(side.cpt), var);
  if (!c) return call_error("unexpected type '%s' for %s %d", type, side.word, side.cpt);
  side.tab[side.cpt++] = c;
  unconnected--;
  return TCL_OK;
}

int RPExeItem::add_in(const char* var, const char* type) {
  Verbose(4, "RPExeItem::add_in(%s,%s) in_tab_cpt==%d\n", var, type, in_tab_cpt);
  Side side{"input",           in_tab,   in_tab_cpt, nb_ins(), &RPExe::input_type,
            &RPExe::input_loc, new_input};
  return connect(side, var, type);
}

int RPExeItem::add_out(const char* var, const char* type) {
  Verbose(4, "RPExeItem::add_out(%s,%s) out_tab_cpt==%d\n", var, type, out_tab_cpt);
  Side side{"output",           out_tab,   out_tab_cpt, nb_outs(), &RPExe::output_type,
            &RPExe::output_loc, new_output};
  return connect(side, var, type);
}

// The connector type for a program's type name; null for an abstract type.
static const char* connector_type(const char* program_type) {
  if (!strcmp(program_type, "bool") || !strcmp(program_type, "int")) return program_type;
  if (is_real(program_type) || !strcmp(program_type, "float")) return "real";
  return nullptr;
}

TCV* RPExeItem::direct_input(int i) {
  const char* program_type = program->input_type(i);
  const char* type = connector_type(program_type);
  return type ? new_input(type, program_type, program->input_loc(i), "") : nullptr;
}

// Connects every input and output to the global variable prefix + its name,
// once every port has been checked: none is connected if one cannot be.
int RPExeItem::connect_all(const char* prefix) {
  struct Port {
    bool input;
    const char* ident;
    std::string var;
    const char* type;
  };
  std::vector<Port> ports;
  for (int k = 0; k < nb_ins() + nb_outs(); k++) {
    bool input = k < nb_ins();
    int i = input ? k : k - nb_ins();
    const char* word = input ? "input" : "output";
    const char* ident = input ? program->input_ident(i) : program->output_ident(i);
    const char* program_type = input ? program->input_type(i) : program->output_type(i);
    Port port{input, ident, std::string(prefix) + ident, connector_type(program_type)};
    if (input ? in_tab[i] : out_tab[i])
      return call_error("connect: %s '%s' is already connected", word, ident);
    if (!port.type)
      return call_error("connect: %s '%s' is of the abstract type '%s'", word, ident, program_type);
    if (names_tcl_global(port.var))
      return call_error("connect: %s '%s' would overwrite Tcl's own variable '%s'", word, ident,
                        port.var.c_str());
    if (is_array(mng->interp, port.var))
      return call_error("connect: %s '%s' would use the array '%s'", word, ident, port.var.c_str());
    for (const Port& p : ports)
      if (p.var == port.var)
        return call_error("connect: %s '%s' and %s '%s' would share the variable '%s'",
                          p.input ? "input" : "output", p.ident, word, ident, port.var.c_str());
    ports.push_back(port);
  }
  for (const Port& p : ports) {
    int code = p.input ? add_in(p.var.c_str(), p.type) : add_out(p.var.c_str(), p.type);
    if (code != TCL_OK) return code;
  }
  Tcl_ResetResult(mng->interp);
  return TCL_OK;
}

// --- Listings ---------------------------------------------------------------

static void dump_tab(const char* tab_name, TCV** tab, int n) {
  if (!tab) {
    printf("  %s=NULL\n", tab_name);
    return;
  }
  for (int i = 0; i < n; i++) {
    if (!tab[i])
      printf("  %s[%d]=NULL\n", tab_name, i);
    else
      printf("  %s[%d]: tclvar=%s cloc=%lX value=%s\n", tab_name, i, tab[i]->tclvar,
             (unsigned long)tab[i]->cloc, tab[i]->value_text());
  }
}

void RPExeItem::dump() {
  printf("RPExeItem::dump\n");
  dump_tab("in_tab", in_tab, nb_ins());
  dump_tab("out_tab", out_tab, nb_outs());
  fflush(stdout);
}

void RPExeItem::print_profile() {
  printf("{");
  for (int i = 0; i < nb_ins(); i++)
    printf(" {%s %s} ", program->input_ident(i), program->input_type(i));
  printf("} {");
  for (int i = 0; i < nb_outs(); i++)
    printf(" {%s %s} ", program->output_ident(i), program->output_type(i));
  printf("}\n");
  fflush(stdout);
}

// --- Steps ------------------------------------------------------------------

// Writes every connected output; the first that cannot be written is kept
// in unwritten with Tcl's reason ("variable is array", "parent namespace
// doesn't exist", a write trace's error), told without Tcl's own
// "can't set "<name>": " before it.
void RPExeItem::write_outputs() {
  unwritten.reset();
  for (int j = 0; j < nb_outs(); j++) {
    if (!out_tab[j] || out_tab[j]->update(mng->interp) == 0 || unwritten) continue;
    std::string reason = Tcl_GetStringResult(mng->interp);
    std::string tcl_prefix = std::string("can't set \"") + out_tab[j]->tclvar + "\": ";
    if (reason.compare(0, tcl_prefix.size(), tcl_prefix) == 0) reason.erase(0, tcl_prefix.size());
    unwritten.reset(new Unwritten{program->output_ident(j), out_tab[j]->tclvar, reason});
  }
  Tcl_ResetResult(mng->interp);
}

// A variable that is missing or does not convert leaves its input unchanged;
// the names of those that do not convert, and of those marked in bad (empty:
// none marked), are returned for the policy, in input order. A step where
// all is well allocates nothing here.
std::vector<std::string> RPExeItem::update_inputs(const std::vector<bool>& bad) {
  std::vector<std::string> names;
  int n = nb_ins();
  for (int i = 0; i < n; i++) {
    bool failed = in_tab[i] && in_tab[i]->update(mng->interp) == TCV::BAD_VALUE;
    if (failed || (i < (int)bad.size() && bad[i])) names.push_back(program->input_ident(i));
  }
  Tcl_ResetResult(mng->interp);  // a conversion leaves its message there
  return names;
}

// The last step's failures as a list of lists: {output count nil} ...
Tcl_Obj* RPExeItem::error_list() {
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const RunError& e : steps->errors()) {
    Tcl_Obj* item = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, item, Tcl_NewStringObj(e.what.c_str(), -1));
    if (!e.name.empty())
      Tcl_ListObjAppendElement(nullptr, item, Tcl_NewStringObj(e.name.c_str(), -1));
    Tcl_ListObjAppendElement(nullptr, item, Tcl_NewStringObj(e.kind.c_str(), -1));
    Tcl_ListObjAppendElement(nullptr, list, item);
  }
  return list;
}

// The trace records the step before the output variables are written: a
// trace on one of them may stop the trace.
StepEnd RPExeItem::run_step(const std::vector<bool>& bad) {
  struct InStep {
    int& flag;
    explicit InStep(int& f) : flag(f) { flag = 1; }
    ~InStep() { flag = 0; }
  } guard(in_step);
  StepEnd end = steps->step(update_inputs(bad));
  if (end != STEP_DONE) return end;
  if (trace && !trace->record(steps->step_number())) trace_failure = trace->failed();
  write_outputs();
  return end;
}

int RPExeItem::signal_pending(const std::string& prefix) {
  const char* name = signal_taken();
  if (!name) return 0;
  call_error("%sstopped by the signal SIG%s", prefix.c_str(), name);
  Tcl_Obj* code[] = {Tcl_NewStringObj("TESSARY", -1), Tcl_NewStringObj("SIGNAL", -1),
                     Tcl_NewStringObj(name, -1)};
  Tcl_SetObjErrorCode(mng->interp, Tcl_NewListObj(3, code));
  return TCL_ERROR;
}

int RPExeItem::output_failed(const std::string& prefix) {
  const Unwritten& u = *unwritten;
  call_error("%sstep %d of %s: output %s not written to %s: %s (the step has happened)",
             prefix.c_str(), steps->step_number(), program->name(), u.output.c_str(),
             u.var.c_str(), u.reason.c_str());
  Tcl_Obj* code[] = {Tcl_NewStringObj("TESSARY", -1), Tcl_NewStringObj("OUTPUT", -1),
                     Tcl_NewIntObj(steps->step_number()), Tcl_NewStringObj(u.output.c_str(), -1),
                     Tcl_NewStringObj(u.reason.c_str(), -1)};
  Tcl_SetObjErrorCode(mng->interp, Tcl_NewListObj(5, code));
  return TCL_ERROR;
}

int RPExeItem::step_failed(const std::string& prefix) {
  call_error("%s%s", prefix.c_str(), steps->message().c_str());
  Tcl_Obj* code[] = {Tcl_NewStringObj("TESSARY", -1), Tcl_NewStringObj("RUNTIME", -1),
                     Tcl_NewIntObj(steps->step_number()), error_list()};
  Tcl_SetObjErrorCode(mng->interp, Tcl_NewListObj(4, code));
  return TCL_ERROR;
}

// Inputs, the step under the policy, then outputs when it was committed.
int RPExeItem::do_step() {
  if (unconnected != 0) return call_error(NOT_CONNECTED);
  if (int code = signal_pending("")) return code;
  StepEnd end = run_step({});
  if (end == STEP_DONE) return unwritten ? output_failed("") : trace_written("");
  if (end == STEP_ABORTED) return call_error("step aborted");
  return step_failed("");
}

void RPExeItem::reset_program() {
  program->reset_history();
  steps->reset();
  if (trace) trace->reset();
}

int RPExeItem::do_reset() {
  if (unconnected != 0) return call_error(NOT_CONNECTED);
  reset_program();
  return TCL_OK;
}

// --- Policy and state after a step -------------------------------------------

int RPExeItem::on_error(int nparams, Tcl_Obj* const params[]) {
  if (nparams > 1) return call_error("arguments expected: on_error ?dialog|abort|continue|error?");
  if (nparams == 0) return text_result(mng->interp, ON_ERROR_NAMES[steps->policy]);
  const char* word = Tcl_GetString(params[0]);
  int policy = on_error_of(word);
  if (policy < 0)
    return call_error("bad policy '%s': dialog, abort, continue or error expected", word);
  steps->policy = static_cast<OnError>(policy);
  Tcl_ResetResult(mng->interp);
  return TCL_OK;
}

static const char* status_name(int code) {
  return code >= 0 && code <= RP_UNUSED ? STATUS_NAMES[code] : "?";
}

// output -> valid, nil, divbyzero or absent, after the last step.
int RPExeItem::statuses() {
  Tcl_Obj* dict = Tcl_NewDictObj();
  for (int j = 0; j < nb_outs(); j++)
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(program->output_ident(j), -1),
                   Tcl_NewStringObj(status_name(program->output_status(j)), -1));
  Tcl_SetObjResult(mng->interp, dict);
  return TCL_OK;
}

// The value at a location of the given type; empty for an abstract type.
static Tcl_Obj* value_at(const char* type, const void* loc) {
  if (!strcmp(type, "bool")) return Tcl_NewIntObj(*static_cast<const int*>(loc) != 0);
  if (!strcmp(type, "int")) return Tcl_NewIntObj(*static_cast<const int*>(loc));
  if (!strcmp(type, "real")) return Tcl_NewDoubleObj(*static_cast<const double*>(loc));
  return Tcl_NewObj();
}

// local -> {type <t> value <v> status <s>}; the value is empty unless valid.
int RPExeItem::locals() {
  Tcl_Obj* dict = Tcl_NewDictObj();
  for (int k = 0; k < program->nb_declared_locals(); k++) {
    LocalState l = program->declared_local(k);
    Tcl_Obj* fields = Tcl_NewDictObj();
    Tcl_DictObjPut(nullptr, fields, Tcl_NewStringObj("type", -1), Tcl_NewStringObj(l.type, -1));
    Tcl_DictObjPut(nullptr, fields, Tcl_NewStringObj("value", -1),
                   l.status == RP_OK && l.loc ? value_at(l.type, l.loc) : Tcl_NewObj());
    Tcl_DictObjPut(nullptr, fields, Tcl_NewStringObj("status", -1),
                   Tcl_NewStringObj(status_name(l.status), -1));
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(l.ident, -1), fields);
  }
  Tcl_SetObjResult(mng->interp, dict);
  return TCL_OK;
}

// held input -> {type <t> value <v>}, output made a local -> {type <t>}.
int RPExeItem::held() {
  Tcl_Obj* dict = Tcl_NewDictObj();
  if (const std::vector<HeldPort>* ports = program->held_ports()) {
    for (const HeldPort& p : *ports) {
      Tcl_Obj* fields = Tcl_NewDictObj();
      Tcl_DictObjPut(nullptr, fields, Tcl_NewStringObj("type", -1),
                     Tcl_NewStringObj(p.type.c_str(), -1));
      if (p.input)
        Tcl_DictObjPut(nullptr, fields, Tcl_NewStringObj("value", -1),
                       Tcl_NewStringObj(p.value.c_str(), -1));
      Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(p.name.c_str(), -1), fields);
    }
  }
  Tcl_SetObjResult(mng->interp, dict);
  return TCL_OK;
}

int RPExeItem::errors() {
  Tcl_SetObjResult(mng->interp, error_list());
  return TCL_OK;
}

// --- The command ------------------------------------------------------------

// Operations, in the order they are recognised. ORDER OPERATIONS
enum Operation {
  OP_TEST,
  OP_DUMP,
  OP_ADD_IN,
  OP_ADD_OUT,
  OP_STEP,
  OP_RESET,
  OP_PROFILE,
  OP_NAME,
  OP_NB_INS,
  OP_NB_OUTS,
  OP_IN_NAME,
  OP_OUT_NAME,
  OP_IN_TYPE,
  OP_OUT_TYPE,
  OP_ON_ERROR,
  OP_STATUSES,
  OP_LOCALS,
  OP_ERRORS,
  OP_CONNECT,
  OP_TRACE,
  OP_REPLAY,
  OP_HELD,
  OP_CHECK,
  OP_UNKNOWN
};
static const char* const OPERATIONS[] = {
    "test",     "dump",     "add_in",  "add_out", "step",     "reset",   "profile",
    "name",     "nb_ins",   "nb_outs", "in_name", "out_name", "in_type", "out_type",
    "on_error", "statuses", "locals",  "errors",  "connect",  "trace",   "replay",
    "held",
    "check",   nullptr};
static_assert(sizeof OPERATIONS / sizeof OPERATIONS[0] == OP_UNKNOWN + 1, "ORDER OPERATIONS");

// Whole names only. Tcl keeps the index found in the word's internal form,
// so a loop that steps an object does not compare names at each step.
static Operation operation_of(Tcl_Obj* word) {
  int op;
  if (Tcl_GetIndexFromObjStruct(nullptr, word, OPERATIONS, sizeof OPERATIONS[0], "operation",
                                TCL_EXACT, &op) != TCL_OK)
    return OP_UNKNOWN;
  return (Operation)op;
}

static int op_test(Tcl_Interp* interp, int nparams, Tcl_Obj* const params[]) {
  printf("RPEXE\n");
  for (int i = 0; i < nparams; i++) {
    printf("params[%d]=\"%s\"\n", i, Tcl_GetString(params[i]));
    Tcl_SetVar2(interp, Tcl_GetString(params[i]), nullptr, "42", TCL_GLOBAL_ONLY);
  }
  fflush(stdout);
  return TCL_OK;
}

int RPExeItem::name(const char* op, int nparams) {
  if (nparams != 0) return call_error("%s %s: no parameter expected", command_name(), op);
  return text_result(mng->interp, program->name());
}

int RPExeItem::nb_elts(const char* op, int nparams) {
  if (nparams != 0) return call_error("%s %s: no parameter expected", command_name(), op);
  int n = strcmp(op, "nb_ins") == 0 ? program->nb_inputs() : program->nb_outputs();
  Tcl_SetObjResult(mng->interp, Tcl_NewIntObj(n));
  return TCL_OK;
}

// One index parameter, read as the leading decimal integer of its text and
// checked against the count of inputs ("in_...") or outputs ("out_...").
int RPExeItem::var_info(const char* op, int nparams, Tcl_Obj* const params[]) {
  const char* cmd = command_name();
  if (nparams != 1) return call_error("%s %s: one index parameter expected", cmd, op);
  const char* text = Tcl_GetString(params[0]);
  char* end;
  long index = strtol(text, &end, 10);
  if (end == text) return call_error("%s %s: expect integer, get '%s'", cmd, op, text);
  if (index > INT_MAX) index = INT_MAX;
  if (index < INT_MIN) index = INT_MIN;
  bool input = strncmp(op, "in_", 3) == 0;
  bool type = strcmp(op + strlen(op) - 4, "type") == 0;
  int count = input ? program->nb_inputs() : program->nb_outputs();
  if (index < 0 || index >= count)
    return call_error("%s %s: index %d out of bounds [0..%d])", cmd, op, (int)index, count - 1);
  int i = (int)index;
  const char* answer = input ? (type ? program->input_type(i) : program->input_ident(i))
                             : (type ? program->output_type(i) : program->output_ident(i));
  return text_result(mng->interp, answer);
}

static int dispatch(RPExeItem* item, Tcl_Interp* interp, Operation op, const char* op_name,
                    int nparams, Tcl_Obj* const params[]) {
  switch (op) {
    case OP_TEST: return op_test(interp, nparams, params);
    case OP_DUMP: item->dump(); return TCL_OK;
    case OP_ADD_IN:
    case OP_ADD_OUT:
      if (nparams != 2)
        return item->call_error("arguments expected: %s <varname> <vartype>", op_name);
      return op == OP_ADD_IN ? item->add_in(Tcl_GetString(params[0]), Tcl_GetString(params[1]))
                             : item->add_out(Tcl_GetString(params[0]), Tcl_GetString(params[1]));
    case OP_STEP:
    case OP_RESET:
    case OP_REPLAY:
    case OP_CHECK:
      if (nparams != 0 && op != OP_REPLAY && op != OP_CHECK)
        return item->call_error("no argument expected: %s", op_name);
      if (item->in_step)
        return item->call_error(
            "%s refused: a step of this object is in progress (called from a variable trace or a "
            "timer)",
            op_name);
      return op == OP_STEP     ? item->do_step()
             : op == OP_RESET  ? item->do_reset()
             : op == OP_REPLAY ? item->replay(nparams, params)
                               : item->check(nparams, params);
    case OP_TRACE: return item->trace_op(nparams, params);
    case OP_PROFILE: item->print_profile(); return TCL_OK;
    case OP_NAME: return item->name(op_name, nparams);
    case OP_NB_INS:
    case OP_NB_OUTS: return item->nb_elts(op_name, nparams);
    case OP_ON_ERROR: return item->on_error(nparams, params);
    case OP_STATUSES:
    case OP_LOCALS:
    case OP_ERRORS:
    case OP_HELD:
      if (nparams != 0) return item->call_error("no argument expected: %s", op_name);
      return op == OP_STATUSES ? item->statuses()
             : op == OP_LOCALS ? item->locals()
             : op == OP_HELD   ? item->held()
                               : item->errors();
    case OP_CONNECT:
      if (nparams > 1) return item->call_error("arguments expected: connect ?<prefix>?");
      return item->connect_all(nparams ? Tcl_GetString(params[0]) : "");
    case OP_UNKNOWN: return item->call_error("unknown operation `%s'", op_name);
    default: return item->var_info(op_name, nparams, params);
  }
}

static void verbose_call(int objc, Tcl_Obj* const objv[]) {
  Verbose(4, "RPExeItem_callback:");
  for (int i = 0; i < objc; i++) Verbose(4, " %s", Tcl_GetString(objv[i]));
  Verbose(4, "\n");
}

int RPExeItem_callback(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  RPExeItem* item = static_cast<RPExeItem*>(data);
  if (VERBOSE > 3) verbose_call(objc, objv);
  if (objc < 2) return item->mng->cmd_error(Tcl_GetString(objv[0]), "<operation> [<param>*]");
  const char* op_name = Tcl_GetString(objv[1]);
  Tcl_Preserve(item);
  int code = tcl_guard(interp, [&] {
    try {
      return dispatch(item, interp, operation_of(objv[1]), op_name, objc - 2, objv + 2);
    } catch (const std::exception& e) {
      return item->call_error("%s", e.what());
    }
  });
  Tcl_Release(item);
  return code;
}

static void free_item(char* data) { delete reinterpret_cast<RPExeItem*>(data); }

// Runs when the command goes away; the object itself goes once no step of
// it is running any more.
void RPExeItem_delete(ClientData data) {
  RPExeItem* item = static_cast<RPExeItem*>(data);
  item->deleted_name = Tcl_GetCommandName(item->mng->interp, item->command);
  item->command = nullptr;
  Verbose("delete of : %s\n", item->deleted_name.c_str());
  Tcl_EventuallyFree(item, free_item);
}
