// Comma-separated values as traces and scenarios use them (RFC 4180):
// fields separated by commas, records by line ends, a field that holds a
// comma, a double quote or a line end written between double quotes with
// its quotes doubled.
//
// Writing: csv_append_field adds one field to a record being built; the
// caller puts the commas and the line end (LF) in between.
//
// Reading: csv_parse splits a whole text into records. It takes LF and CRLF
// line ends, skips a leading UTF-8 byte-order mark, and refuses what RFC 4180
// does not allow, with the line of the fault: a double quote inside an
// unquoted field, anything but a comma or a line end after a closing quote,
// a quoted field still open at the end of the text. A last record without a
// line end is read all the same.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

struct CsvRecord {
  std::vector<std::string> fields;
  int line;    // the line the record starts on, from 1
  bool blank;  // an empty line: one empty field, not quoted
};

struct CsvError : std::runtime_error {
  int line;
  CsvError(int l, const std::string& message) : std::runtime_error(message), line(l) {}
};

// Appends field to record, quoted when it must be.
void csv_append_field(std::string& record, const std::string& field);

// The records of text; throws CsvError.
std::vector<CsvRecord> csv_parse(const std::string& text);

// The records of the file at path; throws CsvError whose text names the
// file, and the line for a malformed one ("x.csv, line 3: ...").
std::vector<CsvRecord> csv_read(const std::string& path);
