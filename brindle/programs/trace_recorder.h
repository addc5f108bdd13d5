// Traces of a simulation: after every committed step, the step number and
// the values of a program's inputs, outputs and (on demand) locals, written
// to a file as CSV or as VCD. Used by the object command's `trace`
// subcommand; no Tcl here.
//
//   TraceRecorder rec(program, "run.csv", TRACE_CSV, false);  // header written
//   ... after each committed step: rec.record(step_number);
//   ... after a reset:             rec.reset();
//   std::string error = rec.stop();  // the file complete; "" or the write error
//
// Every variable has a status beside its value: valid, absent (its clock is
// false), nil or division by zero (RP_OK .. RP_DIVBYZERO). Inputs are always
// valid. A variable of a type the program declares itself has no value to
// show and no column.
//
// CSV: a header row "#step,<name>,..." (inputs, outputs, locals in the
// program's order), then a row per step: bool as 0/1, int in decimal, real
// in the shortest form that reads back to the same double; an empty field
// for absent, "nil", "divbyzero". A reset is a row whose #step field is
// "reset", all else empty. LF line ends, RFC 4180 quoting of the names.
//
// VCD: one time unit per recorded step, the first at time 0. Under a scope
// named after the program: "step" (the step number, a 32-bit integer),
// "reset" (an event at the time of the first step after a reset), and the
// scopes "inputs", "outputs", "locals". bool is a 1-bit wire, int a 32-bit
// integer, real a real; beside each, "<name>_status", a 2-bit wire: 0 valid,
// 1 absent, 2 nil, 3 division by zero. While a value is not valid it is x
// (nan for a real).
//
// Rows reach the file whole: the writer buffers whole rows (a VCD time step
// is a row) and writes the buffer when the next row would not fit, so a
// file cut by a killed process ends on a row boundary.
//
// Write errors do not stop the simulation: the first one is kept, nothing
// more is written to that file, record() tells of it and stop() returns it.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "programs/rpexe_virtual.h"

enum TraceFormat { TRACE_CSV, TRACE_VCD };
// VCD for a name ending in ".vcd" (any case), CSV otherwise.
TraceFormat trace_format_of(const std::string& path);

// A trace that cannot be opened, read or converted; the message names the
// file.
struct TraceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum TraceType { TRACE_BOOL, TRACE_INT, TRACE_REAL, TRACE_FLOAT };  // FLOAT: a 32-bit real
enum TraceSide { TRACE_INPUT, TRACE_OUTPUT, TRACE_LOCAL };

// One column of a trace.
struct TraceVar {
  std::string name;
  TraceSide side;
  TraceType type;
  int index;  // in the program's list of its side (declared locals for locals)
};

// The value of one variable at one step.
struct TraceSample {
  int status;  // RP_OK, RP_ABSENT, RP_NIL or RP_DIVBYZERO
  int i;       // bool and int
  double r;    // real
};

// The columns of a trace of program: inputs, outputs and, with locals, its
// declared locals; those of a type it declares itself are left out.
std::vector<TraceVar> trace_columns(RPExe* program, bool locals);

// A trace file being written: a header, then a row per step and a marker
// per reset. finish() completes and closes it.
class TraceWriter {
 public:
  // Opens path (TraceError when it cannot be) and writes the header.
  static std::unique_ptr<TraceWriter> open(const std::string& path, TraceFormat format,
                                           const std::string& program,
                                           const std::vector<TraceVar>& vars);
  virtual ~TraceWriter();
  virtual void row(int step, const TraceSample* samples) = 0;
  virtual void reset() = 0;
  // Completes the file and closes it; "" or the first write error.
  std::string finish();
  const std::string& path() const { return file_path; }
  // The first write error so far, "" for none.
  const std::string& error_text() const { return error; }

 protected:
  TraceWriter(int fd, const std::string& p, const std::vector<TraceVar>& v);
  void write(const std::string& text);  // one whole row
  virtual void end() {}                 // what completes the file, written by finish
  const std::vector<TraceVar> vars;

 private:
  static const size_t BUFFER_SIZE = 1 << 16;
  int fd;
  std::string file_path;
  std::string error;
  std::string pending;  // whole rows not yet written
  void flush();
};

class TraceRecorder {
 public:
  // Opens path and writes the header; TraceError when it cannot be opened.
  // With vcd_path, a VCD of the same rows is written beside, in one pass.
  TraceRecorder(RPExe* program, const std::string& path, TraceFormat format, bool locals,
                const std::string& vcd_path = "");
  ~TraceRecorder();  // finishes the file
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // A row with the program's current values: after a committed step.
  // False once a write has failed (failed() names the file, stop() gives
  // the error).
  bool record(int step);
  // A reset marker.
  void reset();
  // Completes the file; "" or the first write error. Nothing is recorded
  // after it.
  std::string stop();
  const std::string& path() const { return writers[0]->path(); }
  // The file whose write failed, "" while none has.
  std::string failed() const;
  // The write error of the file path, "" for none.
  std::string error_of(const std::string& path) const {
    for (const auto& w : writers)
      if (w->path() == path) return w->error_text();
    return "";
  }
  // The files written.
  std::vector<std::string> paths() const {
    std::vector<std::string> all;
    for (const auto& w : writers) all.push_back(w->path());
    return all;
  }

 private:
  RPExe* program;
  std::vector<TraceVar> vars;
  std::vector<TraceSample> samples;
  std::vector<std::unique_ptr<TraceWriter>> writers;
  bool stopped = false;

  TraceSample sample(const TraceVar& v);
};

// Writes vcd_path, the VCD of the CSV trace csv_path recorded from program:
// its columns are matched by name with the program's inputs, outputs and
// declared locals. TraceError for a file that cannot be read or written, a
// malformed one, a column that names no variable of the program, a value
// that does not read as its variable's type.
void trace_csv_to_vcd(RPExe* program, const std::string& csv_path, const std::string& vcd_path);
