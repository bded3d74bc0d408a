// Dates in packets: days since 1899-12-30 <-> "YYYY-MM-DD", "HH:MM:SS[.mmm]"
// and "YYYY-MM-DDTHH:MM:SS[.mmm]".
#include <cmath>
#include <cstdint>

#include "platform/civil_date.h"
#include "provider/packet_values.h"

namespace dravel::packet {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// 0001-01-01 and 10000-01-01 in days since 1899-12-30.
constexpr double kFirstDay = -693593;
constexpr double kEndDay = 2958466;

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

char* PutDigits(char* p, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

char* PutDate(char* p, std::int64_t day) {
  CivilDate c = CivilFromDays(day + kDayCountEpoch);
  p = PutDigits(p, static_cast<unsigned>(c.year), 4);
  *p++ = '-';
  p = PutDigits(p, c.month, 2);
  *p++ = '-';
  return PutDigits(p, c.day, 2);
}

char* PutTime(char* p, std::int64_t ms_of_day) {
  unsigned ms = static_cast<unsigned>(ms_of_day);
  p = PutDigits(p, ms / 3'600'000, 2);
  *p++ = ':';
  p = PutDigits(p, ms / 60'000 % 60, 2);
  *p++ = ':';
  p = PutDigits(p, ms / 1000 % 60, 2);
  if (ms % 1000) {
    *p++ = '.';
    p = PutDigits(p, ms % 1000, 3);
  }
  return p;
}

// Reads exactly `width` digits.
bool GetDigits(std::string_view text, std::size_t pos, int width, unsigned& value) {
  if (pos + width > text.size()) return false;
  value = 0;
  for (int i = 0; i < width; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// "YYYY-MM-DD" -> days since 1899-12-30.
bool ParseDatePart(std::string_view text, std::int64_t& day) {
  unsigned y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!GetDigits(text, 0, 4, y) || !GetDigits(text, 5, 2, m) || !GetDigits(text, 8, 2, d)) return false;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  day = DaysFromCivil(y, m, d) - kDayCountEpoch;
  return true;
}

// "HH:MM:SS" or "HH:MM:SS.mmm" -> milliseconds of the day.
bool ParseTimePart(std::string_view text, std::int64_t& ms_of_day) {
  unsigned h, mi, s, ms = 0;
  if (text.size() != 8 && text.size() != 12) return false;
  if (text[2] != ':' || text[5] != ':') return false;
  if (!GetDigits(text, 0, 2, h) || !GetDigits(text, 3, 2, mi) || !GetDigits(text, 6, 2, s)) return false;
  if (text.size() == 12 && (text[8] != '.' || !GetDigits(text, 9, 3, ms))) return false;
  if (h > 23 || mi > 59 || s > 59) return false;
  ms_of_day = ((h * 60 + mi) * 60 + s) * 1000LL + ms;
  return true;
}

}  // namespace

bool AppendDays(PacketBuffer& out, FieldKind kind, double days) {
  // The day is the whole part and the time of day the fraction's size, also
  // before 1899-12-30 (-1.25 is 1899-12-29 06:00), as the engine counts.
  if (!(days > kFirstDay - 1 && days < kEndDay)) return false;  // NaN fails too
  double whole = std::trunc(days);
  auto day = static_cast<std::int64_t>(whole);
  std::int64_t ms = std::llround(std::fabs(days - whole) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) {  // rounded up to midnight: the next day
    ms = 0;
    day += 1;
  }
  if (day < kFirstDay || day >= kEndDay) return false;
  char* p = out.Reserve(32);
  bool date = kind != FieldKind::kTime || day != 0;
  bool time = kind != FieldKind::kDate || ms != 0;
  if (date) p = PutDate(p, day);
  if (date && time) *p++ = 'T';
  if (time) p = PutTime(p, ms);
  out.Commit(p);
  return true;
}

std::optional<double> ParseDays(std::string_view text) {
  std::int64_t day = 0, ms = 0;
  if (text.size() == 10) {
    if (!ParseDatePart(text, day)) return std::nullopt;
  } else if (text.size() == 8 || text.size() == 12) {
    if (!ParseTimePart(text, ms)) return std::nullopt;
  } else if (text.size() > 11 && text[10] == 'T') {
    if (!ParseDatePart(text.substr(0, 10), day) || !ParseTimePart(text.substr(11), ms)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

}  // namespace dravel::packet
