// MainArg: option table, help text and the settings it fills.
#include "MainArg.h"

#include <cstring>

#include "Verbose.h"

namespace MainArg {

namespace {

// Turns the command line into process-wide settings that the rest of the program reads through
// small accessors. The parser walks the arguments once, looks each dashed one up in a table and
// runs that entry's handler, which writes into one shared settings object or sets the verbosity.
// Help, version and bad input leave by throwing, so settings made by earlier arguments stay in
// place. Parsing starts from whatever the settings already hold, so a second parse in one process
// needs a reset first.
struct settings {
  bool test_lex = false, test_parse = false, simplify = false, flat = false;
  std::string flat_node;
  // Each flag has its own option: -cleanall leaves cleanup false, and -clean leaves cleanall
  // false.
  bool cleanup = false, cleanall = false;
  std::optional<std::string> kind2orthel;
  std::optional<std::string> inline_node;
  bool kind2 = false;
  bool usr_int = false, usr_real = false, usr_bool = false;
  std::string infile;
  // Kept apart from infile because an empty argument also counts as a file, so an empty name can't
  // stand for "none given".
  bool have_infile = false;
};
settings current;

// What an option does when met; `word` is its argument (empty for flags).
using handler = void (*)(const std::string& word);

struct option {
  const char* name;
  bool takes_word;
  const char* help;
  handler act;
};

// Accepts ASCII letters, digits and underscore, with no digit in front: "n_1" passes, "1n" and the
// empty string fail. The explicit ranges keep the answer independent of the locale.
bool is_identifier(const std::string& s) {
  auto letter = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !letter(s[0])) return false;
  for (char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

void version_exit(const std::string&) { throw Early_exit{0, version, ""}; }
void help_exit(const std::string&) { throw Early_exit{0, help_text(), ""}; }

// Checks before storing, so a rejected word leaves the earlier value alone. This also catches a
// following option taken as the word, as in "-k2l -v".
void set_k2l(const std::string& word) {
  if (!is_identifier(word))
    throw Early_exit{1, "", "Error: unexpected param after -k2l option: " + word + "\n"};
  current.kind2orthel = word;
}

// ORDER: the help lists the options in this order.
const option options[] = {
    {"-version", false, "  print the current version then exit", version_exit},
    {"-v", false, "  set verbose mode", [](const std::string&) { Verbose::set_level(1); }},
    {"-vv", false, "  set verbose mode", [](const std::string&) { Verbose::set_level(2); }},
    {"-tlex", false, "  test lexical analysis",
     [](const std::string&) { current.test_lex = true; }},
    {"-tparse", false, "  test syntactic analysis",
     [](const std::string&) { current.test_parse = true; }},
    {"-simp", false, "  static simplification",
     [](const std::string&) { current.simplify = true; }},
    {"-flat", true, "  <node> introduce an equation for each operator in node",
     [](const std::string& w) {
       current.flat = true;
       current.flat_node = w;
     }},
    {"-usrint", false, "  replace int operations by function calls (usrIntPlus etc)",
     [](const std::string&) { current.usr_int = true; }},
    {"-usrreal", false, "  replace real operations by function calls (usrRealPlus etc)",
     [](const std::string&) { current.usr_real = true; }},
    {"-usrbool", false, "  replace bool operations by function calls (usrBoolOr etc)",
     [](const std::string&) { current.usr_bool = true; }},
    {"-clean", false, "   erase useless variables",
     [](const std::string&) { current.cleanup = true; }},
    {"-cleanall", false, "   erase useless variables (including inputs)",
     [](const std::string&) { current.cleanall = true; }},
    {"-k2l", true,
     "<id>   generate a orthel node <id> for the first node with kind2 pragmas MAIN/PROPERTY",
     set_k2l},
    {"-inline", true, "<node>   expand the node calls of <node> into one node for the simulator",
     [](const std::string& w) { current.inline_node = w; }},
    {"-kind2", false, "  read with kind2's operator grouping and machine integer types",
     [](const std::string&) { current.kind2 = true; }},
    {"-help", false, " Display this list of options", help_exit},
    {"--help", false, " Display this list of options", help_exit},
};

// Matches the whole name, so "-v" never selects "-version" and prefixes are not accepted. The
// result points into the static table; null means an unknown option.
const option* find_option(const char* name) {
  for (const option& o : options)
    if (std::strcmp(o.name, name) == 0) return &o;
  return nullptr;
}

}  // namespace

// Ends without a line break; callers add their own.
std::string usage_message() {
  return std::string(tool_name) + " " + version + "\nusage: " + tool_name + " [options] <file> | " +
         tool_name + " -help";
}

std::string help_text() {
  std::string text = usage_message() + "\n";
  for (const option& o : options) text += std::string("  ") + o.name + " " + o.help + "\n";
  return text;
}

void parse(int argc, const char* const* argv) {
  const std::string program = argc > 0 ? argv[0] : tool_name;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    // A lone "-" goes down the option path and is reported as unknown, not taken as a file.
    if (arg[0] != '-') {
      if (current.have_infile)
        throw Early_exit{1, "", "unexpected argument \"" + std::string(arg) + "\"\n" + help_text()};
      current.infile = arg;
      current.have_infile = true;
      continue;
    }
    const option* o = find_option(arg);
    if (!o) throw Early_exit{2, "", program + ": unknown option '" + arg + "'.\n" + help_text()};
    std::string word;
    if (o->takes_word) {
      if (i + 1 >= argc)
        throw Early_exit{2, "",
                         program + ": option '" + arg + "' needs an argument.\n" + help_text()};
      // The next argument is taken whatever it looks like: "-flat -v" makes "-v" the node name and
      // leaves verbosity alone. Advancing i here keeps the loop from reading the word again.
      word = argv[++i];
    }
    // Handlers run in argument order, so a repeated -flat keeps the last node.
    o->act(word);
  }
}

bool test_lex() { return current.test_lex; }
bool test_parse() { return current.test_parse; }
bool simplify() { return current.simplify; }
bool flat() { return current.flat; }
const std::string& flat_node() { return current.flat_node; }
bool cleanup() { return current.cleanup; }
bool cleanall() { return current.cleanall; }
const std::optional<std::string>& kind2orthel() { return current.kind2orthel; }
const std::optional<std::string>& inline_node() { return current.inline_node; }
bool kind2() { return current.kind2; }
bool usr_int() { return current.usr_int; }
bool usr_real() { return current.usr_real; }
bool usr_bool() { return current.usr_bool; }
// Empty when no file was given; parse does not treat that as an error.
const std::string& infile() { return current.infile; }

void reset() {
  current = settings{};
  // The verbosity lives outside the settings object, so the assignment above does not cover it.
  Verbose::set_level(0);
}

}  // namespace MainArg
