// The property checker (see checker.h).
#include "programs/checker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <stdexcept>
#include <unordered_set>

// Sorts the program's items once into the lists that each later step scans: arith for
// overflow_now, conditions for note_coverage, comparisons for note_comparisons and
// solve_comparison. A bad depth, range or property name throws before any search starts.
Checker::Checker(RPEcExe* program, const CheckOptions& options)
    : program(program), opt(options), gen(program, options.seed, InputGen::PROGRAM) {
  if (opt.depth < 1) throw std::runtime_error("-depth needs a number of steps above 0");
  for (const std::string& r : opt.ranges) {
    std::string e = gen.add_range(r);
    if (!e.empty()) throw std::runtime_error(e);
  }
  for (const std::string& name : opt.properties) props.push_back(property_of(name));
  for (EvalItem* it : program->exe->store.items) {
    switch (it->code) {
      case IC_PLUS_INT:
      case IC_MINUS_INT:
      case IC_TIMES_INT:
      case IC_DIV_INT:
      case IC_UMINUS_INT:
      case IC_REAL2INT: arith.push_back(it); break;
      case IC_CONST:
      case IC_INPUT: break;
      default:
        if (it->type == EI_BOOL) conditions.push_back(it);
    }
  }
  // The size must stay a power of two, because note_feature uses size - 1 as its probe mask; 0
  // marks an empty slot.
  seen.assign(1 << 12, 0);
  compared.resize(gen.inputs().size());
  EvalItem** inputs = program->exe->input_items;
  for (EvalItem* it : program->exe->store.items) {
    // These range tests rely on the order of the codes: an item code placed between EQ and GE
    // would be treated as a comparison.
    if (!((it->code >= IC_EQ_INT && it->code <= IC_GE_INT) ||
          (it->code >= IC_EQ_DOUBLE && it->code <= IC_GE_DOUBLE)))
      continue;
    // One entry per side that is directly a non-bool input, matched by item pointer. With inputs x
    // and y, x < y gives two entries, while x + 1 < y gives one, for y.
    for (int side = 0; side < 2; side++)
      for (size_t i = 0; i < compared.size(); i++)
        if (it->operands[side] == inputs[i] && gen.inputs()[i].kind != EI_BOOL)
          comparisons.push_back({it, side, i});
  }
}

// ---- One step's observations -------------------------------------------------------

// A property is a bool local (observed, so that it is computed) or a bool
// output, whose root item the step computes anyway.
Checker::Property Checker::property_of(const std::string& name) const {
  Property p{nullptr, nullptr};
  std::string type;
  // Locals are searched before outputs, so a local hides an output of the same name. A property
  // found among the outputs keeps a null condition, which property_code takes as no condition to
  // test.
  for (int k = 0; k < program->nb_declared_locals() && !p.item; k++) {
    LocalState s = program->declared_local(k);
    if (name != s.ident) continue;
    type = s.type;
    program->declared_items(k, &p.item, &p.condition);
    if (!p.item) throw std::runtime_error("property '" + name + "' is not observed");
  }
  for (int j = 0; j < program->nb_outputs() && !p.item; j++) {
    if (name != program->output_ident(j)) continue;
    type = program->output_type(j);
    p.item = program->exe->output_items[j];
  }
  if (!p.item) throw std::runtime_error("no local or output '" + name + "' to check");
  if (type != "bool") throw std::runtime_error("property '" + name + "' is not a bool flow");
  return p;
}

// The order of the tests matters: a valid false condition makes the property absent whatever its
// item holds, division by zero is told apart before the other nonzero statuses, and the value is
// read only once the status is 0.
int Checker::property_code(size_t p) const {
  const Property& pr = props[p];
  EvalItem* c = pr.condition;
  if (c && c->status == 0 && !c->value.i) return RP_ABSENT;
  EvalItem* it = pr.item;
  if (it->is_bottom()) return RP_ABSENT;
  if (it->status & STATUS_DIVBYZERO) return RP_DIVBYZERO;
  if (it->status != 0) return RP_NIL;
  return it->value.i ? RP_OK : RP_FALSE;
}

// Whether the int operation it, computed at this step with valid
// operands, wrapped: the exact result is recomputed on 64 bits.
static bool wrapped(EvalItem* it, int m) {
  // An item whose mark is not the current step was not computed in it, so its value and operands
  // say nothing about this step.
  if (it->mark != m || it->status != 0) return false;
  EvalItem* a = it->operands[0];
  if (a->status != 0) return false;
  if (it->code == IC_REAL2INT) {
    double d = a->value.d;
    // Conversion drops the fraction, so the bounds are open and one unit wide of the int range:
    // -2147483648.5 becomes -2147483648 and fits, 2147483648.0 does not. The negated test also
    // counts NaN as wrapped, since both comparisons are then false.
    return !(d > -2147483649.0 && d < 2147483648.0);
  }
  int64_t x = a->value.i;
  if (it->code == IC_UMINUS_INT) return x == INT_MIN;
  EvalItem* b = it->operands[1];
  if (b->status != 0) return false;
  // The product of two 32-bit values is at most 2^62 in magnitude, so none of these 64-bit
  // operations can overflow.
  int64_t y = b->value.i, r = 0;
  switch (it->code) {
    case IC_PLUS_INT: r = x + y; break;
    case IC_MINUS_INT: r = x - y; break;
    case IC_TIMES_INT: r = x * y; break;
    // INT_MIN / -1 is the one quotient that leaves the range: -x is 2147483648 on 64 bits. Any
    // other division leaves r at 0, which reads as not wrapped.
    default: r = (x == INT_MIN && y == -1) ? -x : 0; break;
  }
  return r < INT_MIN || r > INT_MAX;
}

// Whether an int operation whose value this step uses wrapped.  Every item
// is computed at every step, the branch a conditional does not take too;
// only when some item wrapped are the items in use found: from the roots
// (assertions, outputs, observed locals, the memories' operands) through
// the operands, a conditional's condition and taken branch only, an
// output's value only while its clock is true.
int Checker::overflow_now() const {
  const int m = program->exe->step_count;
  std::vector<EvalItem*> found;
  for (EvalItem* it : arith)
    if (wrapped(it, m)) found.push_back(it);
  if (found.empty()) return 0;
  EcExec* exe = program->exe;
  std::vector<EvalItem*> stack(exe->observe_items.begin(), exe->observe_items.end());
  stack.insert(stack.end(), exe->assert_items, exe->assert_items + exe->nb_asserts);
  stack.insert(stack.end(), exe->output_items, exe->output_items + exe->nb_outputs);
  for (EvalItem* mem : exe->memories)
    stack.insert(stack.end(), mem->operands, mem->operands + mem->nb_operands);
  // Doubles as the visited set, so a shared item is expanded once and the walk ends even if items
  // refer to each other in a circle.
  std::unordered_set<EvalItem*> used;
  while (!stack.empty()) {
    EvalItem* it = stack.back();
    stack.pop_back();
    if (!it || !used.insert(it).second) continue;
    if (it->code == IC_INIT || it->code == IC_BLAST) continue;  // last step's value
    EvalItem* c = it->nb_operands > 0 ? it->operands[0] : nullptr;
    // Only a condition of status 0 selects a branch. With any other status the item falls through
    // to the general case below, and all its operands count as used.
    if (it->code == IC_COND && c->status == 0) {
      stack.push_back(c);
      stack.push_back(it->operands[c->value.i ? 1 : 2]);
      continue;
    }
    if (it->code == IC_OUTPUT && it->operands[1]->status == 0 && !it->operands[1]->value.i) {
      stack.push_back(it->operands[1]);
      continue;
    }
    stack.insert(stack.end(), it->operands, it->operands + it->nb_operands);
  }
  for (EvalItem* it : found)
    if (used.count(it)) return 1;
  return 0;
}

// ---- Coverage ------------------------------------------------------------------------

static uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h | 1;  // never 0, the empty slot
}

// Adds a feature; true when it is new.  The table stops growing at 2^22
// features: later ones count as seen.
bool Checker::note_feature(uint64_t f) {
  // From here on f is the mixed value, and that is what the table stores. Two features that mix to
  // the same value count as one.
  f = mix(f);
  size_t mask = seen.size() - 1;
  // Linear probing from the low bits of f. The table is doubled as soon as it is more than half
  // full, so an empty slot exists and the loop ends.
  for (size_t k = f & mask;; k = (k + 1) & mask) {
    if (seen[k] == f) return false;
    if (seen[k] == 0) {
      if (nb_seen >= (size_t{1} << 22)) return false;
      seen[k] = f;
      // With 4096 slots, the 2049th feature triggers the doubling (4098 > 4096) and the table goes
      // to 8192 slots.
      if (++nb_seen * 2 > seen.size()) {
        std::vector<uint64_t> old;
        old.swap(seen);
        seen.assign(old.size() * 2, 0);
        nb_seen = 0;
        // The stored values are mixed already and go in as they are; mixing them again would make
        // later lookups miss them. They are distinct, so only a free slot has to be found.
        for (uint64_t g : old)
          if (g) {
            size_t m2 = seen.size() - 1;
            size_t j = g & m2;
            while (seen[j]) j = (j + 1) & m2;
            seen[j] = g;
            nb_seen++;
          }
      }
      return true;
    }
  }
}

// The conditions' values and the state of the memories at this step.
bool Checker::note_coverage() {
  const int m = program->exe->step_count;
  bool fresh = false;
  for (size_t k = 0; k < conditions.size(); k++) {
    EvalItem* it = conditions[k];
    if (it->mark != m) continue;
    // Three outcomes per condition: 0 false, 1 true, 2 not valid. Two low bits hold the outcome
    // and the index sits above them, so condition 5 gives 21 when true and 22 when not valid.
    uint64_t v = it->status ? 2 : (it->value.i != 0);
    // The |= evaluates its right side even when fresh is already true, so every condition computed
    // at this step is recorded. A short-circuit || would drop the later ones.
    fresh |= note_feature((uint64_t{k} << 2) | v);
  }
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (EvalItem* mem : program->exe->memories) {
    uint64_t v = mem->type == EI_DOUBLE ? mem->value.w : static_cast<uint32_t>(mem->value.i);
    // Chaining the hash through each memory makes it depend on their order as well as their
    // values, so two memories that exchange values give another state.
    h = mix(h ^ v ^ (uint64_t{mem->status} << 40));
  }
  // The top bit keeps the memory state apart from the condition features, which are small numbers
  // built from an index.
  fresh |= note_feature(h | (uint64_t{1} << 63));
  return fresh;
}

// ---- The search ------------------------------------------------------------------------

// Each input keeps its previous value often (a bool that holds), otherwise
// takes a fresh draw (half of them values that matter to the program), or
// a value an input was compared with in this run.
void Checker::fresh_step(const InputVector* previous, InputVector& out) {
  size_t n = gen.inputs().size();
  out.resize(n);
  for (size_t i = 0; i < n; i++) {
    // One draw decides: with a previous step, 40% keep its value, 20% take a compared value and
    // 40% a new draw. If nothing was compared, that 20% goes to the new draw; at the first step,
    // compared values get the whole 60%.
    double how = gen.rand().next();
    if (previous && how < 0.4)
      out[i] = (*previous)[i];
    else if (how < 0.6 && !compared[i].empty())
      out[i] = compared[i][gen.rand().below(static_cast<uint32_t>(compared[i].size()))];
    else
      out[i] = gen.draw_one(i);
  }
}

// The values the inputs were compared with at this step (and their
// neighbours, for an order), kept for the next draws of the run.
void Checker::note_comparisons() {
  const int m = program->exe->step_count;
  for (const Comparison& c : comparisons) {
    EvalItem* other = c.item->operands[1 - c.side];
    if (c.item->mark != m || other->status != 0) continue;
    // search_run does not clear these lists, so a value can serve later runs too.
    std::vector<EvalValue>& into = compared[c.input];
    EvalValue v = other->value;
    auto add = [&](EvalValue x) {
      bool dbl = gen.inputs()[c.input].kind == EI_DOUBLE;
      for (const EvalValue& y : into)
        if (dbl ? y.d == x.d : y.i == x.i) return;
      // Values outside a declared range are dropped here, since fresh_step takes from the list
      // without checking again.
      if (!gen.inputs()[c.input].ranged ||
          ((dbl ? x.d : x.i) >= gen.inputs()[c.input].lo &&
           (dbl ? x.d : x.i) <= gen.inputs()[c.input].hi)) {
        // At 64 values the oldest makes room, so recent comparisons win.
        if (into.size() >= 64) into.erase(into.begin());
        into.push_back(x);
      }
    };
    add(v);
    // Skipping both extremes keeps ++ and -- from overflowing. Comparing an int input with 10
    // stores 10, 11 and 9.
    if (gen.inputs()[c.input].kind == EI_INT && v.i != INT_MAX && v.i != INT_MIN) {
      EvalValue up = v, down = v;
      up.i++;
      down.i--;
      add(up);
      add(down);
    }
  }
}

// Input-to-state: an input that an int or real comparison of this step
// relates to another value takes that value (or its neighbour, for an
// order), and the step is evaluated again; kept when the assertions still
// hold, otherwise the step goes back to v.
void Checker::solve_comparison(InputVector& v) {
  // Expects a step that is evaluated but not ended, and at least one comparison to pick from.
  // Every path out leaves an evaluated step, or a faulted one, matching the inputs in v.
  const int m = program->exe->step_count;
  const Comparison& c = comparisons[gen.rand().below(static_cast<uint32_t>(comparisons.size()))];
  EvalItem* other = c.item->operands[1 - c.side];
  if (c.item->mark != m || other->status != 0 || c.item->status != 0) return;
  const GenInput& in = gen.inputs()[c.input];
  EvalValue target = other->value;
  bool is_eq = c.item->code == IC_EQ_INT || c.item->code == IC_EQ_DOUBLE;
  bool is_ne = c.item->code == IC_NE_INT || c.item->code == IC_NE_DOUBLE;
  if (is_eq && c.item->value.i) return;   // already equal
  if (is_ne && !c.item->value.i) return;  // already equal
  // For an order on ints the target moves one to either side at random: x < 10 tries 9 or 11, one
  // on each side of the test. Real inputs take the other value exactly.
  if (!is_eq && !is_ne && in.kind == EI_INT) {
    int step = gen.rand().next() < 0.5 ? 1 : -1;
    if (!((step > 0 && target.i == INT_MAX) || (step < 0 && target.i == INT_MIN))) target.i += step;
  }
  double t = in.kind == EI_DOUBLE ? target.d : target.i;
  if (in.ranged && (t < in.lo || t > in.hi)) return;
  InputVector tried = v;
  tried[c.input] = target;
  // The evaluated step has to be undone before new inputs are stored and the step is started
  // again.
  program->abort_step();
  gen.store(tried);
  program->init_step();
  program->eval_outputs();
  if (!program->step_fault() && assertions_hold(program)) {
    v = tried;
    return;
  }
  // abort_step is called only for a step that did not fault, as in replay. The step is then
  // evaluated again on v, because the caller goes on to read its items and end it.
  if (!program->step_fault()) program->abort_step();
  gen.store(v);
  program->init_step();
  program->eval_outputs();
}

// Counts from the start set by run(). The steady clock never goes back, so a change of system time
// does not disturb the budget.
double Checker::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run: a corpus prefix (mutated) or nothing, extended by fresh steps up
// to depth; the properties not done that fail are recorded in found.
void Checker::search_run(int depth, int64_t r, std::vector<CheckFinding>& found,
                         std::vector<bool>& done, size_t& open) {
  const size_t n_in = gen.inputs().size();
  seq.clear();
  if (!corpus.empty() && gen.rand().next() < 0.75) {
    const std::vector<InputVector>& base =
        corpus[gen.rand().below(static_cast<uint32_t>(corpus.size()))];
    // A prefix of 1 to base.size() steps; below() must not get 0, and corpus entries are never
    // empty because only keep > 0 stores one. The cut to depth matters when shorter() asks for
    // runs shorter than those already kept.
    size_t len = 1 + gen.rand().below(static_cast<uint32_t>(base.size()));
    len = std::min(len, static_cast<size_t>(depth));
    seq.assign(base.begin(), base.begin() + static_cast<long>(len));
    int mutations = static_cast<int>(gen.rand().below(3));
    for (int k = 0; k < mutations && n_in > 0; k++) {
      InputVector& at = seq[gen.rand().below(static_cast<uint32_t>(len))];
      size_t i = gen.rand().below(static_cast<uint32_t>(n_in));
      double how = gen.rand().next();
      if (gen.inputs()[i].kind == EI_BOOL)
        at[i].i = !at[i].i;
      else if (how < 0.4)
        at[i] = gen.special(i);
      else if (how < 0.7 && gen.inputs()[i].kind == EI_INT && !gen.inputs()[i].ranged)
        at[i].i = static_cast<int32_t>(static_cast<uint32_t>(at[i].i) +
                                       (gen.rand().next() < 0.5 ? 1u : ~0u));  // wraps at the edges
      else
        at[i] = gen.draw_one(i);
    }
  }
  // The run must start from the initial state, or replaying seq from a reset program would not
  // reproduce it.
  program->reset_history();
  int overflow_at = 0;
  size_t keep = 0;
  InputVector v;
  for (int t = 0; t < depth && open > 0; t++) {
    // Taken afresh at each step, because the push_back below may move the vectors and leave an old
    // pointer dangling.
    const InputVector* prev = t > 0 ? &seq[t - 1] : nullptr;
    if (static_cast<size_t>(t) < seq.size())
      v = seq[t];
    else
      fresh_step(prev, v);
    bool ok = false;
    // Inputs that break an assertion are undone and replaced by a fresh step, even when they came
    // from the corpus. After 100 refusals, or at a fault, the run ends, and what it covered so far
    // can still enter the corpus.
    for (int tries = 0; tries < 100; tries++) {
      gen.store(v);
      steps++;
      program->init_step();
      program->eval_outputs();
      if (program->step_fault()) break;
      if (assertions_hold(program)) {
        ok = true;
        break;
      }
      program->abort_step();
      fresh_step(prev, v);
    }
    if (!ok) break;  // the step is undone
    if (!comparisons.empty() && gen.rand().next() < 0.3) solve_comparison(v);
    // v may differ from the planned step after a retry or solve_comparison. seq must hold what was
    // really executed, since counterexamples and corpus entries are copied from it.
    if (static_cast<size_t>(t) < seq.size())
      seq[t] = v;
    else
      seq.push_back(v);
    // Steps are reported from 1, so 0 can mean no overflow. With reject_overflow the run stops
    // before the properties are looked at, and a failure at an overflowing step is not recorded.
    if (!overflow_at && overflow_now()) {
      overflow_at = t + 1;
      if (opt.reject_overflow) {
        program->abort_step();
        break;
      }
    }
    for (size_t p = 0; p < props.size(); p++) {
      if (done[p]) continue;
      int code = property_code(p);
      if (code == RP_OK || code == RP_ABSENT) continue;
      CheckFinding& f = found[p];
      f.verdict = code == RP_FALSE ? "falsified" : code == RP_NIL ? "nil" : "divbyzero";
      f.step = t + 1;
      f.overflow_step = overflow_at;
      f.runs = r;
      f.seconds = elapsed();
      f.cex.assign(seq.begin(), seq.begin() + t + 1);
      // From now on the property is skipped and its finding stays as recorded. One step may close
      // several properties.
      done[p] = true;
      open--;
    }
    note_comparisons();
    if (note_coverage()) keep = static_cast<size_t>(t) + 1;
    program->end_step();
    if (program->step_fault()) break;
    // Asked again after end_step, so that an overflow visible only then is still counted for step
    // t + 1. The step is already ended, so there is nothing to abort.
    if (!overflow_at && overflow_now()) {
      overflow_at = t + 1;
      if (opt.reject_overflow) break;
    }
  }
  // Keeps the run up to its last step that brought new coverage; later steps added nothing. Once
  // 4096 prefixes are held, a random one is replaced.
  if (keep > 0) {
    std::vector<InputVector> prefix(seq.begin(), seq.begin() + static_cast<long>(keep));
    if (corpus.size() < 4096)
      corpus.push_back(std::move(prefix));
    else
      corpus[gen.rand().below(static_cast<uint32_t>(corpus.size()))] = std::move(prefix);
  }
}

bool Checker::out_of_budget(int64_t r) const {
  // A negative runs means no limit on runs, and seconds of 0 or less no limit on time. The clock
  // is read every eighth run, so a time limit passed during run 9 is noticed at r = 16.
  if (opt.runs >= 0 && r >= opt.runs) return true;
  return opt.seconds > 0 && r % 8 == 0 && elapsed() >= opt.seconds;
}

std::vector<CheckFinding> Checker::run() {
  start = std::chrono::steady_clock::now();
  std::vector<CheckFinding> found(props.size());
  for (size_t p = 0; p < props.size(); p++) found[p].name = opt.properties[p];
  std::vector<bool> done(props.size(), false);
  size_t open = props.size();
  int64_t r = 0;
  while (open > 0 && !out_of_budget(r)) search_run(opt.depth, ++r, found, done, open);
  double total = elapsed();
  // Only after the whole search are the failures reduced. A property that never failed gets the
  // total runs and time, and its verdict is left untouched.
  for (size_t p = 0; p < props.size(); p++) {
    if (!done[p]) {
      found[p].runs = r;
      found[p].seconds = total;
      continue;
    }
    shrink(found[p], p);
    shorter(found[p], p);
  }
  program->reset_history();
  return found;
}

// Searches again, runs no longer than one step less than the counterexample
// of p, until a budget of runs finds nothing shorter; each shorter one is
// shrunk in turn.
void Checker::shorter(CheckFinding& f, size_t p) {
  while (f.step > 1) {
    std::vector<CheckFinding> found(props.size());
    // Marking the others done makes search_run look at p alone. found still needs a slot per
    // property, because it is indexed by p.
    std::vector<bool> done(props.size(), true);
    done[p] = false;
    size_t open = 1;
    // A counterexample found at run 100 gets 2400 more runs; from run 4500 on the cap of 20000
    // applies.
    const int64_t budget = std::min<int64_t>(20000, 4 * f.runs + 2000);
    for (int64_t r = 0; r < budget && open > 0; r++) {
      // The time is counted from the start of run(), so search and shortening together get about
      // twice the limit. On return f keeps the best counterexample so far.
      if (opt.seconds > 0 && r % 8 == 0 && elapsed() >= 2 * opt.seconds) return;
      search_run(f.step - 1, f.runs, found, done, open);
    }
    if (open > 0) return;
    CheckFinding& g = found[p];
    // A shorter run that fails in another way, such as nil in place of false, is not a shorter
    // form of this finding.
    if (g.verdict != f.verdict) return;
    g.name = f.name;
    g.runs = f.runs;
    g.seconds = f.seconds;
    shrink(g, p);
    // Each accepted round lowers f.step by at least one, which is what ends the loop.
    if (g.step >= f.step) return;
    f = g;
  }
}

// ---- Replay and shrinking ---------------------------------------------------------------

Checker::Outcome Checker::replay(const std::vector<InputVector>& seq, size_t p) {
  // Follows the order of search_run, overflow before property and again after end_step, so that a
  // recorded sequence is judged in the same way. A fail_step of 0 means p held throughout.
  Outcome o;
  program->reset_history();
  for (size_t t = 0; t < seq.size(); t++) {
    gen.store(seq[t]);
    program->init_step();
    program->eval_outputs();
    if (program->step_fault() || !assertions_hold(program)) {
      if (!program->step_fault()) program->abort_step();
      o.invalid = true;
      return o;
    }
    if (!o.overflow_step && overflow_now()) {
      o.overflow_step = static_cast<int>(t) + 1;
      if (opt.reject_overflow) {
        program->abort_step();
        o.invalid = true;
        return o;
      }
    }
    int code = property_code(p);
    if (code != RP_OK && code != RP_ABSENT) {
      program->abort_step();
      o.fail_step = static_cast<int>(t) + 1;
      o.kind = code;
      return o;
    }
    program->end_step();
    if (program->step_fault()) {
      o.invalid = true;
      return o;
    }
    if (!o.overflow_step && overflow_now()) {
      o.overflow_step = static_cast<int>(t) + 1;
      if (opt.reject_overflow) {
        o.invalid = true;
        return o;
      }
    }
  }
  return o;
}

// The kind must match as well, or shrinking could drift from a false property to a nil one. got is
// filled in even when the answer is no.
bool Checker::still_fails(const std::vector<InputVector>& seq, size_t p, int kind, Outcome& got) {
  got = replay(seq, p);
  return !got.invalid && got.fail_step > 0 && got.kind == kind;
}

static const char* verdict_of(int kind) {
  return kind == RP_FALSE ? "falsified" : kind == RP_NIL ? "nil" : "divbyzero";
}

void Checker::shrink(CheckFinding& f, size_t p) {
  std::vector<InputVector>& seq = f.cex;
  Outcome got = replay(seq, p);
  if (got.invalid || got.fail_step == 0) return;  // not reproducible (random draws)
  int kind = got.kind;
  seq.resize(static_cast<size_t>(got.fail_step));
  // Takes cand only if p still fails in the same way, then cuts it after the failing step. seq
  // refers to f.cex, so the swap updates the finding itself, and a candidate may shorten the
  // sequence more than it set out to.
  auto accept = [&](std::vector<InputVector>& cand) {
    Outcome o;
    if (!still_fails(cand, p, kind, o)) return false;
    cand.resize(static_cast<size_t>(o.fail_step));
    seq.swap(cand);
    got = o;
    return true;
  };
  // Shorter: drop chunks of steps, halving the chunk size.
  auto shorten = [&] {
    // Ten steps try chunks of 5, 2 and 1, less if the sequence shrinks meanwhile. The break at 1
    // is needed, since halving once more would give 0 and removing nothing would be accepted
    // forever.
    for (size_t chunk = std::max<size_t>(1, seq.size() / 2);; chunk /= 2) {
      for (size_t at = 0; chunk < seq.size() && at + chunk <= seq.size();) {
        std::vector<InputVector> cand(seq.begin(), seq.begin() + static_cast<long>(at));
        cand.insert(cand.end(), seq.begin() + static_cast<long>(at + chunk), seq.end());
        // After a success, at stays in place because the following steps have moved down to it.
        // The sizes are read again each time, since accept changes seq.
        if (!accept(cand)) at++;
      }
      if (chunk <= 1) break;
    }
  };
  shorten();
  // Simpler: each input toward 0 or false, the program's constants, the
  // previous step's value; an int also halves toward 0.
  const std::vector<GenInput>& ins = gen.inputs();
  for (int pass = 0; pass < 2; pass++) {
    bool changed = false;
    for (size_t t = 0; t < seq.size(); t++)
      for (size_t i = 0; i < ins.size(); i++) {
        std::vector<EvalValue> tries;
        EvalValue zero{};
        if (ins[i].ranged && !(ins[i].lo <= 0 && ins[i].hi >= 0)) {
          if (ins[i].kind == EI_DOUBLE)
            zero.d = ins[i].lo;
          else
            zero.i = static_cast<int32_t>(ins[i].lo);
        }
        tries.push_back(zero);
        if (t > 0) tries.push_back(seq[t - 1][i]);
        std::vector<EvalValue> consts = gen.specials(i);
        auto mag = [&](const EvalValue& x) {
          // The int becomes a double before abs, so INT_MIN has a magnitude too.
          return ins[i].kind == EI_DOUBLE ? std::abs(x.d) : std::abs(double(x.i));
        };
        std::stable_sort(consts.begin(), consts.end(),
                         [&](const EvalValue& a, const EvalValue& b) { return mag(a) < mag(b); });
        tries.insert(tries.end(), consts.begin(), consts.end());
        EvalValue half = seq[t][i];
        if (ins[i].kind == EI_INT) half.i /= 2;
        if (ins[i].kind == EI_DOUBLE) half.d = std::trunc(half.d / 2);
        tries.push_back(half);
        EvalValue now = seq[t][i];
        for (EvalValue cand_v : tries) {
          bool same = ins[i].kind == EI_DOUBLE ? cand_v.d == now.d : cand_v.i == now.i;
          // A value must be smaller in magnitude or repeat the previous step. With 7 now and 9 a
          // step earlier, 9 is tried although it is larger, as a constant input reads more easily.
          bool simpler = mag(cand_v) < mag(now) ||
                         (t > 0 && (ins[i].kind == EI_DOUBLE ? cand_v.d == seq[t - 1][i].d
                                                            : cand_v.i == seq[t - 1][i].i));
          if (same || !simpler) continue;
          std::vector<InputVector> cand = seq;
          cand[t][i] = cand_v;
          if (accept(cand)) {
            changed = true;
            break;
          }
        }
        // An accepted candidate may fail earlier and cut seq at or before step t, so seq[t] may no
        // longer exist.
        if (t >= seq.size()) break;
      }
    if (!changed) break;
    // Simpler values may have made some steps needless, so dropping chunks is tried again after
    // each pass that changed something.
    shorten();
  }
  // got belongs to the last accepted sequence, so the step numbers match the f.cex that is
  // reported.
  f.step = got.fail_step;
  f.overflow_step = got.overflow_step && got.overflow_step <= got.fail_step ? got.overflow_step : 0;
  f.verdict = verdict_of(kind);
}
