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

// load_ec: reads, normalises and compiles the program into the object's
// RPExe. The program owns its symbol table; the reader's and the engine's
// diagnostics are already on standard error when the load fails.
int RPExeItem::load_ec(const char* path) {
  RPEcExe* ec = new RPEcExe();
  program = ec;
  SymbolTable* table = new SymbolTable();
  ec->owns_symbols = true;
  if (ec->init(path, table) != 0) return mng->error("can't load ec file");
  return 0;
}
