// XecAst: numeric constants, the expression pool, the lexeme store and the
// definition table of a node.
#include "XecAst.h"

#include <sys/mman.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "Errors.h"

namespace XecAst {

// ---- Numeric constants ------------------------------------------------------

// Integers are read in the range of a 63-bit two's complement integer, so that
// a literal is accepted or refused the same way whatever the host word size.
static constexpr int64_t max_ecint = (int64_t{1} << 62) - 1;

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

// ---- Expression kinds and pool -------------------------------------------------

#define XEC_NAME_ITEM(name) #name,
static const char* const nature_names[] = {XEC_EXP_NATURES(XEC_NAME_ITEM)};
#undef XEC_NAME_ITEM
static_assert(sizeof nature_names / sizeof nature_names[0] == exp_nature_count);

const char* exp_nature_name(exp_nature nat) { return nature_names[nat]; }

namespace {
// Nodes live in large chunks: addresses never move and allocation is a bump.
// Chunks are mapped with transparent huge pages where the system offers
// them, which saves most page faults on files of millions of nodes.
constexpr std::size_t chunk_bytes = std::size_t{32} << 20;
constexpr std::size_t chunk_size = chunk_bytes / sizeof(val_exp);
std::vector<val_exp*> chunks;
std::size_t used_in_last = chunk_size;

val_exp* new_chunk() {
  void* memory =
      mmap(nullptr, chunk_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  madvise(memory, chunk_bytes, MADV_HUGEPAGE);
  return static_cast<val_exp*>(memory);
}

val_exp* new_node() {
  if (used_in_last == chunk_size) {
    chunks.push_back(new_chunk());
    used_in_last = 0;
  }
  return new (&chunks.back()[used_in_last++]) val_exp;
}
}  // namespace

val_exp* make_val_exp(exp_nature nat, std::vector<val_exp*> ops) {
  val_exp* e = new_node();
  e->nat = nat;
  e->ops = std::move(ops);
  return e;
}

val_exp* make_named_exp(exp_nature nat, ident name, std::vector<val_exp*> ops) {
  val_exp* e = make_val_exp(nat, std::move(ops));
  e->name = std::move(name);
  return e;
}

val_exp* int_exp(int64_t n) { return make_named_exp(ICONST_n, ecint_of_int(n)); }

val_exp* ident_exp(const ident& x) { return make_named_exp(IDENT_n, x); }

void release_val_exps() {
  for (std::size_t c = 0; c < chunks.size(); c++) {
    std::size_t count = c + 1 == chunks.size() ? used_in_last : chunk_size;
    for (std::size_t i = 0; i < count; i++) chunks[c][i].~val_exp();
    if (c > 0) munmap(chunks[c], chunk_bytes);
  }
  // The first chunk stays mapped for the next user.
  if (!chunks.empty()) chunks.resize(1);
  used_in_last = chunks.empty() ? chunk_size : 0;
}

// ---- Lexeme store -------------------------------------------------------------

void lexeme_store::add(const std::string* key, const Lexeme::lexeme& lex) {
  entries_.push_back({key, lex.line, lex.cstart, lex.cend});
}

Lexeme::lexeme lexeme_store::find(const std::string* key) const {
  for (; indexed_ < entries_.size(); indexed_++) index_[entries_[indexed_].key] = indexed_;
  auto it = index_.find(key);
  if (it == index_.end()) return Lexeme::dummy();
  const entry& e = entries_[it->second];
  return {*key, e.line, e.cstart, e.cend};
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
    val_exp* proj = make_val_exp(PROJ_n, {eq.rhs});
    proj->ival = position++;
    table[l.id] = proj;
  }
}

def_table make_def_table(const node_info& node) {
  def_table table;
  table.reserve(50);
  for (const equation& eq : node.equations) treat_equation(table, eq);
  return table;
}

}  // namespace XecAst
