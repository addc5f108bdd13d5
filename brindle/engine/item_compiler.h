// Compilation of a program interface into evaluation items.
//
// ItemCompiler turns the registered expressions of an EcExec (inputs,
// outputs, assertions, locals) into one item per distinct expression, shared
// by all its uses, plus one root item per output and assertion.  It works in
// three passes, so that items are built once, in their final place:
//  1. plan: a depth-first walk from the inputs, then the outputs (value, then
//     clock), then the assertions chooses each expression's item class (a
//     table by nature, and by the type of the expression or of an operand),
//     in the order a demand-driven creation would meet them; messages and
//     fatal errors happen here;
//  2. order: what the roots need, then what the memories need beyond it, each
//     a topological order (operands first) grouped by level and class, with
//     the random draws kept in their demand-driven order; an instantaneous
//     cycle (one through no memory) is refused here;
//  3. place: every item is constructed in the EcExec's ItemStore in that
//     order (see ItemStore for the placement rules), its operands are linked,
//     and the roots, locals, memories and expression annotations are filled.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ec_exec.h"

// What a class needs besides its operands to be constructed.
struct ItemArgs {
  EvalValue value{};          // constants
  const void* ptr = nullptr;  // extern constants: the name text
  void (*fn)() = nullptr;     // built-in functions: the function, cast back to its own type
  uint32_t status = 0;        // constants: the status at creation
  int ext = 0;  // extern classes: the type's name symbol; n-ary classes: the operand count
  bool empty() const { return value.w == 0 && !ptr && !fn && !status && !ext; }
};

// One item class the compiler can make: its object size and how to
// construct it at a place with its operand array.
struct ItemMaker {
  size_t size;
  EvalItem* (*make)(void* place, const ItemArgs& args, EvalItem** ops);
  ItemCode code;
};

class ItemCompiler {
 public:
  explicit ItemCompiler(EcExec& exe) : exe(exe), net(exe.net) {}
  // Compiles exe's interface into exe's items; 0 on success, 1 on failure
  // (message written).
  int run();

 private:
  // The item an expression (or a root) will get.  Its operands' plans are
  // op_ids[first_op, first_op of the next plan).
  struct Plan {
    const ItemMaker* maker;
    Exp* e;
    uint32_t first_op;
    int32_t args;  // index in plan_args, or -1 when the class needs none
  };
  EcExec& exe;
  NormNet* net;
  std::vector<Plan> plans;
  std::vector<int> op_ids;
  std::vector<ItemArgs> plan_args;
  std::vector<int> input_ids, output_ids, assert_ids, local_ids, memory_ids, observe_ids;
  std::vector<int> root_order, next_order;
  std::vector<int> builtin_syms;  // by entry of the built-in table, 0 until entered

  // The depth-first walk of plan_of: the expressions of the operands of the
  // frames on the stack, and the frames.
  struct Frame {
    Exp* e;
    int id;
    uint32_t first, next, end;  // operand expressions in walk_ops[first, end)
  };
  std::vector<Exp*> walk_ops;
  std::vector<Frame> walk_stack;

  int plan_of(Exp* e);
  int new_plan(Exp* e, std::vector<Exp*>& ops);
  int add_plan(const ItemMaker* m, const ItemArgs& a, Exp* e, int nb_ops);
  int nb_ops(int id) const {
    size_t end =
        static_cast<size_t>(id) + 1 < plans.size() ? plans[id + 1].first_op : op_ids.size();
    return static_cast<int>(end - plans[id].first_op);
  }
  const ItemArgs& args_of(int id) const;
  const ItemMaker* choose(Exp* e, ItemArgs& a, std::vector<Exp*>& ops);
  const ItemMaker* choose_const(Exp* e, ItemArgs& a);
  const ItemMaker* choose_call(Exp* e, ItemArgs& a, std::vector<Exp*>& ops);
  int builtin_symbol(int k);
  int kind_of(EcType* t);
  void register_locals(Exp* e, int id);
  int plan_root(Exp* e, bool assertion);

  int fix_order();
  int order_from(int start, std::vector<int>& out, std::vector<uint8_t>& colour,
                 std::vector<std::pair<int, int>>& stack);
  void report_cycle(const std::vector<std::pair<int, int>>& stack, int back);
  void schedule(std::vector<int>& order);
  bool is_memory(int id) const {
    ItemCode c = plans[id].maker->code;
    return c == IC_INIT || c == IC_BLAST;
  }
  bool draws_random(int id) const;

  void place();
};
