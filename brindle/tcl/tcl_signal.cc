// tessary::on_signal: handlers that note a signal for the next step (see
// tcl_signal.h).
#include "tcl/tcl_signal.h"

#include <csignal>
#include <cstring>

namespace {

// Turns chosen signals into a note that ordinary code collects later. on_signal takes the whole
// list of wanted names and adds or removes handlers to match; the handler stores the signal's
// number in noted, and signal_taken clears it and returns the name. One number is held, so a
// second signal before the pickup replaces the first.
struct Known {
  const char* name;
  int number;
};
const Known KNOWN[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT},
                       {"USR1", SIGUSR1}, {"USR2", SIGUSR2}};

volatile sig_atomic_t noted = 0;  // the signal's number, 0 for none
bool installed[sizeof KNOWN / sizeof KNOWN[0]];

// Runs in signal context, where Tcl calls are not allowed, hence the single store.
void note(int number) { noted = number; }

int on_signal(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "names");
    return TCL_ERROR;
  }
  int n;
  Tcl_Obj** names;
  if (Tcl_ListObjGetElements(interp, objv[1], &n, &names) != TCL_OK) return TCL_ERROR;
  // Names are all checked before a handler changes, so an unknown one leaves the handlers as they
  // were.
  bool wanted[sizeof KNOWN / sizeof KNOWN[0]] = {};
  for (int k = 0; k < n; k++) {
    const char* name = Tcl_GetString(names[k]);
    if (!strncmp(name, "SIG", 3)) name += 3;
    size_t s = 0;
    while (s < sizeof KNOWN / sizeof KNOWN[0] && strcmp(KNOWN[s].name, name) != 0) s++;
    if (s == sizeof KNOWN / sizeof KNOWN[0]) {
      Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown signal '%s': TERM, INT, HUP, QUIT, USR1 "
                                             "or USR2 expected",
                                             Tcl_GetString(names[k])));
      return TCL_ERROR;
    }
    wanted[s] = true;
  }
  for (size_t s = 0; s < sizeof KNOWN / sizeof KNOWN[0]; s++) {
    // With TERM and INT installed, {INT HUP} resets TERM, skips INT and installs HUP.
    if (wanted[s] == installed[s]) continue;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = wanted[s] ? note : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(KNOWN[s].number, &action, nullptr);
    installed[s] = wanted[s];
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

const char* signal_taken() {
  int number = noted;
  if (number == 0) return nullptr;
  noted = 0;
  for (const Known& k : KNOWN)
    if (k.number == number) return k.name;
  return nullptr;
}

int Signal_Init(Tcl_Interp* interp) {
  if (Tcl_Eval(interp, "namespace eval ::tessary {}") != TCL_OK) return TCL_ERROR;
  Tcl_CreateObjCommand(interp, "::tessary::on_signal", on_signal, nullptr, nullptr);
  return TCL_OK;
}
