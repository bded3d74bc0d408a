#include "platform/locale_text.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <ctime>

#include "platform/civil_date.h"

namespace dravel {
namespace {

// Days since 1899-12-30 -> broken-down time (UTC arithmetic, no time zone),
// to the second. A day outside the calendar reads as 1899-12-30: callers
// check first.
std::tm ToTm(double days) {
  if (!IsCalendarDays(days)) days = 0;
  const DayAndTime split = SplitDays(days, kSecondsPerDay);
  const std::int64_t unix_days = split.day + kDayCountEpoch;
  std::time_t t = static_cast<std::time_t>(unix_days * kSecondsPerDay + split.time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

std::string Strftime(const char* format, const std::tm& tm) {
  char buf[128];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  return buf;  // snprintf writes the LC_NUMERIC separator
}

std::string CurrencyToText(double value) {
  // All digits before the separator: up to 309 of them (1.8e308).
  const int length = std::snprintf(nullptr, 0, "%.4f", value);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.4f", value);
  const char* sep = localeconv()->decimal_point;
  size_t pos = text.find(sep ? sep : ".");
  if (pos != std::string::npos) {
    size_t end = text.find_last_not_of('0');
    if (end == pos) end = pos - 1;  // all decimals were zero: drop the separator too
    text.erase(end + 1);
  }
  return text;
}

std::string DateTimeToText(double days) {
  std::tm tm = ToTm(days);
  std::string text = Strftime(nl_langinfo(D_FMT), tm);
  if (tm.tm_hour || tm.tm_min || tm.tm_sec) {
    text += ' ';
    text += Strftime(nl_langinfo(T_FMT), tm);
  }
  return text;
}

std::string TodayShortDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Strftime(nl_langinfo(D_FMT), tm);
}

}  // namespace dravel
