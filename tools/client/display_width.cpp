/*
 * Measures and cuts UTF-8 text by terminal columns. Both public functions step through the text
 * with DecodeAt, which gives a code point and the number of bytes to advance, and CharWidth turns
 * the code point into 0, 1 or 2 columns. Since they share these helpers, a text cut to a width
 * also measures within it. No state is kept between calls.
 */
#include "client/display_width.h"

namespace dravel::client {

namespace {

// Three bytes in UTF-8 but one column, which is why TruncateToWidth sets aside exactly one.
constexpr std::string_view kEllipsis = "\u2026";

// One character of `text` from `pos`: its code point and byte length. An
// invalid or cut sequence is one byte, code point U+FFFD.
struct Decoded {
  char32_t code;
  std::size_t length;
};

// `pos` must be inside the text. For the bytes D0 96 the lead gives 0x10, and shifting by six bits
// and adding 0x16 gives U+0416. The length is at least 1, so the callers' loops always advance.
Decoded DecodeAt(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  // Has to come before the loop, which would otherwise read past the end of a cut sequence.
  if (pos + length > text.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (byte(pos + i) & 0x3F);
  }
  return {code, length};
}

bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) ||
         c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF;
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::size_t CharWidth(char32_t c) {
  if (IsCombining(c)) return 0;
  return IsWide(c) ? 2 : 1;
}

}  // namespace

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Decoded d = DecodeAt(utf8, pos);
    width += CharWidth(d.code);
    pos += d.length;
  }
  return width;
}

std::string TruncateToWidth(std::string_view utf8, std::size_t width) {
  if (DisplayWidth(utf8) <= width) return std::string(utf8);
  // Without this return, width - 1 below would wrap round to a huge number and nothing would be
  // cut.
  if (width == 0) return "";
  // Keep what fits in width - 1 columns, then the ellipsis.
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < utf8.size()) {
    const Decoded d = DecodeAt(utf8, end);
    const std::size_t w = CharWidth(d.code);
    // "abcdef" at width 4 keeps "abc" plus the ellipsis. With three characters of two columns
    // each, only the first fits in the 3 columns left, so the result is 3 columns wide and not 4.
    if (used + w > width - 1) break;
    used += w;
    end += d.length;
  }
  return std::string(utf8.substr(0, end)) + std::string(kEllipsis);
}

}  // namespace dravel::client
