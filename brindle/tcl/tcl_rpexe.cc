// "ecload": the manager's second loading command, creating a simulation
// object for an ec program. The loading step is the only difference from
// "droload".
#include "tcl/tcl_rpexe.h"

#include "programs/rpEcexe.h"

int ECLOAD_create(ClientData mng, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  return tcl_guard(interp, [&] {
    return static_cast<RPExeMng*>(mng)->create_object(objc, objv, &RPExeItem::load_ec,
                                                      "<ec_name> <file.ec>");
  });
}

// load_ec: reads, checks, normalises and compiles the program into the
// object's RPExe, which owns all it loaded. No failure ends the process: the
// reader's and the engine's diagnostics are already written when the load
// fails, and their detail goes into errorCode.
int RPExeItem::load_ec(const char* path) {
  try {
    program = RPEcExe::load_file(path).release();
  } catch (const LoadError& e) {
    return mng->load_error("can't load ec file", e.detail);
  }
  return 0;
}
