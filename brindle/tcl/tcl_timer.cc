// Timer records and the add_timer/abort_timer commands, plus print_arg.
//
// A record leaves the pending list before its script runs and is released
// after the script returns, so the script may abort or create timers freely:
// aborting its own token gets the usage text and nothing is freed twice.
// The script runs at global level, with the interpreter's result and error
// state saved around it; its result and errors are dropped.
#include "tcl/tcl_timer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tcl/tcl_rpexe_mng.h"

TimeHandler* TimeHandler::list = nullptr;

static const char ADD_USAGE[] = "usage : add_timer <milliseconds> <script>";
static const char ABORT_USAGE[] = "usage : abort_timer <timer-token>";

static void unlink_record(TimeHandler* record) {
  for (TimeHandler** p = &TimeHandler::list; *p; p = &(*p)->next)
    if (*p == record) {
      *p = record->next;
      return;
    }
}

static void free_record(TimeHandler* record) {
  delete[] record->script;
  delete record;
}

static void call_a_script(ClientData data) {
  TimeHandler* record = static_cast<TimeHandler*>(data);
  unlink_record(record);
  Tcl_Interp* interp = record->interp;
  Tcl_Preserve(interp);
  Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
  Tcl_EvalEx(interp, record->script, -1, TCL_EVAL_GLOBAL);
  Tcl_RestoreInterpState(interp, saved);
  Tcl_Release(interp);
  free_record(record);
}

static int usage(Tcl_Interp* interp, const char* text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
  return TCL_ERROR;
}

// add_timer <ms> <script>: the delay is the leading decimal integer of its
// word and must be positive.
static int add_timer(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 3) return usage(interp, ADD_USAGE);
  long delay = strtol(Tcl_GetString(objv[1]), nullptr, 10);
  if (delay <= 0 || delay > 0x7fffffffL) return usage(interp, ADD_USAGE);
  int len;
  const char* script = Tcl_GetStringFromObj(objv[2], &len);
  TimeHandler* record = new TimeHandler();
  record->script = new char[len + 1];
  memcpy(record->script, script, len + 1);
  record->interp = interp;
  record->next = TimeHandler::list;
  TimeHandler::list = record;
  snprintf(record->token, sizeof record->token, "%lx", (unsigned long)record);
  record->timer = Tcl_CreateTimerHandler((int)delay, call_a_script, record);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(record->token, -1));
  return TCL_OK;
}

static int create_a_time_handler(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  return tcl_guard(interp, [&] { return add_timer(interp, objc, objv); });
}

// The pending record whose address the token writes; no memory is read at
// that address, only list records are compared.
static TimeHandler* token2time_handler(const char* token) {
  unsigned long address;
  if (sscanf(token, "%lx", &address) != 1) return nullptr;
  for (TimeHandler* r = TimeHandler::list; r; r = r->next)
    if ((unsigned long)r == address) return r;
  return nullptr;
}

static int abort_a_time_handler(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  TimeHandler* record = objc == 2 ? token2time_handler(Tcl_GetString(objv[1])) : nullptr;
  if (!record) return usage(interp, ABORT_USAGE);
  Tcl_DeleteTimerHandler(record->timer);
  unlink_record(record);
  free_record(record);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// When "add_timer" goes (with its interpreter, usually), the timers of that
// interpreter are cancelled; other interpreters keep theirs.
static void delete_all_time_handlers(ClientData data) {
  Tcl_Interp* interp = static_cast<Tcl_Interp*>(data);
  TimeHandler** p = &TimeHandler::list;
  while (*p) {
    TimeHandler* record = *p;
    if (record->interp != interp) {
      p = &record->next;
      continue;
    }
    *p = record->next;
    Tcl_DeleteTimerHandler(record->timer);
    free_record(record);
  }
}

int TimeHandler_Init(Tcl_Interp* interp) {
  Tcl_CreateObjCommand(interp, "add_timer", create_a_time_handler, interp,
                       delete_all_time_handlers);
  Tcl_CreateObjCommand(interp, "abort_timer", abort_a_time_handler, nullptr, nullptr);
  return TCL_OK;
}

// print_arg: the script's argc and the first argc elements of argv (those
// that exist); a missing argc counts as 0.
static int print_arg_handler(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
  const char* argc_text = Tcl_GetVar(interp, "argc", 0);
  int count = argc_text ? atoi(argc_text) : 0;
  printf("argc=%d\n", count);
  Tcl_Obj* argv = count > 0 ? Tcl_GetVar2Ex(interp, "argv", nullptr, 0) : nullptr;
  int n = 0;
  Tcl_Obj** elements = nullptr;
  if (argv && Tcl_ListObjGetElements(nullptr, argv, &n, &elements) != TCL_OK) n = 0;
  for (int i = 0; i < count && i < n; i++) printf("argv[%d]=%s\n", i, Tcl_GetString(elements[i]));
  fflush(stdout);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

extern "C" {
__attribute__((visibility("default"))) int print_arg_Init(Tcl_Interp* interp) {
  if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) return TCL_ERROR;
  Tcl_CreateObjCommand(interp, "print_arg", print_arg_handler, nullptr, nullptr);
  return TCL_OK;
}

// "load libbrindle.so Print_arg" looks for the capitalised name.
__attribute__((visibility("default"))) int Print_arg_Init(Tcl_Interp* interp) {
  return print_arg_Init(interp);
}
}
