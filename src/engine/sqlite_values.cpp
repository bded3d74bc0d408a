/*
 * Moves values between SQLite statements and Variants, with text as Windows-1251 in the program
 * and UTF-8 in the database. ReadColumn goes by the field kind and converts what is stored;
 * BindValue goes by the variant's own kind first and lets the column kind adjust the form. Dates
 * and numbers meet in BindDays and BindNumber, so a number headed for a date column is written as
 * date text. The bind functions return SQLite's code for the caller to check.
 */
#include "engine/sqlite_values.h"

#include <sqlite3.h>

#include <cstdint>

#include "engine/text_codec.h"
#include "engine/value_codec.h"
#include "platform/cp1251.h"
#include "platform/day_count.h"
#include "platform/errors.h"

namespace dravel {
namespace {

Variant TextValue(sqlite3_stmt* stmt, int col) {
  // The text must be fetched before its size: the fetch may convert the value to UTF-8, and the
  // byte count is that of the converted form.
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  int size = sqlite3_column_bytes(stmt, col);
  std::string cp1251;
  Utf8ToCp1251Into(std::string_view(text, static_cast<size_t>(size)), cp1251);
  return Variant::String(std::move(cp1251));
}

Variant BlobValue(sqlite3_stmt* stmt, int col) {
  // An empty blob gives a null pointer and size 0, which makes an empty array, not a null.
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
  // A stored 2.75 gives 2 for kDate, 0.75 on day 0 for kTime, and 2.75 whole for kDateTime.
  DayAndTime parts = SplitDays(days);
  if (kind == FieldKind::kDate) return Variant::Date(static_cast<double>(parts.day));
  if (kind == FieldKind::kTime) return Variant::Date(JoinDays(0, parts.time));
  return Variant::Date(days);
}

int BindText(sqlite3_stmt* stmt, int index, const std::string& utf8) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once; callers pass temporaries that are gone
  // before the statement runs.
  return sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// An empty blob stays an empty blob (a null pointer would bind NULL).
int BindBlob(sqlite3_stmt* stmt, int index, const void* data, size_t size) {
  if (size == 0) return sqlite3_bind_zeroblob(stmt, index, 0);
  return sqlite3_bind_blob(stmt, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
}

int BindDays(sqlite3_stmt* stmt, int index, double days, std::optional<FieldKind> kind) {
  // A date headed for a column that is not a date: text columns get the full date and time, others
  // the bare day count.
  if (kind && !IsDateKind(*kind)) {
    if (IsTextKind(*kind)) return BindText(stmt, index, FormatDateTime(days));
    return sqlite3_bind_double(stmt, index, days);
  }
  // With no kind given, the time part decides: 2.0 is written as a date alone, 2.5 with its time.
  std::string text;
  if (kind == FieldKind::kDate) {
    text = FormatDate(days);
  } else if (kind == FieldKind::kTime) {
    text = FormatTime(days);
  } else if (kind == FieldKind::kDateTime || SplitDays(days).time != 0) {
    text = FormatDateTime(days);
  } else {
    text = FormatDate(days);
  }
  return BindText(stmt, index, text);
}

int BindNumber(sqlite3_stmt* stmt, int index, double number, bool integral, std::optional<FieldKind> kind) {
  if (kind && IsDateKind(*kind)) return BindDays(stmt, index, number, kind);
  if (kind == FieldKind::kBoolean) return sqlite3_bind_int(stmt, index, number != 0 ? 1 : 0);
  // Integers arrive as double, which holds the 32-bit and smaller ones exactly, so the cast back
  // loses nothing.
  if (integral) return sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(number));
  return sqlite3_bind_double(stmt, index, number);
}

}  // namespace

Variant ReadColumn(sqlite3_stmt* stmt, int col, FieldKind kind) {
  // Checked first because SQLite's typed getters turn NULL into 0 or an empty value, which would
  // look like real data.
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
      // Delivered as a double, exact for whole numbers up to 2^53.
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
      // Both string kinds become Windows-1251 first; a blob column then stores those bytes as they
      // are, other columns the UTF-8 text.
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
      // Leaves the switch for the throw below; the other cases return.
      break;
  }
  throw VariantError("Invalid variant type conversion");
}

}  // namespace dravel
