// Program: the state a run of trellic leaves in the process, and the one
// reset that clears all of it.
//
// trellic reads one file per run and never frees what it builds. Tests and
// fuzz targets run many inputs in one process; they call reset() before
// each one to start from the state of a new process: default options and
// verbosity, the printer's and the cleanup's switches off, the position
// state at line 1 of a new input, and every tree node, name, effective type,
// structural number and remembered type released. Nothing made before a
// reset may be used after it.
#pragma once

namespace Program {

void reset();

}  // namespace Program
