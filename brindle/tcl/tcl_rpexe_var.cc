// The connector family: one class per direction and storage type. All
// variables are global whatever the calling context.
#include "tcl/tcl_rpexe_var.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "support/errors.h"

TCV::TCV(void* loc, const char* var) : cloc(loc), last(nullptr) {
  size_t n = strlen(var) + 1;
  tclvar = new char[n];
  memcpy(tclvar, var, n);
  name = Tcl_NewStringObj(var, -1);
  Tcl_IncrRefCount(name);
  snprintf(value, sizeof value, "none");
}

TCV::~TCV() {
  delete[] tclvar;
  Tcl_DecrRefCount(name);
  if (last) Tcl_DecrRefCount(last);
}

int TCV::update(Tcl_Interp*) { return 1; }
int TCV::store(Tcl_Interp*, Tcl_Obj*) { return BAD_VALUE; }

void TCV::keep(Tcl_Obj* obj) {
  Tcl_IncrRefCount(obj);
  if (last) Tcl_DecrRefCount(last);
  last = obj;
}

const char* TCV::value_text() {
  if (last) snprintf(value, sizeof value, "%s", Tcl_GetString(last));
  return value;
}

Tcl_Obj* TCV::read_var(Tcl_Interp* interp, const char* cls) {
  unsigned loc = (unsigned)(uintptr_t)cloc;
  if (VERBOSE >= 4) Verbose(4, "%s::update tclvar=%s cloc=%X\n", cls, tclvar, loc);
  if (!cloc) return nullptr;
  Tcl_Obj* obj = Tcl_ObjGetVar2(interp, name, nullptr, TCL_GLOBAL_ONLY);
  if (!obj) return nullptr;
  keep(obj);
  if (VERBOSE >= 4) Verbose(4, "%s::update val=%s cloc=%X\n", cls, Tcl_GetString(obj), loc);
  return obj;
}

int TCV::write_var(Tcl_Interp* interp, Tcl_Obj* text) {
  keep(text);
  return Tcl_ObjSetVar2(interp, name, nullptr, text, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) ? 0 : 1;
}

// Converts obj with get (a Tcl conversion, which leaves its message in the
// interpreter's result on failure) into the storage type; the location is
// untouched on failure.
template <typename Stored, typename Parsed>
static int convert_in(TCV* c, Tcl_Interp* interp, Tcl_Obj* obj,
                      int (*get)(Tcl_Interp*, Tcl_Obj*, Parsed*)) {
  Parsed v;
  if (!c->cloc || get(interp, obj, &v) != TCL_OK) return TCV::BAD_VALUE;
  *(Stored*)c->cloc = (Stored)v;
  return 0;
}

// Reads the variable and stores its value.
static int update_in(TCV* c, Tcl_Interp* interp, const char* cls) {
  Tcl_Obj* obj = c->read_var(interp, cls);
  return obj ? c->store(interp, obj) : TCV::UNSET;
}

// Every number counts as a boolean here, non-zero meaning true (the
// conversion gives 0 or 1).
int TCV_InBool::store(Tcl_Interp* interp, Tcl_Obj* obj) {
  return convert_in<int, int>(this, interp, obj, Tcl_GetBooleanFromObj);
}

int TCV_InInt::store(Tcl_Interp* interp, Tcl_Obj* obj) {
  return convert_in<int, int>(this, interp, obj, Tcl_GetIntFromObj);
}

int TCV_InDouble::store(Tcl_Interp* interp, Tcl_Obj* obj) {
  return convert_in<double, double>(this, interp, obj, Tcl_GetDoubleFromObj);
}

// A float variable is 32 bits wide: a double written there would overwrite
// the program's next word.
int TCV_InFloat::store(Tcl_Interp* interp, Tcl_Obj* obj) {
  return convert_in<float, double>(this, interp, obj, Tcl_GetDoubleFromObj);
}

int TCV_InBool::update(Tcl_Interp* interp) { return update_in(this, interp, "TCV_InBool"); }
int TCV_InInt::update(Tcl_Interp* interp) { return update_in(this, interp, "TCV_InInt"); }
int TCV_InDouble::update(Tcl_Interp* interp) { return update_in(this, interp, "TCV_InDouble"); }
int TCV_InFloat::update(Tcl_Interp* interp) { return update_in(this, interp, "TCV_InFloat"); }

// Output values are Tcl numbers whose text, made when someone reads it, is
// "%d" for ints and the interpreter's standard double formatting for reals.
int TCV_OutInt::update(Tcl_Interp* interp) {
  if (!cloc) return 1;
  return write_var(interp, Tcl_NewIntObj(*(int*)cloc));
}

int TCV_OutBool::update(Tcl_Interp* interp) {
  if (!cloc) return 1;
  return write_var(interp, Tcl_NewIntObj(*(int*)cloc ? 1 : 0));
}

int TCV_OutDouble::update(Tcl_Interp* interp) {
  if (!cloc) return 1;
  return write_var(interp, Tcl_NewDoubleObj(*(double*)cloc));
}

int TCV_OutFloat::update(Tcl_Interp* interp) {
  if (!cloc) return 1;
  return write_var(interp, Tcl_NewDoubleObj((double)*(float*)cloc));
}
