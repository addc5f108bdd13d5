/* XecParser grammar: LALR(1), one token of lookahead.
 *
 * Precedence, loosest first: if-then-else; "->"; "=>" "=" "<>" (right);
 * "or" "xor"; "and"; comparisons (non-associative); prefix "not"; "+" "-";
 * "*" "/" "mod" "div"; "when"; prefix "-" "pre" "current" "int" "real";
 * postfix "." field. The two shift/reduce conflicts are resolved by
 * shifting, as wanted: a ";" followed by an identifier continues a constant
 * list; and "(" exp ")" is the expression itself, read by its own rule, while
 * a "," after "(" exp makes a tuple of an expression list (the same tree as
 * the one-item list would give, without its list). A "." after an expression
 * is always a field selection: "." binds tighter than any operator that can
 * end a constant item.
 *
 * kind2's language is read by a second parser made from this file: the build
 * (trellic/kind2_grammar.cmake) puts the block of precedence lines marked
 * "kind2" below in place of the block marked "ec", gives the parser the
 * prefix kxec and its entry the namespace kind2_grammar. Its grouping,
 * loosest first: if-then-else; "->"; "=>" (right); "or" "xor"; "and"; all six
 * comparisons on one non-associative level; "+" "-"; "*" "/" "mod" "div";
 * "when"; every prefix operator, "not" included; postfix "." field. The words
 * only kind2's lexer gives (machine integer types, "imported") and the empty
 * parameter lists are rules of both parsers; the ec lexer never produces the
 * words, and the actions refuse "()" outside kind2, so an ec file reads as
 * it always did.
 *
 * Values are trivially copyable and 8 bytes at most (tokens, types, marks of
 * lists, pointers to nodes in the tree arena): the parser stack relocates
 * with memcpy and grows to YYMAXDEPTH levels of nesting, and a value moves
 * in one register. Lists keep their items on the
 * stacks of the context (see XecParser.h); the only heap value is the node
 * body being read, freed by the %destructor when a parse stops early. */
%require "3.2"
%define api.pure full
%define api.prefix {xec}
%param {XecParser::build::context &ctx}
%expect 2

%code requires {
#include "XecParser.h"
}

%code {
#include "XecLexer.h"
using namespace XecAst;
using namespace XecParser::build;

#define YYMAXDEPTH 20000000
static int yylex(YYSTYPE *value, XecParser::build::context &ctx);
static void yyerror(XecParser::build::context &, const char *) {}
// Syntax of kind2's language only (empty parameter lists and the like).
static bool reading_kind2() {
  return XecLexer::current_dialect() == XecLexer::dialect::Kind2;
}
static val_exp *unary(exp_nature nat, val_exp *e) { return make_val_exp(nat, {e}); }
static val_exp *binary(exp_nature nat, val_exp *a, val_exp *b) { return make_val_exp(nat, {a, b}); }
}

%union {
  XecParser::build::token tok;
  XecParser::build::mark list;
  XecAst::val_exp *exp;
  XecParser::build::type_ref type;
  XecParser::build::body *body;
  bool flag;
}

%destructor { delete $$; } <body>

%token TK_EOF 0
%token START_FILE START_EXP
%token TK_ERROR
%token <tok> TK_IDENT TK_ICONST TK_RCONST TK_PRAGMA
%token TK_ARROW TK_IMPL TK_LTE TK_NEQ TK_GTE TK_FIELD TK_CDOTS TK_MINUS TK_HAT TK_PLUS
%token TK_SLASH TK_STAR TK_BAR TK_EQ TK_DIESE TK_DOT TK_COMA TK_SEMICOL TK_COLON
%token TK_OPEN_PAR TK_CLOSE_PAR TK_OPEN_BRACE TK_CLOSE_BRACE TK_OPEN_BRACKET
%token TK_CLOSE_BRACKET TK_LT TK_GT
%token TK_AND TK_ASSERT TK_BOOL TK_CONST TK_CURRENT TK_DIV TK_ELSE TK_ENUM TK_EQUA
%token TK_FALSE TK_IF TK_INT TK_LET TK_MOD TK_NODE TK_FUNCTION TK_UNSAFE TK_NOT TK_OR
%token TK_NOR TK_PRE TK_REAL TK_RETURNS TK_TEL TK_TYPE TK_STRUCT TK_STEP TK_THEN
%token TK_TRUE TK_VAR TK_WHEN TK_XOR TK_OF
%token TK_INT8 TK_INT16 TK_INT32 TK_INT64 TK_UINT8 TK_UINT16 TK_UINT32 TK_UINT64 TK_IMPORTED

/* PRECEDENCE ec */
%precedence TK_ELSE
%left TK_ARROW
%right TK_IMPL TK_EQ TK_NEQ
%left TK_OR TK_XOR
%left TK_AND
%nonassoc TK_LT TK_LTE TK_GT TK_GTE
%precedence TK_NOT
%left TK_PLUS TK_MINUS
%left TK_STAR TK_SLASH TK_MOD TK_DIV
%left TK_WHEN
%precedence UMINUS TK_PRE TK_CURRENT TK_INT TK_REAL
%precedence TK_INT8 TK_INT16 TK_INT32 TK_INT64 TK_UINT8 TK_UINT16 TK_UINT32 TK_UINT64
%left TK_DOT
/* END PRECEDENCE ec */
/* PRECEDENCE kind2
%precedence TK_ELSE
%left TK_ARROW
%right TK_IMPL
%left TK_OR TK_XOR
%left TK_AND
%nonassoc TK_EQ TK_NEQ TK_LT TK_LTE TK_GT TK_GTE
%left TK_PLUS TK_MINUS
%left TK_STAR TK_SLASH TK_MOD TK_DIV
%left TK_WHEN
%precedence UMINUS TK_PRE TK_CURRENT TK_INT TK_REAL TK_NOT
%precedence TK_INT8 TK_INT16 TK_INT32 TK_INT64 TK_UINT8 TK_UINT16 TK_UINT32 TK_UINT64
%left TK_DOT
   END PRECEDENCE kind2 */

%type <list> identList expList paramList varGroup varList localsOpt inputList inputGroup
%type <list> inputsOpt outputsOpt localVars
%type <list> fieldDecls fieldDecl fieldValues lhs leftList leftItem typedIds
%type <exp> exp stepOpt
%type <type> typeRef baseType
%type <body> body
%type <flag> functionKw

%%

start
  : START_FILE xecFile
  | START_EXP xecExpEntry
  ;

/* Both entries end at the end of input (TK_EOF), which the grammar's
   accepting rule requires after them. */
xecFile
  : %empty
  | declList
  ;

xecExpEntry
  : exp                                 { ctx.expression = $1; }
  ;

declList : decl | declList decl ;

decl : constDecl | typeDecl | functionDecl | nodeDecl ;

/* ---- Constants ---- */

constDecl
  : TK_CONST constList TK_SEMICOL
  | TK_CONST constList TK_DOT
  ;

constList : constItem | constList TK_SEMICOL constItem ;

constItem
  : TK_IDENT TK_COLON typeRef              { if (!record_const(ctx, $1, &$3, nullptr)) YYABORT; }
  | TK_IDENT TK_EQ exp                     { if (!record_const(ctx, $1, nullptr, $3)) YYABORT; }
  | TK_IDENT TK_COLON typeRef TK_EQ exp    { if (!record_const(ctx, $1, &$3, $5)) YYABORT; }
  ;

/* ---- Types ---- */

typeDecl
  : TK_TYPE typeDecl TK_SEMICOL
  | TK_TYPE typeDecl TK_DOT
  | identList                           { if (!record_extern_types(ctx, $1)) YYABORT; }
  | TK_IDENT TK_EQ typeRef                 { if (!record_alias(ctx, $1, $3)) YYABORT; }
  | TK_IDENT TK_EQ TK_ENUM TK_OPEN_BRACE identList TK_CLOSE_BRACE
                                        { if (!record_enum(ctx, $1, $5)) YYABORT; }
  | TK_IDENT TK_EQ structOpt TK_OPEN_BRACE fieldDecls TK_CLOSE_BRACE
                                        { if (!record_struct(ctx, $1, $5)) YYABORT; }
  ;

structOpt : %empty | TK_STRUCT ;

fieldDecls
  : fieldDecl
  | fieldDecls TK_SEMICOL fieldDecl     { $$ = $1; }
  ;

fieldDecl
  : TK_IDENT TK_COLON typeRef              { $$ = push_field(ctx, $1, $3, nullptr); }
  | TK_IDENT TK_COLON typeRef TK_EQ exp    { $$ = push_field(ctx, $1, $3, $5); }
  ;

typeRef
  : baseType
  | TK_IDENT                               { $$ = type_id($1); }
  ;

baseType
  : TK_BOOL                             { $$ = base_type(BoolType); }
  | TK_INT                              { $$ = base_type(IntType); }
  | TK_REAL                             { $$ = base_type(RealType); }
  | TK_INT8                             { $$ = base_type(Int8Type); }
  | TK_INT16                            { $$ = base_type(Int16Type); }
  | TK_INT32                            { $$ = base_type(Int32Type); }
  | TK_INT64                            { $$ = base_type(Int64Type); }
  | TK_UINT8                            { $$ = base_type(Uint8Type); }
  | TK_UINT16                           { $$ = base_type(Uint16Type); }
  | TK_UINT32                           { $$ = base_type(Uint32Type); }
  | TK_UINT64                           { $$ = base_type(Uint64Type); }
  ;

/* ---- Functions ---- */

functionDecl
  : functionKw TK_IDENT TK_OPEN_PAR paramList TK_CLOSE_PAR TK_RETURNS TK_OPEN_PAR paramList TK_CLOSE_PAR optEnd
                                        { if (!record_function(ctx, $1, $2, $4, $8, false)) YYABORT; }
  | functionKw TK_IDENT TK_OPEN_PAR paramList TK_CLOSE_PAR TK_RETURNS TK_OPEN_PAR paramList TK_CLOSE_PAR semiOpt kind2Only localsOpt body
                                        { if (!record_function_node(ctx, $2, $4, $8, $12, $13)) YYABORT; }
  | TK_FUNCTION TK_IMPORTED TK_IDENT TK_OPEN_PAR paramList TK_CLOSE_PAR TK_RETURNS TK_OPEN_PAR paramList TK_CLOSE_PAR optEnd
                                        { if (!record_function(ctx, false, $3, $5, $9, true)) YYABORT; }
  ;

functionKw
  : TK_FUNCTION                         { $$ = false; }
  | TK_UNSAFE TK_FUNCTION               { $$ = true; }
  ;

paramList
  : typedIds                            { $$ = push_params(ctx, $1); }
  | paramList TK_SEMICOL typedIds       { $$ = $1; push_params(ctx, $3); }
  ;

optEnd : %empty | TK_SEMICOL | TK_DOT ;

/* ---- Nodes ---- */

nodeDecl
  : TK_NODE TK_IDENT TK_OPEN_PAR inputsOpt TK_CLOSE_PAR TK_RETURNS TK_OPEN_PAR outputsOpt TK_CLOSE_PAR semiOpt headPragmas localConsts localsOpt body
                                        { if (!record_node(ctx, $2, $4, $8, $13, $14)) YYABORT; }
  | TK_NODE TK_IMPORTED TK_IDENT TK_OPEN_PAR inputsOpt TK_CLOSE_PAR TK_RETURNS TK_OPEN_PAR outputsOpt TK_CLOSE_PAR optEnd
                                        { if (!record_imported_node(ctx, $3, $5, $9)) YYABORT; }
  ;

/* kind2's language also takes: no ";" after the outputs; pragmas before
   and after the locals ("--%MAIN;" right after the header); a ";" ending a
   parameter list; a function with a body. kind2Only refuses each of them
   outside kind2, as a syntax error at the token where the ec grammar
   without these rules stops. */
kind2Only
  : %empty                              { if (!reading_kind2()) YYERROR; }
  ;

semiOpt : TK_SEMICOL | kind2Only ;

headPragmas
  : %empty
  | headPragmas kind2Only TK_PRAGMA     { add_pragma(ctx, $3); }
  ;

/* Constants declared in a node's header are read as the file's own: a
   name declared twice is the redeclaration error. */
localConsts
  : %empty
  | localConsts kind2Only TK_CONST constList TK_SEMICOL
  ;

/* "()": no inputs, or no outputs (kind2 only; a syntax error at the ")"
   otherwise, as the grammar without these rules gives). */
inputsOpt
  : %empty                              { if (!reading_kind2()) YYERROR;
                                          $$ = static_cast<mark>(ctx.inputs.size()); }
  | inputList
  | inputList TK_SEMICOL kind2Only
  ;

outputsOpt
  : %empty                              { if (!reading_kind2()) YYERROR;
                                          $$ = static_cast<mark>(ctx.vars.size()); }
  | varList
  | varList TK_SEMICOL kind2Only
  ;

/* An input list and a list of variables each take the stack of their kind
   from their first group's mark; a localsOpt without variables marks the
   top of the variable stack, just after the outputs. */
inputList
  : inputGroup
  | inputList TK_SEMICOL inputGroup     { $$ = $1; }
  ;

inputGroup
  : TK_CONST typedIds                   { $$ = push_inputs(ctx, ConstInput, push_vars(ctx, $2, 0)); }
  | varGroup                            { $$ = push_inputs(ctx, VarInput, $1); }
  ;

varList
  : varGroup
  | varList TK_SEMICOL varGroup         { $$ = $1; }
  ;

varGroup
  : typedIds                            { $$ = push_vars(ctx, $1, 0); }
  | typedIds TK_WHEN TK_IDENT              { $$ = push_vars(ctx, $1, $3.text); }
  | TK_OPEN_PAR typedIds TK_CLOSE_PAR TK_WHEN TK_IDENT
                                        { $$ = push_vars(ctx, $2, $5.text); }
  ;

typedIds
  : identList TK_COLON typeRef          { $$ = push_group(ctx, $1, $3); }
  ;

identList
  : TK_IDENT                               { $$ = push_name(ctx, $1); }
  | identList TK_COMA TK_IDENT             { $$ = $1; push_name(ctx, $3); }
  ;

localsOpt
  : %empty                              { $$ = static_cast<mark>(ctx.vars.size()); }
  | TK_VAR TK_SEMICOL headPragmas       { $$ = static_cast<mark>(ctx.vars.size()); }
  | TK_VAR localVars TK_SEMICOL headPragmas
                                        { $$ = $2; }
  ;

/* The locals: a list of variables, with pragmas between the groups. */
localVars
  : varGroup
  | localVars TK_SEMICOL headPragmas varGroup
                                        { $$ = $1; }
  ;

body
  : TK_LET bodyItems TK_TEL optEnd      { $$ = ctx.pending_body.release(); }
  ;

bodyItems : bodyItem | bodyItems bodyItem ;

/* Items go straight into the body being read (nodes do not nest). */
bodyItem
  : TK_ASSERT exp TK_SEMICOL            { current_body(ctx).asserts.push_back($2); }
  | lhs TK_EQ exp TK_SEMICOL            { add_equation(ctx, $1, $3); }
  | TK_PRAGMA                           { add_pragma(ctx, $1); }
  ;

lhs
  : leftList
  | TK_OPEN_PAR leftList TK_CLOSE_PAR   { $$ = $2; }
  ;

leftList
  : leftItem
  | leftList TK_COMA leftItem           { $$ = $1; }
  ;

leftItem
  : TK_IDENT                               { $$ = left_id(ctx, $1); }
  | leftItem TK_DOT TK_IDENT               { $$ = left_field(ctx, $1, $3); }
  | leftItem TK_OPEN_BRACKET exp TK_CLOSE_BRACKET
                                        { $$ = left_index(ctx, $1, $3); }
  | leftItem TK_OPEN_BRACKET exp TK_CDOTS exp stepOpt TK_CLOSE_BRACKET
                                        { $$ = left_slice(ctx, $1, $3, $5, $6); }
  ;

stepOpt
  : %empty                              { $$ = nullptr; }
  | TK_STEP exp                         { $$ = $2; }
  ;

/* ---- Expressions ---- */

exp
  : TK_TRUE                             { $$ = make_val_exp(TRUE_n); }
  | TK_FALSE                            { $$ = make_val_exp(FALSE_n); }
  | TK_ICONST                           { $$ = leaf(ICONST_n, $1); }
  | TK_RCONST                           { $$ = leaf(RCONST_n, $1); }
  | TK_IDENT                               { $$ = leaf(IDENT_n, $1); }
  | TK_NOT exp                          { $$ = unary(NOT_n, $2); }
  | TK_MINUS exp %prec UMINUS           { $$ = unary(UMINUS_n, $2); }
  | TK_PRE exp                          { $$ = unary(PRE_n, $2); }
  | TK_CURRENT exp                      { $$ = unary(CURRENT_n, $2); }
  | TK_INT exp                          { $$ = unary(INT_n, $2); }
  | TK_REAL exp                         { $$ = unary(REAL_n, $2); }
  | TK_INT8 exp                         { $$ = unary(INT8_n, $2); }
  | TK_INT16 exp                        { $$ = unary(INT16_n, $2); }
  | TK_INT32 exp                        { $$ = unary(INT32_n, $2); }
  | TK_INT64 exp                        { $$ = unary(INT64_n, $2); }
  | TK_UINT8 exp                        { $$ = unary(UINT8_n, $2); }
  | TK_UINT16 exp                       { $$ = unary(UINT16_n, $2); }
  | TK_UINT32 exp                       { $$ = unary(UINT32_n, $2); }
  | TK_UINT64 exp                       { $$ = unary(UINT64_n, $2); }
  | exp TK_ARROW exp                    { $$ = binary(ARROW_n, $1, $3); }
  | exp TK_IMPL exp                     { $$ = binary(IMPL_n, $1, $3); }
  | exp TK_EQ exp                       { $$ = binary(EQUAL_n, $1, $3); }
  | exp TK_NEQ exp                      { $$ = binary(NEQ_n, $1, $3); }
  | exp TK_OR exp                       { $$ = binary(OR_n, $1, $3); }
  | exp TK_XOR exp                      { $$ = binary(XOR_n, $1, $3); }
  | exp TK_AND exp                      { $$ = binary(AND_n, $1, $3); }
  | exp TK_LT exp                       { $$ = binary(LT_n, $1, $3); }
  | exp TK_LTE exp                      { $$ = binary(LTE_n, $1, $3); }
  | exp TK_GT exp                       { $$ = binary(GT_n, $1, $3); }
  | exp TK_GTE exp                      { $$ = binary(GTE_n, $1, $3); }
  | exp TK_PLUS exp                     { $$ = binary(PLUS_n, $1, $3); }
  | exp TK_MINUS exp                    { $$ = binary(MINUS_n, $1, $3); }
  | exp TK_STAR exp                     { $$ = binary(TIMES_n, $1, $3); }
  | exp TK_SLASH exp                    { $$ = binary(SLASH_n, $1, $3); }
  | exp TK_MOD exp                      { $$ = binary(MOD_n, $1, $3); }
  | exp TK_DIV exp                      { $$ = binary(DIV_n, $1, $3); }
  | exp TK_WHEN exp                     { $$ = binary(WHEN_n, $1, $3); }
  | TK_IF exp TK_THEN exp TK_ELSE exp   { $$ = make_val_exp(IF_n, {$2, $4, $6}); }
  | TK_IDENT TK_OPEN_PAR expList TK_CLOSE_PAR
                                        { $$ = call(ctx, $1, $3); }
  | TK_IDENT TK_OPEN_PAR TK_CLOSE_PAR      { $$ = call0($1); }
  | TK_DIESE TK_OPEN_PAR expList TK_CLOSE_PAR
                                        { $$ = diese(ctx, $3); }
  | TK_OPEN_PAR exp TK_CLOSE_PAR        { $$ = $2; }
  | TK_OPEN_PAR expList TK_CLOSE_PAR    { $$ = parenthesised(ctx, $2); }
  | TK_IDENT TK_OPEN_BRACE fieldValues TK_CLOSE_BRACE
                                        { $$ = structure(ctx, $1, $3); }
  | TK_IDENT TK_OPEN_BRACE TK_CLOSE_BRACE  { $$ = empty_structure($1); }
  | exp TK_DOT TK_IDENT                    { $$ = field($1, $3); }
  ;

expList
  : exp                                 { $$ = push_exp(ctx, $1); }
  | expList TK_COMA exp                 { $$ = $1; push_exp(ctx, $3); }
  ;

fieldValues
  : TK_IDENT TK_EQ exp                     { $$ = push_value(ctx, $1, $3); }
  | fieldValues TK_SEMICOL TK_IDENT TK_EQ exp
                                        { $$ = $1; push_value(ctx, $3, $5); }
  ;

%%

// Token kinds of the lexer, in its order, mapped to the grammar's terminals.
#define XEC_GRAMMAR_TOKEN(name) name,
static const int grammar_token[] = {XEC_TOKENS(XEC_GRAMMAR_TOKEN)};
#undef XEC_GRAMMAR_TOKEN

static int yylex(YYSTYPE *value, XecParser::build::context &ctx) {
  if (ctx.start_token) {
    int start = ctx.start_token;
    ctx.start_token = 0;
    return start;
  }
  XecLexer::token_kind kind = ctx.tokens.next();
  switch (kind) {
    case XecLexer::TK_IDENT:
    case XecLexer::TK_ICONST:
    case XecLexer::TK_RCONST:
    case XecLexer::TK_PRAGMA:
      value->tok = {ctx.tokens.name().id(), ctx.tokens.place()};
      break;
    default:
      break;
  }
  return grammar_token[kind];
}

namespace XecParser::ec_grammar {

int parse(build::context &ctx, bool whole_file) {
  ctx.start_token = whole_file ? START_FILE : START_EXP;
  return yyparse(ctx);
}

}  // namespace XecParser::ec_grammar
