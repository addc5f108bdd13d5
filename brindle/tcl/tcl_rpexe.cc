// "ecload": the manager's second loading command, creating a simulation
// object for an ec program. The loading step is the only difference from
// "droload".
#include "tcl/tcl_rpexe.h"

#include <cstring>

#include "programs/rpEcexe.h"

// ecload NAME FILE ?-hold? ?-observe all|{name ...}? ?-quiet?: other words
// after the file are ignored. -hold holds the ports of a declared type
// (network/net_hold.h); -quiet is the manager's.
int ECLOAD_create(ClientData mng, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  return tcl_guard(interp, [&] {
    Observe observe;
    bool hold = false;
    for (int k = 3; k < objc; k++) {
      if (strcmp(Tcl_GetString(objv[k]), "-hold") == 0) hold = true;
      if (strcmp(Tcl_GetString(objv[k]), "-observe") != 0) continue;
      if (k + 1 == objc) break;
      int n;
      Tcl_Obj** names;
      if (Tcl_ListObjGetElements(interp, objv[k + 1], &n, &names) != TCL_OK) return TCL_ERROR;
      observe = Observe();
      if (n == 1 && strcmp(Tcl_GetString(names[0]), "all") == 0)
        observe.all = true;
      else
        for (int j = 0; j < n; j++) observe.names.push_back(Tcl_GetString(names[j]));
      k++;
    }
    auto load = [&observe, hold](RPExeItem* item, const char* path) {
      return item->load_ec(path, hold, &observe);
    };
    return static_cast<RPExeMng*>(mng)->create_object(objc, objv, load,
                                                      "<ec_name> <file.ec>");
  });
}

// load_ec: reads, checks, normalises and compiles the program into the
// object's RPExe, which owns all it loaded. No failure ends the process: the
// reader's and the engine's diagnostics are already written when the load
// fails, and their detail goes into errorCode.
int RPExeItem::load_ec(const char* path, bool hold, const Observe* observe) {
  try {
    program = RPEcExe::load_file(path, hold, observe).release();
  } catch (const ObserveError& e) {
    Tcl_SetObjResult(mng->interp, Tcl_NewStringObj(e.detail.c_str(), -1));
    Tcl_Obj* code[] = {Tcl_NewStringObj("TESSARY", -1), Tcl_NewStringObj("LOAD", -1),
                       Tcl_NewStringObj(e.detail.c_str(), -1)};
    Tcl_SetObjErrorCode(mng->interp, Tcl_NewListObj(3, code));
    return TCL_ERROR;
  } catch (const LoadError& e) {
    return mng->load_error("can't load ec file", e.detail);
  }
  return 0;
}
