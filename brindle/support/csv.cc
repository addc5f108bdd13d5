// Comma-separated values: quoting a field, splitting a text into records
// (see csv.h).
#include "support/csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void csv_append_field(std::string& record, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    record += field;
    return;
  }
  record += '"';
  for (char c : field) {
    if (c == '"') record += '"';
    record += c;
  }
  record += '"';
}

namespace {

// A cursor over the text that counts lines.
struct Reader {
  const std::string& text;
  size_t pos = 0;
  int line = 1;

  bool at_end() const { return pos >= text.size(); }
  char peek() const { return text[pos]; }
  // A line end at pos (LF or CRLF), skipped when found.
  bool line_end() {
    size_t n = text.compare(pos, 2, "\r\n") == 0 ? 2 : text.compare(pos, 1, "\n") == 0 ? 1 : 0;
    if (n == 0) return false;
    pos += n;
    line++;
    return true;
  }
};

// quoted-field = '"' { any character but '"' | '""' } '"'
std::string quoted_field(Reader& r) {
  int start = r.line;
  std::string field;
  r.pos++;  // the opening quote
  for (;;) {
    if (r.at_end()) throw CsvError(start, "a quoted field is not closed");
    char c = r.peek();
    if (c == '"' && r.text.compare(r.pos, 2, "\"\"") != 0) break;
    if (c == '"') r.pos++;  // the first of a doubled quote
    if (c == '\n') r.line++;
    field += c;
    r.pos++;
  }
  r.pos++;  // the closing quote
  if (!r.at_end() && r.peek() != ',' && r.text.compare(r.pos, 1, "\n") != 0 &&
      r.text.compare(r.pos, 2, "\r\n") != 0)
    throw CsvError(r.line, "a closing double quote must be followed by a comma or a line end");
  return field;
}

// plain-field = { any character but ',', '"' and a line end }
std::string plain_field(Reader& r) {
  size_t start = r.pos;
  while (!r.at_end() && r.peek() != ',' && r.peek() != '\n' &&
         r.text.compare(r.pos, 2, "\r\n") != 0) {
    if (r.peek() == '"') throw CsvError(r.line, "a double quote inside a field that is not quoted");
    r.pos++;
  }
  return r.text.substr(start, r.pos - start);
}

// record = field { ',' field } line-end
CsvRecord record(Reader& r) {
  CsvRecord rec{{}, r.line, false};
  bool quoted_first = !r.at_end() && r.peek() == '"';
  for (;;) {
    bool quoted = !r.at_end() && r.peek() == '"';
    rec.fields.push_back(quoted ? quoted_field(r) : plain_field(r));
    if (r.at_end() || r.line_end()) break;
    r.pos++;  // the comma
  }
  rec.blank = rec.fields.size() == 1 && rec.fields[0].empty() && !quoted_first;
  return rec;
}

}  // namespace

std::vector<CsvRecord> csv_parse(const std::string& text) {
  Reader r{text};
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) r.pos = 3;
  std::vector<CsvRecord> records;
  while (!r.at_end()) records.push_back(record(r));
  return records;
}

std::vector<CsvRecord> csv_read(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) throw CsvError(0, "couldn't read \"" + path + "\": " + strerror(errno));
  std::string text;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  bool failed = ferror(f);
  int error = errno;
  fclose(f);
  if (failed) throw CsvError(0, "couldn't read \"" + path + "\": " + strerror(error));
  try {
    return csv_parse(text);
  } catch (const CsvError& e) {
    throw CsvError(e.line, path + ", line " + std::to_string(e.line) + ": " + e.what());
  }
}
