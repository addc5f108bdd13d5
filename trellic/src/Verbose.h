// Verbose: progress and debug messages on the standard error stream, shown
// only when the verbosity level (0 by default, 1 for -v, 2 for -vv) is high
// enough.
#pragma once

#include <functional>

namespace Verbose {

void set_level(int level);
int level();

// Writes the formatted text to the standard error stream (then flushes it) if
// the current level is at least `at`.
void printf(int at, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same at level 1.
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs `action` if the current level is at least `at` (1 when not given).
void exe(int at, const std::function<void()>& action);
void exe(const std::function<void()>& action);

}  // namespace Verbose
