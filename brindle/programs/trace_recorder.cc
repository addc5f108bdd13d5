// Traces of a simulation in CSV and VCD (see trace_recorder.h): the columns
// of a program, the two writers, the recorder that samples a program after
// each step, and the conversion of a CSV trace into VCD.
#include "programs/trace_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "support/csv.h"

TraceFormat trace_format_of(const std::string& path) {
  if (path.size() < 4) return TRACE_CSV;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == ".vcd" ? TRACE_VCD : TRACE_CSV;
}

// --- Columns -------------------------------------------------------------------

// The trace type of a program's type name; false for a type of its own.
static bool type_of(const char* name, TraceType& type) {
  if (!name) return false;
  if (!strcmp(name, "bool"))
    type = TRACE_BOOL;
  else if (!strcmp(name, "int"))
    type = TRACE_INT;
  else if (!strcmp(name, "real") || !strcmp(name, "double"))
    type = TRACE_REAL;
  else if (!strcmp(name, "float"))
    type = TRACE_FLOAT;
  else
    return false;
  return true;
}

std::vector<TraceVar> trace_columns(RPExe* program, bool locals) {
  std::vector<TraceVar> vars;
  TraceType type;
  for (int i = 0; i < program->nb_inputs(); i++)
    if (type_of(program->input_type(i), type))
      vars.push_back({program->input_ident(i), TRACE_INPUT, type, i});
  for (int j = 0; j < program->nb_outputs(); j++)
    if (type_of(program->output_type(j), type))
      vars.push_back({program->output_ident(j), TRACE_OUTPUT, type, j});
  for (int k = 0; locals && k < program->nb_declared_locals(); k++) {
    LocalState l = program->declared_local(k);
    if (type_of(l.type, type)) vars.push_back({l.ident, TRACE_LOCAL, type, k});
  }
  return vars;
}

// --- Value texts -----------------------------------------------------------------

static void append_int(std::string& out, long long v) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The shortest text that reads back to the same double (or float). Negative
// zero is written "-0.0": Tcl reads "-0" as the integer 0, whose double is
// positive.
static void append_real(std::string& out, double r, TraceType type) {
  char text[40];
  char* end = type == TRACE_FLOAT ? std::to_chars(text, text + sizeof text, (float)r).ptr
                                  : std::to_chars(text, text + sizeof text, r).ptr;
  out.append(text, end);
  if (r == 0 && std::signbit(r)) out += ".0";
}

static void append_value(std::string& out, const TraceSample& s, TraceType type) {
  if (type == TRACE_REAL || type == TRACE_FLOAT)
    append_real(out, s.r, type);
  else
    append_int(out, type == TRACE_BOOL ? s.i != 0 : s.i);
}

// --- Writers ---------------------------------------------------------------------

TraceWriter::TraceWriter(int f, const std::string& p, const std::vector<TraceVar>& v)
    : vars(v), fd(f), file_path(p) {
  pending.reserve(BUFFER_SIZE);
}

TraceWriter::~TraceWriter() {
  if (fd >= 0) close(fd);
}

// Whole rows only reach the file: a row goes into the buffer entire, and
// the buffer is written when the next row would not fit, so a process
// killed at any moment leaves a file that ends on a row boundary.
void TraceWriter::write(const std::string& text) {
  if (!error.empty() || fd < 0) return;
  if (pending.size() + text.size() > BUFFER_SIZE) flush();
  pending += text;
}

void TraceWriter::flush() {
  size_t done = 0;
  while (done < pending.size() && error.empty()) {
    ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = strerror(n < 0 ? errno : ENOSPC);
    else done += static_cast<size_t>(n);
  }
  pending.clear();
}

std::string TraceWriter::finish() {
  if (fd < 0) return error;
  end();
  if (error.empty()) flush();
  if (close(fd) != 0 && error.empty()) error = strerror(errno);
  fd = -1;
  return error;
}

namespace {

const char* const STATUS_WORDS[] = {"", "", "nil", "divbyzero"};  // absent: empty

// CSV: "#step" and the names, then a row per step.
class CsvWriter : public TraceWriter {
 public:
  CsvWriter(int f, const std::string& p, const std::vector<TraceVar>& v) : TraceWriter(f, p, v) {
    line = "#step";
    for (const TraceVar& var : vars) {
      line += ',';
      csv_append_field(line, var.name);
    }
    line += '\n';
    write(line);
  }

  void row(int step, const TraceSample* samples) override {
    line.clear();
    append_int(line, step);
    for (size_t k = 0; k < vars.size(); k++) {
      line += ',';
      if (samples[k].status == RP_OK)
        append_value(line, samples[k], vars[k].type);
      else
        line += STATUS_WORDS[samples[k].status];
    }
    line += '\n';
    write(line);
  }

  void reset() override {
    line = "reset";
    line.append(vars.size(), ',');
    line += '\n';
    write(line);
  }

 private:
  std::string line;
};

// VCD identifier codes: base 94 over the printable characters.
std::string vcd_id(size_t n) {
  std::string id;
  do {
    id += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n > 0);
  return id;
}

// A name as VCD takes it: no blank or control character.
std::string vcd_name(const std::string& name) {
  std::string out = name.empty() ? "_" : name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) c = '_';
  return out;
}

void append_bits(std::string& out, unsigned v) {
  int top = 31;
  while (top > 0 && !(v >> top & 1)) top--;
  for (int b = top; b >= 0; b--) out += (v >> b & 1) ? '1' : '0';
}

// Whether the value signal of a variable of type shows the same for a and b
// (x while not valid).
bool same_value(const TraceSample& a, const TraceSample& b, TraceType type) {
  if ((a.status == RP_OK) != (b.status == RP_OK)) return false;
  if (a.status != RP_OK) return true;
  if (type == TRACE_REAL || type == TRACE_FLOAT) return memcmp(&a.r, &b.r, sizeof a.r) == 0;
  return type == TRACE_BOOL ? (a.i != 0) == (b.i != 0) : a.i == b.i;
}

const char* const SCOPES[] = {"inputs", "outputs", "locals"};  // ORDER TraceSide

// VCD: the declarations, then at time k the values of the k-th row that
// changed (all of them at time 0).
class VcdWriter : public TraceWriter {
 public:
  VcdWriter(int f, const std::string& p, const std::string& program,
            const std::vector<TraceVar>& v)
      : TraceWriter(f, p, v), previous(v.size()) {
    for (size_t n = 0; n < 2 + 2 * v.size(); n++) ids.push_back(vcd_id(n));
    text = "$version Tessary 2.0 $end\n$comment trace of " + program +
           ": time n is the n-th recorded step, from 0; reset marks the first step after a "
           "reset; <name>_status: 0 valid, 1 absent, 2 nil, 3 division by zero $end\n"
           "$timescale 1s $end\n$scope module " +
           vcd_name(program) + " $end\n$var integer 32 " + vcd_id(0) + " step $end\n" +
           "$var event 1 " + vcd_id(1) + " reset $end\n";
    for (int side = TRACE_INPUT; side <= TRACE_LOCAL; side++) declare_scope(side);
    text += "$upscope $end\n$enddefinitions $end\n";
    write(text);
  }

  void row(int step, const TraceSample* samples) override {
    text = "#";
    append_int(text, time++);
    text += '\n';
    if (time == 1) text += "$dumpvars\n";
    text += 'b';
    append_bits(text, static_cast<unsigned>(step));
    text += ' ' + ids[0] + '\n';
    for (size_t k = 0; k < vars.size(); k++) {
      bool first = time == 1;
      if (first || !same_value(samples[k], previous[k], vars[k].type)) append_value(k, samples[k]);
      if (first || samples[k].status != previous[k].status) append_status(k, samples[k].status);
      previous[k] = samples[k];
    }
    if (time == 1) text += "$end\n";
    if (pending_reset) text += "1" + ids[1] + '\n';
    pending_reset = false;
    write(text);
  }

  void reset() override { pending_reset = true; }

 private:
  std::vector<TraceSample> previous;
  std::vector<std::string> ids;  // step, reset, then value and status of each column
  long long time = 0;            // of the next row
  bool pending_reset = false;
  std::string text;

  // Each variable of side: its value, then its status; the value of column
  // k has the code 2 + 2k, its status 3 + 2k.
  void declare_scope(int side) {
    std::set<std::string> names;
    for (const TraceVar& v : vars)
      if (v.side == side) names.insert(vcd_name(v.name));
    if (names.empty()) return;
    text += std::string("$scope module ") + SCOPES[side] + " $end\n";
    for (size_t k = 0; k < vars.size(); k++) {
      if (vars[k].side != side) continue;
      std::string name = vcd_name(vars[k].name);
      static const char* const KINDS[] = {"wire 1", "integer 32", "real 64", "real 64"};
      text += std::string("$var ") + KINDS[vars[k].type] + " " + vcd_id(2 + 2 * k) + " " + name +
              " $end\n";
      std::string status = name + "_status";
      while (names.count(status)) status.insert(name.size(), "_");
      names.insert(status);
      text += "$var wire 2 " + vcd_id(3 + 2 * k) + " " + status + " $end\n";
    }
    text += "$upscope $end\n";
  }

  void append_value(size_t k, const TraceSample& s) {
    bool valid = s.status == RP_OK;
    switch (vars[k].type) {
      case TRACE_BOOL: text += valid ? (s.i ? '1' : '0') : 'x'; break;
      case TRACE_INT:
        text += 'b';
        if (valid)
          append_bits(text, static_cast<unsigned>(s.i));
        else
          text += 'x';
        text += ' ';
        break;
      default:
        text += 'r';
        if (valid)
          append_real(text, s.r, vars[k].type);
        else
          text += "nan";
        text += ' ';
    }
    text += ids[2 + 2 * k];
    text += '\n';
  }

  void append_status(size_t k, int status) {
    text += 'b';
    append_bits(text, static_cast<unsigned>(status));
    text += ' ';
    text += ids[3 + 2 * k];
    text += '\n';
  }

  // The last step lasts one time unit too.
  void end() override {
    text = "#";
    append_int(text, time);
    text += '\n';
    if (pending_reset) text += "1" + ids[1] + '\n';
    write(text);
  }
};

}  // namespace

std::unique_ptr<TraceWriter> TraceWriter::open(const std::string& path, TraceFormat format,
                                               const std::string& program,
                                               const std::vector<TraceVar>& vars) {
  int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (f < 0) throw TraceError("couldn't open \"" + path + "\": " + strerror(errno));
  if (format == TRACE_VCD)
    return std::unique_ptr<TraceWriter>(new VcdWriter(f, path, program, vars));
  return std::unique_ptr<TraceWriter>(new CsvWriter(f, path, vars));
}

// --- Recorder --------------------------------------------------------------------

TraceRecorder::TraceRecorder(RPExe* p, const std::string& path, TraceFormat format, bool locals,
                             const std::string& vcd_path)
    : program(p), vars(trace_columns(p, locals)), samples(vars.size()) {
  writers.push_back(TraceWriter::open(path, format, program->name(), vars));
  if (!vcd_path.empty())
    writers.push_back(TraceWriter::open(vcd_path, TRACE_VCD, program->name(), vars));
}

TraceRecorder::~TraceRecorder() { stop(); }

TraceSample TraceRecorder::sample(const TraceVar& v) {
  TraceSample s{RP_OK, 0, 0.0};
  void* loc = nullptr;
  if (v.side == TRACE_INPUT) {
    loc = program->input_loc(v.index);
  } else if (v.side == TRACE_OUTPUT) {
    s.status = program->output_status(v.index);
    loc = program->output_loc(v.index);
  } else {
    LocalState l = program->declared_local(v.index);
    s.status = l.status;
    loc = l.loc;
  }
  if (s.status > RP_DIVBYZERO || (s.status == RP_OK && !loc)) s.status = RP_ABSENT;
  if (s.status != RP_OK) return s;
  switch (v.type) {
    case TRACE_REAL: s.r = *static_cast<const double*>(loc); break;
    case TRACE_FLOAT: s.r = *static_cast<const float*>(loc); break;
    default: s.i = *static_cast<const int*>(loc);
  }
  return s;
}

bool TraceRecorder::record(int step) {
  if (stopped) return true;
  for (size_t k = 0; k < vars.size(); k++) samples[k] = sample(vars[k]);
  for (auto& w : writers) w->row(step, samples.data());
  return failed().empty();
}

void TraceRecorder::reset() {
  if (stopped) return;
  for (auto& w : writers) w->reset();
}

std::string TraceRecorder::failed() const {
  for (const auto& w : writers)
    if (!w->error_text().empty()) return w->path();
  return "";
}

std::string TraceRecorder::stop() {
  if (stopped) return "";
  stopped = true;
  std::string first;
  for (auto& w : writers) {
    std::string error = w->finish();
    if (first.empty() && !error.empty()) first = error;
  }
  return first;
}

// --- CSV to VCD ------------------------------------------------------------------

namespace {

// The sample a CSV field gives for a variable of type; false when the field
// is none of: empty, nil, divbyzero, a value of the type.
bool read_sample(const std::string& field, TraceType type, TraceSample& s) {
  s = {RP_OK, 0, 0.0};
  if (field.empty())
    s.status = RP_ABSENT;
  else if (field == "nil")
    s.status = RP_NIL;
  else if (field == "divbyzero")
    s.status = RP_DIVBYZERO;
  if (s.status != RP_OK) return true;
  const char* first = field.data();
  const char* last = first + field.size();
  std::from_chars_result r = type == TRACE_REAL || type == TRACE_FLOAT
                                 ? std::from_chars(first, last, s.r)
                                 : std::from_chars(first, last, s.i);
  if (r.ec != std::errc() || r.ptr != last) return false;
  return type != TRACE_BOOL || s.i == 0 || s.i == 1;
}

const char* const TYPE_NAMES[] = {"bool", "int", "real", "real"};  // ORDER TraceType

// The columns of a trace's header, matched with the program's variables.
std::vector<TraceVar> header_vars(RPExe* program, const std::string& path,
                                  const CsvRecord& header) {
  if (header.fields.empty() || header.fields[0] != "#step")
    throw TraceError(path + ": not a trace: its first column is not #step");
  std::vector<TraceVar> all = trace_columns(program, true);
  std::vector<TraceVar> vars;
  for (size_t c = 1; c < header.fields.size(); c++) {
    const std::string& name = header.fields[c];
    size_t k = 0;
    while (k < all.size() && all[k].name != name) k++;
    if (k == all.size())
      throw TraceError(path + ": column '" + name + "' names no variable of " + program->name());
    vars.push_back(all[k]);
  }
  return vars;
}

// Reads the trace at path row by row, checking every row; gives each to
// writer when there is one. The first pass over a file has none, so that a
// malformed trace leaves no VCD behind; memory does not grow with the rows.
void read_trace(RPExe* program, const std::string& path, const std::string& vcd_path,
                std::unique_ptr<TraceWriter>* writer) {
  try {
    CsvStream csv(path);
    CsvRecord rec;
    if (!csv.next(rec)) throw TraceError(path + ": not a trace: the file is empty");
    std::vector<TraceVar> vars = header_vars(program, path, rec);
    size_t width = rec.fields.size();
    if (writer) *writer = TraceWriter::open(vcd_path, TRACE_VCD, program->name(), vars);
    std::vector<TraceSample> samples(vars.size());
    while (csv.next(rec)) {
      std::string where = path + ", line " + std::to_string(rec.line) + ": ";
      if (rec.blank) continue;
      if (rec.fields.size() != width)
        throw TraceError(where + std::to_string(rec.fields.size()) + " fields, the header has " +
                         std::to_string(width));
      if (rec.fields[0] == "reset") {
        if (writer) (*writer)->reset();
        continue;
      }
      TraceSample step;
      if (!read_sample(rec.fields[0], TRACE_INT, step) || step.status != RP_OK)
        throw TraceError(where + "the step '" + rec.fields[0] + "' is not a number");
      for (size_t c = 1; c < width; c++) {
        const TraceVar& v = vars[c - 1];
        if (!read_sample(rec.fields[c], v.type, samples[c - 1]))
          throw TraceError(where + "'" + rec.fields[c] + "' is not a value of " + v.name + " (" +
                           TYPE_NAMES[v.type] + ")");
      }
      if (writer) (*writer)->row(step.i, samples.data());
    }
  } catch (const CsvError& e) {
    throw TraceError(e.what());
  }
}

}  // namespace

void trace_csv_to_vcd(RPExe* program, const std::string& csv_path, const std::string& vcd_path) {
  read_trace(program, csv_path, vcd_path, nullptr);
  std::unique_ptr<TraceWriter> writer;
  read_trace(program, csv_path, vcd_path, &writer);
  std::string error = writer->finish();
  if (!error.empty()) throw TraceError("error writing \"" + vcd_path + "\": " + error);
}
