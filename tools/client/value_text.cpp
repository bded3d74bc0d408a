/*
 * Renders a Variant as UTF-8 text by switching on its kind. Narrow strings are converted from
 * their code page and wide ones by Utf16ToUtf8, floating-point kinds share DoubleText, and arrays
 * call ValueText again for each element, so nested values follow the same rules at any depth.
 */
#include "client/value_text.h"

#include <cstdio>

#include "platform/cp1251.h"

namespace dravel::client {

namespace {

// The caller must not pass a surrogate; Utf16ToUtf8 sees to that. Each range takes one more byte:
// 0x424 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x24 = 0xA4.
void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string DoubleText(double value) {
  char buffer[64];
  // 15 significant digits print 0.1 as "0.1", where 17 would show 0.10000000000000001.
  std::snprintf(buffer, sizeof(buffer), "%.15g", value);
  return buffer;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the low half is then skipped so it
      // isn't read again as a lone one.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    AppendUtf8(code, out);
  }
  return out;
}

std::string ValueText(const Variant& value) {
  using Kind = Variant::Kind;
  switch (value.kind()) {
    case Kind::kEmpty: return "";
    case Kind::kNull: return "(null)";
    case Kind::kSmallInt: return std::to_string(value.small_int());
    case Kind::kInteger: return std::to_string(value.integer());
    case Kind::kByte: return std::to_string(value.byte());
    case Kind::kDouble: return DoubleText(value.dbl());
    case Kind::kCurrency: return DoubleText(value.currency());
    // A date prints as its underlying number, not as a calendar date.
    case Kind::kDate: return DoubleText(value.date());
    case Kind::kBoolean: return value.boolean() ? "True" : "False";
    case Kind::kString: return Cp1251ToUtf8(value.string());
    case Kind::kWideString: return Utf16ToUtf8(value.wide_string());
    case Kind::kBytes: return std::string("<").append(std::to_string(value.bytes().size())).append(" bytes>");
    case Kind::kArray: {
      std::string text = "[";
      for (std::size_t i = 0; i < value.array().size(); ++i) {
        if (i > 0) text += ", ";
        text += ValueText(value.array()[i]);
      }
      return text + "]";
    }
  }
  return "";
}

}  // namespace dravel::client
