// Errors: printed forms of the failure kinds.
#include "Errors.h"

#include <cstdio>

namespace Errors {

// The parentheses appear only when there are arguments, which arrive already formatted:
// Failure("int_of_string") passes its message through quoted() first, so the quotes are part of
// args.
std::string Fatal::fatal_text() const {
  std::string text = "Fatal error: exception " + name;
  if (!args.empty()) text += "(" + args + ")";
  return text;
}

std::string Failure::quoted(const std::string& s) {
  std::string out = "\"";
  // Bytes are read as unsigned so that those from 128 up stay positive for the range test and for
  // %03u.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      default:
        if (c < 32 || c >= 127) {
          // Always three decimal digits: byte 7 gives \007 and byte 200 gives \200, five chars
          // with the terminator.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03u", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string lexeme_details(const Lexeme::lexeme& lex) {
  return "'" + lex.str + "' (line " + std::to_string(lex.line) + ", char " +
         std::to_string(lex.cstart) + " to " + std::to_string(lex.cend) + ")";
}

std::string compile_error_string(const Lexeme::lexeme& lex, const std::string& msg) {
  return "Error. " + lexeme_details(lex) + ":\n---> " + msg;
}

// Flushing standard output first puts text already printed ahead of the diagnostic when both
// streams share a destination.
static void write_diagnostic(const std::string& text) {
  std::fflush(stderr);
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// compile_error_string leaves out the final line end, so it is added here.
void print_compile_error(const Lexeme::lexeme& lex, const std::string& msg) {
  write_diagnostic(compile_error_string(lex, msg) + "\n");
}

void print_global_error(const std::string& msg) { write_diagnostic("Error. " + msg + "\n"); }

void print_internal_error(const std::string& func, const std::string& msg) {
  write_diagnostic("Sorry, Internal Error. function " + func + ":\n---> " + msg + "\n");
}

void print_sys_error(const std::string& msg) { write_diagnostic(msg + "\n"); }

// fatal_text() is virtual, so a derived kind's own text is printed through the base reference.
void print_fatal(const Fatal& failure) { write_diagnostic(failure.fatal_text() + "\n"); }

}  // namespace Errors
