// The package entry: "load libbrindle.so" calls Brindle_Init, which checks
// the interpreter, provides the package Tessary 2.0 and creates the timer
// commands, the scenario reader, the signal handlers and the simulation
// manager (droload, ecload).
#include <tcl.h>

#include "support/errors.h"
#include "tcl/tcl_rpexe_mng.h"
#include "tcl/tcl_scenario.h"
#include "tcl/tcl_signal.h"
#include "tcl/tcl_timer.h"

int Check_Init(Tcl_Interp* interp);  // tcl_check.cc

extern "C" __attribute__((visibility("default"))) int Brindle_Init(Tcl_Interp* interp) {
  if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) return TCL_ERROR;
  Verbose("#stubs: Tcl_InitStubs ok\n");
  if (Tcl_PkgProvide(interp, "Tessary", "2.0") != TCL_OK) return TCL_ERROR;
  Verbose("#stubs: Tcl_PkgProvide ok\n");
  if (TimeHandler_Init(interp) != TCL_OK) return TCL_ERROR;
  if (Scenario_Init(interp) != TCL_OK || Signal_Init(interp) != TCL_OK) return TCL_ERROR;
  if (Check_Init(interp) != TCL_OK) return TCL_ERROR;
  return Tcl_RPExe_Init(interp) != TCL_OK ? TCL_ERROR : TCL_OK;
}
