// The execution engine of an ec program: EcExec loads a program interface,
// has it compiled into evaluation items (item_compiler.h) and drives the
// steps.
//
// The caller starts a step (step_count + 1, in_step = 1), brings the roots up
// to date with eval_roots, then calls end_step or abort_step.  Items are
// computed in an order fixed at load (operands first), so a step is a flat
// loop over the items; the end of step first computes what the memories need
// beyond the roots, then updates the memories in two passes.
#pragma once

#include <string>
#include <vector>

#include "engine/eval_items.h"
#include "network/net_interface.h"

// EcExec compiles the normalised expressions of a program interface into items
// (one per distinct expression, shared by all its uses) and keeps the roots:
// one item per input, output and assertion, one entry per local, and the
// memories.  It owns every item (in `store`).
class EcExec : public NetInterface {
 public:
  int key = 0;  // annotation key of the items on the expressions
  EvalItem** local_items = nullptr;
  EvalItem** input_items = nullptr;
  EvalItem** output_items = nullptr;
  EvalItem** assert_items = nullptr;
  std::vector<EvalItem*> memories;  // the most recently created first
  int step_count = 0;
  int in_step = 0;
  ItemStore store;

  // Locals computed every step although no output or assertion needs them
  // (after the outputs and assertions): set before init.  observe_all takes
  // every declared local; observe_names the ones named.
  bool observe_all = false;
  std::vector<std::string> observe_names;
  std::vector<int> observe_syms;  // the locals observed, filled by init
  // Their value and clock items: roots as the outputs' and assertions' are
  // for an abort or a reset.
  std::vector<EvalItem*> observe_items;
  std::string observe_unknown;  // a name that is no local (init failed)

  EcExec();
  EcExec(const char* path, SymbolTable* table);
  ~EcExec() override;

  // Loads path with every pass of NetInterface::init, minimised; 0 on
  // success, 1 on failure.
  int init(const char* path, SymbolTable* table);
  // Compilation.  Needs: a registered interface and the observed locals.
  // Changes: one item per distinct expression, in store, in an order fixed
  // here; the root arrays and memories.  0 on success, 1 on failure
  // (message written).
  int init_exe();
  // Observe.  Needs: the network read (its locals declared).  Changes:
  // observe_syms from observe_all and observe_names; 1 when a name is no
  // declared local (observe_unknown holds it).
  int resolve_observed();
  int observe() override { return resolve_observed(); }
  int compile() override { return init_exe(); }
  // The item of a compiled expression, or null.
  EvalItem* exp_to_eval_item(Exp* e);

  // Brings every assertion and output root up to date for the current step.
  // Items are computed only through eval_roots and end_step (anyone may
  // bring an item up to date once eval_roots has run in the step).
  void eval_roots();
  void end_step();
  int abort_step();
  void reset_history();

 private:
  int roots_done = -1;  // the step for which eval_roots last finished
  int computed = 0;     // the highest step for which items may have been computed
};
