// The simulation object command: the operation table and each operation,
// the connections, the basic step (compiled programs) and the detailed step
// with its assertion and output checks (ec programs).
#include "tcl/tcl_rpexe_item.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "programs/droload.h"
#include "support/errors.h"
#include "tcl/tcl_rpexe_mng.h"

static const char NOT_CONNECTED[] = " inputs/outputs not properly connected";
static const char ABORT[] = "abort step";
static const char CONTINUE[] = "continue step";

RPExeItem::RPExeItem(RPExeMng* m) : mng(m) {}

RPExeItem::~RPExeItem() {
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
}

int RPExeItem::load_dro(const char* path) {
  DROLoad* dro = new DROLoad();
  program = dro;
  const char* error = dro->load(path);
  return error ? mng->error(error) : 0;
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

// Connects the next variable of side to var, checking the type first.
int RPExeItem::connect(Side& side, const char* var, const char* type) {
  if (side.cpt >= side.count) return call_error("too much %ss declared", side.word);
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

// Conversion failures are not reported: the program keeps its old value.
void RPExeItem::update_all(TCV** tab, int n) {
  for (int i = 0; i < n; i++)
    if (tab[i]) tab[i]->update(mng->interp);
}

int RPExeItem::do_step() {
  if (unconnected != 0) return call_error(NOT_CONNECTED);
  struct InStep {
    int& flag;
    explicit InStep(int& f) : flag(f) { flag = 1; }
    ~InStep() { flag = 0; }
  } guard(in_step);
  int aborted = program->allows_eval_outputs() ? _do_detailled_step() : _do_basic_step();
  return aborted ? call_error("step aborted") : TCL_OK;
}

int RPExeItem::do_reset() {
  if (unconnected != 0) return call_error(NOT_CONNECTED);
  program->reset_history();
  return TCL_OK;
}

// 1 when the step was aborted.
int RPExeItem::_do_basic_step() {
  update_all(in_tab, nb_ins());
  if (program->step() != 0) {
    mng->dialog("RUN TIME ERROR", "step aborted", 1, "CLOSE");
    return 1;
  }
  update_all(out_tab, nb_outs());
  return 0;
}

int RPExeItem::_do_detailled_step() {
  update_all(in_tab, nb_ins());
  program->init_step();
  program->eval_outputs();
  for (int i = 0; i < program->nb_assertions(); i++)
    if (_check_assert_error(i)) return 1;
  for (int j = 0; j < nb_outs(); j++)
    if (_check_output_error(j)) return 1;
  update_all(out_tab, nb_outs());
  program->end_step();
  return 0;
}

// Shows the dialog for message; 1 when the user chose to abort the step.
int RPExeItem::ask_abort(const char* message) {
  const char* answer = mng->dialog("RUN TIME ERROR", message, 2, ABORT, CONTINUE);
  return strcmp(answer, ABORT) == 0;
}

int RPExeItem::_check_assert_error(int i) {
  const char* form;
  switch (program->assert_status(i)) {
    case RP_DIVBYZERO: form = "%dth assert raised divbyzero"; break;
    case RP_FALSE: form = "%dth assert raised false"; break;
    case RP_NIL: form = "%dth assert raised nil"; break;
    default: return 0;
  }
  char message[1024];
  snprintf(message, sizeof message, form, i + 1);
  return ask_abort(message);
}

int RPExeItem::_check_output_error(int j) {
  const char* form;
  switch (program->output_status(j)) {
    case RP_NIL: form = "%dth output raised nil"; break;
    case RP_DIVBYZERO: form = "%dth output raised divbyzero"; break;
    default: return 0;
  }
  char message[1024];
  snprintf(message, sizeof message, form, j + 1);
  return ask_abort(message);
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
  OP_UNKNOWN
};
static const char* const OPERATIONS[] = {"test",    "dump",     "add_in",  "add_out", "step",
                                         "reset",   "profile",  "name",    "nb_ins",  "nb_outs",
                                         "in_name", "out_name", "in_type", "out_type"};

static Operation operation_of(const char* word) {
  for (int op = 0; op < OP_UNKNOWN; op++)
    if (strcmp(word, OPERATIONS[op]) == 0) return (Operation)op;
  return OP_UNKNOWN;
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

static int text_result(Tcl_Interp* interp, const char* text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text ? text : "", -1));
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
      if (nparams != 0) return item->call_error("no argument expected: %s", op_name);
      if (item->in_step)
        return item->call_error("%s refused: a step of this object is waiting for a dialog answer",
                                op_name);
      return op == OP_STEP ? item->do_step() : item->do_reset();
    case OP_PROFILE: item->print_profile(); return TCL_OK;
    case OP_NAME: return item->name(op_name, nparams);
    case OP_NB_INS:
    case OP_NB_OUTS: return item->nb_elts(op_name, nparams);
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
      return dispatch(item, interp, operation_of(op_name), op_name, objc - 2, objv + 2);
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
