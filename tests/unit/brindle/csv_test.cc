// Comma-separated values: the quoting of a field, and the reading of a text
// into records with its refusals, each with the line of the fault.
#include "support/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

std::vector<Fields> fields_of(const std::string& text) {
  std::vector<Fields> out;
  for (const CsvRecord& r : csv_parse(text)) out.push_back(r.fields);
  return out;
}

}  // namespace

TEST(Csv, QuotesOnlyWhatMustBe) {
  struct Case {
    const char* field;
    const char* written;
  } cases[] = {
      {"x", "x"},           {"", ""},
      {"a,b", "\"a,b\""},   {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""},
      {" x ", " x "},       {"#step", "#step"},
  };
  for (const Case& c : cases) {
    std::string record = "1,";
    csv_append_field(record, c.field);
    EXPECT_EQ(record, std::string("1,") + c.written) << c.field;
    EXPECT_EQ(fields_of(record + "\n"), (std::vector<Fields>{{"1", c.field}})) << c.field;
  }
}

TEST(Csv, ReadsRecordsWithTheirLines) {
  std::vector<CsvRecord> r = csv_parse("\xEF\xBB\xBF#step,x\r\n1,\"a\nb\"\n\n2,\"\"\n3,");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].fields, (Fields{"#step", "x"}));  // the byte-order mark skipped
  EXPECT_EQ(r[1].fields, (Fields{"1", "a\nb"}));
  EXPECT_EQ(r[2].line, 4);
  EXPECT_TRUE(r[2].blank);
  EXPECT_EQ(r[3].fields, (Fields{"2", ""}));  // a quoted empty field is no blank line
  EXPECT_FALSE(r[3].blank);
  EXPECT_EQ(r[3].line, 5);
  EXPECT_EQ(r[4].fields, (Fields{"3", ""}));  // no line end at the end
  EXPECT_EQ(fields_of(",,\n"), (std::vector<Fields>{{"", "", ""}}));
  EXPECT_TRUE(csv_parse("").empty());
}

TEST(Csv, RefusesWhatTheFormatDoesNotAllow) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"a,b\n1,\"open\n2,3\n", 2, "a quoted field is not closed"},
      {"a,b\n1,x\"y\n", 2, "a double quote inside a field that is not quoted"},
      {"a\n\"x\"y,1\n", 2, "a closing double quote must be followed by a comma or a line end"},
      {"a\n\"x\nz\"y\n", 3, "a closing double quote must be followed by a comma or a line end"},
  };
  for (const Case& c : cases) {
    try {
      csv_parse(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const CsvError& e) {
      EXPECT_EQ(e.line, c.line) << c.text;
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

TEST(Csv, ReadingAFileNamesItInItsErrors) {
  try {
    csv_read("/nonexistent/scenario.csv");
    ADD_FAILURE();
  } catch (const CsvError& e) {
    EXPECT_STREQ(e.what(),
                 "couldn't read \"/nonexistent/scenario.csv\": No such file or directory");
  }
  try {
    csv_read("/");
    ADD_FAILURE();
  } catch (const CsvError& e) {
    EXPECT_STREQ(e.what(), "couldn't read \"/\": Is a directory");
  }
}

// A file is read in blocks: records, quoted fields, doubled quotes and CR LF
// pairs that straddle a block's end read as they do from a text in memory,
// and a last record without a line end says so.
TEST(Csv, StreamReadsAcrossBlocks) {
  std::string text = "#step,x\r\n";
  for (int n = 0; n < 9000; n++) text += std::to_string(n) + ",\"a\"\"b\r\nc\"\r\n";
  text += "\"" + std::string(70000, 'q') + "\",\"\"\"\"\r\n";
  for (size_t pad = 0; pad < 3; pad++) {
    std::string padded = std::string(pad, 'p') + text + "last,1";
    std::string path = testing::TempDir() + "/stream.csv";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(padded.data(), 1, padded.size(), f);
    fclose(f);
    std::vector<CsvRecord> whole = csv_parse(padded);
    CsvStream stream(path);
    CsvRecord rec;
    size_t k = 0;
    while (stream.next(rec)) {
      ASSERT_LT(k, whole.size());
      EXPECT_EQ(rec.fields, whole[k].fields) << "record " << k << ", pad " << pad;
      EXPECT_EQ(rec.line, whole[k].line);
      EXPECT_EQ(rec.ended, k + 1 < whole.size());
      k++;
    }
    EXPECT_EQ(k, 9003u);
    EXPECT_TRUE(whole[9001].fields == (Fields{std::string(70000, 'q'), "\""}));
    remove(path.c_str());
  }
}
