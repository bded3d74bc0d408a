// Numbers and dates written as the user's locale writes them. The process
// calls setlocale(LC_ALL, "") at start; LC_NUMERIC gives the decimal
// separator, LC_TIME the short date format (nl_langinfo(D_FMT)).
#pragma once

#include <string>

#include "platform/day_count.h"

namespace dravel {

// Up to 15 significant digits, no exponent for ordinary magnitudes ("5", "2.5").
std::string FloatToText(double value);
// At most four decimals, trailing zeros dropped ("12.5").
std::string CurrencyToText(double value);
// The short date, followed by the time of day when it is not midnight.
// REQUIRES: IsCalendarDays(days).
std::string DateTimeToText(double days);
// Today's local date in the short date format, as the log writes it.
std::string TodayShortDate();

}  // namespace dravel
