// XecAst: numeric constants, the name table, the tree arena, the makers of
// nodes and left-hand sides, and the definition table of a node.
#include "XecAst.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <ostream>

#include "Errors.h"

namespace XecAst {

// ---- Numeric constants ------------------------------------------------------

// Integers are read in the range of a 63-bit two's complement integer, so that
// a literal is accepted or refused the same way whatever the host word size.
static constexpr int64_t max_ecint = (int64_t{1} << 62) - 1;

const char* machine_type_name(type_kind k) {
  static const char* const names[] = {"int8",  "int16",  "int32",  "int64",
                                      "uint8", "uint16", "uint32", "uint64"};
  return is_machine_type(k) ? names[k - Int8Type] : "";
}

int machine_width(type_kind k) { return 8 << ((k - Int8Type) % 4); }

int64_t wrap_machine(type_kind k, int64_t n) {
  const int width = machine_width(k);
  if (width == 64) return n;
  const uint64_t mask = (uint64_t{1} << width) - 1;
  const uint64_t bits = static_cast<uint64_t>(n) & mask;
  if (!machine_signed(k) || !(bits >> (width - 1))) return static_cast<int64_t>(bits);
  return static_cast<int64_t>(bits | ~mask);
}

int64_t int_of_ecint(const ecint& s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) throw Errors::Failure("int_of_string");
  uint64_t value = 0;
  const uint64_t limit = static_cast<uint64_t>(max_ecint) + (negative ? 1 : 0);
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9') throw Errors::Failure("int_of_string");
    value = value * 10 + static_cast<uint64_t>(s[i] - '0');
    if (value > limit) throw Errors::Failure("int_of_string");
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

static std::string format_E(double f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%E", f);
  return buf;
}

static bool parse_real(const std::string& s, double& f) {
  if (s.empty()) return false;
  char* end = nullptr;
  f = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

double float_of_ecreal(const ecreal& s) {
  double f = 0, f2 = 0;
  if (parse_real(s, f) && parse_real(format_E(f), f2) && f2 == f) return f;
  throw Errors::Global_error("(float_of_ecreal) \"" + s + "\" is not a valid numerical notation");
}

ecint ecint_of_int(int64_t n) { return std::to_string(n); }

ecreal ecreal_of_float(double f) {
  std::string s = format_E(f);
  double f2 = std::strtod(s.c_str(), nullptr);
  double d = std::fabs(f - f2);
  if (std::isnan(d) || d >= 0.0001)
    throw Errors::Global_error("(ecreal_of_float) \"" + s + "\" is not a valid numerical notation");
  if (d != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "Warning: round error of %E while converting internal value to \"%s\"\n",
                 d, s.c_str());
    std::fflush(stderr);
  }
  return s;
}

// ---- Large memory -------------------------------------------------------------

namespace {

// Zeroed memory mapped for large tables, with transparent huge pages where
// the system offers them: random accesses over tens of megabytes then miss
// the address translation caches far less often.
void* map_large(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  madvise(memory, bytes, MADV_HUGEPAGE);
  return memory;
}

// A fixed-size zeroed array in such memory.
template <class T>
class large_array {
 public:
  explicit large_array(std::size_t size)
      : data_(static_cast<T*>(map_large(size * sizeof(T)))), size_(size) {}
  ~large_array() { munmap(data_, size_ * sizeof(T)); }
  large_array(const large_array&) = delete;
  large_array& operator=(const large_array&) = delete;
  void swap(large_array& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  T& operator[](std::size_t i) { return data_[i]; }
  std::size_t size() const { return size_; }

 private:
  T* data_;
  std::size_t size_;
};

}  // namespace

// ---- Names -----------------------------------------------------------------

namespace {

// Texts by number (a deque: interning never moves a text, so references
// returned by str() stay valid), and an open-addressing index on them. A
// slot holds a number (0, the empty text, marks a free slot and is never
// indexed), the first 8 bytes of the text, and a check word of hash bits and
// length: a text of at most 8 bytes is compared without reading it back,
// which saves a cache miss per lookup of a rare name.
struct name_table {
  struct slot {
    uint64_t prefix;
    uint32_t id;
    uint32_t check;
  };
  std::deque<std::string> texts{std::string()};
  large_array<slot> slots{1 << 12};
  std::size_t indexed = 0;

  // The first 8 bytes of `text`, zero-padded, read with at most two loads.
  static uint64_t prefix_of(std::string_view text) {
    const char* d = text.data();
    const std::size_t n = text.size();
    if (n >= 8) return load<uint64_t>(d);
    if (n >= 4) return load<uint32_t>(d) | uint64_t{load<uint32_t>(d + n - 4)} << 8 * (n - 4);
    if (n >= 2) return load<uint16_t>(d) | uint64_t{load<uint16_t>(d + n - 2)} << 8 * (n - 2);
    return n ? static_cast<unsigned char>(d[0]) : 0;
  }
  template <class T>
  static T load(const char* d) {
    T v;
    std::memcpy(&v, d, sizeof v);
    return v;
  }
  // Most names are short: their prefix is their text, mixed here at once.
  static std::size_t hash_of(std::string_view text) {
    if (text.size() > 8) return std::hash<std::string_view>()(text);
    uint64_t h = (prefix_of(text) ^ text.size()) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    return h ^ (h >> 32);
  }
  static uint32_t check_of(std::size_t hash, std::size_t length) {
    return static_cast<uint32_t>(hash >> 40) << 8 |
           static_cast<uint32_t>(std::min<std::size_t>(length, 255));
  }
  std::size_t mask() const { return slots.size() - 1; }

  // The slot of `text`, or the free slot where it belongs.
  slot& slot_of(std::string_view text, std::size_t hash) {
    const uint32_t check = check_of(hash, text.size());
    const uint64_t prefix = prefix_of(text);
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      slot& s = slots[i];
      if (s.id == 0) return s;
      if (s.check == check && s.prefix == prefix && (text.size() <= 8 || texts[s.id] == text))
        return s;
    }
  }

  // Texts are indexed again in number order, which reads them in sequence.
  void grow() {
    large_array<slot> bigger(slots.size() * 2);
    bigger.swap(slots);
    for (uint32_t id = 1; id < texts.size(); id++) {
      const std::string& text = texts[id];
      std::size_t hash = hash_of(text);
      slot_of(text, hash) = {prefix_of(text), id, check_of(hash, text.size())};
    }
  }

  uint32_t intern(std::string_view text, std::size_t hash) {
    if (text.empty()) return 0;
    slot& s = slot_of(text, hash);
    if (s.id != 0) return s.id;
    auto id = static_cast<uint32_t>(texts.size());
    texts.emplace_back(text);
    s = {prefix_of(text), id, check_of(hash, text.size())};
    if (10 * ++indexed > 7 * slots.size()) grow();  // at most 70% full
    return id;
  }

  void prefetch(std::size_t hash) { __builtin_prefetch(&slots[hash & mask()]); }

  void clear() {
    texts.assign(1, std::string());
    large_array<slot> empty(1 << 12);
    slots.swap(empty);
    indexed = 0;
  }
};

name_table& names() {
  static name_table* table = new name_table();  // kept until the process ends
  return *table;
}

}  // namespace

sym::sym(std::string_view text) : id_(names().intern(text, name_table::hash_of(text))) {}

sym::sym(std::string_view text, std::size_t hash) : id_(names().intern(text, hash)) {}

std::size_t sym::prepare(std::string_view text) {
  std::size_t hash = name_table::hash_of(text);
  names().prefetch(hash);
  return hash;
}

std::optional<sym> sym::find(std::string_view text) {
  if (text.empty()) return sym();
  uint32_t id = names().slot_of(text, name_table::hash_of(text)).id;
  if (id == 0) return std::nullopt;
  return from_id(id);
}

const std::string& sym::str() const { return names().texts[id_]; }

std::ostream& operator<<(std::ostream& out, sym s) { return out << s.str(); }

// ---- Expression kinds -------------------------------------------------------------

#define XEC_NAME_ITEM(name) #name,
static const char* const nature_names[] = {XEC_EXP_NATURES(XEC_NAME_ITEM)};
#undef XEC_NAME_ITEM
static_assert(sizeof nature_names / sizeof nature_names[0] == exp_nature_count);

const char* exp_nature_name(exp_nature nat) { return nature_names[nat]; }

// ---- Tree arena ---------------------------------------------------------------------

namespace {

// Memory comes in large blocks: addresses never move and allocation is a
// bump. Large mappings save most page faults on files of millions of nodes.
// A request larger than a block gets a mapping of its own.
class tree_arena {
 public:
  void* allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(end_ - next_) < bytes) next_block(bytes);
    void* p = next_;
    next_ += bytes;
    return p;
  }

  // Unmaps every block but the first, which the next user starts again.
  void release() {
    for (std::size_t i = 1; i < blocks_.size(); i++) munmap(blocks_[i].memory, blocks_[i].bytes);
    if (!blocks_.empty()) blocks_.resize(1);
    next_ = blocks_.empty() ? nullptr : static_cast<char*>(blocks_[0].memory);
    end_ = blocks_.empty() ? nullptr : next_ + blocks_[0].bytes;
  }

 private:
  static constexpr std::size_t block_bytes = std::size_t{32} << 20;
  struct block {
    void* memory;
    std::size_t bytes;
  };
  std::vector<block> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;

  void next_block(std::size_t at_least) {
    std::size_t bytes = std::max(block_bytes, (at_least + 4095) & ~std::size_t{4095});
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    madvise(memory, bytes, MADV_HUGEPAGE);
    blocks_.push_back({memory, bytes});
    next_ = static_cast<char*>(memory);
    end_ = next_ + bytes;
  }
};

tree_arena& arena() {
  static tree_arena* a = new tree_arena();
  return *a;
}

}  // namespace

void release_tree() {
  arena().release();
  names().clear();
}

// ---- Expression nodes -----------------------------------------------------------------

// The one writer of nodes.
struct node_maker {
  // A node of `nat` over `ops`, payload zero, with room for one field name
  // per operand when `with_fields`.
  static val_exp* make(exp_nature nat, exp_span ops, bool with_fields = false) {
    const std::size_t payload = has_payload(nat) ? sizeof(val_exp::payload_t) : 0;
    std::size_t bytes = sizeof(val_exp) + payload + ops.size() * sizeof(val_exp*) +
                        (with_fields ? ops.size() * sizeof(ident) : 0);
    char* memory = static_cast<char*>(arena().allocate(bytes));
    auto* e = new (memory) val_exp;
    e->nat = nat;
    e->nops = static_cast<uint32_t>(ops.size());
    if (payload) new (memory + sizeof(val_exp)) val_exp::payload_t{.ival = 0};
    if (!ops.empty())
      std::memcpy(memory + sizeof(val_exp) + payload, ops.data(), ops.size() * sizeof(val_exp*));
    return e;
  }
  static val_exp::payload_t& payload(val_exp* e) {
    return *reinterpret_cast<val_exp::payload_t*>(e + 1);
  }
  static void name(val_exp* e, ident name, place at) { payload(e).named = {name.id(), at}; }
  static void ival(val_exp* e, int64_t n) { payload(e).ival = n; }
  static void rval(val_exp* e, double x) { payload(e).rval = x; }
  static void payload_of(val_exp* e, const val_exp* from) {
    if (has_payload(e->nat)) payload(e) = from->payload();
  }
  static ident* fields(val_exp* e) {
    return const_cast<ident*>(reinterpret_cast<const ident*>(e->operands() + e->nops));
  }
};

val_exp* make_val_exp(exp_nature nat, exp_span ops) { return node_maker::make(nat, ops); }

val_exp* make_val_exp(exp_nature nat, std::initializer_list<val_exp*> ops) {
  return node_maker::make(nat, exp_span(ops.begin(), ops.size()));
}

val_exp* make_named_exp(exp_nature nat, ident name, exp_span ops, place at) {
  val_exp* e = node_maker::make(nat, ops);
  node_maker::name(e, name, at);
  return e;
}

val_exp* make_named_exp(exp_nature nat, ident name, std::initializer_list<val_exp*> ops, place at) {
  return make_named_exp(nat, name, exp_span(ops.begin(), ops.size()), at);
}

val_exp* make_struct_exp(ident type, std::span<const ident> fields, exp_span values, place at) {
  val_exp* e = node_maker::make(STRUCT_n, values, true);
  node_maker::name(e, type, at);
  std::copy(fields.begin(), fields.end(), node_maker::fields(e));
  return e;
}

val_exp* make_proj(val_exp* of, int64_t position) {
  val_exp* e = node_maker::make(PROJ_n, exp_span(&of, 1));
  node_maker::ival(e, position);
  return e;
}

val_exp* make_ival(int64_t n) {
  val_exp* e = node_maker::make(IVAL_n, {});
  node_maker::ival(e, n);
  return e;
}

val_exp* make_rval(double x) {
  val_exp* e = node_maker::make(RVAL_n, {});
  node_maker::rval(e, x);
  return e;
}

val_exp* rebuild_exp(const val_exp* e, exp_span ops) {
  if (e->nat == STRUCT_n) return make_struct_exp(e->name(), e->fields(), ops, e->at());
  val_exp* n = node_maker::make(e->nat, ops);
  node_maker::payload_of(n, e);
  return n;
}

val_exp* int_exp(int64_t n) { return make_named_exp(ICONST_n, ecint_of_int(n)); }

val_exp* ident_exp(ident x) { return make_named_exp(IDENT_n, x); }

val_exp* make_lasting_leaf(exp_nature nat) {
  auto* e = new val_exp;
  e->nat = nat;
  return e;
}

// ---- Left-hand sides --------------------------------------------------------------------

left_list make_lefts(std::span<const left> lefts) {
  auto* copy = static_cast<left*>(arena().allocate(lefts.size() * sizeof(left)));
  std::uninitialized_copy(lefts.begin(), lefts.end(), copy);
  return {copy, lefts.size()};
}

left_list single_left(ident x, place at) {
  left l;
  l.id = x;
  l.at = at;
  return make_lefts({&l, 1});
}

const left* make_left_base(const left& l) { return make_lefts({&l, 1}).data(); }

val_exp* const* make_left_exps(std::initializer_list<val_exp*> exps) {
  auto* copy = static_cast<val_exp**>(arena().allocate(exps.size() * sizeof(val_exp*)));
  std::copy(exps.begin(), exps.end(), copy);
  return copy;
}

// ---- Definition table -----------------------------------------------------------

static void treat_equation(def_table& table, const equation& eq) {
  if (eq.lefts.size() == 1 && eq.lefts[0].kind == LeftId) {
    table[eq.lefts[0].id] = eq.rhs;
    return;
  }
  int64_t position = 0;
  for (const left& l : eq.lefts) {
    if (l.kind != LeftId)
      throw Errors::Internal_error("make_def_table::treat_equation", "not implemented");
    table[l.id] = make_proj(eq.rhs, position++);
  }
}

def_table make_def_table(const node_info& node) {
  def_table table;
  table.reserve(std::max<std::size_t>(50, node.equations.size()));
  for (const equation& eq : node.equations) treat_equation(table, eq);
  return table;
}

}  // namespace XecAst
