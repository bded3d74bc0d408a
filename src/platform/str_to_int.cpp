/*
 * Converts decimal text to a 32-bit integer digit by digit, and trims request text. The conversion
 * does no trimming itself, so " 5" throws unless the caller trims first.
 */
#include "platform/str_to_int.h"

#include <string>

#include "platform/errors.h"

namespace dravel {

std::int32_t StrToInt(std::string_view text) {
  const auto fail = [&]() -> std::int32_t {
    throw ConvertError(FormatMessage("'%s' is not a valid integer value", text));
  };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Reached by "" and by a sign alone.
  if (i == text.size()) return fail();
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    // Checked at every digit, so the 64-bit value cannot overflow however long the text.
    // 2147483648 itself passes, because with a minus it is INT32_MIN; without one the range check
    // below refuses it.
    if (value > 2147483648LL) return fail();
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return fail();
  return static_cast<std::int32_t>(value);
}

std::string_view TrimBlanksAndControls(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

}  // namespace dravel
