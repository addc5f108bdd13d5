// ec reader: a hand-written character lexer and an LALR(1) parser (ec.y)
// whose actions fill a Net directly, in source order. Declarations call the
// Net operations; equations attach expressions to declared variables. Only
// syntax and the declaration of referenced names are checked here; types and
// clocks come later (net_types.cc). One parse at a time.
#pragma once

#include <cstddef>

#include "network/net.h"
#include "support/intlist.h"
#include "support/symbols.h"

// Reads the ec file at path into net: 0 for a valid program, 1 on a syntax
// error (or an unopenable file), 2 when the parser's stack is exhausted.
int EcParse(Net* net, SymbolTable* symbols, const char* path);

// Prints the token stream of the file at path on standard output.
void EcLexTest(SymbolTable* symbols, const char* path);

// The parser's error report: "<msg>     - at line <n>" on standard output.
void ec_error(const char* msg);
int ec_lex();

// Conversions, declaring "int2real" / "real2int" at their first use in a
// network.
Exp* I2RExp(Exp* e);
Exp* R2IExp(Exp* e);

// Declarations made by the parser's actions.
void AddInputs(IntList* names, int type, int clock);
void AddOutputs(IntList* names, int type, int clock);
void AddLocals(IntList* names, int type, int clock);
void AddUserConsts(IntList* names, int type, int clock);
void AddUserFunction(int name, int unsafe, IntList* in_params, IntList* out_params);

// Helpers of the parser's actions (ec.cc).
namespace ec_reader {
int sym(const char* text);
Exp* reference_of(int sym);
Exp* constant(int mode, const char* text);  // 0 bool, 1 int, 2 real
Exp* call(int f, Exp* arg);
void set_node_name(int name);
void define(int var, Exp* e);
void define_tuple(IntList* vars, Exp* e);
void assertion(Exp* e);
void add_type(int name, IntList* values);
void extern_node(int name, IntList* in_params, IntList* out_params);
IntList* single(int v);
IntList* pair(int a, int b);
IntList* join(IntList* a, IntList* b);
IntList* finish(IntList* reversed);
IntList* push(IntList* list, int v);
int base_clock();
void* stack_alloc(size_t size);
void stack_free(void* p);
}  // namespace ec_reader
