// One line of the server's log on standard error: a UTC timestamp, then
// key=value pairs, e.g.
//
//   2026-12-16T11:22:33.456Z event=call outcome=failed provider=Provider99 error="Provider not exported: Provider99"
//
// A value is written as it is when it is made of printable ASCII only, none
// of them a space, '"', '=' or '\'; otherwise it is quoted, and inside the
// quotes '"' and '\' are escaped by a '\', line feed, carriage return and tab
// become \n, \r, \t, every other control character \xHH (C0 and DEL) or
// \u00HH (C1), the line and paragraph separators \u2028 and \u2029, and a
// byte that is not part of valid UTF-8 \xHH. Other UTF-8 text stays as it is.
// So nothing a value holds can end the line, start another or fake a pair.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace dravel {

class LogLine {
 public:
  explicit LogLine(std::chrono::system_clock::time_point when);

  // Appends " key=value". `key` is the program's own (letters, digits, '_');
  // `value` is UTF-8 text of any origin.
  LogLine& Add(std::string_view key, std::string_view value);

  // The line, without its line feed.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// "2026-12-16T11:22:33.456Z": UTC, milliseconds.
std::string LogTimestamp(std::chrono::system_clock::time_point when);

// A value as a line shows it (see the top of this file).
std::string LogValue(std::string_view value);

// Writes the line and a line feed to standard error in one piece, so that
// lines written from several threads at once never mix.
void WriteLogLine(const LogLine& line);

}  // namespace dravel
