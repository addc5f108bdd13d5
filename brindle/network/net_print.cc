// Printers of a network as ec text (see net_print.h).
//
// Expression graphs can be a million levels deep, so the expression printer
// runs on an explicit stack: it pushes the pieces of a form in reverse
// order and prints them one by one.
#include "network/net_print.h"

#include <unordered_set>
#include <vector>

#include "network/net_norm.h"
#include "support/errors.h"
#include "support/pty.h"

// --- expressions -------------------------------------------------------------

namespace {

// One pending piece of output.
struct PrintStep {
  // EXP writes a node as a reference, so a named node gives just its name. DEF writes its defining
  // form even when it has a name. TERM and CONSTANT are the sign, coefficient and constant parts
  // of a linear combination, computed only when popped. UNMARK writes nothing and takes a node off
  // the current path.
  enum Kind { EXP, DEF, TEXT, UNMARK, TERM, CONSTANT } kind;
  const Exp* e;
  const char* text;
  // Operand index for a TERM step; 0 and unread for the other kinds.
  int term;
};

// Prints one expression from a LIFO of pending steps. Popping a node pushes the pieces of its
// form, so operands are written in place and nesting depth costs heap memory, not call stack. With
// guarded set, a cycle through unnamed nodes ends in a warning text; without it, such a cycle
// would never finish.
class ExpPrinter {
 public:
  ExpPrinter(PtyStream* s, SymbolTable* symbols, bool guarded)
      : s(s), symbols(symbols), guarded(guarded) {}
  ExpPrinter(PtyStream* s, const Net& net, bool guarded) : ExpPrinter(s, net.symbols, guarded) {}

  void run(const Exp* e, bool def) {
    // With def set, the root goes straight to its form and is not put on the guarded path. An
    // unnamed root that reaches itself is therefore expanded a second time before the warning
    // appears.
    todo.push_back({def ? PrintStep::DEF : PrintStep::EXP, e, nullptr, 0});
    while (!todo.empty()) {
      // Taken by value, because perform pushes new steps and may reallocate the vector.
      PrintStep step = todo.back();
      todo.pop_back();
      perform(step);
    }
  }

 private:
  PtyStream* s;
  SymbolTable* symbols;
  bool guarded;
  std::vector<PrintStep> todo;
  std::vector<PrintStep> form;  // the pieces of one form, in order
  // Guarded: the unnamed nodes being expanded, from the root down.
  std::unordered_set<const Exp*> on_path;

  void text(const char* t) { form.push_back({PrintStep::TEXT, nullptr, t, 0}); }
  void exp(const Exp* e) { form.push_back({PrintStep::EXP, e, nullptr, 0}); }
  void piece(PrintStep::Kind k, const Exp* e, int term) { form.push_back({k, e, nullptr, term}); }

  void perform(const PrintStep& step) {
    switch (step.kind) {
      case PrintStep::TEXT: s->put("%s", step.text); break;
      case PrintStep::UNMARK: on_path.erase(step.e); break;
      case PrintStep::EXP: print(step.e); break;
      case PrintStep::DEF: expand(step.e); break;
      case PrintStep::TERM: term(step.e, step.term); break;
      case PrintStep::CONSTANT: constant(step.e); break;
    }
  }

  // print / Iprint: the name, else the defining form (guarded: once per path).
  void print(const Exp* e) {
    // A name ends the descent, so recursion that passes through named variables needs no guard.
    if (e->ident) {
      s->put("%s", symbols->symbol(e->ident));
      return;
    }
    if (guarded) {
      // The insertion fails only when e is already being expanded higher up on this path. A node
      // shared by two separate branches is not a cycle and is printed in full in both.
      if (!on_path.insert(e).second) {
        s->put("WARNING : RECURSION ");
        return;
      }
      // Must be pushed before expand adds the pieces of e: being deeper in the stack, it is popped
      // after all of them and everything they expand to. Pushed later, it would unmark e before
      // its operands were printed, and cycles would go unnoticed.
      todo.push_back({PrintStep::UNMARK, e, nullptr, 0});
    }
    expand(e);
  }

  // Pushes the pieces of the defining form of e.
  void expand(const Exp* e) {
    form.clear();
    describe(e);
    // Reversed so that the first piece ends on top of the stack and is written first.
    for (size_t i = form.size(); i-- > 0;) todo.push_back(form[i]);
  }

  void describe(const Exp* e) {
    int n = e->nature;
    if (is_leaf(n)) {
      // Through print, only an unnamed leaf gets this far. Through DEF a named leaf does too, as
      // in an equation whose right-hand side is just another variable.
      if (!e->ident)
        IError(guarded ? "file 'net.cc':\nExp::Iprint_def : '%s' Exp must have an identifier\n"
                       : "file 'net.cc':\nExp::print_def : '%s' Exp must have an identifier\n",
               nodekey(n));
      text(symbols->symbol(e->ident));
    } else if (is_unary(n)) {
      text(opkey(n));
      text("(");
      exp(e->args[0]);
      text(")");
    } else if (is_binary(n)) {
      text("(");
      exp(e->args[0]);
      text(")");
      text(opkey(n));
      text("(");
      exp(e->args[1]);
      text(")");
    } else if (n == IF_n) {
      text(" if (");
      exp(e->args[0]);
      text(") then (");
      exp(e->args[1]);
      text(") else (");
      exp(e->args[2]);
      text(")");
    } else if (is_nary(n)) {
      text(opkey(n));
      list(e->nb_args, e->args);
    } else if (n == RCL_n || n == ICL_n) {
      // Each operand is preceded by its own TERM step. Coefficients 2 and -1 on x and y with
      // constant 3 come out as "2*x -y +3".
      for (int i = 0; i < e->nb_args; i++) {
        piece(PrintStep::TERM, e, i);
        exp(e->args[i]);
      }
      piece(PrintStep::CONSTANT, e, 0);
    } else if (n == PROJ_n) {
      text("proj(");
      piece(PrintStep::CONSTANT, e, 0);  // the index
      text(")(");
      exp(e->args[0]);
      text(")");
    } else if (n == CALL_n && e->nb_args == 1) {
      text(symbols->symbol(e->index));
      // A tuple argument is opened up so that its members become the call's arguments, giving f(a,
      // b). This happens even when the tuple node has a name, which is then not printed.
      const Exp* a = e->args[0];
      if (a->nature == TUPLE_n)
        list(a->nb_args, a->args);
      else
        list(1, e->args);
    } else {
      IError(guarded ? "file 'net.cc':\nExp::Iprint_def '%s' is not implemented\n"
                     : "file 'net.cc':\nExp::print_def '%s' is not implemented\n",
             nodekey(n));
    }
  }

  void list(int count, Exp* const* args) {
    text("(");
    for (int i = 0; i < count; i++) {
      if (i > 0) text(", ");
      exp(args[i]);
    }
    text(")");
  }

  // Linear combinations: fractions go straight to the stream's file,
  // integers through the stream.
  void number(const Fract& v, bool fract) {
    if (fract)
      v.print(s->file);
    else
      s->put("%lld", static_cast<long long>(v.num));
  }

  // Coefficient of term i of a linear combination, with its sign.
  void term(const Exp* e, int i) {
    bool fract = e->nature == RCL_n;
    // Integer coefficients are lifted to Fract so that both kinds share the sign and unit tests
    // below; number still writes them as integers.
    Fract c = fract ? e->rcoefs[i] : Fract(static_cast<int64_t>(e->icoefs[i]));
    // The first term has no leading space or plus sign. A coefficient of 1 vanishes and -1 shrinks
    // to a bare minus.
    if (i == 0) {
      if (c == 1) return;
      if (c == -1) {
        s->put("-");
        return;
      }
      number(c, fract);
      s->put("*");
      return;
    }
    // Later terms write the sign separately and then the absolute value, so -3 gives " -3*" and -1
    // gives " -".
    s->put(c < 0 ? " -" : " +");
    Fract a = abs(c);
    if (a == 1) return;
    number(a, fract);
    s->put("*");
  }

  // The constant term, or (for a projection) the member index.
  void constant(const Exp* e) {
    if (e->nature == PROJ_n) {
      s->put(e->index);
      return;
    }
    bool fract = e->nature == RCL_n;
    Fract k = fract ? e->rconst() : Fract(static_cast<int64_t>(e->iconst));
    // A zero constant is dropped only when there are operands; a combination without operands
    // would otherwise print as nothing.
    if (e->nb_args > 0 && k == 0) return;
    // A negative constant brings its own minus sign, so only a space is added: -4 gives " -4".
    if (e->nb_args > 0) s->put(k > 0 ? " +" : " ");
    number(k, fract);
  }
};

}  // namespace

void print_exp(PtyStream* s, const Net& net, const Exp* e) {
  ExpPrinter(s, net, true).run(e, false);
}

void print_exp(const Net& net, const Exp* e) {
  PtyStream s(80, nullptr);
  print_exp(&s, net, e);
}

void print_exp_def(PtyStream* s, const Net& net, const Exp* e) {
  ExpPrinter(s, net, true).run(e, true);
}

void print_exp_def(const Net& net, const Exp* e) {
  PtyStream s(80, nullptr);
  print_exp_def(&s, net, e);
}

// --- declarations ------------------------------------------------------------

namespace {

// name1 : type1; name2 : type2 ...
void print_params(PtyStream* s, const Net& net, IntList* params) {
  // The list alternates name and type, hence the step of two. The test on l->next keeps a trailing
  // unpaired entry from being dereferenced.
  for (IntList* l = params; l && l->next; l = l->next->next) {
    if (l != params) s->put("; ");
    s->put("%s : %s", net.symbol(l->value), net.symbol(l->next->value));
  }
}

}  // namespace

void print_func_decl(PtyStream* s, const Net& net, int f) {
  FuncInfo* info = net.get_func_info(f);
  if (!info) Error("Net::print_func_decl : undeclared function `%s`\n", net.symbol(f));
  s->put("\nfunction %s (", net.symbol(f));
  print_params(s, net, info->in_params);
  s->put(")\nreturns (");
  print_params(s, net, info->out_params);
  s->put(");");
}

namespace {

void print_func_list(PtyStream* s, const Net& net, IntList* l) {
  for (; l; l = l->next) {
    print_func_decl(s, net, l->value);
    s->put("\n");
  }
}

// How a declaration list writes each variable.
enum ClockForm { NO_CLOCK, CLOCK_IF_NOT_BASE, ALWAYS_CLOCK };

// Gives "?" when the type is missing and also for a tuple type, whose name is not used.
const char* type_name(const Net& net, IdentInfo* info) {
  if (!info || !info->type) return "?";
  if (info->type->is_tuple) return "?";
  return net.symbol(info->type->name);
}

void print_decls(PtyStream* s, const Net& net, IntList* l, ClockForm form) {
  for (IntList* p = l; p; p = p->next) {
    // Separators go between declarations, so the caller writes whatever follows the last one.
    if (p != l) s->put(";");
    IdentInfo* info = net.get_ident_info(p->value);
    const char* name = net.symbol(p->value);
    // A variable without info counts as unclocked under CLOCK_IF_NOT_BASE, while ALWAYS_CLOCK
    // still writes the "when" part with "?" as its clock.
    bool clocked = form == ALWAYS_CLOCK ||
                   (form == CLOCK_IF_NOT_BASE && info && info->clock != net.base_clock);
    if (clocked)
      s->put("\n( %s : %s ) when %s", name, type_name(net, info),
             info ? net.symbol(info->clock) : "?");
    else
      s->put("\n%s : %s", name, type_name(net, info));
  }
}

// The equations of the variables of l; a tuple equation once, at its first
// variable.
void print_ident_def(PtyStream* s, const Net& net, IntList* l) {
  for (; l; l = l->next) {
    IdentInfo* info = net.get_ident_info(l->value);
    if (!info || !info->definition) continue;
    Exp* def = info->definition;
    // datum.list is read only in output and local mode. A non-null list holds the variables
    // defined together by one tuple equation, and each of their definitions must then be a
    // projection.
    IntList* vars = info->mode == OUTPUT_m || info->mode == LOCAL_m ? info->datum.list : nullptr;
    if (!vars) {
      s->put("\n%s = ", net.symbol(l->value));
      ExpPrinter(s, net, false).run(def, true);
      s->put(";");
      continue;
    }
    if (def->nature != PROJ_n)
      IError("file 'net.h':\nExp::projection_order called on '%s' operator", nodekey(def->nature));
    // Projection indices start at 1. If a and b are members 1 and 2 of f(x), a prints "a, b =
    // f(x);" and b is skipped. When the members are split between outputs and locals, the equation
    // appears in the section of member 1.
    if (def->index != 1) continue;
    s->put("\n");
    for (IntList* v = vars; v; v = v->next) s->put(v == vars ? "%s" : ", %s", net.symbol(v->value));
    s->put(" = ");
    ExpPrinter(s, net, false).run(def->args[0], true);
    s->put(";");
  }
}

void print_assert_def(PtyStream* s, const Net& net, IntList* l) {
  for (; l; l = l->next) {
    IdentInfo* info = net.get_ident_info(l->value);
    if (!info || !info->definition) continue;
    s->put("\nassert ");
    // Printed as a reference, unlike the equations: an assertion on a named expression shows just
    // the name.
    ExpPrinter(s, net, false).run(info->definition, false);
    s->put(";");
  }
}

// The two whole-network printers differ only in these choices.
struct NetForm {
  const char* types_end;
  // When true, constants and locals are declared without clocks, and inputs and outputs show one
  // only if it differs from the base clock. When false, every declaration carries its clock.
  bool plain_consts_and_locals;
  const char* last_word;
};

void print_net(const Net& net, const NetForm& f) {
  PtyStream s(80, nullptr);
  auto decls = [&](IntList* l, bool plain) {
    print_decls(&s, net, l,
                plain                       ? NO_CLOCK
                : f.plain_consts_and_locals ? CLOCK_IF_NOT_BASE
                                            : ALWAYS_CLOCK);
  };
  if (net.usr_types) {
    s.put("type");
    s.tab();
    s.put("\n");
    for (IntList* l = net.usr_types; l; l = l->next)
      s.put(l == net.usr_types ? "%s" : ",%s", net.symbol(l->value));
    s.put("\n%s", f.types_end);
    s.untab();
  }
  if (net.constants) {
    s.put("\nconst");
    s.tab();
    decls(net.constants, f.plain_consts_and_locals);
    s.put(";\n");
    s.untab();
  }
  print_func_list(&s, net, net.functions);
  print_func_list(&s, net, net.procedures);
  s.put("\nnode %s( ", net.symbol(net.node_name));
  s.tab();
  decls(net.inputs, false);
  s.untab();
  s.put("\n) returns (");
  s.tab();
  decls(net.outputs, false);
  s.untab();
  s.put("\n);\n");
  // The keyword is skipped with the list, so a node without locals has no empty var section.
  if (net.locals) {
    s.put("var");
    s.tab();
    decls(net.locals, f.plain_consts_and_locals);
    s.put(";\n");
    s.untab();
  }
  s.put("\nlet");
  s.tab();
  print_assert_def(&s, net, net.assertions);
  print_ident_def(&s, net, net.outputs);
  print_ident_def(&s, net, net.locals);
  s.untab();
  s.put("\n%s", f.last_word);
}

}  // namespace

void print_ec(const Net& net) { print_net(net, {".", false, "tel."}); }
void print_lus(const Net& net) { print_net(net, {";", true, "tel"}); }

// --- normalised networks -----------------------------------------------------

void print_norm(const NormNet& net) {
  PtyStream s(80, nullptr);
  s.put("\n***********NORMALISATION\n");
  s.put("OUTPUTS :\n");
  for (IntList* l = net.outputs; l; l = l->next) {
    s.put("%s = ", net.symbol(l->value));
    // The result arrays are indexed by symbol and allocated by normalise, so that must have run.
    // Outputs and assertions are read from flow, locals from impl.
    print_exp_def(&s, net, net.flow[l->value]);
    s.put("\n");
  }
  s.put("LOCALS :\n");
  for (IntList* l = net.locals; l; l = l->next) {
    s.put("%s = ", net.symbol(l->value));
    print_exp_def(&s, net, net.impl[l->value]);
    s.put("\n");
  }
  s.put("ASSERTIONS :\n");
  for (IntList* l = net.assertions; l; l = l->next) {
    s.put("assert ");
    print_exp_def(&s, net, net.flow[l->value]);
    s.put("\n");
  }
}

namespace {

void print_class_operand(PtyStream& s, const NormNet& net, Exp* e) {
  // References are resolved before class_id is read; what then has no positive class is a source
  // leaf and is written by name.
  e = net.through_ref(e);
  if (e->class_id > 0)
    s.put("@%d", e->class_id);
  else
    s.put("%s", net.symbol(e->ident));
}

}  // namespace

void print_classes(const NormNet& net) {
  PtyStream s(80, nullptr);
  for (int k = 1; k <= net.nb_classes; k++) {
    // Classes are numbered from 1 but stored from 0. Operands appear as "@k", so each line stays
    // one level deep and cycles between classes need no guard.
    Exp* e = net.class_reps[k - 1];
    s.put("classe @%d <=> ", k);
    int n = e->nature;
    if (is_unary(n)) {
      s.put("%s(", opkey(n));
      print_class_operand(s, net, e->args[0]);
      s.put(")");
    } else if (is_binary(n)) {
      s.put("(");
      print_class_operand(s, net, e->args[0]);
      s.put(")%s(", opkey(n));
      print_class_operand(s, net, e->args[1]);
      s.put(")");
    } else if (n == IF_n) {
      s.put(" if (");
      print_class_operand(s, net, e->args[0]);
      s.put(") then (");
      print_class_operand(s, net, e->args[1]);
      s.put(") else (");
      print_class_operand(s, net, e->args[2]);
      s.put(")");
    } else if (is_nary(n) || n == PROJ_n || n == CALL_n) {
      Exp** args = e->args;
      int count = e->nb_args;
      if (n == PROJ_n)
        s.put("proj_%d(", e->index);
      else if (n == CALL_n)
        s.put("%s(", net.symbol(e->index));
      else
        s.put("%s(", opkey(n));
      // References are resolved before the tuple test, and args and count are redirected to its
      // members, so the call prints as f(@2, @3) and not with the tuple's own class.
      if (n == CALL_n && count == 1 && net.through_ref(args[0])->nature == TUPLE_n) {
        Exp* tuple = net.through_ref(args[0]);
        args = tuple->args;
        count = tuple->nb_args;
      }
      for (int i = 0; i < count; i++) {
        if (i > 0) s.put(", ");
        print_class_operand(s, net, args[i]);
      }
      s.put(")");
    } else {
      IError("file 'net_norm.cc':\nNormNet::print_class '%s' is not implemented\n", nodekey(n));
    }
    s.put("\n");
  }
}
