// Normalisation and minimisation of a loaded network (see net_norm.h).
//
// Normalisation walks the source expressions of every output, local and
// assertion with four cached rewriting functions: Ximpl (the value of an
// expression on its own clock), Xflow (that value, or bottom when its clock
// is absent), Xclock (the boolean condition of a clock) and Xinit (the
// first-instant indicator of a clock).  Source graphs can be arbitrarily
// deep, so Ximpl and Xflow run on an explicit stack: a frame waits until the
// rewrites its result needs are cached, then builds its node.  Clock chains
// are walked iteratively as well.
//
// Minimisation computes the coarsest partition of the created nodes that
// separates natures, indices, operand counts, clocks and unsafe calls and
// is stable under the operands (commutative operands count as an unordered
// pair).  It uses Hopcroft-style refinement with splitters ("process all
// but the largest part"), so a chain of n dependent nodes costs n log n,
// not the n sweeps of refining each class against its representative.
#include "network/net_norm.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "support/errors.h"
#include "support/pty.h"

NormNet::NormNet()
    : mode(0),
      init_cache(nullptr),
      clock_cache(nullptr),
      impl(nullptr),
      flow(nullptr),
      nb_cached(0),
      nb_nodes(0),
      nb_operands(0),
      nb_requests(0),
      bool_opt(0),
      nb_classes(1),
      boxes(nullptr),
      typed_upto(0) {
  ctr.net = this;
  num_key = take_a_key();
  impl_key = take_a_key();
  flow_key = take_a_key();
  clock_key = take_a_key();
  flow_back_key = take_a_key();
  impl_back_key = take_a_key();
  clockref_key = take_a_key();
}

// --- node creation -----------------------------------------------------------

Exp* NormNet::get_norm_exp(ExpNature n, int nb, int index, Exp** operands, int clock) {
  nb_requests++;
  if (bool_opt) {
    if (Exp* simple = get_norm_bool(n, nb, operands, clock)) return simple;
  }
  nb_nodes++;
  nb_operands += nb;
  Exp* e = new Exp(n, nb, operands);
  e->index = index;
  e->class_id = 1;
  e->clock = -1;
  e->type = nullptr;
  e->put_int_info(clock_key, clock);
  norm_nodes.push_back(e);
  return e;
}

Exp* NormNet::get_norm_exp(ExpNature n, Exp* a, int clock) {
  return get_norm_exp(n, 1, 0, &a, clock);
}

Exp* NormNet::get_norm_exp(ExpNature n, Exp* a, int index, int clock) {
  return get_norm_exp(n, 1, index, &a, clock);
}

Exp* NormNet::get_norm_exp(ExpNature n, Exp* a, Exp* b, int clock) {
  Exp* ops[2] = {a, b};
  return get_norm_exp(n, 2, 0, ops, clock);
}

Exp* NormNet::get_norm_exp(ExpNature n, Exp* a, Exp* b, Exp* c, int clock) {
  Exp* ops[3] = {a, b, c};
  return get_norm_exp(n, 3, 0, ops, clock);
}

// Types of created nodes are computed in creation order, so that each one
// finds its operands' types already cached (no deep recursion).
void NormNet::type_created_nodes() {
  for (; typed_upto < norm_nodes.size(); typed_upto++) type(norm_nodes[typed_upto]);
}

// Boolean simplification of a request; null when no rule applies.  The
// rules are tried in a fixed order per nature.
Exp* NormNet::get_norm_bool(ExpNature n, int nb, Exp** ops, int clock) {
  Exp* T = true_exp;
  Exp* F = false_exp;
  Exp* a = nb > 0 ? ops[0] : nullptr;
  Exp* b = nb > 1 ? ops[1] : nullptr;
  auto is_bool = [&](Exp* x) {
    type_created_nodes();
    return type(x) == bool_type;
  };
  switch (n) {
    case NOT_n:
      if (a == T) return F;
      if (a == F) return T;
      return nullptr;
    case AND_n:
      if (a == T) return b;
      if (b == F) return F;
      if (b == T) return a;
      if (a == F) return F;
      return nullptr;
    case OR_n:
      if (a == T) return T;
      if (b == F) return a;
      if (b == T) return T;
      if (a == F) return b;
      return nullptr;
    case XOR_n:
    case NEQ_n:
      if (a != F && a != T && b != F && b != T) return nullptr;
      if (!is_bool(a)) return nullptr;
      if (a == F) return b;
      if (b == F) return a;
      if (a == T) return get_norm_exp(NOT_n, b, clock);
      return get_norm_exp(NOT_n, a, clock);
    case IMPL_n:
      if (a == T) return b;
      if (b == T) return T;
      if (a == F) return get_norm_exp(NOT_n, F, clock);
      if (b == F) return get_norm_exp(NOT_n, a, clock);
      return nullptr;
    case EQUAL_n:
      if (a != F && a != T && b != F && b != T) return nullptr;
      if (!is_bool(a)) return nullptr;
      if (a == T) return b;
      if (b == T) return a;
      if (a == F) return get_norm_exp(NOT_n, b, clock);
      return get_norm_exp(NOT_n, a, clock);
    case IF_n: {
      Exp* c = ops[2];
      if (c == bottom_exp) return nullptr;
      if (a == T) return b;
      if (a == F) return c;
      if (b == T) return get_norm_exp(OR_n, a, c, clock);
      if (b == F) return get_norm_exp(AND_n, get_norm_exp(NOT_n, a, clock), c, clock);
      if (c == T) return get_norm_exp(OR_n, get_norm_exp(NOT_n, a, clock), b, clock);
      if (c == F) return get_norm_exp(AND_n, a, b, clock);
      return nullptr;
    }
    default: return nullptr;
  }
}

// --- clocks ------------------------------------------------------------------

void NormNet::alloc_caches() {
  nb_cached = symbols->nb_symbols + 1;
  init_cache = net_array<Exp*>(nb_cached);
  clock_cache = net_array<Exp*>(nb_cached);
  impl = net_array<Exp*>(nb_cached);
  flow = net_array<Exp*>(nb_cached);
}

// The condition of clock c, whose own clock's condition is cached already.
Exp* NormNet::make_clock_cond(int c) {
  IdentInfo* info = get_ident_info(c);
  Exp* r = info->reference;
  Exp* cond = r;
  if (info->clock != base_clock)
    cond = get_norm_exp(IF_n, clock_cache[info->clock], r, false_exp, base_clock);
  clock_cache[c] = cond;
  cond->put_info(clockref_key, r);
  return cond;
}

// Xclock(c): the boolean expression true exactly when clock c is present.
// The chain of clocks of c is walked up to a known condition first, then
// the conditions are built from the top down.
Exp* NormNet::Xclock(int c) {
  if (c == base_clock) {
    true_exp->put_info(clockref_key, true_exp);
    return true_exp;
  }
  if (c > 0 && c < nb_cached && clock_cache[c]) return clock_cache[c];
  std::vector<int> chain;
  int cur = c;
  while (cur != base_clock && !(cur > 0 && cur < nb_cached && clock_cache[cur])) {
    IdentInfo* info = cur > 0 && cur < nb_cached ? get_ident_info(cur) : nullptr;
    if (!info || !info->reference)
      Error("NormNet::Xclock : undeclared clock '%s'", cur > 0 ? symbol(cur) : "?");
    if (std::find(chain.begin(), chain.end(), cur) != chain.end())
      Error("NormNet::Xclock : clock '%s' is declared on itself", symbol(cur));
    chain.push_back(cur);
    cur = info->clock;
  }
  for (size_t i = chain.size(); i-- > 0;) make_clock_cond(chain[i]);
  return clock_cache[c];
}

// Xinit(c): INIT_n of the condition of c, once per clock.
Exp* NormNet::Xinit(int c) {
  Exp* k = Xclock(c);
  if (c > 0 && c < nb_cached && init_cache[c]) return init_cache[c];
  Exp* init = get_norm_exp(INIT_n, k, base_clock);
  if (c > 0 && c < nb_cached) init_cache[c] = init;
  return init;
}

// --- Ximpl and Xflow ---------------------------------------------------------

// The rewrite a frame needs before it can build its own node: the k-th
// prerequisite of Ximpl(e) (or of Xflow(e) when flow is set).
namespace {
struct Need {
  Exp* e;
  bool flow;
};

bool nth_need(Exp* e, bool flow, int k, Need* out) {
  if (flow) {
    if (k > 0) return false;
    *out = {e, false};
    return true;
  }
  switch (e->nature) {
    case CONST_n:
    case INPUT_n:
    case ECREF_n:
    case MODELREF_n:
    case ERROR_n: return false;
    case PRE_n:
      if (k > 0) return false;
      *out = {e->args[0], true};
      return true;
    case CURRENT_n:
      if (k > 1) return false;
      *out = {e->args[0], k == 1};
      return true;
    case WHEN_n:
    case CALL_n:
      if (k > 0 || e->nb_args < 1) return false;
      *out = {e->args[0], false};
      return true;
    default:
      if (k >= e->nb_args) return false;
      *out = {e->args[k], false};
      return true;
  }
}
}  // namespace

Exp* NormNet::build_flow(Exp* e) {
  Exp* k = Xclock(clock(e));
  Exp* im = static_cast<Exp*>(e->get_ptr_info(impl_key));
  if (k == true_exp) return im;
  return get_norm_exp(IF_n, k, im, bottom_exp, base_clock);
}

Exp* NormNet::build_impl(Exp* e) {
  auto impl_of = [&](Exp* x) { return static_cast<Exp*>(x->get_ptr_info(impl_key)); };
  auto flow_of = [&](Exp* x) { return static_cast<Exp*>(x->get_ptr_info(flow_key)); };
  switch (e->nature) {
    case CONST_n:
    case INPUT_n:
    case ECREF_n: return e;
    case MODELREF_n:
    case ERROR_n:
      IError("file 'net_norm.cc':\nNormNet::Ximpl '%s' is not supported\n", nodekey(e->nature));
    case PRE_n: return get_norm_exp(LAST_n, flow_of(e->args[0]), base_clock);
    case WHEN_n: return impl_of(e->args[0]);
    default: break;
  }
  int ce = clock(e);
  if (e->nature == CURRENT_n) {
    Exp* cond = Xclock(clock(e->args[0]));
    Exp* last = get_norm_exp(LAST_n, flow_of(e->args[0]), base_clock);
    Xclock(ce);
    return get_norm_exp(IF_n, cond, impl_of(e->args[0]), last, ce);
  }
  Xclock(ce);
  if (e->nature == ARROW_n)
    return get_norm_exp(IF_n, Xinit(ce), impl_of(e->args[0]), impl_of(e->args[1]), ce);
  Exp* few[3];
  std::vector<Exp*> many(e->nb_args > 3 ? e->nb_args : 0);
  Exp** ops = e->nb_args > 3 ? many.data() : few;
  for (int i = 0; i < e->nb_args; i++) ops[i] = impl_of(e->args[i]);
  return get_norm_exp(e->nature, e->nb_args, e->index, ops, ce);
}

// Runs the explicit-stack walk that caches Ximpl (or Xflow) of root and of
// everything it needs, and returns the cached result.
static Exp* rewrite(NormNet& net, Exp* root, bool root_flow, Exp* (NormNet::*build_impl)(Exp*),
                    Exp* (NormNet::*build_flow)(Exp*)) {
  struct Frame {
    Exp* e;
    bool flow;
    int next;
  };
  auto cached = [&](Exp* e, bool flow) {
    return static_cast<Exp*>(e->get_ptr_info(flow ? net.flow_key : net.impl_key));
  };
  if (Exp* done = cached(root, root_flow)) return done;
  std::vector<Frame> stack{{root, root_flow, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    Need need;
    if (nth_need(f.e, f.flow, f.next, &need)) {
      f.next++;
      if (!cached(need.e, need.flow)) stack.push_back({need.e, need.flow, 0});
      continue;
    }
    Exp* e = f.e;
    bool flow = f.flow;
    stack.pop_back();
    if (cached(e, flow)) continue;
    if (!flow && e->nature == CALL_n && e->nb_args != 1)
      IError("net_norm::Ximpl: bad CALL_n arity\n");
    Exp* result = flow ? (net.*build_flow)(e) : (net.*build_impl)(e);
    e->put_info(flow ? net.flow_key : net.impl_key, result);
  }
  return cached(root, root_flow);
}

Exp* NormNet::Ximpl(Exp* e) {
  return rewrite(*this, e, false, &NormNet::build_impl, &NormNet::build_flow);
}

Exp* NormNet::Xflow(Exp* e) {
  return rewrite(*this, e, true, &NormNet::build_impl, &NormNet::build_flow);
}

// --- normalisation -----------------------------------------------------------

void NormNet::normalise(int v) {
  IdentInfo* info = get_ident_info(v);
  if (!info) Error("NormNet::normalise : undeclared variable '%s'", symbol(v));
  if (!info->definition) Error("NormNet::normalise : undefined variable '%s'", symbol(v));
  impl[v] = Ximpl(info->definition);
  Exp* k = Xclock(info->clock);
  flow[v] = k == true_exp ? impl[v] : get_norm_exp(IF_n, k, impl[v], bottom_exp, base_clock);
}

// Allocates the symbol-indexed arrays, then normalises every output, every
// local and every assertion, in declaration order.
void NormNet::normalise() {
  alloc_caches();
  for (IntList* l = outputs; l; l = l->next) normalise(l->value);
  for (IntList* l = locals; l; l = l->next) normalise(l->value);
  for (IntList* l = assertions; l; l = l->next) normalise(l->value);
}

// A variable defined as another variable (x = y) has that variable's
// reference as implementation; through_ref follows such chains, so a chain
// that closes on itself has no value at all.  Needs normalise(); reports the
// first variable of such a cycle.
void NormNet::check_definition_cycles() {
  std::vector<char> state(nb_cached, 0);  // 0 new, 1 on the current chain, 2 done
  std::vector<int> chain;
  auto next_var = [&](int v) {
    Exp* e = impl[v];
    if (!e || e->nature != ECREF_n || e->ident <= 0 || e->ident >= nb_cached) return 0;
    IdentInfo* info = get_ident_info(e->ident);
    return info && (info->mode == OUTPUT_m || info->mode == LOCAL_m) ? e->ident : 0;
  };
  auto walk = [&](int v) {
    chain.clear();
    for (int cur = v; cur != 0 && state[cur] != 2; cur = next_var(cur)) {
      if (state[cur] == 1)
        Error(
            "NormNet::normalise : variable '%s' is defined by a cycle of equations "
            "without pre",
            symbol(cur));
      state[cur] = 1;
      chain.push_back(cur);
    }
    for (int s : chain) state[s] = 2;
  };
  for (IntList* l = outputs; l; l = l->next) walk(l->value);
  for (IntList* l = locals; l; l = l->next) walk(l->value);
}

Exp* NormNet::through_ref(Exp* e) const {
  while (e->nature == ECREF_n) {
    IdentInfo* info = get_ident_info(e->ident);
    if (!info || (info->mode != OUTPUT_m && info->mode != LOCAL_m) || e->ident >= nb_cached ||
        !impl[e->ident])
      IError("file 'net_norm.cc':\nNormNet::through_ref (%s) 'ECREF_n' must be OUTPUT or LOCAL\n",
             symbol(e->ident));
    e = impl[e->ident];
  }
  return e;
}

int NormNet::operand_class(Exp* e) { return through_ref(e)->class_id; }

Exp* NormNet::norm(int v) {
  if (v <= 0 || v >= nb_cached || !flow[v]) {
    IdentInfo* info = get_ident_info(v);
    return info ? info->definition : nullptr;
  }
  Exp* e = through_ref(flow[v]);
  if (e->class_id > 0 && boxes) e = boxes[e->class_id - 1];
  return e;
}

Exp* NormNet::condact(Exp* e) {
  int c = e->get_int_info(clock_key);
  if (c == base_clock) return true_exp;
  Exp* cond = c > 0 && c < nb_cached ? clock_cache[c] : nullptr;
  if (!cond) IError("NormNet::condact: unexpected case\n");
  cond = through_ref(cond);
  if (cond->class_id > 0 && boxes) cond = boxes[cond->class_id - 1];
  return cond;
}

// --- minimisation ------------------------------------------------------------

namespace {

// A refinable partition of the elements 0..n-1: each block is a contiguous
// range of `elems`; marked elements of a block are gathered at its front.
struct Partition {
  struct Block {
    int begin, end, marked;
    bool waiting;  // on the splitter work list
  };
  std::vector<int> elems, pos, block_of;
  std::vector<Block> blocks;
  std::vector<int> touched, work;

  int new_block(int begin, int end) {
    blocks.push_back({begin, end, begin, false});
    return static_cast<int>(blocks.size()) - 1;
  }
  void push_work(int b) {
    if (!blocks[b].waiting) {
      blocks[b].waiting = true;
      work.push_back(b);
    }
  }
  void mark(int x) {
    Block& b = blocks[block_of[x]];
    int i = pos[x];
    if (i < b.marked) return;
    if (b.marked == b.begin) touched.push_back(block_of[x]);
    int j = b.marked++;
    std::swap(elems[i], elems[j]);
    pos[elems[i]] = i;
    pos[elems[j]] = j;
  }
  // Splits every touched block into its marked front and the rest.  The
  // work list gets the new part when the old one waits already, else the
  // smaller part.
  void split() {
    for (int b : touched) {
      Block& old = blocks[b];
      int m = old.marked;
      old.marked = old.begin;
      if (m == old.end) continue;
      int begin = old.begin;
      old.begin = m;
      old.marked = m;
      int nb = new_block(begin, m);
      for (int i = begin; i < m; i++) block_of[elems[i]] = nb;
      const Block& rest = blocks[b];
      if (rest.waiting || m - begin <= rest.end - rest.begin)
        push_work(nb);
      else
        push_work(b);
    }
    touched.clear();
  }
};

// What the initial partition separates: nature, index, number of operands,
// clock, type and the unique mark of a node (calls of unsafe functions are
// never merged).
struct Signature {
  int nature, index, nb_args, clock, unique;
  EcType* type;
  bool operator==(const Signature& o) const {
    return nature == o.nature && index == o.index && nb_args == o.nb_args && clock == o.clock &&
           unique == o.unique && type == o.type;
  }
  bool operator<(const Signature& o) const {
    if (nature != o.nature) return nature < o.nature;
    if (index != o.index) return index < o.index;
    if (nb_args != o.nb_args) return nb_args < o.nb_args;
    if (clock != o.clock) return clock < o.clock;
    if (unique != o.unique) return unique < o.unique;
    return std::less<EcType*>()(type, o.type);
  }
};

// The created nodes as a graph: node u (0..n-1, creation order) has its
// operands, after through_ref, as edges [out[u], out[u + 1]) to elements:
// created nodes, or source leaves numbered from n on.
struct NodeGraph {
  int n = 0;
  int nb_elems = 0;
  std::vector<int> out, target;
  std::vector<Signature> sig;
  std::vector<bool> comm;  // two operands that count as an unordered pair

  explicit NodeGraph(NormNet& net) : n(static_cast<int>(net.norm_nodes.size())) {
    std::vector<Exp*> leaves;
    for (int i = 0; i < n; i++) net.norm_nodes[i]->mark = i + 1;
    nb_elems = n;
    out.reserve(n + 1);
    target.reserve(net.nb_operands);
    sig.reserve(n);
    comm.reserve(n);
    for (int u = 0; u < n; u++) {
      Exp* e = net.norm_nodes[u];
      out.push_back(static_cast<int>(target.size()));
      for (int p = 0; p < e->nb_args; p++) {
        Exp* t = net.through_ref(e->args[p]);
        if (t->mark == 0) {  // a source leaf
          t->mark = ++nb_elems;
          leaves.push_back(t);
        }
        target.push_back(t->mark - 1);
      }
      int index = (e->nature == PROJ_n || e->nature == CALL_n) ? e->index : 0;
      int unique = -1;
      if (e->nature == CALL_n) {
        FuncInfo* f = net.get_func_info(e->index);
        if (!f || f->unsafe) unique = u;
      }
      sig.push_back(
          {e->nature, index, e->nb_args, e->get_int_info(net.clock_key), unique, e->type});
      comm.push_back(is_commutative(e->nature) && e->nb_args == 2);
    }
    out.push_back(static_cast<int>(target.size()));
    for (Exp* e : net.norm_nodes) e->mark = 0;
    for (Exp* e : leaves) e->mark = 0;
  }
};

// Where the cycles are (of operand edges among created nodes), and the
// created nodes in an order where operands come first (except along
// cycles).  The nodes that reach no cycle come out of a topological sort
// (Kahn's: a node once all its operands are out); Tarjan's algorithm, on an
// explicit stack, then finds the cycles among the others (usually few or
// none), completing their strongly connected components operands first.
struct CycleReach {
  std::vector<int> order;         // every created node, operands first
  std::vector<uint8_t> on_cycle;  // in a component that is a cycle
  std::vector<uint8_t> reach;     // on a cycle, or with an operand that reaches one
  std::vector<uint8_t> below;     // on a cycle, or an operand (transitively) of such a node

  explicit CycleReach(const NodeGraph& g) : on_cycle(g.n, 0), reach(g.n, 1) {
    order.reserve(g.n);
    sort_acyclic(g);
    const int n = g.n;
    std::vector<int> index(n, -1), low(n, 0), comp_stack;
    std::vector<uint8_t> on_stack(n, 0);
    std::vector<std::pair<int, int>> stack;  // node, next edge
    int counter = 0;
    for (int root = 0; root < n; root++) {
      if (index[root] >= 0 || !reach[root]) continue;
      stack.push_back({root, g.out[root]});
      index[root] = low[root] = counter++;
      comp_stack.push_back(root);
      on_stack[root] = 1;
      while (!stack.empty()) {
        auto& [u, k] = stack.back();
        if (k < g.out[u + 1]) {
          int v = g.target[k++];
          if (v >= n || !reach[v]) continue;
          if (index[v] < 0) {
            index[v] = low[v] = counter++;
            comp_stack.push_back(v);
            on_stack[v] = 1;
            stack.push_back({v, g.out[v]});
          } else if (on_stack[v]) {
            low[u] = std::min(low[u], index[v]);
          }
          continue;
        }
        int done = u;
        stack.pop_back();
        if (!stack.empty()) low[stack.back().first] = std::min(low[stack.back().first], low[done]);
        if (low[done] == index[done]) close_component(g, done, comp_stack, on_stack);
      }
    }
    mark_below(g);
  }

 private:
  // Kahn's sort: a node leaves once all its created operands have; those
  // that never leave reach a cycle.
  void sort_acyclic(const NodeGraph& g) {
    const int n = g.n;
    std::vector<int> waiting(n, 0), first(n + 1, 0), users;
    for (int u = 0; u < n; u++)
      for (int k = g.out[u]; k < g.out[u + 1]; k++)
        if (g.target[k] < n) {
          waiting[u]++;
          first[g.target[k] + 1]++;
        }
    for (int v = 0; v < n; v++) first[v + 1] += first[v];
    users.resize(first[n]);
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (int u = 0; u < n; u++)
      for (int k = g.out[u]; k < g.out[u + 1]; k++)
        if (g.target[k] < n) users[fill[g.target[k]]++] = u;
    for (int u = 0; u < n; u++)
      if (waiting[u] == 0) order.push_back(u);
    for (size_t i = 0; i < order.size(); i++) {
      int v = order[i];
      reach[v] = 0;
      for (int k = first[v]; k < first[v + 1]; k++)
        if (--waiting[users[k]] == 0) order.push_back(users[k]);
    }
  }

  // Pops the component whose root is `root`: a cycle when it has several
  // nodes or a node that is its own operand.
  void close_component(const NodeGraph& g, int root, std::vector<int>& comp_stack,
                       std::vector<uint8_t>& on_stack) {
    size_t from = comp_stack.size();
    while (comp_stack[--from] != root) {
    }
    bool cycle = comp_stack.size() - from > 1;
    for (size_t i = from; i < comp_stack.size() && !cycle; i++) {
      int u = comp_stack[i];
      for (int k = g.out[u]; k < g.out[u + 1]; k++)
        if (g.target[k] == u) cycle = true;
    }
    for (size_t i = from; i < comp_stack.size(); i++) {
      int u = comp_stack[i];
      on_stack[u] = 0;
      on_cycle[u] = cycle;
      order.push_back(u);
    }
    comp_stack.resize(from);
  }

  void mark_below(const NodeGraph& g) {
    below = on_cycle;
    std::vector<int> todo;
    for (int u = 0; u < g.n; u++)
      if (on_cycle[u]) todo.push_back(u);
    while (!todo.empty()) {
      int u = todo.back();
      todo.pop_back();
      for (int k = g.out[u]; k < g.out[u + 1]; k++) {
        int v = g.target[k];
        if (v < g.n && !below[v]) {
          below[v] = true;
          todo.push_back(v);
        }
      }
    }
  }
};

// Groups of created nodes found by structural sharing: a node joins the
// group of an earlier node with the same signature and operands in the
// same groups (either order for a commutative pair).  canon[x] is the
// element that stands for x's group: the group's first node, or the
// source leaf itself; a node's operands must have their canon already.
class Sharing {
 public:
  Sharing(const NodeGraph& g, std::vector<int>& canon) : g(g), canon(canon) {
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(g.n)) size *= 2;
    slots.assign(size, 0);
  }

  // The first node of u's group; u itself when it opens a new one.
  int find_or_add(int u) {
    size_t mask = slots.size() - 1;
    size_t i = hash(u) & mask;
    for (; slots[i]; i = (i + 1) & mask)
      if (same(u, slots[i] - 1)) return slots[i] - 1;
    slots[i] = u + 1;
    return u;
  }

 private:
  const NodeGraph& g;
  std::vector<int>& canon;
  std::vector<int> slots;  // open addressing: a group's first node + 1, 0 when empty

  int target(int u, int k) const { return canon[g.target[g.out[u] + k]]; }

  bool same(int u, int v) const {
    if (!(g.sig[u] == g.sig[v])) return false;
    if (g.comm[u])
      return (target(u, 0) == target(v, 0) && target(u, 1) == target(v, 1)) ||
             (target(u, 0) == target(v, 1) && target(u, 1) == target(v, 0));
    for (int k = 0; k < g.sig[u].nb_args; k++)
      if (target(u, k) != target(v, k)) return false;
    return true;
  }

  uint64_t hash(int u) const {
    const Signature& s = g.sig[u];
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&](uint64_t x) { h = (h ^ x) * 1099511628211ULL; };
    mix(static_cast<uint32_t>(s.nature));
    mix(static_cast<uint32_t>(s.index));
    mix(static_cast<uint32_t>(s.clock));
    mix(static_cast<uint32_t>(s.unique));
    mix(reinterpret_cast<uintptr_t>(s.type));
    uint64_t sum = 0;  // commutative operands: an order-free combination
    for (int k = 0; k < s.nb_args; k++) {
      uint64_t x = static_cast<uint32_t>(target(u, k)) + 1;
      if (g.comm[u])
        sum += x * 0x9E3779B97F4A7C15ULL;
      else
        mix(x);
    }
    mix(sum);
    return h;
  }
};

// The refinement of a set of created nodes closed under operands but for
// elements whose group is known (canon).  Elements are the refined nodes
// (0..r-1) and then the elements their other operands stand for, each alone
// in its block.
class Refiner {
 public:
  Refiner(const NodeGraph& g, const std::vector<uint8_t>& refined, const std::vector<int>& canon)
      : g(g) {
    for (int u = 0; u < g.n; u++)
      if (refined[u]) nodes.push_back(u);
    r = static_cast<int>(nodes.size());
    collect_edges(canon);
  }

  // Block numbers of the refined nodes, by node (-1 for the others).
  std::vector<int> run() {
    initial_blocks();
    while (!P.work.empty()) {
      int s = P.work.back();
      P.work.pop_back();
      P.blocks[s].waiting = false;
      split_by(s);
    }
    std::vector<int> block(g.n, -1);
    for (int i = 0; i < r; i++) block[nodes[i]] = P.block_of[i];
    return block;
  }

 private:
  const NodeGraph& g;
  std::vector<int> nodes;  // the refined nodes, creation order
  int r = 0;
  int nb_elems = 0;
  int comm_letter = 0;
  // Operand edges u -> target with their letter: the operand position, or
  // one shared letter for both operands of a commutative nature.
  std::vector<int> edge_from, edge_to, edge_letter;
  std::vector<int> in_start, in_edge;  // incoming edges of each element
  Partition P;
  std::vector<std::vector<int>> by_letter;
  std::vector<int> letters, members, count;

  void collect_edges(const std::vector<int>& canon) {
    std::vector<int> elem(g.nb_elems, -1);
    for (int i = 0; i < r; i++) elem[nodes[i]] = i;
    nb_elems = r;
    int max_arity = 0;
    for (int i = 0; i < r; i++) {
      int u = nodes[i];
      max_arity = std::max(max_arity, g.out[u + 1] - g.out[u]);
      for (int k = g.out[u]; k < g.out[u + 1]; k++) {
        int t = g.target[k];
        if (elem[t] < 0) t = canon[t];
        if (elem[t] < 0) elem[t] = nb_elems++;
        edge_from.push_back(i);
        edge_to.push_back(elem[t]);
        edge_letter.push_back(g.comm[u] ? -1 : k - g.out[u]);
      }
    }
    comm_letter = max_arity;
    for (int& l : edge_letter)
      if (l < 0) l = comm_letter;
    in_start.assign(nb_elems + 1, 0);
    in_edge.resize(edge_to.size());
    for (int t : edge_to) in_start[t + 1]++;
    for (int i = 0; i < nb_elems; i++) in_start[i + 1] += in_start[i];
    std::vector<int> fill(in_start.begin(), in_start.end() - 1);
    for (size_t k = 0; k < edge_to.size(); k++) in_edge[fill[edge_to[k]]++] = static_cast<int>(k);
    by_letter.resize(comm_letter + 1);
    count.assign(r, 0);
  }

  // Refined nodes grouped by signature, each other element alone; every
  // block waits.
  void initial_blocks() {
    P.elems.resize(nb_elems);
    P.pos.resize(nb_elems);
    P.block_of.resize(nb_elems);
    std::vector<int> sorted(r);
    for (int i = 0; i < r; i++) sorted[i] = i;
    auto sig = [&](int i) -> const Signature& { return g.sig[nodes[i]]; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return sig(a) < sig(b); });
    for (int i = 0; i < r; i++) {
      P.elems[i] = sorted[i];
      P.pos[sorted[i]] = i;
    }
    for (int x = r; x < nb_elems; x++) P.elems[x] = P.pos[x] = x;
    for (int i = 0; i < nb_elems;) {
      int j = i + 1;
      while (j < r && i < r && sig(sorted[i]) == sig(sorted[j])) j++;
      int b = P.new_block(i, j);
      for (int k = i; k < j; k++) P.block_of[P.elems[k]] = b;
      P.push_work(b);
      i = j;
    }
  }

  // Splits every block, per letter, by how many of its nodes' operands of
  // that letter lie in splitter s (0, 1 or, for commutative pairs, 2).
  void split_by(int s) {
    members.assign(P.elems.begin() + P.blocks[s].begin, P.elems.begin() + P.blocks[s].end);
    for (int v : members)
      for (int k = in_start[v]; k < in_start[v + 1]; k++) {
        int edge = in_edge[k];
        int l = edge_letter[edge];
        if (by_letter[l].empty()) letters.push_back(l);
        by_letter[l].push_back(edge_from[edge]);
      }
    for (int l : letters) {
      std::vector<int>& us = by_letter[l];
      if (l == comm_letter) {
        for (int u : us) count[u]++;
        for (int u : us)
          if (count[u] == 2) P.mark(u);
        P.split();
        for (int u : us)
          if (count[u] == 1) P.mark(u);
        P.split();
        for (int u : us) count[u] = 0;
      } else {
        for (int u : us) P.mark(u);
        P.split();
      }
      us.clear();
    }
    letters.clear();
  }
};

}  // namespace

// Bisimilarity in three passes.  A node whose unfolding is finite (it
// reaches no cycle) is bisimilar exactly to the nodes with its signature and
// bisimilar operands, so sharing finds its group, operands first.  The nodes
// below a cycle that reach one go through the refinement, the finite groups
// being fixed elements for it.  The remaining nodes (above every cycle they
// reach) are not on a cycle either: sharing finds their groups, the refined
// groups included, since the refinement leaves no two groups with the same
// signature and operand groups.  A finite unfolding is never bisimilar to
// an infinite one, so no group mixes the two kinds.
std::vector<int> refine_partition(NormNet& net) {
  NodeGraph g(net);
  CycleReach c(g);
  std::vector<int> canon(g.nb_elems);
  for (int x = 0; x < g.nb_elems; x++) canon[x] = x;
  Sharing sharing(g, canon);
  for (int u : c.order)
    if (!c.reach[u]) canon[u] = sharing.find_or_add(u);
  std::vector<uint8_t> refined(g.n);
  for (int u = 0; u < g.n; u++) refined[u] = c.reach[u] && c.below[u];
  std::vector<int> block = Refiner(g, refined, canon).run();
  int nb_blocks = 0;
  for (int b : block) nb_blocks = std::max(nb_blocks, b + 1);
  std::vector<int> first(nb_blocks, -1);  // by block: its first node
  for (int u = 0; u < g.n; u++)
    if (refined[u]) {
      if (first[block[u]] < 0) first[block[u]] = u;
      canon[u] = first[block[u]];
    }
  for (int u = 0; u < g.n; u++)
    if (refined[u] && canon[u] == u) sharing.find_or_add(u);
  for (int u : c.order)
    if (c.reach[u] && !c.below[u]) canon[u] = sharing.find_or_add(u);
  return std::vector<int>(canon.begin(), canon.begin() + g.n);
}

// Numbers the blocks 1, 2, ... in the creation order of their earliest
// node, which becomes the class representative.
void NormNet::number_classes(const std::vector<int>& block_of) {
  const int n = static_cast<int>(norm_nodes.size());
  int highest = 0;
  for (int b : block_of) highest = std::max(highest, b);
  std::vector<int> number(highest + 1, 0);
  int next = 0;
  for (int u = 0; u < n; u++) {
    int& k = number[block_of[u]];
    if (k == 0) k = ++next;
    norm_nodes[u]->class_id = k;
  }
  nb_classes = next;
  class_reps.assign(nb_classes, nullptr);
  for (Exp* e : norm_nodes)
    if (!class_reps[e->class_id - 1]) class_reps[e->class_id - 1] = e;
}

void NormNet::minimize() {
  Verbose("start minimal network generation .");
  type_created_nodes();  // the type is part of a node's signature
  number_classes(refine_partition(*this));
  Verbose(" done (%d -> %d nodes)\n", nb_nodes, nb_classes);
}

// One class per created node, the most recent node first.
void NormNet::no_minimize() {
  const int n = static_cast<int>(norm_nodes.size());
  class_reps.assign(n, nullptr);
  for (int k = 1; k <= n; k++) {
    Exp* e = norm_nodes[n - k];
    e->class_id = k;
    class_reps[k - 1] = e;
  }
  nb_classes = n;
  Verbose("no network minimization (%d nodes)\n", nb_nodes);
}

// One box per class, filled from the class representative with operands
// replaced by their classes' boxes, and registered in the NetCtr.
void NormNet::make_boxes() {
  type_created_nodes();
  boxes = net_array<Exp*>(nb_classes);
  for (int k = 0; k < nb_classes; k++) boxes[k] = ctr.getabox();
  for (int k = 0; k < nb_classes; k++) {
    Exp* rep = class_reps[k];
    type(rep);
    ctr.update(boxes[k], rep);
    Exp** args = net_array<Exp*>(rep->nb_args);
    for (int i = 0; i < rep->nb_args; i++) {
      Exp* o = through_ref(rep->args[i]);
      args[i] = o->class_id > 0 ? boxes[o->class_id - 1] : o;
    }
    boxes[k]->args = args;
    ctr.put_in_hash_tab(boxes[k]);
  }
}

void NormNet::build() {
  Verbose("start normalisation ... ");
  normalise();
  Verbose("done\n");
  if (bool_opt) Verbose("Bool optimization : %d -> %d nodes\n", nb_requests, nb_nodes);
  check_definition_cycles();
  if (mode >= 0 && mode <= 2)
    minimize();
  else if (mode == 3)
    no_minimize();
  else
    Error("unknown option");
  make_boxes();
}
