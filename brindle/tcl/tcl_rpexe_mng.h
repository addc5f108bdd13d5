// RPExeMng: the simulation manager of one interpreter. It registers the two
// loading commands, "droload" and "ecload", each of which creates an object
// command bound to a new simulation object (RPExeItem), and it provides the
// error texts and the modal Tk dialog those objects use.
#pragma once

#include <tcl.h>

#include <exception>
#include <functional>
#include <string>

class RPExeItem;

// Runs body (returning a Tcl code) so that no C++ exception reaches Tcl's C
// frames: an exception becomes a Tcl error whose result is its text.
template <typename Body>
int tcl_guard(Tcl_Interp* interp, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unexpected internal error", -1));
  }
  return TCL_ERROR;
}

class RPExeMng {
 public:
  Tcl_Interp* interp;

  explicit RPExeMng(Tcl_Interp* interp);

  // Sets the result to text (verbatim) and returns TCL_ERROR.
  int error(const char* text);
  // A failed load: the result text and the errorCode TESSARY LOAD {detail}.
  int load_error(const char* text, const std::string& detail);
  // Sets the result to the two-line usage error of command prog, whose
  // second line is "=> usage: <prog> " followed by fmt; returns TCL_ERROR.
  int cmd_error(const char* prog, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  // Shows tk_dialog with title, text and the n labels; returns the label of
  // the button chosen, the first one when the dialog cannot tell.
  const char* dialog(const char* title, const char* text, int n, ...);

  // The steps shared by both loading commands: usage check, creation of the
  // object, load (a member of RPExeItem that sets the error result itself),
  // connection tables, object command.
  int create_object(int objc, Tcl_Obj* const objv[], const std::function<int(RPExeItem*, const char*)>& load,
                    const char* usage);
};

// Command procedures of "droload" and "ecload"; client data: the manager.
int DROLOAD_create(ClientData mng, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
int ECLOAD_create(ClientData mng, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// Creates the interpreter's manager (never destroyed); returns TCL_OK.
int Tcl_RPExe_Init(Tcl_Interp* interp);
