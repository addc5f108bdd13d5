// ec reader: lexer quirks, precedence, declarations in source order, tuple
// equations, extern nodes, conversions, the NUL byte, the lexeme and stack
// limits, line counts, the open failure, EcLexTest. Its messages for each
// refused program are the golden group netdump/errors.
#include "network/ec.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

using brindle_test::HEADER;
using brindle_test::ReadNet;
using brindle_test::temp_file;

namespace {

// Prefix form of an expression: leaves by name, nodes as (op operands...).
std::string shape(Net& net, Exp* e) {
  // A leaf needs both an ident and no operands; literals pass this test too, so `1 + 2` comes back
  // as (+ 1 2) with the operands spelled as in the source.
  if (e->ident && e->nb_args == 0) return net.symbol(e->ident);
  std::string s = "(";
  // The label comes from the first source that fits: the callee's symbol for a call, then the
  // operator key if it is not empty, and last the node key, which gives names such as IF_n and
  // TUPLE_n.
  s += e->nature == CALL_n ? net.symbol(e->index)
       : *opkey(e->nature) ? opkey(e->nature)
                           : nodekey(e->nature);
  // For a projection, index is the rank of the component rather than a symbol, so it is printed as
  // a number: (PROJ_n 1 (g a)).
  if (e->nature == PROJ_n) s += " " + std::to_string(e->index);
  for (int i = 0; i < e->nb_args; i++) s += " " + shape(net, e->args[i]);
  return s + ")";
}

// The right-hand side read for x in `x = text;` within HEADER's node.
std::string parsed(const std::string& text) {
  // The text is closed here with its own `;` and `tel`, so a case holds an expression alone.
  ReadNet r(std::string(HEADER) + "  x = " + text + ";\ntel\n");
  // A refused program becomes an "error: ..." string, which matches no expected tree and puts the
  // reader's message in the failure output.
  if (!r.fatal.empty() || r.status != 0) return "error: " + r.fatal + r.out;
  return shape(r.net, r.def("x"));
}

// Each text mixes operators so that a wrong rank or grouping changes the tree. `**` groups to the
// left like `-`, `pre` binds tighter than `when`, and `->` is the loosest of these. The else
// branch of a conditional takes everything to its right, even a `->`. Doubled parentheses around
// call arguments add no second tuple.
TEST(EcReader, Precedence) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"y -> pre x when c", "(-> y (when (pre x) c))"},
      {"a - b - y", "(- (- a b) y)"},
      {"a ** b ** y", "(** (** a b) y)"},
      {"a + b * y", "(+ a (* b y))"},
      {"-a * b", "(* (- a) b)"},
      {"a mod b div y % a", "(mod (div (mod a b) y) a)"},
      {"if c then a else b + y", "(IF_n c a (+ b y))"},
      {"if c then a else b -> y", "(IF_n c a (-> b y))"},
      {"f(a, b)", "(f (TUPLE_n a b))"},
      {"f((a, b))", "(f (TUPLE_n a b))"},
      {"f(a)", "(f a)"},
      {"current (a when c)", "(current (when a c))"},
      {"1 + 2", "(+ 1 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.tree) << c.text;
}

// Boolean precedence, read through an assertion.
TEST(EcReader, BooleanPrecedence) {
  // `=>` groups to the right, unlike the arithmetic operators above. `not` takes in a whole
  // product but stops before `=`, so `not a * b = y` compares (not (* a b)) with y. `#` and `nor`
  // keep their node even with a single operand.
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"c => d => c", "(=> c (=> d c))"},
      {"not c and d", "(and (not c) d)"},
      {"not a * b = y", "(= (not (* a b)) y)"},
      {"c or d xor c and d", "(or c (xor d (and c d)))"},
      {"a < b = (b >= y)", "(= (< a b) (>= b y))"},
      {"a <> b or a <= y", "(or (<> a b) (<= a y))"},
      {"#(c, d, c)", "(# c d c)"},
      {"#(c)", "(# c)"},
      {"&(c, d)", "(& c d)"},
      {"nor(c)", "(nor c)"},
      {"true and false", "(and true false)"},
  };
  for (const Case& c : cases) {
    // The first assertion of a node is stored as the definition of a generated name, `__assert_0`,
    // and is looked up like any equation.
    ReadNet r(std::string(HEADER) + "  assert " + c.text + ";\ntel\n");
    ASSERT_EQ(r.status, 0) << c.text << r.out << r.fatal;
    EXPECT_EQ(shape(r.net, r.def("__assert_0")), c.tree) << c.text;
  }
}

// In `(*)` a single star both opens and closes the comment, and `( *` inside a comment opens
// nothing, so comments do not nest. A `--` comment stops at the newline, which lets `+ b` on the
// next line go on with the expression. Real literals keep their source spelling, for example `12.`
// and `7E2`.
TEST(EcReader, CommentsAndLexemes) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a--b\n + b", "(+ a b)"},      {"a (*) + b", "(+ a b)"},
      {"a (* ( * *) + b", "(+ a b)"}, {"a (** nothing **) + b", "(+ a b)"},
      {"a+(b)", "(+ a b)"},           {"12. + 2.5e-3 + 7E2", "(+ (+ 12. 2.5e-3) 7E2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.tree) << c.text;
  // A comment still open at the end of the file is accepted once the node is complete.
  EXPECT_EQ(ReadNet(std::string(HEADER) + "  x = a; tel (* never closed").status, 0);
}

TEST(EcReader, EmptyFileAndEndings) {
  // The reader takes an empty file as success and leaves node_name at 0; a caller that needs a
  // node has to test for it, as the status does not tell.
  ReadNet empty("");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.net.node_name, 0);
  // After `tel` a node may end with nothing or with any of these marks; the text below also closes
  // its const declaration with a dot.
  const char* endings[] = {"", ";", ".", ","};
  for (const char* end : endings) {
    ReadNet r(std::string(
                  "const n : int. type t, u.\nnode M (a : int) returns (x : int); let x = a; tel") +
              end);
    EXPECT_EQ(r.status, 0) << end << r.out;
    EXPECT_STREQ(r.table.symbol(r.net.node_name), "M");
    EXPECT_EQ(r.net.nb_types, 2);
  }
}

TEST(EcReader, DeclarationsInSourceOrder) {
  ReadNet r(
      "const K : int; (L : real) when c;\n"
      "type color = (red, green, blue);\n"
      "node N (a : int; (b : int) when c; c : bool) returns (x, y : int);\n"
      "var l : int;\nlet x = a; y = a; l = a; tel\n");
  ASSERT_EQ(r.status, 0) << r.out << r.fatal;
  const char* inputs[] = {"a", "b", "c"};
  int k = 0;
  // The list must run in source order, and each input's position must equal its rank from 0.
  for (IntList* l = r.net.inputs; l; l = l->next, k++) {
    EXPECT_STREQ(r.table.symbol(l->value), inputs[k]);
    EXPECT_EQ(r.net.get_ident_info(l->value)->position, k);
  }
  // The length held in a cell counts from that cell to the end of the list, so it drops by one at
  // each step: 3 at the head, 2 at the next.
  EXPECT_EQ(r.net.inputs->length, 3);
  EXPECT_EQ(r.net.inputs->next->length, 2);
  EXPECT_EQ(r.info("b")->clock, r.sym("c"));
  EXPECT_EQ(r.info("L")->clock, r.sym("c"));
  EXPECT_EQ(r.info("K")->mode, USR_CONST_m);
  EXPECT_EQ(r.info("green")->position, 1);
  // Enumerated values draw their numbers from the same sequence as declared constants: K is 0, L
  // is 1, so red is 2. Their position, checked above for green, is instead the rank within the
  // type.
  EXPECT_EQ(r.info("red")->datum.i, 2);  // after K and L
  EXPECT_EQ(r.net.nb_outputs, 2);
  EXPECT_EQ(r.info("y")->position, 1);
  // This compares pointers: `x = a` builds no node of its own, and the definition of x is the very
  // reference expression of a.
  EXPECT_EQ(r.info("x")->definition, r.info("a")->reference);
}

TEST(EcReader, FunctionsAndTupleEquations) {
  ReadNet r(std::string(HEADER) + "  (x, o) = g(a);\ntel\n");
  ASSERT_EQ(r.status, 0) << r.out << r.fatal;
  FuncInfo* g = r.net.get_func_info(r.sym("g"));
  EXPECT_EQ(g->kind, 1);
  EXPECT_EQ(g->unsafe, 1);
  EXPECT_TRUE(g->out_type->is_tuple);
  EXPECT_EQ(r.net.get_func_info(r.sym("f"))->in_type->nb_members(), 2);
  EXPECT_EQ(shape(r.net, r.def("x")), "(PROJ_n 1 (g a))");
  EXPECT_EQ(shape(r.net, r.def("o")), "(PROJ_n 2 (g a))");
  // Both projections must hold the same call node, not two equal ones; otherwise one tuple
  // equation would stand for two calls of g, which is marked unsafe.
  EXPECT_EQ(r.def("x")->args[0], r.def("o")->args[0]);
  EXPECT_EQ(r.info("o")->datum.list->length, 2);
  EXPECT_EQ(r.net.type(r.def("o")), r.net.bool_type);
}

TEST(EcReader, ExternNodeWarnsAndDeclaresAProcedure) {
  // Capture has to start before r is built, because the constructor does the reading and the
  // warning comes out during it.
  testing::internal::CaptureStderr();
  ReadNet r(
      "extern node h (a : int) returns (y : int; z : int);\n"
      "node N (a : int) returns (x : int); let x = a; tel");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "  Warning :\nbasic support of extern node (treated as unsafe procedure)\n");
  FuncInfo* h = r.net.get_func_info(r.sym("h"));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->unsafe, 1);
  EXPECT_EQ(r.net.nb_procedures, 1);
}

TEST(EcReader, ConversionsDeclaredOncePerNetwork) {
  const char* text =
      "node N (a : int) returns (x : real; y : real); let x = real a; y = real a; tel";
  // The second round reads the same text into a new network. A conversion remembered outside the
  // network would count as declared already, and int2real would then be missing here. Within one
  // network the two uses of `real` share one function.
  for (int round = 0; round < 2; round++) {
    ReadNet r(text);
    ASSERT_EQ(r.status, 0);
    FuncInfo* f = r.net.get_func_info(r.sym("int2real"));
    ASSERT_NE(f, nullptr) << round;
    EXPECT_EQ(r.net.nb_functions, 1);
    EXPECT_EQ(f->out_type, r.net.real_type);
    EXPECT_EQ(r.net.type(r.def("x")), r.net.real_type);
    EXPECT_EQ(shape(r.net, r.def("x")), "(int2real a)");
  }
}

TEST(EcReader, NulByteIsReportedThenUnknown) {
  // The length is given because a plain C string would end at the NUL and hide it from the reader.
  ReadNet r(std::string("node\0", 5));
  // The message itself contains a NUL, so the expected string is built from the array size less
  // the terminator.
  const char expected[] = "ICI (car 5)\nplenth lex error : unknown char '0' (\0), line '1'\n";
  EXPECT_EQ(r.out, std::string(expected, sizeof expected - 1));
}

TEST(EcReader, OverlongLexemeIsFatal) {
  // 256 characters is the first length refused and 255 the last accepted; both sides of the limit
  // are checked.
  std::string name(256, 'v');
  ReadNet r("node N (" + name + " : int) returns (x : int); let x = 1; tel");
  EXPECT_EQ(r.fatal, "  Error :\nec reader : lexeme longer than 255 characters, line 1\n");
  std::string fits(255, 'v');
  EXPECT_EQ(ReadNet("node N (" + fits + " : int) returns (x : int); let x = 1; tel").status, 0);
}

// The line is that of the look-ahead character: the newline after the
// offending ';' has been read when the error is found.
TEST(EcReader, SyntaxErrorAndLineCount) {
  ReadNet r("node N (a : int)\n returns (x : int);\nlet\n x = a +;\ntel\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "syntax error     - at line 5\n");
  ReadNet mid("node N (a : int)\n returns (x : int);\nlet\n x = a + ; \ntel\n");
  EXPECT_EQ(mid.out, "syntax error     - at line 4\n");
  // The `;` after the returns list of a node is required.
  EXPECT_EQ(ReadNet("node N (a : int) returns (x : int) let x = a; tel").status, 1);
}

TEST(EcReader, OpenFailure) {
  SymbolTable t;
  Net net;
  net.NetInit(&t);
  testing::internal::CaptureStderr();
  EXPECT_EQ(EcParse(&net, &t, "/nonexistent/x.ec"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "EcParse : Can't open file '/nonexistent/x.ec'\n");
}

// The parser's stacks start at 200 entries and grow to 10000.
TEST(EcReader, StackGrowsThenIsExhausted) {
  auto nested = [](int depth) {
    return "node N (a : int) returns (x : int); let x = " + std::string(depth, '(') + "a" +
           std::string(depth, ')') + "; tel";
  };
  // 4000 open parentheses go well past the initial 200 entries and fit after growth, while 12000
  // exceed the 10000 limit. Exhaustion gives status 2, apart from the 1 of a syntax error.
  ReadNet deep(nested(4000));
  EXPECT_EQ(deep.status, 0) << deep.out;
  ReadNet too_deep(nested(12000));
  EXPECT_EQ(too_deep.status, 2);
  EXPECT_EQ(too_deep.out, "memory exhausted     - at line 1\n");
}

TEST(EcReader, LexTest) {
  // The input covers both comment forms. Only identifiers and constants get a tag in the listing;
  // `bool` and `true` are printed bare like `node`, and `**` shows that reading resumes after the
  // `--` line.
  std::string path = temp_file("node x1 (* c *) 12 3.5e2 -> >= ( ; bool true -- end\n**");
  SymbolTable t;
  testing::internal::CaptureStdout();
  EcLexTest(&t, path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "node\nx1 (*XIdf*)\n12 (*XIConst*)\n3.5e2 (*XRConst*)\n->\n>=\n(\n;\nbool\ntrue\n**\n");
  remove(path.c_str());
}

}  // namespace
