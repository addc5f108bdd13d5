// Shared-expression constructor.
//
// NetCtr builds network expressions so that structurally equal ones are one
// node: two requests match when they have the same nature, the very same
// operand nodes (in order, or swapped for commutative natures) and the same
// extra fields. Cyclic graphs are built with boxes: a placeholder handed out
// first, used as an operand, then overwritten (`update`) and registered
// (`put_in_hash_tab`). The table starts with 5041 buckets chosen from the
// operands' addresses; it grows (with a stronger hash that also mixes the
// nature and index) when it gets crowded, so chains stay short on networks
// of any size.
#pragma once

#include <cstdint>

#include "network/net.h"

// One registered expression of a chain; the head's count is the chain's length
// and every head keeps the chain's first node as tail.
struct NetCtrNode {
  int count;
  NetCtrNode* tail;
  Exp* exp;
  NetCtrNode* next;
};

class NetCtr {
 public:
  enum { HASH_SIZE = 5041 };

  NetCtrNode** buckets;
  int hash_size;
  Net* net;

  explicit NetCtr(Net* n = nullptr);
  ~NetCtr();
  NetCtr(const NetCtr&) = delete;
  NetCtr& operator=(const NetCtr&) = delete;

  // Forgets every registered node and works for network n.
  void clear(Net* n);

  Exp* operator()(int k);
  Exp* operator()(float x);
  Exp* operator()(ExpNature n, Exp* a);
  Exp* operator()(ExpNature n, Exp* a, int k);
  Exp* operator()(ExpNature n, Exp* a, Exp* b);
  Exp* operator()(ExpNature n, Exp* a, Exp* b, Exp* c);
  Exp* operator()(ExpNature n, int count, Exp** args);
  // Linear combinations: the caller's arrays are sorted, merged and
  // compacted in place; the term count then is the node's nb_args.
  Exp* operator()(ExpNature n, int count, Exp** args, Fract* coefs, Fract k);
  Exp* operator()(ExpNature n, int count, Exp** args, int* coefs, int k);

  Exp* neg(Exp* e);
  Exp* getabox();
  void update(Exp* box, Exp* e);
  void put_in_hash_tab(Exp* e);

  int nb_registered() const { return registered; }

 private:
  bool grown = false;
  int registered = 0;
  int grow_at = 0;  // registered count below which a long chain does not regrow

  int bucket(uint64_t raw, int nature, int index) const;
  int unary_bucket(int nature, Exp* a, int index) const;
  int binary_bucket(int nature, Exp* a, Exp* b) const;
  int ternary_bucket(int nature, Exp* a, Exp* b, Exp* c) const;
  int tuple_bucket(int nature, int count, Exp** args) const;
  int bucket_of(Exp* e) const;
  Exp* push(int b, Exp* e);
  void grow();
};
