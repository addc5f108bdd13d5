// Verbose: level-gated messages on the standard error stream.
#include "Verbose.h"

#include <cstdarg>
#include <cstdio>

namespace Verbose {

namespace {
int current = 0;
}

void set_level(int level) { current = level; }
int level() { return current; }

// Takes a va_list because a variadic function cannot pass its "..." on; both printf overloads end
// here and keep va_start and va_end themselves.
static void vprint(int at, const char* format, va_list args) {
  // With current 1, a message at 2 returns unformatted; one at 0 passes even by default.
  if (current < at) return;
  std::vfprintf(stderr, format, args);
  std::fflush(stderr);
}

void printf(int at, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(at, format, args);
  va_end(args);
}

void printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(1, format, args);
  va_end(args);
}

// Below the level, `action` is never called, so its side effects don't happen either.
void exe(int at, const std::function<void()>& action) {
  if (current >= at) action();
}

void exe(const std::function<void()>& action) { exe(1, action); }

}  // namespace Verbose
