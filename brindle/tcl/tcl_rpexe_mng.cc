// The simulation manager: the "droload" command, the error texts shared by
// the loading commands and the object commands, and the run-time dialog.
// Texts are built in 1024-byte buffers (the dialog script in 2048 bytes) and
// cut there.
#include "tcl/tcl_rpexe_mng.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/errors.h"

#include "tcl/tcl_rpexe_item.h"

RPExeMng::RPExeMng(Tcl_Interp* in) : interp(in) {
  Tcl_CreateObjCommand(interp, "droload", DROLOAD_create, this, nullptr);
  Tcl_CreateObjCommand(interp, "ecload", ECLOAD_create, this, nullptr);
}

int Tcl_RPExe_Init(Tcl_Interp* interp) {
  new RPExeMng(interp);
  return TCL_OK;
}

int RPExeMng::error(const char* text) {
  char buffer[1024];
  snprintf(buffer, sizeof buffer, "%s", text);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(buffer, -1));
  return TCL_ERROR;
}

int RPExeMng::load_error(const char* text, const std::string& detail) {
  error(text);
  Tcl_Obj* code[] = {Tcl_NewStringObj("TESSARY", -1), Tcl_NewStringObj("LOAD", -1),
                     Tcl_NewStringObj(detail.data(), static_cast<int>(detail.size()))};
  Tcl_SetObjErrorCode(interp, Tcl_NewListObj(3, code));
  return TCL_ERROR;
}

int RPExeMng::cmd_error(const char* prog, const char* fmt, ...) {
  char buffer[1024];
  int n = snprintf(buffer, sizeof buffer, "RPExeMng: bad use of `%s' command\n=> usage: %s ", prog,
                   prog);
  if (n >= 0 && n < (int)sizeof buffer) {
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer + n, sizeof buffer - n, fmt, args);
    va_end(args);
  }
  Tcl_SetObjResult(interp, Tcl_NewStringObj(buffer, -1));
  return TCL_ERROR;
}

// dialog: builds the tk_dialog script, runs it (Tk serves events meanwhile)
// and maps the button index to its label. An index that names no button
// (-1 when the window is destroyed, an error text read as 0) gives the first
// label; so does a script too long for its buffer, which is not run.
const char* RPExeMng::dialog(const char* title, const char* text, int n, ...) {
  const char* labels[8];
  if (n < 1) return "";
  if (n > 8) n = 8;
  va_list args;
  va_start(args, n);
  for (int i = 0; i < n; i++) labels[i] = va_arg(args, const char*);
  va_end(args);

  char script[2048];
  int len =
      snprintf(script, sizeof script, "tk_dialog .rpexe_dialog \"%s\" {%s} {} 0 ", title, text);
  for (int i = 0; i < n && len >= 0 && len < (int)sizeof script; i++)
    len += snprintf(script + len, sizeof script - len, " \"%s\"", labels[i]);
  if (len < 0 || len >= (int)sizeof script) return labels[0];

  Tcl_Eval(interp, script);
  long answer = strtol(Tcl_GetStringResult(interp), nullptr, 10);
  Tcl_ResetResult(interp);
  return (answer >= 0 && answer < n) ? labels[answer] : labels[0];
}

int RPExeMng::create_object(int objc, Tcl_Obj* const objv[], const std::function<int(RPExeItem*, const char*)>& load,
                            const char* usage) {
  if (objc < 3) return cmd_error(Tcl_GetString(objv[0]), "%s", usage);
  bool quiet = false;
  for (int k = 3; k < objc; k++)
    if (!strcmp(Tcl_GetString(objv[k]), "-quiet")) quiet = true;
  RPExeItem* item = new RPExeItem(this);
  int failed = tcl_guard(interp, [&] {
    QuietScope silence(quiet);
    return load(item, Tcl_GetString(objv[2]));
  });
  if (failed) {
    delete item;
    return TCL_ERROR;
  }
  item->init_tabs();
  item->command = Tcl_CreateObjCommand(interp, Tcl_GetString(objv[1]), RPExeItem_callback, item,
                                       RPExeItem_delete);
  if (!item->command) {
    delete item;
    return error("can't create the object command");
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int DROLOAD_create(ClientData mng, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  return tcl_guard(interp, [&] {
    return static_cast<RPExeMng*>(mng)->create_object(objc, objv, &RPExeItem::load_dro,
                                                      "<dro_name> <file.dro>]");
  });
}
