// Lexeme: the text and source position of one token, and the process-wide
// position state the lexer keeps while it reads (current line, offset of the
// line's first byte, the offsets where lines start, and the most recently
// made lexeme, used to place syntax errors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Lexeme {

// Text and place of one token. Columns count bytes from 1; a tab is one column.
struct lexeme {
  std::string str;           // token text (a pragma's without its "--%" opener)
  int line = 0;              // line number, from 1
  int cstart = 0;            // column of the first character of str
  int cend = 0;              // column of the last character of the token
  uint32_t at = UINT32_MAX;  // input offset of str, a 32-bit place (none past 4 GiB)
};

// ("dummy", 0, 0, 0): the lexeme of anything that has no known place.
const lexeme& dummy();

// Where the lines of one input start, for turning the byte offset of an
// occurrence back into its line and columns.
class line_table {
 public:
  // The lexeme of `text` found at byte `offset` of the input: its line, the
  // column of its first byte and of its last. The dummy lexeme for
  // UINT32_MAX (no place).
  lexeme locate(std::string_view text, uint32_t offset) const;

 private:
  friend void new_line(int64_t end);
  friend void new_input();
  // Offset of the first byte of each line; lines past 4 GiB hold no place
  // and are not recorded.
  std::vector<uint32_t> starts_{0};
};

// Where a token is: its line, the columns of its text's first byte and of
// its last byte, and the input offset of its text as a 32-bit place.
struct token_place {
  int line = 0;
  int cstart = 0;
  int cend = 0;
  uint32_t at = UINT32_MAX;
};

// The place of the token spanning input offsets [start, end) whose text
// starts `drop` bytes in (a pragma's "--%"), on the current line.
token_place place_token(int64_t start, int64_t end, int drop = 0);

// Records that a line end was consumed; `end` is the offset just past it.
void new_line(int64_t end);

// The token the consumer of a scanner has just taken (or, at the end of
// input, the last token or comment opener before it): `text` stays the
// scanner's until its next read or keep_shown().
void show(std::string_view text, const token_place& where);
// Copies the text shown into this module, before the scanner's storage goes.
void keep_shown();
// The lexeme of what was shown last (the dummy one before any token), made
// when asked; valid until the next show().
const lexeme& last_made();

// The lines of the input being read so far.
const line_table& lines();
// Hands over the lines of the input read, and starts an empty table.
line_table take_lines();

// Starts the position state of a new input: line 1, offset 0, no lines
// recorded, last_made the dummy lexeme. Every file read starts so; an
// expression read from a string goes on from the state it finds.
void new_input();

}  // namespace Lexeme
