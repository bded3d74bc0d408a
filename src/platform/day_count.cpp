/*
 * Splits a day count into whole day and time of day, joins the two again, and writes or reads each
 * as ISO text. SplitDays does the rounding, so the writers only lay out the digits of integers.
 * Dates pass through the civil calendar functions, shifted by kDayCountEpoch. The writers fill the
 * caller's buffer and return the end, so that calls can be chained; the text should be measured by
 * that end, not by a terminating zero.
 */
#include "platform/day_count.h"

#include <cmath>
#include <cstdio>

#include "platform/civil_date.h"

namespace dravel {
namespace {

// Fills from the right, which gives leading zeros; digits beyond `width` are dropped.
char* PutDigits(char* out, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

// Reads exactly `width` digits at `pos`.
bool GetDigits(std::string_view text, std::size_t pos, std::size_t width, unsigned& value) {
  if (pos + width > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

// REQUIRES: m is 1 to 12, as it indexes the table.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

bool IsCalendarDays(double days) {
  // The lower bound is a day early because the fraction of a negative count runs forward in time:
  // -693593.75 is still 0001-01-01, at 18:00. A count just below the end passes here but may round
  // up to kEndCalendarDay in SplitDays, which IsCalendarDay then refuses.
  return days > static_cast<double>(kFirstCalendarDay - 1) && days < static_cast<double>(kEndCalendarDay);
}

bool IsCalendarDay(std::int64_t day) { return day >= kFirstCalendarDay && day < kEndCalendarDay; }

DayAndTime SplitDays(double days, std::int64_t units_per_day) {
  const double whole = std::trunc(days);
  std::int64_t day = static_cast<std::int64_t>(whole);
  // For -1.25 the whole part is -1 and the size of the fraction 0.25, so 21,600,000 ms or 06:00.
  std::int64_t time = std::llround(std::fabs(days - whole) * static_cast<double>(units_per_day));
  if (time >= units_per_day) {  // rounded up to midnight: the next day
    time = 0;
    // Adding is right for negative days too: -1.9999999999 rounds to midnight and becomes day 0.
    day += 1;
  }
  return {day, time};
}

double JoinDays(std::int64_t day, std::int64_t ms) {
  const double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  // Day -1 at 06:00 must give -1.25; adding the fraction would give -0.75, which is 18:00 of day
  // 0.
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

char* PutIsoDate(char* out, std::int64_t day) {
  const CivilDate c = CivilFromDays(day + kDayCountEpoch);
  // PutDigits would keep only the last four digits of such a year and lose a minus sign.
  if (c.year < 0 || c.year > 9999) {  // only a day count outside every check gets here
    return out + std::snprintf(out, 32, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month, c.day);
  }
  out = PutDigits(out, static_cast<unsigned>(c.year), 4);
  *out++ = '-';
  out = PutDigits(out, c.month, 2);
  *out++ = '-';
  return PutDigits(out, c.day, 2);
}

char* PutIsoTime(char* out, std::int64_t ms) {
  const auto value = static_cast<unsigned>(ms);
  out = PutDigits(out, value / 3'600'000, 2);
  *out++ = ':';
  out = PutDigits(out, value / 60'000 % 60, 2);
  *out++ = ':';
  out = PutDigits(out, value / 1000 % 60, 2);
  if (value % 1000 != 0) {
    *out++ = '.';
    out = PutDigits(out, value % 1000, 3);
  }
  return out;
}

std::optional<std::int64_t> ReadIsoDate(std::string_view text) {
  unsigned y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (!GetDigits(text, 0, 4, y) || !GetDigits(text, 5, 2, m) || !GetDigits(text, 8, 2, d)) return std::nullopt;
  // The month is checked first, since DaysInMonth may only be called with a valid one.
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  return DaysFromCivil(y, m, d) - kDayCountEpoch;
}

std::optional<std::int64_t> ReadIsoTime(std::string_view text) {
  unsigned h, m, s;
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  if (!GetDigits(text, 0, 2, h) || !GetDigits(text, 3, 2, m) || !GetDigits(text, 6, 2, s)) return std::nullopt;
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  std::int64_t fraction = 0;
  if (text.size() > 8) {
    if (text[8] != '.' || text.size() == 9) return std::nullopt;
    // Milliseconds: three digits count, further ones round.
    double scale = 100;
    double f = 0;
    for (std::size_t i = 9; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      // The scale runs 100, 10, 1, 0.1 and on, so ".1236" adds up to 123.6 and rounds to 124.
      f += (text[i] - '0') * scale;
      scale /= 10;
    }
    fraction = std::llround(f);
    // ".9996" rounds to 1000; the cap keeps the time within its second, and 23:59:59 within its
    // day.
    if (fraction >= 1000) fraction = 999;
  }
  return ((h * 60 + m) * 60 + s) * 1000LL + fraction;
}

}  // namespace dravel
