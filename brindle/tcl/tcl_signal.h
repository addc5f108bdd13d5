// Signals a run stops for: `tessary::on_signal {TERM INT HUP}` installs
// handlers that only note the signal; the next step or replay row then
// fails with errorCode TESSARY SIGNAL <name>, so that the script closes its
// traces and ends in its own time. `tessary::on_signal {}` gives the
// signals back to their default action.
#pragma once

#include <tcl.h>

// The name of the signal noted since the last call ("TERM"), or null;
// the note is cleared.
const char* signal_taken();

// Creates ::tessary::on_signal.
int Signal_Init(Tcl_Interp* interp);
