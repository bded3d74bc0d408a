/*
 * Checks the parts of a key=value log line: how a value is shown, how a line is put together, and
 * how level names are read. LogLine runs its values through the same quoting that LogValue is
 * tested for, so a value can neither break the line nor pass for another pair.
 */
#include "platform/log_line.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/log_level.h"

namespace dravel {
namespace {

TEST(LogValue, BareQuotedAndEscaped) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"Provider1", "Provider1"},
      {"127.0.0.1:40312", "127.0.0.1:40312"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a=b", "\"a=b\""},                                   // no pair inside a value
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\DB", "\"C:\\\\DB\""},
      {"a\nb", "\"a\\nb\""},
      {"a\r\nb", "\"a\\r\\nb\""},
      {"a\tb", "\"a\\tb\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"\x1b[31m", "\"\\x1b[31m\""},                        // terminal escapes
      {"\x7f", "\"\\x7f\""},
      {"Провайдер", "\"Провайдер\""},                       // UTF-8 stays readable
      {"\xc2\x85", "\"\\u0085\""},                          // C1 next line
      {"a\xe2\x80\xa8" "b", "\"a\\u2028b\""},               // line separator
      {"\xff", "\"\\xff\""},                                // not UTF-8
      {"\xd0", "\"\\xd0\""},                                // cut-off sequence
      {"\xc0\x8a", "\"\\xc0\\x8a\""},                       // overlong line feed
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},              // surrogate
      {"x\" forged=1", "\"x\\\" forged=1\""},
  };
  for (const Case& c : cases) EXPECT_EQ(LogValue(c.value), c.shown) << c.value;
}

// The time is written in UTC with three digits of milliseconds, so 7 ms reads .007. Add returns
// the line, which lets calls be chained, and pairs keep the order of the calls.
TEST(LogLine, TimestampThenPairs) {
  const auto when = std::chrono::sys_days(std::chrono::year(2026) / 12 / 16) + std::chrono::hours(11) +
                    std::chrono::minutes(22) + std::chrono::seconds(33) + std::chrono::milliseconds(7);
  LogLine line(std::chrono::time_point_cast<std::chrono::system_clock::duration>(when));
  line.Add("event", "call").Add("error", "no such\ntable");
  EXPECT_EQ(line.text(), "2026-12-16T11:22:33.007Z event=call error=\"no such\\ntable\"");
}

// Names match exactly: case counts, and the trailing blank in "failures " is not trimmed. An
// unknown name gives nullopt, not a default level.
TEST(LogLevelNamed, TheThreeLevelsOnly) {
  EXPECT_EQ(LogLevelNamed("quiet"), LogLevel::kQuiet);
  EXPECT_EQ(LogLevelNamed("failures"), LogLevel::kFailures);
  EXPECT_EQ(LogLevelNamed("calls"), LogLevel::kCalls);
  for (const char* wrong : {"", "Calls", "call", "debug", "failures "}) {
    EXPECT_EQ(LogLevelNamed(wrong), std::nullopt) << wrong;
  }
}

}  // namespace
}  // namespace dravel
