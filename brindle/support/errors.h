// Diagnostics shared by every brindle unit: fatal errors, warnings, counted
// errors and progress output, all on the standard error stream.
//
// Every fatal condition (Error, IError, GErrorRecover with errors counted, the
// program-interface fatals, unopenable files) goes through one replaceable
// handler. The default handler writes the text and ends the process with
// status 1; a fuzz target or a unit test installs fatal_throw instead, which
// raises FatalError so the caller can carry on.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>

// Process-wide settings (see set_* below).
extern int VERBOSE;
extern int PIPE;
extern const char* TOOL_NAME;
extern int nb_global_error;

// A fatal handler receives the complete text (headers and line ends included)
// and the exit status the process should end with. It must not return.
using FatalHandler = void (*)(const char* text, int status);

// Installs handler (null restores the default); returns the previous one.
FatalHandler set_fatal_handler(FatalHandler handler);

// Hands text to the current handler; ends the process if the handler returns.
[[noreturn]] void fatal(const char* text, int status = 1);
[[noreturn]] void fatal_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// What fatal_throw raises.
struct FatalError : std::runtime_error {
  int status;
  FatalError(const std::string& text, int st) : std::runtime_error(text), status(st) {}
};
void fatal_throw(const char* text, int status);

// vsnprintf into a std::string of the needed size.
std::string vformat(const char* fmt, va_list args);
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void IError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void GError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int GErrors();
void GErrorRecover();

int Verbose();
int Verbose(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int Verbose(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int VerboseWheel(int period);

void set_verbose_mode();
void set_verbose_mode(int level);
void set_pipe_mode();
void set_errors_tool_name(const char* name);
