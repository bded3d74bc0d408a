/*
 * Builds a log line in memory and writes it to stderr. A LogLine starts with its UTC timestamp,
 * and Add appends key=value pairs in the order of the calls. Values pass through LogValue, which
 * quotes and escapes what could break the line or blur the pairs, while keys are written as given.
 * WriteLogLine then sends the finished text.
 */
#include "platform/log_line.h"

#include <cstdio>
#include <ctime>

namespace dravel {
namespace {

// Bytes that may stand without quotes. A space or "=" would blur where a pair ends, and a byte of
// 0x80 or above also forces quotes.
bool IsBare(unsigned char c) { return c > ' ' && c < 0x7f && c != '"' && c != '=' && c != '\\'; }

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  // Highest digit first: 0x1b with two digits shifts by 4, then 0, and gives "1b".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

// The length of the valid UTF-8 sequence at the start of `text` and its code
// point, or 0 when it does not start with one (overlong forms and surrogates
// included).
std::size_t Utf8Sequence(std::string_view text, char32_t& code_point) {
  // REQUIRES: text is not empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  // 0xc0 and 0xc1 could only begin overlong forms, and a lead above 0xf4 only code points past
  // U+10FFFF.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, minimum = 0x80, code_point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, minimum = 0x800, code_point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, minimum = 0x10000, code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    code_point = (code_point << 6) | (next & 0x3f);
  }
  // The minimum catches overlong forms: e0 80 af decodes to 0x2f, below the 0x800 that three bytes
  // must reach.
  if (code_point < minimum || code_point > 0x10ffff || (code_point >= 0xd800 && code_point <= 0xdfff)) return 0;
  return length;
}

}  // namespace

std::string LogTimestamp(std::chrono::system_clock::time_point when) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(since_epoch.count() / 1000);
  const int millis = static_cast<int>(since_epoch.count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

std::string LogValue(std::string_view value) {
  // An empty value is written as "" in quotes, so that the key does not seem to lack one.
  bool bare = !value.empty();
  for (char c : value) bare = bare && IsBare(static_cast<unsigned char>(c));
  if (bare) return std::string(value);

  std::string out = "\"";
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < ' ' || c == 0x7f) {
            AppendHex(out, "\\x", c, 2);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    char32_t code_point = 0;
    const std::size_t length = Utf8Sequence(value.substr(i), code_point);
    if (length == 0) {
      // Escapes this byte alone; the next one may start a valid sequence. A lone 0xc0 becomes
      // \xc0.
      AppendHex(out, "\\x", c, 2);
      // Moves on by one byte, not by the length the lead byte promised.
      ++i;
    } else if (code_point < 0xa0 || code_point == 0x2028 || code_point == 0x2029) {
      AppendHex(out, "\\u", static_cast<unsigned>(code_point), 4);
      i += length;
    } else {
      out.append(value.substr(i, length));
      i += length;
    }
  }
  out += '"';
  return out;
}

LogLine::LogLine(std::chrono::system_clock::time_point when) : text_(LogTimestamp(when)) {}

LogLine& LogLine::Add(std::string_view key, std::string_view value) {
  text_ += ' ';
  text_ += key;
  text_ += '=';
  text_ += LogValue(value);
  return *this;
}

void WriteLogLine(const LogLine& line) {
  // The newline joins the text first, so that the single write carries it too.
  const std::string whole = line.text() + '\n';
  // One call: stdio locks the stream for it, so the line comes out whole.
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace dravel
