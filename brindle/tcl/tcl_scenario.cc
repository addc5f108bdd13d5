// tessary::scenario: the package's one reader of scenarios and references,
// for scripts (see tcl_scenario.h).
#include "tcl/tcl_scenario.h"

#include <cstring>
#include <memory>

#include "tcl/tcl_rpexe_item.h"
#include "tcl/tcl_rpexe_mng.h"

// Gives scripts a scenario file one row at a time: open builds a reader for the ports of an
// existing simulation object and returns a new command, whose next subcommand pulls rows until an
// empty result marks the end. A Handle owned by that command holds the reader and the port list,
// and deleting the command frees both. Rows name their values by index into the port list, so its
// order must stay the one the reader was given. The helpers for ports, the -missing policy and
// error codes also serve the object's replay, which keeps the two alike.
static const char OPEN_USAGE[] =
    "wrong # args: should be \"tessary::scenario open FILE OBJ ?-reference? ?-missing "
    "error|keep|random?\"";

// One port is made per trace column, in the same order, so an index from a row's values fits both
// lists: replay looks it up in columns, handle_command in its ports.
std::vector<ScenarioPort> scenario_ports(RPExe* program, std::vector<TraceVar>* columns) {
  std::vector<TraceVar> vars = trace_columns(program, true);
  std::vector<ScenarioPort> ports;
  for (const TraceVar& v : vars) {
    static const ScenarioType TYPES[] = {SCENARIO_BOOL, SCENARIO_INT, SCENARIO_REAL,
                                         SCENARIO_REAL};  // ORDER TraceType
    static const ScenarioSide SIDES[] = {SCENARIO_INPUT, SCENARIO_OUTPUT,
                                         SCENARIO_LOCAL};  // ORDER TraceSide
    ports.push_back({v.name, SIDES[v.side], TYPES[v.type]});
  }
  if (columns) *columns = vars;
  return ports;
}

bool scenario_missing(Tcl_Interp* interp, Tcl_Obj* word, ScenarioMissing& missing) {
  static const char* const WORDS[] = {"error", "keep", "random", nullptr};  // ORDER ScenarioMissing
  int index;
  // The position in WORDS becomes the enum value, so "keep" gives 1. TCL_EXACT refuses
  // abbreviations such as "rand".
  if (Tcl_GetIndexFromObj(interp, word, WORDS, "-missing value", TCL_EXACT, &index) != TCL_OK)
    return false;
  missing = static_cast<ScenarioMissing>(index);
  return true;
}

// Sets errorCode only; the caller puts the message in the result and returns TCL_ERROR.
void scenario_error_code(Tcl_Interp* interp, const ScenarioError& e) {
  Tcl_Obj* code[] = {Tcl_NewStringObj("TESSARY", -1), Tcl_NewStringObj("SCENARIO", -1),
                     Tcl_NewStringObj(e.file.data(), static_cast<int>(e.file.size())),
                     Tcl_NewIntObj(e.line),
                     Tcl_NewStringObj(e.column.data(), static_cast<int>(e.column.size())),
                     Tcl_NewStringObj(e.text.data(), static_cast<int>(e.text.size()))};
  Tcl_SetObjErrorCode(interp, Tcl_NewListObj(6, code));
}

namespace {

struct Handle {
  std::unique_ptr<ScenarioReader> reader;
  std::vector<ScenarioPort> ports;
};

int scenario_failed(Tcl_Interp* interp, const ScenarioError& e) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
  scenario_error_code(interp, e);
  return TCL_ERROR;
}

Tcl_Obj* text_obj(const std::string& s) {
  return Tcl_NewStringObj(s.data(), static_cast<int>(s.size()));
}

int handle_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  Handle* h = static_cast<Handle*>(data);
  static const char* const OPS[] = {"next", "close", nullptr};
  int op;
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "next|close");
    return TCL_ERROR;
  }
  if (Tcl_GetIndexFromObj(interp, objv[1], OPS, "subcommand", 0, &op) != TCL_OK) return TCL_ERROR;
  if (op == 1) {
    // Deleting the command runs handle_delete, which frees h, so nothing may use h after this.
    Tcl_DeleteCommand(interp, Tcl_GetString(objv[0]));
    return TCL_OK;
  }
  return tcl_guard(interp, [&] {
    ScenarioRow row;
    try {
      // The end is TCL_OK with an empty result, which a script can tell from a row because a row's
      // list has eight elements even when it gives no values.
      if (!h->reader->next(row)) {
        Tcl_ResetResult(interp);
        return TCL_OK;
      }
    } catch (const ScenarioError& e) {
      return scenario_failed(interp, e);
    }
    Tcl_Obj* values = Tcl_NewListObj(0, nullptr);
    for (const auto& v : row.values) {
      Tcl_ListObjAppendElement(nullptr, values, text_obj(h->ports[v.first].name));
      Tcl_ListObjAppendElement(nullptr, values, text_obj(v.second));
    }
    Tcl_Obj* out[] = {Tcl_NewStringObj("line", -1),   Tcl_NewIntObj(row.line),
                      Tcl_NewStringObj("step", -1),   text_obj(row.step),
                      Tcl_NewStringObj("reset", -1),  Tcl_NewBooleanObj(row.reset),
                      Tcl_NewStringObj("values", -1), values};
    Tcl_SetObjResult(interp, Tcl_NewListObj(8, out));
    return TCL_OK;
  });
}

void handle_delete(ClientData data) { delete static_cast<Handle*>(data); }

int scenario_open(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc < 4) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(OPEN_USAGE, -1));
    return TCL_ERROR;
  }
  bool reference = false;
  ScenarioMissing missing = MISSING_ERROR;
  for (int k = 4; k < objc; k++) {
    const char* option = Tcl_GetString(objv[k]);
    if (!strcmp(option, "-reference")) {
      reference = true;
    } else if (!strcmp(option, "-missing") && k + 1 < objc) {
      // A -missing with no word after it fails the k + 1 test above and ends in the usage message.
      if (!scenario_missing(interp, objv[++k], missing)) return TCL_ERROR;
    } else {
      Tcl_SetObjResult(interp, Tcl_NewStringObj(OPEN_USAGE, -1));
      return TCL_ERROR;
    }
  }
  Tcl_CmdInfo info;
  const char* obj = Tcl_GetString(objv[3]);
  // Comparing the command's procedure proves that its client data is an RPExeItem; without this
  // the cast below could be applied to another command's data.
  if (!Tcl_GetCommandInfo(interp, obj, &info) || info.objProc != RPExeItem_callback) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("'%s' is not a simulation object", obj));
    return TCL_ERROR;
  }
  RPExe* program = static_cast<RPExeItem*>(info.objClientData)->program;
  Tcl_DString ds;
  const char* native = Tcl_TranslateFileName(interp, Tcl_GetString(objv[2]), &ds);
  if (!native) return TCL_ERROR;
  std::string path = native;
  // The native name may lie inside ds, so it is copied to path before ds is freed.
  Tcl_DStringFree(&ds);
  return tcl_guard(interp, [&] {
    // The unique_ptr frees the handle if opening the reader throws; release() below passes
    // ownership to the command.
    std::unique_ptr<Handle> h(new Handle);
    h->ports = scenario_ports(program);
    try {
      h->reader.reset(new ScenarioReader(path, program->name(), h->ports, reference, missing));
    } catch (const ScenarioError& e) {
      return scenario_failed(interp, e);
    }
    // The counter is shared by the interpreters of the process and does not go back on close: the
    // first handle is ::tessary::scenario1, the next ::tessary::scenario2.
    static unsigned long counter = 0;
    std::string name = "::tessary::scenario" + std::to_string(++counter);
    Tcl_CreateObjCommand(interp, name.c_str(), handle_command, h.release(), handle_delete);
    Tcl_SetObjResult(interp, text_obj(name));
    return TCL_OK;
  });
}

int scenario_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc >= 2 && !strcmp(Tcl_GetString(objv[1]), "open")) return scenario_open(interp, objc, objv);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(OPEN_USAGE, -1));
  return TCL_ERROR;
}

}  // namespace

int Scenario_Init(Tcl_Interp* interp) {
  // The namespace has to exist before a command can be created in it; one already there is left as
  // it is.
  if (Tcl_Eval(interp, "namespace eval ::tessary {}") != TCL_OK) return TCL_ERROR;
  Tcl_CreateObjCommand(interp, "::tessary::scenario", scenario_command, nullptr, nullptr);
  return TCL_OK;
}
