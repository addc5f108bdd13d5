// Scenarios and reference traces read row by row against a program's ports
// (see scenario.h).
#include "support/scenario.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Indexed by a port's type when read_field words its error, so a new type needs an entry here.
const char* const TYPE_WORDS[] = {"a bool", "an int", "a real"};  // ORDER ScenarioType

// A text as an error shows it, on one line: a NUL byte as \0, CR and LF as
// \r and \n, another control character as \xHH.
std::string shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The unsigned copy keeps bytes from 0x80 up out of the control range where char is signed, so
    // they pass through unchanged.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\0') {
      out += "\\0";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20 || u == 0x7f) {
      static const char HEX[] = "0123456789abcdef";
      out += "\\x";
      out += HEX[u >> 4];
      out += HEX[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Only text is lowered, so word must be given in lower case.
bool lower_equal(const std::string& text, const char* word) {
  size_t n = strlen(word);
  if (text.size() != n) return false;
  for (size_t k = 0; k < n; k++)
    if (tolower(static_cast<unsigned char>(text[k])) != word[k]) return false;
  return true;
}

bool digits(const std::string& text, size_t from, size_t to) {
  // An empty range is refused, which is what rejects a lone sign in read_int and an exponent
  // without digits in real_syntax.
  if (from >= to) return false;
  for (size_t k = from; k < to; k++)
    if (text[k] < '0' || text[k] > '9') return false;
  return true;
}

// [+-]digits, within 32 bits.
bool read_int(const std::string& text, std::string& out) {
  size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (!digits(text, start, text.size())) return false;
  long long v = 0;
  for (size_t k = start; k < text.size(); k++) {
    v = v * 10 + (text[k] - '0');
    // One more than the largest int is let through because -2147483648 needs it; the test after
    // the sign is applied refuses it when positive. Checking at each digit also keeps v from
    // overflowing on long input.
    if (v > 2147483648LL) return false;
  }
  if (text[0] == '-') v = -v;
  if (v > 2147483647LL) return false;
  // Printing the number again drops a plus sign and leading zeros: "+010" becomes "10".
  out = std::to_string(v);
  return true;
}

// [+-](digits[.digits]|.digits)[(e|E)[+-]digits]
bool real_syntax(const std::string& text) {
  size_t k = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  size_t whole = k;
  while (k < text.size() && isdigit(static_cast<unsigned char>(text[k]))) k++;
  bool some = k > whole;
  if (k < text.size() && text[k] == '.') {
    size_t frac = ++k;
    while (k < text.size() && isdigit(static_cast<unsigned char>(text[k]))) k++;
    // Digits on either side of the point are enough, so "1." and ".5" pass while "." does not.
    some = some || k > frac;
  }
  if (!some) return false;
  if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
    k++;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) k++;
    return digits(text, k, text.size());
  }
  return k == text.size();
}

void append_real(std::string& out, double r) {
  char text[40];
  // to_chars without a precision writes the shortest text that reads back to the same double, and
  // no final NUL, hence the append up to ptr.
  out.append(text, std::to_chars(text, text + sizeof text, r).ptr);
  // Negative zero is written as "-0"; the suffix makes it "-0.0".
  if (r == 0 && std::signbit(r)) out += ".0";
}

bool read_real(const std::string& text, bool reference, std::string& out) {
  if (reference) {
    for (const char* word : {"inf", "-inf", "nan", "-nan"}) {
      if (!lower_equal(text, word)) continue;
      out = word;
      return true;
    }
  }
  // The syntax is checked first because from_chars would accept "inf" and would stop quietly at
  // trailing characters, as in "1.5x".
  if (!real_syntax(text)) return false;
  // from_chars takes a leading minus but not a plus, so the plus is skipped.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  double r = 0;
  std::from_chars_result got = std::from_chars(first, text.data() + text.size(), r);
  // A number beyond the range of a double, such as 1e999, has valid syntax and is refused here.
  if (got.ec != std::errc() || !std::isfinite(r)) return false;
  out.clear();
  append_real(out, r);
  return true;
}

}  // namespace

bool scenario_value(const std::string& text, ScenarioType type, bool reference, std::string& out) {
  switch (type) {
    case SCENARIO_BOOL:
      if (text == "0" || text == "1") {
        out = text;
        return true;
      }
      if (lower_equal(text, "true") || lower_equal(text, "false")) {
        out = lower_equal(text, "true") ? "1" : "0";
        return true;
      }
      return false;
    case SCENARIO_INT: return read_int(text, out);
    default: return read_real(text, reference, out);
  }
}

ScenarioReader::ScenarioReader(const std::string& path, const std::string& program,
                               const std::vector<ScenarioPort>& p, bool ref, ScenarioMissing m)
    : file_path(path), ports(p), reference(ref), missing(m), has_column(p.size()) {
  try {
    csv.reset(new CsvStream(path));
  } catch (const CsvError& e) {
    throw ScenarioError(path, 0, "", "", e.what());
  }
  read_header(program);
}

ScenarioReader::ScenarioReader(const std::string& path, const std::string& text,
                               const std::string& program, const std::vector<ScenarioPort>& p,
                               bool ref, ScenarioMissing m)
    : file_path(path), ports(p), reference(ref), missing(m), has_column(p.size()) {
  csv.reset(new CsvStream(path, text));
  read_header(program);
}

void ScenarioReader::fail(int line, const std::string& column, const std::string& text,
                          const std::string& what) {
  // Only the message gets the escaped column name; the error's own fields keep the raw strings.
  std::string where = file_path + ", line " + std::to_string(line);
  if (!column.empty()) where += ", column " + shown(column);
  throw ScenarioError(file_path, line, column, text, where + ": " + what);
}

void ScenarioReader::read_header(const std::string& program) {
  try {
    while (csv->next(rec) && rec.blank) {
    }
  } catch (const CsvError& e) {
    throw ScenarioError(file_path, e.line, "", "", e.what());
  }
  // The loop above stops at the first row that is not blank or at the end of the input; in the
  // latter case rec holds no usable header.
  if (rec.fields.empty() || rec.blank)
    fail(1, "", "", "the file is empty: a header row is expected");
  header = rec.fields;
  for (const std::string& name : header) {
    int found = -1;
    for (size_t k = 0; k < ports.size() && found < 0; k++)
      if (ports[k].name == name) found = static_cast<int>(k);
    if (name == "#step" && step_column < 0) {
      // Each earlier column has pushed one entry, so the size of port_of is the index of this
      // column.
      step_column = static_cast<int>(port_of.size());
      port_of.push_back(-1);
      continue;
    }
    if (name == "#step" || (found >= 0 && has_column[found]))
      fail(rec.line, name, name, "'" + shown(name) + "' is given twice");
    if (found < 0)
      fail(rec.line, name, name,
           "'" + shown(name) + "' is not an input, output or local of " + program);
    // Marked even when the column is then skipped, so that repeats are caught and present()
    // reports it.
    has_column[found] = true;
    // A reference reads all ports but the inputs, a scenario the inputs alone; other columns get
    // -1 and their fields are not checked.
    bool read = reference ? ports[found].side != SCENARIO_INPUT : ports[found].side == SCENARIO_INPUT;
    port_of.push_back(read ? found : -1);
  }
  bool output = false;
  for (size_t k = 0; k < ports.size(); k++) {
    if (reference && ports[k].side == SCENARIO_OUTPUT && has_column[k]) output = true;
    // The other two modes accept the gap: next() draws the value for MISSING_RANDOM, and for
    // MISSING_KEEP the row just does not mention the port.
    if (!reference && ports[k].side == SCENARIO_INPUT && !has_column[k] && missing == MISSING_ERROR)
      fail(rec.line, ports[k].name, "", "no column for the input '" + ports[k].name + "'");
  }
  if (reference && !output) fail(rec.line, "", "", "no column for an output of " + program);
}

// The field of column c: a step number or reset, or a port's value.
void ScenarioReader::read_field(size_t c, const std::string& text, ScenarioRow& row) {
  if (static_cast<int>(c) == step_column) {
    if (text == "reset") {
      row.reset = true;
    } else if (!text.empty()) {
      if (!digits(text, 0, text.size()))
        fail(row.line, "#step", text, "'" + shown(text) + "' is not a step number or reset");
      // Leading zeros go but the last digit stays: "007" gives "7" and "000" gives "0". The number
      // remains text, so its size has no limit.
      size_t k = 0;
      while (k + 1 < text.size() && text[k] == '0') k++;
      row.step = text.substr(k);
    }
    return;
  }
  int p = port_of[c];
  if (p < 0) return;
  const ScenarioPort& port = ports[p];
  std::string value;
  // These are recorded before any type check, so in a reference an empty field still yields an
  // entry for its port.
  if (reference && (text.empty() || text == "nil" || text == "divbyzero")) {
    row.values.emplace_back(p, text);
    return;
  }
  // In a scenario no entry is added, which tells the caller to keep the previous value.
  if (text.empty()) return;
  if (!scenario_value(text, port.type, reference, value))
    fail(row.line, port.name, text,
         "'" + shown(text) + "' is not " + TYPE_WORDS[port.type]);
  row.values.emplace_back(p, value);
}

bool ScenarioReader::next(ScenarioRow& row) {
  try {
    do {
      if (!csv->next(rec)) return false;
    } while (rec.blank);
  } catch (const CsvError& e) {
    throw ScenarioError(file_path, e.line, "", "", e.what());
  }
  row.line = rec.line;
  // The caller may pass the same row again, so what the last call left is cleared.
  row.step.clear();
  row.reset = false;
  row.values.clear();
  if (rec.fields.size() > header.size())
    fail(rec.line, "", "",
         std::to_string(rec.fields.size()) + " fields, the header has " +
             std::to_string(header.size()));
  if (!rec.ended && rec.fields.size() < header.size())
    fail(rec.line, "", "", "the last row is cut: it has no line end and fewer fields than the header");
  static const std::string none;
  for (size_t c = 0; c < header.size(); c++) {
    // Columns beyond the end of a short row read as empty text.
    const std::string& text = c < rec.fields.size() ? rec.fields[c] : none;
    // The last field of a row without a line end may be incomplete, so a failure there is reported
    // as a cut row instead of a bad value. If it reads, it is accepted.
    if (!rec.ended && c + 1 == rec.fields.size()) {
      try {
        read_field(c, text, row);
      } catch (const ScenarioError&) {
        fail(rec.line, "", "", "the last row is cut: it has no line end and its last field does not read");
      }
    } else {
      read_field(c, text, row);
    }
  }
  // The fields of a reset row have been checked by now, but their values are dropped. Returning
  // here also skips the draws, so the seed does not move.
  if (row.reset) {
    row.values.clear();
    return true;
  }
  if (!reference && missing == MISSING_RANDOM)
    for (size_t k = 0; k < ports.size(); k++)
      if (ports[k].side == SCENARIO_INPUT && !has_column[k])
        row.values.emplace_back(static_cast<int>(k), draw(ports[k].type));
  return true;
}

// splitmix64; bool 0 or 1, int in [-100, 100], real in [-100, 100).
std::string ScenarioReader::draw(ScenarioType type) {
  // The seed starts from a constant and advances once per draw, so the same rows and ports give
  // the same values on every run.
  uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits divided by 2^53 give u in [0, 1), exactly representable as a double.
  double u = static_cast<double>(z >> 11) / 9007199254740992.0;
  std::string out;
  switch (type) {
    case SCENARIO_BOOL: return u < 0.5 ? "1" : "0";
    // The cast truncates u * 201 to 0..200 before the shift: u = 0.5 gives 100.5, then 100, then
    // 0.
    case SCENARIO_INT: return std::to_string(static_cast<int>(u * 201) - 100);
    default: append_real(out, u * 200.0 - 100.0); return out;
  }
}
