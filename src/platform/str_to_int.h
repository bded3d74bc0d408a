// The standard decimal conversion of a text to a 32-bit integer: an optional
// sign, then one or more digits, nothing else (no blanks). Anything else, or a
// value outside the 32-bit range, throws ConvertError
// "'%s' is not a valid integer value" quoting the text.
#pragma once

#include <cstdint>
#include <string_view>

namespace dravel {

std::int32_t StrToInt(std::string_view text);

// Trims as the request texts are trimmed: drops blanks and control characters
// (codes up to 32) at both ends.
std::string_view TrimBlanksAndControls(std::string_view text);

}  // namespace dravel
