/*
 * Turns a variant into text by its kind, and names kinds for messages. Kinds without a text form
 * leave the switch by break and meet the one throw after it; the others return from inside.
 */
#include "platform/variant.h"

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/locale_text.h"

namespace dravel {

std::string Variant::ToText() const {
  switch (kind()) {
    case Kind::kEmpty: return {};
    case Kind::kSmallInt: return std::to_string(small_int());
    case Kind::kInteger: return std::to_string(integer());
    case Kind::kByte: return std::to_string(byte());
    case Kind::kDouble: return FloatToText(dbl());
    case Kind::kCurrency: return CurrencyToText(currency());
    case Kind::kDate:
      if (!IsCalendarDays(date())) break;  // a day outside the calendar has no text
      return DateTimeToText(date());
    case Kind::kBoolean: return boolean() ? "True" : "False";
    case Kind::kString: return string();
    // Only wide text needs converting; kString is already Windows-1251.
    case Kind::kWideString: return Utf16ToCp1251(wide_string());
    case Kind::kNull:
    case Kind::kArray:
    case Kind::kBytes: break;
  }
  throw VariantError("Invalid variant type conversion");
}

const char* KindName(Variant::Kind kind) {
  // Indexed by the kind's number, so the order must follow Variant::Kind: kDate is 7 and names[7]
  // is "date". A new kind needs its name at the same position.
  static const char* const names[] = {"empty",    "null",    "smallint", "integer", "byte",  "double", "currency",
                                      "date",     "boolean", "string",   "wstring", "array", "bytes"};
  return names[static_cast<int>(kind)];
}

}  // namespace dravel
