// Fuzz target: trellic's text -> each transformation -> print -> parse
// again. -simp, -flat on each node (the first four), -clean, -cleanall and
// -k2l with a fixed name run on the parsed pack; whenever one succeeds, its
// printed output must parse.
//
// Printed forms that are known not to parse are let through when the
// output fails to parse:
//   - a field access prints as an index (p[1]), which is no expression;
//   - a node whose body the cleanup empties prints "let" and "tel" with
//     nothing between, which the grammar refuses; this takes a node none
//     of whose outputs has an equation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Cleanup.h"
#include "Flat.h"
#include "Kind2Orthel.h"
#include "Simplify.h"
#include "trellic_fuzz.h"

namespace {

using namespace trellic_fuzz;

// Prints what `transform` makes of the pack, and parses that text again.
template <class Transform>
void check(const char* name, Transform transform) {
  std::string out;
  if (!answers([&] { out = printed(transform); })) return;
  bool known = out.find('[') != std::string::npos || out.find("let\ntel") != std::string::npos;
  if (!answers([&] { parse(out); }) && !known) finding(name, out, "(does not parse)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  XecParser::parsed_file file;
  if (answers([&] { file = parse(text); })) {
    XecAst::pack& p = file.pack;
    check("-simp output does not parse", [&] { Simplify::simplify_package(p); });
    size_t flattened = 0;
    for (const XecAst::node_info* node : nodes(p)) {
      if (flattened++ == 4) break;
      check("-flat output does not parse", [&] { Flat::flat_node_in_package(node->name, p); });
    }
    for (bool all : {false, true}) {
      Cleanup::set_cleanall(all);
      check("-clean output does not parse", [&] { Cleanup::cleanup_package(p); });
    }
    Cleanup::set_cleanall(false);
    check("-k2l output does not parse", [&] { Kind2Orthel::doit(p, "k2l_fuzz"); });
  }
  reset();
  return 0;
}
