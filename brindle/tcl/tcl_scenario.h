// The scenario reader from Tcl: `tessary::scenario open FILE OBJ
// ?-reference? ?-missing error|keep|random?` returns a handle command;
// `HANDLE next` gives {line L step S reset 0|1 values {NAME TEXT ...}}, or
// an empty list at the end; `HANDLE close` releases it. The rules are those
// of support/scenario.h; replay reads through the same reader.
#pragma once

#include <tcl.h>

#include <string>
#include <vector>

#include "programs/trace_recorder.h"
#include "support/scenario.h"

// The ports of program a scenario or a reference may name (those of a type
// it declares itself are left out), and the trace column of each.
std::vector<ScenarioPort> scenario_ports(RPExe* program, std::vector<TraceVar>* columns = nullptr);

// Parses "error", "keep" or "random"; false with the result set otherwise.
bool scenario_missing(Tcl_Interp* interp, Tcl_Obj* word, ScenarioMissing& missing);

// Sets errorCode TESSARY SCENARIO FILE L NAME TEXT for e.
void scenario_error_code(Tcl_Interp* interp, const ScenarioError& e);

// Creates ::tessary::scenario.
int Scenario_Init(Tcl_Interp* interp);
