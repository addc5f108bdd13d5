// The object command's traces and scenarios:
//   trace start <file> ?-format csv|vcd? ?-locals? ?-vcd <file.vcd>?
//                                                     record every committed step
//   trace stop                                        the file complete
//   trace convert <trace.csv> <file.vcd>              VCD of a CSV trace
//   replay <file.csv> ?-steps <n>? ?-missing error|keep|random?
//                                                     step the rows of a scenario
// The files are written and read by programs/trace_recorder and
// support/scenario;
// this unit parses the arguments, ties the trace to the object's steps and
// drives the inputs of a scenario.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "tcl/tcl_rpexe_item.h"
#include "tcl/tcl_rpexe_mng.h"
#include "tcl/tcl_scenario.h"

static const char TRACE_USAGE[] =
    "arguments expected: trace start <file> ?-format csv|vcd? ?-locals? ?-vcd <file.vcd>?, trace "
    "stop, or trace convert <trace.csv> <file.vcd>";
static const char START_USAGE[] =
    "arguments expected: trace start <file> ?-format csv|vcd? ?-locals? ?-vcd <file.vcd>?";
static const char REPLAY_USAGE[] =
    "arguments expected: replay <file.csv> ?-steps <n>? ?-missing error|keep|random?";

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
// not delete the interpreter, so the object's deletion would never come);
// a write that failed is told on the standard error.
static void trace_at_exit(ClientData item) {
  std::string failure = static_cast<RPExeItem*>(item)->stop_trace();
  if (!failure.empty()) fprintf(stderr, "trace: %s\n", failure.c_str());
}

// The regular files traces are writing, by device and inode: two objects
// may not write one file.
static std::vector<std::pair<dev_t, ino_t>> open_traces;

static bool file_id(const std::string& path, std::pair<dev_t, ino_t>& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

static void forget_trace(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::pair<dev_t, ino_t> id;
    if (!file_id(path, id)) continue;
    for (size_t k = 0; k < open_traces.size(); k++)
      if (open_traces[k] == id) {
        open_traces.erase(open_traces.begin() + k);
        break;
      }
  }
}

std::string RPExeItem::stop_trace() {
  if (!trace) return "";
  Tcl_DeleteExitHandler(trace_at_exit, this);
  forget_trace(trace->paths());
  std::string error = trace->stop();
  std::string failed = trace->failed();
  trace.reset();
  trace_failure.clear();
  if (error.empty()) return "";
  return "writing \"" + failed + "\" failed: " + error;
}

int RPExeItem::trace_written(const std::string& prefix) {
  if (trace_failure.empty()) return TCL_OK;
  std::string path = trace_failure;
  std::string error = "No space left on device";
  if (trace) {
    forget_trace(trace->paths());
    Tcl_DeleteExitHandler(trace_at_exit, this);
    trace->stop();
    error = trace->error_of(path);
    trace.reset();
  }
  trace_failure.clear();
  call_error("%strace: writing \"%s\" failed: %s", prefix.c_str(), path.c_str(), error.c_str());
  Tcl_Obj* code[] = {Tcl_NewStringObj("TESSARY", -1), Tcl_NewStringObj("TRACE", -1),
                     Tcl_NewStringObj(path.c_str(), -1), Tcl_NewStringObj(error.c_str(), -1)};
  Tcl_SetObjErrorCode(mng->interp, Tcl_NewListObj(4, code));
  return TCL_ERROR;
}

int RPExeItem::trace_op(int nparams, Tcl_Obj* const params[]) {
  const char* word = nparams > 0 ? Tcl_GetString(params[0]) : "";
  if (!strcmp(word, "start")) return trace_start(nparams - 1, params + 1);
  if (!strcmp(word, "convert")) return trace_convert(nparams - 1, params + 1);
  if (strcmp(word, "stop") != 0) return call_error(TRACE_USAGE);
  if (nparams != 1) return call_error("arguments expected: trace stop");
  if (!trace) return call_error("trace stop: no trace is on");
  std::string path = trace->path();
  forget_trace(trace->paths());
  Tcl_DeleteExitHandler(trace_at_exit, this);
  std::string error = trace->stop();
  if (!trace->failed().empty()) path = trace->failed();
  trace.reset();
  trace_failure.clear();
  if (!error.empty())
    return call_error("trace stop: error writing \"%s\": %s", path.c_str(), error.c_str());
  Tcl_ResetResult(mng->interp);
  return TCL_OK;
}

// Whether two paths name one file: the same device and inode, or for a file
// not there yet the same name.
static bool same_file(const std::string& a, const std::string& b) {
  std::pair<dev_t, ino_t> ia, ib;
  if (file_id(a, ia) && file_id(b, ib)) return ia == ib;
  return a == b;
}

int RPExeItem::trace_start(int nparams, Tcl_Obj* const params[]) {
  if (nparams < 1) return call_error(START_USAGE);
  if (trace)
    return call_error("trace start: a trace is already on (\"%s\")", trace->path().c_str());
  std::string path, vcd;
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
    } else if (!strcmp(option, "-vcd") && k + 1 < nparams) {
      if (!native_path(mng->interp, params[++k], vcd))
        return call_error("trace start: %s", Tcl_GetStringResult(mng->interp));
    } else {
      return call_error(START_USAGE);
    }
  }
  if (!vcd.empty() && format == TRACE_VCD)
    return call_error("trace start: -vcd goes with a CSV trace");
  if (!vcd.empty() && same_file(path, vcd))
    return call_error("trace start: the CSV and the VCD would be one file (\"%s\")", vcd.c_str());
  for (const std::string& p : {path, vcd}) {
    std::pair<dev_t, ino_t> id;
    if (p.empty() || !file_id(p, id)) continue;
    for (const auto& other : open_traces)
      if (other == id)
        return call_error("trace start: \"%s\" is already the file of another trace", p.c_str());
  }
  try {
    trace.reset(new TraceRecorder(program, path, format, locals, vcd));
  } catch (const TraceError& e) {
    return call_error("trace start: %s", e.what());
  }
  for (const std::string& p : trace->paths()) {
    std::pair<dev_t, ino_t> id;
    if (file_id(p, id)) open_traces.push_back(id);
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
  if (same_file(from, to))
    return call_error("trace convert: \"%s\" would be both read and written", to.c_str());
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
  ScenarioMissing missing = MISSING_ERROR;
  if (nparams < 1 || nparams % 2 != 1) return call_error(REPLAY_USAGE);
  for (int k = 1; k < nparams; k += 2) {
    const char* option = Tcl_GetString(params[k]);
    if (!strcmp(option, "-steps")) {
      if (Tcl_GetWideIntFromObj(nullptr, params[k + 1], &limit) != TCL_OK || limit < 0)
        return call_error("replay: -steps needs a number of steps, not '%s'",
                          Tcl_GetString(params[k + 1]));
    } else if (!strcmp(option, "-missing")) {
      if (!scenario_missing(mng->interp, params[k + 1], missing))
        return call_error("replay: %s", Tcl_GetStringResult(mng->interp));
    } else {
      return call_error(REPLAY_USAGE);
    }
  }
  std::string path;
  if (!native_path(mng->interp, params[0], path))
    return call_error("replay: %s", Tcl_GetStringResult(mng->interp));
  std::vector<TraceVar> columns;
  std::vector<ScenarioPort> ports = scenario_ports(program, &columns);
  std::unique_ptr<ScenarioReader> reader;
  try {
    reader.reset(new ScenarioReader(path, program->name(), ports, false, missing));
  } catch (const ScenarioError& e) {
    return scenario_failed(e);
  }
  // The inputs not connected to a variable are stored directly.
  std::vector<std::unique_ptr<TCV>> direct(nb_ins());
  for (const TraceVar& v : columns)
    if (v.side == TRACE_INPUT && !in_tab[v.index]) direct[v.index].reset(direct_input(v.index));
  return replay_rows(*reader, columns, direct, limit);
}

int RPExeItem::scenario_failed(const ScenarioError& e) {
  call_error("replay: %s", e.what());
  scenario_error_code(mng->interp, e);
  return TCL_ERROR;
}

// Steps the rows of a scenario: a row whose #step is "reset" resets the
// program; every other row sets the inputs it gives and is one step, at
// most limit of them (-1: all). Under the error policy, a failed step stops
// the replay with its error.
int RPExeItem::replay_rows(ScenarioReader& reader, const std::vector<TraceVar>& columns,
                           std::vector<std::unique_ptr<TCV>>& direct, Tcl_WideInt limit) {
  Tcl_Interp* interp = mng->interp;
  Tcl_WideInt row = 0, stepped = 0, committed = 0;
  ScenarioRow rec;
  for (;;) {
    try {
      if (stepped == limit || !reader.next(rec)) break;
    } catch (const ScenarioError& e) {
      return scenario_failed(e);
    }
    row++;
    if (rec.reset) {
      reset_program();
      continue;
    }
    stepped++;
    std::string where = "replay of \"" + reader.path() + "\" stopped at row " +
                        std::to_string(row) + " (line " + std::to_string(rec.line) + "): ";
    if (int code = signal_pending(where)) return code;
    for (const auto& v : rec.values) {
      int i = columns[v.first].index;
      Tcl_Obj* value = Tcl_NewStringObj(v.second.data(), static_cast<int>(v.second.size()));
      Tcl_IncrRefCount(value);
      bool set = true;
      if (in_tab[i])
        set = Tcl_ObjSetVar2(interp, in_tab[i]->name, nullptr, value,
                             TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) != nullptr;
      else
        direct[i]->store(interp, value);
      Tcl_DecrRefCount(value);
      if (!set) return call_error("%s%s", where.c_str(), Tcl_GetStringResult(interp));
    }
    StepEnd end = run_step(std::vector<bool>(nb_ins()));
    if (end == STEP_FAILED) return step_failed(where);
    if (end == STEP_DONE) committed++;
    if (end == STEP_DONE && unwritten) return output_failed(where);
    if (int code = trace_written(where)) return code;
    if (!command) return call_error("%sthe object was deleted", where.c_str());
  }
  Tcl_SetObjResult(interp, Tcl_NewWideIntObj(committed));
  return TCL_OK;
}
