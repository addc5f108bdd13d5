// Network data model: the expression network of one ec node.
//
// A Net holds the declarations of the node (inputs, outputs, locals,
// assertions, user types, constants, functions and procedures) and, for each
// declared variable, the Exp graph that defines it. Graphs may share nodes
// and may be cyclic through `pre` and through references to variables. Every
// name is a symbol of the network's SymbolTable; per-symbol information (an
// IdentInfo for variables and constants, a FuncInfo for functions) lives in a
// SymbolInfoArray indexed by symbol. The ec reader fills a Net; typing and
// clocking (net_types.cc), normalisation, the program interface, the printers
// and the execution engine read it. Nothing is ever removed from a network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "support/fract.h"
#include "support/intlist.h"
#include "support/pool.h"
#include "support/symbols.h"

class PtyStream;
struct EcType;

// ORDER NATURES: the numbering is part of the model (tables are indexed by
// it). X(enumerator, operator text)
#define EXP_NATURES(X)                                                                             \
  X(ERROR_n, "")                                                                                   \
  X(CONST_n, "")                                                                                   \
  X(INPUT_n, "")                                                                                   \
  X(ECREF_n, "") X(MODELREF_n, "") X(PRE_n, "pre") X(CURRENT_n, "current") X(NOT_n, "not")         \
      X(UMINUS_n, "-") X(LAST_n, "last") X(INIT_n, "init") X(ARROW_n, "->") X(WHEN_n, "when")      \
          X(AND_n, "and") X(OR_n, "or") X(XOR_n, "xor") X(IMPL_n, "=>") X(EQUAL_n, "=")            \
              X(NEQ_n, "<>") X(GTE_n, ">=") X(GT_n, ">") X(LTE_n, "<=") X(LT_n, "<")               \
                  X(DIV_n, "div") X(MOD_n, "mod") X(MINUS_n, "-") X(PLUS_n, "+") X(SLASH_n, "/")   \
                      X(TIMES_n, "*") X(POWER_n, "**") X(IF_n, "") X(TUPLE_n, "") X(NOR_n, "nor")  \
                          X(DIESE_n, "#") X(EXACTONE, "&") X(RCL_n, "") X(ICL_n, "") X(PROJ_n, "") \
                              X(CALL_n, "")

enum ExpNature {
#define X(name, op) name,
  EXP_NATURES(X)
#undef X
      NB_NATURES
};

// Operator text and name of each nature, indexed by nature.
struct ExpNatureKey {
  const char* op;
  const char* name;
};
extern const ExpNatureKey ExpNatureKeys[NB_NATURES];
const char* nodekey(int nature);  // "PLUS_n"; "?" outside the table
const char* opkey(int nature);    // "+"

// Nature classes.
inline bool is_leaf(int n) { return n >= CONST_n && n <= MODELREF_n; }
inline bool is_unary(int n) { return n >= PRE_n && n <= INIT_n; }
inline bool is_binary(int n) { return n >= ARROW_n && n <= POWER_n; }
inline bool is_nary(int n) { return n >= TUPLE_n && n <= EXACTONE; }
bool is_commutative(int nature);  // AND OR XOR EQUAL NEQ PLUS TIMES

// Zero-filled memory for the parts of a network (nodes, their operand arrays,
// annotations, lists, types, declarations), bumped from the current pool
// (support/pool.h): a network is never freed piecemeal, so its parts need no
// allocator headers and sit densely in memory. The loader owns the pool of a
// loaded program and gives it back with the program.
inline void* net_alloc(size_t bytes) { return pool_alloc(bytes); }
template <typename T>
T* net_array(int n) {
  return static_cast<T*>(net_alloc(sizeof(T) * (n > 0 ? n : 1)));
}
// Frees every chunk of this thread's own pool (the one used outside any
// PoolScope): only when no network built that way is used any more.
void net_pool_release();

// Class-level allocation of a network part from the current pool.
#define NET_POOLED                                               \
  static void* operator new(size_t n) { return net_alloc(n); }   \
  static void* operator new[](size_t n) { return net_alloc(n); } \
  static void operator delete(void*) {}                          \
  static void operator delete[](void*) {}

// Process-wide annotation keys: 1, 2, 3, ... on successive calls.
int take_a_key();
// Part of the process reset (programs/process_state.h): keys count from 1
// again, so no expression made before may be used after.
void reset_keys();

// One annotation of an expression; lists are kept in decreasing key order.
struct ExpInfo {
  int key;
  void* value;
  ExpInfo* next;

  NET_POOLED
};

struct ExpList;

// Marks a type computation in progress in Exp::type.
#define EXP_TYPE_BUSY (reinterpret_cast<EcType*>(~static_cast<uintptr_t>(0)))
// Marks in Exp::clock an expression made only of constants, whose clock is
// that of where it is used (Net::clock_constants).
#define EXP_CLOCK_FREE (-2)

// 64 bytes: the coefficients of the two linear natures share one slot, and
// the constant of RCL_n follows its coefficients.
class Exp {
 public:
  EcType* type;    // cached type; null until computed, EXP_TYPE_BUSY while computing
  ExpInfo* infos;  // annotations, decreasing keys
  Exp** args;
  union {
    int* icoefs;    // ICL_n only: nb_args coefficients
    Fract* rcoefs;  // RCL_n only: nb_args coefficients, then the constant (rconst)
  };
  int clock;     // symbol of the clock; -1 until computed, EXP_CLOCK_FREE (see above)
  int mark;      // visit mark of the control analysis
  int class_id;  // equivalence class of normalised nodes, else 0
  int ident;     // naming symbol (leaves), 0 when unnamed
  ExpNature nature;
  int nb_args;
  int index;   // PROJ_n member number (from 1), CALL_n function symbol
  int iconst;  // ICL_n only

  // The constant term of RCL_n; 0/1 for any other nature.
  Fract rconst() const { return nature == RCL_n ? rcoefs[nb_args] : Fract(0); }

  Exp(ExpNature n, Exp* a);
  Exp(ExpNature n, Exp* a, int index);
  Exp(ExpNature n, Exp* a, Exp* b);
  Exp(ExpNature n, Exp* a, Exp* b, Exp* c);
  Exp(ExpNature n, ExpList* list);
  Exp(ExpNature n, int count, Exp** operands);
  Exp(ExpNature n, int count, Exp** operands, Fract* coefs, Fract k);
  Exp(ExpNature n, int count, Exp** operands, int* coefs, int k);
  Exp(ExpNature n, int ident, EcType* type, int clock);
  Exp(ExpNature n, int ident, EcType* type);
  Exp(const Exp&) = default;
  Exp& operator=(const Exp&) = default;
  NET_POOLED

  void put_info(int key, void* v);
  void put_int_info(int key, int v);
  void* get_ptr_info(int key) const;
  int get_int_info(int key) const;

 private:
  void clear(ExpNature n, int count);
};

// The reader's expression list. The first cell's `count` is the number of
// cells and `last` the last cell, so appending costs a constant time.
struct ExpList {
  int count;
  ExpList* last;
  Exp* exp;
  ExpList* next;

  explicit ExpList(Exp* e) : count(1), last(this), exp(e), next(nullptr) {}
  NET_POOLED
  // Appends e after the last cell; returns this list.
  ExpList* append(Exp* e);
  // Refreshes count and last along the chain of last pointers after joins.
  void uplast();
};

struct IdentInfo;

// One type. Named types are identified by their name symbol, tuple types by
// the list of their members' name symbols.
struct EcType {
  int number;          // user type number (from 1) for declared types, else 0
  IntList* consts;     // user constants of this type, declaration order
  int nb_values;       // enumeration values
  IdentInfo** values;  // by enumeration index
  int is_tuple;
  int name;          // named types: the name symbol
  IntList* members;  // tuple types: member type names, in order
  EcType* next;

  NET_POOLED
  int nb_members() const { return members ? members->length : 0; }
  // Name symbol of member k (from 1); 0 when there is no such member.
  int member(int k) const;
};

enum IdentMode {
  INPUT_m,
  OUTPUT_m,
  LOCAL_m,
  USR_CONST_m,
  ASSERT_m,
  BOOL_CONST_m,
  INT_CONST_m,
  REAL_CONST_m,
  ENUM_CONST_m,
};
extern const char* const IdentModeNames[];

// What a SymbolInfoArray slot holds: an IdentInfo or a FuncInfo.
struct SymbolInfo {
  int is_func;
};

struct IdentInfo : SymbolInfo {
  int ident;
  int clock;  // declared clock symbol
  EcType* type;
  IdentMode mode;
  // USR_CONST_m / ENUM_CONST_m: rank among constants (i); INT_CONST_m: value
  // (i); REAL_CONST_m: value (f); tuple-defined outputs and locals: the
  // variables of the equation (list).
  union Datum {
    intptr_t i;
    float f;
    IntList* list;
  } datum;
  Exp* definition;
  Exp* reference;
  int position;  // 0-based rank among its kind, enumeration index; -1 if none

  IdentInfo(IdentMode mode, int ident, EcType* type, int clock);
  NET_POOLED
};

struct FuncInfo : SymbolInfo {
  int kind;  // 0: one result; 1: tuple result or unsafe procedure
  int unsafe;
  int rank;
  EcType* in_type;
  EcType* out_type;
  IntList* in_params;  // name1, type1, name2, type2, ...
  IntList* out_params;

  FuncInfo();
  NET_POOLED
};

// Per-symbol information slots, chunks of 200, zero-filled.
class SymbolInfoArray : public ChunkArray<SymbolInfo*> {
 public:
  enum { CHUNK_SIZE = 200 };
  SymbolInfoArray() : ChunkArray<SymbolInfo*>(CHUNK_SIZE) {}
  int size() const { return count(); }
};

class Net {
 public:
  EcType* bool_type = nullptr;
  EcType* int_type = nullptr;
  EcType* real_type = nullptr;
  int base_clock = 0;
  Exp* true_exp = nullptr;
  Exp* false_exp = nullptr;
  Exp* bottom_exp = nullptr;
  Exp* nil_exp = nullptr;
  SymbolTable* symbols = nullptr;  // not owned
  int node_name = 0;
  SymbolInfoArray* infos = nullptr;
  IntList* inputs = nullptr;
  IntList* outputs = nullptr;
  IntList* locals = nullptr;
  IntList* assertions = nullptr;
  IntList* constants = nullptr;
  IntList* functions = nullptr;
  IntList* procedures = nullptr;
  IntList* usr_types = nullptr;
  int nb_inputs = 0;
  int nb_outputs = 0;
  int nb_locals = 0;
  int nb_assertions = 0;
  int nb_types = 0;
  int nb_consts = 0;
  int nb_functions = 0;
  int nb_procedures = 0;
  EcType* types = nullptr;

  Net() = default;
  ~Net();
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;

  // Empties the network and enters symbols 1 to 7 of a fresh table: bool,
  // int, real, true (the base clock), false, bottom, nil.
  void NetInit(SymbolTable* t);

  IdentInfo* get_ident_info(int sym) const;  // null when none (or a function)
  FuncInfo* get_func_info(int sym) const;    // null when none (or a variable)
  const char* symbol(int sym) const { return symbols->symbol(sym); }

  EcType* define_type(int name);
  EcType* define_type(IntList* names);
  EcType* define_type(int* names, int n);
  void add_usr_type(int name);
  void add_usr_type(int name, IntList* values);

  void add_enum_const(int sym, EcType* t, int clock, int k);
  void add_usr_const(int sym, EcType* t, int clock);
  Exp* get_bool_const(int sym);
  Exp* get_int_const(int sym);
  Exp* get_real_const(int sym);

  void add_usr_func(int sym, int unsafe, EcType* in, EcType* out, IntList* in_params,
                    IntList* out_params);
  void add_usr_unsafe_proc(int sym, EcType* in, EcType* out, IntList* in_params,
                           IntList* out_params);

  void add_input(int sym, EcType* t, int clock);
  void add_output(int sym, EcType* t, int clock, int at_front);
  void add_local(int sym, EcType* t, int clock);
  void add_assertion(Exp* e);
  // Records e as the definition of the single variable sym (an output or a
  // local without equation yet), with the variable's type and clock.
  void define_var(int sym, Exp* e);
  void define_tuple(IntList* vars, Exp* e);

  // Makes the `length` of every cell of the declaration lists (and of each
  // type's `consts`) exact. Appends keep only the head's length up to date
  // (constant time); the reader calls this at the end of a parse.
  void fix_lists();

  // Types and clocks, computed on demand and cached (net_types.cc). An
  // operator's clock is that of its first operand that is not a constant;
  // one made only of constants is on the base clock until clock_constants.
  EcType* type(Exp* e);
  int clock(Exp* e);
  // Gives every expression made only of constants below an equation or an
  // assertion the clock of where it is used (the sampled flow of a `when`:
  // the clock on which the `when`'s clock runs), copying one used on two
  // clocks. Needs every equation in place.
  void clock_constants();

 private:
  // Last cell of each declaration list, keyed by the list's head field.
  std::map<IntList**, IntList*> tails;
  void append(IntList** list, int v);

  void declare(int sym, SymbolInfo* info);
  IdentInfo* new_const(IdentMode mode, int sym, EcType* t, int clock);
  IdentInfo* new_var(IdentMode mode, int sym, EcType* t, int clock, ExpNature leaf);
  EcType* new_type();
};

// Appends v to the list whose last cell is tail, in constant time: only the
// head's length is updated (see Net::fix_lists).
void append_fast(IntList*& head, IntList*& tail, int v);
