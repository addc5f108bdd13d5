// Traces: the CSV and VCD texts written for a program whose values and
// statuses the test sets itself, the conversion of a CSV trace into the
// same VCD, and the refusals (files that cannot be opened or written,
// malformed traces).
#include "programs/trace_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A program with an input of each type (and one of a type of its own), a
// DRO-style float, outputs whose statuses the test sets, and two locals.
class Fake : public RPExe {
 public:
  // One variable as the recorder sees it. The status is read again at each record, so a test
  // changes it between steps; loc is null for a variable without storage.
  struct Var {
    const char* ident;
    const char* type;
    void* loc;
    int status;
  };
  int b = 7, i = -5, k = 0, out_i = 0, loc_i = 0;
  // Two to the power 65 is exact in a double and must be written with all its digits,
  // 36893488147419103232, not with an exponent.
  double r = std::ldexp(1.0, 65), out_r = 0;
  // Widened to a double this is about 0.10000000149; the traces expect 0.1, so a float has to be
  // written with the digits a float needs.
  float f = 0.1f;
  // The pointers lead to the members of this very object, so a copy of it would still refer to the
  // original's values. Pass it by reference.
  std::vector<Var> ins{{"b", "bool", &b, RP_OK},
                       {"i", "int", &i, RP_OK},
                       {"r", "real", &r, RP_OK},
                       {"t", "tok", &k, RP_OK},
                       {"f", "float", &f, RP_OK}};
  // The comma in the first name forces quotes in the CSV header, while the VCD writes the name as
  // it is.
  std::vector<Var> outs{{"o,1", "int", &out_i, RP_OK}, {"x", "real", &out_r, RP_OK}};
  // The second local has no storage and is unused: its CSV field stays empty and its VCD value is
  // x with status 1.
  std::vector<Var> locs{{"m", "int", &loc_i, RP_OK}, {"u", "int", nullptr, RP_UNUSED}};

  const char* name() override { return "fake"; }
  int nb_inputs() override { return static_cast<int>(ins.size()); }
  const char* input_ident(int n) override { return ins[n].ident; }
  const char* input_type(int n) override { return ins[n].type; }
  void* input_loc(int n) override { return ins[n].loc; }
  int nb_outputs() override { return static_cast<int>(outs.size()); }
  const char* output_ident(int n) override { return outs[n].ident; }
  const char* output_type(int n) override { return outs[n].type; }
  void* output_loc(int n) override { return outs[n].loc; }
  int output_status(int n) override { return outs[n].status; }
  int nb_declared_locals() override { return static_cast<int>(locs.size()); }
  LocalState declared_local(int n) override {
    return {locs[n].ident, locs[n].type, locs[n].loc, locs[n].status};
  }
};

// The process number keeps test processes that run at the same time from sharing a file.
std::string temp_path(const char* name) {
  const char* dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/trace_test_" + std::to_string(getpid()) + "_" + name;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Three steps of fake: valid values; an output nil, one divided by zero and
// a local absent; a reset, then a step with the first output absent.
void run(Fake& p, TraceRecorder& rec) {
  p.out_i = 3;
  p.out_r = 0.5;
  p.loc_i = 9;
  rec.record(1);
  // The inputs r and f keep their values here, so the VCD has no line for them at time 1.
  p.b = 0;
  p.i = 2147483647;
  p.outs[0].status = RP_NIL;
  p.outs[1].status = RP_DIVBYZERO;
  p.locs[0].status = RP_ABSENT;
  rec.record(2);
  // The CSV gets a row of its own for this, but the VCD does not advance its time: the reset event
  // is raised with the next recorded step.
  rec.reset();
  p.outs[0].status = RP_ABSENT;
  p.outs[1].status = RP_OK;
  p.locs[0].status = RP_OK;
  // The step number starts again at 1, yet this is the third recorded step and so falls at VCD
  // time 2.
  rec.record(1);
}

// Nil and division by zero are written as words, and an absent or unused value as an empty field.
// The bool holding 7 is written as 1. Every row has the nine fields of the header, the reset row
// included.
const char CSV[] =
    "#step,b,i,r,f,\"o,1\",x,m,u\n"
    "1,1,-5,36893488147419103232,0.1,3,0.5,9,\n"
    "2,0,2147483647,36893488147419103232,0.1,nil,divbyzero,,\n"
    "reset,,,,,,,,\n"
    "1,0,2147483647,36893488147419103232,0.1,,0.5,9,\n";

// Codes are given out in order from '!', first to step and reset, then two for each variable: its
// value and its status. After the initial dump only changes are written. At time 1 the nil output
// becomes x with status binary 10, and the real divided by zero becomes nan with status 11. At
// time 2 the first output goes from nil to absent, so its value is still x and only its status
// changes. The final time mark closes the last step.
const char VCD[] =
    "$version Tessary 2.0 $end\n"
    "$comment trace of fake: time n is the n-th recorded step, from 0; reset marks the first "
    "step after a reset; <name>_status: 0 valid, 1 absent, 2 nil, 3 division by zero $end\n"
    "$timescale 1s $end\n"
    "$scope module fake $end\n"
    "$var integer 32 ! step $end\n"
    "$var event 1 \" reset $end\n"
    "$scope module inputs $end\n"
    "$var wire 1 # b $end\n$var wire 2 $ b_status $end\n"
    "$var integer 32 % i $end\n$var wire 2 & i_status $end\n"
    "$var real 64 ' r $end\n$var wire 2 ( r_status $end\n"
    "$var real 64 ) f $end\n$var wire 2 * f_status $end\n"
    "$upscope $end\n"
    "$scope module outputs $end\n"
    "$var integer 32 + o,1 $end\n$var wire 2 , o,1_status $end\n"
    "$var real 64 - x $end\n$var wire 2 . x_status $end\n"
    "$upscope $end\n"
    "$scope module locals $end\n"
    "$var integer 32 / m $end\n$var wire 2 0 m_status $end\n"
    "$var integer 32 1 u $end\n$var wire 2 2 u_status $end\n"
    "$upscope $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n"
    "#0\n$dumpvars\nb1 !\n1#\nb0 $\nb11111111111111111111111111111011 %\nb0 &\n"
    "r36893488147419103232 '\nb0 (\nr0.1 )\nb0 *\nb11 +\nb0 ,\nr0.5 -\nb0 .\n"
    "b1001 /\nb0 0\nbx 1\nb1 2\n$end\n"
    "#1\nb10 !\n0#\nb1111111111111111111111111111111 %\nbx +\nb10 ,\nrnan -\nb11 .\n"
    "bx /\nb1 0\n"
    "#2\nb1 !\nb1 ,\nr0.5 -\nb0 .\nb1001 /\nb0 0\n1\"\n"
    "#3\n";

}  // namespace

TEST(TraceRecorder, WritesCsv) {
  Fake p;
  std::string path = temp_path("w.csv");
  {
    TraceRecorder rec(&p, path, trace_format_of(path), true);
    run(p, rec);
  }  // the destructor completes the file
  EXPECT_EQ(read_file(path), CSV);
  unlink(path.c_str());
}

TEST(TraceRecorder, WritesVcd) {
  Fake p;
  // The upper-case ending must select the VCD format just as a lower-case one would.
  std::string path = temp_path("w.VCD");
  TraceRecorder rec(&p, path, trace_format_of(path), true);
  run(p, rec);
  EXPECT_EQ(rec.stop(), "");
  rec.record(5);  // nothing after stop
  EXPECT_EQ(read_file(path), VCD);
  unlink(path.c_str());
}

TEST(TraceRecorder, WithoutLocalsHasNoLocalColumns) {
  Fake p;
  std::vector<TraceVar> vars = trace_columns(&p, false);
  std::string names;
  for (const TraceVar& v : vars) names += v.name + " ";
  EXPECT_EQ(names, "b i r f o,1 x ");  // t, of the program's own type, has none
}

// The program gives the names and types, but the values must come from the CSV: after the run it
// holds b at 0, while the first step of the expected VCD has 1.
TEST(TraceRecorder, ConvertsACsvTraceIntoTheSameVcd) {
  Fake p;
  std::string csv = temp_path("c.csv"), vcd = temp_path("c.vcd");
  {
    TraceRecorder rec(&p, csv, TRACE_CSV, true);
    run(p, rec);
  }
  trace_csv_to_vcd(&p, csv, vcd);
  EXPECT_EQ(read_file(vcd), VCD);
  unlink(csv.c_str());
  unlink(vcd.c_str());
}

TEST(TraceRecorder, RealsReadBackToTheSameDouble) {
  Fake p;
  // Keeps b, i and r alone, so that r is always the field at index 3 and no quoted field appears
  // in the rows that are split at commas below.
  p.ins.resize(3);
  std::string path = temp_path("r.csv");
  // Chosen for the edges of the format: subnormal numbers down to the smallest, the largest finite
  // double, negative zero, and fractions with no exact decimal form.
  const double values[] = {std::ldexp(1.0, 65),    0.1,  1.0 / 3,       5e-324,
                           1.7976931348623157e308, -0.0, 123456789.125, 1e-320};
  {
    TraceRecorder rec(&p, path, TRACE_CSV, false);
    for (double v : values) {
      p.r = v;
      rec.record(1);
    }
  }
  std::stringstream lines(read_file(path));
  std::string line;
  std::getline(lines, line);  // the header
  for (double v : values) {
    std::getline(lines, line);
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    double back = strtod(fields.at(3).c_str(), nullptr);  // #step, b, i, r
    // Negative zero compares equal to zero, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << line;
    EXPECT_EQ(back, v) << line;
  }
  unlink(path.c_str());
}

TEST(TraceRecorder, FilesThatCannotBeWritten) {
  Fake p;
  try {
    TraceRecorder rec(&p, "/nonexistent/t.csv", TRACE_CSV, false);
    ADD_FAILURE();
  } catch (const TraceError& e) {
    EXPECT_STREQ(e.what(), "couldn't open \"/nonexistent/t.csv\": No such file or directory");
  }
  // This Linux device opens normally but fails writes with a full-disk error. Recording goes on
  // without an exception, and stop reports the failure.
  TraceRecorder full(&p, "/dev/full", TRACE_CSV, false);
  for (int n = 1; n <= 100; n++) full.record(n);
  EXPECT_EQ(full.stop(), "No space left on device");
}

TEST(TraceRecorder, RefusesMalformedTraces) {
  struct Case {
    const char* text;
    const char* message;  // after "<file>: " or "<file>, "
  } cases[] = {
      {"", "not a trace: the file is empty"},
      {"b,i\n1,2\n", "not a trace: its first column is not #step"},
      {"#step,b,zz\n", "column 'zz' names no variable of fake"},
      {"#step,b\n1,1,2\n", "line 2: 3 fields, the header has 2"},
      {"#step,b\n1,2\n", "line 2: '2' is not a value of b (bool)"},
      {"#step,i\n1,1.5\n", "line 2: '1.5' is not a value of i (int)"},
      {"#step,r\n1,x\n", "line 2: 'x' is not a value of r (real)"},
      {"#step,r\n\n\nstep,1\n", "line 4: the step 'step' is not a number"},
      {"#step,r\n1,\"2\n", "line 2: a quoted field is not closed"},
  };
  Fake p;
  std::string csv = temp_path("bad.csv"), vcd = temp_path("bad.vcd");
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the conversion reads it.
    std::ofstream(csv) << c.text;
    // Removes what an earlier case may have left, so that the check at the end of the loop speaks
    // for this case alone.
    unlink(vcd.c_str());
    try {
      trace_csv_to_vcd(&p, csv, vcd);
      ADD_FAILURE() << c.text;
    } catch (const TraceError& e) {
      std::string message = e.what();
      EXPECT_EQ(message.substr(csv.size() + 2), c.message) << c.text;
    }
    EXPECT_NE(access(vcd.c_str(), F_OK), 0) << "a VCD was written for " << c.text;
  }
  unlink(csv.c_str());
}
