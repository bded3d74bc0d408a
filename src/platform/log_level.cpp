/*
 * Finds a log level by exact comparison of its name; an unknown name gives nullopt.
 */
#include "platform/log_level.h"

namespace dravel {

std::optional<LogLevel> LogLevelNamed(std::string_view name) {
  if (name == "quiet") return LogLevel::kQuiet;
  if (name == "failures") return LogLevel::kFailures;
  if (name == "calls") return LogLevel::kCalls;
  return std::nullopt;
}

}  // namespace dravel
