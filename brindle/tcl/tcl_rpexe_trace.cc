// The object command's traces and scenarios:
//   trace start <file> ?-format csv|vcd? ?-locals?   record every committed step
//   trace stop                                        the file complete
//   trace convert <trace.csv> <file.vcd>              VCD of a CSV trace
//   replay <file.csv> ?-steps <n>?                    step the rows of a scenario
// The files are written and read by programs/trace_recorder and support/csv;
// this unit parses the arguments, ties the trace to the object's steps and
// drives the inputs of a scenario.
#include <cstring>

#include "tcl/tcl_rpexe_item.h"
#include "tcl/tcl_rpexe_mng.h"

static const char TRACE_USAGE[] =
    "arguments expected: trace start <file> ?-format csv|vcd? ?-locals?, trace stop, or trace "
    "convert <trace.csv> <file.vcd>";
static const char START_USAGE[] =
    "arguments expected: trace start <file> ?-format csv|vcd? ?-locals?";
static const char REPLAY_USAGE[] = "arguments expected: replay <file.csv> ?-steps <n>?";

// A file name as Tcl's own commands take it (a leading ~ expanded); false
// with the result set when it cannot be.
static bool native_path(Tcl_Interp* interp, Tcl_Obj* name, std::string& path) {
  Tcl_DString ds;
  const char* native = Tcl_TranslateFileName(interp, Tcl_GetString(name), &ds);
  if (!native) return false;
  path = native;
  Tcl_DStringFree(&ds);
  return true;
}

// A trace still on when the process exits is completed (tclsh's exit does
// not delete the interpreter, so the object's deletion would never come).
static void trace_at_exit(ClientData item) { static_cast<RPExeItem*>(item)->stop_trace(); }

std::string RPExeItem::stop_trace() {
  if (!trace) return "";
  Tcl_DeleteExitHandler(trace_at_exit, this);
  std::string error = trace->stop();
  trace.reset();
  return error;
}

int RPExeItem::trace_op(int nparams, Tcl_Obj* const params[]) {
  const char* word = nparams > 0 ? Tcl_GetString(params[0]) : "";
  if (!strcmp(word, "start")) return trace_start(nparams - 1, params + 1);
  if (!strcmp(word, "convert")) return trace_convert(nparams - 1, params + 1);
  if (strcmp(word, "stop") != 0) return call_error(TRACE_USAGE);
  if (nparams != 1) return call_error("arguments expected: trace stop");
  if (!trace) return call_error("trace stop: no trace is on");
  std::string path = trace->path();
  std::string error = stop_trace();
  if (!error.empty())
    return call_error("trace stop: error writing \"%s\": %s", path.c_str(), error.c_str());
  Tcl_ResetResult(mng->interp);
  return TCL_OK;
}

int RPExeItem::trace_start(int nparams, Tcl_Obj* const params[]) {
  if (nparams < 1) return call_error(START_USAGE);
  if (trace)
    return call_error("trace start: a trace is already on (\"%s\")", trace->path().c_str());
  std::string path;
  if (!native_path(mng->interp, params[0], path))
    return call_error("trace start: %s", Tcl_GetStringResult(mng->interp));
  TraceFormat format = trace_format_of(path);
  bool locals = false;
  for (int k = 1; k < nparams; k++) {
    const char* option = Tcl_GetString(params[k]);
    if (!strcmp(option, "-locals")) {
      locals = true;
    } else if (!strcmp(option, "-format") && k + 1 < nparams) {
      const char* name = Tcl_GetString(params[++k]);
      if (strcmp(name, "csv") != 0 && strcmp(name, "vcd") != 0)
        return call_error("trace start: bad format '%s': csv or vcd expected", name);
      format = !strcmp(name, "vcd") ? TRACE_VCD : TRACE_CSV;
    } else {
      return call_error(START_USAGE);
    }
  }
  try {
    trace.reset(new TraceRecorder(program, path, format, locals));
  } catch (const TraceError& e) {
    return call_error("trace start: %s", e.what());
  }
  Tcl_CreateExitHandler(trace_at_exit, this);
  Tcl_ResetResult(mng->interp);
  return TCL_OK;
}

int RPExeItem::trace_convert(int nparams, Tcl_Obj* const params[]) {
  std::string from, to;
  if (nparams != 2) return call_error("arguments expected: trace convert <trace.csv> <file.vcd>");
  if (!native_path(mng->interp, params[0], from) || !native_path(mng->interp, params[1], to))
    return call_error("trace convert: %s", Tcl_GetStringResult(mng->interp));
  try {
    trace_csv_to_vcd(program, from, to);
  } catch (const TraceError& e) {
    return call_error("trace convert: %s", e.what());
  }
  Tcl_ResetResult(mng->interp);
  return TCL_OK;
}

// --- Scenarios ----------------------------------------------------------------------

int RPExeItem::replay(int nparams, Tcl_Obj* const params[]) {
  Tcl_WideInt limit = -1;
  if (nparams != 1 && nparams != 3) return call_error(REPLAY_USAGE);
  if (nparams == 3) {
    if (strcmp(Tcl_GetString(params[1]), "-steps") != 0) return call_error(REPLAY_USAGE);
    if (Tcl_GetWideIntFromObj(nullptr, params[2], &limit) != TCL_OK || limit < 0)
      return call_error("replay: -steps needs a number of steps, not '%s'",
                        Tcl_GetString(params[2]));
  }
  std::string path;
  if (!native_path(mng->interp, params[0], path))
    return call_error("replay: %s", Tcl_GetStringResult(mng->interp));
  std::vector<CsvRecord> rows;
  try {
    rows = csv_read(path);
  } catch (const CsvError& e) {
    return call_error("replay: %s", e.what());
  }
  return replay_rows(path, rows, limit);
}

// The column of each input named by the header (-1 for none), and the
// connectors that store the values of those not connected to a variable.
struct ReplayColumns {
  std::vector<int> input;
  std::vector<std::unique_ptr<TCV>> direct;
  int step = -1;  // the column "#step"
};

// The field of column c of a record, empty when the record is shorter.
static const std::string& field(const CsvRecord& rec, int c) {
  static const std::string none;
  return c >= 0 && c < static_cast<int>(rec.fields.size()) ? rec.fields[c] : none;
}

int RPExeItem::replay_rows(const std::string& path, const std::vector<CsvRecord>& rows,
                           Tcl_WideInt limit) {
  if (rows.empty())
    return call_error("replay: \"%s\" is empty: a header row is expected", path.c_str());
  const std::vector<std::string>& header = rows[0].fields;
  ReplayColumns cols{std::vector<int>(nb_ins(), -1), std::vector<std::unique_ptr<TCV>>(nb_ins())};
  for (int c = 0; c < static_cast<int>(header.size()); c++) {
    if (header[c] == "#step") cols.step = c;
    for (int i = 0; i < nb_ins(); i++) {
      if (header[c] != program->input_ident(i)) continue;
      if (cols.input[i] >= 0)
        return call_error("replay: \"%s\" has two columns for the input '%s'", path.c_str(),
                          header[c].c_str());
      cols.input[i] = c;
      if (!in_tab[i]) cols.direct[i].reset(direct_input(i));
      if (!in_tab[i] && !cols.direct[i])
        return call_error("replay: the input '%s' is of the type '%s', which takes no value",
                          header[c].c_str(), program->input_type(i));
    }
  }
  for (const CsvRecord& rec : rows)
    if (rec.fields.size() > header.size())
      return call_error("replay: %s, line %d: %zu fields, the header has %zu", path.c_str(),
                        rec.line, rec.fields.size(), header.size());
  return replay_steps(path, rows, cols, limit);
}

// Writes the inputs of one row: a connected input through its variable, the
// others directly. False with the result set when a variable cannot be set;
// bad marks the values that do not convert.
bool RPExeItem::replay_inputs(const CsvRecord& rec, ReplayColumns& cols, std::vector<bool>& bad) {
  Tcl_Interp* interp = mng->interp;
  for (int i = 0; i < nb_ins(); i++) {
    const std::string& text = field(rec, cols.input[i]);
    if (cols.input[i] < 0 || text.empty()) continue;
    Tcl_Obj* value = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
    Tcl_IncrRefCount(value);
    bool set = true;
    if (in_tab[i])
      set = Tcl_ObjSetVar2(interp, in_tab[i]->name, nullptr, value,
                           TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) != nullptr;
    else if (cols.direct[i]->store(interp, value) != 0)
      bad[i] = true;
    Tcl_DecrRefCount(value);
    if (!set) return false;
  }
  return true;
}

// Steps the rows after the header: a row whose #step is "reset" resets the
// program; every other row is one step, at most limit of them (-1: all).
// Under the error policy, a failed step stops the replay with its error.
int RPExeItem::replay_steps(const std::string& path, const std::vector<CsvRecord>& rows,
                            ReplayColumns& cols, Tcl_WideInt limit) {
  Tcl_WideInt row = 0, stepped = 0, committed = 0;
  for (size_t r = 1; r < rows.size(); r++) {
    const CsvRecord& rec = rows[r];
    if (rec.blank) continue;
    row++;
    if (field(rec, cols.step) == "reset") {
      reset_program();
      continue;
    }
    if (stepped == limit) break;
    stepped++;
    std::string where = "replay of \"" + path + "\" stopped at row " + std::to_string(row) +
                        " (line " + std::to_string(rec.line) + "): ";
    std::vector<bool> bad(nb_ins());
    if (!replay_inputs(rec, cols, bad))
      return call_error("%s%s", where.c_str(), Tcl_GetStringResult(mng->interp));
    StepEnd end = run_step(bad);
    if (end == STEP_FAILED) return step_failed(where);
    if (end == STEP_DONE) committed++;
    if (end == STEP_DONE && unwritten) return output_failed(where);
    if (!command) return call_error("%sthe object was deleted", where.c_str());
  }
  Tcl_SetObjResult(mng->interp, Tcl_NewWideIntObj(committed));
  return TCL_OK;
}
