// The ec loading command's loading step lives in tcl_rpexe.cc; its command
// procedure ECLOAD_create and Tcl_RPExe_Init are declared with the manager.
#pragma once

#include "tcl/tcl_rpexe_item.h"
#include "tcl/tcl_rpexe_mng.h"
