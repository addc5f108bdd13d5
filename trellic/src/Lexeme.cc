// Lexeme: position state shared by the lexer and the diagnostics.
#include "Lexeme.h"

#include <algorithm>

#include "Verbose.h"

namespace Lexeme {

namespace {
int line_now = 1;
int64_t line_start = 0;
uint32_t last_offset = UINT32_MAX;
lexeme last{"dummy", 0, 0, 0};
const lexeme dummy_lexeme{"dummy", 0, 0, 0};
line_table current_lines;

uint32_t place_of(int64_t offset) {
  return offset >= 0 && offset < UINT32_MAX ? static_cast<uint32_t>(offset) : UINT32_MAX;
}
}  // namespace

const lexeme& dummy() { return dummy_lexeme; }

lexeme line_table::locate(std::string_view text, uint32_t offset) const {
  if (offset == UINT32_MAX) return dummy_lexeme;
  auto after = std::upper_bound(starts_.begin(), starts_.end(), int64_t{offset});
  const int line = static_cast<int>(after - starts_.begin());
  const int cstart = static_cast<int>(offset - after[-1] + 1);
  return {std::string(text), line, cstart, cstart + static_cast<int>(text.size()) - 1};
}

const lexeme& make(const char* text, std::size_t length, int64_t start, int64_t end, int drop) {
  last.str.assign(text + drop, length - drop);
  last.line = line_now;
  last.cstart = static_cast<int>(start - line_start + drop + 1);
  last.cend = static_cast<int>(end - line_start);
  last_offset = place_of(start + drop);
  return last;
}

void new_line(int64_t end) {
  line_start = end;
  line_now++;
  current_lines.starts_.push_back(end);
  Verbose::printf(2, "\rreading line %4d", line_now);
}

const lexeme& last_made() { return last; }

uint32_t last_place() { return last_offset; }

const line_table& lines() { return current_lines; }

line_table take_lines() {
  line_table taken = std::move(current_lines);
  current_lines = line_table();
  return taken;
}

void new_input() {
  line_now = 1;
  line_start = 0;
  last = dummy_lexeme;
  last_offset = UINT32_MAX;
  current_lines = line_table();
}

}  // namespace Lexeme
