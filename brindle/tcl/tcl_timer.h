// Timers: "add_timer <ms> <script>" runs a script once after a delay and
// answers a token; "abort_timer <token>" cancels a pending one. Also the
// diagnostic command "print_arg", registered by its own entry point.
#pragma once

#include <tcl.h>

// One pending timer; the process-wide list holds the newest first.
struct TimeHandler {
  char token[50];  // the record's address, "%lx"
  Tcl_TimerToken timer;
  Tcl_Interp* interp;
  char* script;
  TimeHandler* next;

  static TimeHandler* list;
};

// Registers add_timer and abort_timer; returns TCL_OK.
int TimeHandler_Init(Tcl_Interp* interp);
