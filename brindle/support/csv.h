// Comma-separated values as traces and scenarios use them (RFC 4180):
// fields separated by commas, records by line ends, a field that holds a
// comma, a double quote or a line end written between double quotes with
// its quotes doubled.
//
// Writing: csv_append_field adds one field to a record being built; the
// caller puts the commas and the line end (LF) in between.
//
// Reading: CsvStream gives the records of a file one at a time, holding only
// the record being read, so memory does not grow with the file; csv_parse
// splits a whole text the same way. Both take LF and CRLF line ends, skip a
// leading UTF-8 byte-order mark, and refuse what RFC 4180 does not allow,
// with the line of the fault: a double quote inside an unquoted field,
// anything but a comma or a line end after a closing quote, a quoted field
// still open at the end of the text. A last record without a line end is
// read all the same (its `ended` is false).
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

struct CsvRecord {
  std::vector<std::string> fields;
  int line;           // the line the record starts on, from 1
  bool blank;         // an empty line: one empty field, not quoted
  bool ended = true;  // a line end closed it (false only for a last record)
};

struct CsvError : std::runtime_error {
  int line;
  CsvError(int l, const std::string& message) : std::runtime_error(message), line(l) {}
};

// Appends field to record, quoted when it must be.
void csv_append_field(std::string& record, const std::string& field);

// The records of a file, one at a time. The text of errors names the file,
// and the line for a malformed record ("x.csv, line 3: ...").
class CsvStream {
 public:
  // Opens path; CsvError (line 0) when it cannot be read.
  explicit CsvStream(const std::string& path);
  // Reads text already in memory (path only names it in errors).
  CsvStream(const std::string& path, const std::string& text);
  ~CsvStream();
  CsvStream(const CsvStream&) = delete;
  CsvStream& operator=(const CsvStream&) = delete;

  // The next record; false at the end of the file. Throws CsvError.
  bool next(CsvRecord& rec);
  const std::string& path() const { return file_path; }

 private:
  FILE* file = nullptr;
  std::string file_path;
  std::string buf;  // the unread text from pos, refilled from the file
  size_t pos = 0;
  int line = 1;
  bool named = true;  // errors name the file

  bool fill(size_t want);  // at least want bytes from pos, unless the file ends
  bool at_end() { return !fill(1); }
  char peek() { return buf[pos]; }
  bool line_end();
  std::string quoted_field();
  void plain_field(std::string& field);
  [[noreturn]] void fail(int at, const std::string& message);
};

// The records of text; throws CsvError (without a file name).
std::vector<CsvRecord> csv_parse(const std::string& text);

// The records of the file at path; throws CsvError whose text names the
// file, and the line for a malformed one ("x.csv, line 3: ...").
std::vector<CsvRecord> csv_read(const std::string& path);
