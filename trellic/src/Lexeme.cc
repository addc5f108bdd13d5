// Lexeme: position state shared by the lexer and the diagnostics.
#include "Lexeme.h"

#include <algorithm>

#include "Verbose.h"

namespace Lexeme {

namespace {
int line_now = 1;
int64_t line_start = 0;
const lexeme dummy_lexeme{"dummy", 0, 0, 0};
line_table current_lines;
// What was shown last, and its lexeme once asked for.
std::string_view shown_text = "dummy";
token_place shown_place;
std::string kept_text;
lexeme last = dummy_lexeme;
bool last_is_shown = true;

// UINT32_MAX itself is excluded from the valid offsets, since it is the mark for "no place".
uint32_t place_of(int64_t offset) {
  return offset >= 0 && offset < UINT32_MAX ? static_cast<uint32_t>(offset) : UINT32_MAX;
}
}  // namespace

const lexeme& dummy() { return dummy_lexeme; }

lexeme line_table::locate(std::string_view text, uint32_t offset) const {
  if (offset == UINT32_MAX) return dummy_lexeme;
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const int line = static_cast<int>(after - starts_.begin());
  const int cstart = static_cast<int>(offset - after[-1] + 1);
  return {std::string(text), line, cstart, cstart + static_cast<int>(text.size()) - 1};
}

// For "--%MAIN" at the start of a line, drop is 3: cstart is 4, cend is 7.
token_place place_token(int64_t start, int64_t end, int drop) {
  return {line_now, static_cast<int>(start - line_start + drop + 1),
          static_cast<int>(end - line_start), place_of(start + drop)};
}

void new_line(int64_t end) {
  line_start = end;
  line_now++;
  if (end < UINT32_MAX) current_lines.starts_.push_back(static_cast<uint32_t>(end));
  Verbose::printf(2, "\rreading line %4d", line_now);
}

void show(std::string_view text, const token_place& where) {
  shown_text = text;
  shown_place = where;
  last_is_shown = false;
}

void keep_shown() {
  // Text already kept must not be copied onto itself.
  if (shown_text.data() == kept_text.data()) return;
  kept_text.assign(shown_text);
  shown_text = kept_text;
}

const lexeme& last_made() {
  // The string is copied only on the first request after a show, so tokens nobody asks about cost
  // no copy.
  if (!last_is_shown) {
    last.str.assign(shown_text);
    last.line = shown_place.line;
    last.cstart = shown_place.cstart;
    last.cend = shown_place.cend;
    last.at = shown_place.at;
    last_is_shown = true;
  }
  return last;
}

const line_table& lines() { return current_lines; }

line_table take_lines() {
  line_table taken = std::move(current_lines);
  // The moved-from table may have lost its leading 0, which locate relies on; a fresh one restores
  // it.
  current_lines = line_table();
  return taken;
}

void new_input() {
  line_now = 1;
  line_start = 0;
  // Pointing at a literal drops any view into the previous scanner's storage.
  shown_text = "dummy";
  shown_place = token_place();
  shown_place.line = shown_place.cstart = shown_place.cend = 0;
  last = dummy_lexeme;
  last_is_shown = true;
  current_lines = line_table();
}

}  // namespace Lexeme
