// Simplify: whole nodes through the memoised rewriting, on parsed programs.
// Deep inputs run on the test's ordinary stack: the rewriting must not
// recurse on expression depth or on chains of definitions.
#include "Simplify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Errors.h"
#include "SimpFunc.h"
#include "Verbose.h"
#include "Xec.h"
#include "XecDump.h"

namespace {

using namespace XecAst;

XecParser::parsed_file parse(const std::string& text) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  XecParser::parsed_file file = Xec::read(in);
  std::fclose(in);
  return file;
}

// The simplified node `name` of `text`, and its right-hand sides as text.
struct simplified {
  XecParser::parsed_file file;
  node_info node;
  std::string rhs(size_t k) const { return XecDump::string_of_simple_exp(node.equations[k].rhs); }
};

simplified simplify(const std::string& text, const std::string& name = "n") {
  simplified s{parse(text), {}};
  s.node = Simplify::simplify_node(s.file.pack, s.file.pack.opers.at(name).node);
  return s;
}

std::string error_of(const std::string& text) {
  try {
    simplify(text);
  } catch (const Errors::Global_error& e) {
    return e.msg;
  }
  return "no error";
}

TEST(Simplify, InstantaneousCyclesAreErrorsNamingTheVariable) {
  struct cycle_case {
    const char* equations;
    const char* want;
  };
  const cycle_case cases[] = {
      {"x = x + 1; y = 0;", "x"},
      {"x = y; y = x;", "x"},
      {"y = 0; x = z * 2; z = if c then x else 1;", "x"},
      {"y, x = f(x);", "x"},
      {"x = not (c and not x); y = 0;", "x"},
  };
  for (const cycle_case& k : cases) {
    std::string text =
        "function f (a : int) returns (b, d : int);\n"
        "node n (c : bool) returns (x, y : int);\nvar z : int;\nlet\n" +
        std::string(k.equations) + "\ntel\n";
    EXPECT_EQ(error_of(text),
              "instantaneous dependency cycle through variable " + std::string(k.want))
        << k.equations;
  }
  // through pre there is no cycle
  simplified s = simplify(
      "node n (c : bool) returns (x, y : int);\nlet\n"
      "x = 0 -> pre(x) + 1; y = x * 1;\ntel\n");
  EXPECT_EQ(s.rhs(0), "(0 -> (pre(x) + 1))");
  EXPECT_EQ(s.rhs(1), "x");
}

// The clock of `when` stays the variable it is even when that variable has
// a simpler definition; the sampled operand is simplified.
TEST(Simplify, WhenKeepsItsClockVariable) {
  simplified s = simplify(
      "node n (i : int; c : bool) returns (x : int);\nvar k, m : bool; (w, v : int) when k;\n"
      "let\nk = true; m = c; w = (1 + 2) when k; v = i when m; x = current(w);\ntel\n");
  EXPECT_EQ(s.rhs(2), "(3 when k)");
  EXPECT_EQ(s.rhs(3), "(i when m)");
}

// Structurally equal expressions share one result; the original pack is left
// as it was.
TEST(Simplify, EqualExpressionsShareOneResult) {
  simplified s = simplify(
      "node n (a, b : int) returns (x, y, z : int);\nlet\n"
      "x = (a + b) * 2; y = (a + b) * 2; z = a + 0;\ntel\n");
  EXPECT_EQ(s.node.equations[0].rhs, s.node.equations[1].rhs);
  EXPECT_EQ(s.rhs(0), "((a + b) * 2)");
  EXPECT_EQ(s.rhs(2), "a");
  const node_info& before = s.file.pack.opers.at("n").node;
  EXPECT_EQ(XecDump::string_of_simple_exp(before.equations[2].rhs), "(a + 0)");
}

// 300,000 nested operators, and chains of 50,000 variables each defined from
// the previous one: far beyond what the 8 MB stack of the test would hold if
// the rewriting recursed (the million levels of real inputs are in bench/).
TEST(Simplify, DeepExpressionsAndLongChains) {
  const int depth = 300000;
  std::string e;
  e.reserve(depth * 6);
  for (int k = 0; k < depth; ++k) e += "-(";
  e += "i";
  e.append(depth, ')');
  std::string sum(depth, '(');
  sum += "1";
  for (int k = 0; k < depth; ++k) sum += " + 1)";
  simplified deep = simplify("node n (i : int) returns (x, y : int);\nlet\nx = " + e +
                             ";\ny = " + sum + ";\ntel\n");
  EXPECT_EQ(deep.rhs(0), "i");
  EXPECT_EQ(deep.rhs(1), "300001");

  const int length = 50000;
  std::string decls = "v0", eqs = "v0 = i;\nw0 = 0;\n";
  for (int k = 1; k < length; ++k) {
    decls += ", v" + std::to_string(k);
    eqs += "v" + std::to_string(k) + " = v" + std::to_string(k - 1) + ";\n";
    eqs += "w" + std::to_string(k) + " = w" + std::to_string(k - 1) + " + 1;\n";
  }
  std::string wdecls = decls;
  for (size_t p = 0; (p = wdecls.find('v', p)) != std::string::npos;) wdecls[p] = 'w';
  // the last variables come first, so every definition is reached through the chain
  std::string text = "node n (i : int) returns (o : int);\nvar " + decls + ", " + wdecls +
                     " : int;\nlet\no = v" + std::to_string(length - 1) + " + w" +
                     std::to_string(length - 1) + ";\n" + eqs + "tel\n";
  simplified chain = simplify(text);
  EXPECT_EQ(chain.rhs(0), "(i + 49999)");
  EXPECT_EQ(chain.rhs(2 * length - 1), "i");
  EXPECT_EQ(chain.rhs(2 * length), "49999");
}

// "\rsimp var %4d" at level 2 once per simplified variable, counting on
// across nodes; nothing at level 1.
TEST(Simplify, ProgressCountsVariablesAcrossNodes) {
  XecParser::parsed_file file = parse(
      "node n (i : int) returns (x, y : int);\nlet\nx = y; y = i;\ntel\n"
      "node m (i : int) returns (z : int);\nvar u : int;\nlet\nz = u; u = z;\ntel\n");
  const node_info& n = file.pack.opers.at("n").node;
  Verbose::set_level(1);
  testing::internal::CaptureStderr();
  Simplify::simplify_node(file.pack, n);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Verbose::set_level(2);
  testing::internal::CaptureStderr();
  Simplify::simplify_node(file.pack, n);
  try {
    Simplify::simplify_node(file.pack, file.pack.opers.at("m").node);
  } catch (const Errors::Global_error&) {
  }
  std::string err = testing::internal::GetCapturedStderr();
  Verbose::set_level(0);
  ASSERT_EQ(err.rfind("\rsimp var ", 0), 0u) << err;
  int first = std::stoi(err.substr(10));
  std::string want;
  for (int k = 0; k < 4; ++k) {  // x, y, then z, u before the cycle on z
    char line[32];
    std::snprintf(line, sizeof line, "\rsimp var %4d", first + k);
    want += line;
  }
  EXPECT_EQ(err, want);
}

// Every successful -simp output of the golden inputs reads back, and
// printing it again is stable.
std::string captured(void (*action)(const pack&), const pack& p) {
  testing::internal::CaptureStdout();
  try {
    action(p);
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}

TEST(Simplify, OutputReadsBackAndPrintsStably) {
  namespace fs = std::filesystem;
  fs::path root =
      fs::path(__FILE__).parent_path().parent_path().parent_path() / "golden" / "trellic";
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() != "stdin") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    std::string simp;
    try {
      // inputs that -simp rejects have nothing to read back; neither have
      // those whose plain printed form does not read back (field accesses
      // print as indexing)
      simp = captured(Simplify::simplify_package, parse(text.str()).pack);
      parse(captured(XecDump::dump_pack, parse(text.str()).pack));
    } catch (const std::exception&) {
      continue;
    }
    std::string once = captured(XecDump::dump_pack, parse(simp).pack);
    std::string twice = captured(XecDump::dump_pack, parse(once).pack);
    EXPECT_EQ(once, twice) << entry.path();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
