// Fuzz target: trellic's text read with -kind2 -> print, -simp, and -inline
// of each node (the first four) -> the printed output parsed again. The
// printer and -simp write the file's own dialect, so their output is read
// back with -kind2; -inline writes the simulator's dialect, read back
// without -kind2 or, failing that, with it: -inline renames the names that
// are the simulator's keywords, not trellic's own ec words ("step", say),
// which a kind2 program may use as names and the simulator reads as such.
//
// Printed forms that are known not to parse are let through, as in the
// other trellic targets: an empty body ("let" and "tel" with nothing
// between) and a field access printed as an index ('['). -inline refuses a
// program that would create more than 1,000,000 instances, so a call tree
// that doubles at each level ends as its refusal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Inline.h"
#include "Simplify.h"
#include "trellic_fuzz.h"

namespace {

using namespace trellic_fuzz;

struct Output {
  const char* what;
  std::string text;
  XecLexer::dialect mode;
};

bool known(const std::string& out) {
  return out.find("let\ntel") != std::string::npos || out.find('[') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const XecLexer::dialect kind2 = XecLexer::dialect::Kind2, ec = XecLexer::dialect::Ec;
  // Every pass first, then the read-backs: a parse starts the positions of
  // a new input, which the passes on the first one use.
  std::vector<Output> outputs;
  XecParser::parsed_file file;
  if (answers([&] { file = parse(text, kind2); })) {
    std::string out;
    if (answers([&] { out = printed([&] { XecDump::dump_pack(file.pack); }); }))
      outputs.push_back({"-kind2 print does not read back", out, kind2});
    size_t expanded = 0;
    for (const XecAst::node_info* node : nodes(file.pack)) {
      if (expanded++ == 4) break;
      if (answers([&] { out = printed([&] { Inline::inline_node_in_file(file, node->name); }); }))
        outputs.push_back({"-kind2 -inline output does not parse", out, ec});
    }
    if (answers([&] { out = printed([&] { Simplify::simplify_package(file.pack); }); }))
      outputs.push_back({"-kind2 -simp output does not parse", out, kind2});
  }
  for (const Output& o : outputs)
    if (!answers([&] { parse(o.text, o.mode); }) && !(o.mode == ec && answers([&] { parse(o.text, kind2); })) &&
        !known(o.text))
      finding(o.what, text, o.text);
  reset();
  return 0;
}
