// XecAst: the in-memory form of an ec program, shared by every stage of
// trellic: the parser builds it, the checkers read it, the transformations
// rewrite it and the printer writes it back.
//
// The tree is compact, because a file of tens of megabytes makes millions of
// nodes and the time goes where the memory is touched:
//   - Names. Every identifier, literal text and pragma text is interned once
//     in a process-wide table; a `sym` is its 32-bit number. Two syms are the
//     same text exactly when they are equal, so names compare and hash as
//     integers. `s.str()` gives the text.
//   - Expressions. A `val_exp` is a 16-byte header (kind, operand count, a
//     payload) followed by its operand pointers, and for STRUCT_n by the
//     field names. Nodes are bump-allocated from large blocks of the tree
//     arena and never freed one by one; they may be shared, so a node is not
//     changed once it is in a tree. Make them with make_val_exp and its
//     siblings below, walk the operands with `e->ops()` (a span).
//   - Places. A named node, a declared name, a variable, a left-hand side
//     and a pragma keep the `place` of their occurrence in the input: its
//     byte offset, 32 bits. The parsed file's line table turns a place into
//     a line and columns when a message needs it (XecParser::parsed_file::
//     lexeme_of). Nodes made by the passes have no place (no_place).
//   - Lists. Each node's left-hand sides live in the arena as one array;
//     declarations and equations are plain vectors, which the passes copy
//     and rebuild.
//
// Ownership: the arena and the name table belong to the process. The
// program never frees them (a run reads one file); tests and fuzz targets,
// which parse many inputs in one process, release everything at once with
// Program::reset, after which no node, left-hand side or sym made before may
// be used.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace XecAst {

// ---- Names -----------------------------------------------------------------
// An interned text. The default sym is the empty text, which no identifier
// has. Making a sym from a text interns it (a lookup, and an entry the first
// time); comparing and hashing never look at the text.
class sym {
 public:
  sym() = default;
  sym(std::string_view text);  // NOLINT: a text is its name
  sym(const char* text) : sym(std::string_view(text)) {}
  sym(const std::string& text) : sym(std::string_view(text)) {}

  // For readers that meet names a little before they need them (the
  // lexer): prepare() returns the hash of `text` and starts fetching its
  // place in the name table; sym(text, hash) then interns it as sym(text).
  static std::size_t prepare(std::string_view text);
  sym(std::string_view text, std::size_t hash);

  // The sym of `text` if it was ever interned, without interning it.
  static std::optional<sym> find(std::string_view text);
  // The sym whose number is `id` (a number returned by id()).
  static sym from_id(uint32_t id) {
    sym s;
    s.id_ = id;
    return s;
  }

  const std::string& str() const;
  uint32_t id() const { return id_; }
  bool empty() const { return id_ == 0; }
  friend bool operator==(sym a, sym b) { return a.id_ == b.id_; }

 private:
  uint32_t id_ = 0;
};

// Writes the text (for test messages).
std::ostream& operator<<(std::ostream& out, sym s);

using ident = sym;
using ecint = std::string;
using ecreal = std::string;

// Maps keyed by name, for declarations (a value keeps its address).
template <class T>
using sym_map = std::unordered_map<sym, T>;

}  // namespace XecAst

template <>
struct std::hash<XecAst::sym> {
  std::size_t operator()(XecAst::sym s) const noexcept { return s.id(); }
};

namespace XecAst {

// ---- Flat maps ----------------------------------------------------------------
// The passes keep facts about millions of nodes and names. A flat_map holds
// them in one array with open addressing: no allocation per entry and no
// pointer chasing. Keys are never removed; a value moves when the map grows,
// so a pointer to it is good until the next insertion.
//
// Each key type has a value that is never a key (an empty slot) and a hash
// spread by a multiplier. Keys are never hashed to themselves: a set that
// holds some of the names, numbered in order, would fill a run of slots
// that every later name wrapping onto it must walk through, and the probes
// grow with the square of the set.
template <class K>
struct flat_key;
template <>
struct flat_key<sym> {
  static sym none() { return sym(); }
  static uint64_t hash(sym s) { return uint64_t(s.id()) * 0x9e3779b97f4a7c15ULL >> 24; }
};
template <class T>
struct flat_key<T*> {
  static T* none() { return nullptr; }
  static uint64_t hash(T* p) {
    return (reinterpret_cast<uintptr_t>(p) >> 3) * 0x9e3779b97f4a7c15ULL >> 24;
  }
};
template <>
struct flat_key<uint32_t> {
  static uint32_t none() { return UINT32_MAX; }
  static uint64_t hash(uint32_t k) { return k * 0x9e3779b97f4a7c15ULL >> 24; }
};
template <>
struct flat_key<uint64_t> {
  static uint64_t none() { return 0; }
  static uint64_t hash(uint64_t k) { return k * 0x9e3779b97f4a7c15ULL >> 24; }
};

template <class K, class V>
class flat_map {
 public:
  std::size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }

  // Room for n keys without growing.
  void reserve(std::size_t n) {
    std::size_t want = 16;
    while (want < 2 * n) want *= 2;
    if (want > slots_.size()) rehash(want);
  }

  V* find(K key) {
    if (slots_.empty()) return nullptr;
    slot& s = slots_[probe(key)];
    return s.key == key ? &s.value : nullptr;
  }
  const V* find(K key) const { return const_cast<flat_map*>(this)->find(key); }
  bool contains(K key) const { return find(key) != nullptr; }

  // The value under `key`, made from `value` if absent; true when made.
  std::pair<V*, bool> try_emplace(K key, V value = V()) {
    if (2 * (used_ + 1) > slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
    slot& s = slots_[probe(key)];
    if (s.key == key) return {&s.value, false};
    s.key = key;
    s.value = std::move(value);
    used_++;
    return {&s.value, true};
  }
  V& operator[](K key) { return *try_emplace(key).first; }
  // The value under a key that must be there.
  const V& at(K key) const {
    const V* v = find(key);
    if (!v) throw std::out_of_range("flat_map::at");
    return *v;
  }

  void clear() {
    slots_.clear();
    used_ = 0;
  }

 private:
  struct slot {
    K key = flat_key<K>::none();
    V value{};
  };
  std::vector<slot> slots_;
  std::size_t used_ = 0;

  // The slot of `key`, or the empty slot where it belongs.
  std::size_t probe(K key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = flat_key<K>::hash(key) & mask;
    while (!(slots_[i].key == key) && !(slots_[i].key == flat_key<K>::none())) i = (i + 1) & mask;
    return i;
  }
  void rehash(std::size_t size) {
    std::vector<slot> old(size);
    old.swap(slots_);
    for (slot& s : old)
      if (!(s.key == flat_key<K>::none())) {
        slot& to = slots_[probe(s.key)];
        to.key = s.key;
        to.value = std::move(s.value);
      }
  }
};

// Sets of such keys.
template <class K>
class flat_set {
 public:
  // True when `key` was not in the set.
  bool insert(K key) { return map_.try_emplace(key).second; }
  bool contains(K key) const { return map_.contains(key); }
  std::size_t size() const { return map_.size(); }
  void reserve(std::size_t n) { map_.reserve(n); }

 private:
  struct nothing {};
  flat_map<K, nothing> map_;
};

// ---- Places ----------------------------------------------------------------
// Byte offset of an occurrence in its input. Inputs past 4 GiB keep no place
// for what lies beyond.
using place = uint32_t;
inline constexpr place no_place = UINT32_MAX;

// ---- Numeric constants --------------------------------------------------
// Decimal value of an integer literal (digits, optional leading '-');
// raises Errors::Failure("int_of_string") when out of the int64 range.
int64_t int_of_ecint(const ecint& s);
// Value of a real literal that survives a round trip through "%E";
// else Errors::Global_error "(float_of_ecreal) \"s\" is not a valid numerical notation".
double float_of_ecreal(const ecreal& s);
// "%d" text of n.
ecint ecint_of_int(int64_t n);
// "%E" text of f; warns on a small round error, Global_error on a large one.
ecreal ecreal_of_float(double f);

// ---- Type expressions ----------------------------------------------------
// The machine integer types (Int8Type ... Uint64Type) are read with kind2's
// grouping only; each is a type of its own, wrapping around at its width.
enum type_kind : unsigned char {
  BoolType, IntType, RealType, TypeId,
  Int8Type, Int16Type, Int32Type, Int64Type, Uint8Type, Uint16Type, Uint32Type, Uint64Type
};

inline bool is_machine_type(type_kind k) { return k >= Int8Type; }
// "int8", ..., "uint64" for the machine types.
const char* machine_type_name(type_kind k);
// Width in bits and signedness of a machine type.
int machine_width(type_kind k);
inline bool machine_signed(type_kind k) { return k <= Int64Type; }
// n wrapped into the range of machine type k (two's complement); a uint64
// value above INT64_MAX comes back as its bit pattern.
int64_t wrap_machine(type_kind k, int64_t n);

struct type_exp {
  type_kind kind = BoolType;
  ident id;  // the type name, for TypeId only
};

// ---- Expressions ---------------------------------------------------------
// ORDER: the names table in XecAst.cc is generated from this same list.
#define XEC_EXP_NATURES(X)                                                                       \
  X(TRUE_n)                                                                                      \
  X(FALSE_n)                                                                                     \
  X(PRE_n)                                                                                       \
  X(CURRENT_n)                                                                                   \
  X(NOT_n)                                                                                       \
  X(UMINUS_n)                                                                                    \
  X(REAL_n)                                                                                      \
  X(INT_n) X(INT8_n) X(INT16_n) X(INT32_n) X(INT64_n) X(UINT8_n) X(UINT16_n) X(UINT32_n)    \
      X(UINT64_n) X(ARROW_n) X(WHEN_n) X(AND_n) X(OR_n) X(XOR_n) X(IMPL_n) X(EQUAL_n) X(NEQ_n) X(GTE_n) \
      X(GT_n) X(LTE_n) X(LT_n) X(DIV_n) X(MOD_n) X(MINUS_n) X(PLUS_n) X(SLASH_n) X(TIMES_n)      \
          X(IF_n) X(DIESE_n) X(TUPLE_n) X(ICONST_n) X(RCONST_n) X(IVAL_n) X(RVAL_n) X(IDENT_n)   \
              X(CALL_n) X(FIELD_n) X(PROJ_n) X(STRUCT_n)

#define XEC_ENUM_ITEM(name) name,
enum exp_nature : unsigned char { XEC_EXP_NATURES(XEC_ENUM_ITEM) };
#undef XEC_ENUM_ITEM
inline constexpr int exp_nature_count = STRUCT_n + 1;

// "PLUS_n" for PLUS_n.
const char* exp_nature_name(exp_nature nat);

// The conversions to machine integer types (INT8_n ... UINT64_n), one kind
// per type, in the order of the types.
inline bool is_conversion(exp_nature nat) { return nat >= INT8_n && nat <= UINT64_n; }
inline type_kind conversion_type(exp_nature nat) {
  return static_cast<type_kind>(Int8Type + (nat - INT8_n));
}
inline exp_nature conversion_to(type_kind k) {
  return static_cast<exp_nature>(INT8_n + (k - Int8Type));
}

// True for the kinds whose payload is a name: ICONST_n, RCONST_n (literal
// text), IDENT_n, CALL_n (operator), FIELD_n (field), STRUCT_n (type).
inline bool has_name(exp_nature nat) {
  return nat == ICONST_n || nat == RCONST_n || nat == IDENT_n || nat == CALL_n || nat == FIELD_n ||
         nat == STRUCT_n;
}

// True for the kinds that carry a payload: those of has_name, IVAL_n, RVAL_n
// and PROJ_n, which the list above puts last (ORDER).
inline bool has_payload(exp_nature nat) { return nat >= ICONST_n; }
static_assert(ICONST_n > TUPLE_n && RCONST_n > TUPLE_n && IVAL_n > TUPLE_n && RVAL_n > TUPLE_n &&
              IDENT_n > TUPLE_n && CALL_n > TUPLE_n && FIELD_n > TUPLE_n && PROJ_n > TUPLE_n &&
              STRUCT_n > TUPLE_n && TUPLE_n + 10 == exp_nature_count);

// One expression node, never changed once made. The payload depends on nat:
//   name(), at()  the kinds of has_name: the name and the place of its
//                 occurrence (no_place for made nodes);
//   ival()        IVAL_n value, PROJ_n position (from 0);
//   rval()        RVAL_n value.
// ops(): the operands, in order (see the kinds' comments in the data
// model); fields(): STRUCT_n only, the field names, one per operand.
// In memory, an 8-byte header (kind, operand count) is followed by the
// 8-byte payload for the kinds of has_payload, then the operand pointers,
// then the field names: an operator node over two operands takes 24 bytes,
// a name 16.
struct val_exp {
  exp_nature nat = TRUE_n;
  uint32_t nops = 0;  // ops().size()

  ident name() const { return sym::from_id(payload().named.name); }
  place at() const { return payload().named.at; }
  int64_t ival() const { return payload().ival; }
  double rval() const { return payload().rval; }
  std::span<val_exp* const> ops() const { return {operands(), nops}; }
  val_exp* op(std::size_t i) const { return operands()[i]; }
  std::span<const ident> fields() const {
    return {reinterpret_cast<const ident*>(operands() + nops), nat == STRUCT_n ? nops : 0};
  }

 private:
  friend struct node_maker;
  union payload_t {
    struct {
      uint32_t name;  // sym number
      place at;
    } named;
    int64_t ival;
    double rval;
  };
  const payload_t& payload() const { return *reinterpret_cast<const payload_t*>(this + 1); }
  val_exp* const* operands() const {
    return reinterpret_cast<val_exp* const*>(reinterpret_cast<const char*>(this + 1) +
                                             (has_payload(nat) ? sizeof(payload_t) : 0));
  }
};
static_assert(sizeof(val_exp) == 8);

// The list of operands of a node being made.
using exp_span = std::span<val_exp* const>;

// A new node over `ops` (copied), payload zero.
val_exp* make_val_exp(exp_nature nat, exp_span ops = {});
val_exp* make_val_exp(exp_nature nat, std::initializer_list<val_exp*> ops);
// A node of a has_name kind.
val_exp* make_named_exp(exp_nature nat, ident name, exp_span ops = {}, place at = no_place);
val_exp* make_named_exp(exp_nature nat, ident name, std::initializer_list<val_exp*> ops,
                        place at = no_place);
// STRUCT_n `type` with one field name per value.
val_exp* make_struct_exp(ident type, std::span<const ident> fields, exp_span values,
                         place at = no_place);
// PROJ_n: the value at `position` (from 0) of the tuple `of`.
val_exp* make_proj(val_exp* of, int64_t position);
// IVAL_n n and RVAL_n x.
val_exp* make_ival(int64_t n);
val_exp* make_rval(double x);
// A node of e's kind and payload (place included) over other operands.
val_exp* rebuild_exp(const val_exp* e, exp_span ops);
// ICONST_n (ecint_of_int n).
val_exp* int_exp(int64_t n);
// IDENT_n x.
val_exp* ident_exp(ident x);
// A node of kind `nat` (no payload) without operands that lives as long as
// the process, outside the arena (the shared constants true and false).
val_exp* make_lasting_leaf(exp_nature nat);
inline exp_nature exp_nat(const val_exp* e) { return e->nat; }
inline exp_span exp_ops(const val_exp* e) { return e->ops(); }

// ---- Left-hand sides and equations ----------------------------------------
enum left_kind : unsigned char { LeftId, LeftField, LeftIndex, LeftSlice };

// A left-hand side; structured ones apply to a `base`, also in the arena.
struct left {
  left_kind kind = LeftId;
  ident id;                        // LeftId: the variable; LeftField: the field name
  place at = no_place;             // place of id
  const left* base = nullptr;      // LeftField, LeftIndex, LeftSlice
  val_exp* const* exps = nullptr;  // LeftIndex: {index}; LeftSlice: {from, to, step}

  val_exp* index() const { return exps[0]; }
  val_exp* from() const { return exps[0]; }
  val_exp* to() const { return exps[1]; }
  val_exp* step() const { return exps[2]; }  // absent when null
};

using left_list = std::span<const left>;

// The lists and parts of left-hand sides, copied into the arena.
left_list make_lefts(std::span<const left> lefts);
left_list single_left(ident x, place at = no_place);
const left* make_left_base(const left& l);
val_exp* const* make_left_exps(std::initializer_list<val_exp*> exps);

struct equation {
  left_list lefts;  // at least one; shared by copies of the equation
  val_exp* rhs = nullptr;
};

// ---- Variable declarations --------------------------------------------------
struct typed_ident {
  ident name;
  type_exp type;
  place at = no_place;
};

struct typed_clocked_ident {
  ident name;
  type_exp type;
  std::optional<ident> clock;
  place at = no_place;
};

enum input_kind : unsigned char { VarInput, ConstInput };

struct input {
  input_kind kind = VarInput;
  typed_clocked_ident id;  // clock always absent for ConstInput
};

// ---- Declarations -------------------------------------------------------------
enum const_kind : unsigned char { ExternConst, DefConst };

struct const_info {
  const_kind kind = ExternConst;
  ident name;
  std::optional<type_exp> type;  // always present for ExternConst
  val_exp* exp = nullptr;        // DefConst only
  place at = no_place;
};

struct field_info {
  ident name;
  type_exp type;
  val_exp* def = nullptr;  // the default value, absent when null
  place at = no_place;
};

using field_table = sym_map<field_info>;

struct struct_info {
  ident name;
  std::vector<ident> fields;  // declaration order
  field_table table;
};

enum type_info_kind : unsigned char { ExternType, AliasType, EnumType, StructType };

struct type_info {
  type_info_kind kind = ExternType;
  ident name;
  type_exp alias;              // AliasType
  std::vector<ident> enums;    // EnumType, source order
  struct_info st;              // StructType
  place at = no_place;         // of the name
  std::vector<place> enum_at;  // EnumType: place of each constant
};

struct func_info {
  bool unsafe = false;
  ident name;
  std::vector<typed_ident> inputs;
  std::vector<typed_ident> outputs;
  place at = no_place;
  bool imported = false;  // kind2's "function imported": printed back so
};

// A pragma's text, without its "--%", at the place of that text.
struct pragma {
  sym text;
  place at = no_place;
};

// An imported node (kind2's "node imported") has inputs and outputs only.
struct node_info {
  ident name;
  std::vector<input> inputs;
  std::vector<typed_clocked_ident> outputs;
  std::vector<typed_clocked_ident> locals;
  std::vector<val_exp*> asserts;
  std::vector<equation> equations;
  std::vector<pragma> pragmas;
  place at = no_place;
  bool imported = false;
};

enum oper_kind : unsigned char { FuncOper, NodeOper };

struct oper_info {
  oper_kind kind = FuncOper;
  func_info func;  // FuncOper
  node_info node;  // NodeOper
  ident name() const { return kind == FuncOper ? func.name : node.name; }
};

enum item_kind : unsigned char { ConstItem, TypeItem, OperItem };

struct def_item {
  item_kind kind = ConstItem;
  ident name;
};

// The three tables are separate name spaces; `items` keeps the source order
// of declarations across them (iterate items, not the tables, for output).
struct pack {
  sym_map<const_info> consts;
  sym_map<type_info> types;
  sym_map<oper_info> opers;
  std::vector<def_item> items;
};

// ---- Definition table -----------------------------------------------------------
using def_table = flat_map<ident, val_exp*>;

// Maps each variable defined by an equation of `node` to its defining
// expression (PROJ_n i of the rhs for the i-th left of a tuple equation).
// Raises Internal_error "make_def_table::treat_equation" / "not implemented"
// on a structured left-hand side.
def_table make_def_table(const node_info& node);

// ---- Process-wide state ------------------------------------------------------
// Part of Program::reset: frees every node, left-hand side and name made so far.
void release_tree();

}  // namespace XecAst
