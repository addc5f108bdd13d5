// netdump: reads an ec file the way the simulator does and prints what the
// options ask for, so that golden tests can see what brindle built.  A test
// program, not installed.
//
//   netdump [options] file.ec
//
// By default the file is loaded whole (read, normalised, minimised, its
// interface registered). With -read it is only read, and the reader's
// network is dumped: the parse status, the declarations, then every
// definition as a tree of natures.
#include <cstdio>
#include <cstring>
#include <string>

#include "network/ec.h"
#include "network/net_interface.h"
#include "network/net_print.h"
#include "support/errors.h"
#include "support/pty.h"

namespace {

// Three ints are passed on as numbers, to NetInterface::init and set_verbose_mode; the bools
// choose what gets printed. types, symbols and count are consulted on the read path, while ec,
// lus, norm, classes, interface, control and stats matter to load(). With none of the bools set, a
// successful load prints nothing here and the exit status is the whole answer.
struct Options {
  int no_min = 0, bool_opt = 0, verbose = 0;
  bool lex = false, ec = false, lus = false, norm = false, classes = false;
  bool interface = false, control = false, stats = false;
  bool read = false, types = false, symbols = false, count = false;
};

// set is a plain function pointer, so a row's lambda cannot capture; it reaches the options
// through its argument.
struct OptionRow {
  const char* name;
  const char* help;
  void (*set)(Options&);
};

// The rows serve both main's matching and the usage text, so a new option needs a field in Options
// and a row here. The three refinements of -read set read themselves: -count alone does the same
// as -read -count.
const OptionRow option_table[] = {
    {"-nomin", "load without minimisation", [](Options& o) { o.no_min = 1; }},
    {"-bool", "apply the boolean simplifications", [](Options& o) { o.bool_opt = 1; }},
    {"-v", "verbose loading reports on standard error", [](Options& o) { o.verbose = 1; }},
    {"-lex", "print the token stream only", [](Options& o) { o.lex = true; }},
    {"-ec", "print the network as ec text", [](Options& o) { o.ec = true; }},
    {"-lus", "print the network in the declaration style", [](Options& o) { o.lus = true; }},
    {"-norm", "print the normalisation dump", [](Options& o) { o.norm = true; }},
    {"-classes", "print the classes of the minimisation", [](Options& o) { o.classes = true; }},
    {"-interface", "print the registered interface", [](Options& o) { o.interface = true; }},
    {"-control", "run the control analysis and print it", [](Options& o) { o.control = true; }},
    {"-stats", "print node and class counts", [](Options& o) { o.stats = true; }},
    {"-read", "read only; print the status, declarations and definitions",
     [](Options& o) { o.read = true; }},
    {"-types", "with -read: each node followed by {type@clock}",
     [](Options& o) { o.read = o.types = true; }},
    {"-symbols", "with -read: the symbol table after the definitions",
     [](Options& o) { o.read = o.symbols = true; }},
    {"-count", "with -read: the status and the declaration counts only",
     [](Options& o) { o.read = o.count = true; }},
};

// Returns 2 so that a bad command line can be told from a failed parse or load, which gives 1.
int usage() {
  std::fprintf(stderr, "usage: netdump [options] file.ec\n");
  for (const OptionRow& row : option_table)
    std::fprintf(stderr, "  %-11s %s\n", row.name, row.help);
  return 2;
}

// ----------------------------------------------------------- the reader's network

// Prints the network as the reader left it, before any normalisation.
struct ReadDump {
  // Held by reference: the network must outlive the dump, which builds nothing of its own.
  Net& net;
  bool with_types;

  // A tuple's members are symbol numbers joined in list order, so members int and bool give "(int,
  // bool)". A null type prints as "?", which keeps ill-typed networks printable.
  std::string type_name(EcType* t) {
    if (!t) return "?";
    if (!t->is_tuple) return net.symbol(t->name);
    std::string s = "(";
    for (IntList* m = t->members; m; m = m->next)
      s += std::string(m == t->members ? "" : ", ") + net.symbol(m->value);
    return s + ")";
  }

  // Writes the tree in prefix form, arguments in parentheses after their operator. The root is at
  // depth 0, so levels 0 to 200 print in full and a node at level 201 becomes "...", which bounds
  // the recursion even if a definition leads back to itself.
  void exp(Exp* e, int depth) {
    if (depth > 200) {
      std::printf("...");
      return;
    }
    std::printf("%s", nodekey(e->nature));
    if (e->ident) std::printf(" %s", net.symbol(e->ident));
    // index has two readings: for a projection it is printed as the number itself, for a call it
    // is a symbol number and must go through net.symbol.
    if (e->nature == PROJ_n) std::printf(" %d", e->index);
    if (e->nature == CALL_n) std::printf(" %s", net.symbol(e->index));
    if (with_types)
      std::printf(" {%s@%s}", type_name(net.type(e)).c_str(), net.symbol(net.clock(e)));
    // Leaves stop here, so they print without an empty "()".
    if (e->nb_args == 0) return;
    std::printf("(");
    for (int i = 0; i < e->nb_args; i++) {
      if (i) std::printf(", ");
      exp(e->args[i], depth + 1);
    }
    std::printf(")");
  }

  // A name that has no ident info is still listed, just without its ":type@clock" part.
  void list(const char* title, IntList* l) {
    std::printf("%s:", title);
    for (; l; l = l->next) {
      IdentInfo* info = net.get_ident_info(l->value);
      std::printf(" %s", net.symbol(l->value));
      if (info) std::printf(":%s@%s", type_name(info->type).c_str(), net.symbol(info->clock));
    }
    std::printf("\n");
  }

  // Each definition restarts at depth 0, so the depth limit applies per name. A name with no info
  // or no definition keeps its line and shows "(none)".
  void definitions(IntList* l) {
    for (; l; l = l->next) {
      IdentInfo* info = net.get_ident_info(l->value);
      std::printf("  %s = ", net.symbol(l->value));
      if (info && info->definition)
        exp(info->definition, 0);
      else
        std::printf("(none)");
      std::printf("\n");
    }
  }

  void functions(IntList* l) {
    for (; l; l = l->next) {
      FuncInfo* f = net.get_func_info(l->value);
      std::printf("  %s kind %d unsafe %d rank %d : %s -> %s\n", net.symbol(l->value), f->kind,
                  f->unsafe, f->rank, type_name(f->in_type).c_str(),
                  type_name(f->out_type).c_str());
    }
  }

  // The section titles and their order are part of what golden tests compare. Assertions have no
  // declaration list of their own and show up among the definitions, after outputs and locals.
  void all() {
    std::printf("node %s\n", net.node_name ? net.symbol(net.node_name) : "(none)");
    list("types", net.usr_types);
    list("constants", net.constants);
    list("inputs", net.inputs);
    list("outputs", net.outputs);
    list("locals", net.locals);
    std::printf("functions:\n");
    functions(net.functions);
    std::printf("procedures:\n");
    functions(net.procedures);
    std::printf("definitions:\n");
    definitions(net.outputs);
    definitions(net.locals);
    definitions(net.assertions);
  }
};

// The same symbol table must go to NetInit and EcParse, since names are stored in the network as
// symbol numbers.
int read_only(const Options& o, SymbolTable* symbols, const char* path) {
  Net net;
  net.NetInit(symbols);
  int status = EcParse(&net, symbols, path);
  // Printed before the status is tested, so a refused file still leaves its status line in the
  // output.
  std::printf("status %d\n", status);
  if (status != 0) return 1;
  // Counting returns early, so -types and -symbols have no effect beside -count.
  if (o.count) {
    std::printf("%d inputs, %d outputs, %d locals, %d assertions, %d symbols\n", net.nb_inputs,
                net.nb_outputs, net.nb_locals, net.nb_assertions, symbols->nb_symbols);
    return 0;
  }
  ReadDump{net, o.types}.all();
  if (o.symbols) symbols->print();
  return 0;
}

// ----------------------------------------------------------- the loaded network

void print_positions(PtyStream& s, IntList* l) {
  s.put(" {");
  // Comparing with the head of the list finds the first element, which takes no comma: 1 then 3
  // gives " {1,3}", and a null list gives " {}".
  for (IntList* p = l; p; p = p->next) s.put(p == l ? "%d" : ",%d", p->value);
  s.put("}");
}

// what is both the printed label and the key that selects which position list to show, so callers
// must spell "output" and "local" exactly. A sym of 0 means there is no name to print, as for
// assertions. An expression without interface info simply gets no position list.
void print_entry(NetInterface& ni, PtyStream& s, const char* what, int k, int sym, Exp* e) {
  s.put("%s %d", what, k);
  if (sym) s.put(" %s", ni.net->symbol(sym));
  InterfaceInfo* info = ni.find_info(e);
  if (info && !std::strcmp(what, "output")) print_positions(s, info->output_positions);
  if (info && !std::strcmp(what, "local")) print_positions(s, info->local_positions);
  s.put(" = ");
  print_exp_def(&s, *ni.net, e);
  s.put("\n");
}

// The arrays are indexed from 0 but the printed numbers start at 1.
void print_interface(NetInterface& ni) {
  PtyStream s(80, nullptr);
  for (int i = 0; i < ni.nb_inputs; i++)
    print_entry(ni, s, "input", i + 1, ni.input_syms[i], ni.input_exps[i]);
  for (int i = 0; i < ni.nb_outputs; i++)
    print_entry(ni, s, "output", i + 1, ni.output_syms[i], ni.output_exps[i]);
  for (int i = 0; i < ni.nb_asserts; i++) print_entry(ni, s, "assert", i + 1, 0, ni.assert_exps[i]);
  for (int i = 0; i < ni.nb_locals; i++)
    print_entry(ni, s, "local", i + 1, ni.local_syms[i], ni.local_exps[i]);
}

void print_control(NetInterface& ni) {
  // The analysis has to run before the loop, which reads nb_controls and controls afterwards.
  ni.find_control(1);
  PtyStream s(80, nullptr);
  for (int i = 0; i < ni.nb_controls; i++) {
    Exp* e = ni.controls[i];
    InterfaceInfo* info = ni.find_info(e);
    // A nonzero statevar_no marks the control as a state variable; 0 selects the condition number
    // instead.
    if (info->statevar_no)
      s.put("control %d statevar %d = ", info->control_no, info->statevar_no);
    else
      s.put("control %d cond %d = ", info->control_no, info->cond_no);
    print_exp_def(&s, *ni.net, e);
    s.put("\n");
  }
}

// Several print options may be combined; their output comes in the order of the tests below,
// whatever the order on the command line. A nonzero result from init ends the run with 1 before
// anything is printed here.
int load(const Options& o, SymbolTable* symbols, const char* path) {
  NetInterface ni;
  if (ni.init(path, symbols, o.no_min, o.bool_opt)) return 1;
  NormNet* net = ni.net;
  if (o.ec) {
    print_ec(*net);
    std::printf("\n");
  }
  if (o.lus) {
    print_lus(*net);
    std::printf("\n");
  }
  if (o.norm) print_norm(*net);
  if (o.classes) print_classes(*net);
  if (o.interface) print_interface(ni);
  if (o.control) print_control(ni);
  if (o.stats)
    std::printf("requests %d nodes %d classes %d\n", net->nb_requests, net->nb_nodes,
                net->nb_classes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  set_type_check(false);  // the network as the reader builds it, ill-typed or not
  Options o;
  const char* path = nullptr;
  // Options and the path may come in any order. An unknown argument starting with '-' or a second
  // path leads to the usage text, so a file named -x has to be given as ./-x.
  for (int i = 1; i < argc; i++) {
    const OptionRow* found = nullptr;
    for (const OptionRow& row : option_table)
      if (!std::strcmp(argv[i], row.name)) found = &row;
    if (found)
      found->set(o);
    else if (argv[i][0] == '-' || path)
      return usage();
    else
      path = argv[i];
  }
  if (!path) return usage();
  set_verbose_mode(o.verbose);
  SymbolTable* symbols = new SymbolTable();
  // Tested before read, so -lex wins over the other output options and nothing is parsed.
  if (o.lex) {
    EcLexTest(symbols, path);
    return 0;
  }
  return o.read ? read_only(o, symbols, path) : load(o, symbols, path);
}
