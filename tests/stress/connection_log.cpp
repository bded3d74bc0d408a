/*
 * Works out what a run's checks should have left in List.txt and compares the log with it.
 * CheckConnectionLog takes the expected line count from ExpectedLogLines and counts the expected
 * tails from ExpectedLogTail, then crosses one off for each log line it reads. Tails left over are
 * not reported, because a log that started over has dropped earlier lines; a lost line shows in
 * the line count instead.
 */
#include "connection_log.h"

#include <map>

#include "platform/cp1251.h"

namespace dravel::stress {

namespace {

constexpr long kLogLimit = 100;

}  // namespace

long ExpectedLogLines(long start_lines, long checks) {
  if (checks == 0) return start_lines;
  // The first check empties a full log; from then on the count runs 1..100, 1..100, ...
  const long before_first = start_lines >= kLogLimit ? 0 : start_lines;
  // With 5 lines and 200 checks, (5 + 200 - 1) % 100 + 1 gives 5. Subtracting 1 before the
  // remainder and adding it after keeps a full log at 100 instead of 0.
  return (before_first + checks - 1) % kLogLimit + 1;
}

std::string ExpectedLogTail(const TextLines& registry, std::string_view code, std::string_view address) {
  std::string registry_part;
  for (const std::string& line : registry) {
    if (line.size() >= address.size() && line.compare(0, address.size(), address) == 0) registry_part = line;
  }
  // An empty address matches every registry line, so the last one wins; if that line is empty,
  // this fallback applies too.
  if (registry_part.empty()) registry_part = std::string(address) + W1251("*******Не зарегистрирован!!!!!!!!");
  return (code == "161226" ? "====" : "") + registry_part;
}

std::vector<std::string> CheckConnectionLog(const TextLines& log, long start_lines, const TextLines& registry,
                                            const std::vector<Check>& checks) {
  std::vector<std::string> faults;
  const long expected = ExpectedLogLines(start_lines, static_cast<long>(checks.size()));
  if (static_cast<long>(log.size()) != expected) {
    faults.push_back("List.txt holds " + std::to_string(log.size()) + " lines; " + std::to_string(checks.size()) +
                     " checks on a log of " + std::to_string(start_lines) + " lines leave " +
                     std::to_string(expected));
  }
  std::map<std::string, long> unused;  // tail -> checks that wrote it and have not been found yet
  for (const Check& check : checks) ++unused[ExpectedLogTail(registry, check.code, check.address)];

  // 99 lines and one check make exactly 100, which is not yet a start-over; 100 lines and one
  // check are.
  const bool started_over = start_lines >= kLogLimit || start_lines + static_cast<long>(checks.size()) > kLogLimit;
  const std::size_t first = started_over ? 0 : static_cast<std::size_t>(start_lines);
  for (std::size_t i = first; i < log.size(); ++i) {
    const std::string& line = log[i];
    const std::size_t gap = line.find("  ");
    const std::string tail = gap == std::string::npos ? "" : line.substr(gap + 2);
    auto found = unused.find(tail);
    // A used-up tail stays in the map at 0, which is how a second copy of a line is caught.
    if (gap == std::string::npos || found == unused.end() || found->second == 0) {
      faults.push_back("List.txt line " + std::to_string(i + 1) + " is no check's line, or one check's twice: " +
                       Cp1251ToUtf8(line));
      continue;
    }
    --found->second;
  }
  return faults;
}

}  // namespace dravel::stress
