// ec reader: the parse state, the character lexer, the parser's entry and
// the helpers its actions call. See ec.h; the grammar is in ec.y.
//
// The lexer keeps one character of look-ahead: after a token, the current
// character is the one that follows it, and the line number counts the
// newlines read so far (look-ahead included). A token's own line is the
// line of its first character.
#include "network/ec.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ec.tab.hh"
#include "network/net_check.h"
#include "support/errors.h"

namespace {

const int MAX_LEXEME = 255;

struct Keyword {
  const char* text;
  int code;
  int has_text;  // see has_text below
};

// ORDER: any; looked up by text (word) and by code (EcLexTest).
const Keyword Keywords[] = {
#define EC_KEYWORD(word, token, has_text) {#word, TK_##token, has_text},
#include "network/ec_keywords.def"
#undef EC_KEYWORD
};

const Keyword SpecKeywords[] = {
    {"->", TK_ARROW, 0}, {">=", TK_GTE, 0}, {"=>", TK_IMPL, 0},
    {"<=", TK_LTE, 0},   {"<>", TK_NEQ, 0}, {"**", TK_POWER, 0},
};

}  // namespace

// ------------------------------------------------------------ parse state

struct EcReader {
  FILE* input;
  // The input is read a block at a time; pos..end is what is left of it.
  enum { BLOCK = 1 << 16 };
  std::unique_ptr<unsigned char[]> block{new unsigned char[BLOCK]};
  const unsigned char* pos = nullptr;
  const unsigned char* end = nullptr;
  int current = EOF;  // one character of look-ahead
  int line = 1;
  int nb_chars = 0;
  SymbolTable* symbols;
  Net* net;
  char lexeme[MAX_LEXEME + 1] = {};
  int lexeme_len = 0;
  // Every token with a text is the whole right side of its rule, so its
  // action runs before more than one further token (the look-ahead) is
  // read: two alternating copies keep each text alive long enough, and the
  // parser's stacks hold a pointer instead of the characters.
  char token_texts[2][MAX_LEXEME + 1] = {};
  int next_text = 0;
  std::vector<void*> parser_stacks;  // stacks the parser has relocated
  bool need_int2real = true;         // the conversions still to declare
  bool need_real2int = true;
  CheckSource source;  // lines of equations and declarations, for the type check

  EcReader(FILE* f, Net* n, SymbolTable* t) : input(f), symbols(t), net(n) {}
  EcReader(const EcReader&) = delete;
  EcReader& operator=(const EcReader&) = delete;
  ~EcReader() {
    for (void* p : parser_stacks) free(p);
    if (input) fclose(input);
  }
};

namespace {

// ------------------------------------------------------------ characters

// Reads the next block of the input; false at its end (or on a read error).
bool refill(EcReader* r) {
  size_t n = fread(r->block.get(), 1, EcReader::BLOCK, r->input);
  r->pos = r->block.get();
  r->end = r->pos + n;
  return n > 0;
}

inline void advance(EcReader* r) {
  if (r->pos == r->end && !refill(r)) {
    r->current = EOF;
    return;
  }
  r->current = *r->pos++;
  r->nb_chars++;
  if (r->current == '\n')
    r->line++;
  else if (r->current == 0 && !QUIET)
    printf("ICI (car %d)\n", r->nb_chars);
}

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A lexical error: its text (len bytes, which may hold the NUL byte read)
// on standard output, then the end of the parse.
[[noreturn]] void lex_fatal(const char* text, size_t len) {
  DiagnosticOut(text, len);
  std::string detail(text, len);
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  raise_failure(FailureKind::OTHER, "", detail);
}

// Appends the current character to the lexeme and reads the next one. The
// lexeme is ended by its NUL once whole (lex_one).
inline void take(EcReader* r) {
  if (r->lexeme_len >= MAX_LEXEME)
    Error("ec reader : lexeme longer than %d characters, line %d", MAX_LEXEME, r->line);
  r->lexeme[r->lexeme_len++] = static_cast<char>(r->current);
  advance(r);
}

// The lexeme's text, in the older of the two copies.
const char* token_text(EcReader* r) {
  char* copy = r->token_texts[r->next_text];
  r->next_text ^= 1;
  memcpy(copy, r->lexeme, static_cast<size_t>(r->lexeme_len) + 1);
  return copy;
}

// ------------------------------------------------------------ tokens

// numeral = digits [ "." digits* ] [ ("e"|"E") ["+"|"-"] digit digits* ]
int numeral(EcReader* r) {
  bool real = false;
  while (is_digit(r->current)) take(r);
  if (r->current == '.') {
    real = true;
    take(r);
    while (is_digit(r->current)) take(r);
  }
  if (r->current == 'e' || r->current == 'E') {
    real = true;
    take(r);
    if (r->current == '+' || r->current == '-') take(r);
    if (!is_digit(r->current)) {
      char text[128];
      int n =
          snprintf(text, sizeof text, "plenth lex error : bad real syntax, line '%d'\n", r->line);
      lex_fatal(text, static_cast<size_t>(n));
    }
    while (is_digit(r->current)) take(r);
  }
  return real ? TK_RCONST : TK_ICONST;
}

// The keywords by their first letter (at most four share one).
struct KeywordIndex {
  struct Entry {
    const Keyword* k;
    int len;
  };
  Entry by_first[128][4] = {};
  KeywordIndex() {
    for (const Keyword& k : Keywords) {
      Entry* e = by_first[static_cast<unsigned char>(k.text[0])];
      while (e->k) e++;
      *e = {&k, static_cast<int>(strlen(k.text))};
    }
  }
};

int word(EcReader* r) {
  while (is_letter(r->current) || is_digit(r->current)) take(r);
  static const KeywordIndex index;
  for (const KeywordIndex::Entry& e : index.by_first[static_cast<unsigned char>(r->lexeme[0])]) {
    if (!e.k) break;
    if (e.len == r->lexeme_len && memcmp(e.k->text, r->lexeme, static_cast<size_t>(e.len)) == 0)
      return e.k->code;
  }
  return TK_IDENT;
}

// "(*" ... "*)": the opening star may close the comment.
void skip_block_comment(EcReader* r) {
  bool star = true;
  advance(r);
  while (r->current != EOF) {
    if (star && r->current == ')') {
      advance(r);
      return;
    }
    star = r->current == '*';
    advance(r);
  }
}

void skip_line_comment(EcReader* r) {
  while (r->current != EOF && r->current != '\n') advance(r);
}

// One of ( * - < = > with the character after it: a comment (0), a
// two-character operator, or the first character alone.
int pair_or_char(EcReader* r) {
  int first = r->current;
  advance(r);
  if (first == '(' && r->current == '*') {
    skip_block_comment(r);
    return 0;
  }
  if (first == '-' && r->current == '-') {
    skip_line_comment(r);
    return 0;
  }
  for (const Keyword& k : SpecKeywords) {
    if (k.text[0] == first && k.text[1] == r->current) {
      advance(r);
      return k.code;
    }
  }
  return first;
}

[[noreturn]] void unknown_char(EcReader* r) {
  int c = r->current;
  char text[128];
  int n = snprintf(text, sizeof text, "plenth lex error : unknown char '%d' (%c), line '%d'\n", c,
                   c, r->line);
  lex_fatal(text, static_cast<size_t>(n));  // the character itself may be a NUL byte
}

// A token, 0 for a comment, -1 at the end of the input.
int lex_one(EcReader* r, int* line) {
  while (is_space(r->current)) advance(r);
  *line = r->line;
  if (r->current == EOF) return -1;
  r->lexeme_len = 0;
  if (is_digit(r->current)) {
    int code = numeral(r);
    r->lexeme[r->lexeme_len] = 0;
    return code;
  }
  if (is_letter(r->current)) {
    int code = word(r);
    r->lexeme[r->lexeme_len] = 0;
    return code;
  }
  r->lexeme[0] = 0;
  switch (r->current) {
    case '#':
    case '%':
    case '&':
    case ')':
    case '+':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';': {
      int c = r->current;
      advance(r);
      return c;
    }
    case '(':
    case '*':
    case '-':
    case '<':
    case '=':
    case '>': return pair_or_char(r);
    default: unknown_char(r);
  }
}

// ------------------------------------------------------------ declarations

void each_name(EcReader* r, IntList* names, int type, int clock, int line,
               void (*add)(Net* net, int sym, EcType* t, int clock)) {
  EcType* t = r->net->define_type(type);
  for (IntList* l = names; l; l = l->next) {
    add(r->net, l->value, t, clock);
    CheckSource::set_line(r->source.declaration_line, l->value, line);
  }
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

IntList* pair(int a, int b) {
  int v[2] = {a, b};
  return new IntList(v, 2);
}

void declare_function(Net* net, int name, int unsafe, IntList* in_params, IntList* out_params) {
  net->add_usr_func(name, unsafe, net->define_type(type_names(in_params)),
                    net->define_type(type_names(out_params)), in_params, out_params);
}

// Declares a conversion function (x : from) returns (y : to) once per network.
int conversion(Net* net, SymbolTable* symbols, bool* needed, const char* name, const char* from,
               const char* to) {
  int f = symbols->add("%s", name);
  if (*needed) {
    *needed = false;
    if (!net->get_func_info(f)) {
      IntList* in = pair(symbols->add("x"), symbols->add("%s", from));
      IntList* out = pair(symbols->add("y"), symbols->add("%s", to));
      declare_function(net, f, 0, in, out);
    }
  }
  return f;
}

}  // namespace

// ------------------------------------------------------------ entries

static bool type_check = true;
void set_type_check(bool on) { type_check = on; }

// The file at path opened for reading, or null; a folder, which opens but
// cannot be read, counts as a file that cannot be opened.
static FILE* open_source(const char* path) {
  FILE* f = fopen(path, "r");
  struct stat about;
  if (f && fstat(fileno(f), &about) == 0 && S_ISDIR(about.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}

int EcRead(Net* n, SymbolTable* t, const char* path, CheckSource* source) {
  FILE* f = open_source(path);
  if (!f) {
    Diagnostic("EcParse : Can't open file '%s'\n", path);
    return 1;
  }
  EcReader r(f, n, t);
  advance(&r);
  int status = ec_parse(&r);
  n->fix_lists();
  *source = std::move(r.source);
  // The check outlives the reader: the conversion is looked up in the
  // network, where the reader may have declared it already.
  source->to_real = [n, t](Exp* e) {
    bool needed = true;
    return new Exp(CALL_n, e, conversion(n, t, &needed, "int2real", "int", "real"));
  };
  return status;
}

void EcCheck(Net* n, const CheckSource& source) {
  if (type_check) check_types(n, source);
}

int EcParse(Net* n, SymbolTable* t, const char* path) {
  CheckSource source;
  int status = EcRead(n, t, path, &source);
  if (status != 0) return status;
  n->clock_constants();
  EcCheck(n, source);
  return 0;
}

static const char* code_text(int code) {
  for (const Keyword& k : Keywords)
    if (k.code == code) return k.text;
  for (const Keyword& k : SpecKeywords)
    if (k.code == code) return k.text;
  return nullptr;
}

void EcLexTest(SymbolTable* t, const char* path) {
  FILE* f = open_source(path);
  if (!f) {
    fprintf(stderr, "EcLexTest : Can't open file '%s'\n", path);
    return;
  }
  EcReader r(f, nullptr, t);
  advance(&r);
  const char* text;
  int line;
  for (int code = ec_reader::next_token(&r, &text, &line); code != 0;
       code = ec_reader::next_token(&r, &text, &line)) {
    if (code < 256)
      printf("%c\n", code);
    else if (code == TK_RCONST)
      printf("%s (*XRConst*)\n", text);
    else if (code == TK_ICONST)
      printf("%s (*XIConst*)\n", text);
    else if (code == TK_IDENT)
      printf("%s (*XIdf*)\n", text);
    else if (const char* known = code_text(code))
      printf("%s\n", known);
    else
      fatal_format("unknmown lexeme '%d'\n", code);
  }
}

// ------------------------------------------------------------ action helpers

namespace ec_reader {

// Tokens whose value is their text.
static bool has_text(int code) {
  switch (code) {
    case TK_IDENT:
    case TK_ICONST:
    case TK_RCONST:
    case TK_BOOL:
    case TK_INT:
    case TK_REAL:
    case TK_TRUE:
    case TK_FALSE: return true;
    default: return false;
  }
}

int next_token(EcReader* r, const char** text, int* line) {
  for (;;) {
    int t = lex_one(r, line);
    if (t == -1) return 0;
    if (t == 0) continue;
    *text = has_text(t) ? token_text(r) : nullptr;
    return t;
  }
}

void syntax_error(EcReader* r, const char* msg) {
  char text[256];
  int n = snprintf(text, sizeof text, "%s     - at line %d\n", msg, r->line);
  DiagnosticOut(text, static_cast<size_t>(n < (int)sizeof text ? n : (int)sizeof text - 1));
}

int sym(EcReader* r, const char* text) { return r->symbols->add_text(text); }
int base_clock(EcReader* r) { return r->net->base_clock; }

Exp* reference_of(EcReader* r, int s) {
  Net* net = r->net;
  IdentInfo* info = net->get_ident_info(s);
  if (info && info->reference) return info->reference;
  if (net->get_func_info(s)) Error("ecnet : function '%s' used as a variable", net->symbol(s));
  if (info) Error("ecnet : assertion '%s' used as a variable", net->symbol(s));
  fatal_format("ecnet::GetIdentInfo : undeclared ident '%s'\n", net->symbol(s));
}

Exp* constant(EcReader* r, int mode, const char* text) {
  int s = sym(r, text);
  if (mode == 0) return r->net->get_bool_const(s);
  return mode == 1 ? r->net->get_int_const(s) : r->net->get_real_const(s);
}

Exp* call(EcReader* r, int f, Exp* arg) {
  if (!r->net->get_func_info(f))
    Error("ecnet : call of undeclared function '%s'", r->net->symbol(f));
  return new Exp(CALL_n, arg, f);
}

Exp* int_to_real(EcReader* r, Exp* e) {
  return new Exp(CALL_n, e,
                 conversion(r->net, r->symbols, &r->need_int2real, "int2real", "int", "real"));
}

Exp* real_to_int(EcReader* r, Exp* e) {
  return new Exp(CALL_n, e,
                 conversion(r->net, r->symbols, &r->need_real2int, "real2int", "real", "int"));
}

static void add_input(Net* net, int s, EcType* t, int c) { net->add_input(s, t, c); }
static void add_output(Net* net, int s, EcType* t, int c) { net->add_output(s, t, c, 0); }
static void add_local(Net* net, int s, EcType* t, int c) { net->add_local(s, t, c); }
static void add_const(Net* net, int s, EcType* t, int c) { net->add_usr_const(s, t, c); }

void add_inputs(EcReader* r, IntList* names, int type, int clock, int line) {
  each_name(r, names, type, clock, line, add_input);
}
void add_outputs(EcReader* r, IntList* names, int type, int clock, int line) {
  each_name(r, names, type, clock, line, add_output);
}
void add_locals(EcReader* r, IntList* names, int type, int clock, int line) {
  each_name(r, names, type, clock, line, add_local);
}
void add_consts(EcReader* r, IntList* names, int type, int clock, int line) {
  each_name(r, names, type, clock, line, add_const);
}

void add_function(EcReader* r, int name, int unsafe, IntList* in_params, IntList* out_params) {
  declare_function(r->net, name, unsafe, in_params, out_params);
}

void extern_node(EcReader* r, int name, IntList* in_params, IntList* out_params) {
  Warning("basic support of extern node (treated as unsafe procedure)");
  Net* net = r->net;
  net->add_usr_unsafe_proc(name, net->define_type(type_names(in_params)),
                           net->define_type(type_names(out_params)), in_params, out_params);
}

void add_type(EcReader* r, int name, IntList* values) {
  if (values)
    r->net->add_usr_type(name, values);
  else
    r->net->add_usr_type(name);
}

void set_node_name(EcReader* r, int name) { r->net->node_name = name; }

// The right-hand side takes the variable's type and clock; a leaf is shared
// by every use of its name or literal and keeps its own.
void define(EcReader* r, int var, Exp* e, int line) {
  CheckSource::set_line(r->source.equation_line, var, line);
  if (is_leaf(e->nature)) {
    EcType* t = e->type;
    int c = e->clock;
    r->net->define_var(var, e);
    e->type = t;
    e->clock = c;
    return;
  }
  r->net->define_var(var, e);
}

void define_tuple(EcReader* r, IntList* vars, Exp* e, int line) {
  r->net->define_tuple(vars, e);
  r->source.tuples.push_back({vars, e, line});
}

void assertion(EcReader* r, Exp* e, int line) {
  r->net->add_assertion(e);
  r->source.assertion_line.push_back(line);
}

void* stack_alloc(EcReader* r, size_t size) {
  void* p = malloc(size);
  if (p) r->parser_stacks.push_back(p);
  return p;
}

void stack_free(EcReader* r, void* p) {
  std::vector<void*>& stacks = r->parser_stacks;
  for (size_t i = 0; i < stacks.size(); i++) {
    if (stacks[i] == p) {
      stacks[i] = stacks.back();
      stacks.pop_back();
      break;
    }
  }
  free(p);
}

// Reversed lists: push puts v in front; join puts the (reversed) list b in
// front of a; finish reverses in place and makes every length exact.
IntList* push(IntList* list, int v) {
  IntList* cell = new IntList(&v, 1);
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
