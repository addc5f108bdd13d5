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

void printf(int at, const char *format, ...) {
  if (current < at) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

void exe(int at, const std::function<void()> &action) {
  if (current >= at) action();
}

}  // namespace Verbose
