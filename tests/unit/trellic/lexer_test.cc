// Lexer: token kinds, texts and positions, comments, pragmas and the
// lexical error, checked through the token stream.
#include <gtest/gtest.h>

#include "Verbose.h"
#include "front_helpers.h"

namespace {

// Every token of `text` as "KIND text line:cstart-cend", space separated.
std::string tokens(const std::string& text) {
  // Starts each input from a reset program state, so one row does not depend on the rows before
  // it.
  Program::reset();
  XecLexer::lexer_state lexer(text);
  std::string out;
  for (XecLexer::token_kind k; (k = lexer.next()) != XecLexer::TK_EOF;) {
    // next() returns just the kind; text and position are read from the shared last lexeme. It
    // must therefore be read before the following next() call replaces it.
    const Lexeme::lexeme& l = Lexeme::last_made();
    // Drops the three characters "TK_", so TK_IDENT prints as IDENT.
    std::string name = XecLexer::token_name(k);
    out += (out.empty() ? "" : " ") + name.substr(3) + " " + l.str + " " + std::to_string(l.line) +
           ":" + std::to_string(l.cstart) + "-" + std::to_string(l.cend);
  }
  return out;
}

struct lex_case {
  const char* text;
  const char* expected;
};

TEST(Lexer, TokensAndPositions) {
  const lex_case cases[] = {
      {"abc", "IDENT abc 1:1-3"},
      {"\n\nabc", "IDENT abc 3:1-3"},
      {"         ;", "SEMICOL ; 1:10-10"},
      {"longer_line\nx", "IDENT longer_line 1:1-11 IDENT x 2:1-1"},
      {"\tx", "IDENT x 1:2-2"},
      {"1..5", "RCONST 1. 1:1-2 RCONST .5 1:3-4"},
      {"1 .. 5", "ICONST 1 1:1-1 CDOTS .. 1:3-4 ICONST 5 1:6-6"},
      {"12abc", "ICONST 12 1:1-2 IDENT abc 1:3-5"},
      {"1e", "ICONST 1 1:1-1 IDENT e 1:2-2"},
      {"1.e3 1e+5 .5E-2", "RCONST 1.e3 1:1-4 RCONST 1e+5 1:6-9 RCONST .5E-2 1:11-15"},
      {"x.5", "IDENT x 1:1-1 RCONST .5 1:2-3"},
      {"x.y", "IDENT x 1:1-1 DOT . 1:2-2 IDENT y 1:3-3"},
      {"a::b::c", "IDENT a::b 1:1-4 COLON : 1:5-5 COLON : 1:6-6 IDENT c 1:7-7"},
      {"node::x Node node", "IDENT node::x 1:1-7 IDENT Node 1:9-12 NODE node 1:14-17"},
      {"f(*x*)y", "IDENT f 1:1-1 IDENT y 1:7-7"},
      {"/* a\n*/b", "IDENT b 2:3-3"},
      {"f( *x)", "IDENT f 1:1-1 OPEN_PAR ( 1:2-2 STAR * 1:4-4 IDENT x 1:5-5 CLOSE_PAR ) 1:6-6"},
      {"    --%MAIN", "PRAGMA MAIN 1:8-11"},
      {"--%", "PRAGMA  1:4-3"},
      {"--%MAIN\r\nx", "PRAGMA MAIN\r 1:4-8 IDENT x 2:1-1"},
      {"x\r\ny", "IDENT x 1:1-1 IDENT y 2:1-1"},
      {"-- %x\ny", "IDENT y 2:1-1"},
      {"--->x\ny", "IDENT y 2:1-1"},
      {"a -- no end", "IDENT a 1:1-1"},
      {"% ! ?", "ERROR % 1:1-1 ERROR ! 1:3-3 ERROR ? 1:5-5"},
      {"->=><=<>>=.%..",
       "ARROW -> 1:1-2 IMPL => 1:3-4 LTE <= 1:5-6 NEQ <> 1:7-8 GTE >= 1:9-10 "
       "FIELD .% 1:11-12 CDOTS .. 1:13-14"},
      {"^|#", "HAT ^ 1:1-1 BAR | 1:2-2 DIESE # 1:3-3"},
      {"equa nor of", "EQUA equa 1:1-4 NOR nor 1:6-8 OF of 1:10-11"},
  };
  for (const lex_case& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << "input: " << c.text;
}

TEST(Lexer, BytesOutsideTheLanguageAreErrorTokens) {
  // The explicit lengths 3 and 41 keep the zero byte inside the strings; built from a plain
  // literal, both would stop at it.
  EXPECT_EQ(tokens(std::string("a\0b", 3)),
            std::string("IDENT a 1:1-1 ERROR \0 1:2-2 IDENT b 1:3-3", 41));
  EXPECT_EQ(tokens("\xe9"), "ERROR \xe9 1:1-1");
}

TEST(Lexer, CommentOpenerBecomesLastMade) {
  Program::reset();
  XecLexer::lexer_state lexer("x (* c *)");
  lexer.next();
  // The second call skips the comment and reaches the end. The end makes no lexeme of its own, so
  // the last one made is the comment's opener.
  EXPECT_EQ(lexer.next(), XecLexer::TK_EOF);
  EXPECT_EQ(Lexeme::last_made().str, "(*");
  EXPECT_EQ(Lexeme::last_made().cstart, 3);
}

TEST(Lexer, UnterminatedCommentPointsAtItsOpener) {
  for (const char* text : {"a\n  (* x\n\n\ny", "a\n  /*"}) {
    Program::reset();
    XecLexer::lexer_state lexer(text);
    lexer.next();
    try {
      lexer.next();
      FAIL() << "no lexical error for " << text;
    } catch (const XecLexer::Lexical_error& e) {
      EXPECT_EQ(e.line, 2);
      EXPECT_EQ(e.column, 3);
      EXPECT_EQ(e.fatal_text(),
                "Fatal error: exception XecLexer.Lexical_error(\"unterminated comment\", 2, 3)");
    }
  }
}

// The scanner reads tokens ahead of its consumer; what the consumer sees
// must not show it: each token's lexeme when it is given, a failure met ahead
// only once the tokens before it are given, names interned in order.
TEST(Lexer, ReadingAheadShowsNothing) {
  std::string text, expected;
  for (int i = 0; i < 100; i++) {
    const std::string id = "v" + std::to_string(i % 10) + std::to_string(i / 10);
    text += id + (i % 5 == 4 ? "\n" : " ");
    expected += (i ? " " : "") + std::string("IDENT ") + id + " " + std::to_string(i / 5 + 1) +
                ":" + std::to_string(4 * (i % 5) + 1) + "-" + std::to_string(4 * (i % 5) + 3);
  }
  EXPECT_EQ(tokens(text + "(* c *)"), expected);

  Program::reset();
  XecLexer::lexer_state lexer(text + "(* open");
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(lexer.next(), XecLexer::TK_IDENT) << i;
    EXPECT_EQ(lexer.name().str(), Lexeme::last_made().str);
    // Ids follow the order in which names are first seen, from 1 after the reset. Interning out of
    // source order while reading ahead would break this.
    EXPECT_EQ(lexer.name().id(), static_cast<uint32_t>(i + 1));  // first names first
  }
  EXPECT_THROW(lexer.next(), XecLexer::Lexical_error);
  EXPECT_EQ(Lexeme::last_made().str, "(*");
  EXPECT_EQ(Lexeme::last_made().line, 21);
}

TEST(Lexer, EachLineIsReportedWhenItsTokenIsTaken) {
  Program::reset();
  Verbose::set_level(2);
  XecLexer::lexer_state lexer("a\nb\nc");
  std::string seen;
  for (int i = 0; i < 3; i++) {
    // Captures stderr around a single next() call. A line report written while scanning ahead
    // would land in the brackets of an earlier token.
    testing::internal::CaptureStderr();
    lexer.next();
    seen += Lexeme::last_made().str + "[" + testing::internal::GetCapturedStderr() + "]";
  }
  EXPECT_EQ(seen, "a[]b[\rreading line    2]c[\rreading line    3]");
  Program::reset();
}

TEST(Lexer, HugeTokensAndInputs) {
  // 1 << 20 is 1,048,576 characters, so the blank is at column 1,048,577 and b at 1,048,578.
  const std::string id(1 << 20, 'a');
  EXPECT_EQ(tokens(id + " b"), "IDENT " + id + " 1:1-1048576 IDENT b 1:1048578-1048578");
  Program::reset();
  std::string many;
  for (int i = 0; i < 200000; i++) many += "x1 ";
  XecLexer::lexer_state lexer(many);
  int count = 0;
  while (lexer.next() != XecLexer::TK_EOF) count++;
  EXPECT_EQ(count, 200000);
}

}  // namespace
