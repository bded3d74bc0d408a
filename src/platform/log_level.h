// How much the server writes to its log: set once at start (--log-level).
#pragma once

#include <optional>
#include <string_view>

namespace dravel {

enum class LogLevel {
  kQuiet,     // nothing
  kFailures,  // one line per failed call (the default)
  kCalls,     // one line per call, with its duration
};

// The level of that name ("quiet", "failures", "calls"; letter case counts), or none.
std::optional<LogLevel> LogLevelNamed(std::string_view name);

}  // namespace dravel
