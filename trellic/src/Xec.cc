// Xec: the front end's entry points.
#include "Xec.h"

#include <charconv>
#include <string_view>

#include "Errors.h"
#include "Lexeme.h"
#include "XecLexer.h"

namespace Xec {

XecParser::parsed_file read(std::FILE* input) {
  XecLexer::lexer_state tokens(input);
  try {
    return XecParser::xecFile(tokens);
  } catch (const XecParser::Syntax_error&) {
    throw Errors::Compile_error(Lexeme::last_made(), "syntax error");
  }
}

XecAst::val_exp* exp_of_string(const std::string& text) {
  XecLexer::lexer_state tokens(text);
  try {
    return XecParser::xecExpEntry(tokens);
  } catch (const XecParser::Syntax_error&) {
    throw Errors::Compile_error(Lexeme::last_made(), "syntax error");
  }
}

// Appends `text` right-aligned in `width` columns, as "%*s" does.
static void append_right(std::string& line, std::string_view text, std::size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line.append(text);
}

// Appends n as "%*d" does.
static void append_int(std::string& line, int n, std::size_t width) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  append_right(line, std::string_view(digits, end - digits), width);
}

// One line per token, formatted here rather than by printf (a dump has
// millions of lines): line %3d col %2d to %2d : %15s = "text"
static void dump(XecLexer::lexer_state& tokens) {
  std::string line;
  for (XecLexer::token_kind kind; (kind = tokens.next()) != XecLexer::TK_EOF;) {
    const Lexeme::token_place& at = tokens.where();
    line.assign("line ");
    append_int(line, at.line, 3);
    line.append(" col ");
    append_int(line, at.cstart, 2);
    line.append(" to ");
    append_int(line, at.cend, 2);
    line.append(" : ");
    append_right(line, XecLexer::token_name(kind), 15);
    line.append(" = \"").append(tokens.text()).append("\"\n");
    fwrite_unlocked(line.data(), 1, line.size(), stdout);
  }
}

void lexemize(std::FILE* input) {
  XecLexer::lexer_state tokens(input, false);
  dump(tokens);
}

void lexemize_string(const std::string& text) {
  XecLexer::lexer_state tokens(text, false);
  dump(tokens);
}

}  // namespace Xec
