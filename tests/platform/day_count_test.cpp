/*
 * Checks the conversions between a fractional count of days from 1899-12-30, a whole day with a
 * time in units of that day, and ISO text. Splitting and joining are tested as inverses, and so
 * are writing and reading. The range tests fix which days count as calendar days.
 */
#include "platform/day_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace dravel {
namespace {

TEST(DayCount, SplitsIntoDayAndTimeWithTheCarryToMidnight) {
  struct Case {
    double days;
    std::int64_t units_per_day;
    std::int64_t day;
    std::int64_t time;
  };
  const Case cases[] = {
      {0, kMsPerDay, 0, 0},
      {45000.5, kMsPerDay, 45000, 43'200'000},
      {-1.25, kMsPerDay, -1, 21'600'000},  // 1899-12-29 06:00: the fraction's size
      {45000 + 0.9999999999, kMsPerDay, 45001, 0},
      {45000 + 0.9999999, kSecondsPerDay, 45001, 0},
      {45000 + 0.9999999, kMsPerDay, 45000, 86'399'991},
  };
  for (const Case& c : cases) {
    const DayAndTime split = SplitDays(c.days, c.units_per_day);
    EXPECT_EQ(split.day, c.day) << c.days;
    EXPECT_EQ(split.time, c.time) << c.days;
  }
  // Below zero the time is taken away from the day: -1 - 0.25 = -1.25.
  EXPECT_EQ(JoinDays(-1, 21'600'000), -1.25);
  EXPECT_EQ(JoinDays(45000, 43'200'000), 45000.5);
}

// The first day is inclusive and the end exclusive, and a fraction does not move a count out of
// its day. NaN is in no range.
TEST(DayCount, CalendarRangeIsTheYearsOneTo9999) {
  EXPECT_TRUE(IsCalendarDays(-693593));
  EXPECT_TRUE(IsCalendarDays(-693593.5));  // 0001-01-01 12:00
  EXPECT_FALSE(IsCalendarDays(-693594));
  EXPECT_TRUE(IsCalendarDays(2958465.999));
  EXPECT_FALSE(IsCalendarDays(2958466));
  EXPECT_FALSE(IsCalendarDays(NAN));
  EXPECT_TRUE(IsCalendarDay(kFirstCalendarDay));
  EXPECT_FALSE(IsCalendarDay(kFirstCalendarDay - 1));
  EXPECT_FALSE(IsCalendarDay(kEndCalendarDay));
}

TEST(DayCount, WritesAndReadsIsoForms) {
  struct Case {
    std::int64_t day;
    std::int64_t ms;
    std::string date;
    std::string time;
  };
  const Case cases[] = {
      {0, 0, "1899-12-30", "00:00:00"},
      {45322, 45'296'789, "2024-01-31", "12:34:56.789"},
      {-693593, 1, "0001-01-01", "00:00:00.001"},
      {2958465, 86'399'000, "9999-12-31", "23:59:59"},
  };
  for (const Case& c : cases) {
    // The Put functions' return value marks where the text ends in the buffer.
    char buf[32];
    EXPECT_EQ(std::string(buf, PutIsoDate(buf, c.day)), c.date);
    EXPECT_EQ(std::string(buf, PutIsoTime(buf, c.ms)), c.time);
    EXPECT_EQ(ReadIsoDate(c.date), c.day) << c.date;
    EXPECT_EQ(ReadIsoTime(c.time), c.ms) << c.time;
  }
  // 0.5 ms rounds up to 1, but .9999 stops at 999 instead of carrying into the next second.
  EXPECT_EQ(ReadIsoTime("12:00:00.0005"), 43'200'001);  // further decimals round
  EXPECT_EQ(ReadIsoTime("12:00:00.9999"), 43'200'999);  // at most .999
  for (const char* text : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "24:00:00", "12:60:00",
                           "12:00:00.", "12:00:00,5", "1200:00"}) {
    // Each text must be refused by both readers, whichever form it resembles.
    EXPECT_FALSE(ReadIsoDate(text).has_value() || ReadIsoTime(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace dravel
