// Fuzz target: trellic's lexer and parser on arbitrary bytes. The input goes
// through the token stream, the file entry and the expression entry; every
// failure must arrive as one of the front end's C++ exceptions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Errors.h"
#include "Program.h"
#include "XecLexer.h"
#include "XecParser.h"

// The parser hands some heap values (left-hand side chains) to the tree for
// good; trellic never frees its tree, so leak reports would only be noise.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Runs one use of the front end from a fresh program state, absorbing the
// failures it may raise.
template <class Use>
void guarded(Use use) {
  Program::reset();
  try {
    use();
  } catch (const XecParser::Syntax_error&) {
  } catch (const Errors::Compile_error&) {
  } catch (const Errors::Global_error&) {
  } catch (const Errors::Fatal&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  guarded([&] {
    XecLexer::lexer_state lexer(text);
    while (lexer.next() != XecLexer::TK_EOF) {
    }
  });
  guarded([&] {
    XecLexer::lexer_state lexer(text);
    XecParser::xecFile(lexer);
  });
  guarded([&] {
    XecLexer::lexer_state lexer(text);
    XecParser::xecExpEntry(lexer);
  });
  return 0;
}
