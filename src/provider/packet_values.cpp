/*
 * Turns single field values into attribute text and back. On the way out AppendValue picks a route
 * by the kind of the field, not of the variant: TextOf or NumberOf draws out what the variant
 * holds, and numbers are parsed and range-checked before the buffer is touched, so that a refusal
 * leaves no half-written value. On the way in DecodeValue parses by the same kinds and gives
 * nullopt where the text does not fit, though a text field takes any input. Both directions share
 * the parsers and IntegerFits, so they agree on what an integer field may hold.
 */
#include "provider/packet_values.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/cp1251.h"

namespace dravel::packet {
namespace {

// ---- Base64 ----

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives 0..63, or -1 for any other byte. '=' is such a byte, so padding passes only where
// DecodeBase64 skips over it.
int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The length must be a multiple of 4, so line breaks and missing padding are refused; an empty
// text gives an empty array.
std::optional<ByteArray> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  ByteArray out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    // Padding counts only at the end of the last group. "TQ==" has pad 2: the digits 19 and 16 and
    // two zeros make 0x4D0000, of which only the top byte 0x4D is kept.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      int digit = k >= 4 - pad ? 0 : Base64Digit(text[i + k]);
      if (digit < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(digit);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

// ---- Numbers ----

bool ParseInt64(std::string_view text, std::int64_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end is compared too: "12 " and
  // "12.5" are refused, as are a leading blank or '+'.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseDouble(std::string_view text, double& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range still reads as a value of that sign (inf or a zero), as
  // strtod reads it; only a text that is no number fails.
  return (ec == std::errc() || ec == std::errc::result_out_of_range) && end == text.data() + text.size();
}

// Setting bit 0x20 folds the case of ASCII letters but also joins some other characters, such as
// '@' and '`'. Compare only with words made of letters, as DecodeValue does.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

bool IntegerFits(FieldKind kind, std::int64_t v) {
  switch (kind) {
    case FieldKind::kSmallInt: return v >= INT16_MIN && v <= INT16_MAX;
    case FieldKind::kWord: return v >= 0 && v <= UINT16_MAX;
    case FieldKind::kInteger:
    case FieldKind::kAutoInc: return v >= INT32_MIN && v <= INT32_MAX;
    // kLargeInt comes here: the whole 64-bit range is its own.
    default: return true;
  }
}

// The number a variant holds, if it holds one.
std::optional<double> NumberOf(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::kSmallInt: return v.small_int();
    case Variant::Kind::kInteger: return v.integer();
    case Variant::Kind::kByte: return v.byte();
    case Variant::Kind::kDouble: return v.dbl();
    case Variant::Kind::kCurrency: return v.currency();
    case Variant::Kind::kDate: return v.date();
    case Variant::Kind::kBoolean: return v.boolean() ? 1 : 0;
    default: return std::nullopt;
  }
}

// The text a variant holds, converted to Windows-1251, if it holds one.
std::optional<std::string> TextOf(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::kString: return v.string();
    case Variant::Kind::kWideString: return Utf16ToCp1251(v.wide_string());
    default: return std::nullopt;
  }
}

bool AppendAsText(PacketBuffer& out, const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::kString: AppendText(out, value.string()); return true;
    case Variant::Kind::kWideString: AppendText(out, Utf16ToCp1251(value.wide_string())); return true;
    case Variant::Kind::kSmallInt: AppendInteger(out, value.small_int()); return true;
    case Variant::Kind::kInteger: AppendInteger(out, value.integer()); return true;
    case Variant::Kind::kByte: AppendInteger(out, value.byte()); return true;
    case Variant::Kind::kDouble: AppendDouble(out, value.dbl()); return true;
    case Variant::Kind::kCurrency: AppendDouble(out, value.currency()); return true;
    case Variant::Kind::kBoolean: AppendBoolean(out, value.boolean()); return true;
    // A text field does not say which date form it wants, so the full datetime kind is asked for.
    case Variant::Kind::kDate: return AppendDays(out, FieldKind::kDateTime, value.date());
    case Variant::Kind::kBytes: {
      const ByteArray& b = value.bytes();
      // The bytes are taken as Windows-1251 text and escaped like any other, not written as
      // base64.
      AppendText(out, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
      return true;
    }
    default: return false;
  }
}

bool AppendAsInteger(PacketBuffer& out, FieldKind kind, const Variant& value) {
  std::int64_t v;
  if (auto text = TextOf(value)) {
    if (!ParseInt64(*text, v)) return false;
  } else if (auto number = NumberOf(value)) {
    // Only whole numbers within 64 bits. A double cannot hold 2^63 - 1: the
    // largest 64-bit integers all read as 2^63, which so stands for the
    // largest of them (as a packet's "9223372036854775807" reads).
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // A NaN fails the first comparison, an infinity one of the bounds. 2^63 passes but must not
    // reach the cast, which is undefined for it, hence the choice on the next line.
    if (!(std::trunc(*number) == *number && *number >= -kTwoTo63 && *number <= kTwoTo63)) return false;
    v = *number == kTwoTo63 ? INT64_MAX : static_cast<std::int64_t>(*number);
  } else {
    return false;
  }
  // The last check before anything is written: 40000 is refused for kSmallInt but fits kWord.
  if (!IntegerFits(kind, v)) return false;
  AppendInteger(out, v);
  return true;
}

}  // namespace

void AppendInteger(PacketBuffer& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char* p = out.Reserve(24);
  out.Commit(std::to_chars(p, p + 24, value).ptr);
}

void AppendDouble(PacketBuffer& out, double value) {
  // Without a precision, to_chars writes the shortest text that reads back
  // to the same bits.
  char* p = out.Reserve(32);
  // 32 bytes are enough: the longest shortest form has 24 characters, as in
  // -2.2250738585072014e-308.
  out.Commit(std::to_chars(p, p + 32, value).ptr);
}

void AppendBoolean(PacketBuffer& out, bool value) { out.Append(value ? "TRUE" : "FALSE"); }

void AppendBase64(PacketBuffer& out, std::span<const std::uint8_t> bytes) {
  // Each started group of 3 bytes takes 4 characters: 4 bytes need (4 + 2) / 3 * 4 = 8. The loop
  // and the tail below fill exactly this room.
  char* p = out.Reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t g = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    *p++ = kBase64[g >> 18];
    *p++ = kBase64[g >> 12 & 63];
    *p++ = kBase64[g >> 6 & 63];
    *p++ = kBase64[g & 63];
  }
  // One or two bytes are left over. A single 0x4D gives g = 0x4D0000, whose top digits 19 and 16
  // are "TQ", then "==" fills the group.
  if (std::size_t rest = bytes.size() - i) {
    std::uint32_t g = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    *p++ = kBase64[g >> 18];
    *p++ = kBase64[g >> 12 & 63];
    *p++ = rest == 2 ? kBase64[g >> 6 & 63] : '=';
    *p++ = '=';
  }
  out.Commit(p);
}

bool AppendValue(PacketBuffer& out, FieldKind kind, const Variant& value) {
  // Text, integer and date kinds are settled by these three tests, so the switch below needs only
  // the rest.
  if (IsTextKind(kind)) return AppendAsText(out, value);
  if (IsIntegerKind(kind)) return AppendAsInteger(out, kind, value);
  if (IsDateKind(kind)) {
    if (auto text = TextOf(value)) {
      auto days = ParseDays(*text);
      return days && AppendDays(out, kind, *days);
    }
    auto number = NumberOf(value);
    // NumberOf reads a boolean as 0 or 1, which here would pass for a day count, so booleans are
    // turned away by kind.
    return number && value.kind() != Variant::Kind::kBoolean && AppendDays(out, kind, *number);
  }
  switch (kind) {
    case FieldKind::kFloat:
    case FieldKind::kCurrency: {
      double v;
      if (auto text = TextOf(value)) {
        if (!ParseDouble(*text, v)) return false;
      } else if (auto number = NumberOf(value)) {
        v = *number;
      } else {
        return false;
      }
      AppendDouble(out, v);
      return true;
    }
    case FieldKind::kBoolean: {
      if (auto text = TextOf(value)) {
        // Takes the same spellings as a packet does, so "1" and "True" both come out as TRUE. The
        // accepted forms are ASCII, so Windows-1251 text can go in as UTF-8.
        auto decoded = DecodeValue(kind, *text);
        if (!decoded) return false;
        AppendBoolean(out, decoded->boolean());
        return true;
      }
      auto number = NumberOf(value);
      if (!number) return false;
      AppendBoolean(out, *number != 0);
      return true;
    }
    case FieldKind::kGraphic:
    case FieldKind::kBlob:
      if (value.kind() == Variant::Kind::kBytes) {
        AppendBase64(out, value.bytes());
        return true;
      }
      if (auto text = TextOf(value)) {
        // The blob gets the Windows-1251 bytes of the text, also when the variant held a wide
        // string.
        AppendBase64(out, std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
        return true;
      }
      return false;
    default: return false;
  }
}

std::optional<Variant> DecodeValue(FieldKind kind, std::string_view utf8) {
  switch (kind) {
    case FieldKind::kString:
    case FieldKind::kFixedChar:
    case FieldKind::kMemo:
    case FieldKind::kFmtMemo: return Variant::String(DecodeText(utf8));
    case FieldKind::kSmallInt:
    case FieldKind::kInteger:
    case FieldKind::kWord:
    case FieldKind::kAutoInc:
    case FieldKind::kLargeInt: {
      std::int64_t v;
      if (!ParseInt64(utf8, v) || !IntegerFits(kind, v)) return std::nullopt;
      if (kind == FieldKind::kSmallInt) return Variant::SmallInt(static_cast<std::int16_t>(v));
      // Only a kLargeInt can fail this test: IntegerFits has already kept the other kinds within
      // 32 bits, kWord's 65535 included.
      if (v >= INT32_MIN && v <= INT32_MAX) return Variant::Integer(static_cast<std::int32_t>(v));
      // Beyond 2^53 a double cannot hold every integer: 9007199254740993 becomes 9007199254740992.
      return Variant::Double(static_cast<double>(v));  // a Variant has no 64-bit integer
    }
    case FieldKind::kFloat:
    case FieldKind::kCurrency: {
      double v;
      if (!ParseDouble(utf8, v)) return std::nullopt;
      return kind == FieldKind::kFloat ? Variant::Double(v) : Variant::Currency(v);
    }
    case FieldKind::kBoolean:
      if (EqualsNoCase(utf8, "true") || utf8 == "1") return Variant::Boolean(true);
      if (EqualsNoCase(utf8, "false") || utf8 == "0") return Variant::Boolean(false);
      return std::nullopt;
    case FieldKind::kDate:
    case FieldKind::kTime:
    case FieldKind::kDateTime: {
      auto days = ParseDays(utf8);
      if (!days) return std::nullopt;
      return Variant::Date(*days);
    }
    case FieldKind::kGraphic:
    case FieldKind::kBlob: {
      auto bytes = DecodeBase64(utf8);
      if (!bytes) return std::nullopt;
      return Variant::Bytes(std::move(*bytes));
    }
  }
  // Reached for a field kind that no case names.
  return std::nullopt;
}

}  // namespace dravel::packet
