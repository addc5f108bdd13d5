// Diagnostics shared by every brindle unit: fatal errors, warnings, counted
// errors and progress output, all on the standard error stream.
//
// Every fatal condition (Error, IError, GErrorRecover with errors counted, the
// program-interface fatals, unopenable files) goes through one replaceable
// handler. The default handler writes the text and ends the process with
// status 1; a fuzz target or a unit test installs fatal_throw instead, which
// raises FatalError so the caller can carry on. A load or a step that must
// not end the process opens a FatalScope: its handler writes the text where
// the default one does and raises FatalError, and the scope puts the
// process-wide diagnostics state back when it ends.
//
// The detail of a failure is what a script is told: the text of the fatal
// error without its header line ("<tool> Error :", "Sorry, Internal Error :")
// and final line end, or, when the fatal text is empty, the last message
// written through Diagnostic / DiagnosticOut (the reader's lexical and
// syntax messages, which go to standard output, and the engine's load
// messages).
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

// A fatal handler receives the complete text (headers and line ends included)
// and the exit status the process should end with. It must not return.
using FatalHandler = void (*)(const char* text, int status);

// Installs handler (null restores the default); returns the previous one.
FatalHandler set_fatal_handler(FatalHandler handler);

// Hands text to the current handler; ends the process if the handler returns.
// The default handler ends the process with status, by abort() for
// ABORT_STATUS (a failed internal assertion).
enum { ABORT_STATUS = 134 };
[[noreturn]] void fatal(const char* text, int status = 1);
[[noreturn]] void fatal_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// What fatal_throw and the FatalScope handlers raise: what() is the whole
// text handed to the handler, detail the message a script is told.
struct FatalError : std::runtime_error {
  int status;
  std::string detail;
  FatalError(const std::string& text, int st);
  FatalError(const std::string& text, int st, const std::string& det)
      : std::runtime_error(text), status(st), detail(det) {}
};
void fatal_throw(const char* text, int status);

// The detail of a fatal text (see above).
std::string fatal_detail(const char* text);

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
