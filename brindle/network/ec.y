/* Grammar of the ec dialect read by the simulator. The parser is pure: the
   parse under way is the EcReader r (ec.cc), handed to the lexer and to
   every action, whose helpers (ec.h) declare names in the network in
   source order. Identifier lists are built in reverse and put back in
   order where a rule consumes them (finish). A location is the line where
   a rule's first token starts; equations and declarations keep it for the
   messages of the type check. */
%define api.prefix {ec_}
%define api.pure full
%locations
%param {EcReader* r}

%code requires {
#include "network/ec.h"
/* Lets the C skeleton relocate its stacks in a C++ build: the stacks start
   with 200 entries and double up to 10000. */
#define EC_STYPE_IS_TRIVIAL 1
#define EC_LTYPE_IS_TRIVIAL 1
struct EcVarItem {
  IntList* names;
  int type;
  int clock;
};
}

%code {
using namespace ec_reader;
/* Relocated stacks belong to the parse (see stack_alloc). */
#define YYMALLOC(size) ec_reader::stack_alloc(r, size)
#define YYFREE(p) ec_reader::stack_free(r, p)

/* Only lines are tracked: a location is the line of a rule's first token. */
static int ec_lex(EC_STYPE* value, EC_LTYPE* loc, EcReader* r) {
  int code = next_token(r, &value->text, &loc->first_line);
  loc->last_line = loc->first_line;
  return code;
}

static void ec_error(EC_LTYPE*, EcReader* r, const char* msg) { syntax_error(r, msg); }
}

%union {
  const char* text;  // the reader's copy of the lexeme, see next_token
  int sym;
  IntList* list;
  ExpList* exps;
  Exp* exp;
  EcVarItem item;
}

%token TK_AND 258 TK_ARROW 259 TK_ASSERT 260
%token <text> TK_BOOL 261
%token TK_CONST 262 TK_CURRENT 263 TK_DIV 264 TK_ELSE 265 TK_FUNCTION 266
%token TK_EXTERN 267 TK_UNSAFE 268
%token <text> TK_FALSE 269
%token TK_GTE 270
%token <text> TK_ICONST 271 TK_IDENT 272
%token TK_IF 273
%token <text> TK_INT 274
%token TK_IMPL 275 TK_LTE 276 TK_LET 277 TK_MOD 278 TK_NEQ 279 TK_NODE 280
%token TK_NOR 281 TK_NOT 282 TK_OR 283 TK_PRE 284
%token <text> TK_RCONST 285 TK_REAL 286
%token TK_RETURNS 287 TK_TEL 288 TK_TYPE 289 TK_THEN 290
%token <text> TK_TRUE 291
%token TK_VAR 292 TK_WHEN 293 TK_XOR 294 TK_POWER 295

%precedence TK_ELSE
%left TK_ARROW
%right TK_IMPL
%left TK_OR
%left TK_XOR
%left TK_AND
%left '=' TK_NEQ
%left '<' TK_LTE '>' TK_GTE
%left TK_NOT '+' '-'
%left '*' '/' '%' TK_MOD TK_DIV
%left TK_POWER
%left TK_WHEN
%precedence UMINUS TK_PRE TK_CURRENT TK_INT TK_REAL

%type <sym> ident type_ref clock_ref
%type <list> ident_list param param_list params
%type <item> var_item
%type <exp> exp call constant
%type <exps> exp_list1 exp_list2

%%

program: %empty
       | decls node_decl
       | node_decl
       ;

decls: decl
     | decls decl
     ;

decl: const_decl
    | type_decl
    | func_decl
    ;

const_decl: TK_CONST const_list '.'
          | TK_CONST const_list ';'
          ;

const_list: var_item                { add_consts(r, $1.names, $1.type, $1.clock, @1.first_line); }
          | const_list ';' var_item { add_consts(r, $3.names, $3.type, $3.clock, @3.first_line); }
          ;

var_item: '(' ident_list ':' type_ref ')' TK_WHEN clock_ref
            { $$.names = finish($2); $$.type = $4; $$.clock = $7; }
        | ident_list ':' type_ref
            { $$.names = finish($1); $$.type = $3; $$.clock = base_clock(r); }
        ;

type_ref: TK_BOOL  { $$ = sym(r, $1); }
        | TK_INT   { $$ = sym(r, $1); }
        | TK_REAL  { $$ = sym(r, $1); }
        | ident
        ;

clock_ref: ident
         | TK_TRUE { $$ = base_clock(r); }
         ;

type_decl: TK_TYPE type_list ';'
         | TK_TYPE type_list '.'
         ;

type_list: type_item
         | type_list ',' type_item
         ;

type_item: ident                        { add_type(r, $1, nullptr); }
         | ident '=' '(' ident_list ')' { add_type(r, $1, finish($4)); }
         ;

ident: TK_IDENT { $$ = sym(r, $1); }
     ;

func_decl: TK_FUNCTION ident '(' params ')' TK_RETURNS '(' params ')' end_opt
             { add_function(r, $2, 0, $4, $8); }
         | TK_UNSAFE TK_FUNCTION ident '(' params ')' TK_RETURNS '(' params ')' end_opt
             { add_function(r, $3, 1, $5, $9); }
         | TK_EXTERN TK_NODE ident '(' params ')' TK_RETURNS '(' params ')' end_opt
             { extern_node(r, $3, $5, $9); }
         ;

params: param_list semi_opt { $$ = finish($1); }
      ;

param_list: param
          | param_list ';' param { $$ = join($1, $3); }
          ;

param: ident ':' type_ref { $$ = push(push(nullptr, $1), $3); }
     ;

semi_opt: %empty
        | ';'
        ;

end_opt: %empty
       | ';'
       | '.'
       | ','
       ;

node_decl: TK_NODE node_header var_part body end_opt
         ;

/* "()" declares no inputs, or no outputs: a program without inputs steps
   on no values, one without outputs computes its assertions. */
node_header: ident '(' in_part ')' TK_RETURNS '(' out_part ')' ';'
               { set_node_name(r, $1); }
           ;

in_part: %empty
       | in_list semi_opt
       ;

out_part: %empty
        | out_list semi_opt
        ;

in_list: var_item             { add_inputs(r, $1.names, $1.type, $1.clock, @1.first_line); }
       | in_list ';' var_item { add_inputs(r, $3.names, $3.type, $3.clock, @3.first_line); }
       ;

out_list: var_item              { add_outputs(r, $1.names, $1.type, $1.clock, @1.first_line); }
        | out_list ';' var_item { add_outputs(r, $3.names, $3.type, $3.clock, @3.first_line); }
        ;

local_list: var_item                { add_locals(r, $1.names, $1.type, $1.clock, @1.first_line); }
          | local_list ';' var_item { add_locals(r, $3.names, $3.type, $3.clock, @3.first_line); }
          ;

var_part: %empty
        | TK_VAR local_list ';'
        ;

body: TK_LET TK_TEL
    | TK_LET equations TK_TEL
    ;

equations: equation
         | equations equation
         ;

equation: TK_ASSERT exp ';'                { assertion(r, $2, @1.first_line); }
        | ident '=' exp ';'                { define(r, $1, $3, @1.first_line); }
        | '(' ident_list ')' '=' exp ';'   { define_tuple(r, finish($2), $5, @1.first_line); }
        ;

ident_list: ident                { $$ = push(nullptr, $1); }
          | ident_list ',' ident { $$ = push($1, $3); }
          ;

exp: '(' exp ')'                   { $$ = $2; }
   | constant
   | ident                         { $$ = reference_of(r, $1); }
   | TK_NOT exp                    { $$ = new Exp(NOT_n, $2); }
   | TK_INT exp                    { $$ = real_to_int(r, $2); }
   | TK_REAL exp                   { $$ = int_to_real(r, $2); }
   | '-' exp %prec UMINUS          { $$ = new Exp(UMINUS_n, $2); }
   | TK_PRE exp                    { $$ = new Exp(PRE_n, $2); }
   | TK_CURRENT exp                { $$ = new Exp(CURRENT_n, $2); }
   | exp TK_ARROW exp              { $$ = new Exp(ARROW_n, $1, $3); }
   | exp TK_WHEN exp               { $$ = new Exp(WHEN_n, $1, $3); }
   | exp TK_XOR exp                { $$ = new Exp(XOR_n, $1, $3); }
   | exp TK_OR exp                 { $$ = new Exp(OR_n, $1, $3); }
   | exp TK_AND exp                { $$ = new Exp(AND_n, $1, $3); }
   | exp TK_IMPL exp               { $$ = new Exp(IMPL_n, $1, $3); }
   | exp '=' exp                   { $$ = new Exp(EQUAL_n, $1, $3); }
   | exp TK_NEQ exp                { $$ = new Exp(NEQ_n, $1, $3); }
   | exp '<' exp                   { $$ = new Exp(LT_n, $1, $3); }
   | exp TK_LTE exp                { $$ = new Exp(LTE_n, $1, $3); }
   | exp TK_GTE exp                { $$ = new Exp(GTE_n, $1, $3); }
   | exp '>' exp                   { $$ = new Exp(GT_n, $1, $3); }
   | exp '*' exp                   { $$ = new Exp(TIMES_n, $1, $3); }
   | exp '/' exp                   { $$ = new Exp(SLASH_n, $1, $3); }
   | exp '%' exp                   { $$ = new Exp(MOD_n, $1, $3); }
   | exp TK_MOD exp                { $$ = new Exp(MOD_n, $1, $3); }
   | exp TK_DIV exp                { $$ = new Exp(DIV_n, $1, $3); }
   | exp '+' exp                   { $$ = new Exp(PLUS_n, $1, $3); }
   | exp '-' exp                   { $$ = new Exp(MINUS_n, $1, $3); }
   | exp TK_POWER exp              { $$ = new Exp(POWER_n, $1, $3); }
   | TK_IF exp TK_THEN exp TK_ELSE exp { $$ = new Exp(IF_n, $2, $4, $6); }
   | call
   | '#' '(' exp_list1 ')'         { $$ = new Exp(DIESE_n, $3); }
   | '&' '(' exp_list2 ')'         { $$ = new Exp(EXACTONE, $3); }
   | TK_NOR '(' exp_list1 ')'      { $$ = new Exp(NOR_n, $3); }
   | '(' exp_list2 ')'             { $$ = new Exp(TUPLE_n, $2); }
   ;

call: ident '(' exp ')'       { $$ = call(r, $1, $3); }
    | ident '(' exp_list2 ')' { $$ = call(r, $1, new Exp(TUPLE_n, $3)); }
    ;

exp_list2: exp_list1 ',' exp { $$ = $1->append($3); }
         ;

exp_list1: exp       { $$ = new ExpList($1); }
         | exp_list2
         ;

constant: TK_TRUE   { $$ = constant(r, 0, $1); }
        | TK_FALSE  { $$ = constant(r, 0, $1); }
        | TK_ICONST { $$ = constant(r, 1, $1); }
        | TK_RCONST { $$ = constant(r, 2, $1); }
        ;

%%
