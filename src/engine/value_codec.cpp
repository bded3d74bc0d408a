#include "engine/value_codec.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/text_codec.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// A day count split into the day (relative to 1899-12-30) and the time of day.
struct DayAndTime {
  std::int64_t day;
  std::int64_t ms;
};

DayAndTime Split(double days) {
  double whole = std::trunc(days);
  std::int64_t day = static_cast<std::int64_t>(whole);
  std::int64_t ms = std::llround(std::fabs(days - whole) * kMsPerDay);
  if (ms >= kMsPerDay) {  // rounded up to midnight: the next day
    ms = 0;
    day += 1;
  }
  return {day, ms};
}

double Join(std::int64_t day, std::int64_t ms) {
  double fraction = static_cast<double>(ms) / kMsPerDay;
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

void AppendDate(std::string& out, std::int64_t day) {
  CivilDate c = CivilFromDays(day + kDayCountEpoch);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month, c.day);
  out += buf;
}

void AppendTime(std::string& out, std::int64_t ms) {
  char buf[32];
  unsigned h = static_cast<unsigned>(ms / 3600000), mi = static_cast<unsigned>(ms / 60000 % 60),
           s = static_cast<unsigned>(ms / 1000 % 60), milli = static_cast<unsigned>(ms % 1000);
  if (milli != 0) {
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", h, mi, s, milli);
  } else {
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, mi, s);
  }
  out += buf;
}

// Reads exactly `n` digits at `pos`.
bool Digits(std::string_view t, size_t pos, size_t n, int& value) {
  if (pos + n > t.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
  }
  return true;
}

// 'HH:MM:SS[.fff]' at the whole of `t`.
bool ParseTime(std::string_view t, std::int64_t& ms) {
  int h, m, s;
  if (!Digits(t, 0, 2, h) || t.size() < 8 || t[2] != ':' || !Digits(t, 3, 2, m) || t[5] != ':' ||
      !Digits(t, 6, 2, s) || h > 23 || m > 59 || s > 59) {
    return false;
  }
  std::int64_t fraction = 0;
  if (t.size() > 8) {
    if (t[8] != '.' || t.size() == 9) return false;
    // Milliseconds: three digits count, further ones round.
    double scale = 100;
    double f = 0;
    for (size_t i = 9; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      f += (t[i] - '0') * scale;
      scale /= 10;
    }
    fraction = std::llround(f);
    if (fraction >= 1000) fraction = 999;
  }
  ms = ((h * 60 + m) * 60 + s) * 1000LL + fraction;
  return true;
}

bool ParseDate(std::string_view t, std::int64_t& day) {
  int y, m, d;
  if (t.size() != 10 || !Digits(t, 0, 4, y) || t[4] != '-' || !Digits(t, 5, 2, m) || t[7] != '-' ||
      !Digits(t, 8, 2, d) || m < 1 || m > 12 || d < 1) {
    return false;
  }
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kMonthDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
  day = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kDayCountEpoch;
  return true;
}

Variant TextValue(sqlite3_stmt* stmt, int col) {
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  int size = sqlite3_column_bytes(stmt, col);
  std::string cp1251;
  Utf8ToCp1251Into(std::string_view(text, static_cast<size_t>(size)), cp1251);
  return Variant::String(std::move(cp1251));
}

Variant BlobValue(sqlite3_stmt* stmt, int col) {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, col));
  int size = sqlite3_column_bytes(stmt, col);
  return Variant::Bytes(ByteArray(data, data + size));
}

Variant DateColumnValue(sqlite3_stmt* stmt, int col, FieldKind kind) {
  double days;
  if (sqlite3_column_type(stmt, col) == SQLITE_TEXT) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    auto parsed = ParseDateText(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))));
    if (!parsed) return Variant::Null();
    days = *parsed;
  } else {
    days = sqlite3_column_double(stmt, col);  // a day count stored as a number
  }
  DayAndTime parts = Split(days);
  if (kind == FieldKind::kDate) return Variant::Date(static_cast<double>(parts.day));
  if (kind == FieldKind::kTime) return Variant::Date(Join(0, parts.ms));
  return Variant::Date(days);
}

int BindText(sqlite3_stmt* stmt, int index, const std::string& utf8) {
  return sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// An empty blob stays an empty blob (a null pointer would bind NULL).
int BindBlob(sqlite3_stmt* stmt, int index, const void* data, size_t size) {
  if (size == 0) return sqlite3_bind_zeroblob(stmt, index, 0);
  return sqlite3_bind_blob(stmt, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
}

int BindDays(sqlite3_stmt* stmt, int index, double days, std::optional<FieldKind> kind) {
  if (kind && !IsDateKind(*kind)) {
    if (IsTextKind(*kind)) return BindText(stmt, index, FormatDateTime(days));
    return sqlite3_bind_double(stmt, index, days);
  }
  std::string text;
  if (kind == FieldKind::kDate) {
    text = FormatDate(days);
  } else if (kind == FieldKind::kTime) {
    text = FormatTime(days);
  } else if (kind == FieldKind::kDateTime || Split(days).ms != 0) {
    text = FormatDateTime(days);
  } else {
    text = FormatDate(days);
  }
  return BindText(stmt, index, text);
}

int BindNumber(sqlite3_stmt* stmt, int index, double number, bool integral, std::optional<FieldKind> kind) {
  if (kind && IsDateKind(*kind)) return BindDays(stmt, index, number, kind);
  if (kind == FieldKind::kBoolean) return sqlite3_bind_int(stmt, index, number != 0 ? 1 : 0);
  if (integral) return sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(number));
  return sqlite3_bind_double(stmt, index, number);
}

}  // namespace

std::string FormatDate(double days) {
  std::string out;
  AppendDate(out, Split(days).day);
  return out;
}

std::string FormatTime(double days) {
  std::string out;
  AppendTime(out, Split(days).ms);
  return out;
}

std::string FormatDateTime(double days) {
  DayAndTime parts = Split(days);
  std::string out;
  AppendDate(out, parts.day);
  out += ' ';
  AppendTime(out, parts.ms);
  return out;
}

std::optional<double> ParseDateText(std::string_view text) {
  std::int64_t day = 0, ms = 0;
  if (text.size() == 10) {
    if (!ParseDate(text, day)) return std::nullopt;
    return static_cast<double>(day);
  }
  if (text.size() >= 8 && text[2] == ':') {
    if (!ParseTime(text, ms)) return std::nullopt;
    return Join(0, ms);
  }
  if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T')) return std::nullopt;
  if (!ParseDate(text.substr(0, 10), day) || !ParseTime(text.substr(11), ms)) return std::nullopt;
  return Join(day, ms);
}

bool IsTextKind(FieldKind kind) {
  return kind == FieldKind::kString || kind == FieldKind::kFixedChar || kind == FieldKind::kMemo ||
         kind == FieldKind::kFmtMemo;
}

bool IsDateKind(FieldKind kind) {
  return kind == FieldKind::kDate || kind == FieldKind::kTime || kind == FieldKind::kDateTime;
}

bool IsBlobKind(FieldKind kind) {
  return kind == FieldKind::kMemo || kind == FieldKind::kFmtMemo || kind == FieldKind::kGraphic ||
         kind == FieldKind::kBlob;
}

Variant ReadColumn(sqlite3_stmt* stmt, int col, FieldKind kind) {
  if (sqlite3_column_type(stmt, col) == SQLITE_NULL) return Variant::Null();
  switch (kind) {
    case FieldKind::kString:
    case FieldKind::kFixedChar:
    case FieldKind::kMemo:
    case FieldKind::kFmtMemo:
      return TextValue(stmt, col);
    case FieldKind::kSmallInt:
      return Variant::SmallInt(static_cast<std::int16_t>(sqlite3_column_int(stmt, col)));
    case FieldKind::kInteger:
    case FieldKind::kWord:
    case FieldKind::kAutoInc:
      return Variant::Integer(static_cast<std::int32_t>(sqlite3_column_int64(stmt, col)));
    case FieldKind::kLargeInt:
      return Variant::Double(static_cast<double>(sqlite3_column_int64(stmt, col)));
    case FieldKind::kFloat:
      return Variant::Double(sqlite3_column_double(stmt, col));
    case FieldKind::kCurrency:
      return Variant::Currency(sqlite3_column_double(stmt, col));
    case FieldKind::kBoolean:
      return Variant::Boolean(sqlite3_column_int64(stmt, col) != 0);
    case FieldKind::kDate:
    case FieldKind::kTime:
    case FieldKind::kDateTime:
      return DateColumnValue(stmt, col, kind);
    case FieldKind::kGraphic:
    case FieldKind::kBlob:
      return BlobValue(stmt, col);
  }
  return Variant::Null();
}

int BindValue(sqlite3_stmt* stmt, int index, const Variant& value, std::optional<FieldKind> kind) {
  switch (value.kind()) {
    case Variant::Kind::kEmpty:
    case Variant::Kind::kNull:
      return sqlite3_bind_null(stmt, index);
    case Variant::Kind::kSmallInt:
      return BindNumber(stmt, index, value.small_int(), true, kind);
    case Variant::Kind::kInteger:
      return BindNumber(stmt, index, value.integer(), true, kind);
    case Variant::Kind::kByte:
      return BindNumber(stmt, index, value.byte(), true, kind);
    case Variant::Kind::kDouble:
      return BindNumber(stmt, index, value.dbl(), false, kind);
    case Variant::Kind::kCurrency:
      return BindNumber(stmt, index, value.currency(), false, kind);
    case Variant::Kind::kDate:
      return BindDays(stmt, index, value.date(), kind);
    case Variant::Kind::kBoolean:
      return sqlite3_bind_int(stmt, index, value.boolean() ? 1 : 0);
    case Variant::Kind::kString:
    case Variant::Kind::kWideString: {
      std::string cp1251 = value.kind() == Variant::Kind::kString ? value.string() : value.ToText();
      if (kind == FieldKind::kGraphic || kind == FieldKind::kBlob) {
        return BindBlob(stmt, index, cp1251.data(), cp1251.size());
      }
      return BindText(stmt, index, Cp1251ToUtf8(cp1251));
    }
    case Variant::Kind::kBytes: {
      const ByteArray& bytes = value.bytes();
      if (kind && IsTextKind(*kind)) {  // a memo sent as bytes: its text
        return BindText(stmt, index,
                        Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      }
      return BindBlob(stmt, index, bytes.data(), bytes.size());
    }
    case Variant::Kind::kArray:
      break;
  }
  throw VariantError("Invalid variant type conversion");
}

}  // namespace dravel
