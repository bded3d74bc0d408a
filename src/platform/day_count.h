// Day counts: the system's dates as days since 1899-12-30, the time of day the
// fraction's size. Every place that turns a day count into a date or a text,
// or reads one back, splits and joins it here, so that all agree on the carry
// to midnight and on the range of the calendar.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dravel {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
inline constexpr std::int64_t kSecondsPerDay = 86'400;

// 0001-01-01 and 10000-01-01 as day counts: the calendar's years 1 to 9999.
inline constexpr std::int64_t kFirstCalendarDay = -693593;
inline constexpr std::int64_t kEndCalendarDay = 2958466;

// True for a day count within the years 1 to 9999 before any rounding of its
// time of day (NaN fails too).
bool IsCalendarDays(double days);
// True for a whole day (as SplitDays gives it) within the years 1 to 9999.
bool IsCalendarDay(std::int64_t day);

// A day count split into its day and its time of day.
struct DayAndTime {
  std::int64_t day;   // relative to 1899-12-30
  std::int64_t time;  // since midnight, in the units asked for
};

// The day is the whole part and the time of day the fraction's size, also
// before 1899-12-30 (-1.25 is 1899-12-29 06:00). The time rounds to the
// nearest unit; a time that rounds up to midnight is 00:00 of the next day.
// REQUIRES: days is finite and its whole part fits 64 bits.
DayAndTime SplitDays(double days, std::int64_t units_per_day = kMsPerDay);
// The day count of a day and a time of day in milliseconds (the inverse of
// SplitDays): a negative day takes the time as a negative fraction.
double JoinDays(std::int64_t day, std::int64_t ms);

// Writes "YYYY-MM-DD" at `out` and returns the end. A year outside 0 to
// 9999 is written as printf's "%04lld" writes it. REQUIRES: room for 32 bytes.
char* PutIsoDate(char* out, std::int64_t day);
// Writes "HH:MM:SS", with ".mmm" when the milliseconds are not zero, at `out`
// and returns the end (at most 12 characters). REQUIRES: 0 <= ms < kMsPerDay.
char* PutIsoTime(char* out, std::int64_t ms);

// The day of "YYYY-MM-DD" (the whole text; years 0000 to 9999, a real day of
// the month); nullopt for any other text.
std::optional<std::int64_t> ReadIsoDate(std::string_view text);
// The milliseconds of "HH:MM:SS" or "HH:MM:SS.f..." (the whole text): the
// first three decimals count, further ones round, at most .999. Nullopt for
// any other text.
std::optional<std::int64_t> ReadIsoTime(std::string_view text);

}  // namespace dravel
