// Errors: the failure kinds of trellic and their printed forms.
//
// Every stage raises one of these and lets it unwind to the program entry,
// which alone prints it and chooses the exit status:
//   Compile_error, Global_error, Internal_error,
//   Sys_error                                     -> printed here, status 1;
//   Fatal and everything derived from it          -> "Fatal error: exception ...",
//                                                    status 2 (not handled);
//   Failed                                        -> raised only by the printer's
//                                                    public replacement lookups, for
//                                                    their callers; never reported.
// Raisers pass bare messages; the "Error. " style prefixes are added here.
#pragma once

#include <exception>
#include <string>

#include "Lexeme.h"

namespace Errors {

// An error in the input at a known place (syntax error, redeclaration).
struct Compile_error : std::exception {
  Lexeme::lexeme lex;
  std::string msg;
  Compile_error(Lexeme::lexeme l, std::string m) : lex(std::move(l)), msg(std::move(m)) {}
  const char* what() const noexcept override { return msg.c_str(); }
};

// An error without a source position.
struct Global_error : std::exception {
  std::string msg;
  explicit Global_error(std::string m) : msg(std::move(m)) {}
  const char* what() const noexcept override { return msg.c_str(); }
};

// A case the program does not handle.
struct Internal_error : std::exception {
  std::string func;
  std::string msg;
  Internal_error(std::string f, std::string m) : func(std::move(f)), msg(std::move(m)) {}
  const char* what() const noexcept override { return msg.c_str(); }
};

// A failed system call on the input (open, read): the system's message,
// printed as it is on its own line, status 1.
struct Sys_error : std::exception {
  std::string msg;
  explicit Sys_error(std::string m) : msg(std::move(m)) {}
  const char* what() const noexcept override { return msg.c_str(); }
};

// "No replacement": the answer of XecDump::get_usr_*_func when no user
// function applies. The printer itself never raises it.
struct Failed : std::exception {
  const char* what() const noexcept override { return "Failed"; }
};

// Base of every failure the entry does not handle. Derived kinds give their
// qualified name ("XecLexer.Lexical_error") and their arguments already
// formatted (use quoted() for strings); fatal_text() is the whole line
// "Fatal error: exception Name(args)" without its line end, or
// "Fatal error: exception Name" when there are no arguments.
struct Fatal : std::exception {
  std::string name;
  std::string args;
  Fatal(std::string n, std::string a) : name(std::move(n)), args(std::move(a)) {}
  virtual std::string fatal_text() const;
  const char* what() const noexcept override { return name.c_str(); }
};

// The failed integer conversion of a literal out of range: Failure("int_of_string").
struct Failure : Fatal {
  std::string msg;
  explicit Failure(std::string m) : Fatal("Failure", quoted(m)), msg(std::move(m)) {}
  static std::string quoted(const std::string& s);
};

// A string argument as the fatal text shows it: in double quotes, with
// '"', '\\' and control bytes escaped.
inline std::string quoted(const std::string& s) { return Failure::quoted(s); }

// "'%s' (line %d, char %d to %d)"
std::string lexeme_details(const Lexeme::lexeme& lex);
// "Error. %s:\n---> %s"
std::string compile_error_string(const Lexeme::lexeme& lex, const std::string& msg);

// Each printer flushes the standard error stream then the standard output,
// writes its text on the standard error stream and flushes it.
void print_compile_error(const Lexeme::lexeme& lex, const std::string& msg);
void print_global_error(const std::string& msg);
void print_internal_error(const std::string& func, const std::string& msg);
// Writes the system's message and a line end, flushing the same way.
void print_sys_error(const std::string& msg);
// Writes fatal_text() and a line end, flushing the same way.
void print_fatal(const Fatal& failure);

}  // namespace Errors
