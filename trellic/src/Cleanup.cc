// Cleanup: removal of useless variables. See Cleanup.h.
//
// The useful names are the least set that holds the outputs and the
// variables of tuple equations and is closed under: the names in the
// definition of a useful name, the declared clock of a useful variable, and
// the names in every assertion that mentions a useful name. It is computed
// with one worklist: when a name becomes useful, its definition, its clock
// and the assertions that mention it (found through an index built once)
// are queued, so each expression node is walked once.
#include "Cleanup.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "XecDump.h"
#include "XecTyping.h"

namespace Cleanup {

using namespace XecAst;

namespace {

bool cleanall = false;

// Calls visit(name) for each IDENT_n under `e`, skipping the nodes with
// operands already in `seen` (expressions may be shared) and adding the
// others to it; a leaf may be visited again.
template <typename Visit>
void each_ident(const val_exp* e, flat_set<const val_exp*>& seen, Visit visit) {
  std::vector<const val_exp*> todo{e};
  while (!todo.empty()) {
    const val_exp* x = todo.back();
    todo.pop_back();
    if (x->nops && !seen.insert(x)) continue;
    if (x->nat == IDENT_n) visit(x->name());
    for (std::size_t i = x->nops; i-- > 0;) todo.push_back(x->op(i));
  }
}

// The usefulness closure of one node.
struct marker {
  const node_info& node;
  def_table defs;
  sym_map<ident> clocks;                         // variable -> its declared clock
  sym_map<std::vector<std::size_t>> asserts_of;  // name -> assertions
  std::vector<bool> concerned;                   // per assertion: mentions a useful name
  flat_set<ident> used;
  flat_set<const val_exp*> seen;
  std::vector<ident> pending;

  explicit marker(const node_info& n) : node(n), defs(make_def_table(n)) {
    for (const input& in : n.inputs) note_clock(in.id);
    for (const typed_clocked_ident& v : n.outputs) note_clock(v);
    for (const typed_clocked_ident& v : n.locals) note_clock(v);
    concerned.assign(n.asserts.size(), false);
    for (std::size_t i = 0; i < n.asserts.size(); i++) {
      flat_set<const val_exp*> local_seen;
      each_ident(n.asserts[i], local_seen, [&](ident x) {
        std::vector<std::size_t>& list = asserts_of[x];
        if (list.empty() || list.back() != i) list.push_back(i);
      });
    }
  }

  void note_clock(const typed_clocked_ident& v) {
    if (v.clock) clocks.emplace(v.name, *v.clock);
  }

  // Marks `x` useful and everything that follows from it.
  void mark(ident x) {
    pending.push_back(x);
    while (!pending.empty()) {
      ident name = pending.back();
      pending.pop_back();
      if (!used.insert(name)) continue;
      if (val_exp** d = defs.find(name)) mark_exp(*d);
      if (auto c = clocks.find(name); c != clocks.end()) pending.push_back(c->second);
      if (auto a = asserts_of.find(name); a != asserts_of.end())
        for (std::size_t i : a->second)
          if (!concerned[i]) {
            concerned[i] = true;
            mark_exp(node.asserts[i]);
          }
    }
  }

  // Queues every name of `e` not walked yet.
  void mark_exp(const val_exp* e) {
    each_ident(e, seen, [&](ident x) {
      if (!used.contains(x)) pending.push_back(x);
    });
  }
};

bool is_plain(const equation& eq) { return eq.lefts.size() == 1 && eq.lefts[0].kind == LeftId; }

}  // namespace

void set_cleanall(bool b) { cleanall = b; }

node_info clean_node(const node_info& node) {
  marker m(node);
  for (const typed_clocked_ident& v : node.outputs) m.mark(v.name);
  for (const equation& eq : node.equations)
    if (!is_plain(eq))
      for (const left& l : eq.lefts) m.mark(l.id);

  node_info out;
  out.name = node.name;
  for (const input& in : node.inputs)
    if (!cleanall || m.used.contains(in.id.name)) out.inputs.push_back(in);
  out.outputs = node.outputs;
  for (const typed_clocked_ident& v : node.locals)
    if (m.used.contains(v.name)) out.locals.push_back(v);
  for (std::size_t i = 0; i < node.asserts.size(); i++)
    if (m.concerned[i]) out.asserts.push_back(node.asserts[i]);
  for (const equation& eq : node.equations)
    if (!is_plain(eq) || m.used.contains(eq.lefts[0].id)) out.equations.push_back(eq);
  out.pragmas = node.pragmas;
  return out;
}

void cleanup_node(const pack& p, const node_info& node) {
  node_info cleaned = clean_node(node);
  XecTyping::env en = XecTyping::get_env(p, &cleaned);
  XecDump::dump_node_def(en, cleaned);
}

void cleanup_package(const pack& p) {
  for (const def_item& item : p.items) {
    if (item.kind != OperItem) continue;
    auto found = p.opers.find(item.name);
    if (found != p.opers.end() && found->second.kind == NodeOper)
      cleanup_node(p, found->second.node);
  }
}

}  // namespace Cleanup
