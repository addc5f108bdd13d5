// Fuzz target: trellic's text -> parse -> type -> print, with a read-back
// oracle. Every node's environment is built and every equation typed and
// clocked, as the printer and the transformations do; a pack that prints
// must read back and print again to the same text.
//
// Printed forms that are known not to read back as they were (the printer
// writes them so) are let through when the oracle fails on them:
//   - a call without arguments, printed f(true (*__DUMMY*));
//   - a node or function without inputs, printed with "__DUMMY : bool";
//   - a field access, printed as an index p[1], which is no expression;
//   - `not` printed before a tighter binary operator: (not(a) when c) reads
//     as not (a when c), since `not` binds looser than `when` and the
//     arithmetic operators;
//   - a constant declared with a type and a value prints without its type,
//     so read back its value gets typed, which may fail (an undeclared name
//     in it): the text must still parse, but need not print again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "XecTyping.h"
#include "trellic_fuzz.h"

namespace {

using namespace trellic_fuzz;

// Types and clocks the right-hand side of every equation of every node.
void type_all(const XecAst::pack& p) {
  XecTyping::get_env(p);
  for (const XecAst::node_info* node : nodes(p)) {
    XecTyping::env en = XecTyping::get_env(p, node);
    for (const XecAst::equation& eq : node->equations) {
      answers([&] { XecTyping::exp_type(en, eq.rhs); });
      answers([&] { XecTyping::exp_clock(en, eq.rhs); });
    }
  }
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// A "not(...)" directly followed by an operator that binds tighter than
// `not`.
bool not_before_tighter_operator(const std::string& text) {
  static const char* const tighter[] = {" when ", " + ", " - ", " * ", " / ", " div ", " mod "};
  for (size_t at = text.find("not("); at != std::string::npos; at = text.find("not(", at + 1)) {
    int depth = 0;
    size_t k = at + 3;
    for (; k < text.size(); k++) {
      if (text[k] == '(') depth++;
      if (text[k] == ')' && --depth == 0) break;
    }
    if (k >= text.size()) continue;  // unbalanced: in a pragma or a comment-like name
    for (const char* op : tighter)
      if (text.compare(k + 1, std::string(op).size(), op) == 0) return true;
  }
  return false;
}

bool reads_back_differently(const std::string& text) {
  return contains(text, "(*__DUMMY*)") || contains(text, "__DUMMY : bool") || contains(text, "[") ||
         not_before_tighter_operator(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string once, twice;
  bool printed_once = answers([&] {
    XecParser::parsed_file file = parse(text);
    answers([&] { type_all(file.pack); });
    once = printed([&] { XecDump::dump_pack(file.pack); });
  });
  if (printed_once) {
    bool parsed_twice = false;
    bool printed_twice = answers([&] {
      XecParser::parsed_file file = parse(once);
      parsed_twice = true;
      twice = printed([&] { XecDump::dump_pack(file.pack); });
    });
    bool constants = once.rfind("const ", 0) == 0 || contains(once, "\nconst ");
    if (!reads_back_differently(once)) {
      if (!parsed_twice) finding("the printed pack does not parse", once, "");
      if (!printed_twice && !constants) finding("the printed pack does not print again", once, "");
      if (printed_twice && twice != once)
        finding("the printed pack prints differently once read back", once, twice);
    }
  }
  reset();
  return 0;
}
