// Xec: the front end's entry points.
#include "Xec.h"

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

static void dump(XecLexer::lexer_state& tokens) {
  for (XecLexer::token_kind kind; (kind = tokens.next()) != XecLexer::TK_EOF;) {
    const Lexeme::lexeme& lex = Lexeme::last_made();
    std::printf("line %3d col %2d to %2d : %15s = \"", lex.line, lex.cstart, lex.cend,
                XecLexer::token_name(kind));
    std::fwrite(lex.str.data(), 1, lex.str.size(), stdout);
    std::fputs("\"\n", stdout);
  }
}

void lexemize(std::FILE* input) {
  XecLexer::lexer_state tokens(input);
  dump(tokens);
}

void lexemize_string(const std::string& text) {
  XecLexer::lexer_state tokens(text);
  dump(tokens);
}

}  // namespace Xec
