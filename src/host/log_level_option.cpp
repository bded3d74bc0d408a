#include "host/log_level_option.h"

#include <optional>
#include <string_view>

#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {

namespace {

constexpr std::string_view kOption = "--log-level";
constexpr std::string_view kOrbPrefix = "-ORB";

LogLevel Named(const std::string& value) {
  if (std::optional<LogLevel> level = LogLevelNamed(value)) return *level;
  // The command line is UTF-8; the system's texts are Windows-1251.
  throw Error("Unknown log level '" + Utf8ToCp1251(value) + "': --log-level takes quiet, failures or calls");
}

}  // namespace

LogLevel LogLevelOption(const std::vector<std::string>& args) {
  LogLevel level = LogLevel::kFailures;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with(kOrbPrefix)) {
      ++i;  // its value
    } else if (arg == kOption) {
      if (++i == args.size()) throw Error("--log-level needs a level: quiet, failures or calls");
      level = Named(args[i]);
    } else if (arg.starts_with(kOption) && arg[kOption.size()] == '=') {
      level = Named(arg.substr(kOption.size() + 1));
    }
  }
  return level;
}

}  // namespace dravel
