// Printer forms that no parsed file produces (computed values, empty
// parameter lists, projections), the string sink, and the replacement
// lookups.
#include "XecDump.h"

#include <gtest/gtest.h>

using namespace XecAst;

namespace {

val_exp* id(const std::string& x) { return ident_exp(x); }
val_exp* ival(int64_t v) { return make_ival(v); }
val_exp* rval(double v) { return make_rval(v); }

// Sets the three flags for one test and clears them after.
struct flags {
  // The arguments come in the order integer, real, boolean.
  flags(bool i, bool r, bool b) {
    XecDump::usrint = i;
    XecDump::usrreal = r;
    XecDump::usrbool = b;
  }
  // Clears the flags instead of restoring earlier values, so two live objects must not overlap:
  // the end of the inner one would switch off the outer one's settings. Being a destructor, it
  // also runs when a test leaves early.
  ~flags() { XecDump::usrint = XecDump::usrreal = XecDump::usrbool = false; }
};

// Text that `print` writes to standard output.
template <typename Print>
std::string printed(Print print) {
  testing::internal::CaptureStdout();
  print();
  // Pushes out whatever stdio still holds, so that the captured text is complete when it is read.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(XecDumpTest, ExpressionsWithoutSourceForm) {
  val_exp* proj = make_proj(make_named_exp(CALL_n, "f", {id("x")}), 1);
  val_exp* empty_struct = make_struct_exp("T", {}, {});
  // The field usr switches all three flags together. With it set, a real's text is turned into an
  // identifier: 1.500000E+00 becomes UsrReal_1_500000Ep00, with the point as an underscore, plus
  // as p and minus as m. The integer form keeps its minus sign, as in UsrInt_-5.
  struct row {
    val_exp* e;
    bool usr;
    const char* text;
  } rows[] = {
      {ival(-5), false, "-5"},
      {ival(-5), true, "UsrInt_-5"},
      {rval(1.5), false, "1.500000E+00"},
      {rval(1.5), true, "UsrReal_1_500000Ep00"},
      {rval(-0.001), true, "UsrReal_m1_000000Em03"},
      {make_named_exp(CALL_n, "k"), false, "k(true (*__DUMMY*))"},
      {make_named_exp(CALL_n, "k"), true, "k(true (*__DUMMY*))"},
      {proj, false, "f (x)[1]"},
      {empty_struct, false, "T { }"},
      {make_val_exp(DIESE_n, {id("a")}), false, "# (a)"},
  };
  for (const row& r : rows) {
    // Lives for one iteration, so the flags are cleared before the next row sets its own.
    flags f(r.usr, r.usr, r.usr);
    EXPECT_EQ(XecDump::string_of_simple_exp(r.e), r.text);
  }
}

TEST(XecDumpTest, StringSinkIsRestored) {
  // An error inside string_of_simple_exp leaves the sink on standard output.
  flags f(true, false, false);
  // The same expression fails to print while usrint is set and prints plainly once it is cleared,
  // so the checks after the failure can reuse it.
  val_exp* bad = make_val_exp(PLUS_n, {id("x"), ival(1)});
  EXPECT_THROW(XecDump::string_of_simple_exp(bad), Errors::Global_error);
  XecDump::usrint = false;
  EXPECT_EQ(printed([&] { XecDump::dump_simple_exp(bad); }), "(x + 1)");
  // Checks both directions at once: the text arrives in the returned string, and nothing leaks to
  // standard output.
  EXPECT_EQ(printed([&] { EXPECT_EQ(XecDump::string_of_simple_exp(bad), "(x + 1)"); }), "");
}

TEST(XecDumpTest, UndeclaredFlowInEmptyEnvironment) {
  flags f(false, false, true);
  try {
    XecDump::string_of_simple_exp(make_val_exp(AND_n, {id("ok"), make_val_exp(TRUE_n)}));
    ADD_FAILURE();
  } catch (const Errors::Global_error& e) {
    EXPECT_EQ(e.msg, "Typing.ident_type: undeclared flow: ok");
  }
}

TEST(XecDumpTest, DeclarationsWithEmptyLists) {
  pack p;
  node_info n;
  n.name = "v";
  n.outputs = {typed_clocked_ident{"ok", type_exp{BoolType, {}}, {}}};
  n.equations = {equation{single_left("ok"), make_val_exp(TRUE_n)}};
  // Has neither inputs nor outputs. Empty inputs are printed as a __DUMMY parameter, while empty
  // outputs leave just a blank line.
  func_info fn;
  fn.name = "f";
  XecTyping::env en = XecTyping::get_env(p, &n);
  EXPECT_EQ(printed([&] { XecDump::dump_node_def(en, n); }),
            "node v (\n__DUMMY : bool\n) returns (\n   ok : bool\n);\nlet\n   ok = true;\ntel\n");
  EXPECT_EQ(printed([&] { XecDump::dump_func_def(en, fn); }),
            "function f (\n__DUMMY : bool\n) returns (\n\n);\n");
}

TEST(XecDumpTest, ReplacementLookups) {
  XecTyping::env en;
  XecTyping::declare_flow(en, XecTyping::int_eff(), {}, "i");
  XecTyping::declare_flow(en, XecTyping::real_eff(), {}, "r");
  XecTyping::declare_flow(en, XecTyping::bool_eff(), {}, "b");
  std::vector<val_exp*> ints{id("i"), id("i")}, reals{id("r"), id("r")};
  {
    // Confined to its own block so that it is destroyed before the next flags object sets all
    // three.
    flags f(false, false, false);
    EXPECT_THROW(XecDump::get_usr_int_func(en, PLUS_n, ints), Errors::Failed);
  }
  flags f(true, true, true);
  // On integer operands both division operators map to the same replacement.
  EXPECT_EQ(XecDump::get_usr_int_func(en, SLASH_n, ints), "UsrIntDiv");
  EXPECT_EQ(XecDump::get_usr_int_func(en, DIV_n, ints), "UsrIntDiv");
  // The operand types matter as well as the operator: PLUS_n on reals has no integer replacement,
  // even with the flag set.
  EXPECT_THROW(XecDump::get_usr_int_func(en, PLUS_n, reals), Errors::Failed);
  EXPECT_EQ(XecDump::get_usr_real_func(en, SLASH_n, reals), "UsrRealDiv");
  EXPECT_THROW(XecDump::get_usr_real_func(en, MOD_n, reals), Errors::Failed);
  EXPECT_EQ(XecDump::get_usr_bool_func(en, IF_n, {id("b"), id("b"), id("b")}), "UsrBoolIf");
  EXPECT_THROW(XecDump::get_usr_bool_func(en, PRE_n, {id("b")}), Errors::Failed);
  // Traced by character: the minus becomes m, the point an underscore and the plus p, while digits
  // and E stay.
  EXPECT_EQ(XecDump::correct_real("-1.5E+07"), "m1_5Ep07");
}
