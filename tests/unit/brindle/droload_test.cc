// DROLoad over the fixture DROs: binding, init, shared storage, the base
// behaviours of the program interface and the load errors.
#include "programs/droload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/errors.h"

namespace {

// Without FIXTURES_BIN the path is relative to the current directory: "counter" gives
// fixtures/counter.so.
std::string fixture(const char* name) {
  const char* dir = getenv("FIXTURES_BIN");
  return std::string(dir ? dir : "fixtures") + "/" + name + ".so";
}

// Inputs are written and outputs read straight through the program's storage, so the casts must
// match the declared types. Two steps with 5 on input 1 accumulate to 10 on output 0.
TEST(DROLoad, CounterInterfaceAndStep) {
  DROLoad p;
  ASSERT_EQ(p.load(fixture("counter").c_str()), nullptr);
  EXPECT_STREQ(p.name(), "counter");
  ASSERT_EQ(p.nb_inputs(), 3);
  ASSERT_EQ(p.nb_outputs(), 4);
  EXPECT_STREQ(p.input_ident(2), "r");
  EXPECT_STREQ(p.input_type(0), "bool");
  EXPECT_STREQ(p.output_type(2), "real");
  *(int*)p.input_loc(1) = 5;
  *(double*)p.input_loc(2) = 3.0;
  EXPECT_EQ(p.step(), 0);
  EXPECT_EQ(p.step(), 0);
  EXPECT_EQ(*(int*)p.output_loc(0), 10);
  EXPECT_EQ(*(double*)p.output_loc(2), 1.5);
  // Saved rather than compared with a fixed number, because the count lives in the library and
  // other loads in the same process can raise it.
  int inits = *(int*)p.output_loc(3);
  p.reset_history();
  EXPECT_EQ(*(int*)p.output_loc(0), 0);
  EXPECT_EQ(*(int*)p.output_loc(3), inits);  // reset does not run init again
}

// The dynamic loader gives the same handle for a library that is already open, so both objects
// work on one set of variables and are not independent instances.
TEST(DROLoad, SecondLoadSharesTheLibraryAndRunsInitAgain) {
  DROLoad a, b;
  ASSERT_EQ(a.load(fixture("counter").c_str()), nullptr);
  // The value must be copied before the second load, which changes the same storage.
  int inits = *(int*)a.output_loc(3);
  ASSERT_EQ(b.load(fixture("counter").c_str()), nullptr);
  EXPECT_EQ(a.handle, b.handle);
  EXPECT_EQ(a.input_loc(0), b.input_loc(0));
  EXPECT_EQ(*(int*)a.output_loc(3), inits + 1);
}

// Uses a fixture without an init function, so loading must cope with a null one. A step that fails
// still leaves the output status at RP_OK.
TEST(DROLoad, BaseBehaviours) {
  DROLoad p;
  ASSERT_EQ(p.load(fixture("failing").c_str()), nullptr);  // null init
  *(int*)p.input_loc(0) = -1;
  EXPECT_NE(p.step(), 0);
  EXPECT_EQ(p.output_status(0), RP_OK);
  EXPECT_EQ(p.nb_assertions(), 0);
  EXPECT_EQ(p.nb_locals(), 0);
  EXPECT_EQ(p.local_ident(0), nullptr);
  EXPECT_EQ(p.local_type(0), nullptr);
  EXPECT_EQ(p.local_loc(0), nullptr);
  EXPECT_EQ(p.local_status(0), RP_NIL);
  EXPECT_EQ(p.allows_eval_outputs(), 0);
  // Turns a fatal error into a FatalError exception, so the loop can check each message and carry
  // on. The previous handler is put back afterwards for the tests that follow.
  FatalHandler previous = set_fatal_handler(fatal_throw);
  const std::pair<void (*)(DROLoad&), const char*> fatals[] = {
      {[](DROLoad& q) { q.init_step(); }, "RPExe::init_step() not available for this instance"},
      {[](DROLoad& q) { q.end_step(); }, "RPExe::end_step() not available for this instance"},
      {[](DROLoad& q) { q.eval_outputs(); }, "RPExe only virtual"},
      {[](DROLoad& q) { q.assert_status(0); }, "RPExe only virtual"},
  };
  for (auto& [call, text] : fatals) {
    try {
      call(p);
      ADD_FAILURE() << "no fatal: " << text;
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
  set_fatal_handler(previous);
}

TEST(DROLoad, LoadErrors) {
  struct Case {
    const char* fixture;
    const char* error;  // found in the error text
  };
  // The texts are searched for as substrings, since the loader's messages may carry a path.
  // Version 1.10 equals 1.1 as a number and begins with it as text, yet must be refused.
  const Case cases[] = {
      {"badversion", "Bad DRO version, expected 1.1, get 1.10\n"},
      {"nodesc", "undefined symbol: dro_desc"},
      {"missing", "cannot open shared object file"},
  };
  for (const Case& c : cases) {
    DROLoad p;
    // Capture surrounds load alone, so empty output is the evidence that init did not run.
    testing::internal::CaptureStdout();
    const char* error = p.load(fixture(c.fixture).c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "init ran for " << c.fixture;
    // Stops the test on null, from which the string below could not be built.
    ASSERT_NE(error, nullptr) << c.fixture;
    EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
  }
}

}  // namespace
