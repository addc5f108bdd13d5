// Lexeme: the text and source position of one token, and the process-wide
// position state the lexer keeps while it reads (current line, offset of the
// line's first byte, and the most recently made lexeme, used to place syntax
// errors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Lexeme {

// Text and place of one token. Columns count bytes from 1; a tab is one column.
struct lexeme {
  std::string str;  // token text (a pragma's without its "--%" opener)
  int line = 0;     // line number, from 1
  int cstart = 0;   // column of the first character of str
  int cend = 0;     // column of the last character of the token

  // The parser makes and drops one lexeme per identifier or literal token;
  // freed lexemes are kept on a per-thread list and reused, which spares the
  // general allocator a call per token.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;
};

// ("dummy", 0, 0, 0): the lexeme of anything that has no known place.
const lexeme& dummy();

// Builds the lexeme of the token spanning input offsets [start, end), whose
// text is `text`, dropping its first `drop` characters; it becomes last_made.
const lexeme& make(const char* text, std::size_t length, int64_t start, int64_t end, int drop = 0);

// Records that a line end was consumed; `end` is the offset just past it.
void new_line(int64_t end);

// The most recently made lexeme (the dummy one before any token).
const lexeme& last_made();

// Current line number (from 1).
int current_line();

// Resets the position state to the start of an input (line 1, offset 0) and
// last_made to the dummy lexeme. The program never needs it (one file per run);
// tests and the fuzz target do.
void reset();

}  // namespace Lexeme
