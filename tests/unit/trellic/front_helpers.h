// Helpers for the front-end unit tests: parse text, and render expressions
// as compact prefix terms such as PLUS(x, ICONST 1) to compare shapes.
#pragma once

#include <string>

#include "Program.h"
#include "XecAst.h"
#include "XecLexer.h"
#include "XecParser.h"

namespace front_test {

// Renders e: identifiers by name, literals as "ICONST 3", other kinds by
// their name without "_n", operands in parentheses. Recursive: only for the
// small trees of tests.
inline std::string term(const XecAst::val_exp* e) {
  using namespace XecAst;
  std::string kind = exp_nature_name(e->nat);
  kind.resize(kind.size() - 2);
  std::string text;
  switch (e->nat) {
    case IDENT_n: return e->name().str();
    case ICONST_n:
    case RCONST_n: return kind + " " + e->name().str();
    case CALL_n:
    case FIELD_n: text = kind + " " + e->name().str(); break;
    case STRUCT_n:
      text = kind + " " + e->name().str();
      for (ident f : e->fields()) text += " " + f.str();
      break;
    case PROJ_n: text = kind + " " + std::to_string(e->ival()); break;
    default: text = kind;
  }
  text += "(";
  for (std::size_t i = 0; i < e->nops; i++) text += (i ? ", " : "") + term(e->op(i));
  return text + ")";
}

// A file is read from line 1 whatever was read before.
inline XecParser::parsed_file parse_file(const std::string& text) {
  XecLexer::lexer_state lexer(text);
  return XecParser::xecFile(lexer);
}

// Starts from a fresh program state: trees made before are released.
inline std::string parse_exp(const std::string& text) {
  Program::reset();
  XecLexer::lexer_state lexer(text);
  return term(XecParser::xecExpEntry(lexer));
}

}  // namespace front_test
