// Kind2Orthel: verification node from PROPERTY pragmas. See Kind2Orthel.h.
//
// The pragmas are recognised with a POSIX basic regular expression (the C
// library's matcher copes with pragma lines of any length); the property
// texts go through the parser's expression entry.
#include "Kind2Orthel.h"

#include <regex.h>

#include <cstdio>
#include <cstring>

#include "Errors.h"
#include "Verbose.h"
#include "Xec.h"
#include "XecDump.h"

namespace Kind2Orthel {

using namespace XecAst;

namespace {

// "PROPERTY " then the property text up to the first ";".
const char* const property_pattern = "PROPERTY \\([^;]*\\);";

const regex_t& property_regex() {
  static regex_t re;
  static bool compiled = false;
  if (!compiled) {
    if (regcomp(&re, property_pattern, 0) != 0)
      throw Errors::Internal_error("Kind2Orthel.property_regex", "bad pattern");
    compiled = true;
  }
  return re;
}

}  // namespace

// The property text of a pragma that matches the pattern at its first
// character, or false. A match there ends at the first ";", so the matcher
// only sees the text up to it: searching a long text with no match takes
// it time quadratic in the length ("PROPERTY PROPERTY ..." without ";").
bool property_text(const std::string& pragma, std::string& text) {
  static const char prefix[] = "PROPERTY ";
  if (pragma.compare(0, sizeof prefix - 1, prefix) != 0) return false;
  std::size_t semicolon = pragma.find(';', sizeof prefix - 1);
  if (semicolon == std::string::npos) return false;
  regmatch_t m[2];
  m[0].rm_so = 0;
  m[0].rm_eo = static_cast<regoff_t>(semicolon + 1);
  if (regexec(&property_regex(), pragma.c_str(), 2, m, REG_STARTEND) != 0) return false;
  if (m[0].rm_so != 0 || m[1].rm_so < 0) return false;
  text.assign(pragma, static_cast<std::size_t>(m[1].rm_so),
              static_cast<std::size_t>(m[1].rm_eo - m[1].rm_so));
  // A name in quotes before the expression ("PROPERTY \"safe\" x > 0;")
  // only labels it.
  std::size_t first = text.find_first_not_of(" \t");
  if (first != std::string::npos && text[first] == '"') {
    std::size_t close = text.find('"', first + 1);
    if (close != std::string::npos) text.erase(0, close + 1);
  }
  return true;
}

namespace {

// The verification node: `n` under the name `id`, with the output id_ok
// defined first as `conj`. Expressions are shared with `n`.
node_info verification_node(const node_info& n, ident id, val_exp* conj) {
  const ident ok(id.str() + "_ok");
  node_info v;
  v.name = id;
  v.inputs = n.inputs;
  v.outputs.push_back({ok, type_exp{BoolType, {}}, std::nullopt});
  v.outputs.insert(v.outputs.end(), n.outputs.begin(), n.outputs.end());
  v.locals = n.locals;
  v.asserts = n.asserts;
  v.equations.push_back({single_left(ok), conj});
  v.equations.insert(v.equations.end(), n.equations.begin(), n.equations.end());
  return v;
}

// The first node, in source order, with at least one property, and its
// properties; null when there is none.
const node_info* first_node_with_properties(const pack& p, std::vector<val_exp*>& props) {
  for (const def_item& item : p.items) {
    if (item.kind != OperItem) continue;
    auto found = p.opers.find(item.name);
    if (found == p.opers.end() || found->second.kind != NodeOper) continue;
    props = filter_property_pragmas(found->second.node.pragmas);
    if (!props.empty()) return &found->second.node;
  }
  return nullptr;
}

}  // namespace

std::vector<val_exp*> filter_property_pragmas(const std::vector<pragma>& pragmas) {
  std::vector<std::string> texts;
  for (const pragma& p : pragmas) {
    std::string g;
    if (!property_text(p.text.str(), g)) continue;
    Verbose::exe(2, [&] {
      std::fflush(stdout);
      Verbose::printf(1, "#Found (RAW) PROPERTY \"%s\"\n", g.c_str());
      Xec::lexemize_string(g);
    });
    texts.push_back(std::move(g));
  }
  std::vector<val_exp*> props(texts.size());
  for (std::size_t i = texts.size(); i-- > 0;) props[i] = Xec::exp_of_string(texts[i]);
  return props;
}

val_exp* make_and(const std::vector<val_exp*>& ps) {
  if (ps.empty()) throw Errors::Internal_error("Kind2Orthel.make_and", "no property");
  val_exp* conj = ps.back();
  for (std::size_t i = ps.size() - 1; i-- > 0;) conj = make_val_exp(AND_n, {ps[i], conj});
  return conj;
}

void doit(pack& p, ident id) {
  std::vector<val_exp*> props;
  const node_info* n = first_node_with_properties(p, props);
  if (!n) throw Errors::Global_error("#NO MAIN PRAGMA");
  val_exp* conj = make_and(props);
  // The text is typed in the empty environment: with a replacement option it
  // fails on any flow, so it is only built when it will be written.
  if (Verbose::level() >= 1)
    Verbose::printf(1, "#Found PROPERTY(IES) \"%s\" in node %s\n",
                    XecDump::string_of_simple_exp(conj).c_str(), n->name.str().c_str());
  if (p.opers.count(id))
    throw Errors::Global_error("cannot name the verification node " + id.str() +
                               ": an operator of that name is already declared");
  oper_info v;
  v.kind = NodeOper;
  v.node = verification_node(*n, id, conj);
  p.items.insert(p.items.begin(), def_item{OperItem, id});
  p.opers.emplace(id, std::move(v));
  XecDump::dump_pack(p);
}

}  // namespace Kind2Orthel
