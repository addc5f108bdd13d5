// Syntax tree support: numeric constant conversions, the definition table,
// and the printed forms of the failure kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Errors.h"
#include "MainArg.h"
#include "Verbose.h"
#include "front_helpers.h"

namespace {

using namespace XecAst;

// Checks the code around the syntax tree: conversions between numeric texts and values, interned
// names, the definition table, printed diagnostics, verbosity and the command line. Integers are
// held to 63 bits, from -2^62 to 2^62 - 1, so 4611686018427387904 is refused although an int64_t
// could hold it. The verbosity level and the command-line settings outlive the calls that set
// them, so the tests that change them put them back at the end.
TEST(Constants, IntegerTexts) {
  const std::pair<const char*, int64_t> good[] = {
      {"007", 7},
      {"0", 0},
      {"-5", -5},
      {"4611686018427387903", 4611686018427387903},
      {"-4611686018427387904", -4611686018427387903 - 1}};
  for (auto [text, value] : good) EXPECT_EQ(int_of_ecint(text), value) << text;
  for (const char* bad : {"4611686018427387904", "99999999999999999999999", "", "-", "1x"}) {
    try {
      int_of_ecint(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Errors::Failure& e) {
      EXPECT_EQ(e.fatal_text(), "Fatal error: exception Failure(\"int_of_string\")");
    }
  }
  EXPECT_EQ(ecint_of_int(-5), "-5");
  EXPECT_EQ(ecint_of_int(0), "0");
  EXPECT_EQ(ecint_of_int(1234567), "1234567");
}

// A text is taken only if printing its value with seven significant digits and reading that back
// gives the same value. 3.141593 passes; 3.14159265 comes back as 3.141593 and is refused.
TEST(Constants, RealTextsSurviveOnlyASevenDigitRoundTrip) {
  EXPECT_EQ(float_of_ecreal("0.1"), 0.1);
  EXPECT_EQ(float_of_ecreal("3.141593"), 3.141593);
  EXPECT_EQ(float_of_ecreal("1.5e3"), 1500.0);
  EXPECT_EQ(float_of_ecreal("12."), 12.0);
  EXPECT_EQ(float_of_ecreal(".5"), 0.5);
  for (const char* bad : {"3.14159265", "nan", "abc", ""}) {
    try {
      float_of_ecreal(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Errors::Global_error& e) {
      EXPECT_EQ(e.msg,
                std::string("(float_of_ecreal) \"") + bad + "\" is not a valid numerical notation");
    }
  }
}

TEST(Constants, RealFromValue) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ecreal_of_float(0.1), "1.000000E-01");
  EXPECT_EQ(ecreal_of_float(-2500), "-2.500000E+03");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  // The seventh digit rounds to 1.000000, which loses 4e-8. A loss this small is accepted with a
  // warning.
  EXPECT_EQ(ecreal_of_float(1.00000004), "1.000000E+00");
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Warning: round error of 4.000000E-08 while converting internal value to \"1.000000E+00\"\n");

  // Here the rounding goes too far: 12345678.9 would become 12345680. Not-a-number and infinity
  // are refused with the same kind of message.
  for (double bad : {12345678.9, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    try {
      ecreal_of_float(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Errors::Global_error& e) {
      EXPECT_NE(e.msg.find("(ecreal_of_float) \""), std::string::npos);
      EXPECT_NE(e.msg.find("\" is not a valid numerical notation"), std::string::npos);
    }
  }
  // The loop above already fails if this value is accepted, so this block only pins the exact
  // text.
  try {
    ecreal_of_float(12345678.9);
  } catch (const Errors::Global_error& e) {
    EXPECT_EQ(e.msg, "(ecreal_of_float) \"1.234568E+07\" is not a valid numerical notation");
  }
}

TEST(Tree, ConstructorsAndNames) {
  EXPECT_EQ(front_test::term(int_exp(-3)), "ICONST -3");
  EXPECT_EQ(ident_exp("x")->name().str(), "x");
  // Symbols are interned: equal texts give equal symbols, whichever string type they come from.
  EXPECT_EQ(sym("x"), sym(std::string("x")));
  EXPECT_NE(sym("x"), sym("y"));
  EXPECT_TRUE(sym().empty());
  // A look-up does not intern, so a text that nobody has made a symbol of gives an empty result.
  // Using this text as a symbol elsewhere in the process would break the check.
  EXPECT_FALSE(sym::find("never interned"));
  EXPECT_EQ(sym::find("x"), sym("x"));
  EXPECT_EQ(make_ival(-7)->ival(), -7);
  EXPECT_EQ(make_rval(2.5)->rval(), 2.5);
  EXPECT_STREQ(exp_nature_name(PLUS_n), "PLUS_n");
  EXPECT_STREQ(exp_nature_name(STRUCT_n), "STRUCT_n");
  EXPECT_STREQ(exp_nature_name(TRUE_n), "TRUE_n");
}

// A call that defines several variables is split: each name gets a projection numbered from 0.
TEST(Tree, DefinitionTable) {
  XecParser::parsed_file file = front_test::parse_file(
      "node n(x : int) returns (y : int); let a, b = f(x); y = a; y = b; tel");
  def_table table = make_def_table(file.pack.opers.at("n").node);
  EXPECT_EQ(front_test::term(table.at("a")), "PROJ 0(CALL f(x))");
  EXPECT_EQ(front_test::term(table.at("b")), "PROJ 1(CALL f(x))");
  // Both projections have the same operand, so the call stands once in the tree and is not
  // repeated for each name.
  EXPECT_EQ(table.at("a")->op(0), table.at("b")->op(0));
  EXPECT_EQ(front_test::term(table.at("y")), "b");  // the later definition wins

  // A left side that names a field, such as s.f, has no place in a table keyed by variable names
  // and raises an internal error.
  XecParser::parsed_file structured =
      front_test::parse_file("node n(x : int) returns (y : int); let s.f = x; tel");
  try {
    make_def_table(structured.pack.opers.at("n").node);
    FAIL();
  } catch (const Errors::Internal_error& e) {
    EXPECT_EQ(e.func, "make_def_table::treat_equation");
    EXPECT_EQ(e.msg, "not implemented");
  }
}

TEST(Diagnostics, PrintedForms) {
  // The text, its line, then its first and last character positions.
  const Lexeme::lexeme c{"c", 4, 7, 7};
  EXPECT_EQ(Errors::lexeme_details(c), "'c' (line 4, char 7 to 7)");
  EXPECT_EQ(
      Errors::compile_error_string(c, "bad constant declaration, ident already declared"),
      "Error. 'c' (line 4, char 7 to 7):\n---> bad constant declaration, ident already declared");
  testing::internal::CaptureStderr();
  Errors::print_compile_error(c, "m");
  Errors::print_global_error("g");
  Errors::print_internal_error("f", "not implemented");
  // With no argument text the exception name is printed alone, without parentheses.
  Errors::print_fatal(Errors::Fatal("Division_by_zero", ""));
  // The quoting turns the inner quotes and the newline into escapes, so the message stays on one
  // printed line.
  Errors::print_fatal(Errors::Fatal("XecTyping.Clock_error", Errors::quoted("operands \"a\"\n")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error. 'c' (line 4, char 7 to 7):\n---> m\n"
            "Error. g\n"
            "Sorry, Internal Error. function f:\n---> not implemented\n"
            "Fatal error: exception Division_by_zero\n"
            "Fatal error: exception XecTyping.Clock_error(\"operands \\\"a\\\"\\n\")\n");
  EXPECT_EQ(Lexeme::dummy().str, "dummy");
  EXPECT_EQ(Lexeme::dummy().line, 0);
}

// A message appears when its level is at most the current one, and a call without a level counts
// as level 1.
TEST(Diagnostics, VerbosityLevels) {
  int runs = 0;
  for (int level : {0, 1, 2}) {
    Verbose::set_level(level);
    testing::internal::CaptureStderr();
    Verbose::printf(2, "\rreading line %4d", 7);
    Verbose::printf("#Found %s\n", "P");
    Verbose::exe(2, [&] { runs++; });
    Verbose::exe([&] { runs += 10; });
    const char* expected[] = {"", "#Found P\n", "\rreading line    7#Found P\n"};
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected[level]) << level;
  }
  // Level 0 runs neither action, level 1 adds 10, and level 2 adds 1 and 10, which makes 21.
  EXPECT_EQ(runs, 21);
  Verbose::set_level(0);
}

// When an option is repeated the last value wins: the node is b, not a, and the -k2l name is _y1,
// not x.
TEST(CommandLine, SettingsAndEffectOrder) {
  MainArg::reset();
  const char* argv[] = {"trellic", "-flat", "a",       "-flat",  "b",         "-k2l", "x",
                        "-k2l",    "_y1",   "-usrint", "-clean", "-cleanall", "f.ec"};
  MainArg::parse(13, argv);
  EXPECT_TRUE(MainArg::flat());
  EXPECT_EQ(MainArg::flat_node(), "b");
  EXPECT_EQ(MainArg::kind2orthel(), std::optional<std::string>("_y1"));
  EXPECT_TRUE(MainArg::usr_int());
  EXPECT_FALSE(MainArg::usr_real());
  EXPECT_TRUE(MainArg::cleanup());
  EXPECT_TRUE(MainArg::cleanall());
  EXPECT_EQ(MainArg::infile(), "f.ec");

  MainArg::reset();
  // A name cannot start with a digit, so parsing ends at 1x with status 1 and -version is not
  // acted on.
  const char* bad_then_version[] = {"trellic", "-k2l", "1x", "-version"};
  try {
    MainArg::parse(4, bad_then_version);
    FAIL();
  } catch (const MainArg::Early_exit& e) {
    EXPECT_EQ(e.status, 1);
  }
  MainArg::reset();
  // The empty argument already counts as the input file, which makes f.ec one argument too many.
  const char* empty_name_then_file[] = {"trellic", "", "f.ec"};
  try {
    MainArg::parse(3, empty_name_then_file);
    FAIL();
  } catch (const MainArg::Early_exit& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err.substr(0, 25), "unexpected argument \"f.ec");
  }
  MainArg::reset();
}

}  // namespace
