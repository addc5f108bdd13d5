// Normalisation and minimisation of a loaded network.
//
// NormNet rewrites every output, local and assertion of the network the ec
// reader filled into a single-clock form: clocks become explicit boolean
// conditions, pre/->/current become LAST_n and INIT_n memories, and each
// request creates a fresh node tagged with its clock.  The minimiser then
// groups the created nodes into classes of bisimilar nodes (same nature,
// same clock, operands in the same classes) and builds one final node, a
// "box" of the NetCtr, per class.  Clients read the result through norm(v)
// and condact(e).
#pragma once

#include <vector>

#include "network/net.h"
#include "network/net_ctr.h"

class NormNet : public Net {
 public:
  int mode;    // 0..2 minimise, 3 one class per created node
  NetCtr ctr;  // the final nodes (boxes) are registered here
  // Symbol-indexed caches (nb_symbols + 1 entries each).
  Exp** init_cache;
  Exp** clock_cache;
  Exp** impl;
  Exp** flow;
  int nb_cached;  // number of entries of the four arrays above
  // Every created node, in creation order (the oldest first).
  std::vector<Exp*> norm_nodes;
  int nb_nodes;
  long nb_operands;
  int nb_requests;
  int bool_opt;
  // Annotation keys.  Nothing is stored under num_key, flow_back_key and
  // impl_back_key: a created node's number is its place in norm_nodes, and
  // nothing goes back from a result to its source.
  int num_key, impl_key, flow_key, clock_key, flow_back_key, impl_back_key, clockref_key;
  // class_reps[k - 1] is the representative of class k: its earliest
  // created member.
  std::vector<Exp*> class_reps;
  int nb_classes;
  Exp** boxes;  // boxes[k - 1] is the final node of class k

  NormNet();

  // Runs the whole transformation.  Needs the network filled by the reader;
  // afterwards norm, condact, the NetCtr and the printers are usable.
  void build();
  Exp* norm(int v);
  Exp* condact(Exp* e);
  Exp* through_ref(Exp* e) const;

  // Rewriting functions, each cached (see net_norm.cc).
  Exp* Ximpl(Exp* e);
  Exp* Xflow(Exp* e);
  Exp* Xclock(int c);
  Exp* Xinit(int c);

  // Node creation: one new node per request (after the optional boolean
  // simplification), tagged with its creation number and clock.
  Exp* get_norm_exp(ExpNature n, int nb, int index, Exp** operands, int clock);
  Exp* get_norm_exp(ExpNature n, Exp* a, int clock);
  Exp* get_norm_exp(ExpNature n, Exp* a, int index, int clock);
  Exp* get_norm_exp(ExpNature n, Exp* a, Exp* b, int clock);
  Exp* get_norm_exp(ExpNature n, Exp* a, Exp* b, Exp* c, int clock);
  Exp* get_norm_bool(ExpNature n, int nb, Exp** operands, int clock);

  // Allocates the four symbol-indexed arrays (normalise does it first).
  void alloc_caches();
  void normalise();
  void normalise(int v);
  // Rejects variables whose definitions form a cycle without any operator.
  void check_definition_cycles();
  // Types every created node, in creation order (each finds its operands'
  // types cached).  Needs normalise(); minimize() calls it.
  void type_created_nodes();
  void minimize();
  void no_minimize();
  // One final node (a box of the NetCtr) per class.  Needs the classes
  // (minimize or no_minimize); build() calls it last.
  void make_boxes();
  // Class of a created node's operand after resolving references, or 0 for
  // a source leaf.
  int operand_class(Exp* e);

 private:
  size_t typed_upto;  // created nodes whose type is known, in creation order
  Exp* build_impl(Exp* e);
  Exp* build_flow(Exp* e);
  Exp* make_clock_cond(int c);
  void number_classes(const std::vector<int>& block_of);
};

// The fast minimiser: coarsest partition of the created nodes that is
// stable under their operands, by partition refinement.  Fills block_of
// (indexed by position in norm_nodes) with block numbers; two nodes share a
// number exactly when they are bisimilar.  Exposed for the tests.
std::vector<int> refine_partition(NormNet& net);
