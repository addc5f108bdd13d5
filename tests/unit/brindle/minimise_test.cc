// The fast minimiser against the plain sweep it replaces: on thousands of
// random small networks of created nodes (with cycles through variable
// references, commutative and unsafe nodes, several clocks) both must group
// the nodes the same way.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "network/net_norm.h"

namespace {

// The reference: start from one class per nature, then sweep the classes,
// splitting off every node that is not bisimilar to its class's first
// node, until a sweep splits nothing.  Leaves class_id set on every node.
class SweepMinimiser {
 public:
  explicit SweepMinimiser(NormNet& n) : net(n) {}

  void run() {
    init_classes();
    for (bool split = true; split;) {
      split = false;
      for (int i = 1; i <= nb_classes; i++)
        if (bary_split(i)) {
          nb_classes++;
          split = true;
        }
    }
  }

 private:
  NormNet& net;
  int nb_classes = 0;
  std::vector<std::vector<Exp*>> classes;  // classes[k - 1], representative first

  void init_classes() {
    std::map<int, int> of_nature;
    classes.clear();
    for (size_t i = net.norm_nodes.size(); i-- > 0;) {
      Exp* e = net.through_ref(net.norm_nodes[i]);
      auto it = of_nature.find(e->nature);
      if (it == of_nature.end()) {
        it = of_nature.emplace(e->nature, ++nb_classes).first;
        classes.push_back({});
      }
      auto& list = classes[it->second - 1];
      list.insert(list.begin(), e);
      e->class_id = it->second;
    }
  }

  bool exp_cmp(Exp* a, Exp* b, int i) {
    a = net.through_ref(a);
    b = net.through_ref(b);
    if (a->class_id && b->class_id) {
      int ca = a->class_id > nb_classes ? i : a->class_id;
      int cb = b->class_id > nb_classes ? i : b->class_id;
      return ca == cb;
    }
    return a == b;
  }

  bool exp_nature_cmp(Exp* a, Exp* b) {
    a = net.through_ref(a);
    b = net.through_ref(b);
    if (a->nature != b->nature) return false;
    if ((a->nature == PROJ_n || a->nature == CALL_n) && a->index != b->index) return false;
    if (a->nature == CALL_n &&
        (net.get_func_info(a->index)->unsafe || net.get_func_info(b->index)->unsafe))
      return false;
    return a->nb_args == b->nb_args;
  }

  bool exp_bisim(Exp* a, Exp* b, int i) {
    if (!exp_nature_cmp(a, b)) return false;
    if (a->get_int_info(net.clock_key) != b->get_int_info(net.clock_key)) return false;
    if (net.type(a) != net.type(b)) return false;
    if (is_commutative(a->nature) && a->nb_args == 2)
      return (exp_cmp(a->args[0], b->args[0], i) && exp_cmp(a->args[1], b->args[1], i)) ||
             (exp_cmp(a->args[1], b->args[0], i) && exp_cmp(a->args[0], b->args[1], i));
    for (int k = 0; k < a->nb_args; k++)
      if (!exp_cmp(a->args[k], b->args[k], i)) return false;
    return true;
  }

  bool bary_split(int i) {
    std::vector<Exp*>& list = classes[i - 1];
    std::vector<Exp*> kept{list[0]}, removed;
    for (size_t k = 1; k < list.size(); k++) {
      if (exp_bisim(list[k], list[0], i)) {
        kept.push_back(list[k]);
      } else {
        list[k]->class_id = nb_classes + 1;
        removed.insert(removed.begin(), list[k]);
      }
    }
    list = kept;
    if (removed.empty()) return false;
    classes.push_back(removed);
    return true;
  }
};

// A random network of created nodes over a few inputs, constants and
// variable references whose implementations are created nodes.
struct RandomNet {
  SymbolTable symbols;
  NormNet net;
  std::vector<Exp*> leaves;
  std::vector<int> vars;

  explicit RandomNet(std::mt19937& rng) {
    net.NetInit(&symbols);
    net.ctr.clear(&net);
    EcType* t = net.int_type;
    int in = symbols.add("int");
    IntList* params = new IntList(&in, 1);
    net.add_usr_func(symbols.add("f"), 0, t, t, params, params);
    net.add_usr_func(symbols.add("g"), 1, t, t, params, params);
    for (const char* name : {"a", "b"}) {
      net.add_input(symbols.add("%s", name), t, net.base_clock);
      leaves.push_back(net.get_ident_info(symbols.add("%s", name))->reference);
    }
    leaves.push_back(net.true_exp);
    int nb_vars = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int v = 0; v < nb_vars; v++) {
      int s = symbols.add("v%d", v);
      net.add_local(s, t, net.base_clock);
      vars.push_back(s);
      leaves.push_back(net.get_ident_info(s)->reference);
    }
    net.alloc_caches();
    fill(rng);
  }

  void fill(std::mt19937& rng) {
    struct Shape {
      ExpNature nature;
      int arity;
      const char* func;
    };
    static const Shape shapes[] = {
        {PLUS_n, 2, nullptr},  {MINUS_n, 2, nullptr}, {AND_n, 2, nullptr}, {LAST_n, 1, nullptr},
        {NOT_n, 1, nullptr},   {IF_n, 3, nullptr},    {CALL_n, 1, "f"},    {CALL_n, 1, "g"},
        {TUPLE_n, 3, nullptr}, {PROJ_n, 1, nullptr},
    };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int nb = 1 + pick(24);
    int nb_shapes = 3 + pick(8);  // fewer shapes give more candidate merges
    int clocks[2] = {net.base_clock, symbols.add("a")};
    std::vector<Exp*> made, tuples;
    for (int i = 0; i < nb; i++) {
      const Shape& s = shapes[pick(nb_shapes)];
      Exp* ops[3];
      // well typed: a projection takes a tuple, a tuple holds no tuple
      if (s.nature == PROJ_n) {
        if (tuples.empty()) continue;
        ops[0] = tuples[pick(static_cast<int>(tuples.size()))];
      }
      for (int k = 0; k < s.arity && s.nature != PROJ_n; k++) {
        bool use_made = !made.empty() && pick(3) > 0;
        ops[k] = use_made ? made[pick(static_cast<int>(made.size()))]
                          : leaves[pick(static_cast<int>(leaves.size()))];
        if (s.nature == TUPLE_n && net.type(ops[k])->is_tuple) ops[k] = leaves[0];
      }
      int index = s.func ? symbols.add("%s", s.func) : s.nature == PROJ_n ? 1 + pick(2) : 0;
      made.push_back(net.get_norm_exp(s.nature, s.arity, index, ops, clocks[pick(4) == 0]));
      if (net.type(made.back())->is_tuple) tuples.push_back(made.back());
    }
    for (int v : vars) net.impl[v] = made[pick(static_cast<int>(made.size()))];
  }

  // Node groups as a canonical labelling: each node gets the position of
  // the first node of its group.
  std::vector<int> groups() {
    std::map<int, int> first;
    std::vector<int> g;
    for (size_t i = 0; i < net.norm_nodes.size(); i++)
      g.push_back(first.emplace(net.norm_nodes[i]->class_id, static_cast<int>(i)).first->second);
    return g;
  }
};

TEST(Minimise, RefinementMatchesTheSweepOnRandomNetworks) {
  std::mt19937 rng(20261215);
  int merged = 0;
  for (int round = 0; round < 3000; round++) {
    RandomNet r(rng);
    SweepMinimiser(r.net).run();
    std::vector<int> expected = r.groups();
    r.net.minimize();
    ASSERT_EQ(r.groups(), expected) << "round " << round;
    if (r.net.nb_classes < r.net.nb_nodes) merged++;
  }
  EXPECT_GT(merged, 300);  // the generator does produce networks with merges
}

TEST(Minimise, ClassesAreNumberedByTheirEarliestNode) {
  std::mt19937 rng(7);
  RandomNet r(rng);
  r.net.minimize();
  int highest = 0;
  for (Exp* e : r.net.norm_nodes) {
    EXPECT_LE(e->class_id, highest + 1);
    highest = std::max(highest, e->class_id);
  }
  EXPECT_EQ(highest, r.net.nb_classes);
  for (int k = 1; k <= r.net.nb_classes; k++) EXPECT_EQ(r.net.class_reps[k - 1]->class_id, k);
}

// A chain of n dependent nodes, each x(i) = x(i-1) + a: the sweep needs n
// passes; the refinement must still separate every node, and merge two
// identical chains node by node.
TEST(Minimise, LongChainsSplitAndMerge) {
  std::mt19937 rng(1);
  RandomNet r(rng);
  r.net.norm_nodes.clear();
  r.net.nb_nodes = 0;
  Exp* a = r.leaves[0];
  const int n = 20000;
  for (int copy = 0; copy < 2; copy++) {
    Exp* x = a;
    for (int i = 0; i < n; i++) x = r.net.get_norm_exp(MINUS_n, x, a, r.net.base_clock);
  }
  r.net.minimize();
  EXPECT_EQ(r.net.nb_classes, n);
  EXPECT_EQ(r.net.norm_nodes[n - 1]->class_id, r.net.norm_nodes[2 * n - 1]->class_id);
}

}  // namespace
