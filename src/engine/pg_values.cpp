/*
 * Translates between PostgreSQL's text form of values and the engine's Variants. On the way in, a
 * column's type number and modifier give a field kind, and that kind then picks the reader for
 * each text while the type number tells how the text is spelled. On the way out, a Variant becomes
 * UTF-8 text or raw bytes, shaped by the kind of the target column where one is known. The
 * functions keep no state between calls.
 */
#include "engine/pg_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/text_codec.h"
#include "engine/value_codec.h"
#include "platform/cp1251.h"
#include "platform/day_count.h"
#include "platform/errors.h"

namespace dravel {
namespace {

// Type numbers of PostgreSQL's built-in types (pg_type.oid), fixed for good.
enum : PgOid {
  kBool = 16,
  kBytea = 17,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kFloat4 = 700,
  kFloat8 = 701,
  kMoney = 790,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kNumeric = 1700,
};

// A length modifier holds the width plus the size of a length word.
constexpr int kLengthWord = 4;

// The quick parse counts only if it consumes the whole text. Otherwise strtod reads what it can,
// so an empty text gives 0 and "1e400" gives infinity.
double ToDouble(std::string_view text) {
  double v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error == std::errc() && end == text.data() + text.size()) return v;
  std::string copy(text);  // what from_chars leaves, as strtod reads it
  return std::strtod(copy.c_str(), nullptr);
}

std::int64_t ToInteger(std::string_view text) {
  std::int64_t v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size()) return static_cast<std::int64_t>(ToDouble(text));
  return v;
}

// money as PostgreSQL writes it in the C locale: "$1,234.57", "-$0.01".
double MoneyValue(std::string_view text) {
  // Dropping the dollar sign and the commas leaves a plain number: "-$1,234.57" becomes
  // "-1234.57".
  std::string digits;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') digits += c;
  }
  return ToDouble(digits);
}

// Reads bytea's hex form: "\x4a4B" gives the two bytes 0x4A and 0x4B. A text without the "\x"
// prefix gives no bytes.
ByteArray HexBytes(std::string_view text) {
  ByteArray bytes;
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x') return bytes;
  bytes.reserve((text.size() - 2) / 2);
  // Setting bit 0x20 turns A-F into a-f, so both letter cases give 10 to 15.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 2; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
  }
  return bytes;
}

std::string TextOf(std::string_view utf8) {
  std::string cp1251;
  Utf8ToCp1251Into(utf8, cp1251);
  return cp1251;
}

Variant PgDateValue(std::string_view text, FieldKind kind) {
  // Cuts off a zone offset without shifting the time: "2024-05-01 10:20:30+03" keeps 10:20:30. The
  // search starts at position 19, just past the seconds, so the dashes inside the date are not
  // taken for a sign; a text of 10 characters or fewer is kept whole.
  auto days = ParseDateText(text.substr(0, text.find_first_of("+-", text.size() > 10 ? 19 : text.size())));
  if (!days) return Variant::Null();  // infinity, a date before Christ, ...
  DayAndTime parts = SplitDays(*days);
  if (kind == FieldKind::kDate) return Variant::Date(static_cast<double>(parts.day));
  // Day 0 with the time of day is how a bare time is held.
  if (kind == FieldKind::kTime) return Variant::Date(JoinDays(0, parts.time));
  return Variant::Date(*days);
}

std::string NumberText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  // 17 significant digits are enough for a double to read back as the same value.
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// Without a date kind the value decides: 2.5 is written with its time, 2.0 as a date alone.
std::string DaysText(double days, std::optional<FieldKind> kind) {
  if (kind == FieldKind::kDate) return FormatDate(days);
  if (kind == FieldKind::kTime) return FormatTime(days);
  if (kind == FieldKind::kDateTime || SplitDays(days).time != 0) return FormatDateTime(days);
  return FormatDate(days);
}

}  // namespace

ColumnType KindOfPgType(PgOid oid, int typmod, bool from_table) {
  switch (oid) {
    // varchar(40) arrives with modifier 44 and gives 40; a column without a width has modifier -1
    // and gives 255.
    case kVarchar: return {FieldKind::kString, typmod > kLengthWord ? typmod - kLengthWord : 255};
    case kBpchar: return {FieldKind::kFixedChar, typmod > kLengthWord ? typmod - kLengthWord : 1};
    case kText: return from_table ? ColumnType{FieldKind::kMemo, 0} : ColumnType{FieldKind::kString, 255};
    case kInt2: return {FieldKind::kSmallInt, 0};
    case kInt4: return {FieldKind::kInteger, 0};
    case kInt8: return {FieldKind::kLargeInt, 0};
    case kNumeric:
    case kFloat4:
    case kFloat8: return {FieldKind::kFloat, 0};
    case kMoney: return {FieldKind::kCurrency, 0};
    case kDate: return {FieldKind::kDate, 0};
    case kTime: return {FieldKind::kTime, 0};
    case kTimestamp:
    case kTimestampTz: return {FieldKind::kDateTime, 0};
    case kBool: return {FieldKind::kBoolean, 0};
    case kBytea: return {FieldKind::kBlob, 0};
    default: return {FieldKind::kString, 255};
  }
}

bool IsPgBinaryType(PgOid oid) { return oid == kBytea; }

// `kind` may differ from the column's own type when a declared field is bound to it, so several
// cases below look at `oid` as well.
Variant ReadPgValue(std::optional<std::string_view> text, PgOid oid, FieldKind kind) {
  if (!text) return Variant::Null();
  std::string_view t = *text;
  switch (kind) {
    case FieldKind::kString:
    case FieldKind::kFixedChar:
    case FieldKind::kMemo:
    case FieldKind::kFmtMemo:
      // The bytes become the string as they are; converting them from UTF-8 would alter them.
      if (oid == kBytea) {
        ByteArray bytes = HexBytes(t);
        return Variant::String(std::string(bytes.begin(), bytes.end()));
      }
      return Variant::String(TextOf(t));
    case FieldKind::kSmallInt: return Variant::SmallInt(static_cast<std::int16_t>(ToInteger(t)));
    case FieldKind::kInteger:
    case FieldKind::kWord:
    case FieldKind::kAutoInc: return Variant::Integer(static_cast<std::int32_t>(ToInteger(t)));
    // A LargeInt is carried as a double, which is exact for whole numbers up to 2^53.
    case FieldKind::kLargeInt: return Variant::Double(static_cast<double>(ToInteger(t)));
    case FieldKind::kFloat: return Variant::Double(oid == kMoney ? MoneyValue(t) : ToDouble(t));
    case FieldKind::kCurrency: return Variant::Currency(oid == kMoney ? MoneyValue(t) : ToDouble(t));
    case FieldKind::kBoolean:
      // In text format a boolean is "t" or "f"; a column of another type counts as true when its
      // number is not 0.
      if (oid == kBool) return Variant::Boolean(t == "t");
      return Variant::Boolean(ToDouble(t) != 0);
    case FieldKind::kDate:
    case FieldKind::kTime:
    case FieldKind::kDateTime: return PgDateValue(t, kind);
    case FieldKind::kGraphic:
    case FieldKind::kBlob: {
      if (oid == kBytea) return Variant::Bytes(HexBytes(t));
      // Text behind a blob field is delivered as its Windows-1251 bytes, one per character.
      std::string cp1251 = TextOf(t);
      return Variant::Bytes(ByteArray(cp1251.begin(), cp1251.end()));
    }
  }
  return Variant::Null();
}

Variant ReadPgBoundValue(std::optional<std::string_view> text, PgOid oid, const FieldDef& field, ValueRead read) {
  // NULL takes the ordinary path too, since the range check needs a number.
  if (!text || read != ValueRead::kIntegerInRange) return ReadPgValue(text, oid, field.kind);
  // The check sees the full 64-bit number. Narrowing first would hide an overflow: 70000 cast to
  // 16 bits is 4464, which looks valid.
  return IntegerInFieldRange(ToInteger(*text), field);
}

// The caller must heed `binary` on return: it is cleared on entry and set only where raw bytes are
// returned.
std::optional<std::string> PgParamText(const Variant& value, std::optional<FieldKind> kind, bool& binary) {
  binary = false;
  bool to_blob = kind == FieldKind::kGraphic || kind == FieldKind::kBlob;
  switch (value.kind()) {
    case Variant::Kind::kEmpty:
    case Variant::Kind::kNull: return std::nullopt;
    case Variant::Kind::kSmallInt: return std::to_string(value.small_int());
    case Variant::Kind::kInteger: return std::to_string(value.integer());
    case Variant::Kind::kByte: return std::to_string(value.byte());
    case Variant::Kind::kDouble:
    case Variant::Kind::kCurrency: {
      double v = value.kind() == Variant::Kind::kDouble ? value.dbl() : value.currency();
      // A plain number bound to a date column counts as days, so it is written as a date or time
      // and not as digits.
      if (kind && IsDateKind(*kind)) return DaysText(v, kind);
      return NumberText(v);
    }
    case Variant::Kind::kDate: return DaysText(value.date(), kind);
    case Variant::Kind::kBoolean: return std::string(value.boolean() ? "true" : "false");
    case Variant::Kind::kString:
    case Variant::Kind::kWideString: {
      std::string cp1251 = value.kind() == Variant::Kind::kString ? value.string() : value.ToText();
      // Text bound for a blob goes out as Windows-1251 bytes, the same form in which ReadPgValue
      // delivers text to a blob field.
      if (to_blob) {
        binary = true;
        return cp1251;
      }
      return Cp1251ToUtf8(cp1251);
    }
    case Variant::Kind::kBytes: {
      const ByteArray& bytes = value.bytes();
      binary = true;
      return std::string(bytes.begin(), bytes.end());
    }
    // An array has no parameter form and ends in the throw below.
    case Variant::Kind::kArray: break;
  }
  throw VariantError("Invalid variant type conversion");
}

}  // namespace dravel
