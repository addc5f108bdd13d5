// MainArg: trellic's command line. One option table drives both the parsing
// and the help text; each option takes effect when met, left to right.
// The settings are process-wide and read by the entry after parsing.
#pragma once

#include <optional>
#include <string>

namespace MainArg {

inline constexpr const char* tool_name = "trellic";
inline constexpr const char* version = "1.0";

// Raised by parse when the run must stop at once (help, version, bad
// argument): the entry writes `out` and `err` and exits with `status`.
struct Early_exit {
  int status;
  std::string out;
  std::string err;
};

// Scans argv[1..]; raises Early_exit as described above.
void parse(int argc, const char* const* argv);

// "trellic 1.0\nusage: trellic [options] <file> | trellic -help"
std::string usage_message();
// The usage message, a line end and one line per option.
std::string help_text();

bool test_lex();
bool test_parse();
bool simplify();
bool flat();
const std::string& flat_node();
bool cleanup();
bool cleanall();
const std::optional<std::string>& kind2orthel();
// The node of -inline, absent without it (last word wins).
const std::optional<std::string>& inline_node();
// -kind2: read with kind2's grouping and machine integer types.
bool kind2();
bool usr_int();
bool usr_real();
bool usr_bool();
const std::string& infile();

// Part of Program::reset: back to the default settings and verbosity.
void reset();

}  // namespace MainArg
