// Numbers and dates written as the user's locale writes them. The process
// calls setlocale(LC_ALL, "") at start; LC_NUMERIC gives the decimal
// separator, LC_TIME the short date format (nl_langinfo(D_FMT)).
#pragma once

#include <string>

namespace dravel {

// Up to 15 significant digits, no exponent for ordinary magnitudes ("5", "2.5").
std::string FloatToText(double value);
// At most four decimals, trailing zeros dropped ("12.5").
std::string CurrencyToText(double value);
// True for a day count (days since 1899-12-30, the fraction's size the time
// of day) within the years 1 to 9999: the days the two below can write.
bool IsCalendarDays(double days);
// The short date, followed by the time of day when it is not midnight.
// REQUIRES: IsCalendarDays(days).
std::string DateTimeToText(double days);
// Today's local date in the short date format, as the log writes it.
std::string TodayShortDate();
// The short date of a day count (days since 1899-12-30).
// REQUIRES: IsCalendarDays(days).
std::string ShortDate(double days);

}  // namespace dravel
