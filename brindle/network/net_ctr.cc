// Shared-expression constructor: look-up or creation of each requested node
// in the bucket of its operands. See net_ctr.h.
#include "network/net_ctr.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/errors.h"

// A chain longer than this makes the table grow (at most once per doubling of
// its contents); so does an average of more than MAX_LOAD nodes per bucket.
static const int MAX_CHAIN = 32;
static const int MAX_LOAD = 2;

static uint64_t h(const Exp* p) { return reinterpret_cast<uintptr_t>(p); }

// Each step is invertible, so distinct inputs keep distinct results; the shifts feed high bits
// into low ones, so addresses differing in a few bits tend to land far apart.
static uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// The trailing () zeroes the array, so the chains start out empty.
NetCtr::NetCtr(Net* n) : buckets(new NetCtrNode*[HASH_SIZE]()), hash_size(HASH_SIZE), net(n) {}

// The chains and the table; the registered nodes belong to the network.
static void free_chains(NetCtrNode** buckets, int size) {
  for (int b = 0; b < size; b++) {
    for (NetCtrNode* n = buckets[b]; n;) {
      NetCtrNode* next = n->next;
      delete n;
      n = next;
    }
  }
  delete[] buckets;
}

NetCtr::~NetCtr() { free_chains(buckets, hash_size); }

void NetCtr::clear(Net* n) {
  // Freed first, while hash_size still is the length of the old table. The expressions stay alive;
  // only their registration is lost.
  free_chains(buckets, hash_size);
  buckets = new NetCtrNode*[HASH_SIZE]();
  hash_size = HASH_SIZE;
  grown = false;
  registered = grow_at = 0;
  net = n;
}

// At the initial size the bucket is the operand sum reduced modulo the size;
// once grown, the sum is mixed with the nature and index first.
int NetCtr::bucket(uint64_t raw, int nature, int index) const {
  // Until the table has grown, nature and index do not influence the bucket: a NOT_n and a PRE_n
  // of one operand share a chain, so look-ups have to compare nature too.
  if (grown)
    raw = mix(raw + mix(static_cast<uint64_t>(nature) << 32 | static_cast<uint32_t>(index)));
  return static_cast<int>(raw % static_cast<uint64_t>(hash_size));
}

int NetCtr::unary_bucket(int nature, Exp* a, int index) const {
  return bucket(h(a), nature, index);
}

int NetCtr::binary_bucket(int nature, Exp* a, Exp* b) const {
  // The sum is the same for (a, b) and (b, a), which lets a commutative request find a node
  // registered with its operands swapped.
  return bucket(h(a) / 4 + h(b) / 4, nature, 0);
}

int NetCtr::ternary_bucket(int nature, Exp* a, Exp* b, Exp* c) const {
  return bucket(h(a) / 16 + h(b) / 16 + h(c) / 16, nature, 0);
}

// Only the last 16 operands count at the initial size; all once grown.
int NetCtr::tuple_bucket(int nature, int count, Exp** args) const {
  uint64_t s = 0;
  int first = grown ? 0 : std::max(0, count - 16);
  // With 20 operands at the initial size, first is 4 and args[4] to args[19] count. Weighting the
  // running sum at each step makes the operand order matter.
  for (int i = count - 1; i >= first; i--) s = h(args[i]) / 4 + (grown ? mix(s) : 4 * s);
  return bucket(s, nature, count);
}

// Must give the bucket the matching operator() computes from its arguments, or nodes relinked by
// grow would no longer be found. Coefficients and constants of linear combinations take no part in
// either.
int NetCtr::bucket_of(Exp* e) const {
  int n = e->nature;
  if (is_unary(n) || n == PROJ_n || n == CALL_n) return unary_bucket(n, e->args[0], e->index);
  if (is_binary(n)) return binary_bucket(n, e->args[0], e->args[1]);
  if (n == IF_n) return ternary_bucket(n, e->args[0], e->args[1], e->args[2]);
  return tuple_bucket(n, e->nb_args, e->args);
}

// Puts e at the head of chain b without looking for an equal node; callers search first where
// sharing matters. The bucket number b is stale once this returns, since the table may have grown.
Exp* NetCtr::push(int b, Exp* e) {
  NetCtrNode* head = buckets[b];
  NetCtrNode* node = new NetCtrNode{1, nullptr, e, head};
  node->tail = head ? head->tail : node;
  if (head) node->count = head->count + 1;
  buckets[b] = node;
  registered++;
  // With 5041 buckets the load limit is passed by the 10083rd node. A long chain alone triggers
  // growth only from grow_at nodes on, so operands that keep colliding cannot cause a rehash at
  // every push.
  if (registered > MAX_LOAD * hash_size || (node->count > MAX_CHAIN && registered >= grow_at))
    grow();
  return e;
}

// Rehashes into at least four times as many buckets.  The chain nodes are
// relinked, oldest first, so each new chain keeps the registration order.
void NetCtr::grow() {
  std::vector<NetCtrNode*> all;
  all.reserve(registered);
  for (int b = 0; b < hash_size; b++) {
    size_t first = all.size();
    for (NetCtrNode* n = buckets[b]; n; n = n->next) all.push_back(n);
    // Relinking pushes at the head, so going oldest first leaves the newest in front again. Equal
    // nodes from one old chain thus keep their order, and a look-up still finds the same one.
    std::reverse(all.begin() + first, all.end());  // oldest first
  }
  delete[] buckets;
  // The flag and the new size must both be set before bucket_of runs below, because bucket reads
  // them.
  grown = true;
  hash_size = hash_size * 4 + 1;
  while (registered > MAX_LOAD * hash_size) hash_size = hash_size * 4 + 1;
  buckets = new NetCtrNode*[hash_size]();
  // Growing with 100 nodes sets this to 200: until then only the load limit can trigger another
  // growth.
  grow_at = static_cast<int>(all.size()) * 2;
  for (NetCtrNode* node : all) {
    int b = bucket_of(node->exp);
    NetCtrNode* head = buckets[b];
    node->next = head;
    node->count = head ? head->count + 1 : 1;
    node->tail = head ? head->tail : node;
    buckets[b] = node;
  }
}

// Goes through the symbol of the decimal text; constants are not entered in this table.
Exp* NetCtr::operator()(int k) { return net->get_int_const(net->symbols->add("%d", k)); }

Exp* NetCtr::operator()(float x) {
  return net->get_real_const(net->symbols->add("%f", static_cast<double>(x)));
}

Exp* NetCtr::operator()(ExpNature n, Exp* a) {
  int b = unary_bucket(n, a, 0);
  for (NetCtrNode* c = buckets[b]; c; c = c->next) {
    Exp* e = c->exp;
    if (e->nature == n && e->nb_args == 1 && e->args[0] == a && e->index == 0) return e;
  }
  return push(b, new Exp(n, a));
}

Exp* NetCtr::operator()(ExpNature n, Exp* a, int k) {
  if (n == CALL_n) {
    FuncInfo* f = net ? net->get_func_info(k) : nullptr;
    // A call of an unsafe function gets a new node at each request and is not registered, so two
    // such calls are never merged.
    if (f && f->unsafe) return new Exp(n, a, k);
  }
  int b = unary_bucket(n, a, k);
  for (NetCtrNode* c = buckets[b]; c; c = c->next) {
    Exp* e = c->exp;
    if (e->nature == n && e->nb_args == 1 && e->args[0] == a && e->index == k) return e;
  }
  return push(b, new Exp(n, a, k));
}

Exp* NetCtr::operator()(ExpNature n, Exp* a, Exp* b) {
  int bk = binary_bucket(n, a, b);
  bool comm = is_commutative(n);
  for (NetCtrNode* c = buckets[bk]; c; c = c->next) {
    Exp* e = c->exp;
    if (e->nature != n || e->nb_args != 2) continue;
    if (e->args[0] == a && e->args[1] == b) return e;
    // The node found may hold its operands in the opposite order to the request.
    if (comm && e->args[0] == b && e->args[1] == a) return e;
  }
  return push(bk, new Exp(n, a, b));
}

Exp* NetCtr::operator()(ExpNature n, Exp* a, Exp* b, Exp* c) {
  int bk = ternary_bucket(n, a, b, c);
  for (NetCtrNode* x = buckets[bk]; x; x = x->next) {
    Exp* e = x->exp;
    if (e->nature == n && e->nb_args == 3 && e->args[0] == a && e->args[1] == b && e->args[2] == c)
      return e;
  }
  return push(bk, new Exp(n, a, b, c));
}

// Comparing pointers is enough, as operands match only when they are the very same node.
static bool same_args(Exp* e, int count, Exp** args) {
  if (e->nb_args != count) return false;
  for (int i = 0; i < count; i++)
    if (e->args[i] != args[i]) return false;
  return true;
}

Exp* NetCtr::operator()(ExpNature n, int count, Exp** args) {
  int bk = tuple_bucket(n, count, args);
  for (NetCtrNode* c = buckets[bk]; c; c = c->next)
    if (c->exp->nature == n && same_args(c->exp, count, args)) return c->exp;
  return push(bk, new Exp(n, count, args));
}

// Adds as unsigned because signed overflow is undefined in C++; the sum wraps around instead.
static int wrap_add(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

// Sorts the terms by operand identity, adds the coefficients of equal
// operands and drops zero terms; returns the number of terms left.
template <typename C, typename Add, typename IsZero>
static int compact_terms(int count, Exp** args, C* coefs, Add add, IsZero is_zero) {
  // Working on a copy lets the results overwrite the caller's arrays. For operands p < q, the
  // terms q:2, p:5, q:-2 sort to p:5, q:2, q:-2; the q terms cancel, leaving p:5 and a count of 1.
  std::vector<std::pair<Exp*, C>> terms;
  terms.reserve(count);
  for (int i = 0; i < count; i++) terms.push_back({args[i], coefs[i]});
  std::stable_sort(terms.begin(), terms.end(), [](const auto& x, const auto& y) {
    // std::less gives a total order even on unrelated pointers, which the built-in < does not
    // promise.
    return std::less<Exp*>()(x.first, y.first);
  });
  int m = 0;
  for (size_t i = 0; i < terms.size();) {
    Exp* op = terms[i].first;
    C sum = terms[i].second;
    for (i++; i < terms.size() && terms[i].first == op; i++) sum = add(sum, terms[i].second);
    if (is_zero(sum)) continue;
    args[m] = op;
    coefs[m] = sum;
    m++;
  }
  return m;
}

Exp* NetCtr::operator()(ExpNature n, int count, Exp** args, Fract* coefs, Fract k) {
  if (n != RCL_n) IError("NetCtr::operator() RCL_n was expected");
  // Requests listing the same terms in another order become identical here, so they find one node.
  // If all terms cancel, m is 0 and only k distinguishes the node.
  int m = compact_terms(
      count, args, coefs, [](Fract a, Fract b) { return plus(a, b); },
      [](const Fract& a) { return a == 0; });
  int bk = tuple_bucket(n, m, args);
  for (NetCtrNode* c = buckets[bk]; c; c = c->next) {
    Exp* e = c->exp;
    if (e->nature != n || !same_args(e, m, args) || e->rconst() != k) continue;
    // Reached only after same_args has confirmed that e has m operands, so both coefficient arrays
    // cover m entries.
    if (std::equal(coefs, coefs + m, e->rcoefs)) return e;
  }
  return push(bk, new Exp(n, m, args, coefs, k));
}

Exp* NetCtr::operator()(ExpNature n, int count, Exp** args, int* coefs, int k) {
  if (n != ICL_n) IError("NetCtr::operator() ICL_n was expected");
  int m = compact_terms(count, args, coefs, wrap_add, [](int a) { return a == 0; });
  int bk = tuple_bucket(n, m, args);
  for (NetCtrNode* c = buckets[bk]; c; c = c->next) {
    Exp* e = c->exp;
    if (e->nature != n || !same_args(e, m, args) || e->iconst != k) continue;
    if (std::equal(coefs, coefs + m, e->icoefs)) return e;
  }
  return push(bk, new Exp(n, m, args, coefs, k));
}

Exp* NetCtr::neg(Exp* e) {
  if (e == net->true_exp) return net->false_exp;
  if (e == net->false_exp) return net->true_exp;
  if (e == net->nil_exp) return net->nil_exp;
  // A double negation gives back the inner operand, so no NOT_n is built over another here.
  if (e->nature == NOT_n) return e->args[0];
  return (*this)(NOT_n, e);
}

// ERROR_n marks the box as unfilled, and the box stays out of the table until put_in_hash_tab.
Exp* NetCtr::getabox() { return new Exp(ERROR_n, 0, nullptr, -1); }

void NetCtr::update(Exp* box, Exp* e) {
  // The contents are copied into the box, so nodes already using its address as an operand see the
  // final expression. Once the nature has changed, a second update is refused.
  if (box->nature != ERROR_n)
    IError("file 'netctr.cc':\nbuild_net : NetCtr::update : already updated expression");
  *box = *e;
}

// For a box, call this after update: the bucket depends on the final nature and operands. No
// search is made, so an equal node may already be registered; look-ups then meet this newer one
// first.
void NetCtr::put_in_hash_tab(Exp* e) {
  int n = e->nature;
  if (n == ERROR_n || is_leaf(n) || n == RCL_n || n == ICL_n)
    IError("file 'netctr.cc' :\nNetCtr::put_in_hash_tab : unexpected '%s' expression", nodekey(n));
  push(bucket_of(e), e);
}
