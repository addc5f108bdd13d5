// SimpFunc: the operator rules of static simplification and the structural
// numbering of expressions they compare with. See SimpFunc.h.
#include "SimpFunc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "XecLexer.h"

namespace SimpFunc {

using XecAst::exp_nature;
using namespace XecAst;  // the _n kinds

// ---- Structural numbering ------------------------------------------------
// Each distinct shape (kind, payload, numbers of the operands) gets one
// number; a node's number is remembered by its address. Nodes are never
// changed after they are built, so the number stays right.

namespace {

struct numbering {
  flat_map<const val_exp*, uint32_t> id_of;  // node address -> number
  std::vector<const val_exp*> rep;           // a node of each number
  std::vector<uint32_t> next_same_hash;      // chain of numbers per shape hash
  flat_map<uint64_t, uint32_t> by_shape;     // shape hash (nonzero) -> last number
};

const uint32_t no_number = UINT32_MAX;

// Kept until the process ends: freeing millions of entries at exit is waste.
numbering& ids() {
  static numbering* table = new numbering();
  return *table;
}

// The number of a node known to be numbered.
uint32_t known_id(const val_exp* e) { return *ids().id_of.find(e); }

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}

uint64_t real_bits(double x) {
  if (x == 0.0) x = 0.0;  // -0.0 equals 0.0
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Names hash by their number: equal texts are one sym.
uint64_t payload_hash(const val_exp* e) {
  uint64_t h = 0;
  if (has_name(e->nat)) h = mix(h, e->name().id());
  for (ident f : e->fields()) h = mix(h, f.id());
  if (e->nat == IVAL_n || e->nat == PROJ_n) h = mix(h, static_cast<uint64_t>(e->ival()));
  if (e->nat == RVAL_n) h = mix(h, real_bits(e->rval()));
  return h;
}

// Payload equality; reals by floating-point equality (a NaN equals nothing).
bool same_payload(const val_exp* a, const val_exp* b) {
  if (has_name(a->nat) && a->name() != b->name()) return false;
  if (a->nat == STRUCT_n && !std::ranges::equal(a->fields(), b->fields())) return false;
  if ((a->nat == IVAL_n || a->nat == PROJ_n) && a->ival() != b->ival()) return false;
  if (a->nat == RVAL_n && !(a->rval() == b->rval())) return false;
  return true;
}

// Operands must be numbered already.
uint64_t shape_hash(const val_exp* e) {
  uint64_t h = mix(e->nat, payload_hash(e));
  for (const val_exp* op : e->ops()) h = mix(h, known_id(op));
  h = mix(h, e->nops);
  return h ? h : 1;
}

bool same_shape(const val_exp* a, const val_exp* b) {
  if (a->nat != b->nat || a->nops != b->nops || !same_payload(a, b)) return false;
  for (size_t k = 0; k < a->nops; ++k)
    if (known_id(a->op(k)) != known_id(b->op(k))) return false;
  return true;
}

// Number of a node whose operands are numbered: an existing one of the same
// shape, else a new one.
uint32_t number_node(const val_exp* e) {
  numbering& t = ids();
  uint64_t h = shape_hash(e);
  uint32_t* head = t.by_shape.find(h);
  uint32_t first = head ? *head : no_number;
  for (uint32_t id = first; id != no_number; id = t.next_same_hash[id])
    if (same_shape(e, t.rep[id])) return id;
  uint32_t id = static_cast<uint32_t>(t.rep.size());
  t.rep.push_back(e);
  t.next_same_hash.push_back(first);
  if (head)
    *head = id;
  else
    t.by_shape.try_emplace(h, id);
  return id;
}

}  // namespace

// Post-order walk with an explicit stack, skipping numbered nodes.
uint32_t exp_id(const val_exp* root) {
  numbering& t = ids();
  if (const uint32_t* known = t.id_of.find(root)) return *known;
  std::vector<std::pair<const val_exp*, size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    const val_exp* e = stack.back().first;
    size_t next = stack.back().second;
    if (next < e->nops) {
      stack.back().second = next + 1;
      const val_exp* op = e->op(next);
      if (!t.id_of.find(op)) stack.push_back({op, 0});
      continue;
    }
    t.id_of.try_emplace(e, number_node(e));
    stack.pop_back();
  }
  return known_id(root);
}

bool same_exp(const val_exp* a, const val_exp* b) { return a == b || exp_id(a) == exp_id(b); }

void forget_ids() { ids() = numbering(); }

// ---- Helpers of the rules ------------------------------------------------

namespace {

bool is(const val_exp* e, exp_nature nat) { return e->nat == nat; }
bool is_ival(const val_exp* e, int64_t n) { return e->nat == IVAL_n && e->ival() == n; }
bool is_rzero(const val_exp* e) { return e->nat == RVAL_n && e->rval() == 0.0; }
bool is_rone(const val_exp* e) { return e->nat == RVAL_n && e->rval() == 1.0; }
bool both(const exp_list& o, exp_nature nat) { return o[0]->nat == nat && o[1]->nat == nat; }

val_exp* node(exp_nature nat, const exp_list& ops) { return make_val_exp(nat, ops); }
val_exp* truth(bool b) { return b ? true_exp() : false_exp(); }
val_exp* not_of(val_exp* x) { return apply_not({x}); }
val_exp* uminus_of(val_exp* x) { return apply_uminus({x}); }

// Integer arithmetic modulo 2^64: exact without overflow, wraps otherwise,
// and INT64_MIN / -1 never traps.
int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }
int64_t add(int64_t a, int64_t b) { return wrap(uint64_t(a) + uint64_t(b)); }
int64_t sub(int64_t a, int64_t b) { return wrap(uint64_t(a) - uint64_t(b)); }
int64_t mul(int64_t a, int64_t b) { return wrap(uint64_t(a) * uint64_t(b)); }
int64_t neg(int64_t a) { return wrap(0 - uint64_t(a)); }

int64_t quot(int64_t m, int64_t n) {
  if (n == 0) throw Division_by_zero();
  return n == -1 ? neg(m) : m / n;
}

int64_t rem(int64_t m, int64_t n) {
  if (n == 0) throw Division_by_zero();
  return n == -1 ? 0 : m % n;
}

// ---- Machine integers ----
// A machine integer constant is the conversion of a folded integer,
// `int8 (5)`: the conversion keeps its type. Arithmetic on two of one type,
// or on one and an integer literal (which takes its type), folds with
// wrap-around at the type's width; uint64 values above INT64_MAX are kept as
// their bit pattern.

bool machine_value(const val_exp* e, type_kind& k, int64_t& v) {
  if (!is_conversion(e->nat) || e->nops != 1 || e->op(0)->nat != IVAL_n) return false;
  k = conversion_type(e->nat);
  v = e->op(0)->ival();
  return true;
}

val_exp* machine_exp(type_kind k, int64_t v) {
  return make_val_exp(conversion_to(k), {ival_exp(wrap_machine(k, v))});
}

}  // namespace

val_exp* true_exp() {
  static val_exp* e = make_lasting_leaf(TRUE_n);
  return e;
}

val_exp* false_exp() {
  static val_exp* e = make_lasting_leaf(FALSE_n);
  return e;
}

val_exp* ival_exp(int64_t n) { return make_ival(n); }
val_exp* rval_exp(double x) { return make_rval(x); }

// ---- The rules -----------------------------------------------------------
// Each takes the simplified operands, of the length its kind expects; the
// cases are tried in order and the first that matches decides.

val_exp* apply_not(const exp_list& o) {
  val_exp* x = o[0];
  if (is(x, TRUE_n)) return false_exp();
  if (is(x, FALSE_n)) return true_exp();
  if (is(x, NOT_n) && x->nops == 1) return x->op(0);
  return node(NOT_n, o);
}

val_exp* apply_uminus(const exp_list& o) {
  type_kind k;
  int64_t v;
  if (o.size() == 1 && machine_value(o[0], k, v)) return machine_exp(k, neg(v));
  val_exp* x = o[0];
  if (is(x, UMINUS_n) && x->nops == 1) return x->op(0);
  if (is(x, ICONST_n)) return ival_exp(neg(int_of_ecint(x->name().str())));
  if (is(x, RCONST_n)) return rval_exp(-float_of_ecreal(x->name().str()));
  if (is(x, IVAL_n)) return ival_exp(neg(x->ival()));
  if (is(x, RVAL_n)) return rval_exp(-x->rval());
  return node(UMINUS_n, o);
}

namespace {

val_exp* rule_true(const exp_list&) { return true_exp(); }
val_exp* rule_false(const exp_list&) { return false_exp(); }

val_exp* rule_and(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (is(a, TRUE_n)) return b;
  if (is(b, FALSE_n)) return b;
  if (is(b, TRUE_n)) return a;
  if (is(a, FALSE_n)) return a;
  if (same_exp(a, b)) return a;
  return node(AND_n, o);
}

val_exp* rule_or(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (is(a, TRUE_n)) return a;
  if (is(b, FALSE_n)) return a;
  if (is(a, FALSE_n)) return b;
  if (is(b, TRUE_n)) return b;
  if (same_exp(a, b)) return a;
  return node(OR_n, o);
}

val_exp* rule_impl(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (is(a, TRUE_n)) return b;
  if (is(b, FALSE_n)) return not_of(a);
  if (is(b, TRUE_n)) return b;
  if (is(a, FALSE_n)) return not_of(a);
  if (same_exp(a, b)) return true_exp();
  return node(IMPL_n, o);
}

val_exp* rule_xor(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (is(a, TRUE_n)) return not_of(b);
  if (is(b, TRUE_n)) return not_of(a);
  if (is(a, FALSE_n)) return b;
  if (is(b, FALSE_n)) return a;
  if (same_exp(a, b)) return false_exp();
  return node(XOR_n, o);
}

// The new OR_n and AND_n nodes are not simplified further.
val_exp* rule_if(const exp_list& o) {
  val_exp *c = o[0], *a = o[1], *b = o[2];
  if (is(c, TRUE_n)) return a;
  if (is(c, FALSE_n)) return b;
  if (is(a, TRUE_n)) return is(b, FALSE_n) ? c : node(OR_n, {c, b});
  if (is(a, FALSE_n)) return is(b, TRUE_n) ? not_of(c) : node(AND_n, {not_of(c), b});
  if (is(b, TRUE_n)) return node(OR_n, {not_of(c), a});
  if (is(b, FALSE_n)) return node(AND_n, {c, a});
  if (same_exp(a, b)) return a;
  return node(IF_n, o);
}

val_exp* rule_equal(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (is(a, TRUE_n)) return b;
  if (both(o, IVAL_n)) return truth(a->ival() == b->ival());
  if (both(o, RVAL_n)) return truth(a->rval() == b->rval());
  if (is(b, TRUE_n)) return a;
  if (is(a, FALSE_n)) return not_of(b);
  if (is(b, FALSE_n)) return not_of(a);
  if (same_exp(a, b)) return true_exp();
  return node(EQUAL_n, o);
}

val_exp* rule_neq(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (is(a, TRUE_n)) return not_of(b);
  if (both(o, RVAL_n)) return truth(a->rval() != b->rval());
  if (both(o, IVAL_n)) return truth(a->ival() != b->ival());
  if (is(b, TRUE_n)) return not_of(a);
  if (is(a, FALSE_n)) return b;
  if (is(b, FALSE_n)) return a;
  if (same_exp(a, b)) return false_exp();
  return node(NEQ_n, o);
}

// The four orderings: folded on two values of one kind; equal operands
// decide by whether the order is strict.
template <typename T>
bool ordered(exp_nature nat, T x, T y) {
  switch (nat) {
    case GTE_n: return x >= y;
    case GT_n: return x > y;
    case LTE_n: return x <= y;
    default: return x < y;
  }
}

val_exp* compare(exp_nature nat, const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (both(o, RVAL_n)) return truth(ordered(nat, a->rval(), b->rval()));
  if (both(o, IVAL_n)) return truth(ordered(nat, a->ival(), b->ival()));
  if (same_exp(a, b)) return truth(nat == GTE_n || nat == LTE_n);
  return node(nat, o);
}

val_exp* rule_gte(const exp_list& o) { return compare(GTE_n, o); }
val_exp* rule_gt(const exp_list& o) { return compare(GT_n, o); }
val_exp* rule_lte(const exp_list& o) { return compare(LTE_n, o); }
val_exp* rule_lt(const exp_list& o) { return compare(LT_n, o); }

val_exp* rule_div(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (both(o, IVAL_n)) return ival_exp(quot(a->ival(), b->ival()));
  if (is_ival(b, 0)) throw Division_by_zero();
  if (is_ival(b, 1)) return a;
  if (same_exp(a, b)) return ival_exp(1);
  return node(DIV_n, o);
}

val_exp* rule_mod(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (both(o, IVAL_n)) return ival_exp(rem(a->ival(), b->ival()));
  if (is_ival(b, 1)) return ival_exp(0);
  if (is_ival(b, 0)) throw Division_by_zero();
  if (same_exp(a, b)) return ival_exp(0);
  return node(MOD_n, o);
}

// Two reals are never added.
val_exp* rule_plus(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (both(o, IVAL_n)) return ival_exp(add(a->ival(), b->ival()));
  if (is_ival(b, 0)) return a;
  if (is_ival(a, 0)) return b;
  if (is_rzero(b)) return a;
  if (is_rzero(a)) return b;
  return node(PLUS_n, o);
}

// Subtracting a negative value becomes adding its opposite.
val_exp* rule_minus(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (both(o, IVAL_n)) return ival_exp(sub(a->ival(), b->ival()));
  if (is_ival(b, 0)) return a;
  if (is_ival(a, 0)) return uminus_of(b);
  if (is(b, IVAL_n))
    return b->ival() < 0 ? node(PLUS_n, {a, ival_exp(neg(b->ival()))}) : node(MINUS_n, o);
  if (is_rzero(b)) return a;
  if (is_rzero(a)) return uminus_of(b);
  if (is(b, RVAL_n))
    return b->rval() < 0 ? node(PLUS_n, {a, rval_exp(-b->rval())}) : node(MINUS_n, o);
  return node(MINUS_n, o);
}

val_exp* rule_slash(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (both(o, IVAL_n)) return ival_exp(quot(a->ival(), b->ival()));
  if (is(b, IVAL_n)) {
    if (b->ival() == 0) throw Division_by_zero();
    return b->ival() == 1 ? a : node(SLASH_n, o);
  }
  if (is(b, RVAL_n)) {
    if (is_rzero(b)) throw Division_by_zero();
    return is_rone(b) ? a : node(SLASH_n, o);
  }
  return node(SLASH_n, o);
}

// Two reals are never multiplied.
val_exp* rule_times(const exp_list& o) {
  val_exp *a = o[0], *b = o[1];
  if (is(a, IVAL_n)) {
    if (is(b, IVAL_n)) return ival_exp(mul(a->ival(), b->ival()));
    if (a->ival() == 0) return a;
  }
  if (is_ival(b, 0)) return b;
  if (is_ival(b, 1)) return a;
  if (is_ival(a, 1)) return b;
  if (is_rzero(a)) return a;
  if (is_rzero(b)) return b;
  if (is_rone(b)) return a;
  if (is_rone(a)) return b;
  return node(TIMES_n, o);
}

val_exp* rule_real(const exp_list& o) {
  if (is(o[0], IVAL_n)) return rval_exp(static_cast<double>(o[0]->ival()));
  return node(REAL_n, o);
}

template <exp_nature N>
val_exp* rule_conversion(const exp_list& o) {
  type_kind from;
  int64_t v;
  if (is(o[0], IVAL_n)) return machine_exp(conversion_type(N), o[0]->ival());
  if (machine_value(o[0], from, v)) return machine_exp(conversion_type(N), v);
  return node(N, o);
}

// Division of two values of type k, truncating toward zero.
int64_t machine_quot(type_kind k, int64_t a, int64_t b, bool remainder) {
  if (b == 0) throw Division_by_zero();
  if (k == Uint64Type) {
    uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
    return static_cast<int64_t>(remainder ? x % y : x / y);
  }
  return remainder ? rem(a, b) : quot(a, b);
}

// The fold of `nat` over two constants of one machine type; null when the
// operands are not such constants.
val_exp* fold_machine(exp_nature nat, const exp_list& o) {
  type_kind k = BoolType, k2 = BoolType;
  int64_t a = 0, b = 0;
  bool ma = machine_value(o[0], k, a), mb = machine_value(o[1], k2, b);
  if (!ma && !mb) return nullptr;
  if (ma && mb && k != k2) return nullptr;
  if (!ma) {
    if (!is(o[0], IVAL_n)) return nullptr;
    k = k2;
    a = wrap_machine(k, o[0]->ival());
  }
  if (!mb) {
    if (!is(o[1], IVAL_n)) return nullptr;
    b = wrap_machine(k, o[1]->ival());
  }
  const bool unsigned64 = k == Uint64Type;
  auto order = [&](exp_nature n) {
    return unsigned64 ? ordered(n, static_cast<uint64_t>(a), static_cast<uint64_t>(b))
                      : ordered(n, a, b);
  };
  switch (nat) {
    case PLUS_n: return machine_exp(k, add(a, b));
    case MINUS_n: return machine_exp(k, sub(a, b));
    case TIMES_n: return machine_exp(k, mul(a, b));
    case DIV_n:
    case SLASH_n: return machine_exp(k, machine_quot(k, a, b, false));
    case MOD_n: return machine_exp(k, machine_quot(k, a, b, true));
    case EQUAL_n: return truth(a == b);
    case NEQ_n: return truth(a != b);
    case GTE_n:
    case GT_n:
    case LTE_n:
    case LT_n: return truth(order(nat));
    default: return nullptr;
  }
}

// int of a real is refused; with kind2's machine integers, int also
// converts them: a constant folds, another operand may be one.
val_exp* rule_int(const exp_list& o) {
  type_kind k;
  int64_t v;
  if (o.size() == 1 && machine_value(o[0], k, v)) return ival_exp(v);
  if (o.size() == 1 && !is(o[0], RVAL_n) &&
      (is_conversion(o[0]->nat) || XecLexer::current_dialect() == XecLexer::dialect::Kind2))
    return node(INT_n, o);
  throw Errors::Global_error("int of real casting forbiden");
}

// The rule table: kind, operand count the rule needs (-1: any), rule.
struct rule_entry {
  exp_nature nat;
  int arity;
  val_exp* (*apply)(const exp_list&);
};

const rule_entry rule_list[] = {
    {TRUE_n, -1, rule_true},     {FALSE_n, -1, rule_false}, {NOT_n, 1, apply_not},
    {UMINUS_n, 1, apply_uminus}, {AND_n, 2, rule_and},      {OR_n, 2, rule_or},
    {IMPL_n, 2, rule_impl},      {XOR_n, 2, rule_xor},      {IF_n, 3, rule_if},
    {EQUAL_n, 2, rule_equal},    {NEQ_n, 2, rule_neq},      {GTE_n, 2, rule_gte},
    {GT_n, 2, rule_gt},          {LTE_n, 2, rule_lte},      {LT_n, 2, rule_lt},
    {DIV_n, 2, rule_div},        {MOD_n, 2, rule_mod},      {PLUS_n, 2, rule_plus},
    {MINUS_n, 2, rule_minus},    {SLASH_n, 2, rule_slash},  {TIMES_n, 2, rule_times},
    {REAL_n, 1, rule_real},      {INT_n, -1, rule_int},
    {INT8_n, 1, rule_conversion<INT8_n>},     {INT16_n, 1, rule_conversion<INT16_n>},
    {INT32_n, 1, rule_conversion<INT32_n>},   {INT64_n, 1, rule_conversion<INT64_n>},
    {UINT8_n, 1, rule_conversion<UINT8_n>},   {UINT16_n, 1, rule_conversion<UINT16_n>},
    {UINT32_n, 1, rule_conversion<UINT32_n>}, {UINT64_n, 1, rule_conversion<UINT64_n>},
};

const rule_entry* find_rule(exp_nature nat) {
  static const auto table = [] {
    std::array<const rule_entry*, exp_nature_count> t{};
    for (const rule_entry& r : rule_list) t[r.nat] = &r;
    return t;
  }();
  return table[nat];
}

}  // namespace

bool has_rule(exp_nature nat) { return find_rule(nat) != nullptr; }

val_exp* apply_rule(exp_nature nat, const exp_list& ops) {
  const rule_entry* r = find_rule(nat);
  if (r->arity >= 0 && ops.size() != static_cast<size_t>(r->arity)) return node(nat, ops);
  if (ops.size() == 2)
    if (val_exp* folded = fold_machine(nat, ops)) return folded;
  return r->apply(ops);
}

}  // namespace SimpFunc
