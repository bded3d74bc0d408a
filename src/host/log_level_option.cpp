/*
 * Starts from failures and lets each value replace the level, looking up every name on the way:
 * "--log-level=calls --log-level=quiet" ends at quiet, while an unknown name throws even if a
 * known one follows.
 */
#include "host/log_level_option.h"

#include <optional>
#include <string_view>

#include "host/option_values.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {

namespace {

constexpr std::string_view kOption = "--log-level";

LogLevel Named(const std::string& value) {
  // An unknown name yields no level and falls through to the throw.
  if (std::optional<LogLevel> level = LogLevelNamed(value)) return *level;
  // The command line is UTF-8; the system's texts are Windows-1251.
  throw Error("Unknown log level '" + Utf8ToCp1251(value) + "': --log-level takes quiet, failures or calls");
}

}  // namespace

LogLevel LogLevelOption(const std::vector<std::string>& args) {
  LogLevel level = LogLevel::kFailures;
  for (const std::string& value :
       OptionValues(args, kOption, "--log-level needs a level: quiet, failures or calls")) {
    level = Named(value);
  }
  return level;
}

}  // namespace dravel
