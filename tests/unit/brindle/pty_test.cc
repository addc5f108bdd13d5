// PtyStream: indentation, the width rule, form feeds, temporary streams.
#include "support/pty.h"

#include <gtest/gtest.h>

#include <string>

#include "support/errors.h"

namespace {

// Reads back everything written to a stream's file.
std::string contents(PtyStream& s) {
  s.flush();
  rewind(s.file);
  std::string text;
  int c;
  while ((c = fgetc(s.file)) != EOF) text += (char)c;
  return text;
}

struct PutCase {
  const char* text;
  int level;
  int width;
  const char* written;
  int column;
};

TEST(PtyStream, LineHandling) {
  const PutCase cases[] = {
      {"a\nb", 2, 80, "a\n      b", 7},    // newline re-indents
      {"a\fb", 2, 80, "a\nb", 1},          // form feed goes to column 0
      {"abc", 0, 4, "abc", 3},             // below the width: stays
      {"abcd", 0, 4, "\nabcd", 4},         // reaching the width exactly moves
      {"ab\ncd", 1, 5, "ab\n   \ncd", 2},  // continuation line is not indented
      {"", 0, 80, "", 0},
      {"a\n", 2, 4, "a\n      ", 6},  // a closing line end adds no line
  };
  for (const PutCase& c : cases) {
    TmpPtyStream s(c.width, nullptr);
    s.tab_level = c.level;
    s.put("%s", c.text);
    EXPECT_EQ(contents(s), c.written) << "text " << c.text;
    EXPECT_EQ(s.column, c.column) << "text " << c.text;
  }
}

TEST(PtyStream, NumbersUseTheWidthRule) {
  TmpPtyStream s(5, nullptr);
  s.put(123);
  s.put(1.5f);
  EXPECT_EQ(contents(s), "123\n1.500000");
  EXPECT_EQ(s.column, 8);
}

TEST(PtyStream, LongFormattedTextIsWhole) {
  TmpPtyStream s(1 << 20, nullptr);
  std::string big(5000, 'x');
  s.put("<%s>", big.c_str());
  EXPECT_EQ(contents(s), "<" + big + ">");
}

TEST(PtyStream, TabStringAndUntab) {
  char tabs[] = "--";
  TmpPtyStream s(80, tabs);
  s.tab();
  s.tab();
  s.put("x\ny");
  s.untab();
  s.cr();
  s.untab();
  testing::internal::CaptureStderr();
  s.untab();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "PtyStream::untab : unbalanced untab\n");
  EXPECT_EQ(s.tab_level, 0);
  EXPECT_EQ(contents(s), "x\n----y\n--");
}

TEST(PtyStream, OverlongTabStringIsCut) {
  char tabs[] = "abcdefghijklmnopqrstuvwxyz";
  TmpPtyStream s(80, tabs);
  EXPECT_STREQ(s.tab_string, "abcdefghijklmnopqrs");
}

TEST(PtyStream, CopyOfTemporaryReindents) {
  // Both line ends reach the temporary file as '\n', so both re-indent.
  TmpPtyStream part(80, nullptr);
  part.put("p\nq\fr");
  TmpPtyStream whole(80, nullptr);
  whole.tab();
  whole.put("w:");
  whole.put(&part);
  EXPECT_EQ(contents(whole), "w:p\n   q\n   r");
}

TEST(PtyStream, SharedStreamsAreCreatedOnce) {
  EXPECT_EQ(PtyStream::of_stdout(), PtyStream::of_stdout());
  EXPECT_EQ(PtyStream::of_stdout()->file, stdout);
  EXPECT_EQ(PtyStream::of_stderr()->file, stderr);
  EXPECT_EQ(PtyStream::of_stderr()->width, 80);
}

TEST(PtyStream, UnopenablePathIsFatal) {
  FatalHandler previous = set_fatal_handler(fatal_throw);
  try {
    PtyStream s("/nonexistent-dir/x", 80, nullptr);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "can't open file '/nonexistent-dir/x'\n");
    EXPECT_EQ(e.status, 1);
  }
  set_fatal_handler(previous);
}

}  // namespace
