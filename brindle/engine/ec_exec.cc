// The step driver of an ec program (see ec_exec.h).
#include "engine/ec_exec.h"

#include <algorithm>

#include "engine/item_compiler.h"
#include "support/errors.h"

EcExec::EcExec() {}

EcExec::EcExec(const char* path, SymbolTable* table) {
  if (init(path, table) != 0) fatal("");
}

EcExec::~EcExec() {
  delete[] local_items;
  delete[] input_items;
  delete[] output_items;
  delete[] assert_items;
}

int EcExec::init(const char* path, SymbolTable* table) {
  return NetInterface::init(path, table, 0, 0);
}

int EcExec::resolve_observed() {
  observe_syms.clear();
  if (observe_all) {
    for (IntList* l = net->locals; l; l = l->next) observe_syms.push_back(l->value);
    return 0;
  }
  for (const std::string& name : observe_names) {
    int found = 0;
    for (IntList* l = net->locals; l && !found; l = l->next)
      if (name == net->symbol(l->value)) found = l->value;
    bool output = false;  // computed at every step anyway
    for (IntList* l = net->outputs; l && !found && !output; l = l->next)
      output = name == net->symbol(l->value);
    if (output) continue;
    if (!found) {
      observe_unknown = name;
      return 1;
    }
    if (std::find(observe_syms.begin(), observe_syms.end(), found) == observe_syms.end())
      observe_syms.push_back(found);
  }
  return 0;
}

int EcExec::init_exe() {
  key = take_a_key();
  return ItemCompiler(*this).run();
}

EvalItem* EcExec::exp_to_eval_item(Exp* e) {
  return e->mark == key ? static_cast<EvalItem*>(e->get_ptr_info(key)) : nullptr;
}

// Every operand of a root-side item comes earlier in that order.  A step
// number above every one the engine has computed items for is fresh.
void EcExec::eval_roots() {
  bool fresh = step_count > computed;
  computed = std::max(computed, step_count);
  run_items(store.items.data(), store.root_runs.data(), store.root_runs.size(), step_count, fresh);
  roots_done = step_count;
}

// When the roots were brought up to date in this step, the order alone
// computes what the memories need; otherwise each item brings its operands
// up to date itself.
void EcExec::end_step() {
  bool ready = roots_done == step_count;
  computed = std::max(computed, step_count);
  if (ready) {
    run_items(store.items.data(), store.next_runs.data(), store.next_runs.size(), step_count,
              false);
  } else {
    EvalItem* const* next = store.items.data() + store.nb_root;
    for (size_t k = 0; k < store.nb_next; k++) next[k]->update(step_count);
  }
  update_memories(memories.data(), memories.size(), step_count, ready);
  in_step = 0;
}

int EcExec::abort_step() {
  if (!in_step) return 1;
  step_count--;
  for (int i = 0; i < nb_asserts; i++) assert_items[i]->reset_mark(step_count);
  for (int j = 0; j < nb_outputs; j++) output_items[j]->reset_mark(step_count);
  for (EvalItem* it : observe_items) it->reset_mark(step_count);
  roots_done = -1;
  computed = step_count;
  in_step = 0;
  return 0;
}

void EcExec::reset_history() {
  for (int i = 0; i < nb_asserts; i++) assert_items[i]->reset();
  for (int j = 0; j < nb_outputs; j++) output_items[j]->reset();
  for (EvalItem* it : observe_items) it->reset();
  step_count = 0;
  roots_done = -1;
  computed = 0;
  in_step = 0;
}
