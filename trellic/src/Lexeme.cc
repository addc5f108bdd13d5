// Lexeme: position state shared by the lexer and the diagnostics.
#include "Lexeme.h"

#include <new>

#include "Verbose.h"

namespace Lexeme {

namespace {
int line_now = 1;
int64_t line_start = 0;
lexeme last{"dummy", 0, 0, 0};
const lexeme dummy_lexeme{"dummy", 0, 0, 0};
}  // namespace

namespace {
// A freed lexeme's storage, linked through its first bytes.
struct free_slot {
  free_slot* next;
};
thread_local free_slot* free_lexemes = nullptr;
}  // namespace

void* lexeme::operator new(std::size_t size) {
  if (size != sizeof(lexeme) || !free_lexemes) return ::operator new(size);
  free_slot* slot = free_lexemes;
  free_lexemes = slot->next;
  return slot;
}

void lexeme::operator delete(void* memory, std::size_t size) noexcept {
  if (!memory) return;
  if (size != sizeof(lexeme)) return ::operator delete(memory);
  free_lexemes = new (memory) free_slot{free_lexemes};
}

const lexeme& dummy() { return dummy_lexeme; }

const lexeme& make(const char* text, std::size_t length, int64_t start, int64_t end, int drop) {
  last.str.assign(text + drop, length - drop);
  last.line = line_now;
  last.cstart = static_cast<int>(start - line_start + drop + 1);
  last.cend = static_cast<int>(end - line_start);
  return last;
}

void new_line(int64_t end) {
  line_start = end;
  line_now++;
  Verbose::printf(2, "\rreading line %4d", line_now);
}

const lexeme& last_made() { return last; }

int current_line() { return line_now; }

void reset() {
  line_now = 1;
  line_start = 0;
  last = dummy_lexeme;
}

}  // namespace Lexeme
