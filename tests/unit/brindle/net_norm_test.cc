// Normalisation, minimisation, final network and expression printing, on
// networks built directly through the Net operations (no reader involved).
#include "network/net_norm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "network/net_print.h"
#include "support/errors.h"
#include "support/pty.h"

namespace {

// Builds small networks by hand, runs net.build() on them and compares the resulting flows,
// implementations, normal forms and printed text with the expected ones. The fixture supplies a
// fresh symbol table and network and short helpers: variables are declared first, then defined by
// an expression over their references, and the results are read after the build. Fatal errors are
// turned into exceptions during a test, and the previous handler is put back afterwards. The
// second half checks net.minimize() against a slow reference minimiser on random networks, then on
// class numbering and on very long chains.
class NormTest : public ::testing::Test {
 public:
  SymbolTable symbols;
  NormNet net;
  FatalHandler saved;

  void SetUp() override {
    net.NetInit(&symbols);
    net.ctr.clear(&net);
    saved = set_fatal_handler(fatal_throw);
  }
  void TearDown() override { set_fatal_handler(saved); }

  // add takes a format string, so the name is passed as an argument and not as the format.
  int sym(const char* name) { return symbols.add("%s", name); }
  // A null name stands for the base clock.
  int clk(const char* name) { return name ? sym(name) : net.base_clock; }
  EcType* type(const char* t) { return net.define_type(sym(t)); }
  // Declares the variable and returns its reference node, the form in which equations mention it.
  Exp* input(const char* name, const char* t = "int", const char* clock = nullptr) {
    net.add_input(sym(name), type(t), clk(clock));
    return ref(name);
  }
  Exp* output(const char* name, const char* t = "int", const char* clock = nullptr) {
    net.add_output(sym(name), type(t), clk(clock), 0);
    return ref(name);
  }
  Exp* local(const char* name, const char* t = "int", const char* clock = nullptr) {
    net.add_local(sym(name), type(t), clk(clock));
    return ref(name);
  }
  Exp* ref(const char* name) { return net.get_ident_info(sym(name))->reference; }
  void def(const char* name, Exp* e) { net.define_var(sym(name), e); }
  Exp* flow(const char* name) { return net.flow[sym(name)]; }
  Exp* impl(const char* name) { return net.impl[sym(name)]; }
  Exp* norm(const char* name) { return net.norm(sym(name)); }
  Exp* op(ExpNature n, Exp* a) { return new Exp(n, a); }
  Exp* op(ExpNature n, Exp* a, Exp* b) { return new Exp(n, a, b); }
  Exp* op(ExpNature n, Exp* a, Exp* b, Exp* c) { return new Exp(n, a, b, c); }
  void add_func(const char* name, int unsafe) {
    int in = sym("int");
    // The one-element list serves for both parameter lists, as the function takes an int and
    // returns an int.
    IntList* params = new IntList(&in, 1);
    net.add_usr_func(sym(name), unsafe, type("int"), type("int"), params, params);
  }

  // The fatal message of a failing build, without its header.
  std::string build_error() {
    try {
      net.build();
    } catch (const FatalError& e) {
      return e.what();
    }
    // Contains none of the expected messages, so a build that wrongly succeeds fails the test.
    return "no error";
  }
};

// Text printed by f on a stream of width 80.
template <typename F>
std::string printed(F f) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&buf, &size);
  {
    // The inner block ends the life of the stream before buf and size are read; a memory stream
    // only updates them on a flush or close.
    PtyStream s(mem, 80, nullptr);
    f(&s);
  }
  std::string text(buf, size);
  free(buf);
  return text;
}

// Fatal errors of a build, each a single line of cause.
struct ErrorCase {
  // Becomes the suffix of the test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas of the table cannot capture anything. They reach the
  // network through the fixture they are given, which is why the members of NormTest are public.
  void (*setup)(NormTest*);
  const char* message;
};

const ErrorCase error_cases[] = {
    {"undefined_output", [](NormTest* t) { t->output("y"); },
     "NormNet::normalise : undefined variable 'y'"},
    {"copy_cycle",
     [](NormTest* t) {
       t->output("x");
       t->local("y");
       // Each variable is a bare copy of the other, so following the references never reaches an
       // operator.
       t->def("x", t->ref("y"));
       t->def("y", t->ref("x"));
     },
     "NormNet::normalise : variable 'x' is defined by a cycle of equations without pre"},
    {"self_copy",
     [](NormTest* t) {
       t->output("x");
       t->def("x", t->ref("x"));
     },
     "NormNet::normalise : variable 'x' is defined by a cycle of equations without pre"},
    {"clock_on_itself",
     [](NormTest* t) {
       t->input("c", "bool", "c");
       t->output("y", "bool", "c");
       t->def("y", t->op(NOT_n, t->ref("c")));
     },
     "NormNet::Xclock : clock 'c' is declared on itself"},
    {"undeclared_clock",
     [](NormTest* t) {
       // k is used as a clock but is not declared as a variable.
       t->input("x", "int", "k");
       t->output("y", "int", "k");
       t->def("y", t->op(UMINUS_n, t->ref("x")));
     },
     "NormNet::Xclock : undeclared clock 'k'"},
    {"unknown_mode",
     [](NormTest* t) {
       t->output("y");
       // The equation itself is valid, so that only the mode can stop the build.
       t->def("y", t->input("x"));
       t->net.mode = 7;
     },
     "unknown option"},
};

class NormErrorTest : public NormTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(NormErrorTest, StopsWithOneLineOfCause) {
  GetParam().setup(this);
  std::string text = build_error();
  EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
  // The first newline after the message must be the last character of the text, so nothing may
  // follow the line that gives the cause.
  EXPECT_EQ(text.find('\n', text.find(GetParam().message)), text.size() - 1) << text;
}

INSTANTIATE_TEST_SUITE_P(Build, NormErrorTest, ::testing::ValuesIn(error_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NormTest, PreOnBaseClockIsLastOfTheOperandFlow) {
  Exp* x = input("x");
  output("y");
  def("y", op(PRE_n, x));
  net.build();
  // On the base clock the flow needs no guard, so it is the implementation itself.
  ASSERT_EQ(flow("y"), impl("y"));
  EXPECT_EQ(impl("y")->nature, LAST_n);
  EXPECT_EQ(impl("y")->args[0], x);
  EXPECT_EQ(impl("y")->get_int_info(net.clock_key), net.base_clock);
}

TEST_F(NormTest, ClockedOutputFlowIsGuardedByItsClock) {
  Exp* c = input("c", "bool");
  Exp* x = input("x");
  output("y", "int", "c");
  // The sampling operator leaves no node of its own: y becomes if c then x else bottom, where
  // bottom stands for the instants at which c is false.
  def("y", op(WHEN_n, x, c));
  net.build();
  Exp* f = flow("y");
  ASSERT_EQ(f->nature, IF_n);
  EXPECT_EQ(f->args[0], c);
  EXPECT_EQ(f->args[1], x);
  EXPECT_EQ(f->args[2], net.bottom_exp);
  EXPECT_EQ(f->args[0]->get_ptr_info(net.clockref_key), c);
  // the registered form: the box of the IF, whose condition is the clock
  Exp* n = norm("y");
  EXPECT_EQ(n->nature, IF_n);
  EXPECT_EQ(n->args[0], c);
}

TEST_F(NormTest, ArrowBecomesIfOnFirstInstant) {
  Exp* x = input("x");
  Exp* y = input("y");
  output("z");
  def("z", op(ARROW_n, x, y));
  net.build();
  Exp* f = impl("z");
  ASSERT_EQ(f->nature, IF_n);
  ASSERT_EQ(f->args[0]->nature, INIT_n);
  // For a flow on the base clock the operand of INIT_n is the constant true.
  EXPECT_EQ(f->args[0]->args[0], net.true_exp);
  EXPECT_EQ(f->args[1], x);
  EXPECT_EQ(f->args[2], y);
}

TEST_F(NormTest, CurrentOfSampledFlowHoldsItsLastValue) {
  Exp* c = input("c", "bool");
  Exp* x = input("x");
  output("y");
  // The expected result is if c then x else last(h), where h is the sampled flow, if c then x else
  // bottom.
  def("y", op(CURRENT_n, op(WHEN_n, x, c)));
  net.build();
  Exp* f = impl("y");
  ASSERT_EQ(f->nature, IF_n);
  EXPECT_EQ(f->args[0], c);
  EXPECT_EQ(f->args[1], x);
  ASSERT_EQ(f->args[2]->nature, LAST_n);
  Exp* held = f->args[2]->args[0];  // the flow of x when c
  ASSERT_EQ(held->nature, IF_n);
  EXPECT_EQ(held->args[2], net.bottom_exp);
}

TEST_F(NormTest, NestedClockConditionsChain) {
  Exp* c = input("c", "bool");
  // The clocks are nested: c is on the base clock, d is on c, and x and y are on d.
  Exp* d = input("d", "bool", "c");
  Exp* x = input("x", "int", "d");
  output("y", "int", "d");
  def("y", op(UMINUS_n, x));
  net.build();
  Exp* cond = net.Xclock(sym("d"));
  ASSERT_EQ(cond->nature, IF_n);  // d is present when c is and d holds
  EXPECT_EQ(cond->args[0], c);
  EXPECT_EQ(cond->args[1], d);
  // The other branch is false and not bottom, so the condition has a value even when c is false
  // and d is absent.
  EXPECT_EQ(cond->args[2], net.false_exp);
  EXPECT_EQ(flow("y")->args[0], cond);
  // condact gives the registered node of the condition. Classes are numbered from 1 and boxes is
  // indexed from 0, hence the - 1.
  EXPECT_EQ(net.condact(impl("y")), net.boxes[cond->class_id - 1]);
}

TEST_F(NormTest, SharingOfEqualDefinitionsAndCommutativeOperands) {
  Exp* a = input("a");
  Exp* b = input("b");
  add_func("g", 1);
  int g = sym("g");
  const char* names[] = {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8"};
  for (const char* n : names) output(n);
  def("o1", op(PLUS_n, a, b));
  def("o2", op(PLUS_n, a, b));
  def("o3", op(PLUS_n, b, a));
  def("o4", op(MINUS_n, a, b));
  def("o5", op(MINUS_n, b, a));
  def("o6", new Exp(CALL_n, a, g));
  def("o7", new Exp(CALL_n, a, g));
  def("o8", op(PLUS_n, op(MINUS_n, a, b), a));
  net.build();
  EXPECT_EQ(norm("o1"), norm("o2"));
  EXPECT_EQ(norm("o1"), norm("o3"));
  EXPECT_NE(norm("o4"), norm("o5"));
  EXPECT_NE(norm("o6"), norm("o7"));           // unsafe calls never merge
  EXPECT_EQ(norm("o8")->args[0], norm("o4"));  // operands are boxes
  // The three sums of a and b form one class, and the difference inside o8 joins o4. With o5, o6,
  // o7 and o8 itself that makes six.
  EXPECT_EQ(net.nb_classes, 6);
}

TEST_F(NormTest, SafeCallsMerge) {
  Exp* a = input("a");
  add_func("f", 0);
  output("o1");
  output("o2");
  def("o1", new Exp(CALL_n, a, sym("f")));
  def("o2", new Exp(CALL_n, a, sym("f")));
  net.build();
  EXPECT_EQ(norm("o1"), norm("o2"));
}

TEST_F(NormTest, NoMinimisationKeepsEveryNode) {
  Exp* a = input("a");
  output("o1");
  output("o2");
  def("o1", op(PLUS_n, a, a));
  def("o2", op(PLUS_n, a, a));
  // In this mode the build skips the merging, so the two equal sums stay apart.
  net.mode = 3;
  net.build();
  EXPECT_EQ(net.nb_classes, net.nb_nodes);
  EXPECT_NE(norm("o1"), norm("o2"));
  EXPECT_EQ(net.norm_nodes.back()->class_id, 1);  // the most recent node is class 1
}

TEST_F(NormTest, BooleanSimplification) {
  Exp* x = input("x", "bool");
  output("y", "bool");
  output("z", "bool");
  def("y", op(AND_n, net.true_exp, x));
  def("z", op(IF_n, x, net.true_exp, ref("y")));
  net.bool_opt = 1;
  net.build();
  EXPECT_EQ(impl("y"), x);
  ASSERT_EQ(impl("z")->nature, OR_n);  // if c then T else e -> c or e
  EXPECT_EQ(net.nb_requests, 3);
  // The AND reduces to x without creating anything and the IF ends as an OR, so a single node is
  // left although three were requested.
  EXPECT_EQ(net.nb_nodes, 1);
}

TEST_F(NormTest, CopiesResolveThroughReferences) {
  Exp* a = input("a");
  output("o");
  local("l1");
  local("l2");
  def("o", ref("l2"));
  def("l2", ref("l1"));
  def("l1", op(UMINUS_n, a));
  net.build();
  // The copies are followed from o through l2 to l1, and all three end at the one UMINUS_n node.
  EXPECT_EQ(net.through_ref(ref("o")), impl("l1"));
  EXPECT_EQ(norm("o"), norm("l1"));
  EXPECT_EQ(norm("o")->nature, UMINUS_n);
  EXPECT_EQ(net.norm(sym("a")), a);  // inputs are not normalised
}

TEST_F(NormTest, PreCycleThroughReferencesIsAccepted) {
  output("n");
  // n refers to itself, but through a pre, so this cycle is legal, unlike the bare copies of the
  // error cases.
  def("n", op(ARROW_n, net.false_exp, op(NOT_n, op(PRE_n, ref("n")))));
  net.build();
  Exp* box = norm("n");
  ASSERT_EQ(box->nature, IF_n);
  // The else branch is the NOT_n node, whose operand is the memory.
  Exp* last = box->args[2]->args[0];
  ASSERT_EQ(last->nature, LAST_n);
  EXPECT_EQ(last->args[0], box);  // the memory reads the node itself
}

TEST_F(NormTest, DeepExpressionNormalisesWithoutRecursion) {
  Exp* x = input("x");
  Exp* one = net.get_int_const(sym("1"));
  Exp* e = x;
  // A left-deep sum, 300000 levels high, which would exhaust an ordinary stack if each level took
  // a recursive call.
  for (int i = 0; i < 300000; i++) e = op(PLUS_n, e, one);
  output("y");
  def("y", e);
  net.build();
  EXPECT_EQ(net.nb_nodes, 300000);
  // Every partial sum has a different depth, so no two of them are equivalent and nothing merges.
  EXPECT_EQ(net.nb_classes, 300000);
  EXPECT_EQ(norm("y")->nature, PLUS_n);
  std::string text = printed([&](PtyStream* s) { print_exp_def(s, net, norm("y")); });
  EXPECT_EQ(text.substr(0, 3), "(((");
  EXPECT_EQ(text.substr(text.size() - 10), ")+(1))+(1)");
}

TEST_F(NormTest, ExpressionForms) {
  Exp* x = input("x");
  Exp* y = input("y");
  Exp* c = input("c", "bool");
  add_func("f", 0);
  Exp* xy[2] = {x, y};
  // As the argument of a call the tuple supplies the argument list, f(x, y), without a second pair
  // of parentheses; under a projection it keeps its own.
  Exp* tuple = new Exp(TUPLE_n, 2, xy);
  Fract rc[2] = {Fract(2), Fract(-3)};
  // A coefficient of 1 and a constant of 0 are not printed, which gives "x +1/2*y".
  Fract rk[2] = {Fract(1), Fract(1, 2)};
  // A coefficient of -1 prints as a sign alone, which gives "-x +y".
  int ic[2] = {-1, 1};
  struct Case {
    Exp* e;
    const char* text;
  } cases[] = {
      {op(PLUS_n, x, y), "(x)+(y)"},
      {op(PRE_n, x), "pre(x)"},
      {op(IF_n, c, x, y), " if (c) then (x) else (y)"},
      {new Exp(CALL_n, tuple, sym("f")), "f(x, y)"},
      {new Exp(CALL_n, x, sym("f")), "f(x)"},
      {new Exp(PROJ_n, tuple, 2), "proj(2)((x, y))"},
      {new Exp(DIESE_n, 2, xy), "#(x, y)"},
      {new Exp(RCL_n, 2, xy, rc, Fract(5)), "2*x -3*y +5"},
      {new Exp(RCL_n, 2, xy, rc, Fract(-5)), "2*x -3*y -5"},
      {new Exp(RCL_n, 2, xy, rk, Fract(0)), "x +1/2*y"},
      {new Exp(ICL_n, 2, xy, ic, 0), "-x +y"},
      {new Exp(ICL_n, 0, xy, ic, 4), "4"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(printed([&](PtyStream* s) { print_exp_def(s, net, k.e); }), k.text);
}

TEST_F(NormTest, GuardedPrintStopsOnCycles) {
  Exp* x = input("x");
  Exp* loop = op(PLUS_n, x, x);
  // Patched after construction, since the node has to exist before it can be its own operand. When
  // printing comes back to loop it writes the warning and stops.
  loop->args[1] = op(LAST_n, loop);
  EXPECT_EQ(printed([&](PtyStream* s) { print_exp(s, net, loop); }),
            "(x)+(last(WARNING : RECURSION ))");
}

TEST_F(NormTest, NormalisationDumpAndClasses) {
  Exp* a = input("a");
  Exp* c = input("c", "bool");
  output("o", "int", "c");
  local("l");
  def("o", op(WHEN_n, ref("l"), c));
  def("l", op(PLUS_n, a, op(PRE_n, a)));
  net.build();
  ::testing::internal::CaptureStdout();
  // The first dump shows operands by variable name, as in "then (l)". The second shows them by
  // class, so the same operand appears as @3.
  print_norm(net);
  print_classes(net);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\n***********NORMALISATION\n"
            "OUTPUTS :\n"
            "o =  if (c) then (l) else (bottom)\n"
            "LOCALS :\n"
            "l = (a)+(last(a))\n"
            "ASSERTIONS :\n"
            "classe @1 <=>  if (c) then (@3) else (bottom)\n"
            "classe @2 <=> last(a)\n"
            "classe @3 <=> (a)+(@2)\n");
}

// ---- Minimisation ---------------------------------------------------------------
// The fast minimiser against the plain sweep it replaces: on thousands of
// random small networks of created nodes (with cycles through variable
// references, commutative and unsafe nodes, several clocks) both must group
// the nodes the same way.

// The reference: start from one class per nature, then sweep the classes,
// splitting off every node that is not bisimilar to its class's first
// node, until a sweep splits nothing.  Leaves class_id set on every node.
class SweepMinimiser {
 public:
  explicit SweepMinimiser(NormNet& n) : net(n) {}

  // Repeats until a sweep splits nothing. This ends because each split adds a class and no class
  // is ever emptied, so there cannot be more classes than nodes.
  void run() {
    init_classes();
    for (bool split = true; split;) {
      split = false;
      // nb_classes can grow inside this loop, so classes split off during a sweep are examined in
      // the same sweep.
      for (int i = 1; i <= nb_classes; i++)
        if (bary_split(i)) {
          // Raised only after bary_split returns: during the split, exp_cmp recognises freshly
          // removed nodes by an id above nb_classes.
          nb_classes++;
          split = true;
        }
    }
  }

 private:
  NormNet& net;
  int nb_classes = 0;
  std::vector<std::vector<Exp*>> classes;  // classes[k - 1], representative first

  // Gives each nature one class. The nodes are scanned backwards and inserted at the front, so
  // each list ends up in the order of norm_nodes with its earliest node as representative. For
  // natures PLUS, MINUS, PLUS, class 1 holds nodes 0 and 2 and class 2 holds node 1.
  void init_classes() {
    std::map<int, int> of_nature;
    classes.clear();
    for (size_t i = net.norm_nodes.size(); i-- > 0;) {
      Exp* e = net.through_ref(net.norm_nodes[i]);
      auto it = of_nature.find(e->nature);
      if (it == of_nature.end()) {
        it = of_nature.emplace(e->nature, ++nb_classes).first;
        classes.push_back({});
      }
      auto& list = classes[it->second - 1];
      list.insert(list.begin(), e);
      e->class_id = it->second;
    }
  }

  // Tells whether two operands are equivalent under the partition as it stood when the split of
  // class i began. A node already removed in this split counts as still in class i: with
  // nb_classes 4 and i 2, an id of 5 is read as 2. Otherwise the result would depend on the order
  // in which members are examined.
  bool exp_cmp(Exp* a, Exp* b, int i) {
    a = net.through_ref(a);
    b = net.through_ref(b);
    if (a->class_id && b->class_id) {
      int ca = a->class_id > nb_classes ? i : a->class_id;
      int cb = b->class_id > nb_classes ? i : b->class_id;
      return ca == cb;
    }
    // Operands without a class, such as inputs and constants, are equal only if they are the same
    // node.
    return a == b;
  }

  bool exp_nature_cmp(Exp* a, Exp* b) {
    a = net.through_ref(a);
    b = net.through_ref(b);
    if (a->nature != b->nature) return false;
    // The index tells nodes apart only for projections, where it is the position, and calls, where
    // it is the function.
    if ((a->nature == PROJ_n || a->nature == CALL_n) && a->index != b->index) return false;
    // A call of an unsafe function does not even match itself. That does no harm, because
    // bary_split never compares a representative with itself.
    if (a->nature == CALL_n &&
        (net.get_func_info(a->index)->unsafe || net.get_func_info(b->index)->unsafe))
      return false;
    return a->nb_args == b->nb_args;
  }

  bool exp_bisim(Exp* a, Exp* b, int i) {
    if (!exp_nature_cmp(a, b)) return false;
    // Equal operators on different clocks or of different types must stay in separate classes.
    if (a->get_int_info(net.clock_key) != b->get_int_info(net.clock_key)) return false;
    if (net.type(a) != net.type(b)) return false;
    // Either pairing of the operands will do, so a + b matches b + a.
    if (is_commutative(a->nature) && a->nb_args == 2)
      return (exp_cmp(a->args[0], b->args[0], i) && exp_cmp(a->args[1], b->args[1], i)) ||
             (exp_cmp(a->args[1], b->args[0], i) && exp_cmp(a->args[0], b->args[1], i));
    for (int k = 0; k < a->nb_args; k++)
      if (!exp_cmp(a->args[k], b->args[k], i)) return false;
    return true;
  }

  // Splits class i into the nodes that match its representative and the rest, and returns whether
  // there was a rest. The representative goes into kept without a test, so class i keeps at least
  // one node. The rest moves together into one new class, which a later step of run may split
  // further.
  bool bary_split(int i) {
    std::vector<Exp*>& list = classes[i - 1];
    std::vector<Exp*> kept{list[0]}, removed;
    for (size_t k = 1; k < list.size(); k++) {
      if (exp_bisim(list[k], list[0], i)) {
        kept.push_back(list[k]);
      } else {
        list[k]->class_id = nb_classes + 1;
        removed.insert(removed.begin(), list[k]);
      }
    }
    // Must come before the push_back below, which may move the elements of classes and leave the
    // reference list dangling.
    list = kept;
    if (removed.empty()) return false;
    classes.push_back(removed);
    return true;
  }
};

// A random network of created nodes over a few inputs, constants and
// variable references whose implementations are created nodes.
struct RandomNet {
  SymbolTable symbols;
  NormNet net;
  std::vector<Exp*> leaves;
  // Symbols of the local variables; fill gives each one its implementation at the end.
  std::vector<int> vars;

  // Draws from the caller's generator, so successive rounds give different networks while a fixed
  // seed reproduces the whole run.
  explicit RandomNet(std::mt19937& rng) {
    net.NetInit(&symbols);
    net.ctr.clear(&net);
    EcType* t = net.int_type;
    int in = symbols.add("int");
    IntList* params = new IntList(&in, 1);
    net.add_usr_func(symbols.add("f"), 0, t, t, params, params);
    // The second argument is the unsafe flag: calls of f may merge, calls of g may not.
    net.add_usr_func(symbols.add("g"), 1, t, t, params, params);
    for (const char* name : {"a", "b"}) {
      net.add_input(symbols.add("%s", name), t, net.base_clock);
      leaves.push_back(net.get_ident_info(symbols.add("%s", name))->reference);
    }
    leaves.push_back(net.true_exp);
    int nb_vars = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int v = 0; v < nb_vars; v++) {
      int s = symbols.add("v%d", v);
      net.add_local(s, t, net.base_clock);
      vars.push_back(s);
      // The reference can be used as an operand before the variable has an implementation, and
      // this is how cycles arise.
      leaves.push_back(net.get_ident_info(s)->reference);
    }
    net.alloc_caches();
    fill(rng);
  }

  void fill(std::mt19937& rng) {
    struct Shape {
      ExpNature nature;
      int arity;
      const char* func;
    };
    static const Shape shapes[] = {
        {PLUS_n, 2, nullptr},  {MINUS_n, 2, nullptr}, {AND_n, 2, nullptr}, {LAST_n, 1, nullptr},
        {NOT_n, 1, nullptr},   {IF_n, 3, nullptr},    {CALL_n, 1, "f"},    {CALL_n, 1, "g"},
        {TUPLE_n, 3, nullptr}, {PROJ_n, 1, nullptr},
    };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int nb = 1 + pick(24);
    // Between 3 and 10, and only the first nb_shapes entries of the table are drawn. The sums,
    // differences and ANDs are therefore possible in every network, projections only when all ten
    // are in use.
    int nb_shapes = 3 + pick(8);  // fewer shapes give more candidate merges
    int clocks[2] = {net.base_clock, symbols.add("a")};
    std::vector<Exp*> made, tuples;
    for (int i = 0; i < nb; i++) {
      const Shape& s = shapes[pick(nb_shapes)];
      Exp* ops[3];
      // well typed: a projection takes a tuple, a tuple holds no tuple
      if (s.nature == PROJ_n) {
        if (tuples.empty()) continue;
        ops[0] = tuples[pick(static_cast<int>(tuples.size()))];
      }
      // A projection already has its operand from the block above, so the loop is skipped for it.
      for (int k = 0; k < s.arity && s.nature != PROJ_n; k++) {
        // Once nodes exist, two operands in three are created nodes, which gives the network some
        // depth.
        bool use_made = !made.empty() && pick(3) > 0;
        ops[k] = use_made ? made[pick(static_cast<int>(made.size()))]
                          : leaves[pick(static_cast<int>(leaves.size()))];
        // leaves[0] is the input a, an int, so it can replace a nested tuple.
        if (s.nature == TUPLE_n && net.type(ops[k])->is_tuple) ops[k] = leaves[0];
      }
      // Projections take position 1 or 2 of tuples that have three components.
      int index = s.func ? symbols.add("%s", s.func) : s.nature == PROJ_n ? 1 + pick(2) : 0;
      // The comparison serves as an index of 0 or 1: about one node in four is placed on clock a,
      // the others on the base clock.
      made.push_back(net.get_norm_exp(s.nature, s.arity, index, ops, clocks[pick(4) == 0]));
      if (net.type(made.back())->is_tuple) tuples.push_back(made.back());
    }
    // Closes the cycles: a node that used the variable as an operand may now depend on itself.
    for (int v : vars) net.impl[v] = made[pick(static_cast<int>(made.size()))];
  }

  // Node groups as a canonical labelling: each node gets the position of
  // the first node of its group.
  std::vector<int> groups() {
    // emplace keeps the first position stored for a class, so class ids 3, 1, 3 give 0, 1, 0. Two
    // minimisers that number their classes differently can thus be compared.
    std::map<int, int> first;
    std::vector<int> g;
    for (size_t i = 0; i < net.norm_nodes.size(); i++)
      g.push_back(first.emplace(net.norm_nodes[i]->class_id, static_cast<int>(i)).first->second);
    return g;
  }
};

TEST(Minimise, RefinementMatchesTheSweepOnRandomNetworks) {
  std::mt19937 rng(20261215);
  int merged = 0;
  for (int round = 0; round < 3000; round++) {
    RandomNet r(rng);
    SweepMinimiser(r.net).run();
    // Copied before minimize, which writes its own result into the same class_id fields.
    std::vector<int> expected = r.groups();
    r.net.minimize();
    ASSERT_EQ(r.groups(), expected) << "round " << round;
    if (r.net.nb_classes < r.net.nb_nodes) merged++;
  }
  EXPECT_GT(merged, 300);  // the generator does produce networks with merges
}

TEST(Minimise, ClassesAreNumberedByTheirEarliestNode) {
  std::mt19937 rng(7);
  RandomNet r(rng);
  r.net.minimize();
  int highest = 0;
  for (Exp* e : r.net.norm_nodes) {
    // In node order a new id may only be the next unused one: 1, 1, 2, 1, 3 is accepted, 1, 3 is
    // not.
    EXPECT_LE(e->class_id, highest + 1);
    highest = std::max(highest, e->class_id);
  }
  EXPECT_EQ(highest, r.net.nb_classes);
  for (int k = 1; k <= r.net.nb_classes; k++) EXPECT_EQ(r.net.class_reps[k - 1]->class_id, k);
}

// A chain of n dependent nodes, each x(i) = x(i-1) + a: the sweep needs n
// passes; the refinement must still separate every node, and merge two
// identical chains node by node.
TEST(Minimise, LongChainsSplitAndMerge) {
  std::mt19937 rng(1);
  RandomNet r(rng);
  // Drops the random nodes, so that the list holds only the chains and the indices below can be
  // computed from n.
  r.net.norm_nodes.clear();
  r.net.nb_nodes = 0;
  Exp* a = r.leaves[0];
  const int n = 20000;
  for (int copy = 0; copy < 2; copy++) {
    Exp* x = a;
    // Each node takes the previous one as its left operand, so its class depends on its distance
    // from a.
    for (int i = 0; i < n; i++) x = r.net.get_norm_exp(MINUS_n, x, a, r.net.base_clock);
  }
  r.net.minimize();
  // There are 2n nodes; each pairs with the node at the same depth in the other chain, which
  // leaves n classes.
  EXPECT_EQ(r.net.nb_classes, n);
  // The ends of the two chains, at positions 19999 and 39999.
  EXPECT_EQ(r.net.norm_nodes[n - 1]->class_id, r.net.norm_nodes[2 * n - 1]->class_id);
}

}  // namespace
