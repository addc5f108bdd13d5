// netdump: loads an ec file the way the simulator does (read, normalise,
// minimise, register the interface) and prints what the options ask for,
// so that golden tests can see the network.  A test program, not installed.
//
//   netdump [options] file.ec
#include <cstdio>
#include <cstring>

#include "network/ec.h"
#include "network/net_interface.h"
#include "support/errors.h"
#include "support/pty.h"

namespace {

struct Options {
  int no_min = 0, bool_opt = 0, verbose = 0;
  bool lex = false, ec = false, lus = false, norm = false, classes = false;
  bool interface = false, control = false, stats = false;
};

struct OptionRow {
  const char* name;
  const char* help;
  void (*set)(Options&);
};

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
};

int usage() {
  std::fprintf(stderr, "usage: netdump [options] file.ec\n");
  for (const OptionRow& row : option_table)
    std::fprintf(stderr, "  %-11s %s\n", row.name, row.help);
  return 2;
}

void print_positions(PtyStream& s, IntList* l) {
  s.put(" {");
  for (IntList* p = l; p; p = p->next) s.put(p == l ? "%d" : ",%d", p->value);
  s.put("}");
}

void print_entry(NetInterface& ni, PtyStream& s, const char* what, int k, int sym, Exp* e) {
  s.put("%s %d", what, k);
  if (sym) s.put(" %s", ni.net->symbol(sym));
  InterfaceInfo* info = ni.find_info(e);
  if (info && !std::strcmp(what, "output")) print_positions(s, info->output_positions);
  if (info && !std::strcmp(what, "local")) print_positions(s, info->local_positions);
  s.put(" = ");
  ni.net->print_exp_def(&s, e);
  s.put("\n");
}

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
  ni.find_control(1);
  PtyStream s(80, nullptr);
  for (int i = 0; i < ni.nb_controls; i++) {
    Exp* e = ni.controls[i];
    InterfaceInfo* info = ni.find_info(e);
    if (info->statevar_no)
      s.put("control %d statevar %d = ", info->control_no, info->statevar_no);
    else
      s.put("control %d cond %d = ", info->control_no, info->cond_no);
    ni.net->print_exp_def(&s, e);
    s.put("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  set_type_check(false);  // the network as the reader builds it, ill-typed or not
  Options o;
  const char* path = nullptr;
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
  if (o.lex) {
    EcLexTest(symbols, path);
    return 0;
  }
  NetInterface ni;
  if (ni.init(path, symbols, o.no_min, o.bool_opt)) return 1;
  NormNet* net = ni.net;
  if (o.ec) {
    net->print_ec();
    std::printf("\n");
  }
  if (o.lus) {
    net->print_lus();
    std::printf("\n");
  }
  if (o.norm) net->print();
  if (o.classes) net->print_classes();
  if (o.interface) print_interface(ni);
  if (o.control) print_control(ni);
  if (o.stats)
    std::printf("requests %d nodes %d classes %d\n", net->nb_requests, net->nb_nodes,
                net->nb_classes);
  return 0;
}
