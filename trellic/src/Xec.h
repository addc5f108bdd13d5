// Xec: drives the lexer and the parser over a channel or a string, and
// prints the token dump of the -tlex test mode.
#pragma once

#include <cstdio>
#include <string>

#include "XecAst.h"
#include "XecParser.h"

namespace Xec {

// Parses a whole ec file. A syntax error becomes the compile error
// "syntax error" at Lexeme::last_made() (status 1 at the entry); every other
// failure passes through.
XecParser::parsed_file read(std::FILE* input);

// Parses one expression (for pragma texts); syntax errors as for read.
XecAst::val_exp* exp_of_string(const std::string& text);

// Writes one line per token on the standard output:
//   line %3d col %2d to %2d : %15s = "%s"
void lexemize(std::FILE* input);
void lexemize_string(const std::string& text);

}  // namespace Xec
