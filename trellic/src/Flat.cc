// Flat: one equation per operator. See Flat.h.
//
// flatten_top rebuilds an expression bottom-up: every operand that has
// operands of its own is rebuilt first, then replaced by a fresh variable
// whose equation is appended at once, so the equations come out innermost
// first and left to right, and the equation of the rebuilt right-hand side
// follows those of its subexpressions.
#include "Flat.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "Errors.h"
#include "XecDump.h"
#include "XecTyping.h"

namespace Flat {

using namespace XecAst;

namespace {

// Working state of one flattening. `locals` starts with the node's own
// locals; the new ones are appended to it.
struct flattener {
  XecTyping::env en;
  std::vector<equation> new_equations;
  std::vector<typed_clocked_ident> locals;
  long counter = 0;

  explicit flattener(XecTyping::env e) : en(std::move(e)) {}

  // "_flat_%03d" for the counter, moving past names already declared. The
  // counter stays on the name returned: the next request finds it declared.
  // Each new name is a miss in the name table: the name after the one
  // returned is prepared at once, so that its miss overlaps the work until
  // the next request.
  ident fresh_name() {
    for (;;) {
      ident name = name_of(counter);
      if (!XecTyping::has_flow(en, name)) {
        prepared_for = counter + 1;
        prepared = sym::prepare(text_of(prepared_for));
        return name;
      }
      counter++;
    }
  }
  ident name_of(long n) {
    std::string_view text = text_of(n);
    return n == prepared_for ? ident(text, prepared) : ident(text);
  }
  std::string_view text_of(long n) {
    return {buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "_flat_%03ld", n))};
  }
  char buf[32];
  long prepared_for = -1;
  std::size_t prepared = 0;

  // Defines a new local as `e` (whose operands are names or constants) and
  // returns the name's expression. The type is computed before the clock, so
  // a typing failure is reported first.
  val_exp* new_equation_for(val_exp* e) {
    XecTyping::type_list t = XecTyping::exp_type(en, e);
    XecTyping::clock c = XecTyping::exp_clock(en, e);
    if (t.size() != 1) throw Errors::Global_error("tuples not yet implemented");
    ident v = fresh_name();
    std::optional<ident> clk;
    if (!c.is_base()) clk = c.on;
    locals.push_back({v, XecTyping::type_exp_of_type_eff(t[0]), clk});
    XecTyping::declare_flow(en, t[0], c, v);
    new_equations.push_back({single_left(v), e});
    return ident_exp(v);
  }

  // flatten-top: `e` itself when it has no operands, else a new node whose
  // operands are e's, each flattened and, if it still has operands, moved
  // into a new equation. The operands made so far wait on one stack shared
  // by the frames, each frame's from its mark.
  val_exp* flatten_top(val_exp* e) {
    if (e->nops == 0) return e;
    struct frame {
      const val_exp* src;
      uint32_t next;
      std::size_t mark;
    };
    std::vector<frame> stack;
    std::vector<val_exp*> done;
    stack.push_back({e, 0, 0});
    for (;;) {
      frame& f = stack.back();
      if (f.next < f.src->nops) {
        val_exp* a = f.src->op(f.next++);
        if (a->nops == 0)
          done.push_back(a);
        else
          stack.push_back({a, 0, done.size()});
        continue;
      }
      val_exp* made = rebuild_exp(f.src, exp_span(done).subspan(f.mark));
      done.resize(f.mark);
      stack.pop_back();
      if (stack.empty()) return made;
      done.push_back(new_equation_for(made));
    }
  }
};

}  // namespace

// Upper bound of the variables a flattening creates: the operator nodes
// standing as operands, counted over every right-hand side.
static std::size_t moved_operands(const node_info& node) {
  std::size_t count = 0;
  std::vector<const val_exp*> todo;
  for (const equation& eq : node.equations) todo.push_back(eq.rhs);
  while (!todo.empty()) {
    const val_exp* e = todo.back();
    todo.pop_back();
    for (const val_exp* a : e->ops())
      if (a->nops) {
        count++;
        todo.push_back(a);
      }
  }
  return count;
}

node_info flat_this_node(const pack& p, const node_info& node) {
  flattener fl(XecTyping::get_env(p, &node));
  std::size_t moved = moved_operands(node);
  fl.en.flows.reserve(fl.en.flows.size() + moved);
  fl.locals.reserve(node.locals.size() + moved);
  fl.locals.assign(node.locals.begin(), node.locals.end());
  fl.new_equations.reserve(moved + node.equations.size());
  for (const equation& eq : node.equations) {
    val_exp* rhs = fl.flatten_top(eq.rhs);
    fl.new_equations.push_back({eq.lefts, rhs});
  }
  node_info out;
  out.name = node.name;
  out.inputs = node.inputs;
  out.outputs = node.outputs;
  out.locals = std::move(fl.locals);
  out.asserts = node.asserts;
  out.equations = std::move(fl.new_equations);
  out.pragmas = node.pragmas;
  return out;
}

void flat_node_in_package(ident name, const pack& p) {
  auto found = p.opers.find(name);
  if (found == p.opers.end()) throw Errors::Global_error("undeclared node " + name.str());
  if (found->second.kind != NodeOper)
    throw Errors::Global_error(name.str() + " sould be a node name");
  oper_info flat;
  flat.kind = NodeOper;
  flat.node = flat_this_node(p, found->second.node);

  pack out;
  out.consts = p.consts;
  out.types = p.types;
  out.items = p.items;
  out.opers.reserve(p.opers.size());
  for (const auto& [key, oper] : p.opers)
    if (key != name) out.opers.emplace(key, oper);
  out.opers.emplace(name, std::move(flat));
  XecDump::dump_pack(out);
}

}  // namespace Flat
