// "ecload": the manager's second loading command, creating a simulation
// object for an ec program. The loading step is the only difference from
// "droload".
#include "tcl/tcl_rpexe.h"

#include <cstring>

#include "programs/rpEcexe.h"

// Words after the file are ignored but -hold, which holds the ports of a
// declared type (network/net_hold.h).
static bool holds(int objc, Tcl_Obj* const objv[]) {
  for (int k = 3; k < objc; k++)
    if (strcmp(Tcl_GetString(objv[k]), "-hold") == 0) return true;
  return false;
}

int ECLOAD_create(ClientData mng, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  return tcl_guard(interp, [&] {
    return static_cast<RPExeMng*>(mng)->create_object(
        objc, objv, holds(objc, objv) ? &RPExeItem::load_ec_held : &RPExeItem::load_ec,
        "<ec_name> <file.ec>");
  });
}

// load_ec: reads, checks, normalises and compiles the program into the
// object's RPExe, which owns all it loaded. No failure ends the process: the
// reader's and the engine's diagnostics are already written when the load
// fails, and their detail goes into errorCode.
int RPExeItem::load_ec(const char* path) { return load(path, false); }
int RPExeItem::load_ec_held(const char* path) { return load(path, true); }

int RPExeItem::load(const char* path, bool hold) {
  try {
    program = RPEcExe::load_file(path, hold).release();
  } catch (const LoadError& e) {
    return mng->load_error("can't load ec file", e.detail);
  }
  return 0;
}
