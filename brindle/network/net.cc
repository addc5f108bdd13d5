// Network data model: expressions and their annotations, types, declarations
// of variables, constants and functions. See net.h.
#include "network/net.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/errors.h"

// Both this table and the ExpNature enum expand EXP_NATURES, so entry n describes nature n however
// the list is edited. The braces put op before name to match the field order of ExpNatureKey.
const ExpNatureKey ExpNatureKeys[NB_NATURES] = {
#define X(name, op) {op, #name},
    EXP_NATURES(X)
#undef X
};

// Indexed by IdentMode, so the strings must stay in the enum's order; nothing ties the two
// together at compile time.
const char* const IdentModeNames[] = {"INPUT_m",     "OUTPUT_m",     "LOCAL_m",
                                      "USR_CONST_m", "ASSERT_m",     "BOOL_CONST_m",
                                      "INT_CONST_m", "REAL_CONST_m", "ENUM_CONST_m"};

const char* nodekey(int n) { return n >= 0 && n < NB_NATURES ? ExpNatureKeys[n].name : "?"; }
const char* opkey(int n) { return n >= 0 && n < NB_NATURES ? ExpNatureKeys[n].op : "?"; }

bool is_commutative(int n) {
  return n == AND_n || n == OR_n || n == XOR_n || n == EQUAL_n || n == NEQ_n || n == PLUS_n ||
         n == TIMES_n;
}

static int last_key = 0;

int take_a_key() { return ++last_key; }

void reset_keys() { last_key = 0; }

// ---------------------------------------------------------------- pool

void net_pool_release() { release_thread_pool(); }

// ---------------------------------------------------------------- Exp

static_assert(sizeof(Exp) == 64, "an expression node is one cache line");

// The constructors with operands call this first, since it allocates args and resets the
// coefficient slot. Setting icoefs to null also clears rcoefs, which shares its storage, so the
// linear constructors must install their coefficients afterwards. A count of zero leaves args
// null.
void Exp::clear(ExpNature n, int count) {
  type = nullptr;
  clock = -1;
  mark = 0;
  infos = nullptr;
  class_id = 0;
  ident = 0;
  nature = n;
  nb_args = count;
  args = count > 0 ? net_array<Exp*>(count) : nullptr;
  index = 0;
  icoefs = nullptr;
  iconst = 0;
}

Exp::Exp(ExpNature n, Exp* a) {
  clear(n, 1);
  args[0] = a;
}

Exp::Exp(ExpNature n, Exp* a, int k) {
  clear(n, 1);
  args[0] = a;
  index = k;
}

Exp::Exp(ExpNature n, Exp* a, Exp* b) {
  clear(n, 2);
  args[0] = a;
  args[1] = b;
}

Exp::Exp(ExpNature n, Exp* a, Exp* b, Exp* c) {
  clear(n, 3);
  args[0] = a;
  args[1] = b;
  args[2] = c;
}

// Relies on the head cell's count being exact: with a count that is too small, the operands past
// it are dropped. After lists are joined, ExpList::uplast restores it.
Exp::Exp(ExpNature n, ExpList* list) {
  clear(n, list ? list->count : 0);
  int i = 0;
  for (ExpList* l = list; l && i < nb_args; l = l->next) args[i++] = l->exp;
}

Exp::Exp(ExpNature n, int count, Exp** operands) {
  clear(n, count);
  for (int i = 0; i < count; i++) args[i] = operands[i];
}

Exp::Exp(ExpNature n, int count, Exp** operands, Fract* coefs, Fract k) {
  clear(n, count);
  // One slot more than there are operands: with count 2, the coefficients go to slots 0 and 1 and
  // k to slot 2, where rconst() reads it. The pool returns raw memory, hence the placement new for
  // each Fract.
  rcoefs = net_array<Fract>(count + 1);
  for (int i = 0; i < count; i++) {
    args[i] = operands[i];
    new (&rcoefs[i]) Fract(coefs[i]);
  }
  new (&rcoefs[count]) Fract(k);
}

Exp::Exp(ExpNature n, int count, Exp** operands, int* coefs, int k) {
  clear(n, count);
  // Unlike the Fract form, the constant has its own field, so count slots are enough.
  icoefs = net_array<int>(count);
  for (int i = 0; i < count; i++) {
    args[i] = operands[i];
    icoefs[i] = coefs[i];
  }
  iconst = k;
}

Exp::Exp(ExpNature n, int id, EcType* t, int c) {
  clear(n, 0);
  ident = id;
  type = t;
  clock = c;
}

Exp::Exp(ExpNature n, int id, EcType* t) : Exp(n, id, t, -1) {}

void Exp::put_info(int key, void* v) {
  // Walks the links rather than the cells, so insertion at the head, middle or end is the same
  // assignment. Adding key 4 to keys 5, 3 stops at the link to 3 and gives 5, 4, 3. An existing
  // key has its value replaced, so a key occurs at most once.
  ExpInfo** at = &infos;
  while (*at && (*at)->key > key) at = &(*at)->next;
  if (*at && (*at)->key == key)
    (*at)->value = v;
  else
    *at = new ExpInfo{key, v, *at};
}

void Exp::put_int_info(int key, int v) {
  put_info(key, reinterpret_cast<void*>(static_cast<intptr_t>(v)));
}

void* Exp::get_ptr_info(int key) const {
  // Decreasing key order lets the search stop at the first smaller key; put_info must keep that
  // order or annotations would be missed.
  for (ExpInfo* i = infos; i && i->key >= key; i = i->next)
    if (i->key == key) return i->value;
  return nullptr;
}

// A missing annotation reads as 0, the same as a stored 0; a caller that must tell them apart
// needs non-zero values.
int Exp::get_int_info(int key) const {
  return static_cast<int>(reinterpret_cast<intptr_t>(get_ptr_info(key)));
}

// ---------------------------------------------------------------- ExpList

ExpList* ExpList::append(Exp* e) {
  // Only the cell it is called on gets its count and last updated, so this must be the head of the
  // list.
  ExpList* cell = new ExpList(e);
  last->next = cell;
  last = cell;
  count++;
  return this;
}

void ExpList::uplast() {
  for (ExpList* c = this; c; c = c->next) {
    // Each cell's count covers the cells from itself up to its last. If last has a successor,
    // another run was joined there, and its count and last are absorbed: a head counting 2 joined
    // to one counting 3 ends with 5 and the second run's last.
    while (c->last->next) {
      ExpList* further = c->last->next;
      c->count += further->count;
      c->last = further->last;
    }
  }
}

// ---------------------------------------------------------------- types

int EcType::member(int k) const {
  if (!members || k < 1) return 0;
  int sym = 0;
  return members->extract(k - 1, &sym) == 0 ? sym : 0;
}

EcType* Net::new_type() {
  EcType* t = new EcType{};
  t->next = types;
  types = t;
  return t;
}

// Finds or creates, so one name gives the same EcType pointer throughout the network.
EcType* Net::define_type(int name) {
  for (EcType* t = types; t; t = t->next)
    if (!t->is_tuple && t->name == name) return t;
  EcType* t = new_type();
  t->name = name;
  return t;
}

static bool same_members(IntList* a, const int* names, int n) {
  if (!a || a->length != n) return false;
  for (int i = 0; i < n && a; i++, a = a->next)
    if (a->value != names[i]) return false;
  return true;
}

EcType* Net::define_type(int* names, int n) {
  // A single name denotes that type itself, never a tuple of one member. The IntList form follows
  // the same rule.
  if (n == 1) return define_type(names[0]);
  for (EcType* t = types; t; t = t->next)
    if (t->is_tuple && same_members(t->members, names, n)) return t;
  EcType* t = new_type();
  t->is_tuple = 1;
  t->members = n > 0 ? new IntList(names, n) : nullptr;
  return t;
}

// When no equal tuple exists, the new type keeps the names list itself as its members, so the
// caller must not alter it afterwards. The array form builds its own list instead.
EcType* Net::define_type(IntList* names) {
  if (names && names->length == 1) return define_type(names->value);
  int n = names ? names->length : 0;
  int* array = new int[n > 0 ? n : 1];
  int i = 0;
  for (IntList* l = names; l && i < n; l = l->next) array[i++] = l->value;
  for (EcType* t = types; t; t = t->next)
    if (t->is_tuple && same_members(t->members, array, n)) {
      delete[] array;
      return t;
    }
  delete[] array;
  EcType* t = new_type();
  t->is_tuple = 1;
  t->members = names;
  return t;
}

void Net::add_usr_type(int name) {
  append(&usr_types, name);
  define_type(name)->number = ++nb_types;
}

void Net::add_usr_type(int name, IntList* values) {
  add_usr_type(name);
  EcType* t = define_type(name);
  int n = values ? values->length : 0;
  t->nb_values = n;
  t->values = net_array<IdentInfo*>(n);
  // Indices run downwards along the list: of three values, the first cell gets index 2 and the
  // last gets 0. The ranks among all constants still follow list order.
  int k = n - 1;
  for (IntList* v = values; v && k >= 0; v = v->next, k--)
    add_enum_const(v->value, t, base_clock, k);
}

// ---------------------------------------------------------------- declarations

void append_fast(IntList*& head, IntList*& tail, int v) {
  IntList* cell = new IntList(&v, 1);
  if (!head) {
    head = tail = cell;
    return;
  }
  // Covers a list whose tail was not recorded: the last cell is found once by walking, and later
  // appends are constant time again.
  if (!tail) {
    tail = head;
    while (tail->next) tail = tail->next;
  }
  tail->next = cell;
  tail = cell;
  head->length++;
}

// The key is the address of the head field, which works for the Net's own lists and for each
// type's consts alike. The first use of a list creates a null tail, which append_fast fills in.
void Net::append(IntList** list, int v) { append_fast(*list, tails[list], v); }

static void fix_list(IntList* l) {
  int n = 0;
  for (IntList* c = l; c; c = c->next) n++;
  // Each cell gets the number of cells from itself to the end, so a list of three reads 3, 2, 1.
  for (IntList* c = l; c; c = c->next) c->length = n--;
}

void Net::fix_lists() {
  for (IntList* l :
       {inputs, outputs, locals, assertions, constants, functions, procedures, usr_types})
    fix_list(l);
  for (EcType* t = types; t; t = t->next) fix_list(t->consts);
}

// Variables, constants and functions share one slot per symbol, so is_func must be tested before
// the downcast.
IdentInfo* Net::get_ident_info(int sym) const {
  if (sym <= 0 || !infos) return nullptr;
  SymbolInfo* i = *(*infos)[sym];
  return i && !i->is_func ? static_cast<IdentInfo*>(i) : nullptr;
}

FuncInfo* Net::get_func_info(int sym) const {
  if (sym <= 0 || !infos) return nullptr;
  SymbolInfo* i = *(*infos)[sym];
  return i && i->is_func ? static_cast<FuncInfo*>(i) : nullptr;
}

// Every name has at most one declaration.
void Net::declare(int sym, SymbolInfo* info) {
  SymbolInfo** slot = (*infos)[sym];
  if (*slot) Error("ecnet : '%s' is declared twice", symbol(sym));
  *slot = info;
}

IdentInfo::IdentInfo(IdentMode m, int id, EcType* t, int c)
    : SymbolInfo{0},
      ident(id),
      clock(c),
      type(t),
      mode(m),
      datum{0},
      definition(nullptr),
      reference(nullptr),
      position(-1) {}

FuncInfo::FuncInfo()
    : SymbolInfo{1},
      kind(0),
      unsafe(0),
      rank(0),
      in_type(nullptr),
      out_type(nullptr),
      in_params(nullptr),
      out_params(nullptr) {}

IdentInfo* Net::new_const(IdentMode mode, int sym, EcType* t, int clock) {
  IdentInfo* info = new IdentInfo(mode, sym, t, clock);
  Exp* leaf = new Exp(CONST_n, sym, t, clock);
  // The same leaf is definition and reference, so a constant stands for itself and every use of
  // its name shares one node.
  info->definition = info->reference = leaf;
  declare(sym, info);
  return info;
}

void Net::add_enum_const(int sym, EcType* t, int clock, int k) {
  IdentInfo* info = new_const(ENUM_CONST_m, sym, t, clock);
  info->position = k;
  // The rank counts enumeration and user constants together, whereas position is the index within
  // the type. The two differ as soon as another constant was declared earlier.
  info->datum.i = nb_consts;
  if (t->values && k >= 0 && k < t->nb_values) t->values[k] = info;
  append(&constants, sym);
  nb_consts++;
}

void Net::add_usr_const(int sym, EcType* t, int clock) {
  IdentInfo* info = new_const(USR_CONST_m, sym, t, clock);
  info->datum.i = nb_consts;
  append(&constants, sym);
  append(&t->consts, sym);
  nb_consts++;
}

Exp* Net::get_bool_const(int sym) {
  if (IdentInfo* info = get_ident_info(sym)) return info->reference;
  return new_const(BOOL_CONST_m, sym, bool_type, base_clock)->reference;
}

Exp* Net::get_int_const(int sym) {
  // Constants are keyed by spelling: a literal met again returns its first leaf, while 7 and 07
  // get separate leaves, both of value 7.
  if (IdentInfo* info = get_ident_info(sym)) return info->reference;
  IdentInfo* info = new_const(INT_CONST_m, sym, int_type, base_clock);
  int v = 0;
  sscanf(symbol(sym), "%d", &v);
  info->datum.i = v;
  return info->reference;
}

Exp* Net::get_real_const(int sym) {
  if (IdentInfo* info = get_ident_info(sym)) return info->reference;
  IdentInfo* info = new_const(REAL_CONST_m, sym, real_type, base_clock);
  float v = 0;
  sscanf(symbol(sym), "%f", &v);
  // Zeroes the whole union first, since the float may be narrower than intptr_t.
  info->datum.i = 0;
  info->datum.f = v;
  return info->reference;
}

void Net::add_usr_func(int sym, int unsafe, EcType* in, EcType* out, IntList* in_params,
                       IntList* out_params) {
  FuncInfo* f = new FuncInfo;
  f->unsafe = unsafe;
  f->in_type = in;
  f->out_type = out;
  f->in_params = in_params;
  f->out_params = out_params;
  declare(sym, f);
  // The result type alone decides the list: a tuple makes a procedure, whatever unsafe says.
  // Functions and procedures are ranked separately, each from 0.
  if (out && out->is_tuple) {
    f->kind = 1;
    f->rank = nb_procedures++;
    append(&procedures, sym);
  } else {
    f->rank = nb_functions++;
    append(&functions, sym);
  }
}

// Goes among the procedures even when out is not a tuple, which add_usr_func would not do.
void Net::add_usr_unsafe_proc(int sym, EcType* in, EcType* out, IntList* in_params,
                              IntList* out_params) {
  FuncInfo* f = new FuncInfo;
  f->kind = 1;
  f->unsafe = 1;
  f->rank = nb_procedures++;
  f->in_type = in;
  f->out_type = out;
  f->in_params = in_params;
  f->out_params = out_params;
  declare(sym, f);
  append(&procedures, sym);
}

IdentInfo* Net::new_var(IdentMode mode, int sym, EcType* t, int clock, ExpNature leaf) {
  IdentInfo* info = new IdentInfo(mode, sym, t, clock);
  // The definition stays null here; defined_var takes a null definition to mean that the variable
  // has no equation yet.
  info->reference = new Exp(leaf, sym, t, clock);
  declare(sym, info);
  return info;
}

void Net::add_input(int sym, EcType* t, int clock) {
  IdentInfo* info = new_var(INPUT_m, sym, t, clock, INPUT_n);
  // An input has no equation, so its own leaf serves as its definition.
  info->definition = info->reference;
  info->position = nb_inputs++;
  append(&inputs, sym);
}

void Net::add_output(int sym, EcType* t, int clock, int at_front) {
  IdentInfo* info = new_var(OUTPUT_m, sym, t, clock, ECREF_n);
  info->position = nb_outputs++;
  // Prepending leaves the last cell unchanged, so the recorded tail stays valid; an empty list
  // goes through append, which sets it. Position still follows declaration order: c put in front
  // of a and b gives c, a, b, but c has position 2.
  if (at_front && outputs) {
    int v = sym;
    IntList* cell = new IntList(&v, 1);
    cell->length = outputs->length + 1;
    cell->next = outputs;
    outputs = cell;
  } else {
    append(&outputs, sym);
  }
}

void Net::add_local(int sym, EcType* t, int clock) {
  IdentInfo* info = new_var(LOCAL_m, sym, t, clock, ECREF_n);
  info->position = nb_locals++;
  append(&locals, sym);
}

void Net::add_assertion(Exp* e) {
  int sym = symbols->add("__assert_%d", nb_assertions);
  int c = clock(e);
  IdentInfo* info = new IdentInfo(ASSERT_m, sym, bool_type, c);
  info->definition = e;
  declare(sym, info);
  // A leaf is shared by every use of its name or literal: it keeps its own
  // type (`assert x` of an int x must not make x a bool everywhere).
  if (!is_leaf(e->nature)) {
    e->type = bool_type;
    e->clock = c;
  }
  append(&assertions, sym);
  nb_assertions++;
}

// The left-hand side of an equation: a declared output or local without an
// equation yet.
static IdentInfo* defined_var(Net* net, int sym) {
  IdentInfo* info = net->get_ident_info(sym);
  if (!info) {
    // get_ident_info also answers null for a function, so this second lookup picks the more
    // precise message.
    if (net->get_func_info(sym)) Error("ecnet : equation for function '%s'", net->symbol(sym));
    Error("ecnet : equation for undeclared variable '%s'", net->symbol(sym));
  }
  if (info->mode != OUTPUT_m && info->mode != LOCAL_m)
    Error("ecnet : equation for '%s', which is not an output or a local", net->symbol(sym));
  if (info->definition) Error("ecnet : second equation for '%s'", net->symbol(sym));
  return info;
}

void Net::define_var(int sym, Exp* e) {
  IdentInfo* info = defined_var(this, sym);
  info->definition = e;
  e->type = info->type;
  e->clock = info->clock;
}

void Net::define_tuple(IntList* vars, Exp* e) {
  int k = 1;
  for (IntList* v = vars; v; v = v->next, k++) {
    IdentInfo* info = defined_var(this, v->value);
    // All variables share the one expression e and differ only in member number: in (a, b) = f(x),
    // a is projection 1 and b projection 2. Because each definition is set inside the loop, a name
    // repeated in vars is rejected as a second equation.
    Exp* proj = new Exp(PROJ_n, e, k);
    proj->type = info->type;
    proj->clock = info->clock;
    info->definition = proj;
    info->datum.list = vars;
  }
}

// Only the slot array is released here; the declarations and expressions it points to belong to
// the pool.
Net::~Net() { delete infos; }

void Net::NetInit(SymbolTable* t) {
  symbols = t;
  node_name = 0;
  delete infos;
  infos = new SymbolInfoArray;
  inputs = outputs = locals = assertions = constants = functions = procedures = usr_types = nullptr;
  // The recorded tails point into the previous network's lists and must go together with the
  // heads.
  tails.clear();
  nb_inputs = nb_outputs = nb_locals = nb_assertions = nb_types = nb_consts = nb_functions =
      nb_procedures = 0;
  types = nullptr;
  bool_type = define_type(t->add("bool"));
  int_type = define_type(t->add("int"));
  real_type = define_type(t->add("real"));
  // Must precede the get_bool_const calls, which put each constant on base_clock; true is thus its
  // own clock. The types come earlier still, as these constants take bool_type.
  base_clock = t->add("true");
  true_exp = get_bool_const(base_clock);
  false_exp = get_bool_const(t->add("false"));
  bottom_exp = get_bool_const(t->add("bottom"));
  nil_exp = get_bool_const(t->add("nil"));
}
