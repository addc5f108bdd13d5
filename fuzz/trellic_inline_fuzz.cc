// Fuzz target: trellic's text -> parse -> -inline of each node (the first
// four) -> print -> parse again. Whenever an expansion succeeds, its
// printed node, in the simulator's dialect, must read back with trellic's
// own parser.
//
// Printed forms that are known not to parse are let through: a node whose
// body is empty once its pragmas are dropped prints "let" and "tel" with
// nothing between, which the grammar refuses (seed empty_body.ec).
//
// -inline does not yet bound the instances it creates: a call tree that
// doubles at each level grows without limit. Inputs are kept small
// (-max_len) so that one fits in memory; libFuzzer's rss limit reports the
// others.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Inline.h"
#include "trellic_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trellic_fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  XecParser::parsed_file file;
  // Every expansion first, then the read-backs: a parse starts the
  // positions of a new input, which the expansions of the first one use.
  std::vector<std::string> outputs;
  if (answers([&] { file = parse(text); })) {
    size_t expanded = 0;
    for (const XecAst::node_info* node : nodes(file.pack)) {
      if (expanded++ == 4) break;
      std::string out;
      if (answers([&] { out = printed([&] { Inline::inline_node_in_file(file, node->name); }); }))
        outputs.push_back(out);
    }
  }
  for (const std::string& out : outputs)
    if (!answers([&] { parse(out); }) && out.find("let\ntel") == std::string::npos)
      finding("-inline output does not parse", text, out);
  reset();
  return 0;
}
