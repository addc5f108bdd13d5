// Parser: precedence and associativity, the accepted language, declaration
// recording and redeclarations, the worked example, deep nesting.
#include <gtest/gtest.h>

#include "Xec.h"
#include "front_helpers.h"

namespace {

using namespace XecAst;
using front_test::parse_exp;
using front_test::parse_file;
using front_test::term;

// Shared by three tables. The second field holds the expected text of whatever the test renders: a
// tree, the place of a syntax error, or a redeclaration message.
struct shape_case {
  const char* source;
  const char* tree;
};

// The paired rows fix levels as well as direction. a = b => c and a => b = c both nest to the
// right, so the two operators share one level, while a - b - c nests to the left. "not" takes just
// its nearest operand, even before a comparison, whereas an else branch extends as far right as it
// can. Parentheses around one expression leave no node; around several they make a TUPLE.
TEST(Parser, PrecedenceAndAssociativity) {
  const shape_case cases[] = {
      {"a = b => c", "EQUAL(a, IMPL(b, c))"},
      {"a => b = c", "IMPL(a, EQUAL(b, c))"},
      {"a <> b = c", "NEQ(a, EQUAL(b, c))"},
      {"a or b = c", "EQUAL(OR(a, b), c)"},
      {"a or b xor c and d", "XOR(OR(a, b), AND(c, d))"},
      {"not a + b", "NOT(PLUS(a, b))"},
      {"not a and b", "AND(NOT(a), b)"},
      {"not a < b", "LT(NOT(a), b)"},
      {"a + b when c", "PLUS(a, WHEN(b, c))"},
      {"a when b when c", "WHEN(WHEN(a, b), c)"},
      {"pre a + b", "PLUS(PRE(a), b)"},
      {"pre a.f", "PRE(FIELD f(a))"},
      {"- a * b", "TIMES(UMINUS(a), b)"},
      {"- a when c", "WHEN(UMINUS(a), c)"},
      {"a -> b -> c", "ARROW(ARROW(a, b), c)"},
      {"a - b - c", "MINUS(MINUS(a, b), c)"},
      {"a / b * c mod d div e", "DIV(MOD(TIMES(SLASH(a, b), c), d), e)"},
      {"a + b * c", "PLUS(a, TIMES(b, c))"},
      {"a < b + 1", "LT(a, PLUS(b, ICONST 1))"},
      {"a -> b = c", "ARROW(a, EQUAL(b, c))"},
      {"if a then b else c + d", "IF(a, b, PLUS(c, d))"},
      {"if a then b else c -> d", "IF(a, b, ARROW(c, d))"},
      {"x + if a then b else c", "PLUS(x, IF(a, b, c))"},
      {"current int real x", "CURRENT(INT(REAL(x)))"},
      {"a.b.c", "FIELD c(FIELD b(a))"},
      {"(a).b", "FIELD b(a)"},
      {"(a)", "a"},
      {"((a))", "a"},
      {"(a, b)", "TUPLE(a, b)"},
      {"#(a)", "DIESE(a)"},
      {"#(a, b, c)", "DIESE(a, b, c)"},
      {"f()", "CALL f()"},
      {"f(a, (b, c))", "CALL f(a, TUPLE(b, c))"},
      {"T {}", "STRUCT T()"},
      {"T { x = 1; y = b }", "STRUCT T x y(ICONST 1, b)"},
      {"true -> false", "ARROW(TRUE(), FALSE())"},
      {"007 + 1.5e3", "PLUS(ICONST 007, RCONST 1.5e3)"},
  };
  // Compares rendered text, because parse_exp resets the program and releases the previous row's
  // tree.
  for (const shape_case& c : cases) EXPECT_EQ(parse_exp(c.source), c.tree) << c.source;
}

// Where a syntax error is reported: the text of Lexeme::last_made() and its column.
std::string syntax_error_at(const std::string& source) {
  // Catches syntax errors only. Another kind of exception, such as that of a redeclaration, leaves
  // this function unless it derives from Syntax_error.
  try {
    parse_file(source);
  } catch (const XecParser::Syntax_error&) {
    // The parser has to stop at the offending token without taking another, or this would name a
    // later one. At the end of input there is no new lexeme, so the last real token is named:
    // "node f(" gives "(@1:7".
    const Lexeme::lexeme& l = Lexeme::last_made();
    return l.str + "@" + std::to_string(l.line) + ":" + std::to_string(l.cstart);
  }
  return "accepted";
}

TEST(Parser, AcceptedLanguage) {
  const shape_case cases[] = {
      {"", "accepted"},
      {"type t = int; type u = bool;", "accepted"},
      {"type t = int; u = bool;", ";@1:23"},
      {"t = int", "accepted"},
      {"a, b", "accepted"},
      {"type t = int", "int@1:10"},
      {"type type t = int;;", "accepted"},
      {"const a = 1; b = 2;", "accepted"},
      {"const a : int. const b = 2;", "accepted"},
      {"const a = 1. const b = 2;", "const@1:14"},
      {"const a = 1 . const b = 2;", "const@1:15"},
      {"const a : int; b : int = 1 .", ".@1:28"},
      {"const a : int; b : int .", "accepted"},
      {"node f(x : int) returns (y : int) let y = x; tel", "let@1:35"},
      {"function f(x : int) returns (y : int) node g(x : int) returns (y : int); let y = x; tel",
       "accepted"},
      {"function f(x : int) returns (y : int).", "accepted"},
      {"node f() returns (y : int); let y = 1; tel", ")@1:8"},
      {"function f(x : int) returns ()", ")@1:30"},
      {"node f(x : int) returns (y : int); let tel", "tel@1:40"},
      {"function f(x : int;) returns (y : int)", ")@1:20"},
      {"const c = T { a = 1; };", "}@1:22"},
      {"type e = enum { };", "}@1:17"},
      {"--%P\nconst a = 1;", "P@1:4"},
      {"node f(x : int) returns (y : int); let --%P\n y = x; tel", "accepted"},
      {"node f(x : int) returns (y : int); let y, z = f(x); (y, z) = f(x); tel", "accepted"},
      {"node f(x : int) returns (y : int); let ((y)) = x; tel", "(@1:41"},
      {"node f(x : int) returns (y : int); var; let y = x; tel", "accepted"},
      {"node f(x : int) returns (y : int); var l : int; m : bool; let y = x; tel", "accepted"},
      {"node f(x : int) returns (y : int); let y.a[1][2 .. 3 step 1] = x; tel", "accepted"},
      {"const c = a < b < d;", "<@1:17"},
      {"const c = a ! b;", "!@1:13"},
      {"const c = (a, b,);", ")@1:17"},
      {"node f(", "(@1:7"},
      {"node f(x : int) returns (y : int); let y = x; tel (* trailing *) node", "node@1:66"},
      // The scanner reads ahead: a lexical error after the syntax error waits its turn.
      {"const c = ; a b c d e f (* open", ";@1:11"},
  };
  for (const shape_case& c : cases) EXPECT_EQ(syntax_error_at(c.source), c.tree) << c.source;
}

TEST(Parser, WorkedExample) {
  XecParser::parsed_file file = parse_file(
      "const K = 3;\n"
      "type T = struct { a : int; b : bool = true };\n"
      "function f (x : int) returns (y : int);\n"
      "node n (i : int; const c : bool) returns (o : int);\n"
      "var l : int when c;\n"
      "let\n"
      "--%PROPERTY o > 0;\n"
      "l = i when c;\n"
      "o = current(l) + K;\n"
      "assert i > 0;\n"
      "tel\n");
  const pack& p = file.pack;
  // An ASSERT rather than an EXPECT, because the loop below indexes four items and must not run on
  // a shorter list.
  ASSERT_EQ(p.items.size(), 4u);
  const std::pair<item_kind, const char*> order[] = {
      {ConstItem, "K"}, {TypeItem, "T"}, {OperItem, "f"}, {OperItem, "n"}};
  // items keeps source order across constants, types and operators, while the three tables beside
  // it are looked up by name.
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(p.items[i].kind, order[i].first);
    EXPECT_EQ(p.items[i].name, order[i].second);
  }
  const const_info& k = p.consts.at("K");
  EXPECT_EQ(k.kind, DefConst);
  // K = 3 declares no type; the parser leaves it empty instead of deriving int from the value.
  EXPECT_FALSE(k.type.has_value());
  EXPECT_EQ(term(k.exp), "ICONST 3");

  const type_info& t = p.types.at("T");
  ASSERT_EQ(t.kind, StructType);
  EXPECT_EQ(t.st.name, "T");
  // The field list carries the declaration order and the table carries each field's type and
  // default. Code that needs the order has to go through the list.
  EXPECT_EQ(t.st.fields, (std::vector<ident>{"a", "b"}));
  EXPECT_EQ(t.st.table.at("a").type.kind, IntType);
  // A field without a default has a null def, so callers must check it before use. Field b does
  // have one, the expression true.
  EXPECT_EQ(t.st.table.at("a").def, nullptr);
  EXPECT_EQ(term(t.st.table.at("b").def), "TRUE()");

  // The kind tells which part to read: func for a function, node for a node.
  const oper_info& f = p.opers.at("f");
  ASSERT_EQ(f.kind, FuncOper);
  EXPECT_FALSE(f.func.unsafe);
  ASSERT_EQ(f.func.inputs.size(), 1u);
  EXPECT_EQ(f.func.inputs[0].name, "x");
  EXPECT_EQ(f.func.outputs[0].name, "y");

  const oper_info& n = p.opers.at("n");
  ASSERT_EQ(n.kind, NodeOper);
  const node_info& node = n.node;
  ASSERT_EQ(node.inputs.size(), 2u);
  EXPECT_EQ(node.inputs[0].kind, VarInput);
  EXPECT_EQ(node.inputs[1].kind, ConstInput);
  EXPECT_EQ(node.inputs[1].id.name, "c");
  EXPECT_EQ(node.inputs[1].id.type.kind, BoolType);
  ASSERT_EQ(node.locals.size(), 1u);
  EXPECT_EQ(node.locals[0].clock, std::optional<ident>("c"));
  ASSERT_EQ(node.asserts.size(), 1u);
  EXPECT_EQ(term(node.asserts[0]), "GT(i, ICONST 0)");
  ASSERT_EQ(node.equations.size(), 2u);
  EXPECT_EQ(node.equations[0].lefts[0].id, "l");
  EXPECT_EQ(term(node.equations[0].rhs), "WHEN(i, c)");
  // K stays a name in the tree; the parser does not put its value 3 in its place.
  EXPECT_EQ(term(node.equations[1].rhs), "PLUS(CURRENT(l), K)");
  ASSERT_EQ(node.pragmas.size(), 1u);
  EXPECT_EQ(node.pragmas[0].text, "PROPERTY o > 0;");
}

TEST(Parser, GroupsAndClocks) {
  XecParser::parsed_file file = parse_file(
      "node n(const k : int; c : bool; (d : int) when c; e, g : real when c)\n"
      "returns (y : int when c; z : t);\n"
      "let y = d; tel\n"
      "unsafe function h(a, b : real; c : bool) returns (d : real)\n"
      "type e = enum { red, green }; x, y\n");
  const node_info& n = file.pack.opers.at("n").node;
  // Groups are spread into one flat list: "e, g : real when c" becomes two inputs, each with the
  // type and the clock of the group.
  const char* names[] = {"k", "c", "d", "e", "g"};
  ASSERT_EQ(n.inputs.size(), 5u);
  for (int i = 0; i < 5; i++) EXPECT_EQ(n.inputs[i].id.name, names[i]);
  EXPECT_EQ(n.inputs[0].kind, ConstInput);
  EXPECT_EQ(n.inputs[2].kind, VarInput);
  // The clock is stored the same way whether the group is written with parentheses, as for d, or
  // without, as for e and g.
  EXPECT_EQ(n.inputs[2].id.clock, std::optional<ident>("c"));
  EXPECT_EQ(n.inputs[4].id.clock, std::optional<ident>("c"));
  EXPECT_EQ(n.inputs[4].id.type.kind, RealType);
  // t is not declared anywhere in this text. The parser records a type it does not know by name,
  // and parsing still succeeds.
  EXPECT_EQ(n.outputs[1].type.kind, TypeId);
  EXPECT_EQ(n.outputs[1].type.id, "t");
  EXPECT_FALSE(n.outputs[1].clock.has_value());
  const func_info& h = file.pack.opers.at("h").func;
  EXPECT_TRUE(h.unsafe);
  ASSERT_EQ(h.inputs.size(), 3u);
  EXPECT_EQ(h.inputs[1].name, "b");
  EXPECT_EQ(h.inputs[1].type.kind, RealType);
  EXPECT_EQ(h.inputs[2].type.kind, BoolType);
  EXPECT_EQ(file.pack.types.at("e").enums, (std::vector<ident>{"red", "green"}));
  // A bare name in a type declaration gives an external type. "x, y" adds two items, which with n,
  // h and e makes five, y being last.
  EXPECT_EQ(file.pack.types.at("x").kind, ExternType);
  ASSERT_EQ(file.pack.items.size(), 5u);
  EXPECT_EQ(file.pack.items[4].name, "y");
}

TEST(Parser, LeftHandSides) {
  XecParser::parsed_file file = parse_file(
      "node n(x : int) returns (y : int); let y, z = f(x); (a) = x; s.f[1][2 .. 3] = x; tel");
  // A reference into file, which has to outlive it and the left sides taken from it below.
  const std::vector<equation>& eqs = file.pack.opers.at("n").node.equations;
  ASSERT_EQ(eqs.size(), 3u);
  ASSERT_EQ(eqs[0].lefts.size(), 2u);
  EXPECT_EQ(eqs[0].lefts[1].id, "z");
  EXPECT_EQ(eqs[1].lefts[0].id, "a");
  // The tree holds the last accessor outermost. From s.f[1][2 .. 3] the walk through base goes
  // from the slice to index 1, then field f, then the variable s.
  const left& slice = eqs[2].lefts[0];
  ASSERT_EQ(slice.kind, LeftSlice);
  EXPECT_EQ(term(slice.from()), "ICONST 2");
  EXPECT_EQ(term(slice.to()), "ICONST 3");
  // A slice written without "step" has a null step; no default expression is made for it.
  EXPECT_EQ(slice.step(), nullptr);
  // Stops the test here on a wrong kind, since index() and the further base links below are
  // meaningful just for the expected shape.
  ASSERT_EQ(slice.base->kind, LeftIndex);
  EXPECT_EQ(term(slice.base->index()), "ICONST 1");
  ASSERT_EQ(slice.base->base->kind, LeftField);
  EXPECT_EQ(slice.base->base->id, "f");
  EXPECT_EQ(slice.base->base->base->id, "s");
}

TEST(Parser, Redeclarations) {
  // Constants, types and operators have separate name spaces, so one text may declare a as all
  // three, and two enumerations may share the value a. In "type s; type s = { x : int; x : bool }"
  // the repeated field is reported first, because the fields are read before the type is recorded.
  // The row with an open comment shows that a redeclaration wins over a lexical error further on.
  const shape_case cases[] = {
      {"const a = 1;\nconst b = 2; a : int;",
       "a@2:14 bad constant declaration, ident already declared"},
      {"type a; const a = 1; node a(x : int) returns (y : int); let y = x; tel", "accepted"},
      {"a, b, a", "a@1:7 bad type declaration, ident already declared"},
      {"const a = 1; const a = 2; x y z (* open",
       "a@1:20 bad constant declaration, ident already declared"},
      {"type s = { x : int; x : bool };", "x@1:21 bad field declaration, ident already declared"},
      {"type s; type s = { x : int; x : bool };",
       "x@1:29 bad field declaration, ident already declared"},
      {"type s; type s = { x : int };", "s@1:14 bad type declaration, ident already declared"},
      {"type c = enum { a }; type d = enum { a };", "accepted"},
      {"function f(x : int) returns (y : int) unsafe function f(x : int) returns (y : int)",
       "f@1:55 bad operator declaration, ident already declared"},
  };
  for (const shape_case& c : cases) {
    std::string got = "accepted";
    try {
      parse_file(c.source);
    } catch (const Errors::Compile_error& e) {
      // Takes the place from the exception and not from the last lexeme, as the parser has read
      // past the repeated name by then: in the first row the error is at a, 2:14.
      got = e.lex.str + "@" + std::to_string(e.lex.line) + ":" + std::to_string(e.lex.cstart) +
            " " + e.msg;
    }
    EXPECT_EQ(got, c.tree) << c.source;
  }
}

// "text@line:cstart-cend" of a place kept in the tree.
std::string where(const XecParser::parsed_file& file, sym name, place at) {
  // A place goes together with a name: the lexeme's text comes from the name and its position from
  // the place. The file that parsed the tree is needed to look it up.
  Lexeme::lexeme l = file.lexeme_of(name, at);
  return l.str + "@" + std::to_string(l.line) + ":" + std::to_string(l.cstart) + "-" +
         std::to_string(l.cend);
}

TEST(Parser, EveryOccurrenceKeepsItsPlace) {
  XecParser::parsed_file file = parse_file("const a = b + b;\n  c = 12;");
  const val_exp* sum = file.pack.consts.at("a").exp;
  EXPECT_EQ(sum->op(0)->name(), sum->op(1)->name());  // one name, two places
  EXPECT_EQ(where(file, sum->op(0)->name(), sum->op(0)->at()), "b@1:11-11");
  EXPECT_EQ(where(file, sum->op(1)->name(), sum->op(1)->at()), "b@1:15-15");
  const const_info& c = file.pack.consts.at("c");
  EXPECT_EQ(where(file, c.exp->name(), c.exp->at()), "12@2:7-8");
  EXPECT_EQ(where(file, c.name, c.at), "c@2:3-3");
  EXPECT_EQ(where(file, "b", no_place), "dummy@0:0-0");  // a made node has none
  EXPECT_EQ(make_val_exp(PLUS_n, {sum->op(0), sum->op(1)})->nops, 2u);

  // Parsed without a reset after the first file, yet lines are counted from 1 again. Its places
  // have to be looked up through decls, not through file.
  XecParser::parsed_file decls = parse_file(
      "type s = { x : int; y : bool };\ntype e = enum { r, g };\n"
      "node n(i : int) returns (o : int); var l : int; let --%MAIN\n o, l = f(i.x); tel");
  const type_info& s = decls.pack.types.at("s");
  EXPECT_EQ(where(decls, s.name, s.at), "s@1:6-6");
  EXPECT_EQ(where(decls, "y", s.st.table.at("y").at), "y@1:21-21");
  const type_info& e = decls.pack.types.at("e");
  // enums and enum_at run in parallel, so index 1 in both stands for g.
  EXPECT_EQ(where(decls, e.enums[1], e.enum_at[1]), "g@2:20-20");
  const node_info& n = decls.pack.opers.at("n").node;
  EXPECT_EQ(where(decls, n.name, n.at), "n@3:6-6");
  EXPECT_EQ(where(decls, n.inputs[0].id.name, n.inputs[0].id.at), "i@3:8-8");
  EXPECT_EQ(where(decls, n.locals[0].name, n.locals[0].at), "l@3:40-40");
  // The place covers the text after "--%": the marker takes columns 53-55 and MAIN takes 56-59.
  EXPECT_EQ(where(decls, n.pragmas[0].text, n.pragmas[0].at), "MAIN@3:56-59");
  const left& second = n.equations[0].lefts[1];
  EXPECT_EQ(where(decls, second.id, second.at), "l@4:5-5");
  const val_exp* call = n.equations[0].rhs;
  EXPECT_EQ(where(decls, call->name(), call->at()), "f@4:9-9");
  // The place of a field access is that of the field name: in i.x it points at x in column 13, not
  // at i in column 11.
  EXPECT_EQ(where(decls, call->op(0)->name(), call->op(0)->at()), "x@4:13-13");
}

TEST(Parser, ExpressionEntry) {
  Program::reset();
  EXPECT_EQ(term(Xec::exp_of_string("o_1 >= 0 and ok")), "AND(GTE(o_1, ICONST 0), ok)");
  // The whole string has to be one expression, so "a b" and "a;" fail on what follows a valid
  // start, and the empty string fails as well.
  for (const char* bad : {"", "a b", "a;", "node"}) {
    try {
      Xec::exp_of_string(bad);
      // ADD_FAILURE records the failure and carries on, so the remaining inputs are still tried.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Errors::Compile_error& e) {
      EXPECT_EQ(e.msg, "syntax error");
    }
  }
}

TEST(Parser, MillionLevelsOfNesting) {
  const int n = 1000000;
  const std::string parens = std::string(n, '(') + "x" + std::string(n, ')');
  // Parentheses leave no node, so the tree is the single name x and the recursive rendering inside
  // parse_exp costs nothing here.
  EXPECT_EQ(parse_exp(parens), "x");

  std::string minus;
  // The blank after each minus is needed: two adjacent minus signs would open a comment.
  for (int i = 0; i < n; i++) minus += "- ";
  Program::reset();
  XecLexer::lexer_state lexer(minus + "x");
  // Calls the parser directly instead of parse_exp, whose rendering is recursive and would go a
  // million calls deep on this tree. The loop below counts the levels instead.
  const val_exp* e = XecParser::xecExpEntry(lexer);
  int depth = 0;
  for (; e->nat == UMINUS_n; e = e->op(0)) depth++;
  EXPECT_EQ(depth, n);

  for (const char* op : {" + ", " = "}) {
    std::string chain = "x";
    for (int i = 0; i < n; i++) chain += std::string(op) + "x";
    Program::reset();
    XecLexer::lexer_state chain_lexer(chain);
    const val_exp* c = XecParser::xecExpEntry(chain_lexer);
    int length = 0;
    // "+" nests to the left and "=" to the right, so the walk follows operand 0 for PLUS and
    // operand 1 for the other. It stops at the innermost x, which does not have two operands.
    for (; c->nops == 2; c = c->nat == PLUS_n ? c->op(0) : c->op(1)) length++;
    EXPECT_EQ(length, n) << op;
  }
  // Unbalanced: a syntax error at the end, after a million open parentheses.
  EXPECT_EQ(syntax_error_at("const c = " + std::string(n, '(') + "x;"), ";@1:1000012");
}

}  // namespace
