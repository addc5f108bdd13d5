// Verification node: which pragma texts are properties, how they combine,
// and pragma texts of a million characters.
#include "Kind2Orthel.h"

#include <gtest/gtest.h>

#include "Errors.h"
#include "Lexeme.h"
#include "front_helpers.h"
#include "trans_helpers.h"

using namespace XecAst;
using front_test::term;

namespace {

std::vector<pragma> pragmas(std::initializer_list<std::string> texts) {
  std::vector<pragma> list;
  for (const std::string& t : texts) list.push_back({t});
  return list;
}

// The properties of one pragma text, as terms ("" when it is none).
std::string property_of(const std::string& pragma) {
  Program::reset();
  std::vector<val_exp*> props = Kind2Orthel::filter_property_pragmas(pragmas({pragma}));
  if (props.empty()) return "";
  EXPECT_EQ(props.size(), 1u);
  return term(props[0]);
}

}  // namespace

TEST(Kind2OrthelTest, PropertyPragmas) {
  struct row {
    const char* pragma;
    const char* property;
  } rows[] = {
      {"PROPERTY x > 0;", "GT(x, ICONST 0)"},
      {"PROPERTY y;", "y"},
      {"PROPERTY x; y;", "x"},
      {"PROPERTY x;junk after the semicolon", "x"},
      {"PROPERTY  x;", "x"},
      {"PROPERTY a and\tb;", "AND(a, b)"},
      {"PROPERTY x > 0", ""},
      {" PROPERTY x;", ""},
      {"property x;", ""},
      {"PROPERTYx;", ""},
      {"PROPERTY\tx;", ""},
      {"MAIN", ""},
      {"", ""},
      {"xPROPERTY x;", ""},
  };
  for (const row& r : rows) EXPECT_EQ(property_of(r.pragma), r.property) << r.pragma;
}

TEST(Kind2OrthelTest, PropertiesKeepPragmaOrderAndNestToTheRight) {
  Program::reset();
  std::vector<val_exp*> props = Kind2Orthel::filter_property_pragmas(
      pragmas({"PROPERTY a;", "MAIN", "PROPERTY b;", "PROPERTY c;"}));
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(term(Kind2Orthel::make_and(props)), "AND(a, AND(b, c))");
  EXPECT_EQ(Kind2Orthel::make_and({props[1]}), props[1]);
}

TEST(Kind2OrthelTest, EmptyPropertyIsASyntaxError) {
  Program::reset();
  EXPECT_THROW(Kind2Orthel::filter_property_pragmas(pragmas({"PROPERTY ;"})),
               Errors::Compile_error);
}

TEST(Kind2OrthelTest, MillionCharacterPragmas) {
  // One long property, and long texts that are none: no semicolon at all,
  // and the word repeated without one, which a backtracking matcher would
  // take quadratic time over.
  std::string conj = "PROPERTY a";
  while (conj.size() < 1000000) conj += " and a";
  std::string no_semicolon = "PROPERTY " + std::string(1000000, 'x');
  std::string repeated;
  while (repeated.size() < 1000000) repeated += "PROPERTY ";

  std::vector<val_exp*> props;
  trans_test::on_small_stack([&] {
    Program::reset();
    props = Kind2Orthel::filter_property_pragmas(pragmas({conj + ";", no_semicolon, repeated}));
  });
  ASSERT_EQ(props.size(), 1u);
  // "and" associates to the left: the leftmost operand is the deepest.
  std::size_t depth = 0;
  for (const val_exp* e = props[0]; e->nat == AND_n; e = e->op(0)) depth++;
  EXPECT_EQ(depth, (conj.size() - 10) / 6);
}
