// Diagnostics shared by every brindle unit: fatal errors, warnings, counted
// errors and progress output, all on the standard error stream.
//
// Every fatal condition is a Failure, made where it is raised: its kind, the
// whole text to print and the detail a script is told, set there as data
// (never read back out of the text). The named functions below raise
// these kinds, and nothing else raises one:
//   Error                -> ERROR      "<tool> Error :\n<message>\n", status 1
//   IError               -> INTERNAL   "Sorry, Internal Error :\n<message>\n", status 1
//   internal_assertion   -> ASSERTION  the C library's assertion text, ABORT_STATUS
//   clock_takes_on_nil   -> NIL_CLOCK  "clock takes on nil\n", status 1
//   GErrorRecover        -> COUNTED    "*** <n> Errors stop\n", status 1
//   fatal, fatal_format  -> OTHER      the text as given (the detail: the text
//                                      without its final line ends, or, for an
//                                      empty text, the last diagnostic written)
// Each goes through the one replaceable handler. The default handler writes
// the text on standard error and ends the process with the status; a fuzz
// target or a unit test installs fatal_throw instead, which raises
// FatalError so the caller can carry on. A load or a step that must not end
// the process opens a FatalScope: its handler writes the text where the
// default one does (or nothing) and raises FatalError, and the scope puts
// the process-wide diagnostics state back when it ends. Warning, GError,
// Verbose and VerboseWheel only write.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>

// Process-wide settings (see set_* below).
extern int VERBOSE;
extern int QUIET;  // set by a QuietScope: the messages of a load are kept, not written
extern int PIPE;
extern const char* TOOL_NAME;
extern int nb_global_error;

enum class FailureKind { ERROR, INTERNAL, ASSERTION, NIL_CLOCK, COUNTED, OTHER };

// One fatal condition: text is the complete text (headers and line ends
// included), detail what a script is told, status the exit status the
// process should end with.
struct Failure {
  FailureKind kind;
  std::string text;
  std::string detail;
  int status;
};

// A fatal handler receives the failure. It must not return.
using FatalHandler = void (*)(const Failure& failure);

// Installs handler (null restores the default); returns the previous one.
FatalHandler set_fatal_handler(FatalHandler handler);

// Part of the process reset (programs/process_state.h): the settings above
// as a new process has them, the error count and the kept diagnostic
// emptied, the verbose wheel at its start, the default fatal handler.
void reset_errors();

// Hands text to the current handler; ends the process if the handler returns.
// The default handler ends the process with status, by abort() for
// ABORT_STATUS (a failed internal assertion).
enum { ABORT_STATUS = 134 };
[[noreturn]] void fatal(const char* text, int status = 1);
[[noreturn]] void fatal_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A failed internal assertion, with the text the C library's assert writes
// (program, file, line, function, condition), whatever NDEBUG says.
[[noreturn]] void internal_assertion(const char* file, int line, const char* function,
                                     const char* condition);
// A failure of the given kind with the detail given apart from the text.
[[noreturn]] void raise_failure(FailureKind kind, const std::string& text,
                                const std::string& detail, int status = 1);

// What fatal_throw and the FatalScope handlers raise: what() is the whole
// text handed to the handler.
struct FatalError : std::runtime_error {
  FailureKind kind;
  int status;
  std::string detail;
  explicit FatalError(const Failure& f)
      : std::runtime_error(f.text), kind(f.kind), status(f.status), detail(f.detail) {}
};
void fatal_throw(const Failure& failure);

// Messages that end a load without being fatal themselves: written on
// standard error (Diagnostic) or standard output (DiagnosticOut, len bytes
// of text, which may hold a NUL byte), and kept as the last diagnostic.
void Diagnostic(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void DiagnosticOut(const char* text, size_t len);
// The last diagnostic without its final line ends (cut to 8 KiB); empty
// when none was written since the innermost FatalScope opened.
std::string last_diagnostic();

// While a FatalScope lives, fatal errors raise FatalError instead of ending
// the process. PRINT writes the text on standard error first (a load: the
// logs stay what they were), SILENT writes nothing (a step, whose failure
// the caller reports). The scope starts with no counted error and no last
// diagnostic; on exit the previous handler comes back and both are cleared
// again, so the next load starts clean.
class FatalScope {
 public:
  enum Mode { PRINT, SILENT };
  explicit FatalScope(Mode mode);
  ~FatalScope();
  FatalScope(const FatalScope&) = delete;
  FatalScope& operator=(const FatalScope&) = delete;

 private:
  FatalHandler previous;
};

// While a QuietScope(true) lives, Diagnostic, DiagnosticOut, Warning, GError
// and the texts of a PRINT FatalScope write nothing; the last diagnostic and
// the fatal detail are kept as always (a load whose caller reports the
// failure itself).
class QuietScope {
 public:
  explicit QuietScope(bool quiet);
  ~QuietScope();
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  int saved;
};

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
