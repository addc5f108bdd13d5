// ProcessState: the state brindle keeps in the process, beside what each
// program, object and network owns, and the one reset that clears it.
//
// Process-wide, and cleared by reset():
//   support/errors.cc     VERBOSE, QUIET, PIPE, TOOL_NAME, nb_global_error,
//                         the verbose wheel, the kept diagnostic and the
//                         fatal handler
//   network/net.cc        the annotation key counter (take_a_key)
//   network/ec.cc         whether the reader type-checks (set_type_check)
//   engine/eval_items.cc  the stack the item walks share
// Process-wide, and left as they are, since they hold nothing of a run:
//   support/pty.cc        the shared standard output and error streams
//   support/pool.cc       the thread's current pool (set by a PoolScope)
//   engine/item_compiler.cc  the table of the engine's functions, filled once
//   tcl/tcl_rpexe_trace.cc   the trace files open, one entry per live trace
//
// Tests and fuzz targets that run many inputs in one process call reset()
// between them to start from the state of a new process.  Nothing loaded
// before a reset (a network, an engine, a program) may be used after it.
#pragma once

namespace ProcessState {

void reset();

}  // namespace ProcessState
