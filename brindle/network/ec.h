// ec reader: a hand-written character lexer and an LALR(1) parser (ec.y)
// whose actions fill a Net directly, in source order. Declarations call the
// Net operations; equations attach expressions to declared variables. The
// parse checks the syntax and the declaration of referenced names; a program
// read in full is then type-checked (net_check.h), which also reads an
// integer literal where a real is expected as that real.
//
// Everything one parse needs (input, look-ahead, line, lexeme buffers, the
// parser's stacks, which conversions the network declares already) is one
// EcReader that lives as long as the parse: a parse that fails half-way, by
// a syntax error or a fatal error raised as an exception, leaves nothing
// behind for the next one.
#pragma once

#include <cstddef>

#include "network/net.h"
#include "network/net_check.h"
#include "support/intlist.h"
#include "support/symbols.h"

// Reads the ec file at path into net: 0 for a valid program, 1 on a syntax
// error (or an unopenable file), 2 when the parser's stack is exhausted.
// Errors of declaration and of type are fatal (errors.h).  The reading,
// the clocks of constants (Net::clock_constants) and the type check in one.
int EcParse(Net* net, SymbolTable* symbols, const char* path);

// The reading pass alone, for a load that runs the others itself.
// Needs: a network fresh from NetInit over symbols.
// Changes: fills net (declarations, equations, assertions, lists fixed) and
// source (what the type check needs; valid as long as net and symbols).
// Answers as EcParse; declaration errors are fatal.
int EcRead(Net* net, SymbolTable* symbols, const char* path, CheckSource* source);
// The type check pass (net_check.h), unless set_type_check turned it off.
void EcCheck(Net* net, const CheckSource& source);

// Whether EcParse type-checks what it read (on by default). The test tools
// that show the reader's raw network turn it off; it is process-wide, like
// the verbosity.
void set_type_check(bool on);

// Prints the token stream of the file at path on standard output.
void EcLexTest(SymbolTable* symbols, const char* path);

// The state of one parse (ec.cc).
struct EcReader;

// Helpers of the parser's actions (ec.cc); r is the parse under way.
namespace ec_reader {
// The token at the look-ahead: its code, its text in *text (valid until two
// more tokens are read) and its line in *line; 0 at the end of the input.
int next_token(EcReader* r, const char** text, int* line);
// "<msg>     - at line <n>" on standard output.
void syntax_error(EcReader* r, const char* msg);

int sym(EcReader* r, const char* text);
int base_clock(EcReader* r);
Exp* reference_of(EcReader* r, int sym);
Exp* constant(EcReader* r, int mode, const char* text);  // 0 bool, 1 int, 2 real
Exp* call(EcReader* r, int f, Exp* arg);
// "real e" and "int e": calls of "int2real" / "real2int", declared in the
// network at their first use.
Exp* int_to_real(EcReader* r, Exp* e);
Exp* real_to_int(EcReader* r, Exp* e);

// Declarations: for each name of names, an input, output, local or constant
// of type and clock, declared at line.
void add_inputs(EcReader* r, IntList* names, int type, int clock, int line);
void add_outputs(EcReader* r, IntList* names, int type, int clock, int line);
void add_locals(EcReader* r, IntList* names, int type, int clock, int line);
void add_consts(EcReader* r, IntList* names, int type, int clock, int line);
// in_params and out_params alternate names and type names.
void add_function(EcReader* r, int name, int unsafe, IntList* in_params, IntList* out_params);
void extern_node(EcReader* r, int name, IntList* in_params, IntList* out_params);
void add_type(EcReader* r, int name, IntList* values);
void set_node_name(EcReader* r, int name);

// Equations and assertions, with the line where they start.
void define(EcReader* r, int var, Exp* e, int line);
void define_tuple(EcReader* r, IntList* vars, Exp* e, int line);
void assertion(EcReader* r, Exp* e, int line);

// Identifier lists, built in reverse (push, join) and put in order (finish).
IntList* push(IntList* list, int v);
IntList* join(IntList* a, IntList* b);
IntList* finish(IntList* reversed);

// The parser's stacks, tracked so that an exception raised in the middle of
// a parse does not lose them.
void* stack_alloc(EcReader* r, size_t size);
void stack_free(EcReader* r, void* p);
}  // namespace ec_reader
