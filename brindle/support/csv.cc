// Comma-separated values: quoting a field, reading records one at a time
// (see csv.h).
#include "support/csv.h"

#include <cerrno>
#include <cstring>

// Quotes fields for writing and splits text into records for reading. csv_parse and csv_read both
// loop over CsvStream::next, which chooses quoted_field or plain_field by a field's first
// character and lets line_end close the record. The scanners look ahead through fill, which may
// erase consumed bytes and set pos back to 0, so no offset into buf may be kept across a call. The
// line counter advances at each LF consumed, inside quotes too, and gives errors their position.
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

CsvStream::CsvStream(const std::string& path) : file_path(path) {
  file = fopen(path.c_str(), "rb");
  if (!file) throw CsvError(0, "couldn't read \"" + path + "\": " + strerror(errno));
  if (fill(3) && buf.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
}

CsvStream::CsvStream(const std::string& path, const std::string& text)
    : file_path(path), buf(text), named(!path.empty()) {
  if (buf.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
}

CsvStream::~CsvStream() {
  if (file) fclose(file);
}

void CsvStream::fail(int at, const std::string& message) {
  if (!named) throw CsvError(at, message);
  throw CsvError(at, file_path + ", line " + std::to_string(at) + ": " + message);
}

bool CsvStream::fill(size_t want) {
  if (buf.size() - pos >= want) return true;
  // Text held in memory has no file to refill from, so the unread count is final.
  if (!file) return buf.size() - pos >= want;
  // Consumed bytes go only when more are needed: with one byte unread and want 2, that byte moves
  // to the front and the next chunk follows it.
  if (pos > 0) {
    buf.erase(0, pos);
    pos = 0;
  }
  char chunk[65536];
  while (buf.size() < want) {
    size_t n = fread(chunk, 1, sizeof chunk, file);
    if (n == 0) {
      if (ferror(file)) throw CsvError(0, "couldn't read \"" + file_path + "\": " + strerror(errno));
      break;
    }
    buf.append(chunk, n);
  }
  return buf.size() - pos >= want;
}

// A line end at pos (LF or CRLF), skipped when found.
bool CsvStream::line_end() {
  if (!fill(1)) return false;
  // A CR without an LF after it is no line end and stays in the text.
  size_t n = buf[pos] == '\n' ? 1 : (buf[pos] == '\r' && fill(2) && buf[pos + 1] == '\n') ? 2 : 0;
  if (n == 0) return false;
  pos += n;
  line++;
  return true;
}

// quoted-field = '"' { any character but '"' | '""' } '"'
std::string CsvStream::quoted_field() {
  int start = line;
  std::string field;
  pos++;  // the opening quote
  for (;;) {
    if (at_end()) fail(start, "a quoted field is not closed");
    char c = peek();
    if (c == '"') {
      // In "a""b" the second quote of the pair is appended, giving a"b; a quote that is the last
      // byte closes the field.
      if (!fill(2) || buf[pos + 1] != '"') break;
      pos++;  // the first of a doubled quote
    }
    if (c == '\n') line++;
    field += c;
    pos++;
  }
  pos++;  // the closing quote
  if (!at_end() && peek() != ',' && peek() != '\n' &&
      !(fill(2) && buf.compare(pos, 2, "\r\n") == 0))
    fail(line, "a closing double quote must be followed by a comma or a line end");
  return field;
}

// plain-field = { any character but ',', '"' and a line end }
void CsvStream::plain_field(std::string& field) {
  field.clear();
  while (!at_end()) {
    char c = peek();
    if (c == ',' || c == '\n') break;
    if (c == '\r' && fill(2) && buf[pos + 1] == '\n') break;
    if (c == '"') fail(line, "a double quote inside a field that is not quoted");
    field += c;
    pos++;
  }
}

// record = field { ',' field } line-end
bool CsvStream::next(CsvRecord& rec) {
  if (at_end()) return false;
  rec.line = line;
  rec.ended = false;
  size_t n = 0;
  // Noted before the quotes are consumed, because a line holding only "" also yields one empty
  // field but is not blank.
  bool quoted_first = peek() == '"';
  for (;;) {
    if (n == rec.fields.size()) rec.fields.emplace_back();
    if (!at_end() && peek() == '"')
      rec.fields[n] = quoted_field();
    else
      plain_field(rec.fields[n]);
    n++;
    // Text ending in "a," gives two fields, the second empty, since the loop runs once more after
    // the comma.
    if (at_end()) break;
    if (line_end()) {
      rec.ended = true;
      break;
    }
    pos++;  // the comma
  }
  // rec is reused between calls, so fields left from a longer previous record are dropped here.
  rec.fields.resize(n);
  rec.blank = n == 1 && rec.fields[0].empty() && !quoted_first;
  return true;
}

std::vector<CsvRecord> csv_parse(const std::string& text) {
  CsvStream stream("", text);
  std::vector<CsvRecord> records;
  CsvRecord rec;
  while (stream.next(rec)) records.push_back(rec);
  return records;
}

std::vector<CsvRecord> csv_read(const std::string& path) {
  CsvStream stream(path);
  std::vector<CsvRecord> records;
  CsvRecord rec;
  while (stream.next(rec)) records.push_back(rec);
  return records;
}
