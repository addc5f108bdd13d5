// "ecload": the manager's second loading command, creating a simulation
// object for an ec program. The loading step is the only difference from
// "droload".
#include "tcl_rpexe.h"

int ECLOAD_create(ClientData mng, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
  return static_cast<RPExeMng*>(mng)->create_object(objc, objv, &RPExeItem::load_ec,
                                                    "<ec_name> <file.ec>");
}

// load_ec: reads, normalises and compiles the program into the object's
// RPExe. Not available in this build: every file is refused.
int RPExeItem::load_ec(const char*) { return mng->error("can't load ec file"); }
