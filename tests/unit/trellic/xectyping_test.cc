// Typing environments, expression types and clocks on small hand-built packs.
#include "XecTyping.h"

#include <gtest/gtest.h>

#include <functional>

using namespace XecAst;
using namespace XecTyping;

namespace {

// Refers to a type by name only. Nothing checks that the name exists until get_env resolves it,
// which lets the error tests name missing or cyclic types.
type_exp named(const std::string& n) { return type_exp{TypeId, n}; }
const type_exp tint{IntType, {}};
const type_exp treal{RealType, {}};
const type_exp tbool{BoolType, {}};

val_exp* id(const std::string& x) { return ident_exp(x); }
val_exp* op(exp_nature nat, std::vector<val_exp*> ops) { return make_val_exp(nat, ops); }
val_exp* lit(exp_nature nat, const std::string& text) { return make_named_exp(nat, text); }

// A declaration lives in two places: items records the source order and types holds the content by
// name. Both must be filled, because several tests below depend on the order of items.
void add_type(pack& p, type_info t) {
  p.items.push_back(def_item{TypeItem, t.name});
  // The name in t is still intact when it serves as the key, since std::move is only a cast and
  // the contents move later, in the assignment itself.
  p.types[t.name] = std::move(t);
}
void alias(pack& p, const std::string& n, type_exp t) {
  type_info info;
  info.kind = AliasType;
  info.name = n;
  info.alias = t;
  add_type(p, info);
}
void structure(pack& p, const std::string& n, std::vector<std::pair<std::string, type_exp>> fs) {
  type_info info;
  info.kind = StructType;
  // The struct's name is stored twice, in the type and in its inner description, and the two must
  // agree.
  info.name = info.st.name = n;
  for (auto& [f, t] : fs) {
    // The list of fields keeps the declared order, and the table gives access by name.
    info.st.fields.push_back(f);
    info.st.table[f] = field_info{f, t, nullptr};
  }
  add_type(p, info);
}
// A null expression makes the constant external; otherwise it is a defined one. The type may be
// left out, in which case the expression is all there is to give it one.
void constant(pack& p, const std::string& n, std::optional<type_exp> t, val_exp* e) {
  p.items.push_back(def_item{ConstItem, n});
  p.consts[n] = const_info{e ? DefConst : ExternConst, n, t, e};
}
// Parameters get generated names, i0, i1 and so on for inputs and o0, o1 for outputs, since only
// their types matter to these tests.
void function(pack& p, const std::string& n, std::vector<type_exp> ins,
              std::vector<type_exp> outs) {
  oper_info op;
  op.func.name = n;
  for (std::size_t i = 0; i < ins.size(); i++)
    op.func.inputs.push_back({"i" + std::to_string(i), ins[i]});
  for (std::size_t i = 0; i < outs.size(); i++)
    op.func.outputs.push_back({"o" + std::to_string(i), outs[i]});
  p.items.push_back(def_item{OperItem, n});
  p.opers[n] = op;
}
// Without a third argument the variable carries no clock name, which puts it on the base clock.
typed_clocked_ident var(const std::string& n, type_exp t, std::optional<std::string> c = {}) {
  return typed_clocked_ident{n, t, c};
}

// Turns a Global_error into its message so that a test can compare text. When nothing is thrown it
// returns a marker that matches no expected message, so a missing error shows up as a readable
// mismatch.
std::string global_error_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const Errors::Global_error& e) {
    return e.msg;
  }
  return "(no error)";
}

// An empty list gives an empty string, and several types are joined by commas without spaces, as
// in "int,real".
std::string types_text(const type_list& l) {
  std::string s;
  for (const type_eff& t : l) s += (s.empty() ? "" : ",") + type_eff_name(t);
  return s;
}

// A pack with a function f : int -> int, g : int -> (int, real), h : (int, int, real) -> bool,
// struct pt {x, y : real}, and a node environment with i, j : int, r : real,
// b, c : bool, p, q : pt, x on c.
struct world {
  pack p;
  node_info n;
  env en;
  // The order matters: get_env reads both the pack and the node, so they have to be complete
  // before it runs.
  world() {
    structure(p, "pt", {{"x", treal}, {"y", treal}});
    alias(p, "myint", tint);
    function(p, "f", {tint}, {tint});
    function(p, "g", {tint}, {tint, treal});
    function(p, "h", {tint, tint, treal}, {tbool});
    function(p, "k", {}, {tint});
    n.name = "n";
    // The type of j is the alias myint, so each row that mixes i and j also checks that an alias
    // counts as the type it names.
    n.inputs = {input{VarInput, var("i", tint)},  input{ConstInput, var("j", named("myint"))},
                input{VarInput, var("r", treal)}, input{VarInput, var("b", tbool)},
                input{VarInput, var("c", tbool)}, input{VarInput, var("d", tbool, "c")}};
    n.outputs = {var("p", named("pt")), var("q", named("pt"))};
    // Here x is on c, which is itself on the base clock, while y is on d, which is already on c.
    // That gives the tests a clock nested two deep.
    n.locals = {var("x", tint, "c"), var("y", tint, "d")};
    en = get_env(p, &n);
  }
};

}  // namespace

TEST(XecTypingTest, ExpressionRules) {
  world w;
  // Rows worth tracing: h(i, g(i)) is accepted because g yields int and real, so the flattened
  // arguments are int, int, real, exactly the inputs of h. Calling h(i, i) gives two of three and
  // is refused. Equality takes structs but not pairs, and real conversion refuses an operand that
  // is real already.
  struct row {
    const char* what;
    val_exp* e;
    const char* types;  // null: bad type combination
  } rows[] = {
      {"int division", op(SLASH_n, {lit(ICONST_n, "7"), lit(ICONST_n, "2")}), "int"},
      {"real division", op(SLASH_n, {lit(RCONST_n, "7.0"), lit(RCONST_n, "2.0")}), "real"},
      {"mixed division", op(SLASH_n, {lit(ICONST_n, "7"), lit(RCONST_n, "2.0")}), nullptr},
      {"alias is its type", op(PLUS_n, {id("i"), id("j")}), "int"},
      {"uminus real", op(UMINUS_n, {id("r")}), "real"},
      {"uminus bool", op(UMINUS_n, {id("b")}), nullptr},
      {"compare reals", op(LT_n, {id("r"), id("r")}), "bool"},
      {"compare bools", op(LT_n, {id("b"), id("b")}), nullptr},
      {"struct equality", op(EQUAL_n, {id("p"), id("q")}), "bool"},
      {"pair equality",
       op(EQUAL_n, {op(TUPLE_n, {id("i"), id("i")}), op(TUPLE_n, {id("i"), id("i")})}), nullptr},
      {"tuple", op(TUPLE_n, {id("i"), id("r"), id("p")}), "int,real,pt"},
      {"multi-output call", make_named_exp(CALL_n, "g", {id("i")}), "int,real"},
      {"flattened call arguments",
       make_named_exp(CALL_n, "h", {id("i"), make_named_exp(CALL_n, "g", {id("i")})}), "bool"},
      {"call arity", make_named_exp(CALL_n, "h", {id("i"), id("i")}), nullptr},
      {"if", op(IF_n, {id("b"), id("i"), id("j")}), "int"},
      {"if on int condition", op(IF_n, {id("i"), id("i"), id("j")}), nullptr},
      {"diese", op(DIESE_n, {id("b"), id("c"), id("b")}), "bool"},
      {"diese of int", op(DIESE_n, {id("b"), id("i")}), nullptr},
      {"arrow", op(ARROW_n, {lit(ICONST_n, "0"), op(PRE_n, {id("i")})}), "int"},
      {"pre of tuple", op(PRE_n, {op(TUPLE_n, {id("i"), id("i")})}), nullptr},
      {"int conversion", op(INT_n, {id("r")}), "int"},
      {"real conversion of real", op(REAL_n, {id("r")}), nullptr},
      {"mod", op(MOD_n, {id("i"), id("j")}), "int"},
      {"mod of reals", op(MOD_n, {id("r"), id("r")}), nullptr},
      {"call without arguments", make_named_exp(CALL_n, "k"), "int"},
  };
  for (const row& r : rows) {
    // Adds the row's name to any failure in this iteration, including one reported from inside the
    // try block.
    SCOPED_TRACE(r.what);
    if (r.types) {
      EXPECT_EQ(types_text(exp_type(w.en, r.e)), r.types);
    } else {
      try {
        exp_type(w.en, r.e);
        ADD_FAILURE() << "typed";
      } catch (const Type_error& e) {
        // Compares the full text a fatal exit would print, not just the exception type, so its
        // quoting and prefix are fixed too.
        EXPECT_EQ(e.fatal_text(),
                  "Fatal error: exception XecTyping.Type_error(\"bad type combination\")");
      }
    }
  }
}

TEST(XecTypingTest, ExpressionErrors) {
  world w;
  EXPECT_EQ(global_error_of([&] { exp_type(w.en, id("zz")); }),
            "Typing.ident_type: undeclared flow: zz");
  EXPECT_EQ(global_error_of([&] { exp_type(w.en, make_named_exp(CALL_n, "nope", {id("i")})); }),
            "undeclared operatornope");
  // The kind alone decides the failure here, so all four are built with the same two declared
  // operands, even where a real node of that kind would look different. WHEN_n has no type rule in
  // exp_type, although exp_clock does handle it.
  for (exp_nature nat : {WHEN_n, FIELD_n, PROJ_n, STRUCT_n}) {
    try {
      exp_type(w.en, op(nat, {id("i"), id("c")}));
      ADD_FAILURE() << exp_nature_name(nat);
    } catch (const Errors::Internal_error& e) {
      EXPECT_EQ(e.func, "Typing.exp_type");
      EXPECT_EQ(e.msg, "operator not implemented");
    }
  }
}

TEST(XecTypingTest, DeclarationErrors) {
  // Each build function fills an empty pack and node with one faulty declaration, and the error
  // has to come out of get_env.
  struct row {
    const char* what;
    std::function<void(pack&, node_info&)> build;
    const char* message;
  } rows[] = {
      {"type defined as itself", [](pack& p, node_info&) { alias(p, "a", named("a")); },
       "recursive definition of type a"},
      {"cycle through aliases",
       [](pack& p, node_info&) {
         // The loop runs from a to b to c and back to a. The expected message names b, the type
         // that a refers to, and not a, the one declared first.
         alias(p, "a", named("b"));
         alias(p, "b", named("c"));
         alias(p, "c", named("a"));
       },
       "recursive definition of type b"},
      {"struct containing itself",
       [](pack& p, node_info&) {
         // The first field is valid, so the recursion must be found through a later one.
         structure(p, "s", {{"x", tint}, {"next", named("s")}});
       },
       "recursive definition of type s"},
      {"struct field of undeclared type",
       [](pack& p, node_info&) {
         structure(p, "s", {{"x", named("nowhere")}});
       },
       "undeclared type nowhere"},
      {"input named like a constant",
       [](pack& p, node_info& n) {
         // Constants and flows share one set of names, so even an external constant of the same
         // type blocks the input.
         constant(p, "k", tint, nullptr);
         n.inputs = {input{VarInput, var("k", tint)}};
       },
       "flow declared twice: k"},
      {"tuple constant",
       [](pack& p, node_info&) {
         constant(p, "k", {}, op(TUPLE_n, {lit(ICONST_n, "1"), lit(ICONST_n, "2")}));
       },
       "tuple const not supported"},
      {"constant calling a function: signatures come later",
       [](pack& p, node_info&) {
         // The function comes before the constant in source order and is still reported as
         // undeclared, since constants are processed before operator signatures.
         function(p, "f", {tint}, {tint});
         constant(p, "k", {}, make_named_exp(CALL_n, "f", {lit(ICONST_n, "1")}));
       },
       "undeclared operatorf"},
      {"constant using a later constant",
       [](pack& p, node_info&) {
         // Constants see only those declared before them, so k cannot use m even though m is
         // present in the pack.
         constant(p, "k", {}, op(PLUS_n, {id("m"), lit(ICONST_n, "1")}));
         constant(p, "m", tint, nullptr);
       },
       "Typing.ident_type: undeclared flow: m"},
      {"first error in source order",
       [](pack& p, node_info&) {
         // Here b is declared first although it sorts after a, so expecting u1 shows that source
         // order decides which error is reported, not the order of names.
         alias(p, "b", named("u1"));
         alias(p, "a", named("u2"));
       },
       "undeclared type u1"},
      {"local and output with one name",
       [](pack&, node_info& n) {
         // The two declarations have different types, which makes no difference: the name alone
         // causes the clash.
         n.outputs = {var("x", tint)};
         n.locals = {var("x", tbool)};
       },
       "flow declared twice: x"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh pack and node for each row keep the declarations of one case from causing an error
    // in the next.
    pack p;
    node_info n;
    n.name = "n";
    r.build(p, n);
    EXPECT_EQ(global_error_of([&] { get_env(p, &n); }), r.message);
  }
}

TEST(XecTypingTest, OperatorDeclaredTwice) {
  pack p;
  function(p, "f", {tint}, {tint});
  // The table of operators holds one entry for each name, so declaring f again could not be seen
  // there. A second item with the same name is what represents the duplicate.
  p.items.push_back(def_item{OperItem, "f"});
  EXPECT_EQ(global_error_of([&] { get_env(p); }), "operator declared twice: f");
}

TEST(XecTypingTest, EnumConstantsDeclaredOnce) {
  pack p;
  type_info e;
  e.kind = EnumType;
  e.name = "color";
  e.enums = {"red", "green"};
  add_type(p, e);
  node_info n;
  n.outputs = {var("o", named("color"))};
  env en = get_env(p, &n);
  // Enum constants are looked up like flows, and their type is the enum itself.
  EXPECT_EQ(type_eff_name(ident_type(en, "green")), "color");
  EXPECT_TRUE(same_type(ident_type(en, "red"), ident_type(en, "o")));
}

TEST(XecTypingTest, ResolvedTypesAndConversions) {
  world w;
  std::vector<std::string> seen;
  iter_on_types(w.en, [&](sym name, type_eff) { seen.push_back(name.str()); });
  // The world declares pt before myint, so the expected sequence is not the order of declaration.
  EXPECT_EQ(seen, (std::vector<std::string>{"myint", "pt"}));
  // An alias does not survive resolution: j was declared as myint and comes back as plain int. A
  // struct type, checked next, comes back as a reference by name.
  EXPECT_EQ(type_exp_of_type_eff(ident_type(w.en, "j")).kind, IntType);
  type_exp back = type_exp_of_type_eff(ident_type(w.en, "p"));
  EXPECT_EQ(back.kind, TypeId);
  EXPECT_EQ(back.id, "pt");
  // A flow added by hand to a finished environment goes through the same duplicate check as one
  // added by get_env.
  EXPECT_EQ(global_error_of([&] { declare_flow(w.en, int_eff(), base_clock(), "i"); }),
            "flow declared twice: i");
  declare_flow(w.en, real_eff(), on_clock("c"), "fresh");
  EXPECT_EQ(ident_clock(w.en, "fresh"), on_clock("c"));
}

TEST(XecTypingTest, DeepExpressionTypesOnce) {
  world w;
  // A chain shared at every level: without remembered types this is 2^40 work.
  val_exp* e = id("i");
  for (int k = 0; k < 40; k++) e = op(PLUS_n, {e, e});
  EXPECT_EQ(types_text(exp_type(w.en, e)), "int");
}

TEST(XecTypingTest, Clocks) {
  world w;
  val_exp* x_when_c = op(WHEN_n, {id("i"), id("c")});
  // Current returns to the clock of the sampling variable. For i when c that is the base clock,
  // since c is on it. For x when d the operand and d are both on c, the sampled value is on d, and
  // current brings it back to c.
  struct row {
    const char* what;
    val_exp* e;
    const char* clock;  // "" base, else the clock name
  } rows[] = {
      {"literal", lit(ICONST_n, "1"), ""},
      {"declared", id("x"), "c"},
      {"when", x_when_c, "c"},
      {"current back to base", op(CURRENT_n, {x_when_c}), ""},
      {"current of a clock on a clock", op(CURRENT_n, {op(WHEN_n, {id("x"), id("d")})}), "c"},
      {"first operand's clock", op(PLUS_n, {id("x"), id("x")}), "c"},
      {"tuple", op(TUPLE_n, {id("i"), id("b")}), ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(exp_clock(w.en, r.e).on, r.clock);
  }
}

TEST(XecTypingTest, ClockErrors) {
  world w;
  val_exp* x_when_c = op(WHEN_n, {id("i"), id("c")});
  // A literal is on the base clock, so adding it to a value on c mixes clocks. Sampling twice by c
  // fails for the same reason: the operand is already on c, while c itself is on the base clock.
  // Misshapen nodes and undeclared names raise the other kind of error.
  struct row {
    const char* what;
    val_exp* e;
    const char* text;  // clock error message, or "Error: " + global message
  } rows[] = {
      {"literal plus sampled", op(PLUS_n, {x_when_c, lit(ICONST_n, "1")}),
       "operands not on same clock"},
      {"when on an expression", op(WHEN_n, {id("i"), op(AND_n, {id("b"), id("c")})}),
       "snd operand of when must be a var"},
      {"when twice", op(WHEN_n, {x_when_c, id("c")}), "operands not on same clock"},
      {"current on base", op(CURRENT_n, {id("i")}),
       "Error: exp_clock : unexpected case in CURRENT_n"},
      {"call without arguments", make_named_exp(CALL_n, "k"), "Error: exp_clock : unexpected case"},
      {"when with one operand", op(WHEN_n, {id("i")}),
       "Error: exp_clock : unexpected case in WHEN_n"},
      {"undeclared", op(NOT_n, {id("zz")}), "Error: exp_clock:  undeclared flow: zz"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    try {
      exp_clock(w.en, r.e);
      ADD_FAILURE() << "no error";
    } catch (const Clock_error& e) {
      // Expected texts of clock errors have no prefix, while the other handler adds "Error: "
      // before comparing. A row therefore fails when the right words arrive in the wrong kind of
      // exception.
      EXPECT_EQ(e.msg, r.text);
      EXPECT_EQ(e.fatal_text(), "Fatal error: exception XecTyping.Clock_error(\"" + e.msg + "\")");
    } catch (const Errors::Global_error& e) {
      EXPECT_EQ("Error: " + e.msg, r.text);
    }
  }
}
