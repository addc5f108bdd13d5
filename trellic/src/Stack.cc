// Stack: the room left for the recursive passes, and the depth of a
// program's expressions, measured without recursion.
#include "Stack.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "XecAst.h"

namespace Stack {

thread_local const char* floor = nullptr;

void set_room(const void* top, std::size_t size) {
  // What runs below the last check (a printer's buffer, an allocation, the
  // unwinding of Exhausted) needs some room of its own.
  const std::size_t margin = std::min<std::size_t>(size / 4, std::size_t{1} << 20);
  floor = static_cast<const char*>(top) - (size - margin);
}

void exhausted() { throw Exhausted(); }

namespace {

using XecAst::val_exp;

// The depth of e (a leaf is 1 deep), with an explicit stack; shared
// subexpressions are measured once.
std::size_t depth_of(const val_exp* e, std::unordered_map<const val_exp*, std::size_t>& known) {
  if (!e) return 0;
  std::vector<std::pair<const val_exp*, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [x, operands_done] = todo.back();
    todo.pop_back();
    if (known.count(x)) continue;
    if (!operands_done) {
      todo.push_back({x, true});
      for (const val_exp* op : x->ops())
        if (op && !known.count(op)) todo.push_back({op, false});
      continue;
    }
    std::size_t deepest = 0;
    for (const val_exp* op : x->ops())
      if (op) deepest = std::max(deepest, known[op]);
    known[x] = deepest + 1;
  }
  return known[e];
}

}  // namespace

std::string refusal(const XecAst::pack& p) {
  std::unordered_map<const val_exp*, std::size_t> known;
  std::size_t deepest = 0;
  for (const auto& [name, c] : p.consts) deepest = std::max(deepest, depth_of(c.exp, known));
  for (const auto& [name, o] : p.opers) {
    if (o.kind != XecAst::NodeOper) continue;
    for (const val_exp* a : o.node.asserts) deepest = std::max(deepest, depth_of(a, known));
    for (const XecAst::equation& q : o.node.equations)
      deepest = std::max(deepest, depth_of(q.rhs, known));
  }
  return "expression nested " + std::to_string(deepest) +
         " deep: more than this run's stack allows";
}

}  // namespace Stack
