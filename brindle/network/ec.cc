// ec reader: the character lexer, the parser's entry and the helpers its
// actions call. See ec.h; the grammar is in ec.y.
//
// The lexer keeps one character of look-ahead: after a token, the current
// character is the one that follows it, and the line number counts the
// newlines read so far (look-ahead included).
#include "network/ec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ec.tab.hh"
#include "support/errors.h"

namespace {

// ------------------------------------------------------------ reader state

FILE* input = nullptr;
int current = EOF;  // one character of look-ahead
int line = 1;
int nb_chars = 0;
SymbolTable* symbols = nullptr;
Net* net = nullptr;
char lexeme[1024];
int lexeme_len = 0;
std::vector<void*> parser_stacks;  // stacks the parser has relocated
bool need_int2real = true;
bool need_real2int = true;

const int MAX_LEXEME = 255;

struct Keyword {
  const char* text;
  int code;
  int has_text;
};

// ORDER: any; looked up by text (ec_lex) and by code (EcLexTest).
const Keyword Keywords[] = {
    {"and", TK_AND, 0},         {"assert", TK_ASSERT, 0},     {"bool", TK_BOOL, 1},
    {"const", TK_CONST, 0},     {"current", TK_CURRENT, 0},   {"div", TK_DIV, 0},
    {"else", TK_ELSE, 0},       {"function", TK_FUNCTION, 0}, {"extern", TK_EXTERN, 0},
    {"unsafe", TK_UNSAFE, 0},   {"false", TK_FALSE, 1},       {"if", TK_IF, 0},
    {"int", TK_INT, 1},         {"let", TK_LET, 0},           {"mod", TK_MOD, 0},
    {"node", TK_NODE, 0},       {"nor", TK_NOR, 0},           {"not", TK_NOT, 0},
    {"or", TK_OR, 0},           {"pre", TK_PRE, 0},           {"real", TK_REAL, 1},
    {"returns", TK_RETURNS, 0}, {"tel", TK_TEL, 0},           {"type", TK_TYPE, 0},
    {"then", TK_THEN, 0},       {"true", TK_TRUE, 1},         {"var", TK_VAR, 0},
    {"when", TK_WHEN, 0},       {"xor", TK_XOR, 0},
};

const Keyword SpecKeywords[] = {
    {"->", TK_ARROW, 0}, {">=", TK_GTE, 0}, {"=>", TK_IMPL, 0},
    {"<=", TK_LTE, 0},   {"<>", TK_NEQ, 0}, {"**", TK_POWER, 0},
};

// ------------------------------------------------------------ characters

void advance() {
  current = getc_unlocked(input);  // one reader per file: no locking per character
  if (current == EOF) return;
  nb_chars++;
  if (current == '\n') line++;
  if (current == 0) printf("ICI (car %d)\n", nb_chars);
}

void start_lexer(FILE* f) {
  input = f;
  line = 1;
  nb_chars = 0;
  advance();
}

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

[[noreturn]] void lex_fatal(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
  fatal("");
}

// Appends the current character to the lexeme and reads the next one.
void take() {
  if (lexeme_len >= MAX_LEXEME)
    Error("ec reader : lexeme longer than %d characters, line %d", MAX_LEXEME, line);
  lexeme[lexeme_len++] = static_cast<char>(current);
  lexeme[lexeme_len] = 0;
  advance();
}

void start_lexeme() {
  lexeme_len = 0;
  lexeme[0] = 0;
}

// Every token with a text is the whole right side of its rule, so its action
// runs before more than one further token (the look-ahead) is read: two
// alternating copies keep each text alive long enough, and the parser's
// stacks hold a pointer instead of the characters.
char token_texts[2][MAX_LEXEME + 1];
int next_text = 0;

void set_value() {
  char* copy = token_texts[next_text];
  next_text ^= 1;
  memcpy(copy, lexeme, static_cast<size_t>(lexeme_len) + 1);
  ec_lval.text = copy;
}

// ------------------------------------------------------------ tokens

// numeral = digits [ "." digits* ] [ ("e"|"E") ["+"|"-"] digit digits* ]
int numeral() {
  bool real = false;
  while (is_digit(current)) take();
  if (current == '.') {
    real = true;
    take();
    while (is_digit(current)) take();
  }
  if (current == 'e' || current == 'E') {
    real = true;
    take();
    if (current == '+' || current == '-') take();
    if (!is_digit(current)) {
      char text[128];
      snprintf(text, sizeof text, "plenth lex error : bad real syntax, line '%d'\n", line);
      lex_fatal(text);
    }
    while (is_digit(current)) take();
  }
  set_value();
  return real ? TK_RCONST : TK_ICONST;
}

int word() {
  while (is_letter(current) || is_digit(current)) take();
  set_value();
  // Most words are identifiers: the first character rules out nearly every
  // keyword before a full comparison.
  for (const Keyword& k : Keywords)
    if (k.text[0] == lexeme[0] && strcmp(k.text, lexeme) == 0) return k.code;
  return TK_IDENT;
}

// "(*" ... "*)": the opening star may close the comment.
void skip_block_comment() {
  bool star = true;
  advance();
  while (current != EOF) {
    if (star && current == ')') {
      advance();
      return;
    }
    star = current == '*';
    advance();
  }
}

void skip_line_comment() {
  while (current != EOF && current != '\n') advance();
}

// One of ( * - < = > with the character after it: a comment (0), a
// two-character operator, or the first character alone.
int pair_or_char() {
  int first = current;
  advance();
  if (first == '(' && current == '*') {
    skip_block_comment();
    return 0;
  }
  if (first == '-' && current == '-') {
    skip_line_comment();
    return 0;
  }
  for (const Keyword& k : SpecKeywords) {
    if (k.text[0] == first && k.text[1] == current) {
      advance();
      return k.code;
    }
  }
  return first;
}

int lex_one() {
  while (is_space(current)) advance();
  if (current == EOF) return -1;
  start_lexeme();
  if (is_digit(current)) return numeral();
  if (is_letter(current)) return word();
  if (strchr("#%&)+,./:;", current) && current) {
    int c = current;
    advance();
    return c;
  }
  if (strchr("(*-<=>", current) && current) return pair_or_char();
  char text[128];
  snprintf(text, sizeof text, "plenth lex error : unknown char '%d' (%c), line '%d'\n", current,
           current, line);
  // The character itself may be a NUL byte: write the text byte for byte.
  int n = static_cast<int>(strlen(text));
  if (current == 0) n += static_cast<int>(strlen(text + n + 1)) + 1;
  fwrite(text, 1, static_cast<size_t>(n), stdout);
  fflush(stdout);
  fatal("");
}

// ------------------------------------------------------------ declarations

void each_name(IntList* names, int type, int clock, void (*add)(int sym, EcType* t, int clock)) {
  EcType* t = net->define_type(type);
  for (IntList* l = names; l; l = l->next) add(l->value, t, clock);
}

// Every second element of an alternating (name, type name) list.
IntList* type_names(IntList* params) {
  IntList* types = nullptr;
  IntList* tail = nullptr;
  for (IntList* p = params; p && p->next; p = p->next->next)
    append_fast(types, tail, p->next->value);
  if (types) {
    int n = types->length;
    for (IntList* c = types; c; c = c->next) c->length = n--;
  }
  return types;
}

// Declares a conversion function (x : from) returns (y : to) once per network.
int conversion(bool* needed, const char* name, const char* from, const char* to) {
  int f = symbols->add("%s", name);
  if (*needed) {
    *needed = false;
    if (!net->get_func_info(f)) {
      IntList* in = ec_reader::pair(symbols->add("x"), symbols->add("%s", from));
      IntList* out = ec_reader::pair(symbols->add("y"), symbols->add("%s", to));
      AddUserFunction(f, 0, in, out);
    }
  }
  return f;
}

}  // namespace

// ------------------------------------------------------------ entries

int ec_lex() {
  for (;;) {
    int t = lex_one();
    if (t == -1) return 0;
    if (t != 0) return t;
  }
}

void ec_error(const char* msg) { printf("%s     - at line %d\n", msg, line); }

int EcParse(Net* n, SymbolTable* t, const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "EcParse : Can't open file '%s'\n", path);
    return 1;
  }
  net = n;
  symbols = t;
  need_int2real = need_real2int = true;
  start_lexer(f);
  int status;
  try {
    status = ec_parse();
  } catch (...) {
    fclose(f);
    input = nullptr;
    for (void* p : parser_stacks) free(p);
    parser_stacks.clear();
    throw;
  }
  fclose(f);
  input = nullptr;
  net->fix_lists();
  return status;
}

static const char* token_text(int code) {
  for (const Keyword& k : Keywords)
    if (k.code == code) return k.text;
  for (const Keyword& k : SpecKeywords)
    if (k.code == code) return k.text;
  return nullptr;
}

void EcLexTest(SymbolTable* t, const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "EcLexTest : Can't open file '%s'\n", path);
    return;
  }
  symbols = t;
  start_lexer(f);
  for (int code = ec_lex(); code != 0; code = ec_lex()) {
    if (code < 256)
      printf("%c\n", code);
    else if (code == TK_RCONST)
      printf("%s (*XRConst*)\n", ec_lval.text);
    else if (code == TK_ICONST)
      printf("%s (*XIConst*)\n", ec_lval.text);
    else if (code == TK_IDENT)
      printf("%s (*XIdf*)\n", ec_lval.text);
    else if (const char* text = token_text(code))
      printf("%s\n", text);
    else
      fatal_format("unknmown lexeme '%d'\n", code);
  }
  fclose(f);
  input = nullptr;
}

Exp* I2RExp(Exp* e) {
  return new Exp(CALL_n, e, conversion(&need_int2real, "int2real", "int", "real"));
}
Exp* R2IExp(Exp* e) {
  return new Exp(CALL_n, e, conversion(&need_real2int, "real2int", "real", "int"));
}

static void add_input(int s, EcType* t, int c) { net->add_input(s, t, c); }
static void add_output(int s, EcType* t, int c) { net->add_output(s, t, c, 0); }
static void add_local(int s, EcType* t, int c) { net->add_local(s, t, c); }
static void add_const(int s, EcType* t, int c) { net->add_usr_const(s, t, c); }

void AddInputs(IntList* names, int type, int clock) { each_name(names, type, clock, add_input); }
void AddOutputs(IntList* names, int type, int clock) { each_name(names, type, clock, add_output); }
void AddLocals(IntList* names, int type, int clock) { each_name(names, type, clock, add_local); }
void AddUserConsts(IntList* names, int type, int clock) {
  each_name(names, type, clock, add_const);
}

void AddUserFunction(int name, int unsafe, IntList* in_params, IntList* out_params) {
  net->add_usr_func(name, unsafe, net->define_type(type_names(in_params)),
                    net->define_type(type_names(out_params)), in_params, out_params);
}

// ------------------------------------------------------------ action helpers

namespace ec_reader {

int sym(const char* text) { return symbols->add_text(text); }
int base_clock() { return net->base_clock; }

Exp* reference_of(int s) {
  IdentInfo* info = net->get_ident_info(s);
  if (info && info->reference) return info->reference;
  if (net->get_func_info(s)) Error("ecnet : function '%s' used as a variable", net->symbol(s));
  if (info) Error("ecnet : assertion '%s' used as a variable", net->symbol(s));
  fatal_format("ecnet::GetIdentInfo : undeclared ident '%s'\n", net->symbol(s));
}

Exp* constant(int mode, const char* text) {
  int s = sym(text);
  if (mode == 0) return net->get_bool_const(s);
  return mode == 1 ? net->get_int_const(s) : net->get_real_const(s);
}

Exp* call(int f, Exp* arg) {
  if (!net->get_func_info(f)) Error("ecnet : call of undeclared function '%s'", net->symbol(f));
  return new Exp(CALL_n, arg, f);
}

void set_node_name(int name) { net->node_name = name; }

// The right-hand side takes the variable's type and clock; a leaf is shared
// by every use of its name or literal and keeps its own.
void define(int var, Exp* e) {
  if (is_leaf(e->nature)) {
    EcType* t = e->type;
    int c = e->clock;
    net->define_var(var, e);
    e->type = t;
    e->clock = c;
    return;
  }
  net->define_var(var, e);
}

void define_tuple(IntList* vars, Exp* e) { net->define_tuple(vars, e); }
void assertion(Exp* e) { net->add_assertion(e); }

void add_type(int name, IntList* values) {
  if (values)
    net->add_usr_type(name, values);
  else
    net->add_usr_type(name);
}

void extern_node(int name, IntList* in_params, IntList* out_params) {
  Warning("basic support of extern node (treated as unsafe procedure)");
  net->add_usr_unsafe_proc(name, net->define_type(type_names(in_params)),
                           net->define_type(type_names(out_params)), in_params, out_params);
}

void* stack_alloc(size_t size) {
  void* p = malloc(size);
  if (p) parser_stacks.push_back(p);
  return p;
}

void stack_free(void* p) {
  for (size_t i = 0; i < parser_stacks.size(); i++) {
    if (parser_stacks[i] == p) {
      parser_stacks[i] = parser_stacks.back();
      parser_stacks.pop_back();
      break;
    }
  }
  free(p);
}

IntList* single(int v) { return new IntList(&v, 1); }

IntList* pair(int a, int b) {
  int v[2] = {a, b};
  return new IntList(v, 2);
}

// Reversed lists: push puts v in front; join puts the (reversed) list b in
// front of a; finish reverses in place and makes every length exact.
IntList* push(IntList* list, int v) {
  IntList* cell = single(v);
  cell->next = list;
  cell->length = list ? list->length + 1 : 1;
  return cell;
}

IntList* join(IntList* a, IntList* b) {
  if (!b) return a;
  IntList* last = b;
  while (last->next) last = last->next;
  last->next = a;
  int n = a ? a->length : 0;
  int count = 0;
  for (IntList* c = b; c != a; c = c->next) count++;
  for (IntList* c = b; c != a; c = c->next) c->length = n + count--;
  return b;
}

IntList* finish(IntList* reversed) {
  IntList* list = nullptr;
  int n = 0;
  while (reversed) {
    IntList* next = reversed->next;
    reversed->next = list;
    reversed->length = ++n;
    list = reversed;
    reversed = next;
  }
  // Lengths count from the end: the last cell is 1, the first n.
  return list;
}

}  // namespace ec_reader
