// CSV as the client writes and reads it.
#include "client/csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dravel::client {
namespace {

// The result includes the record's line end, which lets the round trip below form a file by simply
// joining two records.
std::string Written(const CsvRecord& record) {
  std::ostringstream out;
  WriteCsvRecord(out, record);
  return out.str();
}

TEST(CsvWrite, QuotesWhatNeedsIt) {
  struct Case {
    CsvCell cell;
    std::string field;
  };
  // The second member of a cell marks null and outranks the text, so "ignored" leaves no trace.
  // Blanks at the ends need no quotes.
  const Case cases[] = {
      {{"plain"}, "plain"},
      {{"Иванов"}, "Иванов"},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"line 1\r\nline 2"}, "\"line 1\r\nline 2\""},
      {{"lf\n"}, "\"lf\n\""},
      {{" blanks "}, " blanks "},
      {{""}, "\"\""},          // the empty text
      {{"", true}, ""},        // null
      {{"ignored", true}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.cell), c.field) << c.cell.text;
  // Null writes nothing between its commas and the empty text writes a pair of quotes; this is
  // what lets a reader tell them apart.
  EXPECT_EQ(Written({{"1"}, {"", true}, {""}, {"a,b"}}), "1,,\"\",\"a,b\"\n");
}

TEST(CsvParse, ReadsQuotesLineEndsAndNulls) {
  // CR LF and LF both end a record, but inside quotes a line end belongs to the value and stays as
  // it is. The last record has no line end and still counts.
  const auto records = ParseCsv(
      "\xEF\xBB\xBFP0,NAIM,SOKR\r\n"
      "1,\"Физ, мат\",\"\"\n"
      "2,\"two\r\nlines\",\n"
      "3,\"a \"\"quote\"\"\",x");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0][0].text, "P0");  // the byte order mark is gone
  EXPECT_EQ(records[1][1].text, "Физ, мат");
  EXPECT_FALSE(records[1][2].null);  // "" is the empty text
  EXPECT_EQ(records[1][2].text, "");
  EXPECT_EQ(records[2][1].text, "two\r\nlines");
  EXPECT_TRUE(records[2][2].null);  // nothing at all is null
  EXPECT_EQ(records[3][1].text, "a \"quote\"");
  EXPECT_EQ(records[3][2].text, "x");
}

TEST(CsvParse, RecordShapes) {
  EXPECT_TRUE(ParseCsv("").empty());
  EXPECT_EQ(ParseCsv("a\n").size(), 1u);  // a final line end opens no record
  // The empty line is a record with one null field, and in the last check below a comma at the end
  // opens a third field.
  const auto records = ParseCsv("a\n\nb");
  ASSERT_EQ(records.size(), 3u);
  ASSERT_EQ(records[1].size(), 1u);
  EXPECT_TRUE(records[1][0].null);
  EXPECT_EQ(ParseCsv("a,b,\n")[0].size(), 3u);
}

TEST(CsvParse, RefusesBrokenQuotesNamingTheLine) {
  try {
    ParseCsv("a\nb\n\"open\nstill open");
    FAIL() << "no error";
  } catch (const CsvError& error) {
    EXPECT_EQ(std::string(error.what()), "line 3: a quoted field is not closed");
  }
  EXPECT_THROW(ParseCsv("\"closed\"junk,b\n"), CsvError);
}

TEST(Csv, WhatIsWrittenReadsBack) {
  const CsvRecord record = {{"1"}, {"", true}, {""}, {"a,\"b\"\r\nc"}, {"Ёлка"}, {" x "}};
  const auto records = ParseCsv(Written(record) + Written(record));
  ASSERT_EQ(records.size(), 2u);
  for (const auto& read : records) {
    ASSERT_EQ(read.size(), record.size());
    for (std::size_t i = 0; i < record.size(); ++i) {
      EXPECT_EQ(read[i].null, record[i].null) << i;
      // The text of a null cell is not written, so there is nothing to compare it with.
      if (!record[i].null) {
        EXPECT_EQ(read[i].text, record[i].text) << i;
      }
    }
  }
}

}  // namespace
}  // namespace dravel::client
