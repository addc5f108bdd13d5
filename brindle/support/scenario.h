// Scenarios and reference traces as CSV files, read one row at a time
// against a program's ports. One set of rules for every reader of the
// package and its scripts:
//
// - a column names an input, an output or a local of the program, or is
//   "#step"; in a scenario, outputs and locals are skipped (a trace
//   replays as it is); any other column, or a name given twice, is an
//   error naming it;
// - in a scenario every input has a column, unless missing inputs are kept
//   (0 or false at the start, then their last value) or drawn at each row;
// - in a reference, the outputs and locals are read (the caller compares
//   the locals its own trace has) and inputs skipped; at least one output
//   has a column;
// - "#step" holds a step number, "reset" or nothing; blank lines are not
//   rows; in a scenario an empty field keeps the input's previous value; a
//   row with more fields than the header is an error, one with fewer has
//   its missing fields empty; a last row without a line end is refused as
//   cut when it has fewer fields than the header or its last field does not
//   read;
// - int: an optional sign and decimal digits within 32 bits ("010" is 10);
//   real: a decimal number with an optional exponent, and in a reference
//   also inf, -inf, nan, -nan; bool: 0, 1, true or false in any case; in a
//   reference also the statuses "nil" and "divbyzero". A NUL byte is never
//   a value.
//
// Values come out as canonical text: "10", "0"/"1", the shortest real that
// reads back to the same double ("-0.0" for negative zero).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/csv.h"

enum ScenarioType { SCENARIO_BOOL, SCENARIO_INT, SCENARIO_REAL };
enum ScenarioSide { SCENARIO_INPUT, SCENARIO_OUTPUT, SCENARIO_LOCAL };
enum ScenarioMissing { MISSING_ERROR, MISSING_KEEP, MISSING_RANDOM };

struct ScenarioPort {
  std::string name;
  ScenarioSide side;
  ScenarioType type;
};

// A file that does not follow the rules. what(): "FILE, line L, column
// NAME: 'TEXT' is not an int" and the like; column and text are empty when
// the fault is the row's, not a field's.
struct ScenarioError : std::runtime_error {
  std::string file;
  int line;
  std::string column;
  std::string text;
  ScenarioError(const std::string& f, int l, const std::string& c, const std::string& t,
                const std::string& message)
      : std::runtime_error(message), file(f), line(l), column(c), text(t) {}
};

struct ScenarioRow {
  int line = 0;
  std::string step;  // the "#step" field: a number, or empty
  bool reset = false;
  // (port index, canonical text): in a scenario the inputs the row sets
  // (drawn ones included), in a reference every port read, "" for absent.
  std::vector<std::pair<int, std::string>> values;
};

// The canonical text of a value of type, or false when text is not one.
// A reference also takes inf, -inf, nan, -nan for a real.
bool scenario_value(const std::string& text, ScenarioType type, bool reference, std::string& out);

class ScenarioReader {
 public:
  // Opens path and reads its header; ScenarioError for a file that cannot
  // be read or whose header breaks the rules. program names the program in
  // errors.
  ScenarioReader(const std::string& path, const std::string& program,
                 const std::vector<ScenarioPort>& ports, bool reference, ScenarioMissing missing);
  // Reads text already in memory; path only names it in errors.
  ScenarioReader(const std::string& path, const std::string& text, const std::string& program,
                 const std::vector<ScenarioPort>& ports, bool reference, ScenarioMissing missing);
  // The next row; false at the end. ScenarioError for a row that breaks
  // the rules (the file can be read on after it).
  bool next(ScenarioRow& row);
  // The ports that have a column, by index.
  const std::vector<bool>& present() const { return has_column; }
  const std::string& path() const { return file_path; }

 private:
  std::string file_path;
  std::vector<ScenarioPort> ports;
  bool reference;
  ScenarioMissing missing;
  std::unique_ptr<CsvStream> csv;
  CsvRecord rec;
  std::vector<std::string> header;
  std::vector<int> port_of;  // per column: the port read, or -1 (#step, skipped)
  int step_column = -1;
  std::vector<bool> has_column;
  uint64_t seed = 0x9E3779B97F4A7C15ull;  // the draws of missing inputs

  [[noreturn]] void fail(int line, const std::string& column, const std::string& text,
                         const std::string& what);
  void read_header(const std::string& program);
  void read_field(size_t c, const std::string& text, ScenarioRow& row);
  std::string draw(ScenarioType type);
};
