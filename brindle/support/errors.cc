// Diagnostics: message headers, the counted-error total, verbose output with
// its pipe-mode markers and the progress wheel. Fatal texts are built here in
// full and handed to the one fatal handler.
#include "support/errors.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int VERBOSE = 0;
int QUIET = 0;
int PIPE = 0;
const char* TOOL_NAME = " ";
int nb_global_error = 0;

static const char WHEEL[] = "|/-\\";
static int WHEEL_INDEX = 0;
static int WHEEL_STEP = 1;

// The last diagnostic (see last_diagnostic), in static storage: a harness
// that frees everything allocated during a load must not free it.
static char diagnostic[8192];
static size_t diagnostic_len = 0;

static void write_fatal(const Failure& f) {
  fflush(stdout);
  fputs(f.text.c_str(), stderr);
  fflush(stderr);
}

static void default_fatal(const Failure& f) {
  write_fatal(f);
  if (f.status == ABORT_STATUS) abort();
  std::exit(f.status);
}

static FatalHandler fatal_handler = default_fatal;

FatalHandler set_fatal_handler(FatalHandler handler) {
  FatalHandler previous = fatal_handler;
  fatal_handler = handler ? handler : default_fatal;
  return previous;
}

void reset_errors() {
  VERBOSE = QUIET = PIPE = 0;
  TOOL_NAME = " ";
  nb_global_error = 0;
  WHEEL_INDEX = 0;
  WHEEL_STEP = 1;
  diagnostic_len = 0;
  fatal_handler = default_fatal;
}

void raise_failure(FailureKind kind, const std::string& text, const std::string& detail,
                   int status) {
  Failure f{kind, text, detail, status};
  fatal_handler(f);
  std::exit(status);  // a handler that returns still ends the process
}

void fatal_throw(const Failure& failure) { throw FatalError(failure); }

static void print_throw(const Failure& failure) {
  if (!QUIET) write_fatal(failure);
  throw FatalError(failure);
}

// Drops the final line ends (and the spaces before them).
static std::string trimmed(std::string text) {
  size_t end = text.find_last_not_of(" \n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The text as given; an empty text ends a load whose message has been
// written already, as the last diagnostic.
void fatal(const char* text, int status) {
  std::string detail = trimmed(text);
  raise_failure(FailureKind::OTHER, text, detail.empty() ? last_diagnostic() : detail, status);
}

void internal_assertion(const char* file, int line, const char* function,
                        const char* condition) {
  std::string text = format("%s: %s:%d: %s: Assertion `%s' failed.\n",
                            program_invocation_short_name, file, line, function, condition);
  raise_failure(FailureKind::ASSERTION, text, trimmed(text), ABORT_STATUS);
}


// Kept without its final line ends, cut to the room there is.
static void keep_diagnostic(const std::string& text) {
  std::string t = trimmed(text);
  diagnostic_len = t.size() < sizeof diagnostic ? t.size() : sizeof diagnostic;
  memcpy(diagnostic, t.data(), diagnostic_len);
}

void Diagnostic(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  if (!QUIET) {
    fputs(text.c_str(), stderr);
    fflush(stderr);
  }
  keep_diagnostic(text);
}

void DiagnosticOut(const char* text, size_t len) {
  if (!QUIET) {
    fwrite(text, 1, len, stdout);
    fflush(stdout);
  }
  keep_diagnostic(std::string(text, len));
}

std::string last_diagnostic() { return std::string(diagnostic, diagnostic_len); }

FatalScope::FatalScope(Mode mode)
    : previous(set_fatal_handler(mode == PRINT ? print_throw : fatal_throw)) {
  diagnostic_len = 0;
  nb_global_error = 0;
}

QuietScope::QuietScope(bool quiet) : saved(QUIET) {
  if (quiet) QUIET = 1;
}

QuietScope::~QuietScope() { QUIET = saved; }

FatalScope::~FatalScope() {
  set_fatal_handler(previous);
  nb_global_error = 0;
  diagnostic_len = 0;
}

std::string vformat(const char* fmt, va_list args) {
  va_list again;
  va_copy(again, args);
  char small[256];
  int n = vsnprintf(small, sizeof small, fmt, args);
  std::string text;
  if (n < 0) {
    text = fmt;
  } else if (n < (int)sizeof small) {
    text.assign(small, n);
  } else {
    text.resize(n + 1);
    vsnprintf(text.data(), n + 1, fmt, again);
    text.resize(n);
  }
  va_end(again);
  return text;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  return text;
}

void fatal_format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  fatal(text.c_str());
}

// A message under its header line; the detail is the message alone.
[[noreturn]] static void raise_with_header(FailureKind kind, const std::string& header,
                              const std::string& message) {
  std::string detail = trimmed(message);
  raise_failure(kind, header + message + "\n", detail.empty() ? last_diagnostic() : detail);
}

void Error(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = vformat(fmt, args);
  va_end(args);
  raise_with_header(FailureKind::ERROR, format("%s Error :\n", TOOL_NAME), message);
}

void IError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = vformat(fmt, args);
  va_end(args);
  raise_with_header(FailureKind::INTERNAL, "Sorry, Internal Error :\n", message);
}

void Warning(const char* fmt, ...) {
  if (QUIET) return;
  va_list args;
  va_start(args, fmt);
  fprintf(stderr, "%s Warning :\n", TOOL_NAME);
  vfprintf(stderr, fmt, args);
  fputc('\n', stderr);
  va_end(args);
}

void GError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (!QUIET) vfprintf(stderr, fmt, args);
  va_end(args);
  nb_global_error++;
}

int GErrors() { return nb_global_error; }

void GErrorRecover() {
  if (nb_global_error == 0) return;
  std::string text = format("*** %d Errors stop\n", nb_global_error);
  raise_failure(FailureKind::COUNTED, text, trimmed(text));
}

// Writes a verbose message; in pipe mode a leading carriage return or
// backspace becomes a visible marker so a reading program can tell them apart.
static void verbose_write(const char* fmt, va_list args) {
  if (PIPE && fmt[0] == '\r') {
    fputs(" \n^R", stderr);
    fmt++;
  } else if (PIPE && fmt[0] == '\b') {
    fputs("\n^B", stderr);
    fmt++;
  }
  vfprintf(stderr, fmt, args);
  fflush(stderr);
}

int Verbose() { return VERBOSE; }

int Verbose(const char* fmt, ...) {
  if (VERBOSE == 0) return 0;
  va_list args;
  va_start(args, fmt);
  verbose_write(fmt, args);
  va_end(args);
  return VERBOSE;
}

int Verbose(int level, const char* fmt, ...) {
  if (VERBOSE >= level) {
    va_list args;
    va_start(args, fmt);
    verbose_write(fmt, args);
    va_end(args);
  }
  return VERBOSE;
}

int VerboseWheel(int period) {
  if (VERBOSE == 0 || !isatty(fileno(stderr))) return VERBOSE;
  if (WHEEL_STEP >= period) {
    WHEEL_STEP = 0;
    fprintf(stderr, "%c\b", WHEEL[WHEEL_INDEX]);
    fflush(stderr);
    WHEEL_INDEX = (WHEEL_INDEX + 1) % 4;
  } else {
    WHEEL_STEP++;
  }
  return VERBOSE;
}

void set_verbose_mode() { VERBOSE = 1; }
void set_verbose_mode(int level) { VERBOSE = level; }
void set_pipe_mode() { PIPE = 1; }
void set_errors_tool_name(const char* name) { TOOL_NAME = name; }
