// ecread: reads an ec file with the simulator's reader and dumps what the
// reader built, for golden tests of the reader.
//   ecread -lex FILE    the token stream (EcLexTest)
//   ecread FILE         parse status, declarations, then every definition as
//                       a tree of natures, with types and clocks on request
//   ecread -types FILE  the same, each node followed by {type@clock}
//   ecread -symbols FILE  the symbol table after the parse
//   ecread -count FILE  parse status and the declaration counts only
#include <cstdio>
#include <cstring>
#include <string>

#include "network/ec.h"
#include "network/net.h"
#include "support/errors.h"

static Net net;
static SymbolTable table;
static bool with_types = false;

static std::string type_name(EcType* t) {
  if (!t) return "?";
  if (!t->is_tuple) return net.symbol(t->name);
  std::string s = "(";
  for (IntList* m = t->members; m; m = m->next)
    s += std::string(m == t->members ? "" : ", ") + net.symbol(m->value);
  return s + ")";
}

static void dump(Exp* e, int depth) {
  if (depth > 200) {
    printf("...");
    return;
  }
  printf("%s", nodekey(e->nature));
  if (e->ident) printf(" %s", net.symbol(e->ident));
  if (e->nature == PROJ_n) printf(" %d", e->index);
  if (e->nature == CALL_n) printf(" %s", net.symbol(e->index));
  if (with_types) printf(" {%s@%s}", type_name(net.type(e)).c_str(), net.symbol(net.clock(e)));
  if (e->nb_args == 0) return;
  printf("(");
  for (int i = 0; i < e->nb_args; i++) {
    if (i) printf(", ");
    dump(e->args[i], depth + 1);
  }
  printf(")");
}

static void dump_list(const char* title, IntList* l) {
  printf("%s:", title);
  for (; l; l = l->next) {
    IdentInfo* info = net.get_ident_info(l->value);
    printf(" %s", net.symbol(l->value));
    if (info) printf(":%s@%s", type_name(info->type).c_str(), net.symbol(info->clock));
  }
  printf("\n");
}

static void dump_defs(IntList* l) {
  for (; l; l = l->next) {
    IdentInfo* info = net.get_ident_info(l->value);
    printf("  %s = ", net.symbol(l->value));
    if (info && info->definition)
      dump(info->definition, 0);
    else
      printf("(none)");
    printf("\n");
  }
}

static void dump_funcs(IntList* l) {
  for (; l; l = l->next) {
    FuncInfo* f = net.get_func_info(l->value);
    printf("  %s kind %d unsafe %d rank %d : %s -> %s\n", net.symbol(l->value), f->kind, f->unsafe,
           f->rank, type_name(f->in_type).c_str(), type_name(f->out_type).c_str());
  }
}

int main(int argc, char** argv) {
  set_type_check(false);  // the network as the reader builds it, ill-typed or not
  bool lex = false, syms = false, count = false;
  int i = 1;
  for (; i < argc - 1; i++) {
    if (!strcmp(argv[i], "-lex"))
      lex = true;
    else if (!strcmp(argv[i], "-types"))
      with_types = true;
    else if (!strcmp(argv[i], "-symbols"))
      syms = true;
    else if (!strcmp(argv[i], "-count"))
      count = true;
  }
  if (i != argc - 1) {
    fprintf(stderr, "usage: ecread [-lex] [-types] [-symbols] [-count] file\n");
    return 2;
  }
  if (lex) {
    EcLexTest(&table, argv[i]);
    return 0;
  }
  net.NetInit(&table);
  int status = EcParse(&net, &table, argv[i]);
  printf("status %d\n", status);
  if (status != 0) return 1;
  if (count) {
    printf("%d inputs, %d outputs, %d locals, %d assertions, %d symbols\n", net.nb_inputs,
           net.nb_outputs, net.nb_locals, net.nb_assertions, table.nb_symbols);
    return 0;
  }
  printf("node %s\n", net.node_name ? net.symbol(net.node_name) : "(none)");
  dump_list("types", net.usr_types);
  dump_list("constants", net.constants);
  dump_list("inputs", net.inputs);
  dump_list("outputs", net.outputs);
  dump_list("locals", net.locals);
  printf("functions:\n");
  dump_funcs(net.functions);
  printf("procedures:\n");
  dump_funcs(net.procedures);
  printf("definitions:\n");
  dump_defs(net.outputs);
  dump_defs(net.locals);
  dump_defs(net.assertions);
  if (syms) table.print();
  return 0;
}
