// Connectors (TCV) tie one input or output of a loaded program to one
// global Tcl variable. update() copies the value in the connector's
// direction, converting with the interpreter's own rules: inputs from the
// variable into the program's location, outputs from the location into the
// variable. The last value moved is kept (as the Tcl object itself, turned
// into text in `value` only when the dump operation asks) so a step formats
// nothing that nobody reads.
#pragma once

#include <tcl.h>

class TCV {
 public:
  void* cloc;       // the program's storage of the value
  char* tclvar;     // private copy of the variable name
  Tcl_Obj* name;    // the same name as a Tcl object, kept for the lookups
  char value[128];  // last text read or written, "none" at first; see value_text
  Tcl_Obj* last;    // the value last read or written, or null

  TCV(void* loc, const char* var);
  virtual ~TCV();
  TCV(const TCV&) = delete;
  TCV& operator=(const TCV&) = delete;

  // 0 when the transfer succeeded; for an input, UNSET when the variable
  // does not exist and BAD_VALUE when its value does not convert (Tcl's
  // message is then the interpreter's result).
  enum { UNSET = 1, BAD_VALUE = 2 };
  virtual int update(Tcl_Interp* interp);
  // For an input: converts value into the location, as update does with the
  // variable's value: 0, or BAD_VALUE with Tcl's message as the result.
  virtual int store(Tcl_Interp* interp, Tcl_Obj* value);

  // The last text moved, cut to 127 characters.
  const char* value_text();
  void keep(Tcl_Obj* obj);
  // The input variable's value, or null when it does not exist.
  Tcl_Obj* read_var(Tcl_Interp* interp, const char* cls);
  // For an output: sets the variable; 0, or 1 with Tcl's message as the
  // result (an array, a namespace that does not exist, a failed trace).
  int write_var(Tcl_Interp* interp, Tcl_Obj* text);
};

// One class per direction and storage type; each overrides update only.
#define TCV_CLASS(name)                      \
  class name : public TCV {                  \
   public:                                   \
    using TCV::TCV;                          \
    int update(Tcl_Interp* interp) override; \
  }

// Inputs: 32-bit int for bool (0/1) and int, 64-bit double, 32-bit float.
#define TCV_IN_CLASS(name)                                  \
  class name : public TCV {                                 \
   public:                                                  \
    using TCV::TCV;                                         \
    int update(Tcl_Interp* interp) override;                \
    int store(Tcl_Interp* interp, Tcl_Obj* value) override; \
  }
TCV_IN_CLASS(TCV_InBool);
TCV_IN_CLASS(TCV_InInt);
TCV_IN_CLASS(TCV_InDouble);
TCV_IN_CLASS(TCV_InFloat);
// Outputs, from the same storage types.
TCV_CLASS(TCV_OutInt);
TCV_CLASS(TCV_OutBool);
TCV_CLASS(TCV_OutDouble);
TCV_CLASS(TCV_OutFloat);

#undef TCV_CLASS
#undef TCV_IN_CLASS
