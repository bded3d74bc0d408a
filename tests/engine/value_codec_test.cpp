/*
 * Checks the value conversions of the engine in three groups: day counts to and from date and time
 * text, declared column types to field kinds and widths, and UTF-8 to the Windows-1251 code page.
 * The first two groups run tables of cases, so a new case is one more row. The last compares two
 * converters with each other instead of with stored results. The tests share no state and need no
 * database.
 */
#include "engine/value_codec.h"

#include <gtest/gtest.h>

#include "engine/column_types.h"
#include "engine/text_codec.h"
#include "platform/cp1251.h"

namespace dravel {
namespace {

TEST(DateTextTest, FormatsAndReadsTheThreeForms) {
  struct Case {
    double days;
    const char* date;
    const char* time;
    const char* date_time;
  };
  // Each row is checked in both directions. The fractions are halves and quarters, which a double
  // holds exactly, so parsing can be compared without a tolerance. In the row for -1.25 the day is
  // -2 + 1 = -1, that is 1899-12-29, and the remaining quarter of a day is 06:00.
  const Case cases[] = {
      {0, "1899-12-30", "00:00:00", "1899-12-30 00:00:00"},
      {2, "1900-01-01", "00:00:00", "1900-01-01 00:00:00"},
      {45352.5, "2024-03-01", "12:00:00", "2024-03-01 12:00:00"},
      {36585.75, "2000-02-29", "18:00:00", "2000-02-29 18:00:00"},
      // Before the day count's zero the time of day still counts forward.
      {-1.25, "1899-12-29", "06:00:00", "1899-12-29 06:00:00"},
      {-693593, "0001-01-01", "00:00:00", "0001-01-01 00:00:00"},
      {2958465, "9999-12-31", "00:00:00", "9999-12-31 00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(FormatDate(c.days), c.date);
    EXPECT_EQ(FormatTime(c.days), c.time);
    EXPECT_EQ(FormatDateTime(c.days), c.date_time);
    EXPECT_EQ(ParseDateText(c.date_time), c.days);
  }
}

TEST(DateTextTest, KeepsMillisecondsAndRoundsBelowThem) {
  // Day 45000 is 2023-03-15; the fraction is the seconds since midnight divided by 86400.
  double days = 45000 + (13 * 3600 + 14 * 60 + 15.123) / 86400.0;
  EXPECT_EQ(FormatDateTime(days), "2023-03-15 13:14:15.123");
  auto back = ParseDateText("2023-03-15 13:14:15.123");
  ASSERT_TRUE(back);
  EXPECT_EQ(FormatDateTime(*back), "2023-03-15 13:14:15.123");
  // The tolerance of 1e-9 days is about 0.09 ms, well below the millisecond that the text keeps.
  EXPECT_NEAR(*back, days, 1e-9);
  // Just short of midnight rounds to the next day.
  EXPECT_EQ(FormatDateTime(45000 + 0.9999999999), "2023-03-16 00:00:00");
  EXPECT_EQ(ParseDateText("2023-03-15T13:14:15"), ParseDateText("2023-03-15 13:14:15"));
  // A time alone gives just the fraction of a day, here 47655 / 86400, with day 0 as its date.
  EXPECT_EQ(ParseDateText("13:14:15"), (13 * 3600 + 14 * 60 + 15) / 86400.0);
}

TEST(DateTextTest, RefusesWhatIsNoDate) {
  // Among these are a leap day in a common year, a month past 12, a one-digit month, an hour of
  // 24, a time without seconds, a point with no digits after it and trailing text. The date must
  // fill the whole text, not just begin it.
  for (const char* text : {"", "2023-02-29", "2023-13-01", "2023-1-01", "15.03.2023", "24:00:00",
                           "2023-03-15 12:00", "2023-03-15 12:00:00.", "12:00:00x", "abc"}) {
    EXPECT_FALSE(ParseDateText(text)) << text;
  }
}

TEST(ColumnTypesTest, DeclaredTypesGiveKindsAndWidths) {
  struct Case {
    const char* declared;
    FieldKind kind;
    int size;
  };
  // Names match in either letter case and with spaces around the width. A missing width gives 255
  // for VARCHAR and 1 for CHAR, while the precision in NUMERIC(10,2) is not taken as a size.
  const Case cases[] = {
      {"FLOAT", FieldKind::kFloat, 0},          {"real", FieldKind::kFloat, 0},
      {"DOUBLE PRECISION", FieldKind::kFloat, 0}, {"NUMERIC(10,2)", FieldKind::kFloat, 0},
      {"CURRENCY", FieldKind::kCurrency, 0},    {"MONEY", FieldKind::kCurrency, 0},
      {"INTEGER", FieldKind::kInteger, 0},      {"int", FieldKind::kInteger, 0},
      {"SMALLINT", FieldKind::kSmallInt, 0},    {"WORD", FieldKind::kWord, 0},
      {"AUTOINC", FieldKind::kAutoInc, 0},      {"BIGINT", FieldKind::kLargeInt, 0},
      {"VARCHAR(15)", FieldKind::kString, 15},  {"varchar ( 140 )", FieldKind::kString, 140},
      {"VARCHAR", FieldKind::kString, 255},     {"CHARACTER VARYING(30)", FieldKind::kString, 30},
      {"CHAR(4)", FieldKind::kFixedChar, 4},    {"CHAR", FieldKind::kFixedChar, 1},
      {"DATE", FieldKind::kDate, 0},            {"TIME", FieldKind::kTime, 0},
      {"TIMESTAMP", FieldKind::kDateTime, 0},   {"DATETIME", FieldKind::kDateTime, 0},
      {"BOOLEAN", FieldKind::kBoolean, 0},      {"MEMO", FieldKind::kMemo, 0},
      {"MEMO TEXT", FieldKind::kMemo, 0},       {"MEMO TEXT(15)", FieldKind::kMemo, 15},
      {"TEXT", FieldKind::kMemo, 0},            {"FMTMEMO TEXT", FieldKind::kFmtMemo, 0},
      {"GRAPHIC", FieldKind::kGraphic, 0},      {"BLOB", FieldKind::kBlob, 0},
      // Unknown names follow SQLite's affinity rules.
      {"UNSIGNED BIG INT", FieldKind::kInteger, 0}, {"NATIVE CHARACTER(70)", FieldKind::kString, 70},
      {"MEDIUMBLOB", FieldKind::kBlob, 0},      {"DECIMALISH", FieldKind::kFloat, 0},
  };
  for (const Case& c : cases) {
    ColumnType type = KindOfDeclaredType(c.declared);
    // Comparing names instead of enum values makes a failure print readable kinds; the std::string
    // makes it a comparison of characters, not of pointers.
    EXPECT_EQ(FieldKindName(type.kind), std::string(FieldKindName(c.kind))) << c.declared;
    EXPECT_EQ(type.size, c.size) << c.declared;
  }
}

}  // namespace
}  // namespace dravel

namespace dravel {
namespace {

// The fetch path's converter gives what the system's converter gives, for
// every code point and for bytes that are no UTF-8.
TEST(TextCodecTest, AgreesWithTheSystemsConverter) {
  std::string utf8;
  // Runs through U+10FFF: the whole basic plane and the first 4096 code points above it, which
  // reach the four-byte branch.
  for (char32_t cp = 0; cp < 0x11000; ++cp) {
    // Surrogates have no well-formed UTF-8 encoding.
    if (cp >= 0xD800 && cp < 0xE000) continue;
    if (cp < 0x80) {
      utf8.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // For example U+0418 gives 0xD0 0x98: 0x418 >> 6 is 0x10, and the low six bits are 0x18.
      utf8 += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      utf8 += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
               static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      utf8 += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
               static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
  }
  std::string out;
  Utf8ToCp1251Into(utf8, out);
  EXPECT_EQ(out, Utf8ToCp1251(utf8));
  // Stray, cut and overlong sequences.
  std::string junk = "\x80\xBF\xC0\x80\xC3\xE2\x80\xF0\x9F\x98\xE2\x80\x94\xF0\x82\x80\x94\xC1\xBF\xFF\xD0";
  // The fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
  // product wraps modulo 2^64, and the top byte is taken because the low bits of such a generator
  // repeat after short periods.
  std::uint64_t state = 1;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    junk.push_back(static_cast<char>(state >> 56));
  }
  // The string still holds the first result, so the comparison also requires the converter to
  // replace its contents, not append to them.
  Utf8ToCp1251Into(junk, out);
  EXPECT_EQ(out, Utf8ToCp1251(junk));
}

}  // namespace
}  // namespace dravel
