// The scenario reader's values: what each type takes, and the canonical
// text it gives on.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <string>

// Runs scenario_value over a table of texts, each with a type and a reference flag, and checks
// both whether the text is taken and what canonical text comes out. Integers are read as decimal
// and must fit 32 signed bits, so 010 gives 10 and 2147483648 is refused. Not-a-number and
// infinity are refused as plain reals and taken in the rows that set the reference flag.
TEST(Scenario, ValuesAndTheirCanonicalText) {
  struct Case {
    const char* text;
    ScenarioType type;
    bool reference;
    const char* canonical;  // null: refused
  } cases[] = {
      {"010", SCENARIO_INT, false, "10"},
      {"+7", SCENARIO_INT, false, "7"},
      {"-2147483648", SCENARIO_INT, false, "-2147483648"},
      {"2147483647", SCENARIO_INT, false, "2147483647"},
      {"2147483648", SCENARIO_INT, false, nullptr},
      {"4294967295", SCENARIO_INT, false, nullptr},
      {"08", SCENARIO_INT, false, "8"},
      {"0x10", SCENARIO_INT, false, nullptr},
      {"1.0", SCENARIO_INT, false, nullptr},
      {" 1", SCENARIO_INT, false, nullptr},
      {"-", SCENARIO_INT, false, nullptr},
      {"TRUE", SCENARIO_BOOL, false, "1"},
      {"False", SCENARIO_BOOL, false, "0"},
      {"0.5", SCENARIO_BOOL, false, nullptr},
      {"yes", SCENARIO_BOOL, false, nullptr},
      {"2", SCENARIO_BOOL, false, nullptr},
      {"1e2", SCENARIO_REAL, false, "100"},
      {".5", SCENARIO_REAL, false, "0.5"},
      {"5.", SCENARIO_REAL, false, "5"},
      {"-0", SCENARIO_REAL, false, "-0.0"},
      {"0.1", SCENARIO_REAL, false, "0.1"},
      {"1e-400", SCENARIO_REAL, false, nullptr},
      {"1e999", SCENARIO_REAL, false, nullptr},
      {"nan", SCENARIO_REAL, false, nullptr},
      {"inf", SCENARIO_REAL, false, nullptr},
      {"0x1p3", SCENARIO_REAL, false, nullptr},
      {"1e", SCENARIO_REAL, false, nullptr},
      {".", SCENARIO_REAL, false, nullptr},
      {"NaN", SCENARIO_REAL, true, "nan"},
      {"-nan", SCENARIO_REAL, true, "-nan"},
      {"-Inf", SCENARIO_REAL, true, "-inf"},
  };
  for (const Case& c : cases) {
    std::string out;
    bool ok = scenario_value(c.text, c.type, c.reference, out);
    EXPECT_EQ(ok, c.canonical != nullptr) << c.text;
    // A text accepted by mistake has already failed the check above; comparing out with a null
    // canonical would then build a string from a null pointer.
    if (ok && c.canonical) {
      EXPECT_EQ(out, c.canonical) << c.text;
    }
  }
  std::string out;
  // The explicit length 2 keeps the zero byte inside the string. A reader that stopped at that
  // byte would see a plain 1 and accept it.
  EXPECT_FALSE(scenario_value(std::string("1\0", 2), SCENARIO_INT, false, out));
}
