// Diagnostics: header formats, the counted errors, verbose pipe markers and
// the replaceable fatal handler.
#include "support/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Installs the throwing handler for the life of a test.
struct ThrowingFatal {
  // Installing the handler hands back the old one, which the destructor puts back even when a test
  // body leaves by an exception.
  FatalHandler previous = set_fatal_handler(fatal_throw);
  ~ThrowingFatal() { set_fatal_handler(previous); }
};

// Runs f with failures turned into exceptions and returns the message. status is written only when
// f fails, and a return without failure gives a text that no expected message equals.
template <typename F>
std::string fatal_text(F f, int* status = nullptr) {
  ThrowingFatal guard;
  try {
    f();
  } catch (const FatalError& e) {
    if (status) *status = e.status;
    return e.what();
  }
  return "<no fatal error>";
}

TEST(Errors, FatalHeaders) {
  int status = 0;
  EXPECT_EQ(fatal_text([] { Error("bad %d", 3); }, &status), "  Error :\nbad 3\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fatal_text([] { IError("file 'x.cc':\n%s", "oops"); }),
            "Sorry, Internal Error :\nfile 'x.cc':\noops\n");
  // The header is the tool name, a space and `Error :`. The default name is itself one space,
  // hence the two leading spaces in the other messages; it is set back below because the name is
  // shared by all tests.
  set_errors_tool_name("brindle");
  EXPECT_EQ(fatal_text([] { Error("e"); }), "brindle Error :\ne\n");
  set_errors_tool_name(" ");
}

TEST(Errors, DefaultHandlerEndsTheProcess) {
  EXPECT_EXIT(Error("gone"), testing::ExitedWithCode(1), "  Error :\ngone\n");
}

TEST(Errors, WarningGoesOn) {
  testing::internal::CaptureStderr();
  Warning("w%s", "1");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  Warning :\nw1\n");
}

TEST(Errors, CountedErrors) {
  // The counter is global, so it is cleared on entry and again at the end for the tests that
  // follow.
  nb_global_error = 0;
  GErrorRecover();  // nothing counted: goes on
  testing::internal::CaptureStderr();
  GError("one ");
  GError("two");
  // Counted errors are written as they stand, with no header and no newline added.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "one two");
  EXPECT_EQ(GErrors(), 2);
  EXPECT_EQ(fatal_text([] { GErrorRecover(); }), "*** 2 Errors stop\n");
  nb_global_error = 0;
}

TEST(Errors, VerboseLevelsAndPipeMarkers) {
  struct Case {
    int verbose, pipe;
    const char* fmt;
    const char* written;
  };
  // With PIPE set, a leading `\r` is written as ` \n^R` and a leading `\b` as `\n^B`. Only the
  // first character is looked at: the `\r` at the end of `x\r` goes out unchanged.
  const Case cases[] = {
      {0, 0, "x", ""},        {1, 0, "\rx", "\rx"}, {1, 1, "\rx", " \n^Rx"},
      {1, 1, "\bx", "\n^Bx"}, {1, 1, "x\r", "x\r"},
  };
  for (const Case& c : cases) {
    VERBOSE = c.verbose;
    PIPE = c.pipe;
    testing::internal::CaptureStderr();
    // An empty message writes nothing, even in pipe mode, yet the call still returns the current
    // level.
    EXPECT_EQ(Verbose("%s", ""), c.verbose);  // empty message
    EXPECT_EQ(Verbose(c.fmt), c.verbose);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.fmt;
  }
  VERBOSE = 1;
  testing::internal::CaptureStderr();
  // The return value is the VERBOSE level, not whether the text was written: level 2 is above 1,
  // so the text is dropped and the result is still 1.
  EXPECT_EQ(Verbose(2, "hidden"), 1);
  EXPECT_EQ(Verbose(1, "shown"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown");
  VERBOSE = 0;
  PIPE = 0;
}

// Each way in raises its kind, with the detail set where it is raised.
TEST(Errors, KindsAndDetails) {
  struct Case {
    void (*raise)();
    FailureKind kind;
    const char* detail;
    int status;
  };
  // The detail leaves out the header and a final newline: "out of memory\n" is kept as "out of
  // memory". The assertion has a null detail, which skips that comparison; its text is checked
  // after the loop.
  const Case cases[] = {
      {[] { Error("bad %d", 3); }, FailureKind::ERROR, "bad 3", 1},
      {[] { IError("file 'x.cc':\n%s", "oops"); }, FailureKind::INTERNAL, "file 'x.cc':\noops", 1},
      {[] { internal_assertion("a.cc", 7, "void f()", "x > 0"); }, FailureKind::ASSERTION,
       nullptr, ABORT_STATUS},
      {[] { fatal("out of memory\n"); }, FailureKind::OTHER, "out of memory", 1},
  };
  ThrowingFatal guard;
  for (const Case& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "no failure";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.kind, c.kind) << e.what();
      EXPECT_EQ(e.status, c.status) << e.what();
      if (c.detail) {
        EXPECT_EQ(e.detail, c.detail);
      }
    }
  }
  try {
    internal_assertion("a.cc", 7, "void f()", "x > 0");
  } catch (const FatalError& e) {
    // The message has a prefix before the first colon, so the fixed part is searched for instead
    // of comparing the whole text.
    EXPECT_NE(std::string(e.what()).find(": a.cc:7: void f(): Assertion `x > 0' failed.\n"),
              std::string::npos);
  }
}

}  // namespace
